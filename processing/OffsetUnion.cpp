// The region a ring winds round, in strips side by side for a long ring.
//
// Within a strip between two vertical cuts the ring's winding number is
// that of the ring with every excursion out of the strip pressed flat onto
// the cut it left by (the excursion comes back by the same cut, since the
// strip runs the whole height, and pressing it onto that line never moves
// it across a point inside the strip). So each strip unites its own pieces
// of the ring, its runs inside joined along the cuts, and the strips' loops
// are joined again: an edge along a cut that both sides have is inside the
// region and goes, one that only one side has is the region's own edge.
#include "OffsetUnion.h"

#include "platform/ParallelFor.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

namespace plat::offset {

namespace {

using ClipperLib::cInt;
using ClipperLib::IntPoint;
using ClipperLib::Path;
using ClipperLib::Paths;

// A point of the integer frame as one key (both coordinates lie below 2^31).
std::uint64_t PointKey(const IntPoint& p)
{
    return (static_cast<std::uint64_t>(p.X) << 32) ^ (static_cast<std::uint64_t>(p.Y) & 0xFFFFFFFFull);
}

// Ring points a strip holds, about: few enough of an outline's bumps for
// the union of one strip to stay quick (the parting of loops that touch
// takes time growing with the square of a loop's points), and many strips
// for the processors to share.
constexpr std::size_t kStripPoints = 256;

// Loops that touch themselves or each other are given apart: without that,
// Clipper joins the pieces of a ring that runs along itself (as the ring of
// a strip does along its cuts) wrongly now and then.
Paths UnionOf(const Path& ring)
{
    ClipperLib::Clipper clipper;
    clipper.StrictlySimple(true);
    Paths out;
    if (clipper.AddPath(ring, ClipperLib::ptSubject, true))
        clipper.Execute(ClipperLib::ctUnion, out, ClipperLib::pftPositive, ClipperLib::pftPositive);
    return out;
}

// Vertices one left-out run may hold: the test of a run takes time growing
// with its square.
constexpr std::size_t kLongestSliverRun = 64;

// True when p lies within `tolerance` of the segment a-c.
bool NearSegment(const IntPoint& p, const IntPoint& a, const IntPoint& c, double tolerance)
{
    const double dx = static_cast<double>(c.X - a.X), dy = static_cast<double>(c.Y - a.Y);
    const double px = static_cast<double>(p.X - a.X), py = static_cast<double>(p.Y - a.Y);
    const double l2 = dx * dx + dy * dy, along = px * dx + py * dy;
    double d2;
    if (l2 == 0.0 || along <= 0.0)
        d2 = px * px + py * py;
    else if (along >= l2)
        d2 = (px - dx) * (px - dx) + (py - dy) * (py - dy);
    else
        d2 = (px * dy - py * dx) * (px * dy - py * dx) / l2;
    return d2 <= tolerance * tolerance;
}

class Strips {
public:
    explicit Strips(const Path& ring) : m_ring(ring)
    {
        std::vector<cInt> xs;
        xs.reserve(ring.size());
        for (const IntPoint& p : ring)
            xs.push_back(p.X);
        std::sort(xs.begin(), xs.end());
        for (std::size_t k = kStripPoints; k < xs.size(); k += kStripPoints)
            if (xs[k] > xs.front() && xs[k] < xs.back() && (m_cuts.empty() || xs[k] > m_cuts.back()))
                m_cuts.push_back(xs[k]);
    }

    std::size_t Count() const { return m_cuts.size() + 1; }

    Paths Region()
    {
        std::vector<Path> pieces = Pieces();
        // The strips are united side by side: each is a union of its own.
        std::vector<Paths> united(pieces.size());
        plat::ParallelFor(pieces.size(), [&](std::size_t s) {
            if (pieces[s].size() >= 3)
                united[s] = UnionOf(pieces[s]);
        });
        std::vector<Edge> edges;
        // Per cut, the stretches the strips' loops run along it: +1 up, -1
        // down, at their lower and upper ends.
        std::vector<std::vector<std::pair<cInt, int>>> along(m_cuts.size());
        for (std::size_t s = 0; s < pieces.size(); ++s) {
            for (const Path& loop : united[s]) {
                const std::size_t first = edges.size();
                for (std::size_t i = 0; i < loop.size(); ++i) {
                    const IntPoint& a = loop[i];
                    const IntPoint& b = loop[(i + 1) % loop.size()];
                    std::size_t cut = m_cuts.size();
                    if (a.X == b.X && s > 0 && a.X == m_cuts[s - 1])
                        cut = s - 1;
                    else if (a.X == b.X && s < m_cuts.size() && a.X == m_cuts[s])
                        cut = s;
                    if (cut == m_cuts.size()) {
                        edges.push_back({a, b, kFindNext});
                        continue;
                    }
                    const int up = b.Y > a.Y ? 1 : -1;
                    along[cut].push_back({std::min(a.Y, b.Y), up});
                    along[cut].push_back({std::max(a.Y, b.Y), -up});
                }
                // Off the cuts a point belongs to this strip's loop alone:
                // the edge after it is the loop's next.
                for (std::size_t k = first; k < edges.size(); ++k) {
                    const std::size_t next = k + 1 < edges.size() ? k + 1 : first;
                    if (!OnCut(edges[k].b) && edges[next].a == edges[k].b)
                        edges[k].next = next;
                }
            }
        }
        for (std::size_t c = 0; c < m_cuts.size(); ++c)
            KeepUnshared(m_cuts[c], along[c], edges);
        return Loops(edges);
    }

private:
    // The edge after one whose end lies on a cut is looked for among the
    // edges that start there.
    static constexpr std::size_t kFindNext = static_cast<std::size_t>(-1);

