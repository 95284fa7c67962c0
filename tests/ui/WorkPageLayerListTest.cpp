// The layer list of the machine control page: rows from the drawing's layer
// order and the layer records, the click that selects a layer, moving a
// layer by button, key and drag with its one undo step, and the layer
// parameter dialogs with their .prp files.
#include "MachineStage.h"
#include "model/DocDataBitmap.h"
#include "model/DocState.h"
#include "settings/MachineParams.h"
#include "settings/LayerParamFile.h"
#include "settings/WorkSetParameterBase.h"
#include "qtplatform/NumberEdit.h"
#include "ui/WorkSetParamCut.h"
#include "ui/WorkSetParameter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTableWidget>

namespace {

class LayerListTest : public plat::MachineStage {
protected:
    // The context's current document is swapped for a heap node, m_live. Undo snapshots chain from
    // it, and TearDown frees the whole chain.
    void SetUp() override
    {
        MachineStage::SetUp();
        m_live = new CDocListNode;
        m_context.m_pCurrent = m_live;
    }
    void TearDown() override
    {
        // Moves and undo can make another node current, so the walk goes to the oldest snapshot
        // before the chain is freed. m_doc is then restored so MachineStage::TearDown finds the
        // document it set up.
        CDocListNode* oldest = m_context.m_pCurrent;
        while (oldest->m_pOlder != nullptr)
            oldest = oldest->m_pOlder;
        CDocState::DeleteHistoryChain(oldest);
        m_context.m_pCurrent = &m_doc;
        // One move test parks an object on the global clipboard, so the clipboard is emptied here.
        DeleteClipboard();
        // Clears the injected modal answer and file chooser so they do not carry over into later
        // tests.
        CDialogBase::SetModalAnswerForTesting({});
        CWorkSetParameter::SetFileChooser({});
        MachineStage::TearDown();
    }
    static void DeleteClipboard()
    {
        // Pops and deletes each clipboard object; the loop ends when the head becomes null.
        while (CDocData* o = g_settings.m_pClipboard) {
            g_settings.m_pClipboard = o->m_pNext;
            delete o;
        }
    }
    // Appends a 10 x 10 rectangle at x on a layer.
    CDocData* Add(int layer, double x = 0.0)
    {
        // CGeoBox takes xmin, xmax, ymin, ymax, so the box spans x to x+10 and 0 to 10.
        auto* o = new CDocDataRect(CGeoBox(x, x + 10.0, 0.0, 10.0), &m_context, 0);
        o->m_nLayer = layer;
        Append(o);
        return o;
    }
    void Append(CDocData* o)
    {
        // Walks a pointer to the link, so *at ends as either the document head or the last
        // object's m_pNext. An empty list and a filled one take the same path.
        CDocData** at = &m_context.m_pCurrent->m_pFirst;
        CDocData* prev = nullptr;
        while (*at != nullptr) {
            prev = *at;
            at = &(*at)->m_pNext;
        }
        o->m_pPrev = prev;
        *at = o;
    }
    // Lists every object's layer in document order with duplicates kept. Moves are checked against
    // it, and so is a refresh that must leave the drawing unchanged.
    std::vector<int> Layers() const
    {
        std::vector<int> layers;
        for (const CDocData* o = m_context.m_pCurrent->m_pFirst; o != nullptr; o = o->m_pNext)
            layers.push_back(o->m_nLayer);
        return layers;
    }
    // Reads one column's text row by row; every cell is expected to hold an item.
    QStringList Column(int column) const
    {
        QStringList texts;
        const QTableWidget* list = m_page->LayerList();
        for (int row = 0; row < list->rowCount(); ++row)
            texts << list->item(row, column)->text();
        return texts;
    }
    // Shows the page bound to the document, rows built, row `row` clicked.
    CWorkPageWork& Clicked(int row)
    {
        // Rows must be rebuilt before selectRow can pick one. OnLayerClick then runs as a click on
        // that row would.
        CWorkPageWork& page = ShownPage();
        page.RefreshLayerList();
        page.LayerList()->selectRow(row);
        page.OnLayerClick();
        return page;
    }

