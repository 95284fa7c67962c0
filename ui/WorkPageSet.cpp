#include "WorkPageSet.h"

#include "WorkAutoArray.h"
#include "XPButton.h"
#include "qtplatform/NumberEdit.h"
#include "model/DocContext.h"
#include "model/DocData.h"
#include "model/DocDataGroup.h"
#include "model/DocListNode.h"
#include "model/DocState.h"
#include "platform/NumText.h"
#include "platform/Prompt.h"
#include "platform/Sleep.h"
#include "processing/JobReach.h"
#include "processing/PathProc.h"
#include "processing/SelectionGroups.h"
#include "settings/LanguageTable.h"
#include "settings/SoftwareSettings.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QShowEvent>
#include <QTimer>

#include <algorithm>
#include <iterator>
#include <cmath>
#include <limits>

namespace {

constexpr std::u16string_view kErrorSection = u"phase15:error-hint";
constexpr std::u16string_view kMainMenu = u"phase0:main-menu";
constexpr int kSelectFirstText = 0;
constexpr int kManyArraysText = 12;
// More objects with array copies than this are reported.
constexpr int kArrayObjectsWarned = 32;
constexpr std::uint32_t kMaxRecordCount = 0xFFFF;
constexpr std::uint32_t kMaxCount = std::numeric_limits<std::uint32_t>::max();
// A new array record covers the default fill area.
constexpr double kDefaultAreaW = 9000.0;
constexpr double kDefaultAreaH = 6000.0;
// The pause between a fill's dialog and its array.
constexpr int kFillPauseMs = 100;
constexpr int kOutOfWorldText = 46;
constexpr int kBeyondJobReachText = 70;
constexpr int kVirtualEdits[] = {CWorkPageSet::IDC_VIRT_COLS, CWorkPageSet::IDC_VIRT_GAP_X,
                                 CWorkPageSet::IDC_VIRT_ROWS, CWorkPageSet::IDC_VIRT_GAP_Y};

QString Text(std::u16string_view section, int k)
{
    return QString::fromStdU16String(LanguageText(RegisteredLanguageTable(), section, k));
}

QString FormatLength(double v)
{
    return QString::number(v, 'g', 15);
}

// Trims the extent of an object's array copies off its box.
CGeoBox BoxWithoutCopies(const CDocData& o)
{
    CGeoBox box = o.GetBoundRect();
    if (!o.HasArrayCopies() || box.IsEmpty())
        return box;
    double dx = o.m_pArray->m_dDx;
    double dy = o.m_pArray->m_dDy;
    CDocData::ApplyOriginSign(dx, dy);
    const double ex = (o.m_pArray->m_nCols - 1) * dx;
    const double ey = (o.m_pArray->m_nRows - 1) * dy;
    if (ex < 0.0)
        box.m_xmin -= ex;
    else
        box.m_xmax -= ex;
    if (ey < 0.0)
        box.m_ymin -= ey;
    else
        box.m_ymax -= ey;
    return box;
}

// Where an array of `box` reaches: its last copies lie ex and ey away.
CGeoBox WithCopies(CGeoBox box, double ex, double ey)
{
    (ex < 0.0 ? box.m_xmin : box.m_xmax) += ex;
    (ey < 0.0 ? box.m_ymin : box.m_ymax) += ey;
    return box;
}

// Reduces a negative gap longer than the object to the part beyond whole
// object lengths; an object of no extent keeps its gap.
double ReduceGap(double gap, double extent)
{
    if (gap < -0.001 && extent > 0.0 && std::fabs(gap) > extent)
        return -(std::fabs(gap) - std::trunc(std::fabs(gap) / extent) * extent);
    return gap;
}

} // namespace

