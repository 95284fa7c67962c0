// The drawing of the nesting cases and a survey of where its objects went.
//
// Three plates, 13 objects, selected, in this order: a 60 x 40 mm plate
// (drawn from its lower left corner) with two 4 mm holes whose centres lie
// 10 and 50 mm right of that corner and 30 mm up, a text "A1" (two
// characters) and a cross (two lines); a 40 x 40 mm L plate (drawn from its
// outer corner) with a hole 7.5 mm in from that corner; a ring of 40 and
// 30 mm holding a ring of 20 and 12 mm.
//
// The survey finds the plates by their outlines, takes every other object
// with the plate whose outline holds its box centre, and checks each plate
// against the drawing as it was made, turned and moved as a whole: the
// first two nodes of a plate's outline give its turned corner and bottom
// edge.
#pragma once
#include "model/DocData.h"
#include "model/DocDataChar.h"
#include "model/DocDataEllipse.h"
#include "model/DocDataLine.h"
#include "model/DocState.h"
#include "model/NodeList.h"
#include "processing/OutlineIndex.h"

#include <cmath>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace nestcase {

inline CDocData* Polyline(std::initializer_list<std::pair<double, double>> points, double x, double y)
{
    DOCNODE* head = nullptr;
    DOCNODE* tail = nullptr;
    for (const auto& [px, py] : points) {
        tail = AppendNode(tail, x + px, y + py);
        if (head == nullptr)
            head = tail;
    }
    auto* line = new CDocDataLine(head, 1, nullptr);
    line->m_bSelected = 1;
    return line;
}

inline CDocData* Circle(double cx, double cy, double r)
{
    auto* e = new CDocDataEllipse(cx - r, cy - r, cx + r, cy + r);
    e->m_bSelected = 1;
    return e;
}

inline CDocData* Character(CDocData* outline)
{
    auto* c = new CDocDataChar(outline, true, nullptr);
    c->m_bSelected = 1;
    return c;
}

// The 13 objects with the 60 x 40 plate's lower left corner at (x, y), in
// world units; linked in order.
inline std::vector<CDocData*> ThreePlates(double x, double y)
{
    std::vector<CDocData*> v{
        Polyline({{0, 0}, {600, 0}, {600, 400}, {0, 400}, {0, 0}}, x, y),
        Circle(x + 100, y + 300, 20),
        Circle(x + 500, y + 300, 20),
        Character(Polyline({{0, 0}, {50, 0}, {25, 50}, {0, 0}}, x + 150, y + 100)),
        Character(Polyline({{0, 0}, {20, 0}, {20, 50}, {0, 50}, {0, 0}}, x + 230, y + 100)),
        Polyline({{420, 150}, {480, 150}}, x, y),
        Polyline({{450, 120}, {450, 180}}, x, y),
        Polyline({{0, 0}, {400, 0}, {400, 150}, {150, 150}, {150, 400}, {0, 400}, {0, 0}}, x + 1000, y),
        Circle(x + 1075, y + 75, 20),
        Circle(x + 1700, y + 200, 200),
        Circle(x + 1700, y + 200, 150),
        Circle(x + 1700, y + 200, 100),
        Circle(x + 1700, y + 200, 60),
    };
    for (std::size_t k = 0; k < v.size(); ++k) {
        v[k]->m_pPrev = k > 0 ? v[k - 1] : nullptr;
        v[k]->m_pNext = k + 1 < v.size() ? v[k + 1] : nullptr;
    }
    return v;
}

struct Survey {
    int plates = 0; // 60 x 40 plates with everything of theirs
    int ls = 0;     // L plates with their hole
    int rings = 0;  // outer rings with their inner ring
    int objects = 0;
    std::vector<std::string> faults;
};

namespace detail {

struct Outer {
    const CDocData* object;
    int kind; // 0 plate, 1 L, 2 ring
    std::unique_ptr<plat::OutlineIndex> index;
    std::vector<std::pair<double, double>> pts;
    std::vector<const CDocData*> members;
};

inline bool Near(double ax, double ay, double bx, double by)
{
    return std::hypot(ax - bx, ay - by) <= 0.01;
}

// The point `along` the turned bottom edge and `up` from the turned corner.
inline std::pair<double, double> OnPlate(const Outer& o, double along, double up)
{
    const auto [x0, y0] = o.pts[0];
    const double len = std::hypot(o.pts[1].first - x0, o.pts[1].second - y0);
    const double ux = (o.pts[1].first - x0) / len, uy = (o.pts[1].second - y0) / len;
    return {x0 + along * ux - up * uy, y0 + along * uy + up * ux};
}

} // namespace detail

