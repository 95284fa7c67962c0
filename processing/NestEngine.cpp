#include "NestEngine.h"

#include "OutlineIndex.h"
#include "SpatialGrid.h"
#include "model/DocContext.h"
#include "model/DocData.h"
#include "model/DocListNode.h"
#include "model/DocState.h"
#include "model/GeoFunctions.h"
#include "model/PolylineGeometry.h"
#include "platform/Messages.h"
#include "platform/ParallelFor.h"
#include "platform/TickCount.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <system_error>

namespace {

void FreeOutlines(std::vector<DOCNODE*>& outlines)
{
    for (DOCNODE*& n : outlines)
        CDocState::FreeNodeList(n);
    outlines.clear();
}

// ---- Parts ----------------------------------------------------------------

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
    std::uint32_t parent = kNoPiece;
};

bool SameBox(const CGeoBox& a, const CGeoBox& b)
{
    return a.m_xmin == b.m_xmin && a.m_xmax == b.m_xmax && a.m_ymin == b.m_ymin && a.m_ymax == b.m_ymax;
}

bool BoxWithin(const CGeoBox& inner, const CGeoBox& outer)
{
    return inner.m_xmin >= outer.m_xmin && inner.m_xmax <= outer.m_xmax && inner.m_ymin >= outer.m_ymin &&
           inner.m_ymax <= outer.m_ymax;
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

// Whether the outline holds the lists: every node on or inside it, and one
// clearly inside, so that outlines that merely share edges or lie on each
// other stay apart.
bool Holds(const plat::OutlineIndex& outline, const std::vector<Outline>& lists)
{
    bool inside = false;
    for (const Outline& o : lists) {
        for (const DOCNODE* n = o.nodes; n != nullptr; n = n->m_pNext) {
            const std::uint8_t k = outline.Classify(n->m_x, n->m_y);
            if (k == 0)
                return false;
            inside = inside || k == 2;
        }
    }
    return inside;
}

// Each piece's container: the selected closed outline (of a closed object,
// or of a group's or text's member) that holds all of the piece, of the
// largest box where several do. A container's box is larger than the piece's
// in at least one bound, so following containers never comes back round.
void FindContainers(std::vector<Piece>& pieces)
{
    struct Entry {
        std::uint32_t piece;
        const Outline* outline;
        std::unique_ptr<plat::OutlineIndex> index; // made when some piece may lie inside
        bool wanted = false;
    };
    std::vector<Entry> entries;
    std::vector<double> sizes;
    for (std::uint32_t i = 0; i < pieces.size(); ++i) {
        if (!pieces[i].finite)
            continue;
        for (const Outline& o : pieces[i].outlines) {
            if (o.closed) {
                entries.push_back({i, &o, nullptr, false});
                sizes.push_back(std::max(o.box.Width(), o.box.Height()));
            }
        }
    }
    if (entries.empty())
        return;
    // Cells of the usual outline's size, but large enough that the largest
    // outlines but a few meet a handful of cells each: a plate among many
    // small letters and holes is otherwise looked at by every query.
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
    plat::SpatialGrid grid(std::max(plat::SpatialGrid::MedianCell(std::move(sizes)), large / 2.0), entries.size());
    for (std::uint32_t e = 0; e < entries.size(); ++e) {
        const CGeoBox& b = entries[e].outline->box;
        grid.AddBox(b.m_xmin, b.m_xmax, b.m_ymin, b.m_ymax, e);
    }
    grid.Build();
    auto area = [&](std::uint32_t piece) { return pieces[piece].box.Width() * pieces[piece].box.Height(); };
    // Each piece's candidates, largest first; then the outlines of every
    // candidate indexed; then the first candidate that holds the piece. Each
    // step side by side.
    std::vector<std::vector<std::uint32_t>> candidates(pieces.size());
    InChunks(pieces.size(), [&](std::size_t i) {
        const Piece& p = pieces[i];
        if (!p.finite || !p.any)
            return;
        std::vector<std::uint32_t>& list = candidates[i];
        grid.ForEachInRectShared(
            p.box.m_xmin, p.box.m_xmax, p.box.m_ymin, p.box.m_ymax, [](std::uint32_t) { return true; },
            [&](std::uint32_t e) {
                const std::uint32_t c = entries[e].piece;
                if (c != i && BoxWithin(p.box, entries[e].outline->box) && !SameBox(p.box, pieces[c].box))
                    list.push_back(e);
            });
        std::sort(list.begin(), list.end(), [&](std::uint32_t a, std::uint32_t b) {
            const double sa = area(entries[a].piece), sb = area(entries[b].piece);
            return sa != sb ? sa > sb : a < b;
        });
    });
    std::vector<std::uint32_t> wanted;
    for (const std::vector<std::uint32_t>& list : candidates) {
        for (std::uint32_t e : list) {
            if (!entries[e].wanted) {
                entries[e].wanted = true;
                wanted.push_back(e);
            }
        }
    }
    InChunks(wanted.size(), [&](std::size_t k) {
        Entry& entry = entries[wanted[k]];
        entry.index = std::make_unique<plat::OutlineIndex>(entry.outline->nodes);
    });
    InChunks(pieces.size(), [&](std::size_t i) {
        for (std::uint32_t e : candidates[i]) {
            if (Holds(*entries[e].index, pieces[i].outlines)) {
                pieces[i].parent = entries[e].piece;
                break;
            }
        }
    });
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
    std::vector<bool> inner(outlines.size(), false);
    if (outlines.size() > 1) {
        for (std::size_t j = 0; j < outlines.size(); ++j) {
            if (!outlines[j].closed)
                continue;
            std::unique_ptr<plat::OutlineIndex> index;
            for (std::size_t i = 0; i < outlines.size(); ++i) {
                if (i == j || inner[i] || !BoxWithin(outlines[i].box, outlines[j].box) ||
                    SameBox(outlines[i].box, outlines[j].box))
                    continue;
                if (index == nullptr)
                    index = std::make_unique<plat::OutlineIndex>(outlines[j].nodes);
                inner[i] = Holds(*index, {outlines[i]});
            }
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

// ---- Placing --------------------------------------------------------------

struct Pt {
    double x;
    double y;
};

// One outline of a gene as the collision tests read it.
struct Contour {
    std::vector<Pt> pts;
    double xmin = 0.0;
    double xmax = 0.0;
    double ymin = 0.0;
    double ymax = 0.0;
    std::unique_ptr<plat::OutlineIndex> index; // answers as PolylineClassifyPoint
};

struct Shape {
    std::vector<Contour> contours;
};

Shape MakeShape(const std::vector<DOCNODE*>& outlines)
{
    Shape shape;
    for (const DOCNODE* head : outlines) {
        if (head == nullptr)
            continue;
        Contour c;
        for (const DOCNODE* n = head; n != nullptr; n = n->m_pNext)
            c.pts.push_back({n->m_x, n->m_y});
        c.xmin = c.xmax = c.pts.front().x;
        c.ymin = c.ymax = c.pts.front().y;
        for (const Pt& p : c.pts) {
            c.xmin = std::min(c.xmin, p.x);
            c.xmax = std::max(c.xmax, p.x);
            c.ymin = std::min(c.ymin, p.y);
            c.ymax = std::max(c.ymax, p.y);
        }
        c.index = std::make_unique<plat::OutlineIndex>(head);
        shape.contours.push_back(std::move(c));
    }
    return shape;
}

// A margin far above the rounding of coordinates of this size.
double Margin(double a, double b, double c)
{
    return 1e-9 * (1.0 + std::fabs(a) + std::fabs(b) + std::fabs(c));
}

// Whether the point, in the outline's frame, is on or inside the outline.
// When it lies inside clearly apart from the edges above and below it,
// `rise` (moving the point up) or `fall` (down) becomes how far it can move
// that way and still be inside: the point keeps hitting over that run.
bool PointHits(const Contour& c, double x, double y, bool up, double& run)
{
    if (c.pts.size() < 3)
        return true; // an outline of fewer than three nodes counts as hit
    const double my = Margin(c.ymin, c.ymax, c.xmax - c.xmin);
    if (y > c.ymax + my || y < c.ymin - my)
        return false;
    const std::uint8_t k = c.index->Classify(x, y);
    if (k == 0)
        return false;
    if (k == 2) {
        double above = 0.0, below = 0.0;
        c.index->VerticalGaps(x, y, above, below);
        const double ahead = up ? above : below, behind = up ? below : above;
        const double m = Margin(y, ahead, c.ymax - c.ymin);
        if (std::isfinite(ahead) && ahead > m && behind > m)
            run = std::max(run, ahead - m);
    }
    return true;
}

// Whether a placed gene's outlines collide with a candidate's moved by
// (dx, dy): a node of one on or inside the other, or two edges meeting
// (touching counts). `skip` becomes how much further up the candidate can
// move and still collide.
bool Collides(const Shape& a, const Shape& b, double dx, double dy, double& skip)
{
    skip = 0.0;
    for (const Contour& ca : a.contours) {
        for (const Contour& cb : b.contours) {
            if (ca.xmin > cb.xmax + dx || cb.xmin + dx > ca.xmax || ca.ymin > cb.ymax + dy || cb.ymin + dy > ca.ymax)
                continue;
            // A hit decides; the first hit that also gives a run up decides
            // the skip.
            bool hit = false;
            for (const Pt& p : cb.pts) {
                hit = PointHits(ca, p.x + dx, p.y + dy, true, skip) || hit;
                if (skip > 0.0)
                    return true;
            }
            for (const Pt& p : ca.pts) {
                hit = PointHits(cb, p.x - dx, p.y - dy, false, skip) || hit;
                if (skip > 0.0)
                    return true;
            }
            if (hit)
                return true;
            // Two edges can meet only inside the overlap of the two boxes.
            const double rx0 = std::max(ca.xmin, cb.xmin + dx), rx1 = std::min(ca.xmax, cb.xmax + dx);
            const double ry0 = std::max(ca.ymin, cb.ymin + dy), ry1 = std::min(ca.ymax, cb.ymax + dy);
            auto meets = [&](double x0, double y0, double x1, double y1) {
                return !(std::max(x0, x1) < rx0 || std::min(x0, x1) > rx1 || std::max(y0, y1) < ry0 ||
                         std::min(y0, y1) > ry1);
            };
            std::vector<std::size_t> ea;
            for (std::size_t i = 0; i + 1 < ca.pts.size(); ++i) {
                if (meets(ca.pts[i].x, ca.pts[i].y, ca.pts[i + 1].x, ca.pts[i + 1].y))
                    ea.push_back(i);
            }
            if (ea.empty())
                continue;
            for (std::size_t j = 0; j + 1 < cb.pts.size(); ++j) {
                const double q0x = cb.pts[j].x + dx, q0y = cb.pts[j].y + dy;
                const double q1x = cb.pts[j + 1].x + dx, q1y = cb.pts[j + 1].y + dy;
                if (!meets(q0x, q0y, q1x, q1y))
                    continue;
                for (std::size_t i : ea) {
                    double x = 0.0, y = 0.0;
                    if (GeoSegmentIntersection(ca.pts[i].x, ca.pts[i].y, ca.pts[i + 1].x, ca.pts[i + 1].y, q0x, q0y,
                                               q1x, q1y, x, y) != 0)
                        return true;
                }
            }
        }
    }
    return false;
}

void MoveOutlines(NestGene& g, double dx, double dy)
{
    for (DOCNODE* head : g.m_pOutline) {
        for (DOCNODE* n = head; n != nullptr; n = n->m_pNext) {
            n->m_x += dx;
            n->m_y += dy;
        }
    }
    g.m_rcBound.m_xmin += dx;
    g.m_rcBound.m_xmax += dx;
    g.m_rcBound.m_ymin += dy;
    g.m_rcBound.m_ymax += dy;
    g.m_dShiftX += dx;
    g.m_dShiftY += dy;
}

// The whole quarter turns of rotation position `position` of `sum`, 0 to
// 3, or -1 when its angle is none.
int QuarterTurns(std::uint32_t position, std::int32_t sum)
{
    if (position == 0)
        return 0;
    if (sum <= 0 || std::uint64_t{position} * 4 % static_cast<std::uint64_t>(sum) != 0)
        return -1;
    return static_cast<int>(std::uint64_t{position} * 4 / static_cast<std::uint64_t>(sum) % 4);
}

// (x, y) turned about (0, 0) by `angle`, whole quarter turns exactly: the
// sine and cosine of a right angle in radians are not quite 1 and 0, and an
// outline turned with them ends a hair short of its true edge, so a part
// placed against that edge was not found touching it.
void TurnPoint(double x, double y, int quarters, double angle, double& tx, double& ty)
{
    switch (quarters) {
    case 0:
        tx = x;
        ty = y;
        return;
    case 1:
        tx = -y;
        ty = x;
        return;
    case 2:
        tx = -x;
        ty = -y;
        return;
    case 3:
        tx = y;
        ty = -x;
        return;
    default:
        GeoRotatePoint(0.0, 0.0, x, y, angle, tx, ty);
        return;
    }
}

plat::LPARAM RatioParam(double ratio)
{
    if (!(ratio > 0.0))
        return 0;
    return static_cast<plat::LPARAM>(std::min(ratio, 100.0));
}

} // namespace

// ---- Records --------------------------------------------------------------

NestPart::NestPart(NestPart&& other) noexcept
{
    *this = std::move(other);
}

NestPart& NestPart::operator=(NestPart&& other) noexcept
{
    if (this != &other) {
        FreeOutlines(m_pOutline);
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
    FreeOutlines(m_pOutline);
    FreeObjects();
}

void NestPart::FreeObjects()
{
    for (CDocData* o : m_pObjects)
        delete o;
    m_pObjects.clear();
}

NestGene::NestGene(NestGene&& other) noexcept
{
    *this = std::move(other);
}

NestGene& NestGene::operator=(NestGene&& other) noexcept
{
    if (this != &other) {
        FreeOutline();
        m_nPart = other.m_nPart;
        m_nRotation = other.m_nRotation;
        m_pOutline = std::move(other.m_pOutline);
        other.m_pOutline.clear();
        m_rcBound = other.m_rcBound;
        m_dShiftX = other.m_dShiftX;
        m_dShiftY = other.m_dShiftY;
        m_bPlaced = other.m_bPlaced;
    }
    return *this;
}

NestGene::~NestGene()
{
    FreeOutline();
}

void NestGene::FreeOutline()
{
    FreeOutlines(m_pOutline);
}

// ---- Engine ---------------------------------------------------------------

CNestEngine::CNestEngine() : m_rng(plat::GetTickCount())
{
}

CNestEngine::~CNestEngine()
{
    Stop();
}

bool CNestEngine::SettingsUsable() const
{
    const NestSettings& s = m_settings;
    return s.m_sizex > 0.0 && std::isfinite(s.m_sizex) && s.m_sizey > 0.0 && std::isfinite(s.m_sizey) &&
           s.m_step > 0.0 && std::isfinite(s.m_step) && !(s.m_rot_allow != 0 && s.m_rot_sum == 0);
}

void CNestEngine::FreeAll()
{
    m_pParts.reset();
    m_pBest.reset();
    m_pCurrent.reset();
    m_nCount = 0;
    m_dTotalArea = 0.0;
    m_dBestRatio = 0.0;
    m_dCurRatio = 0.0;
}

void CNestEngine::Join()
{
    if (m_hThread.joinable())
        m_hThread.join();
    m_bEnded = true;
}

void CNestEngine::StopWorker()
{
    m_bStop = 1;
    Join();
}

void CNestEngine::Stop()
{
    StopWorker();
    FreeAll();
}

bool CNestEngine::IsRunning() const
{
    return m_hThread.joinable() && !m_bEnded.load();
}

std::uint32_t CNestEngine::UnplacedCount() const
{
    if (m_pBest == nullptr)
        return static_cast<std::uint32_t>(m_nCount);
    std::uint32_t count = 0;
    for (std::int32_t k = 0; k < m_nCount; ++k)
        count += m_pBest[k].m_bPlaced == 0 ? 1 : 0;
    return count;
}

bool CNestEngine::BuildParts(DOCCONTEXT* ctx)
{
    FreeAll();
    if (ctx == nullptr || ctx->m_pCurrent == nullptr)
        return false;
    std::vector<CDocData*> selected;
    for (CDocData* o = ctx->m_pCurrent->m_pFirst; o != nullptr; o = o->m_pNext) {
        if (o->IsSelected() != 0)
            selected.push_back(o);
    }
    if (selected.empty())
        return false;
    // Copies and outlines side by side: the copying and flattening of
    // thousands of holes and texts is most of the work.
    std::vector<Piece> pieces(selected.size());
    InChunks(selected.size(), [&](std::size_t i) { pieces[i] = MakePiece(selected[i]); });
    // Whatever lies inside a selected closed outline moves with the
    // outermost one that holds it: a hole, an island, an engraving, a text.
    FindContainers(pieces);
    std::vector<std::uint32_t> outermost(pieces.size(), kNoPiece);
    std::vector<std::vector<Piece*>> members(pieces.size());
    for (std::uint32_t i = 0; i < pieces.size(); ++i) {
        std::uint32_t r = i;
        while (pieces[r].parent != kNoPiece && outermost[r] == kNoPiece)
            r = pieces[r].parent;
        if (outermost[r] != kNoPiece)
            r = outermost[r];
        for (std::uint32_t k = i; k != r && outermost[k] == kNoPiece; k = pieces[k].parent)
            outermost[k] = r;
        outermost[r] = r;
        members[r].push_back(&pieces[i]);
    }
    std::vector<NestPart> parts;
    for (std::uint32_t i = 0; i < pieces.size(); ++i) {
        if (outermost[i] == i)
            parts.push_back(MakePart(pieces[i], members[i]));
        else
            pieces[i].FreeOutlines();
    }
    // Largest area first, by the designed exchange order (equal areas keep
    // the order this gives them).
    for (std::size_t i = 0; i < parts.size(); ++i) {
        for (std::size_t j = i; j < parts.size(); ++j) {
            if (parts[j].m_dArea > parts[i].m_dArea)
                std::swap(parts[i], parts[j]);
        }
    }
    const auto n = static_cast<std::int32_t>(parts.size());
    m_nCount = n;
    m_pParts = std::make_unique<NestPart[]>(parts.size());
    m_pCurrent = std::make_unique<NestGene[]>(parts.size());
    for (std::int32_t k = 0; k < n; ++k) {
        m_dTotalArea += parts[static_cast<std::size_t>(k)].m_dArea;
        m_pParts[k] = std::move(parts[static_cast<std::size_t>(k)]);
        m_pCurrent[k].m_nPart = static_cast<std::uint32_t>(k);
    }
    return true;
}

double CNestEngine::RotationAngle(std::uint32_t position) const
{
    if (position == 0 || m_settings.m_rot_sum == 0)
        return 0.0;
    const double degrees = position * 360.0 / m_settings.m_rot_sum;
    return degrees * std::numbers::pi / 180.0;
}

void CNestEngine::Decode(NestGene* genes) const
{
    for (std::int32_t k = 0; k < m_nCount; ++k) {
        NestGene& g = genes[k];
        g.FreeOutline();
        g.m_bPlaced = 0;
        g.m_dShiftX = g.m_dShiftY = 0.0;
        const NestPart& part = m_pParts[g.m_nPart];
        if (!part.m_bUsable) {
            g.m_rcBound = CGeoBox(0.0, 0.0, 0.0, 0.0);
            continue;
        }
        const double angle = part.m_bTurns ? RotationAngle(g.m_nRotation) : 0.0;
        const int quarters = part.m_bTurns ? QuarterTurns(g.m_nRotation, m_settings.m_rot_sum) : 0;
        bool any = false;
        CGeoBox box(0.0, 0.0, 0.0, 0.0);
        for (const DOCNODE* head : part.m_pOutline) {
            DOCNODE* copy = nullptr;
            DOCNODE* tail = nullptr;
            for (const DOCNODE* n = head; n != nullptr; n = n->m_pNext) {
                double x = n->m_x, y = n->m_y;
                TurnPoint(n->m_x, n->m_y, quarters, angle, x, y);
                tail = AppendNode(tail, x, y);
                if (copy == nullptr)
                    copy = tail;
                if (!any)
                    box = CGeoBox(x, x, y, y);
                box.m_xmin = std::min(box.m_xmin, x);
                box.m_xmax = std::max(box.m_xmax, x);
                box.m_ymin = std::min(box.m_ymin, y);
                box.m_ymax = std::max(box.m_ymax, y);
                any = true;
            }
            if (copy != nullptr)
                g.m_pOutline.push_back(copy);
        }
        // The box's minimum corner onto (0, 0).
        const double sx = -box.m_xmin, sy = -box.m_ymin;
        CGeoBox moved(0.0, 0.0, 0.0, 0.0);
        any = false;
        for (DOCNODE* head : g.m_pOutline) {
            for (DOCNODE* n = head; n != nullptr; n = n->m_pNext) {
                n->m_x += sx;
                n->m_y += sy;
                if (!any)
                    moved = CGeoBox(n->m_x, n->m_x, n->m_y, n->m_y);
                moved.m_xmin = std::min(moved.m_xmin, n->m_x);
                moved.m_xmax = std::max(moved.m_xmax, n->m_x);
                moved.m_ymin = std::min(moved.m_ymin, n->m_y);
                moved.m_ymax = std::max(moved.m_ymax, n->m_y);
                any = true;
            }
        }
        g.m_rcBound = moved;
        g.m_dShiftX = sx;
        g.m_dShiftY = sy;
    }
}

bool CNestEngine::Place(NestGene* genes) const
{
    const double step = m_settings.m_step;
    const double sizex = m_settings.m_sizex;
    const double sizey = m_settings.m_sizey;
    if (m_nCount <= 0 || !SettingsUsable())
        return true;

    // The placed genes, indexed by their boxes. A column of candidate places
    // asks the index once for the genes its strip meets; each place then
    // looks only at those whose boxes reach it, lowest first.
    std::vector<double> sizes;
    for (std::int32_t k = 0; k < m_nCount; ++k)
        sizes.push_back(std::max(genes[k].m_rcBound.Width(), genes[k].m_rcBound.Height()));
    plat::SpatialGrid grid(plat::SpatialGrid::MedianCell(std::move(sizes)), static_cast<std::size_t>(m_nCount));
    std::vector<Shape> shapes;
    std::vector<CGeoBox> boxes;
    std::vector<std::uint32_t> column;
    double beside = sizex + step;

    for (std::int32_t k = 0; k < m_nCount; ++k) {
        if (m_bStop.load(std::memory_order_relaxed) != 0)
            return false;
        NestGene& g = genes[k];
        g.m_bPlaced = 0;
        if (!m_pParts[g.m_nPart].m_bUsable)
            continue;
        const CGeoBox b = g.m_rcBound;
        const double w = b.Width(), h = b.Height();
        const Shape shape = MakeShape(g.m_pOutline);
        bool placed = false;
        for (std::uint64_t i = 0; !placed; ++i) {
            const double dx = static_cast<double>(i) * step;
            if (!(w + dx < sizex))
                break;
            if (m_bStop.load(std::memory_order_relaxed) != 0)
                return false;
            column.clear();
            grid.ForEachInRect(
                b.m_xmin + dx, b.m_xmax + dx, b.m_ymin, b.m_ymax + sizey, [](std::uint32_t) { return true; },
                [&](std::uint32_t p) {
                    const CGeoBox& a = boxes[p];
                    if (!(a.m_xmin > b.m_xmax + dx || b.m_xmin + dx > a.m_xmax))
                        column.push_back(p);
                });
            std::sort(column.begin(), column.end(),
                      [&](std::uint32_t p, std::uint32_t q) { return boxes[p].m_ymin < boxes[q].m_ymin; });
            std::size_t first = 0;
            for (std::uint64_t j = 0;;) {
                const double dy = static_cast<double>(j) * step;
                if (!(h + dy < sizey))
                    break;
                while (first < column.size() && boxes[column[first]].m_ymax < b.m_ymin + dy)
                    ++first;
                bool hit = false;
                double skip = 0.0;
                for (std::size_t c = first; c < column.size() && !hit; ++c) {
                    const CGeoBox& a = boxes[column[c]];
                    if (a.m_ymin > b.m_ymax + dy)
                        break;
                    if (b.m_ymin + dy > a.m_ymax)
                        continue;
                    hit = Collides(shapes[column[c]], shape, dx, dy, skip);
                }
                if (!hit) {
                    MoveOutlines(g, dx, dy);
                    g.m_bPlaced = 1;
                    placed = true;
                    break;
                }
                // Every place up to dy + skip collides as well.
                std::uint64_t next = j + 1;
                if (skip > 0.0) {
                    const double last = std::floor((dy + skip) / step);
                    if (last >= static_cast<double>(next) && last < 1e18)
                        next = static_cast<std::uint64_t>(last) + 1;
                }
                j = next;
            }
        }
        if (placed) {
            const CGeoBox& a = g.m_rcBound;
            grid.AddBox(a.m_xmin, a.m_xmax, a.m_ymin, a.m_ymax, static_cast<std::uint32_t>(boxes.size()));
            boxes.push_back(a);
            shapes.push_back(MakeShape(g.m_pOutline));
        } else {
            // Beside the sheet, in a row to its right.
            MoveOutlines(g, beside - b.m_xmin, -b.m_ymin);
            beside += w + step;
        }
    }
    return true;
}

double CNestEngine::Score(const NestGene* genes) const
{
    double area = 0.0;
    double right = 0.0;
    double top = 0.0;
    for (std::int32_t k = 0; k < m_nCount; ++k) {
        const NestGene& g = genes[k];
        if (g.m_bPlaced == 0)
            continue;
        area += m_pParts[g.m_nPart].m_dArea;
        right = std::max(right, g.m_rcBound.m_xmax);
        top = std::max(top, g.m_rcBound.m_ymax);
    }
    const double whole = right * top;
    if (!(whole > 0.0) || !std::isfinite(whole))
        return 0.0;
    const double ratio = area * 100.0 / whole;
    return std::isfinite(ratio) ? ratio : 0.0;
}

bool CNestEngine::RunGeneration()
{
    if (m_pCurrent == nullptr)
        return false;
    Decode(m_pCurrent.get());
    if (!Place(m_pCurrent.get()))
        return false;
    m_dCurRatio = Score(m_pCurrent.get());
    if (m_pBest == nullptr || m_dCurRatio > m_dBestRatio) {
        if (m_pBest == nullptr)
            m_pBest = std::make_unique<NestGene[]>(static_cast<std::size_t>(m_nCount));
        for (std::int32_t k = 0; k < m_nCount; ++k) {
            NestGene& from = m_pCurrent[k];
            NestGene& to = m_pBest[k];
            to.FreeOutline();
            to.m_nPart = from.m_nPart;
            to.m_nRotation = from.m_nRotation;
            to.m_rcBound = from.m_rcBound;
            to.m_dShiftX = from.m_dShiftX;
            to.m_dShiftY = from.m_dShiftY;
            to.m_bPlaced = from.m_bPlaced;
            to.m_pOutline = std::move(from.m_pOutline);
            from.m_pOutline.clear();
        }
        m_dBestRatio = m_dCurRatio;
    }
    return true;
}

void CNestEngine::Mutate()
{
    const std::uint32_t n = static_cast<std::uint32_t>(m_nCount);
    if (n == 0 || m_pCurrent == nullptr)
        return;
    const std::uint32_t rate = m_dBestRatio > m_dCurRatio ? 30 : 15;
    auto draw = [&] { return m_rng() % 100 < rate; };
    if (m_settings.m_rot_allow == 0) {
        for (std::uint32_t t = 0; t < n; ++t) {
            if (!draw())
                continue;
            const std::uint32_t i = m_rng() % n;
            const std::uint32_t j = m_rng() % n;
            std::swap(m_pCurrent[i].m_nPart, m_pCurrent[j].m_nPart);
            std::swap(m_pCurrent[i].m_nRotation, m_pCurrent[j].m_nRotation);
            std::swap(m_pCurrent[i].m_rcBound, m_pCurrent[j].m_rcBound);
        }
    } else if (m_settings.m_rot_sum > 0) {
        for (std::uint32_t k = 0; k < n; ++k) {
            if (draw())
                m_pCurrent[k].m_nRotation = (m_pCurrent[k].m_nRotation + 1) % m_settings.m_rot_sum;
        }
    }
}

void CNestEngine::Work()
{
    for (;;) {
        if (!RunGeneration())
            break;
        plat::PostMessage(m_hOwner, WM_NEST_PROGRESS, 0, RatioParam(m_dBestRatio));
        if (m_dBestRatio >= static_cast<double>(m_settings.m_limit_ratio))
            break;
        const std::uint32_t elapsed = plat::GetTickCount() - m_settings.m_start_time;
        if (static_cast<std::uint64_t>(elapsed) > static_cast<std::uint64_t>(m_settings.m_limit_time) * 1000u)
            break;
        if (m_bStop.load() != 0)
            break;
        Mutate();
    }
    m_bEnded.store(true);
    plat::PostMessage(m_hOwner, WM_NEST_DONE, 0, 0);
}

void CNestEngine::Start(plat::HWND owner, DOCCONTEXT* ctx)
{
    Stop();
    m_hOwner = owner;
    m_bStop = 0;
    bool usable = BuildParts(ctx) && SettingsUsable();
    // Parts that cover nothing (no nodes, a point, a bar) keep the
    // utilisation at 0 whatever the layout: without one part of some area
    // no generation could ever improve on the first, so the run ends here.
    if (usable) {
        usable = false;
        for (std::int32_t k = 0; k < m_nCount; ++k)
            usable = usable || (m_pParts[k].m_bUsable && m_pParts[k].m_dArea > 0.0);
    }
    if (usable) {
        m_bEnded = false;
        try {
            m_hThread = std::thread([this] { Work(); });
            return;
        } catch (const std::system_error&) {
            m_bEnded = true;
        }
    }
    plat::PostMessage(owner, WM_NEST_DONE, 0, 0);
}

CDocData* CNestEngine::ApplyResult(DOCCONTEXT* ctx)
{
    if (m_hThread.joinable()) {
        if (!m_bEnded.load())
            return nullptr;
        m_hThread.join();
    }
    if (m_pBest == nullptr)
        return nullptr;
    CDocData* head = nullptr;
    CDocData* tail = nullptr;
    for (std::int32_t k = 0; k < m_nCount; ++k) {
        const NestGene& g = m_pBest[k];
        const NestPart& part = m_pParts[g.m_nPart];
        // The placed outline is the part's outline (centred on its box
        // centre), turned about (0, 0) and moved by the gene's shift; every
        // member of the part goes the same way.
        const double angle = part.m_bTurns ? RotationAngle(g.m_nRotation) : 0.0;
        for (const CDocData* object : part.m_pObjects) {
            CDocData* copy = CloneDocData(object, false);
            if (copy == nullptr)
                continue;
            if (part.m_bUsable) {
                if (angle != 0.0)
                    copy->Rotate(part.m_ptCentre, angle, ctx);
                copy->Move(part.m_ptCentre, CGeoPoint(g.m_dShiftX + kWorldOrigin, g.m_dShiftY + kWorldOrigin), ctx);
                copy->RecalcBoundRect(ctx);
            }
            AppendObject(head, tail, copy);
        }
    }
    return head;
}
