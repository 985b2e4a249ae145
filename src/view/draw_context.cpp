/*
 * Keeps the scale and offsets that turn document units into pixels and back, and forwards editing
 * calls to the bound page and drawing. The conversions use stored factors, so a new zoom, drawing
 * scale or pixels per unit takes effect when RecalcScale has run. Positions use the scale and the
 * pixel offsets, sizes the scale alone. Without a page or drawing, queries return neutral defaults
 * and requests do nothing. Edits go between BeginChange and EndChange, which has the page finish
 * its update.
 */
#include "view/draw_context.h"

#include "core/font_table.h"
#include "core/formula_engine.h"
#include "core/int_to_int_map.h"
#include "core/numeric_conversion.h"
#include "document/drawing.h"
#include "document/page.h"
#include "figures/group_figure.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/gdi_types.h"

#include <algorithm>
#include <cmath>
#include <tuple>
#include <utility>

namespace {

// What a screen that answers no resolution is taken to have.
constexpr int kFallbackLogPixels = 96;

constexpr double kMillimetresPerInch = 25.4;
constexpr double kDirectionTolerance = 0.00001;

// LOGPIXELSX and LOGPIXELSY of the screen; a screen that answers less than one pixel per
// millimetre would make every conversion divide by zero.
std::pair<int, int> ScreenLogPixels()
{
    // An information context is enough to ask for capabilities and cannot be drawn on.
    CDC screen;
    if (!screen.CreateIC("DISPLAY", nullptr, nullptr, nullptr))
        return {kFallbackLogPixels, kFallbackLogPixels};
    auto valid = [](int dpi) { return dpi >= kMillimetresPerInch ? dpi : kFallbackLogPixels; };
    return {valid(screen.GetDeviceCaps(LOGPIXELSX)), valid(screen.GetDeviceCaps(LOGPIXELSY))};
}

// Scales a length lying at an angle in radians when the axes may differ. With equal factors the
// direction does not matter. Otherwise the two components are scaled apart and joined: length 10
// with cosine 0.6 and sine 0.8, at factors 2 and 1, gives hypot(12, 8), about 14.4.
double ScaledLength(double length, double angle, double factorX, double factorY)
{
    if (factorX == factorY)
        return length * factorX;
    const double cosine = std::cos(angle);
    if (std::fabs(cosine) <= kDirectionTolerance)
        return length * factorY;
    if (std::fabs(cosine - 1) <= kDirectionTolerance)
        return length * factorX;
    return std::hypot(cosine * length * factorX, std::sin(angle) * length * factorY);
}

} // namespace

CDrawContext::CDrawContext()
{
    Init();
    m_nPrintScale = 1;
    m_pPage = nullptr;
    m_pDrawing = nullptr;
    m_ConnectionMode = 0;
    m_bExport = 0;
}

CDrawContext::~CDrawContext()
{
    if (g_pEvalContext == this)
        g_pEvalContext = nullptr; // formula functions must not find a dead context
}

void CDrawContext::CreateHelper()
{
    // The old map goes first, so that m_pIdRenumberMap does not keep pointing to a freed one.
    DeleteHelper();
    m_pHelper = std::make_unique<CIntToIntMap>();
    m_pIdRenumberMap = m_pHelper.get();
}

void CDrawContext::DeleteHelper()
{
    if (!m_pHelper)
        return;
    // m_pIdRenumberMap does not own its map and may point to another one, which is then left in
    // place.
    if (m_pIdRenumberMap == m_pHelper.get())
        m_pIdRenumberMap = nullptr;
    m_pHelper.reset();
}

double CDrawContext::PixelsPerUnitFor(int logPixels)
{
    // Rounds to whole pixels per millimetre, then divides by ten for units of 0.1 mm: 96 / 25.4 is
    // 3.78, which rounds to 4 and gives 0.4.
    return std::floor(logPixels / kMillimetresPerInch + 0.5) / 10;
}