inline Survey SurveyPlates(const CDocData* first)
{
    using detail::Outer;
    Survey s;
    std::vector<Outer> outers;
    std::vector<const CDocData*> inner;
    for (const CDocData* o = first; o != nullptr; o = o->m_pNext) {
        ++s.objects;
        const CGeoBox b = o->m_rcBound;
        const double w = b.Width(), h = b.Height();
        int kind = -1;
        if (o->m_nType == MT_LINE && std::fabs(w * h - 240000) < 1 && w > 1)
            kind = 0;
        else if (o->m_nType == MT_LINE && std::fabs(w - 400) < 0.01 && std::fabs(h - 400) < 0.01)
            kind = 1;
        else if (o->m_nType == MT_ELLIPSE && std::fabs(w - 400) < 0.01)
            kind = 2;
        if (kind < 0) {
            inner.push_back(o);
            continue;
        }
        Outer outer{o, kind, nullptr, {}, {}};
        DOCNODE* nodes = const_cast<CDocData*>(o)->CopyNodes();
        outer.index = std::make_unique<plat::OutlineIndex>(nodes);
        for (const DOCNODE* n = nodes; n != nullptr; n = n->m_pNext)
            outer.pts.emplace_back(n->m_x, n->m_y);
        CDocState::FreeNodeList(nodes);
        outers.push_back(std::move(outer));
    }
    for (const CDocData* o : inner) {
        const CGeoPoint c = o->m_rcBound.Center();
        int owners = 0;
        for (Outer& outer : outers) {
            if (outer.index->Classify(c.m_x, c.m_y) == 2) {
                outer.members.push_back(o);
                ++owners;
            }
        }
        if (owners != 1)
            s.faults.push_back("an object inside " + std::to_string(owners) + " plates");
    }
    // No two plates overlap: no node and no edge middle of one strictly
    // inside another.
    for (const Outer& a : outers) {
        for (const Outer& b : outers) {
            if (&a == &b)
                continue;
            for (std::size_t k = 0; k < a.pts.size(); ++k) {
                const auto [x, y] = a.pts[k];
                const auto [nx, ny] = a.pts[(k + 1) % a.pts.size()];
                if (b.index->Classify(x, y) == 2 || b.index->Classify((x + nx) / 2, (y + ny) / 2) == 2) {
                    s.faults.push_back("two plates overlap");
                    break;
                }
            }
        }
    }
    for (const Outer& o : outers) {
        std::vector<int> types(16, 0);
        for (const CDocData* m : o.members)
            ++types[m->m_nType & 15];
        const std::size_t n = o.members.size();
        if (o.kind == 0) {
            bool ok = n == 6 && types[MT_ELLIPSE] == 2 && types[MT_CHAR] == 2 && types[MT_LINE] == 2;
            for (const CDocData* m : o.members) {
                if (m->m_nType != MT_ELLIPSE)
                    continue;
                const CGeoPoint c = m->m_rcBound.Center();
                const auto left = detail::OnPlate(o, 100, 300), right = detail::OnPlate(o, 500, 300);
                ok = ok && std::fabs(m->m_rcBound.Width() - 40) < 0.01 &&
                     (detail::Near(c.m_x, c.m_y, left.first, left.second) ||
                      detail::Near(c.m_x, c.m_y, right.first, right.second));
            }
            s.plates += ok ? 1 : 0;
            if (!ok)
                s.faults.push_back("a 60 x 40 plate with " + std::to_string(n) + " objects or a hole astray");
        } else if (o.kind == 1) {
            const auto at = detail::OnPlate(o, 75, 75);
            const bool ok = n == 1 && o.members[0]->m_nType == MT_ELLIPSE &&
                            detail::Near(o.members[0]->m_rcBound.Center().m_x,
                                         o.members[0]->m_rcBound.Center().m_y, at.first, at.second);
            s.ls += ok ? 1 : 0;
            if (!ok)
                s.faults.push_back("an L plate with " + std::to_string(n) + " objects or its hole astray");
        } else {
            bool ok = n == 3;
            const CGeoPoint c = o.object->m_rcBound.Center();
            for (const CDocData* m : o.members)
                ok = ok && m->m_nType == MT_ELLIPSE &&
                     detail::Near(m->m_rcBound.Center().m_x, m->m_rcBound.Center().m_y, c.m_x, c.m_y);
            s.rings += ok ? 1 : 0;
            if (!ok)
                s.faults.push_back("a ring with " + std::to_string(n) + " circles inside");
        }
    }
    return s;
}

} // namespace nestcase
