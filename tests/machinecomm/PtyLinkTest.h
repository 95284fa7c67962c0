// A link test whose serial port 7 is a pseudo-terminal line behind a device
// name in a scratch folder; nothing reads the line until the test says so.
#pragma once
#include "LinkTestSupport.h"
#include "PtyLine.h"

#include <filesystem>
#include <memory>
#include <string>

namespace plat {

class PtyLinkTest : public LinkTest {
protected:
    static constexpr int kPtyPort = 7;

    void SetUp() override
    {
        LinkTest::SetUp();
        char folder[] = "/tmp/vantrel-line-XXXXXX";
        ASSERT_NE(::mkdtemp(folder), nullptr);
        m_folder = folder;
        m_device = m_folder + "/ttyLine";
        ::setenv("BRENVIK_COM7", m_device.c_str(), 1);
        m_peer = std::make_unique<PtyLine>(m_device);
        ASSERT_TRUE(m_peer->Ok());
    }
    void TearDown() override
    {
        LinkTest::TearDown();
        m_peer.reset();
        ::unsetenv("BRENVIK_COM7");
        std::error_code ec;
        std::filesystem::remove_all(m_folder, ec);
    }
    // Starts the link on the line and waits until it has its port.
    void StartLink()
    {
        ASSERT_TRUE(VqStCommThrd(0, kPtyPort));
        ASSERT_TRUE(WaitUntil([] { return Comm().connected.load(); }, kPatienceMs));
    }

    std::string m_folder;
    std::string m_device;
    std::unique_ptr<PtyLine> m_peer;
};

} // namespace plat
