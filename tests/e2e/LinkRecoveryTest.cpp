// The machine link as the operator meets it when the controller goes away:
// the work page shows the machine offline as soon as the link ends, the next
// command says so with the machine and its address, and once the controller
// takes connections again the next command makes the link again. A serial
// adapter pulled while idle shows offline within a second.
#include "E2eJob.h"
#include "settings/ReadParamFile.h"

#include <QElapsedTimer>
#include <QLabel>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <mutex>

TEST(LinkRecovery, AnEndedLinkShowsOfflineSaysSoAtTheNextCommandAndComesBack)
{
    plat::E2eProgram program;
    plat::E2eJobStage stage; // the program's message poster
    plat::FakeController& controller = program.m_controller;
    // The controller answers one command and then takes no connection.
    controller.Script({plat::FakeController::LastAnswer({})});
    const int status = program.Run({QStringLiteral("brenvik")}, [&](COrvelApp& app) {
        CWorkPageWork& page = plat::WorkPage(*app.MainFrame());
        const QLabel* state = page.findChild<QLabel*>(QStringLiteral("linkState"));
        ASSERT_NE(state, nullptr);
        EXPECT_EQ(state->text(), QStringLiteral("Online"));
        std::vector<plat::RecordingPrompt::Shown>& shown = program.m_prompt.m_prompt.m_shown;

        QTest::mouseClick(page.Button(CWorkPageWork::IDC_STOP), Qt::LeftButton);
        ASSERT_TRUE(controller.WaitForPackets(1, 3000));
        EXPECT_TRUE(QTest::qWaitFor([&] { return state->text() == QStringLiteral("Offline"); }, 1000));
        EXPECT_TRUE(shown.empty());

        QTest::mouseClick(page.Button(CWorkPageWork::IDC_POSITIONING), Qt::LeftButton);
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].text, u"Table at 127.0.0.1 is offline: no connection to its controller could be made.");
        EXPECT_EQ(controller.Packets().size(), 1u);

        ASSERT_TRUE(controller.Relisten());
        QTest::mouseClick(page.Button(CWorkPageWork::IDC_POSITIONING), Qt::LeftButton);
        ASSERT_TRUE(controller.WaitForPackets(2, 3000));
        EXPECT_EQ(controller.Unscrambled(0x39)[1], plat::MakeNetPacket(1, {0xD1, 0x12}));
        EXPECT_TRUE(QTest::qWaitFor([&] { return state->text() == QStringLiteral("Online"); }, 3000));
        EXPECT_EQ(shown.size(), 1u);
    });
    EXPECT_EQ(status, 0);
}

namespace {

// A serial adapter as the program finds it: a pseudo-terminal whose device
// name (a link in the program folder) is port 3, read by a thread standing
// in for the controller.
class SerialAdapter {
public:
    explicit SerialAdapter(std::string name) : m_name(std::move(name))
    {
        m_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (m_master < 0 || ::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0)
            return;
        std::error_code ec;
        std::filesystem::remove(m_name, ec);
        std::filesystem::create_symlink(::ptsname(m_master), m_name, ec);
        if (ec)
            return;
        m_reading = true;
        m_reader = std::thread([this] {
            std::uint8_t buf[256];
            while (m_reading.load()) {
                pollfd p{m_master, POLLIN, 0};
                // Until the program opens the device the master reads as hung up.
                if (::poll(&p, 1, 10) <= 0 || !(p.revents & POLLIN)) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
                    continue;
                }
                const ssize_t r = ::read(m_master, buf, sizeof buf);
                std::lock_guard<std::mutex> lock(m_mutex);
                if (r > 0)
                    m_received.insert(m_received.end(), buf, buf + r);
            }
        });
    }
    ~SerialAdapter() { Pull(); }
    SerialAdapter(const SerialAdapter&) = delete;
    SerialAdapter& operator=(const SerialAdapter&) = delete;

    bool Plugged() const { return m_reading.load(); }
    // The adapter comes out: its line closes and its device name goes.
    void Pull()
    {
        m_reading = false;
        if (m_reader.joinable())
            m_reader.join();
        if (m_master >= 0)
            ::close(m_master);
        m_master = -1;
        std::error_code ec;
        std::filesystem::remove(m_name, ec);
    }
    std::vector<std::uint8_t> Received() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_received;
    }

