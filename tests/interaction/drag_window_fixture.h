#pragma once

#include "document/edit_record.h"
#include "document/edit_step.h"
#include "document/undo_history.h"
#include "figures/group_figure.h"
#include "view/view_display_fixture.h"

#include <vector>

/// A drawing view with snapping and the grid off, in which a test plays a press, tracked moves
/// and a release at page points.
struct DragWindow : DisplayWindow {
    DragWindow() : DisplayWindow(400, 300, 5000, 3000)
    {
        document.SetGridShown(FALSE);
        view.m_bSnap = FALSE;
    }

    CUndoHistory& History() { return document.GetDrawing().GetUndoHistory(); }

    /// The device point of a page point.
    CDPoint Device(CDPoint page) { return Context().DocToDevicePointD(page); }

    /// A press at the page point in the state given, as the press classification leaves it.
    void Press(CDPoint page, int action, int tool, UINT flags = 0)
    {
        document.BeginEdit();
        Context().SetToolCode(tool);
        Context().SetDragAction(action);
        view.m_ptPress = view.m_ptPressRaw = view.m_ptCurrent = view.m_ptCurrentRaw = page;
        view.m_ptPrevious = view.m_ptPrevRaw = page;
        view.m_ptMoveOffset = CDPoint();
        view.m_bLeftDeadZone = FALSE;
        view.m_bFirstTrackingMove = TRUE;
        view.m_nMouseFlags = flags;
    }

    /// A tracked move to the page point.
    void MoveTo(CDPoint page, UINT flags = 0)
    {
        view.m_ptPrevious = view.m_ptCurrent;
        view.m_ptPrevRaw = view.m_ptCurrentRaw;
        view.OnMouseMoveBody(flags, Device(page), TRUE);
    }

    BOOL Release(CDPoint page, UINT flags = 0) { return view.OnLButtonUpBody(flags, Device(page)); }

    /// The shown page's figures in drawing order.
    std::vector<CFigure*> Members()
    {
        std::vector<CFigure*> members;
        for (const auto& child : Root().GetChildren())
            members.push_back(child.get());
        return members;
    }

    /// The record kinds of the last step of the history, in order.
    std::vector<int> LastStepKinds()
    {
        std::vector<int> kinds;
        const CEditStep* step = History().GetStep(History().GetCurrentIndex());
        for (std::size_t i = 0; step && i < step->GetSize(); ++i)
            kinds.push_back(step->GetAt(i)->GetKind());
        return kinds;
    }
};
