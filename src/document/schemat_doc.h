#pragma once

#include "app/app_settings.h"
#include "core/geometric_types.h"
#include "document/drawing.h"
#include "document/print_setup.h"
#include "document/saved_view_state.h"
#include "platform/framework/document.h"
#include "platform/gdi/bitmap.h"
#include "platform/memory/global_memory.h"
#include "platform/ole/structured_storage.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

class CArchiveEx;
class CCmdUI;
class CDrawContext;
class CDrawingViewLink;
class CTableViewLink;
class CDocTemplate;
class CEditRecord;
class CFigure;
class CFontTable;
class CIntToIntMap;
class CPage;
class CFile;
class CGroupFigure;
class CMainMenuLink;
class PageRemovePayload;
class PageRestorePayload;
class CArchive;
class CSchmCntrItem;
/// Deletes a container item where its class is known (cntr_item.cpp).
struct CntrItemDeleter {
    void operator()(CSchmCntrItem* item) const;
};
class CSchmCntrItem;
class CServerItemLink;
struct WorkspaceDocumentRecord;
class CDocumSheet;
class CSchematView; // ---- document windows
// ---- picture export
class CProgressDlg;
struct DibSectionInfo;
struct ImageExportRequest;
struct EpsExportOptions;
struct HtmlExportOptions;
enum class ExportFormat : int;
// ---- end of picture export

/// A data block that follows the body of a flat file: a memory block and its tag.
struct DocumentDataBlock {
    HGLOBAL block = 0; // owned by the document
    int tag = 0;
};

/// A temporary storage file the document owns: released and deleted with the document.
struct DocumentTempFile {
    IStorage* storage = nullptr; // one reference, released with the entry
    std::string path;
};

/// The document of an open drawing, shared by every window that shows it. It owns the drawing
/// with its pages and figures, opens documents, keeps the document-wide display and print
/// settings, carries the edit steps with undo and redo, and runs the document's commands.
class CSchematDoc : public CDocument {
public:
    /// The resource number of the handle glyph sheet the drawing views draw handles with.
    static constexpr UINT kHandleBitmapId = 136;
    /// The size of a page made for embedding, in document units.
    static constexpr double kEmbeddedPageSize = 1000.0;
    /// Files shorter than this hold no document body.
    static constexpr ULONGLONG kMinDocumentFileLength = 100;
    /// The tool code of the connection-point tool; 0 is the pointer.
    static constexpr int kConnectionPointTool = 13;

    CSchematDoc();
    ~CSchematDoc() override;

    CDrawing& GetDrawing() { return m_drawing; }
    const CDrawing& GetDrawing() const { return m_drawing; }

    // ---- Display settings.

    BOOL IsGridShown() const { return m_bShowGrid; }
    void SetGridShown(BOOL show) { m_bShowGrid = show; }
    /// Where the views' page-break switch lives; it is stored with the grid switch.
    BOOL* GetPageBreaksFlag() { return &m_bShowPageBreaks; }
    COLORREF GetGridColor() const { return m_gridColor; }
    void SetGridColor(COLORREF color) { m_gridColor = color; }
    COLORREF GetPageColor() const { return m_pageColor; }
    void SetPageColor(COLORREF color) { m_pageColor = color; }
    int GetUnits() const { return m_drawing.GetUnits(); }
    void SetUnits(int unit) { m_drawing.SetUnits(unit); }
    /// The handle glyph sheet, loaded again whenever the pages are renumbered.
    /// The handle glyph sheet, loaded at its first use after RenumberPages; none before.
    CBitmap& GetHandleBitmap();

    /// While set, the drawing views do not paint: one paint at a time, none while a sheet
    /// prints or a drag and drop runs.
    void SetDrawingLock(BOOL locked) { m_bDrawLock = locked; }
    BOOL IsDrawingLocked() const { return m_bDrawLock; }

    // ---- State of loading and serving.

    /// Set when a document body has been read.
    BOOL IsContentLoaded() const { return m_bLoaded; }
    void SetContentLoaded(BOOL loaded) { m_bLoaded = loaded; }
    /// The document was opened as an embedded item (without a path): the commands that save
    /// it or open more windows on it are disabled.
    BOOL IsOpenedAsItem() const { return m_bOpenedAsItem; }
    BOOL IsFromStorage() const { return m_bFromStorage; }
    void SetFromStorage(BOOL fromStorage) { m_bFromStorage = fromStorage; }
    /// While set, opening the server item keeps the page size the body gave.
    BOOL IsKeepItemExtent() const { return m_bKeepItemExtent; }
    void SetKeepItemExtent(BOOL keep) { m_bKeepItemExtent = keep; }
    /// The path of the last flat file read.
    const std::string& GetLoadPath() const { return m_strLoadPath; }
    /// The document was created for embedding in another program's document.
    BOOL IsEmbedded() const { return m_bEmbedded; }
    void SetEmbedded(BOOL embedded) { m_bEmbedded = embedded; }
    /// The document is being edited in place inside its container's window.
    BOOL IsInPlaceActive() const { return m_bInPlaceActive; }
    void SetInPlaceActive(BOOL active) { m_bInPlaceActive = active; }
    std::vector<DocumentDataBlock>& GetDataBlocks() { return m_dataBlocks; }
    /// The view settings a file brought, until a drawing view takes them over; none else.
    CSavedViewState* GetSavedViewState() const { return m_pSavedViewState.get(); }
    [[nodiscard]] std::unique_ptr<CSavedViewState> TakeSavedViewState()
    {
        return std::move(m_pSavedViewState);
    }
    /// The page-setup number of the file format: the print order, placement, orientation, fit
    /// mode, sheets and scale packed into one negative double.
    double PackPageSetup() const;
    /// Sets the six values from a stored page-setup number; one of 0 or more gives the
    /// defaults of order, placement, orientation and scale and leaves fit mode and sheets.
    void UnpackPageSetup(double value);

