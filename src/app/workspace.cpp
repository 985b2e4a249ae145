// Workspaces: Save Workspace with its questions about unsaved documents, opening a workspace
// (documents found again where they moved, their windows, the library files and the library
// bar), the search for a stored library file and the stacking order of restored windows.

#include "app/workspace.h"

#include "app/main_frm.h"
#include "app/schemat_app.h"
#include "core/file_utilities.h"
#include "document/open_documents.h"
#include "document/schemat_doc.h"
#include "document/workspace_records.h"
#include "library/library.h"
#include "library/library_bar.h"
#include "platform/dialogs/file_dialog.h"
#include "platform/files/file.h"
#include "platform/files/file_access.h"
#include "platform/framework/dock_state.h"
#include "platform/framework/framework_ids.h"
#include "platform/framework/mdi.h"
#include "platform/framework/message_box.h"
#include "platform/framework/string_table.h"
#include "platform/framework/wait_cursor.h"
#include "resources/command_ids.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

namespace {

// These numbers must match the string table that LoadString reads.
constexpr UINT IDS_SAVE_CHANGES_TO = 33120;
constexpr UINT IDS_DOCUMENT_FILTER = 33125;
constexpr UINT IDS_WORKSPACE_FILTER = 33127;
constexpr UINT IDS_ALL_FILES = 33128;
constexpr UINT IDS_LIBRARY_FILTER = 33136;
constexpr UINT IDS_THE_FILE = 33137;
constexpr UINT IDS_IS_MODIFIED = 33138;
constexpr UINT IDS_OPEN_WORKSPACE = 33139;
constexpr UINT IDS_CANNOT_OPEN = 33140;
constexpr UINT IDS_OPEN_TEMPLATE = 33144;
constexpr UINT IDS_SAVE_AS_WORKSPACE = 33145;
constexpr UINT IDS_IS_READ_ONLY = 33178;
constexpr UINT IDS_FIND_IT_YOURSELF = 33239;

/// Keeps the process's current folder and puts it back when it goes.
class CKeptFolder {
public:
    CKeptFolder() : m_Kept(GetCurrentFolder()) {}
    ~CKeptFolder()
    {
        // An empty m_Kept means no folder was obtained, so the current one is left alone.
        if (!m_Kept.empty())
            SetCurrentFolder(m_Kept);
    }
    CKeptFolder(const CKeptFolder&) = delete;
    CKeptFolder& operator=(const CKeptFolder&) = delete;

private:
    std::string m_Kept;
};

/// Clears the workspace-loading flag however the reading ends.
class CWorkspaceLoading {
public:
    // The flag is set and cleared outright, not counted, so an inner guard would clear it while an
    // outer one still lives.
    CWorkspaceLoading() { GetOpenDocuments().m_nWorkspaceLoading = 1; }
    ~CWorkspaceLoading() { GetOpenDocuments().m_nWorkspaceLoading = 0; }
    CWorkspaceLoading(const CWorkspaceLoading&) = delete;
    CWorkspaceLoading& operator=(const CWorkspaceLoading&) = delete;
};

/// What a workspace read leaves in the application's lists: nothing.
void ClearWorkspaceLists()
{
    // The frame order and the base folder are not touched here; OpenWorkspace clears those two
    // itself.
    GetWorkspaceState().documents.clear();
    GetWorkspaceState().libraryBar.reset();
    GetOpenDocuments().m_LibraryFiles.clear();
}

/// "Cannot open the file <name>\nDo you want to find it yourself?"
int AskToFindFile(const std::string& name, UINT captionId)
{
    // Callers test for IDYES alone, so every other answer counts as a refusal to search.
    return MessageBox(LoadString(IDS_CANNOT_OPEN) + " " + name + "\n" +
                          LoadString(IDS_FIND_IT_YOURSELF),
                      LoadString(captionId), MB_YESNO | MB_ICONEXCLAMATION);
}

/// "The File <path> is read only." when the file exists and may not be written.
bool RefuseReadOnly(const std::string& path, UINT captionId)
{
    CFileStatus status;
    // A path whose status cannot be read counts as writable, which lets the name of a new file
    // through.
    if (!CFile::GetStatus(path.c_str(), status) || (status.m_attribute & CFile::readOnly) == 0)
        return false;
    MessageBox(LoadString(IDS_THE_FILE) + " " + path + " " + LoadString(IDS_IS_READ_ONLY),
               LoadString(captionId), MB_OK | MB_ICONEXCLAMATION);
    return true;
}

/// A drawing of the workspace, opened only when the path names a drawing (a workspace that
/// lists workspaces or templates would open them, or itself, again and again).
CSchematDoc* OpenWorkspaceDocument(CSchematApp& app, const std::string& path)
{
    if (path.empty() || CSchematApp::ClassifyExtension(CSchematApp::GetFileExtension(path),
                                                       false) != CSchematApp::FileClass::Drawing)
        return nullptr;
    // Null, or a document of another class, comes out as null, which OpenWorkspace takes as a
    // failed try before going on to the next candidate.
    return dynamic_cast<CSchematDoc*>(app.OpenDocumentFile(path.c_str()));
}

/// The library bar's state as the workspace file keeps it.
std::optional<LibraryBarState> DescribeLibraryBar(const CLibraryBar& bar)
{
    CBarDockState dock;
    if (!GetBarDockState(&bar, dock))
        return std::nullopt;
    LibraryBarState entry;
    entry.placement.rcNormalPosition = dock.windowRect;
    entry.placement.showCmd = bar.IsWindowVisible() ? SW_SHOWNORMAL : SW_HIDE;
    std::size_t i = 0;
    // The sizes are stored as width and height pairs: horizontal in slots 0 and 1, vertical in 2
    // and 3, floating in 4 and 5. ApplyLibraryBarState reads the same slots, so the order here
    // must not change alone.
    for (const CLibraryBar::SizeKind kind :
         {CLibraryBar::kHorizontalSize, CLibraryBar::kVerticalSize, CLibraryBar::kFloatingSize}) {
        const CSize size = bar.GetBarSize(kind);
        entry.sizes[i++] = static_cast<DWORD>(size.cx);
        entry.sizes[i++] = static_cast<DWORD>(size.cy);
    }
    entry.floating = dock.floating ? 1 : 0;
    entry.lastFloatingPosition = dock.floatingPosition;
    entry.lastDockRect = dock.dockRect;
    entry.dockBarId = static_cast<int>(dock.dockBarId);
    // The field named last carries the show-as-text setting; ApplyLibraryBarState hands it back to
    // SetShowAsText.
    entry.last = bar.IsShowAsText();
    return entry;
}

/// Fills the open library files from the library bar, in its order: a library with unsaved
/// changes is saved first; one whose save fails was named in a message and is listed all the
/// same (its file on disk is unchanged).
void CollectBarLibraries(CLibraryBar* bar)
{
    std::vector<std::string>& libraries = GetOpenDocuments().m_LibraryFiles;
    // Cleared before the test for a bar, so that without one the list is empty and holds no paths
    // from earlier use.
    libraries.clear();
    if (!bar)
        return;
    for (int i = 0; i < bar->GetLibraryCount(); ++i) {
        if (bar->GetLibrary(i)->IsModified())
            bar->SaveLibrary(i);
        libraries.push_back(bar->GetLibraryPath(i));
    }
}

} // namespace

