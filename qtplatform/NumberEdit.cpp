/*
 * Reads, checks and refuses numbers typed into line edits. ReadNumberText takes only a strict
 * C-form number, while ReadLeadingNumber takes the longest number at the start of the first line.
 * ReadNumberEdit picks one of the two by the range's leading flag, and every check, mark and take
 * goes through it. A range lives in dynamic properties on the edit, so any QLineEdit can carry
 * one, and SetNumberRange hooks textChanged to MarkNumberEdit so the red mark follows every change
 * of text. TakeNumberEdit and RefuseNumberEdit tell the operator, naming the field through
 * NumberFieldName, and a flag reports the refusal while it runs.
 */
#include "NumberEdit.h"

#include "qtplatform/FrameworkText.h"
#include "platform/Prompt.h"
#include "settings/LanguageTable.h"

#include <QAbstractButton>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLocale>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTabWidget>

#include <charconv>
#include <cmath>
#include <string>
#include <utility>

QLineEdit* MakeNumberEdit(int controlId, QWidget* parent)
{
    // No validator: one that drops the keys it does not take turns "1e9"
    // into "19" and "20,000" into "20000" without a word. What the field
    // holds is read by ReadNumberText and refused with a message instead.
    auto* edit = new QLineEdit(parent);
    // The control id as text is what SetNumberRanges looks the edit up by, and it is the last
    // fallback of NumberFieldName.
    edit->setObjectName(QString::number(controlId));
    return edit;
}