    // ---- Creating contents.

    /// Gives a document without pages its first page (an empty root group), the default
    /// colours, the fonts of the font-name combo box and "Arial" as the default character
    /// font, and shows the page in the first view.
    virtual void InitNewContents();
    /// A new document: its first page unless a template is being read into it (a page of
    /// 1000 x 1000 units when made for embedding) and the title as the drawing's title.
    BOOL OnNewDocument() override;
    /// Gives every page its running number from 0 and its root group the page placement: no
    /// parent, origin and pin at (0, 0), the identity transform; then loads the handle glyph
    /// sheet again.
    virtual void RenumberPages();

    // ---- Opening.

    /// Opens the document from the file at the path (compound or flat); with no path, from the
    /// embedding container's storage. A flat file of 1 to 99 bytes holds no document and is
    /// refused, leaving the file as it is; an empty file gives a new document saved there.
    virtual BOOL OnOpenDocument(const char* path);
    /// Whether the file is read as a compound document: an OLE compound file, or a file of
    /// format 31 or later without the flat file's magic.
    BOOL IsCompoundFile(const char* path);
    /// Whether the file is a flat document of format 31 or later with its magic (an OLE
    /// compound file is not). Neither test changes a document.
    static BOOL IsDocumentFile(const char* path);
    /// Reads (or writes) the document body of a flat file; FALSE when the file is refused.
    virtual BOOL SerializeFile(CArchiveEx& ar);
    /// Reads (or writes) the data blocks after the body.
    virtual void SerializeDataBlocks(CArchiveEx& ar);
    /// Writes the document to the path: a temporary file in the same folder, renamed over the
    /// target when complete, so that a failed save leaves the previous file as it was.
    BOOL OnSaveDocument(const char* path) override;
    /// Writes body and data blocks to the path as OnSaveDocument does, without changing the
    /// document; FALSE, reported, when that fails.
    BOOL WriteDocumentFile(const char* path);
    /// Saving a document without a file (closing it, or Save through the framework) asks for
    /// the name as Save As does, with its read-only and access checks; the current folder is
    /// kept.
    BOOL PromptSavePath(std::string& path) override;
    /// The Save As command: asks for a name and saves the document, a workspace, a template,
    /// a text-data export or a picture export by the name's extension.
    void OnFileSaveAs();
    // ---- File > Save
    /// The Save command: a drawing that has its own ".sgd" file is written there; any other
    /// (untitled, or opened from a template, a picture or a text file) goes through Save As.
    void OnFileSave();
    // ---- end of File > Save
    /// Asks for a name and writes a copy of the document there (".sgd" only), leaving the
    /// document as it is; on success the path written comes back through `path`. FALSE when
    /// cancelled, refused, failed, or when nothing was written.
    BOOL SaveCopyAs(std::string& path);
    /// The writers Save As dispatches to besides the document itself: the workspace of the open
    /// documents and a template made of this document; the text-data and picture exports are
    /// ExportTextDataFile and ExportGraphicFile.
    virtual BOOL SaveWorkspace(const char* path);
    virtual BOOL SaveTemplate(const char* path);

    // ---- DXF export (document_dxf_export.cpp).

    /// Writes the group that the active drawing view shows (else the first view's, else the
    /// current page's root) as a DXF file, its figures' visible bounds as the extents and a
    /// text style for every font in use. FALSE when the file could not be written; a former
    /// file at the path is then left as it was.
    BOOL ExportDxf(const char* path);
    // ---- end of DXF export

    /// Brings a loaded document on screen: the folder remembered, stale figure ids purged,
    /// page 0 shown and laid out under a progress window, the page tabs filled.
    void OnDocumentLoaded();

    // ---- Picture export (src/export).

