/*
 * Edits the m_b_ fields of one layer record in the same way as the scan dialog, with labelled rows
 * for the delays and dot settings. The constructor turns the two delays from stored milliseconds
 * into seconds for display. OnOK parses all six numbers and then checks that both delays fit
 * 16-bit milliseconds before it changes any member. StoreInto converts the delays back through
 * DelayMilliseconds, truncating the same way OnOK checked them. StoreInto reads only the members,
 * so it writes what the last successful OnOK took, or the record's own values if OnOK never
 * succeeded.
 */
#include "WorkSetParamCut.h"

#include "qtplatform/NumberEdit.h"
#include "XPButton.h"
#include "platform/Prompt.h"
#include "settings/WorkParams.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

#include <cmath>

namespace {

// This is the section entry of the warning shown when a start or end delay does not fit 16-bit
// milliseconds.
constexpr int kDelayRangeText = 37;

// Each entry holds a control's id as used for its object name, its language section entry, and the
// default Latin-1 text shown until OnInitDialog applies the section text.
struct Text {
    int id;
    int entry;
    const char* text;
};
constexpr Text kTexts[] = {
    {1129, 23, "Air"},        {1130, 24, "Automatic Air"},         {1134, 25, "Start Delay (s)"},
    {1135, 26, "End Delay (s)"}, {1131, 27, "Dot Mode"},           {1132, 28, "Dot Interval (mm)"},
    {1133, 29, "Dot Time (s)"}, {1073, 21, "OK"},                   {1256, 34, "Delay After Work (s)"},
    {1258, 36, "Delay Power (%)"},
};

} // namespace

