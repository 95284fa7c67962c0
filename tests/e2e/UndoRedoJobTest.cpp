// Undoing every step made since an import and redoing them all gives the
// drawing back exactly: the work file saved again is the same, byte for byte.
#include "E2eJob.h"

#include <filesystem>

namespace {

// Reads the whole file; a failed read is recorded as a non-fatal failure naming the path, and the
// test goes on with whatever was read.
std::string FileBytes(const std::string& path)
{
    std::string bytes;
    EXPECT_TRUE(plat::ReadWholeFile(path, bytes)) << path;
    return bytes;
}

} // namespace

TEST(UndoRedoJob, UndoingAndRedoingEveryStepSinceTheImportSavesTheSameWorkFile)
{
    SKIP_WITHOUT_TEST_DATA(plat::kPolylinesFile);
    plat::E2eProgram program;
    plat::E2eJobStage stage;
    // Both saves use the job name JOB1, so the second goes into its own folder and leaves the
    // first file there to compare with.
    const std::string first = program.m_program.Root() + "JOB1.out";
    const std::string again = program.m_program.Root() + "again/JOB1.out";
    // Made beforehand, because saving into a folder that does not exist is refused.
    std::filesystem::create_directories(program.m_program.Root() + "again");
    const int status = program.Run({QStringLiteral("brenvik")}, [&](COrvelApp& app) {
        CMainFrame& frame = *app.MainFrame();
        const std::vector<CChildFrame*> documents = plat::E2eProgram::Documents(frame);
        ASSERT_EQ(documents.size(), 1u);
        COrvelView& view = *documents[0]->View();
        DOCCONTEXT& ctx = view.Context();
        CommandRouter& router = frame.Router();
        const int afterImport = plat::ImportMoveAndSetLayer(frame, view, stage);
        plat::SaveWorkFile(frame, stage, first);
        const std::vector<CGeoBox> moved = plat::ObjectBoxes(ctx);

        // Counts the steps on the history since the import, so undoing and redoing exactly these
        // leaves the import itself in place.
        const int steps = plat::HistoryDepth(ctx) - afterImport;
        EXPECT_EQ(steps, 1) << "the move; selecting, the layer dialog and the save are no steps";
        EXPECT_EQ(ctx.m_pCurrent->m_pNewer, nullptr) << "building the job leaves nothing to redo";
        for (int i = 0; i < steps; ++i)
            router.Execute(cmd::EditUndo);
        const std::vector<CGeoBox> undone = plat::ObjectBoxes(ctx);
        ASSERT_EQ(undone.size(), 12u);
        EXPECT_EQ(undone.front().m_xmin, kWorldOrigin) << "back on the table's origin";
        // Redo runs the same count, and the boxes are then compared in order, so the objects must
        // also come back in their order.
        for (int i = 0; i < steps; ++i)
            router.Execute(cmd::EditRedo);
        const std::vector<CGeoBox> redone = plat::ObjectBoxes(ctx);
        ASSERT_EQ(redone.size(), moved.size());
        for (std::size_t i = 0; i < moved.size(); ++i)
            EXPECT_FALSE(redone[i].IsDifferent(moved[i])) << i;

        plat::SaveWorkFile(frame, stage, again);
        // Both saves use the same stage and name, so any byte that differs comes from the drawing.
        EXPECT_EQ(FileBytes(again), FileBytes(first));
        EXPECT_TRUE(program.m_prompt.m_prompt.m_shown.empty());
        documents[0]->Document()->SetModifiedFlag(false);
    });
    EXPECT_EQ(status, 0);
}
