// Genetic nesting: one generation of 500 parts on a 900 x 600 mm sheet at a
// 1 mm step (time recorded), how long Stop takes to end a worker in the
// middle of a generation (target: 100 ms), and the making of the parts of
// 2,000 plates that each hold three holes and a text (target: 50 ms) and of
// 16,000 concentric squares (target: 0.5 s, memory in proportion to the
// nodes).
#include "model/DocContext.h"
#include "model/DocData.h"
#include "model/DocDataChar.h"
#include "model/DocDataEllipse.h"
#include "model/DocDataGroup.h"
#include "model/DocDataLine.h"
#include "model/DocDataRect.h"
#include "model/DocListNode.h"
#include "model/NodeList.h"
#include "platform/TickCount.h"
#include "processing/NestEngine.h"

#include "PeakMemory.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <numbers>
#include <random>
#include <thread>

namespace {

void Append(CDocData*& head, CDocData*& tail, CDocData* o)
{
    o->m_bSelected = 1;
    o->m_pPrev = tail;
    if (tail != nullptr)
        tail->m_pNext = o;
    else
        head = o;
    tail = o;
}

DOCNODE* Polygon(std::initializer_list<std::pair<double, double>> points, double x, double y)
{
    DOCNODE* head = nullptr;
    DOCNODE* tail = nullptr;
    for (const auto& [px, py] : points) {
        tail = AppendNode(tail, x + px, y + py);
        if (head == nullptr)
            head = tail;
    }
    return head;
}

// Plates of 40 x 40 mm, 50 mm apart, each with three round holes and a text
// of three letters (an outline and a counter each).
CDocData* MakePlates(int count)
{
    CDocData* head = nullptr;
    CDocData* tail = nullptr;
    for (int i = 0; i < count; ++i) {
        const double x = 500.0 * (i % 50), y = 500.0 * (i / 50);
        Append(head, tail, new CDocDataRect(CGeoBox(x, x + 400, y, y + 400), nullptr, 255));
        for (int h = 0; h < 3; ++h)
            Append(head, tail, new CDocDataEllipse(x + 50 + 110 * h, y + 50, x + 110 + 110 * h, y + 110));
        CDocData* letters = nullptr;
        CDocData* last = nullptr;
        for (int c = 0; c < 3; ++c) {
            const double lx = x + 100 + 70 * c, ly = y + 250;
            CDocData* outline =
                new CDocDataLine(Polygon({{0, 0}, {50, 0}, {25, 50}, {0, 0}}, lx, ly), 1, nullptr);
            CDocData* counter =
                new CDocDataLine(Polygon({{20, 10}, {30, 10}, {25, 25}, {20, 10}}, lx, ly), 1, nullptr);
            Append(letters, last, outline);
            Append(letters, last, counter);
        }
        Append(head, tail, new CDocDataChar(letters, true, nullptr));
    }
    return head;
}

// Closed outlines of 4 to 12 corners, 10 to 40 mm across, some concave, in
// rows 50 mm apart (none inside another).
CDocData* MakeParts(int count, std::uint32_t seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    CDocData* head = nullptr;
    CDocData* prev = nullptr;
    for (int i = 0; i < count; ++i) {
        const double r = 50.0 + unit(rng) * 150.0;
        const int corners = 4 + static_cast<int>(unit(rng) * 9);
        DOCNODE* nodes = nullptr;
        DOCNODE* tail = nullptr;
        for (int c = 0; c <= corners; ++c) {
            const double a = 2.0 * std::numbers::pi * (c % corners) / corners;
            const double rr = c % 2 == 1 && corners > 5 ? r * 0.6 : r;
            tail = AppendNode(tail, 500.0 * (i % 25) + rr * std::cos(a), 500.0 * (i / 25) + rr * std::sin(a));
            if (nodes == nullptr)
                nodes = tail;
        }
        CDocData* part = new CDocDataLine(nodes, 1, nullptr);
        Append(head, prev, part);
    }
    return head;
}

void SetSheet(CNestEngine& engine)
{
    engine.m_settings.m_sizex = 9000.0;
    engine.m_settings.m_sizey = 6000.0;
    engine.m_settings.m_step = 10.0;
    engine.m_settings.m_rot_allow = 0;
    engine.m_settings.m_limit_time = 3600;
    engine.m_settings.m_limit_ratio = 101;
    engine.SetSeed(5);
}

void BM_NestGeneration500Parts(benchmark::State& state)
{
    CDocListNode doc;
    doc.m_pFirst = MakeParts(500, 11);
    DOCCONTEXT ctx;
    ctx.m_pCurrent = &doc;
    CNestEngine engine;
    SetSheet(engine);
    engine.BuildParts(&ctx);
    for (auto _ : state)
        engine.RunGeneration();
    state.counters["utilisation_pct"] = engine.m_dCurRatio;
    state.counters["unplaced"] = engine.UnplacedCount();
}
BENCHMARK(BM_NestGeneration500Parts)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_NestStopInGeneration(benchmark::State& state)
{
    CDocListNode doc;
    doc.m_pFirst = MakeParts(500, 11);
    DOCCONTEXT ctx;
    ctx.m_pCurrent = &doc;
    CNestEngine engine;
    SetSheet(engine);
    for (auto _ : state) {
        engine.m_settings.m_start_time = plat::GetTickCount();
        engine.Start(0, &ctx);
        // Well into the first generation.
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        const auto t0 = std::chrono::steady_clock::now();
        engine.Stop();
        const auto t1 = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
}
BENCHMARK(BM_NestStopInGeneration)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

// The nesting page's Stop on the user-interface thread: join the worker
// keeping the best layout, take the result, free the engine (target 100 ms).
void BM_NestStopAndTakeResult(benchmark::State& state)
{
    CDocListNode doc;
    doc.m_pFirst = MakeParts(500, 11);
    DOCCONTEXT ctx;
    ctx.m_pCurrent = &doc;
    CNestEngine engine;
    SetSheet(engine);
    for (auto _ : state) {
        engine.m_settings.m_start_time = plat::GetTickCount();
        engine.Start(0, &ctx);
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        const auto t0 = std::chrono::steady_clock::now();
        engine.StopWorker();
        CDocData* placed = engine.ApplyResult(&ctx);
        engine.Stop();
        const auto t1 = std::chrono::steady_clock::now();
        DeleteObjectList(placed);
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
}
BENCHMARK(BM_NestStopAndTakeResult)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

// BuildParts of the list, timed; the engine freed between runs. Reports the
// number of parts and the peak of the resident memory above what it was.
void TimeBuildParts(benchmark::State& state, CDocData* objects)
{
    CDocListNode doc;
    doc.m_pFirst = objects;
    DOCCONTEXT ctx;
    ctx.m_pCurrent = &doc;
    CNestEngine engine;
    SetSheet(engine);
    plat::ResetPeakMemory();
    const double before = plat::ResidentMemoryMiB();
    for (auto _ : state) {
        engine.BuildParts(&ctx);
        state.PauseTiming();
        engine.Stop();
        state.ResumeTiming();
    }
    engine.BuildParts(&ctx);
    state.counters["parts"] = engine.m_nCount;
    state.counters["peak_MiB_above_start"] = plat::PeakMemoryMiB() - before;
}

// Parts of 2,000 plates, 10,000 selected objects: each plate with its holes
// and its text is one part (target: 50 ms).
void BM_NestBuildPartsOfPlates(benchmark::State& state)
{
    TimeBuildParts(state, MakePlates(2000));
}
BENCHMARK(BM_NestBuildPartsOfPlates)->Unit(benchmark::kMillisecond)->Iterations(10);

// 16,000 concentric squares, 1 mm apart, selected, loose or in one group:
// one part of them all (target: 0.5 s). Each square is held by every larger
// one; the part building asks the largest first and no other.
void BM_NestBuildPartsOfConcentricSquares(benchmark::State& state)
{
    CDocData* head = nullptr;
    CDocData* tail = nullptr;
    for (auto k = state.range(0); k >= 1; --k) {
        const double r = 5.0 * static_cast<double>(k);
        Append(head, tail,
               new CDocDataLine(Polygon({{-r, -r}, {r, -r}, {r, r}, {-r, r}, {-r, -r}}, 0.0, 0.0), 1, nullptr));
    }
    if (state.range(1) != 0) {
        head = new CDocDataGroup(head, nullptr);
        head->m_bSelected = 1;
    }
    TimeBuildParts(state, head);
}
BENCHMARK(BM_NestBuildPartsOfConcentricSquares)
    ->ArgsProduct({{16000}, {0, 1}})
    ->ArgNames({"squares", "grouped"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

} // namespace
