/*
 * Shows a view's printed sheets on screen by running its print callbacks against a printer device
 * context and stretching the resulting bitmap into the window. Create makes the bar and the
 * window, then SetPrintView starts the print run that the sheet and drawing methods depend on.
 * Commands and the wheel change the current sheet, zoom state or scroll offset and invalidate;
 * OnPaint then renders the sheet if its cached image is for another one. ClosePreview, or the
 * destructor if it was not called, ends the run with OnEndPrinting.
 */
#include "view/pr_view.h"

#include "app/app_settings.h"
#include "platform/dialogs/print_dlg.h"
#include "platform/framework/cmd_ui.h"
#include "platform/framework/framework_ids.h"
#include "platform/gdi/brush.h"
#include "platform/gdi/printer_dc.h"
#include "view/auto_scroll_wnd.h"
#include "view/preview_bar.h"
#include "view/schemat_view.h"

#include <algorithm>

namespace {

// The preview whose window was created last. Closing or destroying a preview clears it only if it
// still points to that preview, so a newer one stays registered.
CPrView* s_pActive = nullptr;

/// The margin around the sheet in the window.
constexpr int kMargin = 8;
/// Pixels the wheel scrolls per notch (three lines of 16 pixels).
constexpr int kWheelStep = 48;
constexpr int kWheelDelta = 120;
constexpr int kScreenDotsPerInch = 96;

} // namespace

CPrView::CPrView() : m_pInfo(std::make_unique<CPrintInfo>())
{
    // Set before SetPrintView hands the info to OnPreparePrinting, so the view's callbacks can
    // tell a preview from a real print run.
    m_pInfo->m_bPreview = TRUE;
    // Needs no upper check here, because SetCurrentSheet refuses a number above the sheet count.
    AddCommand(kNextCommand, [this] { SetCurrentSheet(GetCurrentSheet() + 1); });
    AddCommand(kPreviousCommand, [this] {
        if (GetCurrentSheet() > 1)
            SetCurrentSheet(GetCurrentSheet() - 1);
    });
    AddCommand(kZoomInCommand, [this] { SetZoomState(std::min(m_nZoom + 1, kMaxZoom)); });
    AddCommand(kZoomOutCommand, [this] { SetZoomState(std::max(m_nZoom - 1, 0)); });
    AddCommand(kCloseCommand, [this] { ClosePreview(); });
    AddUpdate(kNextCommand, [this](CCmdUI& ui) { ui.Enable(GetCurrentSheet() < GetSheetCount()); });
    AddUpdate(kPreviousCommand, [this](CCmdUI& ui) { ui.Enable(GetCurrentSheet() > 1); });
    AddUpdate(kZoomInCommand, [this](CCmdUI& ui) { ui.Enable(m_nZoom < kMaxZoom); });
    AddUpdate(kZoomOutCommand, [this](CCmdUI& ui) { ui.Enable(m_nZoom > 0); });
    AddCommand(kPrintCommand, [this] {
        // Copied first because ClosePreview sets m_pPrintView to null; the preview's print run is
        // thus ended before the real one starts.
        CSchematView* view = m_pPrintView;
        ClosePreview();
        if (view)
            view->OnFilePrint();
    });
}

CPrView::~CPrView()
{
    if (s_pActive == this)
        s_pActive = nullptr;
    // ClosePreview clears m_bPrinting, so OnEndPrinting is not called a second time for a preview
    // already closed.
    if (m_bPrinting && m_pPrintView)
        m_pPrintView->OnEndPrinting(m_pPreviewDC.get(), m_pInfo.get());
}

CPrView* CPrView::GetActive()
{
    return s_pActive;
}

BOOL CPrView::Create(CWnd* parent)
{
    RECT area{0, 0, 640, 480};
    if (parent)
        parent->GetClientRect(&area);
    m_pToolBar = std::make_unique<CPreviewBar>();
    if (!m_pToolBar->Create(parent, this)) {
        m_pToolBar.reset();
        return FALSE;
    }
    // The cap keeps the area from turning upside down when the parent is shorter than the bar; the
    // view then gets height 0.
    area.top = std::min(area.top + CPreviewBar::kHeight, area.bottom);
    if (!CreateEx(WS_CHILD | WS_VISIBLE, area, parent, AFX_IDW_PANE_FIRST)) {
        m_pToolBar->DestroyWindow();
        m_pToolBar.reset();
        return FALSE;
    }
    EnableWindowImage();
    s_pActive = this;
    return TRUE;
}

