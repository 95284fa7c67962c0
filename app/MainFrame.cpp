/*
 * Builds and runs the application's main window. The constructor sets up the global settings, the
 * language table and the work and file folders. Create then reads the layer and machine lists and
 * builds the toolbars, status bar, property and path-tool controls, palette dock and the two menu
 * sets, and the destructor releases all of these. Every menu item, toolbar button and control ends
 * in one shared QAction or a direct call to the command router, which tries the targets from
 * CommandChain in turn. A 100 ms timer and each menu's aboutToShow refresh the actions' states.
 * Create must follow the constructor and come before the window is shown.
 */
#include "MainFrame.h"

#include "ColorPaletteBar.h"
#include "qtplatform/DialogBase.h"
#include "qtplatform/FrameworkText.h"
#include "RecentFileList.h"
#include "qtplatform/Resources.h"
#include "machinecomm/Vantrel.h"
#include "model/DocData.h"
#include "platform/Folders.h"
#include "platform/Prompt.h"
#include "platform/WorkFolder.h"
#include "settings/MachineNode.h"
#include "settings/ReadParamFile.h"
#include "settings/SoftwareSettings.h"
#include "settings/TransThreadInfo.h"
#include "settings/WorkParams.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QDockWidget>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <thread>

namespace {

// Section keys of the language table: main menu texts, the window title and the edit context
// menu's texts.
constexpr std::u16string_view kMainMenu = u"phase0:main-menu";
constexpr std::u16string_view kTitle = u"phase:title";
constexpr std::u16string_view kEditMenu = u"phase11:edit-right-menu";
// Pane 0 takes what the other three (250 + 250 + 150 by design, more where
// their texts need it) and the borders leave.
constexpr int kPaneBorders = 20;
// Pane 0 has no designed width because UpdatePaneWidths gives it whatever the others leave.
constexpr std::array<int, 4> kPaneWidths = {0, 250, 250, 150};
// The widest count and mouse point the panes make room for.
constexpr std::uint32_t kWidestCount = 9999999;
// Measured in PaneWidth for pane 3, so the pane never clips a coordinate up to this width.
constexpr const char* kWidestPoint = "X=-99999.9999, Y=-99999.9999";
// The status bar's count: entry 38, the objects, entry 39, and this entry
// with the selected objects in place of its "%1".
constexpr int kCountText = 38;
constexpr int kCountEndText = 39;
// Only appended when its text holds "%1"; a translation without it leaves the selection out of the
// count.
constexpr int kSelectedText = 52;
constexpr int kUpdateIntervalMs = 100;
// The line edit's own margin on each side of its text.
constexpr int kLineEditTextMargin = 2;
// Waited on the GUI thread before the work panel hears of a port error.
constexpr auto kPortErrorWait = std::chrono::milliseconds(20);
// The Korean language's name, which gives the property font another face.
constexpr std::u16string_view kKoreanName = u"\uD55C\uAD6D\uC758";
// Help file names, appended directly to the program folder in OnHelp.
constexpr const char16_t* kChineseHelp = u"Help_CN.chm";
constexpr const char16_t* kEnglishHelp = u"Help_EN.chm";

// Texts of menu 128: top-level menus by position, items by id.
struct MenuTextEntry {
    // Command id of the item whose text is replaced.
    plat::UINT id;
    // Entry of the main menu section that supplies the text.
    int entry;
};
// Entries for the first three top-level menus of menu 128, by position 0, 1 and 2.
constexpr std::array<int, 3> kTopMenuEntries = {0, 33, 31};
// Each pair is command id, then main menu entry; an entry whose text is empty leaves the resource
// text in place.
constexpr MenuTextEntry kMenuItemEntries[] = {{32902, 1}, {32901, 2},  {57606, 8},  {57616, 9}, {57665, 10},
                                              {59392, 34}, {59393, 35}, {57664, 32}, {32916, 40}};

// Docking of each toolbar and whether it can be moved (has a gripper).
struct ToolBarPlace {
    // Toolbar resource id; the order of kPlaces matches kToolbars in the header, so 130 is created
    // first.
    int id;
    Qt::ToolBarArea area;
    bool movable;
    // When true, a break is added before the bar so it opens a new row; only 180 sets it, starting
    // the second top row.
    bool breakBefore;
};
// Main, group and place share the first top row, property and path tools
// the second; the align bar stands below the tools bar on the left.
constexpr ToolBarPlace kPlaces[] = {{130, Qt::LeftToolBarArea, false, false}, {128, Qt::TopToolBarArea, true, false},
                                    {196, Qt::TopToolBarArea, true, false},   {238, Qt::TopToolBarArea, true, false},
                                    {180, Qt::TopToolBarArea, true, true},    {189, Qt::LeftToolBarArea, false, false},
                                    {210, Qt::TopToolBarArea, true, false}};

// Converts table text (UTF-16) to QString for the widgets.
QString ToQ(const std::u16string& s)
{
    return QString::fromStdU16String(s);
}

// Centered label in the given font, used for the property bar's captions and icons.
QLabel* MakeLabel(const QString& text, const QFont& font, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setFont(font);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

// A name shown in a menu as it is: its ampersands are no mnemonic marks.
QString MenuLiteral(QString text)
{
    // Doubling turns each literal ampersand into a visible one, e.g. "a&b.dxf" becomes "a&&b.dxf"
    // and no letter is underlined.
    return text.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

// The width a line edit in the font needs to show a text whole.
int EditWidthForText(const QFont& font, const QString& text)
{
    // A throwaway edit whose style and frame are measured. It is never shown.
    QLineEdit edit;
    edit.setFont(font);
    QStyleOptionFrame option;
    option.initFrom(&edit);
    option.lineWidth = edit.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &edit);
    // The edit's own text margins and cursor, as its size hint counts them.
    const QMargins margins = edit.textMargins();
    // Text advance plus the fixed 2-pixel margin on each side, the edit's text margins and one
    // pixel for the cursor. The style then adds its frame through sizeFromContents.
    const int inner = QFontMetrics(font).horizontalAdvance(text) + 2 * kLineEditTextMargin + margins.left() +
                      margins.right() + 1;
    return edit.style()->sizeFromContents(QStyle::CT_LineEdit, &option, QSize(inner, edit.sizeHint().height()), &edit)
        .width();
}

// A toolbar place of fixed width holding one or two controls stacked.
QWidget* MakePlace(int width, QWidget* parent)
{
    // Margins and spacing are zero, so the place's fixed width is all given to its controls.
    auto* place = new QWidget(parent);
    place->setFixedWidth(width);
    auto* layout = new QVBoxLayout(place);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return place;
}

} // namespace

CMainFrame::CMainFrame()
{
    // Default opener for OnHelp. Tests replace it through SetUrlOpenerForTesting.
    m_openUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };

