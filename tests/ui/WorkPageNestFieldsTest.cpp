// The nesting page's fields as the operator types them: the sheet and the
// rotation step are used as their checks read them, every field refuses on
// leaving it, and the progress figure starts at 0 for each run and drawing.
#include "AppTestSupport.h"
#include "SavedGlobals.h"
#include "model/DocContext.h"
#include "model/DocListNode.h"
#include "model/DocState.h"
#include "qtplatform/QtMessagePoster.h"
#include "settings/LanguageTable.h"
#include "settings/NestSettings.h"
#include "settings/ReadParamFile.h"
#include "settings/SoftwareSettings.h"
#include "ui/WorkPageNest.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>

#include <array>
#include <memory>

namespace {

struct Drawing {
    Drawing()
    {
        ctx.m_pCurrent = new CDocListNode;
        ctx.m_pView = &view;
        ctx.m_pSettings = &settings;
    }
    ~Drawing() { CDocState::DeleteHistoryChain(ctx.m_pCurrent); }
    SoftwareSettings settings;
    plat::RecordingView view;
    DOCCONTEXT ctx;
};

class NestFields : public plat::GlobalStateTest {
protected:
    void SetUp() override
    {
        m_program = std::make_unique<plat::ScratchProgram>();
        ASSERT_GT(CReadParamFile().LoadLanguageFiles(m_table), 0);
        SetLanguageTable(m_table);
        m_poster = std::make_unique<QtMessagePoster>();
        plat::SetMessagePoster(m_poster.get());
        m_page = std::make_unique<CWorkPageNest>();
        m_page->Create(nullptr);
        m_page->SetOwner(&m_drawing.ctx, &m_drawing.view);
    }
    void TearDown() override
    {
        m_page.reset();
        plat::SetMessagePoster(nullptr);
        m_poster.reset();
        m_program.reset();
    }

    // Types the text over the field's text, key by key, as the operator does.
    void Type(int id, const char* text)
    {
        QLineEdit* edit = m_page->Edit(id);
        edit->selectAll();
        QTest::keyClicks(edit, QString::fromLatin1(text));
    }
    // Start with nothing selected: the run ends at once, nest.par holds what
    // it was started with.
    NestSettings Run()
    {
        m_page->OnStartStop();
        EXPECT_TRUE(plat::WaitFor([&] { return !m_page->IsRunning(); }));
        NestSettings stored;
        CReadParamFile().ReadNestParam(stored);
        return stored;
    }

    std::unique_ptr<plat::ScratchProgram> m_program;
    std::array<std::u16string, kLanguageTableSize> m_table;
    std::unique_ptr<QtMessagePoster> m_poster;
    Drawing m_drawing;
    std::unique_ptr<CWorkPageNest> m_page;
};

} // namespace

TEST_F(NestFields, TheSheetAndTheStepAreUsedAsTheirChecksReadThem)
{
    plat::ScopedRecordingPrompt prompt;
    m_page->RotateBox()->setChecked(true);
    Type(CWorkPageNest::IDC_WIDTH, "1000");
    Type(CWorkPageNest::IDC_STEP, "90");
    NestSettings stored = Run();
    EXPECT_EQ(stored.m_sizex, 10000.0) << "1000 mm in tenths";
    EXPECT_EQ(stored.m_rot_sum, 4u);
    EXPECT_EQ(stored.m_rot_allow, 1);

    // Other spellings of a whole step: the positions of 90 and of 100.
    for (const auto& [step, positions] : {std::pair{"90.0", 4u}, std::pair{"1e2", 3u}, std::pair{" 45 ", 8u}}) {
        Type(CWorkPageNest::IDC_STEP, step);
        stored = Run();
        EXPECT_EQ(stored.m_rot_sum, positions) << step;
        EXPECT_EQ(stored.m_rot_allow, 1) << step;
    }
    EXPECT_TRUE(prompt.m_prompt.m_shown.empty());

    // Spellings the checks refuse start nothing and store nothing.
    Type(CWorkPageNest::IDC_STEP, "90");
    for (const auto& [id, text] : {std::pair{CWorkPageNest::IDC_WIDTH, "1,000"}, std::pair{CWorkPageNest::IDC_STEP, "0x10"},
                                   std::pair{CWorkPageNest::IDC_HEIGHT, ",5"}}) {
        const QString before = m_page->Edit(id)->text();
        Type(id, text);
        const std::size_t shown = prompt.m_prompt.m_shown.size();
        stored = Run();
        EXPECT_EQ(prompt.m_prompt.m_shown.size(), shown + 1) << text;
        EXPECT_EQ(stored.m_sizex, 10000.0) << text;
        EXPECT_EQ(stored.m_rot_sum, 8u) << text;
        m_page->Edit(id)->setText(before);
    }
}

TEST_F(NestFields, EveryFieldRefusesOnLeavingAndTheProgressStartsAtZero)
{
    plat::ScopedRecordingPrompt prompt;
    m_page->show();
    m_page->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_page.get()));
    // Each field left with Tab, the step towards the Start button.
    for (int id : {CWorkPageNest::IDC_WIDTH, CWorkPageNest::IDC_HEIGHT, CWorkPageNest::IDC_TIME,
                   CWorkPageNest::IDC_TARGET, CWorkPageNest::IDC_STEP}) {
        QLineEdit* edit = m_page->Edit(id);
        const QString before = edit->text();
        edit->setFocus(Qt::TabFocusReason);
        Type(id, "0");
        const std::size_t shown = prompt.m_prompt.m_shown.size();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        ASSERT_TRUE(plat::WaitFor([&] { return prompt.m_prompt.m_shown.size() > shown || id == CWorkPageNest::IDC_TARGET; }));
        if (id == CWorkPageNest::IDC_TARGET) {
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
    EXPECT_NE(prompt.m_prompt.m_shown.back().text.find(NumberFieldName(m_page->Edit(CWorkPageNest::IDC_STEP)).toStdU16String()),
              std::u16string::npos);

    // A figure of the last run; a new run starts at 0.
    m_page->hide();
    m_page->OnPostedMessage(WM_NEST_PROGRESS, 0, 72);
    EXPECT_EQ(m_page->RatioLabel()->text(), QStringLiteral("72%"));
    m_page->Edit(CWorkPageNest::IDC_TARGET)->setText(QStringLiteral("100"));
    m_page->Edit(CWorkPageNest::IDC_TIME)->setText(QStringLiteral("60"));
    m_page->OnStartStop();
    ASSERT_TRUE(m_page->IsRunning());
    EXPECT_EQ(m_page->LastRatio(), 0);
    EXPECT_EQ(m_page->RatioLabel()->text(), QStringLiteral("0%"));
    m_page->OnStartStop();
    // Another drawing shows no figure of this one's run.
    m_page->OnPostedMessage(WM_NEST_PROGRESS, 0, 72);
    Drawing other;
    m_page->SetOwner(&other.ctx, &other.view);
    EXPECT_EQ(m_page->RatioLabel()->text(), QStringLiteral("0%"));
    m_page->SetOwner(&m_drawing.ctx, &m_drawing.view);
}