CWorkPageSet::CWorkPageSet(QWidget* parent)
    : WorkPageBase(IDD, u"phase5:array-tool", parent), m_live(std::make_unique<LiveEdit>())
{
    auto edit = [this](int id) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::number(id));
        return e;
    };
    auto check = [this](int id) {
        auto* c = new QCheckBox(QStringLiteral("Reverse"), this);
        c->setObjectName(QString::number(id));
        return c;
    };
    auto button = [this](int id, const QString& text) {
        auto* b = new CXPButton(text, this);
        b->setObjectName(QString::number(id));
        return b;
    };
    auto label = [this](int id, const QString& text) {
        auto* l = new QLabel(text, this);
        l->setObjectName(QString::number(id));
        return l;
    };

    auto* virt = new QGroupBox(QStringLiteral("Virtual Array"), this);
    virt->setObjectName(QStringLiteral("1165"));
    auto* real = new QGroupBox(QStringLiteral("Real Array"), this);
    real->setObjectName(QStringLiteral("1169"));
    auto* virtLayout = new QGridLayout(virt);
    auto* realLayout = new QGridLayout(real);

    virtLayout->addWidget(label(1166, QStringLiteral("Count")), 0, 1);
    virtLayout->addWidget(label(1151, QStringLiteral("Spacing (mm)")), 0, 2);
    virtLayout->addWidget(edit(IDC_VIRT_COLS), 1, 1);
    virtLayout->addWidget(edit(IDC_VIRT_GAP_X), 1, 2);
    virtLayout->addWidget(check(IDC_VIRT_REV_X), 1, 3);
    virtLayout->addWidget(edit(IDC_VIRT_ROWS), 2, 1);
    virtLayout->addWidget(edit(IDC_VIRT_GAP_Y), 2, 2);
    virtLayout->addWidget(check(IDC_VIRT_REV_Y), 2, 3);
    virtLayout->addWidget(button(IDC_VIRT_FILL, QStringLiteral("Auto Fill")), 3, 1);
    CXPButton* virtApply = button(IDC_VIRT_APPLY, QStringLiteral("Apply"));
    virtApply->hide();
    virtApply->setEnabled(false);
    virtLayout->addWidget(virtApply, 3, 2);

    realLayout->addWidget(label(1173, QStringLiteral("Count")), 0, 1);
    realLayout->addWidget(label(1152, QStringLiteral("Spacing (mm)")), 0, 2);
    realLayout->addWidget(edit(IDC_REAL_COUNT_X), 1, 1);
    realLayout->addWidget(edit(IDC_REAL_GAP_X), 1, 2);
    realLayout->addWidget(check(IDC_REAL_REV_X), 1, 3);
    realLayout->addWidget(edit(IDC_REAL_COUNT_Y), 2, 1);
    realLayout->addWidget(edit(IDC_REAL_GAP_Y), 2, 2);
    realLayout->addWidget(check(IDC_REAL_REV_Y), 2, 3);
    realLayout->addWidget(button(IDC_REAL_FILL, QStringLiteral("Auto Fill")), 3, 1);
    realLayout->addWidget(button(IDC_REAL_APPLY, QStringLiteral("Apply")), 3, 2);
    auto* hidden = new QCheckBox(this);
    hidden->setObjectName(QStringLiteral("1172"));
    hidden->hide();

    auto* layout = new QGridLayout(this);
    layout->addWidget(virt, 0, 0);
    layout->addWidget(real, 1, 0);
    layout->setRowStretch(2, 1);

    // Virtual counts end in a record of 16-bit counts.
    SetNumberRanges(this, {IDC_VIRT_COLS, IDC_VIRT_ROWS}, NumberRange::Count(1.0, 0xFFFF));
    SetNumberRanges(this, {IDC_REAL_COUNT_X, IDC_REAL_COUNT_Y}, NumberRange::Count());
    // A negative gap overlaps the copies.
    SetNumberRanges(this, {IDC_VIRT_GAP_X, IDC_VIRT_GAP_Y, IDC_REAL_GAP_X, IDC_REAL_GAP_Y},
                    NumberRange::Between(-NumberRange::kNumberCeiling, NumberRange::kNumberCeiling));
    // The array is built only from values the fields take.
    connect(Button(IDC_REAL_APPLY), &QPushButton::clicked, this, [this] {
        if (CheckNumberFields())
            RealArray();
    });
    connect(Button(IDC_REAL_FILL), &QPushButton::clicked, this, [this] {
        if (CheckNumberFields())
            RealFill();
    });
    connect(Button(IDC_VIRT_FILL), &QPushButton::clicked, this, [this] {
        if (CheckNumberFields())
            VirtualFill();
    });
    for (int id : {IDC_VIRT_REV_X, IDC_VIRT_REV_Y})
        connect(Check(id), &QCheckBox::clicked, this, [this] {
            if (CheckNumberFields())
                VirtualArray();
        });
    connect(virtApply, &QPushButton::clicked, this, [this] {
        if (CheckNumberFields())
            VirtualArray();
    });
    // Only what the operator types acts: the page writing its own fields
    // into the edits builds nothing. Each key applies the fields once they
    // all hold values their ranges take; the end of the typing (Enter, the
    // focus leaving) keeps the result or refuses it.
    for (int id : kVirtualEdits) {
        QLineEdit* e = Edit(id);
        connect(e, &QLineEdit::textEdited, this, [this, e] { OnVirtualEdited(e); });
        connect(e, &QLineEdit::editingFinished, this, [this, e] { OnVirtualFinished(e); });
    }
    ShowFields();
}

