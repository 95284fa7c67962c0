/*
 * Keeps the page's feed-repeat, split-feed and split-head values in its own fields and moves them
 * between the edits and the current document node. Showing the page loads the fields from the
 * node's feed, split and array records and from the current machine; hiding it reads the edits and
 * writes the fields back. A click on a switch changes the document at once: feed repeat creates or
 * deletes the feed record, split feed pushes an undo step, explodes object arrays and proposes two
 * heads, and split heads creates or deletes the one-row array record that ShapeArray shapes.
 * m_moving keeps the change handlers quiet while WriteControls fills the edits, and the
 * head-spacing handlers keep the spacing in force before typing so that a refused value can be
 * taken back.
 */
#include "WorkPageExport.h"

#include "qtplatform/NumberEdit.h"
#include "model/DocContext.h"
#include "model/DocData.h"
#include "model/DocListNode.h"
#include "model/DocState.h"
#include "platform/NumText.h"
#include "platform/ViewWindow.h"
#include "settings/MachineNode.h"
#include "settings/ReadParamFile.h"
#include "settings/SoftwareSettings.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QShowEvent>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Upper bound of the head count, used by the edit's range and by every clamp of m_nHeadCount; it
// also fits the array record's 16-bit column count.
constexpr std::uint32_t kMaxHeads = 255;
// Largest head spacing ReadControls keeps, the largest 32-bit signed value.
constexpr double kMaxSpacing = 2147483647.0;
constexpr double kSplitDistanceMargin = 50.0; // mm below the work-area height
// The split-head controls, shown only while split feed is ticked.
constexpr int kHeadControls[] = {CWorkPageExport::IDC_HEADS_ON, 1324, 1325, CWorkPageExport::IDC_HEAD_SPACING,
                                 CWorkPageExport::IDC_HEAD_COUNT, 1329};

// id is the widget's object name, entry the section entry that OnInitDialog asks for, and text the
// text BuildControls sets until then.
struct ControlText {
    int id;
    int entry;
    const char* text; // the template's own text
};
// Ids 1171, 1172 and 1256 are check boxes, 1166 and 1173 group boxes, the rest labels; the loop in
// BuildControls sets each by its kind.
constexpr ControlText kTexts[] = {
    {1166, 1, "Feed Repeat"}, {1167, 2, "Count"},       {1168, 3, "Length (mm)"},  {1170, 4, "Delay (s)"},
    {1171, 5, "Feed Repeat"}, {1173, 6, "Split Feed"},  {1174, 8, "Distance (mm)"}, {1175, 9, "Coefficient"},
    {1172, 10, "Split Feed"}, {1256, 11, "Split Heads"}, {1325, 12, "Heads"},       {1324, 13, "Spacing"},
};

// Rounds to four decimals: 12.345678 becomes 123456.78, rounds to 123457, and gives back 12.3457.
double Round4(double v)
{
    return std::round(v * 10000.0) / 10000.0;
}

// A typed delay in the record's milliseconds: the job sends whole seconds,
// so the nearest whole second is kept (as FeedDelaySeconds rounds), as far
// as its milliseconds fit the record; NaN 0.
std::int32_t SecondsToMs(double seconds)
{
    // NaN would pass through std::clamp unchanged, and converting it to an integer is undefined.
    if (std::isnan(seconds))
        return 0;
    // Integer division gives 2147483 seconds, so 2147483000 ms still fits in 32 bits; 2.6 s rounds
    // to 3 and gives 3000.
    constexpr double kMaxSeconds = std::numeric_limits<std::int32_t>::max() / 1000;
    return static_cast<std::int32_t>(std::round(std::clamp(seconds, -kMaxSeconds, kMaxSeconds))) * 1000;
}

// World units (0.1 mm) to mm, cut to whole hundredths of a world unit.
double SpacingOf(double world)
{
    // For example, 123.456 world units become 12345.6, are cut to 12345, and give 12.345 mm.
    return std::trunc(world * 100.0) * 0.001;
}

CGeoBox ObjectsBox(const CDocListNode& doc)
{
    CGeoBox box;
    doc.GetAllObjectsRect(box);
    return box;
}

// An empty object list gives 0 without asking for its rect.
double BoxHeight(const CDocListNode& doc)
{
    return doc.m_pFirst != nullptr ? ObjectsBox(doc).Height() : 0.0;
}

double BoxWidth(const CDocListNode& doc)
{
    return doc.m_pFirst != nullptr ? ObjectsBox(doc).Width() : 0.0;
}

} // namespace

