// The array page and its fill dialog: virtual arrays as one undo step with
// gaps reduced and counts held, real arrays that leave the clipboard alone,
// fills, the reading of typed numbers, and bad input.
#include "../processing/ProcessingTestSupport.h"
#include "AppTestSupport.h"
#include "model/DocContext.h"
#include "model/DocDataBitmap.h"
#include "model/DocDataGroup.h"
#include "model/DocListNode.h"
#include "model/DocState.h"
#include "platform/Prompt.h"
#include "platform/Sleep.h"
#include "processing/PathProc.h"
#include "settings/LanguageTable.h"
#include "settings/ReadParamFile.h"
#include "settings/SoftwareSettings.h"
#include "ui/WorkAutoArray.h"
#include "ui/WorkPageSet.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <array>
#include <memory>
#include <vector>

namespace {

using plat::MakeLine;

class ArrayPage : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_program = std::make_unique<plat::ScratchProgram>();
        ASSERT_GT(CReadParamFile().LoadLanguageFiles(m_table), 0);
        SetLanguageTable(m_table);
        plat::SetPrompt(&m_prompt);
        plat::SetSleepHookForTesting([this](int ms) { m_sleeps.push_back(ms); });
        m_ctx.m_pCurrent = new CDocListNode;
        m_ctx.m_pSettings = &m_settings;
        m_ctx.m_pView = &m_view;
        m_page.SetOwner(&m_ctx, &m_view);
    }
    void TearDown() override
    {
        CDialogBase::SetModalAnswerForTesting(nullptr);
        plat::SetSleepHookForTesting({});
        plat::SetPrompt(nullptr);
        CDocListNode* oldest = m_ctx.m_pCurrent;
        while (oldest->m_pOlder != nullptr)
            oldest = oldest->m_pOlder;
        CDocState::DeleteHistoryChain(oldest);
        DeleteObjectList(m_settings.m_pClipboard);
        SetLanguageTable({});
    }
    // A 100 x 50 polyline, selected, the selection box its box.
    CDocData* AddSelectedPolyline()
    {
        CDocData* line = MakeLine({{1000, 1000}, {1100, 1000}, {1100, 1050}, {1000, 1050}});
        line->RecalcBoundRect(&m_ctx);
        line->SetSelected(1);
        m_ctx.m_pCurrent->m_pFirst = plat::LinkObjects({line});
        m_ctx.m_rcSelect = line->GetBoundRect();
        return line;
    }
    void Type(int id, const QString& text)
    {
        // As typed or pasted at once: the text, then the edit signal.
        QLineEdit* edit = m_page.Edit(id);
        edit->setText(text);
        emit edit->textEdited(text);
    }
    CDocData* First() const { return m_ctx.m_pCurrent->m_pFirst; }
    // The polyline, on the shown page, in 13 columns typed into Count.
    void TypeThirteenColumns()
    {
        AddSelectedPolyline();
        m_page.show();
        QLineEdit* count = m_page.Edit(CWorkPageSet::IDC_VIRT_COLS);
        count->setFocus();
        count->selectAll();
        QTest::keyClicks(count, QStringLiteral("13"));
        QTest::keyClick(count, Qt::Key_Return);
        ASSERT_NE(First()->m_pArray, nullptr);
        ASSERT_EQ(First()->m_pArray->m_nCols, 13);
    }

    std::unique_ptr<plat::ScratchProgram> m_program;
    std::array<std::u16string, kLanguageTableSize> m_table;
    plat::RecordingPrompt m_prompt;
    std::vector<int> m_sleeps;
    plat::RecordingView m_view;
    SoftwareSettings m_settings;
    DOCCONTEXT m_ctx;
    CWorkPageSet m_page;
};

