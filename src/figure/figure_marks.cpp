// The marks of a selected figure (handles, ends, pin, controls and padlocks) and the search for
// the mark under a point.

#include "figure/figure.h"
#include "figure/figure_tool_codes.h"
#include "figure/handle_glyphs.h"
#include "view/draw_context.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <utility>

namespace {

// What the first entry of a marks list designates.
struct MarkKind {
    static constexpr int Box = 1;
    static constexpr int Rotation = 2;
    static constexpr int End = 3;
    static constexpr int Pin = 4;
    static constexpr int Controls = 9;
};

// Mouse tolerance of a mark, in device pixels.
constexpr double kHitPixels = 10.0;
// A 1-D figure thicker than this shows its thickness handles before its ends.
constexpr double kThinLine = 2.0;
constexpr int kBoxHandles = 8;
// Controls whose behaviour is above this follow their figure and show no handle.
constexpr int kMaxHandleBehaviour = 4;

using ThicknessHandle = std::pair<int, CDPoint>;

bool IsDesignated(std::span<const int> marks, int markKind, int wanted, int index)
{
    return markKind == wanted && !marks.empty() && marks.front() == index;
}

bool IsCorner(int index)
{
    return index % 2 == 0;
}

/// Whether a box handle shows as a padlock: the size fully locked (or, for the select-type
/// tools, a locked layer), or the handle changes a side whose lock is set.
bool IsBoxHandleLocked(CFigure& figure, int index, bool layerCounts)
{
    if (figure.IsLocked(LockCode::Size) || (layerCounts && figure.IsLayerBlocked(2)))
        return true;
    const BOOL width = figure.GetLockWidth();
    const BOOL height = figure.GetLockHeight();
    if (!width && !height)
        return false;
    if (IsCorner(index))
        return true;
    return (index == 1 || index == 5) ? width != 0 : height != 0;
}

POINT LocalToDevicePoint(CFigure& figure, CDPoint local)
{
    return figure.GetContext()->DocToDevicePoint(figure.LocalToPage(local));
}

/// A point of the parent's local units on the page; the page root's local units are page units.
CDPoint ParentToPage(CFigure& figure, CDPoint point)
{
    CFigure* parent = figure.GetParent();
    return parent ? parent->LocalToPage(point) : point;
}

CDPoint BeginInPage(CFigure& figure)
{
    return ParentToPage(figure, figure.GetBeginPoint());
}

CDPoint EndInPage(CFigure& figure)
{
    return ParentToPage(figure, figure.GetEndPoint());
}

CDPoint PinInLocal(CFigure& figure)
{
    return {figure.LocPinX.GetValue(), figure.LocPinY.GetValue()};
}

bool IsNear(CDPoint point, CDPoint mark, double halfSide)
{
    return std::fabs(point.x - mark.x) <= halfSide && std::fabs(point.y - mark.y) <= halfSide;
}

/// The two thickness handles of a 1-D figure: (W/2, 0) is handle 7 and (W/2, H) handle 3.
void DrawThicknessHandles(CFigure& figure, std::span<const int> marks, int colour, int markKind)
{
    if (figure.GetLockHeight() || figure.IsRouted())
        return;
    const double w = figure.Width.GetValue();
    const double h = figure.Height.GetValue();
    const std::array<ThicknessHandle, 2> handles = {
        {{7, CDPoint(w / 2, 0)}, {3, CDPoint(w / 2, h)}}};
    for (const auto& [index, local] : handles) {
        const POINT p = LocalToDevicePoint(figure, local);
        const int column =
            IsDesignated(marks, markKind, MarkKind::Box, index) ? GlyphColumn::Magenta : colour;
        DrawGlyph0(p.x, p.y, figure.GetContext(), column);
    }
}

void DrawEnd(CFigure& figure, int end, std::span<const int> marks, int colour, int markKind)
{
    CDrawContext* context = figure.GetContext();
    const POINT p = context->DocToDevicePoint(end == 0 ? BeginInPage(figure) : EndInPage(figure));
    if (end == 0 ? figure.GetLockBegin() : figure.GetLockEnd()) {
        DrawGlyph128(p.x, p.y, context);
        return;
    }
    const auto glyph = end == 0 ? DrawGlyph16 : DrawGlyph32;
    if (colour != GlyphColumn::Green && colour != GlyphColumn::Cyan) {
        glyph(p.x, p.y, context, colour);
        return;
    }
    const CFigure* target = end == 0 ? figure.GetBeginConnect() : figure.GetEndConnect();
    const int connectKind = end == 0 ? figure.GetBeginConnectKind() : figure.GetEndConnectKind();
    if (IsDesignated(marks, markKind, MarkKind::End, end))
        glyph(p.x, p.y, context, GlyphColumn::Magenta);
    else if (target && connectKind != GlueMode::Point)
        DrawGlyph176(p.x, p.y, context, GlyphColumn::Magenta); // glued to the whole figure
    else if (target)
        glyph(p.x, p.y, context, GlyphColumn::Red);
    else
        glyph(p.x, p.y, context, colour);
}

void DrawSelectMarks1D(CFigure& figure, std::span<const int> marks, int colour, int markKind)
{
    const bool thick = figure.Height.GetValue() > kThinLine;
    if (thick)
        DrawThicknessHandles(figure, marks, colour, markKind);
    DrawEnd(figure, 0, marks, colour, markKind);
    DrawEnd(figure, 1, marks, colour, markKind);
    if (!thick)
        DrawThicknessHandles(figure, marks, colour, markKind);
}

void DrawSelectMarks2D(CFigure& figure, std::span<const int> marks, int colour, int markKind)
{
    const bool cornersOnly = FigureToolCode::IsConnectorType(figure.GetContext()->GetToolCode());
    const HandleRecords handles = figure.GetHandles();
    for (std::size_t i = 0; i < handles.size(); ++i) {
        const HandlePoint& handle = handles[i];
        if (!handle.InUse)
            break;
        const int index = static_cast<int>(i);
        if (cornersOnly && !IsCorner(index))
            continue;
        const POINT p = LocalToDevicePoint(figure, CDPoint(handle.x, handle.y));
        if (IsBoxHandleLocked(figure, index, true)) {
            DrawGlyph128(p.x, p.y, figure.GetContext());
            continue;
        }
        int column = handle.Glued ? GlyphColumn::Red : colour;
        if (IsDesignated(marks, markKind, MarkKind::Box, index))
            column = GlyphColumn::Magenta;
        DrawGlyph0(p.x, p.y, figure.GetContext(), column);
    }
}

void DrawRotateMarks2D(CFigure& figure, std::span<const int> marks, int colour, int markKind)
{
    CDrawContext* context = figure.GetContext();
    const HandleRecords handles = figure.GetHandles();
    for (std::size_t i = 0; i < handles.size(); ++i) {
        const HandlePoint& handle = handles[i];
        if (!handle.InUse)
            break;
        const int index = static_cast<int>(i);
        const bool corner = IsCorner(index);
        int column = handle.Glued ? GlyphColumn::Red : colour;
        if (IsDesignated(marks, markKind, corner ? MarkKind::Rotation : MarkKind::Box, index))
            column = GlyphColumn::Magenta;
        const POINT p = LocalToDevicePoint(figure, CDPoint(handle.x, handle.y));
        const bool locked =
            corner ? figure.GetLockRotate() != 0 : IsBoxHandleLocked(figure, index, false);
        if (locked)
            DrawGlyph128(p.x, p.y, context);
        else if (corner)
            DrawGlyph64(p.x, p.y, context, column);
        else
            DrawGlyph0(p.x, p.y, context, column);
    }
}

void DrawRotateMarks(CFigure& figure, std::span<const int> marks, int colour, int markKind)
{
    CDrawContext* context = figure.GetContext();
    const bool locked = figure.GetLockRotate() != 0;
    if (figure.Is2D()) {
        DrawRotateMarks2D(figure, marks, colour, markKind);
    } else {
        DrawThicknessHandles(figure, marks, colour, markKind);
        for (int end = 0; end < 2; ++end) {
            const POINT p =
                context->DocToDevicePoint(end == 0 ? BeginInPage(figure) : EndInPage(figure));
            if (locked)
                DrawGlyph128(p.x, p.y, context);
            else
                DrawGlyph64(p.x, p.y, context,
                            IsDesignated(marks, markKind, MarkKind::Rotation, end)
                                ? GlyphColumn::Magenta
                                : colour);
        }
    }
    const POINT pin = LocalToDevicePoint(figure, PinInLocal(figure));
    if (locked) {
        DrawGlyph128(pin.x, pin.y, context);
        return;
    }
    int column = markKind == MarkKind::Pin ? GlyphColumn::Magenta : colour;
    if (!figure.Is2D())
        column = GlyphColumn::Grey;
    DrawGlyph112(pin.x, pin.y, context, column);
}

bool ShowsControlHandle(const CControlRow& control)
{
    return control.XBehaviour.GetByte() <= kMaxHandleBehaviour &&
           control.YBehaviour.GetByte() <= kMaxHandleBehaviour;
}

void DrawControlMarks(CFigure& figure, std::span<const int> marks, int colour, int markKind)
{
    const auto controls = figure.GetControls();
    for (std::size_t i = 0; i < controls.size(); ++i) {
        const CControlRow& control = *controls[i];
        if (!ShowsControlHandle(control) || !control.m_ShowHandle)
            continue;
        const int index = static_cast<int>(i);
        int column = colour;
        if (markKind == MarkKind::Controls && std::ranges::find(marks, index) != marks.end())
            column = GlyphColumn::Magenta;
        else if (control.X.IsGlueFormula() || control.Y.IsGlueFormula())
            column = GlyphColumn::Red;
        const POINT p =
            LocalToDevicePoint(figure, CDPoint(control.X.GetValue(), control.Y.GetValue()));
        DrawGlyph144(p.x, p.y, figure.GetContext(), column);
    }
}

/// Turns a hit box corner into the corner the user sees when the figure is mirrored against
/// its parent chain.
int MirrorCorner(int index, bool mirroredX, bool mirroredY)
{
    if (mirroredX)
        index = index == 0 ? 6 : index == 6 ? 0 : index == 2 ? 4 : index == 4 ? 2 : index;
    if (mirroredY)
        index = index == 0 ? 2 : index == 2 ? 0 : index == 4 ? 6 : index == 6 ? 4 : index;
    return index;
}

/// A press at a page point, with the point in the figure's local units and the half-side of a
/// mark's hit square.
struct HandleSearch {
    CFigure& figure;
    CDPoint page;
    CDPoint local;
    double halfSide;
};

HandleHit MakeHit(int kind, int index, CDPoint point = CDPoint())
{
    HandleHit hit;
    hit.kind = kind;
    hit.index = index;
    hit.point = point;
    return hit;
}

bool IsHandleHit(const HandleSearch& search, const HandlePoint& handle)
{
    return IsNear(search.local, CDPoint(handle.x, handle.y), search.halfSide);
}

std::optional<HandleHit> FindControl(const HandleSearch& search)
{
    const auto controls = search.figure.GetControls();
    for (std::size_t i = 0; i < controls.size(); ++i) {
        const CControlRow& control = *controls[i];
        if (ShowsControlHandle(control) &&
            IsNear(search.local, CDPoint(control.X.GetValue(), control.Y.GetValue()),
                   search.halfSide))
            return MakeHit(HandleHitKind::Control, static_cast<int>(i));
    }
    return std::nullopt;
}

/// The box handles of a 2-D figure under the select-type tools: the sides a set lock leaves
/// usable (none for the connector tools), then the corners while no side is locked, reported
/// as the corner the user sees on a mirrored figure.
std::optional<HandleHit> FindSizeHandle(const HandleSearch& search, int tool)
{
    CFigure& figure = search.figure;
    if (figure.IsLocked(LockCode::Size))
        return std::nullopt;
    const bool lockWidth = figure.GetLockWidth() != 0;
    const bool lockHeight = figure.GetLockHeight() != 0;
    const HandleRecords handles = figure.GetHandles();
    const std::size_t count = std::min<std::size_t>(handles.size(), kBoxHandles);
    if (!FigureToolCode::IsConnectorType(tool)) {
        for (std::size_t i = 1; i < count; i += 2) {
            if (!handles[i].InUse)
                break;
            const bool widthSide = i == 1 || i == 5;
            const bool usable = (!lockWidth && !lockHeight) || (widthSide ? lockHeight : lockWidth);
            if (usable && IsHandleHit(search, handles[i]))
                return MakeHit(HandleHitKind::Size, static_cast<int>(i));
        }
    }
    if (lockWidth || lockHeight)
        return std::nullopt;
    const FigureTransform& chain = figure.GetParentTransform();
    const bool mirroredX = (figure.FlipX.GetByte() != 0) != (chain.flipX == -1);
    const bool mirroredY = (figure.FlipY.GetByte() != 0) != (chain.flipY == -1);
    for (std::size_t i = 0; i < count; i += 2) {
        if (!handles[i].InUse)
            break;
        if (IsHandleHit(search, handles[i]))
            return MakeHit(HandleHitKind::Size,
                           MirrorCorner(static_cast<int>(i), mirroredX, mirroredY));
    }
    return std::nullopt;
}

/// An end of a 1-D figure, tested in page units.
std::optional<HandleHit> FindEnd(const HandleSearch& search, int end, int kind)
{
    const CDPoint point = end == 0 ? BeginInPage(search.figure) : EndInPage(search.figure);
    if (!IsNear(search.page, point, search.halfSide))
        return std::nullopt;
    return MakeHit(kind, end, point);
}

/// The thickness handles of a 1-D figure, unless its height is locked or it is routed; the one
/// away from the pin's side first.
std::optional<HandleHit> FindThicknessHandle(const HandleSearch& search)
{
    CFigure& figure = search.figure;
    if (figure.GetLockHeight() || figure.IsRouted())
        return std::nullopt;
    const double w = figure.Width.GetValue();
    const double h = figure.Height.GetValue();
    const ThicknessHandle top{7, CDPoint(w / 2, 0)};
    const ThicknessHandle bottom{3, CDPoint(w / 2, h)};
    const bool bottomFirst = h != figure.LocPinY.GetValue();
    for (const auto& [index, point] :
         std::array<ThicknessHandle, 2>{bottomFirst ? bottom : top, bottomFirst ? top : bottom}) {
        if (IsNear(search.local, point, search.halfSide))
            return MakeHit(HandleHitKind::Size, index);
    }
    return std::nullopt;
}

/// The ends (unless locked) and thickness handles of a 1-D figure under the select-type tools;
/// a thin line that may change its height offers the thickness handles first.
std::optional<HandleHit> FindLineHandle(const HandleSearch& search)
{
    CFigure& figure = search.figure;
    const auto findEnds = [&]() -> std::optional<HandleHit> {
        if (!figure.GetLockBegin()) {
            if (auto hit = FindEnd(search, 0, HandleHitKind::End))
                return hit;
        }
        if (!figure.GetLockEnd())
            return FindEnd(search, 1, HandleHitKind::End);
        return std::nullopt;
    };
    const bool endsFirst = figure.Height.GetValue() > kThinLine || figure.GetLockHeight();
    if (endsFirst) {
        if (auto hit = findEnds())
            return hit;
    }
    if (auto hit = FindThicknessHandle(search))
        return hit;
    return endsFirst ? std::nullopt : findEnds();
}

/// The ends of a 1-D figure as rotation handles, unless rotation is locked, then its thickness
/// handles.
std::optional<HandleHit> FindLineRotateHandle(const HandleSearch& search)
{
    if (!search.figure.GetLockRotate()) {
        for (const int end : {0, 1}) {
            if (auto hit = FindEnd(search, end, HandleHitKind::Rotation))
                return hit;
        }
    }
    return FindThicknessHandle(search);
}

/// Under the rotate tool: the pin, then the corners as rotation handles (unless rotation is
/// locked) and the sides as size handles (unless their side is locked).
std::optional<HandleHit> FindRotateHandle(const HandleSearch& search)
{
    CFigure& figure = search.figure;
    const bool lockRotate = figure.GetLockRotate() != 0;
    if (!lockRotate && IsNear(search.local, PinInLocal(figure), search.halfSide))
        return MakeHit(HandleHitKind::Pin, -1);
    const bool lockWidth = figure.GetLockWidth() != 0;
    const bool lockHeight = figure.GetLockHeight() != 0;
    const bool sizeLocked = figure.GetLockAspect() && (lockWidth || lockHeight);
    const HandleRecords handles = figure.GetHandles();
    for (std::size_t i = 0; i < handles.size(); ++i) {
        if (!handles[i].InUse)
            break;
        if (!IsHandleHit(search, handles[i]))
            continue;
        const int index = static_cast<int>(i);
        if (IsCorner(index)) {
            if (!lockRotate)
                return MakeHit(HandleHitKind::Rotation, index);
            continue;
        }
        const bool widthSide = index == 1 || index == 5;
        if (!sizeLocked && !(widthSide ? lockWidth : lockHeight))
            return MakeHit(HandleHitKind::Size, index);
    }
    return std::nullopt;
}

} // namespace