CWorkSetParamCut::CWorkSetParamCut(const WorkParams& rec, QWidget* parent)
    : CDialogBase(IDD, u"phase10:layer-param", parent)
{
    m_bCuiqi = rec.m_b_cuiqi;
    m_bAutoCuiqi = rec.m_b_auto_cuiqi;
    // The record holds these delays in milliseconds and the edits show seconds, so 1500 becomes
    // 1.5.
    m_dStDelay = rec.m_b_st_delay / 1000.0;
    m_dEdDelay = rec.m_b_ed_delay / 1000.0;
    m_bHitPoint = rec.m_b_hit_point;
    m_dHitDis = rec.m_b_hit_dis;
    m_dHitTime = rec.m_b_hit_time;
    m_bAfterWork = rec.m_b_delay_after_work;
    m_dAfterWorkV = rec.m_b_delay_after_work_v;
    m_bDelayLsrAct = rec.m_b_delay_lsr_act;
    m_dDelayLaser = rec.m_b_delay_laser;

    setWindowTitle(QStringLiteral("Cut"));
    auto* layout = new QGridLayout(this);
    auto check = [&](int id, int row) {
        auto* box = new QCheckBox(this);
        box->setObjectName(QString::number(id));
        layout->addWidget(box, row, 0);
    };
    // Labels name the number edits of rows that have no check box in column 0.
    auto label = [&](int id, int row) {
        auto* text = new QLabel(this);
        text->setObjectName(QString::number(id));
        layout->addWidget(text, row, 0);
    };
    check(IDC_CUIQI, 0);
    check(IDC_AUTO_CUIQI, 1);
    label(1134, 2);
    layout->addWidget(MakeNumberEdit(IDC_ST_DELAY, this), 2, 1);
    label(1135, 3);
    layout->addWidget(MakeNumberEdit(IDC_ED_DELAY, this), 3, 1);
    check(IDC_HIT_POINT, 4);
    label(1132, 5);
    layout->addWidget(MakeNumberEdit(IDC_HIT_DIS, this), 5, 1);
    label(1133, 6);
    layout->addWidget(MakeNumberEdit(IDC_HIT_TIME, this), 6, 1);
    check(IDC_AFTER_WORK, 7);
    layout->addWidget(MakeNumberEdit(IDC_AFTER_WORK_V, this), 7, 1);
    check(IDC_DELAY_LSR_ACT, 8);
    layout->addWidget(MakeNumberEdit(IDC_DELAY_LASER, this), 8, 1);
    auto* ok = new CXPButton(QStringLiteral("OK"), this);
    ok->setObjectName(QString::number(IDC_OK));
    ok->setDefault(true);
    layout->addWidget(ok, 9, 1);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    // The delays are held in 16 bits of milliseconds.
    SetNumberRanges(this, {IDC_ST_DELAY, IDC_ED_DELAY}, NumberRange::Length(65.535));
    SetNumberRanges(this, {IDC_HIT_DIS, IDC_HIT_TIME, IDC_AFTER_WORK_V}, NumberRange::Length());
    SetNumberRanges(this, {IDC_DELAY_LASER}, NumberRange::Percent());
    // Labels and buttons both take default texts from the table. An id whose child is neither gets
    // nothing.
    for (const Text& t : kTexts) {
        QWidget* w = findChild<QWidget*>(QString::number(t.id));
        if (auto* l = qobject_cast<QLabel*>(w))
            l->setText(QString::fromLatin1(t.text));
        else if (auto* b = qobject_cast<QAbstractButton*>(w))
            b->setText(QString::fromLatin1(t.text));
    }
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

QLineEdit* CWorkSetParamCut::Edit(int id) const
{
    return findChild<QLineEdit*>(QString::number(id));
}

QCheckBox* CWorkSetParamCut::Check(int id) const
{
    return findChild<QCheckBox*>(QString::number(id));
}

void CWorkSetParamCut::OnInitDialog()
{
    SetTitleFromSection(1);
    for (const Text& t : kTexts)
        SetTextFromSection(findChild<QWidget*>(QString::number(t.id)), t.entry);
    Check(IDC_CUIQI)->setChecked(m_bCuiqi != 0);
    Check(IDC_AUTO_CUIQI)->setChecked(m_bAutoCuiqi != 0);
    Check(IDC_HIT_POINT)->setChecked(m_bHitPoint != 0);
    Check(IDC_AFTER_WORK)->setChecked(m_bAfterWork != 0);
    Check(IDC_DELAY_LSR_ACT)->setChecked(m_bDelayLsrAct != 0);
    Edit(IDC_ST_DELAY)->setText(NumberText(m_dStDelay));
    Edit(IDC_ED_DELAY)->setText(NumberText(m_dEdDelay));
    Edit(IDC_HIT_DIS)->setText(NumberText(m_dHitDis));
    Edit(IDC_HIT_TIME)->setText(NumberText(m_dHitTime));
    Edit(IDC_AFTER_WORK_V)->setText(NumberText(m_dAfterWorkV));
    Edit(IDC_DELAY_LASER)->setText(NumberText(m_dDelayLaser));
}

bool CWorkSetParamCut::DelayMilliseconds(double seconds, std::uint16_t& ms)
{
    // The value is truncated toward zero, so 1.2345 s gives 1234 ms and 65.5359 s gives 65535. 70
    // s gives 70000 and is refused, as are negatives, NaN and infinity. -0.0004 s truncates to -0,
    // which is not below 0.0, so it passes as 0.
    const double t = std::trunc(seconds * 1000.0);
    if (!std::isfinite(t) || t < 0.0 || t > 65535.0)
        return false;
    ms = static_cast<std::uint16_t>(t);
    return true;
}

bool CWorkSetParamCut::OnOK()
{
    double st = 0, ed = 0, dis = 0, time = 0, after = 0, laser = 0;
    if (!TakeNumberEdit(Edit(IDC_ST_DELAY), st) || !TakeNumberEdit(Edit(IDC_ED_DELAY), ed) ||
        !TakeNumberEdit(Edit(IDC_HIT_DIS), dis) || !TakeNumberEdit(Edit(IDC_HIT_TIME), time) ||
        !TakeNumberEdit(Edit(IDC_AFTER_WORK_V), after) || !TakeNumberEdit(Edit(IDC_DELAY_LASER), laser))
        return false;
    // The delays are held in 16 bits of milliseconds: a value outside that
    // would come back as another delay, so it is refused like a non-number.
    std::uint16_t ms = 0;
    // The start delay is checked before the end delay. The first delay that does not fit gets the
    // warning, the focus and a full selection so it can be retyped, and no member changes. ms only
    // holds the converted value and is then discarded.
    for (int id : {IDC_ST_DELAY, IDC_ED_DELAY}) {
        if (!DelayMilliseconds(id == IDC_ST_DELAY ? st : ed, ms)) {
            plat::MessageBox(SectionText(kDelayRangeText), std::u16string(), plat::MB_OK | plat::MB_ICONWARNING);
            Edit(id)->setFocus();
            Edit(id)->selectAll();
            return false;
        }
    }
    // Members change only after every parse and both range checks have passed.
    m_bCuiqi = Check(IDC_CUIQI)->isChecked() ? 1 : 0;
    m_bAutoCuiqi = Check(IDC_AUTO_CUIQI)->isChecked() ? 1 : 0;
    m_bHitPoint = Check(IDC_HIT_POINT)->isChecked() ? 1 : 0;
    m_bAfterWork = Check(IDC_AFTER_WORK)->isChecked() ? 1 : 0;
    m_bDelayLsrAct = Check(IDC_DELAY_LSR_ACT)->isChecked() ? 1 : 0;
    m_dStDelay = st;
    m_dEdDelay = ed;
    m_dHitDis = dis;
    m_dHitTime = time;
    m_dAfterWorkV = after;
    m_dDelayLaser = laser;
    return true;
}

void CWorkSetParamCut::StoreInto(WorkParams& rec) const
{
    rec.m_b_cuiqi = static_cast<std::uint8_t>(m_bCuiqi);
    rec.m_b_auto_cuiqi = static_cast<std::uint8_t>(m_bAutoCuiqi);
    // The return value is ignored, so a delay that does not convert leaves the record's field as
    // it was.
    DelayMilliseconds(m_dStDelay, rec.m_b_st_delay);
    DelayMilliseconds(m_dEdDelay, rec.m_b_ed_delay);
    // The dot and laser-delay flags are stored as 16-bit values, while the other flags are stored
    // as single bytes.
    rec.m_b_hit_point = static_cast<std::uint16_t>(m_bHitPoint);
    rec.m_b_hit_dis = m_dHitDis;
    rec.m_b_hit_time = m_dHitTime;
    rec.m_b_delay_after_work = static_cast<std::uint8_t>(m_bAfterWork);
    rec.m_b_delay_after_work_v = m_dAfterWorkV;
    rec.m_b_delay_lsr_act = static_cast<std::uint16_t>(m_bDelayLsrAct);
    rec.m_b_delay_laser = m_dDelayLaser;
}
