// The HPGL export. One file unit is 1/40 mm: X = trunc((x - 500000) x 4 +
// 0.5), Y = -trunc((y - 500000) x 4 + 0.5); the pen is the layer plus one.
//
// Faults these catch: a wrong header or line end, rounding away from the
// truncation the format uses, an export that leaves its exploded arrays or
// an extra step in the undo history, a replaced file destroyed by a failed
// write, a coordinate beyond 32 bits written as garbage, array copies left
// out (of large or nested arrays), images left out without a word.
#include "ImportTestSupport.h"
#include "importexport/FileTransPlt.h"
#include "model/DocDataBezier.h"
#include "model/DocDataBitmap.h"
#include "model/DocDataChar.h"
#include "model/DocDataGroup.h"
#include "platform/CodePage.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace plat {
namespace {

constexpr std::string_view kHeader = "Halvoren\r\n"
                                     "IN;\r\n"
                                     "VS32,1;\r\nVS32,2;\r\nVS32,3;\r\nVS32,4;\r\n"
                                     "VS32,5;\r\nVS32,6;\r\nVS32,7;\r\nVS32,8;\r\n"
                                     "WU0;\r\n"
                                     "PW0.350,1;\r\nPW0.350,2;\r\nPW0.350,3;\r\nPW0.350,4;\r\n"
                                     "PW0.350,5;\r\nPW0.350,6;\r\nPW0.350,7;\r\nPW0.350,8;\r\n";

class PltWriter : public ImportFixture {
protected:
    void SetDocument(CDocData* list) { m_ctx.m_pCurrent->m_pFirst = list; }
    std::string Export(bool expectOk = true)
    {
        CFileTransPlt writer;
        EXPECT_EQ(writer.ExportPlt(m_path, &m_ctx), expectOk);
        std::string bytes;
        ReadWholeFile(m_path, bytes);
        return bytes;
    }
    // Files of the scratch folder other than the parameter files.
    std::vector<std::string> Leftovers() const
    {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(m_folder.Root())) {
            const std::string name = e.path().filename().string();
            if (e.is_regular_file() && name != "workPath.txt" && name != "out.plt")
                names.push_back(name);
        }
        return names;
    }

    std::string m_path = m_folder.Root() + "out.plt";
};

TEST_F(PltWriter, ClosedSquareOnLayerTwoIsWrittenByteForByte)
{
    SetDocument(MakeLine({{500000, 500000}, {500010, 500000}, {500010, 500010}, {500000, 500010}, {500000, 500000}}, 2));
    const std::string expected = std::string(kHeader) +
                                 "LT;\r\nSP3;\r\nPU0,0;\r\nPD40,0;\r\nPD40,-40;\r\nPD0,-40;\r\nPD0,0;\r\n"
                                 "SP0;\r\n";
    EXPECT_EQ(Export(), expected);
    EXPECT_TRUE(m_prompt.m_shown.empty());
}

TEST_F(PltWriter, CoordinatesAreRoundedHalfUp)
{
    // (0.5 + 0.5) = 1, (-0.5 + 0.5) = 0, -2 stays -2 (a unit left of the
    // origin is never written nearer it); y 500010 gives -40, y 499990 gives
    // 40, x 499999.9 gives floor(0.1) = 0. A point is written twice,
    // pen up and pen down. A straight Bezier segment of length 3 is halved
    // once: anchors at 0, 1.5 and 3, that is 0, 6 and 12.
    DOCNODE* bez = MakeNodes({{500000, 500000}, {500001, 500000}, {500002, 500000}, {500003, 500000}});
    bez->m_pNext->m_nKind = NODE_CONTROL_OUT;
    bez->m_pNext->m_pNext->m_nKind = NODE_CONTROL_IN;
    SetDocument(LinkObjects({MakePoint(500000.125, 500000), MakePoint(499999.875, 500000), MakePoint(499999.5, 500000),
                       MakePoint(499999.9, 500010), MakePoint(500000, 499990), new CDocDataBezier(bez, true, nullptr)}));
    const std::string expected = std::string(kHeader) +
                                 "LT;\r\nSP1;\r\nPU1,0;\r\nPD1,0;\r\n"
                                 "LT;\r\nSP1;\r\nPU0,0;\r\nPD0,0;\r\n"
                                 "LT;\r\nSP1;\r\nPU-2,0;\r\nPD-2,0;\r\n"
                                 "LT;\r\nSP1;\r\nPU0,-40;\r\nPD0,-40;\r\n"
                                 "LT;\r\nSP1;\r\nPU0,40;\r\nPD0,40;\r\n"
                                 "LT;\r\nSP1;\r\nPU0,0;\r\nPD6,0;\r\nPD12,0;\r\n"
                                 "SP0;\r\n";
    EXPECT_EQ(Export(), expected);
}

