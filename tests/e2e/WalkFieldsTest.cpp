// Every numeric field of every dialog and work-panel page, in both shipped
// languages: "-1" (where the field takes no negative value), "1e9", "abc",
// "", and one step past each end of its range are refused when the field
// loses the focus, with a message naming the field and the value, the field
// focused again and its text selected (or the page's own rule has brought
// the text into range as it was set); a value within range is kept as
// typed. Other spellings, typed key by key and pasted ("20,000", "0x10",
// "1e9", " 12 " ...), are either refused with the field's message or taken
// as the number they spell; on a machine parameter page the value stored is
// the one stored for the plain spelling. A press on each disabled control
// and each label, then a key, changes no field. Faults name the windows and
// fields.
#include "E2eDialogs.h"
#include "qtplatform/NumberEdit.h"
#include "ui/MachineParamPage.h"
#include "ui/MyTabCtrl.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>

#include <cmath>
#include <map>

namespace {

struct WalkCase {
    const char* language;
    const char* name;
};

void PrintTo(const WalkCase& c, std::ostream* os)
{
    *os << c.name;
}

// Brings the tabs that hold the widget forward.
void Reveal(QWidget* w)
{
    for (QWidget* at = w; at != nullptr && !at->isWindow(); at = at->parentWidget()) {
        if (auto* tabs = qobject_cast<QTabWidget*>(at)) {
            for (int i = 0; i < tabs->count(); ++i)
                if (tabs->widget(i)->isAncestorOf(w))
                    tabs->setCurrentIndex(i);
        }
    }
    QCoreApplication::processEvents();
}

QString Number(double v, int decimals)
{
    return QString::number(v, 'f', decimals);
}

// A spelling and the number it spells, read whole the C way (`number`) and
// read as its leading number the property bar's way (`leading`), by hand.
struct Spelling {
    const char* text;
    bool number;
    double value;
    bool leading;
    double leadingValue;
};
const Spelling kSpellings[] = {
    {"20,000", false, 0.0, true, 20.0}, {"1,000", false, 0.0, true, 1.0}, {"90.0", true, 90.0, true, 90.0},
    {"1e2", true, 100.0, true, 100.0},  {"1e9", true, 1e9, true, 1e9},     {"0x10", false, 0.0, true, 0.0},
    {",5", false, 0.0, false, 0.0},     {" 12 ", true, 12.0, true, 12.0},
};

CMachineParamPage* MachinePageOf(QWidget* w)
{
    for (; w != nullptr; w = w->parentWidget()) {
        if (auto* page = dynamic_cast<CMachineParamPage*>(w))
            return page;
    }
    return nullptr;
}

class FieldWalk : public ::testing::TestWithParam<WalkCase> {
protected:
    void TearDown() override { CDialogBase::SetModalAnswerForTesting({}); }

    std::vector<plat::RecordingPrompt::Shown>* m_shown = nullptr;
    std::vector<std::string> m_faults;
    int m_fields = 0;
    int m_presses = 0;

    void Fault(const QString& where, const std::string& what) { m_faults.push_back(where.toStdString() + ": " + what); }

    std::size_t Shown() const { return m_shown->size(); }

    // Gives the edit the focus, sets the text, and takes the focus away.
    void TypeAndLeave(QLineEdit* edit, const QString& text)
    {
        edit->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
        edit->setText(text);
        edit->clearFocus();
        QCoreApplication::processEvents();
    }

    void WalkField(const QString& where, QLineEdit* edit, const NumberRange& range)
    {
        ++m_fields;
        const QString original = edit->text();
        const QString name = NumberFieldName(edit);
        const QString at = where + QLatin1Char('/') + edit->objectName() + QStringLiteral(" (") + name + QLatin1Char(')');
        if (range.Takes(1e9))
            Fault(at, "takes 1e9");
        const double step = range.whole ? 1.0 : 0.001;
        const int decimals = range.whole ? 0 : 3;
        QStringList bad = {QStringLiteral("1e9"), QStringLiteral("abc"), QString(),
                           Number(range.aboveLow ? range.low : range.low - step, decimals),
                           Number(range.high + step, decimals)};
        if (!range.Takes(-1.0))
            bad.prepend(QStringLiteral("-1"));
        for (const QString& text : bad) {
            const std::size_t before = Shown();
            TypeAndLeave(edit, text);
            if (Shown() == before) {
                // Only the page's own rule may have set another text, and
                // only one within range.
                if (edit->text() == text || !NumberEditTakes(edit))
                    Fault(at, "\"" + text.toStdString() + "\" left without a word");
                continue;
            }
            const QString message = QString::fromStdU16String(m_shown->back().text);
            if (Shown() != before + 1)
                Fault(at, "\"" + text.toStdString() + "\" told more than once");
            if (!message.contains(name) || !message.contains(text))
                Fault(at, "message \"" + message.toStdString() + "\" names not the field and value");
            if (QApplication::focusWidget() != edit || edit->selectedText() != text)
                Fault(at, "\"" + text.toStdString() + "\" refused without the field focused and selected");
        }
        // Within range: a third of the way, kept as typed.
        double value = range.low + (range.high - range.low) / 3.0;
        value = range.whole ? std::ceil(value) : std::round(value * 1000.0) / 1000.0;
        if (range.aboveLow && value <= range.low)
            value = range.low + step;
        const QString good = Number(value, decimals);
        const std::size_t before = Shown();
        TypeAndLeave(edit, good);
        if (Shown() != before || edit->text() != good)
            Fault(at, "\"" + good.toStdString() + "\" within range not kept as typed");
        WalkSpellings(at, edit, range, name);
        edit->setText(original);
        // Typed back, so that a page that stores what is typed holds its
        // value again (a value the field refuses is only shown again).
        if (NumberEditTakes(edit)) {
            KeysAndLeave(edit, original, false);
            edit->setText(original);
        }
    }