TEST_F(ArrayPage, VirtualArrayGroupsTheSelectionInOneStepAndShowingThePageLoadsItBack)
{
    AddSelectedPolyline();
    m_page.m_nVirtCols = 3;
    m_page.m_nVirtRows = 2;
    m_page.m_dVirtGapX = 5.0;
    m_page.m_dVirtGapY = 2.0;
    m_page.ShowFields();
    const std::uint64_t before = m_ctx.m_nChangeCount;
    m_page.VirtualArray();

    ASSERT_NE(First(), nullptr);
    EXPECT_EQ(First()->m_pNext, nullptr);
    ASSERT_EQ(First()->m_nType, static_cast<std::uint32_t>(MT_GROUP));
    ASSERT_NE(First()->m_pArray, nullptr);
    EXPECT_EQ(First()->m_pArray->m_nCols, 3);
    EXPECT_EQ(First()->m_pArray->m_nRows, 2);
    EXPECT_DOUBLE_EQ(First()->m_pArray->m_dDx, 150.0);
    EXPECT_DOUBLE_EQ(First()->m_pArray->m_dDy, 70.0);
    EXPECT_DOUBLE_EQ(m_ctx.m_rcSelect.Width(), 400.0);
    EXPECT_DOUBLE_EQ(m_ctx.m_rcSelect.Height(), 120.0);
    EXPECT_EQ(m_ctx.m_nChangeCount, before + 1) << "the grouping took a step of its own";

    // The copies are left out of the measure, so the gaps come back as set.
    m_page.show();
    m_page.hide();
    m_page.show();
    EXPECT_EQ(m_page.Edit(CWorkPageSet::IDC_VIRT_COLS)->text(), QStringLiteral("3"));
    EXPECT_EQ(m_page.Edit(CWorkPageSet::IDC_VIRT_ROWS)->text(), QStringLiteral("2"));
    EXPECT_EQ(m_page.Edit(CWorkPageSet::IDC_VIRT_GAP_X)->text(), QStringLiteral("5"));
    EXPECT_EQ(m_page.Edit(CWorkPageSet::IDC_VIRT_GAP_Y)->text(), QStringLiteral("2"));
    EXPECT_EQ(m_ctx.m_nChangeCount, before + 1) << "loading the page built an array";
}

TEST_F(ArrayPage, TypedCountsAndGapsAreHeldAndOneByOneRemovesTheRecord)
{
    AddSelectedPolyline();
    m_page.show();
    // A count of 0 is out of range: nothing is applied and the text stays
    // for the operator to mend.
    Type(CWorkPageSet::IDC_VIRT_COLS, QStringLiteral("0"));
    EXPECT_EQ(m_page.Edit(CWorkPageSet::IDC_VIRT_COLS)->text(), QStringLiteral("0"));
    EXPECT_EQ(First()->m_pArray, nullptr);

    Type(CWorkPageSet::IDC_VIRT_COLS, QStringLiteral("2"));
    Type(CWorkPageSet::IDC_VIRT_GAP_X, QStringLiteral("-25"));
    ASSERT_NE(First()->m_pArray, nullptr);
    EXPECT_EQ(m_page.Edit(CWorkPageSet::IDC_VIRT_GAP_X)->text(), QStringLiteral("-5"));
    EXPECT_DOUBLE_EQ(First()->m_pArray->m_dDx, 50.0);

    // Texts that are no value in range apply nothing: the drawing is as
    // before the gap was typed (gap 0), and a huge count does not reach
    // the record.
    Type(CWorkPageSet::IDC_VIRT_GAP_X, QStringLiteral("nan"));
    EXPECT_DOUBLE_EQ(First()->m_pArray->m_dDx, 100.0);
    Type(CWorkPageSet::IDC_VIRT_GAP_X, QStringLiteral("0"));
    Type(CWorkPageSet::IDC_VIRT_ROWS, QStringLiteral("99999999999"));
    EXPECT_EQ(First()->m_pArray->m_nRows, 1);
    Type(CWorkPageSet::IDC_VIRT_ROWS, QStringLiteral("1"));
    Type(CWorkPageSet::IDC_VIRT_COLS, QStringLiteral("1"));
    EXPECT_EQ(m_page.Edit(CWorkPageSet::IDC_VIRT_COLS)->text(), QStringLiteral("1"));
    EXPECT_EQ(First()->m_pArray, nullptr);
}

