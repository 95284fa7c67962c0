// The language folder shipped beside the programs: both files carry every
// section at the same place, with enough entries for the positions the
// windows read, and a new installation starts in English.
#include "SavedGlobals.h"
#include "settings/HexUtf16Text.h"
#include "settings/LanguageTable.h"
#include "settings/ReadParamFile.h"
#include "platform/Folders.h"
#include "platform/TextFile.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <vector>

namespace {

using Table = std::array<std::u16string, kLanguageTableSize>;

// The file name is stored in the language folder's hex form, and the folder's "Language" file must
// hold exactly this name for a new installation.
const std::string kEnglishFile = "0045006e0067006c006900730068.txt";
const std::string kChineseFile = "4e2d6587002d7b804f53.txt";

// Each marker and the highest entry of it that a window or message reads.
const std::map<std::u16string, int> kSections = {
    {u"phase:title", 0},          {u"phase0:main-menu", 51},    {u"phase1:main-tool", 32},
    {u"phase2:draw-tool", 11},    {u"phase3:work-tool", 45},    {u"phase4:export-tool", 13},
    {u"phase5:array-tool", 23},   {u"phase6:statistic-info", 6}, {u"phase7:mac-frame", 12},
    {u"phase8:soft-version", 17}, {u"phase9:mac-info", 14},     {u"phase10:layer-param", 36},
    {u"phase11:edit-right-menu", 60}, {u"phase12:mac-right-menu", 2}, {u"phase13:param-dialog", 103},
    {u"phase15:error-hint", 14},  {u"phase16:import-text", 12}, {u"phase17:work-preview", 10},
    {u"phase18:light-barrier", 23}, {u"phase19:sort-manually", 12}, {u"phase20:scale-slot", 7},
    {u"phase21:delete-repeat", 4}, {u"phase22:genetic-nest", 7}, {u"phase23:verify-account", 5},
    {u"phase24:plt-im-rs-calc", 6}, {u"phase25:link-near", 3},  {u"phase26:show-grid", 3},
};

// Reads one file of the language folder and decodes each line with DecodeHexName, so markers and
// entries compare as UTF-16 text. A failed read is recorded as a test failure, but the list is
// still returned, so later checks fail on its size rather than stopping here.
std::vector<std::u16string> DecodedLines(const std::string& file)
{
    std::vector<std::string> lines;
    EXPECT_TRUE(plat::ReadTextLines(LanguageFolder() + file, lines)) << file;
    std::vector<std::u16string> decoded;
    for (const std::string& l : lines)
        decoded.push_back(DecodeHexName(l));
    return decoded;
}

bool IsMarker(const std::u16string& s)
{
    // rfind from position 0 only tests whether the text starts with "phase", so any entry whose
    // text began that way would also count as a marker.
    return s.rfind(u"phase", 0) == 0;
}

// Loading a language fills the list of language names.
class ShippedLanguage : public plat::GlobalStateTest {};

} // namespace

TEST_F(ShippedLanguage, NewInstallationStartsInEnglish)
{
    std::string pointer;
    ASSERT_TRUE(plat::ReadWholeFile(LanguageFolder() + "Language", pointer));
    EXPECT_EQ(pointer, kEnglishFile); // one line, no line end
    Table table;
    // The value LoadLanguageFiles returns must exceed 500, and the load must fill g_languageNames
    // with both languages, English first and current.
    EXPECT_GT(CReadParamFile().LoadLanguageFiles(table), 500);
    ASSERT_EQ(g_languageNames.m_count, 2);
    EXPECT_EQ(g_languageNames.m_names[0], u"English");
    EXPECT_EQ(g_languageNames.m_names[1], u"中文-简体");
    EXPECT_EQ(g_languageNames.Current(), u"English");
    // LanguageText finds an entry by its section marker and its position after that marker; these
    // three check entries inside sections of the English file.
    EXPECT_EQ(LanguageText(table, u"phase8:soft-version", 9), u"Highest");
    EXPECT_EQ(LanguageText(table, u"phase9:mac-info", 9), u"Ordinary");
    EXPECT_EQ(LanguageText(table, u"phase11:edit-right-menu", 45), u"Top Left");
}

TEST_F(ShippedLanguage, BothFilesHoldEverySectionAtTheSamePlace)
{
    const std::vector<std::u16string> english = DecodedLines(kEnglishFile);
    const std::vector<std::u16string> chinese = DecodedLines(kChineseFile);
    // Equal line counts, together with the per-line marker checks below, keep every marker at the
    // same index in both files, so a position read in one language names the same entry in the
    // other.
    ASSERT_EQ(english.size(), chinese.size());
    // Every line must fit the fixed-size table a language is loaded into.
    ASSERT_LE(english.size(), static_cast<std::size_t>(kLanguageTableSize));
    std::map<std::u16string, int> found;
    for (std::size_t i = 0; i < english.size(); ++i) {
        EXPECT_FALSE(english[i].empty()) << "line " << i;
        EXPECT_FALSE(chinese[i].empty()) << "line " << i;
        EXPECT_EQ(IsMarker(english[i]), IsMarker(chinese[i])) << "line " << i;
        if (IsMarker(english[i])) {
            EXPECT_EQ(english[i], chinese[i]) << "line " << i;
            // emplace returns false for a key already present, so a marker that appears twice
            // fails here; found maps each marker to its line index.
            EXPECT_TRUE(found.emplace(english[i], static_cast<int>(i)).second) << "marker twice";
        }
    }
    for (const auto& [marker, highest] : kSections) {
        const auto it = found.find(marker);
        ASSERT_NE(it, found.end()) << std::string(marker.begin(), marker.end());
        // The section reaches at least to its highest entry before the next marker.
        for (int k = 0; k <= highest; ++k) {
            // Entry k of a section sits k + 1 lines after its marker. For example,
            // phase20:scale-slot with highest 7 needs the lines from marker + 1 to marker + 8 to
            // exist and to hold no marker.
            const std::size_t at = static_cast<std::size_t>(it->second + 1 + k);
            ASSERT_LT(at, english.size());
            EXPECT_FALSE(IsMarker(english[at])) << std::string(marker.begin(), marker.end()) << " entry " << k;
        }
    }
    // Once every listed marker is found, equal sizes mean the files hold no marker outside
    // kSections.
    EXPECT_EQ(found.size(), kSections.size());
}

TEST_F(ShippedLanguage, MessagesTheEngineShowsAreWritten)
{
    for (const std::string& file : {kEnglishFile, kChineseFile}) {
        // Lines are copied straight into a fresh table without LoadLanguageFiles, so each language
        // is checked on its own.
        const std::vector<std::u16string> lines = DecodedLines(file);
        Table table;
        for (std::size_t i = 0; i < lines.size(); ++i)
            table[i] = lines[i];
        for (int k : {0, 2, 3, 4, 5, 6, 7, 9, 10, 11, 12, 14})
            EXPECT_NE(LanguageText(table, u"phase15:error-hint", k), u"--..") << file << " entry " << k;
        EXPECT_NE(LanguageText(table, u"phase13:param-dialog", 67), u"--..");
        EXPECT_NE(LanguageText(table, u"phase10:layer-param", 35), u"--..");
    }
}
