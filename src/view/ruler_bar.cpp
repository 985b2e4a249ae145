/*
 * Draws a ruler along an edge of the drawing view, marks the pointer's position on it and starts
 * guides dragged out of it. For a paint, GetScaleInput gathers the view's zoom, units and scroll
 * into plain numbers, ComputeRulerTicks turns them into ticks, and DrawScale draws these with
 * their labels into the off-screen m_Picture, which OnPaint copies to the window. The marker is
 * drawn straight on the window in XOR mode, so m_Marker must match what is on the screen; painting
 * and resizing reset it. A guide begins with the capture taken on button down and is handed to the
 * view by OnMouseMove.
 */
#include "view/ruler_bar.h"

#include "core/formula_names.h"
#include "core/numeric_conversion.h"
#include "document/drawing.h"
#include "document/schemat_doc.h"
#include "figures/group_figure.h"
#include "platform/framework/system_colors.h"
#include "platform/framework/view.h"
#include "platform/gdi/pen.h"
#include "view/draw_context.h"
#include "interaction/grid_step.h"
#include "view/schemat_view.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr COLORREF kScaleColor = RGB(200, 200, 200);
constexpr COLORREF kMarkerColor = RGB(0, 255, 255);
constexpr int kScrollHandTool = 17;
// Label widths are reckoned at this fixed number of pixels per character, not measured;
// FitRulerLabel and the boxes in DrawScale must use the same number.
constexpr int kCharWidth = 5;
constexpr BYTE kCyrillicCharset = 204;
constexpr BYTE kStrokePrecision = 3;
constexpr BYTE kStrokeClip = 2;
constexpr BYTE kDraftQuality = 1;

/// The longest run of ticks a ruler draws: far more than any screen, so a broken division
/// length cannot run away.
constexpr std::size_t kMaxTicks = 100000;

} // namespace

// ---- The scale.

std::vector<RulerTick> ComputeRulerTicks(RulerScaleInput in)
{
    std::vector<RulerTick> ticks;
    // Long numbers need room: divisions of 10000 at 40 pixels become divisions of 20000 at 80.
    // Pixels and value double together, so the scale stays true.
    if (in.divisionValue >= 10000.0 && in.divisionPixels <= 40.0) {
        in.divisionPixels *= 2.0;
        in.divisionValue *= 2.0;
    }
    const double L = in.divisionPixels;
    // This must come before the division by L below; a step under one pixel, or one that is not
    // finite, gives an empty ruler.
    if (!std::isfinite(L) || L < 1.0 || in.visibleEnd <= in.visibleStart)
        return ticks;
    const int parts = in.eighths ? 8 : 10;
    const int h = in.thickness;
    const double distance = static_cast<double>(in.visibleStart) - in.pageOrigin;
    // Finds a division at or before the visible start. With the origin at 100, the start at 20 and
    // L = 50, the distance is -80, trunc gives -1 and the correction -2, so major is 0. For a
    // positive distance between divisions this begins one division early, and the extra ticks are
    // skipped below.
    double i = std::trunc(distance / L);
    if (distance != i * L)
        i -= 1.0;
    double major = in.pageOrigin + i * L;
    double value = i * in.divisionValue;
    for (int k = 0; ticks.size() < kMaxTicks; ++k) {
        const int sub = k % parts;
        if (sub == 0 && k > 0) {
            major += L;
            value += in.divisionValue;
        }
        // Each tick is placed from its division's start in floating point and rounded only here,
        // so rounding errors do not add up along a division.
        const int position = RoundToInt(major + sub * L / parts);
        if (position > in.visibleEnd)
            break;
        if (position < in.visibleStart)
            continue;
        RulerTick tick;
        tick.position = position;
        if (sub == 0) {
            tick.length = h;
            tick.labelled = true;
            tick.value = value;
        } else if (sub * 2 == parts) {
            // With tenths this is the fifth tick, with eighths the fourth. For a thickness of 16
            // the lengths are 16 at a division, 12 at its half, 10 at the quarters (eighths only)
            // and 8 elsewhere.
            tick.length = h / 2 + h / 4;
        } else if (in.eighths && sub % 2 == 0) {
            tick.length = h / 2 + h / 8;
        } else {
            tick.length = h / 2;
        }
        ticks.push_back(tick);
    }
    return ticks;
}

