// The light-guide plate page: its starting values without Bari.par and the
// spacing floor written there, the mode change, test patterns on closed
// outlines only (replaced, undone in one step), apply splicing them into the
// drawing, and switching the page off taking every pattern with one step.
#include "AppTestSupport.h"
#include "app/OrvelDoc.h"
#include "app/OrvelView.h"
#include "app/ViewPageCommands.h"
#include "model/DocContext.h"
#include "model/DocData.h"
#include "model/DocDataLine.h"
#include "model/DocDataRect.h"
#include "model/DocListNode.h"
#include "model/DocState.h"
#include "model/NodeList.h"
#include "settings/LanguageTable.h"
#include "settings/ReadParamFile.h"
#include "settings/SoftwareSettings.h"
#include "ui/MyTabCtrl.h"
#include "ui/WorkDlgBar.h"
#include "ui/WorkPageBarrier.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

#include <array>
#include <memory>

namespace {

// Builds a closed rectangle outline with corner (x0, y0) and side `size` world units, with its
// selection flag set from `selected`. Tests flip that flag later to choose which outlines OnTest
// reaches.
CDocData* Square(double x0, double y0, double size, std::uint8_t selected)
{
    auto* r = new CDocDataRect(CGeoBox(x0, x0 + size, y0, y0 + size), nullptr, 255);
    r->m_bSelected = selected;
    return r;
}

// Builds a polyline through three points, (500000,500000), (501000,500000) and (501000,501000). It
// does not return to its start, so it stands for an outline that is not closed.
CDocData* OpenPath(std::uint8_t selected)
{
    DOCNODE* head = AppendNode(nullptr, 500000, 500000);
    AppendNode(AppendNode(head, 501000, 500000), 501000, 501000);
    auto* line = new CDocDataLine(head, 1, nullptr);
    line->m_bSelected = selected;
    return line;
}

// Threads the objects both ways in the order given and makes the first one the document's head.
// The last object's m_pNext is left as it was constructed.
void Link(CDocListNode& doc, std::initializer_list<CDocData*> objects)
{
    CDocData* prev = nullptr;
    for (CDocData* o : objects) {
        o->m_pPrev = prev;
        if (prev != nullptr)
            prev->m_pNext = o;
        else
            doc.m_pFirst = o;
        prev = o;
    }
}

// Counts objects by following m_pNext; a null head gives 0. It is used for the elements attached
// to an outline and for the document's length after Apply.
int Count(const CDocData* head)
{
    int n = 0;
    for (; head != nullptr; head = head->m_pNext)
        ++n;
    return n;
}

class WorkPageBarrierTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_program = std::make_unique<plat::ScratchProgram>();
        // ASSERT_GT stops SetUp when no language file loads, so no test runs with an empty table.
        ASSERT_GT(CReadParamFile().LoadLanguageFiles(m_table), 0);
        SetLanguageTable(m_table);
        // The document is heap-allocated because TearDown frees the whole history chain, and this
        // node is part of it.
        m_doc = new CDocListNode;
        m_ctx.m_pCurrent = m_doc;
        m_ctx.m_pView = &m_view;
        m_ctx.m_pSettings = &m_settings;
        m_page = std::make_unique<CWorkPageBarrier>();
        // The widgets are built without a parent and without an owner. The first test relies on
        // this to call OnTest before SetOwner.
        m_page->Create(nullptr);
    }
    void TearDown() override
    {
        // The page is destroyed before the history it was bound to.
        m_page.reset();
        CDocListNode* head = m_ctx.m_pCurrent;
        // OnTest, Apply and Undo can make another snapshot current, so the walk goes back to the
        // oldest one. DeleteHistoryChain starts there and frees every node, including m_doc.
        while (head->m_pOlder != nullptr)
            head = head->m_pOlder;
        CDocState::DeleteHistoryChain(head);
        // Clears the language table that SetUp installed.
        SetLanguageTable({});
        m_program.reset();
    }
    // Sets the text directly with setText, without key events.
    void Type(int id, const char* text) { m_page->Edit(id)->setText(QString::fromLatin1(text)); }
    double Shown(int id) const { return m_page->Edit(id)->text().toDouble(); }
    void SelectMode(int index)
    {
        m_page->ModeBox()->setCurrentIndex(index);
        // QComboBox::setCurrentIndex does not emit activated, which Qt reserves for user picks.
        // The signal is emitted by hand so the page's mode handler runs as it would for an
        // operator's choice.
        emit m_page->ModeBox()->activated(index);
    }

    std::unique_ptr<plat::ScratchProgram> m_program;
    std::array<std::u16string, kLanguageTableSize> m_table;
    SoftwareSettings m_settings;
    CDocListNode* m_doc = nullptr;
    DOCCONTEXT m_ctx;
    plat::RecordingView m_view;
    std::unique_ptr<CWorkPageBarrier> m_page;
};

} // namespace

