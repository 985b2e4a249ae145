// The workspace file: the open documents with the windows that show them, the open library
// files and the library bar's placement; and the window placement records it is built from.

#include "document/workspace_records.h"

#include "core/archive_ex.h"
#include "document/drawing_view_link.h"
#include "document/open_documents.h"
#include "document/page.h"
#include "document/schemat_doc.h"
#include "document/table_view_link.h"
#include "figure/figure.h"
#include "figure/figure_types.h"
#include "figures/group_figure.h"
#include "platform/files/file.h"
#include "platform/files/file_exception.h"
#include "platform/framework/message_box.h"

#include <filesystem>
#include <system_error>
#include <utility>

namespace {

constexpr int kWorkspaceBufferSize = 4096;
// Drawing views in frames of other classes are left out of the workspace.
constexpr std::string_view kDrawingFrameClasses[] = {"CChildFrame", "CEditFrame"};
/// The fewest bytes of a document entry: its path's length and its view count.
constexpr ULONGLONG kMinDocumentBytes = 8;
/// The fewest bytes of a view record: four int32, the placement byte and the position.
constexpr ULONGLONG kMinViewBytes = 21;
// Even an empty path takes its four-byte length, which bounds the library count.
constexpr ULONGLONG kMinPathBytes = 4;

/// A count read from the file that the bytes left can hold, each entry taking at least the
/// given bytes.
std::size_t ReadCount(CArchiveEx& ar, ULONGLONG minEntryBytes)
{
    LONG count = 0;
    ar.ReadLong(count);
    // With 40 bytes left and entries of at least 8, a count of 5 passes and 6 is refused, so a
    // damaged count cannot start a huge loop. Dividing the bytes left, not multiplying the count,
    // rules out overflow.
    if (count < 0 || static_cast<ULONGLONG>(count) > ar.GetBytesLeft() / minEntryBytes)
        throw CArchiveException(CArchiveException::badSchema);
    return static_cast<std::size_t>(count);
}

// One function serves both directions, as do the other Serialize helpers here, so the order of
// fields in a record is written down once and reading cannot drift from writing.
void SerializeInt(CArchiveEx& ar, int& value)
{
    if (ar.IsStoring()) {
        ar.WriteLong(static_cast<LONG>(value));
        return;
    }
    LONG read = 0;
    ar.ReadLong(read);
    value = read;
}

void SerializeUint(CArchiveEx& ar, UINT& value)
{
    if (ar.IsStoring()) {
        ar.WriteLong(static_cast<DWORD>(value));
        return;
    }
    DWORD read = 0;
    ar.ReadLong(read);
    value = read;
}

void SerializeRecordDword(CArchiveEx& ar, LONG& value)
{
    if (ar.IsStoring()) {
        ar.WriteLong(value);
        return;
    }
    ar.ReadLong(value);
}

/// A coordinate as its low 16 bits; reading widens the word back with its sign.
void SerializeWordCoordinate(CArchiveEx& ar, LONG& value)
{
    if (ar.IsStoring()) {
        ar.WriteWord(static_cast<WORD>(static_cast<std::uint32_t>(value) & 0xFFFFU));
        return;
    }
    WORD read = 0;
    ar.ReadWord(read);
    // The cast through int16_t restores the sign: -1 is stored as 0xFFFF and comes back as -1.
    // Values outside -32768 to 32767 do not survive; 40000 returns as -25536.
    value = static_cast<std::int16_t>(read);
}

void SerializeRecordByte(CArchiveEx& ar, BYTE& value)
{
    if (ar.IsStoring())
        ar.WriteByte(value);
    else
        ar.ReadByte(value);
}

/// The normal rectangle: left, right, top, bottom.
void SerializeNormalRect(CArchiveEx& ar, RECT& rect)
{
    // This order differs from the members of RECT, where top comes before right, so the rectangle
    // cannot be written as one block of memory.
    SerializeRecordDword(ar, rect.left);
    SerializeRecordDword(ar, rect.right);
    SerializeRecordDword(ar, rect.top);
    SerializeRecordDword(ar, rect.bottom);
}

// Variant 0 selects the long form and any other value the short one. The forms differ in size, so
// the variant must be known before the first placement is read.
void SerializePlacement(CArchiveEx& ar, WINDOWPLACEMENT& placement, BYTE variant)
{
    if (variant == 0)
        SerializeWindowPlacement(ar, placement);
    else
        SerializeWindowPlacement16(ar, placement);
}

void SerializeView(CArchiveEx& ar, WorkspaceWindowRecord& view, BYTE variant)
{
    SerializeInt(ar, view.kind);
    SerializeInt(ar, view.pageIndex);
    SerializeInt(ar, view.figureId);
    SerializeInt(ar, view.tool);
    // Writing stores exactly 0 or 1, while reading takes any byte other than 0 as yes.
    BYTE hasPlacement = view.hasPlacement ? 1 : 0;
    SerializeRecordByte(ar, hasPlacement);
    view.hasPlacement = hasPlacement != 0 ? TRUE : FALSE;
    // Without a placement the position follows the flag directly, and the record has its smallest
    // size of 21 bytes.
    if (hasPlacement != 0)
        SerializePlacement(ar, view.placement, variant);
    SerializeInt(ar, view.zOrder);
}

void SerializeDocument(CArchiveEx& ar, WorkspaceDocumentRecord& document, BYTE variant)
{
    if (ar.IsStoring()) {
        ar.WriteString(document.path);
        ar.WriteLong(static_cast<LONG>(document.views.size()));
        for (WorkspaceWindowRecord& view : document.views)
            SerializeView(ar, view, variant);
        return;
    }
    ar.ReadString(document.path);
    // The views are still to come, so the bytes left must hold at least 21 for each one counted.
    const std::size_t count = ReadCount(ar, kMinViewBytes);
    for (std::size_t i = 0; i < count; ++i) {
        // A fresh record for each turn keeps the placement of one view from showing up in the next
        // when that one has none.
        WorkspaceWindowRecord view;
        SerializeView(ar, view, variant);
        document.views.push_back(view);
    }
}

/// The library bar record; in the short variant only its placement.
void SerializeLibraryBar(CArchiveEx& ar, LibraryBarState& bar, BYTE variant)
{
    SerializePlacement(ar, bar.placement, variant);
    // On reading, the fields below keep the values the caller's record started with.
    if (variant != 0)
        return;
    for (DWORD& size : bar.sizes) {
        if (ar.IsStoring())
            ar.WriteLong(size);
        else
            ar.ReadLong(size);
    }
    SerializeRecordByte(ar, bar.floating);
    SerializeRecordDword(ar, bar.lastFloatingPosition.x);
    SerializeRecordDword(ar, bar.lastFloatingPosition.y);
    SerializeNormalRect(ar, bar.lastDockRect);
    SerializeInt(ar, bar.dockBarId);
    SerializeRecordByte(ar, bar.last);
}

// The order of the writes is the file format and must match ReadWorkspace step by step. Version
// and variant come first because they decide how later parts are read. The content is not const
// because the helpers it is passed to also read.
void WriteWorkspace(CArchiveEx& ar, WorkspaceContent& content)
{
    ar.WriteLong(static_cast<LONG>(content.version));
    ar.WriteByte(content.variant);
    ar.WriteString(content.folder);
    ar.WriteLong(static_cast<LONG>(content.documents.size()));
    for (WorkspaceDocumentRecord& document : content.documents)
        SerializeDocument(ar, document, content.variant);
    ar.WriteLong(static_cast<LONG>(content.libraries.size()));
    for (const std::string& path : content.libraries)
        ar.WriteString(path);
    // Without libraries the file ends here, with no flag byte for the bar; ReadWorkspace stops at
    // the same point. A bar state held in the content is then not saved.
    if (content.libraries.empty())
        return;
    ar.WriteByte(content.libraryBar ? 1 : 0);
    if (content.libraryBar)
        SerializeLibraryBar(ar, *content.libraryBar, content.variant);
}

void ReadWorkspace(CArchiveEx& ar, WorkspaceContent& content)
{
    LONG version = 0;
    ar.ReadLong(version);
    content.version = version;
    ar.ReadByte(content.variant);
    ar.ReadString(content.folder);
    const std::size_t documents = ReadCount(ar, kMinDocumentBytes);
    for (std::size_t i = 0; i < documents; ++i) {
        // Each entry is read completely before it joins the list. An exception part way leaves the
        // content half filled, so the caller has to discard it.
        WorkspaceDocumentRecord document;
        SerializeDocument(ar, document, content.variant);
        content.documents.push_back(std::move(document));
    }
    const std::size_t libraries = ReadCount(ar, kMinPathBytes);
    for (std::size_t i = 0; i < libraries; ++i) {
        std::string path;
        ar.ReadString(path);
        content.libraries.push_back(std::move(path));
    }
    // The bar's flag byte is expected only when the version is above 0 and at least one library
    // was listed.
    if (libraries == 0 || content.version <= 0)
        return;
    BYTE hasBar = 0;
    ar.ReadByte(hasBar);
    // Only the value 1 announces a bar record, unlike the placement flag of a view, where any
    // non-zero byte counts. Otherwise libraryBar stays empty, which ReadWorkspaceFile takes as a
    // reason to keep the present bar.
    if (hasBar != 1)
        return;
    LibraryBarState bar;
    SerializeLibraryBar(ar, bar, content.variant);
    content.libraryBar = bar;
}

/// The view record of a drawing window: its page, the group it shows, its tool, its frame's
/// placement when that can be read and the frame's position.
WorkspaceWindowRecord DescribeView(const CSchematDoc& document, const CDrawingViewLink& view)
{
    WorkspaceWindowRecord entry;
    entry.kind = WorkspaceWindowRecord::kDrawingWindow;
    CGroupFigure* shown = view.GetShownFigure();
    entry.pageIndex = document.GetPageIndexOfFigure(shown);
    // A view that shows no figure is stored with id 0.
    entry.figureId = shown ? shown->GetId() : 0;
    entry.tool = view.GetTool();
    // The result becomes the flag byte, so when the placement cannot be had, SerializeView leaves
    // it out of the file.
    entry.hasPlacement = view.GetFramePlacement(entry.placement);
    entry.zOrder = view.GetFrameZOrder();
    return entry;
}

/// The view record of a shape table window: the page and id of the figure it shows, no tool,
/// its frame's placement and the frame's position. None once the figure has left the model.
std::optional<WorkspaceWindowRecord> DescribeTableView(const CSchematDoc& document,
                                                       const CTableViewLink& view)
{
    CFigure* figure = view.GetTableFigure();
    if (!figure)
        return std::nullopt;
    WorkspaceWindowRecord entry;
    entry.kind = WorkspaceWindowRecord::kShapeTableWindow;
    entry.pageIndex = document.GetPageIndexOfFigure(figure);
    // A figure can still exist without belonging to a page, so the pointer test above is not
    // enough.
    if (entry.pageIndex < 0)
        return std::nullopt;
    entry.figureId = figure->GetId();
    entry.tool = 0;
    entry.hasPlacement = view.GetFramePlacement(entry.placement);
    entry.zOrder = view.GetFrameZOrder();
    return entry;
}

bool IsDrawingFrame(std::string_view className)
{
    for (std::string_view drawing : kDrawingFrameClasses) {
        if (className == drawing)
            return true;
    }
    return false;
}

} // namespace

