#pragma once

#include "platform/controls/scroll_bar.h"
#include "platform/framework/control_bar.h"
#include "platform/framework/multimedia_timer.h"
#include "platform/framework/ole_drop_target.h"
#include "platform/gdi/font.h"
#include "platform/gdi/rect.h"
#include "platform/ole/data_source.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

class CAreaDrawContext;
class CBitmap;
class CDC;
class CDrawing;
class CFigure;
class CFontTable;
class CLibraryObject;
class CShapeLibrary;
class CSchematView;
class CStatusBar;
struct NativeClipboardData;

/// The drop target of a bar: passes the drags to the bar when its window is a drop-target bar,
/// and answers no effect otherwise.
class CBarDropTarget : public COleDropTarget {
public:
    DROPEFFECT OnDragEnter(CWnd* window, COleDataObject* data, DWORD keyState,
                           CPoint point) override;
    DROPEFFECT OnDragOver(CWnd* window, COleDataObject* data, DWORD keyState,
                          CPoint point) override;
    BOOL OnDrop(CWnd* window, COleDataObject* data, DROPEFFECT effect, CPoint point) override;
    void OnDragLeave(CWnd* window) override;
    static DROPEFFECT OnDragScroll(CWnd* window, DWORD keyState, CPoint point);
};

/// A control bar that takes drops: it owns a drop target registered for its window and hands
/// the drags over it to its six drag operations.
class CDropTargetBar : public CControlBar {
public:
    virtual BOOL OnBarDrop(COleDataObject* data, DROPEFFECT effect, CPoint point) = 0;
    virtual DROPEFFECT OnBarDragEnter(COleDataObject* data, DWORD keyState, CPoint point) = 0;
    virtual DROPEFFECT OnBarDragOver(COleDataObject* data, DWORD keyState, CPoint point) = 0;
    virtual void OnBarDragLeave() = 0;
    virtual DROPEFFECT OnBarDragScroll(DWORD keyState, CPoint point) = 0;
    virtual BOOL CanAcceptData(COleDataObject* data) = 0;

protected:
    /// Registers the drop target for the bar's window.
    BOOL RegisterDropTarget();

private:
    CBarDropTarget m_DropTarget;
};

class CLibraryBar;

/// Moves the library bar with the pointer: four outlines of the bar (docked along the top or
/// bottom, docked along the left or right, floating wide, floating tall) placed near the
/// pointer when the move starts and following it; at the release the bar docks on the side of
/// the dock site under the pointer or floats at the floating outline.
class CLibraryDockContext {
public:
    explicit CLibraryDockContext(CLibraryBar* bar) : m_pBar(bar) {}

    /// Starts moving the bar from the point (screen coordinates).
    void StartDrag(CPoint point);
    /// The pointer (screen coordinates) moved: the outline follows it.
    void Move(CPoint point);
    /// The button went up at the point (screen coordinates): the bar goes where the outline is.
    void EndDrag(CPoint point);
    /// Ends the move, the bar left where it was.
    void CancelDrag();
    BOOL IsDragging() const { return m_bDragging; }
    /// The dock bar id of the dock site's side under the point (screen coordinates), 0 for none.
    UINT GetDockSideAt(CPoint point) const;
    /// The outline shown for the side under the pointer (screen coordinates).
    CRect GetOutline() const;

    CRect m_rectDragHorz;
    CRect m_rectDragVert;
    CRect m_rectFrameDragHorz;
    CRect m_rectFrameDragVert;
    UINT m_OverDockSide = 0;

private:
    /// Draws the outline over the dock site, inverted: drawn twice it is gone.
    void InvertOutline() const;
    void Offset(int dx, int dy);

    CLibraryBar* m_pBar;
    CPoint m_ptStart;
    CPoint m_ptLast;
    BOOL m_bDragging = FALSE;
};

/// The bar of the open shape libraries ("Libraries", id 182). One tab per library stacked from
/// the top, below them the current library's items as a grid of icons or a list of names; the
/// user selects items, swaps them, scrolls, opens the library and item menus, docks the bar on
/// any side or floats it, and sizes it in whole item cells.
class CLibraryBar : public CDropTargetBar {
public:
    static constexpr UINT kBarId = 182;
    static constexpr UINT kScrollBarId = 101;
    /// Tooltip ids of items: this plus the item's index.
    static constexpr int kToolIdBase = 100000;
    /// An icon cell, square.
    static constexpr int kIconCell = 33;
    static constexpr UINT kLibraryMenu = 217;
    static constexpr UINT kItemMenu = 218;

