// The path tool commands and their option dialogs on a document with the
// select tool and a recording view; dialogs are answered through the dialog
// base's seam, except the run-frame dialog, which runs for real once.
#include "AppTestSupport.h"
#include "SavedGlobals.h"
#include "ShownDocumentTest.h"
#include "app/ChildFrame.h"
#include "app/MainFrame.h"
#include "app/OrvelDocManager.h"
#include "app/OrvelView.h"
#include "app/RecentFileList.h"
#include "app/ViewPathCommands.h"
#include "app/tools/DocStateNone.h"
#include "model/DocContext.h"
#include "model/DocDataBitmap.h"
#include "model/DocDataLine.h"
#include "model/DocDataPoint.h"
#include "model/DocDataRect.h"
#include "model/DocListNode.h"
#include "model/NodeList.h"
#include "platform/Progress.h"
#include "platform/ViewWindow.h"
#include "settings/LanguageTable.h"
#include "settings/ReadParamFile.h"
#include "settings/SoftwareSettings.h"
#include "ui/EnableLinkNearDlg.h"
#include "ui/ParamDashedSet.h"
#include "ui/ParamRunFrame.h"
#include "ui/ParamScaleSlot.h"
#include "ui/RbtnNoneExtendDlg.h"
#include "ui/RbtnNoneUniteDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace {

using Answer = std::function<int(CDialogBase&)>;

// Clicks a dialog's button of a control id; the answer is the dialog's
// result, as the modal loop would give it.
int Click(CDialogBase& dialog, int id)
{
    // Looks the button up by its object name, which is the control id as a decimal string, and
    // clicks it. A click that the dialog refuses leaves it open and its result not Accepted, so
    // the helper reports IDCANCEL; the merge test relies on this for an empty distance.
    dialog.findChild<QPushButton*>(QString::number(id))->click();
    return dialog.result() == QDialog::Accepted ? plat::IDOK : plat::IDCANCEL;
}

// Fills an edit the same way, through its id-named line edit; the text is set in one go, with no
// key events.
void Type(CDialogBase& dialog, int id, const char* text)
{
    dialog.findChild<QLineEdit*>(QString::number(id))->setText(QString::fromLatin1(text));
}

// Reads back what the dialog put into an edit, so a test can check the values a dialog opens with.
QString Shown(CDialogBase& dialog, int id)
{
    return dialog.findChild<QLineEdit*>(QString::number(id))->text();
}

void Tick(CDialogBase& dialog, int id, bool on)
{
    // QAbstractButton covers both the check boxes and the radio buttons that the tests tick.
    auto* box = dialog.findChild<QAbstractButton*>(QString::number(id));
    // Clicks only when the state differs. A click, unlike setChecked, also sends the clicked
    // signal, and clicking an already ticked check box would untick it.
    if (box->isChecked() != on)
        box->click();
}

// A grey image of two pixels in one row: headers, grey palette, the pixels
// and two bytes of row padding.
std::string GreyImage(std::uint8_t a, std::uint8_t b)
{
    // The BMP layout: a 14-byte file header, a 40-byte info header and 256 palette entries of 4
    // bytes give 1078 bytes before the pixels. One 8-bit row of two pixels is padded to 4 bytes,
    // so the file is 1082 bytes.
    std::string f(1078 + 4, '\0');
    // Writes the low `bytes` bytes of v at `at`, least significant first, as BMP headers store
    // them.
    auto put = [&f](std::size_t at, std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            f[at + i] = static_cast<char>(v >> (8 * i));
    };
    f[0] = 'B';
    f[1] = 'M';
    // The total file size, 1082.
    put(2, static_cast<std::uint32_t>(f.size()), 4);
    // The offset of the pixel data, right after the palette.
    put(10, 1078, 4);
    // The size of the info header.
    put(14, 40, 4);
    put(18, 2, 4);  // width
    put(22, 1, 4);  // height, bottom-up
    put(26, 1, 2);  // planes
    put(28, 8, 2);  // bits per pixel
    // One row of 2 bytes padded to 4.
    put(34, 4, 4);  // image size
    // The number of palette colours, so a reader takes all 256 entries.
    put(46, 256, 4);
    // i * 0x010101 written little-endian puts i into blue, green and red and 0 into the fourth
    // byte, so pixel value i is grey level i.
    for (int i = 0; i < 256; ++i)
        put(54 + 4 * i, static_cast<std::uint32_t>(i * 0x010101), 4);
    f[1078] = static_cast<char>(a);
    f[1079] = static_cast<char>(b);
    // The padding bytes are not zero so the invert test can see that they survive.
    f[1080] = 0x11;
    f[1081] = 0x22;
    return f;
}

