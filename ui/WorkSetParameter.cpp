/*
 * A Qt dialog that edits one layer's process parameters and loads or saves them as a .prp file.
 * The constructor builds widgets whose object names are their numeric ids. OnInitDialog fills in
 * texts, units and number ranges, finds out whether the layer holds a bitmap, and shows the
 * layer's record. Values travel from the record into the member fields and controls (ShowRecord),
 * from the controls back into the fields (ReadControls), and from the fields into a record
 * (StoreValues). After a successful load, m_bLoaded makes OK, Save and both sub-dialogs work on
 * m_loaded instead of the layer's record, until OK or Cancel clears it.
 */
#include "WorkSetParameter.h"

#include "qtplatform/NumberEdit.h"
#include "WorkSetParamCarve.h"
#include "WorkSetParamCut.h"
#include "XPButton.h"
#include "qtplatform/FrameworkText.h"
#include "model/DocContext.h"
#include "model/DocData.h"
#include "model/DocListNode.h"
#include "platform/Prompt.h"
#include "settings/LayerParamFile.h"
#include "settings/MachineParams.h"
#include "settings/ReadParamFile.h"
#include "settings/SoftwareSettings.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

#include <utility>

namespace {

constexpr const char* kPrpFilter = "Process param files (*.prp)";
// Entry of the text section whose text OnSave appends after the path to ask before overwriting a
// file.
constexpr int kExistsText = 35;

// Shared by every dialog instance and read by ChooserFor at each Load or Save, so a chooser set
// here takes effect at once; while it is empty, Qt's dialog is used.
CWorkSetParameter::FileChooser g_chooser;

// `title` is the text of the button that asks.
bool AskFileName(bool save, const QString& title, const std::string& folder, std::string& path)
{
    QFileDialog dialog(QApplication::activeWindow());
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // An empty caption from TitleOfCommand leaves the dialog's default title.
    if (const QString caption = TitleOfCommand(title); !caption.isEmpty())
        dialog.setWindowTitle(caption);
    // Saving asks about an existing file itself, once.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // Saving accepts a name that does not exist yet, while opening accepts only an existing file.
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setNameFilter(QString::fromLatin1(kPrpFilter));
    dialog.setDirectory(QString::fromStdString(folder));
    // On cancel or an empty selection, `path` is left untouched and only the first selected file
    // is ever used.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    path = dialog.selectedFiles().front().toStdString();
    return true;
}

// The file chooser of the button with this text: the test's, else Qt's own
// dialog titled with the text.
CWorkSetParameter::FileChooser ChooserFor(const QString& title)
{
    if (g_chooser)
        return g_chooser;
    // The title is captured by value, so the returned function does not depend on the button's
    // text staying unchanged.
    return [title](bool save, const std::string& folder, std::string& chosen) {
        return AskFileName(save, title, folder, chosen);
    };
}

// Pairs a widget's object name with a text-section entry and a fallback text; entry -1 means the
// widget has no section entry and keeps the fallback.
struct Text {
    int id;
    int entry;
    const char* text;
};
// Several ids share an entry, for example 1044 and 1065 both use entry 7, so the cut and scan
// labels read the same section text.
constexpr Text kTexts[] = {
    {1042, 1, "Cut"},           {1052, 2, "Scan"},           {1040, 5, "Speed"},
    {1053, 6, "Speed"},         {1044, 7, "Corner Power 1 (%)"}, {1065, 7, "Corner Power 1 (%)"},
    {1046, 8, "Work Power 1 (%)"}, {1048, 9, "Corner Power 2 (%)"}, {1068, 9, "Corner Power 2 (%)"},
    {1050, 10, "Work Power 2 (%)"}, {1055, 11, "Travel Speed"}, {1059, 12, "Work Power 1 (%)"},
    {1063, 13, "Work Power 2 (%)"}, {1067, 14, "Scan Style"},   {1069, 19, "Line Spacing (mm)"},
    {1072, 20, "Slope (mm)"},   {1058, 21, "OK"},            {1071, 22, "Cancel"},
    {1075, 31, "Load"},         {1076, 32, "Save"},          {1256, 33, "Default Power"},
    {1258, 33, "Default Power"}, {1061, -1, ">>"},           {1062, -1, ">>"},
};

} // namespace