    // Defaults come first so that any value missing from the parameter file keeps a sensible
    // setting.
    g_settings.SetPaletteAndInterfaceDefaults();
    const CReadParamFile files;
    files.ReadSoftwareParam(g_settings);

    // Empties the table so that entries the language files don't supply read as empty, not as
    // leftovers.
    for (std::u16string& text : m_langText)
        text.clear();
    files.LoadLanguageFiles(m_langText);
    // Registers this frame's table process-wide. The destructor unregisters it only if it is still
    // the one registered.
    SetLanguageTable(m_langText);
    // Qt's own texts (file dialogs, standard buttons) in the same language.
    InstallFrameworkTranslations();

    // Folders that cannot be made are not emptied at exit.
    const std::string work = files.GetWorkPath();
    // m_workFolder stays empty if the folder cannot be created, so the destructor skips emptying
    // it.
    if (files.CreateWorkFolder(work))
        m_workFolder = work;
    // The file folder is made only when it differs from the work folder, so one folder is never
    // recorded and emptied twice.
    const std::string file = plat::FileFolderOf(work);
    if (file != work && files.CreateWorkFolder(file))
        m_fileFolder = file;

    // The handle is 0 when no poster exists; Create and the destructor check for 0 before using
    // it.
    if (QtMessagePoster* poster = QtMessagePoster::Current())
        m_hWnd = poster->RegisterWindow(this);
}

CMainFrame::~CMainFrame()
{
    // Document windows close first, while the frame and the work panel they
    // report to are whole.
    if (m_mdiArea != nullptr) {
        // Cutting the area's connections keeps subWindowActivated from calling ShowMenu or
        // queueing UpdateMenuForDocuments while the document windows are deleted.
        disconnect(m_mdiArea, nullptr, this, nullptr);
        for (QMdiSubWindow* child : m_mdiArea->subWindowList())
            delete child;
    }
    // The panel's window goes with the frame's children.
    m_workPanel = nullptr;
    // The key router is deleted before the timer stops and the handle is unregistered, so no key
    // or posted message reaches a half-destroyed frame.
    delete m_keyRouter;
    m_keyRouter = nullptr;
    if (m_updateTimer != nullptr)
        m_updateTimer->stop();
    if (QtMessagePoster* poster = QtMessagePoster::Current(); poster != nullptr && m_hWnd != 0)
        poster->UnregisterWindow(m_hWnd);
    // Clears the global main window and progress sink only where they still point at this frame,
    // leaving another registration alone.
    if (plat::MainWindow() == m_hWnd)
        plat::SetMainWindow(0);
    if (plat::GetProgressSink() == m_progress.get())
        plat::SetProgressSink(nullptr);

    // The process-wide lists that Create filled from the parameter files.
    FreeWorkParamList(g_settings.m_pLayers);
    FreeMachineList(g_settings.m_pMachines);
    DeleteObjectList(g_settings.m_pClipboard);
    // Compares data pointers so a table registered by someone else is left in place.
    if (RegisteredLanguageTable().data() == m_langText.data())
        SetLanguageTable({});
    RemoveFrameworkTranslations();
    for (std::u16string& text : m_langText)
        text.clear();

    // Emptying the folders comes last, after everything that might still write to them is gone.
    const CReadParamFile files;
    if (!m_workFolder.empty())
        files.DeleteFolderFiles(m_workFolder);
    if (!m_fileFolder.empty())
        files.DeleteFolderFiles(m_fileFolder);
}

