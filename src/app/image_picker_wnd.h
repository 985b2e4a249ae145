#pragma once

#include "platform/framework/wnd.h"

class CImageList;

/// The column of alternative pictures under a drop-down toolbar button: one cell per picture,
/// stacked from the top inside a one-pixel frame, the cell under the pointer raised (the hot
/// cell). The toolbar owns it, shows it for each arrow press and reads the hot cell on the
/// release.
class CImagePickerWnd : public CWnd {
public:
    CImagePickerWnd();

    /// Makes the hidden picker, owned by the window (the toolbar).
    BOOL Create(CWnd* owner);
    /// The pictures to offer; `count` of them (-1: all the list's). The picker does not own
    /// the list.
    void SetImageList(const CImageList* images, int count = -1);
    /// Shows the column at the screen point: (cell width + 2) wide and (cell height x pictures
    /// + 2) high; no cell is hot until the pointer moves over one.
    void Show(int x, int y, int cellHeight, int cellWidth);
    void Hide();
    /// The pointer at the screen point: the cell under it becomes hot (-1 outside the column).
    void TrackPoint(POINT screenPoint);
    int GetHotCell() const { return m_nHotCell; }
    int GetCellCount() const { return m_nCount; }
    /// The cell's rectangle in the picker's client coordinates.
    CRect GetCellRect(int cell) const;

    void OnPaint() override;
    void OnMouseMove(UINT flags, CPoint point) override;
    void OnLButtonUp(UINT flags, CPoint point) override;

private:
    void SetHotCell(int cell);

    const CImageList* m_pImages = nullptr;
    int m_nCount = 0;
    int m_cyCell = 22;
    int m_cxCell = 22;
    int m_nHotCell = -1;
    COLORREF m_crShadow = 0;
    COLORREF m_crHighlight = 0;
};
