#pragma once

#include "platform/framework/wnd.h"
#include "platform/gdi/font.h"

#include <array>
#include <memory>
#include <vector>

/// One item of a pop-up palette: its command (0 for a separator), its size and its state.
struct PopupItem {
    UINT id = 0;
    int width = 0;
    int height = 0;
    UINT state = 0;
};

/// The state flag of the item under the pointer.
inline constexpr UINT kPopupItemHot = 0x1;

/// The message a toolbar sends its owner frame when a pop-up button is pressed (wParam the
/// button's command, lParam the button's screen rectangle), and the one a palette sends its
/// owner when it closes (wParam 0, lParam the palette).
UINT GetPopupToolbarMessage();
UINT GetClosePopupMessage();

/// A borderless pop-up list of command items under a toolbar button, framed by 2 pixels. It
/// never takes the focus or activation: the owner frame captures the mouse for it and hands it
/// every message of the thread first (PreTranslateMessage). The item under the pointer is lit
/// and its prompt shown; a click, or a release inside, posts its command to the owner and
/// closes the palette; a key or a click elsewhere closes it without one. Closing sends "Close
/// popup" to the owner; the object deletes itself after its window.
class CPopupToolWnd : public CWnd {
public:
    /// The width of the frame around the items.
    static constexpr int kFrame = 2;

    CPopupToolWnd();
    ~CPopupToolWnd() override;

    /// Builds the items, makes the window owned by the owner and shows it at the screen point
    /// (content size + 4) without activating it.
    virtual BOOL CreatePopup(CWnd* owner, int x, int y, const UINT* ids, int count);
    /// Draws the item in its rectangle (content coordinates shifted by the frame).
    virtual void DrawItem(CDC* dc, const RECT& rect, UINT id, UINT state);
    /// Width 150; height the item height for a command, 4 for a separator.
    virtual void MeasureItem(PopupItem& item);
    /// Makes and measures one item per command; the content is the widest item by the sum of
    /// the heights, both + 2.
    virtual void SetCommands(const UINT* ids, int count);
    /// Posts the hot item's command to the owner; nothing without one.
    virtual void PostCommand();
    virtual void InvalidateItem(int index);
    /// The item's rectangle in content coordinates (inside the frame).
    virtual void GetItemRect(int index, RECT* rect) const;
    /// The item at the point (content coordinates); -1 for none.
    virtual int HitTest(int x, int y) const;

    BOOL PreTranslateMessage(MSG* message) override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* dc) override;
    void OnMouseMove(UINT flags, CPoint point) override;
    void OnMouseLeave() override;
    void OnKeyDown(UINT key, UINT repeat, UINT flags) override;
    /// Sends "Close popup" to the owner, then the window goes and the object with it.
    void OnClose() override;

    int GetItemCount() const { return static_cast<int>(m_Items.size()); }
    const PopupItem& GetItem(int index) const { return *m_Items[static_cast<std::size_t>(index)]; }
    int GetHotItem() const { return m_nHotItem; }
    int GetItemHeight() const { return m_nItemHeight; }
    int GetContentWidth() const { return m_nContentWidth; }
    int GetContentHeight() const { return m_nContentHeight; }
    /// The item's text: the second part of its command's string (empty without one).
    static std::string GetItemText(UINT id);
    /// The palettes alive now (made and not yet deleted).
    static int GetLiveCount();

protected:
    /// The pointer at the point (content coordinates) over the item (-1: none).
    virtual void TrackHotItem(int hit, CPoint point);
    /// Whether the item shows lit while it is the hot item.
    virtual bool TakesHotFlag(int /*index*/) const { return true; }
    /// Makes the item the hot one, repaints both and shows the new one's prompt.
    void SetHotItem(int index);
    CWnd* GetPopupOwner() const { return GetOwner(); }
    CFont& GetFont() { return m_Font; }

    BOOL m_bDeleteOnDestroy = TRUE;
    std::vector<std::unique_ptr<PopupItem>> m_Items;
    int m_nItemHeight;
    int m_nContentWidth = 0;
    int m_nContentHeight = 0;
    int m_nHotItem = -1;
    CFont m_Font;
    BOOL m_bTrackingLeave = FALSE;

private:
    BOOL m_bClosing = FALSE;
};

/// A colour palette: command items around a grid of 16 colours (4 × 4 cells of 18 pixels in a
/// 76-pixel item). A chosen cell posts the grid's command with the cell's index (the index into
/// the document's colour table) in the high word.
class CPopupCommandWnd : public CPopupToolWnd {
public:
    static constexpr int kCell = 18;
    static constexpr int kGridBand = 72;
    static constexpr int kGridHeight = 76;
    static constexpr int kMinWidth = 96;

    /// Stores the grid's command, makes the palette and finds the grid item.
    BOOL Popup(CWnd* owner, int x, int y, const UINT* ids, int count, UINT gridId);
    /// The colours the cells show, the first 16 of the table.
    void SetColors(const COLORREF* colors, int count);

    void DrawItem(CDC* dc, const RECT& rect, UINT id, UINT state) override;
    void MeasureItem(PopupItem& item) override;
    void SetCommands(const UINT* ids, int count) override;
    void PostCommand() override;
    void OnMouseLeave() override;

    int GetHotCell() const { return m_nHotCell; }
    int GetGridIndex() const { return m_nGridIndex; }
    UINT GetGridId() const { return m_nGridId; }
    COLORREF GetColor(int cell) const { return m_Colors[static_cast<std::size_t>(cell & 15)]; }
    /// The cell's rectangle in content coordinates; empty without a grid item.
    CRect GetCellRect(int cell) const;
    /// The cell at the point (content coordinates); -1 outside the grid's band.
    int CellFromPoint(CPoint point) const;

protected:
    void TrackHotItem(int hit, CPoint point) override;
    bool TakesHotFlag(int index) const override { return index != m_nGridIndex; }

private:
    void SetHotCell(int cell);
    /// The grid's top-left corner in content coordinates.
    CPoint GridOrigin() const;

    std::array<COLORREF, 16> m_Colors{};
    int m_nHotCell = -1;
    UINT m_nGridId = 0;
    int m_nGridIndex = -1;
};