bool CMainFrame::Create()
{
    setWindowIcon(IconResource(128));
    // The document area must exist before the router, the palette bar and the menu connections,
    // which all refer to it.
    m_mdiArea = new QMdiArea(this);
    setCentralWidget(m_mdiArea);
    // The chain is rebuilt on every call, so it follows the active document window and the panel
    // as they change.
    m_router = new CommandRouter([this] { return CommandChain(); }, this);
    if (m_hWnd != 0)
        plat::SetMainWindow(m_hWnd);

    const CReadParamFile files;
    // Existing lists are freed before each new read, so a second Create does not leak the first
    // lists.
    FreeWorkParamList(g_settings.m_pLayers);
    g_settings.m_pLayers = files.ReadWorkParam();
    FreeMachineList(g_settings.m_pMachines);
    g_settings.m_pMachines = files.ReadMacInfo(&g_settings.m_nCurMachine);

    // Toolbars first: CreatePropertyBar inserts into bars 180 and 210 before action 32852, which
    // CreateToolBars creates.
    if (!CreateToolBars())
        return false;
    CreateStatusBar();
    CreatePropertyBar();
    CreatePaletteBar();
    CreateMenus();

    // An empty title entry falls back to the application's name.
    const std::u16string& title = LanguageText(m_langText, kTitle, 0);
    setWindowTitle(title.empty() ? QCoreApplication::applicationName() : ToQ(title));

    On(cmd::Help, [this] { OnHelp(); });
    On(
        cmd::ViewToolbar,
        [this] {
            // All toolbars toggle together, based on the first bar; some visible means all get
            // hidden.
            const bool show = !AnyToolBarVisible();
            for (const auto& [id, bar] : m_toolBars)
                bar->setVisible(show);
        },
        [this](CmdUI& ui) { ui.SetCheck(AnyToolBarVisible() ? 1 : 0); });
    On(
        cmd::ViewStatusBar, [this] { statusBar()->setVisible(!statusBar()->isVisible()); },
        [this](CmdUI& ui) { ui.SetCheck(statusBar()->isVisible() ? 1 : 0); });
    // Window arrangement, while a document window is open. Minimised
    // windows are kept arranged by the document area itself.
    auto anyChild = [this](CmdUI& ui) { ui.Enable(m_mdiArea->activeSubWindow() != nullptr); };
    On(cmd::WindowCascade, [this] { m_mdiArea->cascadeSubWindows(); }, anyChild);
    On(cmd::WindowTile, [this] { m_mdiArea->tileSubWindows(); }, anyChild);
    // A no-op kept enabled only while a window is active, because minimised windows need no
    // arranging here.
    On(cmd::WindowArrange, [] {}, anyChild);
    // The palette bar's page buttons stay enabled.
    On(cmd::PalettePage1, [] {});
    On(cmd::PalettePage2, [] {});

    m_keyRouter = new KeyRouter(this, this, AcceleratorTable());
    m_updateTimer = new QTimer(this);
    // The timer is the frame's child, so it dies with the frame; the destructor stops it earlier.
    connect(m_updateTimer, &QTimer::timeout, this, &CMainFrame::UpdateCommandStates);
    m_updateTimer->start(kUpdateIntervalMs);
    // Sets the states at once instead of after the first 100 ms tick.
    UpdateCommandStates();
    return true;
}

QAction* CMainFrame::Action(plat::UINT id)
{
    // One action per command id, created on first request. Menus, toolbars and accelerators
    // therefore share its text, icon and enabled state.
    const auto it = m_actions.find(id);
    if (it != m_actions.end())
        return it->second;
    auto* action = new QAction(this);
    SetCommandId(action, id);
    // Toolbar and menu pictures show only where the design puts them.
    action->setIconVisibleInMenu(false);
    // Triggering goes through the router, which runs the first target in the chain that handles
    // the id.
    connect(action, &QAction::triggered, this, [this, id] { m_router->Execute(id); });
    m_actions.emplace(id, action);
    return action;
}

QToolBar* CMainFrame::ToolBar(int resourceId) const
{
    const auto it = m_toolBars.find(resourceId);
    return it != m_toolBars.end() ? it->second : nullptr;
}

QLabel* CMainFrame::StatusPane(int pane) const
{
    // Out-of-range panes give null, so SetPaneText silently does nothing for them.
    return pane >= 0 && pane < kPaneCount ? m_panes[static_cast<std::size_t>(pane)] : nullptr;
}

void CMainFrame::SetPaneText(int pane, const QString& text)
{
    if (QLabel* label = StatusPane(pane))
        label->setText(text);
}

QLineEdit* CMainFrame::PropertyEdit(int id, bool lower) const
{
    const auto it = m_propertyEdits.find(id);
    if (it == m_propertyEdits.end())
        return nullptr;
    // Index 1 is the lower edit of a pair; for 32855 both slots hold the one angle edit.
    return it->second[lower ? 1 : 0];
}

QPushButton* CMainFrame::PathToolButton(int id) const
{
    const auto it = m_pathButtons.find(id);
    return it != m_pathButtons.end() ? it->second : nullptr;
}

QIcon CMainFrame::ProportionIcon(bool on) const
{
    return on ? m_proportionOn : m_proportionOff;
}

void CMainFrame::SetWorkPanel(WorkPanel* panel)
{
    m_workPanel = panel;
    // A panel whose window is not a dock widget is still recorded for commands but not docked.
    auto* dock = panel != nullptr ? qobject_cast<QDockWidget*>(panel->PanelWidget()) : nullptr;
    if (dock == nullptr)
        return;
    // Restricted to the right edge: it can float but cannot be docked elsewhere.
    dock->setAllowedAreas(Qt::RightDockWidgetArea);
    addDockWidget(Qt::RightDockWidgetArea, dock);
}

