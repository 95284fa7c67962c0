// The region a closed ring of integer points winds round, as Clipper finds
// it, for rings of any size.
#pragma once
#include <clipper.hpp>

namespace plat::offset {

// The loops bounding the points the ring winds round a positive number of
// times (`positive`) or a negative number of times: outlines
// counter-clockwise, holes clockwise. Clipper's union slows down with the
// square of an outline's bumps (every one of them a new piece it then joins
// to the rest), so a long ring is cut into strips side by side, each united
// alone (several at once on the processors), and the strips' loops are joined
// again along the cuts. Throws what Clipper throws.
ClipperLib::Paths WindingRegion(ClipperLib::Path ring, bool positive);

// The loop without the vertices that lie within `tolerance` (in the
// frame's units) of the edge that would replace them: the dents and steps
// where nearly parallel pieces of the ring overlap, and vertices closer
// together than that. Every vertex left out lies within `tolerance` of the
// loop that is given back; its lowest vertex always stays.
ClipperLib::Path WithoutSlivers(const ClipperLib::Path& loop, double tolerance);

} // namespace plat::offset
