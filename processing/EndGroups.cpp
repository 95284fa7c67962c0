#include "EndGroups.h"

namespace plat::uniting {

namespace {

// Cells of this many ends at most are grouped without sorting.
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

void EndGroups::GroupCell(const std::uint32_t* ends, std::size_t count)
{
    const std::size_t first = m_groups.size();
    auto sameGroup = [](const Group& a, const Group& b) { return a.x == b.x && a.y == b.y && a.layer == b.layer; };
    // Few ends are compared with the cell's groups made so far; more are
    // sorted by point and layer first, stably, so that each group's ends
    // stay in object order and a group's ends follow each other.
    const bool few = count <= kCompareAtMost;
    std::vector<std::uint32_t> sorted;
    if (!few) {
        sorted.assign(ends, ends + count);
        std::stable_sort(sorted.begin(), sorted.end(), [this](std::uint32_t i, std::uint32_t j) {
            const Group& a = m_added[i];
            const Group& b = m_added[j];
            if (a.x != b.x)
                return a.x < b.x;
            if (a.y != b.y)
                return a.y < b.y;
            return a.layer < b.layer;
        });
        ends = sorted.data();
    }
    // Twice over the ends: first each group is made with its earliest end
    // and counts its further ones, then these are placed side by side.
    for (int pass = 0; pass < 2; ++pass) {
        std::size_t g = first;
        for (std::size_t k = 0; k < count; ++k) {
            const Group& end = m_added[ends[k]];
            if (few) {
                g = first;
                while (g < m_groups.size() && !sameGroup(m_groups[g], end))
                    ++g;
            } else if (k > 0 && !sameGroup(m_groups[g], end)) {
                ++g;
            }
            if (g == m_groups.size())
                m_groups.push_back(Group{end.x, end.y, end.layer, end.object, 0, 0});
            else if (pass == 0)
                ++m_groups[g].end;
            else if (m_groups[g].object != end.object)
                m_objects[m_groups[g].end++] = end.object;
        }
        if (pass == 0) {
            std::size_t place = m_objects.size();
            for (std::size_t h = first; h < m_groups.size(); ++h) {
                const std::uint32_t further = m_groups[h].end;
                m_groups[h].next = m_groups[h].end = static_cast<std::uint32_t>(place);
                place += further;
            }
            m_objects.resize(place);
        }
    }
}

void EndGroups::Build()
{
    // The cells in use, in a table kept at most half full, counting their
    // ends; then each cell's ends, in object order, become its groups.
    m_mask = 15;
    m_cells.assign(m_mask + 1, Cell{0, 0, 0, 0});
    m_used.assign(m_mask + 1, 0);
    std::size_t inUse = 0;
    auto place = [this](std::int64_t cx, std::int64_t cy) {
        std::size_t s = Hash(cx, cy) & m_mask;
        while (m_used[s] != 0 && !(m_cells[s].cx == cx && m_cells[s].cy == cy))
            s = (s + 1) & m_mask;
        return s;
    };
    for (const Group& end : m_added) {
        const std::int64_t cx = CellOf(end.x), cy = CellOf(end.y);
        std::size_t s = place(cx, cy);
        if (m_used[s] == 0) {
            if (2 * (inUse + 1) > m_mask + 1) {
                std::vector<Cell> cells(2 * (m_mask + 1), Cell{0, 0, 0, 0});
                std::vector<std::uint8_t> used(cells.size(), 0);
                cells.swap(m_cells);
                used.swap(m_used);
                m_mask = m_cells.size() - 1;
                for (std::size_t o = 0; o < cells.size(); ++o) {
                    if (used[o] != 0) {
                        const std::size_t n = place(cells[o].cx, cells[o].cy);
                        m_cells[n] = cells[o];
                        m_used[n] = 1;
                    }
                }
                s = place(cx, cy);
            }
            m_used[s] = 1;
            m_cells[s].cx = cx;
            m_cells[s].cy = cy;
            ++inUse;
        }
        ++m_cells[s].end;
    }
    std::uint32_t sum = 0;
    for (Cell& cell : m_cells) {
        const std::uint32_t count = cell.end;
        cell.begin = cell.end = sum;
        sum += count;
    }
    std::vector<std::uint32_t> byCell(m_added.size());
    for (std::size_t k = 0; k < m_added.size(); ++k) {
        Cell& cell = m_cells[place(CellOf(m_added[k].x), CellOf(m_added[k].y))];
        byCell[cell.end++] = static_cast<std::uint32_t>(k);
    }
    for (std::size_t s = 0; s <= m_mask; ++s) {
        if (m_used[s] == 0)
            continue;
        Cell& cell = m_cells[s];
        const std::uint32_t from = cell.begin, to = cell.end;
        cell.begin = static_cast<std::uint32_t>(m_groups.size());
        GroupCell(byCell.data() + from, to - from);
        cell.end = static_cast<std::uint32_t>(m_groups.size());
    }
    m_added = {};
}

} // namespace plat::uniting