// Each test gets a document context built by hand: one history node, the select tool in every tool
// slot, a recording view and a recording progress sink. Modal dialogs are answered through
// m_answer.
class PathCommandsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Every pointer in m_ctx refers to a member of the fixture, so the context lives no longer
        // than the test.
        m_settings.SetPaletteAndInterfaceDefaults();
        m_settings.SetOptionDefaults();
        m_ctx.m_pSettings = &m_settings;
        m_ctx.m_pCurrent = new CDocListNode;
        m_ctx.m_pView = &m_view;
        m_ctx.m_dZoom = 1.0;
        // The same CDocStateNone stands in every slot, so whichever tool a command consults, it is
        // this one.
        for (CDocState*& tool : m_ctx.m_pTools)
            tool = &m_tool;
        plat::SetProgressSink(&m_progress);
        // The offset dialog's stored values and the joint and lead dialogs' remembered settings
        // are static. They are reset here so one test's confirmed answers cannot reach the next;
        // the offset test expects its first dialog to open with distance 0.
        CParamScaleSlot::Stored() = {};
        CEnableLinkNearDlg::SetRememberedLength(0.3);
        CRbtnNoneExtendDlg::SetAutoSide(true);
        // The seam replaces the modal loop. m_opened counts every dialog opened, and a test that
        // sets no m_answer gets IDCANCEL, so cancel is the default.
        CDialogBase::SetModalAnswerForTesting([this](CDialogBase& dialog) {
            ++m_opened;
            return m_answer ? m_answer(dialog) : plat::IDCANCEL;
        });
    }
    void TearDown() override
    {
        // The seam is unhooked so a later test that runs a real dialog is not answered by a
        // fixture that no longer exists.
        CDialogBase::SetModalAnswerForTesting({});
        plat::SetProgressSink(nullptr);
        // Each command that takes a step leaves older nodes behind the current one, so the walk
        // goes back to the oldest and the whole chain is freed from its start.
        CDocListNode* oldest = m_ctx.m_pCurrent;
        while (oldest->m_pOlder != nullptr)
            oldest = oldest->m_pOlder;
        CDocState::DeleteHistoryChain(oldest);
    }

    CDocData* Add(CDocData* obj, bool selected = true)
    {
        // Finds the list's tail. With an empty list `last` stays null and the object becomes the
        // current node's first.
        CDocData* last = First();
        while (last != nullptr && last->m_pNext != nullptr)
            last = last->m_pNext;
        obj->m_pPrev = last;
        obj->m_pNext = nullptr;
        (last != nullptr ? last->m_pNext : m_ctx.m_pCurrent->m_pFirst) = obj;
        // The bound rectangle is computed before the selection rectangle is rebuilt from it.
        // Adding an object takes no history step.
        obj->RecalcBoundRect(nullptr);
        obj->SetSelected(selected ? 1 : 0);
        m_tool.UpdateSelectionRect(&m_ctx);
        return obj;
    }
    // The points are chained in order with AppendNode, which returns the new tail; the head is
    // kept from the first point.
    CDocData* AddLine(std::initializer_list<std::pair<double, double>> points, bool selected = true)
    {
        DOCNODE* head = nullptr;
        DOCNODE* tail = nullptr;
        for (const auto& [x, y] : points) {
            tail = AppendNode(tail, x, y);
            if (head == nullptr)
                head = tail;
        }
        return Add(new CDocDataLine(head, 1, nullptr), selected);
    }
    CDocData* AddRect(double x0, double y0, double x1, double y1, bool selected = true)
    {
        // CGeoBox takes x-min, x-max, y-min, y-max, so the helper's (x0, y0, x1, y1) is reordered
        // here.
        return Add(new CDocDataRect(CGeoBox(x0, x1, y0, y1), nullptr, 255), selected);
    }
    CDocData* AddImage(const std::string& file, bool selected)
    {
        // The file name is taken relative to the scratch program's root, where the tests write
        // their images.
        return Add(new CDocDataBitmap("image", m_program.Root() + file, 0.0, 0.0, 0, nullptr), selected);
    }
    CDocData* First() const { return m_ctx.m_pCurrent->m_pFirst; }
    CDocData* At(int index) const
    {
        CDocData* o = First();
        // Returns null once the index runs past the end of the list.
        for (int i = 0; i < index && o != nullptr; ++i)
            o = o->m_pNext;
        return o;
    }
    int Count() const
    {
        int n = 0;
        for (const CDocData* o = First(); o != nullptr; o = o->m_pNext)
            ++n;
        return n;
    }
    // The number of nodes older than the current one, which is the number of steps a command has
    // pushed.
    int Steps() const
    {
        int n = 0;
        for (CDocListNode* s = m_ctx.m_pCurrent->m_pOlder; s != nullptr; s = s->m_pOlder)
            ++n;
        return n;
    }
    // Looks up entry k of the registered language table's error-hint set, the text a command shows
    // in its prompt.
    std::u16string ErrorText(int k) const { return LanguageText(RegisteredLanguageTable(), u"phase15:error-hint", k); }

    plat::ScratchProgram m_program;
    // Records every prompt shown, so tests can check that a message appeared, and which one,
    // without a window.
    plat::ScopedRecordingPrompt m_prompt;
    plat::RecordingProgress m_progress;
    plat::RecordingView m_view;
    SoftwareSettings m_settings;
    CDocStateNone m_tool;
    DOCCONTEXT m_ctx;
    Answer m_answer;
    int m_opened = 0;
};

} // namespace

