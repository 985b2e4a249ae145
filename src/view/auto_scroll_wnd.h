#pragma once

#include "platform/framework/wnd.h"
#include "platform/gdi/bitmap.h"

/// The panning window: a small round popup at the point where the middle button went down,
/// showing the directions the owner can pan. While it lives, its timer scrolls the owner
/// towards the pointer at an eighth of the pointer's distance per tick; any button, key or the
/// loss of the focus ends it. It is made on the heap and deletes itself when it ends.
class CAutoScrollWnd : public CWnd {
public:
    static constexpr UINT_PTR kTimerId = 1968;
    static constexpr UINT kTimerElapse = 10;
    static constexpr int kSize = 30;
    static constexpr int kPicture = 26;
    static constexpr int kShift = 15;
    /// The arrows picture: three 26 x 26 pictures (all directions, horizontal, vertical).
    static constexpr UINT kArrowsBitmap = 387;
    static constexpr UINT kCursorRight = 388;
    static constexpr UINT kCursorLeft = 389;
    static constexpr UINT kCursorUp = 390;
    static constexpr UINT kCursorDown = 391;
    static constexpr UINT kCursorUpLeft = 392;
    static constexpr UINT kCursorDownLeft = 393;
    static constexpr UINT kCursorDownRight = 394;
    static constexpr UINT kCursorUpRight = 395;
    static constexpr UINT kCursorHorizontal = 396;
    static constexpr UINT kCursorVertical = 397;
    static constexpr UINT kCursorBoth = 398;

    /// Starts panning the owner; FALSE (and nothing made) when neither axis may pan or the
    /// window cannot be made.
    static BOOL StartAutoScroll(CWnd* owner, BOOL verticalAllowed, BOOL horizontalAllowed);
    /// The panning window alive now, or none.
    static CAutoScrollWnd* GetActive();

    BOOL Start(CWnd* owner, BOOL verticalAllowed, BOOL horizontalAllowed);
    /// Scrolls the owner by the step; FALSE only for an owner that did not move.
    BOOL ScrollOwner(int dx, int dy);
    void SetDirectionCursor(UINT id);
    /// The step of one tick for a pointer displacement from the origin point (owner pixels).
    SIZE StepFor(int dx, int dy) const;
    /// The cursor that shows the step's direction (the resting cursor without motion).
    UINT CursorFor(SIZE step) const;

    CWnd* GetOwner() const { return m_pOwner; }
    POINT GetOrigin() const { return m_Origin; }
    int GetPictureOffset() const { return m_nPictureOffset; }
    bool IsVerticalLocked() const { return m_bVerticalLocked; }
    bool IsHorizontalLocked() const { return m_bHorizontalLocked; }
    /// Whether panning has ended (the window goes once the current message is handled).
    bool HasEnded() const { return m_bEnded; }

    void OnPaint() override;
    void OnTimer(UINT_PTR id) override;
    void OnMButtonUp(UINT flags, CPoint point) override;
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnRButtonDown(UINT flags, CPoint point) override;
    void OnKeyDown(UINT key, UINT repeat, UINT flags) override;
    void OnKillFocus(CWnd* newWnd) override;

private:
    CAutoScrollWnd() = default;
    ~CAutoScrollWnd() override;
    /// Ends panning: capture and timer go, the cursor is put back and the owner repainted;
    /// the window is destroyed and the object deleted from the message loop.
    void End();

    CWnd* m_pOwner = nullptr;
    POINT m_Origin{};
    int m_nPictureOffset = 0;
    bool m_bVerticalLocked = true;
    bool m_bHorizontalLocked = true;
    bool m_bEnded = false;
    CBitmap m_Arrows;
};

/// Draws the arrows picture (78 x 26: all directions, horizontal only, vertical only) into
/// the bitmap, made compatible with the device context.
BOOL MakePanningArrowsBitmap(CBitmap& bitmap, CDC* compatible);
