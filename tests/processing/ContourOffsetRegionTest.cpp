// Contour offsets whose offset ring folds over itself, drawn where real
// drawings lie (about the machine origin at 500000): a pentagon whose short
// edge beside a sharp notch vanishes outward, a keyhole plate (a slot into
// a round hole) inward and outward, random star outlines outward and
// inward, and the message of an inward offset that leaves nothing.
#include "ProcessingTestSupport.h"
#include "processing/PathProc.h"

#include "model/DocContext.h"
#include "model/DocListNode.h"
#include "platform/Prompt.h"
#include "settings/LanguageTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <random>
#include <string>

namespace plat {
namespace {

constexpr double kOrigin = 500000.0;
constexpr double kMm = 10.0; // world units per millimetre

// A closed outline from points in millimetres about the machine origin.
CDocData* Outline(std::vector<XY> mm)
{
    for (XY& p : mm)
        p = {kOrigin + p.first * kMm, kOrigin + p.second * kMm};
    mm.push_back(mm.front());
    return MakeLine(mm);
}

// The loops of an offset in millimetres, each without its closing copy;
// the chain is freed.
std::vector<std::vector<XY>> LoopsOf(CDocData* chain)
{
    std::vector<std::vector<XY>> loops;
    while (chain != nullptr) {
        std::vector<XY> pts = NodePositions(chain->m_pNodes);
        EXPECT_EQ(chain->m_bClosed, 1);
        EXPECT_GE(pts.size(), 4u);
        if (!pts.empty())
            pts.pop_back();
        for (XY& p : pts)
            p = {(p.first - kOrigin) / kMm, (p.second - kOrigin) / kMm};
        loops.push_back(std::move(pts));
        CDocData* next = chain->m_pNext;
        delete chain;
        chain = next;
    }
    return loops;
}

// The shortest distance from p to the closed polygon.
double DistanceTo(const std::vector<XY>& polygon, const XY& p)
{
    double best = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < polygon.size(); ++i)
        best = std::min(best, SegmentDistance(p, polygon[i], polygon[(i + 1) % polygon.size()]));
    return best;
}

double Area(const std::vector<XY>& loop)
{
    double a = 0.0;
    for (std::size_t i = 0; i < loop.size(); ++i) {
        const XY& p = loop[i];
        const XY& q = loop[(i + 1) % loop.size()];
        const double px = p.first - loop[0].first, py = p.second - loop[0].second;
        a += px * (q.second - loop[0].second) - (q.first - loop[0].first) * py;
    }
    return a / 2.0;
}

bool Inside(const std::vector<XY>& polygon, const XY& p)
{
    bool in = false;
    for (std::size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
        const auto [xi, yi] = polygon[i];
        const auto [xj, yj] = polygon[j];
        if ((yi > p.second) != (yj > p.second) && p.first < xi + (p.second - yi) * (xj - xi) / (yj - yi))
            in = !in;
    }
    return in;
}

// True when the edge a-b runs along the line d off an edge of the source,
// or along a mitre's square cut (a line four distances from a corner).
bool OnAnOffsetLine(const XY& a, const XY& b, const std::vector<XY>& source, double d)
{
    // How far x lies to the left of the line through p and q.
    auto off = [](const XY& p, const XY& q, const XY& x) {
        const double l = std::hypot(q.first - p.first, q.second - p.second);
        return ((q.first - p.first) * (x.second - p.second) - (q.second - p.second) * (x.first - p.first)) / l;
    };
    for (std::size_t i = 0; i < source.size(); ++i) {
        const XY& p = source[i];
        const XY& q = source[(i + 1) % source.size()];
        if (std::fabs(std::fabs(off(p, q, a)) - d) < 1e-6 && std::fabs(off(p, q, a) - off(p, q, b)) < 1e-6)
            return true;
        if (std::fabs(std::fabs(off(a, b, p)) - 4 * d) < 1e-6)
            return true;
    }
    return false;
}

// Every loop keeps at least d from the source all along its edges (to a
// hair), every edge runs along an offset line or cuts a mitre, and no
// node lies further than the ends of a mitre cut square four
// distances out along its corner's bisector (at most d to either side of
// it: sqrt(17) d).
void ExpectAtDistance(const std::vector<std::vector<XY>>& loops, const std::vector<XY>& source, double d)
{
    for (const std::vector<XY>& loop : loops)
        for (std::size_t i = 0; i < loop.size(); ++i) {
            const XY& a = loop[i];
            const XY& b = loop[(i + 1) % loop.size()];
            EXPECT_LE(DistanceTo(source, a), std::sqrt(17.0) * d * (1 + 1e-9)) << a.first << ", " << a.second;
            EXPECT_TRUE(OnAnOffsetLine(a, b, source, d)) << a.first << ", " << a.second;
            for (int k = 0; k <= 20; ++k) {
                const XY p{a.first + (b.first - a.first) * k / 20.0, a.second + (b.second - a.second) * k / 20.0};
                ASSERT_GE(DistanceTo(source, p), d - 1e-6) << "edge " << i << " at " << k;
            }
        }
}

// The point where the lines through a0-a1 and b0-b1, each moved d to its
// right, cross.
XY OffsetLinesCross(const XY& a0, const XY& a1, const XY& b0, const XY& b1, double d)
{
    auto moved = [d](const XY& p, const XY& q, const XY& at) {
        const double l = std::hypot(q.first - p.first, q.second - p.second);
        return XY{at.first + d * (q.second - p.second) / l, at.second - d * (q.first - p.first) / l};
    };
    const XY p = moved(a0, a1, a0), r = moved(b0, b1, b0);
    const double ux = a1.first - a0.first, uy = a1.second - a0.second;
    const double vx = b1.first - b0.first, vy = b1.second - b0.second;
    const double t = ((r.first - p.first) * vy - (r.second - p.second) * vx) / (ux * vy - uy * vx);
    return {p.first + t * ux, p.second + t * uy};
}

TEST(OffsetRegion, PentagonOutwardLosesItsShortEdgeBesideTheNotch)
{
    // Counter-clockwise A B C D E; the notch at D opens 28 degrees, and the
    // offsets of CD and DE cross 20 mm back along DE, which is 8 mm long:
    // 5 mm out, DE's offset vanishes and CD's runs on until it meets EA's.
    // The corners A, B, C (at most 2.64 distances to their mitres) keep
    // them.
    const XY a{1, 53}, b{-38, -85}, c{62, -28}, dd{32, -12}, e{40, -12};
    const std::vector<XY> pentagon{a, b, c, dd, e};
    const std::vector<XY> expected{OffsetLinesCross(e, a, a, b, 5), OffsetLinesCross(a, b, b, c, 5),
                                   OffsetLinesCross(b, c, c, dd, 5), OffsetLinesCross(c, dd, e, a, 5)};
    CDocData* source = Outline(pentagon);
    const std::vector<std::vector<XY>> loops = LoopsOf(CPathProc::OffsetContour(source, 5 * kMm, 1, nullptr));
    delete source;
    ASSERT_EQ(loops.size(), 1u);
    ASSERT_EQ(loops[0].size(), 4u);
    // The same corners in the same turning sense, from wherever it starts.
    const std::size_t start = std::min_element(loops[0].begin(), loops[0].end(), [&](const XY& p, const XY& q) {
        return std::hypot(p.first - expected[0].first, p.second - expected[0].second) <
               std::hypot(q.first - expected[0].first, q.second - expected[0].second);
    }) - loops[0].begin();
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_NEAR(loops[0][(start + i) % 4].first, expected[i].first, 1e-9) << i;
        EXPECT_NEAR(loops[0][(start + i) % 4].second, expected[i].second, 1e-9) << i;
    }
    ExpectAtDistance(loops, pentagon, 5);
    // Where CD's offset meets EA's line, past E: 7.76 mm from E.
    EXPECT_NEAR(std::hypot(expected[3].first - e.first, expected[3].second - e.second), 7.758402786, 1e-6);
}

