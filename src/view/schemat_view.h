#pragma once

#include "app/tip_wnd.h"
#include "core/format_groups.h"
#include "core/geometric_types.h"
#include "document/drawing_view_link.h"
#include "export/id_tree.h" // ---- outlines and text data
#include "figure/figure_records.h" // ---- mouse: tracking (move snapshots)
#include "figure/figure_types.h"   // ---- commands on the selection (lock codes)
#include "figure/pointer_map.h"
#include "platform/framework/ole_drop_target.h"
#include "platform/ole/data_source.h" // ---- drop target
#include "platform/framework/view.h"
#include "platform/gdi/bitmap.h"
#include "text/editing/text_edit_ctrl.h"

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

class CCmdUI;
class CDrawContext;
class CFigure;
class CGdiSurface;
class CGridView;
class CGroupFigure;
class CMenu;
class CRgn;
class CPage;
class CSchematDoc;
class CScrollBar;
class CTextBlock;
class CEditRecord; // ---- picture files
struct CharRun;
struct ParaRun;
class COleDataObject;         // ---- clipboard and drag source
struct NativeClipboardData;   // ---- clipboard and drag source
class CZoomCombo; // ---- zoom
struct HandleHit; // ---- mouse: turns, handle drags, stamps, guides, cursors
struct CPrintInfo; // ---- printing
class CFontTable;  // ---- figures to and from libraries
class CLibraryBar; // ---- figures to and from libraries
class CProgressDlg;          // ---- outlines and text data
class CTextDataParser;       // ---- outlines and text data
struct CTextDataSeparators;  // ---- outlines and text data
struct OutlineTextOptions; // ---- outlines and text data

/// One marked handle of a selected figure: a path point by its geometry section and row (index
/// -1), any other handle by -1, -1 and its index within its kind (box handle 0..7, connection
/// point row, control row, 1-D end ...). Two marks are the same handle when all three agree.
struct SelectedHandle {
    int section = -1;
    int row = -1;
    int index = -1;

    friend bool operator==(const SelectedHandle&, const SelectedHandle&) = default;
};

/// The kinds of marked handles (all marks of one entry share one kind).
namespace SelectedHandleKind {
inline constexpr int None = -1;
inline constexpr int GeometryPoint = 0;
inline constexpr int BoxHandle = 1;
inline constexpr int RotationHandle = 2;
inline constexpr int LineEnd = 3;
inline constexpr int Pin = 4;
inline constexpr int TextBlockHandle = 5;
inline constexpr int TextBlockRotation = 6;
inline constexpr int ConnectionPoint = 8;
inline constexpr int ControlPoint = 9;
/// Kinds 1 to 7 hold one mark per figure; 0, 8 and 9 any number.
constexpr bool IsSingle(int kind) { return kind >= 1 && kind <= 7; }
} // namespace SelectedHandleKind

/// One selected figure of a view: the selected member of the shown group, the figure whose
/// handles are shown (the same figure, or a member of it), the area of its handles and the
/// marked handles with their common kind (-1 when none is marked).
struct SelectionEntry {
    CFigure* pFigure = nullptr;
    CFigure* pActive = nullptr;
    CDRect HandleRect;
    std::vector<SelectedHandle> handles;
    int nHandleKind = SelectedHandleKind::None;
};

/// The zoom and scroll state of one page the view has left, restored when it comes back.
struct PageViewState {
    const void* pPage = nullptr; // the page (CPage), compared only
    double dContextZoom = 0.0;
    double dLastZoom = 1.0;
    double dZoomFactor = 1.0;
    double dSavedContextZoom = 1.0;
    int nVertPos = 0;
    int nHorzPos = 0;
    double dDrawingScale = 1.0;
    CDPoint PageOffset;
};

class CFigureSpatialIndex;

