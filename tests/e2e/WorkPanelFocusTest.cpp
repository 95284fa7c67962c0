// Three drawings open, the second one's window active and the focus in a
// field of the work panel (the array count, the machine list): Function >
// Nesting and Function > Light-Guide Plate keep the second drawing active,
// and the page's button works on it alone.
#include "E2eProgram.h"
#include "app/RecentFileList.h"
#include "app/ViewPageCommands.h"
#include "model/DocContext.h"
#include "model/DocData.h"
#include "model/DocListNode.h"
#include "qtplatform/CommandRouter.h"
#include "qtplatform/QtMessagePoster.h"
#include "ui/MyTabCtrl.h"
#include "ui/WorkPageBarrier.h"
#include "ui/WorkPageNest.h"
#include "ui/WorkPageSet.h"
#include "ui/WorkPageWork.h"
#include "ui/XPButton.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

// What tells whether a drawing was touched: its current state, its change
// count and its objects' boxes.
struct PanelFocusDrawing {
    int undoSteps = 0;
    std::uint64_t changes = 0;
    std::vector<CGeoBox> boxes;
};

PanelFocusDrawing PanelFocusStateOf(CChildFrame& child)
{
    const DOCCONTEXT& ctx = child.Document()->Context();
    PanelFocusDrawing state{0, ctx.m_nChangeCount, {}};
    for (const CDocListNode* s = ctx.m_pCurrent->m_pOlder; s != nullptr; s = s->m_pOlder)
        ++state.undoSteps;
    for (const CDocData* o = ctx.m_pCurrent->m_pFirst; o != nullptr; o = o->m_pNext)
        state.boxes.push_back(o->GetBoundRect());
    return state;
}

bool PanelFocusSameBoxes(const std::vector<CGeoBox>& a, const std::vector<CGeoBox>& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].m_xmin != b[i].m_xmin || a[i].m_xmax != b[i].m_xmax || a[i].m_ymin != b[i].m_ymin ||
            a[i].m_ymax != b[i].m_ymax)
            return false;
    return true;
}

// Clicks into the array page's first count field, as the operator does.
void PanelFocusArrayCount(CWorkDlgBar& panel)
{
    panel.TabCtrl()->setCurrentIndex(panel.TabCtrl()->TabOf(WorkPanelPages::kArrayPage));
    auto* count = panel.PageSet().findChild<QLineEdit*>(QString::number(CWorkPageSet::IDC_VIRT_COLS));
    ASSERT_NE(count, nullptr);
    QTest::mouseClick(count, Qt::LeftButton);
    ASSERT_TRUE(plat::WaitFor([count] { return count->hasFocus(); }));
}

} // namespace

TEST(ActiveDrawing, FunctionPagesWorkOnTheActiveDrawingWhileTheFocusIsInAPanelField)
{
    plat::E2eProgram program;
    // The nesting worker's messages reach the page as in the program.
    QtMessagePoster poster;
    plat::SetMessagePoster(&poster);
    const QString plate = QStringLiteral(BRENVIK_SOURCE_DIR "/samples/plate.plt");
    const int status = program.Run({QStringLiteral("brenvik"), plate}, [&](COrvelApp& app) {
        CMainFrame& frame = *app.MainFrame();
        for (int i = 0; i < 2; ++i) {
            app.RecentFiles()->Add(plate);
            frame.Router().Execute(cmd::FileMru1);
        }
        const std::vector<CChildFrame*> documents = plat::E2eProgram::Documents(frame);
        ASSERT_EQ(documents.size(), 3u);
        auto* panel = dynamic_cast<CWorkDlgBar*>(frame.PanelPages());
        ASSERT_NE(panel, nullptr);
        frame.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
        frame.MdiArea()->setActiveSubWindow(documents[1]);
        ASSERT_EQ(frame.MdiArea()->activeSubWindow(), documents[1]);

        // Each page's button, with only the second drawing expected to change.
        const auto runPage = [&](plat::UINT command, const std::function<void()>& press) {
            std::vector<PanelFocusDrawing> before;
            for (CChildFrame* d : documents)
                before.push_back(PanelFocusStateOf(*d));
            PanelFocusArrayCount(*panel);
            frame.Action(command)->trigger();
            EXPECT_EQ(frame.MdiArea()->activeSubWindow(), documents[1]);
            press();
            EXPECT_EQ(frame.MdiArea()->activeSubWindow(), documents[1]);
            for (std::size_t i = 0; i < documents.size(); ++i) {
                const PanelFocusDrawing after = PanelFocusStateOf(*documents[i]);
                if (i == 1) {
                    EXPECT_EQ(after.undoSteps, before[i].undoSteps + 1) << "the active drawing, in one step";
                } else {
                    EXPECT_EQ(after.undoSteps, before[i].undoSteps) << "drawing " << i;
                    EXPECT_EQ(after.changes, before[i].changes) << "drawing " << i;
                    EXPECT_TRUE(PanelFocusSameBoxes(after.boxes, before[i].boxes)) << "drawing " << i;
                }
            }
            // The page goes again, with the focus still in the panel.
            PanelFocusArrayCount(*panel);
            frame.Action(command)->trigger();
            EXPECT_EQ(frame.MdiArea()->activeSubWindow(), documents[1]);
        };

        runPage(ViewPageCommands::kNestCommand, [&] {
            CWorkPageNest& nest = panel->PageNest();
            ASSERT_EQ(nest.Context(), &documents[1]->Document()->Context());
            nest.Edit(CWorkPageNest::IDC_TARGET)->setText(QStringLiteral("0"));
            QTest::mouseClick(nest.StartButton(), Qt::LeftButton);
            ASSERT_TRUE(plat::WaitFor([&nest] { return !nest.IsRunning(); }));
        });
        runPage(ViewPageCommands::kLightGuideCommand, [&] {
            CWorkPageBarrier& guide = panel->PageBarrier();
            ASSERT_EQ(guide.Context(), &documents[1]->Document()->Context());
            auto* test = guide.findChild<QPushButton*>(QString::number(CWorkPageBarrier::IDC_TEST));
            ASSERT_NE(test, nullptr);
            QTest::mouseClick(test, Qt::LeftButton);
        });

        // The machine list of the work page, its page leaving the view as
        // the nesting page comes and goes.
        auto* machines = panel->PageWork().findChild<QComboBox*>(QString::number(CWorkPageWork::IDC_MACHINES));
        ASSERT_NE(machines, nullptr);
        panel->TabCtrl()->setCurrentIndex(0);
        machines->setFocus(Qt::MouseFocusReason);
        ASSERT_TRUE(plat::WaitFor([machines] { return machines->hasFocus(); }));
        for (int i = 0; i < 2; ++i) {
            frame.Action(ViewPageCommands::kNestCommand)->trigger();
            EXPECT_EQ(frame.MdiArea()->activeSubWindow(), documents[1]);
        }

        // Tab goes round the panel's fields and never into a drawing.
        PanelFocusArrayCount(*panel);
        for (int i = 0; i < 60; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, i < 30 ? Qt::NoModifier : Qt::ShiftModifier);
            ASSERT_TRUE(panel->isAncestorOf(QApplication::focusWidget())) << "after key " << i + 1;
        }
        EXPECT_EQ(frame.MdiArea()->activeSubWindow(), documents[1]);
        for (CChildFrame* d : documents)
            d->Document()->SetModifiedFlag(false);
    });
    plat::SetMessagePoster(nullptr);
    EXPECT_EQ(status, 0);
}
