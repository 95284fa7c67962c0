/*
 * Path and bitmap commands of the drawing view, each bound by Register to a toolbar button and a
 * menu item and run on the view's document context. A command usually checks the selection first,
 * where a count is needed showing an error text from the language table, then asks its parameters
 * in a modal dialog. Commands that change objects push one undo step before the change, and
 * afterwards repaint the union of the old and new selection areas, or the whole view when
 * unselected objects may change. Some also refresh the order list when its page is enabled. The
 * processing itself is done by CPathProc, the lead functions and CBmpLoader.
 */
#include "ViewPathCommands.h"

#include "OrvelView.h"
#include "importexport/BmpLoader.h"
#include "model/DocContext.h"
#include "model/DocData.h"
#include "model/DocDataBitmap.h"
#include "model/DocListNode.h"
#include "model/DocState.h"
#include "model/GeoPoint.h"
#include "model/LeadInOut.h"
#include "platform/Prompt.h"
#include "processing/PathProc.h"
#include "settings/LanguageTable.h"
#include "settings/ReadParamFile.h"
#include "settings/ShowProcess.h"
#include "settings/SoftwareSettings.h"
#include "ui/EnableLinkNearDlg.h"
#include "ui/ParamDashedSet.h"
#include "ui/ParamDeleteRepeat.h"
#include "ui/ParamScaleSlot.h"
#include "ui/RbtnNoneExtendDlg.h"
#include "ui/RbtnNoneUniteDlg.h"

#include <QComboBox>

#include <algorithm>
#include <climits>
#include <functional>
#include <numbers>
#include <set>
#include <string>
#include <vector>

namespace {

// Merge polylines: node reduction, then smoothing, with fixed limits.
constexpr double kReduceLength = 2.0;
// Angle limit of node reduction, a right angle in radians, passed to ReduceNodes with
// kReduceLength.
constexpr double kReduceAngle = std::numbers::pi / 2.0;
constexpr std::int32_t kSmoothSteps = 2;
constexpr double kSmoothTolerance = 0.1;
// Solid and gap lengths the dashed-line dialog opens with, in millimetres, since its results are
// multiplied by kWorldPerMm.
constexpr double kFirstDash = 1.0;

CDocState* ToolOf(DOCCONTEXT& ctx)
{
    // A single static CDocState, shared by every call, given to CurrentToolOr as the fallback.
    static CDocState base;
    return &CurrentToolOr(&ctx, base);
}

std::uint32_t CountSelected(DOCCONTEXT& ctx)
{
    return ToolOf(ctx)->CountSelected(&ctx);
}

// Progress over a count of steps.
void StartProgress(CShowProcess& progress, std::uint32_t steps)
{
    // Start takes a signed 32-bit count, so a larger count is clamped; 3,000,000,000 becomes
    // 2,147,483,647.
    progress.Start(static_cast<std::int32_t>(std::min<std::uint32_t>(steps, INT_MAX)));
}

// Shows entry k of the error texts and answers false when fewer than `least`
// objects are selected.
bool EnoughSelected(DOCCONTEXT& ctx, std::uint32_t least, int text)
{
    // A count equal to least passes; MergeAdjacent asks for 2, the others for 1.
    if (CountSelected(ctx) >= least)
        return true;
    plat::MessageBox(LanguageText(RegisteredLanguageTable(), u"phase15:error-hint", text));
    return false;
}

CDocData* FirstObject(DOCCONTEXT& ctx)
{
    return ctx.m_pCurrent != nullptr ? ctx.m_pCurrent->m_pFirst : nullptr;
}

// The selection box brought up to date with the objects after a change.
CGeoBox NewSelectionBox(DOCCONTEXT& ctx)
{
    // The tool recomputes the box, which is then read back from the context.
    ToolOf(ctx)->UpdateSelectionRect(&ctx);
    return ctx.m_rcSelect;
}

void Repaint(DOCCONTEXT& ctx, CGeoBox box)
{
    CDocState::InvalidateSelectionArea(&ctx, box);
}

void RepaintAll(DOCCONTEXT& ctx)
{
    if (ctx.m_pView != nullptr)
        ctx.m_pView->InvalidateRect(nullptr, true);
}

void RefreshOrderList(DOCCONTEXT& ctx)
{
    // Skipped when the order page setting is off or there is no view.
    if (SettingsOf(ctx).m_bOrderPage != 0 && ctx.m_pView != nullptr)
        ctx.m_pView->RefreshOrderList();
}

// a is taken by value, so the caller's box stays as it was; Joined(before, after) covers both
// areas.
CGeoBox Joined(CGeoBox a, const CGeoBox& b)
{
    a.Union(b);
    return a;
}

} // namespace