    CLibraryBar();
    ~CLibraryBar() override;

    const char* GetRuntimeClassName() const override { return "CLibraryBar"; }

    BOOL Create(std::string_view title, CWnd* parent, UINT id, DWORD style);
    int OnCreate() override;
    const std::string& GetTitle() const { return m_strTitle; }

    // ---- The open libraries (library_bar_files.cpp).

    int GetLibraryCount() const { return static_cast<int>(m_Libraries.size()); }
    /// The library at the index; none outside the list.
    CShapeLibrary* GetLibrary(int index) const;
    /// The file path of the library at the index; empty outside the list.
    std::string GetLibraryPath(int index) const;
    /// The index of the current library; -1 without libraries.
    int GetCurrentLibrary() const { return m_Current; }
    /// Shows the library of the path: an open one (the path made absolute first) becomes
    /// current, otherwise the file is read into a new library that is appended and made
    /// current; no item is selected. FALSE when the file could not be read (reported).
    BOOL OpenLibraryFile(const std::string& path);
    /// Appends a library read or made elsewhere and makes it current; answers its index.
    int AddLibrary(std::unique_ptr<CShapeLibrary> library);
    /// Open Library: the chosen files in order.
    void OnOpenLibrary();
    /// New Library: an empty library named after base + n + ".sgl", n counting up over the
    /// bar's life; it has no file of its own until saved.
    void OnNewLibrary(const std::string& basePath);
    /// The bar's own New Library command: it does nothing (New Library is the main window's).
    void OnNewLibraryCommand() {}
    /// Save Library: the current library through its Save.
    BOOL OnSaveLibrary();
    /// Save Library As: a name for the current library, then it is written there.
    BOOL OnSaveLibraryAs();
    /// Close: the current library, after the save question.
    void OnCloseLibrary();
    /// Close All: each library from the last, after its save question; a cancelled one stays.
    void OnCloseAllLibraries();
    /// Asks to save every modified library; FALSE, and nothing closed, when one is kept open.
    /// Then closes them all.
    BOOL CloseAllForExit();
    /// The workspaces' name for CloseAllForExit.
    BOOL CloseAllLibraries() { return CloseAllForExit(); }
    /// Writes the library at the index to its file. FALSE when the write failed (reported with
    /// the file's name; the library stays modified) or there is no such library.
    BOOL SaveLibrary(int index);

    // ---- Items.

    /// The bar is visible, a library is current and, when asked, an item is selected.
    BOOL HasCurrentItem(BOOL needItem) const;
    BOOL HasSelectedItem() const { return m_Selected != -1 ? TRUE : FALSE; }
    int GetSelectedItem() const { return m_Selected; }
    /// Selects the item of the current library (-1: none) and repaints.
    void SelectItem(int index);
    /// The figure of the current library's selected item; none without one.
    CFigure* GetSelectedFigure() const;
    /// The current library's font table; none without a library.
    CFontTable* GetCurrentFontTable() const;
    /// The item's name with every "&" doubled; FALSE without a current library or such an item.
    BOOL GetItemToolTipText(int item, std::string& text) const;
    /// A library is open and the index is one of the current library's items.
    BOOL HasItemAt(int index) const;
    /// Whether the bar is visible and the screen point lies in its window.
    BOOL HitTestScreenPoint(POINT screenPoint) const;

    // ---- Layout and painting.

    /// Recomputes the layout and the scroll range, carrying a scroll position over, and
    /// repaints.
    void Relayout();
    /// The tabs, items and their counts for the client rectangle.
    void ComputeLayout(const CRect& client);
    const CRect& GetTabsRect() const { return m_TabsRect; }
    const CRect& GetItemsRect() const { return m_ItemsRect; }
    int GetColumns() const { return m_Columns; }
    int GetRows() const { return m_Rows; }
    int GetFirstVisible() const { return m_FirstVisible; }
    int GetTabHeight() const { return m_TabHeight; }
    /// The width and height of one item cell in the current view.
    CSize GetCellSize() const;
    /// The highest scroll position for the layout (never below 0).
    int GetMaxRow() const;
    CScrollBar& GetScrollBar() { return m_ScrollBar; }
    void Paint(CDC* dc);
    void OnPaint() override;

