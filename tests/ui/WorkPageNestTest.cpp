// The nesting page: nest.par shown and written back, progress posted from
// another thread, a run that ends by itself replacing the nested polylines by
// their placed copies in one undo step without touching the clipboard, a hole
// carried with its plate and the parts without place counted, Stop
// applying the best layout and closing the run's handle, runs whose
// document changed, was switched away from, or closed, copies pasted in
// place each nested with its own holes and texts (those without place left
// selected), and a plate picked by its outline alone.
#include "AppTestSupport.h"
#include "SavedGlobals.h"
#include "qtplatform/QtMessagePoster.h"
#include "model/DocContext.h"
#include "model/DocData.h"
#include "model/DocDataLine.h"
#include "model/DocListNode.h"
#include "model/DocState.h"
#include "model/NodeList.h"
#include "processing/PathProc.h"
#include "settings/LanguageTable.h"
#include "settings/NestSettings.h"
#include "settings/ReadParamFile.h"
#include "settings/SoftwareSettings.h"
#include "ui/WorkDlgBar.h"
#include "qtplatform/NumberEdit.h"
#include "ui/WorkPageNest.h"
#include "ui/XPButton.h"

#include "NestPlates.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>

#include <algorithm>
#include <array>
#include <memory>
#include <thread>

namespace {

// A closed polyline box, selected.
CDocData* Poly(double x0, double y0, double w, double h)
{
    DOCNODE* head = AppendNode(nullptr, x0, y0);
    DOCNODE* n = AppendNode(head, x0 + w, y0);
    n = AppendNode(n, x0 + w, y0 + h);
    n = AppendNode(n, x0, y0 + h);
    AppendNode(n, x0, y0);
    auto* line = new CDocDataLine(head, 1, nullptr);
    line->m_bSelected = 1;
    return line;
}

std::vector<CDocData*> Objects(const DOCCONTEXT& ctx)
{
    std::vector<CDocData*> out;
    for (CDocData* o = ctx.m_pCurrent->m_pFirst; o != nullptr; o = o->m_pNext)
        out.push_back(o);
    return out;
}

// One document: its snapshot chain freed at the end.
struct Document {
    Document()
    {
        ctx.m_pCurrent = new CDocListNode;
        ctx.m_pView = &view;
        ctx.m_pSettings = &settings;
    }
    ~Document()
    {
        CDocListNode* head = ctx.m_pCurrent;
        while (head->m_pOlder != nullptr)
            head = head->m_pOlder;
        CDocState::DeleteHistoryChain(head);
        CPathProc::DeleteObjects(settings.m_pClipboard);
    }
    // A wide part and two squares after an unselected object.
    void AddThreeParts()
    {
        CDocData* other = Poly(400000, 400000, 10, 10);
        other->m_bSelected = 0;
        CDocData* parts[] = {other, Poly(505000, 505000, 200, 100), Poly(501000, 501000, 100, 100),
                             Poly(503000, 503000, 100, 100)};
        CDocData* prev = nullptr;
        for (CDocData* o : parts) {
            o->m_pPrev = prev;
            if (prev != nullptr)
                prev->m_pNext = o;
            else
                ctx.m_pCurrent->m_pFirst = o;
            prev = o;
        }
    }
    SoftwareSettings settings;
    plat::RecordingView view;
    DOCCONTEXT ctx;
};

class WorkPageNestTest : public plat::GlobalStateTest {
protected:
    void SetUp() override
    {
        m_program = std::make_unique<plat::ScratchProgram>();
        ASSERT_GT(CReadParamFile().LoadLanguageFiles(m_table), 0);
        SetLanguageTable(m_table);
        m_poster = std::make_unique<QtMessagePoster>();
        plat::SetMessagePoster(m_poster.get());
    }
    void TearDown() override
    {
        m_page.reset();
        plat::SetMessagePoster(nullptr);
        m_poster.reset();
        m_program.reset();
    }
    CWorkPageNest& MakePage(DOCCONTEXT* ctx, plat::ViewWindow* view)
    {
        m_page = std::make_unique<CWorkPageNest>();
        m_page->Create(nullptr);
        m_page->SetOwner(ctx, view);
        m_page->Engine().SetSeed(1);
        m_page->RotateBox()->setChecked(false);
        return *m_page;
    }
    // A run that goes on until stopped.
    void StartEndless(CWorkPageNest& page)
    {
        page.Edit(CWorkPageNest::IDC_TARGET)->setText(QStringLiteral("100"));
        page.Edit(CWorkPageNest::IDC_TIME)->setText(QStringLiteral("60"));
        page.OnStartStop();
        ASSERT_TRUE(page.IsRunning());
    }

