// The runs of a raster scan held dense until a path record needs them: per
// line its fixed coordinate (a row's y, a column's x), per run its two ends
// along the line and its two greys, 20 bytes a run where a segment record
// takes 72. A photograph at the line spacing of its pixels makes tens of
// millions of runs. Runs lie in blocks taken from the system, so that
// turning them into segments gives each block back as soon as it is done.
#pragma once
#include "machinecomm/VantrelRecords.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class ScanRuns {
public:
    // Runs per block: 10 MiB of ends and greys.
    static constexpr std::size_t kBlockRuns = std::size_t{1} << 19;

    // The runs' segments all take this mode (m_nMode).
    explicit ScanRuns(std::uint16_t mode = 0) : m_mode(mode) {}
    ScanRuns(ScanRuns&&) noexcept = default;
    ScanRuns& operator=(ScanRuns&&) noexcept = default;
    ~ScanRuns();

    // Starts a line: a row at y = fixed (its runs run along x), or a column
    // at x = fixed.
    void BeginLine(double fixed, bool row);
    // A run of the current line from a0 to a1 along it. False, the run not
    // kept, when there is no memory for it.
    bool Add(double a0, double a1, std::uint16_t grey0, std::uint16_t grey1);

    std::size_t Count() const { return m_count; }
    bool Empty() const { return m_count == 0; }

    // Every coordinate times the scale of its axis, as the segments would be
    // scaled, end by end.
    void Scale(double xScale, double yScale);

    // The runs as segments in the order they were added, linked into a ring
    // (null when there are none); the runs are given back block by block as
    // their segments are made, and the store is left empty.
    SEGNODE* TakeRing();

private:
    struct Line {
        double fixed;
        bool row;
        std::size_t first; // index of its first run
    };
    struct Block;
    struct BlockFree {
        void operator()(Block* b) const;
    };

    std::uint16_t m_mode;
    std::size_t m_count = 0;
    std::vector<Line> m_lines;
    std::vector<std::unique_ptr<Block, BlockFree>> m_blocks;
};