std::vector<CommandTarget*> CMainFrame::CommandChain()
{
    std::vector<CommandTarget*> chain;
    // Order of the chain: work panel, the current document window's targets, the frame, then the
    // application; the router tries them in this order.
    if (m_workPanel != nullptr)
        chain.push_back(m_workPanel);
    // The current document window stays current while another application
    // has the focus.
    if (QMdiSubWindow* child = m_mdiArea != nullptr ? m_mdiArea->currentSubWindow() : nullptr) {
        // The subwindow itself may supply targets; otherwise its hosted widget is asked.
        if (auto* frame = dynamic_cast<CommandChainSource*>(child))
            frame->AppendCommandTargets(chain);
        else if (auto* source = dynamic_cast<CommandChainSource*>(child->widget()))
            source->AppendCommandTargets(chain);
    }
    chain.push_back(this);
    if (m_appTarget != nullptr)
        chain.push_back(m_appTarget);
    return chain;
}

bool CMainFrame::CreateToolBars()
{
    for (const ToolBarPlace& place : kPlaces) {
        auto* bar = new QToolBar(this);
        // Named "toolbar" plus the resource id, e.g. "toolbar180", so bars can be found by name.
        bar->setObjectName(QStringLiteral("toolbar%1").arg(place.id));
        bar->setProperty("windowId", kToolbarId);
        bar->setMovable(place.movable);
        // Buttons are 16 by 15 pixels.
        bar->setIconSize(QSize(16, 15));
        for (const ToolbarButton& button : ToolbarButtons(place.id)) {
            // Id 0 in the button list marks a separator.
            if (button.id == 0) {
                bar->addSeparator();
                continue;
            }
            if (button.image < 0)
                continue; // a control's place, made by CreatePropertyBar
            const QPixmap image = ToolbarImage(place.id, button.image);
            // A missing image fails all of Create. Bars already added stay in the window.
            if (image.isNull())
                return false;
            QAction* action = Action(button.id);
            action->setIcon(QIcon(image));
            bar->addAction(action);
        }
        // The break is added before the bar so that it opens a new row in its area.
        if (place.breakBefore)
            addToolBarBreak(place.area);
        addToolBar(place.area, bar);
        m_toolBars.emplace(place.id, bar);
    }
    // The proportion toggle's second image.
    const QPixmap on = BitmapResource(217);
    if (on.isNull())
        return false;
    // The toolbar's own icon becomes the off image; it must be read after the loop has set it.
    m_proportionOff = Action(32852)->icon();
    m_proportionOn = QIcon(on);
    // The property bar shows no tooltips.
    Action(32852)->setToolTip(QString());
    return true;
}

void CMainFrame::CreateStatusBar()
{
    QStatusBar* bar = statusBar();
    bar->setProperty("windowId", kStatusBarId);
    for (int i = 0; i < kPaneCount; ++i) {
        // A single space keeps an empty pane from collapsing before its width is set.
        auto* pane = new QLabel(QStringLiteral(" "), bar);
        pane->setObjectName(QStringLiteral("pane%1").arg(i));
        bar->addWidget(pane);
        m_panes[static_cast<std::size_t>(i)] = pane;
    }
    // Pane 2 starts with the count text's two surrounding entries and no numbers.
    SetPaneText(2, ToQ(LanguageText(m_langText, kMainMenu, 38)) + QStringLiteral(" ") +
                       ToQ(LanguageText(m_langText, kMainMenu, 39)));

    // Pane 1 hosts the progress bar and, hidden until long work can be cancelled, the cancel
    // button.
    m_progressBar = new QProgressBar(m_panes[1]);
    m_progressBar->setObjectName(QString::number(kProgressId));
    auto* layout = new QHBoxLayout(m_panes[1]);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_progressBar);
    m_workCancel = new QPushButton(FrameworkString(FrameworkText::Cancel), m_panes[1]);
    m_workCancel->setObjectName(QStringLiteral("workCancel"));
    m_workCancel->hide();
    layout->addWidget(m_workCancel);
    m_progress = std::make_unique<QtProgress>(m_progressBar);
    // Progress reports from elsewhere reach this bar through the sink until the destructor clears
    // it.
    plat::SetProgressSink(m_progress.get());

    const QScreen* screen = QGuiApplication::primaryScreen();
    // Sized to the primary screen first, because the frame has no real width before it is shown;
    // resizeEvent corrects it later.
    UpdatePaneWidths(screen != nullptr ? screen->geometry().width() : width());
}

QString CMainFrame::ObjectCountText(std::uint32_t objects, std::uint32_t selected) const
{
    // Example: objects 12 gives entry 38, ": 12 ", entry 39; with entry 52 "(%1)" and selected 3
    // the text ends in "(3)".
    QString text = ToQ(MenuText(kCountText)) + QStringLiteral(": %1 ").arg(objects) + ToQ(MenuText(kCountEndText));
    const QString selectedText = ToQ(MenuText(kSelectedText));
    if (selectedText.contains(QLatin1String("%1")))
        text += selectedText.arg(selected);
    return text;
}

