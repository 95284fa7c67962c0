// The parts of a nesting run: each outermost selected outline with
// everything that lies inside it.
//
// An object lies inside a closed outline when all of it lies in the
// outline's closed region and some of it strictly inside: its nodes may lie
// on the outline (a fold or bend line from edge to edge), and the segments
// between its nodes are tested as well (a line across a notch is not
// inside). What lies inside a selected outline goes with it whether it is
// selected or not, so a plate picked by its outline alone brings its holes,
// texts and marks along.
//
// Copies that coincide (pasted in place, duplicated, arrayed and exploded,
// drawn twice) share their containers: each such object goes with the
// plate of the same rank in document order among the coinciding plates, the
// k-th of M copies with the plate at k * N / M of N. A paste, a duplicate or
// an explosion keeps its copies in the same order for every object, so each
// plate gets exactly one copy of what it held, and no object goes to two.
#pragma once
#include "model/GeoBox.h"
#include "model/GeoPoint.h"
#include "model/NodeList.h"

#include <vector>

class CDocData;

struct NestPart {
    NestPart() = default;
    NestPart(NestPart&& other) noexcept;
    NestPart& operator=(NestPart&& other) noexcept;
    NestPart(const NestPart&) = delete;
    NestPart& operator=(const NestPart&) = delete;
    ~NestPart();
    void FreeObjects();

    // One node list per outer outline (anchors only, x and y), moved so
    // that the centre of their common box lies on (0, 0); owned.
    std::vector<DOCNODE*> m_pOutline;
    double m_dArea = 0.0;       // of the outer outlines
    CGeoBox m_rcBound;          // centred on (0, 0)
    CGeoPoint m_ptCentre;       // the box centre in the drawing
    // Copies of the part's objects, the outer one and those inside it, in
    // document order; owned.
    std::vector<CDocData*> m_pObjects;
    bool m_bTurns = true;       // false with an image, which turns only by quarters
    bool m_bUsable = true;      // false when a node is not a finite number
};

// Frees every node list and empties the vector.
void FreeNestOutlines(std::vector<DOCNODE*>& outlines);

// The parts of the selected objects of the list starting at `first`,
// largest outer area first (equal areas in document order). `taken`
// receives the objects of the list the parts were copied from, in document
// order: the selected ones and the unselected ones inside them.
std::vector<NestPart> MakeNestParts(CDocData* first, std::vector<CDocData*>& taken);