    /// File > Export > Graphic File...: without a path asks for the target file; the format
    /// follows the file name's extension, and the format's options dialog comes next. With a
    /// path (Save As) the file dialog is skipped.
    virtual void ExportGraphicFile(const char* path);
    void OnExportGraphicFile();
    /// The nine commands that open the Graphic File dialog with a line of its type list chosen.
    void OnExportBmp() { OnExportTyped(1); }
    void OnExportJpeg() { OnExportTyped(2); }
    void OnExportGif() { OnExportTyped(3); }
    void OnExportEmf() { OnExportTyped(4); }
    void OnExportEps() { OnExportTyped(5); }
    void OnExportDxf() { OnExportTyped(6); }
    void OnExportTiff() { OnExportTyped(7); }
    void OnExportPng() { OnExportTyped(8); }
    void OnExportTga() { OnExportTyped(9); }
    /// The drawing view the exports use: the active one in a drawing window, else the first.
    CDrawingViewLink* GetActiveView() const;
    /// Whether the figure is an OLE object or a group holding one anywhere in its tree.
    static BOOL ContainsOleFigure(CFigure* figure);
    /// The picture file in place of the active drawing view's figures: the shown group's
    /// figures are deleted without undo, then the file is inserted as the view inserts picture
    /// files. FALSE with the reason when nothing was inserted (empty without a drawing view or
    /// when the kind has no reader).
    BOOL ImportFileToView(const std::string& path, int kind, std::string& reason);
    /// Draws the request's page, figures or selection into a new bitmap (a 32-bit bottom-up DIB
    /// section with `info`), and fills the request's results. None for a request without a
    /// page, a range outside 0 to 2, more than kMaxExportPixels pixels or no memory.
    std::unique_ptr<CBitmap> RenderToDib(ImageExportRequest& request, DibSectionInfo* info);
    /// The size in pixels RenderToDib would give the picture, without drawing it.
    std::optional<SIZE> MeasureExportPicture(ImageExportRequest& request);
    /// The picture of a library item: the figure fitted into a 20-pixel square over the 29 x 29
    /// item frame, keeping its proportions. A figure without width or height is drawn one
    /// pixel wide or high.
    std::unique_ptr<CBitmap> RenderLibraryPreview(CFigure* figure);
    /// The writers: render the request and write the file. A failure shows its message (33197
    /// when the picture cannot be made, 33140 with the path when it cannot be written) and
    /// leaves any earlier file at the path as it was.
    BOOL WriteBmp(const char* path, ImageExportRequest& request);
    BOOL WriteJpeg(const char* path, ImageExportRequest& request, int quality);
    BOOL WriteGif(const char* path, ImageExportRequest& request, CProgressDlg* progress,
                  COLORREF* color);
    BOOL WritePng(const char* path, ImageExportRequest& request);
    BOOL WriteTiff(const char* path, ImageExportRequest& request);
    BOOL WriteTga(const char* path, ImageExportRequest& request);
    /// Sets the type-list line and runs the Graphic File command.
    void OnExportTyped(int filterIndex);
    /// The Graphic File dialog until a writable or new file is chosen; none for Cancel.
    std::optional<std::string> AskExportPath();
    /// The options dialog of a raster format, then its writer. FALSE when nothing was written.
    BOOL ExportPictureFile(const std::string& path, ExportFormat format);
    // ---- vector and HTML export
    /// Draws the request's page, figures or selection into an enhanced metafile at the screen's
    /// resolution and writes it to the path (through a temporary file: a failure leaves any
    /// former file). `description` is the metafile's description, NUL-separated and ended by
    /// two NULs. FALSE when no metafile could be made; a file that cannot be written shows 33140
    /// and still answers TRUE, no memory for the bytes shows 33197.
    BOOL ExportEmf(const std::string& path, const std::string& description,
                   ImageExportRequest& request);
    /// Writes the chosen pages as one EPS file, a PostScript page each; a failed write shows
    /// 33140 with the path and leaves any former file.
    void ExportEps(const std::string& path, const std::string& title, EpsExportOptions& options);
    /// The EPS options dialog of the Graphic File export, then ExportEps.
    void ExportEpsFile(const std::string& path);
    /// File > Export > HTML...: the file dialog, then RunHtmlExport.
    void OnExportHtml();
    /// The HTML options dialog, the export and the result dialog with the browser, for a chosen
    /// page file in the folder.
    void RunHtmlExport(const std::string& path, const std::string& name, const std::string& folder);
    /// Writes the site: a page file and a picture per chosen page and, for several pages with
    /// buttons, the Back and Next pictures; `path` becomes the first page file. The written
    /// files are listed in options.m_Files. FALSE when a file could not be written (33140 was
    /// shown; the list holds what was written).
    BOOL ExportHtml(std::string& path, const std::string& name, HtmlExportOptions& options);
    // ---- end of vector and HTML export

    // ---- PowerPoint and text-data export (src/export/ppt_export_commands.cpp).

    /// File > Export > Power Point...: asks for the file, binds every page to the active view's
    /// context and writes the presentation beside the target, replacing the target only when
    /// all of it was written; a failure shows 33140 with the path.
    void OnExportPowerPoint() { ExportPowerPointFile(nullptr); }
    void ExportPowerPointFile(const char* path);
    /// File > Export > Text Data...: asks for the file (Save As hands its ".txt" path), then
    /// writes the text data.
    void OnExportTextData() { ExportTextDataFile(nullptr); }
    virtual void ExportTextDataFile(const char* path);
    /// The save dialog of the two commands until a writable or new file is chosen; none for
    /// Cancel. The filter is the string's text and the pattern.
    std::optional<std::string> AskExportFilePath(UINT filterString, const char* pattern,
                                                 const char* extension);
    // ---- end of PowerPoint and text-data export

    // ---- Fonts (document_fonts.cpp).

