// The curve ends of one kind (the starts, or the ends) that the uniting of
// open curves may join, for its search of the earliest later curve with an
// end near a point. Ends on one layer in one small square (a thousandth of
// the distance a search reaches) form one group, whose ends a search looks
// at together when the group lies wholly inside or wholly outside its
// reach: the copies of a block placed many times at one place share every
// end point, and the ends CAD arithmetic leaves a hair apart lie a hair
// apart; looked at one by one they made each search as long as the ends
// were many. A group's ends stand in list order; those a search has passed
// by (joined away, or not later than the curve in hand) are dropped from
// its front for good, and a group left without ends leaves its cell.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

namespace plat::uniting {

class EndGroups {
public:
    static constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();

    // `dist`: the distance a search reaches (the join distance), positive.
    explicit EndGroups(double dist);

    // Room for `count` ends.
    void Reserve(std::size_t count) { m_added.reserve(count); }
    // Ends are added in rising object order, with finite coordinates.
    void Add(double x, double y, std::int32_t layer, std::uint32_t object)
    {
        // -0 and 0 are one point.
        x += 0.0;
        y += 0.0;
        m_added.push_back(Added{x, y, SquareOf(x), SquareOf(y), layer, object});
    }
    // Files the ends added; searches come after.
    void Build();

    // The earliest object above `after` that `alive` accepts, with an end
    // on `layer` strictly within the distance of (x, y) in x and in y;
    // kNone when none. From one search to the next `after` never falls, and
    // an object that `alive` rejected stays rejected.
    template <typename Alive>
    std::uint32_t FindEarliest(double x, double y, std::int32_t layer, std::uint32_t after, Alive alive);

    // How many groups and single ends the searches so far looked at.
    std::uint64_t Looks() const { return m_looks; }

private:
    struct Added {
        double x;
        double y;
        std::int64_t sx; // the small square
        std::int64_t sy;
        std::int32_t layer;
        std::uint32_t object;
    };
    struct End {
        double x;
        double y;
        std::uint32_t object;
    };
    struct Group {
        double x0; // the box of its ends
        double y0;
        double x1;
        double y1;
        std::int32_t layer;
        std::uint32_t object; // the first end not yet passed by, m_ends[begin]
        std::uint32_t begin; // its ends not yet passed by: m_ends[begin .. end)
        std::uint32_t end;
    };
    // A cell of twice the distance, so that a search meets at most two
    // columns and two rows of them; its groups in any order.
    struct Cell {
        std::int64_t cx;
        std::int64_t cy;
        std::uint32_t begin;
        std::uint32_t end; // its groups: m_groups[begin .. end)
    };
    // A cell is 2^kSquareBits squares wide.
    static constexpr int kSquareBits = 10;
    static constexpr std::size_t kNoSlot = std::numeric_limits<std::size_t>::max();
    std::int64_t SquareOf(double v) const;
    static std::int64_t CellOfSquare(std::int64_t s) { return s >> kSquareBits; }
    std::int64_t CellOf(double v) const { return CellOfSquare(SquareOf(v)); }
    std::size_t Slot(std::int64_t cx, std::int64_t cy) const;
    static std::size_t Hash(std::int64_t cx, std::int64_t cy);
    // The groups of one cell's ends, given (as places in m_added) in object
    // order.
    void GroupCell(std::uint32_t* ends, std::size_t count);

    const double m_dist;
    const double m_perSquare;
    std::vector<Added> m_added; // the ends as added, until Build
    std::vector<Group> m_groups;
    std::vector<End> m_ends;
    std::vector<Cell> m_cells; // open addressing, at most half full
    std::vector<std::uint8_t> m_used; // which of m_cells are cells
    std::size_t m_mask = 0;
    std::uint64_t m_looks = 0;
};

template <typename Alive>
std::uint32_t EndGroups::FindEarliest(double x, double y, std::int32_t layer, std::uint32_t after, Alive alive)
{
    if (!std::isfinite(x) || !std::isfinite(y) || m_cells.empty())
        return kNone;
    // The same test as for one end: a difference rounds monotonically, so
    // a box's corners tell for every end inside it.
    auto near = [this](double v, double c) { return std::fabs(v - c) < m_dist; };
    std::uint32_t best = kNone;
    const std::int64_t x0 = CellOf(x - m_dist), x1 = CellOf(x + m_dist);
    const std::int64_t y0 = CellOf(y - m_dist), y1 = CellOf(y + m_dist);
    for (std::int64_t cx = x0; cx <= x1; ++cx) {
        for (std::int64_t cy = y0; cy <= y1; ++cy) {
            const std::size_t s = Slot(cx, cy);
            if (s == kNoSlot)
                continue;
            Cell& cell = m_cells[s];
            for (std::uint32_t g = cell.begin; g < cell.end;) {
                ++m_looks;
                Group& group = m_groups[g];
                bool live = group.object > after && alive(group.object);
                while (!live && ++group.begin < group.end) {
                    group.object = m_ends[group.begin].object;
                    live = group.object > after && alive(group.object);
                }
                if (!live) {
                    // Spent: the cell's last group takes its place.
                    group = m_groups[--cell.end];
                    continue;
                }
                ++g;
                if (group.layer != layer || group.object >= best)
                    continue;
                if (near(group.x0, x) && near(group.x1, x) && near(group.y0, y) && near(group.y1, y)) {
                    best = group.object;
                    continue;
                }
                if (group.x1 - x <= -m_dist || group.x0 - x >= m_dist || group.y1 - y <= -m_dist ||
                    group.y0 - y >= m_dist)
                    continue;
                // Partly within reach (a search from about the distance
                // away): end by end.
                for (std::uint32_t k = group.begin; k < group.end && m_ends[k].object < best; ++k) {
                    ++m_looks;
                    const End& end = m_ends[k];
                    if (near(end.x, x) && near(end.y, y) && alive(end.object)) {
                        best = end.object;
                        break;
                    }
                }
            }
        }
    }
    return best;
}

} // namespace plat::uniting
