// The drawing of the nesting cases and a survey of where its objects went.
//
// Three plates, 13 objects, selected, in this order: a 60 x 40 mm plate
// (drawn from its lower left corner) with two 4 mm holes whose centres lie
// 10 and 50 mm right of that corner and 30 mm up, a text "A1" (two
// characters) and a cross (two lines); a 40 x 40 mm L plate (drawn from its
// outer corner) with a hole 7.5 mm in from that corner; a ring of 40 and
// 30 mm holding a ring of 20 and 12 mm.
//
// The survey finds the plates by their outlines and takes every other
// object with the plate whose outline holds its box centre; a 60 x 40 plate's
// holes are checked against its turned corner and bottom edge (its first two
// nodes).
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

// The 13 objects with the 60 x 40 plate's lower left corner at (x, y), in
// world units; linked in order.
inline std::vector<CDocData*> ThreePlates(double x, double y)
{
    std::vector<CDocData*> v{
        Polyline({{0, 0}, {600, 0}, {600, 400}, {0, 400}, {0, 0}}, x, y),
        Circle(x + 100, y + 300, 20),
        Circle(x + 500, y + 300, 20),
        new CDocDataChar(Polyline({{0, 0}, {50, 0}, {25, 50}, {0, 0}}, x + 150, y + 100), true, nullptr),
        new CDocDataChar(Polyline({{0, 0}, {20, 0}, {20, 50}, {0, 50}, {0, 0}}, x + 230, y + 100), true, nullptr),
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
        v[k]->m_bSelected = 1;
        v[k]->m_pPrev = k > 0 ? v[k - 1] : nullptr;
        v[k]->m_pNext = k + 1 < v.size() ? v[k + 1] : nullptr;
    }
    return v;
}

struct Survey {
    int plates = 0; // 60 x 40 plates, L plates and outer rings with all of theirs
    int objects = 0;
    std::vector<std::string> faults;
};

inline Survey SurveyPlates(const std::vector<const CDocData*>& objects)
{
    struct Outer {
        const CDocData* object;
        std::size_t expected; // objects inside
        std::unique_ptr<plat::OutlineIndex> index;
        std::vector<std::pair<double, double>> pts;
        std::vector<const CDocData*> members;
    };
    Survey s;
    std::vector<Outer> outers;
    std::vector<const CDocData*> inner;
    for (const CDocData* o : objects) {
        ++s.objects;
        const double w = o->m_rcBound.Width(), h = o->m_rcBound.Height();
        const bool line = o->m_nType == MT_LINE;
        const std::size_t expected = line && std::fabs(w * h - 240000) < 1 && w > 1 ? 6
                                     : line && std::fabs(w - 400) < 0.01 && std::fabs(h - 400) < 0.01 ? 1
                                     : o->m_nType == MT_ELLIPSE && std::fabs(w - 400) < 0.01          ? 3
                                                                                                      : 0;
        if (expected == 0) {
            inner.push_back(o);
            continue;
        }
        Outer outer{o, expected, nullptr, {}, {}};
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
    for (const Outer& a : outers) {
        // No node and no edge middle strictly inside another plate.
        for (const Outer& b : outers) {
            for (std::size_t k = 0; &a != &b && k < a.pts.size(); ++k) {
                const auto [x, y] = a.pts[k];
                const auto [nx, ny] = a.pts[(k + 1) % a.pts.size()];
                if (b.index->Classify(x, y) == 2 || b.index->Classify((x + nx) / 2, (y + ny) / 2) == 2) {
                    s.faults.push_back("two plates overlap");
                    break;
                }
            }
        }
        bool ok = a.members.size() == a.expected;
        if (ok && a.expected == 6) {
            // Holes 10 and 50 mm along the turned bottom edge, 30 mm up.
            const auto [x0, y0] = a.pts[0];
            const double len = std::hypot(a.pts[1].first - x0, a.pts[1].second - y0);
            const double ux = (a.pts[1].first - x0) / len, uy = (a.pts[1].second - y0) / len;
            int holes = 0;
            for (const CDocData* m : a.members) {
                const CGeoPoint c = m->m_rcBound.Center();
                for (double along : {100.0, 500.0}) {
                    holes += m->m_nType == MT_ELLIPSE &&
                             std::hypot(x0 + along * ux - 300 * uy - c.m_x, y0 + along * uy + 300 * ux - c.m_y) < 0.01;
                }
            }
            ok = holes == 2;
        }
        s.plates += ok ? 1 : 0;
        if (!ok)
            s.faults.push_back("a plate with " + std::to_string(a.members.size()) + " objects or a hole astray");
    }
    return s;
}

inline Survey SurveyPlates(const CDocData* first)
{
    std::vector<const CDocData*> objects;
    for (const CDocData* o = first; o != nullptr; o = o->m_pNext)
        objects.push_back(o);
    return SurveyPlates(objects);
}

} // namespace nestcase
