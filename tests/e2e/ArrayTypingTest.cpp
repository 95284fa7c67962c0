// The array page as the operator types into it, in the real program: a
// spacing typed key by key until its copies would leave the world is
// refused at the end of the typing, naming the field, and leaves the
// drawing, its size field and the saved work file as they were before the
// typing began.
#include "E2eCanvas.h"
#include "E2eJob.h"
#include "ui/MyTabCtrl.h"
#include "ui/WorkDlgBar.h"
#include "ui/WorkPageSet.h"

#include <filesystem>

namespace {

std::string FileBytes(const std::string& path)
{
    std::string bytes;
    EXPECT_TRUE(plat::ReadWholeFile(path, bytes)) << path;
    return bytes;
}

// Types the keys into the edit, then Enter.
void TypeAndEnter(QLineEdit* edit, const QString& keys)
{
    edit->setFocus(Qt::TabFocusReason);
    edit->selectAll();
    for (QChar key : keys) {
        QTest::keyClicks(edit, QString(key));
        QCoreApplication::processEvents();
    }
    QTest::keyClick(edit, Qt::Key_Return);
    QCoreApplication::processEvents();
}

} // namespace

// A 10 mm square (400 x 400 plotter units at 40 a millimetre) in 13
// columns: a spacing of g mm sets the last copy 12 x (g + 10) mm to the
// right, beyond the world's 100 km from g = 8,333,324 on.
TEST(ArrayTyping, ASpacingBeyondTheWorldIsRefusedAndTheDrawingAndWorkFileStayAsBefore)
{
    plat::E2eProgram program;
    plat::E2eJobStage stage;
    program.m_program.Write("square.plt", "IN;PU0,0;PD400,0,400,400,0,400,0,0;PU;");
    const std::string first = program.m_program.Root() + "JOB1.out";
    const std::string again = program.m_program.Root() + "again/JOB1.out";
    std::filesystem::create_directories(program.m_program.Root() + "again");
    std::vector<plat::RecordingPrompt::Shown>& shown = program.m_prompt.m_prompt.m_shown;
    const QString square = QString::fromStdString(program.m_program.Root() + "square.plt");
    const int status = program.Run({QStringLiteral("brenvik"), square}, [&](COrvelApp& app) {
        plat::E2eCanvas canvas(app);
        ASSERT_TRUE(canvas.Ok());
        CMainFrame& frame = *app.MainFrame();
        frame.Router().Execute(cmd::EditSelectAll);
        auto* panel = dynamic_cast<CWorkDlgBar*>(frame.PanelPages());
        ASSERT_NE(panel, nullptr);
        CWorkPageSet& page = panel->PageSet();
        panel->TabCtrl()->setCurrentWidget(&page);
        QCoreApplication::processEvents();
        QLineEdit* width = frame.PropertyEdit(32831, false);
        ASSERT_EQ(width->text(), QStringLiteral("10.000 mm"));

        TypeAndEnter(page.Edit(CWorkPageSet::IDC_VIRT_COLS), QStringLiteral("13"));
        ASSERT_NE(canvas.Ctx().m_pCurrent->m_pFirst->m_pArray, nullptr);
        // The size field follows the selection on the view's tick.
        const QString size = QStringLiteral("130.000 mm");
        EXPECT_TRUE(plat::WaitFor([&] { return width->text() == size; }, 5000)) << width->text().toStdString();
        const std::size_t messages = shown.size();
        const std::uint32_t objects = canvas.Objects();
        const int steps = canvas.UndoSteps();
        plat::SaveWorkFile(frame, stage, first);
        panel->TabCtrl()->setCurrentWidget(&page);
        QCoreApplication::processEvents();

        QLineEdit* spacing = page.Edit(CWorkPageSet::IDC_VIRT_GAP_X);
        TypeAndEnter(spacing, QStringLiteral("99999999"));
        ASSERT_EQ(shown.size(), messages + 1);
        const QString message = QString::fromStdU16String(shown.back().text);
        EXPECT_TRUE(message.startsWith(QStringLiteral("Spacing (mm)")) && message.contains(QStringLiteral("99999999")))
            << message.toStdString();
        EXPECT_EQ(spacing->text(), QStringLiteral("0"));
        EXPECT_EQ(canvas.Objects(), objects);
        // Values met on the way may have shown; the view's next tick shows
        // the drawing as it is again.
        plat::WaitFor([&] { return width->text() == size; }, 5000);
        EXPECT_EQ(width->text(), size);
        EXPECT_EQ(canvas.UndoSteps(), steps);
        plat::SaveWorkFile(frame, stage, again);
        EXPECT_FALSE(FileBytes(first).empty());
        EXPECT_EQ(FileBytes(again), FileBytes(first)) << "the work file changed";
        canvas.Child()->Document()->SetModifiedFlag(false);
    });
    EXPECT_EQ(status, 0);
}