// Keys as the operator types them into the shown page: "-1" over a
// selected count of 1 applies nothing and Enter refuses it, naming the
// field, with the field back at 1; End, Backspace empties the field (no
// snapping back to 1) and "3" gives three copies, in one undo step.
TEST_F(ArrayPage, CountTypedKeyByKeyIsRefusedWholeAndMayBeEmptiedOnTheWay)
{
    AddSelectedPolyline();
    m_page.show();
    QLineEdit* count = m_page.Edit(CWorkPageSet::IDC_VIRT_COLS);
    ASSERT_EQ(count->text(), QStringLiteral("1"));
    const std::uint64_t before = m_ctx.m_nChangeCount;
    count->setFocus();
    count->selectAll();
    QTest::keyClicks(count, QStringLiteral("-1"));
    EXPECT_EQ(count->text(), QStringLiteral("-1"));
    EXPECT_EQ(First()->m_pArray, nullptr);
    QTest::keyClick(count, Qt::Key_Return);
    QCoreApplication::processEvents();
    ASSERT_EQ(m_prompt.m_shown.size(), 1u);
    const QString message = QString::fromStdU16String(m_prompt.m_shown[0].text);
    EXPECT_TRUE(message.contains(QStringLiteral("Count")) && message.contains(QStringLiteral("\"-1\"")))
        << message.toStdString();
    EXPECT_EQ(count->text(), QStringLiteral("1"));
    EXPECT_EQ(count->selectedText(), QStringLiteral("1"));
    EXPECT_EQ(First()->m_pArray, nullptr);
    EXPECT_EQ(m_ctx.m_nChangeCount, before);

    QTest::keyClick(count, Qt::Key_End);
    QTest::keyClick(count, Qt::Key_Backspace);
    EXPECT_EQ(count->text(), QString());
    EXPECT_EQ(First()->m_pArray, nullptr);
    QTest::keyClick(count, Qt::Key_3);
    QTest::keyClick(count, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(m_prompt.m_shown.size(), 1u);
    ASSERT_NE(First()->m_pArray, nullptr);
    EXPECT_EQ(First()->m_pArray->m_nCols, 3);
    EXPECT_EQ(m_page.m_nVirtCols, 3u);
    EXPECT_DOUBLE_EQ(m_ctx.m_rcSelect.Width(), 300.0);
    EXPECT_EQ(m_ctx.m_nChangeCount, before + 1);
}

// 13 columns of the 10 mm wide polyline (x 1000..1100): a spacing of g mm
// puts the last copy's right side at 1100 + 12 x (10 g + 100) world units,
// within 1e9 up to g = 8,333,323. Typed key by key, "999999" is applied on
// the way, "9999999" and "99999999" are not, and Enter refuses the end,
// naming the field: the drawing, the page and the field are as before the
// spacing was typed, and the history holds the columns' step only.
TEST_F(ArrayPage, SpacingTypedKeyByKeyBeyondTheWorldIsRefusedAndLeavesEverythingAsBefore)
{
    ASSERT_NO_FATAL_FAILURE(TypeThirteenColumns());
    QLineEdit* gap = m_page.Edit(CWorkPageSet::IDC_VIRT_GAP_X);
    const std::uint64_t before = m_ctx.m_nChangeCount;
    const CGeoBox box = m_ctx.m_rcSelect;
    EXPECT_DOUBLE_EQ(box.Width(), 1300.0);

    gap->setFocus();
    gap->selectAll();
    for (QChar key : QStringLiteral("99999999")) {
        QTest::keyClicks(gap, QString(key));
        // 99999 mm is applied on the way: 12 pitches of 100,009 mm. At
        // 999999 mm the copies would span 12 x 1,000,009 + 10 mm, more than
        // a job holds: the drawing is as before the edit.
        if (gap->text() == QStringLiteral("99999")) {
            ASSERT_NE(First()->m_pArray, nullptr);
            EXPECT_DOUBLE_EQ(First()->m_pArray->m_dDx, 1000090.0);
        }
        if (gap->text() == QStringLiteral("999999")) {
            ASSERT_NE(First()->m_pArray, nullptr);
            EXPECT_DOUBLE_EQ(First()->m_pArray->m_dDx, 100.0);
        }
    }
    EXPECT_DOUBLE_EQ(First()->m_pArray->m_dDx, 100.0) << "a value beyond the world was applied";
    EXPECT_TRUE(m_prompt.m_shown.empty()) << "refused before the end of the typing";
    QTest::keyClick(gap, Qt::Key_Return);
    QCoreApplication::processEvents();
    ASSERT_EQ(m_prompt.m_shown.size(), 1u);
    const QString message = QString::fromStdU16String(m_prompt.m_shown[0].text);
    EXPECT_TRUE(message.contains(QStringLiteral("Spacing")) && message.contains(QStringLiteral("99999999")) &&
                message.contains(QStringLiteral("100 km")))
        << message.toStdString();
    EXPECT_EQ(gap->text(), QStringLiteral("0"));
    EXPECT_EQ(m_page.m_dVirtGapX, 0.0);
    EXPECT_EQ(plat::CountObjects(First()), 1);
    EXPECT_EQ(First()->m_pArray->m_nCols, 13);
    EXPECT_DOUBLE_EQ(First()->m_pArray->m_dDx, 100.0);
    EXPECT_EQ(m_ctx.m_rcSelect.m_xmin, box.m_xmin);
    EXPECT_EQ(m_ctx.m_rcSelect.m_xmax, box.m_xmax);
    EXPECT_EQ(m_ctx.m_nChangeCount, before);
    ASSERT_TRUE(CDocState::Undo(&m_ctx));
    EXPECT_EQ(First()->m_pArray, nullptr) << "the spacing left a step of its own";
}

// The 10 mm polyline in 13 columns at a spacing of 999,999 mm spans
// 12 x 1,000,009 + 10 = 12,000,118 mm: within the world's 100 km, beyond
// the 2,147,483.647 mm a job carries. Typed, the refusal names the field;
// from the button it is said alone; the drawing is left as it was. A
// spacing of 178,946 mm (12 x 178,956 + 10 = 2,147,482 mm) is applied.
TEST_F(ArrayPage, CopiesBeyondWhatAJobHoldsAreRefusedNamingTheField)
{
    ASSERT_NO_FATAL_FAILURE(TypeThirteenColumns());
    QLineEdit* gap = m_page.Edit(CWorkPageSet::IDC_VIRT_GAP_X);
    const std::uint64_t before = m_ctx.m_nChangeCount;
    const CGeoBox box = m_ctx.m_rcSelect;

    gap->setFocus();
    gap->selectAll();
    QTest::keyClicks(gap, QStringLiteral("999999"));
    QTest::keyClick(gap, Qt::Key_Return);
    QCoreApplication::processEvents();
    ASSERT_EQ(m_prompt.m_shown.size(), 1u);
    EXPECT_EQ(m_prompt.m_shown[0].text,
              u"Spacing (mm): \"999999\": The change was not made: the array's copies would span more than a "
              u"job can hold (2147.48 m).");
    EXPECT_EQ(gap->text(), QStringLiteral("0"));
    EXPECT_EQ(plat::CountObjects(First()), 1);
    EXPECT_EQ(First()->m_pArray->m_nCols, 13);
    EXPECT_DOUBLE_EQ(First()->m_pArray->m_dDx, 100.0);
    EXPECT_FALSE(m_ctx.m_rcSelect.IsDifferent(box));
    EXPECT_EQ(m_ctx.m_nChangeCount, before);

    m_page.m_dVirtGapX = 999999.0;
    m_page.ShowFields();
    m_page.VirtualArray();
    ASSERT_EQ(m_prompt.m_shown.size(), 2u);
    EXPECT_EQ(m_prompt.m_shown[1].text,
              u"The change was not made: the array's copies would span more than a job can hold (2147.48 m).");
    EXPECT_DOUBLE_EQ(First()->m_pArray->m_dDx, 100.0);
    EXPECT_EQ(m_ctx.m_nChangeCount, before);

    m_page.m_dVirtGapX = 178946.0;
    m_page.ShowFields();
    m_page.VirtualArray();
    EXPECT_EQ(m_prompt.m_shown.size(), 2u);
    EXPECT_DOUBLE_EQ(First()->m_pArray->m_dDx, 1789560.0);
    EXPECT_DOUBLE_EQ(m_ctx.m_rcSelect.Width(), 21474820.0);
}

TEST_F(ArrayPage, BitmapNeverCarriesAnArrayAndAnEmptySelectionOnlyWarns)
{
    auto* image = new CDocDataBitmap();
    image->m_rcBound = CGeoBox(0, 100, 0, 100);
    image->SetSelected(1);
    m_ctx.m_pCurrent->m_pFirst = image;
    m_ctx.m_rcSelect = image->m_rcBound;
    m_page.m_nVirtCols = 3;
    m_page.ShowFields();
    m_page.VirtualArray();
    const CDocData* group = First();
    ASSERT_NE(group, nullptr);
    const CDocData* bitmap = group->m_nType == MT_GROUP ? *const_cast<CDocData*>(group)->ChildList() : group;
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->m_nType, static_cast<std::uint32_t>(MT_BITMAP));
    EXPECT_EQ(bitmap->m_pArray, nullptr);

    m_ctx.m_rcSelect.SetEmpty();
    const std::uint64_t before = m_ctx.m_nChangeCount;
    m_page.VirtualArray();
    ASSERT_FALSE(m_prompt.m_shown.empty());
    EXPECT_EQ(m_prompt.m_shown.back().text, u"Please select an object first.");
    EXPECT_EQ(m_ctx.m_nChangeCount, before);
}