// The number ranges go onto edits that BuildControls has just created and named, so it must run
// first.
CWorkPageExport::CWorkPageExport(QWidget* parent) : WorkPageBase(IDD, u"phase4:export-tool", parent)
{
    BuildControls();
    SetNumberRanges(this, {IDC_FEED_COUNT}, NumberRange::Count());
    SetNumberRanges(this, {IDC_FEED_LENGTH, IDC_SPLIT_DISTANCE, IDC_RATIO, IDC_HEAD_SPACING}, NumberRange::Length());
    // The record holds the delay in milliseconds, 32 bits signed.
    SetNumberRanges(this, {IDC_FEED_DELAY}, NumberRange::Length(2147483.0));
    // Head counts from 1 to 255, the same bounds the clamps below use.
    SetNumberRanges(this, {IDC_HEAD_COUNT}, NumberRange::Count(1.0, kMaxHeads));
}

CWorkPageExport::~CWorkPageExport()
{
    // The spacing edit losing the focus as the page goes must not reach a
    // page half destroyed.
    disconnect(Edit(IDC_HEAD_SPACING), nullptr, this, nullptr);
}

// Each widget's object name is its id in decimal, so Edit, Check and findChild can find it later
// without stored pointers.
void CWorkPageExport::BuildControls()
{
    auto named = [](QWidget* w, int id) {
        w->setObjectName(QString::number(id));
        return w;
    };
    auto label = [&](int id, QWidget* parent) { return named(new QLabel(parent), id); };
    auto edit = [&](int id, QWidget* parent) { return MakeNumberEdit(id, parent); };
    auto check = [&](int id, QWidget* parent) { return static_cast<QCheckBox*>(named(new QCheckBox(parent), id)); };

    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(4, 4, 4, 4);

    auto* feed = static_cast<QGroupBox*>(named(new QGroupBox(this), 1166));
    auto* f = new QGridLayout(feed);
    f->addWidget(check(IDC_FEED_ON, feed), 0, 0, 1, 2);
    f->addWidget(label(1167, feed), 1, 0);
    f->addWidget(edit(IDC_FEED_COUNT, feed), 1, 1);
    f->addWidget(label(1168, feed), 2, 0);
    f->addWidget(edit(IDC_FEED_LENGTH, feed), 2, 1);
    f->addWidget(label(1170, feed), 3, 0);
    f->addWidget(edit(IDC_FEED_DELAY, feed), 3, 1);
    page->addWidget(feed);

    auto* split = static_cast<QGroupBox*>(named(new QGroupBox(this), 1173));
    auto* s = new QGridLayout(split);
    s->addWidget(check(IDC_SPLIT_ON, split), 0, 0, 1, 3);
    s->addWidget(label(1174, split), 1, 0);
    s->addWidget(edit(IDC_SPLIT_DISTANCE, split), 1, 1, 1, 2);
    s->addWidget(label(1175, split), 2, 0);
    s->addWidget(edit(IDC_RATIO, split), 2, 1, 1, 2);
    s->addWidget(check(IDC_HEADS_ON, split), 3, 0, 1, 3);
    s->addWidget(label(1325, split), 4, 0);
    QLineEdit* count = edit(IDC_HEAD_COUNT, split);
    // The operator cannot type a head count, but setText still fires textChanged, and
    // OnHeadCountChange ignores that while m_moving is set.
    count->setReadOnly(true);
    s->addWidget(count, 4, 1, 1, 2);
    s->addWidget(label(1324, split), 5, 0);
    s->addWidget(edit(IDC_HEAD_SPACING, split), 5, 1);
    auto* mm = static_cast<QLabel*>(label(1329, split));
    mm->setText(QStringLiteral("mm"));
    s->addWidget(mm, 5, 2);
    page->addWidget(split);
    page->addStretch(1);

    // An id with no widget, or one of another kind, gets no text, because findChild and
    // qobject_cast then give null.
    for (const ControlText& t : kTexts) {
        QWidget* control = findChild<QWidget*>(QString::number(t.id));
        if (auto* l = qobject_cast<QLabel*>(control))
            l->setText(QString::fromLatin1(t.text));
        else if (auto* b = qobject_cast<QCheckBox*>(control))
            b->setText(QString::fromLatin1(t.text));
        else if (auto* g = qobject_cast<QGroupBox*>(control))
            g->setTitle(QString::fromLatin1(t.text));
    }

    // clicked comes only from the operator, so the setChecked calls in UpdateFromDocument do not
    // run these handlers.
    connect(Check(IDC_FEED_ON), &QCheckBox::clicked, this, [this] { OnFeedRepeat(); });
    connect(Check(IDC_SPLIT_ON), &QCheckBox::clicked, this, [this] { OnSplitFeed(); });
    connect(Check(IDC_HEADS_ON), &QCheckBox::clicked, this, [this] { OnSplitHeads(); });
    connect(Edit(IDC_HEAD_COUNT), &QLineEdit::textChanged, this, [this] { OnHeadCountChange(); });
    // textChanged also fires for setText, which is why the handlers check m_moving;
    // editingFinished fires on Return or loss of focus.
    connect(Edit(IDC_HEAD_SPACING), &QLineEdit::textChanged, this, [this] { OnHeadSpacingChange(); });
    connect(Edit(IDC_HEAD_SPACING), &QLineEdit::editingFinished, this, [this] { OnHeadSpacingFinished(); });
    // Start state: head controls hidden, the edits of the unticked switches disabled, and the
    // field defaults shown.
    ShowHeadControls(false);
    EnableBySwitches();
    WriteControls();
}