void ViewPathCommands::Register(COrvelView& view)
{
    COrvelView* v = &view;
    // The same handler serves the button and the menu item.
    const auto both = [v](plat::UINT button, plat::UINT menu, const std::function<void()>& run) {
        v->On(button, run);
        v->On(menu, run);
    };
    both(kMergePolylines, kMergePolylinesMenu, [v] { MergePolylines(v->Context()); });
    both(kMergeAdjacent, kMergeAdjacentMenu, [v] { MergeAdjacent(v->Context(), v); });
    both(kDeleteOverlaps, kDeleteOverlapsMenu, [v] { DeleteOverlaps(v->Context(), v); });
    both(kDashedLines, kDashedLinesMenu, [v] { DashedLines(v->Context(), v); });
    both(kReverse, kReverseMenu, [v] { Reverse(v->Context()); });
    both(kContourOffset, kContourOffsetMenu, [v] { ContourOffset(v->Context(), v); });
    both(kSmooth, kSmoothMenu, [v] { Smooth(v->Context()); });
    both(kInvertBitmaps, kInvertBitmapsMenu, [v] { InvertBitmaps(v->Context()); });
    both(kLeadLines, kLeadLinesMenu, [v] { LeadLines(v->Context(), v); });
    both(kMicroJoints, kMicroJointsMenu, [v] { MicroJoints(v->Context(), v); });
    v->On(kAssistSelector, [v] {
        // The combo is found by the command id as its object name; when it is missing, index 0 is
        // used.
        const QComboBox* combo = v->window()->findChild<QComboBox*>(QString::number(kAssistSelector));
        SetAssistMode(v->Context(), combo != nullptr ? combo->currentIndex() : 0);
        // The keyboard goes back to the drawing.
        v->setFocus();
    });
}

void ViewPathCommands::MergePolylines(DOCCONTEXT& ctx)
{
    if (!EnoughSelected(ctx, 1, kSelectOneText))
        return;
    const CGeoBox before = ctx.m_rcSelect;
    // One undo step covers both node reduction and smoothing.
    CDocState::PushHistory(&ctx);
    CPathProc::ReduceNodes(&ctx, kReduceLength, kReduceAngle);
    CPathProc::SmoothCurves(&ctx, kSmoothSteps, kSmoothTolerance);
    // Node reduction alone may move outlines, so the area is repainted
    // whether or not the smoothing changed anything.
    Repaint(ctx, Joined(before, CDocState::GetSelectionBounds(FirstObject(ctx))));
}

void ViewPathCommands::MergeAdjacent(DOCCONTEXT& ctx, QWidget* parent)
{
    if (!EnoughSelected(ctx, 2, kSelectTwoText))
        return;
    SoftwareSettings& settings = SettingsOf(ctx);
    const CReadParamFile files;
    // Settings are re-read from the file so the dialog opens with the saved values; Cancel returns
    // before anything is written back.
    files.ReadSoftwareParam(settings);
    CRbtnNoneUniteDlg dlg(parent);
    dlg.m_dDistance = settings.comebin_dis;
    dlg.m_bDeleteCrossings = settings.use_comebin != 0 ? 1 : 0;
    if (dlg.DoModal() != plat::IDOK)
        return;
    settings.comebin_dis = dlg.m_dDistance;
    settings.use_comebin = dlg.m_bDeleteCrossings != 0 ? 1 : 0;
    // Saved before the change, so the values persist even though the step follows.
    files.WriteSoftwareParam(settings);
    CDocState::PushHistory(&ctx);
    // Every open curve of the drawing takes part, selected or not.
    CPathProc::UniteCurves(ctx.m_pCurrent->m_pFirst, settings.comebin_dis, settings.use_comebin, &ctx);
    // The box is rebuilt because uniting can replace objects, and the whole view is repainted
    // because unselected curves can change too.
    NewSelectionBox(ctx);
    RepaintAll(ctx);
    RefreshOrderList(ctx);
}

