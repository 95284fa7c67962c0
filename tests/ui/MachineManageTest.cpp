// The machine manager and the work area dialog: the rows as the list holds
// the machines, saving by the stored name, deleting with the selection and
// file following, connecting against the fake controller (one link at a
// time, refused links changing nothing), and the work area with the boxes it
// recomputes.
#include "MachineStage.h"
#include "qtplatform/QtMessagePoster.h"
#include "machinecomm/OnlineOperate.h"
#include "model/DocDataLine.h"
#include "model/NodeList.h"
#include "settings/MachineTech.h"
#include "ui/MachineManage.h"
#include "ui/ParamTechnology.h"
#include "ui/SetMachineCoor.h"
#include "ui/XPButton.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QTableWidget>
#include <QTimer>

namespace {

using plat::FakeController;
using plat::kLoopbackA;
using plat::kLoopbackB;

class MachineManageTest : public plat::MachineStage {
protected:
    // The dialog is destroyed before the stage's own teardown because it was built on the stage's
    // context, and the modal answer is cleared so the next test starts with none.
    void TearDown() override
    {
        CDialogBase::SetModalAnswerForTesting({});
        m_manager.reset();
        MachineStage::TearDown();
    }
    CMachineManage& Manager()
    {
        // Each call builds a new dialog and the assignment destroys the previous one, so a
        // reference returned by an earlier call must not be used after the next call.
        m_manager = std::make_unique<CMachineManage>(&m_context);
        m_manager->Create(nullptr);
        return *m_manager;
    }
    // Columns as these tests read them: 0 the name, 2 the address, 3 the link state. It needs a
    // dialog from Manager() and an item in that cell.
    QString Cell(int row, int column) const { return m_manager->List()->item(row, column)->text(); }
    int Selected() const
    {
        // Gives the first selected row, or -1 when nothing is selected.
        const auto rows = m_manager->List()->selectionModel()->selectedRows();
        return rows.isEmpty() ? -1 : rows.first().row();
    }
    // Fills the three fields and calls OnSave directly, with no button click, so the dialog's own
    // checks on the typed values still decide what is saved.
    void Save(const QString& name, int type, const QString& address)
    {
        m_manager->NameEdit()->setText(name);
        m_manager->TypeCombo()->setCurrentIndex(type);
        m_manager->AddressEdit()->setText(address);
        m_manager->OnSave();
    }
    // The names MacInfo.par holds and its current index.
    std::vector<std::u16string> StoredNames(std::int32_t* current = nullptr) const
    {
        // Reads the list back from the file; the current index is written only when a pointer is
        // given. The names are copied out before the list is freed.
        MachineNode* list = CReadParamFile().ReadMacInfo(current);
        std::vector<std::u16string> names;
        for (const MachineNode* m = list; m != nullptr; m = m->m_next)
            names.push_back(m->Name());
        FreeMachineList(list);
        return names;
    }
    std::unique_ptr<CMachineManage> m_manager;
};

TEST_F(MachineManageTest, RowsShowAddressMostSignificantFirstAndLinkOnlyWhileOnline)
{
    // 0xC0A80064 is shown most significant byte first: C0 A8 00 64 gives 192.168.0.100.
    Machine(0).m_ip = 0xC0A80064;
    // The second argument sets the link kind: an online machine with 0 shows COM and one with 1
    // shows IP, while the stage's offline machine shows NULL.
    AddMachine(u"S", 0, 0).m_online = 1;
    AddMachine(u"N", 1, 0x0A000102).m_online = 1;
    Machine(2).m_mac_type = 1;
    // Current index 2 selects row 2 and fills the fields from N: 0x0A000102 becomes 10.0.1.2.
    g_settings.m_nCurMachine = 2;
    CMachineManage& dlg = Manager();
    ASSERT_EQ(dlg.List()->rowCount(), 3);
    EXPECT_EQ(Cell(0, 2), QStringLiteral("192.168.0.100"));
    EXPECT_EQ(Cell(0, 3), QStringLiteral("NULL"));
    EXPECT_EQ(Cell(1, 3), QStringLiteral("COM"));
    EXPECT_EQ(Cell(2, 3), QStringLiteral("IP"));
    EXPECT_EQ(Cell(2, 1), QString::fromStdU16String(LanguageText(m_table, u"phase9:mac-info", 10)));
    EXPECT_EQ(Selected(), 2);
    EXPECT_EQ(dlg.NameEdit()->text(), QStringLiteral("N"));
    EXPECT_EQ(dlg.AddressEdit()->text(), QStringLiteral("10.0.1.2"));
    EXPECT_EQ(dlg.TypeCombo()->currentIndex(), 1);
    EXPECT_TRUE(dlg.Button(CMachineManage::IDC_PARAMETERS)->isEnabled());

    // A current index past the list: no row, empty fields, the first type.
    g_settings.m_nCurMachine = 7;
    CMachineManage& past = Manager();
    EXPECT_EQ(Selected(), -1);
    EXPECT_TRUE(past.NameEdit()->text().isEmpty());
    EXPECT_TRUE(past.AddressEdit()->text().isEmpty());
    EXPECT_EQ(past.TypeCombo()->currentIndex(), 0);
    // With no row selected, connect and delete do nothing, and all 3 rows stay.
    past.OnConnect(); // no selection: nothing happens
    past.OnDelete();
    EXPECT_EQ(past.List()->rowCount(), 3);
}

TEST_F(MachineManageTest, SaveFindsTheMachineByItsStoredNameAndSelectsItsOwnRow)
{
    // The stage's machines are dropped so that rows 0 and 1 are AB and A. AB comes first, so a
    // match on a prefix would find it before A.
    FreeMachineList(g_settings.m_pMachines);
    AddMachine(u"AB", 1, kLoopbackA);
    // The width of 1300 shows that saving an existing machine keeps the fields the dialog does not
    // edit.
    AddMachine(u"A", 1, kLoopbackA).m_xsize = 1300;
    CMachineManage& dlg = Manager();

    // An existing name changes type and address only, and stays selected.
    Save(QStringLiteral("A"), 1, QStringLiteral("10.1.2.3"));
    ASSERT_EQ(dlg.List()->rowCount(), 2);
    EXPECT_EQ(Selected(), 1) << "the row beginning with \"A\" first is AB's";
    EXPECT_EQ(Machine(1).m_ip, 0x0A010203u);
    EXPECT_EQ(Machine(1).m_mac_type, 1);
    EXPECT_EQ(Machine(1).m_link_type, 1);
    EXPECT_EQ(Machine(1).m_xsize, 1300);
    // This removes the selected A, so the file keeps only AB.
    dlg.OnDelete();
    EXPECT_EQ(StoredNames(), (std::vector<std::u16string>{u"AB"}));

    // A long name is stored cut, and saving it again finds it.
    const QString longName(60, QLatin1Char('L'));
    // The 60-character name is stored cut to 49. The second save still finds that stored name, so
    // the row count stays 2 rather than 3.
    Save(longName, 0, QStringLiteral("1.2.3.4"));
    Save(longName, 0, QStringLiteral("1.2.3.5"));
    ASSERT_EQ(dlg.List()->rowCount(), 2);
    EXPECT_EQ(Machine(1).Name(), std::u16string(49, u'L'));
    EXPECT_EQ(Machine(1).m_ip, 0x01020305u);
    // A newly added machine gets the defaults checked here: corner 1, width 900 and a technology
    // object.
    EXPECT_EQ(Machine(1).m_orign, 1);
    EXPECT_EQ(Machine(1).m_xsize, 900);
    ASSERT_NE(Machine(1).m_tech, nullptr);
    EXPECT_EQ(Selected(), 1);
    EXPECT_EQ(StoredNames().size(), 2u);

    // Addresses the control refuses change nothing.
    for (const char* bad : {"256.1.1.1", "1.2.3", ""}) {
        Save(QStringLiteral("New"), 0, QString::fromLatin1(bad));
        EXPECT_EQ(dlg.List()->rowCount(), 2) << bad;
    }
}

TEST_F(MachineManageTest, DeleteSelectsTheRowThatTakesItsPlaceAndTheOnlyMachineComesBackFromTheFile)
{
    AddMachine(u"B", 1, kLoopbackB);
    AddMachine(u"C", 1, kLoopbackB);
    AddMachine(u"D", 1, kLoopbackB);
    CMachineManage& dlg = Manager();

    // The stage's A and the three added machines make rows A, B, C and D. Deleting the last row
    // selects the row that is now last.
    dlg.List()->selectRow(3);
    dlg.OnDelete();
    EXPECT_EQ(Selected(), 2);
    // Deleting B at row 1 selects C, which moved up into row 1. The file and the settings both
    // record 1 as the current index.
    dlg.List()->selectRow(1);
    dlg.OnDelete();
    EXPECT_EQ(Selected(), 1);
    EXPECT_EQ(Cell(1, 0), QStringLiteral("C"));
    std::int32_t current = -1;
    EXPECT_EQ(StoredNames(&current), (std::vector<std::u16string>{u"A", u"C"}));
    EXPECT_EQ(current, 1);
    EXPECT_EQ(g_settings.m_nCurMachine, 1);

    // Down to an empty list: the file still holds the last machine.
    dlg.List()->selectRow(0);
    dlg.OnDelete();
    dlg.List()->selectRow(0);
    dlg.OnDelete();
    ASSERT_NE(g_settings.m_pMachines, nullptr);
    EXPECT_EQ(g_settings.m_pMachines->Name(), u"C");
    EXPECT_EQ(g_settings.m_nCurMachine, 0);
    ASSERT_EQ(dlg.List()->rowCount(), 1);
    EXPECT_EQ(Cell(0, 0), QStringLiteral("C"));
}

TEST_F(MachineManageTest, ConnectKeepsOneLinkAndAnUnusableOrFailedLinkChangesNothing)
{
    FakeController fakeB;
    // A second fake controller listens on another loopback address at the same port, so a
    // connection to B can be told apart from one to the stage's machine.
    ASSERT_TRUE(fakeB.Start("127.0.0.2", m_fake.Port()));
    AddMachine(u"B", 1, kLoopbackB);
    AddMachine(u"Zero", 1, 0);
    AddMachine(u"Serial", 0, 0);
    g_settings.m_nComPort = 2;
    CMachineManage& dlg = Manager();

    dlg.List()->selectRow(0);
    dlg.OnConnect();
    EXPECT_TRUE(m_fake.WaitForConnections(1, plat::kPatienceMs));
    EXPECT_EQ(Cell(0, 3), QStringLiteral("IP"));

    dlg.List()->selectRow(1);
    // Connecting B ends the link of row 0: its session goes and its row shows NULL. Nothing is
    // recorded in m_sleeps during the switch.
    dlg.OnConnect();
    EXPECT_TRUE(fakeB.WaitForConnections(1, plat::kPatienceMs));
    EXPECT_EQ(Cell(0, 3), QStringLiteral("NULL"));
    EXPECT_EQ(Machine(0).m_session, nullptr);
    EXPECT_EQ(Cell(1, 3), QStringLiteral("IP"));
    EXPECT_TRUE(m_sleeps.empty());

    // Address 0.0.0.0 and a serial machine on port 2: one message each, B
    // keeps its connection.
    for (int row : {2, 3}) {
        m_prompt.m_shown.clear();
        dlg.List()->selectRow(row);
        dlg.OnConnect();
        ASSERT_EQ(m_prompt.m_shown.size(), 1u) << row;
        EXPECT_EQ(m_prompt.m_shown[0].text, ErrorText(5));
        EXPECT_NE(Machine(1).m_session, nullptr);
        EXPECT_EQ(Cell(1, 3), QStringLiteral("IP"));
    }

    dlg.List()->selectRow(1);
    dlg.OnDisconnect();
    EXPECT_EQ(Cell(1, 3), QStringLiteral("NULL"));
    EXPECT_EQ(Machine(1).m_session, nullptr);

    // A link that runs already makes B's start fail: B stays offline.
    {
        CTransThreadInfo running(1, kLoopbackA, 0, u"Other", 1);
        ASSERT_TRUE(running.Started());
        dlg.OnConnect();
        EXPECT_EQ(Machine(1).m_session, nullptr);
        EXPECT_EQ(Machine(1).m_online, 0);
        EXPECT_EQ(Cell(1, 3), QStringLiteral("NULL"));
    }
}

// Passes the link's state on to the machine list, as the main frame does.
class MainFrameStandIn : public PostedMessageTarget {
public:
    void OnPostedMessage(plat::UINT msg, plat::WPARAM wParam, plat::LPARAM) override
    {
        // A nonzero wParam passes the link to the machine list as up, and 0 passes it as down.
        if (msg == WM_COMM_LINK_STATE)
            OnMachineLinkState(g_settings.m_pMachines, wParam != 0);
    }
};

TEST_F(MachineManageTest, ALinkThatEndsShowsOfflineAtOnceAndOnlineWhenACommandMakesItAgain)
{
    QtMessagePoster poster;
    plat::SetMessagePoster(&poster);
    MainFrameStandIn frame;
    SetMainFrameWindow(poster.RegisterWindow(&frame));
    // The controller answers one command and then takes no connection.
    m_fake.Script({FakeController::LastAnswer({})});
    CMachineManage& dlg = Manager();
    dlg.List()->selectRow(0);
    dlg.OnConnect();
    EXPECT_EQ(Cell(0, 3), QStringLiteral("IP"));
    EXPECT_EQ(VQ_OnlineOperate(1, OP_STOP, nullptr, 0, 0), 1u);
    ASSERT_TRUE(m_fake.WaitForPackets(1, plat::kPatienceMs));
    EXPECT_TRUE(QTest::qWaitFor([&] { return Cell(0, 3) == QStringLiteral("NULL"); }, plat::kPatienceMs));
    EXPECT_EQ(Selected(), 0);
    EXPECT_NE(Machine(0).m_session, nullptr) << "the connection stays, to be made again";

    // Once the fake accepts again, the next command remakes the link and the row shows IP again.
    ASSERT_TRUE(m_fake.Relisten());
    EXPECT_EQ(VQ_OnlineOperate(1, OP_POSITION, nullptr, 0, 0), 1u);
    EXPECT_TRUE(QTest::qWaitFor([&] { return Cell(0, 3) == QStringLiteral("IP"); }, plat::kPatienceMs));
    m_manager.reset();
    SetMainFrameWindow(0);
    plat::SetMessagePoster(nullptr);
}

TEST_F(MachineManageTest, MenuCommandsRunAfterTheMenuClosesAndProcessOpensTheSelectedMachinesTechnology)
{
    AddMachine(u"B", 1, kLoopbackB).m_tech = new CMachineTech(u"B");
    CMachineManage& dlg = Manager();
    const QList<QAction*> actions = dlg.ContextMenu()->actions();
    // Action 2 is delete. Triggering it only queues the command, and the row goes when events are
    // processed.
    ASSERT_EQ(actions.size(), 3);
    EXPECT_EQ(actions[2]->data().toInt(), CMachineManage::ID_DELETE);
    EXPECT_EQ(actions[2]->text(), QString::fromStdU16String(LanguageText(m_table, u"phase12:mac-right-menu", 2)));
    dlg.List()->selectRow(0);
    actions[2]->trigger();
    EXPECT_EQ(dlg.List()->rowCount(), 2) << "queued, not run inside the menu";
    QCoreApplication::processEvents();
    ASSERT_EQ(dlg.List()->rowCount(), 1);

    int opened = 0;
    CDialogBase::SetModalAnswerForTesting([&](CDialogBase& d) {
        ++opened;
        EXPECT_EQ(d.TemplateId(), CParamTechnology::IDD);
        return plat::IDCANCEL;
    });
    // With no row selected the technology button opens nothing. With a row selected it opens
    // CParamTechnology once.
    dlg.List()->clearSelection();
    dlg.Button(CMachineManage::IDC_TECHNOLOGY)->click();
    EXPECT_EQ(opened, 0);
    dlg.List()->selectRow(0);
    dlg.Button(CMachineManage::IDC_TECHNOLOGY)->click();
    EXPECT_EQ(opened, 1);
}

TEST_F(MachineManageTest, WorkAreaRoundsTheSizesAndBoxesFollowTheNewCornerWithTheSelectionAlone)
{
    // A selected polyline (0,0)-(100,50) as an array of 3 x 2, pitches 150, 80.
    DOCNODE* nodes = AppendNode(nullptr, 0, 0);
    AppendNode(nodes, 100, 50);
    auto* line = new CDocDataLine(nodes, 1, nullptr);
    line->m_pArray = new ARRAYREC;
    line->m_pArray->m_nCols = 3;
    line->m_pArray->m_nRows = 2;
    line->m_pArray->m_dDx = 150;
    line->m_pArray->m_dDy = 80;
    line->SetSelected(1);
    line->m_pNext = m_doc.m_pFirst;
    m_doc.m_pFirst->m_pPrev = line;
    m_doc.m_pFirst = line;
    // This box is far wider than any object, so the check at the end shows the selection box was
    // recomputed from the selected line alone, not kept.
    m_context.m_rcSelect = CGeoBox(-1e6, 1e6, -1e6, 1e6);

    CMachineManage& dlg = Manager();
    CDialogBase::SetModalAnswerForTesting([](CDialogBase& d) {
        auto& coor = static_cast<CSetMachineCoor&>(d);
        EXPECT_TRUE(coor.CornerButton(1)->isChecked());
        // The typed sizes are rounded: 1200.4 becomes 1200 and 800.6 becomes 801.
        coor.SizeEdit(false)->setText(QStringLiteral("1200.4"));
        coor.SizeEdit(true)->setText(QStringLiteral("800.6"));
        coor.CornerButton(0)->click();
        coor.PointButton(4)->click();
        coor.OkButton()->click();
        return coor.result() == QDialog::Accepted ? plat::IDOK : plat::IDCANCEL;
    });
    // Corner 0 moves the array's columns to negative x: 0 - 2×150 = -300 up to 100. The y range
    // stays 0 to 50 + 80 = 130.
    dlg.OnWorkArea();
    EXPECT_EQ(Machine(0).m_xsize, 1200);
    EXPECT_EQ(Machine(0).m_ysize, 801);
    EXPECT_EQ(Machine(0).m_orign, 0);
    EXPECT_EQ(Machine(0).m_dot, 4);
    const CGeoBox& box = line->m_rcBound;
    EXPECT_DOUBLE_EQ(box.m_xmin, -300.0);
    EXPECT_DOUBLE_EQ(box.m_xmax, 100.0);
    EXPECT_DOUBLE_EQ(box.m_ymin, 0.0);
    EXPECT_DOUBLE_EQ(box.m_ymax, 130.0);
    EXPECT_FALSE(m_context.m_rcSelect.IsDifferent(box)) << "the unselected rectangle lies elsewhere";
    MachineNode* stored = CReadParamFile().ReadMacInfo(nullptr);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->m_xsize, 1200);
    EXPECT_EQ(stored->m_ysize, 801);
    FreeMachineList(stored);
}