TEST_F(PltWriter, ArraysAndGroupsAreWrittenAsPathsAndTheHistoryStaysAsItWas)
{
    // A polyline with a 1 x 2 array of pitch 10 and a group of two points on
    // layer 4. One older and one newer snapshot stand in the history.
    CDocData* line = MakeLine({{500000, 500000}, {500005, 500000}});
    line->m_pArray = new ARRAYREC;
    line->m_pArray->m_nCols = 2;
    line->m_pArray->m_dDx = 10.0;
    CDocData* group = new CDocDataGroup(LinkObjects({MakePoint(500000, 500001, 4), MakePoint(500000, 500002, 4)}), nullptr);
    SetDocument(LinkObjects({line, group}));
    ASSERT_TRUE(CDocState::PushHistory(&m_ctx));
    ASSERT_TRUE(CDocState::PushHistory(&m_ctx));
    ASSERT_TRUE(CDocState::Undo(&m_ctx));
    CDocListNode* const current = m_ctx.m_pCurrent;

    const std::string expected = std::string(kHeader) +
                                 "LT;\r\nSP1;\r\nPU0,0;\r\nPD20,0;\r\n"
                                 "LT;\r\nSP1;\r\nPU40,0;\r\nPD60,0;\r\n"
                                 "LT;\r\nSP5;\r\nPU0,-4;\r\nPD0,-4;\r\n"
                                 "LT;\r\nSP5;\r\nPU0,-8;\r\nPD0,-8;\r\n"
                                 "SP0;\r\n";
    EXPECT_EQ(Export(), expected);
    EXPECT_EQ(m_ctx.m_pCurrent, current);
    EXPECT_EQ(OlderSnapshots(), 1);
    EXPECT_EQ(NewerSnapshots(), 1);
    ASSERT_EQ(Objects(Document()).size(), 2u);
    ASSERT_NE(Document()->m_pArray, nullptr);
    EXPECT_EQ(Document()->m_pArray->m_nCols, 2);
}

