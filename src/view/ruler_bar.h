#pragma once

#include "platform/framework/wnd.h"
#include "platform/gdi/bitmap.h"
#include "platform/gdi/font.h"

#include <string>
#include <vector>

class CFrameWnd;
class CSchematView;

/// One tick of a ruler scale: its position along the ruler (pixels), its length from the inner
/// edge, and, on a labelled (full) division, the value it shows.
struct RulerTick {
    int position = 0;
    int length = 0;
    bool labelled = false;
    double value = 0.0;

    friend bool operator==(const RulerTick&, const RulerTick&) = default;
};

/// What a ruler scale is laid out from.
struct RulerScaleInput {
    double divisionPixels = 0.0; // L: one labelled division in pixels
    double divisionValue = 0.0;  // G: the value step of one labelled division
    int pageOrigin = 0;          // where the value 0 lies (the page's left or top edge)
    int visibleStart = 0;        // the view's near edge in ruler coordinates
    int visibleEnd = 0;          // its far edge
    bool eighths = false;        // eighths instead of tenths
    int thickness = 18;          // the scale area across
};

/// The ticks of the visible part of a scale, in order. A division of less than a pixel (or
/// one that is no number) gives no ticks.
std::vector<RulerTick> ComputeRulerTicks(RulerScaleInput input);

/// The label of a division value: "2E6" form from a million on, else "%.5f" cut to 7
/// characters (8 when negative) without trailing zeros and decimal point.
std::string FormatRulerLabel(double value);

/// The label cut so that, drawn from `start` at 5 pixels a character (with a pixel before and
/// after), it does not pass `edge`: to (edge - start - 1) / 5 characters. A vertical label's
/// coordinates are passed negated.
std::string FitRulerLabel(const std::string& label, int start, int edge);

/// The ruler bar beside a drawing view: shows the page's coordinates in the document's unit,
/// follows scrolling and zoom, marks the mouse position and lets the user drag a new guide
/// out of it.
class CRulerBar : public CWnd {
public:
    static constexpr int kThickness = 18;
    static constexpr DWORD kAlignTop = 0x2800;
    static constexpr UINT kCursorHorizontal = 260;
    static constexpr UINT kCursorVertical = 261;
    static constexpr UINT kCursorNoGuides = 253;

    CRulerBar();
    ~CRulerBar() override;

    /// Makes the bar in the frame; a bar with the style bits 0x2800 is the horizontal ruler.
    /// Without guides allowed the ruler never starts guides.
    BOOL Create(CFrameWnd* parentFrame, DWORD style, BOOL guidesAllowed, const RECT& rect,
                CWnd* parentWindow = nullptr); // ---- document windows: the bar holding it
    bool IsHorizontal() const { return m_bHorizontal; }
    /// The bar's size across is always 18 pixels.
    SIZE CalcFixedLayout(SIZE available) const;
    /// The parent frame's active view when it is a drawing view.
    CSchematView* GetActiveView() const;
    /// Moves the position marker to the screen point.
    void ShowPosition(POINT screenPoint);
    POINT GetMarkerPosition() const { return m_Marker; }
    int GetGuideDragMode() const { return m_nGuideDragMode; }
    UINT GetClassCursor() const { return m_nClassCursor; }
    /// The colours of the bar from the system (on creation and on a system colour change).
    void OnSysColorChange();
    COLORREF GetFaceColor() const { return m_Face; }

    /// The scale input for the view, in this bar's coordinates.
    RulerScaleInput GetScaleInput(CSchematView& view) const;

    int OnCreate() override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* dc) override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnLButtonUp(UINT flags, CPoint point) override;
    void OnMouseMove(UINT flags, CPoint point) override;

private:
    void DrawScale(CDC& dc, CSchematView& view, const RECT& area);
    void DrawMarkerLine(CDC& dc, POINT at);
    RECT ViewRectInBar(CSchematView& view) const;

    CFrameWnd* m_pFrame = nullptr;
    bool m_bHorizontal = true;
    CFont m_LabelFont;
    CFont m_VerticalFont;
    CFont m_UnitFont;
    CBitmap m_Picture;
    RECT m_LastClient{};
    POINT m_Marker{-1, -1};
    int m_nGuideDragMode = -1;
    UINT m_nClassCursor = kCursorNoGuides;
    COLORREF m_Face = RGB(240, 240, 240);
    COLORREF m_Highlight = RGB(255, 255, 255);
    COLORREF m_Shadow = RGB(160, 160, 160);
};
