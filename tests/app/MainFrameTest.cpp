// The main frame: its bars, panes and texts in both shipped languages, its
// command and key routing, help, the port-error message, and its end, which
// empties the work and file folders it made.
#include "AppTestSupport.h"
#include "SavedGlobals.h"
#include "app/MainFrame.h"
#include "qtplatform/QtMessagePoster.h"
#include "qtplatform/Resources.h"
#include "machinecomm/Vantrel.h"
#include "settings/SoftwareSettings.h"

#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QComboBox>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <thread>

namespace {

class StubPanel : public WorkPanel, public CommandMap {
public:
    // No widget is needed, because the tests only route commands and port errors through this
    // panel.
    QWidget* PanelWidget() override { return nullptr; }
    void OnPortError() override { m_portErrors.push_back(m_clock.elapsed()); }
    bool OnCommand(plat::UINT id) override { return CommandMap::OnCommand(id); }
    bool OnUpdateCommand(CmdUI& ui) override { return CommandMap::OnUpdateCommand(ui); }
    QElapsedTimer m_clock;
    // The command test also pushes -1 here from its 32907 handler, so this one vector shows both
    // port errors and whether the panel got that command.
    std::vector<qint64> m_portErrors;
};

// A document window's widget: a view that handles commands and looks at keys
// first.
class StubView : public QWidget, public CommandChainSource, public KeyPreTranslator, public CommandMap {
public:
    StubView() { setFocusPolicy(Qt::StrongFocus); }
    void AppendCommandTargets(std::vector<CommandTarget*>& chain) override { chain.push_back(this); }
    // Every key the view is shown is recorded, in order, but only one whose code equals m_claim is
    // reported as handled, and a handled key stops the frame from acting on it.
    bool PreTranslateKey(const VirtualKey& key) override
    {
        m_keys.push_back(key);
        return key.code == m_claim;
    }
    std::vector<VirtualKey> m_keys;
    // m_claim starts at -1, which no key pressed in these tests matches, so every key passes on
    // until a test sets it.
    int m_claim = -1;
};

// Counts the F1 presses that reach the object it filters and always returns false, so the key
// still goes on; the F1 test uses it to show the frame used the key up before the edit saw it.
class KeyCounter : public QObject {
public:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F1)
            ++m_f1;
        return false;
    }
    int m_f1 = 0;
};

class MainFrameTest : public plat::GlobalStateTest {
protected:
    // The frame is made after the scratch program exists, since it reads its language and folders
    // from there; the swapped URL opener records the local path and reports success, so help tests
    // check m_opened instead of launching anything.
    void Make(const std::string& language = plat::kEnglishFile)
    {
        m_program = std::make_unique<plat::ScratchProgram>(language);
        m_frame = std::make_unique<CMainFrame>();
        ASSERT_TRUE(m_frame->Create());
        m_frame->SetUrlOpenerForTesting([this](const QUrl& url) {
            m_opened.push_back(url.toLocalFile());
            return true;
        });
    }
    // Key clicks from QTest reach the focused widget only once the frame is the active window, so
    // the wait is asserted.
    void Show()
    {
        m_frame->showMaximized();
        m_frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_frame.get()));
    }
    // A document window with a stub view, active.
    StubView* AddView()
    {
        auto* view = new StubView;
        QMdiSubWindow* child = m_frame->MdiArea()->addSubWindow(view);
        child->show();
        m_frame->MdiArea()->setActiveSubWindow(child);
        return view;
    }
    // The frame is destroyed before the scratch program, since its end empties the work and file
    // folders under that program's root.
    void TearDown() override
    {
        m_frame.reset();
        m_program.reset();
    }

    // Declared before m_frame, so if TearDown did not reset the frame, the poster would still be
    // destroyed after it.
    QtMessagePoster m_poster;
    plat::ScopedRecordingPrompt m_prompt;
    std::unique_ptr<plat::ScratchProgram> m_program;
    std::unique_ptr<CMainFrame> m_frame;
    std::vector<QString> m_opened;
};

// One language file and the texts its table should give the menus, actions, status pane 2, assist
// combo and path-tool buttons.
struct LanguageCase {
    const char* file;
    const char* file0, *view33, *help31, *new1, *open2, *exit10, *recent9;
    const char* pane2;
    const char* assistOff, *assistOn, *leadLines, *microJoints;
};