// Each kind that can carry an array, given 1 x 3 copies at a pitch of 100
// (400 plotter units): every copy is written, each at its place, in row
// order. The Bezier path and the text keep their records when asked to
// explode and were written once.
TEST_F(PltWriter, EveryArrayCopyOfEveryKindIsWrittenAtItsPlace)
{
    auto straightBezier = [](double y) {
        DOCNODE* nodes = MakeNodes({{500000, y}, {500001, y}, {500002, y}, {500003, y}});
        nodes->m_pNext->m_nKind = NODE_CONTROL_OUT;
        nodes->m_pNext->m_pNext->m_nKind = NODE_CONTROL_IN;
        return new CDocDataBezier(nodes, true, nullptr);
    };
    struct Kind {
        const char* name;
        CDocData* object;
        std::string paths; // the three copies' paths
    };
    Kind kinds[] = {
        {"point", MakePoint(500000, 500000),
         "LT;\r\nSP1;\r\nPU0,0;\r\nPD0,0;\r\nLT;\r\nSP1;\r\nPU400,0;\r\nPD400,0;\r\n"
         "LT;\r\nSP1;\r\nPU800,0;\r\nPD800,0;\r\n"},
        {"polyline", MakeLine({{500000, 500000}, {500005, 500000}}),
         "LT;\r\nSP1;\r\nPU0,0;\r\nPD20,0;\r\nLT;\r\nSP1;\r\nPU400,0;\r\nPD420,0;\r\n"
         "LT;\r\nSP1;\r\nPU800,0;\r\nPD820,0;\r\n"},
        {"bezier", straightBezier(500000),
         "LT;\r\nSP1;\r\nPU0,0;\r\nPD6,0;\r\nPD12,0;\r\nLT;\r\nSP1;\r\nPU400,0;\r\nPD406,0;\r\nPD412,0;\r\n"
         "LT;\r\nSP1;\r\nPU800,0;\r\nPD806,0;\r\nPD812,0;\r\n"},
        // A text of two outlines, y 500000 and 500010 (-40).
        {"text", new CDocDataChar(LinkObjects({straightBezier(500000), straightBezier(500010)}), true, nullptr),
         "LT;\r\nSP1;\r\nPU0,0;\r\nPD6,0;\r\nPD12,0;\r\nLT;\r\nSP1;\r\nPU0,-40;\r\nPD6,-40;\r\nPD12,-40;\r\n"
         "LT;\r\nSP1;\r\nPU400,0;\r\nPD406,0;\r\nPD412,0;\r\nLT;\r\nSP1;\r\nPU400,-40;\r\nPD406,-40;\r\nPD412,-40;\r\n"
         "LT;\r\nSP1;\r\nPU800,0;\r\nPD806,0;\r\nPD812,0;\r\n"
         "LT;\r\nSP1;\r\nPU800,-40;\r\nPD806,-40;\r\nPD812,-40;\r\n"},
        {"group", new CDocDataGroup(LinkObjects({MakePoint(500000, 500000)}), nullptr),
         "LT;\r\nSP1;\r\nPU0,0;\r\nPD0,0;\r\nLT;\r\nSP1;\r\nPU400,0;\r\nPD400,0;\r\n"
         "LT;\r\nSP1;\r\nPU800,0;\r\nPD800,0;\r\n"},
    };
    for (Kind& k : kinds) {
        SCOPED_TRACE(k.name);
        k.object->m_pArray = new ARRAYREC;
        k.object->m_pArray->m_nCols = 3;
        k.object->m_pArray->m_dDx = 100.0;
        SetDocument(k.object);
        EXPECT_EQ(Export(), std::string(kHeader) + k.paths + "SP0;\r\n");
        // The document keeps its one object and its record.
        ASSERT_EQ(Objects(Document()).size(), 1u);
        ASSERT_NE(Document()->m_pArray, nullptr);
        EXPECT_EQ(Document()->m_pArray->m_nCols, 3);
        DeleteObjectList(m_ctx.m_pCurrent->m_pFirst);
        std::filesystem::remove(m_path);
    }
}

// A line 5 long in 400 x 400 copies at pitches of 10 (40 plotter units),
// more copies than any drawing holds as objects: every one is written, in
// row order, and reads back as one path each.
TEST_F(PltWriter, EveryCopyOfAHugeArrayIsWrittenAndReadsBack)
{
    CDocData* line = MakeLine({{500000, 500000}, {500005, 500000}});
    line->m_pArray = new ARRAYREC;
    line->m_pArray->m_nRows = 400;
    line->m_pArray->m_nCols = 400;
    line->m_pArray->m_dDx = 10.0;
    line->m_pArray->m_dDy = 10.0;
    SetDocument(line);
    CFileTransPlt writer;
    bool whole = false;
    ASSERT_TRUE(writer.ExportPlt(m_path, &m_ctx, &whole));
    EXPECT_TRUE(whole);
    EXPECT_TRUE(m_prompt.m_shown.empty());
    std::string bytes;
    ASSERT_TRUE(ReadWholeFile(m_path, bytes));
    const std::string head = std::string(kHeader) + "LT;\r\nSP1;\r\nPU0,0;\r\nPD20,0;\r\n" +
                             "LT;\r\nSP1;\r\nPU40,0;\r\nPD60,0;\r\n" + "LT;\r\nSP1;\r\nPU80,0;\r\nPD100,0;\r\n";
    EXPECT_EQ(bytes.substr(0, head.size()), head);
    // Row 1 starts after the 400 paths of row 0; the last copy lies at
    // 399 pitches on both axes.
    EXPECT_NE(bytes.find("PD15980,0;\r\nLT;\r\nSP1;\r\nPU0,-40;\r\nPD20,-40;\r\n"), std::string::npos);
    const std::string tail = "LT;\r\nSP1;\r\nPU15960,-15960;\r\nPD15980,-15960;\r\nSP0;\r\n";
    ASSERT_GT(bytes.size(), tail.size());
    EXPECT_EQ(bytes.substr(bytes.size() - tail.size()), tail);
    ASSERT_EQ(Objects(Document()).size(), 1u);
    EXPECT_EQ(Document()->m_pArray->m_nRows, 400);

    CDocData* list = nullptr;
    ASSERT_TRUE(writer.ReadPlt(m_path, list, nullptr));
    std::size_t paths = 0;
    for (const CDocData* o = list; o != nullptr; o = o->m_pNext)
        paths += o->GetType() == MT_LINE ? 1 : 0;
    DeleteObjectList(list);
    EXPECT_EQ(paths, 160000u);
}