// Null when no line edit carries that id as its name.
QLineEdit* CWorkPageExport::Edit(int id) const
{
    return findChild<QLineEdit*>(QString::number(id));
}

QCheckBox* CWorkPageExport::Check(int id) const
{
    return findChild<QCheckBox*>(QString::number(id));
}

void CWorkPageExport::OnInitDialog()
{
    // The section's texts replace the fallback texts set in BuildControls.
    for (const ControlText& t : kTexts)
        SetTextFromSection(findChild<QWidget*>(QString::number(t.id)), t.entry);
    ShowHeadControls(Check(IDC_SPLIT_ON)->isChecked());
}

void CWorkPageExport::SetOwner(DOCCONTEXT* context, plat::ViewWindow* view)
{
    StoreOwner(context, view);
}

void CWorkPageExport::showEvent(QShowEvent* event)
{
    WorkPageBase::showEvent(event);
    // Spontaneous show and hide events come from the window system, not from a page switch, so
    // only page switches reload or write back.
    if (!event->spontaneous())
        UpdateFromDocument();
}

void CWorkPageExport::hideEvent(QHideEvent* event)
{
    if (!event->spontaneous())
        WriteToDocument();
    WorkPageBase::hideEvent(event);
}

void CWorkPageExport::EnableBySwitches()
{
    const bool feed = Check(IDC_FEED_ON)->isChecked();
    for (int id : {IDC_FEED_COUNT, IDC_FEED_LENGTH, IDC_FEED_DELAY})
        Edit(id)->setEnabled(feed);
    const bool split = Check(IDC_SPLIT_ON)->isChecked();
    for (int id : {IDC_SPLIT_DISTANCE, IDC_RATIO})
        Edit(id)->setEnabled(split);
}

void CWorkPageExport::ShowHeadControls(bool show)
{
    // Kept apart from the widgets so that HeadControlsShown still answers when one of them is
    // missing.
    m_headControlsHidden = !show;
    for (int id : kHeadControls)
        if (QWidget* w = findChild<QWidget*>(QString::number(id)))
            w->setVisible(show);
}

MachineNode* CWorkPageExport::CurrentMachine() const
{
    const DOCCONTEXT* context = Context();
    // Without a machine, callers fall back to a ratio of 0 and a split distance of 0.
    if (context == nullptr || context->m_pSettings == nullptr)
        return nullptr;
    return MachineAt(context->m_pSettings->m_pMachines, context->m_pSettings->m_nCurMachine);
}

void CWorkPageExport::StoreRatio()
{
    MachineNode* machine = CurrentMachine();
    if (machine == nullptr)
        return;
    machine->m_ratio = m_dRatio;
    // The whole machine list is written each time, once when split feed is ticked and again each
    // time the page hides with a split record.
    CReadParamFile().WriteMacInfo(Context()->m_pSettings->m_pMachines, Context()->m_pSettings->m_nCurMachine);
}

void CWorkPageExport::Repaint() const
{
    if (plat::ViewWindow* view = View()) {
        // Invalidates the whole view and repaints it at once.
        view->InvalidateRect(nullptr, true);
        view->UpdateWindow();
    }
}

