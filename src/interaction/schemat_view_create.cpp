// Creating figures with the drawing tools: rectangles, ellipses and text boxes are built from
// the two corners at the release; paths and connectors, made on the first move, are finished
// here. Every new figure is recorded in the press's step, so that undo takes it away again.

#include "app/hyperlink.h"
#include "core/text_utilities.h"
#include "document/drawing.h"
#include "document/edit_record.h"
#include "document/page.h"
#include "document/schemat_doc.h"
#include "figure/figure.h"
#include "figures/group_figure.h"
#include "geometry/figure/geometry_figure.h"
#include "geometry/figure/geometry_records.h"
#include "geometry/geometry_row.h"
#include "geometry/geometry_section.h"
#include "text/text_block.h"
#include "view/draw_context.h"
#include "interaction/mouse_states.h"
#include "interaction/text_measure_scope.h"
#include "view/schemat_view.h"

#include <algorithm>
#include <cmath>

namespace {

// Builds box, ellipse and text figures from corner points or measured text, and settles paths and
// connectors that a drag has already made. The Create functions return a figure the caller owns,
// built against the shown group but not yet added to it; FinishBoxDrag adds its figure to the
// group and selects it. The box builders share one ending, FinishBoxFigure, and depend on the
// context's drag action while rows are being added. CompleteCreation and FinishConnectorDrag work
// on m_pTarget instead, and record a removal so that undo can take the figure out again.
constexpr int kTrackNone = -1;
constexpr int kTrackPath = 8;
constexpr int kRowLineTo = 1;
constexpr int kRowEllipseTo = 3;
constexpr DWORD kChangeOutline = 0x10;
constexpr int kConnectionDirect = 2;
constexpr int kDblClickHyperlink = 5;

/// The last row of the first section, which the closing formulas tie to the first point.
CGeometryRow* LastRowOfFirstSection(CGeometryFigure& figure)
{
    // A figure without a first section, or with an empty one, gives null, and FinishBoxFigure then
    // leaves out the closing step.
    CGeometrySection* section = figure.GetGeometrySection(0);
    return section && !section->m_Rows.empty() ? section->m_Rows.back().get() : nullptr;
}

/// The box figure's end of building: the box fitted to the rows (which brings every scaled
/// row cell's factor into agreement with its value), the first section closed and filled, and
/// the figure out of tracking with no current row.
void FinishBoxFigure(CGeometryFigure& figure, CDrawContext& context)
{
    context.BeginChange();
    figure.FitToContents();
    figure.SetTrackMode(kTrackNone);
    if (CGeometryRow* last = LastRowOfFirstSection(figure))
        figure.CloseSection(0, *last);
    figure.AddChangeFlags(kChangeOutline);
    figure.SetCurRow(nullptr);
    figure.ResetHandleRecords();
    figure.RecalcGeometry();
    figure.UpdateBounds();
    context.EndChange();
}

} // namespace

// Returns a closed rectangle that starts at p1. The shown group is only handed to the constructor
// as parent; adding the figure to it is left to the caller, as FinishBoxDrag does.
std::unique_ptr<CFigure> CSchematView::CreateShapeFromDrag(CDPoint p1, CDPoint p2)
{
    auto figure = std::make_unique<CGeometryFigure>(m_pShownFigure, p1);
    InitNewFigure(*figure, kTrackPath);
    // The start point is p1 itself, so four rows close the outline. From (1,1) to (4,3) they run
    // to (1,3), (4,3), (4,1) and back to (1,1).
    for (const CDPoint corner : {CDPoint(p1.x, p2.y), p2, CDPoint(p2.x, p1.y), p1})
        figure->AddDrawnRow(corner, kRowLineTo, CDPoint());
    FinishBoxFigure(*figure, *m_pContext);
    return figure;
}

