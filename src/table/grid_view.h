#pragma once

#include "app/tip_wnd.h"
#include "document/table_view_link.h"
#include "platform/framework/view.h"
#include "platform/gdi/font.h"
#include "table/shape_sheet_section.h"

#include <memory>
#include <string>
#include <vector>

class CEdit;
class CCmdUI;
class CPen;
class CScrollBar;
class CFigure;
class CSchematDoc;

/// Which text of an entry GetCellText gives, by the keys held.
enum CellTextMode : int {
    CellTextEdit = 0,   // the text to edit
    CellTextValue = 1,  // Ctrl in values mode: the value
    CellTextName = 2,   // Alt: the cell's name in the formula language
    CellTextNumber = 3, // Ctrl in formulas mode: the plain number
};

/// The view of the "Object Properties" window: one figure as a vertical stack of sections of
/// cells and properties, shown as values or as formulas. The selected entry is edited in the
/// main frame's formula edit box; a committed text becomes an undoable change of the figure,
/// and the document keeps the table in step with changes made anywhere else.
class CGridView : public CView, public CTableViewLink {
public:
    /// The scroll size before the first layout.
    static constexpr int kInitialExtent = 4000;
    /// The gap around and between sections.
    static constexpr int kMargin = 4;

    CGridView();
    ~CGridView() override;
    CGridView(const CGridView&) = delete;
    CGridView& operator=(const CGridView&) = delete;

    /// Fills the part to paint with the application colour and paints the visible sections
    /// that meet it, the current one as active.
    void OnDraw(CDC* dc) override;
    /// The sections paint every pixel they own; the rest OnDraw fills.
    BOOL OnEraseBkgnd(CDC* /*dc*/) override { return TRUE; }
    /// The font the table's texts are painted and measured in.
    CFont& GetTableFont() { return m_Font; }

    /// Makes the view show a figure of the document and registers it with the document.
    void AttachDocument(CSchematDoc* document);
    CSchematDoc* GetSchematDoc() const { return m_pDoc; }
    /// The formula edit box the table edits its entries in.
    void SetFormulaEdit(CEdit* box) { m_pFormulaEdit = box; }
    CEdit* GetFormulaEdit() const { return m_pFormulaEdit; }

    // ---- The model.

    /// Shows the figure and builds its sections.
    void SetFigure(CFigure* figure);
    CFigure* GetFigure() const { return m_pFigure; }
    /// Builds the table again from the figure, keeps the current section where it can and
    /// stacks the sections.
    void BuildSections() override;
    /// Stacks the visible sections from the top, 4 pixels apart, and sets the scroll size.
    void LayoutSections();

    std::size_t GetSectionCount() const { return m_Sections.size(); }
    CShapeSheetSection* GetSection(int index) const;
    int GetCurrentSectionIndex() const { return m_nCurrentSection; }
    CShapeSheetSection* GetCurrentSection() const { return GetSection(m_nCurrentSection); }
    /// Makes the section at the index current, clearing the old current section's selection
    /// and emptying the edit box; nothing when it is current already. The caller repaints.
    void SetCurrentSection(int index);
    /// Selects the entry (-1, -1 for none) of the section, making the section current, and
    /// repaints the captions and selection frames that change on the device context.
    void SelectCell(CDC* dc, int section, int column, int row);
    /// The same on the view's own window.
    void SelectCell(int section, int column, int row);
    /// Selects the entry of the current section and loads its text into the edit box.
    void SelectEntry(int column, int row);
    SIZE GetTotalSize() const { return m_TotalSize; }
    BOOL IsShowingFormulas() const { return m_bShowFormulas; }
    /// Switches the table between values and formulas.
    void SetShowFormulas(BOOL formulas);
    BOOL IsEditPending() const { return m_bEditPending; }

    // ---- The mouse.

    /// The first visible section with a non-zero hit code at the point (table pixels), a
    /// code 3 on a section that is not current counting as none; the section, row and column
    /// hit, -1 where there is none.
    int HitTestSections(POINT point, int& section, int& row, int& column) const;
    /// Shows the cursor of the hit code when it differs from the one shown.
    void SetCursorForHit(int code);
    int GetCursorId() const { return m_nCursorId; }
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnRButtonDown(UINT flags, CPoint point) override;
    void OnMouseMove(UINT flags, CPoint point) override;
    void OnMouseLeave() override;
    /// Makes the tip window that shows texts too wide for their cells.
    int OnCreate() override;
    /// The main frame's formula bar shows, its format and text bars hide; the view takes the
    /// frame's formula edit box and registers with its document.
    void OnInitialUpdate() override;
    /// The formula bar shows exactly while the view is active, the text bar while it is not;
    /// the activated view loads its entry into the box and clears the position panes.
    void OnActivateView(BOOL activate, CView* activeView, CView* oldView) override;
    void OnDestroy() override;
    /// Menu 108 at the screen point.
    void OnContextMenu(CWnd* window, CPoint point) override;
    /// Over the library bar the bar scrolls; otherwise the table, unless Shift or Ctrl is held.
    BOOL OnMouseWheel(UINT flags, short delta, CPoint point) override;
    /// The middle button alone pans the table in the directions it can scroll.
    void OnMButtonDown(UINT flags, CPoint point) override;
    /// Whether the table is taller (wider) than the window.
    BOOL CanScrollVertically() const;
    BOOL CanScrollHorizontally() const;
    const CTipWnd& GetTipWnd() const { return m_TipWnd; }
    /// Texts wider than this many pixels show in the tip.
    static constexpr int kTipWidth = 92;

