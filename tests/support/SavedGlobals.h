// The process-wide state that tests change, kept when a test starts and put
// back when it ends, so that a test binary passes whole and in any order:
// the settings (with the machine list, the current machine and the layers),
// the language names and the registered language table, and the prompt,
// import dialogs and progress control registered. The message poster has no
// getter: it goes back to none, as every test binary starts.
#pragma once
#include "platform/ImportOptions.h"
#include "platform/Messages.h"
#include "platform/Progress.h"
#include "platform/Prompt.h"
#include "settings/LanguageTable.h"
#include "settings/SoftwareSettings.h"

#include <gtest/gtest.h>

#include <span>
#include <string>

namespace plat {

class SavedGlobals {
public:
    SavedGlobals()
        : m_settings(g_settings), m_languageNames(g_languageNames), m_table(RegisteredLanguageTable()),
          m_prompt(&GetPrompt()), m_importOptions(&GetImportOptions()), m_progress(GetProgressSink())
    {
    }
    // g_settings points again at the lists it held when the test started;
    // lists the test made are its own to free.
    ~SavedGlobals()
    {
        g_settings = m_settings;
        g_languageNames = m_languageNames;
        SetLanguageTable(m_table);
        SetMessagePoster(nullptr);
        SetProgressSink(m_progress);
        // Null registers the headless default, which is what a test that
        // started without a registration had.
        SetPrompt(nullptr);
        if (&GetPrompt() != m_prompt)
            SetPrompt(m_prompt);
        SetImportOptions(nullptr);
        if (&GetImportOptions() != m_importOptions)
            SetImportOptions(m_importOptions);
    }
    SavedGlobals(const SavedGlobals&) = delete;
    SavedGlobals& operator=(const SavedGlobals&) = delete;

private:
    SoftwareSettings m_settings;
    LanguageNameList m_languageNames;
    std::span<const std::u16string> m_table;
    Prompt* m_prompt;
    ImportOptions* m_importOptions;
    ProgressSink* m_progress;
};

// The fixture of tests that change the process-wide state: its members and a
// derived fixture's are gone before the state is put back. Parameterised
// fixtures add ::testing::WithParamInterface.
class GlobalStateTest : public ::testing::Test {
private:
    SavedGlobals m_savedGlobals;
};

} // namespace plat