    /// Every figure's text fonts and, when it lies in the font list, the default character
    /// format's font, under their indexes.
    void CollectUsedFonts(CFontTable& table) const;
    /// The default character format's font, when it lies in the font list, under its index.
    void AddDefaultFont(CFontTable& table) const;
    /// Renumbers the fonts of every figure's runs and of the default character format.
    void RemapFontIndices(const CIntToIntMap& map);
    /// Translates a pasted table's ids into the font list's indexes for the figures (-1 for a
    /// font the list lacks); FALSE without a table.
    BOOL RemapFonts(const std::vector<CFigure*>& figures, const CFontTable* table);
    /// Marks the table's fonts in the font-name combo box, adding those not installed; FALSE
    /// without a combo box.
    BOOL RegisterMissingFonts(CFontTable& table);
    /// Merges a font table read from a file into the font list.
    void RebuildFontCombo(CFontTable& table);
    /// Appends the combo box's fonts to the font list (a new document).
    void FillFontListFromCombo();
    /// After the system's fonts changed: every combo font is in the list, not marked missing.
    void RefreshFontList();

    // ---- Pages.

    /// The page's name; an unnamed page is "Page-n" with n its id + 1; "" outside the list.
    std::string GetPageName(int index) const;
    /// Gives the page's root group the context; on the page's first visit binds the whole tree
    /// to the context and lays the page out.
    void BindPageToContext(CPage& page, CDrawContext& context);

    // ---- Compound storage and serving.

    /// Releases the root storage and makes a temporary one that goes with its last release.
    BOOL CreateTempStorage();
    /// Releases the root storage; a temporary one (as CreateTempStorage makes) is made when the
    /// root storage is first asked for.
    void DeferTempStorage();
    /// The root storage, the deferred temporary one made now; none when it cannot be made.
    IStorage* GetRootStorage() const;
    /// Every page's figures keep their OLE items in memory while the storage changes, and take
    /// them back from there.
    void SaveItemStates();
    void RestoreItemStates();
    /// The figure that holds the container item, searching the pages in order; none when no
    /// page holds it.
    CFigure* FindItemOwner(CSchmCntrItem* item);
    /// Releases every temporary storage and deletes its file.
    void ReleaseTempFiles();
    /// Lists a temporary storage unless the storage or the path is listed already; the entry
    /// then holds its own reference.
    void AddTempFile(IStorage* storage, std::string path);
    /// The storage listed for the path; none when the path is not listed.
    IStorage* FindTempFile(std::string_view path) const;

    // ---- Serving the document to a container.

    /// The item the container shows the document through; none while not embedded.
    CServerItemLink* GetEmbeddedItem() const { return m_pEmbeddedItem; }
    void SetEmbeddedItem(CServerItemLink* item) { m_pEmbeddedItem = item; }
    /// The item through which the document was opened for editing.
    CServerItemLink* GetOpeningItem() const { return m_pOpeningItem; }
    /// The container moved or sized the in-place window: the embedded item's extent becomes
    /// the size of the position rectangle (screen pixels) in HIMETRIC.
    void OnSetItemRects(const RECT& position, const RECT& clip);
    /// The container opens the item for editing: unless a flat body gave the page size, the
    /// page takes the item's extent and page 0 is shown again.
    void OnServerItemOpen(CServerItemLink& item);

    // ---- Closing windows.

    /// Whether the frame of the class may close: a drawing window closes without a question
    /// while another drawing window shows the document; the last one asks to save changes.
    BOOL CanCloseFrame(std::string_view frameClassName);
    /// Asks to save changes before the document closes; when it may close, its shape table and
    /// group windows close too.
    BOOL SaveModified() override;

    // ---- The drawing views.

    /// A drawing view registers itself for as long as it shows the document.
    void AddDrawingView(CDrawingViewLink* view);
    void RemoveDrawingView(CDrawingViewLink* view);
    /// A shape table view registers itself for as long as it shows a figure of the document.
    void AddTableView(CTableViewLink* view);
    void RemoveTableView(CTableViewLink* view);
    /// The first drawing view; none while the document has no drawing window.
    CDrawingViewLink* GetFirstDrawingView() const;
    /// The main window's active view when it is a drawing view of this document; else none.
    CDrawingViewLink* GetActiveDrawingView() const;
    /// Drops selection entries in every drawing view (see CDrawingViewLink::DeselectByLayer).
    void DeselectInAllViews(int what);
    /// Repaints every drawing view.
    void UpdateAllViews();
    /// RefreshAllViews without a hint.
    void RefreshAllViews() { RefreshAllViews(nullptr, FALSE); }

    // ---- What the views show.

    /// Lets every drawing view recompute its scroll ranges from the page extent, and its page
    /// breaks when they are shown and the print fit mode is not 0.
    virtual void UpdateScrollRanges();
    /// Lets every drawing view re-check the marks of its selection against all selected
    /// figures.
    virtual void RevalidateSelections() { RevalidateSelectionsOf(nullptr); }

    // ---- Telling the views about a change.