// Passing an empty function brings back Qt's own dialog for later loads and saves.
void CWorkSetParameter::SetFileChooser(FileChooser chooser)
{
    g_chooser = std::move(chooser);
}

CWorkSetParameter::CWorkSetParameter(WorkParams* layers, int layer, DOCCONTEXT* context, QWidget* parent)
    : CDialogBase(IDD, u"phase10:layer-param", parent), m_pLayers(layers), m_nLayer(layer), m_pContext(context)
{
    // OnLoad reads each file into a copy of m_loaded, so m_loaded must hold a complete record
    // before the first load.
    SetDefaults(m_loaded);
    setWindowTitle(QStringLiteral("Layer Parameters"));
    auto* layout = new QGridLayout(this);
    // Every control is found later by the decimal text of its id through Edit, Check, Combo or
    // Control, so ids must stay unique among the dialog's children.
    auto named = [](QWidget* w, int id) {
        w->setObjectName(QString::number(id));
        return w;
    };
    // Places the label in column 0 and the field in column 1; unitId 0 means no unit label, and
    // OnInitDialog sets the text of the unit labels that are made.
    auto row = [&](QGridLayout* g, int r, int labelId, QWidget* field, int unitId = 0) {
        g->addWidget(named(new QLabel(this), labelId), r, 0);
        g->addWidget(field, r, 1);
        if (unitId != 0)
            g->addWidget(named(new QLabel(this), unitId), r, 2);
    };
    // With auto-default off, no button becomes the default that Enter would press; keyPressEvent
    // swallows Enter as well.
    auto button = [&](int id) {
        auto* b = new CXPButton(this);
        named(b, id);
        b->setAutoDefault(false);
        return b;
    };

    auto* cut = new QGroupBox(this);
    auto* c = new QGridLayout(cut);
    c->addWidget(named(new QCheckBox(cut), IDC_CUT), 0, 0);
    c->addWidget(named(new QCheckBox(cut), IDC_CUT_DEFAULT), 0, 1);
    row(c, 1, 1040, MakeNumberEdit(IDC_CUT_SPEED, cut), 1387);
    row(c, 2, 1055, MakeNumberEdit(IDC_FREE_SPEED, cut), 1388);
    row(c, 3, 1044, MakeNumberEdit(IDC_CUT_MIN1, cut));
    row(c, 4, 1046, MakeNumberEdit(IDC_CUT_MAX1, cut));
    row(c, 5, 1048, MakeNumberEdit(IDC_CUT_MIN2, cut));
    row(c, 6, 1050, MakeNumberEdit(IDC_CUT_MAX2, cut));
    c->addWidget(button(IDC_CUT_MORE), 7, 1);

    auto* scan = new QGroupBox(this);
    auto* s = new QGridLayout(scan);
    s->addWidget(named(new QCheckBox(scan), IDC_SCAN), 0, 0);
    s->addWidget(named(new QCheckBox(scan), IDC_SCAN_DEFAULT), 0, 1);
    row(s, 1, 1053, MakeNumberEdit(IDC_SCAN_SPEED, scan), 1389);
    row(s, 2, 1065, MakeNumberEdit(IDC_SCAN_MIN1, scan));
    row(s, 3, 1059, MakeNumberEdit(IDC_SCAN_MAX1, scan));
    row(s, 4, 1068, MakeNumberEdit(IDC_SCAN_MIN2, scan));
    row(s, 5, 1063, MakeNumberEdit(IDC_SCAN_MAX2, scan));
    row(s, 6, 1067, named(new QComboBox(scan), IDC_METHOD));
    row(s, 7, 1069, MakeNumberEdit(IDC_PRECISION, scan));
    row(s, 8, 1072, MakeNumberEdit(IDC_INCLINE, scan));
    s->addWidget(button(IDC_SCAN_MORE), 9, 1);

    layout->addWidget(cut, 0, 0);
    layout->addWidget(scan, 0, 1);
    layout->addWidget(named(new QComboBox(this), IDC_WORK_LEVEL), 1, 0);
    auto* buttons = new QHBoxLayout;
    for (int id : {IDC_LOAD, IDC_SAVE, IDC_OK, IDC_CANCEL})
        buttons->addWidget(button(id));
    layout->addLayout(buttons, 2, 0, 1, 2);
    // The dialog takes the layout's size and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // A widget with no matching child, or one that is neither a label nor a button, is skipped
    // because qobject_cast of a null pointer yields null.
    for (const Text& t : kTexts) {
        QWidget* w = findChild<QWidget*>(QString::number(t.id));
        if (auto* l = qobject_cast<QLabel*>(w))
            l->setText(QString::fromLatin1(t.text));
        else if (auto* b = qobject_cast<QAbstractButton*>(w))
            b->setText(QString::fromLatin1(t.text));
    }

    // `clicked` fires only on the operator's clicks, not on setChecked in ShowRecord, so showing a
    // record does not start this handler.
    for (int id : {IDC_CUT, IDC_SCAN, IDC_CUT_DEFAULT, IDC_SCAN_DEFAULT}) {
        connect(Check(id), &QCheckBox::clicked, this, [this] {
            ReadSwitches();
            UpdateEnabling();
        });
    }
    // textChanged also fires on setText, which is why ShowRecord, KeepValuesInForce and
    // OnInclineChanged block the edit's signals around their own writes.
    connect(Edit(IDC_INCLINE), &QLineEdit::textChanged, this, [this] { OnInclineChanged(); });
    connect(static_cast<QPushButton*>(Control(IDC_CUT_MORE)), &QPushButton::clicked, this, [this] { OnCutMore(); });
    connect(static_cast<QPushButton*>(Control(IDC_SCAN_MORE)), &QPushButton::clicked, this, [this] { OnScanMore(); });
    connect(static_cast<QPushButton*>(Control(IDC_LOAD)), &QPushButton::clicked, this, [this] { OnLoad(); });
    connect(static_cast<QPushButton*>(Control(IDC_SAVE)), &QPushButton::clicked, this, [this] { OnSave(); });
    connect(static_cast<QPushButton*>(Control(IDC_OK)), &QPushButton::clicked, this, &QDialog::accept);
    connect(static_cast<QPushButton*>(Control(IDC_CANCEL)), &QPushButton::clicked, this, &QDialog::reject);
}

