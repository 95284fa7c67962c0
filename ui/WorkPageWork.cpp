/*
 * Builds and runs the work panel's page for one machine: choosing the machine and its network or
 * serial port, starting, pausing and stopping a job, running the current document's frame, and
 * jogging the head. Controls are found again by an object name that is their decimal id, so Named
 * must label a control before Button, JogButton or the text loops can look it up. The dialogs the
 * page opens come from a process-wide Dialogs set placed by SetDialogs, and a button whose dialog
 * is empty is disabled once UpdateDialogButtons runs. Commands go out through VQ_OnlineOperate
 * after MachineForCommand or the same checks inline, and Sent refreshes the link label and reports
 * a zero result. FillDeviceList binds the page to a document; until then the commands that need
 * Context() return early.
 */
#include "WorkPageWork.h"

#include "qtplatform/NumberEdit.h"
#include "MyButton.h"
#include "XPButton.h"
#include "qtplatform/Resources.h"
#include "machinecomm/OnlineOperate.h"
#include "machinecomm/Vantrel.h"
#include "model/DocContext.h"
#include "model/DocData.h"
#include "model/DocListNode.h"
#include "platform/NumText.h"
#include "platform/Prompt.h"
#include "settings/LanguageTable.h"
#include "settings/MachineNode.h"
#include "settings/ReadParamFile.h"
#include "settings/SoftwareSettings.h"
#include "settings/TransThreadInfo.h"
#include "settings/WorkParams.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <array>

namespace {

// Section of the language table that the error boxes, the link label and the frame refusal take
// their texts from; the k...Text numbers below are entries in it.
constexpr std::u16string_view kErrorSection = u"phase15:error-hint";
constexpr int kLinkUnusableText = 5;
constexpr int kNothingToOutputText = 6;
constexpr int kOnlineText = 34;
constexpr int kOfflineText = 35;
constexpr int kFrameBeyondReachText = 77;
// Ports 1 to kPortCount are probed, but only COM3 and above are listed, so present[port - 1] is
// read from index 2 to 99.
constexpr int kPortCount = 100;
constexpr int kFirstListedPort = 3;
// Least side of a jog button in pixels; FitJogButtons may widen it to fit longer labels.
constexpr int kJogButtonSize = 36;
constexpr int kJogSpacing = 4;

// Template texts, shown where the language table has none.
struct ControlText {
    // Object name of the control, as Named sets it.
    int id;
    // Entry of the page's section that OnInitDialog loads over the template text.
    int entry;
    const char* text;
};
constexpr ControlText kTexts[] = {
    {1035, 1, "Device"},      {1033, 2, "Device Info"}, {1059, 3, "Machine:"},     {1061, 4, "Port:"},
    {1044, 5, "Search Ports"}, {1034, 6, "Parameters"}, {1041, 13, "Work"},        {1032, 14, "Run Frame"},
    {1193, 15, "Positioning"}, {1043, 16, "Preview"},   {1039, 17, "Control"},     {1028, 18, "Start"},
    {1031, 19, "Pause"},       {1030, 20, "Stop"},      {1040, 23, "Download"},    {1186, 24, "Network"},
    {1256, 40, "Precise Move"}, {1258, 41, "Laser"},    {1194, 42, "Shot"},
};

// Frame anchors (ox, oy) by origin corner (0, 1, 2, other) and positioning
// point (0 to 7, other).
struct Anchor {
    double x, y;
};
// Row by origin corner, column by positioning point; BuildFramePath clamps both, so corner 5 uses
// row 3 and point 9 uses column 8. Each value is the share of the width or height that lies to the
// left of, or below, the point.
constexpr Anchor kAnchors[4][9] = {
    {{1, 0}, {0.5, 0}, {0, 0}, {1, 0.5}, {0.5, 0.5}, {0, 0.5}, {1, 1}, {0.5, 1}, {0, 1}},
    {{0, 0}, {0.5, 0}, {1, 0}, {0, 0.5}, {0.5, 0.5}, {1, 0.5}, {0, 1}, {0.5, 1}, {1, 1}},
    {{1, 1}, {0.5, 1}, {0, 1}, {1, 0.5}, {0.5, 0.5}, {0, 0.5}, {1, 0}, {0.5, 0}, {0, 0}},
    {{0, 1}, {0.5, 1}, {1, 1}, {0, 0.5}, {0.5, 0.5}, {1, 0.5}, {0, 0}, {0.5, 0}, {1, 0}},
};

// The motion buttons' ids, and their kinds in normal and precise mode.
constexpr std::array<int, 7> kJogIds = {1190, 1189, 1192, 1191, 1188, 1187, 1194};
struct ArrowKind {
    int id;
    std::uint32_t kind;
};
// Arrow kinds 1 to 4; OnPreciseBox adds kPreciseOffset, which gives 11 to 14 in precise mode.
constexpr ArrowKind kArrowKinds[] = {{1191, 1}, {1192, 2}, {1189, 3}, {1190, 4}};
// The spot shot and the axis switch get their kinds once in OnInitDialog, and precise mode leaves
// them as they are.
constexpr std::uint32_t kShotKind = 22;
constexpr std::uint32_t kAxisSwitchKind = 21;
constexpr std::uint32_t kPreciseOffset = 10;

// One set for the whole process. Each member may be empty, and UpdateDialogButtons disables the
// button of an empty one.
CWorkPageWork::Dialogs g_dialogs;

void ShowError(int entry)
{
    plat::MessageBox(LanguageText(RegisteredLanguageTable(), kErrorSection, entry));
}

// "%d.%d.%d.%d", most significant byte first.
QString AddressText(std::uint32_t ip)
{
    return QStringLiteral("%1.%2.%3.%4").arg(ip >> 24).arg((ip >> 16) & 0xFF).arg((ip >> 8) & 0xFF).arg(ip & 0xFF);
}

// The number after the first three characters of a port item ("COM7").
int PortNumberOf(const QString& item)
{
    // Hands everything from the fourth character on to plat::ParseInt, so "COM12" gives 12.
    return static_cast<int>(plat::ParseInt(item.mid(3).toStdString()));
}

// Writes the value's two's-complement bits low byte first: -2 gives FE FF FF FF.
void PutInt32(std::uint8_t* at, std::int32_t value)
{
    const auto u = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<std::uint8_t>(u >> (8 * i));
}

// The run frame record: the laser byte, the frame with its margin and the
// speed in micrometres, the four powers in hundredths of a percent.
std::array<std::uint8_t, 37> RunFramePayload(const CWorkPageWork::FrameBox& f,
                                              const CWorkPageWork::RunFrameSettings& s)
{
    // Zero-filled. One laser byte and nine 4-byte values make 1 + 36 = 37 bytes.
    std::array<std::uint8_t, 37> out{};
    out[0] = s.laser != 0 ? 1 : 0;
    auto times = [](double v, double factor) { return CMyButton::RoundForController(v * factor); };
    // The order is the left, right, bottom and top edges, the speed, then the minimum and maximum
    // of the first power and of the second. Example: xmin -25 mm with a margin of 2 becomes -27 mm
    // and reaches RoundForController as -27000.0; a power of 45.5 reaches it as 4550.0.
    const std::int32_t values[9] = {times(f.xmin - s.margin, 1000.0), times(f.xmax + s.margin, 1000.0),
                                    times(f.ymin - s.margin, 1000.0), times(f.ymax + s.margin, 1000.0),
                                    times(s.speed, 1000.0),           times(s.minPower1, 100.0),
                                    times(s.maxPower1, 100.0),        times(s.minPower2, 100.0),
                                    times(s.maxPower2, 100.0)};
    // Value i fills bytes 1 + 4i to 4 + 4i.
    for (int i = 0; i < 9; ++i)
        PutInt32(out.data() + 1 + 4 * i, values[i]);
    return out;
}

} // namespace