    std::unique_ptr<plat::ScratchProgram> m_program;
    std::array<std::u16string, kLanguageTableSize> m_table;
    std::unique_ptr<QtMessagePoster> m_poster;
    std::unique_ptr<CWorkPageNest> m_page;
};

} // namespace

TEST_F(WorkPageNestTest, ShowsNestParWritesTheStepAsPositionsAndShowsProgressPostedFromAnotherThread)
{
    m_program->Write("nest.par", "m_limit_time\r\n150\r\nm_rot_sum\r\n51\r\nm_rot_allow\r\n1\r\n");
    Document doc;
    CWorkPageNest& page = MakePage(&doc.ctx, &doc.view);
    EXPECT_EQ(page.Edit(CWorkPageNest::IDC_TIME)->text(), QStringLiteral("2.5"));
    EXPECT_EQ(page.Edit(CWorkPageNest::IDC_STEP)->text(), QStringLiteral("7"));
    EXPECT_EQ(page.Edit(CWorkPageNest::IDC_WIDTH)->text(), QStringLiteral("900"));
    EXPECT_EQ(page.RatioLabel()->text(), QStringLiteral("0%"));

    // A time beyond its range starts nothing and stores nothing.
    plat::ScopedRecordingPrompt prompt;
    page.Edit(CWorkPageNest::IDC_STEP)->setText(QStringLiteral("90"));
    page.Edit(CWorkPageNest::IDC_TIME)->setText(QStringLiteral("1e300"));
    page.OnStartStop();
    EXPECT_FALSE(page.IsRunning());
    NestSettings stored;
    CReadParamFile().ReadNestParam(stored);
    EXPECT_EQ(stored.m_rot_sum, 51u);
    EXPECT_EQ(stored.m_limit_time, 150u);
    ASSERT_EQ(prompt.m_prompt.m_shown.size(), 1u);

    // Nothing selected: the run ends at once; 3 minutes are 180 s.
    page.Edit(CWorkPageNest::IDC_TIME)->setText(QStringLiteral("3"));
    page.OnStartStop();
    EXPECT_TRUE(plat::WaitFor([&] { return !page.IsRunning(); }));
    CReadParamFile().ReadNestParam(stored);
    EXPECT_EQ(stored.m_rot_sum, 4u);
    EXPECT_EQ(stored.m_limit_time, 180u);

    // A step beyond a whole turn is refused: the stored step stays.
    page.Edit(CWorkPageNest::IDC_STEP)->setText(QStringLiteral("400"));
    page.OnStartStop();
    EXPECT_FALSE(page.IsRunning());
    CReadParamFile().ReadNestParam(stored);
    EXPECT_EQ(stored.m_rot_sum, 4u);
    EXPECT_EQ(prompt.m_prompt.m_shown.size(), 2u);
    // A stored count of 0: no rotation, and a stored time below 0 is shown
    // marked as it is.
    m_program->Write("nest.par", "m_rot_sum\r\n0\r\nm_limit_time\r\n-60\r\nm_sizex\r\n0\r\n");
    CWorkPageNest& again = MakePage(&doc.ctx, &doc.view);
    EXPECT_EQ(again.Edit(CWorkPageNest::IDC_STEP)->text(), QStringLiteral("0"));
    EXPECT_FALSE(again.RotateBox()->isChecked());
    EXPECT_EQ(again.Edit(CWorkPageNest::IDC_TIME)->text(), QStringLiteral("-1"));
    EXPECT_TRUE(IsNumberEditMarked(again.Edit(CWorkPageNest::IDC_TIME)));

    const plat::HWND handle = m_poster->RegisterWindow(&again);
    std::thread worker([handle] { plat::PostMessage(handle, WM_NEST_PROGRESS, 0, 73); });
    worker.join();
    EXPECT_TRUE(plat::WaitFor([&] { return again.LastRatio() == 73; }));
    EXPECT_EQ(again.RatioLabel()->text(), QStringLiteral("73%"));
    m_poster->UnregisterWindow(handle);
}

