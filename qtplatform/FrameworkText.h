// The few texts that the application framework itself shows (message box
// buttons, a file that cannot be opened, a lock that cannot be taken, unsaved
// changes). They are not in the language files: each is kept here in English
// and Chinese, and shown in the language in force. Qt's own texts (the file
// dialogs, standard buttons) come from Qt's translations of that language.
#pragma once
#include "importexport/FileReadTrans.h"

#include <QString>

enum class FrameworkText {
    Ok,
    Cancel,
    Yes,
    No,
    CannotOpenFile, // %1: the file
    CannotLock,     // %1: the lock file
    SaveChanges,    // %1: the document's title
    EnterNumber,    // an edit that must hold a number holds none
    FileNotFound,   // %1: the file
    NotAFile,       // %1: the path
    UnknownType,    // %1: the file
    FileEmpty,      // %1: the file
    FileDamaged,    // %1: the file
};

// True when the pointer file Language/Language of the program folder cannot
// be read or names one of the two Chinese language files.
bool IsChineseLanguageCurrent();

// True when the language in force (the one loaded at start) is one of the
// two Chinese languages; before any is loaded, IsChineseLanguageCurrent. A
// language chosen for the next start does not change it, so that a question
// from the language table and its buttons never differ.
bool IsChineseLanguageInForce();

QString FrameworkString(FrameworkText text);

// Qt's own translations for the language in force (the Chinese ones from
// Qt's translations folder; English is Qt's own), replacing those installed
// before. False when none is installed: an English language, or a
// translation that is not there.
bool InstallFrameworkTranslations();
void RemoveFrameworkTranslations();

// The title of a window a menu item or button opens: its text without the
// mnemonic marks and the trailing dots ("&Open..." gives "Open").
QString TitleOfCommand(const QString& text);

// The message of an open or import that failed, naming the file and the
// reason; empty for a cancelled question (and for no failure).
QString OpenFailureText(const QString& file, ImportFailure why);
