#pragma once

#include "app/tip_wnd.h"
#include "core/format_groups.h"
#include "core/geometric_types.h"
#include "document/drawing_view_link.h"
#include "figure/figure_records.h" // ---- mouse: tracking (move snapshots)
#include "platform/framework/ole_drop_target.h"
#include "platform/framework/view.h"
#include "platform/gdi/bitmap.h"
#include "text/editing/text_edit_ctrl.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class CCmdUI;
class CDrawContext;
class CFigure;
class CGdiSurface;
class CGroupFigure;
class CMenu;
class CRgn;
class CSchematDoc;
class CScrollBar;
class CTextBlock;
struct CharRun;
struct ParaRun;
class CZoomCombo; // ---- zoom
struct HandleHit; // ---- mouse: turns, handle drags, stamps, guides, cursors
struct CPrintInfo; // ---- printing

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
    /// Drops the figure's entry (with bForget also from the remembered order).
    void DeselectFigure(CFigure* figure, BOOL bForget);
    /// Drops the entry at the index, repainting the handles of `repainted`.
    void RemoveSelectionEntry(std::size_t index, CFigure* repainted);
    /// The index of the entry whose figure or active member is the figure; -1 for none.
    int FindSelectionIndex(const CFigure* figure) const;
    /// The active member of the figure's entry (the figure itself when none other); none when
    /// the figure is not selected.
    CFigure* GetActiveFigure(const CFigure* figure) const;
    /// Drops every entry without repainting (the view closing or leaving its page).
    void ClearSelection();
    /// Empties the remembered selection order (smart selection).
    void ClearSelectionCopy() override { m_SelectionOrder.clear(); }

    // ---- Text editing (the in-place editor).

    BOOL IsEditingText() const { return m_pTextFigure != nullptr; }
    CFigure* GetTextFigure() const { return m_pTextFigure; }
    CWnd* GetTextEditWnd() const { return m_pTextEdit.get(); }
    /// The in-place editor (control 1172); it exists while the view's window does.
    CTextEditCtrl* GetTextEditCtrl() const { return m_pTextEdit.get(); }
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
    void OnUpdatePrint(CCmdUI& ui);
    void OnUpdateLayerVisible(CCmdUI& ui);
    /// Runs the update handler of the command; FALSE when the view has none.
    BOOL UpdateCommandUI(CCmdUI& ui);

    // ---- The stamp.

    /// 0 nothing to stamp, 1 a one-dimensional figure, 2 a two-dimensional one.
    int GetStampState(BOOL fromLibraryOnly);
    void TakeStampFromSelection();
    CFigure* GetStampFigure() const { return m_pStampFigure; }
    BOOL IsStampGroup() const { return m_bStampIsGroup; }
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
    void DeselectFigure(CFigure* figure) override;
    void MarkFigurePoint(CFigure* figure, int kind, int section, int row) override;
    void RemovePageTab(int index) override;
    void RenamePageTab(int index, std::string_view name) override;
    void CloseFrame() override;
    void FreezeTextEditor() override;
    void ThawTextEditor(CFigure* figure, int start, int end, BOOL applyFormats,
                        int pageIndex) override;
    void MirrorCharFormat(const CharFormatChange& change) override;
    void MirrorParagraphFormat(int kind, const ParaFormatChange& change) override;
    void MirrorTextBlockFormat(int kind, double value) override;
    void MirrorTextReplace(const TextRangeChange& change) override;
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

    std::unique_ptr<CTextEditCtrl> m_pTextEdit; // the in-place editor, control 1172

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
    double m_dZoomFactor = 1.0;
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
    BOOL m_bSnapToOutlines = FALSE;
    BOOL m_bSnapToGuides = TRUE;
    BOOL m_bSnapToHandles = FALSE;
    BOOL m_bSnapToVertices = FALSE;
    BOOL m_bSnapToConnectionPoints = TRUE;

    COleDropTarget m_DropTarget;
    CFrameWnd* m_pParentFrame = nullptr;
    int m_bInactive = 0;
    UINT_PTR m_nScrollTimer = 0;
    BYTE m_bFreeScroll = 1;
    BYTE m_bGridFit = 1;
    int m_bInPlace = 0;
    CFigure* m_pNewFigure = nullptr;
    CFigure* m_pHotFigure = nullptr;
    CFigure* m_pTextFigure = nullptr;
    CFigure* m_pStampFigure = nullptr;
    int m_bStampIsGroup = 0;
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
    mutable std::unordered_map<const CFigure*, int> m_SelectionRefs;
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
    int m_bDragPreviewShown = 0;

    std::unique_ptr<CDrawContext> m_pContext;
    CTipWnd m_TipWnd;
    int m_bSkipScroll = 0;
    int m_bFullRepaint = 0;

    /// The band the last picture shift uncovered, in client pixels.
    RECT m_UncoveredRect{};

    // ---- in-place text editing (schemat_view_edit*.cpp)
    /// Opens editing on the figure's text (the first selected figure for none) with the
    /// selection (the whole text for none); TRUE when it opened.
    BOOL BeginTextEdit(CFigure* figure, const CHARRANGE* selection = nullptr,
                       BOOL keepSize = FALSE, BOOL autoZoom = TRUE);
    /// Closes editing, committing a modified editor; FALSE when none was open.
    BOOL EndTextEdit(BOOL restoreZoom);
    /// Writes the pending unit of typing into the text block.
    void CommitTextEdit(BOOL updateHyperlink, BOOL ownStep);
    /// Opens the editor again over the edited figure at the current zoom with the selection.
    void ReopenTextEditAfterZoom(const CHARRANGE& selection);
    void CommitTextRange(int start, int oldEnd, int newEnd, BOOL closingRecord);
    BOOL CopyEditorFormats(int start, int end, const std::string& newText);
    void BuildCharFormat(CHARFORMAT& format, const CharRun& run, DWORD mask);
    void BuildParaFormat(PARAFORMAT& format, const ParaRun& run);
    void CharRunFromFormat(CharRun& run, const CHARFORMAT& format);
    /// A length in 0.1 mm as the editor's twips at the zoom (x or y resolution).
    LONG LengthToTwips(double length, BOOL vertical) const;
    /// A font size in points as twips at the zoom, and back.
    LONG PointsToTwips(double points) const;
    int TwipsToPoints(LONG twips) const;
    void BeginTypingStep();
    /// The editor's notifications (WM_NOTIFY of control 1172).
    LRESULT OnNotify(NMHDR* header) override;
    LRESULT OnTextEditProtected(const ENPROTECTED& request);
    void OnTextEditChange();
    void OnTextEditRequestResize(const REQRESIZE& request);
    void OnTextEditSelChange();
    BOOL InsertText(std::string text, BYTE charset, CDPoint at);
    void SetFigureText(CTextBlock* block, const std::string& text, BYTE charset);
    BOOL PositionTextEditor(CTextBlock* block, const RECT* rect, UINT swpFlags);
    BOOL SetTextEditorMargins(CTextBlock* block);
    void SetTextEditorBackground(BYTE textBkgnd);
    void RealignTextEditor();
    BOOL LayoutTextEditor();
    /// Scrolls (with a 4-pixel margin, centring when far outside) so that the point and the
    /// rectangle are shown; TRUE when it scrolled.
    BOOL EnsureVisible(const POINT* point, const RECT* rect);
    /// The zoom automatic zoom sets; FALSE when it stayed as it was.
    BOOL SetEditZoom(double zoom);
    /// What the document asks before a step: an open, modified editor writes its text.
    void CommitOpenTextEdit() override;
    /// The application's Text Auto Expand option and insert mode, shared by every view.
    static BOOL IsTextAutoExpand();
    static void SetTextAutoExpand(BOOL on);
    static BOOL GetAppInsertMode();
    static void SetAppInsertMode(BOOL insert);
    CTextBlock* GetEditedBlock() const;
    const CDPoint& GetMinTextSize() const { return m_MinTextSize; }

    CHARFORMAT m_HeldCharFormat;
    PARAFORMAT m_HeldParaFormat;
    CDPoint m_MinTextSize;
    BYTE m_nPendingResize = 0;
    BYTE m_nInputCharset = 255;
    /// The scroll offset and negated origin taken when automatic zoom acts.
    CDPoint m_SavedScrollOffset;
    CDPoint m_SavedOrigin;
    // ---- end of in-place text editing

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
    // ---- end of display members

    // ---- framework routing
    /// The view's update handlers, then the framework's route (the document).
    BOOL OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo) override;
    /// Made by a document template: the view of the context's drawing in the frame.
    BOOL CreateView(CFrameWnd* frame, UINT id, CCreateContext* context) override;
    // ---- end of framework routing
    // ---- text formatting commands (schemat_view_text_cmds.cpp)
    /// Runs a text formatting command (the argument: a colour index carried by the command,
    /// or a combo box's notification code); FALSE for a command that is not one of them.
    BOOL OnTextCommand(UINT id, int argument);
    /// The update handler of a text formatting command; FALSE for another command.
    BOOL UpdateTextCommandUI(CCmdUI& ui);
    void ToggleTextStyle(DWORD mask, DWORD effect);
    void StepFontSize(BOOL increase);
    void SetTextHAlign(int align);
    void SetTextVAlign(int align);
    void SetTextColor(int index);
    void SetTextBackground(int index);
    void OnMoreTextColors(BOOL background);
    void OnFontNameKillFocus();
    void OnFontSizeKillFocus();
    void OnEditText();
    void OnFitToText();
    /// Sets the drawing's default line ends and those of the selected figures.
    void SetLineEnds(int beginType, int endType);
    void BeginTextFormatStep(int start, int end);
    void EndTextFormatStep(int start, int end);
    void ApplyCharFormatToEditor(const CharFormatChange& change);
    void ApplyParaFormatToEditor(int kind, const ParaFormatChange& change);
    void ApplyBlockFormatToEditor(int kind, double value);
    void UpdateTextStyleButton(CCmdUI& ui, DWORD mask, DWORD effect);
    void UpdateHAlignButton(CCmdUI& ui, int alignment);
    void UpdateVAlignButton(CCmdUI& ui, int align);
    void UpdateFontCombos();
    /// The selected range of the open editor, [start, end).
    void GetTextEditSelection(int& start, int& end) const;
    void SetTextEditSelection(int start, int end);
    /// The format the next typed characters take (an empty selection's format change).
    const CharRun* GetCaretFormat() const { return m_pCaretFormat.get(); }
    // ---- end of text formatting commands
    // ---- arrange and hyperlink handlers (schemat_view_arrange.cpp)
    /// Runs the command's operation with its argument; FALSE for a number the table lacks.
    BOOL OnArrangeCommand(UINT id);
    /// Puts a copy of the selection on the clipboard as an object whose box starts at (0, 0),
    /// with the selection's position at scale 1; FALSE (message 33197) when memory runs out.
    BOOL CopySelectionAsObject(int mode);
    /// A new group of copies of the selected figures other than guides, and the selection's
    /// position in document units; none when there is nothing to copy or memory runs out.
    std::unique_ptr<CGroupFigure> BuildSelectionFigure(int mode, CDPoint& position);
    /// Clears the copied figure's position formulas for its transfer.
    void PrepareTransferFigure(CFigure* figure);
    // ---- zoom, drag feedback and panning
    /// The zoom combo box the view shows its factor in (the main frame's), or none.
    void SetZoomCombo(CZoomCombo* combo) { m_pZoomCombo = combo; }
    CZoomCombo* GetZoomCombo() const { return m_pZoomCombo; }
    double GetZoomFactor() const { return m_dZoomFactor; }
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
    void OnAllObjects();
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
    // ---- selection, handle marks, grid steps, snapping and centres
    // (schemat_view_select*.cpp, schemat_view_snap.cpp, schemat_view_centres.cpp)
    /// Sets the active member of a selected group; FALSE when the figure is not selected or
    /// not a group.
    BOOL SetActiveMember(CFigure* figure, CFigure* member);
    /// Whether the point lies on the figure's selection frame (FALSE while a member of it is
    /// active).
    BOOL HitSelectionFrame(CFigure* figure, CDPoint point);
    /// Empties every entry's marked handles.
    void ClearHandleStates();
    /// The number of selected figures that are not guides; *pFirst the index of the first
    /// such entry (-1 for none).
    int CountSelectedNonGuides(int* pFirst) const;
    /// The click rule of the release: whether the figure ends up the pressed figure.
    BOOL ToggleFigureSelection(CFigure* figure);
    /// Smart selection: a click on a figure of the remembered order brings the whole order
    /// back; a click on the first selected figure narrows to it or widens again.
    void SelectWithSavedOrder(CFigure* figure);
    void MoveSelectionToFront(CFigure* figure);
    void RemoveFromSelectionOrder(CFigure* figure);
    /// Empties the remembered order and, with "SmartSelection" on and two or more selected,
    /// fills it from the selection.
    void RebuildSelectionOrder();
    /// Deletes the marked handles, or the selected figures (with bWholeFigures always the
    /// figures); refusals are reported once at the end. FALSE on an empty selection.
    BOOL DeleteSelection(BOOL bUndo, BOOL bWholeFigures);
    /// Deletes one figure: 0, or the refusal code (1 hidden or locked layer, 2 the only member
    /// of a group, 4 locked against deletion).
    int DeleteFigure(CFigure* figure, BOOL bUndo);
    /// The warning for the refusal codes collected by a deletion.
    void ReportDeleteRefusal(int code);
    /// m_bHandleKindsShown from the entries; the reduced handles return above 25 selected.
    void RefreshHandleMarksShown();
    /// The marks of one figure's handles (see SelectedHandle, SelectedHandleKind).
    void MarkHandle(const SelectedHandle& handle, CFigure* figure, int kind);
    void MarkHandleForDrag(const SelectedHandle& handle, CFigure* figure, int kind);
    void AddHandleMark(const SelectedHandle& handle, CFigure* figure, int kind);
    BOOL ClearHandleMarksOf(CFigure* figure);
    /// Drops the marks the figure (every entry's for none) can no longer edit.
    void ValidateHandleMarks(CFigure* figure);
    BOOL IsHandleMarked(int section, int row, int index, CFigure* figure, int kind) const;
    BOOL UnmarkHandle(int section, int row, int index, CFigure* figure, int kind);
    /// A row of the kind was deleted from the figure: its mark goes, higher marks move down.
    void OnHandleRowRemoved(int index, CFigure* figure, int kind);
    // What the document asks (CDrawingViewLink).
    void RevalidateSelection(CFigure* figure) override { ValidateHandleMarks(figure); }
    void RefreshSmartSelection() override { RebuildSelectionOrder(); }
    void SaveViewState(CSavedViewState& state) const override;
    /// Takes over the grid, snap and glue settings a document saved with its view.
    void LoadViewState(const CSavedViewState& state);

    /// The snap search: replaces the document point by the best target within the snap
    /// tolerance and answers its strength (0 none, 1 weak, 3 strong).
    BYTE FindGlueTarget(CDPoint& pt);
    /// Whether snapping acts now: the Snap switch differs from the Alt key.
    BOOL IsSnapActive() const;
    /// Snaps the view's current mouse point when snapping acts.
    void SnapCurrentPoint();
    /// The snap tolerance in document units for the context's zoom and scale.
    double GetSnapTolerance() const;

    /// Points that stand for a list of figures (normally the selection's).
    CDPoint GetSelectionPinCenter(const std::vector<CFigure*>& figures) const;
    CDPoint GetRotationCenter(const std::vector<CFigure*>& figures) const;
    BOOL GetFiguresCenter(const std::vector<CFigure*>& figures, CDPoint& centre) const;
    CDPoint GetZoomCenter(const std::vector<CFigure*>& figures) const;
    /// The scroll position (in pt) that brings the client point, and the rectangle when given,
    /// into view: a rectangle narrower than the window lands 4 pixels inside, anything else is
    /// centred. FALSE when no scroll is needed.
    BOOL EnsureVisible(POINT& pt, const RECT* rc) const;
    /// The figures of the selection, in selection order.
    std::vector<CFigure*> GetSelectedFigures() const;
    /// Repaints the figure and adds its handle area under the current tool to the change.
    void RepaintHandlesOf(CFigure* figure);

    /// The mouse flags of the last press (MK_SHIFT ...) and the handle it pressed.
    UINT m_nMouseFlags = 0;
    SelectedHandle m_PressedHandle;
    /// The figure a click makes the pressed figure (the click rule of the release).
    CFigure* m_pPressedFigure = nullptr;
    /// The snap search's guides of the shown group and its index of the members' areas, kept
    /// while the group's member list stays the same.
    std::vector<CFigure*> m_SnapGuides;
    const CFigure* m_pSnapGuidesGroup = nullptr;
    std::uint64_t m_nSnapGuidesEpoch = 0;
    std::shared_ptr<CFigureSpatialIndex> m_pSnapIndex;
    std::vector<std::uint32_t> m_SnapCandidates;
    // ---- end of selection, handle marks, grid steps, snapping and centres
    // ---- pages and windows (schemat_view_pages.cpp)
    /// Takes over the view settings a document file carried (grid, snap and glue switches),
    /// once, and rebuilds the frame's page tabs, one per page.
    void RestoreViewSettings();
    /// New Window: another drawing window on the shown group and page.
    void OnNewWindow();
    /// Replaces the drawing context (a group window renders the group's area); the shown
    /// group is bound to the new one.
    void ReplaceContext(std::unique_ptr<CDrawContext> context);
    /// The page-tab bar's command (the page in its high word) and New Window.
    static constexpr UINT kSetActivePageCommand = 32903;
    static constexpr UINT kNewWindowCommand = 57648;
    /// Runs Set Active Page or New Window; FALSE for another command.
    BOOL OnPageCommand(UINT id);
    /// The edit-group value and record (seven ints) of a group editing window.
    int m_nEditGroupValue = 0;
    std::array<int, 7> m_EditGroupRecord{};
    // ---- end of pages and windows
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
    /// The print commands the view answers.
    void AddPrintCommands();
    // ---- end of printing and print preview
    // ---- mouse: handlers, capture, press classification, constraints, snapping, status
    // (schemat_view_mouse.cpp, schemat_view_press.cpp, drag_constraints.cpp,
    // schemat_view_move_snap.cpp, schemat_view_turn_snap.cpp, schemat_view_drag_status.cpp)

    // Window messages. Every handler does nothing before the first layout (ruler step 0).
    void OnLButtonDown(UINT nFlags, CPoint point) override;
    void OnLButtonUp(UINT nFlags, CPoint point) override;
    void OnMouseMove(UINT nFlags, CPoint point) override;
    void OnRButtonDown(UINT nFlags, CPoint point) override;
    /// WM_MOUSELEAVE: hides the tip; a move of figures leaving the window starts their drag.
    void OnMouseLeave() override;
    /// Deactivation ends a drag at the press point and closes text editing.
    void OnActivateView(BOOL activate, CView* activeView, CView* oldView) override;
    /// The press body: records the points, opens the edit step and classifies the press.
    void OnLButtonDownBody(UINT nFlags, CDPoint devicePoint);
    /// The press classifiers, run in this order; TRUE when one set a press state.
    BOOL CheckSpaceScroll();
    BOOL ToolPressHit();
    BOOL HitHandles();
    BOOL HitSelectedText();
    BOOL HitFigure();
    /// Sets the state of a press on empty paper by the tool.
    void PressOnEmptyArea();
    /// Finishes a drag without a button release, at the press point.
    void EndCapture();
    /// The selection under a right press.
    void RightButtonSelect(UINT nFlags, CDPoint devicePoint);
    /// Shows the Prompt of the selected figures' control under the point (device pixels) in
    /// the tip window, or hides it.
    void ShowControlPrompt(CDPoint point);
    /// Erase the selection marks before a tool switch and draw them after it.
    void PrepareToolChange();
    void FinishToolChange();
    /// Repaints every selected figure and adds its marks under the current tool to the change.
    void AddSelectionMarksToChange();
    /// Switches to the tool as the tool commands do.
    void ChangeTool(int tool);
    /// Runs a tool command; FALSE for another command.
    BOOL OnToolCommand(UINT id);
    /// The check mark of a tool command; FALSE for another command.
    BOOL UpdateToolCommandUI(CCmdUI& ui);
    /// Whether the device point (client pixels) lies within 10 pixels inside a client edge.
    static BOOL IsInAutoScrollBand(const RECT& client, POINT point);

    // Drag point constraints.
    /// Shapes m_ptCurrent for the drag state at a tracked move; answers the step.
    CDPoint TrackDragPoint();
    /// The same at the release; a move answers its total vector.
    CDPoint FinishDragPoint();
    /// Widens the two points by the bounds of the figures a selection turn moves.
    void GetMoveBounds(CDPoint& minimum, CDPoint& maximum);
    /// The same bounds as a rectangle (empty at (0, 0) when nothing moves).
    CDRect GetMoveBounds();
    /// Fills m_DraggedHandles with the marked handles of the kind (SelectedHandleKind).
    void CollectDraggedHandles(int kind);
    /// The rules of TrackDragPoint and FinishDragPoint for one kind of drag.
    void ConstrainPathPoint(BOOL shift);
    void ConstrainPath(int tool, BOOL shift);
    void ConstrainControlPoint(BOOL shift);
    void ConstrainLineEnd(BOOL shift);
    void ConstrainStamp(BOOL shift);

    // Move snapping: the dragged figures' points snap, the step is corrected.
    CDPoint SnapMoveStep();
    CDPoint SnapTextBlockStep();
    /// The step of figures dragged over the view by drag and drop.
    CDPoint SnapDropStep(const std::vector<CFigure*>& figures);
    /// The correction that snaps a box of the size centred on the point.
    CDPoint SnapBoxAt(CDPoint centre, int width, int height);
    /// The snap competition over one figure list (the moved or the dropped figures), the step
    /// already applied; bDrop offers both ends of every 1-D figure and no guide case.
    CDPoint SnapFigurePoints(const std::vector<CFigure*>& figures, CDPoint step, BOOL bDrop);
    /// The box rule over a box's x and y bounds: corners, then side middles and centre.
    CDPoint SnapBoxPoints(double x1, double y1, double x2, double y2);

    // Angle snapping and hand scrolling.
    /// The swept angle from start to current about the centre, snapped (radians).
    double SnapDragAngle(CDPoint centre, CDPoint current, CDPoint start);
    /// The figure's angle (its text block's with PressTextRotation) minus its snapped value.
    double GetAngleSnapOffset(CFigure* figure, CDPoint centre, CDPoint point);
    /// The angle step (radians) for a pointer at the point turning about the centre.
    double GetAngleStep(CDPoint centre, CDPoint point);
    /// The angle snapped to the step; a halfway angle goes to the multiple nearer zero.
    static double SnapAngleToStep(double angle, double step);
    /// One step of the hand scroll, from the last two mouse positions.
    void ScrollByHand(CDPoint point);
    /// Paints the background of a strip a scroll uncovered (device pixels).
    void PaintExposedStrip(const RECT& rect);

    // Status bar during drags.
    /// Writes the size text and the pointer position into the status bar's panes 1 and 2.
    void UpdateStatusBar();
    /// The texts UpdateStatusBar writes: pane 1 (size, angle) and pane 2 (pointer).
    std::string GetStatusSizeText();
    std::string GetStatusPositionText();

    /// One handle a handle drag moves together with the pressed one.
    struct DraggedHandle {
        int nSelection = 0;
        int nHandle = 0;
        CDPoint ptOffset;
    };

    // Mouse members (document units unless said otherwise).
    POINT m_ptMouseDevice{};     // last mouse position, device pixels
    POINT m_ptPrevMouseDevice{}; // previous mouse position, device pixels
    CDPoint m_ptPressRaw;        // press point as pressed: the dead zone's reference on moves
    CDPoint m_ptCurrentRaw;      // current mouse point before snapping
    CDPoint m_ptPrevRaw;         // previous mouse point before snapping
    CDPoint m_ptPress;           // press point after classification: the release's dead zone
    CDPoint m_ptCurrent;         // current mouse point after snapping
    CDPoint m_ptPrevious;        // m_ptCurrent of the previous processed move
    POINT m_ptAutoScroll{};      // device point that armed the edge auto-scroll
    BOOL m_bLeaveTracking = FALSE;     // a leave notification is requested
    BOOL m_bLeftDeadZone = FALSE;      // a tracked move was processed since the press
    BOOL m_bFirstTrackingMove = FALSE; // set by a press, cleared by the first tracked move
    CFigure* m_pCursorFigure = nullptr;  // figure under the cursor (cursor logic)
    CFigure* m_pTarget = nullptr;        // figure the press acts on
    CFigure* m_pConnectSource = nullptr; // source of a connection mode's new connections
    int m_nLastTool = 0;                 // the code the last tool command set
    /// The press point minus where the dragged figures have got to (the negated total move).
    CDPoint m_ptMoveOffset;
    std::vector<DraggedHandle> m_DraggedHandles;
    // ---- end of mouse: handlers and press
    // ---- mouse: tracking, creating figures, releasing, finishing moves
    // (schemat_view_track.cpp, schemat_view_create.cpp, schemat_view_release.cpp,
    // schemat_view_finish_move.cpp, schemat_view_rest_timer.cpp, schemat_view_undo.cpp,
    // schemat_view_stamp_copy.cpp)
    /// The position of one control of a copied figure: the figure's index in the figure list,
    /// the control row, the control's position in the figure's local units.
    struct ControlPointRecord {
        int nFigure = 0;
        int nControl = 0;
        CDPoint position;
    };
    /// The work of one mouse move: records the pointer and, during a drag (tracking), snaps and
    /// constrains it and tracks the drag state with XOR outlines.
    void OnMouseMoveBody(UINT nFlags, CDPoint devicePoint, BOOL tracking);
    /// The release: finishes the drag the state names, closes the press's edit step and returns
    /// to no drag; TRUE when the model changed and the views are to be committed.
    BOOL OnLButtonUpBody(UINT nFlags, CDPoint devicePoint);
    /// The drag state's work for one processed move that moved the point by the step.
    void TrackDragState(CDPoint step);
    /// The release's case for the drag action; TRUE when the model changed.
    BOOL FinishDragAction(int action, CDPoint offset);
    /// The 500 ms rest timer (timer 1) of the drags that show their figures in full at rest.
    void StartRestTimer();
    void StopRestTimer();
    void StartPreviewTimer() { StartRestTimer(); }
    void StopPreviewTimer() { StopRestTimer(); }
    /// Timer 1's tick: the full picture once per rest.
    void OnRestTimer();
    /// Creating figures by dragging (the new figures are not in any group yet).
    std::unique_ptr<CFigure> CreateShapeFromDrag(CDPoint p1, CDPoint p2);
    std::unique_ptr<CFigure> CreateEllipseFromDrag(CDPoint p1, CDPoint p2);
    std::unique_ptr<CFigure> CreateTextFrame(CDPoint p1, CDPoint p2);
    /// The release of a rectangle, ellipse or text box drag: the figure added to the shown
    /// group and selected, or none when the release lies on the press point.
    CFigure* FinishBoxDrag(int action);
    CFigure* FinishRectangleDrag();
    CFigure* FinishEllipseDrag();
    CFigure* FinishTextBoxDrag();
    /// The new figure's record, connection and text editing at the end of a creating drag.
    void CompleteCreation(int action);
    /// Records a move of the figures by the offset (undone by the negated offset); FALSE for an
    /// empty list.
    BOOL RecordMove(CDPoint offset, const std::vector<CFigure*>& figures);
    /// Moves the listed controls of the figures to their recorded places, with undo.
    void MoveFiguresWithUndo(const std::vector<ControlPointRecord>& records,
                             const std::vector<CFigure*>& figures);
    /// The release of a move (a copy with Ctrl) and of a text-block move; TRUE when changed.
    BOOL FinishMove(CDPoint offset);
    BOOL FinishTextBlockMove(CDPoint offset);
    /// The Ctrl release of a move: the dragged figures back, copies at the drop point.
    BOOL FinishCopy(CDPoint offset, bool eraseOutlines);
    /// Joins the first figure of the list to each further one by a new connector (a straight
    /// line when direct); the records go into the caller's step when record is set.
    void ConnectFigures(const std::vector<CFigure*>& figures, BOOL direct, BOOL record);
    /// A second click on a selected figure's frame: Select/Rectangle/Ellipse -> Rotate, Rotate
    /// -> the tool used before.
    void CycleToolOnClick();
    void ToggleRotateTool() { CycleToolOnClick(); }
    /// Runs the tool command of the tool code.
    void RunToolCommand(int tool);
    /// A new copy of the stamp figure in the shown group, or none.
    CFigure* CreateStampCopy();
    /// The copy of a temporary stamp group: the group itself, holding clones of its members,
    /// joins the shown group on the layer.
    CFigure* CreateStampGroupCopy(int layer);
    CFigure* MakeStampCopy() { return CreateStampCopy(); }
    /// Edit Undo (57643, Ctrl+Z) and Edit Redo (57644, Ctrl+Y); the in-place editor, when open,
    /// undoes its own typing.
    void OnEditUndo();
    void OnEditRedo();
    void OnUpdateEditUndo(CCmdUI& ui);
    void OnUpdateEditRedo(CCmdUI& ui);
    void AddUndoCommands();
    /// Frees the move snapshots and empties the highlight list.
    void ClearMoveList();
    void ClearHighlights();
    /// A text figure sized to its text about the centre (a text frame without line and fill),
    /// not in any group; the Text Block Format is copied when given.
    std::unique_ptr<CFigure> CreateTextFigureAt(CDPoint centre, const std::string& text,
                                                const std::string& fontName, int format,
                                                const CTextBlock* blockFormat = nullptr);
    /// A text box figure sized to its text about the centre, bound to the context and the
    /// shown group but not added to it; a text starting with a web address links to it.
    std::unique_ptr<CFigure> CreateTextBoxFigure(CDPoint centre, const std::string& text,
                                                 const std::string& fontName, int format);
    /// The release's click, rubber band and handle-mark cases.
    void ReleaseClick();
    /// A click on a selected figure walks its active member into a group and back out.
    void WalkIntoGroupOnClick(CFigure* figure);
    /// The releases of a path drawn or continued and of a new connector.
    BOOL FinishPathDrag(int action);
    BOOL FinishConnectorDrag();
    /// Ends a drag whose release is not wired yet: tracking ends and the step is dropped.
    BOOL CancelWaitingDrag();
    void ReleaseRubberBand();
    BOOL ReleaseHandleMark(int action);
    /// The first move of a press on a selected figure: the move list and the tracking.
    void StartMoveDrag();
    /// The first move of a drawing tool: the figure of a path or connector tool, the drag state.
    void StartToolDrag();
    /// Appends the first row of a continued path at the current point.
    void AppendPathRow(BOOL continuing);
    /// The first move of a stamp press.
    void StartStampDrag();
    /// The tracking of a path being drawn (spline knots included).
    void TrackPath();
    // ---- drag feedback drawn once
    // Each draws the current XOR feedback of its drag once on the context's device, with the
    // pen and raster operation already selected: the tracking step erases and draws with it,
    // and the edge auto-scroll draws it again in the uncovered band.
    /// Rotation and text rotation: per turned item a line from its pivot to the pointer and
    /// its tracking outline.
    void DrawRotationFeedback(CDPoint pointer);
    /// Box, text-block and line-end handle drags: the tracking outline of each dragged item.
    void DrawHandleDragFeedback();
    /// A path being drawn or a guide being dragged: the tracked figure's outline.
    void DrawTargetFeedback();
    // ---- end of drag feedback drawn once
    /// The cells every figure drawn with a tool starts with: track mode, current layer, and an
    /// angle that leaves it unturned on the page.
    void InitNewFigure(CFigure& figure, int trackMode);
    /// The figure whose handle a dragged-handle item names, or none.
    CFigure* FigureOfDraggedHandle(const DraggedHandle& item) const;

    /// One endpoint snapshot per moved figure.
    std::vector<std::unique_ptr<PlacementSnapshot>> m_MoveList;
    /// The figures counted for the box outline of a move (0 unless more than 5 selected); in a
    /// spline drag 1 once a knot was emitted.
    int m_nBoxCount = 0;
    CDRect m_rcDragBox;
    CDPoint m_ptRotationCentre;
    double m_dDragAngle = 0.0;
    std::array<CDPoint, 4> m_RotatedBox{};
    std::vector<double> m_HandleAngles;
    std::vector<double> m_HandleAngleOffsets;
    static constexpr int kMaxSplinePoints = 100;
    std::array<CDPoint, kMaxSplinePoints> m_pSplinePoints{};
    int m_nSplinePoints = 0;
    /// The rest timer's id (0 while it does not run) and a move since the last tick; the
    /// preview on screen is m_bDragPreviewShown.
    UINT_PTR m_nPreviewTimer = 0;
    BOOL m_bRestMoved = FALSE;
    /// The keyboard state at the last release.
    std::array<BYTE, 256> m_KeyState{};
    // ---- end of mouse: tracking and release
    // ---- mouse: turns, handle drags, stamps, guides, cursors, drag picture
    // (schemat_view_finish_turn.cpp, schemat_view_finish_handles.cpp, schemat_view_stamps.cpp,
    // schemat_view_guides.cpp, schemat_view_cursor.cpp, schemat_view_drag_preview.cpp)
    /// Turns every figure of the list (the selected figures for none) that may turn, by the
    /// angle about the pivot (page units), inside one change; a connector glued to a listed
    /// figure follows it instead. TRUE.
    BOOL RotateSelectionBy(double angle, CDPoint pivot, const std::vector<CFigure*>* figures);
    /// One rotation record (the turn back) for every figure of the list (the selected figures
    /// for none) that such a turn moves; the records of one call share one list. TRUE.
    BOOL RecordRotation(double angle, CDPoint pivot, const std::vector<CFigure*>* figures);
    /// The keyboard action under way (2: a keyboard turn, whose repaint leaves the guides out).
    int m_nKeyboardMode = 0;
    /// The release of a figure's or a text block's rotation handle (DragRotate, DragTextRotate).
    BOOL FinishRotate();
    /// The release of a turn of the whole selection (DragRotateSelection).
    BOOL FinishRotateSelection();

    /// The records taken when a drag of box handles or text-block handles starts, and when a
    /// path is continued from its open end; FALSE when there was nothing to record.
    BOOL RecordBoxHandleDragStart();
    BOOL RecordTextHandleDragStart();
    BOOL RecordPathContinuation();
    /// The vertex-move records of every selected geometry figure or connector.
    BOOL RecordPathEdits();
    /// The releases of handle and point drags; TRUE when the model changed.
    BOOL FinishPathPoints();       // DragPathPoints
    BOOL FinishBoxHandles();       // DragBoxHandle and DragTextHandle
    BOOL FinishControlPoint();     // DragControlPoint
    BOOL FinishConnectionPoint();  // DragConnectionPoint
    BOOL FinishNewConnectionPoint(); // DragNewConnectionPoint
    BOOL FinishLineEnd();          // DragLineEnd
    BOOL FinishPin();              // DragPin
    /// The handle marks of the target go unless the drag ran on marked handles.
    void ClearPressedMarks();
    /// A click that inserts a vertex into (or, with Ctrl and the insert-vertex tool, splits)
    /// the outline of a selected figure under the pointer; TRUE when it handled the click.
    BOOL InsertVertexAtClick();

    /// The releases of the stamp tool: a click (PressStamp) and a drag (DragStamp).
    BOOL FinishStampClick();
    BOOL FinishStampDrag();
    /// Places a copy of the view's stamp figure centred on the point (page units), selected,
    /// with its records; FALSE when no copy could be made (nothing changed then).
    BOOL StampViewFigure(CDPoint point);
    /// Sizes a 2-D stamp copy to the rectangle of the press and the current point, upright on
    /// the page, centred on the rectangle.
    void SizeFigureToDragRect(CFigure* figure);
    /// What the library bar offers to stamp: 0 nothing (until the library bar places items).
    int GetLibraryStampState() const { return 0; }

    /// The kind 48 record of a stamped copy and, for a 1-D copy, the records of its glued ends.
    void RecordStampedCopy(CFigure* copy);
    /// A 1-D stamp drawn with Ctrl: its end stays at the press with the press's glue, its
    /// begin goes to the release point.
    void ReverseStampCopy(CFigure& copy);
    /// The release of a guide dragged out of a ruler (DragGuide and the unassigned state 28).
    BOOL FinishGuide();

    /// The release's cases of this block by drag action (turns, handle and point drags, stamps,
    /// guides): *handled FALSE for any other action. TRUE when the model changed.
    BOOL FinishDragCase(int action, BOOL* handled);

    /// Chooses the cursor and the message-pane prompt for the pointer at the point (document
    /// units) by tool, drag state, modifiers and what lies under it.
    void UpdateCursor(CDPoint point);
    /// Parts of the cursor choice: the resize and control cursors by the figure's direction on
    /// the page, the first selected figure answering a handle, the glue-target search and its
    /// frames, the drag states' cursors (-1 for a state without one) and the idle cursors.
    int ResizeCursor(CFigure& figure, int subIndex, bool textHandle);
    int ControlCursor(CFigure& figure, int row);
    BOOL HandleTestSelection(CDPoint point, bool skipHidden, CFigure*& figure, HandleHit& hit);
    CFigure* LinkedFigureOf(CFigure* hit) const;
    BOOL FrameTarget(CFigure& figure, CDPoint point, RECT& frame);
    RECT WholeFigureFrame(CFigure& figure);
    BOOL GlueSearch(CDPoint point, const std::vector<CFigure*>& members);
    int GluedEndFeedback(int cursor, bool setCursor);
    int DragCursor(int action);
    int IdleCursor(CDPoint point, CFigure*& link);
    std::vector<CFigure*> ActiveMembersOfSelection() const;
    void SendCursorPrompt(const std::string& prompt);
    /// The prompt UpdateCursor last sent to the message pane.
    const std::string& GetCursorPrompt() const { return m_CursorPrompt; }
    /// The cursor every drawing view shows (the class cursor), 0 before the first.
    static HCURSOR GetViewClassCursor();
    /// The id of the cursor last loaded (0 forces the next load) and its handle.
    int m_nCursorId = 0;
    HCURSOR m_hCursor = 0;
    std::string m_CursorPrompt;

    /// Draws the moved figures (DragMove) or the dragged text block (DragTextBlock) once into
    /// m_pDragImage; FALSE when there is nothing to draw or the picture would be too large.
    BOOL RenderDragImage();
    std::unique_ptr<CBitmap> m_pDragImage;
    int m_cxDragImage = 0;
    int m_cyDragImage = 0;
    CDPoint m_ptDragImageOrigin;
    // ---- end of mouse: finishing and cursors
    // ---- combining, joining, scattering, printable area, reversing
    // (schemat_view_combine.cpp, schemat_view_printable.cpp, schemat_view_reverse.cpp)
    static constexpr UINT kCombineCommand = 32980;
    static constexpr UINT kJoinCommand = 33039;
    static constexpr UINT kScatteringCommand = 33041;
    /// Combine: one new geometry figure holding every geometry section of the selected
    /// figures, which go; one undo step.
    void OnCombine();
    /// Join: as Combine, with the sections whose ends meet welded into paths, closed where the
    /// path's own ends meet.
    void OnJoin();
    /// Scattering: one new geometry figure per geometry section of each selected figure.
    void OnScattering();
    /// The three commands: enabled while text is not edited in place and every selected
    /// figure is a geometry figure or a connector that is not routed.
    void OnUpdateCombine(CCmdUI& ui);
    /// The point Combine and Join make their figure at: the smallest OriginX and the smallest
    /// OriginY of the selected figures, taken separately (the shown group's units).
    CDPoint GetCombinePoint() const;
    /// The area of the page a printer sheet (or the sheets of a tiled page) can print, in
    /// document units; FALSE when nothing is to be checked (the page is fitted onto sheets, no
    /// printer, or margins that leave no printable strip).
    BOOL GetPrintableArea(CDRect& area);
    /// Reverse Link (33225): the first selected 1-D figure exchanges its ends with their glue;
    /// the formulas of its ends give way to their values with undo.
    void OnReverseLink();
    /// Moves the figure by the vector inside the caller's edit step, clearing the formulas of
    /// its position with undo; FALSE, changing nothing, when it is locked in x and in y.
    BOOL MoveFigureTo(CFigure* figure, CDPoint vector);
    /// The commands above (constructor).
    void AddCombineCommands();