void CDrawContext::Init()
{
    std::tie(m_nLogPixelsX, m_nLogPixelsY) = ScreenLogPixels();
    m_PixelsPerUnitX = PixelsPerUnitFor(m_nLogPixelsX);
    m_PixelsPerUnitY = PixelsPerUnitFor(m_nLogPixelsY);
    m_Zoom = 1.0;
    m_ToolCode = 0;
    m_DragAction = 0;
    m_bGlue = TRUE;
    m_GlueTargets = {0, 1, 0, 0, 1};
    m_ChangeRect = CDRect();
    m_LimitRect = CDRect();
    m_ClientRect = RECT{};
    m_ScrollOffset = CDPoint();
    // The drawing scale is taken as 1 here, so a drawing with another scale needs RecalcScale
    // afterwards. At 0.4 pixels per unit and zoom 1, a pixel is 2.5 units.
    m_ScaleByZoom = 1 / m_Zoom;
    m_DevToDocX = m_ScaleByZoom / m_PixelsPerUnitX;
    m_DocToDevX = m_PixelsPerUnitX / m_ScaleByZoom;
    m_DevToDocY = m_ScaleByZoom / m_PixelsPerUnitY;
    m_DocToDevY = m_PixelsPerUnitY / m_ScaleByZoom;
    m_bExport = 0;
}

int CDrawContext::PointsToPixels(double points) const
{
    constexpr double kUnitsPerPoint = 3.5277777777777777; // 0.1 mm per point
    // The drawing scale plays no part, so text keeps its paper size. At 0.4 pixels per unit and
    // zoom 1, 12 points are 42.3 units, or 17 pixels.
    return RoundToInt(points * kUnitsPerPoint * m_PixelsPerUnitY * m_Zoom);
}

void CDrawContext::RecalcScale()
{
    const double scale = GetDrawingScale();
    // With scale 100, zoom 2 and 0.4 pixels per unit this is 50, so a pixel covers 125 units and a
    // unit 0.008 pixels. Zoom and pixels per unit must not be zero, as both are divisors.
    m_ScaleByZoom = scale / m_Zoom;
    m_DevToDocX = m_ScaleByZoom / m_PixelsPerUnitX;
    m_DocToDevX = m_PixelsPerUnitX / m_ScaleByZoom;
    m_DevToDocY = m_ScaleByZoom / m_PixelsPerUnitY;
    m_DocToDevY = m_PixelsPerUnitY / m_ScaleByZoom;
    // The drawing scale cancels out here, leaving pixels per unit times zoom: 100 * 0.008 is 0.8.
    // These factors suit lengths given in paper units.
    m_DeviceScaleX = scale * m_DocToDevX;
    m_DeviceScaleY = scale * m_DocToDevY;
    m_DeviceScale = m_DeviceScaleX;
}

// ---- Conversions

double CDrawContext::DeviceToDocLength(const double& length, double angle)
{
    return ScaledLength(length, angle, m_DevToDocX, m_DevToDocY);
}

double CDrawContext::DocToDeviceLength(const double& length, double angle)
{
    return ScaledLength(length, angle, m_DocToDevX, m_DocToDevY);
}

CDRect CDrawContext::DeviceToDocRect(RECT rect)
{
    // Both offsets are in pixels, so they come off before the scaling; the way back adds them
    // after it.
    const CDPoint offset = m_Origin + m_ScrollOffset;
    return CDRect((rect.left - offset.x) * m_DevToDocX, (rect.top - offset.y) * m_DevToDocY,
                  (rect.right - offset.x) * m_DevToDocX, (rect.bottom - offset.y) * m_DevToDocY);
}

CDPoint& CDrawContext::DeviceToDocSize(CDPoint& vector)
{
    // A size has no position, so no offset applies. The caller's vector is changed in place and
    // returned.
    vector.Set(vector.x * m_DevToDocX, vector.y * m_DevToDocY);
    return vector;
}

SIZE& CDrawContext::DeviceToDocSizeInt(SIZE& vector)
{
    vector.cx = RoundToInt(vector.cx * m_DevToDocX);
    vector.cy = RoundToInt(vector.cy * m_DevToDocY);
    return vector;
}

