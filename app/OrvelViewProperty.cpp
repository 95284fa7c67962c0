// The drawing view's property-bar edits: the selection's position and size
// written into the X, Y, width and height edits (cut to thousandths of a
// millimetre), and an edit's typed value applied when the focus leaves it, as
// a move, a resize (keeping proportions if asked) or a rotation of the
// selection, each one undo step and refused beyond the world's range.
#include "OrvelView.h"

#include "ChildFrame.h"
#include "MainFrame.h"
#include "model/DocContext.h"
#include "model/DocData.h"
#include "model/DocListNode.h"
#include "model/DocState.h"
#include "qtplatform/NumberEdit.h"

#include <QApplication>
#include <QLineEdit>
#include <QMdiArea>

#include <algorithm>
#include <cmath>

namespace {

// Each id names a pair of edits, an upper one and a lower one (X and Y, width and height); the
// angle edit is only ever read and written as its upper edit.
constexpr int kPositionEdit = 32853;
constexpr int kSizeEdit = 32831;
constexpr int kAngleEdit = 32855;
// Differences below this, in world units, count as no change, so re-entering the shown position or
// size takes no undo step.
constexpr double kSameValue = 1e-7;

// Three decimals and the unit, so 12.5 gives "12.500 mm"; printf rounds here, and callers that
// want the cut truncate first.
QString MillimetreText(double v)
{
    return QString::asprintf("%0.3f mm", v);
}

} // namespace

// Besides writing the edit, keeps a copy of position and size texts in m_shownTexts at index 2 for
// size plus 1 for the lower edit (X 0, Y 1, width 2, height 3); PropertyValue and
// FollowSelectionOnTick compare against these copies, and angle text is not kept.
void COrvelView::SetPropertyText(int id, bool lower, const QString& text)
{
    CMainFrame* main = MainFrame();
    QLineEdit* edit = main != nullptr ? main->PropertyEdit(id, lower) : nullptr;
    if (edit != nullptr)
        edit->setText(text);
    if (id == kPositionEdit || id == kSizeEdit)
        m_shownTexts[(id == kSizeEdit ? 2 : 0) + (lower ? 1 : 0)] = text;
}

void COrvelView::ShowSelectionSize(double xmin, double xmax, double ymin, double ymax)
{
    ShowSelectionSize(CGeoBox(xmin, xmax, ymin, ymax));
}

// Exact comparison with the box last shown, so any change of the selection, however small,
// rewrites the edits, and an unchanged one leaves the user's text alone.
void COrvelView::FollowSelection()
{
    const CGeoBox& box = Context().m_rcSelect;
    if (box.m_xmin != m_shownBox.m_xmin || box.m_xmax != m_shownBox.m_xmax || box.m_ymin != m_shownBox.m_ymin ||
        box.m_ymax != m_shownBox.m_ymax)
        ShowSelectionSize(box);
}

// Runs only for the view of the active subwindow with a document, and never while a property edit
// has the focus, so text being typed is not overwritten.
void COrvelView::FollowSelectionOnTick()
{
    CMainFrame* main = MainFrame();
    if (main == nullptr || m_document == nullptr || main->MdiArea()->activeSubWindow() != Frame())
        return;
    if (IsPropertyEdit(ControlIdOf(QApplication::focusWidget())))
        return;
    // Another document's view may have written the edits since.
    bool written = true;
    // k runs over the same four m_shownTexts slots as SetPropertyText; one missing or differing
    // edit makes all four be rewritten even if the box is unchanged.
    for (int k = 0; k < 4; ++k) {
        const QLineEdit* edit = main->PropertyEdit(k < 2 ? kPositionEdit : kSizeEdit, k % 2 == 1);
        written = written && edit != nullptr && edit->text() == m_shownTexts[k];
    }
    if (written)
        FollowSelection();
    else
        ShowSelectionSize(Context().m_rcSelect);
}

void COrvelView::ShowSelectionSize(const CGeoBox& box)
{
    // Stored before the empty check, so FollowSelection also stops rewriting once the cleared
    // edits match an empty selection.
    m_shownBox = box;
    if (box.IsEmpty()) {
        for (int id : {kPositionEdit, kSizeEdit}) {
            SetPropertyText(id, false, QString());
            SetPropertyText(id, true, QString());
        }
        return;
    }
    // Cut, not rounded, to whole thousandths; in doubles, as the world's
    // 100 km are 1e11 thousandths, far beyond 32 bits.
    const auto cut = [](double v) { return MillimetreText(std::trunc(v * 1000.0) * 0.001); };
    // A world unit is a tenth of a millimetre from kWorldOrigin; e.g. a width of 1234.5678 units
    // is 123.45678 mm, cut to "123.456 mm" where rounding would show 123.457.
    SetPropertyText(kPositionEdit, false, cut((box.m_xmin - kWorldOrigin) / 10.0));
    SetPropertyText(kPositionEdit, true, cut((box.m_ymin - kWorldOrigin) / 10.0));
    SetPropertyText(kSizeEdit, false, cut(box.Width() / 10.0));
    SetPropertyText(kSizeEdit, true, cut(box.Height() / 10.0));
}