QString NumberText(double value)
{
    // 'g' with the shortest precision gives 0.1 as "0.1" and 1e8 as "1e+08", both of which
    // ReadNumberText reads back.
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

// The shape is checked by hand first and only then handed to from_chars. Example: "  -1.5e3 "
// trims to "-1.5e3", the sign is skipped (first = 1), the mantissa has 2 digits and the exponent
// 1, from_chars reads "1.5e3" as 1500, and the result is -1500. "." has no mantissa digit and "1e"
// has no exponent digit, so both are refused.
bool ReadNumberText(const QString& text, double& value)
{
    const QString trimmed = text.trimmed();
    // Only the C form's characters: anything else (a group separator, a
    // letter, a digit of another script) is no number.
    std::string c;
    c.reserve(static_cast<std::size_t>(trimmed.size()));
    for (QChar ch : trimmed) {
        const char16_t u = ch.unicode();
        // Any character outside ASCII refuses the text, so the narrowing to char below cannot
        // change a character.
        if (u >= 0x80)
            return false;
        c.push_back(static_cast<char>(u));
    }
    std::size_t i = 0;
    const std::size_t n = c.size();
    auto digits = [&] {
        const std::size_t from = i;
        while (i < n && c[i] >= '0' && c[i] <= '9')
            ++i;
        return i - from;
    };
    std::size_t first = 0;
    // from_chars does not accept a leading '+', so parsing starts after any sign and a '-' is
    // applied at the end.
    if (i < n && (c[i] == '+' || c[i] == '-'))
        first = ++i;
    std::size_t mantissa = digits();
    if (i < n && c[i] == '.') {
        ++i;
        mantissa += digits();
    }
    if (mantissa == 0)
        return false;
    if (i < n && (c[i] == 'e' || c[i] == 'E')) {
        ++i;
        if (i < n && (c[i] == '+' || c[i] == '-'))
            ++i;
        if (digits() == 0)
            return false;
    }
    // Anything left over, as in "12 mm" or "1.2.3", refuses the whole text.
    if (i != n)
        return false;
    double v = 0.0;
    const auto [rest, ec] = std::from_chars(c.data() + first, c.data() + n, v, std::chars_format::general);
    // An exponent that is too large ("1e999") makes from_chars report out of range, which refuses
    // the text.
    if (ec != std::errc() || rest != c.data() + n || !std::isfinite(v))
        return false;
    value = first != 0 && c[0] == '-' ? -v : v;
    return true;
}

bool ReadNumberEdit(const QLineEdit* edit, double& value)
{
    NumberRange range;
    // Only a range with the leading flag switches to the property bar's reading; an edit without a
    // range is read strictly.
    if (GetNumberRange(edit, range) && range.leading)
        return ReadLeadingNumber(edit->text(), value);
    return ReadNumberText(edit->text(), value);
}

bool ReadTakenNumber(const QLineEdit* edit, double& value)
{
    double read = 0.0;
    NumberRange range;
    // value is written only when the number is read and its range, if any, takes it.
    if (!ReadNumberEdit(edit, read) || (GetNumberRange(edit, range) && !range.Takes(read)))
        return false;
    value = read;
    return true;
}

bool TakeNumberEdit(QLineEdit* edit, double& value)
{
    double read = 0.0;
    NumberRange range;
    const bool ranged = GetNumberRange(edit, range);
    const bool number = ReadNumberEdit(edit, read);
    // An edit without a range, or a disabled one, only has to hold a number: a disabled edit whose
    // range refuses its value still gives that value.
    if (!ranged || !edit->isEnabled()) {
        if (!number) {
            RefuseNumberEdit(edit, FrameworkString(FrameworkText::EnterNumber));
            return false;
        }
        value = read;
        return true;
    }
    QString message;
    // NumberEditTakes fills message with the field's name, its text and the range.
    if (!NumberEditTakes(edit, &message) || !number) {
        RefuseNumberEdit(edit, message);
        return false;
    }
    value = read;
    return true;
}

namespace {
bool g_refusing = false;
}

bool RefusingNumberEdit()
{
    return g_refusing;
}

void RefuseNumberEdit(QLineEdit* edit, const QString& message)
{
    // The flag is restored to its earlier value on leaving, so a refusal nested in another does
    // not clear the outer one.
    struct Refusing {
        bool was = std::exchange(g_refusing, true);
        ~Refusing() { g_refusing = was; }
    } refusing;
    // The edit is marked before the message box, so the red text is already shown while the
    // message is up.
    MarkNumberEdit(edit);
    plat::MessageBox(message.toStdU16String(), std::u16string(), plat::MB_OK | plat::MB_ICONWARNING);
    // Bring the field's page forward: the edit may sit on a tab not shown.
    for (QWidget* at = edit; at != nullptr && !at->isWindow(); at = at->parentWidget()) {
        QWidget* parent = at->parentWidget();
        if (auto* stack = qobject_cast<QStackedWidget*>(parent)) {
            if (auto* tabs = qobject_cast<QTabWidget*>(stack->parentWidget()))
                tabs->setCurrentWidget(at);
            else
                stack->setCurrentWidget(at);
        }
    }
    // The focus is given after the message and the page change, so it lands on an edit that is
    // shown.
    edit->setFocus(Qt::OtherFocusReason);
    edit->selectAll();
}

namespace {

// The names of the edit's dynamic properties; the presence of the flags property is what tells
// that a range was set.
const char* const kRangeMin = "brenvikRangeLow";
const char* const kRangeMax = "brenvikRangeHigh";
const char* const kRangeFlags = "brenvikRangeFlags";
const char* const kMarked = "brenvikMarked";

constexpr char16_t kHints[] = u"phase15:error-hint";
constexpr int kRefusedText = 57;
constexpr int kRefusedWholeText = 58;
constexpr int kFromToText = 59;
constexpr int kAboveToText = 60;

// A text of the error hints, or the built-in English one while the language
// table has none.
QString HintText(int k, const char16_t* english)
{
    // The built-in English text is used when the table's entry is empty or holds the other value
    // tested here.
    const std::u16string& text = LanguageText(RegisteredLanguageTable(), kHints, k);
    return QString::fromStdU16String(text.empty() || text == u"--.." ? std::u16string(english) : text);
}

// An end of a range in plain digits ("100000000", not "1e+08").
QString EndText(double value)
{
    // 'f' with the shortest precision gives 1e8 as "100000000" and 0.5 as "0.5".
    return QString::number(value, 'f', QLocale::FloatingPointShortest);
}

// "&Speed:" gives "Speed", and "Feed && speed" gives "Feed & speed". Trailing ASCII and full-width
// colons are dropped, however many there are.
QString StripLabel(QString text)
{
    text.remove(QRegularExpression(QStringLiteral("&(?!&)")));
    text.replace(QStringLiteral("&&"), QStringLiteral("&"));
    text = text.trimmed();
    while (text.endsWith(QLatin1Char(':')) || text.endsWith(QChar(0xff1a)))
        text.chop(1);
    return text.trimmed();
}

QString LabelText(QLayoutItem* item)
{
    // Items that are neither a label nor a button give an empty text, so the callers go on
    // looking.
    if (item == nullptr)
        return QString();
    if (auto* label = qobject_cast<QLabel*>(item->widget()))
        return StripLabel(label->text());
    // A check box that switches the field on names it too.
    if (auto* box = qobject_cast<QAbstractButton*>(item->widget()))
        return StripLabel(box->text());
    return QString();
}

// The layout that holds `edit` itself, searched from `layout` down.
QLayout* HoldingLayout(QLayout* layout, const QWidget* edit)
{
    // The search goes depth-first through nested layouts only; an edit inside a child widget's own
    // layout is not found this way.
    if (layout == nullptr)
        return nullptr;
    if (layout->indexOf(edit) >= 0)
        return layout;
    for (int i = 0; i < layout->count(); ++i) {
        if (QLayout* inner = HoldingLayout(layout->itemAt(i)->layout(), edit))
            return inner;
    }
    return nullptr;
}

} // namespace

bool NumberRange::Takes(double value) const
{
    // Both ends are inclusive unless aboveLow is set. Example: Positive() refuses 0 and takes
    // 0.001; with whole set, 3.0 is taken and 3.5 refused.
    if (!std::isfinite(value) || value > high || value < low || (aboveLow && value == low))
        return false;
    return !whole || value == std::trunc(value);
}

void SetNumberRange(QLineEdit* edit, const NumberRange& range)
{
    // The connection is made only on the first call, while the flags property is still absent, so
    // setting a range again does not connect twice.
    if (!edit->property(kRangeFlags).isValid())
        QObject::connect(edit, &QLineEdit::textChanged, edit, [edit] { MarkNumberEdit(edit); });
    edit->setProperty(kRangeMin, range.low);
    edit->setProperty(kRangeMax, range.high);
    // Bit 1 is aboveLow, 2 is whole and 4 is leading, decoded the same way by GetNumberRange.
    edit->setProperty(kRangeFlags, (range.aboveLow ? 1 : 0) | (range.whole ? 2 : 0) | (range.leading ? 4 : 0));
    // The text may already hold a value the new range refuses, so it is checked at once.
    MarkNumberEdit(edit);
}

void SetNumberRanges(QWidget* dialog, std::initializer_list<int> ids, const NumberRange& range)
{
    for (int id : ids) {
        if (auto* edit = dialog->findChild<QLineEdit*>(QString::number(id)))
            SetNumberRange(edit, range);
    }
}

bool GetNumberRange(const QLineEdit* edit, NumberRange& range)
{
    const QVariant flags = edit->property(kRangeFlags);
    // No flags property means no range; range is left untouched.
    if (!flags.isValid())
        return false;
    range.low = edit->property(kRangeMin).toDouble();
    range.high = edit->property(kRangeMax).toDouble();
    range.aboveLow = (flags.toInt() & 1) != 0;
    range.whole = (flags.toInt() & 2) != 0;
    range.leading = (flags.toInt() & 4) != 0;
    return true;
}

// The message is built only when asked for. Example: Count(1, 10) on an edit labelled "Copies"
// holding "2.5" gives: Copies: "2.5" is refused. Enter a whole number from 1 to 10.
bool NumberEditTakes(const QLineEdit* edit, QString* message)
{
    NumberRange range;
    const bool ranged = GetNumberRange(edit, range);
    double value = 0.0;
    if (ReadNumberEdit(edit, value) && (!ranged || range.Takes(value)))
        return true;
    if (message != nullptr) {
        if (!ranged) {
            *message = FrameworkString(FrameworkText::EnterNumber);
            return false;
        }
        const QString span = range.aboveLow ? HintText(kAboveToText, u"above %1 and at most %2")
                                            : HintText(kFromToText, u"from %1 to %2");
        const QString refused = range.whole ? HintText(kRefusedWholeText, u"%1: \"%2\" is refused. Enter a whole number %3.")
                                            : HintText(kRefusedText, u"%1: \"%2\" is refused. Enter a number %3.");
        *message = refused.arg(NumberFieldName(edit), edit->text(), span.arg(EndText(range.low), EndText(range.high)));
    }
    return false;
}

void MarkNumberEdit(QLineEdit* edit)
{
    const bool marked = !NumberEditTakes(edit);
    // The mark is kept in a property, so the palette is changed only when the state turns.
    if (edit->property(kMarked).toBool() == marked)
        return;
    edit->setProperty(kMarked, marked);
    if (!marked) {
        // Back to the palette the edit inherits.
        edit->setPalette(QPalette());
        return;
    }
    // Red text while active; a disabled field keeps its grey.
    QPalette palette = edit->palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
        palette.setColor(group, QPalette::Text, QColor(255, 0, 0));
    edit->setPalette(palette);
}

bool IsNumberEditMarked(const QLineEdit* edit)
{
    return edit->property(kMarked).toBool();
}

// Looks in order for a buddy label among the parent's direct children; then, by the edit's layout,
// the nearest labelled cell to its left or the heading above it in a grid, the form's label, or
// the nearest labelled item before it in any other layout; then the accessible name; and last the
// object name, the control id.
QString NumberFieldName(const QLineEdit* edit)
{
    const QWidget* parent = edit->parentWidget();
    if (parent != nullptr) {
        for (const QLabel* label : parent->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
            if (label->buddy() == edit && !StripLabel(label->text()).isEmpty())
                return StripLabel(label->text());
        }
        QLayout* layout = HoldingLayout(parent->layout(), edit);
        if (auto* grid = qobject_cast<QGridLayout*>(layout)) {
            int row = 0, column = 0, rows = 0, columns = 0;
            grid->getItemPosition(grid->indexOf(edit), &row, &column, &rows, &columns);
            // The nearest non-empty label to the left wins over one farther away.
            for (int c = column - 1; c >= 0; --c) {
                const QString text = LabelText(grid->itemAtPosition(row, c));
                if (!text.isEmpty())
                    return text;
            }
            // A table of fields: the heading of its column.
            for (int r = row - 1; r >= 0; --r) {
                const QString text = LabelText(grid->itemAtPosition(r, column));
                if (!text.isEmpty())
                    return text;
            }
        } else if (auto* form = qobject_cast<QFormLayout*>(layout)) {
            if (auto* label = qobject_cast<QLabel*>(form->labelForField(const_cast<QLineEdit*>(edit))))
                return StripLabel(label->text());
        } else if (layout != nullptr) {
            for (int i = layout->indexOf(edit) - 1; i >= 0; --i) {
                const QString text = LabelText(layout->itemAt(i));
                if (!text.isEmpty())
                    return text;
            }
        }
    }
    if (!edit->accessibleName().isEmpty())
        return edit->accessibleName();
    return edit->objectName();
}

// Only the first line, cut to 50 characters, is read. Examples: "  -12.5 mm" gives -12.5, "12,5"
// gives 12, "1e" gives 1; "+-3", "." and "abc" are refused.
bool ReadLeadingNumber(const QString& text, double& value)
{
    const std::string line = text.section(QLatin1Char('\n'), 0, 0).left(50).toStdString();
    const char* p = line.data();
    const char* end = p + line.size();
    while (p < end && (*p == ' ' || *p == '\t'))
        ++p;
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }
    // Digits or a point must follow: no second sign, no "inf" or "nan".
    if (p == end || !((*p >= '0' && *p <= '9') || *p == '.'))
        return false;
    double v = 0.0;
    const auto [rest, ec] = std::from_chars(p, end, v, std::chars_format::general);
    (void)rest;
    if (ec != std::errc() || !std::isfinite(v))
        return false;
    value = negative ? -v : v;
    return true;
}
