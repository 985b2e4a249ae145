#pragma once

#include "app/tip_wnd.h"
#include "core/format_groups.h"
#include "core/geometric_types.h"
#include "document/drawing_view_link.h"
#include "platform/framework/ole_drop_target.h"
#include "platform/framework/view.h"
#include "platform/gdi/bitmap.h"
#include "text/editing/text_edit_ctrl.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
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

    // Mouse points of a drag (document units) and the last mouse position (client pixels).
    CDPoint m_PressPoint;
    CDPoint m_CurrentPoint;
    CDPoint m_PreviousPoint;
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
    int m_nHotIndex = -1;
    int m_nHotHandle = -1;
    int m_nHotRow = -1;
    std::vector<SelectionEntry*> m_Selection; // owned entries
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
    void AddGuideFromRuler(int x, int y, BOOL horizontal, UINT flags);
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
    // ---- end of mouse: handlers and press
    // ---- mouse: tracking, creating figures, releasing, finishing moves
    // ---- end of mouse: tracking and release
    // ---- mouse: turns, handle drags, stamps, guides, cursors, drag picture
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
    // ---- keyboard, double clicks, hyperlinks, actions
    // ---- end of keyboard and links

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