void CWorkPageExport::ReadControls()
{
    // A value its field refuses leaves the page's value as it was.
    auto read = [this](int id, double& value) {
        QLineEdit* edit = Edit(id);
        return ReadTakenNumber(edit, value);
    };
    double count = m_nFeedCount;
    if (read(IDC_FEED_COUNT, count))
        m_nFeedCount = static_cast<std::int32_t>(std::clamp(std::trunc(count), -2147483648.0, 2147483647.0));
    read(IDC_FEED_LENGTH, m_dFeedLength);
    read(IDC_FEED_DELAY, m_dFeedDelay);
    read(IDC_SPLIT_DISTANCE, m_dSplitDistance);
    read(IDC_RATIO, m_dRatio);
    double spacing = m_dHeadSpacing;
    if (read(IDC_HEAD_SPACING, spacing))
        m_dHeadSpacing = std::clamp(spacing, 0.0, kMaxSpacing);
    double heads = m_nHeadCount;
    if (read(IDC_HEAD_COUNT, heads))
        m_nHeadCount = static_cast<std::uint32_t>(std::clamp(std::trunc(heads), 1.0, double(kMaxHeads)));
}

void CWorkPageExport::WriteControls()
{
    // Any head spacing being typed is dropped, because the edit is about to show the field again;
    // m_moving keeps these setText calls from counting as typing.
    m_spacingTyped = false;
    m_moving = true;
    Edit(IDC_FEED_COUNT)->setText(QString::number(m_nFeedCount));
    Edit(IDC_FEED_LENGTH)->setText(NumberText(m_dFeedLength));
    Edit(IDC_FEED_DELAY)->setText(NumberText(m_dFeedDelay));
    Edit(IDC_SPLIT_DISTANCE)->setText(NumberText(m_dSplitDistance));
    Edit(IDC_RATIO)->setText(NumberText(m_dRatio));
    Edit(IDC_HEAD_SPACING)->setText(NumberText(m_dHeadSpacing));
    Edit(IDC_HEAD_COUNT)->setText(QString::number(m_nHeadCount));
    m_moving = false;
}

void CWorkPageExport::ShowOnly(int id, const QString& text)
{
    m_moving = true;
    Edit(id)->setText(text);
    m_moving = false;
}

void CWorkPageExport::ShapeArray(ARRAYREC& array) const
{
    array.m_nRows = 1;
    // At most 255, so the 16-bit cast keeps the count.
    array.m_nCols = static_cast<std::uint16_t>(m_nHeadCount);
    array.m_dDy = BoxHeight(*Context()->m_pCurrent);
    // Spacing in mm times 10 gives the pitch in world units: 120 mm gives 1200. Callers make sure
    // the context and its current node exist.
    array.m_dDx = m_dHeadSpacing * 10.0;
}

void CWorkPageExport::UpdateFromDocument()
{
    DOCCONTEXT* context = Context();
    if (context == nullptr || context->m_pCurrent == nullptr)
        return;
    CDocListNode& doc = *context->m_pCurrent;
    QCheckBox* feedOn = Check(IDC_FEED_ON);
    if (doc.m_pFeed != nullptr) {
        // The count, rounded length and delay come from the record, and the switch is ticked.
        m_nFeedCount = doc.m_pFeed->m_nCount;
        m_dFeedLength = Round4(doc.m_pFeed->m_dLength);
        m_dFeedDelay = FeedDelaySeconds(doc.m_pFeed->m_nDelayMs);
        feedOn->setChecked(true);
    } else {
        // Without a feed record the length is proposed from the objects' height times the array's
        // rows: a height of 2500 world units with no array gives 250 mm; the count and delay keep
        // their earlier values.
        const double rows = doc.m_pArray != nullptr ? doc.m_pArray->m_nRows : 1;
        m_dFeedLength = Round4(BoxHeight(doc) * rows / 10.0);
        feedOn->setChecked(false);
    }

    MachineNode* machine = CurrentMachine();
    // Split heads exist only under split feed, so without a split record any array record is
    // deleted and the distance is proposed from the machine: a y-size of 600 gives 550.
    if (doc.m_pSplit == nullptr) {
        ShowHeadControls(false);
        Edit(IDC_HEAD_SPACING)->setEnabled(false);
        delete doc.m_pArray;
        doc.m_pArray = nullptr;
        m_dSplitDistance = machine != nullptr ? machine->m_ysize - kSplitDistanceMargin : 0.0;
        Check(IDC_SPLIT_ON)->setChecked(false);
    } else {
        m_dSplitDistance = doc.m_pSplit->m_dDistance;
        Check(IDC_SPLIT_ON)->setChecked(true);
        // The split-head switch stays within reach while split feed is on.
        ShowHeadControls(true);
        const bool heads = doc.m_pArray != nullptr;
        Edit(IDC_HEAD_SPACING)->setEnabled(heads);
        Check(IDC_HEADS_ON)->setChecked(heads);
        // Without an array record, the head count and spacing keep their earlier values.
        if (heads) {
            m_nHeadCount = std::clamp<std::uint32_t>(doc.m_pArray->m_nCols, 1, kMaxHeads);
            m_dHeadSpacing = SpacingOf(doc.m_pArray->m_dDx);
        }
    }
    m_dRatio = machine != nullptr ? machine->m_ratio : 0.0;
    // Written after the switches are set, then enabled by them.
    WriteControls();
    EnableBySwitches();
}

