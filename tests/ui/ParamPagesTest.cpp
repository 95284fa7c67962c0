// The parameter pages, calculator, access-code prompt and the ".machine"
// file commands without a controller: typed values stored in the block's
// units and refused beyond their fields, the rotary Y resolution, the
// calculator's guarded divisions, and export and load offline.
#include "AppTestSupport.h"
#include "MachineStage.h"

#include "qtplatform/NumberEdit.h"
#include "settings/MachineParams.h"
#include "ui/MachineAxisParamDlg.h"
#include "ui/MachineLaserParamDlg.h"
#include "ui/MachineOtherParamDlg.h"
#include "ui/MyTabCtrl.h"
#include "ui/ParamDlg.h"
#include "ui/ParamPageMachineResolution.h"
#include "ui/ParamPasswordInput.h"
#include "ui/XPButton.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include <filesystem>
#include <fstream>

namespace {

// A whole value typed and the field left.
void Type(QLineEdit* edit, const char* text)
{
    // setText alone raises no textEdited, so both signals are sent by hand to reach the page's
    // handlers as a typed entry that is then left would.
    edit->setText(QString::fromLatin1(text));
    emit edit->textEdited(edit->text());
    emit edit->editingFinished();
}

void Choose(QComboBox* combo, int index)
{
    // setCurrentIndex does not raise activated, which Qt keeps for a user's pick, so it is sent by
    // hand to reach the page's handlers.
    combo->setCurrentIndex(index);
    emit combo->activated(index);
}

// A dialog for a machine whose link cannot start (address 0): no
// controller, nothing sent.
class ParamPagesTest : public plat::MachineStage {
protected:
    // The machine is added before the dialog is made, so the dialog opens on machine 1; m_block is
    // that machine's parameter block, which each test reads and writes directly to see what the
    // pages store.
    void SetUp() override
    {
        MachineStage::SetUp();
        AddMachine(u"Offline", 1, 0);
        m_dlg = std::make_unique<CParamDlg>(&m_context, 1);
        m_dlg->Create(nullptr);
        // Every later step relies on there being no session: writes and loads must then run
        // offline.
        ASSERT_EQ(Machine(1).m_session, nullptr);
        m_block = Machine(1).m_params;
    }
    void TearDown() override
    {
        // The dialog goes first, then both process-wide test hooks are cleared so no answer or
        // chooser set by one test reaches the next.
        m_dlg.reset();
        CDialogBase::SetModalAnswerForTesting({});
        CParamDlg::SetFileChooserForTesting({});
        MachineStage::TearDown();
    }
    // The status texts are checked against entry k of the dialog's section of the language table.
    QString Entry(int k) const { return QString::fromStdU16String(LanguageText(m_table, u"phase13:param-dialog", k)); }