// The 80 x 60 mm plate with a round hole of r 10 about (40, 30), reached
// from the bottom edge by a slot 2 mm wide, counter-clockwise, the hole's
// edge in steps of about a degree.
constexpr int kSteps = 348;
const double kWallsMeetHole = 30.0 - std::sqrt(99.0);
const double kFrom = std::atan2(kWallsMeetHole - 30.0, -1.0);
const double kTo = std::atan2(kWallsMeetHole - 30.0, 1.0) - 2.0 * std::numbers::pi;
// Half the angle of one step round the hole.
const double kHalfStep = (kFrom - kTo) / kSteps / 2.0;

std::vector<XY> KeyholePlate()
{
    const double y0 = kWallsMeetHole, from = kFrom, to = kTo;
    std::vector<XY> plate{{0, 0}, {39, 0}, {39, y0}};
    for (int k = 1; k < kSteps; ++k) {
        const double t = from + (to - from) * k / kSteps;
        plate.push_back({40.0 + 10.0 * std::cos(t), 30.0 + 10.0 * std::sin(t)});
    }
    plate.insert(plate.end(), {{41, y0}, {41, 0}, {80, 0}, {80, 60}, {0, 60}});
    return plate;
}

bool NearPoint(const std::vector<XY>& loop, XY p)
{
    return std::any_of(loop.begin(), loop.end(),
                       [&](const XY& q) { return std::hypot(q.first - p.first, q.second - p.second) < 1e-9; });
}

