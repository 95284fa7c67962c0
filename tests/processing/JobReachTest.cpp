// What a job can hold: every coordinate and frame length as 32-bit
// micrometres, refused a hair beyond instead of clamped.
#include "JobTestSupport.h"

#include "processing/JobReach.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// 2^31 - 1 um = 2147483.647 mm is the last length out; 2147483.6476 mm
// would round to 2^31 um. Below zero the last is -2^31 um = -2147483.648 mm;
// -2147483.6486 mm would round away to -2^31 - 1 um.
TEST(JobReach, TheLastMicrometreEitherWayOfThirtyTwoBitsIsTheEdge)
{
    EXPECT_TRUE(FitsJobStream(0.0));
    EXPECT_TRUE(FitsJobStream(kJobReachMm));
    EXPECT_TRUE(FitsJobStream(2147483.6474));
    EXPECT_FALSE(FitsJobStream(2147483.6476));
    EXPECT_TRUE(FitsJobStream(-2147483.648));
    EXPECT_TRUE(FitsJobStream(-2147483.6484));
    EXPECT_FALSE(FitsJobStream(-2147483.6486));
    EXPECT_FALSE(FitsJobStream(3000000.0));
    EXPECT_FALSE(FitsJobStream(std::numeric_limits<double>::quiet_NaN()));
    EXPECT_FALSE(FitsJobStream(-HUGE_VAL));
}

// A line from the positioning point (0, 0) to x = 2147483.647 mm fits, frame
// and segment; the same job 1 um wider, or with any one number beyond,
// does not: the frame's corners, its width alone (-1,500,000 to +1,000,000
// mm), a segment end, an array record's pitch, an array of the whole job
// whose last copy ends beyond, the first extents of a banded job.
TEST(JobReach, AJobFitsOnlyWhenEveryCoordinateAndFrameLengthFits)
{
    plat::TestJob job;
    job.head.m_maxX = kJobReachMm;
    WORKLAYER* layer = job.AddLayer(1);
    PATHREC* path = job.AddPolyline(layer, {{0.0, 0.0}, {kJobReachMm, 0.0}});
    EXPECT_TRUE(JobFitsStream(job.head));

    job.head.m_maxX = kJobReachMm + 0.001;
    EXPECT_FALSE(JobFitsStream(job.head)) << "frame corner";
    job.head.m_maxX = 1000000.0;
    job.head.m_minX = -1500000.0;
    EXPECT_FALSE(JobFitsStream(job.head)) << "frame width";
    job.head.m_minX = 0.0;
    job.head.m_maxX = kJobReachMm;
    path->m_pSegs->m_y1 = -2200000.0;
    EXPECT_FALSE(JobFitsStream(job.head)) << "segment end beyond the frame";
    path->m_pSegs->m_y1 = 0.0;

    PATHREC* bracket = job.AddPath(layer, PATH_KIND_GROUP);
    ARRAYREC a;
    a.m_nCols = 2;
    a.m_dDx = -2200000.0;
    bracket->m_pArray = job.Own(a);
    EXPECT_FALSE(JobFitsStream(job.head)) << "array record pitch";
    bracket->m_pArray->m_dDx = -1000.0;
    EXPECT_TRUE(JobFitsStream(job.head));

    // Three copies of a 1,000 mm job 1,000,000 mm apart end 2,001,000 mm
    // out; four end 3,001,000 mm out.
    job.head.m_maxX = 1000.0;
    path->m_pSegs->m_x1 = 1000.0;
    job.head.m_arrayUse = 1;
    job.head.m_arrayCountX = 3;
    job.head.m_pitchX = 1000000.0;
    EXPECT_TRUE(JobFitsStream(job.head));
    job.head.m_arrayCountX = 4;
    EXPECT_FALSE(JobFitsStream(job.head)) << "array of the whole job";
    job.head.m_arrayUse = 0;

    job.head.m_banded = 1;
    job.head.m_firstExtents[3] = -2200000.0;
    EXPECT_FALSE(JobFitsStream(job.head)) << "first extents of a banded job";
    job.head.m_banded = 0;
    EXPECT_TRUE(JobFitsStream(job.head));
}

} // namespace