// With only one of two touching lines selected, the command refuses before any dialog opens and
// takes no step.
TEST_F(PathCommandsTest, MergeAdjacentWantsTwoSelectedThenJoinsEveryOpenCurveAndStoresItsOptions)
{
    AddLine({{0, 0}, {100, 0}});
    AddLine({{100, 0}, {200, 0}}, false);
    ViewPathCommands::MergeAdjacent(m_ctx, nullptr);
    EXPECT_EQ(m_opened, 0);
    ASSERT_EQ(m_prompt.m_prompt.m_shown.size(), 1u);
    EXPECT_EQ(m_prompt.m_prompt.m_shown[0].text, ErrorText(ViewPathCommands::kSelectTwoText));
    EXPECT_EQ(Steps(), 0);

    // Now two are selected. The chain 0→100, 100→200 and the reversed 300→200 joins end to end,
    // including the unselected middle piece.
    AddLine({{300, 0}, {200, 0}}); // reversed, and unselected pieces join too
    m_answer = [](CDialogBase& d) {
        // The distance offered is the default 0.1.
        EXPECT_EQ(Shown(d, CRbtnNoneUniteDlg::IDC_DISTANCE), QStringLiteral("0.1"));
        Type(d, CRbtnNoneUniteDlg::IDC_DISTANCE, "");
        EXPECT_EQ(Click(d, CRbtnNoneUniteDlg::IDC_OK), plat::IDCANCEL) << "an empty distance keeps it open";
        Type(d, CRbtnNoneUniteDlg::IDC_DISTANCE, "0.25");
        Tick(d, CRbtnNoneUniteDlg::IDC_DELETE_CROSSINGS, true);
        return Click(d, CRbtnNoneUniteDlg::IDC_OK);
    };
    ViewPathCommands::MergeAdjacent(m_ctx, nullptr);
    EXPECT_EQ(Steps(), 1);
    ASSERT_EQ(Count(), 1);
    // The single curve keeps the first line's direction, so it ends at x = 300.
    EXPECT_EQ(LastNode(First()->m_pNodes)->m_x, 300.0);

    // The confirmed options are written to software.par: read back, the typed 0.25 and the ticked
    // box come back as 0.25 and 1, stored as name and value lines ending in CRLF, with six decimal
    // places.
    SoftwareSettings stored;
    ASSERT_TRUE(CReadParamFile().ReadSoftwareParam(stored));
    EXPECT_EQ(stored.comebin_dis, 0.25);
    EXPECT_EQ(stored.use_comebin, 1);
    std::string file;
    ASSERT_TRUE(plat::ReadWholeFile(CReadParamFile().GetParamPath() + "software.par", file));
    EXPECT_NE(file.find("comebin_dis\r\n0.250000\r\nuse_comebin\r\n1\r\n"), std::string::npos);
}