// ---- Paths.

BOOL RebasePath(std::string& out, const std::string& stored, const std::string& oldBase,
                const std::string& newBase)
{
    return RelocatePath(out, stored.c_str(), oldBase.c_str(), newBase.c_str());
}

std::string JoinFolderAndName(const std::string& folder, const std::string& name)
{
    // An empty folder gives the bare name, which is then relative to the current folder; callers
    // that do not want this test the folder first.
    if (folder.empty())
        return name;
    // "C:\jobs" joins with a backslash, while "/jobs", "jobs" and the mixed "C:\jobs/new" all join
    // with a slash.
    const bool backslashes =
        folder.find('\\') != std::string::npos && folder.find('/') == std::string::npos;
    const char separator = backslashes ? '\\' : '/';
    if (folder.back() == separator)
        return folder + name;
    return folder + separator + name;
}

std::vector<std::string> WorkspaceDocumentCandidates(const std::string& stored,
                                                     const std::string& workspaceFolder,
                                                     const std::string& baseFolder)
{
    // Duplicates are not removed. A drawing still stored as "/w/a.sgd" beside its workspace in
    // "/w" gives that path twice, and the second try happens only if the first one failed.
    std::vector<std::string> candidates;
    if (!stored.empty())
        candidates.push_back(stored);
    const std::string name = GetFileNameOfPath(stored);
    if (!name.empty() && !workspaceFolder.empty())
        candidates.push_back(JoinFolderAndName(workspaceFolder, name));
    std::string moved;
    // Without a recorded base folder, or when RebasePath finds nothing to move, this candidate is
    // simply missing and the list ends with the earlier ones.
    if (!baseFolder.empty() && RebasePath(moved, stored, baseFolder, workspaceFolder))
        candidates.push_back(moved);
    return candidates;
}

