/*
 * Files an outline's edges in buckets along x and answers point, vertical-gap and segment queries
 * from them. The constructor copies the node ring into m_pts and counts its edges. It files each
 * edge under every bucket its x span covers, with a counting pass, a prefix sum and a fill pass,
 * so that m_start and m_list form one flat array per bucket. Edges with a NaN end, or wider than
 * kMaxBucketsPerEdge buckets, go to m_wide instead. Each query visits the bucket holding x plus
 * every wide edge, and ClassifySegment cuts a segment at the edges and classifies each piece
 * through Classify.
 */
#include "OutlineIndex.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace plat {

namespace {

// An edge over more buckets than this is looked at for every point.
constexpr std::size_t kMaxBucketsPerEdge = 64;

} // namespace

OutlineIndex::OutlineIndex(const DOCNODE* nodes)
{
    // The list is circular, so the walk stops on reaching the head again as well as on null.
    for (const DOCNODE* n = nodes; n != nullptr;) {
        m_pts.push_back({n->m_x, n->m_y});
        n = n->m_pNext;
        if (n == nodes)
            break;
    }
    const std::size_t n = m_pts.size();
    // With fewer than three points m_edges stays 0, and every query then answers 255 or false.
    if (n < 3)
        return;
    const bool closedByRepeat = m_pts.front().x == m_pts.back().x && m_pts.front().y == m_pts.back().y;
    // Five points whose last repeats the first give four edges; otherwise edge n-1 runs from the
    // last point back to the first through (e + 1) % n.
    m_edges = closedByRepeat ? n - 1 : n;

    bool any = false;
    // NaN points are left out of the bounds; if every point is NaN, the bounds stay at 0.
    for (const Pt& p : m_pts) {
        if (std::isnan(p.x) || std::isnan(p.y))
            continue;
        m_xmin = any ? std::min(m_xmin, p.x) : p.x;
        m_xmax = any ? std::max(m_xmax, p.x) : p.x;
        any = true;
    }
    // One bucket per edge: xmin 0, xmax 10 and four edges give a width of 2.5. Equal x everywhere,
    // or a non-finite width, falls back to one bucket of width 1.
    std::size_t buckets = std::max<std::size_t>(1, m_edges);
    m_width = (m_xmax - m_xmin) / static_cast<double>(buckets);
    if (!(m_width > 0.0) || !std::isfinite(m_width)) {
        buckets = 1;
        m_width = 1.0;
    }
    m_start.assign(buckets + 1, 0);
    // Counting pass, then filling in edge order.
    std::vector<std::uint8_t> wide(m_edges, 0);
    // m_start[k + 1] counts the edges in bucket k, so the prefix sum that follows turns it into
    // offsets.
    for (std::size_t e = 0; e < m_edges; ++e) {
        const Pt& a = m_pts[e];
        const Pt& b = m_pts[(e + 1) % n];
        if (std::isnan(a.x) || std::isnan(b.x) || std::isnan(a.y) || std::isnan(b.y)) {
            wide[e] = 1;
            continue;
        }
        const std::size_t b0 = BucketOf(std::min(a.x, b.x)), b1 = BucketOf(std::max(a.x, b.x));
        // An edge from bucket 3 to bucket 70 covers 68 buckets, more than 64, so it goes to
        // m_wide.
        if (b1 - b0 + 1 > kMaxBucketsPerEdge) {
            wide[e] = 1;
            continue;
        }
        for (std::size_t k = b0; k <= b1; ++k)
            ++m_start[k + 1];
    }
    for (std::size_t k = 0; k < buckets; ++k)
        m_start[k + 1] += m_start[k];
    m_list.resize(m_start[buckets]);
    // fill holds each bucket's next free slot, so the edges within a bucket keep edge order.
    std::vector<std::uint32_t> fill(m_start.begin(), m_start.end() - 1);
    for (std::size_t e = 0; e < m_edges; ++e) {
        if (wide[e] != 0) {
            m_wide.push_back(static_cast<std::uint32_t>(e));
            continue;
        }
        const Pt& a = m_pts[e];
        const Pt& b = m_pts[(e + 1) % n];
        const std::size_t b0 = BucketOf(std::min(a.x, b.x)), b1 = BucketOf(std::max(a.x, b.x));
        for (std::size_t k = b0; k <= b1; ++k)
            m_list[fill[k]++] = static_cast<std::uint32_t>(e);
    }
}