TEST_F(WorkPageBarrierTest, StartsFromTheDesignedValuesAndASpacingOfZeroIsWrittenAsATenthMillimetre)
{
    EXPECT_EQ(m_page->ModeBox()->count(), 5);
    EXPECT_EQ(m_page->ModeBox()->itemText(0), QStringLiteral("Lines"));
    EXPECT_EQ(m_page->ModeBox()->itemText(4), QStringLiteral("Scan Lines"));
    // The starting values are 1 mm for width and height, 2 mm for each of the four spacings, and 0
    // for the width gradient.
    EXPECT_EQ(Shown(CWorkPageBarrier::IDC_WIDTH), 1.0);
    EXPECT_EQ(Shown(CWorkPageBarrier::IDC_HEIGHT), 1.0);
    for (int id : {CWorkPageBarrier::IDC_UP, CWorkPageBarrier::IDC_DOWN, CWorkPageBarrier::IDC_LEFT,
                   CWorkPageBarrier::IDC_RIGHT})
        EXPECT_EQ(Shown(id), 2.0) << id;
    EXPECT_EQ(Shown(CWorkPageBarrier::IDC_WIDTH_GRAD), 0.0);

    // Without an owner Test neither writes nor makes anything.
    m_page->OnTest();
    EXPECT_FALSE(m_program->Exists("Bari.par"));

    // A spacing below 0 or no number is refused: nothing is written.
    Type(CWorkPageBarrier::IDC_UP, "0");
    Type(CWorkPageBarrier::IDC_LEFT, "-3");
    Type(CWorkPageBarrier::IDC_RIGHT, "nan");
    m_page->SetOwner(&m_ctx, &m_view);
    m_page->OnTest();
    EXPECT_FALSE(m_program->Exists("Bari.par"));
    // Left is now acceptable, but right still holds "nan", so Bari.par is still not written.
    Type(CWorkPageBarrier::IDC_LEFT, "0.05");
    m_page->OnTest();
    EXPECT_FALSE(m_program->Exists("Bari.par"));
    Type(CWorkPageBarrier::IDC_RIGHT, "0.1");
    m_page->OnTest();
    std::string bytes;
    ASSERT_TRUE(plat::ReadWholeFile(m_program->Root() + "Bari.par", bytes));
    // The file holds tenths of a millimetre. Up 0, left 0.05 and right 0.1 all come out at the 0.1
    // mm floor, written as 1.0, while down keeps 2 mm, written as 20.
    EXPECT_NE(bytes.find("m_guide_up\r\n1.000000\r\n"), std::string::npos);
    EXPECT_NE(bytes.find("m_guide_left\r\n1.000000\r\n"), std::string::npos);
    EXPECT_NE(bytes.find("m_guide_right\r\n1.000000\r\n"), std::string::npos);
    EXPECT_NE(bytes.find("m_guide_down\r\n20.000000\r\n"), std::string::npos);
    EXPECT_NE(bytes.find("m_deri_ratio\r\n0.900000\r\n"), std::string::npos);
    // No object: no step, nothing repainted.
    EXPECT_EQ(m_ctx.m_nChangeCount, 0u);
    EXPECT_TRUE(m_view.m_invalidated.empty());

    // Other spellings are read as the fields' checks read them: "1,000" is
    // refused (no 1, no 0), "1e2" and " 12 " are 100 and 12 mm.
    Type(CWorkPageBarrier::IDC_WIDTH, "1,000");
    m_page->OnTest();
    ASSERT_TRUE(plat::ReadWholeFile(m_program->Root() + "Bari.par", bytes));
    EXPECT_NE(bytes.find("m_guide_width\r\n10.000000\r\n"), std::string::npos);
    Type(CWorkPageBarrier::IDC_WIDTH, "1e2");
    Type(CWorkPageBarrier::IDC_DOWN, " 12 ");
    m_page->OnTest();
    ASSERT_TRUE(plat::ReadWholeFile(m_program->Root() + "Bari.par", bytes));
    // "1e2" is read as 100 mm, written 1000.000000; " 12 " is read as 12 mm, written 120.000000.
    EXPECT_NE(bytes.find("m_guide_width\r\n1000.000000\r\n"), std::string::npos);
    EXPECT_NE(bytes.find("m_guide_down\r\n120.000000\r\n"), std::string::npos);
}