    /// Every drawing view whose page holds the figure repaints the rectangle (document units)
    /// at once; every shape table that shows the figure or a member of it is brought in step.
    void UpdateViewsOfFigure(CFigure* figure, CDRect rect);
    /// Every drawing view recomputes the area of its selection handles.
    void UpdateSelectionFrames();
    /// Every drawing view drops the marks of its selection that the figure (every selected
    /// figure for none) no longer has.
    void RevalidateSelectionsOf(CFigure* figure);
    /// Every drawing view is repainted and re-evaluates its shown group's text fields; with a
    /// hint the whole client area is repainted at once as well.
    void RefreshAllViews(const void* hint, BOOL rebuild);
    /// A geometry row of the figure was deleted: the selection marks of the kind follow.
    void ShiftSelectionMarks(int row, CFigure* figure, int markKind);
    /// A control (kind 9) or connection point (kind 8) row of the figure is gone: every drawing
    /// view drops its mark and renumbers the marks of later rows.
    void ForgetHandleRow(CFigure* figure, int kind, int row)
    {
        ShiftSelectionMarks(row, figure, kind);
    }
    /// Every drawing view resets its zoom after a change of the drawing scale (TRUE) or is laid
    /// out again from its client size (FALSE).
    void RelayoutViews(BOOL scaleChanged);
    /// A view is being destroyed: every other view binds its shown group to its own context
    /// again, since a figure keeps one context.
    void RebindOtherViews(CDrawingViewLink* leaving);
    /// Every drawing view rebuilds its copy of the selected figures.
    void RefreshSmartSelections();
    /// Runs the records of the step being recorded without recording, taking the model back to
    /// where the step began; the step stays open. The hint figure is repainted.
    void RollBackRecordingStep(CFigure* hint);
    /// Writes the Undo and Redo texts into the main window's menu; nothing while the main
    /// window is not the program's own frame or its menu has no Undo item.
    void UpdateUndoMenu();
    // ---- in-place text editing
    /// Every drawing view with an open, modified in-place editor writes its text as a step.
    void CommitTextEditing();
    /// Every visible view's frame renews its title, then the Undo and Redo texts.
    void UpdateFrameCounts();
    /// The main window that UpdateUndoMenu writes to; none while there is no main window.
    static void SetMainMenuLink(CMainMenuLink* link);
    static CMainMenuLink* GetMainMenuLink();

    // ---- Print page setup, measured against the application's printer record.

    /// The print orientation: 1 portrait, 2 landscape.
    BYTE GetOrientation() const { return m_pageSetup.nOrientation; }
    void SetPrintOrientation(BYTE orientation) { m_pageSetup.nOrientation = orientation; }
    short GetPrintScale() const { return m_pageSetup.nPrintScale; }
    void SetPrintScale(short scale) { m_pageSetup.nPrintScale = scale; }
    BYTE GetPrintOrder() const { return m_pageSetup.nPrintOrder; }
    void SetPrintOrder(BYTE order) { m_pageSetup.nPrintOrder = order; }
    BYTE GetPrintPlacement() const { return m_pageSetup.nPrintPlacement; }
    void SetPrintPlacement(BYTE placement) { m_pageSetup.nPrintPlacement = placement; }
    /// Recomputes the fit-to-sheets scale of every page.
    void UpdateAllFitScales();
    /// The printer's margins, sheet size, offsets and overlap in document units, scaled by the
    /// application's print scale against the document's. With apply the sheet is turned to
    /// the document's orientation and every value divided by the zoom. Null outputs are
    /// skipped; without a printer every value is 0.
    void GetPrinterPageMetrics(RECT* margins, SIZE* sheet, POINT* offsets, int* overlap, BOOL apply,
                               double zoom) const;
    /// The sheets across and down of the fit-to-sheets mode.
    void GetPrintSheets(int& across, int& down) const;
    /// The orientation that needs fewer sheets for the page: the drawing's own in the
    /// fit-to-sheets mode, 1 without a printer.
    int ChoosePrintOrientation() const;
    /// Appends the sheets of the page (1-based number) at the zoom to the print tiles; sheets
    /// step by the printable size and overlap by the margins, and no sheet starts on the far
    /// edge of the area.
    void LayoutPrintPages(int pageNumber, double zoom);
    std::vector<PrintTile>& GetPrintTiles() { return m_printTiles; }

    // ---- Edit steps and undo.

    /// Opens an edit step; a step still open is discarded with its records.
    void BeginEdit();
    /// Hands a record to the open step (none is kept without one).
    void RecordEdit(std::unique_ptr<CEditRecord> record);
    /// Closes the step and stores it; TRUE, and the document is modified, when it was stored.
    BOOL EndEdit();
    void CancelEdit();
    // ---- taking back the open step
    /// Runs the records of the step being recorded, with recording suspended, so that what the
    /// step changed is taken back; the step stays open, holding the inverses (CancelEdit then
    /// throws them away).
    void RevertRecordingStep();
    // ---- end of taking back the open step
    BOOL CanUndo() const { return m_drawing.GetUndoHistory().CanUndo(); }
    BOOL CanRedo() const { return m_drawing.GetUndoHistory().CanRedo(); }
    /// Runs the newest step's records back and keeps their inverses in their place for Redo.
    void Undo();
    void Redo();
    /// Applies one record to the model. FALSE, changing nothing, for a kind that is not run
    /// here, a value out of the kind's range or an index outside the figure's rows. The
    /// executor records nothing itself; the figure operations it calls record while a step
    /// records.
    BOOL RunEditRecord(CEditRecord& record, BOOL reselect);
    /// The record that takes the model back to its present state from what the record is
    /// about to change; none for kinds without an inverse.
    [[nodiscard]] std::unique_ptr<CEditRecord> MakeInverseRecord(const CEditRecord& record);
    /// Applies a change as a command does: builds the record that takes it back, runs the
    /// change, hands what it took out of the model to that record and records it in the open
    /// step (without one it is dropped). Answers what running the change answered.
    BOOL ApplyEditRecord(CEditRecord& change, BOOL reselect = TRUE);
    /// The undo and redo texts of the menu items: "&Undo " and the action and "\tCtrl+Z", or
    /// "Can't Undo" (and the same for Redo).
    std::string GetUndoMenuText() const;
    std::string GetRedoMenuText() const;

