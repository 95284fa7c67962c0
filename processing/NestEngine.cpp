/*
 * Searches for a layout of the current document's parts on a sheet by repeated trial. BuildParts
 * turns the document into parts and one gene per part; each generation, Decode copies and turns
 * every gene's outlines with their box's minimum corner at (0, 0), Place puts the genes in order
 * at the leftmost, then lowest, free step of a grid, and Score rates the result. The best genes so
 * far are kept and the current ones mutated, in a loop on a worker thread that Start launches. The
 * worker and the owner's thread share m_bStop and m_bEnded through atomic loads and stores, and
 * ApplyResult reads the best genes only once the worker has ended and been joined.
 */
#include "NestEngine.h"

#include "NestParts.h"
#include "OutlineIndex.h"
#include "SpatialGrid.h"
#include "model/DocContext.h"
#include "model/DocData.h"
#include "model/DocListNode.h"
#include "model/DocState.h"
#include "model/GeoFunctions.h"
#include "model/PolylineGeometry.h"
#include "platform/Messages.h"
#include "platform/TickCount.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <system_error>

namespace {

// ---- Placing --------------------------------------------------------------

struct Pt {
    double x;
    double y;
};

// One outline of a gene as the collision tests read it.
struct Contour {
    // The outline's nodes in list order, copied so that the tests index a vector instead of
    // walking the list.
    std::vector<Pt> pts;
    // The box of pts; Collides rejects pairs of contours by it before any point or edge test.
    double xmin = 0.0;
    double xmax = 0.0;
    double ymin = 0.0;
    double ymax = 0.0;
    std::unique_ptr<plat::OutlineIndex> index; // answers as PolylineClassifyPoint
};

struct Shape {
    std::vector<Contour> contours;
};

// Builds one contour per non-null outline head. A non-null head gives at least one point, so
// front() below is always valid. Null heads are skipped.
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
        // The index is built from the node list itself, not from pts, so both describe the same
        // nodes.
        c.index = std::make_unique<plat::OutlineIndex>(head);
        shape.contours.push_back(std::move(c));
    }
    return shape;
}

// A margin far above the rounding of coordinates of this size.
double Margin(double a, double b, double c)
{
    // For example, a = 10, b = 20, c = 5 gives 1e-9 * 36 = 3.6e-8; the margin grows with the size
    // of the coordinates.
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
    // The vertical margin scales with the outline's y range and its width.
    const double my = Margin(c.ymin, c.ymax, c.xmax - c.xmin);
    // A point clearly above or below the box misses without asking the index.
    if (y > c.ymax + my || y < c.ymin - my)
        return false;
    // 0 is a miss. Only 2 leads to the vertical gaps, and any other value counts as a hit that
    // gives no run.
    const std::uint8_t k = c.index->Classify(x, y);
    if (k == 0)
        return false;
    if (k == 2) {
        double above = 0.0, below = 0.0;
        c.index->VerticalGaps(x, y, above, below);
        // Moving the candidate up, the gap ahead is the one in the direction of motion; the point
        // stays inside until it crosses that edge.
        const double ahead = up ? above : below, behind = up ? below : above;
        const double m = Margin(y, ahead, c.ymax - c.ymin);
        // A run is only given when both gaps clear the margin, so a point near an edge above or
        // below gives none. run only ever grows here, keeping the longest run seen.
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
    // Reset here, so a skip left from an earlier call cannot leak into this test.
    skip = 0.0;
    for (const Contour& ca : a.contours) {
        for (const Contour& cb : b.contours) {
            // The candidate's box, shifted by (dx, dy), must overlap the placed box, or no node or
            // edge of this pair can meet.
            if (ca.xmin > cb.xmax + dx || cb.xmin + dx > ca.xmax || ca.ymin > cb.ymax + dy || cb.ymin + dy > ca.ymax)
                continue;
            // A hit decides; the first hit that also gives a run up decides
            // the skip.
            bool hit = false;
            for (const Pt& p : cb.pts) {
                // PointHits is called before `|| hit` so that every point is still tried for a run
                // after the first hit.
                hit = PointHits(ca, p.x + dx, p.y + dy, true, skip) || hit;
                // skip only becomes positive on a hit, so a positive skip is itself a collision.
                if (skip > 0.0)
                    return true;
            }
            for (const Pt& p : ca.pts) {
                // The placed outline's points are tested in the candidate's frame, where moving
                // the candidate up moves the point down. That is why `up` is false here.
                hit = PointHits(cb, p.x - dx, p.y - dy, false, skip) || hit;
                if (skip > 0.0)
                    return true;
            }
            // A hit with no run still collides; skip stays 0, so the caller steps only one place.
            if (hit)
                return true;
            // Two edges can meet only inside the overlap of the two boxes.
            const double rx0 = std::max(ca.xmin, cb.xmin + dx), rx1 = std::min(ca.xmax, cb.xmax + dx);
            const double ry0 = std::max(ca.ymin, cb.ymin + dy), ry1 = std::min(ca.ymax, cb.ymax + dy);
            // Whether a segment's own box meets the overlap box; only segments that pass are sent
            // to the exact intersection test.
            auto meets = [&](double x0, double y0, double x1, double y1) {
                return !(std::max(x0, x1) < rx0 || std::min(x0, x1) > rx1 || std::max(y0, y1) < ry0 ||
                         std::min(y0, y1) > ry1);
            };
            // The edges of ca that reach the overlap, found once and reused for every edge of cb.
            std::vector<std::size_t> ea;
            // Edges join consecutive nodes of the list, from node i to node i + 1.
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
                    // Any nonzero answer counts as meeting. The crossing point written to x and y
                    // is not used.
                    if (GeoSegmentIntersection(ca.pts[i].x, ca.pts[i].y, ca.pts[i + 1].x, ca.pts[i + 1].y, q0x, q0y,
                                               q1x, q1y, x, y) != 0)
                        return true;
                }
            }
        }
    }
    return false;
}