// Takes the number at the start of the text, so "12.5 mm" reads as 12.5; text without a leading
// number reads as 0.
double COrvelView::ReadEditNumber(const QString& text)
{
    double value = 0.0;
    return ReadLeadingNumber(text, value) ? value : 0.0;
}

// An edit still holding the view's own text yields the exact value: a width of 1234.5678 shown as
// "123.456 mm" comes back as 1234.5678, not 1234.56, so an untouched edit never shifts the
// selection by the cut.
double COrvelView::PropertyValue(int id, bool lower, double shown, double (*world)(double))
{
    CMainFrame* main = MainFrame();
    QLineEdit* edit = main != nullptr ? main->PropertyEdit(id, lower) : nullptr;
    if (edit == nullptr)
        return shown;
    const QString text = edit->text();
    // The text the view wrote stands for the exact value, not its cut.
    if (text == m_shownTexts[(id == kSizeEdit ? 2 : 0) + (lower ? 1 : 0)])
        return shown;
    return world(ReadEditNumber(text));
}

// Places the box's bottom-left corner at (x, y) and answers whether anything changed; an empty
// selection, no current list, no real change or a result outside the world all answer false with
// no undo step.
bool COrvelView::MoveSelectionTo(DOCCONTEXT* ctx, double x, double y)
{
    if (ctx->m_rcSelect.IsEmpty() || ctx->m_pCurrent == nullptr)
        return false;
    if (std::fabs(ctx->m_rcSelect.m_xmin - x) < kSameValue && std::fabs(ctx->m_rcSelect.m_ymin - y) < kSameValue)
        return false;
    const CGeoBox& box = ctx->m_rcSelect;
    // Checked on the whole box moved, before any object changes, so a refused move leaves the
    // document untouched.
    if (!CGeoBox(x, x + box.Width(), y, y + box.Height()).InWorldRange()) {
        CDocState::ReportOutOfWorld(ctx);
        return false;
    }
    CDocState::PushHistory(ctx);
    const CGeoBox before = ctx->m_rcSelect;
    // Rebuilt from the moved objects' bounds rather than offset, then both the old and the new
    // area are repainted.
    ctx->m_rcSelect.SetEmpty();
    for (CDocData* obj = ctx->m_pCurrent->m_pFirst; obj != nullptr; obj = obj->m_pNext) {
        if (obj->IsSelected() == 0)
            continue;
        obj->Move(before.BottomLeft(), CGeoPoint(x, y), ctx);
        ctx->m_rcSelect.Union(obj->GetBoundRect());
    }
    CDocState::InvalidateSelectionArea(ctx, before);
    CDocState::InvalidateSelectionArea(ctx, ctx->m_rcSelect);
    return true;
}

bool COrvelView::ResizeSelection(DOCCONTEXT* ctx, double w, double h, bool keep)
{
    if (ctx->m_rcSelect.IsEmpty() || ctx->m_pCurrent == nullptr)
        return false;
    const CGeoBox before = ctx->m_rcSelect;
    if (std::fabs(before.Width() - w) < kSameValue && std::fabs(before.Height() - h) < kSameValue)
        return false;
    // A side of zero keeps scale 1 on that axis, avoiding a division by zero.
    double sx = before.Width() > 0.0 ? w / before.Width() : 1.0;
    double sy = before.Height() > 0.0 ? h / before.Height() : 1.0;
    // Example with keep: a 100 x 50 box given w 200, h 50 has sx 2, sy 1; sy is within 0.001 of 1,
    // so sy becomes 2 and the result is 200 x 100.
    if (keep) {
        // The edit that was changed decides; both changed: the smaller.
        if (std::fabs(sx - 1.0) < 0.001)
            sx = sy;
        else if (std::fabs(sy - 1.0) < 0.001)
            sy = sx;
        else
            sx = sy = std::min(sx, sy);
    }
    // The box scales with its objects about its own corner.
    if (!CGeoBox(before.m_xmin, before.m_xmin + before.Width() * sx, before.m_ymin,
                 before.m_ymin + before.Height() * sy)
             .InWorldRange()) {
        CDocState::ReportOutOfWorld(ctx);
        return false;
    }
    CDocState::PushHistory(ctx);
    ctx->m_rcSelect.SetEmpty();
    for (CDocData* obj = ctx->m_pCurrent->m_pFirst; obj != nullptr; obj = obj->m_pNext) {
        if (obj->IsSelected() == 0)
            continue;
        // Every object scales about the same corner, so their placement relative to each other is
        // kept.
        obj->ScaleNodes(before.m_xmin, before.m_ymin, sx, sy, ctx);
        ctx->m_rcSelect.Union(obj->GetBoundRect());
    }
    CDocState::InvalidateSelectionArea(ctx, before);
    CDocState::InvalidateSelectionArea(ctx, ctx->m_rcSelect);
    return true;
}