CDPoint& CDrawContext::DeviceToDocPoint(CDPoint& point)
{
    const CDPoint offset = m_Origin + m_ScrollOffset;
    point.Set((point.x - offset.x) * m_DevToDocX, (point.y - offset.y) * m_DevToDocY);
    return point;
}

RECT CDrawContext::DocToDeviceRect(CDRect rect)
{
    const CDPoint offset = m_Origin + m_ScrollOffset;
    // Each edge is rounded on its own, so the pixel width depends on the position. At 0.4 pixels
    // per unit without offsets, 1 to 12 becomes 0 to 5, but 2 to 13 becomes 1 to 5.
    return RECT{RoundToInt(rect.left * m_DocToDevX + offset.x),
                RoundToInt(rect.top * m_DocToDevY + offset.y),
                RoundToInt(rect.right * m_DocToDevX + offset.x),
                RoundToInt(rect.bottom * m_DocToDevY + offset.y)};
}

POINT CDrawContext::DocToDevicePoint(const CDPoint& point)
{
    // Not through the overridable DocToDevicePointD: an area context has already taken its
    // origin off the point.
    const CDPoint offset = m_Origin + m_ScrollOffset;
    // m_DocumentShift is in document units and is added before scaling, unlike the pixel offset.
    return POINT{RoundToInt((point.x + m_DocumentShift.x) * m_DocToDevX + offset.x),
                 RoundToInt((point.y + m_DocumentShift.y) * m_DocToDevY + offset.y)};
}

void CDrawContext::DocToDevicePoints(std::span<const CDPoint> points, std::span<POINT> device)
{
    const CDPoint offset = m_Origin + m_ScrollOffset;
    // The shorter span sets the count, so neither is overrun; further device entries keep their
    // values.
    const std::size_t count = std::min(points.size(), device.size());
    for (std::size_t i = 0; i < count; ++i) {
        const CDPoint& point = points[i];
        device[i] = POINT{RoundToInt((point.x + m_DocumentShift.x) * m_DocToDevX + offset.x),
                          RoundToInt((point.y + m_DocumentShift.y) * m_DocToDevY + offset.y)};
    }
}

CDPoint& CDrawContext::DocToDeviceSize(CDPoint& vector)
{
    vector.Set(vector.x * m_DocToDevX, vector.y * m_DocToDevY);
    return vector;
}

SIZE& CDrawContext::DocToDeviceSizeInt(SIZE& vector)
{
    vector.cx = RoundToInt(vector.cx * m_DocToDevX);
    vector.cy = RoundToInt(vector.cy * m_DocToDevY);
    return vector;
}

CDPoint CDrawContext::DocToDevicePointD(CDPoint point)
{
    // The same mapping as DocToDevicePoint but without rounding, for callers that need fractions
    // of a pixel.
    const CDPoint offset = m_Origin + m_ScrollOffset;
    return {(point.x + m_DocumentShift.x) * m_DocToDevX + offset.x,
            (point.y + m_DocumentShift.y) * m_DocToDevY + offset.y};
}

double CDrawContext::GetPageWidth()
{
    return m_pDrawing ? m_pDrawing->GetPageWidth() : 0.0;
}

double CDrawContext::GetPageHeight()
{
    return m_pDrawing ? m_pDrawing->GetPageHeight() : 0.0;
}

CDPoint CDrawContext::GetPageCenter()
{
    const double scale = GetDrawingScale();
    // The page size is multiplied by the drawing scale to reach document units: a width of 2100 at
    // scale 10 has its centre at 10500.
    return {GetPageWidth() * scale * 0.5, GetPageHeight() * scale * 0.5};
}

void CDrawContext::AddChangeRect(const CDRect& rect)
{
    CDRect area = rect;
    area.NormalizeRect();
    if (area.IsEmpty())
        return;
    // An empty rectangle is replaced, not merged. Merging (50, 50, 60, 60) into one of zeros would
    // stretch the result to the origin.
    if (m_ChangeRect.IsEmpty()) {
        m_ChangeRect = area;
        return;
    }
    m_ChangeRect.NormalizeRect();
    m_ChangeRect.left = std::min(m_ChangeRect.left, area.left);
    m_ChangeRect.top = std::min(m_ChangeRect.top, area.top);
    m_ChangeRect.right = std::max(m_ChangeRect.right, area.right);
    m_ChangeRect.bottom = std::max(m_ChangeRect.bottom, area.bottom);
}

