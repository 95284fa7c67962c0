// The technology tables and their row dialog, the grid, language and curve
// settings dialogs, and the view commands that open them: what reaches the
// record and the parameter files, what stays when a write fails, and what
// is repainted or rebuilt.
#include "AppTestSupport.h"
#include "SavedGlobals.h"

#include "app/OrvelDoc.h"
#include "app/OrvelView.h"
#include "model/DocContext.h"
#include "model/DocData.h"
#include "model/DocListNode.h"
#include "platform/TextFile.h"
#include "platform/ViewWindow.h"
#include "platform/WorkFolder.h"
#include "settings/LanguageTable.h"
#include "settings/MachineTech.h"
#include "settings/ReadParamFile.h"
#include "settings/SoftwareSettings.h"
#include "ui/ParamSetCurve.h"
#include "ui/ParamSetLanguage.h"
#include "ui/ParamTechnology.h"
#include "ui/ShowGridDlg.h"
#include "ui/TechParamSetDlg.h"
#include "ui/XPButton.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <array>
#include <filesystem>
#include <memory>

namespace {

class SettingsDialogsTest : public plat::GlobalStateTest {
protected:
    // Each test starts in a fresh scratch program folder. The ASSERT_GT stops the test unless at
    // least one language file was loaded, and the table is installed before any dialog is built so
    // the dialogs take their texts from it.
    void SetUp() override
    {
        m_program = std::make_unique<plat::ScratchProgram>();
        ASSERT_GT(CReadParamFile().LoadLanguageFiles(m_table), 0);
        SetLanguageTable(m_table);
    }
    void TearDown() override
    {
        // The modal answer is cleared first so that no later DoModal runs a lambda that still
        // holds references to this test's locals. Only then is the scratch folder dropped.
        CDialogBase::SetModalAnswerForTesting({});
        m_program.reset();
    }
    // The value line after a key line of software.par.
    std::string SoftwareValue(const std::string& key) const
    {
        std::vector<std::string> lines;
        // If the read fails, the failure is reported but the loop then sees no lines, so the
        // caller gets "<missing>" instead of a crash.
        EXPECT_TRUE(plat::ReadTextLines(m_program->Root() + "software.par", lines));
        // The loop stops one line early so that lines[k + 1] is always in range. The first
        // matching key wins, and a key on the last line counts as missing.
        for (std::size_t k = 0; k + 1 < lines.size(); ++k)
            if (lines[k] == key)
                return lines[k + 1];
        return "<missing>";
    }
    std::vector<std::string> Column(const QTableWidget* list, int column) const
    {
        // Reads one column from top to bottom. Every row must have an item in that column, because
        // item() is dereferenced without a check.
        std::vector<std::string> texts;
        for (int row = 0; row < list->rowCount(); ++row)
            texts.push_back(list->item(row, column)->text().toStdString());
        return texts;
    }