// Each lookup searches the children by name at every call and returns nullptr when no child of
// that type has the name.
QLineEdit* CWorkSetParameter::Edit(int id) const
{
    return findChild<QLineEdit*>(QString::number(id));
}

QCheckBox* CWorkSetParameter::Check(int id) const
{
    return findChild<QCheckBox*>(QString::number(id));
}

QComboBox* CWorkSetParameter::Combo(int id) const
{
    return findChild<QComboBox*>(QString::number(id));
}

QWidget* CWorkSetParameter::Control(int id) const
{
    return findChild<QWidget*>(QString::number(id));
}

SoftwareSettings& CWorkSetParameter::Settings() const
{
    return SettingsOf(m_pContext);
}

// Returns nullptr when the layer has no record in the list; every caller checks for it.
WorkParams* CWorkSetParameter::Record() const
{
    return FindLayerParams(m_pLayers, m_nLayer);
}

// Speed unit 1 shows m/min: 100 mm/s is shown as 6, and StoredSpeed turns 6 back into 100.
double CWorkSetParameter::ShownSpeed(double mmPerSecond) const
{
    return Settings().speed_units == 1 ? mmPerSecond * 60.0 / 1000.0 : mmPerSecond;
}

double CWorkSetParameter::StoredSpeed(double shown) const
{
    return Settings().speed_units == 1 ? shown * 1000.0 / 60.0 : shown;
}