// Arrays within arrays: a group in 2 columns at a pitch of 100 holding a
// point in 2 rows at a pitch of 10: the inner copies within each outer one.
TEST_F(PltWriter, NestedArraysAreWrittenCopyWithinCopy)
{
    CDocData* point = MakePoint(500000, 500000);
    point->m_pArray = new ARRAYREC;
    point->m_pArray->m_nRows = 2;
    point->m_pArray->m_dDy = 10.0;
    CDocData* group = new CDocDataGroup(point, nullptr);
    group->m_pArray = new ARRAYREC;
    group->m_pArray->m_nCols = 2;
    group->m_pArray->m_dDx = 100.0;
    SetDocument(group);
    EXPECT_EQ(Export(), std::string(kHeader) +
                            "LT;\r\nSP1;\r\nPU0,0;\r\nPD0,0;\r\nLT;\r\nSP1;\r\nPU0,-40;\r\nPD0,-40;\r\n"
                            "LT;\r\nSP1;\r\nPU400,0;\r\nPD400,0;\r\nLT;\r\nSP1;\r\nPU400,-40;\r\nPD400,-40;\r\n"
                            "SP0;\r\n");
}

// Arrays whose copies the file cannot hold are refused before anything is
// asked or written, naming the object by its layer and where it begins in
// mm: copies beyond 32-bit plotter units (65535 columns 10 m apart), and
// copies that would need more than the disk has free (65535 x 65535 copies
// of a polyline of 1000 points: each at least 19 bytes for LT, SP and PU
// and 8 for each of 999 PD lines, 34,405,932,998,475 bytes in all).
TEST_F(PltWriter, ArraysTheFileCannotHoldAreRefusedByName)
{
    m_table[172] = u"layer %1 at %2, %3 needs %4 MB";
    m_table[175] = u"layer %1 at %2, %3";
    CDocData* line = MakeLine({{500100, 500050}, {500200, 500050}}, 3);
    line->m_pArray = new ARRAYREC;
    line->m_pArray->m_nCols = 65535;
    line->m_pArray->m_dDx = 100000.0;
    line->RecalcBoundRect(&m_ctx);
    SetDocument(line);
    ASSERT_TRUE(WriteWholeFile(m_path, "old"));
    EXPECT_EQ(Export(false), "old");
    ASSERT_EQ(m_prompt.m_shown.size(), 1u);
    EXPECT_EQ(m_prompt.m_shown[0].text, u"layer 3 at 10.0, 5.0");
    EXPECT_EQ(m_prompt.m_shown[0].type, MB_OK | MB_ICONERROR);
    EXPECT_TRUE(Leftovers().empty());

    std::error_code ec;
    const auto space = std::filesystem::space(m_folder.Root(), ec);
    if (ec || space.available >= 34405932998475u)
        GTEST_SKIP() << "the scratch folder's disk cannot tell or has room for the whole file";
    std::vector<XY> points;
    for (int i = 0; i < 1000; ++i)
        points.emplace_back(500100 + i * 0.01, 500050);
    CDocData* many = MakeLine(points, 3);
    many->m_pArray = new ARRAYREC;
    many->m_pArray->m_nRows = 65535;
    many->m_pArray->m_nCols = 65535;
    many->m_pArray->m_dDx = 0.001;
    many->m_pArray->m_dDy = 0.001;
    many->RecalcBoundRect(&m_ctx);
    DeleteObjectList(m_ctx.m_pCurrent->m_pFirst);
    SetDocument(many);
    m_prompt.m_shown.clear();
    EXPECT_EQ(Export(false), "old");
    ASSERT_EQ(m_prompt.m_shown.size(), 1u);
    EXPECT_EQ(m_prompt.m_shown[0].text, u"layer 3 at 10.0, 5.0 needs 34405933 MB");
}