void CFigure::DrawMarks(std::span<const int> marks, int colour, int markKind)
{
    if (!m_pContext || IsLayerBlocked(1) || m_TrackMode != -1)
        return;
    if (GetAlignBox())
        DrawSelection(colour);
    const int tool = m_pContext->GetToolCode();
    if (GetObjHandles()) {
        if (FigureToolCode::IsSelectType(tool)) {
            if (m_Is2D)
                DrawSelectMarks2D(*this, marks, colour, markKind);
            else
                DrawSelectMarks1D(*this, marks, colour, markKind);
        } else if (tool == FigureToolCode::Rotate) {
            DrawRotateMarks(*this, marks, colour, markKind);
        }
    }
    if (GetCtrlHandles() && FigureToolCode::ShowsControls(tool))
        DrawControlMarks(*this, marks, colour, markKind);
}

BOOL CFigure::GetHandleAt(CDPoint pagePoint, HandleHit& hit, int /*ignored*/, BOOL setActive)
{
    if (!m_pContext)
        return FALSE;
    if (setActive)
        m_ActiveHandle = -1;
    const HandleSearch search{*this, pagePoint, PageToLocal(pagePoint),
                              kHitPixels * m_pContext->GetScaleByZoom()};
    const int tool = m_pContext->GetToolCode();
    std::optional<HandleHit> found;
    if (GetCtrlHandles() && FigureToolCode::ShowsControls(tool))
        found = FindControl(search);
    if (!found && GetObjHandles()) {
        if (FigureToolCode::IsSelectType(tool))
            found = m_Is2D ? FindSizeHandle(search, tool) : FindLineHandle(search);
        else if (tool == FigureToolCode::Rotate)
            found = m_Is2D ? FindRotateHandle(search) : FindLineRotateHandle(search);
    }
    if (!found)
        return FALSE;
    hit = *found;
    if (setActive)
        m_ActiveHandle = found->index;
    return TRUE;
}