TEST_F(WorkPageBarrierTest, ModeChangeGivesAMissingSizeOneMillimetreOrTheWidth)
{
    // A width of 0 and a height of 0.0005 both count as no size. The gradients are set so the
    // switch can be seen resetting them.
    Type(CWorkPageBarrier::IDC_WIDTH, "0");
    Type(CWorkPageBarrier::IDC_HEIGHT, "0.0005");
    Type(CWorkPageBarrier::IDC_WIDTH_GRAD, "3");
    Type(CWorkPageBarrier::IDC_HEIGHT_GRAD, "4");
    // The width field is disabled first, to show that the mode change enables it again.
    m_page->Edit(CWorkPageBarrier::IDC_WIDTH)->setEnabled(false);
    SelectMode(1);
    EXPECT_EQ(Shown(CWorkPageBarrier::IDC_WIDTH), 1.0);
    EXPECT_EQ(Shown(CWorkPageBarrier::IDC_HEIGHT), 1.0);
    EXPECT_EQ(Shown(CWorkPageBarrier::IDC_WIDTH_GRAD), 0.0);
    EXPECT_EQ(Shown(CWorkPageBarrier::IDC_HEIGHT_GRAD), 0.0);
    EXPECT_TRUE(m_page->Edit(CWorkPageBarrier::IDC_WIDTH)->isEnabled());

    // Height alone missing: lines keep it, other modes take the width.
    Type(CWorkPageBarrier::IDC_WIDTH, "2.5");
    Type(CWorkPageBarrier::IDC_WIDTH_GRAD, "0.3");
    Type(CWorkPageBarrier::IDC_HEIGHT, "0");
    // In mode 0 (lines) a height of 0 is kept. In mode 2 the height and its gradient are copied
    // from the width: 2.5 and 0.3.
    SelectMode(0);
    EXPECT_EQ(Shown(CWorkPageBarrier::IDC_HEIGHT), 0.0);
    SelectMode(2);
    EXPECT_EQ(Shown(CWorkPageBarrier::IDC_HEIGHT), 2.5);
    EXPECT_EQ(Shown(CWorkPageBarrier::IDC_HEIGHT_GRAD), 0.3);
}

