// Every dialog of the program as the walks of the whole program open it,
// each under a name, with the drawing context of the run: `open` is given
// each one to run modally (through the dialog base's modal answer).
#pragma once
#include "E2eCanvas.h"
#include "app/AboutDlg.h"
#include "settings/MachineTech.h"
#include "settings/SoftwareSettings.h"
#include "ui/EnableLinkNearDlg.h"
#include "ui/ImportBmpDlg.h"
#include "ui/ImportDimensionsDlg.h"
#include "ui/ImportResolutionDlg.h"
#include "ui/MachineManage.h"
#include "ui/ParamDashedSet.h"
#include "ui/ParamDeleteRepeat.h"
#include "ui/ParamDlg.h"
#include "ui/ParamFontType.h"
#include "ui/ParamPageMachineResolution.h"
#include "ui/ParamPasswordInput.h"
#include "ui/ParamRunFrame.h"
#include "ui/ParamScaleSlot.h"
#include "ui/ParamSetCurve.h"
#include "ui/ParamSetLanguage.h"
#include "ui/ParamTechnology.h"
#include "ui/PathOptDlg.h"
#include "ui/PathPreviewDlg.h"
#include "ui/PltImportRsCalcDlg.h"
#include "ui/RbtnNoneExtendDlg.h"
#include "ui/RbtnNoneUniteDlg.h"
#include "ui/SetMachineCoor.h"
#include "ui/ShowGridDlg.h"
#include "ui/TechParamSetDlg.h"
#include "ui/TransLoadNameDlg.h"
#include "ui/TransLoadProcessDlg.h"
#include "ui/WorkAutoArray.h"
#include "ui/WorkDownloadSet.h"
#include "ui/WorkSetParamCarve.h"
#include "ui/WorkSetParamCut.h"
#include "ui/WorkSetParameter.h"
#include "ui/MyTabCtrl.h"

#include <functional>
#include <string>
#include <vector>