void CWorkPageExport::OnFeedRepeat()
{
    DOCCONTEXT* context = Context();
    if (context == nullptr || context->m_pCurrent == nullptr)
        return;
    // The edits are read first, so values typed but not yet read reach the record.
    ReadControls();
    CDocListNode& doc = *context->m_pCurrent;
    if (Check(IDC_FEED_ON)->isChecked()) {
        if (doc.m_pFeed == nullptr)
            doc.m_pFeed = new FEEDREPEAT;
        doc.m_pFeed->m_nCount = m_nFeedCount;
        doc.m_pFeed->m_dLength = m_dFeedLength;
        doc.m_pFeed->m_nDelayMs = SecondsToMs(m_dFeedDelay);
    } else {
        delete doc.m_pFeed;
        doc.m_pFeed = nullptr;
    }
    EnableBySwitches();
}

void CWorkPageExport::OnSplitFeed()
{
    DOCCONTEXT* context = Context();
    if (context == nullptr || context->m_pCurrent == nullptr)
        return;
    ReadControls();
    // In both directions the split-head switch starts unticked and its spacing disabled.
    const bool on = Check(IDC_SPLIT_ON)->isChecked();
    ShowHeadControls(on);
    Edit(IDC_HEAD_SPACING)->setEnabled(false);
    Check(IDC_HEADS_ON)->setChecked(false);
    // Either way the document changes (its records, exploded copies, the
    // heads' array): one undo step, and the document counts as modified.
    CDocState::PushHistory(context);
    CDocListNode* doc = context->m_pCurrent;
    if (on) {
        if (doc->m_pSplit == nullptr)
            doc->m_pSplit = new SPLITFEED;
        doc->m_pSplit->m_bOn = 1;
        doc->m_pSplit->m_dDistance = m_dSplitDistance;
        bool exploded = false;
        // Each object that carries its own array record is exploded into copies; the view is
        // repainted only if at least one was exploded.
        for (CDocData* o = doc->m_pFirst; o != nullptr; o = o->m_pNext) {
            if (o->m_pArray == nullptr)
                continue;
            exploded = true;
            o->ExplodeArray(context);
        }
        // Proposes two heads spaced by the width of all objects after the explosion: 1500 world
        // units give 150 mm.
        m_dHeadSpacing = SpacingOf(BoxWidth(*doc));
        m_nHeadCount = 2;
        // The coefficient just read from its edit goes to the machine.
        StoreRatio();
        if (exploded)
            Repaint();
    } else {
        delete doc->m_pSplit;
        doc->m_pSplit = nullptr;
        const bool hadArray = doc->m_pArray != nullptr;
        delete doc->m_pArray;
        doc->m_pArray = nullptr;
        if (hadArray)
            Repaint();
    }
    WriteControls();
    EnableBySwitches();
}

void CWorkPageExport::OnSplitHeads()
{
    DOCCONTEXT* context = Context();
    if (context == nullptr || context->m_pCurrent == nullptr)
        return;
    // The undo step is pushed before any change, in both directions.
    CDocState::PushHistory(context);
    CDocListNode& doc = *context->m_pCurrent;
    const bool on = Check(IDC_HEADS_ON)->isChecked();
    if (!on) {
        delete doc.m_pArray;
        doc.m_pArray = nullptr;
    } else {
        // Read only when ticking, so the array takes the count and spacing shown now.
        ReadControls();
        if (doc.m_pArray == nullptr) {
            doc.m_pArray = new ARRAYREC;
            // A new record gets fixed area sizes; ShapeArray sets only the rows, columns and
            // pitches.
            doc.m_pArray->m_dAreaW = 9000.0;
            doc.m_pArray->m_dAreaH = 6000.0;
        }
        ShapeArray(*doc.m_pArray);
    }
    Edit(IDC_HEAD_SPACING)->setEnabled(on);
    WriteControls();
    Repaint();
}

