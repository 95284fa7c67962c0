/*
 * Edits the lead-in and lead-out of the selected objects. OnInitDialog shows the leads of the
 * first selected object that has a record, and the operator then switches each lead on and sets
 * its angle and length. On OK, ReadControls moves the controls into the members, and only if that
 * succeeds does ApplyLeads write one shared record into every selected object except points and
 * bitmaps. The edits show ten times less than the records hold. The "decide inside and outside"
 * choice is a single file-wide flag shared by every dialog instance and by AutoSide and
 * SetAutoSide, so it carries over from one opening to the next.
 */
#include "RbtnNoneExtendDlg.h"

#include "qtplatform/NumberEdit.h"
#include "XPButton.h"
#include "model/DocContext.h"
#include "model/DocData.h"
#include "model/DocListNode.h"
#include "model/DocState.h"
#include "model/LeadInOut.h"
#include "settings/LanguageTable.h"
#include "settings/ShowProcess.h"
#include "settings/SoftwareSettings.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>

#include <algorithm>
#include <cmath>
#include <tuple>
#include <utility>

namespace {

// Entries are picked from this section by number in OnInitDialog; the unite dialog reads the same
// section.
constexpr char16_t kSection[] = u"phase11:edit-right-menu";
// Written as the lead kind when the side is decided automatically; otherwise the settings' assist
// mode is written instead.
constexpr std::uint8_t kAutomaticKind = 2;
// Starts on; each dialog reads and writes this one flag, so a change made in one opening shows in
// the next.
bool g_autoSide = true;

// A typed angle as a whole number of degrees, cut towards zero and held to
// the 32-bit range, so that a huge value still comes out as an angle.
std::int32_t WholeDegrees(double value)
{
    // For example, -45.7 becomes -45 and 5e9 becomes 2147483647.
    return static_cast<std::int32_t>(std::clamp(std::trunc(value), -2147483648.0, 2147483647.0));
}

// The fallback is a function-local static, so the pointer that comes back stays valid after the
// call whichever object CurrentToolOr picks.
CDocState* ToolOf(DOCCONTEXT* ctx)
{
    static CDocState base;
    return &CurrentToolOr(ctx, base);
}

// Grows the box by each switched-on lead's end point as a zero-size box, so that a redraw also
// covers leads lying outside the object's own bounds; a null record adds nothing.
void AddLeadPoints(CGeoBox& box, const LEADINOUT* rec)
{
    if (rec == nullptr)
        return;
    if (rec->m_bLeadIn != 0)
        box.Union(CGeoBox(rec->m_dInX, rec->m_dInX, rec->m_dInY, rec->m_dInY));
    if (rec->m_bLeadOut != 0)
        box.Union(CGeoBox(rec->m_dOutX, rec->m_dOutX, rec->m_dOutY, rec->m_dOutY));
}

} // namespace

bool CRbtnNoneExtendDlg::AutoSide()
{
    return g_autoSide;
}

// Changes the flag even when no dialog is open; the next dialog shows it checked or unchecked
// accordingly.
void CRbtnNoneExtendDlg::SetAutoSide(bool on)
{
    g_autoSide = on;
}

