/*
 * Exercises LoadLanguageFiles on a scratch Language folder that holds string files, one
 * HexUtf16Text line per string, plus an optional pointer file named Language that names the file
 * to load. The loader returns the number of strings it stored and fills g_languageNames with the
 * names of the listed .txt files in name order, followed by the current language's name. When the
 * pointer file is absent or unusable, the simplified-Chinese file is loaded instead.
 * FindLanguageSection and LanguageText then find a marker string and read the entries counted
 * after it.
 */
#include "settings/HexUtf16Text.h"
#include "settings/LanguageTable.h"
#include "settings/ReadParamFile.h"

#include "SavedGlobals.h"
#include "ScratchProgramFolder.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <vector>

namespace {

// A language file: every string as HexUtf16Text, lines ending in CR LF.
std::string LanguageFileOf(const std::vector<std::u16string>& strings, const char* end = "\r\n")
{
    std::string data;
    for (const std::u16string& s : strings)
        data += HexUtf16Text(s) + end;
    return data;
}

using Table = std::array<std::u16string, kLanguageTableSize>;

// Loading a language fills the list of language names.
class LanguageTable : public plat::GlobalStateTest {};

} // namespace

// Three strings are loaded, so table[3] keeps its empty default. ENG sorts before the Chinese
// name, and the current name sits at index m_count, here 2.
TEST_F(LanguageTable, PointerFileNamesTheFileLoadedAndTheCurrentName)
{
    ScratchProgramFolder scratch;
    scratch.Write("Language/0045004e0047.txt", LanguageFileOf({u"Brenvik", u"phase15:error-hint", u"None selected"}));
    scratch.Write("Language/4e2d6587002d7b804f53.txt", LanguageFileOf({u"中文"}));
    scratch.Write("Language/Language", "0045004e0047.txt");
    Table table;
    EXPECT_EQ(CReadParamFile().LoadLanguageFiles(table), 3);
    EXPECT_EQ(table[0], u"Brenvik");
    EXPECT_EQ(table[2], u"None selected");
    EXPECT_EQ(table[3], u"");
    ASSERT_EQ(g_languageNames.m_count, 2);
    EXPECT_EQ(g_languageNames.m_names[0], u"ENG");
    EXPECT_EQ(g_languageNames.m_names[1], u"中文-简体");
    // The current name stands behind the counted ones.
    EXPECT_EQ(g_languageNames.Current(), u"ENG");
    EXPECT_EQ(g_languageNames.m_names[2], u"ENG");
}

// The English file is present and sorts first, yet without a pointer file only the
// simplified-Chinese file is loaded, giving one string.
TEST_F(LanguageTable, WithoutPointerFileSimplifiedChineseIsLoaded)
{
    ScratchProgramFolder scratch;
    scratch.Write("Language/4e2d6587002d7b804f53.txt", LanguageFileOf({u"简体"}));
    scratch.Write("Language/0045004e0047.txt", LanguageFileOf({u"English"}));
    Table table;
    EXPECT_EQ(CReadParamFile().LoadLanguageFiles(table), 1);
    EXPECT_EQ(table[0], u"简体");
    EXPECT_EQ(g_languageNames.Current(), u"中文-简体");
}

// The pointer's target ../secret.txt is refused, so the fallback file is loaded instead.
TEST_F(LanguageTable, PointerFileCannotLeadOutOfTheLanguageFolder)
{
    ScratchProgramFolder scratch;
    scratch.Write("secret.txt", LanguageFileOf({u"secret"}));
    scratch.Write("Language/Language", "../secret.txt");
    scratch.Write("Language/4e2d6587002d7b804f53.txt", LanguageFileOf({u"简体"}));
    Table table;
    EXPECT_EQ(CReadParamFile().LoadLanguageFiles(table), 1);
    EXPECT_EQ(table[0], u"简体");
}

// Only 0041, 0042 and 0043.txt are listed. b.TXT has an upper-case extension, the .bak file and
// the pointer file do not end in .txt, and 0045.txt is a directory.
TEST_F(LanguageTable, ListsOnlyLowerCaseTxtFilesInNameOrder)
{
    ScratchProgramFolder scratch;
    // Created out of order: the list must not depend on the file system.
    for (const char* name : {"0043.txt", "0041.txt", "0042.txt", "b.TXT", "0044.txt.bak", "Language"})
        scratch.Write(std::string("Language/") + name, "");
    std::filesystem::create_directories(scratch.Language() + "0045.txt");
    Table table;
    CReadParamFile().LoadLanguageFiles(table);
    ASSERT_EQ(g_languageNames.m_count, 3);
    EXPECT_EQ(g_languageNames.m_names[0], u"A");
    EXPECT_EQ(g_languageNames.m_names[1], u"B");
    EXPECT_EQ(g_languageNames.m_names[2], u"C");
    // With no pointer file the current name is the simplified-Chinese one, even though that file
    // is absent.
    EXPECT_EQ(g_languageNames.m_names[3], u"中文-简体");
}