/// The drawing view: shows one group figure of a document (a page's root, or a group being
/// edited) through its drawing context, double-buffered through an off-screen picture; it owns
/// the selection, the in-place text editor and a tip window, scrolls over the page with a
/// margin and remembers zoom and scroll per page.
class CSchematView : public CView, public CDrawingViewLink, public CNotifyTarget {
public:
    /// Command and control numbers the view uses.
    static constexpr UINT kTextEditId = 1172;
    static constexpr UINT kContextMenuId = 220;
    static constexpr UINT kAutoScrollTimer = 2;
    static constexpr UINT kAutoScrollElapse = 150;
    static constexpr UINT kDragPreviewTimer = 1;
    static constexpr UINT kFirstActionCommand = 33049;
    static constexpr int kMaxActionItems = 10;
    static constexpr UINT kReverseLinkCommand = 33225;
    static constexpr UINT kReverseLinkString = 33261;
    static constexpr UINT kOleVerbCommand = 57872;

    CSchematView();
    ~CSchematView() override;

    /// The run-time class name.
    static constexpr const char* kClassName = "CSchematView";
    virtual const char* GetRuntimeClassName() const { return kClassName; }

    /// At program start: the registered messages "ImageExport Preview Notify" and "Popup
    /// toolbar" and the clipboard format "Object Descriptor". Later calls answer the same.
    static UINT GetImageExportPreviewMessage();
    static UINT GetPopupToolbarMessage();
    static UINT GetObjectDescriptorFormat();
    /// "ImageExport Preview Notify" from the picture options dialog: lParam points to its
    /// export request; answers a new CBitmap (the receiver's) of the rendering at the request's
    /// bit count, or 0 without a request or when nothing could be rendered.
    LRESULT OnImageExportPreview(WPARAM wParam, LPARAM lParam);
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // ---- Window life.

    /// Keeps the frame and makes the child window with the styles.
    BOOL Create(DWORD style, const RECT& rect, CFrameWnd* parentFrame, UINT id,
                CSchematDoc* document);
    int OnCreate() override;
    void OnInitialUpdate() override;
    BOOL OnEraseBkgnd(CDC* dc) override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnDestroy() override;
    void OnSetFocus(CWnd* oldWnd) override;
    void OnChar(UINT ch, UINT repeat, UINT flags) override;
    BOOL PreTranslateMessage(MSG* message) override;
    void OnContextMenu(CWnd* window, CPoint point) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnTimer(UINT_PTR id) override;
    /// NM_RETURN of the tool bars: the focus comes back to the view.
    void OnToolbarReturn();
    /// NM_RETURN of the editor (its Esc): ends the text edit, committing the text.
    void OnEditReturn();

    CSchematDoc* GetSchematDoc() const { return m_pDoc; }
    CFrameWnd* GetParentFrameWnd() const { return m_pParentFrame; }
    CDrawContext* GetContext() const { return m_pContext.get(); }
    std::vector<SelectionEntry*>& GetSelection() { return m_Selection; }
    CGroupFigure* GetShownFigure() const override { return m_pShownFigure; }
    int GetPageIndex() const { return m_nPageIndex; }
    double GetPageWidth();
    double GetPageHeight();
    CPoint GetClientCenter() const;
    static BOOL IsAltDown();
    int GetAppTextEditState() const;
    void SetAppTextEditState(int state);

    /// Adds a figure to the selection (its entry's active figure the figure itself); nothing for
    /// a figure that may not be selected or is selected already. With bRemember and the
    /// setting "SmartSelection" a selection of two or more becomes the remembered order.
    void SelectFigure(CFigure* figure, BOOL bRemember);
    /// SelectFigure past its lookup: adds the entry of a figure no entry names yet, unless its
    /// layer blocks selection.
    void AppendSelectionEntry(CFigure* figure);
    /// Drops the figure's entry (with bForget also from the remembered order).
    void DeselectFigure(CFigure* figure, BOOL bForget);
    /// Drops the entry at the index, repainting the handles of `repainted`.
    void RemoveSelectionEntry(std::size_t index, CFigure* repainted);
    /// The index of the entry whose figure or active member is the figure; -1 for none.
    int FindSelectionIndex(const CFigure* figure) const;
    /// The active member of the figure's entry (the figure itself when none other); none when
    /// the figure is not selected.
    CFigure* GetActiveFigure(const CFigure* figure) const;

    // ---- The shape table window (schemat_view_table.cpp).