TEST_F(PathCommandsTest, DashedLinesOfferOneAndOneMillimetreAndCutTenUnitPieces)
{
    AddLine({{0, 0}, {50, 0}});
    m_answer = [](CDialogBase& d) {
        EXPECT_EQ(Shown(d, CParamDashedSet::IDC_SOLID), QStringLiteral("1"));
        EXPECT_EQ(Shown(d, CParamDashedSet::IDC_GAP), QStringLiteral("1"));
        // Clicks the control with id 1073, which accepts the dialog here.
        return Click(d, 1073);
    };
    ViewPathCommands::DashedLines(m_ctx, nullptr);
    EXPECT_EQ(Steps(), 1);
    ASSERT_EQ(Count(), 3);
    for (int i = 0; i < 3; ++i) {
        // A solid and a gap of 1 mm each are 10 world units, a period of 20. The 50-unit line
        // gives pieces 0–10, 20–30 and 40–50.
        EXPECT_DOUBLE_EQ(At(i)->m_pNodes->m_x, 20.0 * i);
        EXPECT_DOUBLE_EQ(LastNode(At(i)->m_pNodes)->m_x, 20.0 * i + 10.0);
    }
}

TEST_F(PathCommandsTest, OffsetModesOutwardAndAutomaticPassTheSameFlag)
{
    AddRect(0, 0, 100, 100);
    std::vector<CGeoBox> boxes;
    // One run per mode, each on the same single rectangle.
    for (int radio : {CParamScaleSlot::IDC_INWARD, CParamScaleSlot::IDC_OUTWARD, CParamScaleSlot::IDC_AUTOMATIC}) {
        m_answer = [radio](CDialogBase& d) {
            Type(d, CParamScaleSlot::IDC_DISTANCE, "2");
            Tick(d, radio, true);
            return Click(d, CParamScaleSlot::IDC_OK);
        };
        ViewPathCommands::ContourOffset(m_ctx, nullptr);
        // Undoing after each run takes the history back, so every run counts exactly one step and
        // leaves two objects.
        EXPECT_EQ(Steps(), 1);
        ASSERT_EQ(Count(), 2);
        boxes.push_back(At(1)->GetBoundRect());
        // The undo removes the offset copy before the next mode runs.
        ASSERT_TRUE(CDocState::Undo(&m_ctx));
        ASSERT_EQ(Count(), 1);
    }
    // 2 mm is 20 units: inward the copy starts at 20, outward at -20.
    EXPECT_NEAR(boxes[0].m_xmin, 20.0, 1e-9);
    EXPECT_NEAR(boxes[1].m_xmin, -20.0, 1e-9);
    // For this closed rectangle the automatic mode gives the same box as outward.
    EXPECT_EQ(boxes[2].m_xmin, boxes[1].m_xmin);
    EXPECT_EQ(boxes[2].m_ymax, boxes[1].m_ymax);
}

TEST_F(PathCommandsTest, AnInwardOffsetThatLeavesNothingSaysSoAndTakesNoStep)
{
    // 6 mm into a square of 10 mm is past its middle.
    AddRect(0, 0, 100, 100);
    // The selection box before the command, to check that a refused offset leaves it alone.
    const CGeoBox box = m_ctx.m_rcSelect;
    m_answer = [](CDialogBase& d) {
        Type(d, CParamScaleSlot::IDC_DISTANCE, "6");
        Tick(d, CParamScaleSlot::IDC_INWARD, true);
        return Click(d, CParamScaleSlot::IDC_OK);
    };
    ViewPathCommands::ContourOffset(m_ctx, nullptr);
    EXPECT_EQ(Steps(), 0);
    ASSERT_EQ(Count(), 1);
    EXPECT_EQ(First()->IsSelected(), 1);
    EXPECT_EQ(m_prompt.m_prompt.m_shown.size(), 1u);
    EXPECT_EQ(m_ctx.m_rcSelect.m_xmin, box.m_xmin);
    EXPECT_EQ(m_ctx.m_rcSelect.m_ymax, box.m_ymax);
}

