#include "NestParts.h"

#include "OutlineIndex.h"
#include "SpatialGrid.h"
#include "model/DocData.h"
#include "model/DocListNode.h"
#include "model/DocState.h"
#include "platform/ParallelFor.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <mutex>
#include <tuple>

namespace {

constexpr std::uint32_t kNoPiece = std::numeric_limits<std::uint32_t>::max();

// fn(i) for every i below n, in chunks side by side, each chunk's nodes and
// objects taken from and given back to the pools in batches.
template <typename Fn>
void InChunks(std::size_t n, Fn fn)
{
    constexpr std::size_t kChunk = 512;
    plat::ParallelFor((n + kChunk - 1) / kChunk, [&](std::size_t k) {
        NodeBatches nodes;
        ObjectBatches objects;
        for (std::size_t i = k * kChunk; i < std::min(n, (k + 1) * kChunk); ++i)
            fn(i);
    });
}

// One outline of an object: a new open list of anchors (x and y only), and
// whether it encloses something (a closed object's, not an image's box).
struct Outline {
    DOCNODE* nodes = nullptr;
    CGeoBox box;
    bool closed = false;
};

// A selected object as the parts are made of it.
struct Piece {
    Piece() = default;
    Piece(Piece&&) = default;
    Piece& operator=(Piece&&) = default;
    ~Piece() { FreeOutlines(); }
    void FreeOutlines()
    {
        for (Outline& o : outlines)
            CDocState::FreeNodeList(o.nodes);
        outlines.clear();
    }