    // ---- The figure tree and the pages as edit records change them.

    /// Puts the figure into the parent's list at the index and binds it to the page: context,
    /// formulas relative to the parent, compiled formulas, its id taken out of the free ids.
    void InsertFigure(std::unique_ptr<CFigure> figure, CGroupFigure& parent, int index);
    /// Takes the figure out of the parent and hands it over: the windows showing it close, its
    /// id goes back to the page, its cells and glue leave the page's links and no view keeps it
    /// selected. None when the figure is not the parent's member. `unlinked`: the caller has
    /// just unlinked the figure (CFigure::Unlink), so its links are not walked again.
    [[nodiscard]] std::unique_ptr<CFigure> RemoveFigure(CFigure& figure, CGroupFigure& parent,
                                                        BOOL unlinked = FALSE);
    // ---- Removing many figures of one group (schemat_doc_remove_many.cpp).
    /// RemoveFigure's work on the figure except taking it out of the list and the selections:
    /// the figure is then removed with the others by TakeDetachedFigures.
    void DetachFigure(CFigure& figure, CGroupFigure& parent, BOOL unlinked = FALSE);
    /// Takes the detached figures out of the parent's list in one pass and out of every
    /// view's selection; handed over in the order given (none for a figure not the parent's).
    [[nodiscard]] std::vector<std::unique_ptr<CFigure>>
    TakeDetachedFigures(std::span<CFigure* const> figures, CGroupFigure& parent);
    /// DeselectFigureInAllViews for each figure in turn, each view walking its selection once.
    void DeselectFiguresInAllViews(std::span<CFigure* const> figures);
    // ---- Figure batches: commands and steps that move many figures in or out of groups.
    /// While a batch is open, InsertFigure and RemoveFigure leave the bounds and the display
    /// of the groups they change as they are (an inserted figure's own bounds are made at once);
    /// closing the outermost batch brings each changed group up to date once. Batches nest.
    void BeginFigureBatch();
    void EndFigureBatch();
    /// A figure batch open while the object lives.
    class CFigureBatch {
    public:
        explicit CFigureBatch(CSchematDoc& document) : m_document(document)
        {
            m_document.BeginFigureBatch();
        }
        ~CFigureBatch() { m_document.EndFigureBatch(); }
        CFigureBatch(const CFigureBatch&) = delete;
        CFigureBatch& operator=(const CFigureBatch&) = delete;

    private:
        CSchematDoc& m_document;
    };
    /// Puts the page into the drawing at the index and every view on it; FALSE for no page.
    BOOL InsertPage(PageRestorePayload& payload);
    /// Takes the page at the index out of the drawing and hands it over; the views step back
    /// to the page before it. None for an index outside the pages.
    [[nodiscard]] std::unique_ptr<CPage> RemovePage(const PageRemovePayload& payload);
    /// Kind 2: the recorded members, taken from the parent, make the group again.
    BOOL RegroupFigures(CEditRecord& record);
    /// Kind 3: the group at the recorded index is dissolved into the parent; the group is kept
    /// in the record's payload.
    BOOL UngroupFigure(CEditRecord& record);

    // ---- The views as edit records reach them.

    /// Whether the pointer is one of the document's drawing views now (a record may name a view
    /// closed since).
    BOOL IsViewOfDocument(const void* view) const;
    /// Selects the figure in every view that shows its parent and does not select it yet, then
    /// marks the points (three ints a mark).
    void SelectFigureInViews(CFigure* figure, std::span<const int> marks = {});
    void DeselectFigureInAllViews(CFigure* figure);
    /// Opens a change in the drawing context of every view that shows a figure; EndChangeInViews
    /// closes them and lets every page flush its pending updates.
    void BeginChangeInViews();
    void EndChangeInViews();
    /// Notes the views whose shown figure is the figure or lies inside it, and the shape tables
    /// that show the figure or one of its members, to be closed by CloseCollectedWindows, which
    /// closes each once.
    void CollectWindowsOfFigure(CFigure* figure);
    void CloseCollectedWindows();
    /// The index of the page whose root group holds the figure; -1 for none.
    int GetPageIndexOfFigure(CFigure* figure) const;

    // ---- Commands.

    /// Runs the document's handler of the command; FALSE when the document has none.
    BOOL OnCmdMsg(UINT id);
    /// Lets the document's update handler of the command fill in its state; FALSE when the
    /// document has none.
    BOOL OnUpdateCmdUI(CCmdUI& ui);

    void OnViewGrid();
    void OnUpdateViewGrid(CCmdUI& ui);
    void OnViewGuides();
    void OnUpdateViewGuides(CCmdUI& ui);
    void OnViewConnectionPoints();
    void OnUpdateViewConnectionPoints(CCmdUI& ui);
    void OnViewConnectionPointsInGroups();
    void OnUpdateViewConnectionPointsInGroups(CCmdUI& ui);
    /// Saving, properties and new windows: disabled for a document opened as an item.
    void OnUpdateFileCommands(CCmdUI& ui);
    void OnUpdateFileSend(CCmdUI& ui);

