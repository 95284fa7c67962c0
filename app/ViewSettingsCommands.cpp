/*
 * Binds three settings commands to the view: grid, curve parameters and language, each through a
 * modal dialog. The grid dialog edits the shared software settings, saves them to the parameter
 * file and repaints the view. The curve dialog gets a callback that refreshes the layer list. A
 * language change asks about a restart, writes the pointer file naming the new language and
 * restarts only when the user agrees and the file was written.
 */
#include "ViewSettingsCommands.h"

#include "OrvelApp.h"
#include "OrvelView.h"
#include "ui/WorkPanelPages.h"
#include "model/DocContext.h"
#include "platform/Prompt.h"
#include "settings/LanguageTable.h"
#include "settings/ReadParamFile.h"
#include "settings/SoftwareSettings.h"
#include "ui/ParamSetCurve.h"
#include "ui/ParamSetLanguage.h"
#include "ui/ShowGridDlg.h"

namespace {

constexpr plat::UINT kGridCommand = 32914;
constexpr plat::UINT kCurveCommand = 32865;
constexpr plat::UINT kLanguageCommand = 32864;
// Entry of the error-hint table that holds the restart question.
constexpr int kRestartQuestion = 9;

void OnShowGrid(COrvelView& view)
{
    SoftwareSettings& s = SettingsOf(view.Context());
    CShowGridDlg dlg(&view);
    dlg.m_bShowGrid = s.show_net;
    dlg.m_dLength = s.net_interval;
    if (dlg.DoModal() != plat::IDOK)
        return;
    s.show_net = dlg.m_bShowGrid != 0 ? 1 : 0;
    s.net_interval = dlg.m_dLength;
    CReadParamFile().WriteSoftwareParam(s);
    // Repainted so the grid change shows at once.
    view.InvalidateRect(nullptr, true);
}

void OnCurveSettings(COrvelView& view)
{
    CParamSetCurve dlg(
        &view.Context(),
        [&view] {
            // The layer list is refreshed only when the panel pages exist.
            if (WorkPanelPages* pages = view.PanelPages())
                pages->RefreshLayerList();
        },
        &view);
    dlg.DoModal();
}

void OnLanguage(COrvelView& view)
{
    CParamSetLanguage dlg(&view);
    if (dlg.DoModal() != plat::IDOK || !dlg.ChangesLanguage())
        return;
    // Asked before the pointer file names the new language, so that the
    // question and its buttons are both in the language in force.
    const std::u16string question = LanguageText(RegisteredLanguageTable(), u"phase15:error-hint", kRestartQuestion);
    const int answer = plat::MessageBox(question, std::u16string(), plat::MB_OKCANCEL);
    // Written either way: the new language takes effect at the next start.
    if (!dlg.WritePointerFile() || answer != plat::IDOK)
        return;
    if (COrvelApp* app = COrvelApp::Instance())
        app->RestartApplication();
}

} // namespace

void AddViewSettingsCommands(COrvelView& view)
{
    view.On(kGridCommand, [&view] { OnShowGrid(view); });
    view.On(kCurveCommand, [&view] { OnCurveSettings(view); });
    view.On(kLanguageCommand, [&view] { OnLanguage(view); });
}
