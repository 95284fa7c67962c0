/*
 * Collects the points of several paths into 2 MiB blocks and later turns each path's points into a
 * closed ring of segments. Begin records a path with the index of its next point, Point appends to
 * the latest path, and MakeRings builds all rings, releases blocks as it goes, and resets the
 * instance for reuse. Scope makes an instance the thread's Current one and restores the enclosing
 * one when it ends, so scopes nest.
 */
#include "DeferredRings.h"

#include "SegNodePool.h"
#include "platform/LargeBlock.h"

#include <new>

namespace {

// Points per block: 2 MiB of x, y pairs.
constexpr std::size_t kBlockPoints = plat::kLargeBlockGranule / (2 * sizeof(double));

thread_local DeferredRings* t_current = nullptr;

} // namespace

void DeferredRings::BlockFree::operator()(double* block) const
{
    plat::FreeLargeBlock(block, plat::kLargeBlockGranule);
}

DeferredRings::~DeferredRings() = default;

DeferredRings::Scope::Scope(DeferredRings& rings) : m_outer(t_current)
{
    t_current = &rings;
}

DeferredRings::Scope::~Scope()
{
    t_current = m_outer;
}

DeferredRings* DeferredRings::Current()
{
    return t_current;
}

void DeferredRings::Begin(PATHREC* path)
{
    m_paths.push_back(Held{path, m_points});
}

void DeferredRings::Point(double x, double y)
{
    const std::size_t at = m_points % kBlockPoints;
    // A point index that is a multiple of kBlockPoints starts a new block; if allocation fails,
    // the point count is left unchanged.
    if (at == 0) {
        auto* block = static_cast<double*>(plat::AllocateLargeBlock(plat::kLargeBlockGranule));
        if (block == nullptr)
            throw std::bad_alloc();
        m_blocks.emplace_back(block);
    }
    double* p = m_blocks.back().get() + 2 * at;
    p[0] = x;
    p[1] = y;
    ++m_points;
}

void DeferredRings::MakeRings()
{
    PathRecordStock stock;
    auto point = [&](std::size_t k) { return m_blocks[k / kBlockPoints].get() + 2 * (k % kBlockPoints); };
    for (std::size_t n = 0; n < m_paths.size(); ++n) {
        const std::size_t first = m_paths[n].first;
        // A path's points run up to the next path's first index, or up to the total for the last
        // path.
        const std::size_t end = n + 1 < m_paths.size() ? m_paths[n + 1].first : m_points;
        SEGNODE* head = nullptr;
        SEGNODE* last = nullptr;
        // n points give n - 1 segments; a path with fewer than two points gets a null ring.
        for (std::size_t k = first; k + 1 < end; ++k) {
            const double* p = point(k);
            const double* q = point(k + 1);
            SEGNODE* s = new SEGNODE;
            s->m_x0 = p[0];
            s->m_y0 = p[1];
            s->m_x1 = q[0];
            s->m_y1 = q[1];
            s->m_pPrev = last;
            (last != nullptr ? last->m_pNext : head) = s;
            last = s;
        }
        if (head != nullptr) {
            head->m_pPrev = last;
            last->m_pNext = head;
        }
        m_paths[n].path->m_pSegs = head;
        // The blocks whose points are all used go back at once.
        for (std::size_t b = first / kBlockPoints; b < end / kBlockPoints; ++b)
            m_blocks[b].reset();
    }
    m_paths.clear();
    m_blocks.clear();
    m_points = 0;
}
