/*
 * Holds the application object, which the constructor registers in `g_app` and binds to the main
 * menu's commands. `Run` drives start-up and shutdown in a fixed order: `InitInstance` takes the
 * single-instance lock, builds the recent-file list and main frame, shows the frame and opens the
 * command-line file or a new document. Then the event loop runs, cancelled work is joined, the
 * frame is dropped, the lock is released and, when a restart was asked for, the program is
 * launched again. Ending the session is coordinated by three flags: `m_endRequested`,
 * `m_askingBeforeEnd` and `m_endForced`. `RequestEndOfSession`, the frame's close guard
 * `ConfirmClose` and the event filter share them, so pending questions are cancelled instead of
 * keeping the program up.
 */
#include "OrvelApp.h"

#include "AboutDlg.h"
#include "DocumentManager.h"
#include "FileNames.h"
#include "qtplatform/FrameworkText.h"
#include "qtplatform/LongWork.h"
#include "MainFrame.h"
#include "MyFileDialog.h"
#include "RecentFileList.h"
#include "qtplatform/Resources.h"
#include "platform/Folders.h"
#include "platform/Prompt.h"
#include "settings/LanguageTable.h"
#include "settings/ReadParamFile.h"
#include "settings/SoftwareSettings.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QPageSetupDialog>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>

#include <atomic>

namespace {

// Set by each constructor and cleared by the destructor only while it still names that object, so
// destroying an older instance does not undo a newer one's registration.
std::atomic<COrvelApp*> g_app{nullptr};

// File, Open in the main menu's section.
constexpr int kOpenMenuEntry = 2;

// The open dialog's filter as designed: description | patterns pairs.
constexpr const char* kOpenFilter =
    "All Files(*.*)|*.ai;*.plt;*.hpgl;*.hpg;*.dxf;*.dst;*.dsb;*.bmp;*.jpg;*.png;*.gif;*.wcvr|AI-Adobe Illustrator|*.ai|"
    "PLT-HPGL Plotter File|*.plt;*.hpgl;*.hpg|DXF-AutoCAD|*.dxf|DST-Brede Files|*.dst|DSB-Brede Files|*.dsb|"
    "BMP-Windows Bitmap|*.bmp|JPG-JPEG Bitmaps|*.jpg|PNG-Portable Network Graphics|*.png|"
    "GIF-CompuServe Bitmap|*.gif|WCVR-WCVR File|*.wcvr|";

// Extensions opened as documents; any other is ignored.
const QStringList kOpenExtensions = {QStringLiteral("dxf"), QStringLiteral("ai"),   QStringLiteral("plt"),
                                     QStringLiteral("hpgl"), QStringLiteral("hpg"), QStringLiteral("dst"),
                                     QStringLiteral("dsb"), QStringLiteral("wcvr"), QStringLiteral("out"),
                                     QStringLiteral("bmp"), QStringLiteral("jpg"),  QStringLiteral("png"),
                                     QStringLiteral("gif")};

// Shows the text in an error box with only an OK button; used for failures the operator must hear
// about, not for cancellations.
void Report(const QString& text)
{
    plat::MessageBox(text.toStdU16String(), std::u16string(), plat::MB_OK | plat::MB_ICONERROR);
}

} // namespace

// Turns the pairs of `kOpenFilter` into Qt name filters of the form "Description (pattern
// pattern)". For example, "DXF-AutoCAD|*.dxf" becomes "DXF-AutoCAD (*.[dD][xX][fF])". The trailing
// '|' leaves an empty last part, which the loop's `i + 1 < size` test never reaches.
QStringList COrvelApp::OpenDialogFilters()
{
    // A pattern matches either case: extensions written in capitals are
    // accepted, as the comparison of the extension is.
    auto anyCase = [](const QString& pattern) {
        QString out;
        // Only letters are widened into a two-case class; '*' and '.' pass through unchanged, so
        // "*.Ai" becomes "*.[aA][iI]".
        for (const QChar c : pattern) {
            if (c.isLetter())
                out += QStringLiteral("[%1%2]").arg(c.toLower()).arg(c.toUpper());
            else
                out += c;
        }
        return out;
    };
    QStringList filters;
    const QStringList parts = QString::fromLatin1(kOpenFilter).split(QLatin1Char('|'));
    // Steps over description and pattern pairs; an unpaired last part is ignored.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        // An empty description ends the list even if more parts follow.
        if (parts[i].isEmpty())
            break;
        QStringList patterns;
        // `SkipEmptyParts` drops the empty pieces left by a doubled or trailing ';'.
        for (const QString& p : parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts))
            patterns.append(anyCase(p));
        filters.append(parts[i] + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QStringLiteral(")"));
    }
    return filters;
}

