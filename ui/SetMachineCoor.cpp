/*
 * Sets the machine's work area size, its origin corner and one of nine positioning points. The
 * constructor holds the corner to 0..3 (anything larger becomes 0) and the point to 0..8 (anything
 * larger becomes 8). Button-group ids equal these values, so a click writes straight into m_orign
 * or m_dot, and OnInitDialog can check the matching button by value. OnOK takes both sizes, or
 * neither, into m_xsize and m_ysize.
 */
#include "SetMachineCoor.h"

#include "qtplatform/NumberEdit.h"
#include "XPButton.h"
#include "platform/Prompt.h"
#include "settings/LanguageTable.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>

#include <cmath>

namespace {

constexpr char16_t kSection[] = u"phase7:mac-frame";

// Corner buttons by corner value.
constexpr int kCornerIds[4] = {CSetMachineCoor::IDC_TOP_RIGHT, CSetMachineCoor::IDC_TOP_LEFT,
                               CSetMachineCoor::IDC_BOTTOM_RIGHT, CSetMachineCoor::IDC_BOTTOM_LEFT};

QLabel* MakeLabel(int id, const char* text, QWidget* parent)
{
    auto* label = new QLabel(QString::fromLatin1(text), parent);
    label->setObjectName(QString::number(id));
    return label;
}

// Sets the WindowText palette role to red; used for the work area heading and the warning.
void MakeRed(QWidget* control)
{
    QPalette palette = control->palette();
    palette.setColor(QPalette::WindowText, QColor(255, 0, 0));
    control->setPalette(palette);
}

} // namespace

// For example, an origin of 7 becomes 0 and a point of 12 becomes 8; the sizes are taken as given
// and only checked when OK is pressed.
CSetMachineCoor::CSetMachineCoor(std::uint8_t origin, std::uint8_t point, double xsize, double ysize,
                                 QWidget* parent)
    : CDialogBase(IDD, kSection, parent),
      m_orign(origin <= 3 ? origin : 0),
      m_dot(point <= 8 ? point : 8),
      m_xsize(xsize),
      m_ysize(ysize)
{
    setWindowTitle(QStringLiteral("Set Machine Coordinate"));
    auto* grid = new QGridLayout(this);

    auto* area = MakeLabel(IDC_AREA_LABEL, "Work Area", this);
    MakeRed(area);
    grid->addWidget(area, 0, 0, 1, 2);
    grid->addWidget(MakeLabel(IDC_XSIZE_LABEL, "X (mm)", this), 1, 0);
    m_xEdit = MakeNumberEdit(IDC_XSIZE, this);
    grid->addWidget(m_xEdit, 1, 1);
    grid->addWidget(MakeLabel(IDC_YSIZE_LABEL, "Y (mm)", this), 2, 0);
    m_yEdit = MakeNumberEdit(IDC_YSIZE, this);
    // Both sizes are limited to kMinSize through kMaxSize.
    SetNumberRange(m_xEdit, NumberRange::Between(kMinSize, kMaxSize));
    SetNumberRange(m_yEdit, NumberRange::Between(kMinSize, kMaxSize));
    grid->addWidget(m_yEdit, 2, 1);

    auto* origins = new QGroupBox(QStringLiteral("Origin"), this);
    origins->setObjectName(QString::number(IDC_ORIGIN_GROUP));
    auto* originGrid = new QGridLayout(origins);
    m_corners = new QButtonGroup(this);
    const char* cornerTexts[4] = {"Top Right", "Top Left", "Bottom Right", "Bottom Left"};
    for (int corner = 0; corner < 4; ++corner) {
        auto* button = new QRadioButton(QString::fromLatin1(cornerTexts[corner]), origins);
        button->setObjectName(QString::number(kCornerIds[corner]));
        m_corners->addButton(button, corner);
        // Top row left to right, then the bottom row.
        originGrid->addWidget(button, corner / 2, corner == 0 || corner == 2 ? 1 : 0);
    }
    grid->addWidget(origins, 3, 0, 1, 2);
    auto* warning = MakeLabel(IDC_WARNING, "The coordinate setting must match the machine.", this);
    warning->setWordWrap(true);
    MakeRed(warning);
    grid->addWidget(warning, 4, 0, 1, 2);

    auto* points = new QGroupBox(QStringLiteral("Positioning Point"), this);
    points->setObjectName(QString::number(IDC_POINT_GROUP));
    auto* pointGrid = new QGridLayout(points);
    m_points = new QButtonGroup(this);
    for (int p = 0; p < 9; ++p) {
        auto* button = new QRadioButton(points);
        button->setObjectName(QString::number(IDC_FIRST_POINT + p));
        m_points->addButton(button, p);
        // Row 0 is min y, drawn at the bottom.
        pointGrid->addWidget(button, 2 - p / 3, p % 3);
    }
    // The point grid fills the third column beside the five rows on the left.
    grid->addWidget(points, 0, 2, 5, 1);

    m_ok = new CXPButton(QStringLiteral("OK"), this);
    m_ok->setObjectName(QString::number(IDC_OK));
    m_ok->setDefault(true);
    grid->addWidget(m_ok, 5, 2, Qt::AlignRight);
    grid->setSizeConstraint(QLayout::SetFixedSize);

    // The members track clicks as they happen; OnOK does not read the radio buttons.
    connect(m_corners, &QButtonGroup::idClicked, this, [this](int corner) { m_orign = static_cast<std::uint8_t>(corner); });
    connect(m_points, &QButtonGroup::idClicked, this, [this](int p) { m_dot = static_cast<std::uint8_t>(p); });
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
}