    std::unique_ptr<plat::ScratchProgram> m_program;
    std::array<std::u16string, kLanguageTableSize> m_table;
    // Records each prompt that is shown and answers it with m_answer. It belongs to the fixture,
    // so m_shown gathers prompts across every step of a test.
    plat::ScopedRecordingPrompt m_prompt;
};

// Answers every row dialog with the given values by typing them.
void AnswerRowsWith(const std::vector<std::array<const char*, 3>>& answers, std::size_t& next)
{
    // Both answers and next are captured by reference and must outlive every DoModal that runs
    // while this answer is set. Each run uses the next triple, and at() throws if more row dialogs
    // open than there are answers. All three edits are typed, hidden ones included, and IDOK is
    // returned only if OK really accepted the dialog.
    CDialogBase::SetModalAnswerForTesting([&answers, &next](CDialogBase& dlg) {
        auto& row = static_cast<CTechParamSetDlg&>(dlg);
        const auto& typed = answers.at(next++);
        for (int k = 0; k < 3; ++k)
            row.Edit(k)->setText(QString::fromLatin1(typed[static_cast<std::size_t>(k)]));
        row.OkButton()->click();
        return row.result() == QDialog::Accepted ? plat::IDOK : plat::IDCANCEL;
    });
}

TEST_F(SettingsDialogsTest, RowsWithinAThousandthReplaceOthersJoinSortedAndShowTwoDecimals)
{
    CMachineTech tech(u"M");
    // The test starts with one carve row at 10.0 and limit rows at 10 and 20.
    tech.AppendCarveRepair(10.0, 0.1);
    tech.AppendSpeedLimit(10.0, 50.0);
    tech.AppendSpeedLimit(20.0, 60.0);
    CParamTechnology dlg;
    dlg.SetTechnology(&tech);
    std::size_t next = 0;
    const std::vector<std::array<const char*, 3>> answers = {
        {"10.0005", "0.2", "0"}, {"5", "40", "0"}, {"12.345", "1.5", "2.25"}};
    CDialogBase::SetModalAnswerForTesting({});
    dlg.Create(nullptr);
    AnswerRowsWith(answers, next);

    // 10.0005 lies 0.0005 from the carve row at 10.0, which is within a thousandth. The answer
    // therefore replaces that row instead of adding one: still a single node, now holding 10.0005
    // and 0.2.
    dlg.AddRow(CParamTechnology::kCarve);
    ASSERT_NE(tech.m_pCarveRepair, nullptr);
    EXPECT_EQ(tech.m_pCarveRepair->next, nullptr);
    EXPECT_DOUBLE_EQ(tech.m_pCarveRepair->speed, 10.0005);
    EXPECT_DOUBLE_EQ(tech.m_pCarveRepair->inter, 0.2);

    // 5 is more than a thousandth from both 10 and 20, so it joins the list. The list is kept in
    // ascending order (5, 10, 20), with the first column at two decimals and the second at four.
    dlg.AddRow(CParamTechnology::kLimit);
    EXPECT_EQ(Column(dlg.List(CParamTechnology::kLimit), 0), (std::vector<std::string>{"5.00", "10.00", "20.00"}));
    EXPECT_EQ(Column(dlg.List(CParamTechnology::kLimit), 1),
              (std::vector<std::string>{"40.0000", "50.0000", "60.0000"}));

    // The list shows 12.345 as "12.35" and 2.25 as "2.2500", while the record keeps the value as
    // typed, 12.345.
    dlg.AddRow(CParamTechnology::kCut);
    EXPECT_EQ(Column(dlg.List(CParamTechnology::kCut), 0), std::vector<std::string>{"12.35"});
    EXPECT_EQ(Column(dlg.List(CParamTechnology::kCut), 2), std::vector<std::string>{"2.2500"});
    EXPECT_DOUBLE_EQ(tech.m_pCutRepair->speed, 12.345);

    // Nothing selected: nothing removed. Then the middle row goes and the
    // list stays linked both ways.
    dlg.DeleteRow(CParamTechnology::kLimit);
    // DeleteRow with no selection removes nothing.
    EXPECT_EQ(dlg.List(CParamTechnology::kLimit)->rowCount(), 3);
    dlg.List(CParamTechnology::kLimit)->selectRow(1);
    // Row 1 is frame 10 in the sorted list. Removing it must join 5 and 20 through both next and
    // prev.
    dlg.DeleteRow(CParamTechnology::kLimit);
    ASSERT_NE(tech.m_pSpeedLimit, nullptr);
    EXPECT_DOUBLE_EQ(tech.m_pSpeedLimit->frame, 5.0);
    ASSERT_NE(tech.m_pSpeedLimit->next, nullptr);
    EXPECT_DOUBLE_EQ(tech.m_pSpeedLimit->next->frame, 20.0);
    EXPECT_EQ(tech.m_pSpeedLimit->next->prev, tech.m_pSpeedLimit);
    // The first row goes: the head moves on.
    dlg.List(CParamTechnology::kLimit)->selectRow(0);
    // Removing row 0 makes the row at 20 the new head, and its prev pointer must become null.
    dlg.DeleteRow(CParamTechnology::kLimit);
    EXPECT_DOUBLE_EQ(tech.m_pSpeedLimit->frame, 20.0);
    EXPECT_EQ(tech.m_pSpeedLimit->prev, nullptr);

    // A selected row prefills the row dialog.
    dlg.List(CParamTechnology::kCut)->selectRow(0);
    // The prefilled edits show the stored values (12.345 and 2.25), not the rounded texts from the
    // list.
    CDialogBase::SetModalAnswerForTesting([](CDialogBase& d) {
        auto& row = static_cast<CTechParamSetDlg&>(d);
        EXPECT_EQ(row.Edit(0)->text(), QStringLiteral("12.345"));
        EXPECT_EQ(row.Edit(2)->text(), QStringLiteral("2.25"));
        return plat::IDCANCEL;
    });
    dlg.AddRow(CParamTechnology::kCut);
    // Cancelling the prefilled dialog adds no row.
    EXPECT_EQ(dlg.List(CParamTechnology::kCut)->rowCount(), 1);
}

TEST_F(SettingsDialogsTest, SaveWritesTheFileOrSaysItCouldNotAndStaysOpen)
{
    CMachineTech tech(u"M1");
    tech.AppendCarveRepair(100.0, 0.05);
    tech.AppendCutRepair(30.0, 0.1, 0.2);
    // The limit switch starts on so the answer can check that the dialog shows the stored state.
    tech.m_limit_use = 1;
    const std::string path = m_program->Root() + "TechM1.par";
    {
        CParamTechnology dlg;
        dlg.SetTechnology(&tech);
        CDialogBase::SetModalAnswerForTesting([](CDialogBase& d) {
            auto& t = static_cast<CParamTechnology&>(d);
            EXPECT_TRUE(t.UseCheck(CParamTechnology::kLimit)->isChecked());
            t.UseCheck(CParamTechnology::kCarve)->setChecked(true);
            t.UseCheck(CParamTechnology::kLimit)->setChecked(false);
            // Save runs inside the modal answer. The dialog closes only if the write succeeded,
            // and that decides between IDOK and IDCANCEL.
            t.Save();
            return t.result() == QDialog::Accepted ? plat::IDOK : plat::IDCANCEL;
        });
        EXPECT_EQ(dlg.DoModal(), plat::IDOK);
    }
    CMachineTech back(u"M1");
    // A fresh record with the same name reads the file back. This proves that the rows and both
    // changed switches reached TechM1.par.
    ASSERT_TRUE(CReadParamFile().ReadTechParam(back));
    ASSERT_NE(back.m_pCarveRepair, nullptr);
    EXPECT_DOUBLE_EQ(back.m_pCarveRepair->inter, 0.05);
    ASSERT_NE(back.m_pCutRepair, nullptr);
    EXPECT_DOUBLE_EQ(back.m_pCutRepair->y_rt, 0.2);
    EXPECT_EQ(back.m_carve_use, 1);
    EXPECT_EQ(back.m_limit_use, 0);

    // Esc: rows edited in place stay, the switches do not, nothing written.
    std::string before;
    // A snapshot of the file, taken so it can be compared byte for byte after Esc.
    ASSERT_TRUE(plat::ReadWholeFile(path, before));
    {
        CParamTechnology dlg;
        dlg.SetTechnology(&tech);
        CDialogBase::SetModalAnswerForTesting([](CDialogBase& d) {
            auto& t = static_cast<CParamTechnology&>(d);
            t.UseCheck(CParamTechnology::kCut)->setChecked(true);
            t.List(CParamTechnology::kCarve)->selectRow(0);
            t.DeleteRow(CParamTechnology::kCarve);
            t.reject();
            return plat::IDCANCEL;
        });
        EXPECT_EQ(dlg.DoModal(), plat::IDCANCEL);
    }
    // The deleted carve row acted on the record directly, so it stays gone after reject. The cut
    // switch was only set on the check box, so the record still holds 0.
    EXPECT_EQ(tech.m_pCarveRepair, nullptr);
    EXPECT_EQ(tech.m_cut_use, 0);
    std::string after;
    ASSERT_TRUE(plat::ReadWholeFile(path, after));
    EXPECT_EQ(after, before);

    // A folder where the file belongs (fails as root too).
    std::filesystem::remove(path);
    // A directory now stands at the file's path, so opening it for writing fails whatever the
    // permissions.
    std::filesystem::create_directory(path);
    {
        CParamTechnology dlg;
        dlg.SetTechnology(&tech);
        CDialogBase::SetModalAnswerForTesting([](CDialogBase& d) {
            auto& t = static_cast<CParamTechnology&>(d);
            t.Save();
            // A failed Save leaves the dialog open (not accepted).
            EXPECT_TRUE(t.result() != QDialog::Accepted);
            return plat::IDCANCEL;
        });
        dlg.DoModal();
    }
    // Exactly one prompt across the whole test: the earlier Save and the Esc showed none, and the
    // failure showed only this one.
    ASSERT_EQ(m_prompt.m_prompt.m_shown.size(), 1u);
    EXPECT_EQ(m_prompt.m_prompt.m_shown[0].text, u"The file could not be written.");
}

TEST_F(SettingsDialogsTest, RowDialogShowsTheRowsOfItsKindAndRefusesAnEmptyEdit)
{
    // Kind 1 shows two rows, frame size and speed. The third edit and its label are hidden, and
    // the second value 0.1 appears as "0.1".
    CTechParamSetDlg limit(1, 10.0, 0.1, 0.0);
    CDialogBase::SetModalAnswerForTesting([](CDialogBase& d) {
        auto& row = static_cast<CTechParamSetDlg&>(d);
        EXPECT_EQ(row.Label(0)->text(), QStringLiteral("Frame Size (mm)"));
        EXPECT_EQ(row.Unit(0)->text(), QStringLiteral("mm"));
        EXPECT_EQ(row.Label(1)->text(), QStringLiteral("Speed (mm/s)"));
        EXPECT_EQ(row.Unit(1)->text(), QStringLiteral("mm/s"));
        EXPECT_TRUE(row.Edit(2)->isHidden());
        EXPECT_TRUE(row.Label(2)->isHidden());
        EXPECT_EQ(row.Edit(1)->text(), QStringLiteral("0.1"));
        return plat::IDCANCEL;
    });
    limit.DoModal();

    CTechParamSetDlg cut(2, 1.0, 2.0, 3.0);
    CDialogBase::SetModalAnswerForTesting([](CDialogBase& d) {
        auto& row = static_cast<CTechParamSetDlg&>(d);
        EXPECT_FALSE(row.Edit(2)->isHidden());
        EXPECT_EQ(row.Label(2)->text(), QStringLiteral("Y Compensation"));
        row.Edit(0)->setText(QStringLiteral("7"));
        row.Edit(1)->clear();
        // With the second edit empty, OK refuses. The dialog stays open and its members are not
        // updated, so m_dValue1 keeps 1.0 even though "7" was typed.
        row.OkButton()->click();
        EXPECT_NE(row.result(), QDialog::Accepted);
        return plat::IDCANCEL;
    });
    cut.DoModal();
    EXPECT_DOUBLE_EQ(cut.m_dValue1, 1.0);
}

// A view whose invalidations are counted.
class CountingView : public COrvelView {
public:
    using COrvelView::COrvelView;
    void InvalidateRect(const plat::RECT* rect, bool erase) override
    {
        // Counts the calls and keeps the last erase flag, then forwards to the base so the view
        // still invalidates as usual.
        ++m_invalidations;
        m_lastErase = erase;
        COrvelView::InvalidateRect(rect, erase);
    }
    int m_invalidations = 0;
    bool m_lastErase = false;
};

TEST_F(SettingsDialogsTest, GridCommandStoresBothValuesInSoftwareParAndRepaints)
{
    COrvelDoc doc;
    CountingView view(&doc);
    SoftwareSettings settings;
    settings.show_net = 0;
    settings.net_interval = 100.0;
    doc.Context().m_pSettings = &settings;
    CDialogBase::SetModalAnswerForTesting([](CDialogBase& d) {
        auto& grid = static_cast<CShowGridDlg&>(d);
        EXPECT_FALSE(grid.ShowCheck()->isChecked());
        // The dialog opens from the current settings: show_net 0 leaves the box unchecked, and
        // net_interval 100.0 shows as "100".
        EXPECT_EQ(grid.LengthEdit()->text(), QStringLiteral("100"));
        EXPECT_EQ(grid.ShowCheck()->text(), QStringLiteral("Show Grid"));
        grid.ShowCheck()->setChecked(true);
        grid.LengthEdit()->setText(QStringLiteral("50"));
        grid.OkButton()->click();
        return plat::IDOK;
    });
    // OnCommand returns true once the command is handled. The answer's cast shows that this
    // command opens the grid dialog.
    ASSERT_TRUE(view.OnCommand(32914));
    EXPECT_EQ(settings.show_net, 1);
    EXPECT_EQ(SoftwareValue("show_net"), "1");
    // software.par receives both values, with the length written to six decimals. The settings
    // struct is updated as well.
    EXPECT_EQ(SoftwareValue("net_interval"), "50.000000");
    // One repaint, with erase on.
    EXPECT_EQ(view.m_invalidations, 1);
    EXPECT_TRUE(view.m_lastErase);

    // Without its section the template's texts stay, typo included.
    SetLanguageTable({});
    // This dialog is built after the empty table was installed, so it finds no section and keeps
    // its template's texts.
    CShowGridDlg bare;
    CDialogBase::SetModalAnswerForTesting([](CDialogBase& d) {
        auto& grid = static_cast<CShowGridDlg&>(d);
        EXPECT_EQ(grid.windowTitle(), QStringLiteral("Show grid"));
        EXPECT_EQ(grid.ShowCheck()->text(), QStringLiteral("Show gird"));
        EXPECT_EQ(grid.LengthLabel()->text(), QStringLiteral("Length"));
        return plat::IDCANCEL;
    });
    bare.DoModal();
}

TEST_F(SettingsDialogsTest, LanguageCommandAsksAboutTheRestartOnlyForAnotherLanguageThenWritesThePointerFile)
{
    COrvelDoc doc;
    COrvelView view(&doc);
    // Every prompt is answered with Cancel, which puts the restart off.
    m_prompt.m_prompt.m_answer = plat::IDCANCEL;
    const std::string pointer = m_program->Root() + "Language/Language";
    // The pointer file is removed so that its absence after the first run shows nothing was
    // written.
    std::filesystem::remove(pointer);
    // The answer holds choice by reference, so each later run can pick a different language with
    // the same answer.
    QString choice = QStringLiteral("English");
    CDialogBase::SetModalAnswerForTesting([&](CDialogBase& d) {
        auto& lang = static_cast<CParamSetLanguage&>(d);
        const auto items = lang.List()->findItems(choice, Qt::MatchExactly);
        EXPECT_EQ(lang.List()->count(), 2);
        // Two languages are listed, and the one in force is selected when the dialog opens.
        // items.value(0) gives null if the choice is not in the list.
        EXPECT_EQ(lang.List()->currentItem(), lang.List()->findItems(QStringLiteral("English"), Qt::MatchExactly).value(0));
        lang.List()->setCurrentItem(items.value(0));
        lang.OkButton()->click();
        return lang.result() == QDialog::Accepted ? plat::IDOK : plat::IDCANCEL;
    });
    // The language in force chosen again: nothing asked, nothing written.
    ASSERT_TRUE(view.OnCommand(32864));
    EXPECT_TRUE(m_prompt.m_prompt.m_shown.empty());
    EXPECT_FALSE(m_program->Exists("Language/Language"));

    // Another language: asked in the language in force, then written
    // although the restart is put off.
    choice = QString::fromUtf16(u"中文-简体");
    ASSERT_TRUE(view.OnCommand(32864));
    std::string bytes;
    ASSERT_TRUE(plat::ReadWholeFile(pointer, bytes));
    // The file is written with the expected bytes even though Cancel declined the restart.
    EXPECT_EQ(bytes, "4e2d6587002d7b804f53.txt");
    ASSERT_EQ(m_prompt.m_prompt.m_shown.size(), 1u);
    EXPECT_EQ(m_prompt.m_prompt.m_shown[0].text, u"The new language takes effect after a restart. Restart now?");

    // The pointer file cannot be replaced: said so after the question.
    std::filesystem::remove(pointer);
    std::filesystem::create_directory(pointer);
    ASSERT_TRUE(view.OnCommand(32864));
    // Three prompts in all: the question from the earlier run, the question again, and then the
    // write error.
    ASSERT_EQ(m_prompt.m_prompt.m_shown.size(), 3u);
    // rfind at position 0 checks that the error text starts with this line. Whatever follows the
    // newline is not checked.
    EXPECT_EQ(m_prompt.m_prompt.m_shown[2].text.rfind(u"The language could not be saved.\n", 0), 0u);
    // The directory is removed so the later check starts from no pointer file.
    std::filesystem::remove(pointer);

    // Nothing to choose: nothing written, Cancel.
    std::filesystem::remove(m_program->Root() + "Language/Language");
    const LanguageNameList saved = g_languageNames;
    g_languageNames = LanguageNameList{};
    CParamSetLanguage empty;
    CDialogBase::SetModalAnswerForTesting([](CDialogBase& d) {
        auto& lang = static_cast<CParamSetLanguage&>(d);
        lang.OkButton()->click();
        return lang.result() == QDialog::Accepted ? plat::IDOK : plat::IDCANCEL;
    });
    // With no languages to list, OK does not accept and DoModal returns IDCANCEL. EXPECT_EQ does
    // not return on failure, so the global list is always restored on the next line.
    EXPECT_EQ(empty.DoModal(), plat::IDCANCEL);
    g_languageNames = saved;
    EXPECT_FALSE(m_program->Exists("Language/Language"));
}

TEST_F(SettingsDialogsTest, CurveSettingsRepaintOnlyADrawingWithObjectsAndRebuildOnlyForTheSpeedUnit)
{
    SoftwareSettings settings;
    settings.circle_show = 1;
    settings.circle_export = 1;
    settings.speed_units = 0;
    plat::RecordingView view;
    CDocListNode drawing;
    DOCCONTEXT ctx;
    ctx.m_pSettings = &settings;
    ctx.m_pView = &view;
    ctx.m_pCurrent = &drawing;
    int rebuilds = 0;
    auto run = [&](int combo, int index) {
        // Each run builds a fresh dialog whose rebuild callback counts its calls, sets one combo
        // and presses OK.
        CParamSetCurve dlg(&ctx, [&rebuilds] { ++rebuilds; });
        CDialogBase::SetModalAnswerForTesting([combo, index](CDialogBase& d) {
            auto& curve = static_cast<CParamSetCurve&>(d);
            curve.Combo(combo)->setCurrentIndex(index);
            curve.OkButton()->click();
            return plat::IDOK;
        });
        dlg.DoModal();
    };

    run(CParamSetCurve::IDC_EXPORT, 3);
    // The export choice reaches software.par under "circle export" and causes neither a repaint
    // nor a rebuild.
    EXPECT_EQ(SoftwareValue("circle export"), "3");
    EXPECT_TRUE(view.m_invalidated.empty());
    EXPECT_EQ(rebuilds, 0);

    run(CParamSetCurve::IDC_SHOW, 4);
    EXPECT_EQ(settings.circle_show, 4);
    // The show choice is stored in the settings, but the drawing has no objects yet (m_pFirst is
    // null), so nothing is invalidated.
    EXPECT_TRUE(view.m_invalidated.empty());

    auto* object = new CDocData;
    object->m_rcBound = CGeoBox(0, 100, 0, 100);
    drawing.m_pFirst = object;
    // With one bounded object in the drawing, the same kind of change now invalidates once.
    run(CParamSetCurve::IDC_SHOW, 0);
    ASSERT_EQ(view.m_invalidated.size(), 1u);
    EXPECT_EQ(view.m_invalidated[0].right, -1);

    run(CParamSetCurve::IDC_SPEED_UNIT, 1);
    // Only the speed unit calls the rebuild callback, and it adds no invalidation.
    EXPECT_EQ(rebuilds, 1);
    EXPECT_EQ(view.m_invalidated.size(), 1u);
}

TEST_F(SettingsDialogsTest, EachDialogRunsModallyForReal)
{
    CMachineTech tech(u"R");
    SoftwareSettings settings;
    DOCCONTEXT ctx;
    ctx.m_pSettings = &settings;
    std::vector<std::unique_ptr<CDialogBase>> dialogs;
    auto tech_dlg = std::make_unique<CParamTechnology>();
    tech_dlg->SetTechnology(&tech);
    dialogs.push_back(std::move(tech_dlg));
    dialogs.push_back(std::make_unique<CTechParamSetDlg>(0, 1.0, 2.0, 0.0));
    dialogs.push_back(std::make_unique<CShowGridDlg>());
    dialogs.push_back(std::make_unique<CParamSetLanguage>());
    dialogs.push_back(std::make_unique<CParamSetCurve>(&ctx, std::function<void()>{}));
    // No modal answer is set in this test, so each DoModal enters a real modal loop. The
    // zero-delay timer fires from inside that loop, records whether this dialog is the active
    // modal widget, and rejects it to end the loop. TemplateId names the dialog in any failure.
    for (auto& dlg : dialogs) {
        bool seen = false;
        QTimer::singleShot(0, [&seen, &dlg] {
            seen = QApplication::activeModalWidget() == dlg.get();
            dlg->reject();
        });
        EXPECT_EQ(dlg->DoModal(), plat::IDCANCEL) << dlg->TemplateId();
        EXPECT_TRUE(seen) << dlg->TemplateId();
    }
}

} // namespace
