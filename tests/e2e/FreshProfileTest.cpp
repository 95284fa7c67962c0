// A fresh profile, in both shipped languages: every page of the work panel
// and every dialog opens with no numeric field marked as refused, and the
// operator can press Tab through every field and switch every tab without
// a single message: the program's own values pass the program's own checks.
// A greyed field may show a value its range refuses (in grey): it is not the
// operator's to mend. Faults name the windows, tabs and fields.
#include "E2eDialogs.h"
#include "qtplatform/NumberEdit.h"

#include <QLineEdit>
#include <QTabWidget>

namespace {

struct FreshCase {
    const char* language;
    const char* name;
};

void PrintTo(const FreshCase& c, std::ostream* os)
{
    *os << c.name;
}

class FreshProfile : public ::testing::TestWithParam<FreshCase> {
protected:
    void TearDown() override { CDialogBase::SetModalAnswerForTesting({}); }

    void Fault(const QString& where, const QString& what)
    {
        m_faults.push_back(where.toStdString() + ": " + what.toStdString());
    }

    // Every message shown since the last look is a fault of `where`.
    void TakeMessages(const QString& where)
    {
        for (; m_seen < m_shown->size(); ++m_seen)
            Fault(where, QStringLiteral("message \"%1\"").arg(QString::fromStdU16String((*m_shown)[m_seen].text)));
    }

    static std::vector<QLineEdit*> Fields(QWidget* window)
    {
        std::vector<QLineEdit*> fields;
        NumberRange range;
        for (QLineEdit* edit : window->findChildren<QLineEdit*>()) {
            if (edit->window() == window->window() && edit->isVisibleTo(window) && GetNumberRange(edit, range))
                fields.push_back(edit);
        }
        return fields;
    }

    void CheckMarks(const QString& where, QWidget* window)
    {
        for (QLineEdit* edit : Fields(window)) {
            ++m_fields;
            // Red: a greyed field keeps its grey.
            if (IsNumberEditMarked(edit) && edit->isEnabled())
                Fault(where, QStringLiteral("%1 (%2) red, \"%3\"").arg(edit->objectName(), NumberFieldName(edit),
                                                                      edit->text()));
        }
    }

    // From the first field that takes the focus, Tab once past every field
    // of the window.
    void TabThrough(const QString& where, QWidget* window)
    {
        const std::vector<QLineEdit*> fields = Fields(window);
        QLineEdit* first = nullptr;
        for (QLineEdit* edit : fields) {
            if (edit->isVisible() && edit->isEnabled() && !edit->isReadOnly()) {
                first = edit;
                break;
            }
        }
        if (first == nullptr)
            return;
        first->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
        for (std::size_t i = 0; i < fields.size() + 2; ++i) {
            QWidget* focus = QApplication::focusWidget();
            QTest::keyClick(focus != nullptr ? focus : window, Qt::Key_Tab);
            QCoreApplication::processEvents();
            ++m_tabs;
        }
        TakeMessages(where + QStringLiteral(" (Tab)"));
    }

    // The window as it opens, then each tab of each of its tab widgets.
    void Walk(const QString& where, QWidget* window)
    {
        QCoreApplication::processEvents();
        TakeMessages(where + QStringLiteral(" (opening)"));
        CheckMarks(where, window);
        TabThrough(where, window);
        for (QTabWidget* tabs : window->findChildren<QTabWidget*>()) {
            if (!tabs->isVisibleTo(window))
                continue;
            for (int i = 0; i < tabs->count(); ++i) {
                tabs->setCurrentIndex(i);
                QCoreApplication::processEvents();
                const QString tab = where + QStringLiteral(" tab %1").arg(i);
                TakeMessages(tab + QStringLiteral(" (switching)"));
                CheckMarks(tab, tabs->widget(i));
                TabThrough(tab, tabs->widget(i));
            }
        }
    }

    void WalkModal(const QString& where, CDialogBase& dialog)
    {
        // As the program opens it: an other resolution in use comes with
        // its value.
        if (auto* resolution = dynamic_cast<CImportResolutionDlg*>(&dialog);
            resolution != nullptr && resolution->m_nOther == 0)
            resolution->m_nOther = resolution->m_nResolution;
        CDialogBase::SetModalAnswerForTesting([&](CDialogBase& shown) {
            shown.show();
            shown.activateWindow();
            if (!QTest::qWaitForWindowActive(&shown))
                Fault(where, QStringLiteral("never active"));
            Walk(where, &shown);
            shown.hide();
            QCoreApplication::processEvents();
            TakeMessages(where + QStringLiteral(" (closing)"));
            return plat::IDCANCEL;
        });
        dialog.DoModal();
        CDialogBase::SetModalAnswerForTesting({});
    }

    std::vector<plat::RecordingPrompt::Shown>* m_shown = nullptr;
    std::size_t m_seen = 0;
    std::vector<std::string> m_faults;
    int m_fields = 0;
    int m_tabs = 0;
};

TEST_P(FreshProfile, EveryPageAndDialogOpensUnmarkedAndLetsTheOperatorTabAndSwitchWithoutAWord)
{
    plat::E2eProgram program(GetParam().language);
    m_shown = &program.m_prompt.m_prompt.m_shown;
    const QString plate = QStringLiteral(BRENVIK_SOURCE_DIR "/samples/plate.plt");
    const int status = program.Run({QStringLiteral("brenvik"), plate}, [&](COrvelApp& app) {
        plat::E2eCanvas canvas(app);
        ASSERT_TRUE(canvas.Ok());
        m_seen = m_shown->size();
        CMainFrame* frame = app.MainFrame();

        // The work panel's pages, the optional ones too, each as the
        // operator brings it forward; leaving the last one says nothing.
        plat::ForEveryPage(frame, [&](const QString& name, QWidget* page) {
            TakeMessages(name + QStringLiteral(" (switching)"));
            Walk(name, page);
        });
        TakeMessages(QStringLiteral("work panel (optional pages closed)"));

        plat::ForEveryDialog(program, canvas.Ctx(), frame,
                             [&](const QString& name, CDialogBase& dialog) { WalkModal(name, dialog); });
        canvas.Child()->Document()->SetModifiedFlag(false);
    });
    EXPECT_EQ(status, 0);
    // The walk reached the fields it is there for.
    EXPECT_GE(m_fields, 90);
    EXPECT_GE(m_tabs, 90);
    EXPECT_TRUE(m_faults.empty()) << plat::FaultText(m_faults);
}

INSTANTIATE_TEST_SUITE_P(Languages, FreshProfile,
                         ::testing::Values(FreshCase{plat::kEnglishFile, "English"},
                                           FreshCase{plat::kChineseFile, "Chinese"}));

} // namespace