TEST_F(PathCommandsTest, EachEditTakesOneStepAndCancelTakesNone)
{
    AddLine({{0, 0}, {10, 0}, {10, 10}});
    AddRect(20, 0, 40, 20);
    // The line (0,0)(10,0)(10,10) reversed starts at (10,10); the selected rectangle is reversed
    // in the same single step.
    ViewPathCommands::Reverse(m_ctx);
    EXPECT_EQ(Steps(), 1);
    EXPECT_EQ(First()->m_pNodes->m_y, 10.0);

    for (auto run : {&ViewPathCommands::MicroJoints, &ViewPathCommands::ContourOffset, &ViewPathCommands::LeadLines,
                     &ViewPathCommands::DeleteOverlaps, &ViewPathCommands::DashedLines,
                     &ViewPathCommands::MergeAdjacent}) {
        // With no answer the seam cancels every dialog, so none of these commands may take a step.
        m_answer = {};
        run(m_ctx, nullptr);
        EXPECT_EQ(Steps(), 1) << "cancelled";
    }
    // Cancelled dialogs also attach no joint or lead data.
    EXPECT_EQ(First()->m_pEndGap, nullptr);
    EXPECT_EQ(First()->m_pLeadInOut, nullptr);

    m_answer = [](CDialogBase& d) {
        Tick(d, CEnableLinkNearDlg::IDC_ENABLE, true);
        Type(d, CEnableLinkNearDlg::IDC_LENGTH, "0.7");
        return Click(d, CEnableLinkNearDlg::IDC_OK);
    };
    ViewPathCommands::MicroJoints(m_ctx, nullptr);
    EXPECT_EQ(Steps(), 2);
    // Both selected objects, line and rectangle, get the same joint length.
    for (int i = 0; i < 2; ++i) {
        ASSERT_NE(At(i)->m_pEndGap, nullptr);
        EXPECT_EQ(At(i)->m_pEndGap->m_bOn, 1);
        EXPECT_EQ(At(i)->m_pEndGap->m_dGap, 0.7);
    }
    // Applying the lead dialog with its opening values still counts as one edit.
    m_answer = [](CDialogBase& d) { return Click(d, CRbtnNoneExtendDlg::IDC_APPLY); };
    ViewPathCommands::LeadLines(m_ctx, nullptr);
    EXPECT_EQ(Steps(), 3);

    // The joint length typed once is offered again, with nothing selected
    // that has a joint of its own.
    First()->SetSelected(0);
    At(1)->SetSelected(0);
    m_answer = [](CDialogBase& d) {
        // 0.7 comes from the accepted dialog, not the 0.3 set in SetUp. The control with object
        // name 1111 is disabled.
        EXPECT_EQ(Shown(d, CEnableLinkNearDlg::IDC_LENGTH), QStringLiteral("0.7"));
        EXPECT_FALSE(d.findChild<QLineEdit*>(QStringLiteral("1111"))->isEnabled());
        return plat::IDCANCEL;
    };
    ViewPathCommands::MicroJoints(m_ctx, nullptr);
    EXPECT_EQ(Steps(), 3);
}