void CDrawContext::SaveViewState()
{
    m_SavedViewState = {m_ScrollOffset, m_Origin, m_PixelsPerUnitX, m_PixelsPerUnitY, m_Zoom};
}

void CDrawContext::SwapViewState()
{
    // A second call puts the first state back. The conversion factors are not swapped, so
    // RecalcScale has to run before converting again. SaveViewState must have filled the saved
    // state beforehand.
    std::swap(m_ScrollOffset, m_SavedViewState.scrollOffset);
    std::swap(m_Origin, m_SavedViewState.origin);
    std::swap(m_PixelsPerUnitX, m_SavedViewState.pixelsPerUnitX);
    std::swap(m_PixelsPerUnitY, m_SavedViewState.pixelsPerUnitY);
    std::swap(m_Zoom, m_SavedViewState.zoom);
}

std::unique_ptr<CGdiSurface> CDrawContext::SetSurface(std::unique_ptr<CGdiSurface> surface)
{
    // A null surface is refused and the current one stays. Otherwise the caller receives the
    // previous surface, if there was one, and owns it.
    if (!surface)
        return nullptr;
    std::swap(surface, m_pSurface);
    return surface;
}

// ---- What the context shows

CGroupFigure* CDrawContext::GetPageRoot() const
{
    return m_pPage ? m_pPage->GetRoot() : nullptr;
}

int CDrawContext::NextFreeId()
{
    return m_pPage ? m_pPage->NextFreeId() : 0;
}

double CDrawContext::GetDrawingScale() const
{
    // 1.0 is the neutral factor; RecalcScale derives its divisors from this value, so zero would
    // not do.
    return m_pDrawing ? m_pDrawing->GetScaleFactor() : 1.0;
}

void CDrawContext::SetDrawingScale(double scale)
{
    if (m_pDrawing)
        m_pDrawing->SetScaleFactor(scale);
}

double CDrawContext::GetShadowOffsetX() const
{
    return m_pDrawing ? m_pDrawing->GetShadowOffsetX() : 0.0;
}

double CDrawContext::GetShadowOffsetY() const
{
    return m_pDrawing ? m_pDrawing->GetShadowOffsetY() : 0.0;
}

COLORREF CDrawContext::GetColor(int index) const
{
    return m_pDrawing ? m_pDrawing->GetColor(index) : CDrawing::GetDefaultColor(index);
}

int CDrawContext::FindColorIndex(COLORREF color) const
{
    if (!m_pDrawing)
        return -1;
    const auto& colors = m_pDrawing->GetColors();
    const auto found = std::find(colors.begin(), colors.end(), color);
    // Gives the first match when a colour occurs twice, and -1 when it is absent.
    return found == colors.end() ? -1 : static_cast<int>(found - colors.begin());
}

const FontDescription& CDrawContext::GetFontDescription(int index) const
{
    return m_pDrawing ? m_pDrawing->GetFontRecord(index) : g_DefaultFontDescription;
}

BOOL CDrawContext::IsLayerBlocked(int layer, int what) const
{
    // Without a drawing, or with an index that is no layer, nothing counts as blocked.
    if (!m_pDrawing || !CDrawing::IsLayerIndex(layer))
        return FALSE;
    const BOOL hidden = !m_pDrawing->GetLayerVisible(layer);
    const BOOL locked = m_pDrawing->GetLayerLocked(layer);
    // The values combine like bits: 1 asks for hidden, 2 for locked and 3 for either.
    switch (what) {
    case 1: return hidden;
    case 2: return locked;
    case 3: return hidden || locked;
    default: return FALSE;
    }
}

BOOL CDrawContext::IsRecordingUndo(const CDrawContext* context)
{
    if (!context || !context->m_pDrawing)
        return FALSE;
    return context->m_pDrawing->GetUndoHistory().IsRecording();
}