    // ---- Hit tests.

    /// The library whose tab holds the point (client coordinates); -1 for none.
    int TabFromPoint(CPoint point) const;
    /// The rectangle of an item's cell as laid out now.
    CRect GetItemRect(int index) const;
    /// The current library's item at the point; -1 for none.
    int ItemFromPoint(CPoint point) const;

    // ---- Mouse, keys and menus.

    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnLButtonUp(UINT flags, CPoint point) override;
    void OnLButtonDblClk(UINT flags, CPoint point) override;
    void OnRButtonDown(UINT flags, CPoint point) override;
    void OnMButtonDown(UINT flags, CPoint point) override;
    void OnMouseMove(UINT flags, CPoint point) override;
    void OnMouseLeave() override;
    void OnContextMenu(CWnd* window, CPoint point) override;
    void OnCancelMode() override;
    /// The menu the context menu at the point (client coordinates) opens, after selecting
    /// the item under it: kLibraryMenu over a tab, else kItemMenu.
    UINT PrepareContextMenu(CPoint point);
    /// The item under the point as a tool (id kToolIdBase + index, its name as text); its
    /// prompt goes to the main window's message bar. -1 over no item (the idle text returns).
    int OnToolHitTest(CPoint point, std::string& text) const override;

    // ---- Scrolling.

    void OnVScroll(UINT code, UINT position, CScrollBar* bar) override;
    /// One row per wheel message, down for a negative delta; FALSE when it cannot move.
    BOOL OnWheelScroll(UINT flags, short delta, CPoint point);
    BOOL OnMouseWheel(UINT flags, short delta, CPoint point) override;
    /// One step of middle-button panning: a row down for dy > 0, up for dy < 0.
    void ScrollByDelta(int dx, int dy);

    // ---- Views.

    /// 1: the items show as text; 0: as icons.
    BYTE IsShowAsText() const { return m_ViewMode != 0 ? 1 : 0; }
    void SetShowAsText(BYTE showAsText);
    int GetViewMode() const { return m_ViewMode; }
    void OnViewAsText();
    void OnViewAsIcon();
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnUpdateCmdUI(CFrameWnd* target, BOOL disableIfNoHandler) override;

    // ---- Docking and sizing (library_bar_dock.cpp).

    /// The bar's docking sides follow the "LibDocking" setting: any side when it is non-zero.
    void ApplyDockingSetting(int libDocking);
    /// Keeps the sides the bar may dock on, gives it its dock context when it has none and
    /// makes the parent its owner when it has no owner.
    void EnableDocking(DWORD dockStyle);
    CLibraryDockContext* GetDockContext() const { return m_pDockContext.get(); }
    /// The width and height the bar takes docked along the top or bottom, along the left or
    /// right, and floating.
    enum SizeKind { kHorizontalSize = 0, kVerticalSize = 1, kFloatingSize = 2 };
    CSize GetBarSize(SizeKind kind) const;
    void SetBarSize(SizeKind kind, CSize size);
    /// Snaps a size to whole item cells and the least the bar shows.
    void SnapSize(CSize& size) const;
    CSize CalcFixedLayout(BOOL stretch, BOOL horz) override;
    /// Layout modes of CalcDynamicLayout.
    static constexpr DWORD LM_STRETCH = 0x01;
    static constexpr DWORD LM_HORZ = 0x02;
    static constexpr DWORD LM_MRUWIDTH = 0x04;
    static constexpr DWORD LM_HORZDOCK = 0x08;
    static constexpr DWORD LM_VERTDOCK = 0x10;
    static constexpr DWORD LM_LENGTHY = 0x20;
    static constexpr DWORD LM_COMMIT = 0x40;
    CSize CalcDynamicLayout(int length, DWORD mode);
    /// The dock bar holding the bar: 59419 top, 59420 left, 59421 right, 59422 bottom, another
    /// value when floating.
    UINT GetDockSide() const { return m_DockSide; }
    void SetDockSide(UINT dockSide);
    BOOL IsBarFloating() const;
    BOOL IsBarHorizontal() const;
    /// The sizing border (window coordinates) along the edge facing the drawing; empty when
    /// floating.
    CRect GetBorderRect() const;
    /// A press at the point (window coordinates): on the sizing border of a docked bar it
    /// starts sizing; FALSE otherwise.
    BOOL StartSizing(CPoint windowPoint);
    /// Moves the tracker for the pointer (client coordinates), snapped to whole cells.
    void TrackSizing(CPoint point);
    /// Ends sizing; with commit the tracker's place sets the new size.
    void EndSizing(BOOL commit);
    /// Draws the tracker over the dock site, inverted: drawn twice it is gone.
    void InvertTracker();
    /// Moves the drawn tracker by the distance.
    void MoveTracker(int dx, int dy);
    BOOL IsSizing() const { return m_Sizing; }
    const CRect& GetTrackerRect() const { return m_TrackerRect; }
    /// Docked: floats the bar; floating: docks it again.
    void ToggleDocking();
    /// The position of the window changed: the dock side, the layout and the scroll range.
    void OnPositionChanged();
    void OnSize(UINT type, int cx, int cy) override;
    void OnKeyDown(UINT key, UINT repeat, UINT flags) override;

