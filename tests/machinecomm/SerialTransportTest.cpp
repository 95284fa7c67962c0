// The serial transport over a pseudo-terminal: the test plays the controller
// on the master side, reading everything the library writes (a pty whose
// master is not read blocks the writer) and answering there.
#include "JobTestSupport.h"
#include "LinkTestSupport.h"
#include "SerialComm.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <mutex>

namespace plat {
namespace {

constexpr int kPort = 7;

class SerialTransport : public LinkTest {
protected:
    // The master is made non-blocking so that the reader's read and Answer's write return at once
    // instead of waiting on the pty.
    void SetUp() override
    {
        LinkTest::SetUp();
        char name[256] = {};
        // openpty writes the slave's device path into name, and BRENVIK_COM7 is set to it, so port
        // 7 (kPort) opens this pty's slave.
        ASSERT_EQ(::openpty(&m_master, &m_slave, name, nullptr, nullptr), 0);
        ::fcntl(m_master, F_SETFL, O_NONBLOCK);
        ::setenv("BRENVIK_COM7", name, 1);
    }
    // The link is torn down while the reader thread is still draining the master, because a master
    // that nobody reads would block the library's writes and hang the shutdown.
    void TearDown() override
    {
        LinkTest::TearDown();
        StopReading();
        ::unsetenv("BRENVIK_COM7");
        ::close(m_master);
        ::close(m_slave);
    }

    // poll waits at most 10 ms, so the loop checks m_reading at least that often and StopReading's
    // join returns soon after the flag drops. Everything read is appended to m_line under m_mutex.
    void StartReading()
    {
        m_reading = true;
        m_reader = std::thread([this] {
            std::uint8_t buf[4096];
            while (m_reading.load()) {
                pollfd p{m_master, POLLIN, 0};
                if (::poll(&p, 1, 10) <= 0)
                    continue;
                const ssize_t r = ::read(m_master, buf, sizeof buf);
                if (r > 0) {
                    std::lock_guard<std::mutex> lock(m_mutex);
                    m_line.insert(m_line.end(), buf, buf + r);
                }
            }
        });
    }
    void StopReading()
    {
        m_reading = false;
        if (m_reader.joinable())
            m_reader.join();
    }
    // Returns a copy taken under the lock, so callers can compare or edit it while the reader
    // keeps appending.
    Bytes Line() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_line;
    }
    // n counts every byte read since StartReading, not only the newest ones, so a later wait must
    // include the earlier bytes (2, then 3 below).
    bool WaitForLine(std::size_t n, int timeoutMs) const
    {
        return WaitUntil([&] { return Line().size() >= n; }, timeoutMs);
    }
    // Bytes written to the master arrive at the library as received input. Because the master is
    // non-blocking, a short write fails the assertion.
    void Answer(const Bytes& bytes) const
    {
        ASSERT_EQ(::write(m_master, bytes.data(), bytes.size()),
                  static_cast<ssize_t>(bytes.size()));
    }
    // The window defaults to kAnswerWindow. Passing 0 queues a send with no window waiting for the
    // answer.
    void Queue(const Bytes& bytes, HWND window = kAnswerWindow) const
    {
        ASSERT_TRUE(PutSendBytes(bytes.data(), static_cast<std::uint32_t>(bytes.size()), window));
    }
    bool Running() const { return Comm().running.load(); }