// An edit of the virtual array as it is typed. The page and the drawing as
// they were before its first key are kept; every key first takes back what
// the keys before it applied, so the drawing always shows either the page
// before the edit or the values typed, never a value met on the way that
// the end refuses. What the edit applied is one undo step.
struct CWorkPageSet::LiveEdit {
    bool open = false;
    QLineEdit* edit = nullptr; // null for the fill dialog
    std::uint32_t cols = 1;
    std::uint32_t rows = 1;
    double gapX = 0.0;
    double gapY = 0.0;
    double fillW = 0.0;
    double fillH = 0.0;
    QString texts[std::size(kVirtualEdits)];
    CGeoBox select;
    CDocListNode* node = nullptr;
    std::unique_ptr<CDocState::PendingStep> step;
    // The values typed last are in range, but their copies would leave the
    // world or what a job can hold: the text that says so, else 0.
    int refusal = 0;
    // The texts the page last wrote or an edit ended with, and the values
    // the page then held.
    QString settled[std::size(kVirtualEdits)];
    double settledValues[std::size(kVirtualEdits)] = {};

    void Settle(const CWorkPageSet& page)
    {
        const double values[] = {double(page.m_nVirtCols), page.m_dVirtGapX, double(page.m_nVirtRows),
                                 page.m_dVirtGapY};
        for (std::size_t i = 0; i < std::size(kVirtualEdits); ++i) {
            settled[i] = page.Edit(kVirtualEdits[i])->text();
            settledValues[i] = values[i];
        }
    }
};

CWorkPageSet::~CWorkPageSet()
{
    // An edit losing the focus as the page goes must not reach a page half
    // destroyed.
    for (int id : kVirtualEdits)
        disconnect(Edit(id), nullptr, this, nullptr);
}

QLineEdit* CWorkPageSet::Edit(int id) const { return findChild<QLineEdit*>(QString::number(id)); }
QCheckBox* CWorkPageSet::Check(int id) const { return findChild<QCheckBox*>(QString::number(id)); }
CXPButton* CWorkPageSet::Button(int id) const { return findChild<CXPButton*>(QString::number(id)); }

void CWorkPageSet::OnInitDialog()
{
    if (auto* box = findChild<QGroupBox*>(QStringLiteral("1169")); box != nullptr && !SectionText(1).empty())
        box->setTitle(QString::fromStdU16String(SectionText(1)));
    if (auto* box = findChild<QGroupBox*>(QStringLiteral("1165")); box != nullptr && !SectionText(17).empty())
        box->setTitle(QString::fromStdU16String(SectionText(17)));
    const struct {
        int id;
        int entry;
    } texts[] = {{1173, 2},  {1166, 2},  {1152, 3},  {1151, 3},  {1171, 4},  {1168, 4},  {1172, 16},
                 {1167, 16}, {1174, 16}, {1256, 23}, {1257, 23}, {1258, 23}, {1259, 23}};
    for (const auto& t : texts)
        SetTextFromSection(findChild<QWidget*>(QString::number(t.id)), t.entry);
}

// Both read the text as the field's check does, so a spelling the check
// takes ("90.0", "1e2") is used as the number it spells.
std::uint32_t CWorkPageSet::ReadCount(const QLineEdit* edit)
{
    double v = 0.0;
    if (!ReadNumberEdit(edit, v) || v < 0.0 || v != std::trunc(v))
        return 0;
    return v > static_cast<double>(kMaxCount) ? kMaxCount : static_cast<std::uint32_t>(v);
}

double CWorkPageSet::ReadLength(const QLineEdit* edit)
{
    double v = 0.0;
    return ReadNumberEdit(edit, v) ? v : 0.0;
}

std::uint32_t CWorkPageSet::FillCount(double area, double item, double spacing, std::uint32_t current,
                                      std::uint32_t most)
{
    const double step = item + spacing;
    if (!(step > 0.001))
        return current;
    const double n = std::trunc((std::fabs(area) - item) / step) + 1.0;
    if (!(n >= 1.0))
        return 1;
    return n >= static_cast<double>(most) ? most : static_cast<std::uint32_t>(n);
}

void CWorkPageSet::SetOwner(DOCCONTEXT* context, plat::ViewWindow* view)
{
    // What is being typed belongs to the document it was typed for.
    if (context != Context())
        EndLive(true);
    StoreOwner(context, view);
}

void CWorkPageSet::ShowFields()
{
    // An edit that already reads the field's value keeps its text, so a
    // number being typed ("-", "1.") is not rewritten under the cursor.
    auto count = [this](int id, std::uint32_t v) {
        if (QLineEdit* e = Edit(id); ReadCount(e) != v || e->text().isEmpty())
            e->setText(QString::number(v));
    };
    auto length = [this](int id, double v) {
        if (QLineEdit* e = Edit(id); ReadLength(e) != v || e->text().isEmpty())
            e->setText(FormatLength(v));
    };
    count(IDC_VIRT_COLS, m_nVirtCols);
    length(IDC_VIRT_GAP_X, m_dVirtGapX);
    count(IDC_VIRT_ROWS, m_nVirtRows);
    length(IDC_VIRT_GAP_Y, m_dVirtGapY);
    length(IDC_REAL_GAP_X, m_dRealGapX);
    length(IDC_REAL_GAP_Y, m_dRealGapY);
    count(IDC_REAL_COUNT_X, m_nRealCountX);
    count(IDC_REAL_COUNT_Y, m_nRealCountY);
    Check(IDC_VIRT_REV_X)->setChecked(m_bVirtRevX);
    Check(IDC_VIRT_REV_Y)->setChecked(m_bVirtRevY);
    Check(IDC_REAL_REV_X)->setChecked(m_bRealRevX);
    Check(IDC_REAL_REV_Y)->setChecked(m_bRealRevY);
    m_live->Settle(*this);
}

