/*
 * Checks that every coordinate and length the encoder writes for a job fits the 32-bit micrometre
 * stream. JobFitsStream tests the header's frame first, then the array-of-the-whole-job reach and
 * the banded first extents, then walks every layer; JobLayerFits checks each path's array pitches
 * and segment ends.
 */
#include "JobReach.h"

#include "JobRecords.h"

#include <cmath>

namespace {

// The width hi - lo is sent too, so it must fit as well: lo = -2000000 and hi = 2000000 each fit,
// but the 4000000 mm width does not.
bool JobSpanFits(double lo, double hi)
{
    return FitsJobStream(lo) && FitsJobStream(hi) && FitsJobStream(hi - lo);
}

// An array of the whole job: the controller lays the copies a pitch apart
// from the first, so the last one ends (count - 1) pitches beyond its width.
bool JobCopiesFit(std::uint32_t count, double pitch, double width)
{
    // A count of 0 or 1 adds no pitches; this also avoids count - 1 wrapping for 0. Count 3, pitch
    // 10, width 5 reaches 2 * 10 + 5 = 25 mm.
    const double copies = count > 1 ? static_cast<double>(count - 1) : 0.0;
    return FitsJobStream(pitch) && FitsJobStream(copies * std::fabs(pitch) + std::fabs(width));
}

bool JobLayerFits(WORKLAYER& layer)
{
    bool fits = true;
    ForEachPath(layer, [&fits](PATHREC& path) {
        // Once one value has failed, the remaining paths are skipped.
        if (!fits)
            return;
        if (path.m_pArray != nullptr &&
            !(FitsJobStream(path.m_pArray->m_dDx) && FitsJobStream(path.m_pArray->m_dDy))) {
            fits = false;
            return;
        }
        ForEachSegment(path, [&fits](SEGNODE& seg) {
            // The && keeps fits false once it fails, so later segments are still visited but not
            // checked.
            fits = fits && FitsJobStream(seg.m_x0) && FitsJobStream(seg.m_y0) && FitsJobStream(seg.m_x1) &&
                   FitsJobStream(seg.m_y1);
        });
    });
    return fits;
}

} // namespace

bool JobFitsStream(const WORKHEAD& head)
{
    if (!JobSpanFits(head.m_minX, head.m_maxX) || !JobSpanFits(head.m_minY, head.m_maxY))
        return false;
    if (head.m_arrayUse != 0 && !(JobCopiesFit(head.m_arrayCountX, head.m_pitchX, head.m_maxX - head.m_minX) &&
                                  JobCopiesFit(head.m_arrayCountY, head.m_pitchY, head.m_maxY - head.m_minY)))
        return false;
    // Entries 1 and 3 serve as the low ends, and 0 and 2 as the high ends.
    if (head.m_banded != 0 && !(JobSpanFits(head.m_firstExtents[1], head.m_firstExtents[0]) &&
                                JobSpanFits(head.m_firstExtents[3], head.m_firstExtents[2])))
        return false;
    bool fits = true;
    ForEachLayer(head.m_layers, false, [&fits](WORKLAYER& layer) { fits = fits && JobLayerFits(layer); });
    return fits;
}