    std::unique_ptr<CParamDlg> m_dlg;
    MachineParams* m_block = nullptr;
};

TEST_F(ParamPagesTest, TypedValuesAreStoredInBlockUnitsAndFillBack)
{
    CMachineAxisParamDlg& axis = *m_dlg->AxisPage();
    Type(axis.Edit(CMachineAxisParamDlg::IDC_JOURNEY), "2.5");
    // The journey field shows a thousandth of the block's value: 2.5 typed becomes 2500.
    EXPECT_EQ(m_block->m_x_journey, 2500.0);
    axis.Edit(CMachineAxisParamDlg::IDC_JOURNEY)->clear();
    // The field was emptied first, so the "2.5" read next can only come from Fill reading the
    // block.
    axis.Fill();
    EXPECT_EQ(axis.Edit(CMachineAxisParamDlg::IDC_JOURNEY)->text(), QStringLiteral("2.5"));
    // Texts that are no finite number change nothing.
    Type(axis.Edit(CMachineAxisParamDlg::IDC_JOURNEY), "abc");
    // "1e999" overflows a double to infinity, so it is refused like "abc".
    Type(axis.Edit(CMachineAxisParamDlg::IDC_JOURNEY), "1e999");
    EXPECT_EQ(m_block->m_x_journey, 2500.0);
    Choose(axis.Combo(CMachineAxisParamDlg::IDC_LIMIT), 1);
    EXPECT_EQ(m_block->m_x_control, 0x400u);

    CMachineOtherParamDlg& other = *m_dlg->OtherPage();
    Type(other.Edit(CMachineOtherParamDlg::IDC_SPEED_RATE), "7");
    // The block holds a hundred times the rate shown (500 for 5); typing 7 ends with 5 in both,
    // unlike -1 below, whose text stays and is marked.
    EXPECT_EQ(m_block->m_speed_rate, 500.0);
    EXPECT_EQ(other.Edit(CMachineOtherParamDlg::IDC_SPEED_RATE)->text(), QStringLiteral("5"));
    // A value outside the field's range never reaches the block; the field
    // shows it marked.
    Type(other.Edit(CMachineOtherParamDlg::IDC_SPEED_RATE), "-1");
    EXPECT_EQ(m_block->m_speed_rate, 500.0);
    EXPECT_EQ(other.Edit(CMachineOtherParamDlg::IDC_SPEED_RATE)->text(), QStringLiteral("-1"));
    EXPECT_TRUE(IsNumberEditMarked(other.Edit(CMachineOtherParamDlg::IDC_SPEED_RATE)));
    m_block->m_x_max_speed = 200000.0;
    m_block->m_y_max_speed = 250000.0;
    Type(other.Edit(CMachineOtherParamDlg::IDC_FRAME_SPEED), "300");
    // 300 typed is 300000 in the block's units, above both maxima set just before; the stored
    // 200000 is the X maximum, the lower of the two.
    EXPECT_EQ(m_block->m_run_range_speed, 200000u);
    Type(other.Edit(CMachineOtherParamDlg::IDC_FRAME_SPEED), "-5");
    EXPECT_EQ(m_block->m_run_range_speed, 200000u) << "an unsigned field holds no negative value";

    // Values beyond an integer field are refused, neither clamped nor
    // wrapped; one within it is stored in thousandths.
    CMachineLaserParamDlg& laser = *m_dlg->LaserPage();
    Type(laser.Edit(CMachineLaserParamDlg::IDC_PLATFORM_DISTANCE), "1000");
    EXPECT_EQ(m_block->m_doub_plat_len, 1000000u);
    // 2147484 thousandths is 2147484000, past 2147483647, the largest 32-bit signed value, so the
    // earlier 1000000 stays.
    Type(laser.Edit(CMachineLaserParamDlg::IDC_PLATFORM_DISTANCE), "2147484");
    EXPECT_EQ(m_block->m_doub_plat_len, 1000000u);
    Type(laser.Edit(CMachineLaserParamDlg::IDC_HEAD_SPACING), "-1e12");
    EXPECT_EQ(m_block->m_doub_head_len, 0u);
    // The duty before the refusal is kept to show that neither the refused text nor Apply below
    // changes it.
    const double duty = m_block->m_laser_max_power;
    Type(laser.Edit(CMachineLaserParamDlg::IDC_MAX_POWER), "5018");
    EXPECT_EQ(m_block->m_laser_max_power, duty);
    EXPECT_TRUE(IsNumberEditMarked(laser.Edit(CMachineLaserParamDlg::IDC_MAX_POWER)));
    // Apply, which takes the focus, tells about it.
    laser.findChild<CXPButton*>(QString::number(CMachineLaserParamDlg::IDC_APPLY))->click();
    // Exactly one prompt, naming the field, the refused text and the range 0 to 100.
    ASSERT_EQ(m_prompt.m_shown.size(), 1u);
    EXPECT_EQ(m_prompt.m_shown[0].text, u"Maximum Duty: \"5018\" is refused. Enter a number from 0 to 100.");
    EXPECT_EQ(m_block->m_laser_max_power, duty);
    Type(laser.Edit(CMachineLaserParamDlg::IDC_MAX_POWER), "50.5");
    EXPECT_EQ(m_block->m_laser_max_power, 50.5);
    Type(laser.Edit(CMachineLaserParamDlg::IDC_TOLERANCE), "-3.9");
    EXPECT_EQ(m_block->m_metal_tolerance, 0u);
    Type(laser.Edit(CMachineLaserParamDlg::IDC_TOLERANCE), "3.9");
    // 3.9 is stored as 3, so the fraction is dropped, not rounded; -3.9 left the field at 0.
    EXPECT_EQ(m_block->m_metal_tolerance, 3u);
    m_block->m_u_journey = 30000.0;
    Type(laser.Edit(CMachineLaserParamDlg::IDC_FOCUS), "45");
    // 45 typed is 45000, more than the U journey of 30000, so the block takes 30000 and the field
    // is refilled with 30.
    EXPECT_EQ(m_block->m_focus_len, 30000u);
    EXPECT_EQ(laser.Edit(CMachineLaserParamDlg::IDC_FOCUS)->text(), QStringLiteral("30"));
    Choose(laser.Combo(CMachineLaserParamDlg::IDC_BACK_POS), 1);
    EXPECT_EQ(m_block->m_mac_back_pos, 0x8000u);
    // Fill must pick the combo index back out of the bit in m_mac_back_pos.
    laser.Fill();
    EXPECT_EQ(laser.Combo(CMachineLaserParamDlg::IDC_BACK_POS)->currentIndex(), 1);
}

TEST_F(ParamPagesTest, TheRotaryYResolutionFollowsTheReferenceValuesOnYAlone)
{
    CMachineLaserParamDlg& laser = *m_dlg->LaserPage();
    Choose(laser.Combo(CMachineLaserParamDlg::IDC_MACHINE_TYPE), 2);
    // Index 2 of the machine type is stored as 0x20.
    EXPECT_EQ(m_block->m_machine_type, 0x20u);
    // Type 3 shows the metal-cutting rows, type 2 none of them.
    EXPECT_TRUE(laser.Control(CMachineLaserParamDlg::IDC_METAL_GROUP)->isHidden());
    Choose(laser.Combo(CMachineLaserParamDlg::IDC_MACHINE_TYPE), 3);
    EXPECT_FALSE(laser.Control(CMachineLaserParamDlg::IDC_METAL_GROUP)->isHidden());
    EXPECT_TRUE(laser.Control(CMachineLaserParamDlg::IDC_DELAY_GROUP)->isHidden());
    Choose(laser.Combo(CMachineLaserParamDlg::IDC_MACHINE_TYPE), 2);

    CMachineAxisParamDlg& axis = *m_dlg->AxisPage();
    // Index 1 of the axis combo shows the wheel diameter and hides the calculator button, which
    // axis 0 shows again below.
    Choose(axis.Combo(CMachineAxisParamDlg::IDC_AXIS), 1);
    QLineEdit* resolution = axis.Edit(CMachineAxisParamDlg::IDC_RESOLUTION);
    ASSERT_FALSE(axis.Edit(CMachineAxisParamDlg::IDC_WHEEL_DIAMETER)->isHidden());
    EXPECT_TRUE(axis.Control(CMachineAxisParamDlg::IDC_CALC_RESOLUTION)->isHidden());
    // A reference diameter of 0 divides by nothing.
    Type(axis.Edit(CMachineAxisParamDlg::IDC_WHEEL_DIAMETER), "50");
    Type(axis.Edit(CMachineAxisParamDlg::IDC_REFER_RESOLUTION), "0.01");
    // With the reference diameter still 0 the resolution shows 0 instead of dividing.
    EXPECT_EQ(resolution->text(), QStringLiteral("0"));
    Type(axis.Edit(CMachineAxisParamDlg::IDC_REFER_DIAMETER), "100");
    EXPECT_TRUE(resolution->isReadOnly());
    // 0.01 x 50 / 100 = 0.005, and the resolution can no longer be typed.
    EXPECT_EQ(resolution->text(), QStringLiteral("0.005"));
    EXPECT_NEAR(m_block->m_y_resolution, 500000.0, 1e-6);
    // The wheel diameter is stored in thousandths: 50 becomes 50000.
    EXPECT_EQ(m_block->m_wheel_dinameter, 50000.0);
    Type(resolution, "7");
    EXPECT_NEAR(m_block->m_y_resolution, 500000.0, 1e-6) << "a derived resolution is not typed over";

    Choose(axis.Combo(CMachineAxisParamDlg::IDC_AXIS), 0);
    for (int id : {1322, 1323, 1324, 1370, 1371, CMachineAxisParamDlg::IDC_CALC_REFER,
                   CMachineAxisParamDlg::IDC_REFER_DIAMETER})
        EXPECT_TRUE(axis.Control(id)->isHidden()) << id;
    // Back on axis 0 the rotary rows are hidden and the resolution can be typed again.
    EXPECT_FALSE(resolution->isReadOnly());
    EXPECT_FALSE(axis.Control(CMachineAxisParamDlg::IDC_CALC_RESOLUTION)->isHidden());
}

TEST_F(ParamPagesTest, EscapeOnTheAxisPageKeepsTheDialogOpenAndElsewhereClosesIt)
{
    m_dlg->show();
    // Escape is sent to a field on each page: the axis page keeps the dialog open, the other page
    // rejects it.
    QTest::keyClick(m_dlg->AxisPage()->Edit(CMachineAxisParamDlg::IDC_JOURNEY), Qt::Key_Escape);
    EXPECT_TRUE(m_dlg->isVisible());
    QTest::keyClick(m_dlg->OtherPage()->Edit(CMachineOtherParamDlg::IDC_SPEED_RATE), Qt::Key_Escape);
    EXPECT_FALSE(m_dlg->isVisible());
    EXPECT_EQ(m_dlg->result(), QDialog::Rejected);
}

// Typed key by key, a frequency is stored as the field's check reads it:
// "20,000" never as 20, "1e9" never as 19.
TEST_F(ParamPagesTest, PwmFrequencyIsStoredAsItsFieldReadsIt)
{
    CMachineLaserParamDlg& laser = *m_dlg->LaserPage();
    QLineEdit* frequency = laser.Edit(CMachineLaserParamDlg::IDC_FREQUENCY);
    Type(frequency, "20000");
    EXPECT_EQ(m_block->m_laser_frequency, 20000.0);
    // keyClicks after selectAll replaces the text one key at a time, so each partial text is
    // checked too; none of these forms is taken.
    for (const char* typed : {"20,000", "1e9", "0x10", "2e4x"}) {
        frequency->selectAll();
        QTest::keyClicks(frequency, QString::fromLatin1(typed));
        EXPECT_EQ(m_block->m_laser_frequency, 20000.0) << typed;
        EXPECT_TRUE(IsNumberEditMarked(frequency)) << typed;
    }
    frequency->selectAll();
    QTest::keyClicks(frequency, QStringLiteral("2.5e4"));
    EXPECT_EQ(m_block->m_laser_frequency, 25000.0);
    // Fill writes the stored 25000 back as plain digits, not in the exponent form typed.
    laser.Fill();
    EXPECT_EQ(frequency->text(), QStringLiteral("25000"));
}

TEST(ParamCalculator, DivisorsClearOfZeroAndOnlyFiniteNumbersCompute)
{
    // Each call makes a fresh calculator seeded with resolution r; mode 1 toggles it once, and
    // closed reports whether compute accepted the dialog.
    auto compute = [](int mode, const char* a, const char* b, double r, bool* closed = nullptr) {
        CParamPageMachineResolution calc(r);
        if (mode == 1)
            calc.OnToggleMode();
        calc.EditA()->setText(QString::fromLatin1(a));
        calc.EditB()->setText(QString::fromLatin1(b));
        calc.OnCompute();
        if (closed != nullptr)
            *closed = calc.result() == QDialog::Accepted;
        return calc.Resolution();
    };
    // The result is (A - 0.2) x r / (B - 0.2): 100 x 0.003 / 50 = 0.006.
    EXPECT_NEAR(compute(0, "100.2", "50.2", 0.003), 0.006, 1e-15);
    plat::ScopedRecordingPrompt prompt;
    bool closed = true;
    // A length the field refuses is told about, not computed with: "2,000"
    // is no 2 and 0 divides nothing.
    for (const char* refused : {"0", "2,000"}) {
        // A refused length leaves the seeded 0.003 and keeps the calculator open.
        EXPECT_EQ(compute(0, "100.2", refused, 0.003, &closed), 0.003) << refused;
        EXPECT_FALSE(closed) << refused;
    }
    // One prompt for each refused length; the second names the text as typed.
    ASSERT_EQ(prompt.m_prompt.m_shown.size(), 2u);
    EXPECT_NE(prompt.m_prompt.m_shown[1].text.find(u"\"2,000\" is refused"), std::u16string::npos);
    // "1e2" reads as 100 and spaces around " 50.2 " are ignored: 99.8 x 0.003 / 50.
    EXPECT_NEAR(compute(0, "1e2", " 50.2 ", 0.003), (100.0 - 0.2) * 0.003 / 50.0, 1e-15);
    EXPECT_EQ(compute(0, "100.2", "0.2", 0.003), 0.0) << "B - 0.2 is the divisor";
    EXPECT_EQ(compute(1, "10", "20", 0.003), 500.0);
    EXPECT_EQ(compute(0, "abc", "50.2", 0.003, &closed), 0.003);
    EXPECT_FALSE(closed);
    // "1e999" is infinite, so mode 1 refuses it as well and keeps r.
    EXPECT_EQ(compute(1, "10", "1e999", 0.003, &closed), 0.003);
    EXPECT_FALSE(closed);
}

// The refusal is told through the process-wide prompt.
class ParamPasswordInput : public plat::GlobalStateTest {};

TEST_F(ParamPasswordInput, TheRepeatedCodeMustMatchToClose)
{
    plat::RecordingPrompt prompt;
    plat::SetPrompt(&prompt);
    CParamPasswordInput input(2);
    // The modal hook stands in for the operator: a differing second entry first, then a matching
    // one; it returns 2 only if the dialog never accepted.
    CDialogBase::SetModalAnswerForTesting([](CDialogBase& d) {
        auto& p = static_cast<CParamPasswordInput&>(d);
        p.FirstEdit()->setText(QStringLiteral("abc"));
        p.SecondEdit()->setText(QStringLiteral("abC"));
        p.OkButton()->click();
        if (p.result() == QDialog::Accepted)
            return 1;
        p.SecondEdit()->setText(QStringLiteral("abc"));
        p.OkButton()->click();
        return p.result() == QDialog::Accepted ? 1 : 2;
    });
    EXPECT_EQ(input.DoModal(), 1);
    CDialogBase::SetModalAnswerForTesting({});
    // Only the first, differing attempt raised a prompt.
    EXPECT_EQ(prompt.m_shown.size(), 1u) << "the first, differing entry keeps it open";
    EXPECT_EQ(input.First(), QStringLiteral("abc"));
}

TEST_F(ParamPagesTest, ExportAddsTheExtensionAsksBeforeReplacingAndALoadedFileEnablesAnOfflineWrite)
{
    const std::string base = m_program->Root() + "/a";
    QString chosen = QString::fromStdString(base);
    // The chooser hook hands back a path without the extension, to see it added.
    CParamDlg::SetFileChooserForTesting([&](bool, const QString& filter, QString& path) {
        EXPECT_EQ(filter, QStringLiteral("Mac Param (*.machine)"));
        path = chosen;
        return true;
    });
    m_block->m_x_journey = 2500.0;
    m_dlg->OnExport();
    const std::string file = base + ".machine";
    ASSERT_TRUE(std::filesystem::exists(file));
    // A new file is written without asking.
    EXPECT_TRUE(m_prompt.m_shown.empty());

    m_block->m_x_journey = 7000.0;
    // The second export finds the file there and is answered Cancel, so the file keeps 2500.
    m_prompt.m_answer = plat::IDCANCEL;
    m_dlg->OnExport();
    ASSERT_EQ(m_prompt.m_shown.size(), 1u);
    // The warning names the full path followed by entry 67 of the table.
    EXPECT_EQ(m_prompt.m_shown[0].text, QString::fromStdString(file).toStdU16String() +
                                            LanguageText(m_table, u"phase13:param-dialog", 67));
    EXPECT_EQ(m_prompt.m_shown[0].type, plat::MB_OKCANCEL | plat::MB_ICONWARNING);

    // Loading the first export brings back its value and allows a write,
    // which finds no connection and sends nothing.
    chosen = QString::fromStdString(file);
    // The load reads the first export back into the block and refills the pages.
    m_dlg->OnLoad();
    EXPECT_EQ(m_dlg->StatusLine()->text(), Entry(70));
    EXPECT_EQ(m_block->m_x_journey, 2500.0) << "Cancel wrote nothing";
    EXPECT_TRUE(m_dlg->Button(CParamDlg::IDC_WRITE)->isEnabled());
    EXPECT_EQ(m_dlg->AxisPage()->Edit(CMachineAxisParamDlg::IDC_JOURNEY)->text(), QStringLiteral("2.5"));
    bool asked = false;
    CDialogBase::SetModalAnswerForTesting([&](CDialogBase&) {
        asked = true;
        return 1;
    });
    // A loaded file enables the write, but with no session it asks nothing and leaves no write
    // pending.
    m_dlg->OnWrite();
    EXPECT_FALSE(asked);
    EXPECT_FALSE(m_dlg->WritePending());

    chosen = QString::fromStdString(m_program->Root() + "/missing.machine");
    m_dlg->OnLoad();
    // A path that does not exist gives status entry 71 instead of 70.
    EXPECT_EQ(m_dlg->StatusLine()->text(), Entry(71));

    // Clear zeroes what a write sends and keeps what it never sends.
    m_block->m_ip_address = 0x0A000001;
    m_dlg->OnClear();
    EXPECT_EQ(m_block->m_x_journey, 0.0);
    EXPECT_EQ(m_block->m_ip_address, 0x0A000001u);
    EXPECT_FALSE(m_dlg->Button(CParamDlg::IDC_WRITE)->isEnabled());
}

} // namespace