void CWorkSetParameter::OnInitDialog()
{
    SetTitleFromSection(0);
    // Widgets with entry -1 (the two ">>" buttons) keep the text set in the constructor.
    for (const Text& t : kTexts) {
        if (t.entry >= 0)
            SetTextFromSection(Control(t.id), t.entry);
    }
    // Walks entries and fallback texts in step, so an entry with no section text uses the fallback
    // at the same position; the item's index is the value stored in m_sweep_first or m_s_method.
    auto fill = [this](QComboBox* combo, std::initializer_list<int> entries, std::initializer_list<const char*> texts) {
        combo->clear();
        auto text = texts.begin();
        for (int entry : entries) {
            const std::u16string s = SectionText(entry);
            combo->addItem(s.empty() ? QString::fromLatin1(*text) : QString::fromStdU16String(s));
            ++text;
        }
    };
    fill(Combo(IDC_WORK_LEVEL), {3, 4}, {"Cut First", "Scan First"});
    fill(Combo(IDC_METHOD), {15, 16, 17, 18},
         {"Rows, One Way", "Rows, Both Ways", "Columns, One Way", "Columns, Both Ways"});
    const QString unit = Settings().speed_units == 1 ? QStringLiteral("m/min") : QStringLiteral("mm/s");
    for (int id : {1387, 1388, 1389})
        static_cast<QLabel*>(Control(id))->setText(unit);
    // Speeds up to what the current machine's parameters allow, in the unit
    // shown.
    SetNumberRanges(this, {IDC_CUT_SPEED, IDC_FREE_SPEED, IDC_SCAN_SPEED},
                    NumberRange::Speed(ShownSpeed(CurrentWorkSpeedLimit(Settings()))));
    SetNumberRanges(this,
                    {IDC_CUT_MIN1, IDC_CUT_MAX1, IDC_CUT_MIN2, IDC_CUT_MAX2, IDC_SCAN_MIN1, IDC_SCAN_MAX1,
                     IDC_SCAN_MIN2, IDC_SCAN_MAX2},
                    NumberRange::Percent());
    SetNumberRanges(this, {IDC_PRECISION}, NumberRange::Positive());
    SetNumberRanges(this, {IDC_INCLINE}, NumberRange::Length());

    // True as soon as one object of the current document on this layer is a bitmap; without a
    // context or document it stays false. UpdateEnabling uses it to keep cutting off.
    m_bBitmap = false;
    if (m_pContext != nullptr && m_pContext->m_pCurrent != nullptr) {
        for (const CDocData* o = m_pContext->m_pCurrent->m_pFirst; o != nullptr && !m_bBitmap; o = o->m_pNext)
            m_bBitmap = o->m_nLayer == m_nLayer && o->GetType() == MT_BITMAP;
    }
    // Without a record, a value-initialized record is shown, and OK then rejects the dialog.
    WorkParams shown{};
    if (const WorkParams* rec = Record())
        shown = *rec;
    ShowRecord(shown);
}