TEST_F(LanguageTable, MoreThan99FilesLeaveTheLastPlaceForTheCurrentName)
{
    ScratchProgramFolder scratch;
    // The files are named 0x100 + 0 through 0x100 + 119. In name order the 99th, at index 98, is
    // 0x100 + 98 = U+0162. The pointer names 0045.txt, which does not exist, yet its name E still
    // becomes the current one.
    for (int i = 0; i < 120; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "Language/%04x.txt", 0x100 + i);
        scratch.Write(name, "");
    }
    scratch.Write("Language/Language", "0045.txt");
    Table table;
    CReadParamFile().LoadLanguageFiles(table);
    EXPECT_EQ(g_languageNames.m_count, kLanguageNameSlots - 1);
    EXPECT_EQ(g_languageNames.m_names[98], u"\u0162");
    EXPECT_EQ(g_languageNames.Current(), u"E");
}

TEST_F(LanguageTable, LinesDecodeWithoutLineEndsOnLfAndCrLfFiles)
{
    ScratchProgramFolder scratch;
    // The first line ends in CR CR LF and the second in a bare LF; both CRs are dropped before
    // decoding.
    scratch.Write("Language/0041.txt", "0041\r\r\n00420043\n0044\r\n");
    scratch.Write("Language/Language", "0041.txt");
    Table table;
    EXPECT_EQ(CReadParamFile().LoadLanguageFiles(table), 3);
    // A CR decoded as a digit would add the unit U+FFD6.
    EXPECT_EQ(table[0], u"A");
    EXPECT_EQ(table[1], u"BC");
    EXPECT_EQ(table[2], u"D");
}

TEST_F(LanguageTable, ByteOrderMarkIsNotDecodedIntoTheFirstString)
{
    ScratchProgramFolder scratch;
    // The UTF-8 byte order mark is skipped in the language file and in the pointer file alike.
    scratch.Write("Language/0041.txt", "\xEF\xBB\xBF" "0041\r\n0042\r\n");
    scratch.Write("Language/Language", "\xEF\xBB\xBF" "0041.txt\r\n");
    Table table;
    EXPECT_EQ(CReadParamFile().LoadLanguageFiles(table), 2);
    EXPECT_EQ(table[0], u"A");
    EXPECT_EQ(table[1], u"B");
}

TEST_F(LanguageTable, MissingLanguageFileLoadsNothingAndLeavesTheTable)
{
    ScratchProgramFolder scratch;
    // 0058.txt does not exist, so nothing loads, table[0] keeps its value and no names are listed,
    // but the current name still comes from the pointer.
    scratch.Write("Language/Language", "0058.txt");
    Table table;
    table[0] = u"kept";
    EXPECT_EQ(CReadParamFile().LoadLanguageFiles(table), 0);
    EXPECT_EQ(table[0], u"kept");
    EXPECT_EQ(g_languageNames.m_count, 0);
    EXPECT_EQ(g_languageNames.Current(), u"X");
}

TEST_F(LanguageTable, FileLongerThanTheTableFillsItOnly)
{
    ScratchProgramFolder scratch;
    // With five strings and three slots, loading stops when the array is full and returns its
    // size.
    scratch.Write("Language/0041.txt", LanguageFileOf({u"a", u"b", u"c", u"d", u"e"}));
    scratch.Write("Language/Language", "0041.txt");
    std::array<std::u16string, 3> small;
    EXPECT_EQ(CReadParamFile().LoadLanguageFiles(small), 3);
    EXPECT_EQ(small[2], u"c");
}

TEST(LanguageSection, EntriesCountFromTheStringAfterTheMarker)
{
    Table table;
    // Filler strings s0 to s9 keep any entry from equalling a marker by chance.
    for (int i = 0; i < kLanguageTableSize; ++i)
        table[static_cast<std::size_t>(i)] = u"s" + std::u16string(1, static_cast<char16_t>(u'0' + i % 10));
    table[300] = u"phase15:error-hint";
    table[306] = u"sixth";
    table[312] = u"twelfth";
    // Entry n is read n + 1 places past the marker: 300 + 5 + 1 = 306 and 300 + 11 + 1 = 312.
    EXPECT_EQ(FindLanguageSection(table, u"phase15:error-hint"), 300);
    EXPECT_EQ(LanguageText(table, u"phase15:error-hint", 5), u"sixth");
    EXPECT_EQ(LanguageText(table, u"phase15:error-hint", 11), u"twelfth");
    // Comparison is of the whole string, case included.
    EXPECT_EQ(FindLanguageSection(table, u"Phase15:error-hint"), -1);
    EXPECT_EQ(FindLanguageSection(table, u"phase15"), -1);
}

TEST(LanguageSection, MissingMarkerCountsFromTheStartAndOutOfRangeIsEmpty)
{
    // Without the marker the count starts at index 0, so n = 5 reads table[5]. An n equal to the
    // size, or below zero, falls outside the table and gives an empty string.
    Table table;
    table[0] = u"first";
    table[5] = u"sixth";
    EXPECT_EQ(LanguageText(table, u"phase8:soft-version", 0), u"first");
    EXPECT_EQ(LanguageText(table, u"phase8:soft-version", 5), u"sixth");
    EXPECT_EQ(LanguageText(table, u"phase8:soft-version", kLanguageTableSize), u"");
    EXPECT_EQ(LanguageText(table, u"phase8:soft-version", -1), u"");
    // A marker in the last slot leaves nothing after it: n = 0 would read index
    // kLanguageTableSize, so the result is empty.
    table[kLanguageTableSize - 1] = u"phase26:show-grid";
    EXPECT_EQ(LanguageText(table, u"phase26:show-grid", 0), u"");
}