    // ---- framework routing
    using CDocument::CanCloseFrame;
    using CDocument::OnCmdMsg;
    /// The frame's run-time class decides (CanCloseFrame by class name).
    BOOL CanCloseFrame(CFrameWnd* frame) override;
    /// The document's command table, then the framework's route (the template).
    BOOL OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo) override;
    // ---- end of framework routing

private:
    void RunStep(CEditStep& step);
    /// Runs the stacking records (116 to 119), the records that put figures back at an
    /// index (47), or those that take members of one group out (48), from `first` on in the step as one pass over each group's list, adding their
    /// inverses; the same result as running them one by one. Answers how many records ran: 0
    /// when the record at `first` starts no run of two or more.
    std::size_t RunOrderRecords(CEditStep& step, std::size_t first,
                                std::vector<std::unique_ptr<CEditRecord>>& inverses, BOOL reselect);
    /// The kinds of the figure tree and the pages (2, 3, 5, 6, 47, 48).
    BOOL RunStructureRecord(CEditRecord& record, BOOL reselect);
    [[nodiscard]] std::unique_ptr<CEditRecord> MakeStructureInverse(const CEditRecord& record);
    /// After a text record ran: the figure selected again and the record's view's editor
    /// following the change.
    void FollowTextRecord(CEditRecord& record, BOOL reselect);
    BOOL OpenAsItem();
    BOOL OpenCompoundFile(const char* path);
    BOOL OpenFlatFile(const char* path);
    /// The header test of both file tests: none for a file that is not read as either (missing,
    /// shorter than 100 bytes, before format 31); else the format, negated when the magic
    /// follows it.
    static std::optional<std::int32_t> ReadFlatHeader(const char* path);
    /// Opens the compound file at the path, or with none the container's storage, as the
    /// root storage and reads its "Contents" stream; FALSE, reported, when that fails.
    BOOL OpenContentsStorage(const char* path);
    /// Reads the body and the data blocks of the open flat file; FALSE when the body reader
    /// refused it.
    BOOL ReadFlatFile(CFile& file, const char* path);
    /// Makes the application's last folder the folder of the path.
    void RememberFolder(std::string_view path);
    /// Shows "The File <path> is already open." when another open document has the path.
    BOOL IsOpenElsewhere(std::string_view path);
    /// Asks for a file name to save under; with the read-only and access checks of Save As.
    /// None when cancelled or refused.
    std::optional<std::string> AskSavePath();
    /// The two directions of the flat file's body (flat_file_writer.cpp, flat_file_reader.cpp).
    void WriteBody(CArchiveEx& ar);
    /// What both file forms write first: the format, the pages, the units, the page setup and
    /// the saved view state; `fonts` receives the fonts the drawing uses.
    void WriteBodyHead(CArchiveEx& ar, CFontTable& fonts);
    BOOL ReadBody(CArchiveEx& ar);
    /// Reads the pages; a failure deletes the pages read and passes the exception on.
    void ReadPages(CArchiveEx& ar, int version);
    void SerializeViewState(CArchiveEx& ar, int version, CSavedViewState& state);
    /// The view whose settings the file keeps and the context of a view that shows a page.
    CDrawingViewLink* FindSavedView(CDrawContext*& pageContext) const;
    /// Gives hyperlinks read with their stored page indexes their target pages.
    void ResolvePageLinks();

    // ---- compound document form (compound_document.cpp)
public:
    /// The document record in the compound form, both directions by the archive's mode.
    virtual void Serialize(CArchive& ar);
    /// The record on an archive already in the framework form (the Contents reader and the
    /// server item's data).
    void SerializeCompound(CArchiveEx& ar);
    /// The application's open library files kept with a compound document: an int32 count and
    /// the paths. Reading replaces the application's list; a stream that ends before the count
    /// holds none, and a damaged list throws the archive's error (the list left empty).
    void SerializeLibraryList(CArchive& ar);
    /// Reads a compound file (or converts another file to one) into the document; throws the
    /// storage's or the archive's error.
    void OpenStorageFile(const char* path);
    /// Reads the "Contents" stream of the root storage; throws on failure.
    void LoadContentsStream();
    /// Writes the document as a compound file with its "Contents" stream; throws on failure,
    /// the previous root storage kept.
    void SaveAsStorageFile(const char* path);
    void SaveContentsStream();
    /// A new container item of the document (cntr_item.cpp); the document owns it.
    CSchmCntrItem* CreateItem();
    std::size_t GetItemCount() const { return m_items.size(); }

