// A large drawing from file to machine job as the operator takes it: a
// generated 1,000,000-entity DXF (or 50 MB of encoded HPGL polylines)
// imported through File > Import (command 32784) into a document window of
// a shown main frame, offscreen, its first paint, then saved as a .out work
// file through the transfer dialog, whose two 500 ms timers are part of the
// save. Targets: the DXF under 5 s plus those timers and 1.2 GB, the HPGL
// under 1.5 GB. Each stage is reported (import_s, paint_s, save_s), with
// the resident-memory peak (peak_MiB, and import_peak_MiB up to the end of
// the import), and the resident memory before the import and after the
// document window is closed (rss_open_MiB, rss_closed_MiB), which should
// lie within 10 % of each other.
#include "DxfBenchFile.h"
#include "PeakMemory.h"
#include "EditViewBench.h"
#include "qtplatform/CommandRouter.h"
#include "qtplatform/LongWork.h"
#include "qtplatform/QtMessagePoster.h"
#include "qtplatform/Resources.h"
#include "platform/CodePage.h"
#include "platform/ImportOptions.h"
#include "platform/Prompt.h"
#include "ui/TransLoadProcessDlg.h"
#include "ui/WorkDownloadSet.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace {

double SecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void ImportShowAndSave(benchmark::State& state, const std::string& folder, const std::string& dxf)
{
    const std::string out = folder + "job.out";

    QtMessagePoster poster;
    plat::SetMessagePoster(&poster);
    plat::RecordingPrompt prompt;
    plat::SetPrompt(&prompt);
    plat::HeadlessImportOptions options;
    plat::SetImportOptions(&options);
    COrvelView::SetImportChooserForTesting([&dxf](const std::string&, std::string& path, bool&) {
        path = dxf;
        return true;
    });

    double import = 0.0, paint = 0.0, save = 0.0, open = 0.0, closed = 0.0, peak = 0.0, importPeak = 0.0;
    std::uintmax_t bytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        plat::EditView v;
        if (!plat::MakeEditView(v, 0)) {
            state.SkipWithError("the frame could not be built");
            break;
        }
        std::filesystem::remove(out);
        open = plat::ResidentMemoryMiB();
        plat::ResetPeakMemory();
        state.ResumeTiming();

        auto start = std::chrono::steady_clock::now();
        v.frame->Router().Execute(cmd::FileImport);
        import += SecondsSince(start);
        importPeak = std::max(importPeak, plat::PeakMemoryMiB());

        start = std::chrono::steady_clock::now();
        v.view->InvalidateRect(nullptr, false);
        v.view->UpdateWindow();
        paint += SecondsSince(start);

        start = std::chrono::steady_clock::now();
        const bool saved =
            CWorkDownloadSet::RunTransfer(v.view->Context(), CTransLoadProcessDlg::MODE_SAVE, plat::Utf8ToUtf16(out), 0);
        save += SecondsSince(start);

        state.PauseTiming();
        peak = std::max(peak, plat::PeakMemoryMiB());
        std::error_code ec;
        bytes = std::filesystem::file_size(out, ec);
        // Kept where BRENVIK_BENCH_KEEP_OUT names, to compare the bytes of
        // two builds' jobs.
        if (const char* keep = std::getenv("BRENVIK_BENCH_KEEP_OUT"); keep != nullptr && !ec)
            std::filesystem::copy_file(out, keep, std::filesystem::copy_options::overwrite_existing, ec);
        if (!saved || ec || bytes == 0) {
            const std::string said =
                prompt.m_shown.empty() ? std::string() : ": " + plat::Utf16ToUtf8(prompt.m_shown.back().text);
            state.SkipWithError(("the job was not saved" + said).c_str());
            break;
        }
        // The document window closed as the operator closes it, without
        // saving the drawing; then the frame.
        prompt.m_answer = plat::IDNO;
        for (CChildFrame* child : v.documents->Frames())
            child->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        prompt.m_answer = plat::IDOK;
        // The job goes back on a thread of its own: what stays once it ended.
        LongWork::JoinCancelled();
        closed = plat::ResidentMemoryMiB();
        v.documents.reset();
        v.frame.reset();
        state.ResumeTiming();
    }
    const double runs = state.iterations() > 0 ? double(state.iterations()) : 1.0;
    state.counters["import_s"] = import / runs;
    state.counters["paint_s"] = paint / runs;
    state.counters["save_s"] = save / runs;
    state.counters["out_MB"] = double(bytes) / 1e6;
    state.counters["peak_MiB"] = peak;
    state.counters["import_peak_MiB"] = importPeak;
    state.counters["rss_open_MiB"] = open;
    state.counters["rss_closed_MiB"] = closed;

    COrvelView::SetImportChooserForTesting(nullptr);
    plat::SetImportOptions(nullptr);
    plat::SetPrompt(nullptr);
    plat::SetMessagePoster(nullptr);
}