namespace {

// Types the text over the field's text, key by key, as the operator does.
void TypeKeys(CWorkPageNest& page, int id, const char* text)
{
    QLineEdit* edit = page.Edit(id);
    edit->selectAll();
    QTest::keyClicks(edit, QString::fromLatin1(text));
}

// Start with nothing selected: the run ends at once, and nest.par holds
// what it was started with.
NestSettings RunEmpty(CWorkPageNest& page)
{
    page.OnStartStop();
    EXPECT_TRUE(plat::WaitFor([&] { return !page.IsRunning(); }));
    NestSettings stored;
    CReadParamFile().ReadNestParam(stored);
    return stored;
}

} // namespace

TEST_F(WorkPageNestTest, TheSheetAndTheStepAreUsedAsTheirChecksReadThem)
{
    Document doc;
    CWorkPageNest& page = MakePage(&doc.ctx, &doc.view);
    plat::ScopedRecordingPrompt prompt;
    page.RotateBox()->setChecked(true);
    TypeKeys(page, CWorkPageNest::IDC_WIDTH, "1000");
    TypeKeys(page, CWorkPageNest::IDC_STEP, "90");
    NestSettings stored = RunEmpty(page);
    EXPECT_EQ(stored.m_sizex, 10000.0) << "1000 mm in tenths";
    EXPECT_EQ(stored.m_rot_sum, 4u);
    EXPECT_EQ(stored.m_rot_allow, 1);

    // Other spellings of a whole step: the positions of 90 and of 100.
    for (const auto& [step, positions] : {std::pair{"90.0", 4u}, std::pair{"1e2", 3u}, std::pair{" 45 ", 8u}}) {
        TypeKeys(page, CWorkPageNest::IDC_STEP, step);
        stored = RunEmpty(page);
        EXPECT_EQ(stored.m_rot_sum, positions) << step;
        EXPECT_EQ(stored.m_rot_allow, 1) << step;
    }
    EXPECT_TRUE(prompt.m_prompt.m_shown.empty());

    // Spellings the checks refuse start nothing and store nothing.
    TypeKeys(page, CWorkPageNest::IDC_STEP, "90");
    using Nest = CWorkPageNest;
    for (const auto& [id, text] :
         {std::pair{Nest::IDC_WIDTH, "1,000"}, std::pair{Nest::IDC_STEP, "0x10"}, std::pair{Nest::IDC_HEIGHT, ",5"}}) {
        const QString before = page.Edit(id)->text();
        TypeKeys(page, id, text);
        const std::size_t shown = prompt.m_prompt.m_shown.size();
        stored = RunEmpty(page);
        EXPECT_EQ(prompt.m_prompt.m_shown.size(), shown + 1) << text;
        EXPECT_EQ(stored.m_sizex, 10000.0) << text;
        EXPECT_EQ(stored.m_rot_sum, 8u) << text;
        page.Edit(id)->setText(before);
    }
}