TEST(OffsetRegion, KeyholePlateInwardWidensTheSlotAndGrowsTheHole)
{
    const std::vector<XY> plate = KeyholePlate();
    CDocData* source = Outline(plate);
    for (double d : {0.9, 1.0, 1.5, 2.0}) {
        SCOPED_TRACE(d);
        const std::vector<std::vector<XY>> loops = LoopsOf(CPathProc::OffsetContour(source, d * kMm, 0, nullptr));
        // One outline: the slot still opens the hole to the edge.
        ASSERT_EQ(loops.size(), 1u);
        const std::vector<XY>& loop = loops[0];
        EXPECT_GT(Area(loop), 0.0);
        // The rectangle's sides d inside, the slot's walls d further out.
        for (XY corner : {XY{d, d}, XY{39 - d, d}, XY{41 + d, d}, XY{80 - d, d}, XY{80 - d, 60 - d}, XY{d, 60 - d}})
            EXPECT_TRUE(NearPoint(loop, corner)) << corner.first << ", " << corner.second;
        // Every other node on the walls or on the hole grown by d (the
        // mitres of its corners lie d / cos(half a step) out).
        for (const auto& [x, y] : loop) {
            const double r = std::hypot(x - 40, y - 30);
            const bool wall = (std::fabs(x - (39 - d)) < 1e-9 || std::fabs(x - (41 + d)) < 1e-9) && y < 30;
            const bool edge = std::fabs(y - d) < 1e-9 || std::fabs(x - d) < 1e-9 || std::fabs(x - 80 + d) < 1e-9 ||
                              std::fabs(y - 60 + d) < 1e-9;
            EXPECT_TRUE(wall || edge || (r > 10 + d - 1e-9 && r < 10 + d / std::cos(kHalfStep) + 1e-9))
                << x << ", " << y;
        }
        ExpectAtDistance(loops, plate, d);
    }
    delete source;
}