// Replaces the whole set; the buttons keep their enabled state until UpdateDialogButtons runs
// again.
void CWorkPageWork::SetDialogs(Dialogs dialogs)
{
    g_dialogs = std::move(dialogs);
}

const CWorkPageWork::Dialogs& CWorkPageWork::GetDialogs()
{
    return g_dialogs;
}

CWorkPageWork::CWorkPageWork(QWidget* parent) : WorkPageBase(IDD, u"phase3:work-tool", parent)
{
    // Without a message poster, m_hWnd stays as it was and no window is registered. The handle is
    // passed to VQ_OnlineOperate by pause, continue, stop and positioning.
    if (QtMessagePoster* poster = QtMessagePoster::Current())
        m_hWnd = poster->RegisterWindow(this);
    BuildControls();
    // The watch refreshes the link label whenever the machine links change; the destructor removes
    // it first.
    m_linkWatch = WatchMachineLinks([this] { ShowLinkState(CurrentMachine()); });
}

CWorkPageWork::~CWorkPageWork()
{
    UnwatchMachineLinks(m_linkWatch);
    // The page owns the drag image.
    delete m_dragImage;
    // Only a handle that was actually registered is unregistered.
    if (QtMessagePoster* poster = QtMessagePoster::Current(); poster != nullptr && m_hWnd != 0)
        poster->UnregisterWindow(m_hWnd);
}

QWidget* CWorkPageWork::Named(QWidget* widget, int id)
{
    // Every lookup by id (Button, JogButton, the text loops) finds a control by this decimal name,
    // so a control left unnamed is never found.
    widget->setObjectName(QString::number(id));
    return widget;
}

CXPButton* CWorkPageWork::CommandButton(int id, QWidget* parent)
{
    auto* b = new CXPButton(parent);
    Named(b, id);
    // An id without a case gives a button whose click does nothing.
    connect(b, &QPushButton::clicked, this, [this, id] {
        switch (id) {
        case IDC_START: OnStart(); break;
        case IDC_PAUSE: OnPauseContinue(); break;
        case IDC_STOP: OnStop(); break;
        case IDC_RUN_FRAME: OnRunFrame(); break;
        case IDC_POSITIONING: OnPositioning(); break;
        case IDC_DOWNLOAD: OnDownload(); break;
        case IDC_PREVIEW: OnPreview(); break;
        case IDC_DEVICE_INFO: OnDeviceInfo(); break;
        case IDC_PORT_SEARCH: OnPortSearch(); break;
        case IDC_AXIS_SWITCH: OnAxisSwitch(); break;
        default: break;
        }
    });
    return b;
}

