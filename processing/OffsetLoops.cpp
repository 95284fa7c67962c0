// The clean-up of a closed contour's raw offset ring into the outlines at
// the distance, and the test whether a ring meets itself.
//
// The raw ring runs round the region the offset covers: where it crosses
// itself (the walls of a slot moved into each other, a neck moved past its
// middle, a short edge beside an inner corner) the region is the part of
// the plane the ring winds round the source's way. That union is Clipper's
// work, in integer coordinates; the points it gives back are then put back
// in our own: ring points exactly as they were, crossings worked out again
// from the two ring segments they lie on, and every ring point that lies on
// a kept edge put back on it (the nodes where a neck or a slit met an
// outline stay on its edges).
#include "OffsetLoops.h"
#include "OffsetUnion.h"
#include "SpatialGrid.h"

#include "platform/ParallelFor.h"

#include <clipper.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

namespace plat::offset {

namespace {

constexpr std::uint32_t kNoPoint = std::numeric_limits<std::uint32_t>::max();

// A raw ring this long has its union worked out beside the grids that map
// it back.
constexpr std::size_t kSideBySideRing = 4096;

// Detail of the union this much smaller (in world units, 0.1 um) is left
// out: a tenth of the micrometre the machine's lengths are given in, and
// the distance within which the drawing's nodes are one point.
constexpr double kSliverTol = 0.001;

// Where two segments meet: t along the first, u along the second (0 to 1).
struct Meet {
    double t, u;
};

// The points two segments (of lengths la, lb) share, within `eps` (world
// units): a crossing, an end of one on the other, or the ends of a collinear
// overlap.
int SegmentsMeet(const RingPoint& a0, const RingPoint& a1, double la, const RingPoint& b0, const RingPoint& b1,
                 double lb, double eps, Meet out[2])
{
    const double dax = a1.x - a0.x, day = a1.y - a0.y, dbx = b1.x - b0.x, dby = b1.y - b0.y;
    if (!(la > eps) || !(lb > eps))
        return 0;
    const double wx = b0.x - a0.x, wy = b0.y - a0.y;
    const double denom = dax * dby - day * dbx;
    // How far b's ends lie off a's line.
    const double off0 = (dax * wy - day * wx) / la;
    const double off1 = (dax * (b1.y - a0.y) - day * (b1.x - a0.x)) / la;
    if (std::fabs(off0) <= eps && std::fabs(off1) <= eps) {
        // Collinear: the overlap's ends, as parameters on both.
        const double s0 = (wx * dax + wy * day) / (la * la);
        const double s1 = ((b1.x - a0.x) * dax + (b1.y - a0.y) * day) / (la * la);
        const double lo = std::max(0.0, std::min(s0, s1)), hi = std::min(1.0, std::max(s0, s1));
        if (hi < lo - eps / la)
            return 0;
        auto on = [&](double t) {
            const double px = a0.x + t * dax, py = a0.y + t * day;
            return Meet{t, ((px - b0.x) * dbx + (py - b0.y) * dby) / (lb * lb)};
        };
        out[0] = on(lo);
        if (hi - lo <= eps / la)
            return 1;
        out[1] = on(hi);
        return 2;
    }
    if (std::fabs(denom) <= 1e-12 * la * lb)
        return 0; // parallel, apart
    const double t = (wx * dby - wy * dbx) / denom;
    const double u = (wx * day - wy * dax) / denom;
    if (t < -eps / la || t > 1.0 + eps / la || u < -eps / lb || u > 1.0 + eps / lb)
        return 0;
    out[0] = {std::clamp(t, 0.0, 1.0), std::clamp(u, 0.0, 1.0)};
    return 1;
}

double PointSegmentDistance(double px, double py, double ax, double ay, double bx, double by)
{
    const double dx = bx - ax, dy = by - ay;
    const double l2 = dx * dx + dy * dy;
    double t = l2 > 0.0 ? ((px - ax) * dx + (py - ay) * dy) / l2 : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    const double ex = px - (ax + t * dx), ey = py - (ay + t * dy);
    return std::sqrt(ex * ex + ey * ey);
}

// A grid cell for a closed polygon's segments: the median of their larger
// extents, so that a cell holds few of them.
double SegmentCell(const std::vector<RingPoint>& ring)
{
    const std::size_t n = ring.size();
    std::vector<double> lengths;
    lengths.reserve(n);
    for (std::size_t k = 0; k < n; ++k)
        lengths.push_back(std::max(std::fabs(ring[(k + 1) % n].x - ring[k].x), std::fabs(ring[(k + 1) % n].y - ring[k].y)));
    return plat::SpatialGrid::MedianCell(std::move(lengths));
}

// A grid of a closed polygon's segments (segment k from point k to k + 1),
// its cells `cell` wide.
plat::SpatialGrid SegmentGrid(const std::vector<RingPoint>& ring, double cell)
{
    const std::size_t n = ring.size();
    plat::SpatialGrid grid(cell, n);
    for (std::size_t k = 0; k < n; ++k) {
        const RingPoint& a = ring[k];
        const RingPoint& b = ring[(k + 1) % n];
        grid.AddBox(std::min(a.x, b.x), std::max(a.x, b.x), std::min(a.y, b.y), std::max(a.y, b.y),
                    static_cast<std::uint32_t>(k));
    }
    grid.Build();
    return grid;
}

// Points this close are one: far below any drawing's precision, far above
// the rounding of coordinates of this size.
double MeetTolerance(const std::vector<RingPoint>& ring)
{
    double extent = 0.0;
    for (const RingPoint& p : ring)
        extent = std::max({extent, std::fabs(p.x), std::fabs(p.y)});
    return 1e-6 + extent * 1e-12;
}

// Twice the signed area, taken about the first point: world coordinates lie
// near 500000, and their products would swallow a small outline's area.
double TwiceArea(const std::vector<RingPoint>& ring)
{
    double a = 0.0;
    if (ring.empty())
        return a;
    const double ox = ring[0].x, oy = ring[0].y;
    for (std::size_t k = 0; k < ring.size(); ++k) {
        const RingPoint& p = ring[k];
        const RingPoint& q = ring[(k + 1) % ring.size()];
        a += (p.x - ox) * (q.y - oy) - (q.x - ox) * (p.y - oy);
    }
    return a;
}

// The integer frame of the union: coordinates about the ring's middle,
// scaled by a power of two (exact both ways) that keeps them below 2^29, in
// the range where Clipper's products are plain 64-bit ones.
struct Frame {
    double cx = 0.0, cy = 0.0;
    int shift = 0; // the scale is 2^shift