    std::unique_ptr<CDocData> copy; // of the selected object
    std::vector<Outline> outlines;  // owned until a part takes them
    CGeoBox box;                    // of all outlines; meaningless without nodes
    bool any = false;               // has nodes
    bool finite = true;             // every node a number
    bool turns = true;              // no image among it
    bool selected = false;          // the object is selected
    std::uint32_t parent = kNoPiece; // the piece whose outline holds it
};

bool SameBox(const CGeoBox& a, const CGeoBox& b)
{
    return a.m_xmin == b.m_xmin && a.m_xmax == b.m_xmax && a.m_ymin == b.m_ymin && a.m_ymax == b.m_ymax;
}

// The outlines of an object as the nesting sees them: a group's or text's
// children's, an image's box, otherwise the object's point list (curves
// flattened).
void CollectOutlines(CDocData* o, std::vector<Outline>& out, bool& turns)
{
    if (CDocData** children = o->ChildList()) {
        for (CDocData* c = *children; c != nullptr; c = c->m_pNext)
            CollectOutlines(c, out, turns);
        return;
    }
    if (o->GetType() == MT_BITMAP) {
        // An image turns only by quarter turns, rewriting its file: it keeps
        // its orientation here.
        turns = false;
        const CGeoBox b = o->GetBoundRect();
        if (b.IsEmpty())
            return;
        DOCNODE* head = AppendNode(nullptr, b.m_xmin, b.m_ymin);
        DOCNODE* n = AppendNode(head, b.m_xmax, b.m_ymin);
        n = AppendNode(n, b.m_xmax, b.m_ymax);
        n = AppendNode(n, b.m_xmin, b.m_ymax);
        AppendNode(n, b.m_xmin, b.m_ymin);
        out.push_back({head, b, false});
        return;
    }
    DOCNODE* raw = o->CopyNodes();
    DOCNODE* list = CopyPointList(raw);
    CDocState::FreeNodeList(raw);
    if (list == nullptr)
        return;
    Outline outline{list, CGeoBox(list->m_x, list->m_x, list->m_y, list->m_y), false};
    std::size_t count = 0;
    const DOCNODE* last = list;
    for (DOCNODE* n = list; n != nullptr; n = n->m_pNext, ++count) {
        n->m_nKind = NODE_ANCHOR;
        n->m_nSelect = NODE_UNSELECTED;
        outline.box.m_xmin = std::min(outline.box.m_xmin, n->m_x);
        outline.box.m_xmax = std::max(outline.box.m_xmax, n->m_x);
        outline.box.m_ymin = std::min(outline.box.m_ymin, n->m_y);
        outline.box.m_ymax = std::max(outline.box.m_ymax, n->m_y);
        last = n;
    }
    const bool ends = std::fabs(last->m_x - list->m_x) <= 1e-3 && std::fabs(last->m_y - list->m_y) <= 1e-3;
    outline.closed = count >= 3 && (o->m_bClosed != 0 || ends);
    out.push_back(outline);
}

Piece MakePiece(CDocData* object)
{
    Piece p;
    p.copy.reset(CloneDocData(object, false));
    p.selected = object->IsSelected() != 0;
    CollectOutlines(object, p.outlines, p.turns);
    for (const Outline& o : p.outlines) {
        for (const DOCNODE* n = o.nodes; n != nullptr; n = n->m_pNext) {
            if (!std::isfinite(n->m_x) || !std::isfinite(n->m_y))
                p.finite = false;
        }
        if (!p.any)
            p.box = o.box;
        p.box.m_xmin = std::min(p.box.m_xmin, o.box.m_xmin);
        p.box.m_xmax = std::max(p.box.m_xmax, o.box.m_xmax);
        p.box.m_ymin = std::min(p.box.m_ymin, o.box.m_ymin);
        p.box.m_ymax = std::max(p.box.m_ymax, o.box.m_ymax);
        p.any = true;
    }
    return p;
}

// Whether the outline holds the lists: no node and no segment of them
// outside its closed region, and some of them strictly inside, so that
// outlines that merely share edges or lie on each other stay apart.
bool Holds(const plat::OutlineIndex& outline, const std::vector<Outline>& lists)
{
    bool inside = false;
    std::vector<std::uint8_t> classes;
    for (const Outline& o : lists) {
        for (const DOCNODE* n = o.nodes; n != nullptr; n = n->m_pNext) {
            const std::uint8_t k = outline.Classify(n->m_x, n->m_y);
            if (k == 0)
                return false;
            inside = inside || k == 2;
            classes.push_back(k);
        }
    }
    // The segments between the nodes; one from a node strictly inside that
    // meets no edge is inside without further test.
    std::size_t at = 0;
    auto along = [&](const DOCNODE* a, const DOCNODE* b, std::uint8_t from) {
        const std::uint8_t k = outline.ClassifySegment(a->m_x, a->m_y, b->m_x, b->m_y, from == 2);
        inside = inside || k == 2;
        return k != 0;
    };
    for (const Outline& o : lists) {
        const DOCNODE* last = o.nodes;
        for (const DOCNODE* n = o.nodes; n != nullptr && n->m_pNext != nullptr; n = n->m_pNext, ++at) {
            if (!along(n, n->m_pNext, classes[at]))
                return false;
            last = n->m_pNext;
        }
        if (o.nodes != nullptr && o.closed && (last->m_x != o.nodes->m_x || last->m_y != o.nodes->m_y) &&
            !along(last, o.nodes, classes[at]))
            return false;
        at += o.nodes != nullptr ? 1 : 0;
    }
    return inside;
}

// A grid cell for outlines of these sizes: the usual outline's size, but
// large enough that the largest outlines but a few meet a handful of cells
// each (a plate among many small letters and holes would otherwise be
// filed in, and looked at from, very many cells).
double CellFor(std::vector<double> sizes)
{
    std::vector<double> usable;
    for (double v : sizes) {
        if (v > 0.0 && std::isfinite(v))
            usable.push_back(v);
    }
    double large = 0.0;
    if (!usable.empty()) {
        const auto at = usable.begin() + static_cast<std::ptrdiff_t>((usable.size() - 1) * 999 / 1000);
        std::nth_element(usable.begin(), at, usable.end());
        large = *at;
    }
    return std::max(plat::SpatialGrid::MedianCell(std::move(sizes)), large / 2.0);
}

// The selected objects, and the unselected ones whose box lies within a
// selected one's (those that may lie inside a selected outline), in
// document order; nothing when none is selected.
std::vector<CDocData*> Gather(CDocData* first)
{
    std::vector<CDocData*> all;
    std::vector<CGeoBox> boxes;
    for (CDocData* o = first; o != nullptr; o = o->m_pNext) {
        all.push_back(o);
        if (o->IsSelected() != 0)
            boxes.push_back(o->GetBoundRect());
    }
    if (boxes.empty() || boxes.size() == all.size())
        return boxes.empty() ? std::vector<CDocData*>{} : all;
    std::vector<double> sizes;
    for (const CGeoBox& b : boxes)
        sizes.push_back(std::max(b.Width(), b.Height()));
    plat::SpatialGrid grid(CellFor(std::move(sizes)), boxes.size());
    for (std::uint32_t k = 0; k < boxes.size(); ++k) {
        // A little room for the rounding of a copy's box.
        CGeoBox& b = boxes[k];
        const double m = 1e-9 * (1.0 + std::fabs(b.m_xmin) + std::fabs(b.m_xmax) + std::fabs(b.m_ymin) +
                                 std::fabs(b.m_ymax));
        b = CGeoBox(b.m_xmin - m, b.m_xmax + m, b.m_ymin - m, b.m_ymax + m);
        grid.AddBox(b.m_xmin, b.m_xmax, b.m_ymin, b.m_ymax, k);
    }
    grid.Build();
    std::vector<CDocData*> gathered;
    for (CDocData* o : all) {
        bool take = o->IsSelected() != 0;
        const CGeoBox b = o->GetBoundRect();
        // An object without a box lies inside nothing.
        if (!take && b.m_xmin <= b.m_xmax && b.m_ymin <= b.m_ymax) {
            grid.ForEachInRectShared(
                b.m_xmin, b.m_xmax, b.m_ymin, b.m_ymax, [](std::uint32_t) { return true; },
                [&](std::uint32_t k) { take = take || b.IsInside(boxes[k]); });
        }
        if (take)
            gathered.push_back(o);
    }
    return gathered;
}

// Closed outlines, largest box first (equal boxes side by side, by owner),
// filed for the search of the largest that holds something: a grid of their
// boxes answers which lie around a point, earliest first, and an outline is
// indexed when it is first asked. Searches may run side by side.
class Holders {
public:
    struct Entry {
        std::uint32_t owner;
        const Outline* outline;
        double area;
    };