// Converts each Qt argument to bytes with `FileNameBytes`, then delegates to the byte-vector
// constructor.
COrvelApp::COrvelApp(const QStringList& arguments, Launcher launcher)
    : COrvelApp(
          [&arguments] {
              std::vector<std::string> bytes;
              for (const QString& a : arguments)
                  bytes.push_back(FileNameBytes(a));
              return bytes;
          }(),
          std::move(launcher))
{
}

// With no launcher given, a restart starts the program detached with no arguments. File New and
// Window New both make a new document, and Exit goes through the main window's close, so its close
// guard still asks about unsaved work.
COrvelApp::COrvelApp(std::vector<std::string> arguments, Launcher launcher)
    : m_arguments(std::move(arguments)), m_launcher(std::move(launcher))
{
    if (!m_launcher)
        m_launcher = [](const QString& program) { return QProcess::startDetached(program, QStringList()); };
    // A later construction replaces the registered instance.
    g_app.store(this);

    On(cmd::FileNew, [this] { NewDocument(); });
    On(cmd::WindowNew, [this] { NewDocument(); });
    On(cmd::FileOpen, [this] { OnFileOpen(); });
    On(cmd::FilePrintSetup, [this] { OnPrintSetup(); });
    On(cmd::AppAbout, [this] { OnAppAbout(); });
    On(cmd::AppExit, [this] { CloseMainWindow(); });
    // Binds the four recent-file entries. An entry is enabled only when the list holds a path at
    // its index; with two paths, `FileMru3` (index 2) is disabled.
    OnRange(
        cmd::FileMru1, cmd::FileMru4, [this](plat::UINT id) { OnOpenRecentFile(id); },
        [this](CmdUI& ui) {
            const int index = static_cast<int>(ui.m_nID - cmd::FileMru1);
            ui.Enable(m_recentFiles != nullptr && index < static_cast<int>(m_recentFiles->Paths().size()));
        });
}

COrvelApp::~COrvelApp()
{
    // The filter is installed only by `RequestEndOfSession`, so it is removed only when that
    // happened.
    if (m_filterInstalled && QCoreApplication::instance() != nullptr)
        QCoreApplication::instance()->removeEventFilter(this);
    // The frame is destroyed before `g_app` is cleared, so `Instance()` still returns this object
    // during the frame's teardown.
    m_mainFrame.reset();
    COrvelApp* self = this;
    g_app.compare_exchange_strong(self, nullptr);
}

COrvelApp* COrvelApp::Instance()
{
    return g_app.load();
}

// Gives "<runtime folder>/<application name>.lock", or an empty string when Qt reports no runtime
// location.
QString COrvelApp::LockFilePath()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        return QString();
    return folder + QLatin1Char('/') + QCoreApplication::applicationName() + QStringLiteral(".lock");
}

// Copies `argv` into strings, stopping at `argc` or at the first null pointer, whichever comes
// first.
std::vector<std::string> COrvelApp::Arguments(int argc, char** argv)
{
    std::vector<std::string> arguments;
    for (int i = 0; i < argc && argv[i] != nullptr; ++i)
        arguments.emplace_back(argv[i]);
    return arguments;
}

// Skips the program name and returns the first non-empty argument that does not start with '-'.
// For {"prog", "-x", "a.dxf", "b.dxf"} it returns "a.dxf"; with no such argument it returns an
// empty string.
std::string COrvelApp::CommandLineFile(const std::vector<std::string>& arguments)
{
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        if (!arguments[i].empty() && arguments[i].front() != '-')
            return arguments[i];
    }
    return std::string();
}