// Speeds are converted to the unit shown and the flags are folded to 0 or 1 before the controls
// are filled.
void CWorkSetParameter::ShowRecord(const WorkParams& rec)
{
    m_dCutSpeed = ShownSpeed(rec.m_b_speed);
    m_dFreeSpeed = ShownSpeed(rec.m_b_free_speed);
    m_dScanSpeed = ShownSpeed(rec.m_s_speed);
    m_dCutMin1 = rec.m_b_min_light1;
    m_dCutMax1 = rec.m_b_max_light1;
    m_dCutMin2 = rec.m_b_min_light2;
    m_dCutMax2 = rec.m_b_max_light2;
    m_dScanMin1 = rec.m_s_min_light1;
    m_dScanMin2 = rec.m_s_min_light2;
    m_dScanMax1 = rec.m_s_max_light1;
    m_dScanMax2 = rec.m_s_max_light2;
    m_bCutDefault = rec.m_b_light_def != 0 ? 1 : 0;
    m_bScanDefault = rec.m_s_light_def != 0 ? 1 : 0;
    m_nMethod = rec.m_s_method;
    m_dPrecision = rec.m_s_precision;
    m_dIncline = rec.m_s_incline;
    m_nWorkLevel = rec.m_sweep_first;
    m_bBorder = rec.m_border != 0 ? 1 : 0;
    m_bSweep = rec.m_sweep != 0 ? 1 : 0;

    // Signals are blocked because the checkboxes are set only below; OnInclineChanged running here
    // would read their old states back into the switches.
    for (const auto& [id, value] : NumberFields()) {
        QSignalBlocker quiet(Edit(id));
        Edit(id)->setText(NumberText(*value));
    }
    Check(IDC_CUT)->setChecked(m_bBorder != 0);
    Check(IDC_SCAN)->setChecked(m_bSweep != 0);
    Check(IDC_CUT_DEFAULT)->setChecked(m_bCutDefault != 0);
    Check(IDC_SCAN_DEFAULT)->setChecked(m_bScanDefault != 0);
    // An index past the list shows no selection (-1); ReadSwitches then reads -1 and StoreValues
    // stores 0.
    Combo(IDC_METHOD)->setCurrentIndex(m_nMethod < Combo(IDC_METHOD)->count() ? m_nMethod : -1);
    Combo(IDC_WORK_LEVEL)->setCurrentIndex(m_nWorkLevel < Combo(IDC_WORK_LEVEL)->count() ? m_nWorkLevel : -1);
    UpdateEnabling();
    MarkNumberFields();
}

void CWorkSetParameter::ReadSwitches()
{
    m_bBorder = Check(IDC_CUT)->isChecked() ? 1 : 0;
    m_bSweep = Check(IDC_SCAN)->isChecked() ? 1 : 0;
    m_bCutDefault = Check(IDC_CUT_DEFAULT)->isChecked() ? 1 : 0;
    m_bScanDefault = Check(IDC_SCAN_DEFAULT)->isChecked() ? 1 : 0;
    // Both indexes read -1 when a combo has no selection.
    m_nWorkLevel = Combo(IDC_WORK_LEVEL)->currentIndex();
    m_nMethod = Combo(IDC_METHOD)->currentIndex();
}

// Stops at the first edit that holds no number: fields before it are already updated, and later
// ones keep their values.
bool CWorkSetParameter::ReadControls()
{
    ReadSwitches();
    for (const auto& [id, value] : NumberFields()) {
        if (!TakeNumberEdit(Edit(id), *value))
            return false;
    }
    return true;
}

// The order must match ShownValues index by index, since KeepValuesInForce pairs the two arrays by
// position; the scan maxima come before the minima in both.
std::array<std::pair<int, double*>, 13> CWorkSetParameter::NumberFields()
{
    return {{{IDC_CUT_SPEED, &m_dCutSpeed},
             {IDC_FREE_SPEED, &m_dFreeSpeed},
             {IDC_CUT_MIN1, &m_dCutMin1},
             {IDC_CUT_MAX1, &m_dCutMax1},
             {IDC_CUT_MIN2, &m_dCutMin2},
             {IDC_CUT_MAX2, &m_dCutMax2},
             {IDC_SCAN_SPEED, &m_dScanSpeed},
             {IDC_SCAN_MAX1, &m_dScanMax1},
             {IDC_SCAN_MAX2, &m_dScanMax2},
             {IDC_SCAN_MIN1, &m_dScanMin1},
             {IDC_SCAN_MIN2, &m_dScanMin2},
             {IDC_PRECISION, &m_dPrecision},
             {IDC_INCLINE, &m_dIncline}}};
}

