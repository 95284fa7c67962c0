// Layers ordered side by side: the size a layer's run is judged to hold,
// and the waves of layers that go together within the budget.
#include "ProcessingTestSupport.h"
#include "processing/JobRecords.h"
#include "processing/OptimisedRun.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

namespace plat {
namespace {

// A layer that repeats a pattern of eight paths, seven of two points and
// one of 58 (a drawing of lines and circles written in a fixed order), has
// 9 points a path: 64,000 paths hold some 64,000 x (650 + 9 x 25) bytes at
// their height, not the 64,000 x (650 + 2 x 25) that two-point paths alone
// would hold.
TEST(OptimisedOrder, ARunsSizeCountsEveryKindOfARepeatingPattern)
{
    std::vector<XY> circle;
    for (int k = 0; k < 58; ++k)
        circle.emplace_back(std::cos(k * 0.1), std::sin(k * 0.1));
    std::vector<PATHREC*> paths;
    for (int k = 0; k < 64000; ++k)
        paths.push_back(k % 8 == 0 ? MakePath(circle) : MakePath({{0.0, 0.0}, {1.0, 0.0}}));
    WORKLAYER* layer = MakeLayer(paths);
    layer->m_next = layer->m_prev = layer;
    const double expected = 64000.0 * (650.0 + 9.0 * 25.0);
    EXPECT_NEAR(static_cast<double>(optimised::RunBytes(layer->m_paths)), expected, 0.05 * expected);
    FreePathRecordGroups(layer);
}

// Layers ordered by layer go side by side in waves of at most the budget's
// paths; a layer over it goes alone, and no wave starts before the one
// before it has ended.
TEST(OptimisedOrder, LayersGoSideBySideInWavesWithinTheBudget)
{
    using optimised::Waves;
    using V = std::vector<std::size_t>;
    EXPECT_EQ(Waves({250000, 250000, 250000, 250000}, 600000), (V{0, 2, 4}));
    EXPECT_EQ(Waves({700000, 1, 1}, 600000), (V{0, 1, 3}));
    EXPECT_EQ(Waves({1, 700000, 1}, 600000), (V{0, 1, 2, 3}));
    EXPECT_EQ(Waves({300000, 300000, 1}, 600000), (V{0, 2, 3}));
    EXPECT_EQ(Waves({}, 600000), (V{0}));

    // Five layers of 3 paths, budget 6: waves {0, 1}, {2, 3}, {4}.
    std::atomic<int> clock{0};
    std::vector<int> began(5, -1), ended(5, -1), calls(5, 0);
    optimised::InWaves({3, 3, 3, 3, 3}, 6, [&](std::size_t k) {
        began[k] = clock++;
        ++calls[k];
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ended[k] = clock++;
    });
    EXPECT_EQ(calls, (std::vector<int>{1, 1, 1, 1, 1}));
    const std::vector<std::vector<std::size_t>> waves{{0, 1}, {2, 3}, {4}};
    for (std::size_t w = 0; w + 1 < waves.size(); ++w) {
        for (std::size_t a : waves[w]) {
            for (std::size_t b : waves[w + 1])
                EXPECT_LT(ended[a], began[b]) << "layer " << b << " began before layer " << a << " ended";
        }
    }
}

} // namespace
} // namespace plat
