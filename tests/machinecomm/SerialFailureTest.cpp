// A serial line that fails under the link: the far side of a pseudo-terminal
// closes in the middle of a job or while the link is idle, or its device
// name goes away. None of these may pass for a sent job
// or command; each ends the link with its reason, and the next command opens
// the port again once.
#include "JobTestSupport.h"
#include "OnlineOperate.h"
#include "PtyLinkTest.h"

namespace plat {
namespace {

constexpr std::size_t kJob = 200213;  // stream bytes of the job sent
constexpr std::size_t kBlock = 40960; // the serial transport's largest write

class SerialLineFailure : public PtyLinkTest {
protected:
    // A fresh line behind the device name, read from the start.
    PtyLine& Replug()
    {
        m_peer.reset();
        m_peer = std::make_unique<PtyLine>(m_device);
        m_peer->Read();
        return *m_peer;
    }

    bool Running() const { return Comm().running.load(); }
    std::vector<std::pair<WPARAM, LPARAM>> LinkStates() const { return PostedTo(WM_COMM_LINK_STATE, kMainWindow); }
    bool WaitForLinkDown(LPARAM reason, int timeoutMs) const
    {
        return WaitUntil(
            [&] {
                const auto states = LinkStates();
                return !states.empty() && states.back() == std::pair<WPARAM, LPARAM>{0, reason};
            },
            timeoutMs);
    }

    // Sends a job of n stream bytes with the start command behind it; the
    // transfer's messages.
    std::vector<std::pair<WPARAM, LPARAM>> SendJob(std::size_t n, int timeoutMs)
    {
        poster.Clear();
        TestJob job;
        const Bytes ready = ReadyData(n);
        TRANSFILEREQ request;
        FillRequest(request, job, {}, kTransferWindow);
        UseReadyData(request, ready);
        request.m_startAfter = 1;
        EXPECT_EQ(VQ_TransFileOperate(&request), TRANS_STARTED);
        EXPECT_TRUE(WaitForTransferEnd(timeoutMs));
        return Progress();
    }

    // Sends the job and returns the stream bytes the port took, as the
    // transfer's message before its failure tells them; -1 when it posted none.
    LPARAM SendJobExpectingFailure(LPARAM reason, int timeoutMs)
    {
        const auto seen = SendJob(kJob, timeoutMs);
        EXPECT_GE(seen.size(), 3u);
        if (seen.size() < 3)
            return -1;
        EXPECT_EQ(seen.front(), (std::pair<WPARAM, LPARAM>{1, static_cast<LPARAM>(kJob)}));
        EXPECT_EQ(seen.back(), (std::pair<WPARAM, LPARAM>{3, reason}));
        for (std::size_t i = 1; i + 2 < seen.size(); ++i) {
            EXPECT_EQ(seen[i].first, TRANS_PROGRESS_PERCENT);
            EXPECT_LT(seen[i].second, 100) << "no success, whole or in part";
        }
        const auto sent = seen[seen.size() - 2];
        EXPECT_EQ(sent.first, TRANS_PROGRESS_SENT);
        return sent.first == TRANS_PROGRESS_SENT ? sent.second : -1;
    }

    void ExpectPeerGotTheJobsFirstBytes(std::size_t n) const
    {
        const Bytes got = m_peer->Received();
        ASSERT_EQ(got.size(), n);
        for (std::size_t i = 0; i < n; ++i)
            ASSERT_EQ(got[i], ReadyLineByte(i)) << "byte " << i;
    }

    // The next command opens the port again on a fresh line and reaches it.
    void ExpectTheNextCommandReopens()
    {
        const std::size_t ups = LinkStates().size();
        PtyLine& peer = Replug();
        EXPECT_EQ(VQ_OnlineOperate(0, OP_POSITION, nullptr, 0, 0), 1u);
        ASSERT_TRUE(WaitUntil([&] { return peer.Received().size() >= 2; }, kPatienceMs));
        EXPECT_EQ(peer.Received(), (Bytes{0xE8, 0x2B})); // D1 12 ^ 39
        ASSERT_GT(LinkStates().size(), ups);
        EXPECT_EQ(LinkStates().back(), (std::pair<WPARAM, LPARAM>{1, 0}));
        EXPECT_TRUE(Running());
    }