void ViewPathCommands::DeleteOverlaps(DOCCONTEXT& ctx, QWidget* parent)
{
    if (!EnoughSelected(ctx, 1, kSelectOneText))
        return;
    CParamDeleteRepeat dlg(parent);
    if (dlg.DoModal() != plat::IDOK)
        return;
    const CGeoBox before = ctx.m_rcSelect;
    CDocState::PushHistory(&ctx);
    // Tolerance in millimetres is converted to world units; the layer flag is passed as 0 or 1.
    CPathProc::DeleteRepeatedLines(&ctx, dlg.m_dTolerance * kWorldPerMm,
                                   static_cast<std::uint8_t>(dlg.m_bWithinLayer != 0 ? 1 : 0));
    // Uses the box as DeleteRepeatedLines leaves it, without recomputing it.
    Repaint(ctx, Joined(before, ctx.m_rcSelect));
    RefreshOrderList(ctx);
}

void ViewPathCommands::DashedLines(DOCCONTEXT& ctx, QWidget* parent)
{
    if (!EnoughSelected(ctx, 1, kSelectOneText))
        return;
    CParamDashedSet dlg(kFirstDash, kFirstDash, parent);
    if (dlg.DoModal() != plat::IDOK)
        return;
    const CGeoBox before = ctx.m_rcSelect;
    CDocState::PushHistory(&ctx);
    CPathProc::MakeDashedLines(&ctx, dlg.m_dSolid * kWorldPerMm, dlg.m_dGap * kWorldPerMm);
    Repaint(ctx, Joined(before, NewSelectionBox(ctx)));
    RefreshOrderList(ctx);
}

// No selection check: the undo step is pushed at the first selected object, so an empty selection
// takes no step and no repaint.
void ViewPathCommands::Reverse(DOCCONTEXT& ctx)
{
    CDocData* first = FirstObject(ctx);
    CShowProcess progress;
    StartProgress(progress, CountSelected(ctx));
    bool stepped = false;
    for (CDocData* o = first; o != nullptr; o = o->m_pNext) {
        if (o->IsSelected() == 0)
            continue;
        if (!stepped) {
            CDocState::PushHistory(&ctx);
            stepped = true;
        }
        CPathProc::ReverseCurve(o);
        // The lead record is applied again to the reversed curve.
        if (o->m_pLeadInOut != nullptr)
            ApplyLeadInOut(&ctx, o);
        progress.Step();
    }
    if (stepped)
        Repaint(ctx, Joined(ctx.m_rcSelect, GetObjectsBounds(first)));
}

void ViewPathCommands::ContourOffset(DOCCONTEXT& ctx, QWidget* parent)
{
    if (ctx.m_rcSelect.IsEmpty())
        return;
    CParamScaleSlot dlg(parent);
    if (dlg.DoModal() != plat::IDOK)
        return;
    const CGeoBox before = ctx.m_rcSelect;
    // No step when no outline was offset (an inward offset that leaves
    // nothing has said so and changed nothing).
    CDocState::PendingStep step(&ctx);
    // Outward and automatic both offset outward.
    if (!CPathProc::OffsetSelection(&ctx, dlg.m_dDistance * kWorldPerMm, dlg.m_nMode != 0 ? 1 : 0,
                                    static_cast<std::uint8_t>(dlg.m_bDeleteSource != 0 ? 1 : 0))) {
        step.Withdraw();
        return;
    }
    Repaint(ctx, before);
    Repaint(ctx, NewSelectionBox(ctx));
    RefreshOrderList(ctx);
}

void ViewPathCommands::Smooth(DOCCONTEXT& ctx)
{
    if (ctx.m_rcSelect.IsEmpty())
        return;
    const CGeoBox before = ctx.m_rcSelect;
    CDocState::PushHistory(&ctx);
    CPathProc::FitCurves(&ctx);
    Repaint(ctx, before);
    Repaint(ctx, NewSelectionBox(ctx));
}