std::unique_ptr<CFigure> CSchematView::CreateEllipseFromDrag(CDPoint p1, CDPoint p2)
{
    // Each half ellipse is given by the point on its top or bottom; the row mirrors the start
    // across the upright through it while the ellipse is being drawn.
    const double middleX = (p1.x + p2.x) / 2;
    // The start is the middle of the side at p1.x. For corners (0,0) and (4,2) it is (0,1), and
    // the two rows below get (2,0) and (2,2).
    auto figure =
        std::make_unique<CGeometryFigure>(m_pShownFigure, CDPoint(p1.x, (p1.y + p2.y) / 2));
    InitNewFigure(*figure, kTrackPath);
    // The action must be set before the rows are added, since they mirror their start only while
    // an ellipse is being drawn: (0,1) across x = 2 gives (4,1), and the second row leads back to
    // (0,1).
    m_pContext->SetDragAction(DragEllipse);
    figure->AddDrawnRow(CDPoint(middleX, p1.y), kRowEllipseTo, CDPoint());
    figure->AddDrawnRow(CDPoint(middleX, p2.y), kRowEllipseTo, CDPoint());
    // From here the rows keep their points: the drag counts as a finished path.
    m_pContext->SetDragAction(DragPath);
    FinishBoxFigure(*figure, *m_pContext);
    return figure;
}

std::unique_ptr<CFigure> CSchematView::CreateTextFrame(CDPoint p1, CDPoint p2)
{
    std::unique_ptr<CFigure> figure = CreateShapeFromDrag(p1, p2);
    figure->SetLineStyle(0);
    figure->SetFillPattern(0);
    return figure;
}

CFigure* CSchematView::FinishBoxDrag(int action)
{
    // Only a release exactly on the press point makes nothing. A drag along one axis passes, and
    // the widening below gives it an extent on the other.
    if (m_ptPress == m_ptCurrent || !m_pShownFigure)
        return nullptr;
    // A drag narrower than one drawing-scale unit becomes one unit in its direction.
    const double unit = m_pContext->GetDrawingScale() * 1.0;
    // With a unit of 1 and a press at 5, a release at 5.2 becomes 6 and one at 4.7 becomes 4,
    // while one at 9 stays. Equal coordinates take the second branch and grow in the positive
    // direction.
    m_ptCurrent.x = m_ptPress.x > m_ptCurrent.x ? std::min(m_ptCurrent.x, m_ptPress.x - unit)
                                                : std::max(m_ptCurrent.x, m_ptPress.x + unit);
    m_ptCurrent.y = m_ptPress.y > m_ptCurrent.y ? std::min(m_ptCurrent.y, m_ptPress.y - unit)
                                                : std::max(m_ptCurrent.y, m_ptPress.y + unit);
    DeselectByLayer(-1);
    const int remembered = m_pContext->GetDragAction();
    m_pTarget = nullptr;
    std::unique_ptr<CFigure> made;
    if (action == DragEllipse) {
        made = CreateEllipseFromDrag(m_ptPress, m_ptCurrent);
    } else {
        m_pContext->SetDragAction(DragPath);
        made = CreateShapeFromDrag(m_ptPress, m_ptCurrent);
    }
    // The plain pointer is taken before the move, because made is empty once the group owns the
    // figure.
    CFigure* figure = made.get();
    m_pShownFigure->AddChild(std::move(made));
    SelectFigure(figure, TRUE);
    // The square the feedback may have drawn joins the area to repaint.
    const double dx = m_ptCurrent.x - m_ptPress.x;
    const double dy = m_ptCurrent.y - m_ptPress.y;
    // For a press at (0,0) and a release at (-3,2) the side is 3 and the square's far corner
    // (-3,3), so the area added reaches one unit each way round that corner. A zero difference
    // counts as positive.
    const double side = std::max(std::fabs(dx), std::fabs(dy));
    const CDPoint corner(m_ptPress.x + (dx < 0 ? -side : side),
                         m_ptPress.y + (dy < 0 ? -side : side));
    m_pContext->AddChangeRect(CDRect(corner.x - 1, corner.y - 1, corner.x + 1, corner.y + 1));
    // An ellipse leaves the context at DragPath, as CreateEllipseFromDrag set it; the other
    // actions get back the one in force before the build.
    if (action != DragEllipse)
        m_pContext->SetDragAction(remembered);
    return figure;
}