QAbstractButton* CSetMachineCoor::CornerButton(int corner) const { return m_corners->button(corner); }
QAbstractButton* CSetMachineCoor::PointButton(int point) const { return m_points->button(point); }
QLabel* CSetMachineCoor::Label(int id) const { return findChild<QLabel*>(QString::number(id)); }

void CSetMachineCoor::OnInitDialog()
{
    // Only the section itself gives texts: without it the lookup would fall
    // back on the table's first strings, which belong to other windows.
    if (FindLanguageSection(RegisteredLanguageTable(), kSection) >= 0) {
        SetTitleFromSection(11);
        SetTextFromSection(Label(IDC_XSIZE_LABEL), 8);
        SetTextFromSection(Label(IDC_YSIZE_LABEL), 9);
        for (int corner = 0; corner < 4; ++corner) {
            // Entries 1 .. 4: top left, top right, bottom left, bottom right.
            static constexpr int kEntry[4] = {2, 1, 4, 3};
            SetTextFromSection(m_corners->button(corner), kEntry[corner]);
        }
        SetTextFromSection(Label(IDC_WARNING), 5);
        SetTextFromSection(findChild<QGroupBox*>(QString::number(IDC_POINT_GROUP)), 6);
        SetTextFromSection(m_ok, 7);
        SetTextFromSection(Label(IDC_AREA_LABEL), 0);
        SetTextFromSection(findChild<QGroupBox*>(QString::number(IDC_ORIGIN_GROUP)), 10);
    }
    m_xEdit->setText(NumberText(m_xsize));
    m_yEdit->setText(NumberText(m_ysize));
    // The constructor held both values within the group ids, so button() finds a button for each.
    m_corners->button(m_orign)->setChecked(true);
    m_points->button(m_dot)->setChecked(true);
}

bool CSetMachineCoor::OnOK()
{
    double x = 0.0;
    double y = 0.0;
    // Locals keep both sizes unchanged if either is refused; when x is refused, y is not read at
    // all.
    if (!TakeNumberEdit(m_xEdit, x) || !TakeNumberEdit(m_yEdit, y))
        return false;
    m_xsize = x;
    m_ysize = y;
    return true;
}