    CDocListNode* m_live = nullptr;
};

} // namespace

TEST_F(LayerListTest, RowsFollowFirstOccurrenceAndAMissingRecordNeitherRepairsNorOverruns)
{
    // Rows list the layers by first occurrence: 5, 2, 7, 300, -4. Repeated layers get no second
    // row.
    for (int layer : {5, 2, 5, 7, 300, -4, 300})
        Add(layer);
    // Layer 7 has no record.
    WorkParams* seven = FindLayerParams(g_settings.m_pLayers, 7);
    // Unlinks layer 7's record from both neighbours and frees it. The record found here has a
    // neighbour on each side.
    seven->m_pPrev->m_pNext = seven->m_pNext;
    seven->m_pNext->m_pPrev = seven->m_pPrev;
    delete seven;
    const std::uint64_t changes = m_context.m_nChangeCount;
    CWorkPageWork& page = ShownPage();
    page.RefreshLayerList();
    EXPECT_EQ(Column(0), (QStringList{"5", "2", "7", "300", "-4"}));
    // Layers 5 and 2 show Cut. Layer 7, which has no record, and layers 300 and -4 show No Output,
    // and layer 7's power cell is empty.
    EXPECT_EQ(Column(3), (QStringList{"Cut", "Cut", "No Output", "No Output", "No Output"}));
    EXPECT_EQ(Column(1)[2], QString());
    // The refresh leaves the objects, the change count and the history as they were, so no record
    // is created along the way.
    EXPECT_EQ(Layers(), (std::vector<int>{5, 2, 5, 7, 300, -4, 300}));
    EXPECT_EQ(m_context.m_nChangeCount, changes);
    EXPECT_EQ(m_context.m_pCurrent->m_pOlder, nullptr);

    // Without any record every layer shows no output, and nothing changes.
    WorkParams* kept = g_settings.m_pLayers;
    // The record list is detached only for this refresh and then restored, so the stage still owns
    // and frees it.
    g_settings.m_pLayers = nullptr;
    page.RefreshLayerList();
    g_settings.m_pLayers = kept;
    EXPECT_EQ(Column(3), (QStringList(5, QStringLiteral("No Output"))));
    EXPECT_EQ(Layers(), (std::vector<int>{5, 2, 5, 7, 300, -4, 300}));

    // Without a document the list is empty.
    page.FillDeviceList(nullptr, nullptr);
    page.RefreshLayerList();
    EXPECT_EQ(page.LayerList()->rowCount(), 0);
}

TEST_F(LayerListTest, PowerSpeedAndModeColumnsJoinCuttingAndScanningInTheSpeedUnit)
{
    Add(3);
    Add(4);
    WorkParams* rec = FindLayerParams(g_settings.m_pLayers, 3);
    // Layer 3 cuts and scans with the scan default on; layer 4 only scans.
    rec->m_border = 1;
    rec->m_sweep = 1;
    rec->m_b_max_light1 = 30.0;
    rec->m_b_max_light2 = 40.0;
    rec->m_s_light_def = 1;
    WorkParams* scanOnly = FindLayerParams(g_settings.m_pLayers, 4);
    scanOnly->m_border = 0;
    scanOnly->m_sweep = 1;
    scanOnly->m_s_max_light1 = 12.25;
    scanOnly->m_s_max_light2 = 50.0;
    CWorkPageWork& page = ShownPage();
    page.RefreshLayerList();
    // Cut powers come first, and "+Default" marks the scan default. Powers print with one decimal,
    // so 12.25 shows as 12.2.
    EXPECT_EQ(Column(1), (QStringList{"30.0,40.0+Default", "12.2,50.0"}));
    EXPECT_EQ(Column(2), (QStringList{"100.0+300.0", "300.0"}));
    EXPECT_EQ(Column(3), (QStringList{"Cut+Scan", "Scan"}));

    // With speed_units 1 speeds show in m/min: 100 mm/s × 60 / 1000 = 6.00, and 300 mm/s gives
    // 18.00.
    g_settings.speed_units = 1;
    page.RefreshLayerList();
    EXPECT_EQ(Column(2), (QStringList{"6.00+18.00", "18.00"}));
}