    struct Edge {
        IntPoint a, b;
        std::size_t next; // the loop's next edge, or kFindNext
    };

    // Where the edge p-q crosses the vertical line x: the same point for
    // the strips on either side.
    static cInt CrossingY(const IntPoint& p, const IntPoint& q, cInt x)
    {
        const long double t = static_cast<long double>(q.Y - p.Y) * static_cast<long double>(x - p.X) /
                              static_cast<long double>(q.X - p.X);
        return p.Y + static_cast<cInt>(std::llround(t));
    }

    std::size_t StripOf(double x) const
    {
        return static_cast<std::size_t>(
            std::lower_bound(m_cuts.begin(), m_cuts.end(), x, [](cInt cut, double v) { return cut < v; }) -
            m_cuts.begin());
    }

    static void Add(Path& path, const IntPoint& a, const IntPoint& b)
    {
        if (path.empty() || path.back() != a)
            path.push_back(a);
        path.push_back(b);
    }

    // Each strip's runs of the ring in ring order: consecutive runs meet
    // along the cut the ring left and came back by.
    std::vector<Path> Pieces() const
    {
        std::vector<Path> pieces(Count());
        const std::size_t n = m_ring.size();
        for (std::size_t i = 0; i < n; ++i) {
            const IntPoint& p = m_ring[i];
            const IntPoint& q = m_ring[(i + 1) % n];
            if (p.X == q.X) {
                // Along a cut: both sides' edge.
                const auto at = std::lower_bound(m_cuts.begin(), m_cuts.end(), p.X);
                const auto s = static_cast<std::size_t>(at - m_cuts.begin());
                Add(pieces[s], p, q);
                if (at != m_cuts.end() && *at == p.X)
                    Add(pieces[s + 1], p, q);
                continue;
            }
            const cInt lo = std::min(p.X, q.X), hi = std::max(p.X, q.X);
            const auto first = std::upper_bound(m_cuts.begin(), m_cuts.end(), lo);
            const auto last = std::lower_bound(m_cuts.begin(), m_cuts.end(), hi);
            IntPoint a = p;
            auto step = [&](cInt x) {
                const IntPoint c(x, CrossingY(p, q, x));
                Add(pieces[StripOf((static_cast<double>(a.X) + static_cast<double>(c.X)) / 2.0)], a, c);
                a = c;
            };
            if (p.X < q.X) {
                for (auto it = first; it != last; ++it)
                    step(*it);
            } else {
                for (auto it = last; it != first;)
                    step(*--it);
            }
            Add(pieces[StripOf((static_cast<double>(a.X) + static_cast<double>(q.X)) / 2.0)], a, q);
        }
        for (Path& piece : pieces)
            if (piece.size() > 1 && piece.back() == piece.front())
                piece.pop_back();
        return pieces;
    }

    // The stretches along cut x that one side's loops run and the other's
    // do not, as edges the way that side runs.
    static void KeepUnshared(cInt x, std::vector<std::pair<cInt, int>>& along, std::vector<Edge>& edges)
    {
        std::sort(along.begin(), along.end());
        int net = 0;
        for (std::size_t i = 0; i < along.size();) {
            const cInt y = along[i].first;
            for (; i < along.size() && along[i].first == y; ++i)
                net += along[i].second;
            if (i == along.size() || net == 0)
                continue;
            const IntPoint lo(x, y), hi(x, along[i].first);
            edges.push_back(net > 0 ? Edge{lo, hi, kFindNext} : Edge{hi, lo, kFindNext});
        }
    }

    bool OnCut(const IntPoint& p) const { return std::binary_search(m_cuts.begin(), m_cuts.end(), p.X); }