    /// Opens an "Object Properties" window on the figure (none: the first selected figure
    /// that is not a guide), showing its active member when it has one; the new table view,
    /// or none when there is no figure or the window could not be made.
    CGridView* ShowShapeTable(CFigure* figure);
    /// Drops every entry without repainting (the view closing or leaving its page).
    void ClearSelection();
    /// Empties the remembered selection order (smart selection).
    void ClearSelectionCopy() override { m_SelectionOrder.clear(); }

    // ---- Text editing (the in-place editor).

    BOOL IsEditingText() const { return m_pTextFigure != nullptr; }
    CFigure* GetTextFigure() const { return m_pTextFigure; }
    CWnd* GetTextEditWnd() const { return m_pTextEditor.get(); }
    /// The in-place editor (control 1172); it exists while the view's window does.
    CTextEditCtrl* GetTextEditCtrl() const { return m_pTextEditor.get(); }
    /// Whether the editor is hidden for a repaint or a scroll.
    BOOL IsEditorHidden() const { return m_bEditorHidden; }
    void HideEditor();
    void ShowEditor();

    // ---- Update handlers.

    void OnUpdateShowTable(CCmdUI& ui);
    void OnUpdateNeedSelection(CCmdUI& ui);
    void OnUpdateHyperlink(CCmdUI& ui);
    void OnUpdateRemoveHyperlink(CCmdUI& ui);
    void OnUpdateAlways(CCmdUI& ui);
    void OnUpdateEditGroup(CCmdUI& ui);
    void OnUpdatePageBreaks(CCmdUI& ui);
    void OnUpdateFilePrint(CCmdUI& ui);
    void OnUpdateLayerVisible(CCmdUI& ui);
    /// Runs the update handler of the command; FALSE when the view has none.
    BOOL UpdateCommandUI(CCmdUI& ui);

    // ---- The stamp.

    /// 0 nothing to stamp, 1 a one-dimensional figure, 2 a two-dimensional one: the library
    /// bar's selected item first; then, with fromLibraryOnly, the view's stamp figure, without
    /// it what the selection would give as the stamp.
    int GetStampState(BOOL fromLibraryOnly);
    void TakeStampFromSelection();
    CFigure* GetStampFigure() const { return m_pStampFigure; }
    BOOL IsStampGroup() const { return m_bStampIsSelectionGroup; }
    /// Forgets the stamp figure; a temporary group of the selection is freed (the selected
    /// figures it named stay in the drawing).
    void ClearStamp();
    /// The selected figures a temporary stamp group names, in stacking order; not owned.
    const std::vector<CFigure*>& GetStampMembers() const { return m_StampMembers; }

    // ---- Pages.

    void SavePageViewState(const void* page);
    PageViewState* FindPageViewState(const void* page);
    void RestorePageViewState();
    void RefreshAll();
    void RelayoutKeepCentre();

    // ---- CDrawingViewLink.

    CDrawContext* GetDrawContext() override { return m_pContext.get(); }
    void BindToDrawing() override;
    void SetActivePage(int index) override;
    void GoToPage(int index) override;
    void SetShownFigure(CGroupFigure* figure) override;
    void DeselectByLayer(int what) override;
    int GetTool() const override;
    void SetTool(int tool) override;
    void Redraw() override;
    std::string_view GetFrameClassName() const override;
    void AddPageTab(std::string_view name, int index) override;
    void SelectPageTab(int index) override;
    std::vector<FontDescription> GetFontComboEntries() override;
    int GetCurrentPageIndex() const override { return m_nPageIndex; }
    BOOL IsFigureSelected(const CFigure* figure) const override;
    void SelectFigure(CFigure* figure) override;
    void SelectFigures(std::span<CFigure* const> figures) override;
    void DeselectFigure(CFigure* figure) override;
    void DeselectFigures(std::span<CFigure* const> figures) override;
    void MarkFigurePoint(CFigure* figure, int kind, int section, int row) override;
    void RemovePageTab(int index) override;
    void RenamePageTab(int index, std::string_view name) override;
    void CloseFrame() override;
    void SuspendTextEditor() override;
    void RestoreTextSelection(CFigure* figure, int start, int end, BOOL applyFormats,
                              int pageIndex) override;
    void MirrorCharFormat(const CharFormatChange& change) override;
    void MirrorParagraphFormat(int kind, const ParaFormatChange& change) override;
    void MirrorTextBlockFormat(int kind, double value) override;
    void ReplayTextReplace(const TextRangeChange& change) override;
    void ShiftSelectionMarks(int row, CFigure* figure, int markKind) override;
    void UpdateFrameTitle(BOOL addDocumentName) override;