// The one state shared by reading and collecting: ReadWorkspaceFile adds to it and
// CollectWorkspace takes the library bar from it. It is created on the first call and lasts until
// the program ends.
WorkspaceState& GetWorkspaceState()
{
    static WorkspaceState state;
    return state;
}

// Takes 44 bytes: three values of 4 bytes, two points of 8 and the rectangle of 16.
void SerializeWindowPlacement(CArchiveEx& ar, WINDOWPLACEMENT& placement)
{
    SerializeUint(ar, placement.length);
    SerializeUint(ar, placement.flags);
    SerializeUint(ar, placement.showCmd);
    SerializeRecordDword(ar, placement.ptMinPosition.x);
    SerializeRecordDword(ar, placement.ptMinPosition.y);
    SerializeRecordDword(ar, placement.ptMaxPosition.x);
    SerializeRecordDword(ar, placement.ptMaxPosition.y);
    SerializeNormalRect(ar, placement.rcNormalPosition);
}

// Takes 36 bytes, as the two points shrink to 4 bytes each; the rectangle keeps its full 32-bit
// values.
void SerializeWindowPlacement16(CArchiveEx& ar, WINDOWPLACEMENT& placement)
{
    SerializeUint(ar, placement.length);
    SerializeUint(ar, placement.flags);
    SerializeUint(ar, placement.showCmd);
    SerializeWordCoordinate(ar, placement.ptMinPosition.x);
    SerializeWordCoordinate(ar, placement.ptMinPosition.y);
    SerializeWordCoordinate(ar, placement.ptMaxPosition.x);
    SerializeWordCoordinate(ar, placement.ptMaxPosition.y);
    SerializeNormalRect(ar, placement.rcNormalPosition);
    if (ar.IsStoring())
        return;
    // After reading, only the normal rectangle is kept. The other fields had to be read to move
    // past them, but are replaced by a plain shown window with no set minimized or maximized
    // position. The length must be the size of the structure, or SetWindowPlacement refuses it.
    placement.length = sizeof(WINDOWPLACEMENT);
    placement.flags = 0;
    placement.showCmd = SW_SHOWNORMAL;
    placement.ptMinPosition = POINT{-1, -1};
    placement.ptMaxPosition = POINT{-1, -1};
}