    // ---- Item and library commands (library_bar_commands.cpp).

    static constexpr UINT kCmdRemoveItem = 33022;
    static constexpr UINT kCmdCutItem = 33198;
    static constexpr UINT kCmdCopyItem = 32977;
    static constexpr UINT kCmdChangeIcon = 32892;
    static constexpr UINT kCmdItemProperties = 32929;
    static constexpr UINT kCmdLibraryProperties = 32981;
    static constexpr UINT kCmdEditItem = 32891;
    /// What Copy Item and Edit Item send to the main window.
    static constexpr UINT kCmdCopyLibraryItem = 32978;
    static constexpr UINT kCmdEditLibraryItem = 32917;

    /// Runs the item or library command; FALSE for another command.
    BOOL OnItemCommand(UINT id);
    /// Whether the item or library command can run now: the item commands need a selected
    /// item, Library Properties a current library.
    BOOL IsItemCommandEnabled(UINT id) const;
    /// Remove Item: after the user says Yes, the selected item goes; the selection stays at its
    /// index, or moves to the new last item when it was the last.
    void OnRemoveItem();
    /// Cut Item: Copy Item, then Remove Item (the copy stays on the clipboard after a No).
    void OnCutItem();
    /// Copy Item: the main window puts the selected item on the clipboard.
    void OnCopyItem();
    /// Change Icon: a ".bmp" file chosen by the user becomes the selected item's icon; any other
    /// file, or one that is no readable picture, is refused with "Unable to change icon.".
    void OnChangeIcon();
    /// Item Properties: the selected item's name and prompt, edited; OK marks the library
    /// modified even when nothing changed.
    void OnItemProperties();
    /// Library Properties: the current library's four further texts and its name, edited.
    void OnLibraryProperties();
    /// Edit Item: the main window opens the selected item for editing.
    void OnEditItem();

    // ---- Figures coming from drawings (library_bar_commands.cpp).

    /// Adds the figure to the current library at the selected position (none selected: at the
    /// end), its fonts first merged from the table, with the bitmap as its icon (none: the
    /// standard picture); selects the new item and lays the bar out. -1, and the figure is
    /// dropped, when the bar is hidden or no library is current.
    int PutIntoLibrary(std::unique_ptr<CFigure> figure, CBitmap* icon, const CFontTable* fonts);
    /// Puts the figure, its fonts merged from the table, into the selected item in place of
    /// its figure. FALSE, and the figure stays the caller's, when the bar is hidden, no library
    /// is current or no item is selected.
    BOOL ReplaceSelectedItem(std::unique_ptr<CFigure>& figure, const CFontTable* fonts);
    /// Names an item of the current library.
    void SetItemTexts(int index, const std::string& name, const std::string& prompt);

    // ---- Paste into a library (library_bar_paste.cpp).

