// The drawing view's arrange, hyperlink, Show Table, Edit Group and Copy Object commands.

#include "view/schemat_view_arrange.h"

#include "document/schemat_doc.h"
#include "document/server_item.h"
#include "figures/group_figure.h"
#include "platform/files/file_exception.h"
#include "platform/framework/message_box.h"
#include "resources/command_ids.h"
#include "view/draw_context.h"
#include "view/schemat_view.h"

#include <algorithm>
#include <array>
#include <new>

namespace {

// Turns a menu or toolbar command number into a call on the view. A constant table pairs each
// number with an operation and an argument, FindArrangeCommand searches it, and OnArrangeCommand
// switches on the operation it finds. CopySelectionAsObject does its work here: it builds a group
// from the selection, takes the drawing scale out of it, moves it to start at (0, 0) and puts it
// on the clipboard through a server item.
constexpr UINT IDS_NOT_ENOUGH_MEMORY = 33197;

// Several numbers may share an operation and argument: the plain align command acts as align left,
// and the plain make-same command as same width. The array size must match the rows, as a size too
// large would add zero-filled entries that answer to number 0.
constexpr std::array<ArrangeCommand, 27> kArrangeCommands = {{
    {ID_VIEW_EDIT_GROUP, ArrangeOperation::OpenGroupWindow, 0},
    {ID_VIEW_SHOW_TABLE, ArrangeOperation::ShowShapeTable, 0},
    {ID_ARRANGE_ALIGN_FIGURES, ArrangeOperation::AlignSelection, 1},
    {ID_ARRANGE_ALIGN_LEFT, ArrangeOperation::AlignSelection, 1},
    {ID_ARRANGE_ALIGN_CENTRE, ArrangeOperation::AlignSelection, 2},
    {ID_ARRANGE_ALIGN_RIGHT, ArrangeOperation::AlignSelection, 3},
    {ID_ARRANGE_ALIGN_TOP, ArrangeOperation::AlignSelection, 4},
    {ID_ARRANGE_ALIGN_MIDDLE, ArrangeOperation::AlignSelection, 5},
    {ID_ARRANGE_ALIGN_BOTTOM, ArrangeOperation::AlignSelection, 6},
    {ID_ARRANGE_DISTRIBUTE_FIGURES, ArrangeOperation::DistributeHorizontally, 1},
    {ID_ARRANGE_DISTRIBUTE_HORZ_SPACING, ArrangeOperation::DistributeHorizontally, 1},
    {ID_ARRANGE_DISTRIBUTE_LEFT, ArrangeOperation::DistributeHorizontally, 2},
    {ID_ARRANGE_DISTRIBUTE_CENTRE, ArrangeOperation::DistributeHorizontally, 3},
    {ID_ARRANGE_DISTRIBUTE_RIGHT, ArrangeOperation::DistributeHorizontally, 4},
    {ID_ARRANGE_DISTRIBUTE_VERT_SPACING, ArrangeOperation::DistributeVertically, 1},
    {ID_ARRANGE_DISTRIBUTE_TOP, ArrangeOperation::DistributeVertically, 2},
    {ID_ARRANGE_DISTRIBUTE_MIDDLE, ArrangeOperation::DistributeVertically, 3},
    {ID_ARRANGE_DISTRIBUTE_BOTTOM, ArrangeOperation::DistributeVertically, 4},
    {ID_VIEW_INSERT_HYPERLINK, ArrangeOperation::EditHyperlink, 0},
    {ID_VIEW_OPEN_HYPERLINK, ArrangeOperation::OpenHyperlink, 0},
    {ID_VIEW_COPY_OBJECT, ArrangeOperation::CopySelectionAsObject, 1},
    {ID_ARRANGE_MAKE_SAME, ArrangeOperation::MakeSameSize, 1},
    {ID_ARRANGE_MAKE_SAME_HEIGHT, ArrangeOperation::MakeSameSize, 2},
    {ID_ARRANGE_MAKE_SAME_SIZE, ArrangeOperation::MakeSameSize, 3},
    {ID_ARRANGE_MAKE_SAME_WIDTH, ArrangeOperation::MakeSameSize, 1},
    {ID_VIEW_REMOVE_HYPERLINK, ArrangeOperation::RemoveHyperlink, 0},
    // New Window: another window on the shown group.
    {ID_WINDOW_NEW_DRAWING, ArrangeOperation::OpenGroupWindow, 1},
}};

} // namespace

// The span points into the constant table, so it stays valid for the whole run.
std::span<const ArrangeCommand> GetArrangeCommands()
{
    return kArrangeCommands;
}