void CWorkPageWork::BuildControls()
{
    auto named = &CWorkPageWork::Named;
    auto button = [this](int id, QWidget* parent) { return CommandButton(id, parent); };
    // Group boxes are named by id so that kTexts can give them titles.
    auto group = [&](int id) { return static_cast<QGroupBox*>(named(new QGroupBox(this), id)); };

    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(4, 4, 4, 4);
    page->setSpacing(4);

    QGroupBox* device = group(1035);
    auto* d = new QGridLayout(device);
    d->addWidget(named(new QLabel(device), 1059), 0, 0);
    m_machines = static_cast<QComboBox*>(named(new QComboBox(device), IDC_MACHINES));
    d->addWidget(m_machines, 0, 1, 1, 2);
    m_network = static_cast<QCheckBox*>(named(new QCheckBox(device), IDC_NETWORK));
    d->addWidget(m_network, 1, 0);
    m_address = static_cast<QLineEdit*>(named(new QLineEdit(device), IDC_ADDRESS));
    // Read-only: the address comes from the machine and is never typed here.
    m_address->setReadOnly(true);
    d->addWidget(m_address, 1, 1, 1, 2);
    d->addWidget(named(new QLabel(device), 1061), 2, 0);
    m_ports = static_cast<QComboBox*>(named(new QComboBox(device), IDC_PORTS));
    d->addWidget(m_ports, 2, 1);
    d->addWidget(button(IDC_PORT_SEARCH, device), 2, 2);
    d->addWidget(button(IDC_DEVICE_INFO, device), 3, 0, 1, 3);
    m_linkState = new QLabel(device);
    m_linkState->setObjectName(QStringLiteral("linkState"));
    d->addWidget(m_linkState, 4, 0, 1, 3);
    page->addWidget(device);

    // The layer list and its two buttons go here.
    QGroupBox* parameters = group(1034);
    BuildLayerArea(parameters);
    page->addWidget(parameters, 1);

    QGroupBox* work = group(1041);
    auto* w = new QGridLayout(work);
    w->addWidget(button(IDC_RUN_FRAME, work), 0, 0);
    w->addWidget(button(IDC_POSITIONING, work), 0, 1);
    w->addWidget(button(IDC_PREVIEW, work), 1, 0);
    w->addWidget(button(IDC_DOWNLOAD, work), 1, 1);
    page->addWidget(work);

    QGroupBox* control = group(1039);
    auto* c = new QHBoxLayout(control);
    for (int id : {IDC_START, IDC_PAUSE, IDC_STOP})
        c->addWidget(button(id, control));
    page->addWidget(control);

    QGroupBox* jog = group(1045);
    BuildJogBlock(jog);
    page->addWidget(jog);

    // Template texts go in now, and OnInitDialog later loads the section's entries over them. A
    // control that is not a label, button or group box keeps its text.
    for (const ControlText& t : kTexts) {
        QWidget* control = findChild<QWidget*>(QString::number(t.id));
        if (auto* label = qobject_cast<QLabel*>(control))
            label->setText(QString::fromLatin1(t.text));
        else if (auto* b = qobject_cast<QAbstractButton*>(control))
            b->setText(QString::fromLatin1(t.text));
        else if (auto* g = qobject_cast<QGroupBox*>(control))
            g->setTitle(QString::fromLatin1(t.text));
    }
    // This runs before textChanged is connected below, so it puts no step into the jog buttons.
    m_step->setText(QStringLiteral("0"));

    // activated and clicked fire only on the operator's own choice, so setCurrentIndex and
    // setChecked called from code reach none of these handlers; textChanged fires on every change.
    connect(m_machines, &QComboBox::activated, this, [this] { OnDeviceChange(); });
    connect(m_ports, &QComboBox::activated, this, [this] { OnPortChange(); });
    connect(m_network, &QCheckBox::clicked, this, [this] { OnNetworkBox(); });
    connect(m_precise, &QCheckBox::clicked, this, [this] { OnPreciseBox(); });
    connect(m_laser, &QCheckBox::clicked, this, [this] { OnLaserBox(); });
    connect(m_step, &QLineEdit::textChanged, this, [this] { OnStepChange(); });

    // Up and Down reach the layer list from whichever control has the focus.
    InstallKeyFilter(this);
}