std::vector<std::string> LibraryFileCandidates(const std::string& stored,
                                               const LibrarySearchPlaces& places)
{
    std::vector<std::string> candidates;
    const std::string name = GetFileNameOfPath(stored);
    const auto inFolder = [&](const std::string& folder) {
        if (!folder.empty() && !name.empty())
            candidates.push_back(JoinFolderAndName(folder, name));
    };
    // Unlike the order for documents, the read file's folder comes before the stored path, so a
    // library copied along with its workspace wins over the original at the old place.
    inFolder(places.readFolder);
    if (!stored.empty())
        candidates.push_back(stored);
    // This test is needed because JoinFolderAndName would turn an empty program folder into the
    // relative path "Libraries", and the search would then look under the current folder.
    if (!places.programFolder.empty())
        inFolder(JoinFolderAndName(places.programFolder, "Libraries"));
    inFolder(places.libraryFolder);
    std::string moved;
    if (!places.baseFolder.empty() &&
        RebasePath(moved, stored, places.baseFolder, places.readFolder))
        candidates.push_back(moved);
    return candidates;
}

BOOL CanOpenForReading(const std::string& path)
{
    // Passing an error_code makes a failed query return false instead of throwing, and the
    // regular-file test keeps folders away from Open.
    std::error_code error;
    if (path.empty() || !std::filesystem::is_regular_file(path, error))
        return FALSE;
    CFile file;
    if (!file.Open(path.c_str(), CFile::modeRead | CFile::shareDenyWrite))
        return FALSE;
    // The file is opened only as a probe and closed again, so TRUE does not promise that a later
    // open succeeds.
    file.Close();
    return TRUE;
}

std::string WithFileExtension(const std::string& name, const std::string& extension)
{
    // Exactly three characters are compared, so the function suits three-letter extensions; the
    // dot before them is not looked at. A name shorter than three is compared whole.
    std::string last = name.size() >= 3 ? name.substr(name.size() - 3) : name;
    for (char& c : last)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    std::string wanted = extension;
    for (char& c : wanted)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (last == wanted)
        return name;
    std::string lower = extension;
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return name + "." + lower;
}

// With the values 2, 0 and 1, frame 2 stays put, frame 1 is raised and then frame 0, which gives
// 0, 1, 2 from top to bottom.
void RestoreFrameZOrder(std::vector<std::pair<CFrameWnd*, int>>& frames)
{
    const auto greatest = [&frames] {
        return std::max_element(frames.begin(), frames.end(),
                                [](const auto& a, const auto& b) { return a.second < b.second; });
    };
    if (!frames.empty())
        frames.erase(greatest());
    while (!frames.empty()) {
        // The frame pointer is copied out before the erase, which invalidates the iterator.
        // Erasing before the checks also means each pass shortens the list, so skipped frames
        // cannot keep the loop going.
        const auto top = greatest();
        CFrameWnd* frame = top->first;
        frames.erase(top);
        // A null entry or a frame without a window takes no part in the order.
        if (!frame || !frame->IsWindow())
            continue;
        // An MDI child is raised by activating it through its MDI frame; other frames, and a child
        // with no MDI frame, are raised directly.
        if (auto* child = dynamic_cast<CMDIChildWnd*>(frame); child && child->GetMDIFrame())
            child->GetMDIFrame()->MDIActivate(child);
        else
            frame->BringWindowToTop();
    }
}

// ---- The application's workspace commands.

void CSchematApp::AddWorkspaceCommands()
{
    AddCommand(ID_FILE_SAVE_WORKSPACE, [this] { OnSaveWorkspace(); });
}

BOOL CSchematApp::OpenLibraryFile(const std::string& path)
{
    CLibraryBar* bar = GetLibraryBar();
    if (!bar)
        return FALSE;
    const BOOL opened = bar->OpenLibraryFile(path);
    // The test is on the number of libraries, not on the result, so the bar is also shown after a
    // failed opening if it already holds some.
    if (bar->GetLibraryCount() > 0) {
        if (CMainFrame* main = GetActiveMainFrame())
            main->ShowControlBar(bar, TRUE, TRUE);
    }
    // Remembered only on success. FindLibraryFile uses this folder both as a search place and as
    // the starting folder of its dialog.
    if (opened)
        m_strLibraryFolder = GetFolderOfPath(path.c_str());
    return opened;
}

