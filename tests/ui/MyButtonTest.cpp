// The jog buttons against the fake controller: the command of each kind at
// the press and its one stop, however the hold ends; precise moves signed
// by the origin corner; presses that are ignored, refused or send nothing.
#include "MachineStage.h"

#include <QCheckBox>
#include <QDialog>

#include <cmath>
#include <limits>

namespace {

using plat::Bytes;
using plat::FakeController;
using plat::MachineStage;

class JogButtonTest : public MachineStage {
protected:
    // Shows the page, then waits until the fake controller has accepted a connection. It clears
    // the recorded waits so that later checks of m_sleeps count only the waits caused by presses.
    CWorkPageWork& Page()
    {
        CWorkPageWork& page = ShownPage();
        EXPECT_TRUE(m_fake.WaitForConnections(1, plat::kPatienceMs));
        m_sleeps.clear();
        return page;
    }
    // Left-button press and release on the jog button with that id, as a user would do them. The
    // tests depend on these reaching the button's own mouse handlers.
    void Press(int id) { QTest::mousePress(m_page->JogButton(id), Qt::LeftButton); }
    void Release(int id) { QTest::mouseRelease(m_page->JogButton(id), Qt::LeftButton); }
    // Streams n on failure, so a failed wait shows which packet count it expected.
    void WaitForPayloads(std::size_t n) { EXPECT_TRUE(m_fake.WaitForPackets(n, plat::kPatienceMs)) << n; }
    // The step field is found by its object name. setText does not emit textEdited, so only the
    // text changes.
    void SetStep(const char* text) { m_page->findChild<QLineEdit*>(QStringLiteral("1111"))->setText(text); }
};

} // namespace

TEST_F(JogButtonTest, HeldMoveGoesToTheShownMachineWithTheLaserByteAndTheReleaseSendsItsOneStop)
{
    FakeController other;
    ASSERT_TRUE(other.Start("127.0.0.2", m_fake.Port()));
    MachineNode& b = AddMachine(u"B", 1, plat::kLoopbackB);
    // Page waits for one connection only, the one to machine A.
    CWorkPageWork& page = Page();
    // B holds the link, as the machine manager leaves it.
    CloseMachineConnections(g_settings.m_pMachines, false);
    // B now has a link open; the checks at the end expect that the jog still went only to A and
    // that B's session is gone.
    ASSERT_TRUE(OpenMachineConnection(b, g_settings));
    // Turns the laser on, which is where the 0x01 third byte of the held move comes from.
    page.findChild<QCheckBox*>(QStringLiteral("1258"))->click();

    Press(CWorkPageWork::IDC_LEFT);
    WaitForPayloads(1);
    EXPECT_TRUE(page.JogButton(CWorkPageWork::IDC_LEFT)->isDown());
    // The held press records a 1000 ms wait and then a 100 ms wait, in that order.
    EXPECT_EQ(m_sleeps, (std::vector<int>{1000, 100}));
    Release(CWorkPageWork::IDC_LEFT);
    // The spot shot sends no laser byte.
    Press(CWorkPageWork::IDC_SHOT);
    Release(CWorkPageWork::IDC_SHOT);
    // The first two payloads are the held left move and its stop; the last two are the shot and
    // its stop. The shot has no laser byte even though the laser box is checked.
    EXPECT_EQ(PayloadsUpToMarker(), (std::vector<Bytes>{{0xD1, 0x40, 0x01}, {0xD1, 0x60}, {0xD1, 0x50}, {0xD1, 0x70}}));
    EXPECT_TRUE(other.Packets().empty());
    EXPECT_EQ(b.m_session, nullptr);
    EXPECT_TRUE(m_prompt.m_shown.empty());
}

