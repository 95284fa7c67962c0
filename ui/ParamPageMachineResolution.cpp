/*
 * Resolution calculator that derives a new machine resolution from two typed lengths, in one of
 * two modes. Mode 0, by measurement, scales the current resolution by the set length over the
 * measured length, each less a fixed loss. Mode 1, by pulses, divides a pulse count by a distance
 * in micrometres. ShowMode relabels the title, the two captions and the toggle button for the mode
 * in force. OnCompute stores the result in m_resolution and closes with accept.
 */
#include "ParamPageMachineResolution.h"

#include "qtplatform/NumberEdit.h"
#include "XPButton.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>

namespace {

// Smallest divisor the computation accepts; at or below it the result is 0.
constexpr double kLeast = 1e-5;
// What a measured length loses at its two ends, in millimetres.
constexpr double kMeasureLoss = 0.2;
constexpr int kProposedLength = 100; // mm

// Labels get no text here; ShowMode and the section supply it through their object names.
QLabel* MakeLabel(int id, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QString::number(id));
    return label;
}

} // namespace

CParamPageMachineResolution::CParamPageMachineResolution(double resolution, QWidget* parent)
    : CDialogBase(IDD, u"phase13:param-dialog", parent), m_resolution(resolution)
{
    setWindowTitle(QStringLiteral("Resolution Calculator"));
    auto* grid = new QGridLayout(this);
    grid->addWidget(MakeLabel(IDC_TITLE, this), 0, 0, 1, 3);
    grid->addWidget(MakeLabel(IDC_A_LABEL, this), 1, 0);
    m_a = new QLineEdit(this);
    m_a->setObjectName(QString::number(IDC_A));
    grid->addWidget(m_a, 1, 1);
    auto* mm = MakeLabel(IDC_MM, this);
    mm->setText(QStringLiteral("mm"));
    grid->addWidget(mm, 1, 2);
    grid->addWidget(MakeLabel(IDC_B_LABEL, this), 2, 0);
    m_b = new QLineEdit(this);
    m_b->setObjectName(QString::number(IDC_B));
    // Both lengths divide. Proposed equal, which keeps the resolution: the
    // operator replaces them, and their ranges take them meanwhile.
    m_a->setText(QString::number(kProposedLength));
    m_b->setText(QString::number(kProposedLength));
    SetNumberRange(m_a, NumberRange::Positive());
    SetNumberRange(m_b, NumberRange::Positive());
    grid->addWidget(m_b, 2, 1);
    auto* mode = new CXPButton(this);
    mode->setObjectName(QString::number(IDC_MODE));
    grid->addWidget(mode, 3, 0);
    auto* compute = new CXPButton(QStringLiteral("Calculate"), this);
    compute->setObjectName(QString::number(IDC_COMPUTE));
    grid->addWidget(compute, 3, 1);
    connect(mode, &QPushButton::clicked, this, [this] { OnToggleMode(); });
    connect(compute, &QPushButton::clicked, this, [this] { OnCompute(); });
    // Called here so the labels have texts before OnInitDialog runs.
    ShowMode();
}

// Looks a button up by its numeric object name; null when no such child exists.
CXPButton* CParamPageMachineResolution::Button(int id) const
{
    return findChild<CXPButton*>(QString::number(id));
}

void CParamPageMachineResolution::OnInitDialog()
{
    SetTitleFromSection(41);
    SetTextFromSection(Button(IDC_COMPUTE), 45);
    // Called again after the section texts are set, since ShowMode reads section entries of its
    // own.
    ShowMode();
}

void CParamPageMachineResolution::ShowMode()
{
    const bool measured = m_mode == 0;
    // Each row gives a widget, its section entry and its fallback text for the current mode. The
    // toggle button names the other mode, so it shows entry 42 in measured mode and entry 46 in
    // pulse mode.
    const struct {
        int id;
        int entry;
        const char* text;
    } texts[] = {{IDC_TITLE, measured ? 46 : 42, measured ? "By Measurement" : "By Pulses"},
                 {IDC_A_LABEL, measured ? 47 : 43, measured ? "Set Length" : "Pulses"},
                 {IDC_B_LABEL, measured ? 48 : 44, measured ? "Measured Length" : "Distance (um)"},
                 {IDC_MODE, measured ? 42 : 46, measured ? "By Pulses" : "By Measurement"}};
    for (const auto& t : texts) {
        QWidget* w = findChild<QWidget*>(QString::number(t.id));
        if (auto* label = qobject_cast<QLabel*>(w))
            label->setText(QString::fromLatin1(t.text));
        else if (auto* button = qobject_cast<QPushButton*>(w))
            button->setText(QString::fromLatin1(t.text));
        // The section text, when there is one, replaces the fallback set just above.
        SetTextFromSection(w, t.entry);
    }
    findChild<QLabel*>(QString::number(IDC_MM))->setVisible(measured);
    // One width in both modes: that of the pulse caption.
    CXPButton* mode = Button(IDC_MODE);
    // Falls back to the template caption when the section lacks entry 42. The width is the
    // caption's advance plus two frame widths plus 14 pixels, so the button keeps its size when
    // the mode toggles.
    std::u16string widest = SectionText(42);
    const QString caption = widest.empty() ? QStringLiteral("By Pulses") : QString::fromStdU16String(widest);
    const int edge = style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
    mode->setMinimumWidth(QFontMetrics(mode->font()).horizontalAdvance(caption) + 2 * edge + 14);
}

void CParamPageMachineResolution::OnToggleMode()
{
    m_mode = m_mode == 0 ? 1 : 0;
    ShowMode();
}

void CParamPageMachineResolution::OnCompute()
{
    double a = 0.0;
    double b = 0.0;
    // A refused length is told about, not computed with.
    if (!CheckNumberFields() || !ReadTakenNumber(m_a, a) || !ReadTakenNumber(m_b, b))
        return;
    if (m_mode == 0) {
        // The divisor itself must be clear of zero, not only B.
        const double measured = b - kMeasureLoss;
        // Example: a = 100, b = 100.4 and a resolution of 0.01 give a measured 100.2 and a result
        // of 99.8 × 0.01 / 100.2 ≈ 0.00996. A b of 0.2 or less gives 0.
        m_resolution = measured > kLeast ? (a - kMeasureLoss) * m_resolution / measured : 0.0;
    } else {
        // Example: 1000 pulses over 5000 µm give 1000 × 1000 / 5000 = 200; a distance of 1e-5 or
        // less gives 0.
        m_resolution = b > kLeast ? a * 1000.0 / b : 0.0;
    }
    // Reached only after both lengths were read, so a refused field never closes the dialog.
    QDialog::accept();
}