// Moves the nodes and the box together, and adds to the shift that ApplyResult later uses to move
// the document objects the same way.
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
    // A position that is not a whole number of quarter turns gives -1. For example, with sum 8 and
    // position 3, 12 % 8 = 4 gives -1, while position 2 gives 8 / 8 = 1 quarter turn.
    if (sum <= 0 || std::uint64_t{position} * 4 % static_cast<std::uint64_t>(sum) != 0)
        return -1;
    // The % 4 folds full turns away: with sum 4 and position 5, 20 / 4 = 5 gives 1.
    return static_cast<int>(std::uint64_t{position} * 4 / static_cast<std::uint64_t>(sum) % 4);
}

// (x, y) turned about (0, 0) by `angle`, whole quarter turns exactly: the
// sine and cosine of a right angle in radians are not quite 1 and 0, and an
// outline turned with them ends a hair short of its true edge, so a part
// placed against that edge was not found touching it.
void TurnPoint(double x, double y, int quarters, double angle, double& tx, double& ty)
{
    // Quarter turns go counterclockwise: one turn maps (x, y) to (-y, x). -1 and any other value
    // fall through to the computed rotation.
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

// Clamps the ratio to at most 100 and truncates it to a whole number. Zero, negative and NaN
// ratios all give 0.
plat::LPARAM RatioParam(double ratio)
{
    if (!(ratio > 0.0))
        return 0;
    return static_cast<plat::LPARAM>(std::min(ratio, 100.0));
}

} // namespace

// ---- Records --------------------------------------------------------------

NestGene::NestGene(NestGene&& other) noexcept
{
    *this = std::move(other);
}

