/*
 * Path optimisation dialog: a path mode chosen from six radios, a start corner, a joint point, a
 * line spacing, layer and inside-out flags, and closing-compensation and dislocation settings.
 * Widgets carry numeric object names and are found again through Edit, List, Check and Radio.
 * ApplyLayout ticks the radio of m_nPathMode and enables the controls that mode uses. OnOK reads
 * the widgets into the members, and StoreValues copies the members into the software settings and
 * the machine's tech block. OnPreview stores the dialog's values for the length of a preview, then
 * puts the previous settings back.
 */
#include "PathOptDlg.h"
#include "qtplatform/NumberEdit.h"
#include "PathPreviewDlg.h"
#include "model/DocContext.h"

#include "XPButton.h"
#include "platform/NumText.h"
#include "settings/LanguageTable.h"
#include "settings/MachineNode.h"
#include "settings/MachineTech.h"
#include "settings/SoftwareSettings.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStyle>

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>

namespace {

constexpr char16_t kSection[] = u"phase11:edit-right-menu";

// One radio: its object id, the path mode it selects, its section entry and its fallback caption.
struct ModeRadio {
    int id;
    std::uint8_t mode;
    int entry;
    const char* text;
};
// Listed in layout order, not mode order; the radios fill two columns, row by row.
constexpr ModeRadio kModes[] = {
    {CPathOptDlg::IDC_FAST, 0, 23, "Fast Path"},
    {CPathOptDlg::IDC_H_TWO_WAY, 1, 24, "Horizontal, Both Ways"},
    {CPathOptDlg::IDC_ORDER, 2, 40, "Drawing Order"},
    {CPathOptDlg::IDC_H_ONE_WAY, 3, 16, "Horizontal, One Way"},
    {CPathOptDlg::IDC_V_ONE_WAY, 4, 56, "Vertical, One Way"},
    {CPathOptDlg::IDC_V_TWO_WAY, 5, 57, "Vertical, Both Ways"},
};
// Section entries and fallback texts per item; index i of each array is list item i.
constexpr int kCornerEntries[] = {45, 46, 47, 48};
constexpr const char* kCornerTexts[] = {"Top Left", "Top Right", "Bottom Left", "Bottom Right"};
constexpr int kJointEntries[] = {20, 21, 22};
constexpr const char* kJointTexts[] = {"Nearest Start", "Smooth Start", "The Object's Own Start"};

// The dropped list as wide as its widest item, its edges and a scroll bar.
void SetDroppedWidth(QComboBox* list)
{
    // Example: a widest item of 120 px, a frame of 1 and a scroll bar of 16 give 138 px for the
    // dropped list; the closed box keeps its own width.
    const QFontMetrics metrics(list->view()->font());
    int widest = 0;
    for (int i = 0; i < list->count(); ++i)
        widest = std::max(widest, metrics.horizontalAdvance(list->itemText(i)));
    const QStyle* style = list->style();
    const int edge = style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, list);
    const int scrollBar = style->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list);
    list->view()->setMinimumWidth(widest + 2 * edge + scrollBar);
}

} // namespace