TEST_F(PathCommandsTest, LeadsWrapAnglesSkipPointsAndImagesAndShowTheFirstSelectedLeads)
{
    plat::WriteWholeFile(m_program.Root() + "a.bmp", GreyImage(0, 200));
    CDocData* point = Add(new CDocDataPoint(5.0, 5.0, nullptr));
    CDocData* image = AddImage("a.bmp", true);
    CDocData* rect = AddRect(0, 0, 100, 100);
    // Assist mode 0 is what decides the lead kind once the automatic side is unticked.
    m_settings.m_assist_mode = 0;
    m_answer = [](CDialogBase& d) {
        Tick(d, CRbtnNoneExtendDlg::IDC_LEAD_IN, true);
        Tick(d, CRbtnNoneExtendDlg::IDC_LEAD_OUT, true);
        // Angles past one turn either way; the expected stored values are 19 and -19.
        Type(d, CRbtnNoneExtendDlg::IDC_IN_ANGLE, "200");
        Type(d, CRbtnNoneExtendDlg::IDC_OUT_ANGLE, "-200");
        Type(d, CRbtnNoneExtendDlg::IDC_IN_LENGTH, "3");
        Tick(d, CRbtnNoneExtendDlg::IDC_AUTO_SIDE, false);
        return Click(d, CRbtnNoneExtendDlg::IDC_APPLY);
    };
    ViewPathCommands::LeadLines(m_ctx, nullptr);
    EXPECT_EQ(Steps(), 1);
    // The point and the image are selected too, yet get no leads.
    EXPECT_EQ(point->m_pLeadInOut, nullptr);
    EXPECT_EQ(image->m_pLeadInOut, nullptr);
    ASSERT_NE(rect->m_pLeadInOut, nullptr);
    EXPECT_EQ(rect->m_pLeadInOut->m_dInAngle, 19.0);
    EXPECT_EQ(rect->m_pLeadInOut->m_dOutAngle, -19.0);
    // 3 mm typed is stored as 30 world units.
    EXPECT_EQ(rect->m_pLeadInOut->m_dInLength, 30.0);
    EXPECT_EQ(rect->m_pLeadInOut->m_nKind, 0) << "the assist mode decides the side";
    // The command asks the view to repaint.
    EXPECT_FALSE(m_view.m_invalidated.empty());

    // A second rectangle with other leads comes later in the list: the
    // first selected object with leads fills the dialog, and the automatic
    // side stays off.
    CDocData* later = AddRect(200, 0, 300, 100);
    later->m_pLeadInOut = new LEADINOUT;
    later->m_pLeadInOut->m_dInAngle = 80.0;
    m_answer = [](CDialogBase& d) {
        EXPECT_EQ(Shown(d, CRbtnNoneExtendDlg::IDC_IN_ANGLE), QStringLiteral("19"));
        EXPECT_EQ(Shown(d, CRbtnNoneExtendDlg::IDC_OUT_ANGLE), QStringLiteral("-19"));
        EXPECT_EQ(Shown(d, CRbtnNoneExtendDlg::IDC_IN_LENGTH), QStringLiteral("3"));
        EXPECT_FALSE(d.findChild<QCheckBox*>(QStringLiteral("1258"))->isChecked());
        return plat::IDCANCEL;
    };
    ViewPathCommands::LeadLines(m_ctx, nullptr);
    // Both runs opened a dialog; the second was cancelled, so the history still has one step.
    EXPECT_EQ(m_opened, 2);
    EXPECT_EQ(Steps(), 1);
}

TEST_F(PathCommandsTest, InvertTouchesOnlySelectedImagesAndEachFileOnce)
{
    const std::string original = GreyImage(0, 200);
    for (const char* f : {"a.bmp", "b.bmp"})
        plat::WriteWholeFile(m_program.Root() + f, original);
    AddLine({{0, 0}, {10, 0}});
    AddImage("a.bmp", false);
    AddImage("b.bmp", false);
    // Only the line is selected, so neither file may change.
    ViewPathCommands::InvertBitmaps(m_ctx);
    std::string bytes;
    for (const char* f : {"a.bmp", "b.bmp"}) {
        ASSERT_TRUE(plat::ReadWholeFile(m_program.Root() + f, bytes));
        EXPECT_EQ(bytes, original) << f;
    }

    First()->SetSelected(0);
    // At(1) is the first image on a.bmp. A second selected image on the same file is added, so
    // inverting once per object would turn the pixels back.
    At(1)->SetSelected(1);
    AddImage("a.bmp", true);
    ViewPathCommands::InvertBitmaps(m_ctx);
    ASSERT_TRUE(plat::ReadWholeFile(m_program.Root() + "a.bmp", bytes));
    // 0 and 200 invert to 255 and 55; the padding bytes stay as written.
    EXPECT_EQ(bytes, GreyImage(255, 55)) << "inverted once, padding kept";
    ASSERT_TRUE(plat::ReadWholeFile(m_program.Root() + "b.bmp", bytes));
    EXPECT_EQ(bytes, original);
    // Inverting rewrites the files and takes no undo step.
    EXPECT_EQ(Steps(), 0);
}