TEST(OffsetRegion, KeyholePlateOutwardClosesTheSlotAndKeepsTheHole)
{
    // 1.5 mm out the slot's walls cross (2 mm apart); what is left of the
    // hole is a hole of r 8.5, run the other way round. At its foot the
    // mitres of the slot's corners meet about 8.55 from the middle.
    const std::vector<XY> plate = KeyholePlate();
    CDocData* source = Outline(plate);
    const std::vector<std::vector<XY>> loops = LoopsOf(CPathProc::OffsetContour(source, 15, 1, nullptr));
    delete source;
    ASSERT_EQ(loops.size(), 2u);
    const std::vector<XY>& outside = loops[0];
    const std::vector<XY>& hole = loops[1];
    EXPECT_NEAR(Area(outside), 83.0 * 63.0, 1e-6);
    for (XY corner : {XY{-1.5, -1.5}, XY{81.5, -1.5}, XY{81.5, 61.5}, XY{-1.5, 61.5}})
        EXPECT_TRUE(NearPoint(outside, corner)) << corner.first << ", " << corner.second;
    EXPECT_LT(Area(hole), 0.0);
    for (const auto& [x, y] : hole) {
        const double r = std::hypot(x - 40, y - 30);
        EXPECT_GT(r, 10 * std::cos(kHalfStep) - 1.5 - 1e-9) << x << ", " << y;
        EXPECT_LT(r, 8.56) << x << ", " << y;
    }
    EXPECT_NEAR(Area(hole), -std::numbers::pi * 8.5 * 8.5, 1.0);
    ExpectAtDistance(loops, plate, 1.5);
}

TEST(OffsetRegion, RandomStarsOutwardAlwaysGiveTheirOutlineAtTheDistance)
{
    // Star outlines: 5 to 12 points of whole millimetres within 100 mm of
    // the middle, joined in the order of their angle about their mean (the
    // pentagon above is one of these), offset 1 to 20 mm outward; and
    // inward, where what is left (if anything) keeps the distance too and
    // lies inside the star.
    std::mt19937 random(98);
    std::uniform_int_distribution<int> points(5, 12), coordinate(-100, 100);
    std::uniform_real_distribution<double> distance(1.0, 20.0);
    for (int star = 0; star < 128; ++star) {
        SCOPED_TRACE(star);
        const int n = points(random);
        std::vector<XY> outline;
        double mx = 0.0, my = 0.0;
        for (int k = 0; k < n; ++k) {
            outline.push_back({coordinate(random), coordinate(random)});
            mx += outline.back().first / n;
            my += outline.back().second / n;
        }
        auto angle = [&](const XY& p) { return std::atan2(p.second - my, p.first - mx); };
        std::sort(outline.begin(), outline.end(), [&](const XY& p, const XY& q) { return angle(p) < angle(q); });
        // Two points on one ray from the mean would make a slit.
        bool simple = true;
        for (std::size_t k = 0; k < outline.size(); ++k)
            simple = simple && angle(outline[(k + 1) % outline.size()]) != angle(outline[k]);
        if (!simple)
            continue;
        const double d = distance(random);
        CDocData* source = Outline(outline);
        const std::vector<std::vector<XY>> out = LoopsOf(CPathProc::OffsetContour(source, d * kMm, 1, nullptr));
        ASSERT_FALSE(out.empty());
        ExpectAtDistance(out, outline, d);
        // Outward from a simple outline: one outline round the whole star
        // (holes after it only where the star's arms nearly close a bay).
        EXPECT_GT(Area(out[0]), 0.0);
        for (const XY& p : outline)
            EXPECT_TRUE(Inside(out[0], p));
        const std::vector<std::vector<XY>> in = LoopsOf(CPathProc::OffsetContour(source, d * kMm, 0, nullptr));
        ExpectAtDistance(in, outline, d);
        for (const std::vector<XY>& loop : in)
            for (const XY& p : loop)
                EXPECT_TRUE(Inside(outline, p));
        delete source;
    }
}