private:
    /// Combine (kind 127) or Join (kind 128).
    void CombineSelection(int kind);
    /// What all three commands do last: the page marked and flushed, the views refreshed, and
    /// after the wait cursor is gone the deletions refused reported.
    void FinishCombine(int refusals);

public:
    // ---- end of combining and reversing
    // ---- keyboard: arrow-key moves and turns (schemat_view_keys*.cpp)
    /// The keyboard actions (m_nKeyboardMode) and the direction codes (m_nKeyDirection): 0
    /// Left, 1 Up, 2 Right, 3 Down, plus 4 when Shift was held at the first key-down (steps of
    /// the grid rather than pixels).
    enum KeyboardMode { KeyNone = 0, KeyMoveFigures = 1, KeyRotate = 2, KeyMoveHandles = 3 };
    /// WM_KEYDOWN and WM_KEYUP: the left Shift key's state (scan code 0x2A in the flags' low
    /// byte), then the keyboard action.
    void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) override;
    void OnKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags) override;
    /// The focus leaving: the release of a held key goes elsewhere, so the action ends here.
    void OnKillFocus(CWnd* newWnd) override;
    /// Starts or continues a keyboard action; only the arrow keys start one.
    void OnKeyDownBody(UINT nChar, UINT nRepCnt, UINT nFlags);
    /// Closes the running keyboard action with its records as one undo step, whatever key was
    /// released; nothing without one.
    void EndKeyboardAction(UINT nChar, UINT nRepCnt, UINT nFlags);
    /// One step of a move of the figures of m_KeyMoveList (or of m_pTarget's text block); the
    /// first step goes to the next lattice point beyond the leading edge.
    void KeyboardMoveStep(int direction, BOOL first);
    /// The edge of the moved figures that leads in the direction, on the axis of travel; the
    /// window's edge on the other axis (page units).
    CDPoint GetLeadingEdge(int direction);
    /// One step of the marked handles of every selection entry, by their kind.
    void KeyboardHandleStep(int direction, BOOL first);
    /// The records and formulas of the handle kinds at the end of a handle move.
    void FinishKeyboardHandleMove();
    /// One turn step (radians) of the selection or of m_pTarget's text block, about
    /// m_ptRotationCentre.
    void KeyboardRotateBy(double step);
    /// The step of a key in page units for the direction code: one pixel, or (codes 4 to 7)
    /// the grid step brought near 20 pixels.
    CDPoint GetKeyStep(int direction);
    /// A grid spacing in pixels brought near 20 pixels by whole multiples or divisions.
    static double KeyGridStepPixels(double spacing);
    /// The offset of the first step from the reference coordinate c to the next point beyond it
    /// of the lattice o + k step in the direction (towards larger values when forward).
    static double FirstKeyOffset(double c, double origin, double step, bool forward);
    /// The offset of a step for the direction from the reference (page units): the lattice
    /// alignment on the first step, one step after it.
    CDPoint KeyStepOffset(int direction, BOOL first, CDPoint reference);
    /// Scrolls so that the device point lies inside the client area with a margin of 10
    /// pixels (only the sides the direction leads to, or all four for -1); TRUE when it did.
    BOOL ScrollKeyPointIntoView(CDPoint page, int direction);

    BYTE m_bLeftShiftDown = 0;
    BYTE m_nKeyDirection = 0;
    /// The figures a keyboard move moves, and a look-up of them.
    std::vector<CFigure*> m_KeyMoveList;
    /// The turn step of a handle turn, and the page point of the first marked handle that a
    /// handle move keeps in view (when it has one).
    double m_dKeyTurnStep = 0.0;
    CDPoint m_ptKeyAnchor;
    BYTE m_bKeyAnchor = 0;
    // ---- end of keyboard
    // ---- double clicks, hyperlinks, figure actions, help (schemat_view_links*.cpp)
    // (schemat_view_dblclick.cpp, schemat_view_links.cpp)
    static constexpr UINT kSearchInternetCommand = 32847;
    static constexpr UINT kLastActionCommand = 33058;
    /// WM_LBUTTONDBLCLK: nothing before the first layout; otherwise the double click at the
    /// point (client pixels).
    void OnLButtonDblClk(UINT nFlags, CPoint point) override;
    /// The double click at m_ptCurrent: the topmost member under it whose double-click code
    /// acts carries it out; a member's own linked figure follows its link first.
    void OnDoubleClick(UINT nFlags, CDPoint devicePoint);
    /// Code 3: a group window on the group. FALSE for a figure that is not a group.
    BOOL OpenGroupWindow(CFigure* figure);
    /// Shows a page: the figure's double-click page (mode 1) or its hyperlink's page (mode 2),
    /// in this view or, from a group window, in the first page window. A page that is gone
    /// says so ("Transition On This Page.") and changes nothing.
    void DoubleClickLink(CFigure* figure, int mode);
    /// Runs the figure's next enabled Action row (Action value 0 and not Disabled), cycling.
    void RunNextAction(CFigure* figure);
    /// Follows the figure's hyperlink (none: the first selected figure's, its active member
    /// when set); without a link, the hyperlink dialog.
    void OpenHyperlink(CFigure* figure);
    /// Removes the figure's hyperlink in one undo step (none: as OpenHyperlink chooses).
    void RemoveHyperlink(CFigure* figure);
    /// Search the Internet: the search address of the settings in the browser.
    void OnSearchInternet();
    /// A web address in the committed text of the figure becomes its hyperlink (kind 3) and
    /// its double click follows it; the records go into the open step.
    void MakeLinkFromText(CFigure* figure);
    /// Action1 to Action10: runs the n-th counted Action row (rows whose Action value is not 0
    /// are not counted) of the first selected figure.
    void RunFigureAction(int n);
    /// The Prompt of the counted Action row for the commands 33049 to 33058; FALSE for another
    /// id or a row that does not exist.
    BOOL GetActionPrompt(UINT id, std::string& text);
    /// The Action commands are enabled while their row exists and is not Disabled.
    void OnUpdateFigureAction(CCmdUI& ui);
    /// The hyperlink dialog on the figure (none: the first selected): kind, target, page; OK
    /// puts the new link in place with undo. TRUE after OK.
    BOOL OnEditHyperlink(CFigure* figure);
    /// The figure the hyperlink and action commands act on: the first entry's active member,
    /// else its figure; none without a selection.
    CFigure* GetCommandFigure() const { return GetFirstActiveFigure(); }
    /// The folder relative link targets start from: the document's folder, or the last
    /// document folder for an unsaved document.
    std::string GetLinkBaseFolder() const;
    /// The commands of this block (constructor).
    void AddLinkCommands();

private:
    /// The row Action command n runs (rows with a non-zero Action value are skipped); -1
    /// when there is none.
    static int FindCountedActionRow(CFigure* figure, int n);
    /// Recalculates the Action cell of the row as the running action, in one undo step.
    void RunActionRow(CFigure* figure, int row);
    void FollowFileLink(const std::string& target);
    void FollowProgramLink(const std::string& target);

public:
    // ---- end of double clicks and links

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