    /// Whether the data offers a drawing's figures or a library item.
    static BOOL IsPasteDataAvailable(const COleDataObject& data);
    /// Paste Item: the data's figures become a new item of the current library (one figure as
    /// it is, several as one group whose members' positions are formulas on it) with the data's
    /// icon, name and prompt, or a drawn icon when it brings none. An OLE object is refused
    /// with "Can not put OLE object to a library", unreadable data with a message. Answers the
    /// new item's index; -1 when nothing was added (also for a hidden bar or no library).
    int PasteItemData(COleDataObject& data);

    // ---- Drag and drop (library_bar_drag.cpp).

    /// The effects of a drop on the bar besides copy, move and link: a drawing's figures put
    /// into a library, a library object copied, a library object moved.
    static constexpr DROPEFFECT kEffectPut = 16;
    static constexpr DROPEFFECT kEffectCopyItem = 64;
    static constexpr DROPEFFECT kEffectMoveItem = 128;
    /// What a drag out of the bar allows: move, copy item, move item.
    static constexpr DROPEFFECT kItemDragEffects = 0xC2;

    BOOL OnBarDrop(COleDataObject* data, DROPEFFECT effect, CPoint point) override;
    DROPEFFECT OnBarDragEnter(COleDataObject* data, DWORD keyState, CPoint point) override;
    DROPEFFECT OnBarDragOver(COleDataObject* data, DWORD keyState, CPoint point) override;
    void OnBarDragLeave() override;
    DROPEFFECT OnBarDragScroll(DWORD keyState, CPoint point) override;
    /// Sets the drop mode for the data: 5 for a library object, 1 for a drawing's figures,
    /// else 0 and FALSE.
    BOOL CanAcceptData(COleDataObject* data) override;
    /// The effect of the drop mode: 64 with Ctrl and 128 without for a library object, 16 for
    /// a drawing's figures, none otherwise.
    DROPEFFECT GetDropEffect(DWORD keyState) const;
    int GetDropMode() const { return m_DropMode; }
    /// Drags the selected item out of the bar; a move to another place of the same library
    /// takes the source item away. Answers the drag's effect.
    DROPEFFECT BeginItemDrag();
    /// The transfer data of the selected item: flags 0, a group holding a copy of its figure,
    /// the library's font table, 1 and the item's record. 0 when there is no such item.
    [[nodiscard]] HGLOBAL BuildItemTransferData() const;
    /// The selected item's name, prompt and icon picture.
    std::unique_ptr<CLibraryObject> BuildLibraryObject() const;
    /// Where a drop at the point inserts: the first half of item i's cell gives i, the second
    /// half i + 1; the second half of the last item, and no item, give -1.
    int InsertionIndexAt(CPoint point) const;
    /// The two timer actions of a drag: the library whose tab the pointer rests on becomes
    /// current; the items scroll a row toward the edge the pointer is near.
    void SwitchToLibraryAtCursor();
    void ScrollStep();
    /// Whether the point lies in the strips along the top and bottom of the items that scroll.
    BOOL IsInScrollZone(CPoint point) const;
    UINT GetHoverTimer() const { return m_HoverTimer; }
    UINT GetScrollTimer() const { return m_ScrollTimer; }
    int GetDragSourceItem() const { return m_DragSourceItem; }
    /// The picture that follows the pointer while data is dragged over the bar; none outside
    /// such a drag.
    const CBitmap* GetDragImage() const { return m_DragImage.get(); }
    CSize GetDragImageSize() const { return m_ImageSize; }

private:
    /// Makes the library current with no item selected and lays the bar out again.
    void SetCurrent(int index);
    /// Removes and deletes the library at the index.
    void RemoveLibrary(int index);
    /// Shows or hides the bar through its frame at the next layout.
    void DelayShowBar(BOOL show);
    /// Moves the scroll position to the row and repaints; FALSE when it lies outside.
    BOOL ScrollToRow(int row);
    void PlaceScrollBar();
    void SetMessageText(const std::string& text) const;
    /// The main window's status bar; none without one.
    CStatusBar* GetMainStatusBar() const;
    void InvalidateItem(int index);
    /// Asks for the path to save the library as; FALSE on Cancel.
    BOOL AskSaveAsPath(const CShapeLibrary& library, std::string& path) const;

