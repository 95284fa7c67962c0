/*
 * Holds scan runs in blocks of three parallel arrays (first ends, second ends, packed greys),
 * while each line keeps the index of its first run. Add fills the last block and maps a new one at
 * each block boundary. Scale and TakeRing take a line's runs as the range up to the next line's
 * first index. TakeRing then empties the store.
 */
#include "ScanRuns.h"

#include "SegNodePool.h"
#include "platform/LargeBlock.h"

#include <algorithm>

namespace {

// 2^19 runs of 20 bytes are exactly 10 MiB, five 2 MiB granules, so the rounding adds nothing.
constexpr std::size_t kN = ScanRuns::kBlockRuns;
// Both ends of a block's runs, then their greys (grey0 | grey1 << 16).
constexpr std::size_t kBlockBytes = plat::RoundToLargeBlocks(kN * (2 * sizeof(double) + sizeof(std::uint32_t)));

} // namespace

struct ScanRuns::Block {
    // First ends start the block, second ends follow after kN doubles, greys after 2·kN doubles (8
    // MiB in).
    double* A0() { return reinterpret_cast<double*>(this); }
    double* A1() { return A0() + kN; }
    std::uint32_t* Greys() { return reinterpret_cast<std::uint32_t*>(A1() + kN); }
};

void ScanRuns::BlockFree::operator()(Block* b) const
{
    plat::FreeLargeBlock(b, kBlockBytes);
}

ScanRuns::~ScanRuns() = default;

void ScanRuns::BeginLine(double fixed, bool row)
{
    m_lines.push_back(Line{fixed, row, m_count});
}

bool ScanRuns::Add(double a0, double a1, std::uint16_t grey0, std::uint16_t grey1)
{
    // An index of 0 means the last block is full or none exists yet; a failed allocation leaves
    // m_count unchanged, so the next Add tries again.
    const std::size_t at = m_count % kN;
    if (at == 0) {
        auto* block = static_cast<Block*>(plat::AllocateLargeBlock(kBlockBytes));
        if (block == nullptr)
            return false;
        m_blocks.emplace_back(block);
    }
    Block& b = *m_blocks.back();
    b.A0()[at] = a0;
    b.A1()[at] = a1;
    b.Greys()[at] = std::uint32_t{grey0} | std::uint32_t{grey1} << 16;
    ++m_count;
    return true;
}

void ScanRuns::Scale(double xScale, double yScale)
{
    for (std::size_t n = 0; n < m_lines.size(); ++n) {
        Line& line = m_lines[n];
        // A row runs along x, so its ends take xScale and its fixed y takes yScale; a column the
        // reverse.
        const double along = line.row ? xScale : yScale;
        line.fixed *= line.row ? yScale : xScale;
        // The last line's runs end at m_count.
        const std::size_t end = n + 1 < m_lines.size() ? m_lines[n + 1].first : m_count;
        for (std::size_t k = line.first; k < end; ++k) {
            Block& b = *m_blocks[k / kN];
            b.A0()[k % kN] *= along;
            b.A1()[k % kN] *= along;
        }
    }
}

SEGNODE* ScanRuns::TakeRing()
{
    // Tens of millions of segments: taken from the pool in batches.
    PathRecordStock stock;
    SEGNODE* first = nullptr;
    SEGNODE* last = nullptr;
    for (std::size_t n = 0; n < m_lines.size(); ++n) {
        const Line& line = m_lines[n];
        const std::size_t end = n + 1 < m_lines.size() ? m_lines[n + 1].first : m_count;
        for (std::size_t k = line.first; k < end; ++k) {
            Block& b = *m_blocks[k / kN];
            SEGNODE* s = new SEGNODE;
            s->m_nMode = m_mode;
            const std::uint32_t greys = b.Greys()[k % kN];
            s->m_nGrey0 = static_cast<std::uint16_t>(greys & 0xFFFF);
            s->m_nGrey1 = static_cast<std::uint16_t>(greys >> 16);
            const double a0 = b.A0()[k % kN];
            const double a1 = b.A1()[k % kN];
            if (line.row) {
                s->m_x0 = a0;
                s->m_x1 = a1;
                s->m_y0 = s->m_y1 = line.fixed;
            } else {
                s->m_y0 = a0;
                s->m_y1 = a1;
                s->m_x0 = s->m_x1 = line.fixed;
            }
            s->m_pPrev = last;
            (last != nullptr ? last->m_pNext : first) = s;
            last = s;
            // A block whose last run is made goes back at once.
            if (k % kN == kN - 1)
                m_blocks[k / kN].reset();
        }
    }
    // Closes the chain into a ring; with no runs, null is returned.
    if (first != nullptr) {
        first->m_pPrev = last;
        last->m_pNext = first;
    }
    // Drops the last, partly filled block, whose final slot was never reached.
    m_blocks.clear();
    m_lines.clear();
    m_count = 0;
    return first;
}