TEST_F(JogButtonTest, HoldEndedByDisablingHidingTheFocusAModalWindowOrTheDocumentStopsOnceAndTheLaterReleaseSendsNothing)
{
    CWorkPageWork& page = Page();
    CMyButton* left = page.JogButton(CWorkPageWork::IDC_LEFT);
    // An application-modal child of the host window, shown as one of the ways to end the hold.
    QDialog modal(m_host.get());
    modal.setWindowModality(Qt::ApplicationModal);
    // name labels failures, end ends the hold while the button is pressed, and undo restores the
    // page so the next round can press again.
    struct Way {
        const char* name;
        std::function<void()> end;
        std::function<void()> undo;
    };
    const Way ways[] = {
        {"disabled", [&] { left->setEnabled(false); }, [&] { left->setEnabled(true); }},
        {"hidden", [&] { left->hide(); }, [&] { left->show(); }},
        {"unfocused", [&] { m_edit->setFocus(); }, [] {}},
        {"modal window",
         [&] {
             modal.show();
             EXPECT_TRUE(QTest::qWaitForWindowActive(&modal));
         },
         [&] {
             modal.hide();
             m_host->activateWindow();
             EXPECT_TRUE(QTest::qWaitForWindowActive(m_host.get()));
         }},
        {"document gone", [&] { page.FillDeviceList(nullptr, nullptr); },
         [&] { page.FillDeviceList(&m_context, nullptr); }},
    };
    // Each round adds two payloads: the move sent at the press and the one stop sent when the hold
    // ends.
    std::size_t sent = 0;
    for (const Way& way : ways) {
        Press(CWorkPageWork::IDC_LEFT);
        ASSERT_TRUE(left->StopOwed()) << way.name;
        way.end();
        // The stop has already gone out at this point; WaitForPayloads then confirms that both of
        // this round's packets arrived.
        EXPECT_FALSE(left->StopOwed()) << way.name;
        sent += 2;
        WaitForPayloads(sent);
        // Undo comes before the release, so the release reaches a usable button. The expected list
        // holds only move and stop pairs, so this release must send nothing.
        way.undo();
        Release(CWorkPageWork::IDC_LEFT);
    }
    // The laser box is untouched in this test, so every move carries 0x00 as its third byte.
    std::vector<Bytes> expected;
    for (std::size_t i = 0; i < sent / 2; ++i) {
        expected.push_back({0xD1, 0x40, 0x00});
        expected.push_back({0xD1, 0x60});
    }
    EXPECT_EQ(PayloadsUpToMarker(), expected);
}

TEST_F(JogButtonTest, PreciseMoveSendsOneAxisMoveOfTheSignedStepAndTheReleaseNothing)
{
    CWorkPageWork& page = Page();
    // Switches the page to precise moves: each press sends one D2 move and its release sends no
    // stop.
    page.findChild<QCheckBox*>(QStringLiteral("1256"))->click();
    // Origin corner 1: left is negative; -1.2345 mm gives -1234 um.
    SetStep("1.2345");
    Press(CWorkPageWork::IDC_LEFT);
    Release(CWorkPageWork::IDC_LEFT);
    // -0.4 um rounds as trunc(-0.4 + 0.5) = 0, so this move carries a zero distance.
    SetStep("0.0004");
    Press(CWorkPageWork::IDC_LEFT);
    Release(CWorkPageWork::IDC_LEFT);
    // A step beyond its field's range, like one that is not a number, is 0.
    SetStep("1e300");
    Press(CWorkPageWork::IDC_RIGHT);
    Release(CWorkPageWork::IDC_RIGHT);
    SetStep("nan");
    Press(CWorkPageWork::IDC_RIGHT);
    Release(CWorkPageWork::IDC_RIGHT);
    // The laser makes it mode 3; "Z+" moves axis 2, negatively for corner 1:
    // trunc(-2000 + 0.5) = -1999.
    page.findChild<QCheckBox*>(QStringLiteral("1258"))->click();
    SetStep("-2");
    Press(CWorkPageWork::IDC_AXIS_PLUS);
    Release(CWorkPageWork::IDC_AXIS_PLUS);
    // Five presses give five packets and the five releases add none. The last packet differs from
    // the others in its second and third bytes because of the axis and the laser.
    EXPECT_EQ(PayloadsUpToMarker(), (std::vector<Bytes>{{0xD2, 0x00, 0x02, 0x7F, 0x7F, 0x7F, 0x76, 0x2E},
                                                        {0xD2, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00},
                                                        {0xD2, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00},
                                                        {0xD2, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00},
                                                        {0xD2, 0x02, 0x03, 0x7F, 0x7F, 0x7F, 0x70, 0x31}}));
    // Each precise press records a single 100 ms wait, without the 1000 ms wait that a held move
    // records.
    EXPECT_EQ(m_sleeps, std::vector<int>(5, 100));
}