TEST_F(WorkPageNestTest, EveryFieldRefusesOnLeavingAndTheProgressStartsAtZero)
{
    Document doc;
    CWorkPageNest& page = MakePage(&doc.ctx, &doc.view);
    plat::ScopedRecordingPrompt prompt;
    page.show();
    page.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
    // Each field left with Tab, the step towards the Start button.
    for (int id : {CWorkPageNest::IDC_WIDTH, CWorkPageNest::IDC_HEIGHT, CWorkPageNest::IDC_TIME,
                   CWorkPageNest::IDC_TARGET, CWorkPageNest::IDC_STEP}) {
        QLineEdit* edit = page.Edit(id);
        const QString before = edit->text();
        edit->setFocus(Qt::TabFocusReason);
        TypeKeys(page, id, "0");
        const std::size_t shown = prompt.m_prompt.m_shown.size();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        const bool taken = id == CWorkPageNest::IDC_TARGET;
        ASSERT_TRUE(plat::WaitFor([&] { return prompt.m_prompt.m_shown.size() > shown || taken; }));
        if (taken) {
            // 0 % is a target the field takes.
            EXPECT_EQ(prompt.m_prompt.m_shown.size(), shown);
        } else {
            ASSERT_EQ(prompt.m_prompt.m_shown.size(), shown + 1) << id;
            EXPECT_EQ(QApplication::focusWidget(), edit) << id;
            const std::u16string& text = prompt.m_prompt.m_shown.back().text;
            EXPECT_NE(text.find(u"\"0\" is refused"), std::u16string::npos) << id;
        }
        edit->setText(before);
    }
    // The step is named by its check box.
    const std::u16string step = page.RotateBox()->text().remove(QLatin1Char('&')).toStdU16String();
    EXPECT_NE(prompt.m_prompt.m_shown.back().text.find(step), std::u16string::npos);

    // A figure of the last run; a new run starts at 0.
    page.hide();
    page.OnPostedMessage(WM_NEST_PROGRESS, 0, 72);
    EXPECT_EQ(page.RatioLabel()->text(), QStringLiteral("72%"));
    page.Edit(CWorkPageNest::IDC_TARGET)->setText(QStringLiteral("100"));
    page.Edit(CWorkPageNest::IDC_TIME)->setText(QStringLiteral("60"));
    page.OnStartStop();
    ASSERT_TRUE(page.IsRunning());
    EXPECT_EQ(page.LastRatio(), 0);
    EXPECT_EQ(page.RatioLabel()->text(), QStringLiteral("0%"));
    page.OnStartStop();
    // Another drawing shows no figure of this one's run.
    page.OnPostedMessage(WM_NEST_PROGRESS, 0, 72);
    Document other;
    page.SetOwner(&other.ctx, &other.view);
    EXPECT_EQ(page.RatioLabel()->text(), QStringLiteral("0%"));
    page.SetOwner(&doc.ctx, &doc.view);
}

TEST_F(WorkPageNestTest, ARunThatEndsByItselfReplacesThePartsByPlacedCopiesInOneStepLeavingTheClipboard)
{
    Document doc;
    doc.AddThreeParts();
    const std::vector<CDocData*> before = Objects(doc.ctx);
    // The operator's copy of the unselected object.
    for (CDocData* o : before)
        o->m_bSelected = o == before[0] ? 1 : 0;
    CPathProc::CopySelection(&doc.ctx, -1);
    for (CDocData* o : before)
        o->m_bSelected = o == before[0] ? 0 : 1;
    CWorkPageNest& page = MakePage(&doc.ctx, &doc.view);
    page.Edit(CWorkPageNest::IDC_TARGET)->setText(QStringLiteral("0"));
    page.OnStartStop();
    ASSERT_TRUE(plat::WaitFor([&] { return !page.IsRunning(); }));
    EXPECT_EQ(page.RunHandle(), 0u);

    const std::vector<CDocData*> after = Objects(doc.ctx);
    ASSERT_EQ(after.size(), 4u);
    EXPECT_EQ(after[0], before[0]);
    EXPECT_EQ(after[0]->m_bSelected, 0);
    // Largest first from the sheet's corner, the squares above it 10 apart.
    const double bottoms[] = {500000, 500110, 500220};
    const double rights[] = {500200, 500100, 500100};
    for (int k = 0; k < 3; ++k) {
        const CDocData* o = after[static_cast<std::size_t>(k) + 1];
        EXPECT_EQ(o->GetType(), static_cast<std::uint32_t>(MT_LINE));
        EXPECT_EQ(o->m_bSelected, 1);
        EXPECT_DOUBLE_EQ(o->m_rcBound.m_xmin, 500000);
        EXPECT_DOUBLE_EQ(o->m_rcBound.m_xmax, rights[k]);
        EXPECT_DOUBLE_EQ(o->m_rcBound.m_ymin, bottoms[k]);
    }
    EXPECT_DOUBLE_EQ(doc.ctx.m_rcSelect.m_ymax, 500320);
    EXPECT_FALSE(doc.view.m_invalidated.empty());

    // The clipboard still holds the operator's copy.
    CPathProc::PasteSelection(&doc.ctx, 0);
    EXPECT_EQ(Objects(doc.ctx).size(), 5u);
    ASSERT_TRUE(CDocState::Undo(&doc.ctx));
    // One step took the nesting: the parts are back where they were.
    ASSERT_TRUE(CDocState::Undo(&doc.ctx));
    const std::vector<CDocData*> undone = Objects(doc.ctx);
    ASSERT_EQ(undone.size(), 4u);
    EXPECT_DOUBLE_EQ(undone[1]->m_rcBound.m_xmin, 505000);
    EXPECT_FALSE(CDocState::Undo(&doc.ctx));
}

