// Ranges of number edits as the dialog base checks them: the ends of each
// kind of range, the message that names the field, the value and the range,
// the check when an edit loses the focus and on OK, the mark of a value
// shown from a file, and a press that gives no control the focus.
#include "qtplatform/DialogBase.h"
#include "qtplatform/NumberEdit.h"
#include "platform/Prompt.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

TEST(NumberRange, EachKindTakesItsEndsAndNothingPast)
{
    // Percent is closed at both ends with no tolerance: -0.001 and 100.001 are refused, and NaN
    // and infinity are refused along with finite values past the ends.
    const NumberRange percent = NumberRange::Percent();
    EXPECT_TRUE(percent.Takes(0.0));
    EXPECT_TRUE(percent.Takes(100.0));
    EXPECT_FALSE(percent.Takes(-0.001));
    EXPECT_FALSE(percent.Takes(100.001));
    EXPECT_FALSE(percent.Takes(std::nan("")));
    EXPECT_FALSE(percent.Takes(std::numeric_limits<double>::infinity()));

    // A speed is above 0; without a machine's maximum it stops at 100 km.
    const NumberRange speed = NumberRange::Speed(2000.0);
    // Speed is open at 0 but closed at its maximum, so a zero speed is refused while exactly 2000
    // is taken.
    EXPECT_FALSE(speed.Takes(0.0));
    EXPECT_TRUE(speed.Takes(0.001));
    EXPECT_TRUE(speed.Takes(2000.0));
    EXPECT_FALSE(speed.Takes(2000.001));
    EXPECT_TRUE(NumberRange::Speed().Takes(1e8));
    EXPECT_FALSE(NumberRange::Speed().Takes(1e9));
    EXPECT_FALSE(NumberRange::Speed(-5.0).Takes(1e9)) << "no maximum known is not a maximum of -5";

    const NumberRange count = NumberRange::Count();
    // Count takes whole numbers only, starting at 1: 1.5 lies between the ends yet is refused.
    EXPECT_FALSE(count.Takes(0.0));
    EXPECT_TRUE(count.Takes(1.0));
    EXPECT_FALSE(count.Takes(1.5));
    // Length refuses any negative, however small.
    EXPECT_FALSE(NumberRange::Length().Takes(-1e-9));
}

// A dialog like the layer parameters: a speed, a power switched off, a
// label, OK and Cancel.
class SpeedDialog : public CDialogBase {
public:
    // Each row puts a label in column 0 and an edit in column 1. The refusal messages below name
    // the speed and power edits by the text of the label beside each, with the '&' and the
    // trailing colon left out.
    SpeedDialog() : CDialogBase(100, u"none")
    {
        auto* grid = new QGridLayout(this);
        label = new QLabel(QStringLiteral("Speed (mm/s)"), this);
        grid->addWidget(label, 0, 0);
        // SetNumberRange attaches the range that every later check of this edit uses: on focus
        // loss, on OK, and in TakeNumberEdit and ReadTakenNumber.
        speed = MakeNumberEdit(1040, this);
        SetNumberRange(speed, NumberRange::Speed(2000.0));
        grid->addWidget(speed, 0, 1);
        grid->addWidget(new QLabel(QStringLiteral("&Power 1 (%):"), this), 1, 0);
        power = MakeNumberEdit(1044, this);
        SetNumberRange(power, NumberRange::Percent());
        grid->addWidget(power, 1, 1);
        off = MakeNumberEdit(1046, this);
        SetNumberRange(off, NumberRange::Percent());
        // Disabled so the tests can show that a disabled edit never takes the focus from a press
        // and is not checked on OK.
        off->setEnabled(false);
        grid->addWidget(off, 2, 1);
        ok = new QPushButton(QStringLiteral("OK"), this);
        cancel = new QPushButton(QStringLiteral("Cancel"), this);
        grid->addWidget(ok, 3, 0);
        grid->addWidget(cancel, 3, 1);
        connect(ok, &QPushButton::clicked, this, &QDialog::accept);
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
        // The texts are set after the ranges and all lie within them, so no edit starts marked. A
        // value out of range would be marked as soon as SetNumberRange saw it, as
        // AValueShownFromAFileIsMarkedUntilItIsWithinRange shows.
        speed->setText(QStringLiteral("100"));
        power->setText(QStringLiteral("50"));
        off->setText(QStringLiteral("7"));
    }

