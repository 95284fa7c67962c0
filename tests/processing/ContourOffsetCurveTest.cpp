// Contour offsets of curved outlines as the DXF reader draws a bulged
// LWPOLYLINE: arcs as cubic pieces, straight pieces with their controls on
// their anchors. A rounded rectangle and a half disc, in and out, about the
// machine origin: every point of the offset lies at the distance from the
// outline (the half disc's right-angle corners outward at their mitres),
// and the rounded rectangle's offset keeps its arcs as curves.
#include "ProcessingTestSupport.h"
#include "processing/PathProc.h"

#include "model/CurveGeometry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <utility>

namespace plat {
namespace {

constexpr double kCurveOrigin = 500000.0;
// The flattening of the arcs (chords of at most 4 units on radii of 50 and
// more, pieces within 0.03 % of the radius) leaves less than this.
constexpr double kCurveTol = 0.1;

// A closed bulged polyline laid out as the DXF reader lays it out, about
// the origin: a straight vertex gives its anchor with a control on either
// side of it, a bulged one the incoming control, the arc's cubic pieces and
// the outgoing control; the controls around the ends go. Where an arc ends
// at a straight vertex this leaves a piece of no length.
struct Vertex {
    XY at;
    std::vector<XY> arc; // the cubic pieces to the next vertex; none: straight
};

CDocData* BulgedOutline(std::vector<Vertex> vertices)
{
    vertices.push_back({vertices.front().at, {}});
    std::vector<XY> nodes;
    for (const Vertex& v : vertices) {
        if (v.arc.empty()) {
            nodes.insert(nodes.end(), {v.at, v.at, v.at});
        } else {
            nodes.push_back(v.arc.front());
            nodes.insert(nodes.end(), v.arc.begin(), v.arc.end());
            nodes.push_back(v.arc.back());
        }
    }
    nodes = std::vector<XY>(nodes.begin() + 1, nodes.end() - 1);
    for (XY& n : nodes)
        n = {n.first + kCurveOrigin, n.second + kCurveOrigin};
    return MakeBezier(nodes);
}

// The points of each loop as it is cut, about the origin, and whether every
// loop is a curve; the chain is freed.
std::vector<std::vector<XY>> CurveCutLoops(CDocData* chain, bool& curves)
{
    std::vector<std::vector<XY>> loops;
    curves = chain != nullptr;
    while (chain != nullptr) {
        curves = curves && chain->GetType() == MT_BEZIER;
        DOCNODE* flat = chain->GetType() == MT_LINE ? nullptr : SamplePolyline(chain->m_pNodes, kOutputFlattenTol);
        std::vector<XY> pts = NodePositions(flat != nullptr ? flat : chain->m_pNodes);
        CDocState::FreeNodeList(flat);
        for (XY& p : pts)
            p = {p.first - kCurveOrigin, p.second - kCurveOrigin};
        loops.push_back(std::move(pts));
        CDocData* next = chain->m_pNext;
        delete chain;
        chain = next;
    }
    return loops;
}

struct CurveCase {
    const char* name;
    std::vector<Vertex> vertices;
    std::function<double(double, double)> distance; // to the true outline
    bool outward;
    bool curve; // the offset keeps the arcs as curves
    double least, most; // of a point's distance
    double xmin, xmax, ymin, ymax;
};

TEST(OffsetCurve, BulgedOutlinesFromDxfAreOffsetAtTheDistanceAllRound)
{
    const double k = kBezierQuarterFactor;
    // An 800 x 600 rectangle with corners of radius 50.
    const double w = 800, h = 600, r = 50, c = r * k;
    const std::vector<Vertex> rounded{{{r, 0}, {}},
                                      {{w - r, 0}, {{w - r, 0}, {w - r + c, 0}, {w, r - c}, {w, r}}},
                                      {{w, r}, {}},
                                      {{w, h - r}, {{w, h - r}, {w, h - r + c}, {w - r + c, h}, {w - r, h}}},
                                      {{w - r, h}, {}},
                                      {{r, h}, {{r, h}, {r - c, h}, {0, h - r + c}, {0, h - r}}},
                                      {{0, h - r}, {}},
                                      {{0, r}, {{0, r}, {0, r - c}, {r - c, 0}, {r, 0}}}};
    auto toRounded = [=](double x, double y) {
        const double qx = std::fabs(x - w / 2) - (w / 2 - r), qy = std::fabs(y - h / 2) - (h / 2 - r);
        const double outside = std::hypot(std::max(qx, 0.0), std::max(qy, 0.0));
        return std::fabs(outside + std::min(std::max(qx, qy), 0.0) - r);
    };
    // A half disc of radius 200 on its diameter: two right-angle corners
    // where the arc meets the straight piece.
    const double R = 200, C = R * k;
    const std::vector<Vertex> half{{{R, 0}, {{R, 0}, {R, C}, {C, R}, {0, R}, {-C, R}, {-R, C}, {-R, 0}}},
                                   {{-R, 0}, {}}};
    auto toHalf = [=](double x, double y) {
        const double arc = y >= 0 ? std::fabs(std::hypot(x, y) - R) : std::hypot(std::fabs(x) - R, y);
        return std::min(arc, SegmentDistance({x, y}, {-R, 0}, {R, 0}));
    };
    const double d = 10;
    const double inner = std::sqrt((R - d) * (R - d) - d * d);
    const CurveCase cases[] = {
        {"rounded in", rounded, toRounded, false, true, d, d, d, w - d, d, h - d},
        {"rounded out", rounded, toRounded, true, true, d, d, -d, w + d, -d, h + d},
        // The corners are cut as polylines; outward their mitres reach
        // d * sqrt(2) out.
        {"half in", half, toHalf, false, false, d, d, -inner, inner, d, R - d},
        {"half out", half, toHalf, true, false, d, d * std::sqrt(2.0), -R - d, R + d, -d, R + d},
    };
    for (const CurveCase& t : cases) {
        SCOPED_TRACE(t.name);
        CDocData* source = BulgedOutline(t.vertices);
        ASSERT_EQ(source->m_bClosed, 1);
        bool curves = false;
        const std::vector<std::vector<XY>> loops =
            CurveCutLoops(CPathProc::OffsetContour(source, d, t.outward, nullptr), curves);
        delete source;
        EXPECT_EQ(loops.size(), 1u);
        EXPECT_TRUE(curves || !t.curve);
        if (loops.size() != 1)
            continue;
        double least = std::numeric_limits<double>::infinity(), most = 0.0;
        double xmin = std::numeric_limits<double>::infinity(), xmax = -xmin, ymin = xmin, ymax = -xmin;
        const std::vector<XY>& loop = loops[0];
        for (std::size_t i = 0; i + 1 < loop.size(); ++i)
            for (int s = 0; s < 4; ++s) {
                const double x = loop[i].first + (loop[i + 1].first - loop[i].first) * s / 4;
                const double y = loop[i].second + (loop[i + 1].second - loop[i].second) * s / 4;
                const double e = t.distance(x, y);
                least = std::min(least, e);
                most = std::max(most, e);
                xmin = std::min(xmin, x);
                xmax = std::max(xmax, x);
                ymin = std::min(ymin, y);
                ymax = std::max(ymax, y);
            }
        EXPECT_GE(least, t.least - kCurveTol);
        EXPECT_LE(most, t.most + kCurveTol);
        EXPECT_NEAR(xmin, t.xmin, kCurveTol);
        EXPECT_NEAR(xmax, t.xmax, kCurveTol);
        EXPECT_NEAR(ymin, t.ymin, kCurveTol);
        EXPECT_NEAR(ymax, t.ymax, kCurveTol);
    }
}

TEST(OffsetCurve, ACircleOfQuarterArcsStaysACircleAtTheDistance)
{
    // Radius 100 as four cubic quarters, 10 and 50 out and in: one curve
    // of 13 nodes, every point of it as cut at the radius grown or shrunk
    // by the distance (a quarter bulges 0.03 % of the radius off its
    // circle, and the offset is that circle scaled).
    const double r = 100, c = r * kBezierQuarterFactor;
    for (const auto& [d, outward] : {std::pair{10.0, 1}, {10.0, 0}, {50.0, 1}, {50.0, 0}}) {
        SCOPED_TRACE(testing::Message() << d << (outward ? " out" : " in"));
        CDocData* circle = MakeBezier({{r, 0}, {r, c}, {c, r}, {0, r}, {-c, r}, {-r, c}, {-r, 0}, {-r, -c},
                                       {-c, -r}, {0, -r}, {c, -r}, {r, -c}, {r, 0}});
        CDocData* out = CPathProc::OffsetContour(circle, d, static_cast<std::uint8_t>(outward), nullptr);
        delete circle;
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(out->m_pNext, nullptr);
        EXPECT_EQ(out->GetType(), static_cast<std::uint32_t>(MT_BEZIER));
        EXPECT_EQ(NodePositions(out->m_pNodes).size(), 13u);
        DOCNODE* flat = SamplePolyline(out->m_pNodes, kOutputFlattenTol);
        const double want = outward ? r + d : r - d;
        for (const auto& [x, y] : NodePositions(flat))
            EXPECT_NEAR(std::hypot(x, y), want, 0.0003 * want + 0.001) << x << ", " << y;
        CDocState::FreeNodeList(flat);
        delete out;
    }
}

} // namespace
} // namespace plat