void CWorkPageWork::BuildJogBlock(QGroupBox* jog)
{
    // The jog block: the arrows around the spot-shot button, the third axis
    // in a column of its own beside them, and the boxes in rows below, so
    // no check box or text ever shares a button's place.
    auto* jogRows = new QVBoxLayout(jog);
    auto* pad = new QGridLayout;
    pad->setSpacing(kJogSpacing);
    // Each jog button gets its id and the fixed least size; FitJogButtons may enlarge it later.
    auto jogButton = [&](QPushButton* b, int id, int row, int column) {
        Named(b, id);
        b->setFixedSize(kJogButtonSize, kJogButtonSize);
        pad->addWidget(b, row, column);
    };
    jogButton(new CMyButton(jog), IDC_UP, 0, 1);
    jogButton(new CMyButton(jog), IDC_LEFT, 1, 0);
    jogButton(new CMyButton(jog), IDC_SHOT, 1, 1);
    jogButton(new CMyButton(jog), IDC_RIGHT, 1, 2);
    jogButton(new CMyButton(jog), IDC_DOWN, 2, 1);
    jogButton(new CMyButton(jog), IDC_AXIS_PLUS, 0, 4);
    // The axis switch is a command button, so a click runs OnAxisSwitch, but it sits in the pad
    // like the jog buttons.
    jogButton(CommandButton(IDC_AXIS_SWITCH, jog), IDC_AXIS_SWITCH, 1, 4);
    jogButton(new CMyButton(jog), IDC_AXIS_MINUS, 2, 4);
    // The empty column 3 keeps the third-axis buttons apart from the arrows.
    pad->setColumnMinimumWidth(3, kJogButtonSize / 2);
    auto* padRow = new QHBoxLayout;
    padRow->addStretch(1);
    padRow->addLayout(pad);
    padRow->addStretch(1);
    jogRows->addLayout(padRow);
    m_precise = static_cast<QCheckBox*>(Named(new QCheckBox(jog), IDC_PRECISE));
    m_laser = static_cast<QCheckBox*>(Named(new QCheckBox(jog), IDC_LASER));
    m_step = static_cast<QLineEdit*>(Named(new QLineEdit(jog), IDC_STEP));
    // The step's sign turns the move round; its range follows the machine.
    LimitStepToMachine(nullptr);
    auto* boxes = new QGridLayout;
    boxes->addWidget(m_precise, 0, 0);
    boxes->addWidget(m_step, 0, 1);
    boxes->addWidget(m_laser, 1, 0);
    boxes->setColumnStretch(1, 1);
    jogRows->addLayout(boxes);
}

// findChildren searches all descendants, so the layer list's viewport is filtered too, and that is
// how eventFilter sees its mouse events. Widgets created after BuildControls are not covered.
void CWorkPageWork::InstallKeyFilter(QWidget* widget)
{
    for (QWidget* child : widget->findChildren<QWidget*>())
        child->installEventFilter(this);
}

void CWorkPageWork::OnInitDialog()
{
    // Runs after BuildControls has made every control that the loops below look up.
    InitLayerList();
    for (const ControlText& t : kTexts)
        SetTextFromSection(findChild<QWidget*>(QString::number(t.id)), t.entry);
    for (const ArrowKind& a : kArrowKinds)
        JogButton(a.id)->m_kind = a.kind;
    JogButton(IDC_SHOT)->m_kind = kShotKind;
    Button(IDC_AXIS_SWITCH)->m_kind = kAxisSwitchKind;
    // Starts at the Z axis, whatever was shown before.
    m_axis = 0;
    UpdateAxisButtons();
    FitJogButtons();
    // The step edit is usable only in precise mode, as in OnPreciseBox.
    m_step->setEnabled(m_precise->isChecked());
    UpdateDialogButtons();
    // Ends with a port search, which closes all machine connections and may open the current
    // machine on the first port found.
    OnPortSearch();
}

void CWorkPageWork::FitJogButtons()
{
    // Square buttons wide enough for the spot-shot text and every label the
    // third-axis buttons take.
    QPushButton* shot = JogButton(IDC_SHOT);
    // ButtonWidthForText measures with the shot button's font, for its own text and for each axis
    // label; side ends as the widest of these, and at least kJogButtonSize.
    int side = std::max(kJogButtonSize, ButtonWidthForText(*shot, shot->text()));
    for (const char* label : {"Z+", "Z-", "U+", "U-", "V+", "V-"})
        side = std::max(side, ButtonWidthForText(*shot, QString::fromLatin1(label)));
    for (int id : kJogIds)
        JogButton(id)->setFixedSize(side, side);
    Button(IDC_AXIS_SWITCH)->setFixedSize(side, side);
}

CMyButton* CWorkPageWork::JogButton(int id) const
{
    // Null when no CMyButton carries that name.
    return findChild<CMyButton*>(QString::number(id));
}

CXPButton* CWorkPageWork::Button(int id) const
{
    return findChild<CXPButton*>(QString::number(id));
}

SoftwareSettings& CWorkPageWork::Settings() const
{
    return SettingsOf(Context());
}

MachineNode* CWorkPageWork::CurrentMachine() const
{
    return CMyButton::CurrentMachine(Settings());
}

// Returns the machine a command should use, or null. It returns null silently when there is no
// machine or ConnectOnly fails, and shows the error box when the link is unusable.
MachineNode* CWorkPageWork::MachineForCommand()
{
    SoftwareSettings& settings = Settings();
    MachineNode* machine = CurrentMachine();
    if (machine == nullptr)
        return nullptr;
    if (!MachineLinkUsable(*machine, settings)) {
        ShowError(kLinkUnusableText);
        return nullptr;
    }
    return ConnectOnly(settings.m_pMachines, *machine, settings) ? machine : nullptr;
}

void CWorkPageWork::ShowMachine(const MachineNode* machine)
{
    if (machine != nullptr) {
        // Any m_link_type other than 0 counts as network.
        m_address->setText(AddressText(machine->m_ip));
        m_network->setChecked(machine->m_link_type != 0);
    } else {
        m_address->setText(QStringLiteral("0"));
        m_network->setChecked(false);
    }
    LimitStepToMachine(machine);
    ShowLinkState(machine);
}