    // ---- Display (the off-screen picture).

    void OnDraw(CDC* dc) override;
    void DrawScreen(CGdiSurface* window, CGdiSurface* offscreen, const RECT& rect, CRgn* clip);
    void DrawPageFigures();
    void DrawGrid(CGdiSurface* surface, const RECT* area);
    void DrawPageBreaks(CGdiSurface* surface);
    void DrawSelectionHandles(CGdiSurface* surface, BOOL restoreFirst);
    void DrawConnectionPoints(CGdiSurface* surface);
    void DrawConnectTargetFrames(CGdiSurface* surface);
    void RestoreFromOffscreen(int mode, CGdiSurface* surface);
    void InvalidateChangeRect();
    /// Whether a paint already due covers the area: drawing there now is work the paint
    /// does again.
    BOOL IsPaintDueOver(const RECT& area) const;
    void CommitChange();
    void ComputeHandleBounds();
    /// The page rectangle in client pixels.
    RECT GetPageRect() const;

    // ---- Scrolling.

    void OnPrepareDC(CDC* dc, void* printInfo = nullptr) override;
    void SetScrollSizes(int mapMode, SIZE total);
    void UpdateBars();
    void UpdateScrollPositions();
    void UpdateScrollRanges();
    BOOL OnScroll(UINT code, UINT position);
    void OnHScroll(UINT code, UINT position, CScrollBar* bar) override;
    void OnVScroll(UINT code, UINT position, CScrollBar* bar) override;
    BOOL ClampScroll(int dx, int dy, CPoint& newPos);
    BOOL ScrollBy(int dx, int dy);
    void ScrollToPosition(int x, int y, BOOL moveEditor);
    BOOL OnMouseWheel(UINT flags, short delta, CPoint point) override;
    BOOL DoMouseWheel(UINT flags, short delta, CPoint point);
    void AutoScrollTick();
    void StartScrollTimer();
    void StopScrollTimer();
    void OnMButtonDown(UINT flags, CPoint point) override;
    void PanBy(int dx, int dy);
    BOOL HasScrollBar() const;
    /// The frame's bar (0 horizontal, 1 vertical) when it exists and is enabled.
    CScrollBar* GetUsableBar(int bar) const;
    /// The scroll position of the bar; 0 without a usable bar.
    int GetScrollPosition(int bar) const;
    SIZE GetTotalSize() const { return m_TotalSize; }
    SIZE GetPageStep() const { return m_PageStep; }
    SIZE GetLineStep() const { return m_LineStep; }
    const CDPoint& GetPictureOrigin() const { return m_PictureOrigin; }
    const RECT& GetUncoveredRect() const { return m_UncoveredRect; }
    /// The last mouse position in client coordinates (the mouse handling keeps it).
    void SetLastMousePoint(CPoint point) { m_LastMousePoint = point; }
    /// Ruler repaint after a position change.
    void RedrawRulers(BOOL horizontal, BOOL vertical);

    // ---- Members, in declaration order (see the class comment).

    std::unique_ptr<CTextEditCtrl> m_pTextEditor; // the in-place editor, control 1172

    // Scroll model.
    int m_nMapMode = 0;
    SIZE m_TotalSize{};
    SIZE m_PageStep{};
    SIZE m_LineStep{};
    CDPoint m_PictureOrigin;

    std::unique_ptr<std::vector<CDPoint>> m_pDrawPoints;
    int m_nZoomMode = 9;
    int m_nPageIndex = 0;
    CGroupFigure* m_pShownFigure = nullptr;

