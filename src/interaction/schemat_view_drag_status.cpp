// The status bar during drags: pane 1 shows the dragged size, the angle of a turn or the
// selected figure's size and angle; pane 2 the pointer position, all in the drawing's unit.

#include "app/schemat_app.h"
#include "app/status_panes.h"
#include "core/length_text.h"
#include "core/numeric_functions.h"
#include "document/schemat_doc.h"
#include "figure/figure.h"
#include "platform/framework/string_table.h"
#include "text/text_block.h"
#include "view/draw_context.h"
#include "interaction/mouse_states.h"
#include "view/schemat_view.h"

#include <cmath>
#include <cstdio>

namespace {

constexpr UINT kWidthText = 33149;
constexpr UINT kHeightText = 33150;
constexpr UINT kAngleText = 33151;
constexpr UINT kXText = 33152;
constexpr UINT kYText = 33153;
constexpr UINT kMouseText = 33154;
/// The size pane's text when there is nothing to show.
constexpr const char* kNoSize = "    ";
/// Radians to degrees with the program's value of pi.
constexpr double kDegreesPerRadian = 180.0 / 3.1415926535;

/// " Angle: " and the angle in degrees with one decimal and the degree sign.
std::string AngleText(double degrees)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.1f%c ", degrees, 176);
    return LoadString(kAngleText) + buffer;
}

/// The angle of a figure in degrees: a 2-D figure's Angle, a 1-D figure's direction from its
/// begin to its end (turned half round when flipped).
double FigureDegrees(CFigure* figure)
{
    if (figure->Is2D())
        return figure->Angle.GetValue() * kDegreesPerRadian;
    double angle = std::atan2(figure->EndY().GetValue() - figure->BeginY().GetValue(),
                              figure->EndX().GetValue() - figure->BeginX().GetValue());
    if (figure->FlipX.GetValue() != 0)
        angle += 3.1415926535;
    return angle * kDegreesPerRadian;
}

/// The angle brought into (-180, 180] for display. Directions measured with the exact pi and
/// converted with the program's pi overshoot half a turn by a trace, so the angle is first
/// rounded to millionths of a degree: a line drawn right to left reads 180.0, not -180.0.
double DisplayDegrees(double degrees)
{
    return NormalizeDegrees(std::round(degrees * 1e6) / 1e6);
}

/// The angle of a text block on its figure, in degrees.
double TextDegrees(const CTextBlock& block)
{
    return (block.GetTextAngle() + block.GetOwnerPlacement().angle) * kDegreesPerRadian;
}

} // namespace

std::string CSchematView::GetStatusSizeText()
{
    const int units = m_pDoc ? m_pDoc->GetUnits() : 0;
    auto length = [units](double value) { return FormatLength(value, units, FALSE); };
    auto sizeText = [&](double width, double height) {
        return LoadString(kWidthText) + length(width) + "," + LoadString(kHeightText) +
               length(height) + " ";
    };
    const int action = m_pContext ? m_pContext->GetDragAction() : DragNone;
    switch (action) {
    case DragRectangle:
    case DragEllipse:
    case DragConnector:
    case DragPath:
    case DragContinuePath:
    case DragRubberBand:
    case DragStamp:
        return sizeText(std::fabs(std::trunc(m_ptCurrent.x - m_ptPress.x)),
                        std::fabs(std::trunc(m_ptCurrent.y - m_ptPress.y)));
    case PressRotationHandle:
    case DragRotate:
        if (m_pTarget)
            return AngleText(DisplayDegrees(FigureDegrees(m_pTarget)));
        break;
    case DragRotateSelection: return AngleText(m_dDragAngle * kDegreesPerRadian);
    case DragTextRotate:
        if (CTextBlock* block = m_pTarget ? m_pTarget->GetTextBlock(0) : nullptr)
            return AngleText(DisplayDegrees(TextDegrees(*block)));
        break;
    case DragBoxHandle:
        if (m_pTarget) {
            const CDPoint size = m_pTarget->GetTrackedSize();
            return sizeText(size.x, size.y);
        }
        break;
    case DragTextHandle:
        if (CTextBlock* block = m_pTarget ? m_pTarget->GetTextBlock(0) : nullptr)
            return sizeText(block->GetTrackSize().x, block->GetTrackSize().y);
        break;
    default: break;
    }

    // The selected figure.
    if (m_Selection.empty())
        return kNoSize;
    CFigure* figure = GetActiveFigure(m_Selection.front()->pFigure);
    if (!figure)
        return kNoSize;
    const int tool = m_pContext ? m_pContext->GetToolCode() : ToolSelect;
    switch (figure->GetType()) {
    case FigureType::Geometry:
    case FigureType::Connector:
        if (tool == ToolTextBox) {
            CTextBlock* block = figure->GetTextBlock(0);
            if (!block)
                return kNoSize;
            return LoadString(kWidthText) + length(block->GetTextWidth()) + "," +
                   LoadString(kHeightText) + length(block->GetTextHeight()) + "," +
                   AngleText(DisplayDegrees(TextDegrees(*block)));
        }
        [[fallthrough]];
    case FigureType::Group:
    case FigureType::Picture:
        return LoadString(kWidthText) + length(figure->Width.GetValue()) + "," +
               LoadString(kHeightText) + length(figure->Height.GetValue()) + "," +
               AngleText(DisplayDegrees(FigureDegrees(figure)));
    case FigureType::Guide:
        if (figure->IsHorizontalGuide())
            return LoadString(kYText) + length(figure->OriginY.GetValue()) + " ";
        return LoadString(kXText) + length(figure->OriginX.GetValue()) + " ";
    default: return kNoSize;
    }
}

std::string CSchematView::GetStatusPositionText()
{
    const int units = m_pDoc ? m_pDoc->GetUnits() : 0;
    return LoadString(kMouseText) + "[ " + FormatLength(m_ptCurrentRaw.x, units, FALSE) + ", " +
           FormatLength(m_ptCurrentRaw.y, units, FALSE) + " ]";
}

void CSchematView::UpdateStatusBar()
{
    CSchematApp* app = GetSchematApp();
    CIndicatorStatusBar* bar = app ? app->GetStatusBar() : nullptr;
    if (!bar)
        return;
    bar->SetPositionPanes(GetStatusSizeText(), GetStatusPositionText());
}
