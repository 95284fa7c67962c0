#include "EndGroups.h"

namespace plat::uniting {

namespace {

// Cells of a few ends are grouped by comparing each end with the groups
// made so far; more are sorted first.
constexpr std::size_t kCompareAtMost = 8;

} // namespace

EndGroups::EndGroups(double dist) : m_dist(dist), m_perCell(1.0 / (2.0 * dist)) {}

std::int64_t EndGroups::CellOf(double v) const
{
    // Monotonic in v, so an end within the distance of a point never falls
    // outside the cells of the point -/+ the distance; held to a range an
    // integer holds.
    constexpr double kLimit = 1e15;
    const double c = std::floor(v * m_perCell);
    // An infinite distance puts every end in one cell (infinity times 0).
    if (std::isnan(c))
        return 0;
    return static_cast<std::int64_t>(std::clamp(c, -kLimit, kLimit));
}

std::size_t EndGroups::Hash(std::int64_t cx, std::int64_t cy)
{
    std::uint64_t h = static_cast<std::uint64_t>(cx) * 0x9E3779B97F4A7C15ull ^
                      static_cast<std::uint64_t>(cy) * 0xC2B2AE3D27D4EB4Full;
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9ull;
    h ^= h >> 32;
    return static_cast<std::size_t>(h);
}

std::size_t EndGroups::Slot(std::int64_t cx, std::int64_t cy) const
{
    for (std::size_t s = Hash(cx, cy) & m_mask; m_used[s] != 0; s = (s + 1) & m_mask) {
        if (m_cells[s].cx == cx && m_cells[s].cy == cy)
            return s;
    }
    return kNoSlot;
}

void EndGroups::GroupCell(Group* ends, std::size_t count)
{
    const std::size_t first = m_groups.size();
    auto sameGroup = [](const Group& a, const Group& b) { return a.x == b.x && a.y == b.y && a.layer == b.layer; };
    if (count <= kCompareAtMost) {
        // The ends are in object order: a group's first end is its earliest.
        for (std::size_t k = 0; k < count; ++k) {
            std::size_t g = first;
            while (g < m_groups.size() && !sameGroup(m_groups[g], ends[k]))
                ++g;
            if (g == m_groups.size())
                m_groups.push_back(Group{ends[k].x, ends[k].y, ends[k].layer, ends[k].object, 0, 0});
            else
                ++m_groups[g].end; // counted now, placed below
        }
    } else {
        // A stable sort by point and layer keeps each group's ends in object
        // order.
        std::stable_sort(ends, ends + count, [](const Group& a, const Group& b) {
            if (a.x != b.x)
                return a.x < b.x;
            if (a.y != b.y)
                return a.y < b.y;
            return a.layer < b.layer;
        });
        for (std::size_t k = 0; k < count; ++k) {
            if (m_groups.size() > first && sameGroup(m_groups.back(), ends[k]))
                ++m_groups.back().end;
            else
                m_groups.push_back(Group{ends[k].x, ends[k].y, ends[k].layer, ends[k].object, 0, 0});
        }
    }
    // Each group's further ends, side by side in object order.
    std::size_t place = m_objects.size();
    for (std::size_t g = first; g < m_groups.size(); ++g) {
        const std::uint32_t further = m_groups[g].end;
        m_groups[g].next = m_groups[g].end = static_cast<std::uint32_t>(place);
        place += further;
    }
    m_objects.resize(place);
    if (count <= kCompareAtMost) {
        for (std::size_t k = 0; k < count; ++k) {
            std::size_t g = first;
            while (!sameGroup(m_groups[g], ends[k]))
                ++g;
            if (m_groups[g].object != ends[k].object)
                m_objects[m_groups[g].end++] = ends[k].object;
        }
    } else {
        std::size_t g = first;
        for (std::size_t k = 0; k < count; ++k) {
            if (!sameGroup(m_groups[g], ends[k]))
                ++g;
            if (m_groups[g].object != ends[k].object)
                m_objects[m_groups[g].end++] = ends[k].object;
        }
    }
}

void EndGroups::Build()
{
    // The cells in use, in a table at most half full, counting their ends.
    std::size_t slots = 16;
    while (slots < 2 * m_added.size())
        slots *= 2;
    m_cells.assign(slots, Cell{0, 0, 0, 0});
    m_used.assign(slots, 0);
    m_mask = slots - 1;
    std::vector<std::uint32_t> slotOf(m_added.size());
    for (std::size_t k = 0; k < m_added.size(); ++k) {
        const std::int64_t cx = CellOf(m_added[k].x), cy = CellOf(m_added[k].y);
        std::size_t s = Hash(cx, cy) & m_mask;
        while (m_used[s] != 0 && !(m_cells[s].cx == cx && m_cells[s].cy == cy))
            s = (s + 1) & m_mask;
        if (m_used[s] == 0) {
            m_used[s] = 1;
            m_cells[s].cx = cx;
            m_cells[s].cy = cy;
        }
        ++m_cells[s].end;
        slotOf[k] = static_cast<std::uint32_t>(s);
    }
    // The ends cell by cell, each cell's in object order.
    std::uint32_t sum = 0;
    for (std::size_t s = 0; s < slots; ++s) {
        const std::uint32_t count = m_cells[s].end;
        m_cells[s].begin = m_cells[s].end = sum;
        sum += count;
    }
    std::vector<Group> byCell(m_added.size());
    for (std::size_t k = 0; k < m_added.size(); ++k)
        byCell[m_cells[slotOf[k]].end++] = m_added[k];
    m_added = {};
    slotOf = {};
    // Each cell's ends become its groups.
    m_groups.reserve(byCell.size());
    m_objects.reserve(byCell.size());
    for (std::size_t s = 0; s < slots; ++s) {
        if (m_used[s] == 0)
            continue;
        Cell& cell = m_cells[s];
        const std::uint32_t from = cell.begin, to = cell.end;
        cell.begin = static_cast<std::uint32_t>(m_groups.size());
        GroupCell(byCell.data() + from, to - from);
        cell.end = static_cast<std::uint32_t>(m_groups.size());
    }
}

} // namespace plat::uniting