std::string FormatRulerLabel(double value)
{
    if (!std::isfinite(value))
        return {};
    if (std::fabs(value) < 0.000001)
        value = 0.0;
    char text[400];
    if (std::fabs(value) >= 1000000.0) {
        // Only the digits before the point are kept, and atoi drops the exponent's plus sign and
        // leading zero: 3000000 prints as "3.000000e+06" and becomes "3E6".
        std::snprintf(text, sizeof text, "%e", value);
        const char* e = std::strchr(text, 'e');
        const int exponent = e ? std::atoi(e + 1) : 0;
        std::string digits(text, static_cast<std::size_t>(std::strcspn(text, ".e")));
        char result[64];
        std::snprintf(result, sizeof result, "%sE%d", digits.c_str(), exponent);
        return result;
    }
    std::snprintf(text, sizeof text, "%.5f", value);
    std::string label(text);
    // Seven characters, plus one for a minus sign: 1234.5 prints as "1234.50000", is cut to
    // "1234.50" and ends as "1234.5".
    label.resize(std::min<std::size_t>(label.size(), value < 0.0 ? 8 : 7));
    // Zeros may go only after a decimal point. 999999.999999 rounds to "1000000.00000" and is cut
    // to "1000000", whose zeros must stay.
    if (label.find('.') != std::string::npos) {
        while (!label.empty() && label.back() == '0')
            label.pop_back();
        if (!label.empty() && label.back() == '.')
            label.pop_back();
    }
    // A value such as -0.000002 passes the zero test above but still prints as "-0.00000", which
    // is stripped to "-0".
    if (label == "-0")
        label = "0";
    return label;
}

std::string FitRulerLabel(const std::string& label, int start, int edge)
{
    const long long n = static_cast<long long>(label.size());
    if (static_cast<long long>(start) + kCharWidth * n + 1 <= edge)
        return label;
    // With start 100 and edge 112, "1234" would need to reach 121; (112 - 100 - 1) / 5 leaves two
    // characters, "12". With no room the result is empty.
    const long long fit =
        std::max<long long>(0, (static_cast<long long>(edge) - start - 1) / kCharWidth);
    return label.substr(0, static_cast<std::size_t>(std::min(fit, n)));
}

// ---- The bar.

CRulerBar::CRulerBar() = default;

CRulerBar::~CRulerBar()
{
    // The window goes while the bar's fonts and picture still exist, as members are destroyed
    // after this body.
    DestroyWindow();
}

BOOL CRulerBar::Create(CFrameWnd* parentFrame, DWORD style, BOOL guidesAllowed, const RECT& rect,
                       CWnd* parentWindow)
{
    m_pFrame = parentFrame;
    m_bHorizontal = (style & kAlignTop) == kAlignTop;
    m_nClassCursor =
        guidesAllowed ? (m_bHorizontal ? kCursorHorizontal : kCursorVertical) : kCursorNoGuides;
    if (!guidesAllowed)
        m_nGuideDragMode = 2;
    return CreateEx(WS_CHILD | WS_VISIBLE, rect, parentWindow ? parentWindow : parentFrame,
                    m_bHorizontal ? 59393 : 59394);
}

SIZE CRulerBar::CalcFixedLayout(SIZE available) const
{
    return m_bHorizontal ? SIZE{available.cx, kThickness} : SIZE{kThickness, available.cy};
}

CSchematView* CRulerBar::GetActiveView() const
{
    // Gives null without a frame or when the active view is of another class, so callers must test
    // the result.
    return m_pFrame ? dynamic_cast<CSchematView*>(m_pFrame->GetActiveView()) : nullptr;
}

void CRulerBar::OnSysColorChange()
{
    m_Face = GetSystemColor(SystemColor::ButtonFace);
    m_Highlight = GetSystemColor(SystemColor::ButtonHighlight);
    m_Shadow = GetSystemColor(SystemColor::ButtonShadow);
    if (IsWindow())
        Invalidate(TRUE);
}