    // Focus changes and the focus-out check need an active window, so tests wait here before they
    // press or type.
    void ShowActive()
    {
        show();
        activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(this));
    }

    // Each widget was created with the dialog as parent, so Qt deletes them with it; the tests
    // reach them through these pointers.
    QLabel* label;
    QLineEdit* speed;
    QLineEdit* power;
    QLineEdit* off;
    QPushButton* ok;
    QPushButton* cancel;
};

// Installs a RecordingPrompt for each test so every refusal message can be counted and read from
// m_shown; TearDown unregisters it before the fixture, and the prompt with it, is destroyed.
class FieldCheck : public ::testing::Test {
protected:
    void SetUp() override { plat::SetPrompt(&m_prompt); }
    void TearDown() override { plat::SetPrompt(nullptr); }
    plat::RecordingPrompt m_prompt;
};

// Each pass first puts the focus back on speed, then presses the disabled edit, the label or the
// bare dialog. None of them may take the focus, so the key 9 that follows must reach no edit and
// all three texts stay as they were.
TEST_F(FieldCheck, APressOnADisabledFieldOrALabelLeavesTheNextKeyToNoField)
{
    SpeedDialog dialog;
    dialog.ShowActive();
    dialog.speed->setFocus();
    dialog.speed->selectAll();
    QTest::keyClicks(dialog.speed, QStringLiteral("250"));
    ASSERT_EQ(dialog.speed->text(), QStringLiteral("250"));
    for (QWidget* pressed : {static_cast<QWidget*>(dialog.off), static_cast<QWidget*>(dialog.label),
                             static_cast<QWidget*>(&dialog)}) {
        dialog.speed->setFocus();
        QTest::mouseClick(pressed, Qt::LeftButton, {}, QPoint(2, 2));
        QCoreApplication::processEvents();
        // When no widget holds the focus, the key is sent to the dialog itself so keyClick still
        // has a receiver.
        QWidget* target = QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : &dialog;
        EXPECT_FALSE(target == dialog.speed || target == dialog.power || target == dialog.off);
        QTest::keyClick(target, Qt::Key_9);
    }
    EXPECT_EQ(dialog.speed->text(), QStringLiteral("250"));
    EXPECT_EQ(dialog.power->text(), QStringLiteral("50"));
    EXPECT_EQ(dialog.off->text(), QStringLiteral("7"));
    EXPECT_TRUE(m_prompt.m_shown.empty()) << "250 mm/s is within the range";

    // A press on another field still gives it the focus.
    QTest::mouseClick(dialog.power, Qt::LeftButton);
    // A press on an enabled edit does take the focus, and speed lets it go because 250 passes its
    // check.
    EXPECT_EQ(QApplication::focusWidget(), dialog.power);
}

// 2509 exceeds the 2000 maximum. When the press on power takes the focus, the check records one
// message, gives the focus back to speed with its whole text selected so the next keys replace it,
// and marks the edit.
TEST_F(FieldCheck, AFieldLosingTheFocusRefusesAValueOutsideItsRangeAndTakesTheFocusBack)
{
    SpeedDialog dialog;
    dialog.ShowActive();
    dialog.speed->setFocus();
    // setText is enough: the check reads whatever text the edit holds when it loses the focus,
    // however that text was entered.
    dialog.speed->setText(QStringLiteral("2509"));
    QTest::mouseClick(dialog.power, Qt::LeftButton);
    QCoreApplication::processEvents();
    ASSERT_EQ(m_prompt.m_shown.size(), 1u);
    EXPECT_EQ(m_prompt.m_shown[0].text, u"Speed (mm/s): \"2509\" is refused. Enter a number above 0 and at most 2000.");
    EXPECT_EQ(QApplication::focusWidget(), dialog.speed);
    EXPECT_EQ(dialog.speed->selectedText(), QStringLiteral("2509"));
    EXPECT_TRUE(IsNumberEditMarked(dialog.speed));

    // The label's mnemonic and colon are left out of the name; an empty
    // field is refused too.
    dialog.power->setFocus();
    // An empty text is not a number, so the message quotes it as "" in the value's place.
    dialog.power->setText(QString());
    // Moving the focus with setFocus runs the same check as a mouse press, and power gets the
    // focus back.
    dialog.speed->setFocus();
    QCoreApplication::processEvents();
    ASSERT_EQ(m_prompt.m_shown.size(), 2u);
    EXPECT_EQ(m_prompt.m_shown[1].text, u"Power 1 (%): \"\" is refused. Enter a number from 0 to 100.");
    EXPECT_EQ(QApplication::focusWidget(), dialog.power);

    // Cancel closes whatever a field holds, without a word.
    QTest::mouseClick(dialog.cancel, Qt::LeftButton);
    QCoreApplication::processEvents();
    // The check is skipped on Cancel: power still holds its empty text, yet the dialog closes as
    // Rejected and no third message is recorded.
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(m_prompt.m_shown.size(), 2u);
}