std::array<double, 13> CWorkSetParameter::ShownValues(const WorkParams& rec) const
{
    return {ShownSpeed(rec.m_b_speed), ShownSpeed(rec.m_b_free_speed), rec.m_b_min_light1, rec.m_b_max_light1,
            rec.m_b_min_light2,        rec.m_b_max_light2,             ShownSpeed(rec.m_s_speed),
            rec.m_s_max_light1,        rec.m_s_max_light2,             rec.m_s_min_light1,
            rec.m_s_min_light2,        rec.m_s_precision,              rec.m_s_incline};
}

void CWorkSetParameter::KeepValuesInForce()
{
    // A greyed field is not the operator's to mend, and its value would go
    // on unseen to the layer, new drawings and the next start: a value its
    // range refuses (read from a file, or typed before its switch went off)
    // gives way to the dialog's own, else the layer's record's, else the
    // program's default.
    const WorkParams fresh{};
    // Without a record, the fresh record serves both as the held values and as the defaults.
    const WorkParams* rec = Record();
    const std::array<double, 13> held = ShownValues(rec != nullptr ? *rec : fresh);
    const std::array<double, 13> defaults = ShownValues(fresh);
    const auto fields = NumberFields();
    for (std::size_t i = 0; i < fields.size(); ++i) {
        QLineEdit* edit = Edit(fields[i].first);
        NumberRange range;
        // Skips enabled edits, edits without a range, and edits whose current text the range
        // already accepts.
        if (edit->isEnabled() || !GetNumberRange(edit, range) || NumberEditTakes(edit))
            continue;
        // Tries the dialog's value, then the record's, then the default; if the range accepts none
        // of them, the edit keeps its text.
        for (double value : {*fields[i].second, held[i], defaults[i]}) {
            if (!range.Takes(value))
                continue;
            *fields[i].second = value;
            {
                QSignalBlocker quiet(edit);
                edit->setText(NumberText(value));
            }
            MarkNumberEdit(edit);
            break;
        }
    }
}

void CWorkSetParameter::UpdateEnabling()
{
    auto enable = [this](std::initializer_list<int> ids, bool on) {
        for (int id : ids)
            Control(id)->setEnabled(on);
    };
    if (m_bBorder != 0) {
        enable({IDC_CUT_SPEED, IDC_FREE_SPEED, IDC_WORK_LEVEL, IDC_CUT_MORE, IDC_CUT_DEFAULT, IDC_CUT}, true);
        // The four cut powers can be edited only while the cut default switch is off.
        enable({IDC_CUT_MIN1, IDC_CUT_MAX1, IDC_CUT_MIN2, IDC_CUT_MAX2}, m_bCutDefault == 0);
    } else {
        enable({IDC_CUT_SPEED, IDC_FREE_SPEED, IDC_CUT_MIN1, IDC_CUT_MAX1, IDC_CUT_MIN2, IDC_CUT_MAX2,
                IDC_WORK_LEVEL, IDC_CUT_MORE, IDC_CUT_DEFAULT},
               false);
        // A bitmap layer cannot be switched to cutting.
        if (m_bBitmap)
            enable({IDC_CUT, IDC_WORK_LEVEL}, false);
    }
    if (m_bSweep != 0) {
        enable({IDC_SCAN_SPEED, IDC_METHOD, IDC_PRECISION, IDC_INCLINE, IDC_SCAN_MORE, IDC_SCAN_DEFAULT}, true);
        enable({IDC_SCAN_MAX1, IDC_SCAN_MAX2}, m_bScanDefault == 0);
        // With scanning on and its default off, a slope of 0 greys the minimum powers, while a
        // slope of 0.5 enables them.
        enable({IDC_SCAN_MIN1, IDC_SCAN_MIN2}, m_bScanDefault == 0 && m_dIncline > 0.0);
    } else {
        // The work level is greyed here as well, so after both blocks it is enabled only when
        // cutting and scanning are both on.
        enable({IDC_SCAN_SPEED, IDC_SCAN_MIN1, IDC_SCAN_MIN2, IDC_SCAN_MAX1, IDC_SCAN_MAX2, IDC_METHOD,
                IDC_PRECISION, IDC_WORK_LEVEL, IDC_INCLINE, IDC_SCAN_MORE, IDC_SCAN_DEFAULT},
               false);
    }
    // Runs last because it acts only on edits that the steps above left disabled.
    KeepValuesInForce();
}