bool COrvelView::RotateSelection(DOCCONTEXT* ctx, double degrees)
{
    if (ctx->m_rcSelect.IsEmpty() || ctx->m_pCurrent == nullptr || !std::isfinite(degrees))
        return false;
    // fmod, not repeated steps of 360: a huge angle must not take forever.
    double a = std::fmod(degrees, 360.0);
    // Folds into [0, 360): -90 gives 270, and 720 gives 0, which returns at once.
    if (a < 0.0)
        a += 360.0;
    // A tiny negative remainder plus 360 can round to exactly 360.0; this brings it to 0.
    if (a >= 360.0)
        a -= 360.0;
    // A whole turn changes nothing and takes no step.
    if (a == 0.0)
        return false;
    const double radians = a * 3.141592653589793 / 180.0;
    CDocState::PushHistory(ctx);
    const CGeoBox before = ctx->m_rcSelect;
    // Taken from the box before the loop empties it, so all objects turn about one point.
    const CGeoPoint centre((before.m_xmin + before.m_xmax) / 2.0, (before.m_ymin + before.m_ymax) / 2.0);
    ctx->m_rcSelect.SetEmpty();
    for (CDocData* obj = ctx->m_pCurrent->m_pFirst; obj != nullptr; obj = obj->m_pNext) {
        if (obj->IsSelected() == 0)
            continue;
        obj->Rotate(centre, radians, ctx);
        ctx->m_rcSelect.Union(obj->GetBoundRect());
    }
    CDocState::InvalidateSelectionArea(ctx, before);
    CDocState::InvalidateSelectionArea(ctx, ctx->m_rcSelect);
    return true;
}

void COrvelView::ApplyPropertyEdit(int id)
{
    CMainFrame* main = MainFrame();
    if (main == nullptr || m_document == nullptr)
        return;
    // Called before reading the selection so the tool agrees with the history before the change.
    SyncToolWithHistory();
    DOCCONTEXT& ctx = Context();
    const CGeoBox box = ctx.m_rcSelect;
    if (id == kPositionEdit) {
        const auto world = [](double mm) { return mm * 10.0 + kWorldOrigin; };
        // A refused move shows the selection's own place again.
        if (!MoveSelectionTo(&ctx, PropertyValue(id, false, box.m_xmin, world),
                             PropertyValue(id, true, box.m_ymin, world)))
            ShowSelectionSize(ctx.m_rcSelect);
        FollowSelection();
    } else if (id == kSizeEdit) {
        const auto world = [](double mm) { return mm * 10.0; };
        // The proportion flag comes from the context's m_bResizeFlag.
        ResizeSelection(&ctx, PropertyValue(id, false, box.Width(), world), PropertyValue(id, true, box.Height(), world),
                        ctx.m_bResizeFlag != 0);
        // The size edits are rewritten from the resulting box and remembered, so an unchanged edit
        // later reads as that box's exact size.
        if (!ctx.m_rcSelect.IsEmpty()) {
            SetPropertyText(kSizeEdit, false, MillimetreText(ctx.m_rcSelect.Width() / 10.0));
            SetPropertyText(kSizeEdit, true, MillimetreText(ctx.m_rcSelect.Height() / 10.0));
        }
    } else if (id == kAngleEdit) {
        const double a = ReadEditNumber(main->PropertyEdit(id)->text());
        // A tiny angle is ignored, and the edit goes back to "0", so each typed angle is a fresh
        // turn from the current position.
        if (std::fabs(a) > 0.001)
            RotateSelection(&ctx, a);
        SetPropertyText(kAngleEdit, false, QStringLiteral("0"));
        FollowSelection();
    } else {
        // Any other id returns here, before the cursor refresh.
        return;
    }
    CurrentTool()->OnSetCursor(&ctx);
}

bool COrvelView::IsViewWidget(const QWidget* widget) const
{
    return widget != nullptr && (widget == this || widget == viewport());
}

void COrvelView::OnFocusChanged(QWidget* old, QWidget* now)
{
    CMainFrame* main = MainFrame();
    // Reacts only when the focus crosses between the view and something else.
    if (main == nullptr || IsViewWidget(old) == IsViewWidget(now))
        return;
    if (IsViewWidget(old)) {
        // Leaving the view records where the focus went; coming back applies that edit only if the
        // focus returns from it directly, so view, edit, view applies it.
        if (now != nullptr)
            main->m_nFocusEditId = ControlIdOf(now);
        return;
    }
    const int id = ControlIdOf(old);
    if (old != nullptr && id == main->m_nFocusEditId && IsPropertyEdit(id))
        ApplyPropertyEdit(id);
}

bool COrvelView::IsPropertyEdit(int id)
{
    // The same three ids as kPositionEdit, kSizeEdit and kAngleEdit.
    return id == 32853 || id == 32831 || id == 32855;
}

int COrvelView::ControlIdOf(const QWidget* widget)
{
    if (widget == nullptr)
        return 0;
    // The view or a direct child of it, such as its viewport, maps to kViewControlId; other
    // widgets give their object name as an integer, and QString::toInt gives 0 for a name that is
    // not a number.
    if (dynamic_cast<const COrvelView*>(widget) != nullptr ||
        dynamic_cast<const COrvelView*>(widget->parentWidget()) != nullptr)
        return kViewControlId;
    return widget->objectName().toInt();
}