    ClipperLib::IntPoint To(const RingPoint& p) const
    {
        return {static_cast<ClipperLib::cInt>(std::llround(std::ldexp(p.x - cx, shift))),
                static_cast<ClipperLib::cInt>(std::llround(std::ldexp(p.y - cy, shift)))};
    }
    RingPoint From(const ClipperLib::IntPoint& q) const
    {
        return {cx + std::ldexp(static_cast<double>(q.X), -shift), cy + std::ldexp(static_cast<double>(q.Y), -shift),
                nullptr};
    }
    // A few units of the integer grid, in world units: how far a point of the
    // union may lie from where it stands in ours.
    double Slack() const { return std::ldexp(4.0, -shift); }
};

bool FrameOf(const std::vector<RingPoint>& ring, Frame& frame)
{
    double x0 = ring[0].x, x1 = x0, y0 = ring[0].y, y1 = y0;
    for (const RingPoint& p : ring) {
        if (!std::isfinite(p.x) || !std::isfinite(p.y))
            return false;
        x0 = std::min(x0, p.x);
        x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y);
        y1 = std::max(y1, p.y);
    }
    int exponent = 0;
    std::frexp(std::max({x1 - x0, y1 - y0, 1e-9}), &exponent); // extent < 2^exponent
    frame.cx = (x0 + x1) / 2.0;
    frame.cy = (y0 + y1) / 2.0;
    frame.shift = 30 - exponent;
    return true;
}

// A loop of the union back in world coordinates: its points, and for each
// the place along the raw ring it comes from (a ring point's index, or for
// a crossing the earlier segment's index and how far along it lies).
struct Loop {
    std::vector<RingPoint> points;
    std::vector<double> along;
    bool hole = false;
};

class UnionMapper {
public:
    UnionMapper(const std::vector<RingPoint>& raw, const Frame& frame) : UnionMapper(raw, frame, SegmentCell(raw)) {}