std::size_t OutlineIndex::BucketOf(double x) const
{
    // Monotonic in x, so an edge whose span holds x shares x's bucket.
    const double b = std::floor((x - m_xmin) / m_width);
    // m_start has buckets + 1 entries, so this is the last bucket index.
    const double last = static_cast<double>(m_start.size() - 2);
    // The negated test also sends NaN to bucket 0. With width 2.5, x = 10 floors to 4 and is
    // clamped to bucket 3.
    if (!(b > 0.0))
        return 0;
    return b >= last ? static_cast<std::size_t>(last) : static_cast<std::size_t>(b);
}

std::uint8_t OutlineIndex::Classify(double x, double y) const
{
    if (m_edges == 0)
        return 255;
    const std::size_t n = m_pts.size();
    const std::uint32_t* first = nullptr;
    const std::uint32_t* last = nullptr;
    // A point outside the x range can only meet wide edges; first and last stay null, so the
    // bucket loop does nothing.
    if (!std::isnan(x) && !std::isnan(y) && x >= m_xmin && x <= m_xmax) {
        const std::size_t b = BucketOf(x);
        first = m_list.data() + m_start[b];
        last = m_list.data() + m_start[b + 1];
    } else if (m_wide.empty()) {
        return 0; // no edge spans x, no vertex lies there
    }
    auto forEach = [&](auto f) {
        for (const std::uint32_t* e = first; e != last; ++e) {
            if (f(*e))
                return true;
        }
        for (std::uint32_t e : m_wide) {
            if (f(e))
                return true;
        }
        return false;
    };
    // The rules of PolylineClassifyPoint, on the edges that can take part,
    // in one pass: a point on a vertex or an edge is on the outline whatever
    // the other edges say, so the first such edge answers.
    int rightward = 0;
    int leftward = 0;
    const bool on = forEach([&](std::uint32_t e) {
        const Pt& a = m_pts[e];
        const Pt& b = m_pts[(e + 1) % n];
        if ((a.x == x && a.y == y) || (b.x == x && b.y == y))
            return true;
        // A vertical edge answers on or off the outline by itself and never adds to the winding
        // counts.
        if (a.x == b.x)
            return x == a.x && y > std::min(a.y, b.y) && y < std::max(a.y, b.y);
        if (x > std::min(a.x, b.x) && x < std::max(a.x, b.x)) {
            const double edgeSlope = (b.y - a.y) / (b.x - a.x);
            const double pointSlope = (y - a.y) / (x - a.x);
            if (std::fabs(edgeSlope - pointSlope) < 1e-11)
                return true;
        }
        const bool right = a.x < b.x;
        const double lo = right ? a.x : b.x;
        const double hi = right ? b.x : a.x;
        // The half-open span counts a vertex shared by two edges only once.
        if (!(x >= lo && x < hi))
            return false;
        // This is the cross product of the edge direction and the point, measured from a.
        const double side = (b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x);
        if (right && side > 0.0)
            ++rightward;
        else if (!right && side < 0.0)
            ++leftward;
        return false;
    });
    if (on)
        return 1;
    // Take the square (0,0),(1,0),(1,1),(0,1) and the point (0.5,0.5). The bottom edge gives side
    // 0.5 and adds one to rightward; the top edge runs leftward with side 0.5 and adds nothing.
    // The counts differ, so the point is inside.
    return rightward == leftward ? 0 : 2;
}

bool OutlineIndex::VerticalGaps(double x, double y, double& up, double& down) const
{
    // Both gaps are set before the early return, so a false answer still leaves both infinite.
    up = down = std::numeric_limits<double>::infinity();
    if (m_edges == 0 || std::isnan(x) || std::isnan(y))
        return false;
    const std::size_t n = m_pts.size();
    auto look = [&](std::uint32_t e) {
        const Pt& a = m_pts[e];
        const Pt& b = m_pts[(e + 1) % n];
        double lo = 0.0;
        double hi = 0.0;
        // A vertical edge on the line gives a span of y; a sloped edge gives one y by
        // interpolation.
        if (a.x == b.x) {
            if (x != a.x)
                return;
            lo = std::min(a.y, b.y);
            hi = std::max(a.y, b.y);
        } else {
            if (!(x >= std::min(a.x, b.x) && x <= std::max(a.x, b.x)))
                return;
            lo = hi = a.y + (b.y - a.y) * ((x - a.x) / (b.x - a.x));
        }
        // A span straddling y means an edge passes through the point, so both gaps are zero.
        if (lo >= y)
            up = std::min(up, lo - y);
        else if (hi <= y)
            down = std::min(down, y - hi);
        else
            up = down = 0.0;
    };
    if (x >= m_xmin && x <= m_xmax) {
        const std::size_t bucket = BucketOf(x);
        for (std::uint32_t k = m_start[bucket]; k < m_start[bucket + 1]; ++k)
            look(m_list[k]);
    }
    for (std::uint32_t e : m_wide)
        look(e);
    return true;
}

