// Qt's own texts follow the language in force, and a window opened by a
// command is titled with the command's text.
#include "AppTestSupport.h"
#include "SavedGlobals.h"
#include "qtplatform/FrameworkText.h"
#include "settings/LanguageTable.h"
#include "settings/ReadParamFile.h"

#include <QCoreApplication>

namespace {

class FrameworkTranslations : public plat::GlobalStateTest {
protected:
    void TearDown() override { RemoveFrameworkTranslations(); }

    // The program started with this language file in force.
    void StartIn(const std::string& language)
    {
        m_program = std::make_unique<plat::ScratchProgram>(language);
        ASSERT_GT(CReadParamFile().LoadLanguageFiles(m_table), 0);
    }

    std::unique_ptr<plat::ScratchProgram> m_program;
    std::array<std::u16string, kLanguageTableSize> m_table;
};

QString LookIn()
{
    return QCoreApplication::translate("QFileDialog", "Look in:");
}

} // namespace

TEST_F(FrameworkTranslations, ChineseInForceGivesQtsChineseTextsAndEnglishOrTheEndTakesThemAway)
{
    StartIn(plat::kChineseFile);
    EXPECT_TRUE(InstallFrameworkTranslations());
    EXPECT_EQ(LookIn(), QStringLiteral("查找范围："));
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "&Save"), QStringLiteral("保存(&S)"));
    // Installed again: still one translation, taken away by one removal.
    EXPECT_TRUE(InstallFrameworkTranslations());
    RemoveFrameworkTranslations();
    EXPECT_EQ(LookIn(), QStringLiteral("Look in:"));

    EXPECT_TRUE(InstallFrameworkTranslations());
    StartIn(plat::kEnglishFile);
    EXPECT_FALSE(InstallFrameworkTranslations());
    EXPECT_EQ(LookIn(), QStringLiteral("Look in:"));
}

TEST(FrameworkText, ACommandsTitleLeavesOutItsMnemonicMarksAndTrailingDots)
{
    EXPECT_EQ(TitleOfCommand(QStringLiteral("&Open...")), QStringLiteral("Open"));
    EXPECT_EQ(TitleOfCommand(QStringLiteral("导入...")), QStringLiteral("导入"));
    EXPECT_EQ(TitleOfCommand(QStringLiteral("Save &As\u2026")), QStringLiteral("Save As"));
    EXPECT_EQ(TitleOfCommand(QStringLiteral("R&&D &Load")), QStringLiteral("R&D Load"));
    EXPECT_EQ(TitleOfCommand(QStringLiteral("Export")), QStringLiteral("Export"));
    EXPECT_EQ(TitleOfCommand(QStringLiteral("&")), QString());
    EXPECT_EQ(TitleOfCommand(QStringLiteral("...")), QString());
}