int CMainFrame::PaneWidth(int pane) const
{
    const QLabel* label = StatusPane(pane);
    // Pane 0 reports 0 since it takes the remainder, and a missing pane has no width.
    if (label == nullptr || pane == 0)
        return 0;
    // The designed width, or what the widest text of the pane needs.
    QString widest;
    // Only panes 2 and 3 have measured texts; pane 1 keeps its designed 250.
    if (pane == 2)
        widest = ObjectCountText(kWidestCount, kWidestCount);
    else if (pane == 3)
        widest = QString::fromLatin1(kWidestPoint);
    const QMargins margins = label->contentsMargins();
    // Text advance plus content margins, the label's margin and frame width on both sides.
    const int need = label->fontMetrics().horizontalAdvance(widest) + margins.left() + margins.right() +
                     2 * label->margin() + 2 * label->frameWidth();
    // Example: pane 3 needing 180 pixels gets max(150, 180) = 180; pane 1 gets max(250, 0) = 250.
    return std::max(kPaneWidths[static_cast<std::size_t>(pane)], widest.isEmpty() ? 0 : need);
}

void CMainFrame::UpdatePaneWidths(int width)
{
    // Example: width 1920 with panes 1 to 3 at 250, 250 and 150 reserves 20 + 650 = 670, leaving
    // pane 0 1250.
    int reserve = kPaneBorders;
    for (int i = 1; i < kPaneCount; ++i)
        reserve += PaneWidth(i);
    for (int i = 0; i < kPaneCount; ++i) {
        QLabel* pane = m_panes[static_cast<std::size_t>(i)];
        // Stops if the panes are not yet created.
        if (pane == nullptr)
            return;
        // Pane 0 never goes negative; a frame narrower than the reserve gives it 0.
        pane->setFixedWidth(i == 0 ? std::max(0, width - reserve) : PaneWidth(i));
    }
}

void CMainFrame::CreatePaletteBar()
{
    // A fixed dock without a title: the bar always spans the frame's width.
    auto* dock = new QDockWidget(this);
    dock->setObjectName(QString::number(CColorPaletteBar::kBarId));
    // No features means the dock can be neither closed, moved nor floated.
    dock->setFeatures(QDockWidget::NoDockWidgetFeatures);
    // An empty widget as title bar hides the dock's title.
    dock->setTitleBarWidget(new QWidget(dock));
    m_paletteBar = new CColorPaletteBar(dock);
    // The palette bar is given the document area to apply colours to the active drawing.
    m_paletteBar->SetDocumentArea(m_mdiArea);
    dock->setWidget(m_paletteBar);
    addDockWidget(Qt::BottomDockWidgetArea, dock);
}