    // ---- Keys and scrolling.

    /// Shift+F10 and the context menu key open the context menu; Up, Down and F2 act on the
    /// table; Alt+Delete is swallowed, cutting with Shift held.
    BOOL PreTranslateMessage(MSG* message) override;
    void OnKeyDown(UINT key, UINT repeat, UINT flags) override;
    /// Where the cell stands against the visible part of the table: 1 fully visible
    /// vertically, 4 else starting at or above it; 2 fully visible horizontally, 8 else
    /// starting at or left of it.
    int GetVisibility(int section, int row, int column) const;
    /// Move the selection to the next selectable entry in the direction, across columns, rows
    /// and the visible open sections, scrolling it into view and loading it into the box.
    void MoveUp();
    void MoveDown();
    void MoveLeft();
    void MoveRight();
    /// The first entry of the next (last entry of the previous) visible, open section with a
    /// selectable entry; FALSE, with everything unchanged, when there is none.
    BOOL FindInNextSection(int& section, int& row, int& column) const;
    BOOL FindInPreviousSection(int& section, int& row, int& column) const;
    void ScrollDownTo(const RECT& cell);
    void ScrollUpTo(const RECT& cell);
    void ScrollLeftTo(const RECT& cell);
    void ScrollRightTo(const RECT& cell);
    /// Scrolls by a distance (the automatic scrolling's steps).
    void ScrollBy(int dx, int dy);
    POINT GetScrollPosition() const { return m_ptScroll; }
    /// The thumb-track scrolling the moves use; the end of any scroll repaints the view.
    void OnVScroll(UINT code, UINT position, CScrollBar* bar) override;
    void OnHScroll(UINT code, UINT position, CScrollBar* bar) override;
    /// Moves the device context's origin to the scroll position.
    void OnPrepareDC(CDC* dc, void* printInfo = nullptr) override;

    // ---- Section commands.

    /// Routes the table's own commands.
    BOOL OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo) override;
    /// Asks which sections to show and shows exactly those; the figure keeps the choice.
    void OnViewSections();

    /// Every section, shown or not, as text, formulas also in values mode.
    std::string GetTableText() const;
    /// Writes the table's text to the file through a temporary file beside it, so that a
    /// failed write leaves no cut file; FALSE when it could not be written.
    BOOL WriteTableFile(const std::string& path) const;
    /// Asks for a text file and writes the table to it; a read-only file is refused and asked
    /// again, a failed write reported.
    void OnSaveTable();
    /// Inserting a row before the selected one is not offered: the command does nothing and
    /// its update leaves the item as it is.
    void OnInsertRow() {}

    // ---- Row commands: each change of the figure's lists is one undo step.

    /// Asks which sections to add (geometry always, the other kinds while the table has none)
    /// and adds them, showing each added kind again.
    void OnInsertSection();
    /// Add a row of the kind with its section, in its place in the table.
    void AddControlsSection();
    void AddVariablesSection();
    void AddGeometrySection();
    void AddConnectSection();
    void AddActionsSection();
    /// Appends a row to the current section's list and selects its first value column; the
    /// edit box keeps its text.
    void OnAddRow();
    /// Removes the selected row after moving the selection up one entry; a list left empty
    /// loses its section and the first section's first value is selected.
    void OnDeleteRow();
    /// The update rules: a current section of a list kind (Add Row also geometry) and, to
    /// delete, a selected entry.
    BOOL CanAddRow() const;
    BOOL CanDeleteRow() const;

    // ---- View commands.

    /// Checks, enables or greys the table window's commands; FALSE for commands the table
    /// leaves to others.
    BOOL UpdateCommandUI(CCmdUI& ui) const;
    /// Shows values (formulas) from now on, also in table windows opened later; the box is
    /// reloaded unless an edit is pending.
    void OnViewValues();
    void OnViewFormulas();
    /// Puts the selected entry's copy text on the clipboard; while the formula edit box has
    /// the focus, the box copies its own selection.
    void OnEditCopy();
    /// Cut and paste act on the formula edit box; a paste is committed only on Enter.
    void OnEditCut();
    void OnEditPaste();
    /// The document's undo and redo, whichever window recorded the step.
    void OnEditUndo();
    void OnEditRedo();
    /// A drawing window on the page that holds the figure, showing the whole page; nothing
    /// when the page is no longer in the drawing.
    void OnNewWindow();

    // ---- Texts.

    /// The keys held: 1 Ctrl, 2 Shift, 4 Alt.
    static int GetModifierFlags();
    /// The text of the entry in the mode the keys held choose.
    std::string GetCellText(int section, int row, int column) const;
    /// The text of the entry in the mode.
    std::string GetCellText(int section, int row, int column, int mode) const;

    // ---- Editing through the formula edit box.

    void LoadCellIntoEditBox();
    void ClearEditBox();
    /// Replaces the box's selection with the text, the caret after it, and focuses the box.
    void InsertIntoEditBox(const std::string& text);
    void OnEditChange();
    /// Enter in the box: commits its text; a refused text is reported and stays in the box.
    void OnAcceptChanges();
    /// Esc in the box: the selected entry's text again.
    void OnCancelChanges();
    void OnChar(UINT ch, UINT repeat, UINT flags) override;
    /// Makes the text the selected entry's value, formula, number or text, as one undo step;
    /// FALSE when the text was refused and nothing changed.
    BOOL CommitCellText(const std::string& text);

    // ---- Keeping in step with the figure.

    BOOL ShowsFigure(const CFigure* figure) const override;
    /// Forgets the figure, which has left the model, empties the table and closes the window
    /// the table stands in.
    void CloseFrame() override;
    void RepaintTable() override { RepaintAll(); }
    void SyncWithFigure() override;
    CFigure* GetTableFigure() const override { return m_pFigure; }
    BOOL GetFramePlacement(WINDOWPLACEMENT& placement) const override;
    int GetFrameZOrder() const override;
    void RefreshSectionValues();
    void RebuildCharacterSection(int index);
    void RebuildParagraphSection(int index);
    void RebuildGeometrySection(int index, int geometryIndex);
    void RebuildConnectSection();
    void RebuildControlsSection();
    void RebuildVariablesSection();
    void RebuildActionsSection();

