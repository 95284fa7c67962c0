// A serial line that fails under the link: the far side of a pseudo-terminal
// closes in the middle of a job, stops reading, closes while the link is
// idle, or its device name goes away. None of these may pass for a sent job
// or command; each ends the link with its reason, and the next command opens
// the port again once.
#include "JobTestSupport.h"
#include "LinkTestSupport.h"
#include "OnlineOperate.h"
#include "SerialComm.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <mutex>

namespace plat {
namespace {

constexpr int kLinePort = 7;
constexpr std::size_t kJob = 200213;  // stream bytes of the job sent
constexpr std::size_t kBlock = 40960; // the serial transport's largest write

// The far side of the line: a pseudo-terminal master that reads until it has
// `limit` bytes and then closes, as a controller whose cable is pulled.
class LinePeer {
public:
    LinePeer()
    {
        char name[256] = {};
        int master = -1;
        int slave = -1;
        m_ok = ::openpty(&master, &slave, name, nullptr, nullptr) == 0;
        if (m_ok) {
            ::close(slave); // only the link holds the device, as a real port
            ::fcntl(master, F_SETFL, O_NONBLOCK);
            m_master.store(master);
            m_name = name;
        }
    }
    ~LinePeer()
    {
        Stop();
        CloseLine();
    }
    LinePeer(const LinePeer&) = delete;
    LinePeer& operator=(const LinePeer&) = delete;

    bool Ok() const { return m_ok; }
    const std::string& Name() const { return m_name; }

    // Reads up to limit bytes, then closes the line; with closeAtFirstByte
    // it closes as soon as a byte waits, reading none.
    void Read(std::size_t limit, bool closeAtFirstByte = false)
    {
        m_running = true;
        m_thread = std::thread([this, limit, closeAtFirstByte] {
            std::uint8_t buf[4096];
            while (m_running.load()) {
                pollfd p{m_master, POLLIN, 0};
                if (::poll(&p, 1, 10) <= 0 || !(p.revents & POLLIN))
                    continue;
                const std::size_t got = Received().size();
                if (closeAtFirstByte || got >= limit) {
                    CloseLine();
                    return;
                }
                const ssize_t r = ::read(m_master, buf, std::min(sizeof buf, limit - got));
                if (r > 0) {
                    std::lock_guard<std::mutex> lock(m_mutex);
                    m_received.insert(m_received.end(), buf, buf + r);
                }
                if (Received().size() >= limit) {
                    CloseLine();
                    return;
                }
            }
        });
    }
    void Stop()
    {
        m_running = false;
        if (m_thread.joinable())
            m_thread.join();
    }
    void CloseLine()
    {
        const int fd = m_master.exchange(-1);
        if (fd >= 0)
            ::close(fd);
    }
    bool Closed() const { return m_master.load() < 0; }
    Bytes Received() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_received;
    }

private:
    std::atomic<int> m_master{-1};
    bool m_ok = false;
    std::string m_name;
    std::atomic<bool> m_running{false};
    std::thread m_thread;
    mutable std::mutex m_mutex;
    Bytes m_received;
};

// Byte i of the test job as the line carries it: the ready stream i x 7 with
// the empty job name's 9 zero bytes at 8..16, scrambled with 0x39.
std::uint8_t LineByte(std::size_t i)
{
    const std::uint8_t plain = (i >= 8 && i < 17) ? 0 : static_cast<std::uint8_t>(i * 7 & 0x7F);
    return plain ^ 0x39;
}

class SerialLineFailure : public LinkTest {
protected:
    void SetUp() override
    {
        LinkTest::SetUp();
        char folder[] = "/tmp/vantrel-line-XXXXXX";
        ASSERT_NE(::mkdtemp(folder), nullptr);
        m_folder = folder;
        m_device = m_folder + "/ttyLine";
        ::setenv("BRENVIK_COM7", m_device.c_str(), 1);
        m_peer = std::make_unique<LinePeer>();
        ASSERT_TRUE(m_peer->Ok());
        PlugIn(*m_peer);
    }
    void TearDown() override
    {
        LinkTest::TearDown();
        m_peer.reset();
        ::unsetenv("BRENVIK_COM7");
        std::error_code ec;
        std::filesystem::remove_all(m_folder, ec);
        SetSerialWriteBoundForTesting(0);
    }