    // Replaces the edit's text as the operator does, key by key or by a
    // paste, and takes the focus away.
    void KeysAndLeave(QLineEdit* edit, const QString& text, bool paste)
    {
        edit->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
        edit->selectAll();
        if (paste) {
            QGuiApplication::clipboard()->setText(text);
            edit->paste();
        } else if (text.isEmpty()) {
            edit->del();
        } else {
            QTest::keyClicks(edit, text);
        }
        edit->clearFocus();
        QCoreApplication::processEvents();
    }

    // What a machine parameter page shows for the value it stored.
    static QString StoredText(CMachineParamPage* page, QLineEdit* edit)
    {
        page->Fill();
        return edit->text();
    }

    void WalkSpellings(const QString& at, QLineEdit* edit, const NumberRange& range, const QString& name)
    {
        CMachineParamPage* page = MachinePageOf(edit);
        const QString clipboard = QGuiApplication::clipboard()->text();
        for (const Spelling& spelling : kSpellings) {
            const bool number = range.leading ? spelling.leading : spelling.number;
            const double value = range.leading ? spelling.leadingValue : spelling.value;
            const bool taken = number && range.Takes(value);
            const QString typed = QString::fromLatin1(spelling.text);
            for (const bool paste : {false, true}) {
                const std::string what = "\"" + typed.toStdString() + (paste ? "\" pasted" : "\" typed");
                // The plain spelling's stored value, to compare with.
                QString plain;
                if (page != nullptr && taken) {
                    KeysAndLeave(edit, NumberText(value), false);
                    plain = StoredText(page, edit);
                }
                const std::size_t before = Shown();
                KeysAndLeave(edit, typed, paste);
                if (Shown() != before) {
                    const QString message = QString::fromStdU16String(m_shown->back().text);
                    if (taken)
                        Fault(at, what + " refused, though it spells " + std::to_string(value));
                    // A live page puts the field back as it was before the
                    // typing; the message still names what was typed.
                    if (!message.contains(name) || !(message.contains(edit->text()) || message.contains(typed.trimmed())))
                        Fault(at, what + ": message \"" + message.toStdString() + "\" names not the field and value");
                    continue;
                }
                double read = 0.0;
                if (!number || !NumberEditTakes(edit) || !ReadNumberEdit(edit, read)) {
                    Fault(at, what + " left as \"" + edit->text().toStdString() + "\" without a word");
                    continue;
                }
                // Only a page's own limit changes the text, and a limit
                // lowers a value: it never adds a digit.
                if (edit->text() == typed ? read != value : read > value)
                    Fault(at, what + " read as " + std::to_string(read));
                if (page != nullptr && taken && StoredText(page, edit) != plain)
                    Fault(at, what + " stored as \"" + edit->text().toStdString() + "\", the plain spelling as \"" +
                                  plain.toStdString() + "\"");
            }
        }
        QGuiApplication::clipboard()->setText(clipboard);
    }

