// The dense runs of a scan and the segment ring they become: rows and
// columns in the order added, each axis scaled by its own factor, and the
// order kept across the blocks the runs are held in.
#include "model/PathRecord.h"
#include "model/ScanRuns.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct RunSeg {
    double x0, y0, x1, y1;
    int mode, g0, g1;
    friend bool operator==(const RunSeg&, const RunSeg&) = default;
};

// The ring from its first segment, checking both links of every one.
std::vector<RunSeg> WalkRing(SEGNODE* first)
{
    std::vector<RunSeg> out;
    for (SEGNODE* s = first; s != nullptr;) {
        out.push_back({s->m_x0, s->m_y0, s->m_x1, s->m_y1, s->m_nMode, s->m_nGrey0, s->m_nGrey1});
        EXPECT_EQ(s->m_pNext->m_pPrev, s);
        s = s->m_pNext == first ? nullptr : s->m_pNext;
    }
    return out;
}

} // namespace

// A row at y 3 with two runs, a row without any and a column at x 2 run
// downward; scaled by 0.5 in x and 0.25 in y: the row's y becomes 0.75, its
// ends 0.5, 2 and 3.5, 3.625; the column's x 1 and its ends 1.5 and 0.
TEST(DenseScanRuns, RowsAndColumnsBecomeTheirSegmentsInOrderScaledAxisByAxis)
{
    ScanRuns runs(1);
    EXPECT_EQ(runs.TakeRing(), nullptr);
    runs.BeginLine(3.0, true);
    ASSERT_TRUE(runs.Add(1.0, 4.0, 10, 40));
    ASSERT_TRUE(runs.Add(7.0, 7.25, 200, 200));
    runs.BeginLine(5.0, true);
    runs.BeginLine(2.0, false);
    ASSERT_TRUE(runs.Add(6.0, 0.0, 255, 5));
    EXPECT_EQ(runs.Count(), 3u);
    runs.Scale(0.5, 0.25);

    SEGNODE* ring = runs.TakeRing();
    EXPECT_EQ(WalkRing(ring), (std::vector<RunSeg>{{0.5, 0.75, 2.0, 0.75, 1, 10, 40},
                                            {3.5, 0.75, 3.625, 0.75, 1, 200, 200},
                                            {1.0, 1.5, 1.0, 0.0, 1, 255, 5}}));
    EXPECT_TRUE(runs.Empty());
    FreeSegmentRing(ring);
}

// Two more runs than a block holds, on rows of 1000 runs: run k starts at
// x = k on row k div 1000, and the ring meets them in that order.
TEST(DenseScanRuns, RunsBeyondOneBlockKeepTheirOrder)
{
    ScanRuns runs;
    const std::size_t total = ScanRuns::kBlockRuns + 2;
    for (std::size_t k = 0; k < total; ++k) {
        if (k % 1000 == 0)
            runs.BeginLine(static_cast<double>(k / 1000), true);
        ASSERT_TRUE(runs.Add(static_cast<double>(k), static_cast<double>(k) + 0.5, 0, 0));
    }
    SEGNODE* ring = runs.TakeRing();
    std::size_t k = 0;
    bool ordered = true;
    for (SEGNODE* s = ring; s != nullptr; ++k) {
        ordered = ordered && s->m_x0 == static_cast<double>(k) && s->m_y0 == static_cast<double>(k / 1000);
        s = s->m_pNext == ring ? nullptr : s->m_pNext;
    }
    EXPECT_TRUE(ordered);
    EXPECT_EQ(k, total);
    EXPECT_EQ(ring->m_pPrev->m_x1, static_cast<double>(total - 1) + 0.5);
    FreeSegmentRing(ring);
}