void CWorkPageSet::ReadControls()
{
    m_nVirtCols = ReadCount(Edit(IDC_VIRT_COLS));
    m_dVirtGapX = ReadLength(Edit(IDC_VIRT_GAP_X));
    m_nVirtRows = ReadCount(Edit(IDC_VIRT_ROWS));
    m_dVirtGapY = ReadLength(Edit(IDC_VIRT_GAP_Y));
    m_dRealGapX = ReadLength(Edit(IDC_REAL_GAP_X));
    m_dRealGapY = ReadLength(Edit(IDC_REAL_GAP_Y));
    m_nRealCountX = ReadCount(Edit(IDC_REAL_COUNT_X));
    m_nRealCountY = ReadCount(Edit(IDC_REAL_COUNT_Y));
    m_bVirtRevX = Check(IDC_VIRT_REV_X)->isChecked();
    m_bVirtRevY = Check(IDC_VIRT_REV_Y)->isChecked();
    m_bRealRevX = Check(IDC_REAL_REV_X)->isChecked();
    m_bRealRevY = Check(IDC_REAL_REV_Y)->isChecked();
}

CGeoBox CWorkPageSet::SelectionBox() const
{
    CGeoBox box;
    if (Context() != nullptr && Context()->m_pCurrent != nullptr) {
        for (const CDocData* o = Context()->m_pCurrent->m_pFirst; o != nullptr; o = o->m_pNext) {
            if (o->IsSelected() != 0)
                box.Union(BoxWithoutCopies(*o));
        }
    }
    return box;
}

void CWorkPageSet::MeasureSelection(double& width, double& height) const
{
    const CGeoBox box = SelectionBox();
    width = box.IsEmpty() ? 0.0 : box.Width();
    height = box.IsEmpty() ? 0.0 : box.Height();
}

void CWorkPageSet::UpdateFromSelection()
{
    DOCCONTEXT* ctx = Context();
    if (ctx != nullptr) {
        m_nRealCountX = m_nRealCountY = 1;
        m_dRealGapX = m_dRealGapY = 0.0;
        m_nVirtCols = m_nVirtRows = 1;
        m_dVirtGapX = m_dVirtGapY = 0.0;
        int xFlag = 0;
        int yFlag = 0;
        CDocData::GetOriginFlags(ctx, xFlag, yFlag);
        m_bRealRevX = m_bVirtRevX = xFlag != 0;
        m_bRealRevY = m_bVirtRevY = yFlag != 0;
        MeasureSelection(m_dSelW, m_dSelH);
        const CDocData* only = nullptr;
        int selected = 0;
        if (ctx->m_pCurrent != nullptr) {
            for (const CDocData* o = ctx->m_pCurrent->m_pFirst; o != nullptr; o = o->m_pNext) {
                if (o->IsSelected() != 0) {
                    only = o;
                    ++selected;
                }
            }
        }
        if (selected == 1 && only->m_pArray != nullptr) {
            const ARRAYREC& a = *only->m_pArray;
            m_dVirtGapX = (std::fabs(a.m_dDx) - m_dSelW) / 10.0;
            m_dVirtGapY = (std::fabs(a.m_dDy) - m_dSelH) / 10.0;
            m_nVirtCols = a.m_nCols;
            m_nVirtRows = a.m_nRows;
            m_bVirtRevX = a.m_dDx < 0.0;
            m_bVirtRevY = a.m_dDy < 0.0;
        }
    }
    ShowFields();
}

void CWorkPageSet::showEvent(QShowEvent* event)
{
    WorkPageBase::showEvent(event);
    if (!event->spontaneous())
        UpdateFromSelection();
}

void CWorkPageSet::hideEvent(QHideEvent* event)
{
    WorkPageBase::hideEvent(event);
    if (!event->spontaneous()) {
        // Leaving the page ends what is being typed, as leaving the field does.
        if (m_live->open && m_live->edit != nullptr)
            OnVirtualFinished(m_live->edit);
        ReadControls();
    }
}