// ---- The change bracket

CLinkRegistry* CDrawContext::GetLinks() const
{
    // The registry belongs to the page. The glue and reference calls below do nothing when this is
    // null.
    return m_pPage ? &m_pPage->GetLinkRegistry() : nullptr;
}

void CDrawContext::BeginChange()
{
    if (m_pPage)
        m_pPage->BeginUpdate();
}

BOOL CDrawContext::CellChanged(CCell* cell, CFigure* figure)
{
    return m_pPage ? m_pPage->NotifyCellChanged(cell, figure) : FALSE;
}

RecalcResult CDrawContext::EndChange()
{
    // Set before the update ends, because formula functions evaluated during it look up their
    // context here. It stays set afterwards, which is why the destructor clears it.
    g_pEvalContext = this;
    return m_pPage ? m_pPage->EndUpdate() : RecalcResult{};
}

void CDrawContext::SetPageModified(BOOL modified)
{
    if (m_pPage)
        m_pPage->SetExtentPending(modified);
}

void CDrawContext::SetRepaintPending(BOOL pending)
{
    if (m_pPage)
        m_pPage->SetRepaintPending(pending);
}

void CDrawContext::RequestHandleCheck()
{
    if (m_pPage)
        m_pPage->SetHandleCheckPending(TRUE);
}

void CDrawContext::AddChangedFigure(CFigure* figure)
{
    if (m_pPage)
        m_pPage->AddChangedFigure(figure);
}

BOOL CDrawContext::IsCellNotPending(const CCell* cell) const
{
    const CLinkRegistry* links = GetLinks();
    // Without a registry nothing can be pending, so the answer is true.
    return !links || !links->IsCellPending(cell);
}

void CDrawContext::UnscheduleCell(const CCell* cell)
{
    if (CLinkRegistry* links = GetLinks())
        links->UnscheduleCell(cell);
}

// ---- Glue and references

void CDrawContext::AddGlue(CFigure* figure, CFigure* target)
{
    if (CLinkRegistry* links = GetLinks())
        links->AddGlue(figure, target);
}

void CDrawContext::RemoveGlue(CFigure* figure, CFigure* target, int ends)
{
    if (CLinkRegistry* links = GetLinks())
        links->RemoveGlue(figure, target, ends);
}

void CDrawContext::DetachAllFromTarget(CFigure* target)
{
    if (CLinkRegistry* links = GetLinks())
        links->DisconnectAll(target);
}

void CDrawContext::DetachFromConnectionPoint(CFigure* target, int index)
{
    if (CLinkRegistry* links = GetLinks())
        links->DisconnectPoint(target, index);
}

void CDrawContext::MarkGluedForRecalc(CFigure* target)
{
    if (CLinkRegistry* links = GetLinks())
        links->MarkGluedForRecalc(target);
}

void CDrawContext::CopyGlueList(CFigure* target, std::vector<CFigure*>& out) const
{
    // Without a page, out stays as the caller passed it.
    if (const CLinkRegistry* links = GetLinks())
        links->GetGluedConnectors(target, out);
}

void CDrawContext::GetGluedConnectors(CFigure* target, std::vector<CFigure*>& out) const
{
    // The same registry call as in CopyGlueList, so both fill out alike.
    if (const CLinkRegistry* links = GetLinks())
        links->GetGluedConnectors(target, out);
}

void CDrawContext::ReplaceGlueTargets(CFigure* original,
                                      const std::vector<CFigure*>& originalMembers,
                                      CFigure* replacement,
                                      const std::vector<CFigure*>& replacementMembers)
{
    if (CLinkRegistry* links = GetLinks())
        links->ReplaceGlueTargets(original, originalMembers, replacement, replacementMembers);
}

void CDrawContext::RemoveReferences(CCell* cell, BOOL clearCells)
{
    if (CLinkRegistry* links = GetLinks())
        links->RemoveReferencesTo(cell, clearCells);
}

void CDrawContext::RemoveCellLinks(CCell* cell)
{
    if (CLinkRegistry* links = GetLinks())
        links->RemoveCell(cell);
}