TEST_F(WorkPageNestTest, APlateTakesItsHoleAlongAndPartsWithoutPlaceAreCountedToTheOperator)
{
    plat::ScopedRecordingPrompt prompt;
    Document doc;
    // A 40 mm plate with a 10 mm square hole 5 mm in from its corner, and a
    // 70 mm plate that a 60 x 60 mm sheet cannot hold.
    CDocData* plate = Poly(510000, 510000, 400, 400);
    CDocData* hole = Poly(510050, 510050, 100, 100);
    CDocData* wide = Poly(520000, 510000, 700, 400);
    doc.ctx.m_pCurrent->m_pFirst = plate;
    plate->m_pNext = hole;
    hole->m_pPrev = plate;
    hole->m_pNext = wide;
    wide->m_pPrev = hole;
    CWorkPageNest& page = MakePage(&doc.ctx, &doc.view);
    page.Edit(CWorkPageNest::IDC_WIDTH)->setText(QStringLiteral("60"));
    page.Edit(CWorkPageNest::IDC_HEIGHT)->setText(QStringLiteral("60"));
    page.Edit(CWorkPageNest::IDC_TARGET)->setText(QStringLiteral("0"));
    page.OnStartStop();
    ASSERT_TRUE(plat::WaitFor([&] { return !page.IsRunning(); }));

    // The wide plate goes first (largest), finds no place and lies right of
    // the sheet; the plate and its hole, in their order, at the corner.
    const std::vector<CDocData*> after = Objects(doc.ctx);
    ASSERT_EQ(after.size(), 3u);
    EXPECT_DOUBLE_EQ(after[0]->m_rcBound.m_xmin, 500610);
    EXPECT_DOUBLE_EQ(after[1]->m_rcBound.m_xmin, 500000);
    EXPECT_DOUBLE_EQ(after[1]->m_rcBound.m_ymin, 500000);
    EXPECT_DOUBLE_EQ(after[2]->m_rcBound.m_xmin, 500050);
    EXPECT_DOUBLE_EQ(after[2]->m_rcBound.m_ymax, 500150);
    ASSERT_EQ(prompt.m_prompt.m_shown.size(), 1u);
    EXPECT_EQ(prompt.m_prompt.m_shown[0].text, u"Parts that found no place on the sheet lie beside it, to its right, and are left selected: 1");
    // One undo step brings all three back.
    ASSERT_TRUE(CDocState::Undo(&doc.ctx));
    const std::vector<CDocData*> undone = Objects(doc.ctx);
    ASSERT_EQ(undone.size(), 3u);
    EXPECT_DOUBLE_EQ(undone[1]->m_rcBound.m_xmin, 510050);
}

TEST_F(WorkPageNestTest, StopAppliesTheBestLayoutDropsTheOldRunsLateDoneAndStartsAgain)
{
    Document doc;
    doc.AddThreeParts();
    CWorkPageNest& page = MakePage(&doc.ctx, &doc.view);
    StartEndless(page);
    EXPECT_EQ(page.StartButton()->text(), QStringLiteral("Stop"));
    const plat::HWND first = page.RunHandle();
    ASSERT_TRUE(plat::WaitFor([&] { return page.LastRatio() > 0; }));
    page.OnStartStop();
    EXPECT_FALSE(page.IsRunning());
    EXPECT_EQ(page.StartButton()->text(), QStringLiteral("Start"));
    const std::vector<CDocData*> placed = Objects(doc.ctx);
    ASSERT_EQ(placed.size(), 4u);
    EXPECT_DOUBLE_EQ(placed[1]->m_rcBound.m_xmin, 500000);
    EXPECT_EQ(placed[3]->m_bSelected, 1);

    StartEndless(page);
    EXPECT_NE(page.RunHandle(), first);
    // The stopped run's end message no longer reaches the page.
    EXPECT_FALSE(plat::PostMessage(first, WM_NEST_DONE, 0, 0));
    QCoreApplication::processEvents();
    EXPECT_TRUE(page.IsRunning());
    page.OnStartStop();
    EXPECT_EQ(Objects(doc.ctx).size(), 4u);
}