int CRulerBar::OnCreate()
{
    EnableWindowImage();
    OnSysColorChange();
    const auto font = [](CFont& target, int height, int escapement, const char* face) {
        target.CreateFont(height, 0, escapement, escapement, FW_NORMAL, 0, 0, 0, kCyrillicCharset,
                          kStrokePrecision, kStrokeClip, kDraftQuality, VARIABLE_PITCH | FF_SWISS,
                          face);
    };
    font(m_LabelFont, 9, 0, "Arial");
    // The escapement is in tenths of a degree: 900 turns the text to read upwards along the
    // vertical bar.
    font(m_VerticalFont, 9, 900, "Arial");
    font(m_UnitFont, 10, 0, "Times New Roman");
    return 0;
}

BOOL CRulerBar::OnEraseBkgnd(CDC* /*dc*/)
{
    // Nothing is erased because OnPaint covers the whole client area with its picture; erasing
    // first would flicker.
    return TRUE;
}

void CRulerBar::OnSize(UINT type, int cx, int cy)
{
    CWnd::OnSize(type, cx, cy);
    RECT client;
    GetClientRect(&client);
    if (client.right != m_LastClient.right || client.bottom != m_LastClient.bottom ||
        !m_Picture.GetSafeHandle()) {
        // The old bitmap must be released before a new one is made in the same object. At least 10
        // by 10 pixels are asked for, so a collapsed bar still gets a bitmap.
        m_Picture.DeleteObject();
        CClientDC screen(this);
        m_Picture.CreateCompatibleBitmap(&screen, std::max<int>(client.right, 10),
                                         std::max<int>(client.bottom, 10));
        m_LastClient = client;
    }
    // (-1, -1) stands for no marker on the screen, so the next ShowPosition does not try to erase
    // one.
    m_Marker = POINT{-1, -1};
}

RECT CRulerBar::ViewRectInBar(CSchematView& view) const
{
    RECT client;
    view.GetClientRect(&client);
    // The bar and the view are separate windows, so the view's corner goes through screen
    // coordinates to reach the bar's.
    POINT corner{0, 0};
    view.ClientToScreen(&corner);
    ScreenToClient(&corner);
    return RECT{corner.x, corner.y, corner.x + client.right, corner.y + client.bottom};
}

RulerScaleInput CRulerBar::GetScaleInput(CSchematView& view) const
{
    CDrawContext& context = *view.GetContext();
    const CDrawing* drawing = context.GetDrawing();
    const int unit = drawing ? drawing->GetUnits() : kUnitCentimeters;
    const double unitSize = UnitSizeOf(unit);
    const bool eighths = IsUnitInEighths(unit);
    const double scale = context.GetDrawingScale();
    RulerScaleInput in;
    in.eighths = eighths;
    in.thickness = kThickness;
    in.divisionPixels = ComputeRulerStep(
        unitSize, m_bHorizontal ? context.GetPixelsPerUnitX() : context.GetPixelsPerUnitY(),
        context.GetZoom(), view.GetZoomFactor(), scale, eighths);
    in.divisionValue = GetGridStep(unitSize, context.GetZoom()) * RoundGridStep(scale);
    const RECT area = ViewRectInBar(view);
    const CDPoint& offset = context.GetScrollOffset();
    const CDPoint& origin = context.GetOrigin();
    if (m_bHorizontal) {
        // The page's zero is in the view's coordinates; adding the view's offset within the bar
        // makes ticks line up with the drawing beneath them.
        in.pageOrigin = TruncateToInt(offset.x + origin.x) + area.left;
        in.visibleStart = area.left;
        in.visibleEnd = area.right;
    } else {
        in.pageOrigin = TruncateToInt(offset.y + origin.y) + area.top;
        in.visibleStart = area.top;
        in.visibleEnd = area.bottom;
    }
    return in;
}

