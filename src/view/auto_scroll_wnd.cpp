/*
 * Pans an owner window while the pointer is away from a fixed origin. Start places and shows the
 * window, takes focus and capture and starts the timer; each tick turns the pointer's displacement
 * into a step, scrolls the owner and picks a matching cursor. Input or loss of focus leads to End,
 * which undoes that setup and posts the deletion. g_pActive points to the running window from the
 * end of Start until End.
 */
#include "view/auto_scroll_wnd.h"

#include "library/library_bar.h" // ---- library bar
#include "platform/framework/popup_window.h"
#include "platform/gdi/brush.h"
#include "platform/gdi/pen.h"
#include "table/grid_view.h" // ---- shape table
#include "view/pr_view.h"    // ---- print preview
#include "view/schemat_view.h"

#include <algorithm>
#include <cstdlib>

namespace {

CAutoScrollWnd* g_pActive = nullptr;

/// A filled arrow head of the picture at (cx, cy) pointing by (dx, dy), one of the axes.
void DrawArrow(CDC& dc, int cx, int cy, int dx, int dy)
{
    // Tip 4 pixels out, base 3 pixels wide on either side.
    const POINT tip{cx + dx * 11, cy + dy * 11};
    // For dx = 1, dy = 0 the tip lies 11 pixels right of the centre and the base 6, with its
    // corners 4 above and below. Swapping dx and dy gives the direction across the arrow, which
    // works because one of them is zero.
    const POINT base{cx + dx * 6, cy + dy * 6};
    const POINT points[3] = {
        tip, {base.x + dy * 4, base.y + dx * 4}, {base.x - dy * 4, base.y - dx * 4}};
    dc.Polygon(points, 3);
}

} // namespace

BOOL MakePanningArrowsBitmap(CBitmap& bitmap, CDC* compatible)
{
    constexpr int cell = CAutoScrollWnd::kPicture;
    // The bitmap takes its colour format from the caller's context, since a new memory context
    // holds a monochrome bitmap and would give a monochrome picture.
    if (!bitmap.CreateCompatibleBitmap(compatible, cell * 3, cell))
        return FALSE;
    CDC dc;
    dc.CreateCompatibleDC(compatible);
    CBitmap* old = dc.SelectObject(&bitmap);
    dc.FillSolidRect(0, 0, cell * 3, cell, RGB(255, 255, 255));
    CPen pen;
    pen.CreatePen(PS_SOLID, 0, RGB(0, 0, 0));
    CBrush face(RGB(240, 240, 240));
    CBrush ink(RGB(0, 0, 0));
    CPen* oldPen = dc.SelectObject(&pen);
    for (int picture = 0; picture < 3; ++picture) {
        const int left = picture * cell;
        const int cx = left + cell / 2;
        const int cy = cell / 2;
        CBrush* oldBrush = dc.SelectObject(&face);
        dc.Ellipse(left, 0, left + cell, cell);
        dc.SelectObject(&ink);
        dc.Ellipse(cx - 2, cy - 2, cx + 3, cy + 3);
        if (picture != 2) { // left and right
            DrawArrow(dc, cx, cy, -1, 0);
            DrawArrow(dc, cx, cy, 1, 0);
        }
        if (picture != 1) { // up and down
            DrawArrow(dc, cx, cy, 0, -1);
            DrawArrow(dc, cx, cy, 0, 1);
        }
        // The brushes and the pen are destroyed before dc, and GDI does not delete an object that
        // is still selected, so the old ones go back first.
        dc.SelectObject(oldBrush);
    }
    dc.SelectObject(oldPen);
    dc.SelectObject(old);
    return TRUE;
}

BOOL CAutoScrollWnd::StartAutoScroll(CWnd* owner, BOOL verticalAllowed, BOOL horizontalAllowed)
{
    auto* window = new CAutoScrollWnd;
    // The object owns itself from here: Start deletes it on failure and End after success, so the
    // pointer is not kept.
    return window->Start(owner, verticalAllowed, horizontalAllowed);
}

