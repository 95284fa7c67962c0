// Segment rings made late: a path built while a deferral is open has its
// kind, closed flag and bounds at once and the ring it would have had once
// the deferral makes it; what reads segments at once (leads) and dots get
// theirs at once.
#include "LineTestSupport.h"

#include "model/DeferredRings.h"
#include "model/DocDataLine.h"
#include "model/LeadInOut.h"
#include "model/PathRecord.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Piece {
    double x0, y0, x1, y1;
    friend bool operator==(const Piece&, const Piece&) = default;
};

std::vector<Piece> RingOf(const PATHREC* path)
{
    std::vector<Piece> out;
    const SEGNODE* first = path->m_pSegs;
    for (const SEGNODE* s = first; s != nullptr;) {
        out.push_back({s->m_x0, s->m_y0, s->m_x1, s->m_y1});
        EXPECT_EQ(s->m_pNext->m_pPrev, s);
        s = s->m_pNext == first ? nullptr : s->m_pNext;
    }
    return out;
}

} // namespace

// A quadrilateral ending 0.0005 from its start is closed (within 0.001),
// spans x 0 .. 3 and y 0 .. 4, and gets its three segments only from
// MakeRings; a dot, and a path not allowed to wait, get theirs at once.
TEST(DeferredRings, APathWaitsForItsRingButNotForItsKindClosedFlagAndBounds)
{
    DOCNODE* quad = plat::MakeNodes({{0, 0}, {3, 0}, {3, 4}, {0, 0.0005}});
    DOCNODE* dot = plat::MakeNodes({{7, 8}});
    DeferredRings rings;
    PATHREC* waiting = nullptr;
    PATHREC* single = nullptr;
    PATHREC* direct = nullptr;
    {
        const DeferredRings::Scope scope(rings);
        EXPECT_EQ(DeferredRings::Current(), &rings);
        waiting = BuildPathRecord(quad, 0, true);
        single = BuildPathRecord(dot, 0, true);
        direct = BuildPathRecord(quad, 0, false);
    }
    EXPECT_EQ(DeferredRings::Current(), nullptr);
    EXPECT_EQ(waiting->m_pSegs, nullptr);
    EXPECT_EQ(waiting->m_kind, PATH_KIND_PATH);
    EXPECT_EQ(waiting->m_closed, 1u);
    EXPECT_EQ(waiting->m_xmax, 3.0);
    EXPECT_EQ(waiting->m_ymax, 4.0);
    EXPECT_EQ(single->m_kind, PATH_KIND_DOT);
    EXPECT_EQ(RingOf(single), (std::vector<Piece>{{7, 8, 7, 8}}));

    const std::vector<Piece> quadRing{{0, 0, 3, 0}, {3, 0, 3, 4}, {3, 4, 0, 0.0005}};
    EXPECT_EQ(RingOf(direct), quadRing);
    rings.MakeRings();
    EXPECT_EQ(RingOf(waiting), quadRing);
    for (PATHREC* p : {waiting, single, direct})
        FreePathRecordList(p);
    FreeNodeChain(quad);
    FreeNodeChain(dot);
}

// A path of more points than a block holds, then one of three: each gets
// the segments from each of its points to the next.
TEST(DeferredRings, PathsAcrossBlocksGetTheirOwnPoints)
{
    constexpr std::size_t kLong = (std::size_t{2} << 20) / 16 + 5;
    DeferredRings rings;
    PATHREC a{};
    PATHREC b{};
    rings.Begin(&a);
    for (std::size_t k = 0; k < kLong; ++k)
        rings.Point(static_cast<double>(k), 1.0);
    rings.Begin(&b);
    rings.Point(-1, -2);
    rings.Point(-3, -4);
    rings.Point(-5, -6);
    rings.MakeRings();

    const std::vector<Piece> ringA = RingOf(&a);
    ASSERT_EQ(ringA.size(), kLong - 1);
    bool steps = true;
    for (std::size_t k = 0; k < ringA.size(); ++k)
        steps = steps && ringA[k] == Piece{double(k), 1.0, double(k + 1), 1.0};
    EXPECT_TRUE(steps);
    EXPECT_EQ(RingOf(&b), (std::vector<Piece>{{-1, -2, -3, -4}, {-3, -4, -5, -6}}));
    FreeSegmentRing(a.m_pSegs);
    FreeSegmentRing(b.m_pSegs);
}

// A lead-in from (-5, 0) to a line from (0, 0) to (10, 0) needs the line's
// segments as it is added: the line's path is made at once, lead first.
TEST(DeferredRings, AnOutlineWithALeadGetsItsSegmentsAtOnce)
{
    CDocDataLine line(plat::MakeNodes({{0, 0}, {10, 0}}), 1, nullptr);
    line.m_pLeadInOut = new LEADINOUT;
    line.m_pLeadInOut->m_bLeadIn = 1;
    line.m_pLeadInOut->m_dInLength = 5;
    line.m_pLeadInOut->m_dInX = -5;
    line.m_pLeadInOut->m_dInY = 0;
    DeferredRings rings;
    PATHREC* path = nullptr;
    {
        const DeferredRings::Scope scope(rings);
        path = line.MakeOutputPath();
    }
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(RingOf(path), (std::vector<Piece>{{-5, 0, 0, 0}, {0, 0, 10, 0}}));
    rings.MakeRings();
    EXPECT_EQ(RingOf(path).size(), 2u);
    FreePathRecordList(path);
}