void CWorkPageWork::LimitStepToMachine(const MachineNode* machine)
{
    const double reach = HeadReach(machine);
    // Example: a machine of 600 by 400 gives a step range of -600 to 600; with no machine the
    // range is as wide as NumberRange allows.
    SetNumberRange(m_step, NumberRange::Between(-reach, reach));
    // A step that the new range refuses moves the head no more.
    OnStepChange();
}

double CWorkPageWork::HeadReach(const MachineNode* machine)
{
    if (machine == nullptr)
        return NumberRange::kNumberCeiling;
    // The 0 stays the floor, so negative sizes give a reach of 0.
    return std::max({0, machine->m_xsize, machine->m_ysize});
}

bool CWorkPageWork::FrameFitsMachine(const FrameBox& frame, double margin, const MachineNode& machine)
{
    // Written as a negation so that a NaN margin fails too; the margin may be at most the head's
    // reach.
    if (!(margin >= 0.0 && margin <= HeadReach(&machine)))
        return false;
    // Each edge as the payload rounds it: micrometres plus a half, truncated.
    for (const double edge : {frame.xmin - margin, frame.xmax + margin, frame.ymin - margin, frame.ymax + margin}) {
        const double micrometres = edge * 1000.0 + 0.5;
        // The open bounds keep the truncated value inside a 32-bit int: 2147483647.9 passes,
        // 2147483648.0 does not.
        if (!(micrometres > -2147483649.0 && micrometres < 2147483648.0))
            return false;
    }
    return true;
}

void CWorkPageWork::ShowLinkState(const MachineNode* machine)
{
    // Online only when the machine has a session and its own online flag is set.
    const bool online = machine != nullptr && machine->m_session != nullptr && machine->m_online != 0;
    m_linkState->setText(
        QString::fromStdU16String(LanguageText(RegisteredLanguageTable(), kErrorSection, online ? kOnlineText : kOfflineText)));
}

// The result comes from VQ_OnlineOperate. A result of 0 shows the machine's offline text and
// returns false; the link label is refreshed either way.
bool CWorkPageWork::Sent(const MachineNode& machine, std::uint32_t result)
{
    ShowLinkState(&machine);
    if (result != 0)
        return true;
    plat::MessageBox(MachineLinkText(kMachineOfflineText, machine, Settings()));
    return false;
}

void CWorkPageWork::WriteMachineList() const
{
    const SoftwareSettings& settings = Settings();
    // Saves the whole machine list together with the current index.
    CReadParamFile().WriteMacInfo(settings.m_pMachines, settings.m_nCurMachine);
}

void CWorkPageWork::SetPortControlsEnabled(bool enabled)
{
    m_ports->setEnabled(enabled);
    Button(IDC_PORT_SEARCH)->setEnabled(enabled);
}

void CWorkPageWork::UpdateDialogButtons()
{
    Button(IDC_DOWNLOAD)->setEnabled(static_cast<bool>(g_dialogs.download));
    Button(IDC_PREVIEW)->setEnabled(static_cast<bool>(g_dialogs.preview));
    Button(IDC_DEVICE_INFO)->setEnabled(static_cast<bool>(g_dialogs.machineManager));
    // Start needs both the job name dialog and the transfer.
    Button(IDC_START)->setEnabled(g_dialogs.jobName && g_dialogs.transfer);
    Button(IDC_RUN_FRAME)->setEnabled(static_cast<bool>(g_dialogs.runFrame));
}

// Binds the page to a document and view, then reloads the machine list and the link. A null
// context leaves the combo's list as it is.
void CWorkPageWork::FillDeviceList(DOCCONTEXT* context, plat::ViewWindow* view)
{
    StoreOwner(context, view);
    for (int id : kJogIds) {
        // A hold must not lose its stop with the document it was pressed on.
        CMyButton* button = JogButton(id);
        // SendOwedStop runs only when the button moves to another context.
        if (button->m_context != context)
            button->SendOwedStop();
        button->m_context = context;
    }
    UpdateDialogButtons();

    SoftwareSettings& settings = Settings();
    if (context != nullptr) {
        m_machines->clear();
        int count = 0;
        for (const MachineNode* m = settings.m_pMachines; m != nullptr; m = m->m_next, ++count)
            m_machines->addItem(QString::fromStdU16String(m->Name()));
        // An index out of range is reset to 0 and kept in the settings. With an empty list, 0 is
        // still out of range, so the combo shows nothing (-1).
        if (settings.m_nCurMachine < 0 || settings.m_nCurMachine >= count)
            settings.m_nCurMachine = 0;
        m_machines->setCurrentIndex(settings.m_nCurMachine < count ? settings.m_nCurMachine : -1);
    }
    MachineNode* machine = CurrentMachine();
    ShowMachine(machine);
    // The serial controls are usable only while the network box is unchecked.
    SetPortControlsEnabled(!m_network->isChecked());
    // A serial machine connects only by a port search or a port choice.
    if (machine != nullptr && machine->m_session == nullptr && machine->m_link_type != 0)
        OpenMachineConnection(*machine, settings);
    ShowLinkState(machine);
}