TEST_F(JogButtonTest, SignTableReversesXByCornerBitZeroAndYByBitOneAndCornersAboveThreeArePositive)
{
    // Kinds 11 to 20 by corner 0, 1, 2, 3, 4.
    const char* signs[] = {"+-+-+", "-+-++", "--+++", "++--+", "----+",
                           "+++++", "+++++", "----+", "+++++", "----+"};
    // A button on its own, with no page, so GetSignedStep and the rounding can be checked
    // directly.
    CMyButton button;
    for (std::uint32_t kind = 11; kind <= 20; ++kind) {
        button.m_kind = kind;
        for (std::uint8_t corner = 0; corner <= 4; ++corner) {
            // The table alone decides the sign. Passing -1.5 or 1.5 gives the same result, because
            // the sign of the step is dropped and only its size is kept.
            const double expected = signs[kind - 11][corner] == '+' ? 1.5 : -1.5;
            EXPECT_EQ(button.GetSignedStep(corner, -1.5), expected) << kind << " " << int(corner);
            EXPECT_EQ(button.GetSignedStep(corner, 1.5), expected) << kind << " " << int(corner);
        }
    }
    // Rounding is trunc(x + 0.5): 1234.5 gives 1235 and -1234.5 gives -1234. NaN becomes 0, and
    // values outside the int32 range clamp to its limits.
    EXPECT_EQ(CMyButton::RoundForController(1234.5), 1235);
    EXPECT_EQ(CMyButton::RoundForController(-1234.5), -1234);
    EXPECT_EQ(CMyButton::RoundForController(std::nan("")), 0);
    EXPECT_EQ(CMyButton::RoundForController(3e9), std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(CMyButton::RoundForController(-3e9), std::numeric_limits<std::int32_t>::min());
}

TEST_F(JogButtonTest, PressWithoutDocumentIsIgnoredKindZeroOnlyWaitsAndAnUnusableLinkKeepsTheButtonUp)
{
    CWorkPageWork& page = Page();
    CMyButton* left = page.JogButton(CWorkPageWork::IDC_LEFT);
    // With the document gone, the press leaves the button up and records no wait.
    page.FillDeviceList(nullptr, nullptr);
    Press(CWorkPageWork::IDC_LEFT);
    EXPECT_FALSE(left->isDown());
    Release(CWorkPageWork::IDC_LEFT);
    EXPECT_TRUE(m_sleeps.empty());

    page.FillDeviceList(&m_context, nullptr);
    // Kind 0 still presses the button down and records one 100 ms wait. The empty payload check at
    // the end shows that it sends nothing.
    left->m_kind = 0;
    Press(CWorkPageWork::IDC_LEFT);
    EXPECT_TRUE(left->isDown());
    EXPECT_EQ(m_sleeps, std::vector<int>{100});
    Release(CWorkPageWork::IDC_LEFT);
    left->m_kind = 1;

    // 0.0.0.0, then a serial machine on port 2: the message, no wait, up.
    MachineNode& a = Machine(0);
    // An IP of 0 counts as an unusable link, so the button stays up. This is the first of the two
    // prompts counted below.
    a.m_ip = 0;
    Press(CWorkPageWork::IDC_LEFT);
    EXPECT_FALSE(left->isDown());
    Release(CWorkPageWork::IDC_LEFT);
    a.m_ip = plat::kLoopbackA;
    a.m_link_type = 0;
    // Port 2 points at a missing device, so the serial link fails with error text 5.
    g_settings.m_nComPort = 2;
    Press(CWorkPageWork::IDC_LEFT);
    Release(CWorkPageWork::IDC_LEFT);
    ASSERT_EQ(m_prompt.m_shown.size(), 2u);
    EXPECT_EQ(m_prompt.m_shown[1].text, ErrorText(5));
    // Still only the kind-0 wait: neither failed link records a wait.
    EXPECT_EQ(m_sleeps, std::vector<int>{100});
    // Restores the network link so the positioning marker reaches the fake. The empty result means
    // no press in this test sent anything.
    a.m_link_type = 1;
    EXPECT_TRUE(PayloadsUpToMarker().empty());
}