void CMainFrame::CreatePropertyBar()
{
    QFont labelFont(QStringLiteral("Arial"));
    labelFont.setPixelSize(11);
    labelFont.setStyleHint(QFont::SansSerif);
    QFont propertyFont = labelFont;
    // The property font changes face only for the Korean language name; labels keep Arial.
    propertyFont.setFamily(g_languageNames.Current() == kKoreanName ? QStringLiteral("宋体") : QStringLiteral("Arial"));

    QToolBar* property = ToolBar(180);
    QAction* toggle = Action(32852);
    // Inserted before the proportion toggle, so these places precede it in the bar's order.
    auto insertPlace = [&](QWidget* place, int id) {
        place->setObjectName(QString::number(id));
        property->insertWidget(toggle, place);
    };
    auto twoLabels = [&](int width, const QString& upper, const QString& lower) {
        QWidget* place = MakePlace(width, property);
        place->layout()->addWidget(MakeLabel(upper, labelFont, place));
        place->layout()->addWidget(MakeLabel(lower, labelFont, place));
        return place;
    };
    // The position and size edits hold the widest value they show.
    const int editWidth = EditWidthForText(labelFont, QStringLiteral("-99999.999 mm"));
    auto twoEdits = [&](int id, int width) {
        QWidget* place = MakePlace(width, property);
        std::array<QLineEdit*, 2> edits{};
        for (QLineEdit*& edit : edits) {
            edit = new QLineEdit(place);
            edit->setObjectName(QString::number(id));
            edit->setFont(labelFont);
            place->layout()->addWidget(edit);
        }
        // Stores the upper and lower edit under one id for PropertyEdit.
        m_propertyEdits[id] = edits;
        return place;
    };
    auto iconLabel = [&](int icon, QWidget* parent) {
        QLabel* label = MakeLabel(QString(), labelFont, parent);
        label->setPixmap(IconResource(icon).pixmap(16, 16));
        return label;
    };

    // Places 0 to 3 stand before the toggle (place 4).
    insertPlace(twoLabels(20, QStringLiteral("x:"), QStringLiteral("y:")), 32830);
    // Position edits, then the width and height icons, then size edits, all ahead of the toggle.
    insertPlace(twoEdits(32853, std::max(60, editWidth)), 32853);
    QWidget* wh = MakePlace(20, property);
    wh->layout()->addWidget(iconLabel(228, wh));
    wh->layout()->addWidget(iconLabel(229, wh));
    insertPlace(wh, 32854);
    insertPlace(twoEdits(32831, std::max(60, editWidth)), 32831);

    // Places 5 and 6 hold one static with icon 230; 7 the angle; 8 the degree sign.
    QWidget* ratio = MakePlace(32, property);
    ratio->layout()->addWidget(iconLabel(230, ratio));
    ratio->setObjectName(QStringLiteral("32832"));
    // addWidget appends after the toggle, so the ratio, angle and degree places follow it.
    property->addWidget(ratio);
    QWidget* angle = MakePlace(40, property);
    angle->setObjectName(QStringLiteral("32855"));
    // Top and bottom margins center the single angle edit in the bar's two-control height.
    angle->layout()->setContentsMargins(0, 7, 0, 8);
    auto* angleEdit = new QLineEdit(angle);
    angleEdit->setObjectName(QStringLiteral("32855"));
    angleEdit->setFont(labelFont);
    angle->layout()->addWidget(angleEdit);
    // Both slots point at the same edit, so PropertyEdit(32855, true) also returns it.
    m_propertyEdits[32855] = {angleEdit, angleEdit};
    property->addWidget(angle);
    QWidget* degree = MakePlace(14, property);
    degree->setObjectName(QStringLiteral("32856"));
    degree->layout()->addWidget(MakeLabel(QStringLiteral("°"), labelFont, degree));
    property->addWidget(degree);

    // The path-tool bar: the assist selector and two push buttons, each
    // place at least its designed width and wide enough for its texts.
    QToolBar* path = ToolBar(210);
    // Created without a parent so its size hint can be measured before the place exists; setParent
    // below gives it one.
    m_assistCombo = new QComboBox;
    m_assistCombo->setObjectName(QStringLiteral("32939"));
    m_assistCombo->setFont(propertyFont);
    m_assistCombo->addItem(ToQ(LanguageText(m_langText, kEditMenu, 58)));
    m_assistCombo->addItem(ToQ(LanguageText(m_langText, kEditMenu, 59)));
    // A mode of 2 or more leaves no item selected (index -1).
    m_assistCombo->setCurrentIndex(g_settings.m_assist_mode < 2 ? g_settings.m_assist_mode : -1);
    const QMargins comboMargins(3, 6, 0, 0);
    // The place is 60 pixels wide at least, or the combo's hinted width plus its left margin.
    QWidget* combo = MakePlace(std::max(60, m_assistCombo->sizeHint().width() + comboMargins.left()), path);
    combo->setObjectName(QStringLiteral("32939"));
    combo->layout()->setContentsMargins(comboMargins);
    m_assistCombo->setParent(combo);
    combo->layout()->addWidget(m_assistCombo);
    // Only user choices (activated) run command 32939, not index changes made in code.
    connect(m_assistCombo, &QComboBox::activated, this, [this] { m_router->Execute(32939); });
    path->addWidget(combo);

    struct PushPlace {
        int id;
        int width;
        int entry;
        QMargins margins;
    };
    const PushPlace pushPlaces[] = {{32875, 60, 2, QMargins(0, 4, 2, 5)}, {32915, 64, 53, QMargins(2, 4, 4, 5)}};
    // Both buttons as wide as the longer of their texts needs.
    int textWidth = 0;
    for (const PushPlace& p : pushPlaces) {
        QPushButton probe;
        probe.setFont(propertyFont);
        textWidth = std::max(textWidth, ButtonWidthForText(probe, ToQ(LanguageText(m_langText, kEditMenu, p.entry))));
    }
    for (const PushPlace& p : pushPlaces) {
        QWidget* place =
            MakePlace(std::max(p.width, textWidth + p.margins.left() + p.margins.right()), path);
        place->setObjectName(QString::number(p.id));
        place->layout()->setContentsMargins(p.margins);
        auto* button = new QPushButton(ToQ(LanguageText(m_langText, kEditMenu, p.entry)), place);
        button->setObjectName(QString::number(p.id));
        button->setFont(propertyFont);
        place->layout()->addWidget(button);
        const plat::UINT id = static_cast<plat::UINT>(p.id);
        // The button calls the router directly; it has no QAction of its own.
        connect(button, &QPushButton::clicked, this, [this, id] { m_router->Execute(id); });
        m_pathButtons[p.id] = button;
        path->addWidget(place);
    }
}

void CMainFrame::CreateMenus()
{
    // Both menu sets are built once and kept; switching only changes which set the bar shows.
    BuildMenu(128);
    BuildMenu(129);
    ShowMenu(128);
    connect(m_mdiArea, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* window) {
        if (window != nullptr)
            ShowMenu(129);
        else // a closing window is still listed now
            QMetaObject::invokeMethod(this, &CMainFrame::UpdateMenuForDocuments, Qt::QueuedConnection);
    });
    ApplyMenuTexts();
    // Fills the recent file items before the file menu is first opened.
    RefreshRecentFileItems(TopMenu(128, 0));
}