    // Page extent and zoom values.
    CDPoint m_PageExtent;
    double m_dScaleAtLastZoom = 1.0;
    double m_dLastZoom = 1.0;
    double m_dZoom = 1.0;
    double m_dSavedContextZoom = 1.0;

    // The last mouse position (client pixels) the edge auto-scroll reads; the mouse points of
    // a drag are the mouse members below (m_ptPress, m_ptCurrent, m_ptPrevious).
    CPoint m_LastMousePoint;

    CDRect m_RubberBand;
    /// TRUE when some entry may hold marked handles: full handles are then drawn and hit even
    /// above 25 selected figures.
    BYTE m_bHandleKindsShown = 0;

    // Grid settings (document units; densities 0 fine, 1 normal, 2 coarse).
    double m_dGridSpacingX = 0.0;
    double m_dGridSpacingY = 0.0;
    CDPoint m_ptGridOrigin;
    int m_nGridDensityX = 1;
    int m_nGridDensityY = 1;
    int m_bVariableGrid = 1;
    int m_bPrintGrid = 0;
    // The spacings ComputeGridSteps derives, in pixels: a negative grid step is a decimal
    // subdivision of the ruler division.
    double m_dGridStepX = 0.0;
    double m_dGridStepY = 0.0;
    double m_dRulerStepX = 0.0;
    double m_dRulerStepY = 0.0;
    double m_dCommandWidth = 1600.0;
    double m_dCommandHeight = 2100.0;

    // Snap settings.
    BOOL m_bSnap = TRUE;
    BOOL m_bSnapToRuler = FALSE;
    BOOL m_bSnapToGrid = TRUE;
    BOOL m_bSnapToGeometry = FALSE;
    BOOL m_bSnapToGuides = TRUE;
    BOOL m_bSnapToHandles = FALSE;
    BOOL m_bSnapToVertices = FALSE;
    BOOL m_bSnapToConnectionPoints = TRUE;

    COleDropTarget m_DropTarget;
    CFrameWnd* m_pParentFrame = nullptr;
    int m_bInactive = 0;
    UINT_PTR m_nAutoScrollTimer = 0;
    BYTE m_bFreeScroll = 1;
    BYTE m_bGridFit = 1;
    int m_bInPlace = 0;
    CFigure* m_pNewFigure = nullptr;
    CFigure* m_pHotFigure = nullptr;
    CFigure* m_pTextFigure = nullptr;
    CFigure* m_pStampFigure = nullptr;
    int m_bStampIsSelectionGroup = 0;
    // ---- stamp of several selected figures
    // The temporary group of a stamp taken from several figures, owned here until it becomes
    // the placed copy; its members are named in m_StampMembers without being owned.
    std::unique_ptr<CGroupFigure> m_pStampGroup;
    std::vector<CFigure*> m_StampMembers;
    // ---- end of stamp of several selected figures
    int m_nHotIndex = -1;
    int m_nHotHandle = -1;
    int m_nHotRow = -1;
    std::vector<SelectionEntry*> m_Selection; // owned entries
    /// How many entries name each figure as their figure or active member, for a quick "not
    /// selected"; rebuilt whenever the selection's size differs from m_nSelectionRefsSize.
    mutable CPointerMap<CFigure, int> m_SelectionRefs;
    mutable std::size_t m_nSelectionRefsSize = static_cast<std::size_t>(-1);
    std::vector<CFigure*> m_Highlights;
    std::vector<PageViewState*> m_PageViewStates; // owned records
    /// With "SmartSelection": the figures of the last selection of two or more, in order.
    std::vector<CFigure*> m_SelectionOrder;

    CDC m_OffscreenDC;
    CBitmap m_OffscreenBitmap;
    CBitmap* m_hOldBitmap = nullptr;
    CDRect m_HandleBounds;
    RECT m_NewTargetFrame{};
    RECT m_OldTargetFrame{};

    // The drag preview (the rest picture of moved figures).
    CBitmap m_DragPreviewBitmap;
    CPoint m_DragPreviewPoint;
    CPoint m_DragPreviewSize;
    int m_bPreviewShown = 0;