TEST(OffsetRegion, AGearOfThreeThousandTeethIsOffsetWholeBothWays)
{
    // Teeth 2 mm deep, 0.42 mm apart round a circle of r 200 mm: 0.5 mm out
    // every gap fills, and 0.5 mm in every tooth goes. Each sharp tip (and
    // each sharp gap, inward) is cut four distances out: the outline lies
    // between 0.5 and 2.06 mm beyond the tips, or 2 mm inside the gaps'
    // ends, and one loop is left either way. The offset ring is long enough
    // to be united in strips.
    constexpr int kTeeth = 3000;
    constexpr double kTip = 2000.0, kGap = 1980.0;
    std::vector<XY> gear;
    for (int i = 0; i < 2 * kTeeth; ++i) {
        const double a = i * std::numbers::pi / kTeeth, r = i % 2 == 0 ? kTip : kGap;
        gear.push_back({r * std::cos(a) / kMm, r * std::sin(a) / kMm});
    }
    // The distance from p (mm) to the gear's edges near its angle.
    auto distance = [&](const XY& p) {
        const int at = static_cast<int>(std::lround(std::atan2(p.second, p.first) * kTeeth / std::numbers::pi));
        double best = std::numeric_limits<double>::infinity();
        for (int k = at - 8; k <= at + 8; ++k) {
            const int i = ((k % (2 * kTeeth)) + 2 * kTeeth) % (2 * kTeeth);
            best = std::min(best, SegmentDistance(p, gear[i], gear[(i + 1) % gear.size()]));
        }
        return best;
    };
    CDocData* source = Outline(gear);
    for (const bool outward : {true, false}) {
        SCOPED_TRACE(outward);
        const std::vector<std::vector<XY>> loops = LoopsOf(CPathProc::OffsetContour(source, 5, outward, nullptr));
        ASSERT_EQ(loops.size(), 1u);
        EXPECT_GT(Area(loops[0]), 0.0);
        for (const XY& p : loops[0]) {
            const double r = std::hypot(p.first, p.second) * kMm;
            if (outward) {
                EXPECT_GE(r, kTip + 5 - 1e-6);
                EXPECT_LE(r, kTip + std::sqrt(17.0) * 5 + 1e-6);
            } else {
                EXPECT_NEAR(r, kGap - 20, 0.01);
            }
            EXPECT_GE(distance(p), 0.5 - 1e-7);
        }
    }
    delete source;
}

TEST(OffsetRegion, TeethWhoseCutMitresOverlapGiveAtMostOneNodeEach)
{
    // 2,000 teeth 2 mm deep and 0.25 mm apart along an arc of r 2,000 mm,
    // closed through its middle, 0.5 mm out: each sharp tip (its flanks
    // sloping 0.0628 to its middle line) is cut square 2 mm out (four
    // distances), along a chord of the circle r 2,002 mm reaching
    // 0.5 / cos - 2 tan = 0.3755 mm to either side, over the next tooth and
    // a half. The union of the overlapping cuts steps from one to the next
    // by at most 0.3755^2 / (2 x 2,002) mm = 0.035 um, below the tenth of a
    // micrometre the outline keeps: every tooth leaves at most the one
    // corner of its cut, and the outline follows the circle within that
    // tenth, which takes an edge at least every sqrt(8 x 2,002 x 0.0001) =
    // 1.27 mm of the 501 mm of teeth counted.
    constexpr int kTeeth = 2000;
    constexpr double kPitch = 2 * std::numbers::pi / 50000, kTip = 2000.0, kCut = kTip + 2.0;
    std::vector<XY> comb;
    for (int i = 0; i <= 2 * kTeeth; ++i) {
        const double a = i * kPitch / 2, r = i % 2 == 0 ? kTip : kTip - 2.0;
        comb.push_back({r * std::cos(a), r * std::sin(a)});
    }
    comb.push_back({0.0, 0.0});
    CDocData* source = Outline(comb);
    const std::vector<std::vector<XY>> loops = LoopsOf(CPathProc::OffsetContour(source, 5, 1, nullptr));
    delete source;
    ASSERT_EQ(loops.size(), 1u);
    const std::vector<XY>& loop = loops[0];
    // Away from the comb's two ends.
    auto alongTheTeeth = [&](const XY& p) {
        const double a = std::atan2(p.second, p.first);
        return std::hypot(p.first, p.second) > kTip && a > 3 * kPitch && a < (kTeeth - 3) * kPitch;
    };
    const double tenth = 1e-4; // 0.1 um in mm
    const double step = 0.3755 * 0.3755 / (2 * kCut);
    int onTheTeeth = 0;
    for (std::size_t i = 0; i < loop.size(); ++i) {
        const XY& p = loop[i];
        const XY& q = loop[(i + 1) % loop.size()];
        if (!alongTheTeeth(p))
            continue;
        ++onTheTeeth;
        EXPECT_GE(std::hypot(p.first, p.second), kCut - 1e-9);
        EXPECT_LE(std::hypot(p.first, p.second), kCut + step + 1e-9) << i;
        if (alongTheTeeth(q)) {
            const XY mid{(p.first + q.first) / 2, (p.second + q.second) / 2};
            EXPECT_GE(std::hypot(mid.first, mid.second), kCut - tenth) << i;
        }
    }
    EXPECT_GE(onTheTeeth, 501 / 1.27 - 1);
    EXPECT_LE(onTheTeeth, kTeeth - 6);
}