void CSchematApp::OnSaveWorkspace()
{
    // The null path makes SaveWorkspace ask for a file name.
    SaveWorkspace(nullptr);
}

// Tries each candidate in order and takes the first readable one, then lets the user pick a file
// once. The result in found counts only when TRUE is returned, since failed tries overwrite it
// too.
BOOL CSchematApp::FindLibraryFile(std::string& found, const std::string& stored,
                                  const std::string& folder, BOOL openingTemplate)
{
    const LibrarySearchPlaces places{folder, GetProgramFolder(), m_strLibraryFolder,
                                     GetOpenDocuments().m_strBaseFolder};
    for (const std::string& candidate : LibraryFileCandidates(stored, places)) {
        found = candidate;
        if (CanOpenForReading(candidate))
            return TRUE;
    }
    const std::string name = GetFileNameOfPath(stored);
    // A stored path that ends in no file name is shown whole, so the question still says what was
    // being looked for.
    if (AskToFindFile(name.empty() ? stored : name,
                      openingTemplate ? IDS_OPEN_TEMPLATE : IDS_OPEN_WORKSPACE) != IDYES)
        return FALSE;
    // Declared before the dialog, so it is destroyed after it and puts the current folder back on
    // every return below.
    const CKeptFolder kept;
    SetCurrentFolder(GetProgramFolder());
    CFileDialog dialog(TRUE, "sgl", name, LoadString(IDS_LIBRARY_FILTER) + "|*.sgl||");
    dialog.SetFlags(OFN_HIDEREADONLY | OFN_FILEMUSTEXIST);
    dialog.SetInitialFolder(m_strLibraryFolder);
    if (dialog.DoModal() != IDOK)
        return FALSE;
    found = dialog.GetPathName();
    // The user's choice gets the same test as the candidates; if it cannot be read, the search
    // ends without another question.
    return CanOpenForReading(found);
}

// Settles the unsaved documents first, then the target name, then the libraries, and writes last.
// FALSE means a cancel, nothing to list or a failed write; documents and libraries saved on the
// way stay saved.
BOOL CSchematApp::SaveWorkspace(const char* path)
{
    // The documents the workspace lists; the application's own list is left as it is.
    std::vector<const CSchematDoc*> listed;
    // The loop walks a copy, so changes to the application's list while questions and saves run
    // cannot disturb it.
    for (CSchematDoc* document : std::vector<CSchematDoc*>(GetOpenDocuments().GetDocuments())) {
        bool include = true;
        // A document leaves this loop when it is unmodified and has a path, or when the user
        // answers No.
        while (document->IsModified() || document->GetPathName().empty()) {
            const int answer =
                MessageBox(LoadString(IDS_SAVE_CHANGES_TO) + document->GetTitle() + "?",
                           LoadString(IDS_SAVE_AS_WORKSPACE), MB_YESNOCANCEL | MB_ICONEXCLAMATION);
            if (answer == IDCANCEL)
                return FALSE;
            if (answer == IDYES) {
                // An untitled document asks for its name; a cancelled or failed save asks again.
                if (document->GetPathName().empty())
                    document->OnFileSaveAs();
                else
                    document->DoFileSave();
                continue;
            }
            // After No, a document with a file is still listed, by its path and without its
            // unsaved changes; one that was never saved has no path to list and is left out.
            include = !document->GetPathName().empty();
            break;
        }
        if (include)
            listed.push_back(document);
    }
    // With nothing to list, no file name is asked for.
    if (listed.empty())
        return FALSE;

    // A path from the caller is used as it stands: the extension and the read-only check apply
    // only to names from the dialog.
    std::string target = path ? std::string(path) : std::string();
    if (target.empty()) {
        for (;;) {
            CFileDialog dialog(FALSE, "sgw", "",
                               LoadString(IDS_WORKSPACE_FILTER) + "|*.sgw|" +
                                   LoadString(IDS_ALL_FILES) + "|*.*||");
            dialog.SetFlags(OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT);
            dialog.SetInitialFolder(m_strDrawFolder);
            if (dialog.DoModal() != IDOK)
                return FALSE;
            target = WithFileExtension(dialog.GetPathName(), "sgw");
            // A read-only target has already been named in a message here, and the loop then shows
            // a fresh dialog.
            if (!RefuseReadOnly(target, IDS_SAVE_AS_WORKSPACE))
                break;
        }
    }

    CLibraryBar* bar = GetLibraryBar();
    // The library list is filled before CollectWorkspace runs and emptied after the write, so it
    // holds paths only while saving.
    CollectBarLibraries(bar);
    WorkspaceContent content = CollectWorkspace(target, listed);
    // The bar's state is recorded only when there are libraries to go with it; otherwise the entry
    // stays empty.
    content.libraryBar.reset();
    if (bar && !content.libraries.empty())
        content.libraryBar = DescribeLibraryBar(*bar);
    // FindLibraryFile takes this folder as the old base when it tries moved library paths.
    GetOpenDocuments().m_strBaseFolder = content.folder;
    BOOL written = FALSE;
    {
        const CWaitCursor wait;
        written = WriteWorkspaceContent(target, content);
    }
    GetOpenDocuments().m_LibraryFiles.clear();
    return written;
}