TEST_F(PathCommandsTest, OffsetDialogKeepsOnlyWhatOkConfirmed)
{
    m_answer = [](CDialogBase& d) {
        // With Stored() reset in SetUp the dialog opens at 0, with the control named 1243 checked.
        EXPECT_EQ(Shown(d, CParamScaleSlot::IDC_DISTANCE), QStringLiteral("0"));
        EXPECT_TRUE(d.findChild<QRadioButton*>(QStringLiteral("1243"))->isChecked());
        Type(d, CParamScaleSlot::IDC_DISTANCE, "1.5");
        Tick(d, CParamScaleSlot::IDC_DELETE_SOURCE, true);
        Tick(d, CParamScaleSlot::IDC_AUTOMATIC, true);
        return Click(d, CParamScaleSlot::IDC_OK);
    };
    // The dialogs run directly, with no command around them, to test only what the dialog stores.
    CParamScaleSlot(nullptr).DoModal();
    m_answer = [](CDialogBase& d) {
        Type(d, CParamScaleSlot::IDC_DISTANCE, "9");
        Tick(d, CParamScaleSlot::IDC_INWARD, true);
        // These values are cancelled and must not be kept.
        return Click(d, CParamScaleSlot::IDC_CANCEL);
    };
    CParamScaleSlot(nullptr).DoModal();
    CParamScaleSlot again(nullptr);
    m_answer = [](CDialogBase& d) {
        // The third dialog shows the first run's confirmed values, not the cancelled ones.
        EXPECT_EQ(Shown(d, CParamScaleSlot::IDC_DISTANCE), QStringLiteral("1.5"));
        EXPECT_TRUE(d.findChild<QCheckBox*>(QStringLiteral("1241"))->isChecked());
        EXPECT_TRUE(d.findChild<QRadioButton*>(QStringLiteral("1244"))->isChecked());
        EXPECT_FALSE(d.findChild<QRadioButton*>(QStringLiteral("1242"))->isChecked());
        return plat::IDCANCEL;
    };
    again.DoModal();
    // The mode read back into m_nMode is the confirmed automatic one, although this dialog was
    // cancelled.
    EXPECT_EQ(again.m_nMode, 2);
}

// The one dialog run through its real modal loop: the machine control
// page's run-frame question.
TEST_F(PathCommandsTest, RunFrameWithTheLaserOffShowsThePowerEditsDisabled)
{
    // Unhooks the seam so that Ask runs the real modal loop.
    CDialogBase::SetModalAnswerForTesting({});
    CWorkPageWork::RunFrameSettings values;
    values.speed = 150.0;
    std::vector<bool> enabled;
    // A zero-delay timer fires only once Ask's modal loop processes events, so the lambda finds
    // the dialog open and closes it itself.
    QTimer::singleShot(0, [&] {
        auto* dialog = dynamic_cast<CParamRunFrame*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        // One entry per edit id in the range; the expected list holds these, then the check after
        // the laser click.
        for (int id = CParamRunFrame::IDC_SPEED; id <= CParamRunFrame::IDC_MAX_POWER2; ++id)
            enabled.push_back(dialog->Edit(id)->isEnabled());
        dialog->Edit(CParamRunFrame::IDC_MARGIN)->setText(QStringLiteral("2.5"));
        // Switching the laser on enables the power edit checked next.
        dialog->LaserCheck()->click();
        enabled.push_back(dialog->Edit(CParamRunFrame::IDC_MIN_POWER1)->isEnabled());
        dialog->findChild<QPushButton*>(QStringLiteral("1073"))->click();
    });
    ASSERT_TRUE(CParamRunFrame::Ask(values));
    // With the laser off only the speed edit is enabled; after the click the first minimum power
    // edit is enabled too.
    EXPECT_EQ(enabled, (std::vector<bool>{true, false, false, false, false, true}));
    EXPECT_EQ(values.laser, 1u);
    // The speed, untouched in the dialog, comes back as it went in.
    EXPECT_EQ(values.speed, 150.0);
    EXPECT_EQ(values.margin, 2.5);
}

