// Flip Horizontal, Flip Vertical, Rotate Left and Rotate Right of the drawing view: the
// selected figures mirror about the centre of their pins, or turn a quarter about it, in one
// undo step with a record per changed figure.

#include "commands/view_edit_pattern.h"
#include "document/edit_record.h"
#include "document/schemat_doc.h"
#include "figure/figure.h"
#include "figures/group_figure.h"
#include "platform/framework/cmd_ui.h"
#include "view/schemat_view.h"

#include <memory>
#include <vector>

namespace {

// Mirrors or turns the selection about one centre that is worked out once, before a figure moves.
// A flip goes figure by figure through a CViewEditPattern and records only those that accepted it;
// a turn rotates the selection as a whole and then records it with the same angle and centre. The
// update handlers enable a command only when the entire selection passes its filter.
constexpr UINT ID_FLIP_HORIZONTAL = 32792;
constexpr UINT ID_FLIP_VERTICAL = 32793;
constexpr UINT ID_ROTATE_LEFT = 32785;
constexpr UINT ID_ROTATE_RIGHT = 32784;

/// The program's pi, to ten decimals: four quarter turns come about 1.8e-10 short of a turn.
constexpr double kQuarterTurn = 3.1415926535 / 2;

} // namespace

void CSchematView::FlipSelection(BOOL horizontal)
{
    if (m_Selection.empty() || !m_pDoc)
        return;
    const std::vector<CFigure*> selected = GetSelectedFigures();
    // The centre comes from all selected figures, although only the filtered targets flip. Taking
    // it inside the loop would let figures already flipped shift it for the rest.
    const CDPoint centre = GetSelectionPinCenter(selected);
    CViewEditPattern pattern(*this, EditVariant::Full);
    const std::vector<CFigure*> targets = CollectViewTargets(
        *this, {TargetFilter::NotGuide | TargetFilter::NotBlocked | TargetFilter::MovableWithGlue});
    for (CFigure* figure : targets) {
        // The figure is bound to the pattern before it changes, and its record follows only once
        // the flip has succeeded.
        pattern.Bind(*figure);
        // A figure locked against the flip refuses it and changes nothing: nothing to record.
        if (horizontal) {
            if (figure->FlipHorizontal(centre.x) != 0)
                continue;
            // The mirror line is all the payload holds, because mirroring twice about one line
            // restores the position: about x = 4 a pin at 1 goes to 7, and then back to 1.
            pattern.Record(std::make_unique<CEditRecord>(
                EditKind::FlipHorizontal, figure, std::make_unique<FlipPayload>(centre.x)));
        } else {
            if (figure->FlipVertical(centre.y) != 0)
                continue;
            pattern.Record(std::make_unique<CEditRecord>(
                EditKind::FlipVertical, figure, std::make_unique<FlipPayload>(centre.y)));
        }
    }
    pattern.Finish();
}

// Tells whether the shown figure appears mirrored: -1 for an odd number of flips, 1 for an even
// number or when there is no shown figure. With a parent transform of flipX = -1 and flipY = 1 the
// sign starts at -1, and the figure's own FlipX turns it back to 1.
int CSchematView::GetShownFlipSign() const
{
    if (!m_pShownFigure)
        return 1;
    const FigureTransform& placement = m_pShownFigure->GetParentTransform();
    int sign = placement.flipX * placement.flipY;
    if (m_pShownFigure->FlipX.GetByte())
        sign = -sign;
    if (m_pShownFigure->FlipY.GetByte())
        sign = -sign;
    return sign < 0 ? -1 : 1;
}

void CSchematView::TurnSelectionQuarter(int direction)
{
    // A single mirror reverses the sense of rotation, so the sign is multiplied in to keep left
    // and right as the user sees them. Rotate Right in a mirrored view gives 1 * -1 *
    // kQuarterTurn, a negative angle.
    const double angle = direction * GetShownFlipSign() * kQuarterTurn;
    if (m_Selection.empty() || !m_pDoc)
        return;
    // Placed after the early return, so each BeginWaitCursor meets its EndWaitCursor.
    BeginWaitCursor();
    std::vector<CFigure*> figures = GetSelectedFigures();
    // Gives every figure this view's context before the centre is taken and the turn is made.
    for (CFigure* figure : figures) {
        if (figure->GetContext() != m_pContext.get())
            figure->SetContext(m_pContext.get());
    }
    // The turn opens its own change batch.
    CViewEditPattern pattern(*this, EditVariant::OrderOnly);
    const CDPoint centre = GetSelectionPinCenter(figures);
    RotateSelectionBy(angle, centre, &figures);
    RecordRotation(angle, centre, &figures);
    pattern.Finish();
    EndWaitCursor();
}

// Compares the number of passing figures with the size of the selection: with three selected and
// one locked, 2 is not 3 and the command is greyed.
void CSchematView::OnUpdateFlip(CCmdUI& ui, LockCode lock)
{
    if (m_Selection.empty() || IsEditingText()) {
        ui.Enable(FALSE);
        return;
    }
    const int passing = CountViewTargets(*this, {TargetFilter::NotGuide | TargetFilter::NotLocked, lock});
    ui.Enable(passing == static_cast<int>(m_Selection.size()) ? TRUE : FALSE);
}

// Works like OnUpdateFlip, but the lock is fixed to Rotate and the figures must also be top level.
void CSchematView::OnUpdateTurn(CCmdUI& ui)
{
    if (m_Selection.empty() || IsEditingText()) {
        ui.Enable(FALSE);
        return;
    }
    const int passing = CountViewTargets(
        *this, {TargetFilter::NotGuide | TargetFilter::TopLevel | TargetFilter::NotLocked,
                LockCode::Rotate});
    ui.Enable(passing == static_cast<int>(m_Selection.size()) ? TRUE : FALSE);
}

void CSchematView::AddFlipTurnCommands()
{
    AddCommand(ID_FLIP_HORIZONTAL, [this] { FlipSelection(TRUE); });
    AddCommand(ID_FLIP_VERTICAL, [this] { FlipSelection(FALSE); });
    AddCommand(ID_ROTATE_LEFT, [this] { TurnSelectionQuarter(-1); });
    AddCommand(ID_ROTATE_RIGHT, [this] { TurnSelectionQuarter(1); });
    AddUpdate(ID_FLIP_HORIZONTAL,
              [this](CCmdUI& ui) { OnUpdateFlip(ui, LockCode::FlipHorizontal); });
    AddUpdate(ID_FLIP_VERTICAL, [this](CCmdUI& ui) { OnUpdateFlip(ui, LockCode::FlipVertical); });
    for (UINT id : {ID_ROTATE_LEFT, ID_ROTATE_RIGHT})
        AddUpdate(id, [this](CCmdUI& ui) { OnUpdateTurn(ui); });
}