// Lets gtest print a failing case by its File menu text instead of the raw struct.
void PrintTo(const LanguageCase& c, std::ostream* os)
{
    *os << c.file0;
}

class MainFrameLanguages : public MainFrameTest, public ::testing::WithParamInterface<LanguageCase> {};

} // namespace

TEST_P(MainFrameLanguages, ShowsMaximisedWithSevenToolbarsFourPanesAndTheTablesTexts)
{
    const LanguageCase& c = GetParam();
    Make(c.file);
    Show();
    EXPECT_TRUE(m_frame->isMaximized());
    EXPECT_EQ(m_frame->windowTitle(), QStringLiteral("Brenvik"));

    // Only bars 130 and 189 dock on the left and cannot move; the rest sit at the top and can
    // move, and every bar carries window id 59392, the id the View, Toolbar command uses below.
    for (int id : CMainFrame::kToolbars) {
        QToolBar* bar = m_frame->ToolBar(id);
        ASSERT_NE(bar, nullptr) << id;
        EXPECT_EQ(bar->property("windowId").toInt(), 59392);
        const bool left = id == 130 || id == 189;
        EXPECT_EQ(m_frame->toolBarArea(bar), left ? Qt::LeftToolBarArea : Qt::TopToolBarArea) << id;
        EXPECT_EQ(bar->isMovable(), !left) << id;
    }
    // The align bar stands below the tools bar; group and place follow the
    // main toolbar in its row, the path-tool bar the property bar in the next.
    EXPECT_GT(m_frame->ToolBar(189)->y(), m_frame->ToolBar(130)->y());
    EXPECT_EQ(m_frame->ToolBar(196)->y(), m_frame->ToolBar(128)->y());
    EXPECT_EQ(m_frame->ToolBar(238)->y(), m_frame->ToolBar(128)->y());
    EXPECT_EQ(m_frame->ToolBar(210)->y(), m_frame->ToolBar(180)->y());
    EXPECT_GT(m_frame->ToolBar(180)->y(), m_frame->ToolBar(128)->y());

    for (int pane = 0; pane < 4; ++pane)
        ASSERT_NE(m_frame->StatusPane(pane), nullptr);
    EXPECT_EQ(m_frame->StatusPane(0)->text(), QStringLiteral(" "));
    EXPECT_EQ(m_frame->StatusPane(2)->text(), QString::fromUtf8(c.pane2));
    // Pane 1 keeps a fixed 250 pixels; only panes 2 and 3 may widen.
    EXPECT_EQ(m_frame->StatusPane(1)->width(), 250);
    // Panes 2 and 3 keep their designed widths or widen for the widest
    // count and mouse point they show.
    EXPECT_GE(m_frame->StatusPane(2)->width(), 250);
    EXPECT_GE(m_frame->StatusPane(3)->width(), 150);
    const QFontMetrics metrics = m_frame->StatusPane(2)->fontMetrics();
    // Seven-digit counts in both places are the widest text pane 2 is checked against, and it must
    // fit without clipping.
    EXPECT_LE(metrics.horizontalAdvance(m_frame->ObjectCountText(9999999, 9999999)), m_frame->StatusPane(2)->width());
    EXPECT_LE(metrics.horizontalAdvance(QStringLiteral("X=-99999.9999, Y=-99999.9999")),
              m_frame->StatusPane(3)->width());
    EXPECT_EQ(m_frame->ProgressBar()->maximum(), 1000);

    const QList<QAction*> menus = m_frame->menuBar()->actions();
    ASSERT_EQ(menus.size(), 3);
    EXPECT_EQ(menus[0]->text(), QString::fromUtf8(c.file0));
    EXPECT_EQ(menus[1]->text(), QString::fromUtf8(c.view33));
    EXPECT_EQ(menus[2]->text(), QString::fromUtf8(c.help31));
    EXPECT_EQ(m_frame->Action(32902)->text(), QString::fromUtf8(c.new1) + QStringLiteral("\tCtrl+N"));
    EXPECT_EQ(m_frame->Action(32901)->text(), QString::fromUtf8(c.open2) + QStringLiteral("\tCtrl+O"));
    EXPECT_EQ(m_frame->Action(57665)->text(), QString::fromUtf8(c.exit10));
    EXPECT_EQ(m_frame->Action(57616)->text(), QString::fromUtf8(c.recent9));

    QComboBox* combo = m_frame->AssistCombo();
    ASSERT_EQ(combo->count(), 2);
    EXPECT_EQ(combo->itemText(0), QString::fromUtf8(c.assistOff));
    EXPECT_EQ(combo->itemText(1), QString::fromUtf8(c.assistOn));
    EXPECT_EQ(combo->currentIndex(), 1); // m_assist_mode's default
    EXPECT_EQ(m_frame->PathToolButton(32875)->text(), QString::fromUtf8(c.leadLines));
    EXPECT_EQ(m_frame->PathToolButton(32915)->text(), QString::fromUtf8(c.microJoints));
    // Both shipped languages use Arial here, unlike the Korean case at the end, which gets Songti.
    EXPECT_EQ(combo->font().family(), QStringLiteral("Arial"));
}