CPathOptDlg::CPathOptDlg(QWidget* parent) : CDialogBase(IDD, kSection, parent)
{
    setWindowTitle(QStringLiteral("Path Options"));
    // Gives a widget its numeric object name and returns it, so creation and naming fit in one
    // expression.
    auto named = [](QWidget* w, int id) {
        w->setObjectName(QString::number(id));
        return w;
    };
    auto* grid = new QGridLayout(this);

    auto* modes = static_cast<QGroupBox*>(named(new QGroupBox(QStringLiteral("Path Options"), this), 1395));
    auto* m = new QGridLayout(modes);
    int row = 0;
    for (const ModeRadio& r : kModes) {
        auto* radio = static_cast<QRadioButton*>(named(new QRadioButton(QString::fromLatin1(r.text), modes), r.id));
        // Not auto-exclusive: ApplyLayout ticks exactly the radio of m_nPathMode.
        radio->setAutoExclusive(false);
        // row / 2 and row % 2 put two radios on each grid row.
        m->addWidget(radio, row / 2, row % 2);
        ++row;
        const std::uint8_t mode = r.mode;
        connect(radio, &QRadioButton::clicked, this, [this, mode] { OnMode(mode); });
    }
    grid->addWidget(modes, 0, 0, 1, 2);

    auto* corner = static_cast<QGroupBox*>(named(new QGroupBox(QStringLiteral("Start Corner"), this), 1391));
    auto* c = new QVBoxLayout(corner);
    auto* corners = static_cast<QComboBox*>(named(new QComboBox(corner), IDC_START_CORNER));
    for (const char* t : kCornerTexts)
        corners->addItem(QString::fromLatin1(t));
    c->addWidget(corners);
    grid->addWidget(corner, 1, 0);

    auto* joint = static_cast<QGroupBox*>(named(new QGroupBox(QStringLiteral("Joint Point"), this), 1393));
    auto* j = new QVBoxLayout(joint);
    auto* joints = static_cast<QComboBox*>(named(new QComboBox(joint), IDC_JOINT_POINT));
    for (const char* t : kJointTexts)
        joints->addItem(QString::fromLatin1(t));
    j->addWidget(joints);
    grid->addWidget(joint, 1, 1);

    grid->addWidget(named(new QLabel(QStringLiteral("Line Spacing (mm)"), this), 1402), 2, 0);
    grid->addWidget(named(new QLineEdit(this), IDC_LINE_SPACING), 2, 1);
    auto check = [&](int id, const char* text, int r, int col) {
        auto* box = static_cast<QCheckBox*>(named(new QCheckBox(QString::fromLatin1(text), this), id));
        grid->addWidget(box, r, col);
        return box;
    };
    check(IDC_BY_LAYER, "Optimise by Layer", 3, 0);
    check(IDC_IN_OUT, "Inside to Outside", 3, 1);
    check(IDC_CLOSE_USE, "Closing Compensation (mm)", 4, 0);
    grid->addWidget(named(new QLineEdit(this), IDC_CLOSE_REPAY), 4, 1);
    check(IDC_DISLOC_USE, "Dislocation Handling", 5, 0);

    auto* ok = new CXPButton(QStringLiteral("OK"), this);
    // OK and Cancel are named "1" and "2", the names OnInitDialog uses for their texts.
    ok->setObjectName(QStringLiteral("1"));
    ok->setDefault(true);
    auto* cancel = new CXPButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("2"));
    m_preview = new CXPButton(QStringLiteral("Preview"), this);
    m_preview->setObjectName(QString::number(IDC_PREVIEW));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_preview);
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    grid->addLayout(buttons, 6, 0, 1, 2);
    grid->setSizeConstraint(QLayout::SetFixedSize);

    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_preview, &QPushButton::clicked, this, [this] { OnPreview(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // The lists update their members at once, with −1 (no item) clamped to 0.
    connect(corners, &QComboBox::activated, this,
            [this](int i) { m_nStartCorner = static_cast<std::uint8_t>(std::max(i, 0)); });
    connect(joints, &QComboBox::activated, this,
            [this](int i) { m_nJointPoint = static_cast<std::uint8_t>(std::max(i, 0)); });
    connect(Check(IDC_BY_LAYER), &QCheckBox::clicked, this, [this](bool on) { m_bByLayer = on ? 1 : 0; });
    connect(Check(IDC_IN_OUT), &QCheckBox::clicked, this, [this](bool on) { m_bInOut = on ? 1 : 0; });
    connect(Check(IDC_CLOSE_USE), &QCheckBox::clicked, this, [this](bool on) {
        m_bCloseUse = on ? 1 : 0;
        // The compensation edit is usable only while its box is ticked.
        Edit(IDC_CLOSE_REPAY)->setEnabled(on);
    });
    connect(Check(IDC_DISLOC_USE), &QCheckBox::clicked, this, [this](bool on) { m_bDislocUse = on ? 1 : 0; });
    // Line spacing may not go below kMinLineSpacing; closing compensation is a length.
    SetNumberRange(Edit(IDC_LINE_SPACING), NumberRange::Between(kMinLineSpacing, NumberRange::kNumberCeiling));
    SetNumberRange(Edit(IDC_CLOSE_REPAY), NumberRange::Length());
    // Each edit updates its member on every keystroke through Normalise, which reformats the text
    // when needed.
    connect(Edit(IDC_LINE_SPACING), &QLineEdit::textEdited, this,
            [this] { Normalise(Edit(IDC_LINE_SPACING), kMinLineSpacing, m_dLineSpacing); });
    connect(Edit(IDC_CLOSE_REPAY), &QLineEdit::textEdited, this,
            [this] { Normalise(Edit(IDC_CLOSE_REPAY), 0.0, m_dCloseRepay); });
}

QLineEdit* CPathOptDlg::Edit(int id) const
{
    return findChild<QLineEdit*>(QString::number(id));
}

QComboBox* CPathOptDlg::List(int id) const
{
    return findChild<QComboBox*>(QString::number(id));
}

QCheckBox* CPathOptDlg::Check(int id) const
{
    return findChild<QCheckBox*>(QString::number(id));
}

QRadioButton* CPathOptDlg::Radio(int id) const
{
    return findChild<QRadioButton*>(QString::number(id));
}

void CPathOptDlg::OnInitDialog()
{
    // Only the section itself gives texts: without it the lookup would fall
    // back on the table's first strings, which belong to other windows.
    if (FindLanguageSection(RegisteredLanguageTable(), kSection) >= 0) {
        SetTitleFromSection(17);
        // The mode group box shares entry 17 with the window title.
        SetTextFromSection(findChild<QWidget*>(QStringLiteral("1395")), 17);
        SetTextFromSection(findChild<QWidget*>(QStringLiteral("1391")), 27);
        SetTextFromSection(findChild<QWidget*>(QStringLiteral("1393")), 25);
        for (const ModeRadio& r : kModes)
            SetTextFromSection(Radio(r.id), r.entry);
        SetTextFromSection(Check(IDC_BY_LAYER), 18);
        SetTextFromSection(Check(IDC_IN_OUT), 19);
        SetTextFromSection(Check(IDC_CLOSE_USE), 41);
        SetTextFromSection(Check(IDC_DISLOC_USE), 37);
        SetTextFromSection(findChild<QWidget*>(QStringLiteral("1402")), 26);
        SetTextFromSection(findChild<QWidget*>(QStringLiteral("1")), 28);
        SetTextFromSection(findChild<QWidget*>(QStringLiteral("2")), 29);
        SetTextFromSection(m_preview, 54);
        // Replaces an item's text only when the section has a non-empty entry for it; otherwise
        // the fallback stays.
        auto fill = [&](QComboBox* list, const int* entries, int n) {
            for (int i = 0; i < n; ++i) {
                const std::u16string text = SectionText(entries[i]);
                if (!text.empty())
                    list->setItemText(i, QString::fromStdU16String(text));
            }
        };
        fill(List(IDC_START_CORNER), kCornerEntries, 4);
        fill(List(IDC_JOINT_POINT), kJointEntries, 3);
    }
    SetDroppedWidth(List(IDC_START_CORNER));
    SetDroppedWidth(List(IDC_JOINT_POINT));

    // A stored mode outside 0 to 5 falls back to the fast path.
    if (m_nPathMode > 5)
        m_nPathMode = MODE_FAST;
    ApplyLayout();
    // The indices are clamped to the last item: a corner above 3 selects 3, and a joint above 2
    // selects 2.
    List(IDC_START_CORNER)->setCurrentIndex(std::min<int>(m_nStartCorner, 3));
    List(IDC_JOINT_POINT)->setCurrentIndex(std::min<int>(m_nJointPoint, 2));
    // Shown with two decimals, the same form Normalise produces.
    Edit(IDC_LINE_SPACING)->setText(QString::fromStdString(plat::FormatFixed(m_dLineSpacing, 2)));
    Edit(IDC_CLOSE_REPAY)->setText(QString::fromStdString(plat::FormatFixed(m_dCloseRepay, 2)));
    Check(IDC_BY_LAYER)->setChecked(m_bByLayer != 0);
    Check(IDC_IN_OUT)->setChecked(m_bInOut != 0);
    Check(IDC_CLOSE_USE)->setChecked(m_bCloseUse != 0);
    Check(IDC_DISLOC_USE)->setChecked(m_bDislocUse != 0);
    // Matches the edit's state to the box, since setChecked does not emit clicked.
    Edit(IDC_CLOSE_REPAY)->setEnabled(m_bCloseUse != 0);
}

void CPathOptDlg::OnMode(std::uint8_t mode)
{
    m_nPathMode = mode;
    ApplyLayout();
}

void CPathOptDlg::ApplyLayout()
{
    // Ticks only the radio whose mode matches; with auto-exclusion off, this is where the others
    // are cleared.
    for (const ModeRadio& r : kModes)
        Radio(r.id)->setChecked(r.mode == m_nPathMode);
    // Fast path enables the joint point, by-layer and inside-out controls, and drawing order
    // disables the start corner. Line spacing is enabled in the four line modes, those that are
    // neither fast nor drawing order.
    const bool fast = m_nPathMode == MODE_FAST;
    const bool order = m_nPathMode == MODE_DRAWING_ORDER;
    List(IDC_START_CORNER)->setEnabled(!order);
    List(IDC_JOINT_POINT)->setEnabled(fast);
    Check(IDC_BY_LAYER)->setEnabled(fast);
    Check(IDC_IN_OUT)->setEnabled(fast);
    Edit(IDC_LINE_SPACING)->setEnabled(!fast && !order);
}

bool CPathOptDlg::TwoDecimals(const QString& text, double minimum, double& value)
{
    // The number of the text, read as the field's check reads it. Digits
    // beyond the second decimal are dropped from the text itself, so that a
    // value typed with two decimals is read exactly as typed (1.15 stays
    // 1.15).
    QString typed = text.trimmed();
    // With an exponent the text cannot be cut at the dot, so the read value is truncated instead:
    // "1.159e0" reads 1.159 and becomes trunc(115.9) × 0.01 = 1.15.
    const bool exponent = typed.contains(QLatin1Char('e'), Qt::CaseInsensitive);
    if (!exponent) {
        const qsizetype dot = typed.indexOf(QLatin1Char('.'));
        // Example: "1.159" is cut to "1.15", while "2.5" is left as it is.
        if (dot >= 0 && typed.size() > dot + 3)
            typed.truncate(dot + 3);
    }
    double read = 0.0;
    if (!ReadNumberText(typed, read))
        return false;
    if (exponent)
        read = std::trunc(read * 100.0) * 0.01;
    // Raised to the minimum only after reading: a text below the minimum still succeeds and gives
    // the minimum.
    value = std::max(read, minimum);
    return true;
}

void CPathOptDlg::Normalise(QLineEdit* edit, double minimum, double& member)
{
    const QString text = edit->text();
    // A text on the way to a number ("1e", "-") stays as typed and changes
    // nothing; one that ends so is refused when the field is left. Nor is a
    // value below the minimum raised while it is typed ("0" on the way to
    // "0.7"): the field refuses it when it is left.
    double value = 0.0;
    // Read with no minimum, so the value checked below is the one typed.
    if (!TwoDecimals(text, -std::numeric_limits<double>::infinity(), value))
        return;
    // Unlike the text, the member never goes below the minimum.
    member = std::max(value, minimum);
    const int caret = edit->cursorPosition();
    // A decimal point just typed stays until its digits follow.
    if (caret > 0 && caret <= text.size() && text.at(caret - 1) == u'.')
        return;
    // A plain number with at most two decimals, at or above the minimum,
    // stays as it was typed.
    static const QRegularExpression plain(QStringLiteral("^[0-9]+(\\.[0-9]{0,2})?$"));
    double typed = 0.0;
    // "0.7" or "12" match the pattern and read back equal, so they stay untouched; "1e2" fails the
    // pattern and is rewritten as "100.00".
    if (plain.match(text).hasMatch() && ReadNumberText(text, typed) && typed == value)
        return;
    // Example: "1.234" reads 1.23, fails the pattern and is shown as "1.23", with the caret kept
    // where it was unless that lies past the new end.
    const QString shown = QString::fromStdString(plat::FormatFixed(value, 2));
    edit->setText(shown);
    edit->setCursorPosition(std::min(caret, static_cast<int>(shown.size())));
}

void CPathOptDlg::TakeValues()
{
    // −1 (no item) becomes 0.
    m_nStartCorner = static_cast<std::uint8_t>(std::max(List(IDC_START_CORNER)->currentIndex(), 0));
    m_nJointPoint = static_cast<std::uint8_t>(std::max(List(IDC_JOINT_POINT)->currentIndex(), 0));
    m_bByLayer = Check(IDC_BY_LAYER)->isChecked() ? 1 : 0;
    m_bInOut = Check(IDC_IN_OUT)->isChecked() ? 1 : 0;
    m_bCloseUse = Check(IDC_CLOSE_USE)->isChecked() ? 1 : 0;
    m_bDislocUse = Check(IDC_DISLOC_USE)->isChecked() ? 1 : 0;
    // A text the field refuses (it may be greyed) keeps the value in force.
    TwoDecimals(Edit(IDC_CLOSE_REPAY)->text(), 0.0, m_dCloseRepay);
}

bool CPathOptDlg::OnOK()
{
    TakeValues();
    // Line spacing is read here and not in TakeValues; the preview uses m_dLineSpacing as
    // Normalise last set it.
    TwoDecimals(Edit(IDC_LINE_SPACING)->text(), kMinLineSpacing, m_dLineSpacing);
    // A refused text leaves the old member, which this raises to the minimum when needed.
    m_dLineSpacing = std::max(m_dLineSpacing, kMinLineSpacing);
    return true;
}

// Path fields go to the settings; the three compensation fields go to the machine's tech block
// only when there is one.
void CPathOptDlg::StoreValues(SoftwareSettings& s, CMachineTech* tech) const
{
    s.path_mode = m_nPathMode;
    s.path_work_pos = m_nStartCorner;
    s.path_meta_pos = m_nJointPoint;
    s.path_hight = m_dLineSpacing;
    s.path_width = m_dPathWidth;
    s.path_by_layer = m_bByLayer;
    s.path_in_out = m_bInOut;
    if (tech != nullptr) {
        tech->m_close_use = m_bCloseUse;
        tech->m_close_repay = m_dCloseRepay;
        tech->m_disloc_use = m_bDislocUse;
    }
}

void CPathOptDlg::OnPreview()
{
    // Without a context or settings the preview is skipped.
    if (m_pContext == nullptr || m_pContext->m_pSettings == nullptr)
        return;
    SoftwareSettings& s = *m_pContext->m_pSettings;
    MachineNode* machine = GetCurrentMachine(s);
    CMachineTech* tech = machine != nullptr ? machine->m_tech : nullptr;
    // The preview shows the order these values give; the stored settings
    // are put back afterwards.
    const auto saved = std::tuple(s.use_path, s.path_mode, s.path_work_pos, s.path_in_out, s.path_meta_pos,
                                  s.path_by_layer, s.path_width, s.path_hight);
    // Without a tech block these zeros are never written back.
    const auto savedTech = tech != nullptr ? std::tuple(tech->m_close_use, tech->m_close_repay, tech->m_disloc_use)
                                           : std::tuple(std::uint8_t{}, 0.0, std::uint8_t{});
    // Saved because TakeValues overwrites it; it is restored after the preview.
    const std::uint8_t startCorner = m_nStartCorner;

    TakeValues();
    s.use_path = 1;
    StoreValues(s, tech);
    {
        CPathPreviewDlg preview(*m_pContext, this);
        preview.DoModal();
    }
    // Restored however the preview was closed.
    std::tie(s.use_path, s.path_mode, s.path_work_pos, s.path_in_out, s.path_meta_pos, s.path_by_layer,
             s.path_width, s.path_hight) = saved;
    if (tech != nullptr)
        std::tie(tech->m_close_use, tech->m_close_repay, tech->m_disloc_use) = savedTech;
    m_nStartCorner = startCorner;
}
