// Small services the mouse engine uses: a new copy of the stamp figure, joining figures by new
// connectors, and the tool switch of a second click on a selected figure's frame.

#include "document/drawing.h"
#include "document/edit_record.h"
#include "document/page.h"
#include "document/schemat_doc.h"
#include "figure/figure.h"
#include "figure/link_registry.h"
#include "figures/connector_figure.h"
#include "figures/group_figure.h"
#include "geometry/figure/geometry_figure.h"
#include "view/draw_context.h"
#include "interaction/mouse_states.h"
#include "view/schemat_view.h"

#include <unordered_set>

namespace {

constexpr int kTrackNone = -1;
constexpr int kGlueToFigure = 1;
constexpr DWORD kEndStateBits = 0x400000 | 0x800000;

/// The centre of a figure's box in its parent's units.
CDPoint CentreInParent(CFigure& figure)
{
    const CDPoint local(figure.Width.GetValue() / 2, figure.Height.GetValue() / 2);
    return figure.LocalToParent(FigureTransform(), local);
}

} // namespace

CFigure* CSchematView::CreateStampCopy()
{
    if (!m_pStampFigure || !m_pShownFigure)
        return nullptr;
    DeselectByLayer(-1);
    const CDrawing* drawing = m_pContext->GetDrawing();
    const int layer = drawing ? drawing->GetCurrentLayer() : 0;
    if (m_bStampIsSelectionGroup && m_pStampGroup)
        return CreateStampGroupCopy(layer);
    std::unique_ptr<CFigure> clone = m_pStampFigure->Clone();
    if (!clone)
        return nullptr;
    CFigure* copy = clone.get();
    copy->SetContext(m_pContext.get());
    copy->AssignNewId();
    copy->SetLayer(layer);
    m_pShownFigure->AddChild(std::move(clone));
    // The copy takes the shown group's frame: the stamp may come from another group's frame.
    copy->SetParentTransform(GetShownGroupFrame());
    std::vector<CFigure*> only{copy};
    copy->AttachToContext(m_pContext.get(), &only);
    copy->ResetHandleRecords();
    copy->UpdateTextFields();
    return copy;
}

CFigure* CSchematView::CreateStampGroupCopy(int layer)
{
    // Only members still in the shown group are copied: one deleted since the stamp was taken
    // is left out.
    std::unordered_set<const CFigure*> present;
    present.reserve(m_pShownFigure->GetChildCount());
    for (const auto& child : m_pShownFigure->GetChildren())
        present.insert(child.get());
    std::vector<std::unique_ptr<CFigure>> clones;
    clones.reserve(m_StampMembers.size());
    // The members' frame is the shown group's: the group starts there, unmoved and unturned,
    // so the clones keep their page positions until the group is fitted around them.
    FigureTransform frame;
    for (CFigure* member : m_StampMembers) {
        if (present.count(member) == 0)
            continue;
        if (clones.empty())
            frame = member->GetParentTransform();
        std::unique_ptr<CFigure> clone = member->Clone();
        if (!clone) {
            ClearStamp(); // the clones made so far go with the temporary group
            return nullptr;
        }
        clones.push_back(std::move(clone));
    }
    if (clones.empty()) {
        ClearStamp();
        return nullptr;
    }
    std::unique_ptr<CGroupFigure> group = std::move(m_pStampGroup);
    m_StampMembers.clear();
    m_bStampIsSelectionGroup = 0; // from now on the group is the placed copy, owned by the drawing
    CGroupFigure* copy = group.get();
    copy->SetContext(m_pContext.get());
    CFigureList attached;
    attached.reserve(clones.size());
    for (std::unique_ptr<CFigure>& clone : clones) {
        clone->SetContext(m_pContext.get());
        clone->AssignNewId();
        attached.push_back(clone.get());
        copy->AddChild(std::move(clone));
    }
    copy->SetId(m_pContext->NextFreeId());
    copy->SetLayer(layer);
    m_pShownFigure->AddChild(std::move(group));
    copy->SetParentTransform(frame);
    // The group is fitted around the members first, so that their sizes become shares of its
    // size; then the members are bound, gluing their ends among each other, and the group.
    copy->FitToContents();
    copy->AttachToContext(m_pContext.get(), &attached);
    for (CFigure* member : attached) {
        member->MakeYRelativeToParent();
        member->MakeXRelativeToParent();
    }
    // The placement on the click point reads the members' outlines, in the group's frame as
    // fitted: each member's geometry is measured again now that its cells are shares of the
    // group's size.
    copy->UpdateChildrenRecursive();
    copy->UpdateBounds();
    copy->ResetHandleRecords();
    copy->UpdateTextFields();
    return copy;
}