void ViewPathCommands::InvertBitmaps(DOCCONTEXT& ctx)
{
    if (ctx.m_rcSelect.IsEmpty())
        return;
    // Images are gathered first so the progress knows its count.
    std::vector<const CDocDataBitmap*> images;
    for (const CDocData* o = FirstObject(ctx); o != nullptr; o = o->m_pNext) {
        if (o->IsSelected() != 0 && o->GetType() == MT_BITMAP)
            images.push_back(static_cast<const CDocDataBitmap*>(o));
    }
    if (images.empty())
        return;
    CShowProcess progress;
    StartProgress(progress, static_cast<std::uint32_t>(images.size()));
    // Objects that share a file invert it once: a second inversion would
    // bring the pixels back.
    std::set<std::string> done;
    for (const CDocDataBitmap* image : images) {
        if (done.insert(image->m_strPath).second)
            CBmpLoader::InvertImage(image->m_strPath);
        progress.Step();
    }
    // No undo step: the pixels change in the files on disk.
    Repaint(ctx, ctx.m_rcSelect);
}

void ViewPathCommands::LeadLines(DOCCONTEXT& ctx, QWidget* parent)
{
    if (!EnoughSelected(ctx, 1, kSelectOneText))
        return;
    // The dialog builds the leads, with its own undo step, when it applies.
    CRbtnNoneExtendDlg dlg(&ctx, parent);
    // The command itself pushes no step and does not repaint.
    dlg.DoModal();
}

void ViewPathCommands::MicroJoints(DOCCONTEXT& ctx, QWidget* parent)
{
    CEnableLinkNearDlg dlg(parent);
    // The dialog is preset from the first selected object with an end gap on; otherwise it keeps
    // its own defaults.
    for (const CDocData* o = FirstObject(ctx); o != nullptr; o = o->m_pNext) {
        if (o->IsSelected() != 0 && o->m_pEndGap != nullptr && o->m_pEndGap->m_bOn != 0) {
            dlg.m_bEnable = 1;
            dlg.m_dLength = o->m_pEndGap->m_dGap;
            break;
        }
    }
    const CGeoBox before = ctx.m_rcSelect;
    // The dialog opens even with nothing selected; then no step is pushed.
    if (dlg.DoModal() != plat::IDOK)
        return;
    bool stepped = false;
    for (CDocData* o = FirstObject(ctx); o != nullptr; o = o->m_pNext) {
        if (o->IsSelected() == 0)
            continue;
        if (!stepped) {
            CDocState::PushHistory(&ctx);
            stepped = true;
        }
        SetEndGap(o, dlg.m_dLength, dlg.m_bEnable != 0 ? 1 : 0);
    }
    Repaint(ctx, before);
}

void ViewPathCommands::SetAssistMode(DOCCONTEXT& ctx, int index)
{
    SoftwareSettings& settings = SettingsOf(ctx);
    // Stored as 0 or 1 even when nothing is selected.
    settings.m_assist_mode = index != 0 ? 1 : 0;
    const std::uint32_t selected = CountSelected(ctx);
    if (selected == 0)
        return;
    bool anyLeads = false;
    for (const CDocData* o = FirstObject(ctx); o != nullptr && !anyLeads; o = o->m_pNext)
        anyLeads = o->IsSelected() != 0 && o->m_pLeadInOut != nullptr;
    // Only objects with leads change.
    if (anyLeads)
        CDocState::PushHistory(&ctx);
    CShowProcess progress;
    StartProgress(progress, selected);
    // Starts empty and grows to cover every changed object's bounds and its lead points before and
    // after, so both old and new leads are repainted.
    CGeoBox area;
    area.SetEmpty();
    auto addLeadPoints = [&area](const LEADINOUT& rec) {
        if (rec.m_bLeadIn != 0)
            area.Union(CGeoBox(rec.m_dInX, rec.m_dInX, rec.m_dInY, rec.m_dInY));
        if (rec.m_bLeadOut != 0)
            area.Union(CGeoBox(rec.m_dOutX, rec.m_dOutX, rec.m_dOutY, rec.m_dOutY));
    };
    for (CDocData* o = FirstObject(ctx); o != nullptr; o = o->m_pNext) {
        if (o->IsSelected() == 0 || o->m_pLeadInOut == nullptr)
            continue;
        area.Union(o->GetBoundRect());
        addLeadPoints(*o->m_pLeadInOut);
        // The kind is set before the record is handed on and applied, so the children and the
        // rebuilt leads use it.
        o->m_pLeadInOut->m_nKind = settings.m_assist_mode;
        // Groups and texts hand the record on to their children.
        SetLeadInOut(o, o->m_pLeadInOut);
        ApplyLeadInOut(&ctx, o);
        addLeadPoints(*o->m_pLeadInOut);
        progress.Step();
    }
    Repaint(ctx, area);
}