    explicit Holders(std::vector<Entry> entries)
        : m_entries(std::move(entries)), m_grid(CellOf(m_entries), m_entries.size()),
          m_index(new std::unique_ptr<plat::OutlineIndex>[m_entries.size()]),
          m_indexed(new std::once_flag[m_entries.size()])
    {
        std::stable_sort(m_entries.begin(), m_entries.end(), [](const Entry& a, const Entry& b) {
            const CGeoBox &p = a.outline->box, &q = b.outline->box;
            return std::make_tuple(-a.area, p.m_xmin, p.m_ymin, p.m_xmax, p.m_ymax, a.owner) <
                   std::make_tuple(-b.area, q.m_xmin, q.m_ymin, q.m_xmax, q.m_ymax, b.owner);
        });
        // Filed from 1, so that a search from 0 reaches the largest.
        for (std::uint32_t e = 0; e < m_entries.size(); ++e) {
            const CGeoBox& b = m_entries[e].outline->box;
            m_grid.AddBox(b.m_xmin, b.m_xmax, b.m_ymin, b.m_ymax, e + 1);
        }
        m_grid.Build();
    }

    std::uint32_t Size() const { return static_cast<std::uint32_t>(m_entries.size()); }
    const Entry& operator[](std::uint32_t e) const { return m_entries[e]; }

    // Whether entry e holds the lists, whose box is `box`.
    bool HoldsAt(std::uint32_t e, const CGeoBox& box, const std::vector<Outline>& lists)
    {
        const Outline& o = *m_entries[e].outline;
        if (!box.IsInside(o.box))
            return false;
        std::call_once(m_indexed[e], [&] { m_index[e] = std::make_unique<plat::OutlineIndex>(o.nodes); });
        return Holds(*m_index[e], lists);
    }

    // The earliest (largest) entry that `admit` lets ask and that holds the
    // lists of the box; kNoPiece when none does.
    template <typename Admit>
    std::uint32_t Largest(const CGeoBox& box, const std::vector<Outline>& lists, Admit admit)
    {
        const std::uint32_t e = m_grid.FindEarliestAround(
            box.m_xmin, box.m_ymin, 0, [](std::uint32_t) { return true; },
            [&](std::uint32_t k) { return admit(k - 1) && HoldsAt(k - 1, box, lists); });
        return e == plat::SpatialGrid::kNone ? kNoPiece : e - 1;
    }

private:
    static double CellOf(const std::vector<Entry>& entries)
    {
        std::vector<double> sizes;
        for (const Entry& e : entries)
            sizes.push_back(std::max(e.outline->box.Width(), e.outline->box.Height()));
        return CellFor(std::move(sizes));
    }