    Loop Map(const ClipperLib::Path& path, bool hole)
    {
        Loop loop;
        loop.hole = hole;
        for (const ClipperLib::IntPoint& q : path) {
            const std::uint32_t k = RingPointAt(q);
            if (k != kNoPoint) {
                loop.points.push_back(m_raw[k]);
                loop.along.push_back(k);
            } else {
                double along = 0.0;
                loop.points.push_back(Crossing(m_frame.From(q), along));
                loop.along.push_back(along);
            }
        }
        PutBackRingPoints(loop);
        return loop;
    }

private:
    UnionMapper(const std::vector<RingPoint>& raw, const Frame& frame, double cell)
        : m_raw(raw), m_frame(frame), m_segments(SegmentGrid(raw, cell)), m_points(cell, raw.size())
    {
        for (std::size_t k = 0; k < raw.size(); ++k)
            m_points.AddPoint(raw[k].x, raw[k].y, static_cast<std::uint32_t>(k));
        m_points.Build();
    }

    // The first ring point the frame puts at q, or kNoPoint: one that lies
    // within half a unit of the frame of q's place in ours.
    std::uint32_t RingPointAt(const ClipperLib::IntPoint& q) const
    {
        const RingPoint v = m_frame.From(q);
        const double unit = std::ldexp(1.0, -m_frame.shift);
        std::uint32_t first = kNoPoint;
        m_points.ForEachInRectShared(
            v.x - unit, v.x + unit, v.y - unit, v.y + unit, [](std::uint32_t) { return true; },
            [&](std::uint32_t k) {
                if (k < first && m_frame.To(m_raw[k]) == q)
                    first = k;
            });
        return first;
    }

    // A point of the union that is no ring point: where two ring segments
    // cross, worked out from them in world coordinates, nearest to where the
    // union put it.
    RingPoint Crossing(const RingPoint& v, double& along)
    {
        const double slack = m_frame.Slack();
        const std::size_t n = m_raw.size();
        std::vector<std::uint32_t>& near = m_near;
        near.clear();
        m_segments.ForEachInRectShared(
            v.x - slack, v.x + slack, v.y - slack, v.y + slack, [](std::uint32_t) { return true; },
            [&](std::uint32_t s) {
                const RingPoint& a = m_raw[s];
                const RingPoint& b = m_raw[(s + 1) % n];
                if (PointSegmentDistance(v.x, v.y, a.x, a.y, b.x, b.y) <= slack)
                    near.push_back(s);
            });
        std::sort(near.begin(), near.end());
        RingPoint best = v;
        double bestDistance = 2.0 * slack;
        along = near.empty() ? static_cast<double>(n) : near.front() + 0.5;
        best.like = near.empty() ? m_raw[0].like : m_raw[near.front()].like;
        for (std::size_t i = 0; i < near.size(); ++i) {
            for (std::size_t j = i + 1; j < near.size(); ++j) {
                const RingPoint& a0 = m_raw[near[i]];
                const RingPoint& a1 = m_raw[(near[i] + 1) % n];
                const RingPoint& b0 = m_raw[near[j]];
                const RingPoint& b1 = m_raw[(near[j] + 1) % n];
                const double dax = a1.x - a0.x, day = a1.y - a0.y, dbx = b1.x - b0.x, dby = b1.y - b0.y;
                const double denom = dax * dby - day * dbx;
                if (!(std::fabs(denom) > 1e-12 * std::hypot(dax, day) * std::hypot(dbx, dby)))
                    continue; // parallel: the union's point stands
                const double t = ((b0.x - a0.x) * dby - (b0.y - a0.y) * dbx) / denom;
                const RingPoint c{a0.x + t * dax, a0.y + t * day, a0.like};
                const double distance = std::hypot(c.x - v.x, c.y - v.y);
                if (distance < bestDistance) {
                    bestDistance = distance;
                    best = c;
                    along = near[i] + std::clamp(t, 0.0, 1.0);
                }
            }
        }
        return best;
    }