// Switching tabs counts as a focus loss. A click on the second tab while count holds 2.5, which is
// not whole, records one message, keeps the first tab current and returns the focus to count.
TEST_F(FieldCheck, AFieldLeftForAnotherTabIsRefusedOnItsOwnTabAgain)
{
    CDialogBase dialog(101, u"none");
    auto* tabs = new QTabWidget(&dialog);
    auto* first = new QWidget;
    auto* grid = new QGridLayout(first);
    grid->addWidget(new QLabel(QStringLiteral("Count")), 0, 0);
    // The edit lives on the first page, so refusing its value means the switch to the second page
    // must not stay done.
    QLineEdit* count = MakeNumberEdit(1113, first);
    SetNumberRange(count, NumberRange::Count());
    grid->addWidget(count, 0, 1);
    tabs->addTab(first, QStringLiteral("One"));
    tabs->addTab(new QWidget, QStringLiteral("Two"));
    auto* layout = new QGridLayout(&dialog);
    layout->addWidget(tabs, 0, 0);
    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    count->setFocus();
    count->setText(QStringLiteral("2.5"));
    QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(1).center());
    QCoreApplication::processEvents();
    ASSERT_EQ(m_prompt.m_shown.size(), 1u);
    // Count's upper end, 100000000, appears in the message, and "whole" marks a whole-number
    // range.
    EXPECT_EQ(m_prompt.m_shown[0].text, u"Count: \"2.5\" is refused. Enter a whole number from 1 to 100000000.");
    EXPECT_EQ(tabs->currentIndex(), 0);
    EXPECT_EQ(QApplication::focusWidget(), count);
}

// Both speed and power hold values out of range. OK refuses one field per press, speed first, and
// keeps the dialog open with the focus on the refused field.
TEST_F(FieldCheck, OkRefusesTheFirstValueOutsideItsRangeAndKeepsAValueWithinItAsTyped)
{
    SpeedDialog dialog;
    dialog.ShowActive();
    dialog.power->setText(QStringLiteral("5018"));
    // 1e9 is a valid number text (see NumberText below) but lies past the 2000 maximum, so it is
    // refused for its value, not its form.
    dialog.speed->setText(QStringLiteral("1e9"));
    dialog.ok->click();
    QCoreApplication::processEvents();
    EXPECT_TRUE(dialog.isVisible());
    ASSERT_EQ(m_prompt.m_shown.size(), 1u);
    EXPECT_EQ(m_prompt.m_shown[0].text, u"Speed (mm/s): \"1e9\" is refused. Enter a number above 0 and at most 2000.");
    EXPECT_EQ(QApplication::focusWidget(), dialog.speed);

    // 1999.995 lies within the range, so the second OK moves on to power and refuses its 5018.
    dialog.speed->setText(QStringLiteral("1999.995"));
    dialog.ok->click();
    QCoreApplication::processEvents();
    EXPECT_TRUE(dialog.isVisible());
    ASSERT_EQ(m_prompt.m_shown.size(), 2u);
    EXPECT_EQ(m_prompt.m_shown[1].text, u"Power 1 (%): \"5018\" is refused. Enter a number from 0 to 100.");

    // The disabled field is not the operator's: its value is not checked.
    dialog.off->setText(QStringLiteral("-1"));
    // With power in range as well, OK accepts, and both texts stay exactly as typed: 1999.995 and
    // 33.333 are not rounded.
    dialog.power->setText(QStringLiteral("33.333"));
    dialog.ok->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.speed->text(), QStringLiteral("1999.995"));
    EXPECT_EQ(dialog.power->text(), QStringLiteral("33.333"));
    EXPECT_EQ(m_prompt.m_shown.size(), 2u);
}