NestGene& NestGene::operator=(NestGene&& other) noexcept
{
    if (this != &other) {
        // The gene owns its node lists, so its current outlines are freed before they are
        // replaced.
        FreeOutline();
        m_nPart = other.m_nPart;
        m_nRotation = other.m_nRotation;
        m_pOutline = std::move(other.m_pOutline);
        // A moved-from vector has unspecified contents, so it is cleared to keep other's
        // destructor from freeing the lists now owned here.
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
    FreeNestOutlines(m_pOutline);
}

// ---- Engine ---------------------------------------------------------------

CNestEngine::CNestEngine() : m_rng(plat::GetTickCount())
{
}

// Stops and joins the worker before any member it uses is destroyed.
CNestEngine::~CNestEngine()
{
    Stop();
}

bool CNestEngine::SettingsUsable() const
{
    const NestSettings& s = m_settings;
    // The sheet sizes and the step must be positive and finite, so a NaN fails as well. Allowing
    // rotation needs a nonzero rotation count, because RotationAngle and Mutate divide by it.
    return s.m_sizex > 0.0 && std::isfinite(s.m_sizex) && s.m_sizey > 0.0 && std::isfinite(s.m_sizey) &&
           s.m_step > 0.0 && std::isfinite(s.m_step) && !(s.m_rot_allow != 0 && s.m_rot_sum == 0);
}

// Leaves the thread alone: every caller has joined the worker before this runs.
void CNestEngine::FreeAll()
{
    m_pParts.reset();
    m_pBest.reset();
    m_pCurrent.reset();
    m_taken.clear();
    m_nCount = 0;
    m_dTotalArea = 0.0;
    m_dBestRatio = 0.0;
    m_dCurRatio = 0.0;
}

void CNestEngine::Join()
{
    // Marks the engine ended even when no thread was ever started.
    if (m_hThread.joinable())
        m_hThread.join();
    m_bEnded = true;
}

void CNestEngine::StopWorker()
{
    // Place and Work both poll this flag and return at their next check.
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
    // Joinable but ended means the worker has finished and only awaits a join.
    return m_hThread.joinable() && !m_bEnded.load();
}

std::uint32_t CNestEngine::UnplacedCount() const
{
    // Before any generation has finished, every part counts as unplaced.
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
    // m_taken, cleared just above by FreeAll, is passed to MakeNestParts along with the first
    // object of the current document.
    std::vector<NestPart> parts = MakeNestParts(ctx->m_pCurrent->m_pFirst, m_taken);
    if (parts.empty())
        return false;
    const auto n = static_cast<std::int32_t>(parts.size());
    m_nCount = n;
    m_pParts = std::make_unique<NestPart[]>(parts.size());
    m_pCurrent = std::make_unique<NestGene[]>(parts.size());
    for (std::int32_t k = 0; k < n; ++k) {
        m_dTotalArea += parts[static_cast<std::size_t>(k)].m_dArea;
        m_pParts[k] = std::move(parts[static_cast<std::size_t>(k)]);
        // The first genes hold the parts in their own order; m_pBest is only made by the first
        // finished generation.
        m_pCurrent[k].m_nPart = static_cast<std::uint32_t>(k);
    }
    return true;
}

double CNestEngine::RotationAngle(std::uint32_t position) const
{
    if (position == 0 || m_settings.m_rot_sum == 0)
        return 0.0;
    // For example, sum 8 and position 2 give 90 degrees, which is pi / 2.
    const double degrees = position * 360.0 / m_settings.m_rot_sum;
    return degrees * std::numbers::pi / 180.0;
}

void CNestEngine::Decode(NestGene* genes) const
{
    for (std::int32_t k = 0; k < m_nCount; ++k) {
        NestGene& g = genes[k];
        // Every generation rebuilds each gene's outlines from its part, so earlier placement moves
        // never add up.
        g.FreeOutline();
        g.m_bPlaced = 0;
        g.m_dShiftX = g.m_dShiftY = 0.0;
        const NestPart& part = m_pParts[g.m_nPart];
        if (!part.m_bUsable) {
            g.m_rcBound = CGeoBox(0.0, 0.0, 0.0, 0.0);
            continue;
        }
        const double angle = part.m_bTurns ? RotationAngle(g.m_nRotation) : 0.0;
        // Each quarter-turn position is turned exactly; any other angle is computed.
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
                // The box starts from the first node of any outline of the gene, not from (0, 0).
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
        // The box is measured again from the moved nodes, so that it matches their rounded
        // coordinates exactly; the grid and the collision tests compare against it.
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
        // The start of the shift; MoveOutlines in Place adds the placement to it.
        g.m_dShiftX = sx;
        g.m_dShiftY = sy;
    }
}

bool CNestEngine::Place(NestGene* genes) const
{
    const double step = m_settings.m_step;
    const double sizex = m_settings.m_sizex;
    const double sizey = m_settings.m_sizey;
    // Nothing can be placed, so there is nothing to stop either; the result is true.
    if (m_nCount <= 0 || !SettingsUsable())
        return true;

    // The placed genes, indexed by their boxes. A column of candidate places
    // asks the index once for the genes its strip meets; each place then
    // looks only at those whose boxes reach it, lowest first.
    std::vector<double> sizes;
    for (std::int32_t k = 0; k < m_nCount; ++k)
        sizes.push_back(std::max(genes[k].m_rcBound.Width(), genes[k].m_rcBound.Height()));
    // The grid's cell size is the median of the genes' larger sides.
    plat::SpatialGrid grid(plat::SpatialGrid::MedianCell(std::move(sizes)), static_cast<std::size_t>(m_nCount));
    std::vector<Shape> shapes;
    std::vector<CGeoBox> boxes;
    std::vector<std::uint32_t> column;
    // Where the next gene that does not fit goes, one step to the right of the sheet.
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
            // Fits strictly inside. For example, with w = 30, sizex = 100 and step = 10, dx runs 0
            // to 60, and 30 + 70 = 100 stops the columns.
            if (!(w + dx < sizex))
                break;
            if (m_bStop.load(std::memory_order_relaxed) != 0)
                return false;
            column.clear();
            // The strip spans the gene's x range in this column and every height it can reach,
            // from b.m_ymin up to b.m_ymax + sizey. The first callback accepts every index; the
            // second keeps only boxes whose x range meets the shifted gene.
            grid.ForEachInRect(
                b.m_xmin + dx, b.m_xmax + dx, b.m_ymin, b.m_ymax + sizey, [](std::uint32_t) { return true; },
                [&](std::uint32_t p) {
                    const CGeoBox& a = boxes[p];
                    if (!(a.m_xmin > b.m_xmax + dx || b.m_xmin + dx > a.m_xmax))
                        column.push_back(p);
                });
            // Sorting by bottom edge lets the row loop stop at the first box that starts above the
            // gene.
            std::sort(column.begin(), column.end(),
                      [&](std::uint32_t p, std::uint32_t q) { return boxes[p].m_ymin < boxes[q].m_ymin; });
            std::size_t first = 0;
            for (std::uint64_t j = 0;;) {
                const double dy = static_cast<double>(j) * step;
                if (!(h + dy < sizey))
                    break;
                // dy only grows, so boxes whose top lies below the gene's bottom never return. The
                // sort is by bottom edge, though, so later boxes that lie below are caught by the
                // test further down.
                while (first < column.size() && boxes[column[first]].m_ymax < b.m_ymin + dy)
                    ++first;
                bool hit = false;
                double skip = 0.0;
                for (std::size_t c = first; c < column.size() && !hit; ++c) {
                    const CGeoBox& a = boxes[column[c]];
                    // Every later box starts higher still.
                    if (a.m_ymin > b.m_ymax + dy)
                        break;
                    if (b.m_ymin + dy > a.m_ymax)
                        continue;
                    // skip comes from the collision that ended this search.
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
                    // For example, step 2, dy 4 (j = 2) and skip 5 give floor(9 / 2) = 4, so next
                    // = 5; the places at 6 and 8 lie within 4 + 5 and are skipped. The 1e18 bound
                    // keeps the cast in range.
                    const double last = std::floor((dy + skip) / step);
                    if (last >= static_cast<double>(next) && last < 1e18)
                        next = static_cast<std::uint64_t>(last) + 1;
                }
                j = next;
            }
        }
        if (placed) {
            const CGeoBox& a = g.m_rcBound;
            // The grid index is the box's position in boxes and shapes, which grow together.
            grid.AddBox(a.m_xmin, a.m_xmax, a.m_ymin, a.m_ymax, static_cast<std::uint32_t>(boxes.size()));
            boxes.push_back(a);
            // Built again from the moved outlines: the shape made before the move is in the gene's
            // own frame.
            shapes.push_back(MakeShape(g.m_pOutline));
        } else {
            // Beside the sheet, in a row to its right.
            MoveOutlines(g, beside - b.m_xmin, -b.m_ymin);
            beside += w + step;
        }
    }
    return true;
}