TEST_F(ArrayPage, RealArrayAddsMovedCopiesInOneStepAndKeepsTheClipboard)
{
    CDocData* line = AddSelectedPolyline();
    CPathProc::CopySelection(&m_ctx, -1);
    CDocData* copied = m_settings.m_pClipboard;

    m_page.m_nRealCountX = 1;
    m_page.ShowFields();
    m_page.RealArray();
    EXPECT_EQ(plat::CountObjects(First()), 1) << "1 x 1 changed the drawing";

    m_page.m_nRealCountX = 3;
    m_page.m_dRealGapX = 2.0;
    m_page.ShowFields();
    const std::uint64_t before = m_ctx.m_nChangeCount;
    m_page.RealArray();
    ASSERT_EQ(plat::CountObjects(First()), 3);
    EXPECT_EQ(First(), line);
    EXPECT_DOUBLE_EQ(line->m_pNext->GetBoundRect().m_xmin - line->GetBoundRect().m_xmin, 120.0);
    EXPECT_DOUBLE_EQ(line->m_pNext->m_pNext->GetBoundRect().m_xmin - line->GetBoundRect().m_xmin, 240.0);
    EXPECT_EQ(m_ctx.m_nChangeCount, before + 1);
    EXPECT_EQ(m_settings.m_pClipboard, copied);
    CPathProc::PasteSelection(&m_ctx, 0);
    EXPECT_EQ(plat::CountObjects(First()), 4) << "the earlier copy no longer pastes";

    // Counts whose copies pass the limit are refused with a message.
    m_page.m_nRealCountX = 2000;
    m_page.m_nRealCountY = 2000;
    m_page.ShowFields();
    m_page.RealArray();
    EXPECT_EQ(plat::CountObjects(First()), 4);
    EXPECT_EQ(m_prompt.m_shown.back().text, u"The array is too large.");
}