TEST_F(WorkPageBarrierTest, TestPatternsClosedOutlinesOnlyReplacesItsPatternAndUndoesInOneStep)
{
    CDocData* square = Square(500000, 500000, 200, 1);
    CDocData* open = OpenPath(1);
    Link(*m_doc, {square, open});
    // The select box covers both objects: 500000 to 501000 on each axis.
    m_ctx.m_rcSelect = CGeoBox(500000, 501000, 500000, 501000);
    m_page->SetOwner(&m_ctx, &m_view);

    // Open paths alone: no pattern, no step, no repaint.
    square->m_bSelected = 0;
    m_page->OnTest();
    EXPECT_EQ(square->m_pAttached, nullptr);
    EXPECT_EQ(open->m_pAttached, nullptr);
    EXPECT_EQ(m_ctx.m_nChangeCount, 0u);
    EXPECT_EQ(m_ctx.m_pCurrent->m_pOlder, nullptr);
    EXPECT_TRUE(m_view.m_invalidated.empty());

    square->m_bSelected = 1;
    m_page->OnTest();
    ASSERT_NE(square->m_pAttached, nullptr);
    EXPECT_EQ(open->m_pAttached, nullptr);
    // A single rectangle yields more than one pattern element; the exact count is reused to
    // compare the replacement.
    const int elements = Count(square->m_pAttached);
    EXPECT_GT(elements, 1);
    EXPECT_EQ(m_view.m_invalidated.size(), 1u);
    // A second test replaces the pattern, and it reaches an outline that
    // carries one even when no longer selected.
    square->m_bSelected = 0;
    m_page->OnTest();
    EXPECT_EQ(Count(square->m_pAttached), elements);
    EXPECT_EQ(m_ctx.m_nChangeCount, 2u);

    ASSERT_TRUE(CDocState::Undo(&m_ctx));
    ASSERT_TRUE(CDocState::Undo(&m_ctx));
    // Two undos return to the state before the first Test. The check goes through the context
    // because undo makes another list node current, and `square` may no longer belong to it.
    EXPECT_EQ(m_ctx.m_pCurrent->m_pFirst->m_pAttached, nullptr);
}

TEST_F(WorkPageBarrierTest, ApplyPutsThePatternBeforeItsOutlineAndNothingWithoutATest)
{
    // The open path is unselected and the square selected. Apply with no earlier Test leaves the
    // head and the change count untouched.
    CDocData* open = OpenPath(0);
    CDocData* square = Square(500000, 500000, 200, 1);
    Link(*m_doc, {square, open});
    m_page->SetOwner(&m_ctx, &m_view);
    m_page->OnApply();
    EXPECT_EQ(m_doc->m_pFirst, square);
    EXPECT_EQ(m_ctx.m_nChangeCount, 0u);

    m_page->OnTest();
    const CDocData* first = square->m_pAttached;
    ASSERT_NE(first, nullptr);
    const int elements = Count(first);
    const std::uint64_t count = m_ctx.m_nChangeCount;
    // Apply detaches the pattern from the square and splices its elements in front of it. The
    // document then starts with the first element and holds elements + 2 objects: the pattern, the
    // square and the open path.
    m_page->OnApply();
    EXPECT_EQ(square->m_pAttached, nullptr);
    EXPECT_EQ(m_doc->m_pFirst, first);
    EXPECT_EQ(m_doc->m_pFirst->m_pPrev, nullptr);
    EXPECT_EQ(Count(m_doc->m_pFirst), elements + 2);
    // The square's predecessor is the last pattern element, linked in both directions, and the
    // open path still follows the square.
    EXPECT_EQ(square->m_pPrev->m_pNext, square);
    EXPECT_EQ(square->m_pNext, open);
    EXPECT_EQ(m_ctx.m_nChangeCount, count + 1);
}