    std::unique_ptr<CDrawContext> m_pContext;
    CTipWnd m_TipWnd;
    int m_bSkipScroll = 0;
    int m_bFullRepaint = 0;

    /// The band the last picture shift uncovered, in client pixels.
    RECT m_UncoveredRect{};

    #include "text/schemat_view_edit.inc"

    // ---- display members
    /// Brings the grid steps up to date (steps across and down in pixels, signed).
    void ComputeGridSteps();
    /// The colour outside the page (the setting "AppColor").
    static COLORREF GetAppColor();
    /// After a scroll: shifts the window and the picture by the scroll and paints the band
    /// the shift uncovered (RestoreFromOffscreen mode 0).
    void ShiftPicture();
    /// Binds the shown group and its tree to the view's context.
    void BindShownFigure();
    // What the document asks of a drawing view (CDrawingViewLink).
    RECT GetClientArea() override;
    BOOL IsViewVisible() override;
    void RelayoutFromClientSize() override;
    /// The printer sheets moved with the page's extent: the next repaint covers the whole
    /// window, so that no break stays drawn where it was.
    void RecomputePageBreaks() override;
    // ---- end of display members

    // ---- framework routing
    /// The view's update handlers, then the framework's route (the document).
    BOOL OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo) override;
    /// Made by a document template: the view of the context's drawing in the frame.
    BOOL CreateView(CFrameWnd* frame, UINT id, CCreateContext* context) override;
    // ---- end of framework routing
    #include "text/schemat_view_text_cmds.inc"
    // ---- arrange and hyperlink handlers (schemat_view_arrange.cpp)
    /// Runs the command's operation with its argument; FALSE for a number the table lacks.
    BOOL OnArrangeCommand(UINT id);
    /// Puts a transfer group of the selection (with mode, figures of which a member is
    /// selected whole; else the top-level selected ones) on the clipboard at scale 1, with its
    /// pin's position; FALSE (message 33197 when it cannot be built) unless the clipboard
    /// holds it.
    BOOL CopySelectionAsObject(int mode);
    // ---- zoom, drag feedback and panning
    /// The zoom combo box the view shows its factor in (the main frame's), or none.
    void SetZoomCombo(CZoomCombo* combo) { m_pZoomCombo = combo; }
    CZoomCombo* GetZoomCombo() const { return m_pZoomCombo; }
    double GetZoomFactor() const
    {
        return m_dZoom;
    }
    double GetLastZoomFactor() const { return m_dLastZoom; }
    double GetSavedContextZoom() const { return m_dSavedContextZoom; }
    int GetZoomMode() const { return m_nZoomMode; }
    /// The largest factor the page allows (see ValidateZoom).
    double GetZoomLimit() const;
    /// Clamps the factor to the limits; FALSE when the clamped factor changes nothing.
    BOOL ValidateZoom(double& factor) const;
    BOOL SetZoom(double factor);
    double ZoomToContextZoom(double factor) const;
    void ApplyZoom(BOOL exact);
    /// Scrolls so that the point (the zoom focus point for none) lands at the client centre,
    /// or, with keep and the point visible before, stays where it was on the screen.
    void ZoomToRect(const CDPoint* point, BOOL keep);
    void AfterZoomChange(BOOL exact);
    double GetZoomStep(BOOL in) const;
    void ZoomAtPoint(const CDRect& rect, BOOL in);
    /// The zoom box's release: the dragged rectangle is the context's limit rectangle, a
    /// click's point the press point.
    void ZoomBoxDone();
    BOOL SetZoomAndScale(double factor, double scale);
    void RestoreViewPosition(const CDPoint& pageOffset, int x, int y);
    void UpdateZoomCombo();
    void ResetZoomAfterScaleChange();
    CDPoint GetZoomFocusPoint();
    void OnZoomIn();
    void OnZoomOut();
    void OnLastZoom();
    void OnZoomPreset(double factor);
    void OnPageWidth();
    void OnWholePage();
    void OnZoomAllObjects();
    void OnZoomBox();
    void OnZoomComboDropDown();
    void OnZoomComboCloseUp();
    /// The combo box lost the focus: its text is applied.
    void OnZoomComboEdit();
    /// Runs a zoom command; FALSE for another command.
    BOOL OnZoomCommand(UINT id);
    /// The update handler of a zoom command; FALSE for another command.
    BOOL UpdateZoomCommandUI(CCmdUI& ui);
    /// Ctrl with plus or minus (either key): Zoom In or Zoom Out. TRUE when it was one.
    BOOL TranslateZoomAccelerator(const MSG* message);
    /// The fit modes follow the client size of the active view (OnSize).
    void RefitZoomToWindow(int cx, int cy);
    void DrawToolFeedback();
    void DrawRubberBand();
    void DrawDragPreview(BOOL full);
    /// The tracking outlines of a move: the rubber band above five moving figures, else each
    /// figure's (or the dragged text figure's).
    void DrawMoveOutlines();
    /// The text figure a text drag moves.
    CFigure* m_pDraggedText = nullptr;
    /// Where the move preview's picture was combined with the window (client pixels).
    CPoint m_DragPreviewShownAt;
    /// A guide dragged out of a ruler: starts the guide drag at the point (client pixels).
    CFigure* AddGuideFromRuler(int x, int y, BOOL horizontal, UINT flags);
    /// The last guide the rulers asked for: the point, its orientation, the mouse flags kept.
    CPoint m_GuideStartPoint;
    BOOL m_bGuideHorizontal = FALSE;
    UINT m_nGuideMouseFlags = 0;
    CZoomCombo* m_pZoomCombo = nullptr;
    // ---- end of zoom, drag feedback and panning
    #include "interaction/schemat_view_select.inc"
    // ---- printing and print preview (schemat_view_print*.cpp, page_breaks.cpp)
    /// Print (57607): the print dialog, then the sheets through the print loop.
    void OnFilePrint();
    /// Printing on the default printer without the dialog (the command line's print).
    void OnFilePrintDirect();
    /// Print Preview (57609): the sheets Print would give, in the preview window.
    void OnFilePrintPreview();
    /// The tiles of every page, the print dialog (or the default printer for the preview and
    /// direct printing) and the chosen range; FALSE when cancelled or without a printer.
    BOOL OnPreparePrinting(CPrintInfo* info);
    void OnBeginPrinting(CDC* dc, CPrintInfo* info);
    /// Draws the sheet info->m_nCurPage (a tile, from 1) on the printer's device context.
    void OnPrint(CDC* dc, CPrintInfo* info);
    void OnEndPrinting(CDC* dc, CPrintInfo* info);
    /// The print dialog, or the default printer for the preview and direct printing.
    BOOL DoPreparePrinting(CPrintInfo* info);
    /// FALSE when figures lie where the printer cannot print and the user declines to go on.
    BOOL CheckPrintableArea();
    /// The print loop (without the print dialog when direct); TRUE when a document was printed.
    BOOL RunPrintLoop(BOOL direct);
    /// Starts the preview window (with its bar) over the main window; FALSE when it cannot be
    /// made. A preview whose printer cannot be prepared closes at once, answering TRUE.
    BOOL DoPrintPreview(UINT toolbarId, CSchematView* printView);
    /// Whether the print preview window is on screen.
    static BOOL IsPrintPreviewShown();
    /// The print commands the view answers.
    void AddPrintCommands();
    // ---- end of printing and print preview
    #include "interaction/schemat_view_mouse.inc"
    #include "commands/schemat_view_commands.inc"
    #include "commands/schemat_view_drop.inc"
    #include "commands/schemat_view_format.inc"
    #include "library/schemat_view_library.inc"
    #include "export/schemat_view_text_data.inc"