    // The far side reads as fast as it can: the line is reckoned faster
    // still, so what it read has had its time on the line.
    ScopedLineRate m_fastLine{100000000};
};

// The far side closes once it has read n bytes of the job: the transfer
// fails with the port's failure, says how far the port got (at least the n
// bytes the peer read, never the whole job), posts no 100 %, ends the link,
// and the next command opens the port again.
class LineClosedAfter : public SerialLineFailure, public ::testing::WithParamInterface<std::size_t> {};

TEST_P(LineClosedAfter, FailsTheJobEndsTheLinkAndTheNextCommandReopens)
{
    const std::size_t n = GetParam();
    m_peer->Read(n, n == 0);
    StartLink();
    const LPARAM sent = SendJobExpectingFailure(TRANS_ERROR_LINE_FAILED, 5000);
    EXPECT_GE(sent, static_cast<LPARAM>(n));
    EXPECT_LT(sent, static_cast<LPARAM>(kJob));
    EXPECT_TRUE(m_peer->Closed());
    ExpectPeerGotTheJobsFirstBytes(n);
    EXPECT_EQ(LinkStates(), (std::vector<std::pair<WPARAM, LPARAM>>{{0, TRANS_ERROR_LINE_FAILED}}));
    EXPECT_FALSE(Running());
    // The port error comes after the link's end, whose reason it must not hide.
    std::vector<UINT> toMain;
    for (const auto& m : poster.Messages())
        if (m.window == kMainWindow)
            toMain.push_back(m.msg);
    EXPECT_EQ(toMain, (std::vector<UINT>{WM_COMM_LINK_STATE, WM_COMM_PORT_ERROR}));
    ExpectTheNextCommandReopens();
}

INSTANTIATE_TEST_SUITE_P(SerialLine, LineClosedAfter, ::testing::Values(0, 1, kBlock, 20032),
                         [](const ::testing::TestParamInfo<std::size_t>& info) {
                             return "Bytes" + std::to_string(info.param);
                         });

TEST_F(SerialLineFailure, ALineClosedWhileIdleEndsTheLinkByItselfAndTheCommandSaysSoUntilItComesBack)
{
    m_peer->Read();
    StartLink();
    EXPECT_EQ(VQ_OnlineOperate(0, OP_STOP, nullptr, 0, 0), 1u);
    ASSERT_TRUE(WaitUntil([&] { return m_peer->Received().size() == 2; }, kPatienceMs));
    // No command is needed for the link to notice.
    m_peer->Pull(); // the adapter is gone, its name with it
    ASSERT_TRUE(WaitForLinkDown(TRANS_ERROR_LINE_FAILED, 10000));
    EXPECT_FALSE(Running());

    // Opened again once, which fails: 0, nothing queued, the link stays down.
    EXPECT_EQ(VQ_OnlineOperate(0, OP_STOP, nullptr, 0, 0), 0u);
    EXPECT_EQ(LinkStates().back(), (std::pair<WPARAM, LPARAM>{0, TRANS_ERROR_NO_CONNECTION}));
    EXPECT_EQ(GetSendBytesLen(), 0u);
    EXPECT_FALSE(Running());
    ExpectTheNextCommandReopens();
}

TEST_F(SerialLineFailure, ARemovedDeviceNameEndsAnIdleLinkAndATransferFindsNoPortUntilItIsBack)
{
    m_peer->Read();
    StartLink();
    m_peer->Unplug();
    ASSERT_TRUE(WaitForLinkDown(TRANS_ERROR_LINE_FAILED, 10000));

    // The transfer opens the port once; with no device it sends nothing.
    EXPECT_EQ(SendJob(1000, 5000), (std::vector<std::pair<WPARAM, LPARAM>>{{1, 1000}, {3, TRANS_ERROR_NO_CONNECTION}}));
    EXPECT_TRUE(m_peer->Received().empty());

    // Back under the same name: the next command finds it.
    m_peer->Plug();
    EXPECT_EQ(VQ_OnlineOperate(0, OP_POSITION, nullptr, 0, 0), 1u);
    ASSERT_TRUE(WaitUntil([&] { return m_peer->Received().size() >= 2; }, kPatienceMs));
    EXPECT_EQ(m_peer->Received(), (Bytes{0xE8, 0x2B}));
}

} // namespace
} // namespace plat