// True only with the lock held in `m_lock`. A running instance gives false with exit status 0 and
// no message. Any other lock error, or no lock path at all, reports `CannotLock` and gives exit
// status 1.
bool COrvelApp::TakeInstanceLock()
{
    const QString path = LockFilePath();
    if (!path.isEmpty()) {
        m_lock = std::make_unique<QLockFile>(path);
        // A lock is never taken for stale by its age, only when its holder
        // has ended.
        m_lock->setStaleLockTime(0);
        // A zero timeout tries once and does not wait for the holder.
        if (m_lock->tryLock(0))
            return true;
        if (m_lock->error() == QLockFile::LockFailedError) {
            // Another instance runs: end at once, silently.
            m_lock.reset();
            m_exitStatus = 0;
            return false;
        }
        // Errors other than a held lock, such as no permission, drop the lock object and fall
        // through to the report.
        m_lock.reset();
    }
    // Two instances would empty each other's work folder: do not run.
    Report(FrameworkString(FrameworkText::CannotLock).arg(path));
    m_exitStatus = 1;
    return false;
}

// Returns false with `m_exitStatus` set whenever start-up cannot go on; `Run` then returns that
// status without entering the event loop.
bool COrvelApp::InitInstance()
{
    m_exitStatus = 0;
    if (!TakeInstanceLock())
        return false;

    m_recentFiles = std::make_unique<RecentFileList>(QCoreApplication::applicationName());

    m_mainFrame = std::make_unique<CMainFrame>();
    CMainFrame* frame = m_mainFrame.get();
    frame->SetAppTarget(this);
    frame->SetRecentFileList(m_recentFiles.get());
    frame->SetCloseGuard([this] { return ConfirmClose(); });
    // The frame's final close ends the event loop; a cancelled close clears `m_restart`, so a
    // restart the operator refused does not relaunch when the program later quits.
    connect(frame, &CMainFrame::closed, this, [] { QCoreApplication::quit(); });
    connect(frame, &CMainFrame::closeCancelled, this, [this] { m_restart = false; });
    if (!frame->Create()) {
        m_exitStatus = 1;
        return false;
    }
    // When a maker is set, the work panel is built only after `Create` succeeded, on the created
    // frame.
    if (m_makeWorkPanel)
        frame->SetWorkPanel(m_makeWorkPanel(*frame));

    // Shown first: the drawing named on the command line is read with the
    // frame's progress control and Cancel in view.
    frame->showMaximized();
    // A command-line file that cannot be opened ends start-up with status 1.
    if (!ProcessCommandLine()) {
        m_exitStatus = 1;
        return false;
    }
    return true;
}

// Without a file argument it opens a new document; with one, it opens that file, and false means
// start-up fails.
bool COrvelApp::ProcessCommandLine()
{
    // A session ended during start-up opens nothing more.
    if (m_endRequested)
        return true;
    const std::string file = CommandLineFile(m_arguments);
    if (file.empty()) {
        NewDocument();
        return true;
    }
    // A named file with no document manager is reported here, because `OpenFile` reports nothing
    // in that case.
    if (m_docManager == nullptr) {
        Report(FrameworkString(FrameworkText::CannotOpenFile).arg(FileNameText(file)));
        return false;
    }
    // Named, never silent: the program ends next. A question cancelled by
    // the end of the session is no failure.
    return OpenFile(file) == ImportFailure::None || m_endRequested;
}

// Returns `None` on success and `Damaged` when there is no manager or the manager fails without
// giving a reason. Any other reason is reported before it is returned, except `Cancelled` and
// `OutOfReach`, and nothing is reported once the session is ending.
ImportFailure COrvelApp::OpenFile(const std::string& path)
{
    if (m_docManager == nullptr)
        return ImportFailure::Damaged;
    if (m_docManager->OpenDocumentFile(path))
        return ImportFailure::None;
    const ImportFailure why = m_docManager->LastOpenFailure();
    if (why == ImportFailure::None)
        return ImportFailure::Damaged;
    if (!m_endRequested && why != ImportFailure::Cancelled && why != ImportFailure::OutOfReach)
        Report(OpenFailureText(FileNameText(path), why));
    return why;
}