// Copies that would lie beyond 1e9 world units (100 km) are refused with
// the message edits beyond the world get, before anything changes. The
// polyline spans x 1000..1100, so a second real copy ends at 1100 + 100 +
// gap x 10: a gap of 99,999,880 mm ends it at exactly 1e9.
TEST_F(ArrayPage, RealCopiesBeyondTheWorldAreRefusedBeforeAnyIsMade)
{
    AddSelectedPolyline();
    const std::uint64_t before = m_ctx.m_nChangeCount;
    m_page.m_nRealCountX = 2;
    m_page.m_dRealGapX = 99999881.0;
    m_page.ShowFields();
    m_page.RealArray();
    EXPECT_EQ(plat::CountObjects(First()), 1);
    EXPECT_EQ(m_ctx.m_nChangeCount, before);
    ASSERT_EQ(m_prompt.m_shown.size(), 1u);
    EXPECT_EQ(m_prompt.m_shown[0].text, u"The change was not made: it would take the drawing beyond 100 km.");

    m_page.m_dRealGapX = 99999880.0;
    m_page.ShowFields();
    m_page.RealArray();
    ASSERT_EQ(plat::CountObjects(First()), 2);
    EXPECT_EQ(First()->m_pNext->GetBoundRect().m_xmax, 1e9);
    EXPECT_EQ(m_prompt.m_shown.size(), 1u);
}

