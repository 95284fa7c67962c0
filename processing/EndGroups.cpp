#include "EndGroups.h"

namespace plat::uniting {

namespace {

// Cells of this many ends at most are grouped by insertion.
constexpr std::size_t kInsertAtMost = 16;

} // namespace

EndGroups::EndGroups(double dist)
    : m_dist(dist), m_perSquare(static_cast<double>(std::int64_t{1} << kSquareBits) / (2.0 * dist))
{
}

std::int64_t EndGroups::SquareOf(double v) const
{
    // Monotonic in v, so an end within the distance of a point never falls
    // outside the cells of the point -/+ the distance; held to a range an
    // integer holds.
    constexpr double kLimit = 1e15;
    const double c = std::floor(v * m_perSquare);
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

void EndGroups::GroupCell(std::uint32_t* ends, std::size_t count)
{
    // By square and layer, stably, so that each group's ends stay in object
    // order and follow each other.
    auto before = [this](std::uint32_t i, std::uint32_t j) {
        const Added& a = m_added[i];
        const Added& b = m_added[j];
        if (a.sx != b.sx)
            return a.sx < b.sx;
        if (a.sy != b.sy)
            return a.sy < b.sy;
        return a.layer < b.layer;
    };
    if (count <= kInsertAtMost) {
        for (std::size_t k = 1; k < count; ++k) {
            const std::uint32_t e = ends[k];
            std::size_t m = k;
            for (; m > 0 && before(e, ends[m - 1]); --m)
                ends[m] = ends[m - 1];
            ends[m] = e;
        }
    } else {
        std::stable_sort(ends, ends + count, before);
    }
    for (std::size_t k = 0; k < count; ++k) {
        const Added& end = m_added[ends[k]];
        if (k == 0 || before(ends[k - 1], ends[k])) {
            const auto at = static_cast<std::uint32_t>(m_ends.size());
            m_groups.push_back(Group{end.x, end.y, end.x, end.y, end.layer, end.object, at, at});
        }
        Group& group = m_groups.back();
        group.x0 = std::min(group.x0, end.x);
        group.x1 = std::max(group.x1, end.x);
        group.y0 = std::min(group.y0, end.y);
        group.y1 = std::max(group.y1, end.y);
        m_ends.push_back(End{end.x, end.y, end.object});
        ++group.end;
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
    for (const Added& end : m_added) {
        const std::int64_t cx = CellOfSquare(end.sx), cy = CellOfSquare(end.sy);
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
        Cell& cell = m_cells[place(CellOfSquare(m_added[k].sx), CellOfSquare(m_added[k].sy))];
        byCell[cell.end++] = static_cast<std::uint32_t>(k);
    }
    m_ends.reserve(m_added.size());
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