private:
    /// Makes the off-screen picture the client's size (at least 10 x 10).
    void ReplaceOffscreenPicture(int cx, int cy);
    /// The page offset and the scroll extent for the current client size and zoom.
    void ComputePageOffset(int cx, int cy);
    SIZE ComputeScrollExtent();
    /// The range of one bar: the figures' edges widen the page's scroll space.
    void GetBarRange(int bar, int& minimum, int& maximum) const;
    /// The figures' edges along one axis in scroll space; FALSE without figures.
    BOOL GetFigureEdges(int bar, double& low, double& high) const;
    // ---- Scroll ranges: the shown group's bounds held while both bars are set
    /// The bounds GetFigureEdges takes while held: both bars of one update walk a page of many
    /// figures once.
    struct HeldFigureBounds {
        bool held = false;
        BOOL any = FALSE;
        CDPoint minimum;
        CDPoint maximum;
    };
    /// Holds the shown group's bounds for its lifetime.
    class HoldFigureBounds {
    public:
        explicit HoldFigureBounds(const CSchematView& view);
        ~HoldFigureBounds();
        HoldFigureBounds(const HoldFigureBounds&) = delete;
        HoldFigureBounds& operator=(const HoldFigureBounds&) = delete;

    private:
        const CSchematView& m_View;
        bool m_Outer;
    };
    mutable HeldFigureBounds m_HeldFigureBounds;
    // ---- end of scroll ranges
    void MoveEditorBy(int dx, int dy);
    void AddActionItems(CMenu& menu, CFigure* figure);
    CFigure* GetFirstActiveFigure() const;

    CSchematDoc* m_pDoc = nullptr;
    bool m_bEditorHidden = false;
    int m_nTool = 0;
    // ---- text formatting commands
    std::unique_ptr<CharRun> m_pCaretFormat;
    /// The figures a closed-editor command works on: each selected entry's active figure
    /// (else its figure) that has a text block, in selection order.
    std::vector<CFigure*> GetTextTargets() const;
    /// The character run that stands for the selection's format: the first run in the
    /// editor's range, or the first text figure's first run, or the drawing's default.
    const CharRun* GetReferenceCharRun() const;
    void ApplyCharChange(int value, DWORD mask);
    void ApplyParaChange(int kind, double value);
    void ApplyBlockChange(int kind, double value, BOOL recordView);
    // ---- end of text formatting commands

    // ---- drawing only the members a change meets
    /// Draws the members of a large group whose display rectangles meet the change rectangle,
    /// in drawing order; FALSE when every member is to be asked (a small group, a whole repaint).
    bool DrawMembersMeetingChange(CGroupFigure& group);
    std::shared_ptr<CFigureSpatialIndex> m_pMemberIndex;
    std::vector<std::uint32_t> m_MembersToDraw;

    // ---- hit tests without asking every member