void CMainFrame::BuildMenu(int menuId)
{
    std::vector<QMenu*>& menus = m_menus[menuId];
    QMenu* current = nullptr;
    for (const MenuItemResource& item : MenuResource(menuId)) {
        // Each level-0 item starts a new top-level menu; later items go into the most recent one.
        if (item.level == 0) {
            current = new QMenu(QString::fromUtf16(item.text), this);
            // The first top-level menu of a resource is treated as its file menu.
            const bool fileMenu = menus.empty();
            menus.push_back(current);
            // States and dynamic lists are refreshed each time a menu opens, not only on the
            // timer.
            connect(current, &QMenu::aboutToShow, this, [this, current, fileMenu] {
                if (fileMenu)
                    RefreshRecentFileItems(current);
                // Only the menu holding the new window command gets the list of open documents.
                if (current->actions().contains(Action(cmd::WindowNew)))
                    RefreshWindowItems(current);
                m_router->UpdateActions(current->actions());
            });
            continue;
        }
        if (item.id == 0) {
            current->addSeparator();
            continue;
        }
        QAction* action = Action(item.id);
        QString text = QString::fromUtf16(item.text);
        // The resource's own key text wins; otherwise a standard key for the command is shown
        // after the tab.
        if (item.accel != nullptr)
            text += QStringLiteral("\t") + QString::fromUtf16(item.accel);
        else if (const QString key = StandardKeyText(item.id); !key.isEmpty())
            text += QStringLiteral("\t") + key;
        action->setText(text);
        // Items with a bitmap show it in the menu, overriding the default set in Action.
        if (item.bitmap != 0) {
            action->setIcon(QIcon(BitmapResource(item.bitmap)));
            action->setIconVisibleInMenu(true);
        }
        current->addAction(action);
        // The first recent file item is followed by hidden items 2 to 4, which
        // RefreshRecentFileItems reveals as files are listed.
        if (item.id == cmd::FileMru1) {
            // The other recent files follow the first; shown only when listed.
            for (plat::UINT id = cmd::FileMru1 + 1; id <= cmd::FileMru4; ++id) {
                QAction* more = Action(id);
                more->setVisible(false);
                current->addAction(more);
            }
        }
    }
}

void CMainFrame::ShowMenu(int menuId)
{
    // m_shownMenu starts at 0, so the first call always fills the bar.
    if (menuId == m_shownMenu)
        return;
    // The menus are the frame's children, so clearing the bar only takes them off it.
    menuBar()->clear();
    for (QMenu* menu : m_menus[menuId])
        menuBar()->addMenu(menu);
    m_shownMenu = menuId;
}

void CMainFrame::UpdateMenuForDocuments()
{
    // Called once the area's list is current, so a window that just closed is no longer counted.
    const bool none = m_mdiArea->subWindowList().isEmpty();
    ShowMenu(none ? 128 : 129);
    // With no drawing open the bar shows no selection: the last one closed
    // is not there to be moved or sized.
    if (none) {
        for (auto& [id, edits] : m_propertyEdits) {
            for (QLineEdit* edit : edits)
                edit->clear();
        }
    }
}

QMenu* CMainFrame::TopMenu(int menuId, int position) const
{
    const auto it = m_menus.find(menuId);
    // Unknown menu ids and out-of-range positions give null.
    if (it == m_menus.end() || position < 0 || position >= static_cast<int>(it->second.size()))
        return nullptr;
    return it->second[static_cast<std::size_t>(position)];
}

void CMainFrame::SetItemText(plat::UINT id, const std::u16string& text)
{
    QAction* action = Action(id);
    const QString old = action->text();
    // Keeps everything from the tab on, e.g. "Open\tCtrl+O" with the text "Load" becomes
    // "Load\tCtrl+O".
    const qsizetype tab = old.indexOf(QLatin1Char('\t'));
    action->setText(ToQ(text) + (tab >= 0 ? old.mid(tab) : QString()));
}

void CMainFrame::TitleAsMenuEntry(QWidget& window, int entry)
{
    // Static, so it reads the registered table rather than a frame's own copy.
    const QString title = TitleOfCommand(ToQ(LanguageText(RegisteredLanguageTable(), kMainMenu, entry)));
    if (!title.isEmpty())
        window.setWindowTitle(title);
}

std::u16string CMainFrame::MenuText(int entry) const
{
    return LanguageText(m_langText, kMainMenu, entry);
}

void CMainFrame::ApplyMenuTexts()
{
    for (std::size_t i = 0; i < kTopMenuEntries.size(); ++i) {
        const std::u16string text = MenuText(kTopMenuEntries[i]);
        // Empty texts leave the resource's title in place.
        if (QMenu* menu = TopMenu(128, static_cast<int>(i)); menu != nullptr && !text.empty())
            menu->setTitle(ToQ(text));
    }
    for (const MenuTextEntry& e : kMenuItemEntries) {
        const std::u16string text = MenuText(e.entry);
        if (!text.empty())
            SetItemText(e.id, text);
    }
}

void CMainFrame::RefreshRecentFileItems(QMenu* fileMenu)
{
    if (fileMenu == nullptr)
        return;
    const QStringList files = m_recentFiles != nullptr ? m_recentFiles->Files() : QStringList();
    // Example: two listed files show items 1 and 2 as "&1 name" and "&2 name" and hide 3 and 4.
    for (int i = 0; i < RecentFileList::kSize; ++i) {
        QAction* action = Action(cmd::FileMru1 + static_cast<plat::UINT>(i));
        if (i < files.size()) {
            // MenuLiteral keeps ampersands in file names from becoming mnemonics.
            action->setText(QStringLiteral("&%1 %2").arg(i + 1).arg(MenuLiteral(files[i])));
            action->setVisible(true);
        } else if (i == 0) {
            // The placeholder item while the list is empty.
            const std::u16string text = MenuText(9);
            // With no language text the placeholder is the literal "Recent File".
            action->setText(text.empty() ? QStringLiteral("Recent File") : ToQ(text));
            action->setVisible(true);
        } else {
            action->setVisible(false);
        }
    }
}

