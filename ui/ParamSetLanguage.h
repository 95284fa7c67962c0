// The language chooser (dialog 199): lists the installed languages and on
// OK keeps the chosen one. When it is not the language in force, the caller
// offers the restart into it (still in the language in force) and has the
// chosen language's file name written into the pointer file
// Language/Language.
#pragma once
#include "qtplatform/DialogBase.h"

#include <string>

class CXPButton;
class QListWidget;

class CParamSetLanguage : public CDialogBase {
public:
    static constexpr int IDD = 199;
    static constexpr int IDC_LIST = 1188;
    static constexpr int IDC_OK = 1073;

    explicit CParamSetLanguage(QWidget* parent = nullptr);

    int m_nSelect = 2;

    // The language chosen at OK; whether it differs from the one in force.
    const std::u16string& Chosen() const { return m_chosen; }
    bool ChangesLanguage() const;
    // Writes the pointer file whole; false (after saying so) when it cannot.
    bool WritePointerFile() const;

    QListWidget* List() const { return m_list; }
    CXPButton* OkButton() const { return m_ok; }

protected:
    void OnInitDialog() override;

private:
    // Keeps the chosen language and closes with OK; with no language to
    // choose, closes with Cancel.
    void OnChoose();

    QListWidget* m_list;
    CXPButton* m_ok;
    std::u16string m_chosen;
};