    std::vector<Entry> m_entries;
    plat::SpatialGrid m_grid;
    std::unique_ptr<std::unique_ptr<plat::OutlineIndex>[]> m_index;
    std::unique_ptr<std::once_flag[]> m_indexed;
};

// Each piece's container: the closed outline of another piece that holds
// all of it, of the largest box where several do (a container's box is
// larger than the piece's in at least one bound, so following containers
// never comes back round). Among coinciding containers (the same box) the
// piece takes the one of its rank in document order among its own
// coinciding copies.
void FindContainers(std::vector<Piece>& pieces)
{
    std::vector<Holders::Entry> list;
    for (std::uint32_t i = 0; i < pieces.size(); ++i) {
        if (!pieces[i].finite)
            continue;
        for (const Outline& o : pieces[i].outlines) {
            if (o.closed)
                list.push_back({i, &o, o.box.Width() * o.box.Height()});
        }
    }
    if (list.empty())
        return;
    Holders entries(std::move(list));
    const std::uint32_t count = entries.Size();
    auto admit = [&](std::uint32_t e, std::uint32_t i) {
        return entries[e].owner != i && !SameBox(pieces[i].box, pieces[entries[e].owner].box);
    };
    auto holds = [&](std::uint32_t e, std::uint32_t i) {
        return admit(e, i) && entries.HoldsAt(e, pieces[i].box, pieces[i].outlines);
    };
    std::vector<std::uint32_t> found(pieces.size(), kNoPiece);
    InChunks(pieces.size(), [&](std::size_t i) {
        const Piece& p = pieces[i];
        const auto piece = static_cast<std::uint32_t>(i);
        if (p.finite && p.any)
            found[i] = entries.Largest(p.box, p.outlines, [&](std::uint32_t e) { return admit(e, piece); });
    });
    // The run of coinciding entries each entry belongs to.
    std::vector<std::uint32_t> runStart(count), runEnd(count);
    for (std::uint32_t e = 0; e < count;) {
        std::uint32_t f = e + 1;
        while (f < count && SameBox(entries[f].outline->box, entries[e].outline->box))
            ++f;
        for (std::uint32_t k = e; k < f; ++k) {
            runStart[k] = e;
            runEnd[k] = f;
        }
        e = f;
    }
    // Coinciding copies of a piece held by coinciding containers, in
    // document order: the r-th of M takes the container at r * N / M of N.
    std::vector<std::uint32_t> shared;
    for (std::uint32_t i = 0; i < pieces.size(); ++i) {
        if (found[i] != kNoPiece && runEnd[found[i]] - runStart[found[i]] > 1)
            shared.push_back(i);
    }
    auto key = [&](std::uint32_t i) {
        const CGeoBox& b = pieces[i].box;
        return std::make_tuple(runStart[found[i]], b.m_xmin, b.m_ymin, b.m_xmax, b.m_ymax);
    };
    std::stable_sort(shared.begin(), shared.end(), [&](std::uint32_t a, std::uint32_t b) { return key(a) < key(b); });
    std::vector<std::uint32_t> holders;
    for (std::size_t s = 0; s < shared.size();) {
        std::size_t t = s + 1;
        while (t < shared.size() && key(shared[t]) == key(shared[s]))
            ++t;
        const std::uint32_t run = runStart[found[shared[s]]];
        holders.clear();
        for (std::uint32_t e = run; e < runEnd[run]; ++e) {
            if (holders.empty() || entries[holders.back()].owner != entries[e].owner)
                holders.push_back(e);
        }
        const std::size_t m = t - s;
        for (std::size_t r = 0; r < m; ++r) {
            const std::uint32_t i = shared[s + r];
            const std::uint32_t e = holders[r * holders.size() / m];
            if (e != found[i] && holds(e, i))
                found[i] = e;
        }
        s = t;
    }
    for (std::uint32_t i = 0; i < pieces.size(); ++i) {
        if (found[i] != kNoPiece)
            pieces[i].parent = entries[found[i]].owner;
    }
}

// Half the absolute sum over consecutive node pairs (no closing pair).
double ListArea(const DOCNODE* head)
{
    double sum = 0.0;
    for (const DOCNODE* n = head; n != nullptr && n->m_pNext != nullptr; n = n->m_pNext)
        sum += n->m_x * n->m_pNext->m_y - n->m_pNext->m_x * n->m_y;
    return std::fabs(sum) / 2.0;
}

// A part of the outermost piece and the pieces it holds (document order).
// Its outline is the outer piece's outlines that lie inside none of its
// other closed outlines: holes, islands and marks cannot touch another part.
NestPart MakePart(Piece& outer, const std::vector<Piece*>& members)
{
    NestPart part;
    part.m_pObjects.reserve(members.size());
    for (Piece* m : members) {
        if (m->copy != nullptr)
            part.m_pObjects.push_back(m->copy.release());
        part.m_bTurns = part.m_bTurns && m->turns;
    }
    part.m_bUsable = outer.finite;
    if (!part.m_bUsable || !outer.any) {
        outer.FreeOutlines();
        part.m_rcBound = CGeoBox(0.0, 0.0, 0.0, 0.0);
        return part;
    }
    std::vector<Outline>& outlines = outer.outlines;
    // An outline is inner when a larger closed one of the same piece holds
    // it; a group of many nested outlines is searched as the pieces are.
    std::vector<bool> inner(outlines.size(), false);
    std::vector<Holders::Entry> closed;
    for (std::uint32_t i = 0; i < outlines.size(); ++i) {
        if (outlines[i].closed)
            closed.push_back({i, &outlines[i], outlines[i].box.Width() * outlines[i].box.Height()});
    }
    if (outlines.size() > 1 && !closed.empty()) {
        Holders holders(std::move(closed));
        for (std::uint32_t i = 0; i < outlines.size(); ++i) {
            const CGeoBox& box = outlines[i].box;
            inner[i] = holders.Largest(box, {outlines[i]}, [&](std::uint32_t e) {
                return holders[e].owner != i && !SameBox(box, holders[e].outline->box);
            }) != kNoPiece;
        }
    }
    part.m_ptCentre = outer.box.Center();
    const double cx = part.m_ptCentre.m_x, cy = part.m_ptCentre.m_y;
    part.m_rcBound = CGeoBox(outer.box.m_xmin - cx, outer.box.m_xmax - cx, outer.box.m_ymin - cy, outer.box.m_ymax - cy);
    for (std::size_t i = 0; i < outlines.size(); ++i) {
        if (inner[i]) {
            CDocState::FreeNodeList(outlines[i].nodes);
            continue;
        }
        for (DOCNODE* n = outlines[i].nodes; n != nullptr; n = n->m_pNext) {
            n->m_x -= cx;
            n->m_y -= cy;
        }
        part.m_dArea += ListArea(outlines[i].nodes);
        part.m_pOutline.push_back(outlines[i].nodes);
    }
    outlines.clear();
    return part;
}

} // namespace