CFigure* CSchematView::FinishRectangleDrag()
{
    return FinishBoxDrag(DragRectangle);
}

CFigure* CSchematView::FinishEllipseDrag()
{
    return FinishBoxDrag(DragEllipse);
}

CFigure* CSchematView::FinishTextBoxDrag()
{
    // The figure is already in the group and selected when its line and fill are changed here;
    // null means that the drag made nothing.
    CFigure* figure = FinishRectangleDrag();
    if (figure) {
        figure->SetLineStyle(0);
        figure->SetFillPattern(0);
    }
    return figure;
}

void CSchematView::CompleteCreation(int action)
{
    if (!m_pTarget)
        return;
    // The removal is recorded ahead of any connecting, and text editing starts only after both.
    // Tracking ends last, and without a target none of it happens.
    if (m_pDoc)
        m_pDoc->RecordEdit(
            std::make_unique<CEditRecord>(EditKind::RemoveFigure, m_pTarget,
                                          std::make_unique<FigureRemovePayload>(m_pShownFigure)));
    // The source may be the new figure itself, which must not be connected to itself.
    if (m_pConnectSource && m_pConnectSource != m_pTarget)
        ConnectFigures({m_pConnectSource, m_pTarget},
                       m_pContext->GetConnectionMode() == kConnectionDirect, TRUE);
    if (action == DragTextBox)
        BeginTextEdit(m_pTarget, nullptr, TRUE, TRUE);
    m_pTarget->SetTrackMode(kTrackNone);
}

BOOL CSchematView::FinishPathDrag(int action)
{
    m_pContext->SetPageModified(TRUE);
    auto* path = dynamic_cast<CGeometryFigure*>(m_pTarget);
    if (!path)
        return TRUE;
    m_pContext->BeginChange();
    // The cast gives the null argument a pointer type, which settles the overload that is called.
    path->ApplyTracking(m_ptCurrent, static_cast<VertexList*>(nullptr));
    path->RecalcAfterChange(nullptr);
    // Only a plain path gives up its active handle here; for the other actions it stays as it was.
    if (action == DragPath)
        path->SetActiveHandle(-1);
    m_pContext->EndChange();
    return TRUE;
}

BOOL CSchematView::FinishConnectorDrag()
{
    m_pContext->SetPageModified(TRUE);
    if (!m_pTarget)
        return TRUE;
    m_pContext->BeginChange();
    m_pTarget->EndTracking(0);
    m_pTarget->SetActiveHandle(-1);
    m_pContext->EndChange();
    // The new frame is emptied before the drawing call and the old one only after it, so that the
    // call still has the last target's frame at hand.
    m_NewTargetFrame = RECT{};
    DrawConnectTargetFrames(m_pContext->GetSurface());
    m_OldTargetFrame = RECT{};
    if (m_pDoc) {
        m_pDoc->RecordEdit(
            std::make_unique<CEditRecord>(EditKind::RemoveFigure, m_pTarget,
                                          std::make_unique<FigureRemovePayload>(m_pShownFigure)));
        // An unglue record is made only for an end that is connected, so a connector glued at both
        // ends leaves three records, the removal first.
        if (m_pTarget->GetBeginConnect())
            m_pDoc->RecordEdit(std::make_unique<CEditRecord>(EditKind::UnglueBegin, m_pTarget, 0));
        if (m_pTarget->GetEndConnect())
            m_pDoc->RecordEdit(std::make_unique<CEditRecord>(EditKind::UnglueEnd, m_pTarget, 0));
    }
    m_pTarget->SetTrackMode(kTrackNone);
    return TRUE;
}

// ---- Text figures sized to their text.

