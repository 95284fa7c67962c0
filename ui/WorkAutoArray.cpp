/*
 * Works out how many copies of an item of fixed size fit across and down an area with the typed
 * spacing. The constructor builds four length rows and an Apply button. OnInitDialog sets the
 * texts, hides Apply in virtual mode and runs a first Compute. Each edit that leaves all four
 * fields acceptable runs Compute(true), which in virtual mode passes the counts straight to the
 * page's FillEdit. The counts stay in m_nCountX and m_nCountY and are handed back to FillCount on
 * the next pass.
 */
#include "WorkAutoArray.h"

#include "WorkPageSet.h"
#include "XPButton.h"
#include "qtplatform/NumberEdit.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

namespace {

// Virtual counts end in a record of 16-bit counts.
constexpr std::uint32_t kMaxVirtualCount = 0xFFFF;
// Real mode allows the full 32-bit range.
constexpr std::uint32_t kMaxRealCount = 0xFFFFFFFF;

} // namespace

CWorkAutoArray::CWorkAutoArray(std::uint32_t mode, double areaW, double areaH, double spaceX, double spaceY,
                               double itemW, double itemH, CWorkPageSet* page, QWidget* parent)
    : CDialogBase(IDD, u"phase5:array-tool", parent), m_nMode(mode), m_dAreaW(areaW), m_dAreaH(areaH),
      m_dSpaceX(spaceX), m_dSpaceY(spaceY), m_dItemW(itemW), m_dItemH(itemH), m_pPage(page)
{
    setWindowTitle(QStringLiteral("Auto Fill"));
    auto* layout = new QGridLayout(this);
    const struct {
        int label;
        const char* text;
        int edit;
        double value;
    } rows[] = {{1184, "Area Width (mm)", IDC_AREA_W, areaW},
                {1186, "Area Height (mm)", IDC_AREA_H, areaH},
                {1188, "Horizontal Spacing (mm)", IDC_SPACE_X, spaceX},
                {1189, "Vertical Spacing (mm)", IDC_SPACE_Y, spaceY}};
    int row = 0;
    for (const auto& r : rows) {
        auto* label = new QLabel(QString::fromLatin1(r.text), this);
        label->setObjectName(QString::number(r.label));
        // Up to 15 significant digits, so 12.5 shows as "12.5" rather than with padded zeros.
        auto* edit = new QLineEdit(QString::number(r.value, 'g', 15), this);
        edit->setObjectName(QString::number(r.edit));
        layout->addWidget(label, row, 0);
        layout->addWidget(edit, row, 1);
        ++row;
        SetNumberRange(edit, NumberRange::Length());
        // Only values every field takes go on to the page's array: a text
        // on its way to one ("", "1.") applies nothing.
        connect(edit, &QLineEdit::textEdited, this, [this] {
            // All four fields are checked, not only the edited one, so a half-typed value
            // elsewhere also holds the fill back.
            for (int id : {IDC_AREA_W, IDC_AREA_H, IDC_SPACE_X, IDC_SPACE_Y}) {
                if (!NumberEditTakes(Edit(id)))
                    return;
            }
            Compute(true);
        });
    }
    auto* apply = new CXPButton(QStringLiteral("Apply"), this);
    apply->setObjectName(QString::number(IDC_APPLY));
    apply->setDefault(true);
    layout->addWidget(apply, row, 1, Qt::AlignRight);
    connect(apply, &QPushButton::clicked, this, &QDialog::accept);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

// Finds the edit by the object name its id was written into; gives null if no child has that name.
QLineEdit* CWorkAutoArray::Edit(int id) const { return findChild<QLineEdit*>(QString::number(id)); }

void CWorkAutoArray::OnInitDialog()
{
    SetTitleFromSection(5);
    for (const auto& [id, entry] : {std::pair{1184, 6}, {1186, 7}, {1188, 10}, {1189, 11}, {IDC_APPLY, 14}})
        SetTextFromSection(findChild<QWidget*>(QString::number(id)), entry);
    // Virtual mode applies each change as it is typed, so it offers no Apply button.
    if (m_nMode == kModeVirtual) {
        if (QWidget* apply = findChild<QWidget*>(QString::number(IDC_APPLY)))
            apply->hide();
    }
    // The first pass only fills the counts from the starting values; nothing goes to the page yet.
    Compute(false);
}

bool CWorkAutoArray::OnOK()
{
    // Recomputes so the counts match the final text of the fields, without applying them to the
    // page.
    Compute(false);
    return true;
}

void CWorkAutoArray::Compute(bool live)
{
    m_dAreaW = CWorkPageSet::ReadLength(Edit(IDC_AREA_W));
    m_dAreaH = CWorkPageSet::ReadLength(Edit(IDC_AREA_H));
    m_dSpaceX = CWorkPageSet::ReadLength(Edit(IDC_SPACE_X));
    m_dSpaceY = CWorkPageSet::ReadLength(Edit(IDC_SPACE_Y));
    const std::uint32_t most = m_nMode == kModeVirtual ? kMaxVirtualCount : kMaxRealCount;
    m_nCountX = CWorkPageSet::FillCount(m_dAreaW, m_dItemW, m_dSpaceX, m_nCountX, most);
    m_nCountY = CWorkPageSet::FillCount(m_dAreaH, m_dItemH, m_dSpaceY, m_nCountY, most);
    // Nothing is applied unless the call is live, the mode is virtual and a page is set. Counts of
    // 1 and 1 (a single copy) also apply nothing, while 3 and 1 do.
    if (!live || m_nMode != kModeVirtual || m_pPage == nullptr || (m_nCountX < 2 && m_nCountY < 2))
        return;
    m_pPage->FillEdit(m_nCountX, m_nCountY, m_dSpaceX, m_dSpaceY, m_dAreaW, m_dAreaH);
}