void FreeNestOutlines(std::vector<DOCNODE*>& outlines)
{
    for (DOCNODE*& n : outlines)
        CDocState::FreeNodeList(n);
    outlines.clear();
}

NestPart::NestPart(NestPart&& other) noexcept
{
    *this = std::move(other);
}

NestPart& NestPart::operator=(NestPart&& other) noexcept
{
    if (this != &other) {
        FreeNestOutlines(m_pOutline);
        FreeObjects();
        m_pOutline = std::move(other.m_pOutline);
        other.m_pOutline.clear();
        m_dArea = other.m_dArea;
        m_rcBound = other.m_rcBound;
        m_ptCentre = other.m_ptCentre;
        m_pObjects = std::move(other.m_pObjects);
        other.m_pObjects.clear();
        m_bTurns = other.m_bTurns;
        m_bUsable = other.m_bUsable;
    }
    return *this;
}

NestPart::~NestPart()
{
    FreeNestOutlines(m_pOutline);
    FreeObjects();
}

void NestPart::FreeObjects()
{
    for (CDocData* o : m_pObjects)
        delete o;
    m_pObjects.clear();
}

std::vector<NestPart> MakeNestParts(CDocData* first, std::vector<CDocData*>& taken)
{
    taken.clear();
    std::vector<CDocData*> objects = Gather(first);
    // Copies and outlines side by side: the copying and flattening of
    // thousands of holes and texts is most of the work.
    std::vector<Piece> pieces(objects.size());
    InChunks(objects.size(), [&](std::size_t i) { pieces[i] = MakePiece(objects[i]); });
    FindContainers(pieces);
    // Each piece goes with the outermost selected piece among itself and
    // its containers; an unselected piece inside no selected one stays.
    const auto n = static_cast<std::uint32_t>(pieces.size());
    std::vector<std::uint32_t> owner(n, kNoPiece);
    std::vector<std::vector<Piece*>> members(n);
    for (std::uint32_t i = 0; i < n; ++i) {
        std::uint32_t top = pieces[i].selected ? i : kNoPiece;
        std::uint32_t steps = 0;
        for (std::uint32_t c = pieces[i].parent; c != kNoPiece && steps < n; c = pieces[c].parent, ++steps) {
            if (pieces[c].selected)
                top = c;
        }
        owner[i] = top;
        if (top != kNoPiece) {
            members[top].push_back(&pieces[i]);
            taken.push_back(objects[i]);
        }
    }
    std::vector<NestPart> parts;
    for (std::uint32_t i = 0; i < n; ++i) {
        if (owner[i] == i)
            parts.push_back(MakePart(pieces[i], members[i]));
    }
    // What the parts did not take, freed side by side.
    InChunks(n, [&](std::size_t i) {
        pieces[i].FreeOutlines();
        pieces[i].copy.reset();
    });
    // Largest area first; equal areas in document order.
    std::stable_sort(parts.begin(), parts.end(),
                     [](const NestPart& a, const NestPart& b) { return a.m_dArea > b.m_dArea; });
    return parts;
}