    int m_master = -1;
    int m_slave = -1;
    std::atomic<bool> m_reading{false};
    std::thread m_reader;
    mutable std::mutex m_mutex;
    Bytes m_line;
};

TEST_F(SerialTransport, EveryByteGoesOutScrambledWithoutHeader)
{
    StartReading();
    ASSERT_TRUE(VqStCommThrd(0, kPort));
    Queue({0xD1, 0x01});
    ASSERT_TRUE(WaitForLine(2, kPatienceMs));
    // Anything the first left behind would come before this marker.
    Queue({0xCE});
    // Three bytes in total, and the third decodes as the marker, so the first send put no header
    // or extra bytes on the line.
    ASSERT_TRUE(WaitForLine(3, kPatienceMs));
    EXPECT_EQ(Line(), (Bytes{0xE8, 0x38, 0xF7})); // D1 ^ 39, 01 ^ 39, CE ^ 39
}

TEST_F(SerialTransport, MachineType1ScramblesWith6B)
{
    // Machine type 1 is set before the link starts and changes the key. For example 0xD1 ^ 0x6B =
    // 0xBA, 0x01 ^ 0x6B = 0x6A, and 0x00 ^ 0x6B = 0x6B.
    ASSERT_EQ(SetMainFramWnd(kMainWindow, 1), 0u);
    StartReading();
    ASSERT_TRUE(VqStCommThrd(0, kPort));
    Queue({0xD1, 0x01, 0x00});
    ASSERT_TRUE(WaitForLine(3, kPatienceMs));
    EXPECT_EQ(Line(), (Bytes{0xBA, 0x6A, 0x6B}));
}

TEST_F(SerialTransport, FullSendRingGoesOutCompleteAndInOrder)
{
    const ScopedLineRate fast(1000000);
    StartReading();
    ASSERT_TRUE(VqStCommThrd(0, kPort));
    Bytes block(65534);
    for (std::size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
    Queue(block);
    ASSERT_TRUE(WaitForLine(block.size(), 10000));
    Bytes line = Line();
    ASSERT_EQ(line.size(), block.size());
    // Undoes the 0x39 scramble so the line can be compared with the queued block.
    for (std::uint8_t& b : line)
        b ^= 0x39;
    EXPECT_TRUE(line == block);
}

TEST_F(SerialTransport, ReceivedBytesReachTheAnswerRingAndTheQueuedWindow)
{
    StartReading();
    ASSERT_TRUE(VqStCommThrd(0, kPort));
    Queue({0xCE});
    ASSERT_TRUE(WaitForLine(1, kPatienceMs));
    // The answer is written only after the queued byte has gone out. One WM_COMM_ANSWER post must
    // reach kAnswerWindow, and the answer ring must hold exactly these seven bytes.
    const Bytes state = {0xCE, 0x05, 0x00, 0x00, 0x00, 0x00, 0x03};
    Answer(state);
    ASSERT_TRUE(WaitForPost(WM_COMM_ANSWER, kAnswerWindow, 1, kPatienceMs));
    EXPECT_EQ(TakeAnswers(), state);
}

TEST_F(SerialTransport, BytesArrivingWhileNoWindowWaitsAreDiscarded)
{
    StartReading();
    ASSERT_TRUE(VqStCommThrd(0, kPort));
    Queue({0xCE}, 0);
    ASSERT_TRUE(WaitForLine(1, kPatienceMs));
    // The transport throws the bytes away by clearing the answer ring.
    const std::uint32_t cleared = AnswerRingGeneration();
    Answer({0x82, 0x00, 0x01});
    ASSERT_TRUE(WaitUntil([&] { return AnswerRingGeneration() != cleared; }, 5000));
    EXPECT_EQ(GetAnswerBytesLen(), 0u);
    Queue({0xCE});
    // The total is 2 because the first queued byte is still counted.
    ASSERT_TRUE(WaitForLine(2, kPatienceMs));
    Answer({0x82, 0x00, 0x02});
    ASSERT_TRUE(WaitForPost(WM_COMM_ANSWER, kAnswerWindow, 1, kPatienceMs));
    EXPECT_EQ(TakeAnswers(), (Bytes{0x82, 0x00, 0x02}));
    // A single post in total shows that the discarded answer posted nothing.
    EXPECT_EQ(poster.Count(WM_COMM_ANSWER), 1u);
}

TEST_F(SerialTransport, EndReturnsPromptlyWhileAWriteIsStalled)
{
    // Nobody reads the master: the pty takes far fewer than the 40,960
    // bytes of the first block, and the write stalls.
    ASSERT_TRUE(VqStCommThrd(0, kPort));
    const Bytes block(65534, 0x55);
    Queue(block);
    // The wait ensures the write is already under way and stalled before the stop is asked for.
    ASSERT_TRUE(WaitUntil([] { return Comm().serialPort.Written() > 0; }, 5000));
    EXPECT_TRUE(Running());
    VqEtCommThrd(1);
    EXPECT_FALSE(Running());
    // The stop returns with the thread already joined, not left running on the blocked write.
    EXPECT_FALSE(Comm().commThread.joinable());
    // Ended by the stop, not by the stalled write's bound: nothing said.
    EXPECT_TRUE(PostedTo(WM_COMM_LINK_STATE, kMainWindow) == (std::vector<std::pair<WPARAM, LPARAM>>{{1, 0}}));
}

TEST_F(SerialTransport, EndedLinkGivesUpItsExclusiveHoldOnTheDevice)
{
    // The test keeps the slave side open, so the device outlives the link:
    // an exclusive mark left behind would shut every later open out.
    StartReading();
    ASSERT_TRUE(VqStCommThrd(0, kPort));
    Queue({0x01});
    ASSERT_TRUE(WaitForLine(1, kPatienceMs));
    int exclusive = 0;
    // TIOCGEXCL reads the exclusive flag through the slave descriptor the test keeps open.
    ASSERT_EQ(::ioctl(m_slave, TIOCGEXCL, &exclusive), 0);
    EXPECT_EQ(exclusive, 1); // held while the link runs
    VqEtCommThrd(1);
    ASSERT_EQ(::ioctl(m_slave, TIOCGEXCL, &exclusive), 0);
    EXPECT_EQ(exclusive, 0);
}

TEST_F(SerialTransport, MissingDeviceEndsTheTransportAndTheNextStartWorks)
{
    {
        // Port 8 names a missing device, so the thread ends by itself. VqEtCommThrd is still
        // called, and the thread must no longer be joinable afterwards.
        ScopedEnv missing("BRENVIK_COM8", "/nonexistent/tty-for-vantrel-tests");
        ASSERT_TRUE(VqStCommThrd(0, 8));
        EXPECT_TRUE(WaitUntil([&] { return !Running(); }, kPatienceMs));
        VqEtCommThrd(1);
        EXPECT_FALSE(Comm().commThread.joinable());
    }
    StartReading();
    ASSERT_TRUE(VqStCommThrd(0, kPort));
    Queue({0x01});
    ASSERT_TRUE(WaitForLine(1, kPatienceMs));
    // 0x01 ^ 0x39 = 0x38.
    EXPECT_EQ(Line(), Bytes{0x38});
}

TEST_F(SerialTransport, PortFailureIsReportedOncePerRegisteredMainWindow)
{
    // Not a terminal: the line settings fail, which the port reports.
    ScopedEnv notTty("BRENVIK_COM9", "/dev/null");
    ASSERT_TRUE(VqStCommThrd(0, 9));
    ASSERT_TRUE(WaitForPost(WM_COMM_PORT_ERROR, kMainWindow, 1, kPatienceMs));
    VqEtCommThrd(1);
    ASSERT_TRUE(VqStCommThrd(0, 9));
    // The port is open (its settings refused once more) when the link is up.
    const auto ups = [&] {
        const auto states = PostedTo(WM_COMM_LINK_STATE, kMainWindow);
        return std::count(states.begin(), states.end(), std::pair<WPARAM, LPARAM>{1, 0});
    };
    ASSERT_TRUE(WaitUntil([&] { return ups() >= 2; }, 5000));
    VqEtCommThrd(1);
    // The second start's failure was not reported again while the same main window stayed
    // registered.
    EXPECT_EQ(poster.Count(WM_COMM_PORT_ERROR), 1u);

    // Registering the main window again makes the next failure report a second time.
    ASSERT_EQ(SetMainFramWnd(kMainWindow, 0), 0u);
    ASSERT_TRUE(VqStCommThrd(0, 9));
    EXPECT_TRUE(WaitForPost(WM_COMM_PORT_ERROR, kMainWindow, 2, kPatienceMs));
}

TEST_F(SerialTransport, JobGoesOutScrambledAndTheStartCommandFollowsIt)
{
    StartReading();
    ASSERT_TRUE(VqStCommThrd(0, kPort));
    TestJob job;
    const Bytes ready = ReadyData(3000);
    TRANSFILEREQ request;
    FillRequest(request, job, {}, kTransferWindow);
    UseReadyData(request, ready);
    request.m_startAfter = 1;
    ASSERT_EQ(VQ_TransFileOperate(&request), TRANS_STARTED);
    ASSERT_TRUE(WaitForTransferEnd(10000));
    EXPECT_EQ(Progress().back(), (std::pair<WPARAM, LPARAM>{2, 100}));
    // The first 384 bytes of the ready data are not on the line. Bytes 8 to 16 go out as zero, and
    // the start command follows the job.
    Bytes expected(ready.begin() + 384, ready.end());
    std::fill(expected.begin() + 8, expected.begin() + 17, 0); // an empty name
    expected.insert(expected.end(), {0xE1, 0x04, 0xD1, 0x00});
    for (auto& b : expected)
        b ^= 0x39;
    ASSERT_TRUE(WaitForLine(expected.size(), kPatienceMs));
    EXPECT_EQ(Line(), expected);
}

TEST_F(SerialTransport, StalledLineEndsTheTransferWithAFailure)
{
    // Nobody reads the master; the write bound is shortened from about 45 s.
    SetSerialWriteBoundForTesting(300);
    ASSERT_TRUE(VqStCommThrd(0, kPort));
    TestJob job;
    const Bytes ready = ReadyData(200000);
    TRANSFILEREQ request;
    FillRequest(request, job, {}, kTransferWindow);
    UseReadyData(request, ready);
    ASSERT_EQ(VQ_TransFileOperate(&request), TRANS_STARTED);
    const bool ended = WaitForTransferEnd(5000);
    // The bound is restored before the assertion, because a failing ASSERT returns at once and
    // would leave 300 set for later tests.
    SetSerialWriteBoundForTesting(0);
    ASSERT_TRUE(ended);
    const auto seen = Progress();
    ASSERT_GE(seen.size(), 3u);
    EXPECT_EQ(seen.back(), (std::pair<WPARAM, LPARAM>{3, TRANS_ERROR_LINE_STALLED}));
    // What the device buffered counts, never the whole job, and never 100 %.
    EXPECT_EQ(seen[seen.size() - 2].first, TRANS_PROGRESS_SENT);
    EXPECT_GT(seen[seen.size() - 2].second, 0);
    EXPECT_LT(seen[seen.size() - 2].second, 200000);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), std::pair<WPARAM, LPARAM>{2, 100}), 0);
    EXPECT_FALSE(Running());
    // The link-state post carries the same stall code as the failed transfer.
    EXPECT_EQ(PostedTo(WM_COMM_LINK_STATE, kMainWindow).back(), (std::pair<WPARAM, LPARAM>{0, TRANS_ERROR_LINE_STALLED}));
}

} // namespace
} // namespace plat
