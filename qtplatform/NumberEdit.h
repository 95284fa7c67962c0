// Edits for real numbers typed the C way: a dot for the decimal point, an
// optional exponent, no group separators, finite values only. The check of a
// field and every use of its value read the text with the same function
// (ReadNumberEdit), so a value is refused or used exactly as checked. Values are shown in their shortest
// form that reads back exactly.
//
// A number edit may carry the range of values it takes. The dialog base
// checks it when the edit loses the focus and on OK, TakeNumberEdit refuses
// a value outside it, and an edit that shows a value outside it (as read
// from a file) is marked.
#pragma once
#include <QLineEdit>

#include <initializer_list>

// The values a field takes. Without a stated upper end a field still takes
// nothing beyond kNumberCeiling (100 km in millimetres): no length, time or
// count the machine works with comes near it.
struct NumberRange {
    static constexpr double kNumberCeiling = 1e8;

    double low = 0.0;
    double high = kNumberCeiling;
    bool aboveLow = false; // `low` itself is refused
    bool whole = false;
    // Read as the property bar reads a typed number (ReadLeadingNumber).
    bool leading = false;

    static NumberRange Between(double low, double high) { return {low, high, false, false, false}; }
    static NumberRange Percent() { return Between(0.0, 100.0); }
    // Lengths and times: not negative.
    static NumberRange Length(double high = kNumberCeiling) { return Between(0.0, high); }
    // Speeds: above 0 and at most `high` (0 or less: no maximum known).
    // Steps and spacings that must move on: above 0.
    static NumberRange Positive(double high = kNumberCeiling) { return {0.0, high, true, false, false}; }
    static NumberRange Speed(double high = 0.0) { return {0.0, high > 0.0 ? high : kNumberCeiling, true, false, false}; }
    // Counts: whole, from `low` on.
    static NumberRange Count(double low = 1.0, double high = kNumberCeiling) { return {low, high, false, true, false}; }

    NumberRange Leading() const
    {
        NumberRange read = *this;
        read.leading = true;
        return read;
    }

    bool Takes(double value) const;
};

// Attaches a range to an edit (any line edit that holds one number) and
// marks its value at once when the range refuses it.
void SetNumberRange(QLineEdit* edit, const NumberRange& range);
// The same for the dialog's edits named by their control ids.
void SetNumberRanges(QWidget* dialog, std::initializer_list<int> ids, const NumberRange& range);
// The edit's range; false when it has none.
bool GetNumberRange(const QLineEdit* edit, NumberRange& range);

// Whether the edit's text is a number its range takes (true for an edit
// without a range that holds a finite number). Otherwise `message`, when
// given, gets the text telling the operator the field, the value and the
// range.
bool NumberEditTakes(const QLineEdit* edit, QString* message = nullptr);

// Marks an edit whose value its range refuses (red text), and clears the
// mark of one it takes.
void MarkNumberEdit(QLineEdit* edit);
bool IsNumberEditMarked(const QLineEdit* edit);

// The name an edit's field goes by: the text of its label (the buddy label,
// or the label before it in its row), without mnemonics and colon.
QString NumberFieldName(const QLineEdit* edit);

// A line edit for one number; what it holds is read by ReadNumberEdit.
QLineEdit* MakeNumberEdit(int controlId, QWidget* parent);

// The shortest text that reads back as exactly `value`.
QString NumberText(double value);

// A typed number: blanks around it, an optional sign, digits with at most
// one point ("5.", ".5"), an optional exponent ("1e2" is 100). False (value
// untouched) for anything else ("20,000", "0x10", "inf", "1e999").
bool ReadNumberText(const QString& text, double& value);

// Reads the edit's number as its check does: ReadNumberText, or
// ReadLeadingNumber for a range read the property bar's way. False (value
// untouched) when it holds none or one that is not finite.
bool ReadNumberEdit(const QLineEdit* edit, double& value);
// The same, but only a number the edit's range takes (any finite number
// for an edit without a range).
bool ReadTakenNumber(const QLineEdit* edit, double& value);

// The same for a dialog's values: when the edit holds no number, or one its
// range refuses, the operator is told so, the edit takes the focus with its
// text selected and the result is false. A disabled edit is not the
// operator's to set: its number is taken as it stands (marked when its
// range refuses it), as a value read from a file is kept.
bool TakeNumberEdit(QLineEdit* edit, double& value);

// Tells the operator why the edit's value is refused and gives the edit the
// focus, its text selected, on the page of its dialog that shows it.
void RefuseNumberEdit(QLineEdit* edit, const QString& message);
// True while a refusal is told and the focus given back: the fields that
// lose the focus to it then are not checked.
bool RefusingNumberEdit();

// The property bar's rule for a typed number: the first line's first 50
// characters, leading blanks, one optional sign, then digits or a point and
// the longest C-form number there ("12.5 mm" reads 12.5, "12,5" reads 12).
// False when no number starts there or it is not finite.
bool ReadLeadingNumber(const QString& text, double& value);