void CWorkPageWork::keyPressEvent(QKeyEvent* event)
{
    // Keys on the page itself go through the same filter as its children, and only keys the filter
    // does not take reach the base handler.
    if (!eventFilter(this, event))
        WorkPageBase::keyPressEvent(event);
}

bool CWorkPageWork::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress: {
        const auto* key = static_cast<QKeyEvent*>(event);
        // With Alt held the keys are system keys and pass on.
        if ((key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) && !(key->modifiers() & Qt::AltModifier)) {
            if (key->key() == Qt::Key_Up)
                OnMoveLayerUp();
            else
                OnMoveLayerDown();
            return true;
        }
        break;
    }
    case QEvent::MouseButtonPress:
        // A press records where it fell and on which row; rowAt gives -1 below the last row, and
        // -1 starts no drag.
        if (watched == m_layerList->viewport() && m_bDragging == 0) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::LeftButton) {
                m_pressPos = mouse->position().toPoint();
                m_pressRow = m_layerList->rowAt(m_pressPos.y());
            }
        }
        break;
    case QEvent::MouseMove: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // While dragging, every move goes to OnDragMove, whichever widget it reaches.
        if (m_bDragging != 0) {
            OnDragMove(mouse->globalPosition().toPoint());
            return true;
        }
        // A drag starts once the pointer has travelled startDragDistance with the left button
        // held. m_pressRow is cleared first, so one press starts one drag.
        if (watched == m_layerList->viewport() && (mouse->buttons() & Qt::LeftButton) && m_pressRow >= 0 &&
            (mouse->position().toPoint() - m_pressPos).manhattanLength() >= QApplication::startDragDistance()) {
            const int row = m_pressRow;
            m_pressRow = -1;
            OnBeginDrag(row);
            return true;
        }
        break;
    }
    case QEvent::MouseButtonRelease:
        // Any release ends a pending press.
        m_pressRow = -1;
        if (m_bDragging != 0 && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            OnDragDrop(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
            return true;
        }
        break;
    default:
        break;
    }
    return WorkPageBase::eventFilter(watched, event);
}

void CWorkPageWork::OnPortError()
{
    CloseMachineConnections(Settings().m_pMachines, false);
    m_ports->clear();
    Settings().m_nComPort = 0;
    ShowLinkState(CurrentMachine());
}

void CWorkPageWork::OnDeviceChange()
{
    SoftwareSettings& settings = Settings();
    const int selected = m_machines->currentIndex();
    // Choosing the machine that is already current does nothing, so no connection is dropped.
    if (selected < 0 || selected == settings.m_nCurMachine)
        return;
    settings.m_nCurMachine = selected;
    WriteMachineList();
    MachineNode* machine = CurrentMachine();
    ShowMachine(machine);
    // Every machine's connection closes before the chosen one opens.
    CloseMachineConnections(settings.m_pMachines, true);
    if (machine != nullptr)
        OpenMachineConnection(*machine, settings);
    ShowLinkState(machine);
}

void CWorkPageWork::OnNetworkBox()
{
    // The box and the port controls stay disabled while the link changes and are enabled again on
    // every way out.
    m_network->setEnabled(false);
    SetPortControlsEnabled(false);
    SoftwareSettings& settings = Settings();
    // An empty list has nothing selected: the index stays.
    if (m_machines->currentIndex() >= 0)
        settings.m_nCurMachine = m_machines->currentIndex();
    // The chosen index is saved before the machine is read, and the list is saved again after its
    // link type changes.
    WriteMachineList();
    MachineNode* machine = CurrentMachine();
    if (machine == nullptr) {
        m_network->setEnabled(true);
        SetPortControlsEnabled(true);
        return;
    }
    // Opening closes the machine's connection first.
    const bool network = m_network->isChecked();
    // 1 for network, 0 for serial.
    machine->m_link_type = network ? 1 : 0;
    SetPortControlsEnabled(!network);
    OpenMachineConnection(*machine, settings);
    WriteMachineList();
    m_network->setEnabled(true);
    ShowLinkState(machine);
}

void CWorkPageWork::OnPortSearch()
{
    SetPortControlsEnabled(false);
    SoftwareSettings& settings = Settings();
    CloseMachineConnections(settings.m_pMachines, false);
    // present[n - 1] becomes nonzero for each port n found.
    unsigned char present[kPortCount] = {};
    CReadParamFile().ProbeComPorts(present, kPortCount);
    m_ports->clear();
    for (int port = kFirstListedPort; port <= kPortCount; ++port) {
        if (present[port - 1] != 0)
            m_ports->addItem(QStringLiteral("COM%1").arg(port));
    }
    m_ports->setCurrentIndex(m_ports->count() > 0 ? 0 : -1);
    // Example: items COM4 and COM7 select COM4, and m_nComPort becomes 4; with no ports it becomes
    // 0.
    settings.m_nComPort = m_ports->count() > 0 ? PortNumberOf(m_ports->itemText(0)) : 0;
    MachineNode* machine = CurrentMachine();
    // Only a serial machine is opened here, and only when a port was listed.
    if (machine != nullptr && !m_network->isChecked() && settings.m_nComPort >= 2)
        OpenMachineConnection(*machine, settings);
    SetPortControlsEnabled(true);
    ShowLinkState(machine);
}