// Typed key by key, "5018" passes through "5" and "50", both within the
// duty's range: the refused text puts back the duty the page showed, and a
// refusal that brings the laser page forward again keeps the refused text for
// the operator to mend instead of filling in a value met on the way.
TEST_F(ParamPagesTest, ARefusedDutyLeavesNoValueTypedOnTheWayAndKeepsItsText)
{
    CMachineLaserParamDlg& laser = *m_dlg->LaserPage();
    m_block->m_laser_max_power = 80.0;
    laser.Fill();
    QLineEdit* duty = laser.Edit(CMachineLaserParamDlg::IDC_MAX_POWER);
    ASSERT_EQ(duty->text(), QStringLiteral("80"));
    // Only textEdited is sent, never editingFinished, so the value is met key by key through 5,
    // 50, 501 and 5018.
    for (const char* typed : {"5", "50", "501", "5018"}) {
        duty->setText(QString::fromLatin1(typed));
        emit duty->textEdited(duty->text());
    }
    // Neither 5 nor 50, though within 0 to 100, is left in the block: it still holds the 80 shown
    // before.
    EXPECT_EQ(m_block->m_laser_max_power, 80.0);

    // The axis page is brought forward first, so the check below sees the refusal bring the laser
    // page back.
    m_dlg->Tabs()->setCurrentWidget(m_dlg->AxisPage());
    RefuseNumberEdit(duty, QStringLiteral("refused"));
    EXPECT_EQ(m_dlg->Tabs()->currentWidget(), &laser);
    // After the refusal the field still holds the refused text, not 80 and not a value met on the
    // way.
    EXPECT_EQ(duty->text(), QStringLiteral("5018"));
    EXPECT_EQ(m_block->m_laser_max_power, 80.0);
}