std::uint8_t OutlineIndex::ClassifySegment(double ax, double ay, double bx, double by, bool startInside) const
{
    if (m_edges == 0)
        return 255;
    const std::size_t n = m_pts.size();
    const double ux = bx - ax, uy = by - ay;
    const double length2 = ux * ux + uy * uy;
    // A zero-length or non-finite segment is classified by its start point alone.
    if (!(length2 > 0.0) || !std::isfinite(length2))
        return Classify(ax, ay);
    // Where along the segment (0 .. 1) it meets an edge: crossings, touches,
    // and both ends of an edge it runs along. A cut too many only splits a
    // piece in two; the tolerance errs that way.
    thread_local std::vector<double> cuts;
    // The cuts start with both ends, so the pieces always cover the whole segment.
    cuts.assign({0.0, 1.0});
    const double x0 = std::min(ax, bx), x1 = std::max(ax, bx);
    const double y0 = std::min(ay, by), y1 = std::max(ay, by);
    auto look = [&](std::uint32_t e) {
        const Pt& p = m_pts[e];
        const Pt& q = m_pts[(e + 1) % n];
        if (std::max(p.x, q.x) < x0 || std::min(p.x, q.x) > x1 || std::max(p.y, q.y) < y0 ||
            std::min(p.y, q.y) > y1)
            return;
        const double vx = q.x - p.x, vy = q.y - p.y;
        const double wx = p.x - ax, wy = p.y - ay;
        const double d = ux * vy - uy * vx;
        // The scale makes the parallel test relative to both lengths.
        const double scale = std::sqrt(length2 * (vx * vx + vy * vy));
        if (std::fabs(d) <= 1e-12 * scale) {
            // Parallel: only a collinear edge meets it, at its ends.
            if (std::fabs(wx * uy - wy * ux) > 1e-9 * length2)
                return;
            // These are the edge's ends projected onto the segment as fractions of its length.
            for (double t : {(wx * ux + wy * uy) / length2, ((q.x - ax) * ux + (q.y - ay) * uy) / length2}) {
                if (t > 0.0 && t < 1.0)
                    cuts.push_back(t);
            }
            return;
        }
        // t is the place along the segment and s the place along the edge. The slack on s lets a
        // touch at an edge's end still count.
        const double t = (wx * vy - wy * vx) / d;
        const double s = (wx * uy - wy * ux) / d;
        constexpr double kSlack = 1e-9;
        if (s >= -kSlack && s <= 1.0 + kSlack && t > 0.0 && t < 1.0)
            cuts.push_back(t);
    };
    // Every edge whose x span meets the segment's, each once: in the first
    // of its buckets that the segment's span reaches.
    if (!(x1 < m_xmin || x0 > m_xmax)) {
        const std::size_t q0 = BucketOf(std::max(x0, m_xmin)), q1 = BucketOf(std::min(x1, m_xmax));
        for (std::size_t k = q0; k <= q1; ++k) {
            for (std::uint32_t i = m_start[k]; i < m_start[k + 1]; ++i) {
                const std::uint32_t e = m_list[i];
                const Pt& p = m_pts[e];
                const Pt& q = m_pts[(e + 1) % n];
                // An edge covering several buckets is looked at only in the bucket max(its first
                // bucket, q0). With a single bucket in range, no edge can be seen twice.
                if (q0 == q1 || std::max(BucketOf(std::min(p.x, q.x)), q0) == k)
                    look(e);
            }
        }
    }
    for (std::uint32_t e : m_wide)
        look(e);
    // Meeting no edge, it lies all on one side, as its start does.
    if (cuts.size() == 2 && startInside)
        return 2;
    std::sort(cuts.begin(), cuts.end());
    std::uint8_t answer = 1;
    for (std::size_t i = 0; i + 1 < cuts.size(); ++i) {
        // Repeated cuts leave zero-length pieces, which are skipped.
        if (!(cuts[i + 1] - cuts[i] > 1e-12))
            continue;
        const double t = (cuts[i] + cuts[i + 1]) / 2.0;
        // The first piece whose middle is outside answers 0 at once. Otherwise any inside piece
        // makes the answer 2, and all-on-outline pieces leave it at 1.
        const std::uint8_t k = Classify(ax + ux * t, ay + uy * t);
        if (k == 0)
            return 0;
        if (k == 2)
            answer = 2;
    }
    return answer;
}

} // namespace plat
