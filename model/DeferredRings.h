// Segment rings made late. A job's conversion makes a path per object while
// the drawing it converts is still in memory; a million objects give ten
// million segments of 72 bytes each. While a deferral is open on a thread,
// the paths BuildPathRecord is allowed to defer keep only their points
// here, 16 bytes a point, and get no segments until MakeRings gives them
// the rings BuildPathRecord would have made, by which time the drawing can
// be gone.
#pragma once
#include "machinecomm/VantrelRecords.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class DeferredRings {
public:
    DeferredRings() = default;
    DeferredRings(DeferredRings&&) noexcept = default;
    DeferredRings& operator=(DeferredRings&&) noexcept = default;
    ~DeferredRings();

    // Paths built on this thread go to `rings` while the scope lasts
    // (scopes nest: the innermost serves).
    class Scope {
    public:
        explicit Scope(DeferredRings& rings);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        DeferredRings* m_outer;
    };
    // The deferral open on this thread, or null.
    static DeferredRings* Current();

    // A path whose ring is to run through points to come, added in order
    // with Point. Throws std::bad_alloc when there is no memory.
    void Begin(PATHREC* path);
    void Point(double x, double y);

    // Every path held gets its ring of segments from each point to the
    // next, in the order the paths were begun; the points go back block by
    // block as they are used, and the deferral is left empty. Nothing may
    // read a held path's segments before, and a deferral dropped without
    // MakeRings leaves its paths without any (for paths freed anyway).
    void MakeRings();

private:
    struct Held {
        PATHREC* path;
        std::size_t first; // index of its first point
    };
    struct BlockFree {
        void operator()(double* block) const;
    };

    std::vector<Held> m_paths;
    std::vector<std::unique_ptr<double, BlockFree>> m_blocks; // x, y pairs
    std::size_t m_points = 0;
};