private:
    std::string m_name;
    int m_master = -1;
    std::atomic<bool> m_reading{false};
    std::thread m_reader;
    mutable std::mutex m_mutex;
    std::vector<std::uint8_t> m_received;
};

} // namespace

TEST(LinkRecovery, APulledSerialAdapterShowsOfflineWithinASecondSaysSoAndComesBackOnASearch)
{
    plat::E2eProgram program;
    plat::E2eJobStage stage; // the program's message poster
    auto* machine = new MachineNode;
    machine->SetName(u"Table");
    machine->m_link_type = 0;
    machine->m_xsize = 900;
    machine->m_ysize = 600;
    ASSERT_TRUE(CReadParamFile().WriteMacInfo(machine, 0));
    FreeMachineList(machine);
    // Port 3 is the adapter; every other port stands for no device.
    const std::string device = program.m_program.Root() + "ttyAdapter";
    for (int port = 1; port <= 100; ++port)
        ::setenv(("BRENVIK_COM" + std::to_string(port)).c_str(),
                 port == 3 ? device.c_str() : ("/nonexistent/tty" + std::to_string(port)).c_str(), 1);
    auto adapter = std::make_unique<SerialAdapter>(device);
    ASSERT_TRUE(adapter->Plugged());
    const int status = program.Run({QStringLiteral("brenvik")}, [&](COrvelApp& app) {
        CWorkPageWork& page = plat::WorkPage(*app.MainFrame());
        const QLabel* state = page.findChild<QLabel*>(QStringLiteral("linkState"));
        ASSERT_NE(state, nullptr);
        std::vector<plat::RecordingPrompt::Shown>& shown = program.m_prompt.m_prompt.m_shown;
        const auto press = [&](int id) { QTest::mouseClick(page.Button(id), Qt::LeftButton); };

        press(CWorkPageWork::IDC_PORT_SEARCH);
        EXPECT_TRUE(QTest::qWaitFor([&] { return state->text() == QStringLiteral("Online"); }, 2000));
        press(CWorkPageWork::IDC_POSITIONING);
        ASSERT_TRUE(QTest::qWaitFor([&] { return adapter->Received().size() >= 2; }, 2000));
        EXPECT_EQ(adapter->Received(), (std::vector<std::uint8_t>{0xE8, 0x2B})); // D1 12 ^ 39

        QElapsedTimer pulled;
        pulled.start();
        adapter->Pull();
        EXPECT_TRUE(QTest::qWaitFor([&] { return state->text() == QStringLiteral("Offline"); }, 2000));
        EXPECT_LT(pulled.elapsed(), 1000);
        EXPECT_TRUE(shown.empty()) << "the page shows it; nothing is asked";

        // The port is gone from the choice: a command says so and sends nothing.
        press(CWorkPageWork::IDC_POSITIONING);
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].text,
                  u"The machine cannot be reached: give a network machine its IP address, or choose a serial port.");

        // Back in, found by a search: online, and the command goes out.
        adapter.reset(); // the old one's name goes with it
        adapter = std::make_unique<SerialAdapter>(device);
        ASSERT_TRUE(adapter->Plugged());
        press(CWorkPageWork::IDC_PORT_SEARCH);
        EXPECT_TRUE(QTest::qWaitFor([&] { return state->text() == QStringLiteral("Online"); }, 2000));
        press(CWorkPageWork::IDC_POSITIONING);
        ASSERT_TRUE(QTest::qWaitFor([&] { return adapter->Received().size() >= 2; }, 2000));
        EXPECT_EQ(adapter->Received(), (std::vector<std::uint8_t>{0xE8, 0x2B}));
        EXPECT_EQ(shown.size(), 1u);
    });
    adapter.reset();
    for (int port = 1; port <= 100; ++port)
        ::unsetenv(("BRENVIK_COM" + std::to_string(port)).c_str());
    EXPECT_EQ(status, 0);
}