CAutoScrollWnd* CAutoScrollWnd::GetActive()
{
    return g_pActive;
}

CAutoScrollWnd::~CAutoScrollWnd()
{
    if (g_pActive == this)
        g_pActive = nullptr;
    DestroyWindow();
}

BOOL CAutoScrollWnd::Start(CWnd* owner, BOOL verticalAllowed, BOOL horizontalAllowed)
{
    m_pOwner = owner;
    // Both axes begin locked, and a permission unlocks its own axis.
    if (verticalAllowed)
        m_bVerticalLocked = false;
    if (horizontalAllowed)
        m_bHorizontalLocked = false;
    if (!owner || (m_bVerticalLocked && m_bHorizontalLocked)) {
        delete this;
        return FALSE;
    }
    if (!CreateEx(0, RECT{0, 0, 1, 1}, nullptr, 0)) {
        delete this;
        return FALSE;
    }
    EnableWindowImage();
    MakeToolPopup(this);
    SetEllipticWindowRegion(this, RECT{2, 2, 29, 29});

    POINT cursor{};
    GetCursorPos(&cursor);
    // With the pointer at (100, 100), pointer and window corner go to (85, 85), which centres the
    // 30-pixel window on the first position. The origin is taken after this shift, so the first
    // displacement is zero; End adds the 15 pixels back.
    cursor.x -= kShift;
    cursor.y -= kShift;
    SetCursorPos(cursor.x, cursor.y);
    MoveWindow(cursor.x, cursor.y, kSize, kSize, TRUE);
    POINT origin = cursor;
    owner->ScreenToClient(&origin);
    m_Origin = origin;

    m_nPictureOffset = 26;
    if (!m_bVerticalLocked)
        m_nPictureOffset = 52;
    if (!m_bVerticalLocked && !m_bHorizontalLocked)
        m_nPictureOffset = 0;

    CClientDC screen(this);
    MakePanningArrowsBitmap(m_Arrows, &screen);
    ShowWindow(SW_SHOW);
    // Active, the window takes the keys and learns when the user switches away.
    SetFocus();
    // Capture brings button messages here even when the pointer has left the small window.
    SetCapture();
    SetTimer(kTimerId, kTimerElapse);
    g_pActive = this;
    SetDirectionCursor(CursorFor(SIZE{0, 0}));
    return TRUE;
}

void CAutoScrollWnd::OnPaint()
{
    CPaintDC paint(this);
    RECT client;
    GetClientRect(&client);
    const int x = std::max<int>((client.right - kPicture) / 2, 1);
    const int y = std::max<int>((client.bottom - kPicture) / 2, 1);
    CDC memory;
    memory.CreateCompatibleDC(&paint);
    CBitmap* old = memory.SelectObject(&m_Arrows);
    paint.BitBlt(x, y, kPicture, kPicture, &memory, m_nPictureOffset, 0, SRCCOPY);
    memory.SelectObject(old);
}

SIZE CAutoScrollWnd::StepFor(int dx, int dy) const
{
    // Division truncates towards zero, so both directions behave alike: 20 gives 2 and -20 gives
    // -2. Displacements of 5 to 7 pass this test but divide to 0, so motion begins at 8 pixels.
    if (std::abs(dx) < 5 || m_bHorizontalLocked)
        dx = 0;
    if (std::abs(dy) < 5 || m_bVerticalLocked)
        dy = 0;
    return SIZE{dx / 8, dy / 8};
}