namespace plat {

// A walk's faults, counted, one a line.
inline std::string FaultText(const std::vector<std::string>& faults)
{
    // The count heads the text so that a failure shows how many faults the walk met before listing
    // them; an empty list gives only the "0 faults:" line.
    std::string all = std::to_string(faults.size()) + " faults:\n";
    for (const std::string& fault : faults)
        all += fault + "\n";
    return all;
}

// Every page of the work panel, the optional ones opened for the walk and
// closed again, each brought forward and given to `visit` under its name.
inline void ForEveryPage(CMainFrame* frame, const std::function<void(const QString&, QWidget*)>& visit)
{
    // The same three commands run before and after the walk: the first run opens the optional
    // pages, the second closes them again, so the panel ends as it began.
    constexpr UINT kOptionalPages[] = {32886u, 32870u, 32889u};
    for (UINT page : kOptionalPages)
        frame->Router().Execute(page);
    // Every tab control below the frame is walked, not only the work panel's, so pages of any
    // docked panel are visited too.
    for (CMyTabCtrl* tabs : frame->findChildren<CMyTabCtrl*>()) {
        for (int i = 0; i < tabs->count(); ++i) {
            // The tab is made current and events are processed before the visit, so the page is
            // shown and laid out when `visit` sees it.
            tabs->setCurrentIndex(i);
            QCoreApplication::processEvents();
            // The name comes from the page's object name; a page without one is reported as "page
            // " alone.
            visit(QStringLiteral("page %1").arg(tabs->currentWidget()->objectName()), tabs->currentWidget());
        }
    }
    for (UINT page : kOptionalPages)
        frame->Router().Execute(page);
    QCoreApplication::processEvents();
}

// Each dialog is built as a temporary and handed to `open` by reference; it lives only until that
// call returns, so `open` must run it to its end and keep no reference to it. The fixed order
// makes a walk's faults come in the same order each run.
inline void ForEveryDialog(const E2eProgram& program, DOCCONTEXT& ctx, CMainFrame* frame,
                           const std::function<void(const QString&, CDialogBase&)>& open)
{
    // The context must carry its settings: this reference is taken without a null check.
    SoftwareSettings& settings = *ctx.m_pSettings;
    auto modal = [&](const char* name, CDialogBase&& dialog) { open(QString::fromLatin1(name), dialog); };
    modal("about", CAboutDlg(frame));
    modal("machine manager", CMachineManage(&ctx, frame));
    modal("machine parameters", CParamDlg(&ctx, 0, frame));
    modal("password 0", CParamPasswordInput(0, frame));
    modal("password 1", CParamPasswordInput(1, frame));
    modal("password 2", CParamPasswordInput(2, frame));
    modal("machine resolution", CParamPageMachineResolution(0.001, frame));
    {
        // The technology dialog needs a technology set on it before it opens, and that technology
        // must outlive it, so both live in this block and the dialog goes to `open` directly.
        CMachineTech tech(u"Table");
        CParamTechnology technology(frame);
        technology.SetTechnology(&tech);
        open(QStringLiteral("technology"), technology);
    }
    // Kinds 0 to 2 give "technology entry 0" to "technology entry 2", each opened with the same
    // three values.
    for (std::uint8_t kind = 0; kind < 3; ++kind)
        modal(("technology entry " + std::to_string(kind)).c_str(), CTechParamSetDlg(kind, 1.0, 2.0, 3.0, frame));
    modal("path options", CPathOptDlg(frame));
    modal("text font", CParamFontType(u"TrueType", u"DejaVu Sans", u"Brenvik", 10.0, 1.0, frame));
    modal("language", CParamSetLanguage(frame));
    modal("curve settings", CParamSetCurve(
                                &ctx, [] {}, frame));
    modal("run frame", CParamRunFrame(frame));
    modal("contour offset", CParamScaleSlot(frame));
    modal("delete overlapping", CParamDeleteRepeat(frame));
    modal("dashed lines", CParamDashedSet(1.0, 1.0, frame));
    modal("micro-joints", CEnableLinkNearDlg(frame));
    // Opened with the other resolution and the grey scan, so that their
    // fields are in use.
    modal("resolution", CImportResolutionDlg(600, frame));
    modal("bitmap import", CImportBmpDlg(1, 0, 45, 0.5, frame));
    modal("drawing unit", CImportDimensionsDlg(0, frame));
    modal("layer parameters", CWorkSetParameter(settings.m_pLayers, 0, &ctx, frame));
    // The cutting and scanning dialogs take the layer by reference, so they open only when a layer
    // list exists; the layer parameters dialog above takes the pointer even when it is null.
    if (WorkParams* layer = settings.m_pLayers) {
        modal("layer cutting", CWorkSetParamCut(*layer, frame));
        modal("layer scanning", CWorkSetParamCarve(*layer, frame));
    }
    modal("download", CWorkDownloadSet(ctx, frame));
    modal("job name", CTransLoadNameDlg(frame));
    modal("auto-fill", CWorkAutoArray(CWorkAutoArray::kModeReal, 900.0, 600.0, 1.0, 1.0, 20.0, 80.0, nullptr, frame));
    modal("path preview", CPathPreviewDlg(ctx, frame));
    modal("resolution calculator", CPltImportRsCalcDlg(frame));
    modal("lead lines", CRbtnNoneExtendDlg(&ctx, frame));
    modal("unite", CRbtnNoneUniteDlg(frame));
    modal("work area", CSetMachineCoor(1, 0, 900.0, 600.0, frame));
    modal("grid", CShowGridDlg(frame));
    // The transfer dialog is given a path in the run's own work folder, so its save writes nowhere
    // outside the test's root.
    modal("transfer",
          CTransLoadProcessDlg(ctx, CTransLoadProcessDlg::MODE_SAVE,
                               QString::fromStdString(program.m_program.Root() + "work/job.out").toStdU16String(), 0,
                               frame));
}

} // namespace plat