// ctx may be null: the dialog then shows its default values and OK changes no object.
CRbtnNoneExtendDlg::CRbtnNoneExtendDlg(DOCCONTEXT* ctx, QWidget* parent)
    : CDialogBase(IDD, kSection, parent), m_pContext(ctx)
{
    setWindowTitle(QStringLiteral("Lead-in and Lead-out"));
    auto* grid = new QGridLayout(this);
    struct Row {
        int check, angleLabel, angle, lengthLabel, length;
        const char *checkText, *angleText, *lengthText;
    };
    // Each lead gets a check box, then an angle row and a length row; the label ids 1135 to 1138
    // are also the keys OnInitDialog uses for translated texts.
    const Row rows[2] = {
        {IDC_LEAD_IN, 1135, IDC_IN_ANGLE, 1136, IDC_IN_LENGTH, "Lead-in", "Lead-in angle", "Lead-in length (mm)"},
        {IDC_LEAD_OUT, 1137, IDC_OUT_ANGLE, 1138, IDC_OUT_LENGTH, "Lead-out", "Lead-out angle",
         "Lead-out length (mm)"},
    };
    int r = 0;
    for (const Row& row : rows) {
        auto* check = new QCheckBox(QString::fromLatin1(row.checkText), this);
        check->setObjectName(QString::number(row.check));
        // Ticking or clearing a lead enables or disables its two edits at once.
        connect(check, &QCheckBox::clicked, this, [this] { EnableEdits(); });
        grid->addWidget(check, r++, 0, 1, 2);
        for (const auto& [labelId, editId, text] :
             {std::tuple{row.angleLabel, row.angle, row.angleText}, std::tuple{row.lengthLabel, row.length, row.lengthText}}) {
            auto* label = new QLabel(QString::fromLatin1(text), this);
            label->setObjectName(QString::number(labelId));
            grid->addWidget(label, r, 0);
            grid->addWidget(MakeNumberEdit(editId, this), r++, 1);
        }
    }
    auto* autoSide = new QCheckBox(QStringLiteral("Decide inside and outside"), this);
    autoSide->setObjectName(QString::number(IDC_AUTO_SIDE));
    // The shared flag follows every click straight away, not only on OK.
    connect(autoSide, &QCheckBox::clicked, this, [](bool on) { g_autoSide = on; });
    grid->addWidget(autoSide, r++, 0, 1, 2);
    auto* apply = new CXPButton(QStringLiteral("OK"), this);
    apply->setObjectName(QString::number(IDC_APPLY));
    apply->setDefault(true);
    grid->addWidget(apply, r, 1, Qt::AlignRight);
    grid->setSizeConstraint(QLayout::SetFixedSize);
    // Angles of up to a turn either way; they are kept as the remainder of a
    // division by 181.
    SetNumberRanges(this, {IDC_IN_ANGLE, IDC_OUT_ANGLE}, NumberRange::Count(-360.0, 360.0));
    SetNumberRanges(this, {IDC_IN_LENGTH, IDC_OUT_LENGTH}, NumberRange::Length());
    connect(apply, &QPushButton::clicked, this, &QDialog::accept);
}

QLineEdit* CRbtnNoneExtendDlg::Edit(int id) const
{
    return findChild<QLineEdit*>(QString::number(id));
}

QCheckBox* CRbtnNoneExtendDlg::Check(int id) const
{
    return findChild<QCheckBox*>(QString::number(id));
}

void CRbtnNoneExtendDlg::OnInitDialog()
{
    if (FindLanguageSection(RegisteredLanguageTable(), kSection) >= 0) {
        SetTitleFromSection(5);
        for (const auto& [id, entry] : {std::pair{1135, 6}, std::pair{1136, 7}, std::pair{1137, 8},
                                        std::pair{1138, 9}, std::pair{IDC_APPLY, 10}, std::pair{IDC_LEAD_IN, 43},
                                        std::pair{IDC_LEAD_OUT, 44}, std::pair{IDC_AUTO_SIDE, 60}})
            SetTextFromSection(findChild<QWidget*>(QString::number(id)), entry);
    }
    // The first selected object with leads shows them.
    if (m_pContext != nullptr && m_pContext->m_pCurrent != nullptr) {
        // Walks the current list in order and stops at the first match, so the leads of later
        // selected objects are not shown.
        for (const CDocData* o = m_pContext->m_pCurrent->m_pFirst; o != nullptr; o = o->m_pNext) {
            const LEADINOUT* rec = o->m_pLeadInOut;
            if (o->IsSelected() == 0 || rec == nullptr)
                continue;
            m_bLeadIn = rec->m_bLeadIn;
            // Rounded to the nearest degree, so that a negative angle shows
            // as stored and applying again does not move it.
            m_nStartAngle = WholeDegrees(std::floor(rec->m_dInAngle + 0.5));
            // A record holding 25 shows 2.5 here; ApplyLeads multiplies by ten again.
            m_dStartLength = rec->m_dInLength / 10.0;
            m_bLeadOut = rec->m_bLeadOut;
            m_nEndAngle = WholeDegrees(std::floor(rec->m_dOutAngle + 0.5));
            m_dEndLength = rec->m_dOutLength / 10.0;
            break;
        }
    }
    // The edits come from the members, so when no selected object has leads the values set before
    // the dialog opened are shown.
    Edit(IDC_IN_ANGLE)->setText(QString::number(m_nStartAngle));
    Edit(IDC_IN_LENGTH)->setText(NumberText(m_dStartLength));
    Edit(IDC_OUT_ANGLE)->setText(QString::number(m_nEndAngle));
    Edit(IDC_OUT_LENGTH)->setText(NumberText(m_dEndLength));
    Check(IDC_LEAD_IN)->setChecked(m_bLeadIn != 0);
    Check(IDC_LEAD_OUT)->setChecked(m_bLeadOut != 0);
    Check(IDC_AUTO_SIDE)->setChecked(g_autoSide);
    EnableEdits();
}