void CWorkPageSet::RealArray()
{
    DOCCONTEXT* ctx = Context();
    if (ctx == nullptr || ctx->m_pCurrent == nullptr || ctx->m_rcSelect.IsEmpty())
        return;
    ReadControls();
    const std::uint64_t countX = m_nRealCountX;
    const std::uint64_t countY = m_nRealCountY;
    if (countX <= 1 && countY <= 1)
        return;
    std::uint64_t selected = 0;
    for (const CDocData* o = ctx->m_pCurrent->m_pFirst; o != nullptr; o = o->m_pNext)
        selected += o->IsSelected() != 0 ? 1 : 0;
    const std::uint64_t cx = countX < 1 ? 1 : countX;
    const std::uint64_t cy = countY < 1 ? 1 : countY;
    // Counts beyond the limit are refused before any copy is made; the
    // division keeps the product from overflowing.
    if (selected != 0 && (cx > kMaxRealCopies + 1 || cy > kMaxRealCopies + 1 ||
                          cx * cy - 1 > kMaxRealCopies / selected)) {
        plat::MessageBox(SectionText(kTooLargeText));
        return;
    }
    const double signX = m_bRealRevX ? -1.0 : 1.0;
    const double signY = m_bRealRevY ? -1.0 : 1.0;
    const double w = ctx->m_rcSelect.Width();
    const double h = ctx->m_rcSelect.Height();
    // Copies beyond the world's reach are refused before any is made.
    if (!WithCopies(ctx->m_rcSelect, static_cast<double>(cx - 1) * signX * (w + m_dRealGapX * 10.0),
                    static_cast<double>(cy - 1) * signY * (h + m_dRealGapY * 10.0))
             .InWorldRange()) {
        CDocState::ReportOutOfWorld(ctx);
        return;
    }

    // The copies are built in a list of the page's own, so what the operator
    // copied stays in the clipboard.
    CDocData* head = nullptr;
    CDocData* tail = nullptr;
    auto append = [&](CDocData* copy) {
        copy->SetSelected(1);
        AppendObject(head, tail, copy);
    };
    auto movedCopy = [&](const CDocData* source, double dx, double dy) {
        CDocData* copy = CloneDocData(source, false);
        if (copy != nullptr) {
            copy->Move(CGeoPoint(0.0, 0.0), CGeoPoint(dx, dy), ctx);
            append(copy);
        }
    };
    CDocData* originals = nullptr;
    {
        CDocData* oTail = nullptr;
        for (const CDocData* o = ctx->m_pCurrent->m_pFirst; o != nullptr; o = o->m_pNext) {
            if (o->IsSelected() == 0)
                continue;
            CDocData* copy = CloneDocData(o, false);
            if (copy == nullptr)
                continue;
            AppendObject(originals, oTail, copy);
        }
    }
    for (std::uint64_t c = 1; c < cx; ++c) {
        for (const CDocData* o = originals; o != nullptr; o = o->m_pNext)
            movedCopy(o, static_cast<double>(c) * signX * (w + m_dRealGapX * 10.0), 0.0);
    }
    // Each row repeats the first row: the originals and the copies along x.
    CDocData* rowEnd = tail;
    for (std::uint64_t r = 1; r < cy; ++r) {
        const double dy = static_cast<double>(r) * signY * (h + m_dRealGapY * 10.0);
        for (const CDocData* o = originals; o != nullptr; o = o->m_pNext)
            movedCopy(o, 0.0, dy);
        for (const CDocData* o = head; o != nullptr && rowEnd != nullptr; o = o->m_pNext) {
            movedCopy(o, 0.0, dy);
            if (o == rowEnd)
                break;
        }
    }
    DeleteObjectList(originals);
    if (head == nullptr)
        return;

    const CGeoBox before = ctx->m_rcSelect;
    SoftwareSettings& settings = SettingsOf(ctx);
    CDocData* held = settings.m_pClipboard;
    settings.m_pClipboard = head;
    CPathProc::PasteSelection(ctx, 1);
    settings.m_pClipboard = held;
    ctx->m_rcSelect.Union(before);
    if (ctx->m_pView != nullptr)
        ctx->m_pView->InvalidateRect(nullptr, true);
}

void CWorkPageSet::VirtualPitch(double w, double h, double& dx, double& dy) const
{
    dx = std::fabs(ReduceGap(m_dVirtGapX * 10.0, w) + w) * (m_bVirtRevX ? -1.0 : 1.0);
    dy = std::fabs(ReduceGap(m_dVirtGapY * 10.0, h) + h) * (m_bVirtRevY ? -1.0 : 1.0);
}

int CWorkPageSet::VirtualArrayRefusal(std::uint32_t cols, std::uint32_t rows) const
{
    // The selection as the array will measure it: grouped, without the
    // copies of the arrays it replaces.
    const CGeoBox box = SelectionBox();
    if (box.IsEmpty())
        return 0;
    double dx = 0.0, dy = 0.0;
    VirtualPitch(box.Width(), box.Height(), dx, dy);
    CDocData::ApplyOriginSign(dx, dy);
    const CGeoBox copies = WithCopies(box, (cols - 1.0) * dx, (rows - 1.0) * dy);
    if (!copies.InWorldRange())
        return kOutOfWorldText;
    // A job carries its frame, the copies with it, in millimetres as 32-bit
    // micrometres: copies spanning more could never be sent or saved.
    if (!FitsJobStream(copies.Width() / 10.0) || !FitsJobStream(copies.Height() / 10.0))
        return kBeyondJobReachText;
    return 0;
}

