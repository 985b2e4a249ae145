/*
 * Shows a column of pictures in a popup and tracks the cell under the pointer. SetImageList must
 * come before Show, which sizes the window from the number of cells. Mouse moves go through
 * TrackPoint, in screen coordinates, to SetHotCell, which repaints just the cells that changed.
 */
#include "app/image_picker_wnd.h"

#include "platform/framework/popup_window.h"
#include "platform/framework/system_metrics.h"
#include "platform/gdi/image_list.h"

CImagePickerWnd::CImagePickerWnd()
    : m_crShadow(GetSysColor(COLOR_BTNSHADOW)), m_crHighlight(GetSysColor(COLOR_BTNHIGHLIGHT))
{
}

BOOL CImagePickerWnd::Create(CWnd* owner)
{
    if (!CreateEx(0, RECT{0, 0, 0, 0}, nullptr, 0))
        return FALSE;
    SetOwner(owner);
    MakeToolPopup(this);
    EnableWindowImage();
    return TRUE;
}

void CImagePickerWnd::SetImageList(const CImageList* images, int count)
{
    m_pImages = images;
    const int available = images ? images->GetImageCount() : 0;
    // A negative or too large count becomes the list's own: 9 asked of a list of 4 gives 4.
    // Without a list the count is 0.
    m_nCount = count < 0 || count > available ? available : count;
    m_nHotCell = -1;
}

void CImagePickerWnd::Show(int x, int y, int cellHeight, int cellWidth)
{
    m_cyCell = cellHeight;
    m_cxCell = cellWidth;
    m_nHotCell = -1;
    if (!IsWindow())
        return;
    // Two cells of 22 by 22 make a window 24 wide and 46 high.
    MoveWindow(x, y, m_cxCell + 2, m_cyCell * m_nCount + 2, FALSE);
    Invalidate(FALSE);
    ShowWindow(SW_SHOWNOACTIVATE);
    UpdateWindow();
}

void CImagePickerWnd::Hide()
{
    m_nHotCell = -1;
    if (IsWindow())
        ShowWindow(SW_HIDE);
}

CRect CImagePickerWnd::GetCellRect(int cell) const
{
    CRect client;
    GetClientRect(&client);
    // With a cell height of 22, cell 0 spans y 1 to 23 and cell 1 spans 23 to 45.
    return CRect(1, 1 + cell * m_cyCell, client.right - 1, 1 + (cell + 1) * m_cyCell);
}

void CImagePickerWnd::TrackPoint(POINT screenPoint)
{
    POINT point = screenPoint;
    ScreenToClient(&point);
    CRect client;
    GetClientRect(&client);
    int cell = -1;
    if (client.PtInRect(point) && m_cyCell > 0) {
        cell = (point.y - 1) / m_cyCell;
        // The top frame row needs its own test: for y = 0 the division (0 - 1) / 22 gives 0, not a
        // negative cell. The bottom frame row gives m_nCount and is dropped too.
        if (point.y < 1 || cell >= m_nCount)
            cell = -1;
    }
    SetHotCell(cell);
}

void CImagePickerWnd::SetHotCell(int cell)
{
    // Moves within one cell stop here, so they cause no repainting.
    if (cell == m_nHotCell)
        return;
    const int old = m_nHotCell;
    m_nHotCell = cell;
    if (old >= 0) {
        const CRect rect = GetCellRect(old);
        InvalidateRect(&rect, FALSE);
    }
    if (cell >= 0) {
        const CRect rect = GetCellRect(cell);
        InvalidateRect(&rect, FALSE);
    }
    UpdateWindow();
}

void CImagePickerWnd::OnPaint()
{
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    dc.FillSolidRect(&client, GetSysColor(COLOR_BTNFACE));
    dc.Draw3dRect(&client, RGB(0, 0, 0), RGB(0, 0, 0));
    if (!m_pImages)
        return;
    const int imageWidth = m_pImages->GetImageWidth();
    const int imageHeight = m_pImages->GetImageHeight();
    for (int cell = 0; cell < m_nCount; ++cell) {
        const CRect rect = GetCellRect(cell);
        m_pImages->Draw(&dc, cell,
                        POINT{rect.left + (rect.Width() - imageWidth) / 2,
                              rect.top + (rect.Height() - imageHeight) / 2});
        // Drawn after the picture so that the raised edge stays on top of it.
        if (cell == m_nHotCell)
            dc.Draw3dRect(&rect, m_crHighlight, m_crShadow);
    }
}

void CImagePickerWnd::OnMouseMove(UINT /*flags*/, CPoint point)
{
    POINT screen = point;
    ClientToScreen(&screen);
    TrackPoint(screen);
}

void CImagePickerWnd::OnLButtonUp(UINT /*flags*/, CPoint /*point*/)
{
    // Does not call Hide, which would reset the hot cell before the owner could read the choice.
    if (IsWindow())
        ShowWindow(SW_HIDE);
}