void CWorkSetParameter::OnInclineChanged()
{
    QLineEdit* incline = Edit(IDC_INCLINE);
    // An emptied slope becomes "0", with signals blocked so that this handler does not run again
    // from inside itself.
    if (incline->text().isEmpty()) {
        QSignalBlocker quiet(incline);
        incline->setText(QStringLiteral("0"));
    }
    // Read while typing: a text on its way to a number ("-", "1e") is not
    // an error to report at every key; the slope keeps its last value.
    ReadSwitches();
    ReadNumberEdit(incline, m_dIncline);
    UpdateEnabling();
}

// A negative combo index becomes 0, and the flag fields take the dialog's 0 or 1.
void CWorkSetParameter::StoreValues(WorkParams& rec) const
{
    rec.m_border = m_bBorder != 0 ? 1 : 0;
    rec.m_sweep = m_bSweep != 0 ? 1 : 0;
    rec.m_sweep_first = static_cast<std::uint16_t>(m_nWorkLevel < 0 ? 0 : m_nWorkLevel);
    rec.m_b_speed = StoredSpeed(m_dCutSpeed);
    rec.m_b_free_speed = StoredSpeed(m_dFreeSpeed);
    rec.m_s_speed = StoredSpeed(m_dScanSpeed);
    rec.m_b_light_def = static_cast<std::uint8_t>(m_bCutDefault);
    rec.m_b_min_light1 = m_dCutMin1;
    rec.m_b_max_light1 = m_dCutMax1;
    rec.m_b_min_light2 = m_dCutMin2;
    rec.m_b_max_light2 = m_dCutMax2;
    rec.m_s_light_def = static_cast<std::uint8_t>(m_bScanDefault);
    rec.m_s_min_light1 = m_dScanMin1;
    rec.m_s_min_light2 = m_dScanMin2;
    rec.m_s_max_light1 = m_dScanMax1;
    rec.m_s_max_light2 = m_dScanMax2;
    rec.m_s_method = static_cast<std::uint8_t>(m_nMethod < 0 ? 0 : m_nMethod);
    rec.m_s_precision = m_dPrecision;
    rec.m_s_incline = m_dIncline;
}

bool CWorkSetParameter::OnOK()
{
    // Returns false when an edit holds no number, leaving the record unchanged.
    if (!ReadControls())
        return false;
    WorkParams* rec = Record();
    if (rec == nullptr) {
        // With no record to write to, the dialog closes as if cancelled.
        QDialog::reject();
        return false;
    }
    // A loaded file replaces the whole record except its group number and list links, which keeps
    // the layer list chained; the typed values are then stored on top of it.
    if (m_bLoaded) {
        m_bLoaded = false;
        WorkParams kept = *rec;
        *rec = m_loaded;
        rec->m_group_num = kept.m_group_num;
        rec->m_pPrev = kept.m_pPrev;
        rec->m_pNext = kept.m_pNext;
    }
    StoreValues(*rec);
    return true;
}

void CWorkSetParameter::reject()
{
    // Drops a loaded file; whatever a sub-dialog already wrote to the layer's record before any
    // load stays there.
    m_bLoaded = false;
    QDialog::reject();
}

void CWorkSetParameter::keyPressEvent(QKeyEvent* event)
{
    // Enter neither stores nor closes; only the OK button does.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    CDialogBase::keyPressEvent(event);
}