void SerializeWorkspace(CArchiveEx& ar, WorkspaceContent& content)
{
    if (ar.IsStoring())
        WriteWorkspace(ar, content);
    else
        ReadWorkspace(ar, content);
}

std::string FolderOfPath(std::string_view path)
{
    // The separator is cut off as well: "C:\work\a" gives "C:\work" and "C:\a" gives "C:". A bare
    // file name gives an empty string.
    const std::size_t end = path.find_last_of("\\/:");
    return end == std::string_view::npos ? std::string() : std::string(path.substr(0, end));
}

WorkspaceContent CollectWorkspace(std::string_view workspacePath)
{
    const std::vector<CSchematDoc*>& open = GetOpenDocuments().GetDocuments();
    // A vector of plain pointers does not convert to one of const pointers, so the list is copied
    // element by element; the documents themselves are not copied.
    return CollectWorkspace(workspacePath,
                            std::vector<const CSchematDoc*>(open.begin(), open.end()));
}

WorkspaceContent CollectWorkspace(std::string_view workspacePath,
                                  const std::vector<const CSchematDoc*>& documents)
{
    // Version and variant are not set here and keep the defaults of WorkspaceContent.
    WorkspaceContent content;
    content.folder = FolderOfPath(workspacePath);
    for (const CSchematDoc* document : documents) {
        WorkspaceDocumentRecord entry;
        entry.path = document->GetPathName();
        for (const CDrawingViewLink* view : document->GetDrawingViews()) {
            if (IsDrawingFrame(view->GetFrameClassName()))
                entry.views.push_back(DescribeView(*document, *view));
        }
        // The tables come after the drawing windows: they are reopened by the first one.
        for (const CTableViewLink* table : document->GetTableViews()) {
            if (std::optional<WorkspaceWindowRecord> record = DescribeTableView(*document, *table))
                entry.views.push_back(*record);
        }
        // A document is listed even when none of its windows qualified; its view count is then 0.
        content.documents.push_back(std::move(entry));
    }
    content.libraries = GetOpenDocuments().m_LibraryFiles;
    content.libraryBar = GetWorkspaceState().libraryBar;
    return content;
}