TEST_F(WorkPageNestTest, ResultLandsInTheDocumentItStartedInOnlyWhileThatDrawingIsUnchangedAndOpen)
{
    plat::ScopedRecordingPrompt prompt;
    Document first;
    Document second;
    first.AddThreeParts();
    second.AddThreeParts();
    CWorkDlgBar bar;
    bar.AddOptionalPage(WorkPanelPages::kNestPage, &first.ctx, &first.view);
    CWorkPageNest& page = bar.PageNest();
    page.Engine().SetSeed(1);
    page.RotateBox()->setChecked(false);
    StartEndless(page);
    // Another document becomes active: the run keeps its own.
    bar.SetOwner(&second.ctx, &second.view);
    EXPECT_TRUE(page.IsRunning());
    ASSERT_TRUE(plat::WaitFor([&] { return page.LastRatio() > 0; }));
    page.OnStartStop();
    EXPECT_DOUBLE_EQ(Objects(first.ctx)[1]->m_rcBound.m_xmin, 500000);
    EXPECT_DOUBLE_EQ(Objects(second.ctx)[1]->m_rcBound.m_xmin, 505000);
    EXPECT_TRUE(prompt.m_prompt.m_shown.empty());

    // An edit while it runs: nothing applied, and the operator is told.
    const std::vector<CDocData*> before = Objects(second.ctx);
    StartEndless(page);
    second.ctx.NoteChange();
    page.OnStartStop();
    EXPECT_EQ(Objects(second.ctx), before);
    ASSERT_EQ(prompt.m_prompt.m_shown.size(), 1u);
    EXPECT_EQ(prompt.m_prompt.m_shown[0].text, u"The drawing changed during nesting; the result was not applied.");

    // Its view closes: the worker is joined, nothing applied, no message.
    StartEndless(page);
    bar.OnViewClosing(&second.ctx);
    EXPECT_FALSE(page.IsRunning());
    EXPECT_EQ(page.Context(), nullptr);
    EXPECT_EQ(Objects(second.ctx), before);
    QCoreApplication::processEvents();
    EXPECT_EQ(prompt.m_prompt.m_shown.size(), 1u);

    // Without an owner Start does nothing; a page destroyed mid-run joins
    // its worker.
    page.OnStartStop();
    EXPECT_FALSE(page.IsRunning());
    auto lone = std::make_unique<CWorkPageNest>();
    lone->Create(nullptr);
    lone->SetOwner(&first.ctx, &first.view);
    StartEndless(*lone);
    lone.reset();
    QCoreApplication::processEvents();
    EXPECT_EQ(Objects(first.ctx).size(), 4u);
}