int COrvelApp::Run()
{
    // Quitting on the last window is turned off for the run, so only the frame's `closed` signal
    // ends the loop; the caller's setting is restored before returning.
    const bool quitOnLastClose = QGuiApplication::quitOnLastWindowClosed();
    QGuiApplication::setQuitOnLastWindowClosed(false);
    int status = 0;
    if (InitInstance()) {
        // `RequestEndOfSession` does not queue a close outside the loop, so an end requested
        // during start-up closes the frame here.
        if (m_endRequested)
            m_mainFrame->close();
        // A frame already closed here skips the loop; if the close guard refused, the frame stays
        // open and the loop runs.
        if (!m_mainFrame->WasClosed()) {
            m_inEventLoop = true;
            status = QCoreApplication::exec();
            m_inEventLoop = false;
        }
    } else {
        status = m_exitStatus;
    }
    // Read before the frame is destroyed, because the restart below depends on it.
    const bool closed = m_mainFrame != nullptr && m_mainFrame->WasClosed();
    // Cancelled work may still be ending on its threads.
    LongWork::JoinCancelled();
    m_mainFrame.reset();
    // Released before launching, so the new instance's immediate `tryLock` succeeds.
    if (m_lock != nullptr)
        m_lock->unlock();
    // Only now may the new instance start: it takes the lock at once.
    if (m_restart && closed)
        m_launcher(QCoreApplication::applicationFilePath());
    // Cleared so that a later `Run` does not relaunch again.
    m_restart = false;
    QGuiApplication::setQuitOnLastWindowClosed(quitOnLastClose);
    return status;
}

// The close is queued so the calling handler returns first. The relaunch happens in `Run` after
// the loop, and only if the window really closed.
void COrvelApp::RestartApplication()
{
    m_restart = true;
    if (m_mainFrame != nullptr)
        QMetaObject::invokeMethod(m_mainFrame.get(), &QWidget::close, Qt::QueuedConnection);
}

// Closes at once; the frame's close guard may still refuse.
void COrvelApp::CloseMainWindow()
{
    if (m_mainFrame != nullptr)
        m_mainFrame->close();
}

namespace {

// A dialog is rejected so its `exec` returns `Rejected`; any other modal window is simply closed.
void CancelModal(QWidget* window)
{
    if (auto* dialog = qobject_cast<QDialog*>(window))
        dialog->reject();
    else
        window->close();
}

} // namespace

// Marks the session as ending, and cancels the questions on screen now and those shown later
// through the event filter. If it arrives while `ConfirmClose` is asking about saving,
// `m_endForced` makes that close go ahead whatever the answer.
void COrvelApp::RequestEndOfSession()
{
    if (m_askingBeforeEnd)
        m_endForced = true;
    m_endRequested = true;
    // Questions asked after this one (the next import option, a failure
    // report) would otherwise keep the program up with nobody to answer.
    if (!m_filterInstalled && QCoreApplication::instance() != nullptr) {
        // Installed once and kept until the destructor.
        QCoreApplication::instance()->installEventFilter(this);
        m_filterInstalled = true;
    }
    // Cancels modal windows that are visible now.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->isVisible() && w->isModal())
            CancelModal(w);
    }
    // Outside the main loop (during start-up) Run closes the window once
    // start-up is done.
    if (m_inEventLoop) {
        // Queued so the current handler, such as a cancelled dialog's `exec`, unwinds before the
        // frame closes.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (m_mainFrame != nullptr && !m_mainFrame->WasClosed())
                    m_mainFrame->close();
            },
            Qt::QueuedConnection);
    }
}

