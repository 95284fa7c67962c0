// The serial line's last bytes and the commands beside a job: a job counts
// as sent only once the line has carried it, ending the link never throws
// away what the port took, and a command issued while a job streams never
// lands inside it. The far side is a pseudo-terminal, which takes some
// 12 KB at once whatever its reader does, as an adapter's buffer would.
#include "JobTestSupport.h"
#include "OnlineOperate.h"
#include "PtyLinkTest.h"
#include "SerialComm.h"

#include <atomic>

namespace plat {
namespace {

class SerialDrain : public PtyLinkTest {
protected:
    // Notes how much the line had carried to the far side when a transfer
    // said it had sent everything, then records as the test's poster does.
    class SuccessWatch : public MessagePoster {
    public:
        explicit SuccessWatch(SerialDrain& test) : m_test(test) {}
        bool Post(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) override
        {
            if (msg == WM_TRANS_PROGRESS && wParam == TRANS_PROGRESS_PERCENT && lParam == 100)
                m_test.m_carriedAtSuccess.store(static_cast<long long>(m_test.m_peer->Carried()));
            return m_test.poster.Post(window, msg, wParam, lParam);
        }

    private:
        SerialDrain& m_test;
    };

    void SetUp() override
    {
        PtyLinkTest::SetUp();
        SetMessagePoster(&m_watch);
    }
    // Starts a transfer of n ready stream bytes.
    void StartJob(std::size_t n, bool startAfter)
    {
        m_ready = ReadyData(n);
        FillRequest(m_request, m_job, {}, kTransferWindow);
        UseReadyData(m_request, m_ready);
        m_request.m_startAfter = startAfter ? 1 : 0;
        ASSERT_EQ(VQ_TransFileOperate(&m_request), TRANS_STARTED);
    }
    // The job's n stream bytes as the line carries them.
    static Bytes JobOnTheLine(std::size_t n)
    {
        Bytes line(n);
        for (std::size_t i = 0; i < n; ++i)
            line[i] = ReadyLineByte(i);
        return line;
    }

    std::atomic<long long> m_carriedAtSuccess{-1};
    SuccessWatch m_watch{*this};
    TestJob m_job;
    Bytes m_ready;
    TRANSFILEREQ m_request;
};

// The device takes the whole job at once; the far side reads it at the
// line's 1,920 bytes a second (half a second ahead). The job is said sent
// only when the line has carried every byte of it and of the start command.
TEST_F(SerialDrain, AJobIsSaidSentOnlyOnceTheLineHasCarriedEveryByte)
{
    m_peer->ReadPaced(1920, 960);
    StartLink();
    StartJob(3000, true);
    ASSERT_TRUE(WaitForTransferEnd(15000));
    EXPECT_EQ(Progress().back(), (std::pair<WPARAM, LPARAM>{2, 100}));
    EXPECT_EQ(m_carriedAtSuccess.load(), 3004);
    Bytes expected = JobOnTheLine(3000);
    expected.insert(expected.end(), {0xD8, 0x3D, 0xE8, 0x39}); // E1 04 D1 00 ^ 39
    ASSERT_TRUE(WaitUntil([&] { return m_peer->Received().size() >= expected.size(); }, kPatienceMs));
    EXPECT_EQ(m_peer->Received(), expected);
}

// The far side reads at once, but a 20,000-byte job takes the line over
// ten seconds; with the write bound shortened to 0.3 s the drain outlasts
// it. The link ends as a stalled line does, the job is not said sent, and
// the bytes counted sent are those the line can have carried meanwhile.
TEST_F(SerialDrain, ADrainThatOutlastsItsBoundEndsAsAStalledLine)
{
    struct Bound {
        Bound() { SetSerialWriteBoundForTesting(300); }
        ~Bound() { SetSerialWriteBoundForTesting(0); }
    } bound;
    m_peer->Read();
    StartLink();
    StartJob(20000, false);
    ASSERT_TRUE(WaitForTransferEnd(15000));
    const auto seen = Progress();
    ASSERT_GE(seen.size(), 3u);
    EXPECT_EQ(seen.back(), (std::pair<WPARAM, LPARAM>{3, TRANS_ERROR_LINE_STALLED}));
    EXPECT_EQ(seen[seen.size() - 2].first, TRANS_PROGRESS_SENT);
    EXPECT_LT(seen[seen.size() - 2].second, 20000);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), std::pair<WPARAM, LPARAM>{2, 100}), 0);
    EXPECT_EQ(PostedTo(WM_COMM_LINK_STATE, kMainWindow).back(),
              (std::pair<WPARAM, LPARAM>{0, TRANS_ERROR_LINE_STALLED}));
}

// Nobody reads while the port takes what it can of a block; the link is
// ended at once. Every byte the port took still reaches the far side, in
// order, once it reads.
TEST_F(SerialDrain, EndingTheLinkKeepsEveryByteThePortTook)
{
    // Reckoned fast, the line has carried what the port took at once.
    const ScopedLineRate fast(100000000);
    StartLink();
    Bytes block(20000);
    for (std::size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<std::uint8_t>(i * 3 + i / 256);
    ASSERT_TRUE(PutSendBytes(block.data(), static_cast<std::uint32_t>(block.size()), 0));
    ASSERT_TRUE(WaitUntil([] { return Comm().serialPort.Written() >= 4096; }, 5000));
    const std::uint32_t took = Comm().serialPort.Written();
    VqEtCommThrd(0);
    m_peer->Read();
    ASSERT_TRUE(WaitUntil([&] { return m_peer->Received().size() >= took; }, 5000));
    const Bytes got = m_peer->Received();
    ASSERT_LE(got.size(), block.size());
    for (std::size_t i = 0; i < got.size(); ++i)
        ASSERT_EQ(got[i], block[i] ^ 0x39) << "byte " << i;
}

// A stop issued once the far side has the first bytes of a 200,213-byte job:
// the far side gets the job whole, with the stop after it when the command
// said it was sent, else without it.
TEST_F(SerialDrain, AStopIssuedDuringAJobNeverLandsInsideIt)
{
    constexpr std::size_t kJob = 200213;
    const ScopedLineRate fast(1000000);
    m_peer->Read();
    StartLink();
    StartJob(kJob, false);
    ASSERT_TRUE(WaitUntil([&] { return !m_peer->Received().empty(); }, 5000));
    const std::uint32_t stop = VQ_OnlineOperate(0, OP_STOP, nullptr, 0, 0);
    ASSERT_TRUE(WaitForTransferEnd(20000));
    EXPECT_EQ(Progress().back(), (std::pair<WPARAM, LPARAM>{2, 100}));
    Bytes expected = JobOnTheLine(kJob);
    if (stop == 1)
        expected.insert(expected.end(), {0xE8, 0x38}); // D1 01 ^ 39
    ASSERT_TRUE(WaitUntil([&] { return m_peer->Received().size() >= expected.size(); }, 5000));
    EXPECT_TRUE(m_peer->Received() == expected) << "stop returned " << stop;
    // Once the job is out the line takes commands again.
    EXPECT_EQ(VQ_OnlineOperate(0, OP_STOP, nullptr, 0, 0), 1u);
    expected.insert(expected.end(), {0xE8, 0x38});
    ASSERT_TRUE(WaitUntil([&] { return m_peer->Received().size() >= expected.size(); }, 5000));
    EXPECT_TRUE(m_peer->Received() == expected);
}

} // namespace
} // namespace plat