    // Every ring point that lies on an edge of the loop, between its ends,
    // put into it there.
    void PutBackRingPoints(Loop& loop)
    {
        const double slack = m_frame.Slack();
        const std::size_t m = loop.points.size();
        Loop out;
        out.hole = loop.hole;
        std::vector<std::pair<double, std::uint32_t>>& on = m_on;
        for (std::size_t i = 0; i < m; ++i) {
            const RingPoint a = loop.points[i];
            const RingPoint b = loop.points[(i + 1) % m];
            out.points.push_back(a);
            out.along.push_back(loop.along[i]);
            const double dx = b.x - a.x, dy = b.y - a.y;
            const double l2 = dx * dx + dy * dy;
            if (!(l2 > 0.0))
                continue;
            on.clear();
            m_points.ForEachInRectShared(
                std::min(a.x, b.x) - slack, std::max(a.x, b.x) + slack, std::min(a.y, b.y) - slack,
                std::max(a.y, b.y) + slack, [](std::uint32_t) { return true; }, [&](std::uint32_t k) {
                    const RingPoint& p = m_raw[k];
                    if (std::hypot(p.x - a.x, p.y - a.y) <= slack || std::hypot(p.x - b.x, p.y - b.y) <= slack ||
                        PointSegmentDistance(p.x, p.y, a.x, a.y, b.x, b.y) > slack)
                        return;
                    on.emplace_back(((p.x - a.x) * dx + (p.y - a.y) * dy) / l2, k);
                });
            std::sort(on.begin(), on.end());
            for (std::size_t j = 0; j < on.size(); ++j) {
                const RingPoint& p = m_raw[on[j].second];
                const RingPoint& last = out.points.back();
                if (std::hypot(p.x - last.x, p.y - last.y) <= slack)
                    continue; // two ring points at one place
                out.points.push_back(p);
                out.along.push_back(on[j].second);
            }
        }
        loop = std::move(out);
    }

    const std::vector<RingPoint>& m_raw;
    const Frame& m_frame;
    plat::SpatialGrid m_segments;
    plat::SpatialGrid m_points;
    std::vector<std::uint32_t> m_near;                  // the ring segments by a crossing
    std::vector<std::pair<double, std::uint32_t>> m_on; // the ring points on an edge
};

} // namespace

std::vector<std::vector<RingPoint>> CleanOffsetLoops(const std::vector<RingPoint>& source,
                                                      const std::vector<RingPoint>& raw)
{
    const double sourceArea = TwiceArea(source);
    Frame frame;
    if (raw.size() < 3 || sourceArea == 0.0 || !std::isfinite(sourceArea) || !FrameOf(raw, frame))
        return {};
    ClipperLib::Path path;
    path.reserve(raw.size());
    for (const RingPoint& p : raw)
        path.push_back(frame.To(p));
    // The region is where the ring winds round the source's way: positive
    // for a source that runs counter-clockwise. The grids that map it back
    // are built meanwhile for a long ring.
    ClipperLib::Paths region;
    bool outOfRange = false;
    std::optional<UnionMapper> mapper;
    auto job = [&](std::size_t k) {
        if (k == 1) {
            mapper.emplace(raw, frame);
            return;
        }
        try {
            region = WindingRegion(std::move(path), sourceArea > 0.0);
        } catch (...) {
            outOfRange = true; // a coordinate out of Clipper's range: no outline can be trusted
        }
    };
    if (raw.size() < kSideBySideRing) {
        job(0);
        job(1);
    } else {
        plat::ParallelFor(2, job);
    }
    if (outOfRange)
        return {};
    std::vector<Loop> loops;
    for (const ClipperLib::Path& contour : region) {
        // Detail no cutter can show goes: where nearly parallel pieces of
        // the ring overlap (the cut mitres of a row of sharp teeth), the
        // union steps between them by far less than the tolerance. Ring
        // points on the edges left are put back on them as before.
        const ClipperLib::Path kept = WithoutSlivers(contour, std::ldexp(kSliverTol, frame.shift));
        if (kept.size() < 3)
            continue;
        // Outlines come counter-clockwise, holes clockwise.
        Loop loop = mapper->Map(kept, !ClipperLib::Orientation(contour));
        // Outlines run the source's way round, holes the other way.
        const double area = TwiceArea(loop.points);
        if (area == 0.0)
            continue;
        if (((area > 0.0) != (sourceArea > 0.0)) != loop.hole) {
            std::reverse(loop.points.begin(), loop.points.end());
            std::reverse(loop.along.begin(), loop.along.end());
        }
        // Each loop from its point that comes first along the ring.
        const auto first = std::min_element(loop.along.begin(), loop.along.end()) - loop.along.begin();
        std::rotate(loop.points.begin(), loop.points.begin() + first, loop.points.end());
        std::rotate(loop.along.begin(), loop.along.begin() + first, loop.along.end());
        loops.push_back(std::move(loop));
    }
    // The loops in the order they come along the ring.
    std::stable_sort(loops.begin(), loops.end(), [](const Loop& a, const Loop& b) { return a.along[0] < b.along[0]; });
    std::vector<std::vector<RingPoint>> kept;
    kept.reserve(loops.size());
    for (Loop& loop : loops)
        kept.push_back(std::move(loop.points));
    return kept;
}

