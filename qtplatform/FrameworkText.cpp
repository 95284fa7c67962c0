/*
 * Decides whether a Chinese language is in force, loads the matching framework translation for it,
 * and picks Chinese or English for a fixed set of program messages. ChineseInForce matches the
 * hex-coded name of the current language against two known file names. When no language is
 * current, it falls back to the first line of the language file in the program folder.
 * InstallFrameworkTranslations always removes the earlier translator first and keeps the new one
 * in a function-local static until RemoveFrameworkTranslations drops it. OpenFailureText turns an
 * import failure into one of the messages.
 */
#include "FrameworkText.h"

#include "platform/Folders.h"
#include "platform/TextFile.h"
#include "settings/HexUtf16Text.h"
#include "settings/LanguageTable.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace {

// Hex-coded file names of the Simplified and Traditional Chinese files, and
// the locales of Qt's translations for them.
constexpr const char* kChineseFiles[] = {"4e2d6587002d7b804f53.txt", "4e2d6587002d7e419ad4.txt"};
constexpr const char* kChineseLocales[] = {"zh_CN", "zh_TW"};

// Index of the Chinese language in force in kChineseFiles; -1 for another.
int ChineseInForce()
{
    const std::u16string& inForce = g_languageNames.Current();
    // With no current name the language file decides, and a Chinese language found there always
    // counts as index 0.
    if (inForce.empty())
        return IsChineseLanguageCurrent() ? 0 : -1;
    // Matched by file name, so the current name is hex-coded as kChineseFiles are.
    const std::string file = HexUtf16Text(inForce) + ".txt";
    for (std::size_t i = 0; i < std::size(kChineseFiles); ++i) {
        if (file == kChineseFiles[i])
            return static_cast<int>(i);
    }
    return -1;
}

std::unique_ptr<QTranslator>& InstalledTranslator()
{
    // One static owner shared by install and remove. QCoreApplication only holds a pointer, so the
    // translator must outlive its installation.
    static std::unique_ptr<QTranslator> translator;
    return translator;
}

struct TextPair {
    const char16_t* english;
    const char16_t* chinese;
};

// FrameworkString indexes this by the FrameworkText value, so row k must hold text k.
constexpr std::array<TextPair, 13> kTexts = {{
    {u"OK", u"确定"},
    {u"Cancel", u"取消"},
    {u"Yes", u"是"},
    {u"No", u"否"},
    {u"Cannot open the file %1.", u"无法打开文件 %1。"},
    {u"Brenvik cannot start: the lock file %1 cannot be created.", u"Brenvik 无法启动：无法创建锁文件 %1。"},
    {u"Save changes to %1?", u"是否保存对 %1 的更改？"},
    {u"Please enter a number.", u"请输入一个数字。"},
    {u"Cannot open the file %1: it does not exist.", u"无法打开文件 %1：文件不存在。"},
    {u"Cannot open %1: it is not a file.", u"无法打开 %1：它不是文件。"},
    {u"Cannot open the file %1: Brenvik does not read files of this type.", u"无法打开文件 %1：不支持此文件类型。"},
    {u"Cannot open the file %1: it is empty.", u"无法打开文件 %1：文件为空。"},
    {u"Cannot open the file %1: it is damaged or holds no drawing.", u"无法打开文件 %1：文件已损坏或不含图形。"},
}};

} // namespace

bool IsChineseLanguageInForce()
{
    return ChineseInForce() >= 0;
}

bool InstallFrameworkTranslations()
{
    // Removed first, so a language switch never leaves two translators installed and a non-Chinese
    // language ends with none.
    RemoveFrameworkTranslations();
    const int chinese = ChineseInForce();
    if (chinese < 0 || QCoreApplication::instance() == nullptr)
        return false;
    auto translator = std::make_unique<QTranslator>();
    const QString name = QStringLiteral("qtbase_") + QLatin1String(kChineseLocales[chinese]);
    // On a failed load or install the new translator is destroyed on return, and the old one is
    // already gone.
    if (!translator->load(name, QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
        !QCoreApplication::installTranslator(translator.get()))
        return false;
    InstalledTranslator() = std::move(translator);
    return true;
}

void RemoveFrameworkTranslations()
{
    std::unique_ptr<QTranslator>& translator = InstalledTranslator();
    if (translator != nullptr && QCoreApplication::instance() != nullptr)
        QCoreApplication::removeTranslator(translator.get());
    translator.reset();
}

QString TitleOfCommand(const QString& text)
{
    QString title;
    // For example, "Save &As..." gives "Save As", "A&&B" gives "A&B", and a lone trailing '&' is
    // dropped.
    for (qsizetype i = 0; i < text.size(); ++i) {
        // "&&" stands for one ampersand; a single one marks the mnemonic.
        if (text[i] == QLatin1Char('&') && ++i >= text.size())
            break;
        title += text[i];
    }
    // Trailing dots and ellipsis characters are stripped in any mix, then surrounding spaces.
    while (title.endsWith(QLatin1Char('.')) || title.endsWith(QChar(0x2026)))
        title.chop(1);
    return title.trimmed();
}

bool IsChineseLanguageCurrent()
{
    std::vector<std::string> lines;
    // An unreadable language file counts as Chinese, while an empty one does not.
    if (!plat::ReadTextLines(plat::ProgramFolder() + "Language/Language", lines))
        return true;
    const std::string first = lines.empty() ? std::string() : lines.front();
    for (const char* name : kChineseFiles) {
        if (first.find(name) != std::string::npos)
            return true;
    }
    return false;
}

QString FrameworkString(FrameworkText text)
{
    const TextPair& pair = kTexts[static_cast<std::size_t>(text)];
    // The language is checked on each call, so texts follow a language change without rebuilding
    // anything.
    return QString::fromUtf16(IsChineseLanguageInForce() ? pair.chinese : pair.english);
}

QString OpenFailureText(const QString& file, ImportFailure why)
{
    switch (why) {
    case ImportFailure::None:
    case ImportFailure::Cancelled:
    case ImportFailure::OutOfReach: // the import has said why
        return QString();
    case ImportFailure::NotFound:
        return FrameworkString(FrameworkText::FileNotFound).arg(file);
    case ImportFailure::NotRegularFile:
        return FrameworkString(FrameworkText::NotAFile).arg(file);
    case ImportFailure::UnknownType:
        return FrameworkString(FrameworkText::UnknownType).arg(file);
    case ImportFailure::Empty:
        return FrameworkString(FrameworkText::FileEmpty).arg(file);
    case ImportFailure::Damaged:
        break;
    }
    // Damaged, and any value no case lists, gets the damaged-file message.
    return FrameworkString(FrameworkText::FileDamaged).arg(file);
}