void CPrView::FitToParent()
{
    CWnd* parent = GetParent();
    if (!parent || !IsWindow())
        return;
    RECT area;
    parent->GetClientRect(&area);
    const int width = area.right - area.left;
    int top = area.top;
    if (m_pToolBar && m_pToolBar->IsWindow()) {
        m_pToolBar->MoveWindow(area.left, top, width, CPreviewBar::kHeight);
        top = std::min(top + CPreviewBar::kHeight, static_cast<int>(area.bottom));
    }
    MoveWindow(area.left, top, width, area.bottom - top);
}

// Returns FALSE without a view or when OnPreparePrinting refuses. In the second case m_bPrinting
// stays false, so GetSheetCount gives 0, nothing is rendered and closing does not call
// OnEndPrinting.
BOOL CPrView::SetPrintView(CSchematView* view)
{
    if (!view)
        return FALSE;
    m_pPrintView = view;
    if (!view->OnPreparePrinting(m_pInfo.get()))
        return FALSE;
    m_pPreviewDC = std::make_unique<CPrinterDC>(GetPrinterSetup());
    view->OnBeginPrinting(m_pPreviewDC.get(), m_pInfo.get());
    m_bPrinting = true;
    // Sheets count from 1, so 0 marks the cached image as belonging to none and forces a render at
    // the next paint.
    m_nImageSheet = 0;
    UpdateScrollStyles();
    UpdateToolBar();
    Invalidate();
    return TRUE;
}

void CPrView::ClosePreview()
{
    if (!m_bPrinting && !IsWindow())
        return; // closed already
    if (m_bPrinting && m_pPrintView)
        m_pPrintView->OnEndPrinting(m_pPreviewDC.get(), m_pInfo.get());
    // Cleared before the windows are destroyed, so a paint or command arriving meanwhile finds no
    // sheets.
    m_bPrinting = false;
    if (s_pActive == this)
        s_pActive = nullptr;
    if (m_pToolBar && m_pToolBar->IsWindow())
        m_pToolBar->DestroyWindow();
    if (IsWindow())
        DestroyWindow();
    if (m_pPrintView)
        m_pPrintView->Invalidate();
    m_pPrintView = nullptr;
}

UINT CPrView::GetCurrentSheet() const
{
    return m_pInfo->m_nCurPage;
}

UINT CPrView::GetSheetCount() const
{
    return m_bPrinting ? m_pInfo->GetMaxPage() : 0;
}

BOOL CPrView::SetCurrentSheet(UINT sheet)
{
    if (sheet < 1 || sheet > GetSheetCount())
        return FALSE;
    m_pInfo->m_nCurPage = sheet;
    // A newly chosen sheet is shown from its top left corner.
    m_Scroll = POINT{};
    UpdateToolBar();
    Invalidate();
    return TRUE;
}

BOOL CPrView::RenderSheet(UINT sheet, CBitmap& image)
{
    if (!m_bPrinting || !m_pPrintView || !m_pPreviewDC || sheet < 1 || sheet > GetSheetCount())
        return FALSE;
    // The view's callbacks read the sheet to draw from m_nCurPage, so it is switched for the
    // rendering and put back afterwards, also when StartPage or EndPage fails.
    const UINT current = m_pInfo->m_nCurPage;
    m_pInfo->m_nCurPage = sheet;
    BOOL drawn = FALSE;
    if (m_pPreviewDC->StartPage() > 0) {
        m_pPrintView->OnPrepareDC(m_pPreviewDC.get(), m_pInfo.get());
        m_pPrintView->OnPrint(m_pPreviewDC.get(), m_pInfo.get());
        drawn = m_pPreviewDC->EndPage() > 0 && m_pPreviewDC->GetSheet(image);
    }
    m_pInfo->m_nCurPage = current;
    return drawn;
}

void CPrView::UpdateToolBar()
{
    if (m_pToolBar && m_pToolBar->IsWindow())
        m_pToolBar->UpdateButtons();
}