void CSchematView::ConnectFigures(const std::vector<CFigure*>& figures, BOOL direct, BOOL record)
{
    if (figures.size() < 2 || !m_pShownFigure)
        return;
    CFigure* hub = figures.front();
    const CDrawing* drawing = m_pContext->GetDrawing();
    const int layer = drawing ? drawing->GetCurrentLayer() : 0;
    m_pContext->BeginChange();
    const CDPoint begin = CentreInParent(*hub);
    std::vector<CFigure*> made;
    for (std::size_t i = 1; i < figures.size(); ++i) {
        CFigure* figure = figures[i];
        if (!figure || figure->IsRouted() || figure->GetType() == FigureType::Guide)
            continue;
        const CDPoint end = CentreInParent(*figure);
        std::unique_ptr<CFigure> connector;
        if (direct) {
            connector = std::make_unique<CGeometryFigure>(m_pShownFigure, begin, end);
        } else {
            connector = CConnectorFigure::CreateOrthogonal(m_pShownFigure, CDPoint());
            connector->SetEndPoints(begin, end);
        }
        connector->SetLayer(layer);
        CFigure* line = connector.get();
        m_pShownFigure->AddChild(std::move(connector));
        made.push_back(line);
        if (record && m_pDoc)
            m_pDoc->RecordEdit(std::make_unique<CEditRecord>(
                EditKind::RemoveFigure, line,
                std::make_unique<FigureRemovePayload>(m_pShownFigure)));
        line->SetBeginConnect(hub);
        line->SetEndConnect(figure);
        line->SetBeginConnectKind(kGlueToFigure);
        line->SetEndConnectKind(kGlueToFigure);
        for (CCell* cell :
             {static_cast<CCell*>(&line->BeginX()), static_cast<CCell*>(&line->BeginY())}) {
            m_pContext->CellChanged(cell, line);
            line->OnCellChanged(cell);
        }
        m_pContext->AddGlue(line, hub);
        for (CCell* cell :
             {static_cast<CCell*>(&line->EndX()), static_cast<CCell*>(&line->EndY())}) {
            m_pContext->CellChanged(cell, line);
            line->OnCellChanged(cell);
        }
        m_pContext->AddGlue(line, figure);
        line->SetTrackMode(kTrackNone);
        line->ClearStateFlags(kEndStateBits);
    }
    // The ends take their sides one connector after another while the glued figures stay
    // where they are: the hub's partners and their bounds are listed once for all of them.
    {
        CPartnerCacheScope partners(m_pShownFigure->GetLinkRegistry());
        for (CFigure* line : made) {
            line->MakeRelativeToParent();
            line->RecalcRoute();
            if (record && m_pDoc) {
                m_pDoc->RecordEdit(std::make_unique<CEditRecord>(EditKind::UnglueBegin, line));
                m_pDoc->RecordEdit(std::make_unique<CEditRecord>(EditKind::UnglueEnd, line));
            }
        }
    }
    m_pContext->EndChange();
}

void CSchematView::CycleToolOnClick()
{
    const int tool = m_pContext->GetToolCode();
    const int last = m_nToolCode;
    const auto lineLike = [](int code) {
        return code == ToolSector || code == ToolLine || code == ToolArc || code == ToolSpline ||
               code == ToolConnector || code == ToolInsertVertex || code == ToolDirectConnector;
    };
    if (tool == ToolSelect || tool == ToolRectangle || tool == ToolEllipse) {
        RunToolCommand(ToolRotate);
        m_nToolCode = lineLike(last) ? last : tool;
        return;
    }
    if (lineLike(tool)) {
        // A line-like tool goes to Select and is remembered, so that the next clicks run
        // Rotate and then the tool again.
        RunToolCommand(ToolSelect);
        m_nToolCode = tool;
        return;
    }
    if (tool != ToolRotate)
        return;
    switch (last) {
    case ToolSelect:
    case ToolRotate:
        RunToolCommand(ToolSelect);
        m_nToolCode = ToolRotate;
        return;
    case ToolRectangle:
    case ToolEllipse:
        RunToolCommand(last);
        m_nToolCode = ToolRotate;
        return;
    case ToolSector:
    case ToolLine:
    case ToolArc:
    case ToolSpline:
    case ToolConnector:
    case ToolInsertVertex:
    case ToolDirectConnector:
        RunToolCommand(last);
        m_nToolCode = last;
        return;
    default: return;
    }
}

void CSchematView::RunToolCommand(int tool)
{
    ChangeTool(tool);
}