// A virtual array of three columns 50,000,000 mm apart reaches 2 x (5e8 +
// 100) = 1,000,000,200 units beyond the polyline's side, which ever way the
// machine's origin turns it: refused, the selection not even grouped. Two
// columns 40,000,000 mm apart stay within the world but span more than a
// job holds: refused as well. Two columns 2,000,000 mm apart (a pitch of
// 2,000,010 mm) are applied.
TEST_F(ArrayPage, VirtualCopiesBeyondTheWorldAreRefusedAndLeaveTheSelectionAlone)
{
    CDocData* line = AddSelectedPolyline();
    const std::uint64_t before = m_ctx.m_nChangeCount;
    m_page.m_nVirtCols = 3;
    m_page.m_dVirtGapX = 50000000.0;
    m_page.ShowFields();
    m_page.VirtualArray();
    EXPECT_EQ(First(), line);
    EXPECT_EQ(line->m_pArray, nullptr);
    EXPECT_EQ(m_ctx.m_nChangeCount, before);
    ASSERT_EQ(m_prompt.m_shown.size(), 1u);
    EXPECT_EQ(m_prompt.m_shown[0].text, u"The change was not made: it would take the drawing beyond 100 km.");

    m_page.m_nVirtCols = 2;
    m_page.m_dVirtGapX = 40000000.0;
    m_page.ShowFields();
    m_page.VirtualArray();
    EXPECT_EQ(line->m_pArray, nullptr);
    ASSERT_EQ(m_prompt.m_shown.size(), 2u);
    EXPECT_EQ(m_prompt.m_shown[1].text,
              u"The change was not made: the array's copies would span more than a job can hold (2147.48 m).");

    m_page.m_dVirtGapX = 2000000.0;
    m_page.ShowFields();
    m_page.VirtualArray();
    ASSERT_NE(First()->m_pArray, nullptr);
    EXPECT_EQ(First()->m_pArray->m_nCols, 2);
    EXPECT_DOUBLE_EQ(First()->m_pArray->m_dDx, 20000100.0);
    EXPECT_EQ(m_prompt.m_shown.size(), 2u);
}

TEST_F(ArrayPage, FillCountsFollowTheDialogsGuardAndNeverFallBelowOne)
{
    EXPECT_EQ(CWorkPageSet::FillCount(100, 20, 5, 7, 0xFFFFFFFF), 4u);
    EXPECT_EQ(CWorkPageSet::FillCount(0, 20, -10, 7, 0xFFFFFFFF), 1u);
    EXPECT_EQ(CWorkPageSet::FillCount(100, 0, 0, 7, 0xFFFFFFFF), 7u) << "no step must keep the count";
    EXPECT_EQ(CWorkPageSet::FillCount(1e12, 0.001, 0.001, 7, 0xFFFF), 0xFFFFu);

    // A real fill of 100 mm over 10 mm items with 15 mm spacing: 4 across.
    AddSelectedPolyline();
    CDialogBase::SetModalAnswerForTesting([](CDialogBase& dlg) {
        auto& fill = static_cast<CWorkAutoArray&>(dlg);
        fill.Edit(CWorkAutoArray::IDC_AREA_W)->setText(QStringLiteral("100"));
        fill.Edit(CWorkAutoArray::IDC_SPACE_X)->setText(QStringLiteral("15"));
        fill.findChild<QPushButton*>(QString::number(CWorkAutoArray::IDC_APPLY))->click();
        return plat::IDOK;
    });
    m_page.RealFill();
    EXPECT_EQ(m_sleeps, std::vector<int>{100});
    EXPECT_EQ(m_page.m_nRealCountX, 4u);
    EXPECT_EQ(plat::CountObjects(First()), 4);
}