// Placed area, as a percentage of the box from (0, 0) to the farthest placed edge. For example,
// area 50 with right 10 and top 10 gives 50. With nothing placed, or a box that is not finite, the
// score is 0.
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
    // false only when a stop was asked during placing.
    if (!Place(m_pCurrent.get()))
        return false;
    m_dCurRatio = Score(m_pCurrent.get());
    // The first generation always becomes the best, even when it scores 0.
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
            // The outlines are moved, not copied. The current genes lose theirs, but Decode frees
            // and rebuilds them at the start of the next generation.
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
    // Mutates twice as often after a generation that scored below the best.
    const std::uint32_t rate = m_dBestRatio > m_dCurRatio ? 30 : 15;
    auto draw = [&] { return m_rng() % 100 < rate; };
    if (m_settings.m_rot_allow == 0) {
        for (std::uint32_t t = 0; t < n; ++t) {
            if (!draw())
                continue;
            // i and j may be equal. Outlines and shifts are not swapped, because Decode rebuilds
            // them from the part and rotation.
            const std::uint32_t i = m_rng() % n;
            const std::uint32_t j = m_rng() % n;
            std::swap(m_pCurrent[i].m_nPart, m_pCurrent[j].m_nPart);
            std::swap(m_pCurrent[i].m_nRotation, m_pCurrent[j].m_nRotation);
            std::swap(m_pCurrent[i].m_rcBound, m_pCurrent[j].m_rcBound);
        }
    } else if (m_settings.m_rot_sum > 0) {
        // With rotation allowed, only rotations change, and the order of the genes stays as it is.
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
        // Unsigned subtraction still gives the right elapsed time across a wrap of the tick
        // counter. The seconds are multiplied by 1000 in 64 bits, so the product cannot overflow.
        const std::uint32_t elapsed = plat::GetTickCount() - m_settings.m_start_time;
        if (static_cast<std::uint64_t>(elapsed) > static_cast<std::uint64_t>(m_settings.m_limit_time) * 1000u)
            break;
        if (m_bStop.load() != 0)
            break;
        Mutate();
    }
    // Set before WM_NEST_DONE is posted, so an owner that handles it finds the worker ended and
    // ApplyResult can join it.
    m_bEnded.store(true);
    plat::PostMessage(m_hOwner, WM_NEST_DONE, 0, 0);
}