// The frame's close guard. Outside a session end it is simply the result of saving all modified
// documents. During an end, a refusal clears `m_endRequested`, so the program keeps running,
// unless the end was forced while the question was open.
bool COrvelApp::ConfirmClose()
{
    if (m_docManager == nullptr)
        return true;
    if (!m_endRequested)
        return m_docManager->SaveAllModified();
    m_askingBeforeEnd = true;
    const bool saved = m_docManager->SaveAllModified();
    m_askingBeforeEnd = false;
    if (saved || m_endForced)
        return true;
    // The operator chose to keep working.
    m_endRequested = false;
    return false;
}

bool COrvelApp::eventFilter(QObject* watched, QEvent* event)
{
    // Acts only on `Show` events after an end was requested. While the save question is open it
    // acts only if the end was forced, so the operator can still answer that question.
    if (event->type() == QEvent::Show && m_endRequested && (!m_askingBeforeEnd || m_endForced)) {
        auto* window = qobject_cast<QWidget*>(watched);
        // Cancelled from within its own loop: a dialog's exec starts that
        // loop only after the show.
        if (window != nullptr && window->isWindow() && window->isModal())
            QMetaObject::invokeMethod(window, [window] { CancelModal(window); }, Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, event);
}

// Does nothing when there is no document manager.
void COrvelApp::NewDocument()
{
    if (m_docManager != nullptr)
        m_docManager->NewDocument();
}

// Reads the settings, shows the open dialog with its preview check, and writes back the chosen
// folder and preview state. It then opens the file only if its extension is one of
// `kOpenExtensions`.
void COrvelApp::OnFileOpen()
{
    const CReadParamFile files;
    files.ReadSoftwareParam(g_settings);

    const QString checkText =
        m_mainFrame != nullptr
            ? QString::fromStdU16String(LanguageText(m_mainFrame->m_langText, u"phase1:main-tool", CMyFileDialog::kPreviewEntry))
            : QString();
    CMyFileDialog dialog(m_mainFrame.get(), OpenDialogFilters(), QString::fromStdString(g_settings.open_file_dir),
                         checkText, g_settings.m_file_view != 0);
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    // Titled as File, Open reads.
    CMainFrame::TitleAsMenuEntry(dialog, kOpenMenuEntry);
    dialog.SetAcceptedExtensions(kOpenExtensions);
    // Cancelling, or selecting nothing, leaves the stored settings as they were.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;

    const QString chosen = dialog.selectedFiles().front();
    g_settings.m_file_view = dialog.PreviewOn() ? 1 : 0;
    g_settings.open_file_dir = plat::FolderOf(FileNameBytes(chosen));
    files.WriteSoftwareParam(g_settings);

    // Compared in lower case after the last dot: "part.DXF" gives "dxf" and is opened, while
    // "a.tar.gz" gives "gz" and is ignored.
    const QString extension = QFileInfo(chosen).suffix().toLower();
    std::string path;
    if (kOpenExtensions.contains(extension) && ChosenFileName(chosen, path))
        OpenFile(path);
}

// The index is the entry's offset from `FileMru1`; `FileMru3` gives 2.
void COrvelApp::OnOpenRecentFile(plat::UINT id)
{
    const int index = static_cast<int>(id - cmd::FileMru1);
    if (m_recentFiles == nullptr || m_docManager == nullptr ||
        index >= static_cast<int>(m_recentFiles->Paths().size()))
        return;
    // A file that no longer opens leaves the list; a question the operator
    // cancelled leaves it as it was.
    const ImportFailure why = OpenFile(m_recentFiles->Paths()[static_cast<std::size_t>(index)]);
    if (why != ImportFailure::None && why != ImportFailure::Cancelled)
        m_recentFiles->Remove(index);
}

// The printer is made on the first use and kept, so later page setups start from the previous
// choice.
void COrvelApp::OnPrintSetup()
{
    if (m_printer == nullptr)
        m_printer = std::make_unique<QPrinter>();
    QPageSetupDialog dialog(m_printer.get(), m_mainFrame.get());
    dialog.exec();
}

void COrvelApp::OnAppAbout()
{
    CAboutDlg dialog(m_mainFrame.get());
    dialog.DoModal();
}