TEST_F(ArrayPage, VirtualFillAppliesWhileTypingOnlyOnceACountPassesOne)
{
    AddSelectedPolyline();
    int changes = -1;
    CDialogBase::SetModalAnswerForTesting([&](CDialogBase& dlg) {
        auto& fill = static_cast<CWorkAutoArray&>(dlg);
        const std::uint64_t before = m_ctx.m_nChangeCount;
        QLineEdit* width = fill.Edit(CWorkAutoArray::IDC_AREA_W);
        width->selectAll();
        QTest::keyClicks(width, QStringLiteral("15"));
        EXPECT_EQ(m_ctx.m_nChangeCount, before) << "a fill of one copy was applied";
        width->selectAll();
        QTest::keyClicks(width, QStringLiteral("25"));
        EXPECT_GT(m_ctx.m_nChangeCount, before);
        EXPECT_NE(First()->m_pArray, nullptr);
        changes = static_cast<int>(m_ctx.m_nChangeCount - before);
        return plat::IDCANCEL;
    });
    m_page.VirtualFill();
    EXPECT_GE(changes, 1);
    EXPECT_EQ(m_page.m_nVirtCols, 2u);
}

// The fill dialog over a 10 x 5 mm polyline 90 km out (x 9e8 .. 9e8 +
// 100): an area 100 mm wide with 10 mm spacing gives 5 columns, applied as
// typed; an emptied spacing applies nothing; an area of 99,999,999 mm with
// 9,990 mm spacing gives 10,000 columns 10 m apart, whose last ends
// 999,900,100 units further, beyond the world: the drawing and the page go
// back to before the dialog's edit.
TEST_F(ArrayPage, VirtualFillAppliesOnlyValuesInRangeAndWithinTheWorld)
{
    CDocData* line = AddSelectedPolyline();
    line->Move(CGeoPoint(0.0, 0.0), CGeoPoint(9e8 - 1000.0, 0.0), &m_ctx);
    line->RecalcBoundRect(&m_ctx);
    m_ctx.m_rcSelect = line->GetBoundRect();
    CDialogBase::SetModalAnswerForTesting([&](CDialogBase& dlg) {
        auto& fill = static_cast<CWorkAutoArray&>(dlg);
        QLineEdit* width = fill.Edit(CWorkAutoArray::IDC_AREA_W);
        QLineEdit* spacing = fill.Edit(CWorkAutoArray::IDC_SPACE_X);
        spacing->selectAll();
        QTest::keyClicks(spacing, QStringLiteral("10"));
        width->selectAll();
        QTest::keyClicks(width, QStringLiteral("100"));
        EXPECT_NE(First()->m_pArray, nullptr);
        EXPECT_EQ(m_page.m_nVirtCols, 5u);
        spacing->selectAll();
        QTest::keyClick(spacing, Qt::Key_Backspace);
        EXPECT_EQ(m_page.m_nVirtCols, 5u) << "an empty spacing was applied";
        QTest::keyClicks(spacing, QStringLiteral("9990"));
        width->selectAll();
        QTest::keyClicks(width, QStringLiteral("99999999"));
        EXPECT_EQ(First()->m_pArray, nullptr);
        EXPECT_EQ(m_page.m_nVirtCols, 1u);
        EXPECT_EQ(m_page.Edit(CWorkPageSet::IDC_VIRT_COLS)->text(), QStringLiteral("1"));
        EXPECT_DOUBLE_EQ(m_ctx.m_rcSelect.Width(), 100.0);
        return plat::IDCANCEL;
    });
    const std::uint64_t before = m_ctx.m_nChangeCount;
    m_page.VirtualFill();
    EXPECT_EQ(m_ctx.m_nChangeCount, before);
    EXPECT_EQ(plat::CountObjects(First()), 1);
    EXPECT_TRUE(m_prompt.m_shown.empty());
}

} // namespace