    // True when v, a point on a cut made by the cutting, lies on the way
    // from u to w (to the rounding of the crossings with the cuts).
    bool MadeByTheCut(const IntPoint& u, const IntPoint& v, const IntPoint& w,
                      const std::vector<std::uint64_t>& ringPoints) const
    {
        if (!OnCut(v) || std::binary_search(ringPoints.begin(), ringPoints.end(), PointKey(v)))
            return false;
        const long double dx = static_cast<long double>(w.X - u.X), dy = static_cast<long double>(w.Y - u.Y);
        const long double vx = static_cast<long double>(v.X - u.X), vy = static_cast<long double>(v.Y - u.Y);
        const long double length = std::sqrt(dx * dx + dy * dy);
        const long double along = vx * dx + vy * dy;
        return length > 0 && along > 0 && along < length * length && std::fabs(dx * vy - dy * vx) <= 2 * length;
    }

    // The edges linked into loops, without the points the cuts added.
    Paths Loops(const std::vector<Edge>& edges) const
    {
        // The edges that start on a cut, and the ring's points there.
        std::vector<std::pair<std::uint64_t, std::size_t>> from;
        for (std::size_t k = 0; k < edges.size(); ++k)
            if (OnCut(edges[k].a))
                from.emplace_back(PointKey(edges[k].a), k);
        std::sort(from.begin(), from.end());
        std::vector<std::uint64_t> ringPoints;
        for (const IntPoint& p : m_ring)
            if (OnCut(p))
                ringPoints.push_back(PointKey(p));
        std::sort(ringPoints.begin(), ringPoints.end());
        std::vector<bool> used(edges.size(), false);
        Paths loops;
        for (std::size_t k0 = 0; k0 < edges.size(); ++k0) {
            if (used[k0])
                continue;
            Path loop;
            for (std::size_t k = k0; k != edges.size();) {
                used[k] = true;
                loop.push_back(edges[k].a);
                const std::size_t next = edges[k].next;
                if (next != kFindNext) {
                    k = used[next] ? edges.size() : next;
                    continue;
                }
                const std::uint64_t key = PointKey(edges[k].b);
                k = edges.size();
                for (auto it = std::lower_bound(from.begin(), from.end(), std::make_pair(key, std::size_t{0}));
                     it != from.end() && it->first == key; ++it)
                    if (!used[it->second]) {
                        k = it->second;
                        break;
                    }
            }
            Path kept;
            for (const IntPoint& p : loop) {
                kept.push_back(p);
                while (kept.size() >= 3 &&
                       MadeByTheCut(kept[kept.size() - 3], kept[kept.size() - 2], kept.back(), ringPoints))
                    kept.erase(kept.end() - 2);
            }
            // Round the loop's closing point.
            for (bool removed = true; removed && kept.size() >= 3;) {
                removed = false;
                if (MadeByTheCut(kept[kept.size() - 2], kept.back(), kept.front(), ringPoints)) {
                    kept.pop_back();
                    removed = true;
                } else if (MadeByTheCut(kept.back(), kept.front(), kept[1], ringPoints)) {
                    kept.erase(kept.begin());
                    removed = true;
                }
            }
            if (kept.size() >= 3)
                loops.push_back(std::move(kept));
        }
        return loops;
    }

    const Path& m_ring;
    std::vector<cInt> m_cuts; // the x of each cut, rising
};

} // namespace

Path WithoutSlivers(const Path& loop, double tolerance)
{
    const std::size_t n = loop.size();
    if (n < 4 || !(tolerance > 0.0))
        return loop;
    std::size_t start = 0;
    for (std::size_t k = 1; k < n; ++k)
        if (loop[k].Y < loop[start].Y || (loop[k].Y == loop[start].Y && loop[k].X < loop[start].X))
            start = k;
    auto at = [&](std::size_t k) -> const IntPoint& { return loop[(start + k) % n]; };
    Path kept{at(0)};
    // Each vertex goes while every vertex since the last one kept lies
    // within the tolerance of the edge from that one to the next.
    std::size_t anchor = 0;
    for (std::size_t k = 1; k < n; ++k) {
        bool goes = k - anchor <= kLongestSliverRun;
        for (std::size_t j = anchor + 1; goes && j <= k; ++j)
            goes = NearSegment(at(j), at(anchor), at(k + 1), tolerance);
        if (!goes) {
            kept.push_back(at(k));
            anchor = k;
        }
    }
    return kept;
}

Paths WindingRegion(Path ring, bool positive)
{
    if (!positive)
        std::reverse(ring.begin(), ring.end());
    if (ring.size() <= 2 * kStripPoints)
        return UnionOf(ring);
    Strips strips(ring);
    if (strips.Count() < 2)
        return UnionOf(ring);
    return strips.Region();
}

} // namespace plat::offset