    // The device name of port 7 points at the peer's line.
    void PlugIn(const LinePeer& peer)
    {
        std::error_code ec;
        std::filesystem::remove(m_device, ec);
        std::filesystem::create_symlink(peer.Name(), m_device);
    }
    void Unplug()
    {
        std::error_code ec;
        std::filesystem::remove(m_device, ec);
    }
    // A fresh line behind the device name, read from the start.
    LinePeer& Replug()
    {
        m_peer = std::make_unique<LinePeer>();
        PlugIn(*m_peer);
        m_peer->Read(1 << 20);
        return *m_peer;
    }

    void StartLink()
    {
        ASSERT_TRUE(VqStCommThrd(0, kLinePort));
        ASSERT_TRUE(WaitUntil([] { return Comm().connected.load(); }, 2000));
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
            ASSERT_EQ(got[i], LineByte(i)) << "byte " << i;
    }

    // The next command opens the port again on a fresh line and reaches it.
    void ExpectTheNextCommandReopens()
    {
        const std::size_t ups = LinkStates().size();
        LinePeer& peer = Replug();
        EXPECT_EQ(VQ_OnlineOperate(0, OP_POSITION, nullptr, 0, 0), 1u);
        ASSERT_TRUE(WaitUntil([&] { return peer.Received().size() >= 2; }, 2000));
        EXPECT_EQ(peer.Received(), (Bytes{0xE8, 0x2B})); // D1 12 ^ 39
        ASSERT_GT(LinkStates().size(), ups);
        EXPECT_EQ(LinkStates().back(), (std::pair<WPARAM, LPARAM>{1, 0}));
        EXPECT_TRUE(Running());
    }

    std::string m_folder;
    std::string m_device;
    std::unique_ptr<LinePeer> m_peer;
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

TEST_F(SerialLineFailure, AFarSideThatStopsReadingFailsTheJobWithinTheWriteBound)
{
    SetSerialWriteBoundForTesting(400);
    StartLink(); // the far side holds the line open and reads nothing
    const auto ms = MillisecondsOf([&] {
        const LPARAM sent = SendJobExpectingFailure(TRANS_ERROR_LINE_STALLED, 4000);
        // The device's buffer takes some bytes, never the whole job.
        EXPECT_GT(sent, 0);
        EXPECT_LT(sent, static_cast<LPARAM>(kJob));
    });
    EXPECT_LT(ms, 2500);
    EXPECT_TRUE(WaitForLinkDown(TRANS_ERROR_LINE_STALLED, 1000));
    EXPECT_FALSE(Running());
    ExpectTheNextCommandReopens();
}

TEST_F(SerialLineFailure, ALineClosedWhileIdleEndsTheLinkWithinASecondAndTheCommandSaysSoUntilItComesBack)
{
    m_peer->Read(1 << 20);
    StartLink();
    EXPECT_EQ(VQ_OnlineOperate(0, OP_STOP, nullptr, 0, 0), 1u);
    ASSERT_TRUE(WaitUntil([&] { return m_peer->Received().size() == 2; }, 2000));
    m_peer->Stop();
    const auto ms = MillisecondsOf([&] {
        m_peer->CloseLine();
        Unplug(); // the adapter is gone, its name with it
        EXPECT_TRUE(WaitForLinkDown(TRANS_ERROR_LINE_FAILED, 1500));
    });
    EXPECT_LT(ms, 1000);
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
    m_peer->Read(1 << 20);
    StartLink();
    const auto ms = MillisecondsOf([&] {
        Unplug();
        EXPECT_TRUE(WaitForLinkDown(TRANS_ERROR_LINE_FAILED, 1500));
    });
    EXPECT_LT(ms, 1000);

    // The transfer opens the port once; with no device it sends nothing.
    EXPECT_EQ(SendJob(1000, 5000), (std::vector<std::pair<WPARAM, LPARAM>>{{1, 1000}, {3, TRANS_ERROR_NO_CONNECTION}}));
    EXPECT_TRUE(m_peer->Received().empty());

    // Back under the same name: the next command finds it.
    PlugIn(*m_peer);
    EXPECT_EQ(VQ_OnlineOperate(0, OP_POSITION, nullptr, 0, 0), 1u);
    ASSERT_TRUE(WaitUntil([&] { return m_peer->Received().size() >= 2; }, 2000));
    EXPECT_EQ(m_peer->Received(), (Bytes{0xE8, 0x2B}));
}

} // namespace
} // namespace plat
