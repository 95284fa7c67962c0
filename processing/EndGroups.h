// The curve ends of one kind (the starts, or the ends) that the uniting of
// open curves may join, for its search of the earliest later curve with an
// end near a point. Ends at the very same point on the same layer form one
// group, which a search looks at once however many ends it holds: the
// copies of a block placed many times at one place share every end point,
// and looked at one by one they made each search as long as the copies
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
        m_added.push_back(Group{x + 0.0, y + 0.0, layer, object, 0, 0});
    }
    // Files the ends added; searches come after.
    void Build();

    // The earliest object above `after` that `alive` accepts, with an end
    // on `layer` strictly within the distance of (x, y) in x and in y;
    // kNone when none. From one search to the next `after` never falls, and
    // an object that `alive` rejected stays rejected.
    template <typename Alive>
    std::uint32_t FindEarliest(double x, double y, std::int32_t layer, std::uint32_t after, Alive alive);

private:
    struct Group {
        double x;
        double y;
        std::int32_t layer;
        std::uint32_t object; // the first end not yet passed by
        std::uint32_t next;   // the ends after it, in m_objects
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
    static constexpr std::size_t kNoSlot = std::numeric_limits<std::size_t>::max();
    std::int64_t CellOf(double v) const;
    std::size_t Slot(std::int64_t cx, std::int64_t cy) const;
    static std::size_t Hash(std::int64_t cx, std::int64_t cy);
    // The groups of one cell's ends, given (as places in m_added) in object
    // order.
    void GroupCell(const std::uint32_t* ends, std::size_t count);

    const double m_dist;
    const double m_perCell;
    std::vector<Group> m_added; // the ends as added, until Build
    std::vector<Group> m_groups;
    std::vector<std::uint32_t> m_objects;
    std::vector<Cell> m_cells; // open addressing, at most half full
    std::vector<std::uint8_t> m_used; // which of m_cells are cells
    std::size_t m_mask = 0;
};

template <typename Alive>
std::uint32_t EndGroups::FindEarliest(double x, double y, std::int32_t layer, std::uint32_t after, Alive alive)
{
    if (!std::isfinite(x) || !std::isfinite(y) || m_cells.empty())
        return kNone;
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
                Group& group = m_groups[g];
                bool live = group.object > after && alive(group.object);
                while (!live && group.next < group.end) {
                    group.object = m_objects[group.next++];
                    live = group.object > after && alive(group.object);
                }
                if (!live) {
                    // Spent: the cell's last group takes its place.
                    group = m_groups[--cell.end];
                    continue;
                }
                if (group.layer == layer && std::fabs(group.x - x) < m_dist && std::fabs(group.y - y) < m_dist)
                    best = std::min(best, group.object);
                ++g;
            }
        }
    }
    return best;
}

} // namespace plat::uniting