INSTANTIATE_TEST_SUITE_P(
    BothShippedLanguages, MainFrameLanguages,
    ::testing::Values(LanguageCase{plat::kEnglishFile, "File", "View", "Help", "New", "Open...", "Exit",
                                   "Recent File", "Objects in the drawing", "Assist Off", "Assist On", "Lead Lines",
                                   "Micro-joints"},
                      LanguageCase{plat::kChineseFile, "文件", "视图", "帮助", "新建", "打开...", "退出", "最近文件",
                                   "图形数量 个", "辅助关", "辅助开", "引线", "微连接"}),
    [](const ::testing::TestParamInfo<LanguageCase>& info) {
        // The pointer itself is compared, which works because the English case stores
        // plat::kEnglishFile directly; gtest names must be plain identifiers, hence the fixed
        // words.
        return std::string(info.param.file == plat::kEnglishFile ? "English" : "Chinese");
    });

TEST_F(MainFrameTest, EveryToolbarButtonShowsItsPicture)
{
    Make();
    Show();
    int buttons = 0;
    for (int id : CMainFrame::kToolbars) {
        QToolBar* bar = m_frame->ToolBar(id);
        for (QAction* action : bar->actions()) {
            // Actions with command id 0 carry no picture button and are skipped.
            if (CommandIdOf(action) == 0)
                continue;
            auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(action));
            ASSERT_NE(button, nullptr) << id;
            const QImage image = button->grab().toImage();
            // The top-left pixel is taken as the background, and a button counts as drawn when at
            // least 10 of its pixels differ from it.
            const QRgb background = image.pixel(0, 0);
            int drawn = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    drawn += image.pixel(x, y) != background ? 1 : 0;
            EXPECT_GE(drawn, 10) << "toolbar " << id << " button " << CommandIdOf(action);
            ++buttons;
        }
    }
    // 7 + 14 + 7 + 3 + 1 + 8 + 8 picture buttons.
    EXPECT_EQ(buttons, 48);
}

TEST_F(MainFrameTest, StatusPaneZeroShrinksToNothingButNeverBelow)
{
    Make();
    m_frame->show();
    m_frame->resize(1000, 600);
    QCoreApplication::processEvents();
    // What panes 1 to 3 and 20 pixels of borders leave of 1000.
    const int others = m_frame->StatusPane(1)->width() + m_frame->StatusPane(2)->width() +
                       m_frame->StatusPane(3)->width();
    // Pane 0's minimum takes what is left: with panes of 250, 250 and 150 it would be 1000 - 20 -
    // 650 = 330.
    EXPECT_EQ(m_frame->StatusPane(0)->minimumWidth(), 1000 - 20 - others);
    m_frame->resize(500, 600);
    QCoreApplication::processEvents();
    // At 500 the remainder would be 500 - 20 - 650 = -170, and the minimum stops at 0 instead.
    EXPECT_EQ(m_frame->StatusPane(0)->minimumWidth(), 0);
}