void CMainFrame::RefreshWindowItems(QMenu* windowMenu)
{
    // The open documents below the window commands, numbered, the active
    // one checked; choosing one activates it.
    for (QAction* item : m_windowItems) {
        windowMenu->removeAction(item);
        delete item;
    }
    m_windowItems.clear();
    const QList<QMdiSubWindow*> windows = m_mdiArea->subWindowList();
    if (windows.isEmpty())
        return;
    // The separator is stored with the items so the next refresh removes it too.
    m_windowItems.push_back(windowMenu->addSeparator());
    int number = 0;
    for (QMdiSubWindow* window : windows) {
        ++number;
        // Only windows 1 to 9 get a mnemonic digit; the tenth reads plain "10".
        const QString mark = number < 10 ? QStringLiteral("&%1").arg(number) : QString::number(number);
        QAction* item = windowMenu->addAction(mark + QLatin1Char(' ') + MenuLiteral(window->windowTitle()));
        item->setCheckable(true);
        item->setChecked(window == m_mdiArea->activeSubWindow());
        // A guarded pointer, so choosing an item whose window has since closed does nothing.
        const QPointer<QMdiSubWindow> target(window);
        connect(item, &QAction::triggered, this, [this, target] {
            if (target != nullptr)
                m_mdiArea->setActiveSubWindow(target);
        });
        m_windowItems.push_back(item);
    }
}

bool CMainFrame::AnyToolBarVisible() const
{
    // The menu item follows the first toolbar made.
    const QToolBar* first = ToolBar(kToolbars.front());
    // isHidden rather than isVisible, so a bar in a frame not yet shown still counts as shown.
    return first != nullptr && !first->isHidden();
}

void CMainFrame::UpdateCommandStates()
{
    // Timer ticks before Create has made the router are ignored.
    if (m_router == nullptr)
        return;
    QList<QAction*> actions;
    // Every action ever made through Action, whether in a menu, on a toolbar or neither.
    for (const auto& [id, action] : m_actions)
        actions.append(action);
    m_router->UpdateActions(actions);
}

void CMainFrame::OnHelp()
{
    const std::string folder = plat::ProgramFolder();
    const QString help = QString::fromStdString(folder) +
                         QString::fromUtf16(IsChineseLanguageCurrent() ? kChineseHelp : kEnglishHelp);
    // A missing file and a failed open both give the same message, naming the full path.
    if (!QFileInfo(help).isFile() || !m_openUrl(QUrl::fromLocalFile(help)))
        plat::MessageBox(FrameworkString(FrameworkText::CannotOpenFile).arg(help).toStdU16String());
}

void CMainFrame::OnPostedMessage(plat::UINT msg, plat::WPARAM wParam, plat::LPARAM)
{
    if (msg == WM_COMM_LINK_STATE) {
        // The link state goes to the machine list; nonzero wParam means linked.
        OnMachineLinkState(g_settings.m_pMachines, wParam != 0);
        return;
    }
    if (msg != WM_COMM_PORT_ERROR)
        return; // no other posted message is the frame's
    // The wait blocks the GUI thread for kPortErrorWait before the panel is told.
    std::this_thread::sleep_for(kPortErrorWait);
    if (m_workPanel != nullptr)
        m_workPanel->OnPortError();
}

bool CMainFrame::PreTranslateFrameKey(const VirtualKey& key)
{
    // Key releases pass through untouched.
    if (!key.down)
        return false;
    if (key.code == vk::F1) {
        OnHelp();
        // F1 is consumed here, so no other handler sees it.
        return true;
    }
    // Return in the position, size or angle edit moves the focus to the active view, which applies
    // the typed value.
    if (key.code == vk::Return && (m_nFocusEditId == 32853 || m_nFocusEditId == 32831 || m_nFocusEditId == 32855)) {
        // The view takes the focus and applies the typed value; the key
        // still goes on to the edit.
        if (QMdiSubWindow* child = m_mdiArea->activeSubWindow(); child != nullptr && child->widget() != nullptr)
            child->widget()->setFocus(Qt::OtherFocusReason);
    }
    // False lets the key go on to its normal target.
    return false;
}

void CMainFrame::RunAccelerator(plat::UINT id)
{
    // Checked first so an accelerator never runs a command that is currently disabled.
    if (m_router->Update(id).m_bEnabled)
        m_router->Execute(id);
}

void CMainFrame::closeEvent(QCloseEvent* event)
{
    // Without a guard the window always closes.
    if (m_closeGuard && !m_closeGuard()) {
        event->ignore();
        emit closeCancelled();
        return;
    }
    event->accept();
    // Recorded before the signal so WasClosed already reports true to its handlers.
    m_closed = true;
    emit closed();
}

void CMainFrame::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    // Pane widths are not recomputed while minimised, so they are unchanged when the frame is
    // restored.
    if (!isMinimized())
        UpdatePaneWidths(width());
    // The panel hears of every resize, minimised or not.
    if (m_workPanel != nullptr)
        m_workPanel->OnFrameResized();
}
