// The network transport against the fake controller: the bytes on the wire,
// one packet and one fresh connection per exchange, answers into the answer
// ring, and every kind of bad or missing answer ending in a bounded way.
#include "JobTestSupport.h"
#include "LinkTestSupport.h"

#include <random>

namespace plat {
namespace {

using Fake = FakeController;

// Every test here runs with the fake controller listening and the link's port pointed at it. Queue
// hands raw bytes to PutSendBytes, so the transport's framing, scrambling and answer routing are
// checked with no command or transfer code in between.
class NetTransport : public NetLinkTest {
protected:
    // A failed ASSERT inside this helper returns only from Queue, not from the test, so the test's
    // later waits are what fail. The window names where the answer to this packet is posted; a
    // window of 0 leaves its answer undelivered.
    void Queue(const Bytes& packet, HWND window = kAnswerWindow)
    {
        ASSERT_TRUE(PutSendBytes(packet.data(), static_cast<std::uint32_t>(packet.size()), window));
    }
    // The transport clears this shared flag when its thread ends on its own after a failure, so
    // tests poll it rather than join the thread.
    bool Running() const { return Comm().running.load(); }

    // Built unscrambled once per test; the wire form differs only from offset 50 on.
    const Bytes stop = MakeNetPacket(1, {0xD1, 0x01}); // OP_STOP
};

// The header stop carries on the wire, compared verbatim because the header is never scrambled.
// Byte 30 is the low byte of the payload length, which is 2 here; bytes 29..30 form it big-endian,
// so 0x04 0x01 in the oversize case below reads 1025.
Bytes HeaderOfStop()
{
    Bytes h(50, 0);
    h[1] = 1;
    h[12] = 1;
    h[30] = 2;
    return h;
}

TEST_F(NetTransport, PayloadIsScrambledFromOffset50WithTheByteOfMachineType0)
{
    StartLink();
    Queue(stop);
    ASSERT_TRUE(fake.WaitForPackets(1, kPatienceMs));
    Bytes expected = HeaderOfStop();
    expected.push_back(0xE8); // D1 ^ 39
    expected.push_back(0x38); // 01 ^ 39
    EXPECT_EQ(fake.Packets()[0], expected);
}

TEST_F(NetTransport, PayloadIsScrambledWithTheByteOfMachineType1)
{
    // 0 means the window was accepted; machine type 1 changes the scrambling byte for the payload.
    ASSERT_EQ(SetMainFramWnd(kMainWindow, 1), 0u);
    StartLink();
    Queue(stop);
    ASSERT_TRUE(fake.WaitForPackets(1, kPatienceMs));
    Bytes expected = HeaderOfStop();
    expected.push_back(0xBA); // D1 ^ 6B
    expected.push_back(0x6A); // 01 ^ 6B
    EXPECT_EQ(fake.Packets()[0], expected);
}

TEST_F(NetTransport, RejectedWindowStillSwitchesScramblingAndUnknownTypeKeepsIt)
{
    // A window of 0 is rejected with 1, yet machine type 1 still takes effect. Type 7 with a good
    // window returns 0 but leaves type 1's scrambling in place, which is why bytes 50 and 51 match
    // the type 1 case.
    EXPECT_EQ(SetMainFramWnd(0, 1), 1u);
    EXPECT_EQ(SetMainFramWnd(kMainWindow, 7), 0u);
    StartLink();
    Queue(stop);
    ASSERT_TRUE(fake.WaitForPackets(1, kPatienceMs));
    const Bytes wire = fake.Packets()[0];
    ASSERT_EQ(wire.size(), 52u);
    EXPECT_EQ(wire[50], 0xBA);
    EXPECT_EQ(wire[51], 0x6A);
}

// With no bytes past offset 50 there is nothing to scramble, so the wire copy equals the queued
// bytes.
TEST_F(NetTransport, BareHeaderGoesOutUnscrambled)
{
    StartLink();
    Bytes bare(50, 0);
    bare[1] = 1;
    bare[12] = 1;
    Queue(bare);
    ASSERT_TRUE(fake.WaitForPackets(1, kPatienceMs));
    EXPECT_EQ(fake.Packets()[0], bare);
}

TEST_F(NetTransport, TwoQueuedPacketsGoOutSeparatelyEachOnItsOwnConnection)
{
    StartLink();
    const Bytes query = MakeNetPacket(1, {0xCE});
    Bytes both = stop;
    both.insert(both.end(), query.begin(), query.end());
    // The transport finds where the first packet ends from its header's length (50 + 2 bytes) and
    // sends each packet on its own connection, 0 and then 1.
    Queue(both); // one block: the transport must still split it
    ASSERT_TRUE(fake.WaitForPackets(2, kPatienceMs));
    const std::vector<Bytes> plain = fake.Unscrambled(0x39);
    EXPECT_EQ(plain[0], stop);
    EXPECT_EQ(plain[1], query);
    EXPECT_EQ(fake.PacketConnections(), (std::vector<int>{0, 1}));
    EXPECT_TRUE(fake.WaitForConnections(3, kPatienceMs)); // ready for the third exchange
}

TEST_F(NetTransport, AnswerPayloadReachesTheAnswerRingAndTheQueuedWindow)
{
    // The fake sends this payload as is, so the ring must hold these exact bytes.
    const Bytes state = {0xCE, 0x05, 0x00, 0x00, 0x00, 0x00, 0x03};
    fake.Script({Fake::Answering(state)});
    StartLink();
    Queue(MakeNetPacket(1, {0xCE}));
    ASSERT_TRUE(WaitForPost(WM_COMM_ANSWER, kAnswerWindow, 1, kPatienceMs));
    EXPECT_EQ(TakeAnswers(), state); // not unscrambled
    EXPECT_EQ(Posted(WM_COMM_ANSWER, kAnswerWindow), 1u);
}

TEST_F(NetTransport, AnswerOfType4AndAnswerWithoutWindowAreDropped)
{
    // Only the third answer counts: the first has type 4 and the second belongs to a packet queued
    // with window 0. Waiting for the next connection before each Queue shows the previous exchange
    // is over.
    fake.Script({Fake::Answering({0x11, 0x22}, 4), Fake::Answering({0x33}), Fake::Answering({0x44})});
    StartLink();
    Queue(MakeNetPacket(1, {0xCE}));
    ASSERT_TRUE(fake.WaitForConnections(2, kPatienceMs));
    Queue(MakeNetPacket(1, {0xCE}), 0);
    ASSERT_TRUE(fake.WaitForConnections(3, kPatienceMs));
    Queue(MakeNetPacket(1, {0xCE}));
    ASSERT_TRUE(WaitForPost(WM_COMM_ANSWER, kAnswerWindow, 1, kPatienceMs));
    EXPECT_EQ(TakeAnswers(), Bytes{0x44});
    EXPECT_EQ(poster.Count(WM_COMM_ANSWER), 1u);
}

TEST_F(NetTransport, IdleLinkOutlivesTheReceiveTimeOut)
{
    StartLink();
    ASSERT_TRUE(fake.WaitForConnections(1, kPatienceMs));
    // 2600 ms outlasts the receive time-out the test name refers to; an idle link must not treat
    // that as a failure.
    std::this_thread::sleep_for(std::chrono::milliseconds(2600));
    EXPECT_TRUE(Running());
    fake.Script({Fake::Answering({0x82, 0x00, 0x01})});
    Queue(stop);
    ASSERT_TRUE(WaitForPost(WM_COMM_ANSWER, kAnswerWindow, 1, kPatienceMs));
    EXPECT_EQ(TakeAnswers(), (Bytes{0x82, 0x00, 0x01}));
}

TEST_F(NetTransport, SlowAnswerWithinTheTimeOutIsDelivered)
{
    // A 900 ms delay still falls within the 2 s answer wait.
    fake.Script({Fake::Answering({0x83, 0x01, 0x02}, 1, 900)});
    StartLink();
    Queue(stop);
    ASSERT_TRUE(WaitForPost(WM_COMM_ANSWER, kAnswerWindow, 1, kPatienceMs));
    EXPECT_EQ(TakeAnswers(), (Bytes{0x83, 0x01, 0x02}));
    EXPECT_TRUE(Running());
}

TEST_F(NetTransport, AnswerOfTheFullPacketLimitIsDeliveredAndOneByteMoreEndsTheTransport)
{
    // 1024 payload bytes is the largest answer that is delivered.
    Bytes full(1024);
    for (std::size_t i = 0; i < full.size(); ++i)
        full[i] = static_cast<std::uint8_t>(i & 0x7F);
    Bytes oversize(50, 0); // a header announcing 1,025 payload bytes
    oversize[1] = 1;
    oversize[29] = 0x04;
    oversize[30] = 0x01;
    fake.Script({Fake::Answering(full), Fake::GarbageHeldOpen(oversize)});
    StartLink();
    Queue(stop);
    ASSERT_TRUE(WaitForPost(WM_COMM_ANSWER, kAnswerWindow, 1, kPatienceMs));
    EXPECT_EQ(TakeAnswers(), full);
    Queue(stop);
    // The second stop meets a header announcing 0x0401 = 1025 bytes, one over the limit, and the
    // transport ends.
    EXPECT_TRUE(WaitUntil([&] { return !Running(); }, kPatienceMs));
    // At the header, not after the answer wait.
    EXPECT_EQ(PostedTo(WM_COMM_LINK_STATE, kMainWindow).back(), (std::pair<WPARAM, LPARAM>{0, TRANS_ERROR_LINK}));
    // TakeAnswers already emptied the ring, so 0 shows nothing from the oversize answer got in.
    EXPECT_EQ(GetAnswerBytesLen(), 0u);
    EXPECT_EQ(poster.Count(WM_COMM_ANSWER), 1u);
}

// A controller that fails an exchange in any way ends the transport within
// the answer wait (2 s from the send), without reconnecting or delivering
// anything; the main window is told why it ended. An answer trickling in a
// byte a second gets no more than its first bytes out before the wait ends.
struct FaultyController {
    const char* name;
    std::vector<FakeController::Step> steps;
    // A nonzero reason must match exactly; 0 accepts either TRANS_ERROR_CLOSED or
    // TRANS_ERROR_RESET.
    LPARAM reason;     // 0: the close may also come as a reset
};

// Lets gtest print a case by its name rather than by its bytes.
void PrintTo(const FaultyController& c, std::ostream* os)
{
    *os << c.name;
}

Bytes RandomBytes(std::size_t n)
{
    // A fixed seed gives the same 300 bytes on every run, so a failure can be repeated.
    std::mt19937 random(17);
    Bytes bytes(n);
    for (auto& b : bytes)
        b = static_cast<std::uint8_t>(random());
    return bytes;
}

class FaultyControllerEndsTheLink : public NetTransport,
                                    public ::testing::WithParamInterface<FaultyController> {};

TEST_P(FaultyControllerEndsTheLink, WithinTheAnswerWaitAndNothingDelivered)
{
    std::vector<Fake::Step> script = GetParam().steps;
    // A good answer appended after the fault: if the transport reconnected and resent, it would be
    // delivered and the zero-answer checks below would fail.
    script.push_back(Fake::Answering({0x82, 0x00, 0x05}));
    fake.Script(script);
    StartLink();
    ASSERT_TRUE(fake.WaitForConnections(1, kPatienceMs));
    // The command is accepted (1) before the fault shows; 13 is passed as it stands.
    EXPECT_EQ(VQ_OnlineOperate(1, 13, nullptr, 1, kAnswerWindow), 1u);
    EXPECT_TRUE(WaitUntil([&] { return !Running(); }, kPatienceMs));
    EXPECT_LE(fake.Trickled(), 3u) << "of 53";
    EXPECT_EQ(GetAnswerBytesLen(), 0u);
    EXPECT_EQ(poster.Count(WM_COMM_ANSWER), 0u);
    // This relies on the link-state post being the last post of any kind, which holds because no
    // answer is posted.
    ASSERT_TRUE(WaitForPost(WM_COMM_LINK_STATE, kMainWindow, 2, kPatienceMs)); // up, then down
    const RecordingPoster::Message down = poster.Messages().back();
    EXPECT_EQ(down.wParam, 0u);
    if (GetParam().reason != 0)
        EXPECT_EQ(down.lParam, GetParam().reason);
    else
        EXPECT_TRUE(down.lParam == TRANS_ERROR_CLOSED || down.lParam == TRANS_ERROR_RESET) << down.lParam;
    // No reconnection after the failed exchange; a connection closed while
    // the link was idle is replaced once before it.
    EXPECT_LE(fake.Connections(), static_cast<int>(GetParam().steps.size()));
}

// With a 50-byte header, the whole answer is 90 bytes: a cut after 20 falls inside the header and
// a cut after 70 falls inside the payload.
Bytes ShortAnswerPayload()
{
    return Bytes(40, 0x41);
}

// The name generator uses each case's name, so names must be unique and valid test identifiers.
INSTANTIATE_TEST_SUITE_P(
    NetTransport, FaultyControllerEndsTheLink,
    ::testing::Values(FaultyController{"CloseAfterAccept", {Fake::CloseOnAccept(), Fake::CloseOnAccept()}, 0},
                      FaultyController{"CloseMidHeader", {Fake::CutAfter(ShortAnswerPayload(), 20)},
                                       TRANS_ERROR_CLOSED},
                      FaultyController{"CloseMidPayload", {Fake::CutAfter(ShortAnswerPayload(), 70)},
                                       TRANS_ERROR_CLOSED},
                      FaultyController{"OversizeHeader", {Fake::GarbageHeldOpen([] {
                                           // 0xFF in every header byte except 8..11, which are
                                           // zeroed.
                                           Bytes h(50, 0xFF); // announces 65,535 bytes
                                           h[8] = h[9] = h[10] = h[11] = 0;
                                           return h;
                                       }())},
                                       TRANS_ERROR_LINK},
                      FaultyController{"RandomBytes", {Fake::GarbageHeldOpen(RandomBytes(300))}, TRANS_ERROR_LINK},
                      FaultyController{"OneByteASecond", {Fake::Trickle({0x82, 0x00, 0x01}, 1000)},
                                       TRANS_ERROR_NO_ANSWER}),
    [](const ::testing::TestParamInfo<FaultyController>& info) { return info.param.name; });

TEST_F(NetTransport, AnswerToAnotherExchangeEndsTheTransport)
{
    // An answer tagged with another exchange is neither delivered nor posted.
    fake.Script({Fake::ForeignExchange({0x82, 0x00, 0x01})});
    StartLink();
    Queue(stop);
    EXPECT_TRUE(WaitUntil([&] { return !Running(); }, kPatienceMs));
    EXPECT_EQ(GetAnswerBytesLen(), 0u);
    EXPECT_EQ(poster.Count(WM_COMM_ANSWER), 0u);
}

TEST_F(NetTransport, SilentControllerEndsTheTransportAfterTheTimeOutAndTheNextStartWorks)
{
    fake.Script({Fake::Silence(), Fake::Answering({0x82, 0x00, 0x02})});
    StartLink();
    Queue(stop);
    ASSERT_TRUE(fake.WaitForPackets(1, kPatienceMs));
    // The link stays running until the answer wait runs out after the send.
    EXPECT_TRUE(Running());
    EXPECT_TRUE(WaitUntil([&] { return !Running(); }, kPatienceMs));
    EXPECT_EQ(PostedTo(WM_COMM_LINK_STATE, kMainWindow).back(),
              (std::pair<WPARAM, LPARAM>{0, TRANS_ERROR_NO_ANSWER}));
    // Joins the thread that already ended; once it is no longer joinable, StartLink can start a
    // new one, and the second script step answers it.
    VqEtCommThrd(1);
    EXPECT_FALSE(Comm().commThread.joinable());

    StartLink();
    Queue(stop);
    ASSERT_TRUE(WaitForPost(WM_COMM_ANSWER, kAnswerWindow, 1, kPatienceMs));
    EXPECT_EQ(TakeAnswers(), (Bytes{0x82, 0x00, 0x02}));
}

// The answer wait is stretched beyond the test's patience: only the stop
// ends the wait in time, and it ends the link without a word.
TEST_F(NetTransport, EndWhileWaitingForASilentControllerReturnsPromptly)
{
    // Destroyed at the end of the body, before TearDown, so TearDown's stop runs with the normal
    // bounds.
    const ScopedLongNetWaits longWaits;
    fake.Script({Fake::Silence()});
    StartLink();
    Queue(stop);
    ASSERT_TRUE(fake.WaitForPackets(1, kPatienceMs));
    // The answer wait is now 60000 ms, so finishing under 20000 shows the stop interrupts it.
    EXPECT_LT(MillisecondsOf([] { VqEtCommThrd(1); }), kPatienceMs);
    EXPECT_FALSE(Running());
    EXPECT_FALSE(Comm().commThread.joinable());
    // Only the up state was posted: a requested stop posts no down state.
    EXPECT_EQ(PostedTo(WM_COMM_LINK_STATE, kMainWindow), (std::vector<std::pair<WPARAM, LPARAM>>{{1, 0}}));
}

TEST_F(NetTransport, EndWithWaitLetsAQueuedPacketGoOutFirst)
{
    StartLink();
    ASSERT_TRUE(fake.WaitForConnections(1, kPatienceMs));
    Queue(stop);
    // A stop with argument 1 still lets the already queued packet reach the controller.
    VqEtCommThrd(1);
    EXPECT_TRUE(fake.WaitForPackets(1, kPatienceMs));
}

TEST_F(NetTransport, JobOf2100BytesGoesOutInNumberedBlocksFollowedByTheStartCommand)
{
    StartLink();
    TestJob job;
    std::memcpy(job.head.m_jobName, "net.out", 7);
    const Bytes ready = ReadyData(2100);
    TRANSFILEREQ request;
    FillRequest(request, job, {}, kTransferWindow);
    UseReadyData(request, ready);
    request.m_info.m_linkType = 1;
    request.m_startAfter = 1;
    ASSERT_EQ(VQ_TransFileOperate(&request), TRANS_STARTED);
    ASSERT_TRUE(WaitForTransferEnd(10000));
    // The transfer can report its end before the fake has recorded the fourth packet, so the test
    // waits for it.
    ASSERT_TRUE(fake.WaitForPackets(4, kPatienceMs));
    const std::vector<Bytes> packets = fake.Unscrambled(0x39);
    ASSERT_EQ(packets.size(), 4u);

    // Block header: total 2100 = 08 34, block number, last flag, "net",
    // "OUT", payload length, counter from 112 = 00 70.
    const auto head = [](std::uint8_t number, std::uint8_t last, Bytes length, std::uint8_t counter) {
        // Header layout: bytes 6..7 hold the total (0x0834 = 2100), byte 11 the block number, byte
        // 12 the last flag, then the name, the extension, the payload length, the counter and 17
        // zero bytes.
        return Cat({{0, 0, 0, 0, 0, 0, 0x08, 0x34, 0, 0, 0, number, last},
                    {0x6E, 0x65, 0x74, 0, 0, 0, 0, 0, 0x4F, 0x55, 0x54, 0, 0, 0, 0, 0},
                    length, {0x00, counter}, Bytes(17, 0)});
    };
    // Payload lengths 0x0400, 0x0400 and 0x0034, that is 1024 + 1024 + 52 = 2100.
    EXPECT_EQ(Bytes(packets[0].begin(), packets[0].begin() + 50), head(1, 0, {0x04, 0x00}, 0x70));
    EXPECT_EQ(Bytes(packets[1].begin(), packets[1].begin() + 50), head(2, 0, {0x04, 0x00}, 0x71));
    EXPECT_EQ(Bytes(packets[2].begin(), packets[2].begin() + 50), head(3, 1, {0x00, 0x34}, 0x72));
    // The start command keeps the last block's header but for type, length.
    Bytes start = head(3, 1, {0x00, 0x04}, 0x72);
    // Byte 1 set to 1, as in a command header, and a payload length of 4 for the four command
    // bytes.
    start[1] = 1;
    EXPECT_EQ(packets[3], Cat({start, {0xE1, 0x04, 0xD1, 0x00}}));

    // The wire stream is the ready data past its first 384 bytes, with the 9 name bytes at 8..16
    // replaced by "net" and zeros.
    Bytes stream(ready.begin() + 384, ready.end());
    const Bytes name = {0x6E, 0x65, 0x74, 0, 0, 0, 0, 0, 0x00}; // "net", end of name
    std::copy(name.begin(), name.end(), stream.begin() + 8);
    Bytes joined;
    for (int i = 0; i < 3; ++i)
        joined.insert(joined.end(), packets[i].begin() + 50, packets[i].end());
    EXPECT_EQ(joined, stream);

    // Percentages of the blocks the transport has sent: 0, 1024 and 2048 of 2100.
    const auto seen = Progress();
    ASSERT_GE(seen.size(), 3u);
    EXPECT_EQ(seen.front(), (std::pair<WPARAM, LPARAM>{1, 2100}));
    EXPECT_EQ(seen.back(), (std::pair<WPARAM, LPARAM>{2, 100}));
    LPARAM previous = 0;
    for (std::size_t i = 1; i + 1 < seen.size(); ++i) {
        EXPECT_EQ(seen[i].first, 2u);
        // Integer percentages: 1024 × 100 / 2100 = 48 and 2048 × 100 / 2100 = 97, both truncated;
        // the check also requires them never to go down.
        EXPECT_TRUE(seen[i].second == 0 || seen[i].second == 48 || seen[i].second == 97)
            << seen[i].second;
        EXPECT_GE(seen[i].second, previous);
        previous = seen[i].second;
    }
}

} // namespace
} // namespace plat