UINT CAutoScrollWnd::CursorFor(SIZE step) const
{
    // The signs are -1, 0 or 1; y grows downwards, so a negative sy means up.
    const int sx = (step.cx > 0) - (step.cx < 0);
    const int sy = (step.cy > 0) - (step.cy < 0);
    if (sx == 0 && sy == 0) {
        if (m_bVerticalLocked)
            return kCursorHorizontal;
        if (m_bHorizontalLocked)
            return kCursorVertical;
        return kCursorBoth;
    }
    if (sy == 0)
        return sx > 0 ? kCursorRight : kCursorLeft;
    if (sx == 0)
        return sy < 0 ? kCursorUp : kCursorDown;
    if (sx < 0)
        return sy < 0 ? kCursorUpLeft : kCursorDownLeft;
    return sy > 0 ? kCursorDownRight : kCursorUpRight;
}

void CAutoScrollWnd::OnTimer(UINT_PTR id)
{
    if (id != kTimerId || m_bEnded || !m_pOwner)
        return;
    POINT cursor{};
    GetCursorPos(&cursor);
    // m_Origin is in the owner's client coordinates, so the pointer has to be converted before the
    // two are compared.
    m_pOwner->ScreenToClient(&cursor);
    const SIZE step = StepFor(cursor.x - m_Origin.x, cursor.y - m_Origin.y);
    ScrollOwner(step.cx, step.cy);
    SetDirectionCursor(CursorFor(step));
}

BOOL CAutoScrollWnd::ScrollOwner(int dx, int dy)
{
    if (auto* view = dynamic_cast<CSchematView*>(m_pOwner)) {
        view->PanBy(dx, dy);
        return TRUE;
    }
    // ---- print preview
    if (auto* preview = dynamic_cast<CPrView*>(m_pOwner)) {
        preview->PanBy(dx, dy);
        return TRUE;
    }
    // ---- library bar
    if (auto* libraries = dynamic_cast<CLibraryBar*>(m_pOwner)) {
        libraries->ScrollByDelta(dx, dy);
        return TRUE;
    }
    // ---- shape table
    if (auto* table = dynamic_cast<CGridView*>(m_pOwner)) {
        table->ScrollBy(dx, dy);
        return TRUE;
    }
    return TRUE;
}

void CAutoScrollWnd::SetDirectionCursor(UINT id)
{
    SetCursor(LoadCursor(id));
}

void CAutoScrollWnd::OnMButtonUp(UINT /*flags*/, CPoint /*point*/)
{
    End();
}

void CAutoScrollWnd::OnLButtonDown(UINT /*flags*/, CPoint /*point*/)
{
    End();
}

void CAutoScrollWnd::OnRButtonDown(UINT /*flags*/, CPoint /*point*/)
{
    End();
}

void CAutoScrollWnd::OnKeyDown(UINT /*key*/, UINT /*repeat*/, UINT /*flags*/)
{
    End();
}

void CAutoScrollWnd::OnKillFocus(CWnd* /*newWnd*/)
{
    End();
}

void CAutoScrollWnd::End()
{
    if (m_bEnded)
        return;
    // Set before anything else, because hiding the focused window sends OnKillFocus, which calls
    // End again.
    m_bEnded = true;
    if (GetCapture() == this)
        ReleaseCapture();
    KillTimer(kTimerId);
    SetCursor(0);
    POINT cursor{};
    GetCursorPos(&cursor);
    SetCursorPos(cursor.x + kShift, cursor.y + kShift);
    // Focus is read before hiding, which would take it away. If the user has already switched to
    // another window, focus is not pulled back to the owner.
    const bool hadFocus = GetFocus() == this;
    ShowWindow(SW_HIDE);
    if (hadFocus && m_pOwner && m_pOwner->IsWindow())
        m_pOwner->SetFocus();
    if (auto* view = dynamic_cast<CSchematView*>(m_pOwner))
        view->UpdateScrollRanges();
    if (m_pOwner && m_pOwner->IsWindow())
        m_pOwner->Invalidate(TRUE);
    SetCursor(IDC_ARROW);
    if (g_pActive == this)
        g_pActive = nullptr;
    // End runs inside one of this object's own message handlers, so the deletion, which also
    // destroys the window, waits until that handler has returned.
    PostDeferredCall([this] { delete this; });
}