public:
    /// The members of the shown group that a hit test at the page point may answer (its
    /// figure, frame and outline tests), in drawing order: found through the hit index on a
    /// large page, else every member. Binds the shown group first.
    std::vector<CFigure*> MembersNear(CDPoint point);
    /// The figures of `figures` that are members of the shown group, each once, in drawing
    /// order.
    std::vector<CFigure*> MembersInDrawingOrder(const std::vector<CFigure*>& figures);

private:
    std::shared_ptr<CFigureSpatialIndex> m_pHitIndex;
    std::vector<std::uint32_t> m_HitCandidates;
    // ---- end of hit tests without asking every member

    // ---- leaving the document
    /// Leaves the document's list of drawing views and forgets what it showed of it.
    void LeaveDocument();
    // ---- end of leaving the document
    // ---- workspace records (schemat_view_workspace.cpp)
public:
    BOOL GetFramePlacement(WINDOWPLACEMENT& placement) const override;
    void SetFramePlacement(const WINDOWPLACEMENT& placement) override;
    int GetFrameZOrder() const override;
    // ---- binding and connection points without walking every member
    /// The members of the shown group that may show connection points, through the member
    /// index; none (FALSE) for a small group, whose members are all asked.
    bool MembersShowingPoints(CGroupFigure& group, const std::vector<std::uint32_t>*& out);
    /// What BindShownFigure last bound: while the group, the context, the member lists and
    /// every figure's context are unchanged, binding again would change nothing.
    struct BindingMark {
        const CGroupFigure* group = nullptr;
        const CDrawContext* context = nullptr;
        std::uint64_t members = 0;
        std::uint64_t contexts = 0;
        bool operator==(const BindingMark&) const = default;
    };
    BindingMark m_BoundMark;
};