std::unique_ptr<CFigure> CSchematView::CreateTextFigureAt(CDPoint centre, const std::string& text,
                                                          const std::string& fontName,
                                                          int /*format*/,
                                                          const CTextBlock* blockFormat)
{
    // The text is measured before any figure exists, and the frame is laid out round the centre: a
    // size of (4,2) at (10,10) gives the corners (8,9) and (12,11).
    const CDPoint size =
        MeasureNewText(m_pShownFigure, *m_pContext, centre, text, fontName, blockFormat);
    const CDPoint p1(centre.x - size.x / 2, centre.y - size.y / 2);
    std::unique_ptr<CFigure> figure = CreateTextFrame(p1, CDPoint(p1.x + size.x, p1.y + size.y));
    if (CTextBlock* block = figure->GetTextBlock(0)) {
        // The reset comes before the text is given, since afterwards it would undo the format that
        // comes with it.
        block->ResetFormat();
        GiveNewText(*block, *m_pContext, text, fontName, blockFormat);
    }
    return figure;
}

std::unique_ptr<CFigure> CSchematView::CreateTextBoxFigure(CDPoint centre, const std::string& text,
                                                           const std::string& fontName,
                                                           int /*format*/)
{
    const CDPoint size =
        MeasureNewText(m_pShownFigure, *m_pContext, centre, text, fontName, nullptr);
    const CDPoint p1(centre.x - size.x / 2, centre.y - size.y / 2);
    const CDPoint p2(p1.x + size.x, p1.y + size.y);
    auto figure = std::make_unique<CGeometryFigure>(m_pShownFigure, p1);
    InitNewFigure(*figure, kTrackPath);
    for (const CDPoint corner : {CDPoint(p1.x, p2.y), p2, CDPoint(p2.x, p1.y), p1})
        figure->AddDrawnRow(corner, kRowLineTo, CDPoint());
    FinishBoxFigure(*figure, *m_pContext);
    // Context, parent and parent transform are set before the second fit, so that the box is
    // fitted with its place in the group known.
    figure->SetContext(m_pContext.get());
    figure->SetParent(m_pShownFigure);
    if (m_pShownFigure)
        figure->SetParentTransform(m_pShownFigure->GetChildTransform());
    figure->FitToContents();
    // The box is centred on the point.
    const CDPoint local = m_pShownFigure ? m_pShownFigure->PageToLocal(centre) : centre;
    figure->OriginX.SetDouble(local.x);
    figure->OriginY.SetDouble(local.y);
    // With the pin at half the fitted size, the origin set above is the middle of the box: a width
    // of 4 puts the pin at 2. The fit must come first, because the pin is a value taken once from
    // Width and Height.
    figure->LocPinX.SetDouble(figure->Width.GetValue() * 0.5);
    figure->LocPinY.SetDouble(figure->Height.GetValue() * 0.5);
    figure->ResetHandleRecords();
    // The negated pin is held separately and has to follow each change of the pin, before the
    // geometry is recomputed.
    figure->SetNegLocPin(-figure->LocPinX.GetValue(), -figure->LocPinY.GetValue());
    figure->RecalcGeometry();
    figure->UpdateBounds();
    figure->SetLineStyle(0);
    figure->SetFillPattern(0);
    if (CTextBlock* block = figure->GetTextBlock()) {
        block->ResetFormat();
        GiveNewText(*block, *m_pContext, text, fontName, nullptr);
    }
    // ExtractUrl works on a copy, so the block keeps the whole text while the link gets only the
    // address.
    std::string address = text;
    if (ExtractUrl(address)) {
        auto link = std::make_unique<CHyperlink>();
        link->SetKind(CHyperlink::Address);
        link->SetTarget(address);
        link->SetFlag(1);
        if (CDrawing* drawing = m_pContext->GetDrawing())
            if (CPage* page = drawing->GetPage(m_nPageIndex))
                link->SetTargetPage(page->GetRoot());
        figure->SetHyperlink(std::move(link));
        figure->GetDblClickSettings().action = kDblClickHyperlink;
    }
    return figure;
}