void CRulerBar::OnPaint()
{
    CPaintDC paint(this);
    CSchematView* view = GetActiveView();
    if (!view)
        return;
    // Erases the marker by moving it far off the bar.
    ShowPosition(POINT{-32000, -32000});
    RECT client;
    GetClientRect(&client);
    CDC memory;
    memory.CreateCompatibleDC(&paint);
    CBitmap* oldBitmap = memory.SelectObject(&m_Picture);

    memory.FillSolidRect(&client, m_Face);
    if (m_bHorizontal) {
        memory.FillSolidRect(0, 0, client.right, 1, m_Shadow);
        memory.FillSolidRect(0, 1, client.right, 1, m_Highlight);
    } else {
        memory.FillSolidRect(0, client.bottom - 2, client.right, 1, m_Shadow);
        memory.FillSolidRect(0, client.bottom - 1, client.right, 1, m_Highlight);
    }
    RECT area = ViewRectInBar(*view);
    if (m_bHorizontal) {
        area.top = 0;
        area.bottom = kThickness;
    } else {
        area.left = 0;
        area.right = kThickness;
    }
    memory.FillSolidRect(&area, kScaleColor);
    if (m_bHorizontal) {
        const CDrawing* drawing = view->GetContext()->GetDrawing();
        const int unit = drawing ? drawing->GetUnits() : kUnitCentimeters;
        // The unit indexes UnitTable below, so an invalid one must not get past this test.
        if (IsValidUnit(unit)) {
            CFont* oldFont = memory.SelectObject(&m_UnitFont);
            const int oldMode = memory.SetBkMode(TRANSPARENT);
            RECT corner{0, 0, kThickness, kThickness};
            memory.DrawText(UnitTable[static_cast<std::size_t>(unit)].abbreviation, &corner,
                            DT_CENTER | DT_VCENTER | DT_SINGLELINE);
            memory.SetBkMode(oldMode);
            memory.SelectObject(oldFont);
        }
    }
    DrawScale(memory, *view, area);
    memory.Draw3dRect(&area, RGB(0, 0, 0), RGB(255, 255, 255));

    paint.BitBlt(0, 0, client.right, client.bottom, &memory, 0, 0, SRCCOPY);
    // The picture must leave the memory DC before OnSize can delete it; GDI does not delete a
    // bitmap that is still selected.
    memory.SelectObject(oldBitmap);
    m_Marker = POINT{-1, -1};
}

void CRulerBar::DrawScale(CDC& dc, CSchematView& view, const RECT& area)
{
    view.ComputeGridSteps();
    const RulerScaleInput in = GetScaleInput(view);
    CPen pen;
    pen.CreatePen(PS_SOLID, 0, RGB(0, 0, 0));
    CPen* oldPen = dc.SelectObject(&pen);
    CFont* oldFont = dc.SelectObject(m_bHorizontal ? &m_LabelFont : &m_VerticalFont);
    const int oldMode = dc.SetBkMode(TRANSPARENT);
    for (const RulerTick& tick : ComputeRulerTicks(in)) {
        if (m_bHorizontal) {
            dc.MoveTo(tick.position, kThickness);
            // LineTo leaves out its end point, so a full-length tick stops one pixel short of the
            // bar's outer edge.
            dc.LineTo(tick.position, kThickness - tick.length);
        } else {
            dc.MoveTo(kThickness, tick.position);
            dc.LineTo(kThickness - tick.length, tick.position);
        }
        if (!tick.labelled)
            continue;
        const std::string label = FormatRulerLabel(tick.value);
        const int x = tick.position;
        if (m_bHorizontal) {
            const std::string shown = FitRulerLabel(label, x, area.right);
            const int n = static_cast<int>(shown.size());
            RECT box{x + 2, 0, x + kCharWidth * n + 1, 10};
            dc.DrawText(shown, &box, DT_NOCLIP | DT_SINGLELINE);
        } else {
            // Vertical labels run upwards, towards smaller coordinates, so both ends are negated
            // to fit FitRulerLabel. A tick at 30 with the area's top at 16 becomes start -30 and
            // edge -16, which leaves room for two characters.
            const std::string shown = FitRulerLabel(label, -x, -area.top);
            const int n = static_cast<int>(shown.size());
            RECT box{1, x - kCharWidth * n - 1, 10, x - 1};
            dc.DrawText(shown, &box, DT_NOCLIP | DT_SINGLELINE | DT_BOTTOM);
        }
    }
    dc.SetBkMode(oldMode);
    dc.SelectObject(oldFont);
    dc.SelectObject(oldPen);
}