TEST_F(LayerListTest, ClickSelectsExactlyTheRowsLayerUnderTheSelectTool)
{
    CDocData* a = Add(5, 0.0);
    CDocData* b = Add(2, 20.0);
    CDocData* c = Add(5, 40.0);
    a->SetSelected(0);
    b->SetSelected(1);
    int selectTool = 0;
    CWorkPageWork::Dialogs dialogs;
    dialogs.selectTool = [&](plat::ViewWindow*) { ++selectTool; };
    CWorkPageWork::SetDialogs(dialogs);
    // Tool 3 is active; the click switches to tool 0 and calls the selectTool hook once.
    m_context.m_nTool = 3;
    Clicked(0);
    EXPECT_EQ(selectTool, 1);
    EXPECT_EQ(m_context.m_nTool, 0);
    // Row 0 is layer 5, so a and c become selected and b, on layer 2, is deselected. The select
    // box is their union: x 0 to 50, y 0 to 10.
    EXPECT_EQ(a->IsSelected(), 1);
    EXPECT_EQ(b->IsSelected(), 0);
    EXPECT_EQ(c->IsSelected(), 1);
    EXPECT_FALSE(m_context.m_rcSelect.IsDifferent(CGeoBox(0.0, 50.0, 0.0, 10.0)));

    // Without a selected row a click does nothing.
    m_page->LayerList()->clearSelection();
    m_page->OnLayerClick();
    EXPECT_EQ(selectTool, 1);
}

TEST_F(LayerListTest, MovingALayerIsOneUndoStepAndKeepsTheClipboard)
{
    // The rows are 1, 2, 3, and Clicked(1) picks layer 2.
    for (int layer : {1, 2, 2, 3, 1})
        Add(layer);
    CDocData* held = new CDocDataRect(CGeoBox(0, 1, 0, 1), &m_context, 0);
    g_settings.m_pClipboard = held;
    CWorkPageWork& page = Clicked(1);
    const std::uint64_t changes = m_context.m_nChangeCount;
    page.OnMoveLayerUp();
    // Both layer-2 objects move ahead of the first layer-1 object. The current row follows the
    // moved layer to row 0, and the clipboard pointer is untouched.
    EXPECT_EQ(Layers(), (std::vector<int>{2, 2, 1, 3, 1}));
    EXPECT_EQ(Column(0), (QStringList{"2", "1", "3"}));
    EXPECT_EQ(page.LayerList()->currentRow(), 0);
    EXPECT_EQ(g_settings.m_pClipboard, held);
    EXPECT_EQ(m_context.m_nChangeCount, changes + 1);
    ASSERT_TRUE(CDocState::Undo(&m_context));
    EXPECT_EQ(Layers(), (std::vector<int>{1, 2, 2, 3, 1}));
    // Undo restores the order; a second undo fails because the move pushed a single snapshot. Redo
    // then reapplies it for the checks below.
    EXPECT_FALSE(CDocState::Undo(&m_context)) << "one step only";
    CDocState::Redo(&m_context);

    // Up on the first row and Down on the last do nothing.
    page.RefreshLayerList();
    page.LayerList()->selectRow(0);
    page.OnLayerClick();
    page.OnMoveLayerUp();
    page.LayerList()->selectRow(2);
    page.OnLayerClick();
    page.OnMoveLayerDown();
    EXPECT_EQ(Layers(), (std::vector<int>{2, 2, 1, 3, 1}));

    // Down from the next-to-last row appends; the moved objects keep their
    // order.
    page.LayerList()->selectRow(1);
    page.OnLayerClick();
    page.OnMoveLayerDown();
    EXPECT_EQ(Layers(), (std::vector<int>{2, 2, 3, 1, 1}));
    EXPECT_EQ(Column(0), (QStringList{"2", "3", "1"}));
    EXPECT_EQ(g_settings.m_pClipboard, held);
}