// Turns a stored page index and figure id back into a figure of the loaded document. The result is
// null when the page, its root or the id is not found, so callers must expect that.
CFigure* FindRecordFigure(CSchematDoc& document, const WorkspaceWindowRecord& record)
{
    CPage* page = document.GetDrawing().GetPage(record.pageIndex);
    CGroupFigure* root = page ? page->GetRoot() : nullptr;
    CFigure* figure = root ? root->FindById(record.figureId) : nullptr;
    if (!figure)
        return nullptr;
    // Finding the id is not enough, as the figure must also suit the window: a drawing window
    // needs a group, and a shape table takes anything but a guide. A record of any other kind
    // finds nothing.
    if (record.kind == WorkspaceWindowRecord::kDrawingWindow)
        return figure->GetType() == FigureType::Group ? figure : nullptr;
    if (record.kind == WorkspaceWindowRecord::kShapeTableWindow)
        return figure->GetType() == FigureType::Guide ? nullptr : figure;
    return nullptr;
}

BOOL WriteWorkspaceContent(std::string_view path, WorkspaceContent& content)
{
    const std::string target(path);
    // The content goes to a neighbour of the target first, so the old workspace file stays whole
    // until the new one is complete. Being in the same folder, the two can be exchanged by a
    // rename.
    const std::string tempPath = target + ".~ws.tmp";
    CFile file;
    CFileException error;
    if (!file.Open(tempPath.c_str(), CFile::modeCreate | CFile::modeReadWrite, &error)) {
        AfxMessageBox(AFX_IDP_FAILED_TO_SAVE_DOC, target, MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
    CArchiveEx ar(&file, CArchiveEx::store, kWorkspaceBufferSize);
    std::error_code renameError;
    try {
        SerializeWorkspace(ar, content);
        // The archive closes first because its buffer still has to go out through the file. Both
        // must be closed before the rename, since Windows normally refuses to rename a file that
        // is open for writing.
        ar.Close();
        file.Close();
        // This overload reports failure through the error code and does not throw, so a failed
        // rename runs on to the cleanup below the handler.
        std::filesystem::rename(tempPath, target, renameError);
        if (!renameError)
            return TRUE;
    } catch (const CException&) {
        ar.Abort();
        file.Abort();
    }
    // Reached after an exception and after a failed rename alike. The error code is passed again
    // only to keep remove from throwing; its result is not looked at, as the save has failed
    // already.
    std::filesystem::remove(tempPath, renameError);
    AfxMessageBox(AFX_IDP_FAILED_TO_SAVE_DOC, target, MB_OK | MB_ICONEXCLAMATION);
    return FALSE;
}

BOOL ReadWorkspaceFile(std::string_view path)
{
    CFile file;
    if (!file.Open(std::string(path).c_str(), CFile::modeRead | CFile::shareDenyWrite))
        return FALSE;
    // Everything is read into a local content first, so a file that breaks off half way leaves the
    // shared state and the open documents' lists unchanged.
    WorkspaceContent content;
    CArchiveEx ar(&file, CArchiveEx::load, kWorkspaceBufferSize);
    try {
        SerializeWorkspace(ar, content);
        ar.Close();
    } catch (const CException&) {
        ar.Abort();
        // No message is shown here, unlike when writing; the caller learns of the failure only
        // from the result.
        return FALSE;
    }
    WorkspaceState& state = GetWorkspaceState();
    COpenDocuments& lists = GetOpenDocuments();
    // The variant and folder replace the present ones, while documents and libraries are added
    // behind those already listed. Reading a second workspace therefore extends both lists.
    lists.m_bMacPaths = content.variant;
    lists.m_strBaseFolder = std::move(content.folder);
    for (WorkspaceDocumentRecord& document : content.documents)
        state.documents.push_back(std::move(document));
    std::vector<std::string>& libraries = lists.m_LibraryFiles;
    libraries.insert(libraries.end(), content.libraries.begin(), content.libraries.end());
    // A workspace without a bar record leaves the bar state from before in place.
    if (content.libraryBar)
        state.libraryBar = content.libraryBar;
    return TRUE;
}