void CWorkPageWork::OnPortChange()
{
    if (Context() == nullptr || m_ports->currentIndex() < 0)
        return;
    SoftwareSettings& settings = Settings();
    // Only the port number's low byte is kept.
    settings.m_nComPort = PortNumberOf(m_ports->currentText()) & 0xFF;
    SetPortControlsEnabled(false);
    if (MachineNode* machine = CurrentMachine())
        OpenMachineConnection(*machine, settings);
    SetPortControlsEnabled(true);
    ShowLinkState(CurrentMachine());
}

void CWorkPageWork::OnStart()
{
    DOCCONTEXT* context = Context();
    SoftwareSettings& settings = Settings();
    if (context == nullptr || settings.m_nCurMachine < 0 || settings.m_pMachines == nullptr)
        return;
    MachineNode* machine = CurrentMachine();
    if (machine == nullptr || !MachineLinkUsable(*machine, settings)) {
        ShowError(kLinkUnusableText);
        return;
    }
    bool output = false;
    // Scans the current document's objects until one lies on a layer with border or sweep output.
    // An object whose layer has no parameters counts as having nothing to output.
    for (const CDocData* o = context->m_pCurrent != nullptr ? context->m_pCurrent->m_pFirst : nullptr;
         o != nullptr && !output; o = o->m_pNext) {
        const WorkParams* layer = FindLayerParams(settings.m_pLayers, o->m_nLayer);
        output = layer != nullptr && (layer->m_border != 0 || layer->m_sweep != 0);
    }
    if (!output) {
        ShowError(kNothingToOutputText);
        return;
    }
    if (!g_dialogs.jobName || !g_dialogs.transfer)
        return;
    // A start whose connection cannot be had sends nothing.
    if (!ConnectOnly(settings.m_pMachines, *machine, settings))
        return;
    std::u16string name;
    // A cancelled name dialog sends nothing.
    if (!g_dialogs.jobName(name))
        return;
    // The job goes out under the typed name plus ".out". On success the run is marked running (2),
    // so Pause then sends a pause.
    if (g_dialogs.transfer(*context, 0, name + u".out", 1))
        m_runState = 2;
    ShowLinkState(machine);
}

void CWorkPageWork::OnPauseContinue()
{
    // m_runState is 0 with nothing running, 2 while running and 1 while paused; at 0 there is
    // nothing to pause or continue.
    if (Context() == nullptr || m_runState == 0)
        return;
    MachineNode* machine = MachineForCommand();
    if (machine == nullptr)
        return;
    if (!Sent(*machine, VQ_OnlineOperate(machine->m_link_type, m_runState == 2 ? OP_PAUSE : OP_CONTINUE, nullptr,
                                         0, m_hWnd)))
        return;
    // Only a command that was sent flips the state: 2 to 1 after a pause, 1 to 2 after a continue.
    m_runState = m_runState == 2 ? 1 : 2;
}

void CWorkPageWork::OnStop()
{
    if (Context() == nullptr)
        return;
    MachineNode* machine = MachineForCommand();
    if (machine == nullptr)
        return;
    // A stop that was not sent leaves the run state as it was.
    if (Sent(*machine, VQ_OnlineOperate(machine->m_link_type, OP_STOP, nullptr, 0, m_hWnd)))
        m_runState = 0;
}

void CWorkPageWork::OnPositioning()
{
    if (Context() == nullptr)
        return;
    if (MachineNode* machine = MachineForCommand())
        Sent(*machine, VQ_OnlineOperate(machine->m_link_type, OP_POSITION, nullptr, 0, m_hWnd));
}

CWorkPageWork::FrameBox CWorkPageWork::BuildFramePath(const CGeoBox& box, std::uint8_t originCorner,
                                                      std::uint8_t positioningPoint)
{
    // World units are 0.1 mm, so a box 500 wide is 50 mm.
    const double w = box.Width() / 10.0;
    const double h = box.Height() / 10.0;
    const Anchor a = kAnchors[originCorner < 3 ? originCorner : 3][positioningPoint < 8 ? positioningPoint : 8];
    // Example: corner 1 and point 4 take anchor (0.5, 0.5). With w 50 and h 20, the frame runs
    // from -25 to 25 and from -10 to 10 around the positioning point.
    return {-a.x * w, w - a.x * w, -a.y * h, h - a.y * h};
}