bool RingMeetsItself(const std::vector<RingPoint>& ring)
{
    const std::size_t n = ring.size();
    const double eps = MeetTolerance(ring);
    std::vector<double> lengths(n);
    for (std::size_t k = 0; k < n; ++k)
        lengths[k] = std::hypot(ring[(k + 1) % n].x - ring[k].x, ring[(k + 1) % n].y - ring[k].y);
    plat::SpatialGrid grid = SegmentGrid(ring, SegmentCell(ring));
    bool met = false;
    for (std::uint32_t i = 0; i < n && !met; ++i) {
        const RingPoint& a0 = ring[i];
        const RingPoint& a1 = ring[(i + 1) % n];
        const double xmin = std::min(a0.x, a1.x) - eps, xmax = std::max(a0.x, a1.x) + eps;
        const double ymin = std::min(a0.y, a1.y) - eps, ymax = std::max(a0.y, a1.y) + eps;
        grid.ForEachInRectShared(
            xmin, xmax, ymin, ymax, [](std::uint32_t) { return true; }, [&](std::uint32_t j) {
                if (met || j <= i)
                    return;
                Meet m[2];
                const int count = SegmentsMeet(a0, a1, lengths[i], ring[j], ring[(j + 1) % n], lengths[j], eps, m);
                for (int k = 0; k < count && !met; ++k) {
                    // The end two neighbouring segments share is no meeting.
                    const bool aStart = m[k].t * lengths[i] <= eps, aEnd = (1.0 - m[k].t) * lengths[i] <= eps;
                    const bool bStart = m[k].u * lengths[j] <= eps, bEnd = (1.0 - m[k].u) * lengths[j] <= eps;
                    const std::uint32_t aPoint = aStart ? i : aEnd ? (i + 1) % n : kNoPoint;
                    const std::uint32_t bPoint = bStart ? j : bEnd ? (j + 1) % n : kNoPoint;
                    met = aPoint == kNoPoint || aPoint != bPoint;
                }
            });
    }
    return met;
}

bool RingComesWithin(const std::vector<RingPoint>& source, const std::vector<RingPoint>& ring, double reach)
{
    const std::size_t n = source.size();
    if (n < 2 || !(reach > 0.0))
        return false;
    // Cells a quarter of the reach wide: a point's query then looks at few
    // segments beyond the square it asks about.
    const plat::SpatialGrid grid = SegmentGrid(source, std::max(SegmentCell(source), reach / 4.0));
    for (const RingPoint& p : ring) {
        bool near = false;
        grid.ForEachInRectShared(
            p.x - reach, p.x + reach, p.y - reach, p.y + reach, [](std::uint32_t) { return true; },
            [&](std::uint32_t k) {
                const RingPoint& a = source[k];
                const RingPoint& b = source[(k + 1) % n];
                near = near || PointSegmentDistance(p.x, p.y, a.x, a.y, b.x, b.y) < reach;
            });
        if (near)
            return true;
    }
    return false;
}

} // namespace plat::offset