void CWorkPageSet::VirtualArray()
{
    DOCCONTEXT* ctx = Context();
    if (ctx == nullptr || ctx->m_pCurrent == nullptr)
        return;
    ReadControls();
    ApplyVirtual(false);
}

bool CWorkPageSet::ApplyVirtual(bool live)
{
    DOCCONTEXT* ctx = Context();
    if (ctx == nullptr || ctx->m_pCurrent == nullptr)
        return false;
    if (ctx->m_rcSelect.IsEmpty()) {
        plat::MessageBox(Text(kErrorSection, kSelectFirstText).toStdU16String());
        return false;
    }
    const std::uint32_t cols = std::min(m_nVirtCols, kMaxRecordCount);
    const std::uint32_t rows = std::min(m_nVirtRows, kMaxRecordCount);
    const bool copies = cols >= 1 && rows >= 1 && (cols >= 2 || rows >= 2);
    if (const int refusal = copies ? VirtualArrayRefusal(cols, rows) : 0; refusal != 0) {
        // While typing the refusal waits for the end of the edit.
        if (live)
            m_live->refusal = refusal;
        else if (refusal == kOutOfWorldText)
            CDocState::ReportOutOfWorld(ctx);
        else
            plat::MessageBox(Text(kErrorSection, refusal).toStdU16String());
        return false;
    }
    // One undo step for the whole array: the grouping takes none of its own.
    if (!live) {
        CDocState::PushHistory(ctx);
    } else if (m_live->step == nullptr) {
        m_live->step = std::make_unique<CDocState::PendingStep>(ctx);
        m_live->node = ctx->m_pCurrent;
    }
    CDocData*& first = ctx->m_pCurrent->m_pFirst;
    bool anySelected = false;
    bool groupSelected = false;
    for (const CDocData* o = first; o != nullptr; o = o->m_pNext) {
        if (o->IsSelected() != 0) {
            anySelected = true;
            groupSelected = groupSelected || o->m_nType == MT_GROUP;
        }
    }
    if (anySelected) {
        if (groupSelected)
            UngroupObjects(first, UngroupScope::SelectedGroupsAllLevels);
        ClearSelectionArrays(first, ctx);
        CSelectionGroups::GroupSelection(ctx, true);
    }

    const CGeoBox old = ctx->m_rcSelect;
    ctx->m_rcSelect.SetEmpty();
    CGeoBox now;
    for (const CDocData* o = first; o != nullptr; o = o->m_pNext) {
        if (o->IsSelected() != 0)
            now.Union(o->GetBoundRect());
    }
    const double w = now.IsEmpty() ? 0.0 : now.Width();
    const double h = now.IsEmpty() ? 0.0 : now.Height();

    for (CDocData* o = first; o != nullptr; o = o->m_pNext) {
        if (o->IsSelected() == 0 || o->m_nType == MT_BITMAP)
            continue;
        if (copies) {
            if (o->m_pArray == nullptr) {
                o->m_pArray = new ARRAYREC;
                o->m_pArray->m_dAreaW = kDefaultAreaW;
                o->m_pArray->m_dAreaH = kDefaultAreaH;
            }
            ARRAYREC& a = *o->m_pArray;
            a.m_nCols = static_cast<std::uint16_t>(cols);
            a.m_nRows = static_cast<std::uint16_t>(rows);
            VirtualPitch(w, h, a.m_dDx, a.m_dDy);
            m_dVirtGapX = ReduceGap(m_dVirtGapX * 10.0, w) / 10.0;
            m_dVirtGapY = ReduceGap(m_dVirtGapY * 10.0, h) / 10.0;
            a.m_dAreaW = m_dFillW * 10.0;
            a.m_dAreaH = m_dFillH * 10.0;
        } else {
            delete o->m_pArray;
            o->m_pArray = nullptr;
        }
        o->RecalcBoundRect(ctx);
        ctx->m_rcSelect.Union(o->GetBoundRect());
    }
    if (ctx->m_pCurrent->m_pSplit != nullptr) {
        for (CDocData* o = first; o != nullptr;) {
            CDocData* next = o->m_pNext;
            if (o->HasArrayCopies())
                o->ExplodeArray(ctx);
            o = next;
        }
    }
    ShowFields();
    RepaintArea(old);
    RepaintArea(ctx->m_rcSelect);
    ShowObjectCount();

    int withCopies = 0;
    for (const CDocData* o = first; o != nullptr; o = o->m_pNext)
        withCopies += o->HasArrayCopies() ? 1 : 0;
    if (withCopies > kArrayObjectsWarned)
        plat::MessageBox(Text(kErrorSection, kManyArraysText).toStdU16String());
    return true;
}