TEST_F(WorkPageNestTest, CopiesPastedInPlaceNestEachWithItsOwnInsidesThoseWithoutPlaceStaySelectedOneUndoRestores)
{
    plat::ScopedRecordingPrompt prompt;
    Document doc;
    doc.ctx.m_pCurrent->m_pFirst = nestcase::ThreePlates(510000, 510000).front();
    // Ctrl+A, Ctrl+C, then Ctrl+V three times: copies over the originals.
    CPathProc::CopySelection(&doc.ctx, -1);
    for (int k = 0; k < 3; ++k)
        CPathProc::PasteSelection(&doc.ctx, 0);
    std::vector<CGeoBox> boxes;
    for (const CDocData* o : Objects(doc.ctx))
        boxes.push_back(o->m_rcBound);
    ASSERT_EQ(boxes.size(), 52u);
    CWorkPageNest& page = MakePage(&doc.ctx, &doc.view);
    // 150 x 100 mm: the sheet holds some of the twelve parts only.
    page.Edit(CWorkPageNest::IDC_WIDTH)->setText(QStringLiteral("150"));
    page.Edit(CWorkPageNest::IDC_HEIGHT)->setText(QStringLiteral("100"));
    page.Edit(CWorkPageNest::IDC_TARGET)->setText(QStringLiteral("0"));
    page.OnStartStop();
    ASSERT_TRUE(plat::WaitFor([&] { return !page.IsRunning(); }));

    const nestcase::Survey survey = nestcase::SurveyPlates(doc.ctx.m_pCurrent->m_pFirst);
    EXPECT_EQ(survey.objects, 52);
    EXPECT_EQ(survey.plates, 12);
    EXPECT_TRUE(survey.faults.empty()) << survey.faults.front();
    // The sheet does not hold them all: the rest lie right of it, and they
    // alone are selected, inside the selection box.
    int selected = 0;
    for (const CDocData* o : Objects(doc.ctx)) {
        if (o->m_bSelected != 0) {
            ++selected;
            EXPECT_GE(o->m_rcBound.m_xmin, 501500);
            EXPECT_GE(o->m_rcBound.m_xmin, doc.ctx.m_rcSelect.m_xmin);
        } else {
            EXPECT_LE(o->m_rcBound.m_xmax, 501500);
            EXPECT_LE(o->m_rcBound.m_ymax, 501000);
        }
    }
    EXPECT_GT(selected, 0);
    ASSERT_EQ(prompt.m_prompt.m_shown.size(), 1u);
    EXPECT_NE(prompt.m_prompt.m_shown[0].text.find(u"lie beside it"), std::u16string::npos);

    ASSERT_TRUE(CDocState::Undo(&doc.ctx));
    const std::vector<CDocData*> undone = Objects(doc.ctx);
    ASSERT_EQ(undone.size(), 52u);
    for (std::size_t k = 0; k < undone.size(); ++k) {
        EXPECT_DOUBLE_EQ(undone[k]->m_rcBound.m_xmin, boxes[k].m_xmin) << k;
        EXPECT_DOUBLE_EQ(undone[k]->m_rcBound.m_ymin, boxes[k].m_ymin) << k;
    }
}

TEST_F(WorkPageNestTest, APlatePickedByItsOutlineAmongCopiesTakesWhatLiesInsideItAndLeavesNothingBehind)
{
    // Drawn twice over; a click on the top copy's outline selects it alone.
    Document doc;
    std::vector<CDocData*> all = nestcase::ThreePlates(510000, 510000);
    const std::vector<CDocData*> top = nestcase::ThreePlates(510000, 510000);
    all.insert(all.end(), top.begin(), top.end());
    std::vector<CGeoBox> stay;
    for (CDocData* o : all) {
        o->m_bSelected = o == top.front() ? 1 : 0;
        if (std::find(top.begin(), top.begin() + 7, o) == top.begin() + 7)
            stay.push_back(o->m_rcBound);
    }
    doc.ctx.m_pCurrent->m_pFirst = all.front();
    all[12]->m_pNext = top.front();
    top.front()->m_pPrev = all[12];
    CWorkPageNest& page = MakePage(&doc.ctx, &doc.view);
    page.Edit(CWorkPageNest::IDC_TARGET)->setText(QStringLiteral("0"));
    page.OnStartStop();
    ASSERT_TRUE(plat::WaitFor([&] { return !page.IsRunning(); }));

    // The plate with its own two holes, text and cross at the sheet's
    // corner; everything else where it was.
    std::vector<CGeoBox> unmoved;
    std::vector<const CDocData*> moved;
    for (const CDocData* o : Objects(doc.ctx)) {
        if (o->m_rcBound.m_xmax > 500600 + 1e-6)
            unmoved.push_back(o->m_rcBound);
        else
            moved.push_back(o);
    }
    ASSERT_EQ(unmoved.size(), stay.size());
    for (std::size_t k = 0; k < stay.size(); ++k)
        EXPECT_TRUE(unmoved[k].m_xmin == stay[k].m_xmin && unmoved[k].m_ymin == stay[k].m_ymin) << k;
    const nestcase::Survey survey = nestcase::SurveyPlates(moved);
    EXPECT_EQ(survey.objects, 7);
    EXPECT_EQ(survey.plates, 1);
    EXPECT_TRUE(survey.faults.empty()) << survey.faults.front();
}