// The image is kept at the printer's resolution and only stretched when painted, so zooming,
// scrolling and resizing reuse it; only another sheet number needs a new render.
BOOL CPrView::UpdateSheetImage()
{
    const UINT sheet = GetCurrentSheet();
    if (m_nImageSheet == sheet && m_Sheet.GetSafeHandle())
        return TRUE;
    // Reset before rendering, so that after a failure the old number cannot vouch for a bitmap
    // that may have changed.
    m_nImageSheet = 0;
    if (!RenderSheet(sheet, m_Sheet))
        return FALSE;
    BITMAP info{};
    m_Sheet.GetBitmap(&info);
    m_SheetSize = SIZE{info.bmWidth, info.bmHeight};
    m_nImageSheet = sheet;
    return TRUE;
}

void CPrView::SetZoomState(int zoom)
{
    m_nZoom = std::clamp(zoom, 0, kMaxZoom);
    m_Scroll = POINT{};
    UpdateScrollStyles();
    UpdateToolBar();
    Invalidate();
}

// The sheet's place in client coordinates, empty without usable metrics. Zoom state 0 fits the
// whole sheet by the smaller of the two ratios; state n shows it at n times 96 dots per inch. At
// 600 dpi, state 1 gives 96 / 600 = 0.16, so 4960 dots become 793 pixels.
RECT CPrView::GetSheetRect() const
{
    RECT client;
    GetClientRect(&client);
    const CPrinterMetrics metrics = m_pPreviewDC ? m_pPreviewDC->GetMetrics() : CPrinterMetrics{};
    const double width = metrics.physicalWidth;
    const double height = metrics.physicalHeight;
    if (width <= 0 || height <= 0)
        return RECT{};
    double factor = 0;
    if (m_nZoom == 0) {
        const double across = (client.right - 2 * kMargin) / width;
        const double down = (client.bottom - 2 * kMargin) / height;
        factor = std::max(std::min(across, down), 0.0);
    } else {
        factor = static_cast<double>(kScreenDotsPerInch) * m_nZoom / metrics.dotsPerInch;
    }
    const int w = static_cast<int>(width * factor);
    const int h = static_cast<int>(height * factor);
    int left = (client.right - w) / 2;
    int top = (client.bottom - h) / 2;
    // Each direction is decided alone: the offset counts only where the sheet and both margins
    // exceed the window, otherwise the sheet stays centred.
    if (m_nZoom != 0) {
        left = w + 2 * kMargin > client.right ? kMargin - m_Scroll.x : left;
        top = h + 2 * kMargin > client.bottom ? kMargin - m_Scroll.y : top;
    }
    return RECT{left, top, left + w, top + h};
}

// The largest offset each way, which brings the sheet's far edge to one margin from the window's.
// A 793-pixel sheet in a 500-pixel window gives 793 + 16 - 500 = 309; the left edge is then at 8 -
// 309 = -301 and the right at 492.
SIZE CPrView::GetScrollLimit() const
{
    if (m_nZoom == 0)
        return SIZE{};
    RECT client;
    GetClientRect(&client);
    const POINT saved = m_Scroll;
    const_cast<CPrView*>(this)->m_Scroll = POINT{};
    const RECT sheet = GetSheetRect();
    const_cast<CPrView*>(this)->m_Scroll = saved;
    const int w = sheet.right - sheet.left + 2 * kMargin;
    const int h = sheet.bottom - sheet.top + 2 * kMargin;
    return SIZE{std::max(w - client.right, 0), std::max(h - client.bottom, 0)};
}

// Positive steps move towards the sheet's right and bottom. FALSE means the clamped offset did not
// change, as at an edge or in zoom state 0, where the limit is zero.
BOOL CPrView::PanBy(int dx, int dy)
{
    const SIZE limit = GetScrollLimit();
    const POINT next{std::clamp(m_Scroll.x + dx, 0, static_cast<int>(limit.cx)),
                     std::clamp(m_Scroll.y + dy, 0, static_cast<int>(limit.cy))};
    if (next.x == m_Scroll.x && next.y == m_Scroll.y)
        return FALSE;
    m_Scroll = next;
    Invalidate();
    return TRUE;
}