private:
    void WriteCompoundBody(CArchiveEx& ar);
    std::vector<std::unique_ptr<CSchmCntrItem, CntrItemDeleter>> m_items;
    void ReadCompoundBody(CArchiveEx& ar);

    std::vector<DocumentTempFile> m_tempFiles;
    std::string m_strLoadPath;
    COLORREF m_gridColor = RGB(0xC0, 0xC0, 0xC0);
    COLORREF m_pageColor = RGB(0xFF, 0xFF, 0xFF);
    CDrawing m_drawing{GetAppSettings().GetNewDrawingSettings()};
    CBitmap m_handleBitmap;
    BOOL m_bHandleBitmapPending = FALSE; // RenumberPages asked for a new sheet
    std::vector<PrintTile> m_printTiles;
    BOOL m_bShowGrid = TRUE;
    BOOL m_bShowPageBreaks = FALSE;
    std::vector<DocumentDataBlock> m_dataBlocks;
    std::unique_ptr<CSavedViewState> m_pSavedViewState;
    BOOL m_bLoaded = FALSE;
    BOOL m_bFromStorage = FALSE;
    BOOL m_bOpenedAsItem = FALSE;
    BOOL m_bKeepItemExtent = FALSE;
    BOOL m_bDrawLock = FALSE;
    PageSetup m_pageSetup;
    BOOL m_bEmbedded = FALSE;
    BOOL m_bInPlaceActive = FALSE;
    mutable CInterfacePtr<IStorage> m_rootStorage;
    mutable BOOL m_bTempStoragePending = FALSE; // no root storage yet: a temporary one when asked
    CServerItemLink* m_pOpeningItem = nullptr;       // not owned
    CServerItemLink* m_pEmbeddedItem = nullptr;      // not owned
    std::vector<CDrawingViewLink*> m_drawingViews;   // not owned
    std::vector<CDrawingViewLink*> m_windows;        // not owned
    std::vector<CTableViewLink*> m_tableViews;       // not owned
    std::vector<CTableViewLink*> m_tableWindows;     // tables to close; not owned

    // ---- document windows (schemat_doc_windows.cpp)
public:
    /// Opens another drawing window on the document showing the figure (a page root) of the
    /// page at the index: the drawing windows are numbered 1, 2, 3 in view order and the new
    /// one takes the next number; its page tabs are rebuilt with the page's tab selected and
    /// every window renews its title. None when the window cannot be made or has no view.
    CSchematView* OpenPageWindow(CGroupFigure* figure, int pageIndex);
    /// The program's document template whose document name is that of the resource's string
    /// (its second field); none when no template has it.
    static CDocTemplate* FindDocTemplate(UINT resourceId);
    /// Opens a group editing window ("Edit Group", template 237) on the group of the page:
    /// its view renders the group's area, zoomed to the group grown by 10 % on each side; a
    /// second window on the same group takes the number 2. `value` becomes the view's
    /// edit-group value and `record` (seven ints, or none) its edit-group record, int 3 kept 0.
    /// None when the template is missing or the frame has no drawing view.
    CSchematView* OpenEditGroupWindow(CGroupFigure* group, int value, const int* record,
                                      CPage* page);
    /// Closes the document's shape table and group windows; the drawing windows stay. The
    /// frames are collected before the first one closes.
    void CloseGridAndEditFrames();
    /// Closes every window of the document.
    void CloseAllFrames();
    /// Numbers the drawing windows 1, 2, 3 in view order (a single one has no number); group
    /// and shape table windows keep the number they were opened with.
    void NumberDrawingWindows();
    // ---- end of document windows

    // ---- document commands (schemat_doc_commands*.cpp, schemat_doc_properties.cpp)
public:
    /// The drawing views in the order they registered.
    const std::vector<CDrawingViewLink*>& GetDrawingViews() const { return m_drawingViews; }
    /// The shape table views in the order they registered.
    const std::vector<CTableViewLink*>& GetTableViews() const { return m_tableViews; }
    /// Save As Template: the in-place text editing committed, the path without its file
    /// name's extension proposed; the document keeps its own path and title.
    void OnFileSaveAsTemplate();
    /// Send: an embedded document mails a copy it writes first; a modified or new document is
    /// saved first after the question; then the document's file is mailed.
    void OnSend();
    /// Hands the file at the path to the mail program as an attachment without waiting for it;
    /// a missing mail system and a failed send are reported when the mail program ends, a
    /// cancelled one is silent. FALSE when the mail program refused it at once.
    BOOL SendMail(const std::string& path);
    /// The Document Properties sheet over the page's width and height (document units): the
    /// sheet filled from the document, and on OK its values applied in order; on Cancel the
    /// printer's orientation the sheet's print page changed is put back.
    void DoDocumentProperties(double pageWidth, double pageHeight);
    /// Opens the windows a workspace record lists for this document, reusing the drawing view
    /// that shows a page for the first page window. FALSE at once for a page window on a page
    /// the document lacks (the windows opened so far stay), and at the end when any other
    /// window could not be opened.
    BOOL RestoreWorkspaceWindows(const WorkspaceDocumentRecord& entry);

private:
    // ---- Figure batches
    /// Leaves the group's refresh for the end of the batch.
    void NoteBatchedGroup(CGroupFigure& group);
    /// The batch's groups that are the figure or lie inside it are brought up to date now,
    /// before the figure leaves its parent, as they would have been without the batch.
    void RefreshBatchedGroupsWithin(CFigure& figure);
    int m_figureBatchDepth = 0;
    std::vector<CGroupFigure*> m_batchedGroups; // in the order they first changed
    std::unordered_set<const CGroupFigure*> m_batchedGroupSet;

    /// The steps of DoDocumentProperties after OK.
    void ApplyDocumentProperties(const CDocumSheet& sheet);
    void ApplyPageSizeTexts(const CDocumSheet& sheet, int decimalUnit, bool& pageChanged);
    void ApplyPrintProperties(const CDocumSheet& sheet);
};