void CRbtnNoneExtendDlg::EnableEdits()
{
    const bool in = Check(IDC_LEAD_IN)->isChecked();
    const bool out = Check(IDC_LEAD_OUT)->isChecked();
    Edit(IDC_IN_ANGLE)->setEnabled(in);
    Edit(IDC_IN_LENGTH)->setEnabled(in);
    Edit(IDC_OUT_ANGLE)->setEnabled(out);
    Edit(IDC_OUT_LENGTH)->setEnabled(out);
}

// Values start from the members, so a disabled edit that holds no number keeps its member's value.
// On the first enabled edit that is refused it returns false before any member or the shared flag
// is written.
bool CRbtnNoneExtendDlg::ReadControls()
{
    double values[4] = {static_cast<double>(m_nStartAngle), m_dStartLength, static_cast<double>(m_nEndAngle),
                        m_dEndLength};
    const int ids[4] = {IDC_IN_ANGLE, IDC_IN_LENGTH, IDC_OUT_ANGLE, IDC_OUT_LENGTH};
    for (int i = 0; i < 4; ++i) {
        // An edit switched off keeps its value when it holds none.
        QLineEdit* edit = Edit(ids[i]);
        if (!edit->isEnabled())
            ReadNumberEdit(edit, values[i]);
        else if (!TakeNumberEdit(edit, values[i]))
            return false;
    }
    // A typed angle of 45.9 is kept as 45.
    m_nStartAngle = WholeDegrees(values[0]);
    m_dStartLength = values[1];
    m_nEndAngle = WholeDegrees(values[2]);
    m_dEndLength = values[3];
    m_bLeadIn = Check(IDC_LEAD_IN)->isChecked() ? 1 : 0;
    m_bLeadOut = Check(IDC_LEAD_OUT)->isChecked() ? 1 : 0;
    g_autoSide = Check(IDC_AUTO_SIDE)->isChecked();
    return true;
}

bool CRbtnNoneExtendDlg::OnOK()
{
    // Nothing is applied unless every enabled edit could be read.
    if (!ReadControls())
        return false;
    ApplyLeads();
    return true;
}

void CRbtnNoneExtendDlg::ApplyLeads()
{
    DOCCONTEXT* ctx = m_pContext;
    if (ctx == nullptr || ctx->m_pCurrent == nullptr)
        return;
    CShowProcess progress;
    // Counted as unsigned and capped at INT32_MAX, so a huge count cannot wrap negative when cast
    // for the progress display.
    progress.Start(static_cast<std::int32_t>(std::min<std::uint32_t>(ToolOf(ctx)->CountSelected(ctx), INT32_MAX)));
    // Chosen once, so every object in this pass gets the same kind.
    const std::uint8_t kind = g_autoSide ? kAutomaticKind : CDocData::SettingsOf(ctx).m_assist_mode;
    CGeoBox repaint;
    repaint.SetEmpty();
    // No history entry is pushed when no selected object qualifies.
    bool stepped = false;
    for (CDocData* o = ctx->m_pCurrent->m_pFirst; o != nullptr; o = o->m_pNext) {
        const std::uint32_t type = o->GetType();
        if (o->IsSelected() == 0 || type == MT_POINT || type == MT_BITMAP)
            continue;
        if (!stepped) {
            // One undo step, taken before the first object changes; the
            // objects stay where they are (the copy goes to the history).
            CDocState::PushHistory(ctx);
            stepped = true;
        }
        // The old bounds and old lead points go in before the change, so the area the leads leave
        // is redrawn as well.
        repaint.Union(o->GetBoundRect());
        AddLeadPoints(repaint, o->m_pLeadInOut);
        // Starts from a copy of any existing record, so fields not overwritten below keep their
        // values; an object without a record starts from a default LEADINOUT.
        LEADINOUT rec;
        if (o->m_pLeadInOut != nullptr)
            rec = *o->m_pLeadInOut;
        rec.m_bLeadIn = static_cast<std::uint8_t>(m_bLeadIn);
        // Angles are stored as the remainder by kAngleModulus, and lengths times ten (2.5 in the
        // edit becomes 25).
        rec.m_dInAngle = m_nStartAngle % kAngleModulus;
        rec.m_dInLength = m_dStartLength * 10.0;
        rec.m_bLeadOut = static_cast<std::uint8_t>(m_bLeadOut);
        rec.m_dOutAngle = m_nEndAngle % kAngleModulus;
        rec.m_dOutLength = m_dEndLength * 10.0;
        rec.m_nKind = kind;
        // Groups and texts hand the leads on to their children.
        SetLeadInOut(o, &rec);
        ApplyLeadInOut(ctx, o);
        // New lead points after the change, so the one invalidate below covers both the old and
        // the new extent.
        AddLeadPoints(repaint, o->m_pLeadInOut);
        progress.Step();
    }
    CDocState::InvalidateSelectionArea(ctx, repaint);
}
