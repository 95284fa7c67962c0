// Jobs beyond what the job stream holds (every coordinate as 32-bit
// micrometres from the positioning point): refused before a work file is
// written or a byte is sent, never clamped; the array page refuses copies
// that would reach there, and the drawing and its work file stay as before.
#include "MachineStage.h"
#include "../processing/ProcessingTestSupport.h"

#include "qtplatform/QtMessagePoster.h"
#include "model/DocState.h"
#include "platform/CodePage.h"
#include "platform/Messages.h"
#include "platform/TextFile.h"
#include "platform/ViewWindow.h"
#include "ui/WorkDownloadSet.h"
#include "ui/WorkPageSet.h"

#include <algorithm>
#include <filesystem>

namespace {

using plat::Bytes;

class JobReach : public plat::MachineStage {
protected:
    void SetUp() override
    {
        MachineStage::SetUp();
        plat::SetMessagePoster(&m_poster);
        // The stage's rectangle goes: each test draws its own.
        DeleteObjectList(m_doc.m_pFirst);
        m_doc.m_pFirst = nullptr;
    }
    void TearDown() override
    {
        CloseMachineConnections(g_settings.m_pMachines, false);
        plat::SetMessagePoster(nullptr);
        MachineStage::TearDown();
    }
    bool Run(int mode, const std::string& path)
    {
        return CWorkDownloadSet::RunTransfer(m_context, mode, plat::Utf8ToUtf16(path), 0);
    }
    // A line on layer 1 from the machine origin to x mm along it.
    void AddLine(double x)
    {
        CDocData* line =
            plat::MakeLine({{kWorldOrigin, kWorldOrigin}, {kWorldOrigin + x * 10.0, kWorldOrigin}}, 1);
        line->RecalcBoundRect(&m_context);
        m_doc.m_pFirst = line;
    }
    // The stream a saved work file holds (it is kept scrambled).
    Bytes Saved(const std::string& path) const
    {
        std::string text;
        EXPECT_TRUE(plat::ReadWholeFile(path, text));
        Bytes stream(text.begin(), text.end());
        for (auto& b : stream)
            b ^= 0x39;
        return stream;
    }
    static bool Holds(const Bytes& stream, const Bytes& part)
    {
        return std::search(stream.begin(), stream.end(), part.begin(), part.end()) != stream.end();
    }
    std::u16string LastMessage() const
    {
        return m_prompt.m_shown.empty() ? std::u16string() : m_prompt.m_shown.back().text;
    }
    std::string Root() const { return m_program->Root(); }

    QtMessagePoster m_poster;
};

// A line 3,000,000 mm long would go out as 3e9 um, beyond 2^31 - 1: saving
// it is refused with the message, no new file appears and an old one keeps
// its bytes; sending it reaches no controller.
TEST_F(JobReach, AJobBeyondWhatTheStreamHoldsIsNeitherSavedNorSent)
{
    AddLine(3000000.0);
    const std::u16string refusal = u"Nothing was sent or saved: the job's objects, with their array copies, span more "
                                   u"than a job can hold (2147.48 m).";
    EXPECT_EQ(ErrorText(69), refusal);

    const std::string fresh = Root() + "fresh.out";
    EXPECT_FALSE(Run(1, fresh));
    EXPECT_EQ(LastMessage(), refusal);
    EXPECT_FALSE(std::filesystem::exists(fresh));

    const std::string old = Root() + "old.out";
    m_program->Write("old.out", "the old job");
    EXPECT_FALSE(Run(1, old));
    std::string kept;
    ASSERT_TRUE(plat::ReadWholeFile(old, kept));
    EXPECT_EQ(kept, "the old job");

    m_prompt.m_shown.clear();
    EXPECT_FALSE(Run(0, "job.out"));
    EXPECT_EQ(LastMessage(), refusal);
    EXPECT_EQ(m_prompt.m_shown.size(), 1u);
    EXPECT_TRUE(m_fake.Packets().empty());
}

// A line of 2,147,483.647 mm from the positioning point (origin corner 1,
// point 0: the frame's lower left) ends at 2^31 - 1 um, 0x7FFFFFFF, whose
// five 7-bit groups are 07 7F 7F 7F 7F: the frame (E0 04: one copy, width
// 07 7F 7F 7F 7F, height 0; E0 06 min x 0; E0 07 max x) and the move to the
// line's end (80, then x and y) carry it unclamped.
TEST_F(JobReach, ALineJustInsideTheEdgeIsSavedWithItsLengthExact)
{
    AddLine(2147483.647);
    const std::string out = Root() + "edge.out";
    ASSERT_TRUE(Run(1, out)) << plat::Utf16ToUtf8(LastMessage());
    EXPECT_TRUE(m_prompt.m_shown.empty());
    const Bytes stream = Saved(out);
    EXPECT_TRUE(Holds(stream, Bytes{0xE0, 0x04, 0x00, 0x01, 0x00, 0x01, 0x07, 0x7F, 0x7F, 0x7F, 0x7F, 0x00, 0x00,
                                    0x00, 0x00, 0x00}));
    EXPECT_TRUE(Holds(stream, Bytes{0xE0, 0x06, 0x00, 0x00, 0x00, 0x00, 0x00}));
    EXPECT_TRUE(Holds(stream, Bytes{0xE0, 0x07, 0x07, 0x7F, 0x7F, 0x7F, 0x7F}));
    EXPECT_TRUE(Holds(stream, Bytes{0xE0, 0x09, 0x00, 0x00, 0x00, 0x00, 0x00}));
    EXPECT_TRUE(Holds(stream, Bytes{0xA0, 0x07, 0x7F, 0x7F, 0x7F, 0x7F, 0x00, 0x00, 0x00, 0x00, 0x00}));
}

// A 10 mm square in 13 columns at a spacing of 999,999 mm would span 12 x
// 1,000,009 + 10 = 12,000,118 mm: the array page refuses it, and the work
// file saved after is the one saved before, byte for byte.
TEST_F(JobReach, AnArrayBeyondWhatAJobHoldsLeavesTheDrawingAndItsWorkFileAsBefore)
{
    AddRect(0.0, 0.0, 10.0, 10.0);
    m_doc.m_pFirst->SetSelected(1);
    m_context.m_rcSelect = m_doc.m_pFirst->GetBoundRect();
    const std::string out = Root() + "square.out";
    ASSERT_TRUE(Run(1, out)) << plat::Utf16ToUtf8(LastMessage());
    const Bytes before = Saved(out);

    plat::RecordingView view;
    CWorkPageSet page;
    page.SetOwner(&m_context, &view);
    page.m_nVirtCols = 13;
    page.m_dVirtGapX = 999999.0;
    page.ShowFields();
    page.VirtualArray();
    ASSERT_EQ(m_prompt.m_shown.size(), 1u);
    EXPECT_EQ(m_prompt.m_shown[0].text, ErrorText(70));
    EXPECT_EQ(plat::CountObjects(m_doc.m_pFirst), 1);
    EXPECT_EQ(m_doc.m_pFirst->m_pArray, nullptr);
    EXPECT_EQ(m_doc.m_pOlder, nullptr);

    ASSERT_TRUE(Run(1, out)) << plat::Utf16ToUtf8(LastMessage());
    EXPECT_EQ(Saved(out), before);
    EXPECT_EQ(m_prompt.m_shown.size(), 1u);
}

} // namespace