// After a load, the sub-dialog edits m_loaded, otherwise the layer's record directly; the target
// changes only when the sub-dialog closes with OK.
void CWorkSetParameter::OnCutMore()
{
    WorkParams* rec = Record();
    if (rec == nullptr)
        return;
    WorkParams& target = m_bLoaded ? m_loaded : *rec;
    CWorkSetParamCut more(target, this);
    if (more.DoModal() == plat::IDOK)
        more.StoreInto(target);
}

void CWorkSetParameter::OnScanMore()
{
    WorkParams* rec = Record();
    if (rec == nullptr)
        return;
    WorkParams& target = m_bLoaded ? m_loaded : *rec;
    CWorkSetParamCarve more(target, this);
    if (more.DoModal() == plat::IDOK)
        more.StoreInto(target);
}

// Keeps the trailing slash, for example "/a/b/x.prp" stores "/a/b/", and a path without '/' stores
// an empty folder; the settings file is written at once.
void CWorkSetParameter::RememberFolder(const std::string& path)
{
    SoftwareSettings& settings = Settings();
    const std::size_t slash = path.find_last_of('/');
    settings.layer_prm_dir = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    CReadParamFile().WriteSoftwareParam(settings);
}

void CWorkSetParameter::OnLoad()
{
    SoftwareSettings& settings = Settings();
    // Rereads the settings from their file, so the starting folder is the one last written there.
    CReadParamFile().ReadSoftwareParam(settings);
    std::string path;
    const FileChooser choose = ChooserFor(static_cast<QPushButton*>(Control(IDC_LOAD))->text());
    if (!choose(false, settings.layer_prm_dir, path))
        return;
    RememberFolder(path);
    // Reads into a copy, so a failed read leaves m_loaded and m_bLoaded as they were.
    WorkParams read = m_loaded;
    if (!CLayerParamFile::Read(path, read)) {
        plat::MessageBox(
            FrameworkString(FrameworkText::CannotOpenFile).arg(QString::fromStdString(path)).toStdU16String(),
            std::u16string(), plat::MB_OK | plat::MB_ICONERROR);
        return;
    }
    m_bLoaded = true;
    m_loaded = read;
    // m_loaded is not part of the layer list, so its links are cleared; OnOK puts back the
    // record's own links.
    m_loaded.m_pPrev = nullptr;
    m_loaded.m_pNext = nullptr;
    ShowRecord(m_loaded);
}

void CWorkSetParameter::OnSave()
{
    SoftwareSettings& settings = Settings();
    CReadParamFile().ReadSoftwareParam(settings);
    std::string path;
    const FileChooser choose = ChooserFor(static_cast<QPushButton*>(Control(IDC_SAVE))->text());
    if (!choose(true, settings.layer_prm_dir, path))
        return;
    RememberFolder(path);
    // "job" becomes "job.prp"; the comparison is case-sensitive, so "job.PRP" becomes
    // "job.PRP.prp". The folder was remembered before the extension was added.
    if (path.size() < 4 || path.compare(path.size() - 4, 4, ".prp") != 0)
        path += ".prp";
    // Asks about the final name, extension included, because the file dialog's own overwrite
    // question is turned off.
    if (QFileInfo::exists(QString::fromStdString(path))) {
        const std::u16string text = QString::fromStdString(path).toStdU16String() + SectionText(kExistsText);
        if (plat::MessageBox(text, std::u16string(), plat::MB_OKCANCEL | plat::MB_ICONWARNING) != plat::IDOK)
            return;
    }
    const WorkParams* rec = Record();
    // The controls are read only after the overwrite question; a field without a number ends the
    // save with nothing written.
    if (rec == nullptr || !ReadControls())
        return;
    // Saving fills a copy, so the layer's record and m_loaded stay unchanged.
    WorkParams out = m_bLoaded ? m_loaded : *rec;
    StoreValues(out);
    if (!CLayerParamFile::Write(path, out))
        plat::MessageBox(
            FrameworkString(FrameworkText::CannotOpenFile).arg(QString::fromStdString(path)).toStdU16String(),
            std::u16string(), plat::MB_OK | plat::MB_ICONERROR);
}