// The path-tool bar and the Tools menu inside a shown main frame.
class PathToolBarTest : public plat::GlobalStateTest {
protected:
    void SetUp() override
    {
        // The global settings get their defaults before the frame is built from them.
        g_settings.SetPaletteAndInterfaceDefaults();
        g_settings.SetOptionDefaults();
        ASSERT_NO_FATAL_FAILURE(plat::ShowFrameWithOneDocument(m_frame, m_manager, m_recent, m_view));
    }
    void TearDown() override
    {
        // The manager is released before the frame.
        m_manager.reset();
        m_frame.reset();
    }
    DOCCONTEXT& Ctx() { return m_view->Context(); }
    // Runs a command id through the frame's router, as a button or menu item would.
    bool Run(plat::UINT id) { return m_frame->Router().Execute(id); }
    int Steps()
    {
        int n = 0;
        for (CDocListNode* s = Ctx().m_pCurrent->m_pOlder; s != nullptr; s = s->m_pOlder)
            ++n;
        return n;
    }

    plat::ScratchProgram m_program;
    plat::ScopedRecordingPrompt m_prompt;
    std::unique_ptr<CMainFrame> m_frame;
    RecentFileList m_recent{QStringLiteral("BrenvikPathToolBarTest")};
    std::unique_ptr<OrvelDocManager> m_manager;
    COrvelView* m_view = nullptr;
};

TEST_F(PathToolBarTest, MenuItemsRunTheButtonsHandlersAndTheSelectorSetsTheLeadSide)
{
    // A line far from zero, at 500000, with three nodes; the last two nodes are appended onto the
    // first.
    DOCNODE* nodes = AppendNode(nullptr, 500000.0, 500000.0);
    AppendNode(AppendNode(nodes, 500100.0, 500000.0), 500100.0, 500100.0);
    auto* line = new CDocDataLine(nodes, 1, nullptr);
    line->RecalcBoundRect(nullptr);
    line->SetSelected(1);
    Ctx().m_pCurrent->m_pFirst = line;
    // The object is put in by hand, without a tool, so the selection box is set here.
    Ctx().m_rcSelect = line->m_rcBound;

    // Reverse by button, then by menu: back where it started, a step each.
    ASSERT_TRUE(Run(ViewPathCommands::kReverse));
    // The button reverses the line, so the first node's y becomes the last's, 500100.
    EXPECT_EQ(Ctx().m_pCurrent->m_pFirst->m_pNodes->m_y, 500100.0);
    ASSERT_TRUE(Run(ViewPathCommands::kReverseMenu));
    EXPECT_EQ(Ctx().m_pCurrent->m_pFirst->m_pNodes->m_y, 500000.0);
    // The menu item reverses it back; each run is one step.
    EXPECT_EQ(Steps(), 2);
    // Merging adjacent curves with one selected: the same message both ways.
    auto& shown = m_prompt.m_prompt.m_shown;
    shown.clear();
    ASSERT_TRUE(Run(ViewPathCommands::kMergeAdjacent));
    ASSERT_TRUE(Run(ViewPathCommands::kMergeAdjacentMenu));
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].text, shown[1].text);
    // Button and menu show the same English text for a single selected object.
    EXPECT_EQ(shown[0].text, u"Please select at least two objects.");

    // The selector: without leads no step; with leads one, and the kind
    // follows the item chosen.
    QComboBox* combo = m_frame->AssistCombo();
    combo->setCurrentIndex(0);
    // setCurrentIndex does not send activated, so the signal is sent by hand as a user choice
    // would.
    emit combo->activated(0);
    EXPECT_EQ(g_settings.m_assist_mode, 0);
    // With no leads on the object the choice changes the setting but takes no step.
    EXPECT_EQ(Steps(), 2);
    CDocData* live = Ctx().m_pCurrent->m_pFirst;
    live->m_pLeadInOut = new LEADINOUT;
    live->m_pLeadInOut->m_nKind = 2;
    combo->setCurrentIndex(1);
    emit combo->activated(1);
    EXPECT_EQ(g_settings.m_assist_mode, 1);
    EXPECT_EQ(Steps(), 3);
    // With leads present the choice becomes a step and rewrites the kind from 2 to the chosen
    // item's 1.
    EXPECT_EQ(Ctx().m_pCurrent->m_pFirst->m_pLeadInOut->m_nKind, 1);
    // After the selector the focus returns to the view.
    EXPECT_EQ(QApplication::focusWidget(), m_view);
}