TEST_F(MainFrameTest, CommandsReachTheWorkPanelFirstAndUnhandledIdsAreDisabled)
{
    Make();
    StubPanel panel;
    // The panel also binds 32907, pushing -1, so a single entry in m_portErrors with the view's
    // count still 0 shows the panel is asked before the view.
    panel.On(32907, [&] { panel.m_portErrors.push_back(-1); });
    m_frame->SetWorkPanel(&panel);
    // Cascade (57650) has nothing to act on until a document window exists, so it is disabled
    // before AddView and enabled after.
    EXPECT_FALSE(m_frame->Router().Update(57650).m_bEnabled); // cascade: no window yet
    StubView* view = AddView();
    EXPECT_TRUE(m_frame->Router().Update(57650).m_bEnabled);
    int viewUndos = 0;
    int viewCopies = 0;
    view->On(32907, [&] { ++viewUndos; });
    view->On(32905, [&] { ++viewCopies; });

    EXPECT_TRUE(m_frame->Router().Execute(32907));
    EXPECT_EQ(panel.m_portErrors.size(), 1u);
    EXPECT_EQ(viewUndos, 0);
    // The panel does not bind 32905, so the command falls through to the active view.
    EXPECT_TRUE(m_frame->Router().Execute(32905));
    EXPECT_EQ(viewCopies, 1);

    // UpdateCommandStates copies the router's answers onto the actions: 57607 and 57609 have no
    // handler and end disabled, while 1000, 1001 and 32916 come out enabled with no handler bound
    // by the test.
    m_frame->UpdateCommandStates();
    EXPECT_FALSE(m_frame->Action(57607)->isEnabled()); // print: nobody's
    EXPECT_FALSE(m_frame->Router().Update(57609).m_bEnabled);
    EXPECT_TRUE(m_frame->Router().Update(1000).m_bEnabled);
    EXPECT_TRUE(m_frame->Router().Update(1001).m_bEnabled);
    EXPECT_TRUE(m_frame->Action(32916)->isEnabled());

    // View, Toolbar hides and shows all seven bars at once.
    EXPECT_TRUE(m_frame->Router().Execute(59392));
    for (int id : CMainFrame::kToolbars)
        EXPECT_TRUE(m_frame->ToolBar(id)->isHidden()) << id;
    // With the bars hidden, the Toolbar command reports an unchecked state.
    EXPECT_EQ(m_frame->Router().Update(59392).m_nCheck, 0);
    m_frame->Router().Execute(59392);
    for (int id : CMainFrame::kToolbars)
        EXPECT_FALSE(m_frame->ToolBar(id)->isHidden()) << id;
    // The frame holds only a pointer to this local panel, so it is detached before the panel goes
    // out of scope.
    m_frame->SetWorkPanel(nullptr);
}

TEST_F(MainFrameTest, KeysGoToTheViewThenTheFrameThenTheAccelerators)
{
    Make();
    Show();
    StubView* view = AddView();
    int undos = 0;
    view->On(32907, [&] { ++undos; });
    view->setFocus();

    // Ctrl+Z and Alt+Backspace both map to 32907; Ctrl+Shift+Z is not bound, so the count stays at
    // 2.
    QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(undos, 1);
    QTest::keyClick(view, Qt::Key_Backspace, Qt::AltModifier);
    EXPECT_EQ(undos, 2);
    QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier); // not an accelerator
    EXPECT_EQ(undos, 2);
    // The view saw the keys first, as virtual keys: Ctrl, then Z with Ctrl.
    ASSERT_GE(view->m_keys.size(), 2u);
    EXPECT_EQ(view->m_keys[0].code, 0x11);
    EXPECT_EQ(view->m_keys[1].code, 'Z');
    EXPECT_TRUE(view->m_keys[1].ctrl);
    EXPECT_TRUE(view->m_keys[1].down);

    // A key the view claims goes no further: one press, one action.
    view->m_claim = 'Z';
    // The view now claims Z, so the press stops there and the accelerator never runs.
    QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(undos, 2);

    // F1 opens help and is used up: the edit never sees it.
    QLineEdit* edit = m_frame->PropertyEdit(32853);
    KeyCounter editKeys;
    edit->installEventFilter(&editKeys);
    edit->setFocus();
    const std::size_t shown = m_prompt.m_prompt.m_shown.size();
    QTest::keyClick(edit, Qt::Key_F1);
    EXPECT_EQ(m_opened.size(), 0u); // the help file is missing here: named
    // With no help file the frame shows one prompt naming it instead of opening anything.
    EXPECT_EQ(m_prompt.m_prompt.m_shown.size(), shown + 1);
    m_program->Write("Help_EN.chm", "help");
    QTest::keyClick(edit, Qt::Key_F1);
    ASSERT_EQ(m_opened.size(), 1u);
    // Neither F1 press reached the edit's filter, so the frame used up the key both times.
    EXPECT_EQ(editKeys.m_f1, 0);
    edit->removeEventFilter(&editKeys);

    // Enter in a property edit gives the view the focus; the key still
    // reaches the edit.
    m_frame->m_nFocusEditId = 32853;
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_TRUE(view->hasFocus());
}