void CWorkPageWork::OnRunFrame()
{
    DOCCONTEXT* context = Context();
    if (context == nullptr || context->m_pCurrent == nullptr)
        return;
    SoftwareSettings& settings = Settings();
    MachineNode* machine = CurrentMachine();
    if (machine == nullptr)
        return;
    if (!MachineLinkUsable(*machine, settings)) {
        ShowError(kLinkUnusableText);
        return;
    }
    CGeoBox box;
    context->m_pCurrent->GetObjectsRect(box, 0);
    // An empty document box, or no frame dialog, ends here before the dialog opens.
    if (box.IsEmpty() || !g_dialogs.runFrame)
        return;
    FrameBox frame = BuildFramePath(box, machine->m_orign, machine->m_dot);
    // The array pitches are world units (0.1 mm); the frame is millimetres.
    if (const ARRAYREC* array = context->m_pCurrent->m_pArray) {
        if (array->m_nRows >= 2) {
            // Rows widen the frame by (rows - 1) pitches on the side the pitch points to: 3 rows
            // at -200 units add -40 mm to ymin.
            const double extent = (array->m_nRows - 1) * (array->m_dDy / 10.0);
            (array->m_dDy > 0 ? frame.ymax : frame.ymin) += extent;
        }
        if (array->m_nCols >= 2) {
            const double extent = (array->m_nCols - 1) * (array->m_dDx / 10.0);
            (array->m_dDx > 0 ? frame.xmax : frame.xmin) += extent;
        }
    }

    // The dialog edits a copy filled from the last accepted values.
    RunFrameSettings values;
    values.laser = m_frameLaser;
    values.minPower1 = m_frameMinPower1;
    values.maxPower1 = m_frameMaxPower1;
    values.minPower2 = m_frameMinPower2;
    values.maxPower2 = m_frameMaxPower2;
    values.speed = m_frameSpeed;
    values.margin = m_frameMargin;
    if (!g_dialogs.runFrame(values))
        return;
    // Before anything goes out: a frame the controller cannot take or the
    // head cannot travel is refused, and its values are not kept.
    if (!FrameFitsMachine(frame, values.margin, *machine)) {
        ShowError(kFrameBeyondReachText);
        return;
    }
    // Values are kept only after the dialog was accepted and the frame fits, and they stay kept
    // even if the connection below fails.
    m_frameLaser = values.laser;
    m_frameMinPower1 = values.minPower1;
    m_frameMaxPower1 = values.maxPower1;
    m_frameMinPower2 = values.minPower2;
    m_frameMaxPower2 = values.maxPower2;
    m_frameSpeed = values.speed;
    m_frameMargin = values.margin;

    if (!ConnectOnly(settings.m_pMachines, *machine, settings))
        return;
    const std::array<std::uint8_t, 37> payload = RunFramePayload(frame, values);
    Sent(*machine, VQ_OnlineOperate(machine->m_link_type, OP_RUN_FRAME, payload.data(), 0, 0));
}

void CWorkPageWork::OnDownload()
{
    if (Context() == nullptr || !g_dialogs.download)
        return;
    g_dialogs.download(*Context());
    // A download ends any tracked run, so Pause does nothing until the next Start.
    m_runState = 0;
    ShowLinkState(CurrentMachine());
}

void CWorkPageWork::OnPreview()
{
    if (Context() != nullptr && g_dialogs.preview)
        g_dialogs.preview(*Context());
}

void CWorkPageWork::OnDeviceInfo()
{
    if (g_dialogs.machineManager)
        g_dialogs.machineManager(Context());
    // The manager connects and disconnects, and may change the work area.
    LimitStepToMachine(CurrentMachine());
    ShowLinkState(CurrentMachine());
}

void CWorkPageWork::OnAxisSwitch()
{
    // Cycles the axes Z, U, V as 0, 1, 2 and back to 0.
    m_axis = static_cast<std::uint8_t>((m_axis + 1) % 3);
    UpdateAxisButtons();
}

void CWorkPageWork::UpdateAxisButtons()
{
    static constexpr const char* kNames[3] = {"Z", "U", "V"};
    // An axis out of range is shown as Z.
    const std::uint8_t axis = m_axis < 3 ? m_axis : 0;
    const std::uint32_t offset = m_bPrecise != 0 ? kPreciseOffset : 0;
    CMyButton* plus = JogButton(IDC_AXIS_PLUS);
    CMyButton* minus = JogButton(IDC_AXIS_MINUS);
    // Example: U (axis 1) in precise mode gives kinds 17 and 18; Z in normal mode gives 5 and 6.
    plus->m_kind = 5 + 2 * axis + offset;
    minus->m_kind = 6 + 2 * axis + offset;
    plus->setText(QString::fromLatin1(kNames[axis]) + QLatin1Char('+'));
    minus->setText(QString::fromLatin1(kNames[axis]) + QLatin1Char('-'));
    plus->update();
    minus->update();
}

void CWorkPageWork::OnPreciseBox()
{
    m_bPrecise = m_precise->isChecked() ? 1 : 0;
    const std::uint32_t offset = m_bPrecise != 0 ? kPreciseOffset : 0;
    for (const ArrowKind& a : kArrowKinds) {
        // Kinds are rebuilt from the table, not from the buttons, so toggling never adds the
        // offset twice.
        JogButton(a.id)->m_kind = a.kind + offset;
        JogButton(a.id)->update();
    }
    UpdateAxisButtons();
    m_step->setEnabled(m_bPrecise != 0);
}

void CWorkPageWork::OnLaserBox()
{
    m_bLaser = m_laser->isChecked() ? 1 : 0;
    for (int id : kJogIds) {
        // The shot button keeps its own laser setting.
        if (id != IDC_SHOT)
            JogButton(id)->m_laser = static_cast<std::uint8_t>(m_bLaser);
    }
}

void CWorkPageWork::OnStepChange()
{
    // Read as the field's check reads it; a step the field refuses is 0: the
    // head must never be sent further than the operator meant.
    m_dStep = 0.0;
    ReadTakenNumber(m_step, m_dStep);
    // The shot button takes no step.
    for (int id : kJogIds) {
        if (id != IDC_SHOT)
            JogButton(id)->m_step = m_dStep;
    }
}