void CRulerBar::DrawMarkerLine(CDC& dc, POINT at)
{
    if (m_bHorizontal) {
        dc.MoveTo(at.x, 1);
        dc.LineTo(at.x, kThickness - 1);
    } else {
        dc.MoveTo(1, at.y);
        dc.LineTo(kThickness - 1, at.y);
    }
}

void CRulerBar::ShowPosition(POINT screenPoint)
{
    if (!IsWindow())
        return;
    POINT point = screenPoint;
    ScreenToClient(&point);
    CClientDC dc(this);
    CPen pen;
    pen.CreatePen(PS_SOLID, 0, kMarkerColor);
    CPen* oldPen = dc.SelectObject(&pen);
    const int oldRop = dc.SetROP2(R2_XORPEN);
    // Drawing the same line twice in XOR mode restores the pixels beneath it, so the old marker is
    // erased by repeating it exactly, before the new one is drawn and remembered.
    if (m_Marker.x != -1 || m_Marker.y != -1)
        DrawMarkerLine(dc, m_Marker);
    DrawMarkerLine(dc, point);
    dc.SetROP2(oldRop);
    dc.SelectObject(oldPen);
    m_Marker = point;
}

void CRulerBar::OnLButtonDown(UINT /*flags*/, CPoint /*point*/)
{
    // With the capture held, mouse moves keep arriving after the pointer leaves the bar, which the
    // guide drag in OnMouseMove relies on.
    SetCapture();
}

void CRulerBar::OnLButtonUp(UINT /*flags*/, CPoint /*point*/)
{
    if (GetCapture() == this)
        ReleaseCapture();
}

void CRulerBar::OnMouseMove(UINT flags, CPoint point)
{
    CSchematView* view = GetActiveView();
    const bool spaceHeld = GetKeyState(VK_SPACE) < 0;
    if (m_nGuideDragMode != 2) {
        const CSchematDoc* document = view ? view->GetSchematDoc() : nullptr;
        const bool guides = document && document->GetDrawing().GetShowGuides();
        const bool canStart = guides && view->GetTool() != kScrollHandTool && !spaceHeld;
        m_nGuideDragMode = canStart ? 1 : 0;
        m_nClassCursor =
            canStart ? (m_bHorizontal ? kCursorHorizontal : kCursorVertical) : kCursorNoGuides;
        SetCursor(LoadCursor(m_nClassCursor));
    }
    if (GetCapture() != this || !view)
        return;
    RECT client;
    GetClientRect(&client);
    // The drag goes on while the pointer is over the bar, or outside both the bar and the view;
    // only entering the view's client area ends it.
    if (point.x >= client.left && point.x < client.right && point.y >= client.top &&
        point.y < client.bottom)
        return;
    POINT inView = point;
    ClientToScreen(&inView);
    view->ScreenToClient(&inView);
    RECT viewClient;
    view->GetClientRect(&viewClient);
    if (inView.x < viewClient.left || inView.x >= viewClient.right || inView.y < viewClient.top ||
        inView.y >= viewClient.bottom)
        return;
    // Text being edited and pending changes are committed before a guide can be added, so the
    // guide does not become part of them.
    if (view->IsEditingText() && view->EndTextEdit(TRUE))
        view->CommitChange();
    view->CommitChange();
    view->UpdateWindow();
    // The bar's part ends here whether or not a guide follows; the tests below run after the
    // capture is gone, also for a bar in mode 2.
    ReleaseCapture();
    CGroupFigure* shown = view->GetShownFigure();
    if (m_nGuideDragMode == 2 || (shown && shown->GetId() != 0) ||
        view->GetTool() == kScrollHandTool || spaceHeld)
        return;
    if (view->GetSchematDoc() && !view->GetSchematDoc()->GetDrawing().GetShowGuides())
        return;
    view->AddGuideFromRuler(inView.x, inView.y, m_bHorizontal ? TRUE : FALSE, flags);
}