TEST_F(MainFrameTest, AModalDialogKeepsItsKeys)
{
    Make();
    Show();
    m_program->Write("Help_EN.chm", "help");
    StubView* view = AddView();
    int undos = 0;
    view->On(32907, [&] { ++undos; });

    QDialog dialog(m_frame.get());
    auto* edit = new QLineEdit(&dialog);
    dialog.setModal(true);
    dialog.show();
    edit->setFocus();
    QTest::keyClicks(edit, QStringLiteral("ab"));
    // Ctrl+Z here is the line edit's own undo, not command 32907; neither it nor F1 may leave the
    // modal dialog.
    QTest::keyClick(edit, Qt::Key_Z, Qt::ControlModifier); // the edit's own undo
    QTest::keyClick(edit, Qt::Key_F1);
    EXPECT_EQ(undos, 0);
    EXPECT_TRUE(m_opened.empty());
    // The edit's undo must have run, so its text no longer reads "ab".
    EXPECT_NE(edit->text(), QStringLiteral("ab"));
}

TEST_F(MainFrameTest, HelpFileFollowsTheLanguagePointerAndAMissingOneIsNamed)
{
    // Both help files exist, so each call opens one: the Chinese program gives Help_CN, pointing
    // the Language file at English gives Help_EN without remaking the frame, and removing that
    // file gives Help_CN again.
    Make(plat::kChineseFile);
    m_program->Write("Help_CN.chm", "help");
    m_program->Write("Help_EN.chm", "help");
    m_frame->OnHelp();
    m_program->Write("Language/Language", std::string(plat::kEnglishFile) + "\r\n");
    m_frame->OnHelp();
    std::filesystem::remove(m_program->Root() + "Language/Language");
    m_frame->OnHelp();
    ASSERT_EQ(m_opened.size(), 3u);
    const QString root = QString::fromStdString(m_program->Root());
    EXPECT_EQ(m_opened[0], root + QStringLiteral("Help_CN.chm"));
    EXPECT_EQ(m_opened[1], root + QStringLiteral("Help_EN.chm"));
    EXPECT_EQ(m_opened[2], root + QStringLiteral("Help_CN.chm"));

    std::filesystem::remove(m_program->Root() + "Help_CN.chm");
    const std::size_t before = m_prompt.m_prompt.m_shown.size();
    m_frame->OnHelp();
    // A missing help file gives exactly one prompt, and its text holds the file's full path.
    ASSERT_EQ(m_prompt.m_prompt.m_shown.size(), before + 1);
    EXPECT_NE(m_prompt.m_prompt.m_shown.back().text.find((root + QStringLiteral("Help_CN.chm")).toStdU16String()),
              std::u16string::npos);
}

TEST_F(MainFrameTest, PortErrorFromAWorkerReachesTheWorkPanelAfter20ms)
{
    // The poster is installed before the frame is made and removed once the frame is gone.
    plat::SetMessagePoster(&m_poster);
    Make();
    StubPanel panel;
    m_frame->SetWorkPanel(&panel);
    EXPECT_EQ(plat::MainWindow(), m_frame->Handle());

    std::thread worker([] {
        // WM_USER + 111 posts successfully but is no message of the frame's, so it must not raise
        // a second port error.
        EXPECT_TRUE(plat::PostMessage(plat::MainWindow(), plat::WM_USER + 111, 0, 0)); // not the frame's
        EXPECT_TRUE(plat::PostMessage(plat::MainWindow(), WM_COMM_PORT_ERROR, 0, 0));
    });
    worker.join();
    // The clock starts after the join, when both messages are already posted, so a reading of at
    // least 20 shows delivery waits that long after posting.
    panel.m_clock.start();
    ASSERT_TRUE(plat::WaitFor([&] { return !panel.m_portErrors.empty(); }));
    // One more round of events after the first delivery gives a second call the chance to arrive,
    // which the size check then rules out.
    QCoreApplication::processEvents();
    ASSERT_EQ(panel.m_portErrors.size(), 1u);
    EXPECT_GE(panel.m_portErrors[0], 20);

    const plat::HWND handle = m_frame->Handle();
    // Once the frame is destroyed the main window is 0, and posting to its old handle fails.
    m_frame.reset();
    EXPECT_EQ(plat::MainWindow(), 0u);
    EXPECT_FALSE(plat::PostMessage(handle, WM_COMM_PORT_ERROR, 0, 0));
    plat::SetMessagePoster(nullptr);
}

