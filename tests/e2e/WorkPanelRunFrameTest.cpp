// Run Frame on the 900 x 600 mm table with a margin of 99,999,999 mm: the
// dialog refuses it, naming the field, and nothing reaches the controller;
// a margin of 5 mm then goes out as the only frame.
#include "E2eProgram.h"
#include "app/WorkPageDialogs.h"
#include "qtplatform/DialogBase.h"
#include "ui/ParamRunFrame.h"
#include "ui/WorkPageWork.h"
#include "ui/XPButton.h"

#include <QLineEdit>
#include <QTest>

TEST(RunFrameReach, AMarginBeyondTheTableIsRefusedAndNothingReachesTheController)
{
    plat::E2eProgram program;
    // The page's dialogs as the program wires them.
    CWorkPageWork::SetDialogs(MakeWorkPageDialogs());
    const QString plate = QStringLiteral(BRENVIK_SOURCE_DIR "/samples/plate.plt");
    const int status = program.Run({QStringLiteral("brenvik"), plate}, [&](COrvelApp& app) {
        auto* panel = dynamic_cast<CWorkDlgBar*>(app.MainFrame()->PanelPages());
        ASSERT_NE(panel, nullptr);
        CWorkPageWork& page = panel->PageWork();
        ASSERT_TRUE(program.m_controller.WaitForConnections(1, plat::kPatienceMs));
        const std::size_t before = program.m_controller.Packets().size();
        std::vector<plat::RecordingPrompt::Shown>& shown = program.m_prompt.m_prompt.m_shown;
        const std::size_t messages = shown.size();

        QString typed = QStringLiteral("99999999");
        bool stayedOpen = false;
        CDialogBase::SetModalAnswerForTesting([&](CDialogBase& d) -> int {
            auto* dialog = dynamic_cast<CParamRunFrame*>(&d);
            if (dialog == nullptr)
                return plat::IDCANCEL;
            dialog->show();
            dialog->Edit(CParamRunFrame::IDC_MARGIN)->setText(typed);
            dialog->findChild<CXPButton*>(QString::number(CParamRunFrame::IDC_OK))->click();
            stayedOpen = dialog->isVisible() && dialog->result() != QDialog::Accepted;
            const int answer = stayedOpen ? plat::IDCANCEL : plat::IDOK;
            dialog->hide();
            return answer;
        });
        QTest::mouseClick(page.Button(CWorkPageWork::IDC_RUN_FRAME), Qt::LeftButton);
        EXPECT_TRUE(stayedOpen);
        ASSERT_EQ(shown.size(), messages + 1);
        EXPECT_TRUE(QString::fromStdU16String(shown.back().text).contains(QStringLiteral("99999999")));
        EXPECT_EQ(page.m_frameMargin, 0.0);

        typed = QStringLiteral("5");
        QTest::mouseClick(page.Button(CWorkPageWork::IDC_RUN_FRAME), Qt::LeftButton);
        CDialogBase::SetModalAnswerForTesting({});
        EXPECT_FALSE(stayedOpen);
        EXPECT_EQ(page.m_frameMargin, 5.0);
        ASSERT_TRUE(program.m_controller.WaitForPackets(before + 1, plat::kPatienceMs));
        // The one frame that went out is the second: its command, laser off,
        // x-min = -5 mm = -4999 um in the link's 7-bit groups.
        const std::vector<plat::Bytes> packets = program.m_controller.Unscrambled(0x39);
        ASSERT_EQ(packets.size(), before + 1);
        const plat::Bytes& frame = packets.back();
        ASSERT_GE(frame.size(), 57u);
        EXPECT_EQ(plat::Bytes(frame.begin() + 50, frame.begin() + 57),
                  (plat::Bytes{0xD5, 0x00, 0x7F, 0x7F, 0x7F, 0x58, 0x79}));
        for (CChildFrame* d : plat::E2eProgram::Documents(*app.MainFrame()))
            d->Document()->SetModifiedFlag(false);
    });
    CWorkPageWork::SetDialogs({});
    EXPECT_EQ(status, 0);
}