TEST_F(LayerListTest, UpKeyInTheStepEditMovesTheLayerButNotWithAlt)
{
    for (int layer : {1, 2, 3})
        Add(layer);
    CWorkPageWork& page = Clicked(2);
    // Controls are found by object name, which is the control id as text. Ticking IDC_PRECISE
    // enables the step edit.
    auto* step = page.findChild<QLineEdit*>(QString::number(CWorkPageWork::IDC_STEP));
    page.findChild<QCheckBox*>(QString::number(CWorkPageWork::IDC_PRECISE))->click();
    ASSERT_TRUE(step->isEnabled());
    // Up with Alt leaves the order alone. Plain Up moves layer 3 above layer 2, and Down on the
    // list moves it back.
    QTest::keyClick(step, Qt::Key_Up, Qt::AltModifier);
    EXPECT_EQ(Layers(), (std::vector<int>{1, 2, 3}));
    QTest::keyClick(step, Qt::Key_Up);
    EXPECT_EQ(Layers(), (std::vector<int>{1, 3, 2}));
    QTest::keyClick(page.LayerList(), Qt::Key_Down);
    EXPECT_EQ(Layers(), (std::vector<int>{1, 2, 3}));
}

TEST_F(LayerListTest, DraggingARowOntoAnotherMovesItAndOntoItselfOrOutsideNot)
{
    for (int layer : {1, 2, 3})
        Add(layer);
    CWorkPageWork& page = Clicked(0);
    QTableWidget* list = page.LayerList();
    // Maps the centre of a row's column-1 cell to global coordinates, the form OnDragDrop takes.
    auto rowCentre = [&](int row) {
        return list->viewport()->mapToGlobal(list->visualRect(list->model()->index(row, 1)).center());
    };
    page.OnBeginDrag(2);
    ASSERT_TRUE(page.IsDragging());
    // A drop on the dragged row itself ends the drag. A drop at (-50, -50), outside the list,
    // changes nothing, and no snapshot exists afterwards.
    page.OnDragDrop(rowCentre(2));
    EXPECT_FALSE(page.IsDragging());
    page.OnBeginDrag(2);
    page.OnDragDrop(list->mapToGlobal(QPoint(-50, -50)));
    EXPECT_EQ(Layers(), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(m_context.m_pCurrent->m_pOlder, nullptr);

    page.OnBeginDrag(2);
    // Dragging row 2 onto row 0 puts layer 3 first, and the current row follows it.
    page.OnDragMove(rowCentre(0));
    page.OnDragDrop(rowCentre(0));
    EXPECT_EQ(Layers(), (std::vector<int>{3, 1, 2}));
    EXPECT_EQ(list->currentRow(), 0);
}

TEST_F(LayerListTest, DialogEnablingFollowsSwitchesBitmapAndSlope)
{
    auto* bitmap = new CDocDataBitmap;
    bitmap->m_nLayer = 9;
    Append(bitmap);
    WorkParams* rec = FindLayerParams(g_settings.m_pLayers, 9);
    // Layer 9 holds a bitmap, with cutting off and scanning on.
    rec->m_border = 0;
    rec->m_sweep = 1;
    // The injected answer runs on the built dialog in place of its event loop, and its return
    // value becomes DoModal's result.
    CDialogBase::SetModalAnswerForTesting([](CDialogBase& d) {
        auto& dlg = static_cast<CWorkSetParameter&>(d);
        EXPECT_FALSE(dlg.Control(CWorkSetParameter::IDC_CUT)->isEnabled()) << "bitmap layer, cutting off";
        EXPECT_FALSE(dlg.Control(CWorkSetParameter::IDC_WORK_LEVEL)->isEnabled());
        // The scan minimums stay disabled while the slope is 0. A slope of 0.5 enables both, and
        // the scan-default tick disables the minimum and maximum again.
        EXPECT_FALSE(dlg.Control(CWorkSetParameter::IDC_SCAN_MIN1)->isEnabled()) << "slope 0";
        dlg.Edit(CWorkSetParameter::IDC_INCLINE)->setText(QStringLiteral("0.5"));
        EXPECT_TRUE(dlg.Control(CWorkSetParameter::IDC_SCAN_MIN1)->isEnabled());
        EXPECT_TRUE(dlg.Control(CWorkSetParameter::IDC_SCAN_MIN2)->isEnabled());
        dlg.Check(CWorkSetParameter::IDC_SCAN_DEFAULT)->click();
        EXPECT_FALSE(dlg.Control(CWorkSetParameter::IDC_SCAN_MIN1)->isEnabled());
        EXPECT_FALSE(dlg.Control(CWorkSetParameter::IDC_SCAN_MAX1)->isEnabled());
        dlg.Edit(CWorkSetParameter::IDC_INCLINE)->clear();
        // A cleared slope field shows "0".
        EXPECT_EQ(dlg.Edit(CWorkSetParameter::IDC_INCLINE)->text(), QStringLiteral("0"));
        // Cancel leaves the record unchanged.
        return int(plat::IDCANCEL);
    });
    EXPECT_EQ(CWorkSetParameter(g_settings.m_pLayers, 9, &m_context).DoModal(), plat::IDCANCEL);

    // A plain layer with both processes on: the order combo is enabled.
    rec = FindLayerParams(g_settings.m_pLayers, 1);
    rec->m_border = 1;
    rec->m_sweep = 1;
    CDialogBase::SetModalAnswerForTesting([](CDialogBase& d) {
        auto& dlg = static_cast<CWorkSetParameter&>(d);
        EXPECT_TRUE(dlg.Control(CWorkSetParameter::IDC_WORK_LEVEL)->isEnabled());
        // Turning cutting off on a plain layer disables the order combo, while Cut itself stays
        // enabled because the layer holds no bitmap.
        dlg.Check(CWorkSetParameter::IDC_CUT)->click();
        EXPECT_FALSE(dlg.Control(CWorkSetParameter::IDC_WORK_LEVEL)->isEnabled());
        EXPECT_TRUE(dlg.Control(CWorkSetParameter::IDC_CUT)->isEnabled());
        return int(plat::IDCANCEL);
    });
    CWorkSetParameter(g_settings.m_pLayers, 1, &m_context).DoModal();
}

TEST_F(LayerListTest, DialogSpeedsInMetresPerMinuteAndANonNumberKeepsItOpen)
{
    g_settings.speed_units = 1;
    WorkParams* rec = FindLayerParams(g_settings.m_pLayers, 1);
    CWorkSetParameter dlg(g_settings.m_pLayers, 1, &m_context);
    CDialogBase::SetModalAnswerForTesting([](CDialogBase& d) {
        auto& p = static_cast<CWorkSetParameter&>(d);
        // The layer's cut speed is shown as 6 m/min, that is 100 mm/s. A typed 12 is stored as 12
        // × 1000 / 60 = 200 mm/s.
        EXPECT_EQ(p.Edit(CWorkSetParameter::IDC_CUT_SPEED)->text(), QStringLiteral("6"));
        p.Edit(CWorkSetParameter::IDC_CUT_SPEED)->setText(QStringLiteral("12"));
        // "x" is refused: accept does not close the dialog and one prompt asks for a number.
        // Accept succeeds once 0.1 replaces it.
        p.Edit(CWorkSetParameter::IDC_PRECISION)->setText(QStringLiteral("x"));
        static_cast<QDialog&>(p).accept();
        EXPECT_TRUE(p.isVisible() || p.result() != QDialog::Accepted) << "refused: stays open";
        p.Edit(CWorkSetParameter::IDC_PRECISION)->setText(QStringLiteral("0.1"));
        static_cast<QDialog&>(p).accept();
        return p.result() == QDialog::Accepted ? int(plat::IDOK) : int(plat::IDCANCEL);
    });
    EXPECT_EQ(dlg.DoModal(), plat::IDOK);
    EXPECT_DOUBLE_EQ(rec->m_b_speed, 200.0);
    EXPECT_DOUBLE_EQ(rec->m_s_precision, 0.1);
    EXPECT_EQ(m_prompt.m_shown.size(), 1u);
    EXPECT_EQ(m_prompt.m_shown.front().text, u"Please enter a number.");
}

TEST_F(LayerListTest, SpeedsStopAtTheCurrentMachinesMaximumInTheUnitShown)
{
    // X 300 mm/s, Y 500 mm/s: at most 300 mm/s, shown as 18 m/min.
    Machine(0).m_params = new MachineParams;
    Machine(0).m_params->m_x_max_speed = 300000.0;
    Machine(0).m_params->m_y_max_speed = 500000.0;
    g_settings.speed_units = 1;
    WorkParams* rec = FindLayerParams(g_settings.m_pLayers, 1);
    CDialogBase::SetModalAnswerForTesting([](CDialogBase& d) {
        auto& p = static_cast<CWorkSetParameter&>(d);
        // 18.001 m/min is just over the limit and is refused with a prompt that states the limit
        // in m/min. 18 is accepted and stored as 300 mm/s.
        p.Edit(CWorkSetParameter::IDC_CUT_SPEED)->setText(QStringLiteral("18.001"));
        static_cast<QDialog&>(p).accept();
        EXPECT_NE(p.result(), QDialog::Accepted);
        p.Edit(CWorkSetParameter::IDC_CUT_SPEED)->setText(QStringLiteral("18"));
        static_cast<QDialog&>(p).accept();
        return p.result() == QDialog::Accepted ? int(plat::IDOK) : int(plat::IDCANCEL);
    });
    EXPECT_EQ(CWorkSetParameter(g_settings.m_pLayers, 1, &m_context).DoModal(), plat::IDOK);
    // The unit switch only changes what is shown; the record keeps mm/s.
    g_settings.speed_units = 0;
    EXPECT_DOUBLE_EQ(rec->m_b_speed, 300.0);
    ASSERT_EQ(m_prompt.m_shown.size(), 1u);
    EXPECT_EQ(m_prompt.m_shown.front().text, u"Speed: \"18.001\" is refused. Enter a number above 0 and at most 18.");
}

TEST_F(LayerListTest, CutDelaysTruncateAndOutOfRangeIsRefusedWhileCancelKeepsSubDialogValues)
{
    std::uint16_t ms = 0;
    // The double 1.005 lies slightly below 1.005, so × 1000 gives just under 1005, which truncates
    // to 1004. 65.535 gives 65535, the largest value accepted here.
    EXPECT_TRUE(CWorkSetParamCut::DelayMilliseconds(1.005, ms));
    EXPECT_EQ(ms, 1004);
    EXPECT_TRUE(CWorkSetParamCut::DelayMilliseconds(65.535, ms));
    EXPECT_EQ(ms, 65535);
    // Refused inputs return false and leave ms untouched, so the 7 set beforehand survives.
    ms = 7;
    EXPECT_FALSE(CWorkSetParamCut::DelayMilliseconds(65.536, ms));
    EXPECT_FALSE(CWorkSetParamCut::DelayMilliseconds(-1.0, ms));
    EXPECT_FALSE(CWorkSetParamCut::DelayMilliseconds(1e300, ms));
    EXPECT_EQ(ms, 7);

    WorkParams* rec = FindLayerParams(g_settings.m_pLayers, 1);
    int step = 0;
    CDialogBase::SetModalAnswerForTesting([&](CDialogBase& d) {
        // The one callback serves both dialogs, telling them apart by template id. The cut
        // sub-dialog refuses -1 and stays open, then accepts 1.005 with the automatic option
        // ticked.
        if (d.TemplateId() == CWorkSetParamCut::IDD) {
            auto& cut = static_cast<CWorkSetParamCut&>(d);
            cut.Edit(CWorkSetParamCut::IDC_ST_DELAY)->setText(QStringLiteral("-1"));
            static_cast<QDialog&>(cut).accept();
            EXPECT_NE(cut.result(), QDialog::Accepted);
            cut.Edit(CWorkSetParamCut::IDC_ST_DELAY)->setText(QStringLiteral("1.005"));
            cut.Check(CWorkSetParamCut::IDC_AUTO_CUIQI)->setChecked(true);
            static_cast<QDialog&>(cut).accept();
            return cut.result() == QDialog::Accepted ? int(plat::IDOK) : int(plat::IDCANCEL);
        }
        auto& p = static_cast<CWorkSetParameter&>(d);
        ++step;
        // OnCutMore opens the sub-dialog, and then the main dialog is cancelled. The sub-dialog's
        // delay and option are still in the record afterwards, and the main callback ran once.
        p.OnCutMore();
        return int(plat::IDCANCEL);
    });
    CWorkSetParameter(g_settings.m_pLayers, 1, &m_context).DoModal();
    EXPECT_EQ(step, 1);
    EXPECT_EQ(rec->m_b_st_delay, 1004);
    EXPECT_EQ(rec->m_b_auto_cuiqi, 1);
    ASSERT_EQ(m_prompt.m_shown.size(), 1u);
    EXPECT_EQ(m_prompt.m_shown.front().text, u"Start Delay (s): \"-1\" is refused. Enter a number from 0 to 65.535.");
}

TEST_F(LayerListTest, SaveAppendsPrpAsksOnceOverAnExistingFileAndLoadReplacesOnlyAtOk)
{
    const std::string name = m_program->Root() + "layer";
    // The chooser returns a path without an extension, and saving adds ".prp".
    CWorkSetParameter::SetFileChooser([&](bool, const std::string&, std::string& path) {
        path = name;
        return true;
    });
    WorkParams* rec = FindLayerParams(g_settings.m_pLayers, 1);
    rec->m_s_z_rish = 0.25;
    rec->m_s_auto_cuiqi = 1;
    CDialogBase::SetModalAnswerForTesting([](CDialogBase& d) {
        auto& p = static_cast<CWorkSetParameter&>(d);
        p.Edit(CWorkSetParameter::IDC_CUT_SPEED)->setText(QStringLiteral("250"));
        // The first save writes the file. The second finds it present and asks once before
        // replacing.
        p.OnSave();
        p.OnSave();
        return int(plat::IDCANCEL);
    });
    CWorkSetParameter(g_settings.m_pLayers, 1, &m_context).DoModal();
    ASSERT_EQ(m_prompt.m_shown.size(), 1u) << "the first save writes, the second asks";
    EXPECT_EQ(m_prompt.m_shown.front().text, QString::fromStdString(name + ".prp").toStdU16String() +
                                                 u" already exists. Replace it?");
    // The typed 250 went into the file only; after Cancel the record keeps 100. layer_prm_dir now
    // holds the chosen folder.
    EXPECT_EQ(rec->m_b_speed, 100.0) << "saving leaves the record alone";
    EXPECT_EQ(g_settings.layer_prm_dir, m_program->Root());

    // Loading into another layer: shown at once, stored only at OK, the
    // layer id kept.
    m_program->Write("other.prp", "m_group_num\r\n1\r\nm_b_speed\r\n250\r\nm_s_auto_cuiqi\r\n1\r\n"
                                  "m_s_z_rish\r\n0.25\r\n");
    CWorkSetParameter::SetFileChooser([&](bool, const std::string&, std::string& path) {
        path = m_program->Root() + "other.prp";
        return true;
    });
    WorkParams* six = FindLayerParams(g_settings.m_pLayers, 6);
    CDialogBase::SetModalAnswerForTesting([&](CDialogBase& d) {
        auto& p = static_cast<CWorkSetParameter&>(d);
        // Loading shows the file's 250 at once, while layer 6's record still holds 100 until OK.
        p.OnLoad();
        EXPECT_EQ(p.Edit(CWorkSetParameter::IDC_CUT_SPEED)->text(), QStringLiteral("250"));
        EXPECT_EQ(six->m_b_speed, 100.0);
        static_cast<QDialog&>(p).accept();
        return int(plat::IDOK);
    });
    CWorkSetParameter(g_settings.m_pLayers, 6, &m_context).DoModal();
    // After OK the file's values are stored, but the group number stays 6 even though the file
    // says 1. The same record object stays in the list.
    EXPECT_EQ(six->m_group_num, 6);
    EXPECT_EQ(six->m_b_speed, 250.0);
    EXPECT_EQ(six->m_s_auto_cuiqi, 1);
    EXPECT_DOUBLE_EQ(six->m_s_z_rish, 0.25);
    EXPECT_EQ(FindLayerParams(g_settings.m_pLayers, 6), six);
}

// A parameter file with scanning off and a scan power of 777 %: the greyed
// field shows the layer's 60 % in force, unmarked, OK stores 60, and
// ticking Scan hands over 60. A refused 150 typed with Scan on gives way
// to 60 when Scan is switched off again.
TEST_F(LayerListTest, ARefusedValueInAGreyedFieldGivesWayToTheValueInForce)
{
    // The layer's record has scanning off and a scan power of 60.
    WorkParams* rec = FindLayerParams(g_settings.m_pLayers, 1);
    rec->m_sweep = 0;
    rec->m_s_light_def = 0;
    rec->m_s_max_light1 = 60.0;
    m_program->Write("scan.prp", "m_group_num\r\n1\r\nm_sweep\r\n0\r\nm_s_max_light1\r\n777\r\n");
    CWorkSetParameter::SetFileChooser([&](bool, const std::string&, std::string& path) {
        path = m_program->Root() + "scan.prp";
        return true;
    });
    CDialogBase::SetModalAnswerForTesting([&](CDialogBase& d) {
        auto& p = static_cast<CWorkSetParameter&>(d);
        p.OnLoad();
        QLineEdit* power = p.Edit(CWorkSetParameter::IDC_SCAN_MAX1);
        // The greyed field shows 60, the value in force, not the loaded 777, and is not marked.
        EXPECT_FALSE(power->isEnabled());
        EXPECT_EQ(power->text(), QStringLiteral("60"));
        EXPECT_FALSE(IsNumberEditMarked(power));
        p.Check(CWorkSetParameter::IDC_SCAN)->click();
        EXPECT_TRUE(power->isEnabled());
        EXPECT_EQ(power->text(), QStringLiteral("60"));
        // 150 is marked as refused while Scan is on. Switching Scan off restores 60 and clears the
        // mark.
        power->setText(QStringLiteral("150"));
        EXPECT_TRUE(IsNumberEditMarked(power));
        p.Check(CWorkSetParameter::IDC_SCAN)->click();
        EXPECT_EQ(power->text(), QStringLiteral("60"));
        EXPECT_FALSE(IsNumberEditMarked(power));
        static_cast<QDialog&>(p).accept();
        return p.result() == QDialog::Accepted ? int(plat::IDOK) : int(plat::IDCANCEL);
    });
    EXPECT_EQ(CWorkSetParameter(g_settings.m_pLayers, 1, &m_context).DoModal(), plat::IDOK);
    // OK stores 60 with scanning still off and shows no prompt.
    EXPECT_EQ(rec->m_s_max_light1, 60.0);
    EXPECT_EQ(rec->m_sweep, 0);
    EXPECT_TRUE(m_prompt.m_shown.empty());
}