TEST_F(WorkPageBarrierTest, SwitchingThePageOffRemovesEveryPatternAsOneStep)
{
    CWorkDlgBar bar;
    CDocData* a = Square(500000, 500000, 200, 1);
    CDocData* b = Square(501000, 500000, 200, 1);
    Link(*m_doc, {a, b});
    // SwitchPage toggles the light-guide page. This first call turns it on, adds the fourth tab
    // and binds the bar's page to m_ctx.
    ViewPageCommands::SwitchPage(&bar, WorkPanelPages::kLightGuidePage, m_ctx, &m_view);
    EXPECT_EQ(m_settings.m_bLightGuidePage, 1);
    EXPECT_EQ(bar.TabCtrl()->count(), 4);
    EXPECT_EQ(bar.PageBarrier().Context(), &m_ctx);

    bar.PageBarrier().OnTest();
    // b is unselected after its pattern exists, to show that switching off removes patterns from
    // unselected outlines too.
    b->m_bSelected = 0;
    ASSERT_NE(b->m_pAttached, nullptr);
    const std::uint64_t count = m_ctx.m_nChangeCount;
    // Earlier repaints are cleared so that only the switch-off repaint is counted. m_lastErase
    // shows that it asked for the background to be erased.
    m_view.m_invalidated.clear();
    ViewPageCommands::SwitchPage(&bar, WorkPanelPages::kLightGuidePage, m_ctx, &m_view);
    EXPECT_EQ(m_settings.m_bLightGuidePage, 0);
    EXPECT_EQ(bar.TabCtrl()->count(), 3);
    EXPECT_EQ(a->m_pAttached, nullptr);
    EXPECT_EQ(b->m_pAttached, nullptr);
    // Removing the patterns from both squares counts as a single change.
    EXPECT_EQ(m_ctx.m_nChangeCount, count + 1);
    ASSERT_EQ(m_view.m_invalidated.size(), 1u);
    EXPECT_TRUE(m_view.m_lastErase);
    // One undo brings both back.
    ASSERT_TRUE(CDocState::Undo(&m_ctx));
    EXPECT_NE(m_ctx.m_pCurrent->m_pFirst->m_pAttached, nullptr);
    EXPECT_NE(m_ctx.m_pCurrent->m_pFirst->m_pNext->m_pAttached, nullptr);

    // Nothing to remove: no step.
    ASSERT_TRUE(CDocState::Redo(&m_ctx));
    const std::uint64_t after = m_ctx.m_nChangeCount;
    ViewPageCommands::SwitchPage(&bar, WorkPanelPages::kLightGuidePage, m_ctx, &m_view);
    ViewPageCommands::SwitchPage(&bar, WorkPanelPages::kLightGuidePage, m_ctx, &m_view);
    EXPECT_EQ(m_ctx.m_nChangeCount, after);
    // Not an optional page, or no panel: nothing.
    ViewPageCommands::SwitchPage(&bar, WorkPanelPages::kArrayPage, m_ctx, &m_view);
    ViewPageCommands::SwitchPage(nullptr, WorkPanelPages::kNestPage, m_ctx, &m_view);
    EXPECT_EQ(m_settings.m_bNestPage, 0);
}

TEST_F(WorkPageBarrierTest, TheViewChecksItsPageCommandsByTheSwitches)
{
    COrvelDoc doc;
    COrvelView view(&doc);
    // The document's own settings pointer is put back at the end, so it does not keep pointing at
    // the fixture's settings.
    SoftwareSettings* saved = doc.Context().m_pSettings;
    doc.Context().m_pSettings = &m_settings;
    CmdUI ui;
    // m_nID is set again before each call because the same CmdUI is reused. m_nCheck then follows
    // the matching settings flag.
    ui.m_nID = ViewPageCommands::kNestCommand;
    ASSERT_TRUE(view.OnUpdateCommand(ui));
    EXPECT_EQ(ui.m_nCheck, 0);
    m_settings.m_bNestPage = 1;
    ui.m_nID = ViewPageCommands::kNestCommand;
    ASSERT_TRUE(view.OnUpdateCommand(ui));
    EXPECT_EQ(ui.m_nCheck, 1);
    ui.m_nID = ViewPageCommands::kLightGuideCommand;
    ASSERT_TRUE(view.OnUpdateCommand(ui));
    EXPECT_EQ(ui.m_nCheck, 0);
    m_settings.m_bOrderPage = 1;
    ui.m_nID = ViewPageCommands::kOrderCommand;
    ASSERT_TRUE(view.OnUpdateCommand(ui));
    EXPECT_EQ(ui.m_nCheck, 1);
    // Without a work panel the command changes nothing.
    EXPECT_TRUE(view.OnCommand(ViewPageCommands::kLightGuideCommand));
    EXPECT_EQ(m_settings.m_bLightGuidePage, 0);
    doc.Context().m_pSettings = saved;
}