void CWorkPageSet::ShowObjectCount()
{
    // Grouping, ungrouping and a drawing taken back replace objects: the
    // panel's lists must not go on naming the ones freed.
    if (plat::ViewWindow* view = View()) {
        view->RefreshLayerList();
        view->RefreshOrderList();
    }
    DOCCONTEXT* ctx = Context();
    long count = 0;
    for (const CDocData* o = ctx->m_pCurrent->m_pFirst; o != nullptr; o = o->m_pNext)
        ++count;
    const QString text = Text(kMainMenu, 38) + QStringLiteral(": %1 ").arg(count) + Text(kMainMenu, 39);
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (auto* pane = top->findChild<QLabel*>(QStringLiteral("pane2"))) {
            pane->setText(text);
            return;
        }
    }
}

void CWorkPageSet::RealFill()
{
    DOCCONTEXT* ctx = Context();
    if (ctx == nullptr)
        return;
    ReadControls();
    const double itemW = ctx->m_rcSelect.IsEmpty() ? 0.0 : ctx->m_rcSelect.Width() / 10.0;
    const double itemH = ctx->m_rcSelect.IsEmpty() ? 0.0 : ctx->m_rcSelect.Height() / 10.0;
    CWorkAutoArray dlg(CWorkAutoArray::kModeReal, m_dFillW, m_dFillH, m_dRealGapX, m_dRealGapY, itemW, itemH,
                       nullptr, this);
    if (dlg.DoModal() != plat::IDOK)
        return;
    m_dFillW = dlg.m_dAreaW;
    m_dFillH = dlg.m_dAreaH;
    m_dRealGapX = dlg.m_dSpaceX;
    m_dRealGapY = dlg.m_dSpaceY;
    m_nRealCountX = FillCount(m_dFillW, itemW, m_dRealGapX, m_nRealCountX, kMaxCount);
    m_nRealCountY = FillCount(m_dFillH, itemH, m_dRealGapY, m_nRealCountY, kMaxCount);
    ShowFields();
    plat::Sleep(kFillPauseMs);
    RealArray();
}

void CWorkPageSet::VirtualFill()
{
    DOCCONTEXT* ctx = Context();
    if (ctx == nullptr)
        return;
    ReadControls();
    double w = 0.0;
    double h = 0.0;
    MeasureSelection(w, h);
    if (m_dFillW < 0.001)
        m_dFillW = 1.0 + std::trunc(w / 10.0);
    if (m_dFillH < 0.001)
        m_dFillH = 1.0 + std::trunc(h / 10.0);
    CWorkAutoArray dlg(CWorkAutoArray::kModeVirtual, m_dFillW, m_dFillH, m_dVirtGapX, m_dVirtGapY, w / 10.0,
                       h / 10.0, this, this);
    const int answer = dlg.DoModal();
    EndFillEdit(true);
    if (answer != plat::IDOK)
        return;
    m_dVirtGapX = dlg.m_dSpaceX;
    m_dVirtGapY = dlg.m_dSpaceY;
    m_dFillW = dlg.m_dAreaW;
    m_dFillH = dlg.m_dAreaH;
    m_nVirtCols = FillCount(m_dFillW, w / 10.0, m_dVirtGapX, m_nVirtCols, kMaxRecordCount);
    m_nVirtRows = FillCount(m_dFillH, h / 10.0, m_dVirtGapY, m_nVirtRows, kMaxRecordCount);
    ShowFields();
    plat::Sleep(kFillPauseMs);
    VirtualArray();
}

void CWorkPageSet::BeginLive(QLineEdit* edit)
{
    LiveEdit& live = *m_live;
    if (live.open && live.edit == edit)
        return;
    if (live.open) {
        if (live.edit != nullptr)
            OnVirtualFinished(live.edit);
        else
            EndLive(true);
    }
    live.open = true;
    live.edit = edit;
    live.cols = m_nVirtCols;
    live.rows = m_nVirtRows;
    live.gapX = m_dVirtGapX;
    live.gapY = m_dVirtGapY;
    live.fillW = m_dFillW;
    live.fillH = m_dFillH;
    live.refusal = 0;
    live.node = nullptr;
    live.select = Context() != nullptr ? Context()->m_rcSelect : CGeoBox();
    // The text each field showed: the one the page last wrote or an edit
    // ended with, as long as it still reads the page's value.
    const double values[] = {double(m_nVirtCols), m_dVirtGapX, double(m_nVirtRows), m_dVirtGapY};
    for (std::size_t i = 0; i < std::size(kVirtualEdits); ++i) {
        const bool count = kVirtualEdits[i] == IDC_VIRT_COLS || kVirtualEdits[i] == IDC_VIRT_ROWS;
        live.texts[i] = live.settledValues[i] == values[i]
                            ? live.settled[i]
                            : (count ? QString::number(values[i], 'f', 0) : FormatLength(values[i]));
    }
}

