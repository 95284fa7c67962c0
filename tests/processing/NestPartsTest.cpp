// The parts of a nesting run as operators make them: coinciding copies
// from an array's explosion, lines from edge to edge of their plate, a line
// across a notch.
#include "NestPlates.h"
#include "ProcessingTestSupport.h"
#include "processing/NestEngine.h"

#include "model/DocContext.h"
#include "model/DocListNode.h"

#include <gtest/gtest.h>

#include <cmath>

namespace plat {
namespace {

class NestParts : public testing::Test {
protected:
    void SetUp() override
    {
        m_ctx.m_pCurrent = &m_doc;
        NestSettings& s = m_engine.m_settings;
        s.m_sizex = 2000;
        s.m_sizey = 1500;
        s.m_step = 10;
        s.m_rot_allow = 1;
        s.m_rot_sum = 4;
        s.m_limit_time = 60;
        s.m_limit_ratio = 101;
        m_engine.SetSeed(1);
    }
    void TearDown() override
    {
        m_engine.Stop();
        DeleteObjectList(m_doc.m_pFirst);
    }
    // One generation with gene k at rotation position k % positions.
    CDocData* Nest(std::uint32_t positions)
    {
        for (std::int32_t k = 0; k < m_engine.m_nCount; ++k)
            m_engine.m_pCurrent[k].m_nRotation = static_cast<std::uint32_t>(k) % positions;
        EXPECT_TRUE(m_engine.RunGeneration());
        return m_engine.ApplyResult(&m_ctx);
    }