void CNestEngine::Start(plat::HWND owner, DOCCONTEXT* ctx)
{
    // Joins any earlier worker and frees its results before the new parts are built.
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
            // The thread constructor throws std::system_error when no thread can be started.
            m_hThread = std::thread([this] { Work(); });
            return;
        } catch (const std::system_error&) {
            m_bEnded = true;
        }
    }
    // Every failed start posts the done message itself, so the owner hears WM_NEST_DONE whether or
    // not a worker ran.
    plat::PostMessage(owner, WM_NEST_DONE, 0, 0);
}

CDocData* CNestEngine::ApplyResult(DOCCONTEXT* ctx, std::vector<CDocData*>* unplaced)
{
    if (m_hThread.joinable()) {
        // Gives nullptr while the worker still runs, rather than blocking on it.
        if (!m_bEnded.load())
            return nullptr;
        m_hThread.join();
    }
    if (m_pBest == nullptr)
        return nullptr;
    // A list of copies of every part's objects, the unplaced ones included, which sit beside the
    // sheet.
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
                // Moves from the part's centre to the gene's shift, offset by kWorldOrigin.
                // Objects of parts that are not usable are copied as they are.
                copy->Move(part.m_ptCentre, CGeoPoint(g.m_dShiftX + kWorldOrigin, g.m_dShiftY + kWorldOrigin), ctx);
                copy->RecalcBoundRect(ctx);
            }
            AppendObject(head, tail, copy);
            // Copies of genes that were not placed are also listed here, still owned by the
            // returned list.
            if (unplaced != nullptr && g.m_bPlaced == 0)
                unplaced->push_back(copy);
        }
    }
    return head;
}