// Images cannot go into the file: they are named first, the rest is
// written, and the file does not count as the whole drawing.
TEST_F(PltWriter, ImagesAreNamedAndLeftOutAndTheFileIsNotWhole)
{
    m_table[173] = u"left out: %1";
    // A named image, and one in a group known by its file's name.
    SetDocument(LinkObjects({new CDocDataBitmap("photo", m_folder.Root() + "photo.bmp", 500000, 500000, 0, &m_ctx),
                             MakeLine({{500000, 500000}, {500010, 500000}}),
                             new CDocDataGroup(new CDocDataBitmap("", m_folder.Root() + "logo.bmp", 500000, 500000,
                                                                  0, &m_ctx),
                                               nullptr)}));
    CFileTransPlt writer;
    bool whole = true;
    ASSERT_TRUE(writer.ExportPlt(m_path, &m_ctx, &whole));
    EXPECT_FALSE(whole);
    ASSERT_EQ(m_prompt.m_shown.size(), 1u);
    EXPECT_EQ(m_prompt.m_shown[0].text, u"left out: photo, logo.bmp");
    EXPECT_EQ(m_prompt.m_shown[0].type, MB_OK | MB_ICONWARNING);
    std::string bytes;
    ASSERT_TRUE(ReadWholeFile(m_path, bytes));
    EXPECT_EQ(bytes, std::string(kHeader) + "LT;\r\nSP1;\r\nPU0,0;\r\nPD40,0;\r\nSP0;\r\n");
}

TEST_F(PltWriter, ExistingFileIsReplacedOnlyAfterConfirmation)
{
    SetDocument(MakeLine({{500000, 500000}, {500010, 500000}}));
    ASSERT_TRUE(WriteWholeFile(m_path, "old"));
    m_prompt.m_answer = IDCANCEL;
    EXPECT_EQ(Export(false), "old");
    ASSERT_EQ(m_prompt.m_shown.size(), 1u);
    EXPECT_EQ(m_prompt.m_shown[0].text, Utf8ToUtf16(m_path) + std::u16string(kReplaceText));
    EXPECT_EQ(m_prompt.m_shown[0].type, MB_OKCANCEL | MB_ICONWARNING);

    m_prompt.m_answer = IDOK;
    EXPECT_EQ(Export(), std::string(kHeader) + "LT;\r\nSP1;\r\nPU0,0;\r\nPD40,0;\r\nSP0;\r\n");
    EXPECT_TRUE(Leftovers().empty());
}

TEST_F(PltWriter, FailedWriteIsReportedAndLeavesTheOldFileWhole)
{
    // A coordinate far beyond 32 plotter bits: nothing is written over the
    // confirmed old file, and no temporary file stays behind.
    SetDocument(LinkObjects({MakeLine({{500000, 500000}, {500010, 500000}}), MakePoint(1e12, 500000)}));
    ASSERT_TRUE(WriteWholeFile(m_path, "old"));
    EXPECT_EQ(Export(false), "old");
    ASSERT_EQ(m_prompt.m_shown.size(), 2u);
    EXPECT_EQ(m_prompt.m_shown[1].text, Utf8ToUtf16(m_path) + std::u16string(kWriteFailedText));
    EXPECT_TRUE(Leftovers().empty());

    // A folder that does not exist.
    m_prompt.m_shown.clear();
    m_path = m_folder.Root() + "missing/out.plt";
    Export(false);
    ASSERT_EQ(m_prompt.m_shown.size(), 1u);
    EXPECT_EQ(m_prompt.m_shown[0].text, Utf8ToUtf16(m_path) + std::u16string(kWriteFailedText));
}

TEST_F(PltWriter, EmptyDocumentWritesNothing)
{
    Export(false);
    EXPECT_FALSE(std::filesystem::exists(m_path));
    EXPECT_TRUE(m_prompt.m_shown.empty());
}

} // namespace
} // namespace plat