    CDocListNode m_doc;
    DOCCONTEXT m_ctx;
    CNestEngine m_engine;
};

TEST_F(NestParts, CoincidingCopiesOfAnArrayExplosionEachCarryOneCopyOfWhatTheirPlateHolds)
{
    // 3 x 1 at a pitch of 0: each object's two copies lie on it, linked
    // right behind it.
    const std::vector<CDocData*> set = nestcase::ThreePlates(10000, 10000);
    m_doc.m_pFirst = set.front();
    for (CDocData* o : set) {
        if (o->m_nType == MT_CHAR) {
            // A character keeps no array: it is duplicated instead.
            for (int k = 0; k < 2; ++k) {
                CDocData* copy = CloneDocData(o, false);
                LinkAfter(m_doc.m_pFirst, o, copy, copy);
            }
            continue;
        }
        o->m_pArray = new ARRAYREC;
        o->m_pArray->m_nCols = 3;
        o->ExplodeArray(&m_ctx);
    }
    ASSERT_EQ(CountObjects(m_doc.m_pFirst), 39);
    ASSERT_TRUE(m_engine.BuildParts(&m_ctx));
    ASSERT_EQ(m_engine.m_nCount, 9);
    EXPECT_EQ(m_engine.TakenObjects().size(), 39u);

    CDocData* result = Nest(4);
    const nestcase::Survey survey = nestcase::SurveyPlates(result);
    EXPECT_EQ(survey.objects, 39);
    EXPECT_EQ(survey.plates, 9);
    EXPECT_TRUE(survey.faults.empty()) << survey.faults.front();
    DeleteObjectList(result);
}

TEST_F(NestParts, LinesFromEdgeToEdgeTravelWithTheirPlateAndALineAcrossANotchIsAPartOfItsOwn)
{
    // A cross-shaped box net, four 50 mm flaps round a 50 mm square, its
    // folds on the square's sides and a mark in the middle.
    m_doc.m_pFirst = LinkObjects({
        nestcase::Polyline({{500, 0}, {1000, 0}, {1000, 500}, {1500, 500}, {1500, 1000}, {1000, 1000}, {1000, 1500},
                            {500, 1500}, {500, 1000}, {0, 1000}, {0, 500}, {500, 500}, {500, 0}},
                           0, 0),
        nestcase::Polyline({{500, 500}, {1000, 500}}, 0, 0),
        nestcase::Polyline({{1000, 500}, {1000, 1000}}, 0, 0),
        nestcase::Polyline({{1000, 1000}, {500, 1000}}, 0, 0),
        nestcase::Polyline({{500, 1000}, {500, 500}}, 0, 0),
        nestcase::Circle(750, 750, 30),
    });
    // An eighth of a turn: the folds stay on the turned outline.
    m_engine.m_settings.m_rot_sum = 8;
    ASSERT_TRUE(m_engine.BuildParts(&m_ctx));
    ASSERT_EQ(m_engine.m_nCount, 1);
    m_engine.m_pCurrent[0].m_nRotation = 1;
    ASSERT_TRUE(m_engine.RunGeneration());
    CDocData* net = m_engine.ApplyResult(&m_ctx);
    ASSERT_EQ(CountObjects(net), 6);
    // Every fold end on a corner of the turned outline.
    int folds = 0;
    for (const CDocData* o = net->m_pNext; o != nullptr; o = o->m_pNext) {
        for (const DOCNODE* f = o->m_nType == MT_LINE ? o->m_pNodes : nullptr; f != nullptr; f = f->m_pNext) {
            const DOCNODE* n = net->m_pNodes;
            while (n != nullptr && std::hypot(n->m_x - f->m_x, n->m_y - f->m_y) > 0.01)
                n = n->m_pNext;
            folds += n != nullptr ? 1 : 0;
        }
    }
    EXPECT_EQ(folds, 8);
    DeleteObjectList(net);
    DeleteObjectList(m_doc.m_pFirst);

    // A 400 x 400 mm plate with a bend line at mid-height, upright and a
    // quarter turned: the line runs through the plate's centre from edge
    // to edge.
    m_engine.m_settings.m_rot_sum = 4;
    m_engine.m_settings.m_sizex = m_engine.m_settings.m_sizey = 5000;
    m_doc.m_pFirst = LinkObjects({nestcase::Polyline({{0, 0}, {4000, 0}, {4000, 4000}, {0, 4000}, {0, 0}}, 0, 0),
                                  nestcase::Polyline({{0, 2000}, {4000, 2000}}, 0, 0)});
    for (std::uint32_t r = 0; r < 2; ++r) {
        ASSERT_TRUE(m_engine.BuildParts(&m_ctx));
        ASSERT_EQ(m_engine.m_nCount, 1);
        m_engine.m_pCurrent[0].m_nRotation = r;
        ASSERT_TRUE(m_engine.RunGeneration());
        CDocData* plate = m_engine.ApplyResult(&m_ctx);
        ASSERT_EQ(CountObjects(plate), 2);
        const DOCNODE* a = plate->m_pNext->m_pNodes;
        const DOCNODE* b = a->m_pNext;
        // Through the centre (502000, 502000), level or upright.
        EXPECT_NEAR((a->m_x + b->m_x) / 2, 502000, 1e-6) << r;
        EXPECT_NEAR((a->m_y + b->m_y) / 2, 502000, 1e-6) << r;
        EXPECT_NEAR(std::fabs(b->m_x - a->m_x), r == 0 ? 4000 : 0, 1e-6) << r;
        EXPECT_NEAR(std::fabs(b->m_y - a->m_y), r == 0 ? 0 : 4000, 1e-6) << r;
        DeleteObjectList(plate);
    }
    DeleteObjectList(m_doc.m_pFirst);

    // A U plate, 100 x 60 mm with a 40 x 40 mm notch from the top, and a
    // line from (10, 50) to (90, 50) mm: both ends inside the U, its middle
    // in the notch.
    const auto u = {XY{0, 0}, {1000, 0}, {1000, 600}, {700, 600}, {700, 200}, {300, 200}, {300, 600}, {0, 600}, {0, 0}};
    m_doc.m_pFirst = LinkObjects({nestcase::Polyline(u, 0, 0), nestcase::Polyline({{100, 500}, {900, 500}}, 0, 0)});
    ASSERT_TRUE(m_engine.BuildParts(&m_ctx));
    ASSERT_EQ(m_engine.m_nCount, 2);
    EXPECT_EQ(m_engine.m_pParts[0].m_pObjects.size(), 1u);
    EXPECT_EQ(m_engine.m_pParts[1].m_pObjects.size(), 1u);
}

} // namespace
} // namespace plat