// The language table with the offset command's section and its texts.
struct OffsetTexts {
    OffsetTexts()
    {
        m_table = {u"phase20:scale-slot"};
        for (int k = 0; k < 9; ++k)
            m_table.push_back(u"text " + std::u16string(1, static_cast<char16_t>(u'0' + k)));
        SetLanguageTable(m_table);
        SetPrompt(&m_prompt);
    }
    ~OffsetTexts()
    {
        SetPrompt(nullptr);
        SetLanguageTable({});
    }
    std::vector<std::u16string> m_table;
    RecordingPrompt m_prompt;
};

TEST(OffsetRegion, AnInwardOffsetThatLeavesNothingSaysSoAndChangesNothing)
{
    OffsetTexts texts;
    CDocListNode document;
    DOCCONTEXT ctx;
    ctx.m_pCurrent = &document;
    const std::vector<XY> plate = KeyholePlate();
    CDocData* source = Outline(plate);
    source->SetSelected(1);
    source->RecalcBoundRect(nullptr);
    document.m_pFirst = source;
    ctx.m_rcSelect = source->GetBoundRect();
    const CGeoBox box = ctx.m_rcSelect;
    // 40 mm is past the middle of a plate 60 mm high.
    EXPECT_EQ(CPathProc::OffsetContour(source, 40 * kMm, 0, nullptr), nullptr);
    EXPECT_FALSE(CPathProc::OffsetSelection(&ctx, 40 * kMm, 0, 1));
    ASSERT_EQ(texts.m_prompt.m_shown.size(), 1u);
    EXPECT_EQ(texts.m_prompt.m_shown[0].text, u"text 8");
    EXPECT_EQ(document.m_pFirst, source);
    EXPECT_EQ(source->m_pNext, nullptr);
    EXPECT_EQ(source->IsSelected(), 1);
    EXPECT_EQ(NodePositions(source->m_pNodes).size(), plate.size() + 1);
    EXPECT_EQ(ctx.m_rcSelect.m_xmin, box.m_xmin);
    EXPECT_EQ(ctx.m_rcSelect.m_ymax, box.m_ymax);

    // Outward it gives two outlines in the source's place, and says nothing.
    EXPECT_TRUE(CPathProc::OffsetSelection(&ctx, 15, 1, 1));
    EXPECT_EQ(texts.m_prompt.m_shown.size(), 1u);
    ASSERT_NE(document.m_pFirst, nullptr);
    ASSERT_NE(document.m_pFirst->m_pNext, nullptr);
    EXPECT_EQ(document.m_pFirst->m_pNext->m_pNext, nullptr);
    EXPECT_NEAR(ctx.m_rcSelect.m_xmin, kOrigin - 15, 1e-9);
}

} // namespace
} // namespace plat