void CPrView::UpdateScrollStyles()
{
    const SIZE limit = GetScrollLimit();
    ModifyStyle(WS_HSCROLL | WS_VSCROLL,
                (limit.cx > 0 ? WS_HSCROLL : 0) | (limit.cy > 0 ? WS_VSCROLL : 0));
}

void CPrView::OnSize(UINT type, int cx, int cy)
{
    CWnd::OnSize(type, cx, cy);
    // A zero step still clamps the offset to the new limit: when the 500-pixel window above grows
    // to 600, an offset of 309 drops to 209.
    PanBy(0, 0);
    UpdateScrollStyles();
}

BOOL CPrView::OnEraseBkgnd(CDC* dc)
{
    RECT box{};
    dc->GetClipBox(&box);
    CBrush brush;
    brush.CreateSolidBrush(GetAppSettings().m_AppColor);
    CBrush* previous = dc->SelectObject(&brush);
    dc->PatBlt(box.left, box.top, box.right - box.left, box.bottom - box.top, PATCOPY);
    dc->SelectObject(previous);
    return TRUE;
}

void CPrView::OnPaint()
{
    CPaintDC dc(this);
    // Fills the background first, so the area around the sheet, or the whole window when no sheet
    // can be rendered, is covered.
    OnEraseBkgnd(&dc);
    if (!m_bPrinting || !UpdateSheetImage())
        return;
    const RECT target = GetSheetRect();
    if (target.right <= target.left || target.bottom <= target.top)
        return;
    CDC source;
    source.CreateCompatibleDC(&dc);
    CBitmap* previous = source.SelectObject(&m_Sheet);
    // Shrinking averages the printer's dots that fall on a screen pixel, as a PDF viewer
    // does, so that thin lines stay visible instead of dropping out between the kept dots.
    dc.SetStretchBltMode(HALFTONE);
    dc.StretchBlt(target.left, target.top, target.right - target.left, target.bottom - target.top,
                  &source, 0, 0, m_SheetSize.cx, m_SheetSize.cy, SRCCOPY);
    source.SelectObject(previous);
    // The sheet's edge.
    CBrush edge;
    edge.CreateSolidBrush(RGB(0, 0, 0));
    // One pixel larger on every side, so the edge lies around the image and covers none of it.
    const RECT frame{target.left - 1, target.top - 1, target.right + 1, target.bottom + 1};
    dc.FrameRect(&frame, &edge);
}

void CPrView::OnKeyDown(UINT key, UINT /*repeat*/, UINT /*flags*/)
{
    // Escape closes the preview as its Close button does; the window is destroyed after the
    // key's own handling.
    if (key == VK_ESCAPE)
        PostMessage(WM_COMMAND, kCloseCommand);
}

void CPrView::OnMButtonDown(UINT flags, CPoint point)
{
    if ((flags & MK_CONTROL) != 0 || flags != MK_MBUTTON) {
        CWnd::OnMButtonDown(flags, point);
        return;
    }
    // The scroll styles serve as the record of which directions can scroll, since
    // UpdateScrollStyles sets them from the scroll limit.
    const BOOL vertical = (GetStyle() & WS_VSCROLL) != 0 ? TRUE : FALSE;
    const BOOL horizontal = (GetStyle() & WS_HSCROLL) != 0 ? TRUE : FALSE;
    if (vertical || horizontal)
        CAutoScrollWnd::StartAutoScroll(this, vertical, horizontal);
}

BOOL CPrView::OnMouseWheel(UINT flags, short delta, CPoint /*point*/)
{
    if ((flags & (MK_SHIFT | MK_CONTROL)) != 0)
        return FALSE;
    // Integer division drops part notches: a delta of 60 gives 0 and is left unhandled, while -240
    // gives -2 and scrolls down 96 pixels.
    const int notches = delta / kWheelDelta;
    if (notches == 0)
        return FALSE;
    // Turning the wheel up goes back, and the lower bound of 1 holds the first sheet; past the
    // last one SetCurrentSheet returns FALSE.
    if (m_nZoom == 0) // the whole sheet shown: the wheel turns the sheets
        return SetCurrentSheet(
            static_cast<UINT>(std::max(static_cast<int>(GetCurrentSheet()) - notches, 1)));
    return PanBy(0, -notches * kWheelStep);
}