void CWorkPageSet::RestoreLive()
{
    LiveEdit& live = *m_live;
    DOCCONTEXT* ctx = Context();
    if (live.step != nullptr && live.step->Taken() && ctx != nullptr && ctx->m_pCurrent == live.node &&
        live.node->m_pOlder != nullptr) {
        // The snapshot the step kept holds the drawing as it was: the live
        // document takes a copy of it back, and the step is withdrawn.
        CDocListNode before(*live.node->m_pOlder);
        std::swap(live.node->m_pFirst, before.m_pFirst);
        std::swap(live.node->m_pArray, before.m_pArray);
        std::swap(live.node->m_pFeed, before.m_pFeed);
        std::swap(live.node->m_pSplit, before.m_pSplit);
        live.step->Withdraw();
        // As after an undo: the tool may point into the objects just freed.
        if (CDocState* tool = CurrentTool(ctx))
            tool->Reset(0, ctx);
        const CGeoBox applied = ctx->m_rcSelect;
        ctx->m_rcSelect = live.select;
        RepaintArea(applied);
        RepaintArea(ctx->m_rcSelect);
        ShowObjectCount();
    }
    // A history changed under the edit (another edit came between) keeps
    // its step.
    live.step.reset();
    live.node = nullptr;
    live.refusal = 0;
    m_nVirtCols = live.cols;
    m_nVirtRows = live.rows;
    m_dVirtGapX = live.gapX;
    m_dVirtGapY = live.gapY;
    m_dFillW = live.fillW;
    m_dFillH = live.fillH;
}

bool CWorkPageSet::ApplyLive()
{
    if (Context() == nullptr || Context()->m_pCurrent == nullptr)
        return true;
    return ApplyVirtual(true);
}

void CWorkPageSet::EndLive(bool keep)
{
    LiveEdit& live = *m_live;
    if (!live.open)
        return;
    if (!keep) {
        RestoreLive();
        for (std::size_t i = 0; i < std::size(kVirtualEdits); ++i)
            Edit(kVirtualEdits[i])->setText(live.texts[i]);
    }
    live.step.reset();
    live.open = false;
    live.edit = nullptr;
    live.Settle(*this);
}

void CWorkPageSet::OnVirtualEdited(QLineEdit* edit)
{
    BeginLive(edit);
    RestoreLive();
    // A text on its way to a value ("", "-", "1.") applies nothing, nor does
    // one its range refuses: the drawing stays as before the edit.
    double values[std::size(kVirtualEdits)] = {};
    for (std::size_t i = 0; i < std::size(kVirtualEdits); ++i) {
        const QLineEdit* e = Edit(kVirtualEdits[i]);
        if (!ReadTakenNumber(e, values[i]))
            return;
    }
    m_nVirtCols = static_cast<std::uint32_t>(values[0]);
    m_dVirtGapX = values[1];
    m_nVirtRows = static_cast<std::uint32_t>(values[2]);
    m_dVirtGapY = values[3];
    m_bVirtRevX = Check(IDC_VIRT_REV_X)->isChecked();
    m_bVirtRevY = Check(IDC_VIRT_REV_Y)->isChecked();
    if (!ApplyLive()) {
        const int refusal = m_live->refusal;
        RestoreLive();
        m_live->refusal = refusal;
    }
}

void CWorkPageSet::OnVirtualFinished(QLineEdit* edit)
{
    LiveEdit& live = *m_live;
    if (!live.open || live.edit != edit)
        return;
    QString message;
    if (NumberEditTakes(edit, &message)) {
        if (live.refusal == 0) {
            EndLive(true);
            return;
        }
        message = QStringLiteral("%1: \"%2\": ").arg(NumberFieldName(edit), edit->text()) +
                  Text(kErrorSection, live.refusal);
    }
    // Refused: the drawing, the page and the field are as before the edit;
    // the operator is told once the focus has settled.
    EndLive(false);
    QPointer<QLineEdit> at(edit);
    QTimer::singleShot(0, edit, [at, message] {
        if (at != nullptr)
            RefuseNumberEdit(at, message);
    });
}

void CWorkPageSet::FillEdit(std::uint32_t cols, std::uint32_t rows, double gapX, double gapY, double fillW,
                            double fillH)
{
    BeginLive(nullptr);
    RestoreLive();
    m_nVirtCols = cols;
    m_nVirtRows = rows;
    m_dVirtGapX = gapX;
    m_dVirtGapY = gapY;
    m_dFillW = fillW;
    m_dFillH = fillH;
    if (!ApplyLive())
        RestoreLive();
    ShowFields();
}

void CWorkPageSet::EndFillEdit(bool keep)
{
    if (m_live->open && m_live->edit == nullptr)
        EndLive(keep);
}
