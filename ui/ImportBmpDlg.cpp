/*
 * Asks how a bitmap is imported: greyscale or two-level and, for greyscale, the dot mode, dot
 * angle and dot size. The constructor builds the controls with built-in texts and keeps the
 * caller's values in the public members. OnInitDialog swaps in language-table texts and shows the
 * members. The radio handler updates m_bGrey at once and greys the dot controls for two-level, and
 * OnOK reads the dot check, angle and size back.
 */
#include "ImportBmpDlg.h"

#include "qtplatform/NumberEdit.h"
#include "XPButton.h"
#include "platform/NumText.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

#include <cmath>

namespace {

// These are the only angles the list offers, in list order; AngleItemOf falls back on the first
// one.
const QString kAngles[] = {QStringLiteral("0"), QStringLiteral("45")};

} // namespace

// The angle is kept as its decimal text, so a preset 45 matches the list item "45", and any other
// number is later shown as "0".
CImportBmpDlg::CImportBmpDlg(std::uint8_t grey, int dot, int angle, double dotSize, QWidget* parent)
    : CDialogBase(IDD, u"phase16:import-text", parent), m_bGrey(grey), m_nDot(dot),
      m_strAngle(plat::FormatInt(angle)), m_dDotSize(dotSize)
{
    // The built-in texts, kept where the language table has none.
    setWindowTitle(QStringLiteral("Bitmap Import"));
    m_radios = new QButtonGroup(this);
    auto* greyRadio = new QRadioButton(QStringLiteral("Greyscale"), this);
    greyRadio->setObjectName(QString::number(IDC_GREY));
    m_radios->addButton(greyRadio, IDC_GREY);
    auto* twoLevel = new QRadioButton(QStringLiteral("Two-level"), this);
    twoLevel->setObjectName(QString::number(IDC_TWO_LEVEL));
    m_radios->addButton(twoLevel, IDC_TWO_LEVEL);
    m_dot = new QCheckBox(QStringLiteral("Dot Mode"), this);
    m_dot->setObjectName(QString::number(IDC_DOT));
    m_angleLabel = new QLabel(QStringLiteral("Dot Angle (°)"), this);
    m_angleLabel->setObjectName(QString::number(IDC_ANGLE_LABEL));
    m_angle = new QComboBox(this);
    m_angle->setObjectName(QString::number(IDC_ANGLE));
    m_angle->setEditable(false);
    for (const QString& item : kAngles)
        m_angle->addItem(item);
    m_sizeLabel = new QLabel(QStringLiteral("Dot Size (mm)"), this);
    m_sizeLabel->setObjectName(QString::number(IDC_SIZE_LABEL));
    m_size = new QLineEdit(this);
    m_size->setObjectName(QString::number(IDC_SIZE));
    SetNumberRange(m_size, NumberRange::Positive());
    m_ok = new CXPButton(QStringLiteral("OK"), this);
    m_ok->setObjectName(QString::number(IDC_OK));
    m_ok->setDefault(true);

    // m_bGrey follows the radios as they are clicked; OnOK never reads them.
    connect(m_radios, &QButtonGroup::idClicked, this, [this](int id) {
        m_bGrey = id == IDC_GREY ? 1 : 0;
        EnableDotControls(m_bGrey != 0);
    });
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);

    auto* layout = new QGridLayout(this);
    layout->addWidget(greyRadio, 0, 0);
    layout->addWidget(twoLevel, 0, 1);
    layout->addWidget(m_dot, 1, 0, 1, 2);
    layout->addWidget(m_angleLabel, 2, 0);
    layout->addWidget(m_angle, 2, 1);
    layout->addWidget(m_sizeLabel, 3, 0);
    layout->addWidget(m_size, 3, 1);
    layout->addWidget(m_ok, 4, 1, Qt::AlignRight);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

QRadioButton* CImportBmpDlg::Radio(int id) const { return static_cast<QRadioButton*>(m_radios->button(id)); }

QString CImportBmpDlg::AngleItemOf(const std::string& angle)
{
    for (const QString& item : kAngles) {
        if (item.toStdString() == angle)
            return item;
    }
    return kAngles[0];
}

void CImportBmpDlg::OnInitDialog()
{
    SetTitleFromSection(3);
    SetTextFromSection(Radio(IDC_GREY), 4);
    SetTextFromSection(Radio(IDC_TWO_LEVEL), 5);
    SetTextFromSection(m_dot, 6);
    SetTextFromSection(m_angleLabel, 7);
    SetTextFromSection(m_sizeLabel, 8);
    SetTextFromSection(m_ok, 2);

    // Any non-zero preset becomes 1, so m_bGrey leaves the dialog as 0 or 1 whatever the caller
    // passed; for example, 7 becomes 1 and checks Greyscale.
    m_bGrey = m_bGrey != 0 ? 1 : 0;
    Radio(m_bGrey != 0 ? IDC_GREY : IDC_TWO_LEVEL)->setChecked(true);
    m_dot->setChecked(m_nDot != 0);
    // An angle text outside the list is shown as "0", and OK then returns "0", because it reads
    // the list's current text.
    m_angle->setCurrentText(AngleItemOf(m_strAngle));
    // Fifteen significant digits show a size such as 0.1 as "0.1" while keeping nearly all of a
    // double's precision.
    m_size->setText(QString::number(m_dDotSize, 'g', 15));
    // This is called here as well as on clicks, because setChecked does not emit idClicked.
    EnableDotControls(m_bGrey != 0);
}

bool CImportBmpDlg::OnOK()
{
    // The base has checked the size when it is the operator's to set; a
    // greyed one that holds no size it takes leaves the size in force.
    ReadTakenNumber(m_size, m_dDotSize);
    m_nDot = m_dot->isChecked() ? 1 : 0;
    // The angle is read even for two-level, when the list is greyed; it is then whatever the list
    // shows.
    m_strAngle = m_angle->currentText().toStdString();
    return true;
}

void CImportBmpDlg::EnableDotControls(bool enable)
{
    m_dot->setEnabled(enable);
    m_angle->setEnabled(enable);
    m_size->setEnabled(enable);
}