private:
    /// A new section from the figure gets the drawing and the view's mode.
    void Adopt(CShapeSheetSection& section) const;
    /// The section's visible and collapsed flags from the figure's bits.
    void ApplyFigureBits(CShapeSheetSection& section, bool collapsed) const;
    /// The current section when it is visible, else the next visible one after it, else the
    /// last visible one before it, else -1.
    void KeepCurrentSectionVisible();
    /// Where a section goes that comes right after the last section of the kinds: the index
    /// after it, 0 when there is none.
    int IndexAfterLast(DWORD kinds) const;
    int FindSection(DWORD kind) const;
    /// 1 + the number of geometry sections before the index.
    int GeometryNumber(int index) const;
    /// Replaces the section of the kind (or puts a new one after the last of `after`) with the
    /// builder's result, or removes it when the builder gives none.
    void ReplaceOrInsert(DWORD kind, std::unique_ptr<CShapeSheetSection> section, DWORD after);
    /// Puts a section made for an added row list at the index, the current section staying.
    void InsertAddedSection(std::unique_ptr<CShapeSheetSection> section, DWORD kind, int index);
    /// The list section of the kind built again from the figure, or none.
    std::unique_ptr<CShapeSheetSection> BuildListSection(DWORD kind) const;
    /// Replaces the section at the index, expanded, with its last row selected.
    void PutRebuiltSection(int index, std::unique_ptr<CShapeSheetSection> section);
    /// Lays out, repaints and brings the figure's drawing views and tables in step.
    void FinishRowChange();
    void SetEditText(const std::string& text);
    BOOL CommitCellEntry(CShapeSheetSection& section, ShapeSheetCell& entry, int row, int column,
                         const std::string& text);
    BOOL CommitNumberEntry(ShapeSheetCell& entry, const std::string& text);
    BOOL CommitTextEntry(ShapeSheetCell& entry, int row, const std::string& text);

    /// Prepares a device context as for painting: the table font and a black pen.
    void BeginTableDC(CDC* dc, CFont*& oldFont, CPen*& oldPen, CPen& pen);
    void RepaintAll();
    /// The client rectangle in table pixels.
    RECT GetVisibleTableRect() const;
    /// A client point in table pixels.
    POINT ClientToTable(POINT point) const;
    /// Sets the scroll position, held within 0 and the scroll limit.
    void ScrollToPosition(int x, int y);
    enum class MoveDirection { Up, Down, Left, Right };
    void Move(MoveDirection direction);
    /// Lays the table out again and repaints it all.
    void Relayout();

    std::vector<std::unique_ptr<CShapeSheetSection>> m_Sections;
    CFont m_Font;
    CTipWnd m_TipWnd;
    POINT m_ptScroll{};
    CFigure* m_pFigure = nullptr;
    CSchematDoc* m_pDoc = nullptr;
    CEdit* m_pFormulaEdit = nullptr;
    int m_nCurrentSection = 0;
    int m_nCursorId = 253;
    BOOL m_bEditPending = FALSE;
    SIZE m_TotalSize{kInitialExtent, kInitialExtent};
    BOOL m_bShowFormulas = FALSE;
    BOOL m_bTrackingLeave = FALSE;
};