// A scratch folder for one run, removed with what was generated in it (a
// folder left per run would fill /tmp).
class ScratchRun {
public:
    ScratchRun()
    {
        char pattern[] = "/tmp/brenvik-bench-out-XXXXXX";
        if (::mkdtemp(pattern) != nullptr)
            m_folder = std::string(pattern) + "/";
    }
    ~ScratchRun()
    {
        std::error_code ec;
        if (!m_folder.empty())
            std::filesystem::remove_all(m_folder, ec);
    }
    const std::string& Folder() const { return m_folder; }

private:
    std::string m_folder;
};

// The drawing `make` writes into a scratch folder of its own, imported,
// shown and saved there.
template <typename Make>
void InScratchFolder(benchmark::State& state, Make make)
{
    ScratchRun run;
    if (run.Folder().empty()) {
        state.SkipWithError("no scratch folder");
        return;
    }
    ImportShowAndSave(state, run.Folder(), make(run.Folder()));
}

// The argument is the side of the square the entities are scattered over,
// in millimetres: 550 lays them over the table, 100 is the import
// benchmarks' file, where about 600 boxes overlap at every point.
void BM_DxfMillionEntitiesImportedShownAndSavedAsOut(benchmark::State& state)
{
    InScratchFolder(state, [&state](const std::string& folder) {
        return plat::DxfFile(folder, static_cast<int>(state.range(0)));
    });
}
BENCHMARK(BM_DxfMillionEntitiesImportedShownAndSavedAsOut)->Arg(550)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(1);

// About 50 MB of HPGL/2 as a driver that packs its plots writes them: 24
// million nodes in `PE` polylines of 100 nodes on 8 pens, each a random walk
// of steps below 32 plotter units (one byte a number) from an absolute
// start with the pen up.
std::string EncodedHpglFile(const std::string& folder)
{
    // A self-terminating base-64 number: the sign in the lowest bit, digits
    // least significant first, the last one from 191 on.
    auto number = [](std::string& out, long v) {
        unsigned long u = static_cast<unsigned long>(v < 0 ? -v : v) * 2 + (v < 0 ? 1 : 0);
        while (u >= 64) {
            out.push_back(static_cast<char>(63 + u % 64));
            u /= 64;
        }
        out.push_back(static_cast<char>(191 + u));
    };
    std::mt19937 rng(11);
    std::uniform_int_distribution<long> start(0, 400000);
    std::uniform_int_distribution<long> step(-31, 31);
    std::string text = "IN;";
    for (int path = 0; text.size() < 50u * 1000u * 1000u; ++path) {
        if (path % 1000 == 0)
            text += "SP" + std::to_string(path / 1000 % 8 + 1) + ";";
        text += "PE<=";
        number(text, start(rng));
        number(text, start(rng));
        for (int k = 1; k < 100; ++k) {
            number(text, step(rng));
            number(text, step(rng));
        }
        text += ";\n";
    }
    const std::string path = folder + "encoded.plt";
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

void BM_HpglEncodedPolylinesImportedShownAndSavedAsOut(benchmark::State& state)
{
    InScratchFolder(state, [](const std::string& folder) { return EncodedHpglFile(folder); });
}
BENCHMARK(BM_HpglEncodedPolylinesImportedShownAndSavedAsOut)->Unit(benchmark::kMillisecond)->Iterations(1);

// The mixed drawing of lines, polylines, circles and arcs.
void BM_DxfMixedMillionImportedShownAndSavedAsOut(benchmark::State& state)
{
    InScratchFolder(state, [](const std::string& folder) { return plat::MixedDxfFile(folder); });
}
BENCHMARK(BM_DxfMixedMillionImportedShownAndSavedAsOut)->Unit(benchmark::kMillisecond)->Iterations(1);

// The same kinds grouped by layer, the layer changing every 1,000 entities.
void BM_DxfLayerRunsMillionImportedShownAndSavedAsOut(benchmark::State& state)
{
    InScratchFolder(state, [](const std::string& folder) { return plat::LayerRunsDxfFile(folder); });
}
BENCHMARK(BM_DxfLayerRunsMillionImportedShownAndSavedAsOut)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