// SetNumberRange judges the text already present. 150 is past Percent's end of 100, so the edit is
// marked and its text drawn in (255, 0, 0). A later setText with a value in range clears both the
// mark and the colour.
TEST_F(FieldCheck, AValueShownFromAFileIsMarkedUntilItIsWithinRange)
{
    QLineEdit edit;
    edit.setText(QStringLiteral("150"));
    SetNumberRange(&edit, NumberRange::Percent());
    EXPECT_TRUE(IsNumberEditMarked(&edit));
    EXPECT_EQ(edit.text(), QStringLiteral("150")) << "shown as it is, not changed";
    EXPECT_EQ(edit.palette().color(QPalette::Active, QPalette::Text), QColor(255, 0, 0));
    edit.setText(QStringLiteral("15"));
    EXPECT_FALSE(IsNumberEditMarked(&edit));
    EXPECT_NE(edit.palette().color(QPalette::Active, QPalette::Text), QColor(255, 0, 0));

    // TakeNumberEdit refuses it as the dialog's check does.
    edit.setText(QStringLiteral("100.5"));
    // value starts at 7.0 to show that a refused TakeNumberEdit leaves its output untouched; 100.5
    // is refused for lying just past the end.
    double value = 7.0;
    EXPECT_FALSE(TakeNumberEdit(&edit, value));
    EXPECT_EQ(value, 7.0);
    edit.setText(QStringLiteral("99.5"));
    EXPECT_TRUE(TakeNumberEdit(&edit, value));
    EXPECT_EQ(value, 99.5);

    // A disabled field cannot be put right: its value is kept as it stands.
    edit.setText(QStringLiteral("150"));
    // Once disabled, the edit is taken as it stands: TakeNumberEdit returns true with 150 although
    // it is out of range, and the mark remains.
    edit.setEnabled(false);
    EXPECT_TRUE(TakeNumberEdit(&edit, value));
    EXPECT_EQ(value, 150.0);
    EXPECT_TRUE(IsNumberEditMarked(&edit));
}

} // namespace

// The one reading of a typed number, for a field's check and its use alike.
TEST(NumberText, OnlyTheCFormIsANumberAndItReadsWhole)
{
    // Accepted forms: whitespace around the number, a leading + or -, a dot with digits on one
    // side only, and an exponent marked by e or E.
    const std::pair<const char*, double> numbers[] = {{"12", 12.0},   {" 12 ", 12.0}, {"-3.5", -3.5}, {"+.5", 0.5},
                                                      {"5.", 5.0},    {"1e2", 100.0}, {"1E-2", 0.01}, {"90.0", 90.0},
                                                      {"1e9", 1e9},   {"\t7\n", 7.0}};
    for (const auto& [text, expected] : numbers) {
        double value = -1.0;
        EXPECT_TRUE(ReadNumberText(QString::fromLatin1(text), value)) << text;
        EXPECT_EQ(value, expected) << text;
    }
    // Refused: empty or blank text, comma separators, hex, an exponent missing its digits or its
    // mantissa, a lone sign or dot, doubled signs, inf and nan, 1e999 (which overflows a double),
    // and trailing or inner text. In each case value keeps its -1.
    for (const char* text : {"", " ", "20,000", "1,000", ",5", "0x10", "1e", "e2", ".", "-", "+-1", "--1", "inf",
                             "nan", "1e999", "12abc", "1 2", "1.2.3"}) {
        double value = -1.0;
        EXPECT_FALSE(ReadNumberText(QString::fromLatin1(text), value)) << text;
        EXPECT_EQ(value, -1.0) << text;
    }
    double value = -1.0;
    EXPECT_FALSE(ReadNumberText(QStringLiteral("\uFF11\uFF12"), value)) << "digits of another script";

    // A whole-number field takes "90.0" and "1e2" as 90 and 100.
    QLineEdit edit;
    // Count(1.0, 360.0) gives a whole-number range with both ends set. ReadTakenNumber both reads
    // the edit's text and checks it against that range.
    SetNumberRange(&edit, NumberRange::Count(1.0, 360.0));
    // A text is judged whole by its value, not by its form, so 90.0 and 1e2 pass as 90 and 100.
    for (const auto& [text, expected] : {std::pair{"90.0", 90.0}, std::pair{"1e2", 100.0}}) {
        edit.setText(QString::fromLatin1(text));
        EXPECT_TRUE(ReadTakenNumber(&edit, value)) << text;
        EXPECT_EQ(value, expected) << text;
    }
    // 2.5 fails for not being whole, 1e3 for being 1000 > 360, and 1,0 for not being a number;
    // each failure also marks the edit.
    for (const char* text : {"2.5", "1e3", "1,0"}) {
        edit.setText(QString::fromLatin1(text));
        EXPECT_FALSE(ReadTakenNumber(&edit, value)) << text;
        EXPECT_TRUE(IsNumberEditMarked(&edit)) << text;
    }
}