TEST_F(MachineManageTest, WorkAreaDialogShowsAndReturnsAKnownCornerAndRefusesSizesOutOfRange)
{
    // An out-of-range corner of 7 shows as 0, and point 9 shows as 8.
    CSetMachineCoor fromSeven(7, 9, 900, 600);
    EXPECT_EQ(fromSeven.m_orign, 0);
    EXPECT_EQ(fromSeven.m_dot, 8);

    // Run for real: three refused sizes keep it open, each with the message.
    CSetMachineCoor dlg(7, 2, 900, 600);
    std::vector<bool> openAfter;
    // The timer runs once the modal loop has started, so the clicks act on a dialog that is really
    // shown.
    QTimer::singleShot(0, &dlg, [&] {
        EXPECT_TRUE(dlg.CornerButton(0)->isChecked());
        EXPECT_TRUE(dlg.PointButton(2)->isChecked());
        // "0" is below 1, "abc" is no number and "1e9" is above 100000. Each leaves the dialog
        // open with one message, and 100000 itself is accepted.
        for (const char* bad : {"0", "abc", "1e9"}) {
            dlg.SizeEdit(true)->setText(QString::fromLatin1(bad));
            dlg.OkButton()->click();
            openAfter.push_back(dlg.isVisible() && dlg.result() != QDialog::Accepted);
        }
        dlg.SizeEdit(true)->setText(QStringLiteral("100000"));
        dlg.OkButton()->click();
    });
    EXPECT_EQ(dlg.DoModal(), plat::IDOK);
    EXPECT_EQ(openAfter, (std::vector<bool>{true, true, true}));
    ASSERT_EQ(m_prompt.m_shown.size(), 3u);
    EXPECT_EQ(m_prompt.m_shown[0].text, u"Height Y (mm): \"0\" is refused. Enter a number from 1 to 100000.");
    EXPECT_EQ(dlg.m_orign, 0);
    EXPECT_EQ(dlg.m_dot, 2);
    EXPECT_EQ(dlg.m_ysize, 100000.0);
    EXPECT_EQ(dlg.Label(CSetMachineCoor::IDC_WARNING)->palette().color(QPalette::WindowText), QColor(255, 0, 0));
}

} // namespace