TEST_F(MainFrameTest, EndEmptiesTheWorkAndFileFoldersAndFreesTheLists)
{
    Make();
    const std::string root = m_program->Root();
    EXPECT_EQ(m_frame->WorkFolder(), root + "work/");
    EXPECT_EQ(m_frame->FileFolder(), root + "file/");
    EXPECT_NE(g_settings.m_pLayers, nullptr);
    EXPECT_NE(g_settings.m_pMachines, nullptr);
    // Files at the top and in a subfolder of the work folder, and one in the file folder, all to
    // be removed at the end.
    m_program->Write("work/default.ai", "hand-over never imported");
    std::filesystem::create_directories(root + "work/sub");
    m_program->Write("work/sub/0.bmp", "image");
    m_program->Write("file/job.out", "job");

    m_frame.reset();
    EXPECT_FALSE(m_program->Exists("work/default.ai"));
    EXPECT_FALSE(m_program->Exists("work/sub/0.bmp"));
    EXPECT_FALSE(m_program->Exists("file/job.out"));
    // Emptying removes files but keeps subfolders, and the parameter file outside these folders
    // stays.
    EXPECT_TRUE(m_program->Exists("work/sub"));
    EXPECT_TRUE(m_program->Exists("MacInfo.par")); // the parameter folder is left alone
    // Its end also frees the layer and machine lists and unregisters the language table.
    EXPECT_EQ(g_settings.m_pLayers, nullptr);
    EXPECT_EQ(g_settings.m_pMachines, nullptr);
    EXPECT_TRUE(RegisteredLanguageTable().empty());
}

TEST_F(MainFrameTest, WorkFolderThatCannotBeMadeIsNeitherUsedNorEmptied)
{
    // workPath.txt points beneath a plain file, so the folders cannot be made; Create still
    // succeeds, both folder paths stay empty, and the end deletes nothing.
    m_program = std::make_unique<plat::ScratchProgram>();
    // A file stands where the folders' parent should be.
    m_program->Write("blocked", "a file");
    m_program->Write("workPath.txt", m_program->Root() + "blocked/work/\r\n");
    m_frame = std::make_unique<CMainFrame>();
    EXPECT_TRUE(m_frame->Create());
    EXPECT_TRUE(m_frame->WorkFolder().empty());
    EXPECT_TRUE(m_frame->FileFolder().empty());
    m_frame.reset();
    EXPECT_TRUE(m_program->Exists("blocked"));
}

TEST_F(MainFrameTest, KoreanPathToolControlsUseSongtiAndAMarkerlessTableIsReadFromItsStart)
{
    // An empty language name makes the program with no language file of its own, so the test
    // writes the Language folder itself.
    m_program = std::make_unique<plat::ScratchProgram>("");
    // The hex-coded name of the Korean language; its one string is "A".
    const std::string korean = "d55cad6dc758.txt";
    m_program->Write("Language/" + korean, "0041\r\n");
    m_program->Write("Language/Language", korean + "\r\n");
    m_frame = std::make_unique<CMainFrame>();
    ASSERT_TRUE(m_frame->Create());
    // The Korean language gives Songti to the assist combo and the path-tool buttons.
    EXPECT_EQ(m_frame->AssistCombo()->font().family(), QStringLiteral("宋体"));
    EXPECT_EQ(m_frame->PathToolButton(32915)->font().family(), QStringLiteral("宋体"));
    // The property edits keep the label font.
    EXPECT_EQ(m_frame->PropertyEdit(32831, true)->font().family(), QStringLiteral("Arial"));
    // Without its markers the table is read from its start; texts beyond
    // its end keep the built-in ones.
    EXPECT_EQ(m_frame->windowTitle(), QStringLiteral("A"));
    const QList<QAction*> menus = m_frame->menuBar()->actions();
    ASSERT_EQ(menus.size(), 3);
    // The table's one string fills the title and the first menu; later texts keep the built-in
    // ones, with their & mnemonics.
    EXPECT_EQ(menus[0]->text(), QStringLiteral("A"));
    EXPECT_EQ(menus[1]->text(), QStringLiteral("&View"));
    EXPECT_EQ(m_frame->Action(32901)->text(), QStringLiteral("&Open...\tCtrl+O"));
}