    std::string m_strTitle;
    CSize m_SizeHorz{170, 200};
    CSize m_SizeVert{170, 200};
    CSize m_SizeFloat{170, 200};
    CSize m_SizeMin{30, 30};
    CRect m_BorderRect;
    CRect m_TrackerRect;
    CRect m_ClientRect;
    CRect m_TabsRect;
    CRect m_ItemsRect;
    UINT m_DockSide = 59420;
    CPoint m_SizingStart;
    BOOL m_Sizing = FALSE;
    BOOL m_InPosChange = FALSE;
    int m_BorderWidth = 5;
    int m_TabHeight = 18;
    int m_TextRowHeight = 17;
    BOOL m_TrackLeave = TRUE;
    CFont m_Font;
    int m_ViewMode = 0;
    int m_Current = -1;
    int m_Selected = -1;
    std::vector<std::unique_ptr<CShapeLibrary>> m_Libraries;
    int m_Columns = 0;
    int m_Rows = 0;
    int m_FirstVisible = 0;
    int m_SavedPaneWidth = 200;
    CScrollBar m_ScrollBar;
    int m_NewCounter = 0;
    CPoint m_MouseDown;
    BOOL m_Captured = FALSE;
    std::unique_ptr<CLibraryDockContext> m_pDockContext;
    // ---- drag and drop
    CPoint m_DragPoint;
    CSize m_ImageHalf;
    CSize m_ImageSize;
    std::unique_ptr<CBitmap> m_Background;
    std::unique_ptr<CBitmap> m_DragImage;
    BOOL m_TimerBusy = FALSE;
    BOOL m_Repainted = FALSE;
    int m_DropMode = 0;
    int m_DragSourceLibrary = -1;
    int m_DragSourceItem = -1;
    COleDataSource m_DataSource;
    UINT m_HoverTimer = 0;
    UINT m_ScrollTimer = 0;
    /// The first drawing view of the first open document; none without one.
    static CSchematView* FirstOpenDrawingView();
    /// Drags the selected item through a server item of the view's document, its group at
    /// drawing scale 1 held at its centre. FALSE when the data could not be made.
    BOOL DragItemThroughView(CSchematView& view, DROPEFFECT& effect);
    /// Stops the hover and scroll timers that run.
    void KillDragTimers();
    /// Reads the dragged data: the drawing's format when offered, else the library's. 0 when
    /// read, 1 for an OLE object, 2 for data that cannot be read.
    static int ReadDraggedData(COleDataObject* data, NativeClipboardData& read);
    /// The picture of the data for the drag: the name in the text view, the record's picture
    /// or a thumbnail of the figure on the tile in the icon view. FALSE when there is none.
    BOOL BuildDragImage(COleDataObject* data);
    /// The picture's rectangle with its hot spot at the point.
    CRect DragImageRect(CPoint point) const;
    /// Copies the client area into a new m_Background.
    void SaveDragBackground();
    /// Saves the client area and draws the picture over it at m_DragPoint.
    void ShowDragImage();
    /// Copies back what the picture covers.
    void EraseDragImage();
    /// Draws the picture at the point and the saved area where it was, in one copy.
    void MoveDragImage(CPoint point);
    /// Deletes the picture and the saved background.
    void ReleaseDragImage();
    // ---- end of drag and drop
};

/// The figure of dragged or pasted data made ready to draw on the area context over the
/// drawing: the group's only member alone, else the whole group with its members' positions
/// made formulas on it. None without figures.
std::unique_ptr<CFigure> PrepareTransferFigure(NativeClipboardData& read, CDrawing& drawing,
                                               CAreaDrawContext& area);

/// The procedures of the bar's drag timers; `user` is the bar. The hover timer's makes the
/// library whose tab the pointer rests on current, the scroll timer's scrolls a row.
void LibraryHoverTimerProc(UINT id, UINT message, DWORD_PTR user, DWORD_PTR reserved1,
                           DWORD_PTR reserved2);
void LibraryScrollTimerProc(UINT id, UINT message, DWORD_PTR user, DWORD_PTR reserved1,
                            DWORD_PTR reserved2);
