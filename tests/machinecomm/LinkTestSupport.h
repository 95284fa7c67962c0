// Helpers shared by the link tests: a recording poster registered for the
// test, environment variables set for its duration, bounded waits, and the
// fake controller on the network.
#pragma once
#include "CommState.h"
#include "NetComm.h"
#include "Vantrel.h"
#include "platform/Messages.h"

#include "FakeController.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace plat {

constexpr HWND kMainWindow = 0x1000;
constexpr HWND kAnswerWindow = 0x2000;
constexpr HWND kTransferWindow = 0x3000;
constexpr std::uint32_t kLoopback = 0x7F000001; // 127.0.0.1, first octet high

class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : m_name(name)
    {
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() { ::unsetenv(m_name); }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* m_name;
};

// The serial line's rate, as the time written bytes take on it is
// reckoned, for the scope: fast pseudo-terminal readers keep large jobs short.
class ScopedLineRate {
public:
    explicit ScopedLineRate(std::uint32_t bytesPerSecond) { SetSerialLineRateForTesting(bytesPerSecond); }
    ~ScopedLineRate() { SetSerialLineRateForTesting(0); }
    ScopedLineRate(const ScopedLineRate&) = delete;
    ScopedLineRate& operator=(const ScopedLineRate&) = delete;
};

// Stretches the network link's connect bound and answer wait to a minute for
// the scope: a connect or an answer still awaited then ends within a test's
// patience only by a stop.
class ScopedLongNetWaits {
public:
    ScopedLongNetWaits() { SetNetWaitBoundsForTesting(60000); }
    ~ScopedLongNetWaits() { SetNetWaitBoundsForTesting(0); }
    ScopedLongNetWaits(const ScopedLongNetWaits&) = delete;
    ScopedLongNetWaits& operator=(const ScopedLongNetWaits&) = delete;
};

// How long a test waits for what must come before it gives up: only a hang
// (or a wait stretched past it) outlasts it, never a slow machine.
constexpr int kPatienceMs = 20000;

// Byte i of a ready-data test job (ReadyData) with an empty job name as the
// serial line carries it: i x 7 with the name's 9 zero bytes at 8..16,
// scrambled with 0x39.
inline std::uint8_t ReadyLineByte(std::size_t i)
{
    const std::uint8_t plain = (i >= 8 && i < 17) ? 0 : static_cast<std::uint8_t>(i * 7 & 0x7F);
    return plain ^ 0x39;
}

inline bool WaitUntil(const std::function<bool()>& done, int timeoutMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

inline long long MillisecondsOf(const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 start)
        .count();
}

// Every link test starts with machine type 0 registered on kMainWindow and
// leaves no thread behind.
class LinkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetMessagePoster(&poster);
        SetMainFramWnd(kMainWindow, 0);
    }
    void TearDown() override
    {
        VqEtCommThrd(0);
        // A link that ended by itself leaves its rings as they were.
        ResetRings();
        SetMessagePoster(nullptr);
    }
    std::size_t Posted(UINT msg, HWND window) const
    {
        std::size_t n = 0;
        for (const auto& m : poster.Messages())
            n += (m.msg == msg && m.window == window) ? 1 : 0;
        return n;
    }
    bool WaitForPost(UINT msg, HWND window, std::size_t count, int timeoutMs) const
    {
        return WaitUntil([&] { return Posted(msg, window) >= count; }, timeoutMs);
    }
    // The messages msg posted to window, as (wParam, lParam).
    std::vector<std::pair<WPARAM, LPARAM>> PostedTo(UINT msg, HWND window) const
    {
        std::vector<std::pair<WPARAM, LPARAM>> all;
        for (const auto& m : poster.Messages())
            if (m.msg == msg && m.window == window)
                all.emplace_back(m.wParam, m.lParam);
        return all;
    }
    // The transfer messages posted to kTransferWindow.
    std::vector<std::pair<WPARAM, LPARAM>> Progress() const { return PostedTo(WM_TRANS_PROGRESS, kTransferWindow); }
    // Waits for a transfer's last message: 100 % or a failure.
    bool WaitForTransferEnd(int timeoutMs) const
    {
        return WaitUntil(
            [&] {
                const auto p = Progress();
                return !p.empty() && (p.back() == std::pair<WPARAM, LPARAM>{2, 100} ||
                                      p.back().first == TRANS_PROGRESS_FAILED);
            },
            timeoutMs);
    }
    static Bytes TakeAnswers()
    {
        Bytes all(CByteRing::kSize);
        all.resize(GetAnswerBytes(all.data(), 0, true));
        return all;
    }

    RecordingPoster poster;
};

// A link test with the fake controller listening on 127.0.0.1 and the link's
// port pointed at it.
class NetLinkTest : public LinkTest {
protected:
    void SetUp() override
    {
        LinkTest::SetUp();
        ASSERT_TRUE(fake.Start());
        port = std::make_unique<ScopedEnv>("VANTREL_PORT", std::to_string(fake.Port()));
    }
    void TearDown() override
    {
        LinkTest::TearDown();
        port.reset();
    }
    // After the script: its first steps may concern the first connection.
    void StartLink() { ASSERT_TRUE(VqStCommThrd(1, kLoopback)); }

    FakeController fake;
    std::unique_ptr<ScopedEnv> port;
};

} // namespace plat