const ArrangeCommand* FindArrangeCommand(UINT id)
{
    const auto it = std::find_if(kArrangeCommands.begin(), kArrangeCommands.end(),
                                 [id](const ArrangeCommand& entry) { return entry.id == id; });
    // The result points into the static table; callers neither free it nor need to copy it.
    return it == kArrangeCommands.end() ? nullptr : &*it;
}

// FALSE means only that the number is not in the table. A known command gives TRUE even when its
// operation did nothing, such as a copy with an empty selection.
BOOL CSchematView::OnArrangeCommand(UINT id)
{
    const ArrangeCommand* command = FindArrangeCommand(id);
    if (!command)
        return FALSE;
    // There is no default case, so a new operation needs its own case here; without one its
    // command would count as handled and do nothing.
    switch (command->operation) {
    case ArrangeOperation::CopySelectionAsObject: CopySelectionAsObject(command->argument); break;
    case ArrangeOperation::AlignSelection: AlignSelection(command->argument); break;
    case ArrangeOperation::DistributeHorizontally: DistributeHorizontally(command->argument); break;
    case ArrangeOperation::DistributeVertically: DistributeVertically(command->argument); break;
    case ArrangeOperation::MakeSameSize: MakeSameSize(command->argument); break;
    case ArrangeOperation::EditHyperlink: OnEditHyperlink(nullptr); break;
    case ArrangeOperation::OpenHyperlink: OpenHyperlink(nullptr); break;
    case ArrangeOperation::RemoveHyperlink: RemoveHyperlink(nullptr); break;
    case ArrangeOperation::ShowShapeTable: ShowShapeTable(nullptr); break;
    case ArrangeOperation::OpenGroupWindow:
        OpenGroupWindow(command->argument == 1 ? m_pShownFigure : nullptr);
        break;
    }
    return TRUE;
}

BOOL CSchematView::CopySelectionAsObject(int mode)
{
    if (m_Selection.empty())
        return FALSE; // the command is not offered without a selection
    CDPoint position;
    // Any mode but 0 is passed on as TRUE. The call also fills in position, which is still at the
    // drawing's scale at this point.
    std::unique_ptr<CGroupFigure> copy = BuildSelectionGroup(mode ? TRUE : FALSE, &position);
    if (!copy) {
        AfxMessageBox(IDS_NOT_ENOUGH_MEMORY, MB_OK);
        return FALSE;
    }
    RemoveDrawingScaleFromGroup(*copy);
    // The position is the copied block's pin on the page, at scale 1.
    const double scale = m_pContext->GetDrawingScale();
    // With a scale of 2, a position of (10, 6) becomes (5, 3). A scale of 0 leaves the position as
    // it is, which avoids a division by zero.
    if (scale != 0.0)
        position = CDPoint(position.x / scale, position.y / scale);

    const CDPoint min = copy->GetBoundsMin();
    // The bounds are read after the scale is removed, so the shift below is in scale 1 units. A
    // box that already starts at exactly (0, 0) skips the whole step.
    if (min.x != 0.0 || min.y != 0.0) {
        // The copy's box is moved to start at (0, 0), at scale 1; the drawing keeps its scale.
        copy->SetContext(m_pContext.get());
        m_pContext->SetDrawingScale(1.0);
        m_pContext->RecalcScale();
        // With a box starting at x = 1.5 and an origin at x = 4, the new origin is 2.5, which puts
        // the box's left edge at 0.
        copy->OriginX.SetDouble(copy->OriginX.GetValue() - min.x);
        copy->OriginY.SetDouble(copy->OriginY.GetValue() - min.y);
        copy->SetParentTransform(FigureTransform());
        copy->UpdateChildrenRecursive();
        copy->UpdateBounds();
        copy->GetDisplayRect();
        // The context belongs to the view and is only borrowed for the recalculation, so the saved
        // scale goes back before anything else uses it.
        m_pContext->SetDrawingScale(scale);
        m_pContext->RecalcScale();
        copy->SetContext(nullptr);
    }

    try {
        // release() gives up this function's ownership, so copy is null from here on and must not
        // be used again.
        CSchmSrvrItem item(m_pDoc, copy.release(), TRUE);
        item.SetOrigin(position);
        item.DelayEnhMetaFile();
        if (!item.CopyToClipboard(TRUE))
            return FALSE; // the clipboard is held by another window: nothing changed
    } catch (const CMemoryException&) {
        AfxMessageBox(IDS_NOT_ENOUGH_MEMORY, MB_OK);
        return FALSE;
    } catch (const std::bad_alloc&) {
        AfxMessageBox(IDS_NOT_ENOUGH_MEMORY, MB_OK);
        return FALSE;
    }
    return TRUE;
}