// Reads the file into the shared lists, then opens the documents, the libraries, the bar's
// placement and the frame order, in that sequence. TRUE means the file was read, even if some
// documents or libraries were not found.
BOOL CSchematApp::OpenWorkspace(const char* path)
{
    if (!path || !*path)
        return FALSE;
    // The copy stays valid should the caller's buffer change while documents are being opened.
    const std::string workspacePath(path);
    COpenDocuments& lists = GetOpenDocuments();
    ClearWorkspaceLists();
    // A base folder left from an earlier workspace would otherwise produce wrong moved paths for
    // this one.
    lists.m_strBaseFolder.clear();
    // A workspace of no bytes holds nothing: nothing happens and nothing is said.
    CFileStatus status;
    // A file whose status cannot be read is not stopped here but goes on to the read, where a
    // failure is reported.
    if (CFile::GetStatus(workspacePath.c_str(), status) && status.m_size == 0 &&
        (status.m_attribute & CFile::directory) == 0)
        return FALSE;
    BOOL read = FALSE;
    {
        const CWaitCursor wait;
        read = ReadWorkspaceFile(workspacePath);
    }
    if (!read) {
        // Cleared a second time because a failed read may have left entries behind.
        ClearWorkspaceLists();
        MessageBox(LoadString(IDS_CANNOT_OPEN) + " " + workspacePath + ".",
                   LoadString(IDS_OPEN_WORKSPACE), MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }

    WorkspaceState& state = GetWorkspaceState();
    // Emptied so that only frames noted while this workspace opens are reordered at the end.
    state.frameZOrder.clear();
    const std::string workspaceFolder = GetFolderOfPath(workspacePath.c_str());
    {
        // The flag covers the opening of documents and libraries and is down again before the bar
        // is placed and the frames are ordered.
        const CWorkspaceLoading loading;
        // A base folder that cannot be converted is dropped, which switches off the moved-path
        // candidate for documents and libraries alike.
        if (lists.m_bMacPaths != 0 && !ConvertColonPath(lists.m_strBaseFolder))
            lists.m_strBaseFolder.clear();
        // The records are moved into a local list so that opening a document cannot change what is
        // being looped over. The clear is needed because a moved-from vector has no guaranteed
        // contents.
        std::vector<WorkspaceDocumentRecord> records = std::move(state.documents);
        state.documents.clear();
        for (WorkspaceDocumentRecord& record : records) {
            if (!record.views.empty()) {
                // The first view's placement is handed over before the document is opened, so it
                // is in place for a window created during the opening.
                lists.m_nPendingPlacementFlags = record.views.front().placement.flags;
                lists.m_PendingNormalRect = record.views.front().placement.rcNormalPosition;
            }
            if (lists.m_bMacPaths != 0)
                ConvertColonPath(record.path);
            std::string name = GetFileNameOfPath(record.path);
            CSchematDoc* document = nullptr;
            for (const std::string& candidate :
                 WorkspaceDocumentCandidates(record.path, workspaceFolder, lists.m_strBaseFolder)) {
                // The first candidate that opens ends the search; a file that is present but fails
                // to open leads on to the next one.
                if ((document = OpenWorkspaceDocument(*this, candidate)) != nullptr)
                    break;
            }
            // The user gets one try for each record. Declining, cancelling or picking a file that
            // does not open leaves document null, and the loop goes on to the next record.
            if (!document && AskToFindFile(name, IDS_OPEN_WORKSPACE) == IDYES) {
                const CKeptFolder kept;
                SetCurrentFolder(GetProgramFolder());
                CFileDialog dialog(TRUE, "sgd", name, LoadString(IDS_DOCUMENT_FILTER) + "|*.sgd||");
                dialog.SetFlags(OFN_HIDEREADONLY | OFN_FILEMUSTEXIST);
                dialog.SetInitialFolder(m_strDrawFolder);
                if (dialog.DoModal() == IDOK) {
                    document = OpenWorkspaceDocument(*this, dialog.GetPathName());
                    // The message below should name the file that was picked, not the stored one.
                    name = GetFileNameOfPath(dialog.GetPathName());
                }
            }
            // A failed restore only brings up this message; the document itself stays open.
            if (document && !document->RestoreWorkspaceWindows(record)) {
                MessageBox(LoadString(IDS_THE_FILE) + " " + name + " " +
                               LoadString(IDS_IS_MODIFIED),
                           LoadString(IDS_OPEN_WORKSPACE), MB_OK | MB_ICONEXCLAMATION);
            }
        }

        const CLibraryBar* bar = GetLibraryBar();
        // Moved out for the same reason as the records: the shared list is empty while the
        // libraries are being opened.
        const std::vector<std::string> libraries = std::move(lists.m_LibraryFiles);
        lists.m_LibraryFiles.clear();
        for (std::string stored : libraries) {
            if (lists.m_bMacPaths != 0)
                ConvertColonPath(stored);
            std::string found;
            // The bar is tested first, so without one the libraries are skipped and the user is
            // not asked to find files that could not be shown.
            if (!bar || !FindLibraryFile(found, stored, workspaceFolder, FALSE))
                continue;
            OpenLibraryFile(found);
        }
    }

    // Placement follows the libraries because OpenLibraryFile shows the bar, and doing that
    // afterwards could upset the restored position. A workspace without an entry leaves the bar as
    // it is.
    if (state.libraryBar) {
        if (CLibraryBar* bar = GetLibraryBar())
            ApplyLibraryBarState(*bar, *state.libraryBar, lists.m_bMacPaths != 0);
        state.libraryBar.reset();
    }
    // This comes last, since opening and activating windows changes the stacking order.
    RestoreFrameZOrder(state.frameZOrder);
    return TRUE;
}

void CSchematApp::ApplyLibraryBarState(CLibraryBar& bar, const LibraryBarState& entry,
                                       bool placementOnly)
{
    if (placementOnly)
        return; // such a file keeps the placement of a window this program does not have
    // Takes the width at slot i and the height at the next one, hence the starting slots 0, 2 and
    // 4 below.
    const auto size = [&entry](std::size_t i) {
        return CSize(static_cast<int>(entry.sizes[i]), static_cast<int>(entry.sizes[i + 1]));
    };
    // All three sizes are set before the bar is floated or docked, so they are known whichever
    // state it ends in.
    bar.SetBarSize(CLibraryBar::kHorizontalSize, size(0));
    bar.SetBarSize(CLibraryBar::kVerticalSize, size(2));
    bar.SetBarSize(CLibraryBar::kFloatingSize, size(4));
    bar.SetShowAsText(entry.last);
    if (entry.floating != 0) {
        POINT at = entry.lastFloatingPosition;
        // A negative coordinate is taken as no usable floating position. With (-1, 40) stored and
        // a dock rectangle starting at (0, 30), the bar floats at the screen position of (0, 30).
        if (at.x < 0 || at.y < 0)
            at = DockClientToScreen(&bar, POINT{entry.lastDockRect.left, entry.lastDockRect.top});
        FloatBarAt(&bar, at);
        return;
    }
    // Zero names no dock bar, so the bar keeps its present place and only the sizes and the text
    // setting have been applied.
    if (entry.dockBarId == 0)
        return;
    const UINT id = static_cast<UINT>(entry.dockBarId);
    // A bar already in the right dock bar is not docked again, so the saved rectangle matters only
    // when it moves.
    if (GetBarDockBarId(&bar) != id)
        DockBarInto(&bar, id, entry.lastDockRect);
    // The layout is renewed in both cases, because the sizes may have changed without a move.
    if (CMainFrame* main = GetActiveMainFrame())
        main->RecalcLayout(TRUE);
}
