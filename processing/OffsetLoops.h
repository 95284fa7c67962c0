// The clean-up of a closed contour's raw offset ring into the outlines at
// the offset distance, and the test whether a ring meets itself.
#pragma once
#include <vector>

struct DOCNODE;

namespace plat::offset {

struct RingPoint {
    double x, y;
    const DOCNODE* like; // the node whose kind and selection a new node takes
};

// The loops that bound the region a raw offset ring winds round the way
// the source runs (the outline at the distance, with the ring's folds and
// crossings taken out), in the order they come along the ring, each from
// its point that comes first: outlines run the source's way round, holes
// the other way. Ring points keep their place exactly; a point where the
// ring crosses itself takes the `like` of the earlier segment. Empty when
// nothing is left, or for a ring that is not made of numbers.
std::vector<std::vector<RingPoint>> CleanOffsetLoops(const std::vector<RingPoint>& source,
                                                      const std::vector<RingPoint>& raw);

// True when a closed polygon (its last point joined to its first) crosses,
// touches or runs along itself anywhere.
bool RingMeetsItself(const std::vector<RingPoint>& ring);

// True when a point of `ring` lies closer than `reach` to the closed polygon
// `source`.
bool RingComesWithin(const std::vector<RingPoint>& source, const std::vector<RingPoint>& ring, double reach);

} // namespace plat::offset
