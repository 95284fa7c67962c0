// The machine link as the operator meets it when the controller goes away:
// the work page shows the machine offline as soon as the link ends, the next
// command says so with the machine and its address, and once the controller
// takes connections again the next command makes the link again. A serial
// adapter pulled while idle shows offline by itself, without a command.
#include "E2eJob.h"
#include "PtyLine.h"
#include "settings/ReadParamFile.h"

#include <QLabel>

using plat::kPatienceMs;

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
        ASSERT_TRUE(controller.WaitForPackets(1, kPatienceMs));
        EXPECT_TRUE(QTest::qWaitFor([&] { return state->text() == QStringLiteral("Offline"); }, kPatienceMs));
        EXPECT_TRUE(shown.empty());

        QTest::mouseClick(page.Button(CWorkPageWork::IDC_POSITIONING), Qt::LeftButton);
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].text, u"Table at 127.0.0.1 is offline: no connection to its controller could be made.");
        EXPECT_EQ(controller.Packets().size(), 1u);

        ASSERT_TRUE(controller.Relisten());
        QTest::mouseClick(page.Button(CWorkPageWork::IDC_POSITIONING), Qt::LeftButton);
        ASSERT_TRUE(controller.WaitForPackets(2, kPatienceMs));
        EXPECT_EQ(controller.Unscrambled(0x39)[1], plat::MakeNetPacket(1, {0xD1, 0x12}));
        EXPECT_TRUE(QTest::qWaitFor([&] { return state->text() == QStringLiteral("Online"); }, kPatienceMs));
        EXPECT_EQ(shown.size(), 1u);
    });
    EXPECT_EQ(status, 0);
}

TEST(LinkRecovery, APulledSerialAdapterShowsOfflineByItselfSaysSoAndComesBackOnASearch)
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
    auto adapter = std::make_unique<plat::PtyLine>(device);
    ASSERT_TRUE(adapter->Ok());
    adapter->Read();
    const int status = program.Run({QStringLiteral("brenvik")}, [&](COrvelApp& app) {
        CWorkPageWork& page = plat::WorkPage(*app.MainFrame());
        const QLabel* state = page.findChild<QLabel*>(QStringLiteral("linkState"));
        ASSERT_NE(state, nullptr);
        std::vector<plat::RecordingPrompt::Shown>& shown = program.m_prompt.m_prompt.m_shown;
        const auto press = [&](int id) { QTest::mouseClick(page.Button(id), Qt::LeftButton); };

        press(CWorkPageWork::IDC_PORT_SEARCH);
        EXPECT_TRUE(QTest::qWaitFor([&] { return state->text() == QStringLiteral("Online"); }, kPatienceMs));
        press(CWorkPageWork::IDC_POSITIONING);
        ASSERT_TRUE(QTest::qWaitFor([&] { return adapter->Received().size() >= 2; }, kPatienceMs));
        EXPECT_EQ(adapter->Received(), (std::vector<std::uint8_t>{0xE8, 0x2B})); // D1 12 ^ 39

        // Nothing is pressed until the page shows it.
        adapter->Pull();
        EXPECT_TRUE(QTest::qWaitFor([&] { return state->text() == QStringLiteral("Offline"); }, kPatienceMs));
        EXPECT_TRUE(shown.empty()) << "the page shows it; nothing is asked";

        // The port is gone from the choice: a command says so and sends nothing.
        press(CWorkPageWork::IDC_POSITIONING);
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].text,
                  u"The machine cannot be reached: give a network machine its IP address, or choose a serial port.");

        // Back in, found by a search: online, and the command goes out.
        adapter.reset(); // the old one's name goes with it
        adapter = std::make_unique<plat::PtyLine>(device);
        ASSERT_TRUE(adapter->Ok());
        adapter->Read();
        press(CWorkPageWork::IDC_PORT_SEARCH);
        EXPECT_TRUE(QTest::qWaitFor([&] { return state->text() == QStringLiteral("Online"); }, kPatienceMs));
        press(CWorkPageWork::IDC_POSITIONING);
        ASSERT_TRUE(QTest::qWaitFor([&] { return adapter->Received().size() >= 2; }, kPatienceMs));
        EXPECT_EQ(adapter->Received(), (std::vector<std::uint8_t>{0xE8, 0x2B}));
        EXPECT_EQ(shown.size(), 1u);
    });
    adapter.reset();
    for (int port = 1; port <= 100; ++port)
        ::unsetenv(("BRENVIK_COM" + std::to_string(port)).c_str());
    EXPECT_EQ(status, 0);
}