    // A press on each disabled control and each label while an enabled
    // field that holds a value within range has the focus, then the key 9.
    void WalkPresses(const QString& where, QWidget* window)
    {
        std::vector<QWidget*> targets;
        for (QWidget* w : window->findChildren<QWidget*>()) {
            if (w->window() != window || w->isHidden())
                continue;
            if (!w->isEnabled() || qobject_cast<QLabel*>(w) != nullptr)
                targets.push_back(w);
        }
        for (QWidget* target : targets) {
            Reveal(target);
            if (!target->isVisible() || target->width() < 2 || target->height() < 2)
                continue;
            QLineEdit* field = nullptr;
            std::map<QLineEdit*, QString> texts;
            for (QLineEdit* edit : window->findChildren<QLineEdit*>()) {
                texts[edit] = edit->text();
                NumberRange range;
                if (field == nullptr && edit->isVisible() && edit->isEnabled() && !edit->isReadOnly() &&
                    edit->window() == window && GetNumberRange(edit, range) && NumberEditTakes(edit))
                    field = edit;
            }
            if (field == nullptr)
                continue;
            ++m_presses;
            field->setFocus(Qt::TabFocusReason);
            QCoreApplication::processEvents();
            QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(1, 1));
            QCoreApplication::processEvents();
            QWidget* keys = QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : window;
            QTest::keyClick(keys, Qt::Key_9);
            QCoreApplication::processEvents();
            for (const auto& [edit, text] : texts) {
                if (edit->text() != text) {
                    Fault(where, "a press on " + target->objectName().toStdString() + " (" +
                                     target->metaObject()->className() + ") let the key change field " +
                                     edit->objectName().toStdString());
                    edit->setText(text);
                }
            }
        }
    }

    void WalkWindow(const QString& where, QWidget* window)
    {
        window->activateWindow();
        if (!QTest::qWaitForWindowActive(window->window()))
            Fault(where, "never active");
        for (QLineEdit* edit : window->findChildren<QLineEdit*>()) {
            NumberRange range;
            if (edit->window() != window->window() || edit->isHidden() || edit->isReadOnly())
                continue;
            if (!GetNumberRange(edit, range)) {
                // A field that shows a number is a number field with a range
                // (a job's name may be digits).
                double value = 0.0;
                if (where != QLatin1String("job name") && ReadNumberText(edit->text(), value))
                    Fault(where, edit->objectName().toStdString() + " holds \"" + edit->text().toStdString() +
                                     "\" without a range");
                continue;
            }
            Reveal(edit);
            if (edit->isVisible() && edit->isEnabled())
                WalkField(where, edit, range);
        }
        WalkPresses(where, window);
        // Every text is in the language of the run.
        if (QString::fromLatin1(GetParam().name) == QLatin1String("Chinese")) {
            for (QWidget* w : window->findChildren<QWidget*>()) {
                QString text;
                if (auto* label = qobject_cast<QLabel*>(w))
                    text = label->text();
                else if (auto* button = qobject_cast<QAbstractButton*>(w))
                    text = button->text();
                else if (auto* group = qobject_cast<QGroupBox*>(w))
                    text = group->title();
                if (!w->isHidden() && text.contains(QLatin1String("Compensation")))
                    Fault(where, "\"" + text.toStdString() + "\" in English");
            }
        }
    }

    void WalkModal(const QString& where, CDialogBase& dialog)
    {
        CDialogBase::SetModalAnswerForTesting([&](CDialogBase& shown) {
            shown.show();
            WalkWindow(where, &shown);
            shown.hide();
            return plat::IDCANCEL;
        });
        dialog.DoModal();
        CDialogBase::SetModalAnswerForTesting({});
    }
};

TEST_P(FieldWalk, EveryNumericFieldRefusesWhatItsRangeDoesNotTakeAndPressesLeaveTheFieldsAlone)
{
    plat::E2eProgram program(GetParam().language);
    m_shown = &program.m_prompt.m_prompt.m_shown;
    const QString plate = QStringLiteral(BRENVIK_SOURCE_DIR "/samples/plate.plt");
    const int status = program.Run({QStringLiteral("brenvik"), plate}, [&](COrvelApp& app) {
        plat::E2eCanvas canvas(app);
        ASSERT_TRUE(canvas.Ok());
        CMainFrame* frame = app.MainFrame();

        // The work panel's pages, the optional ones too.
        plat::ForEveryPage(frame, [&](const QString& name, QWidget* page) { WalkWindow(name, page); });

        plat::ForEveryDialog(program, canvas.Ctx(), frame,
                             [&](const QString& name, CDialogBase& dialog) { WalkModal(name, dialog); });
        canvas.Child()->Document()->SetModifiedFlag(false);
    });
    EXPECT_EQ(status, 0);
    // The walk reached the fields it is there for.
    // (The output page's feed and split fields are greyed while their
    // switches are off.)
    EXPECT_GE(m_fields, 85);
    EXPECT_GE(m_presses, 100);
    EXPECT_TRUE(m_faults.empty()) << plat::FaultText(m_faults);
}

INSTANTIATE_TEST_SUITE_P(Languages, FieldWalk,
                         ::testing::Values(WalkCase{plat::kEnglishFile, "English"},
                                           WalkCase{plat::kChineseFile, "Chinese"}));

} // namespace