void CWorkPageExport::OnHeadCountChange()
{
    if (m_moving)
        return;
    const QString text = Edit(IDC_HEAD_COUNT)->text();
    // Read as the field's check reads it: "1,000" or "2.5" sets no count.
    double value = 0.0;
    // A parse failure or a fraction leaves the count and the text as they are.
    if (!ReadNumberText(text, value) || value != std::trunc(value))
        return;
    // Clamped into range: "300" sets 255 heads, and the edit is then rewritten as "255".
    m_nHeadCount = static_cast<std::uint32_t>(std::clamp(value, 1.0, double(kMaxHeads)));
    DOCCONTEXT* context = Context();
    if (context != nullptr && context->m_pCurrent != nullptr && context->m_pCurrent->m_pArray != nullptr)
        context->m_pCurrent->m_pArray->m_nCols = static_cast<std::uint16_t>(m_nHeadCount);
    // Only a value that had to change is written back: the other edits may
    // hold typed values not read yet.
    if (QString::number(m_nHeadCount) != text)
        ShowOnly(IDC_HEAD_COUNT, QString::number(m_nHeadCount));
}

void CWorkPageExport::OnHeadSpacingChange()
{
    if (m_moving)
        return;
    DOCCONTEXT* context = Context();
    ARRAYREC* array = context != nullptr && context->m_pCurrent != nullptr ? context->m_pCurrent->m_pArray : nullptr;
    QLineEdit* edit = Edit(IDC_HEAD_SPACING);
    // The first change of a typing run records what to go back to; WriteControls and
    // OnHeadSpacingFinished end the run.
    if (!m_spacingTyped) {
        m_spacingTyped = true;
        m_spacingBefore = m_dHeadSpacing;
        m_pitchBefore = array != nullptr ? array->m_dDx : 0.0;
        m_spacingTextBefore = NumberText(m_dHeadSpacing);
    }
    // Only a value in range is applied; a text on its way to one ("",
    // "1e") or one the range refuses leaves the spacing in force before
    // the typing, and the text as typed.
    double value = 0.0;
    const bool taken = ReadTakenNumber(edit, value);
    m_dHeadSpacing = taken ? value : m_spacingBefore;
    if (array != nullptr) {
        // Live preview: typing 12 sets a pitch of 120 world units, and the view is repainted only
        // when the pitch really changes.
        const double pitch = taken ? m_dHeadSpacing * 10.0 : m_pitchBefore;
        if (pitch != array->m_dDx) {
            array->m_dDx = pitch;
            Repaint();
        }
    }
}

void CWorkPageExport::OnHeadSpacingFinished()
{
    // Focus leaving the edit without any typing changes nothing.
    if (!m_spacingTyped)
        return;
    m_spacingTyped = false;
    QLineEdit* edit = Edit(IDC_HEAD_SPACING);
    QString message;
    // Taken: the spacing and pitch set while typing stay. Otherwise message holds the reason.
    if (NumberEditTakes(edit, &message))
        return;
    // Refused: the spacing, the heads' array and the field are as before;
    // the operator is told once the focus has settled.
    ShowOnly(IDC_HEAD_SPACING, m_spacingTextBefore);
    QPointer<QLineEdit> at(edit);
    // The QPointer, and the edit as the timer's context, keep the call from reaching an edit
    // destroyed before the timer fires.
    QTimer::singleShot(0, edit, [at, message] {
        if (at != nullptr)
            RefuseNumberEdit(at, message);
    });
}

void CWorkPageExport::WriteToDocument()
{
    DOCCONTEXT* context = Context();
    if (context == nullptr || context->m_pCurrent == nullptr)
        return;
    // Only existing records are updated; creating and deleting them is left to the switch
    // handlers.
    ReadControls();
    CDocListNode& doc = *context->m_pCurrent;
    if (doc.m_pFeed != nullptr) {
        doc.m_pFeed->m_nCount = m_nFeedCount;
        doc.m_pFeed->m_dLength = m_dFeedLength;
        doc.m_pFeed->m_nDelayMs = SecondsToMs(m_dFeedDelay);
    }
    if (doc.m_pSplit != nullptr) {
        doc.m_pSplit->m_bOn = 1;
        doc.m_pSplit->m_dDistance = m_dSplitDistance;
        StoreRatio();
    }
    // Reshaped from the possibly edited count and spacing, and the current object height.
    if (doc.m_pArray != nullptr)
        ShapeArray(*doc.m_pArray);
}
