// The libraries the bar holds: opening, making, saving and closing them with their questions.

#include "library/library.h"
#include "library/library_bar.h"

#include "app/schemat_app.h"
#include "core/file_utilities.h"
#include "platform/dialogs/open_file_dialog.h"
#include "platform/files/file_access.h"
#include "platform/framework/frame_wnd.h"
#include "platform/framework/message_box.h"
#include "platform/framework/wait_cursor.h"

#include <cstdio>

// Keeps the bar's list of open shape libraries and carries out the commands that open, make, save
// and close them. m_Libraries owns the libraries, m_Current is the index the save and close
// commands act on, and -1 stands for none. A library that is opened or made goes to the end of the
// list and becomes current. The close commands ask through SaveModified first and keep a library
// whose answer is false. Erasing shifts the later indexes, so m_Current is set anew after a
// removal.
CLibraryBar::~CLibraryBar()
{
    // A drag's timers never call a bar that is gone.
    KillDragTimers();
    // Every library still open is offered for saving; the bar goes whatever the answer.
    for (int i = GetLibraryCount() - 1; i >= 0; --i) {
        GetLibrary(i)->SaveModified();
        m_Libraries.erase(m_Libraries.begin() + i);
    }
}

// Returns null for an index out of range, so a command run with m_Current at -1 finds no library
// and does nothing. The bar keeps ownership; the pointer is good until the library is removed.
CShapeLibrary* CLibraryBar::GetLibrary(int index) const
{
    if (index < 0 || index >= GetLibraryCount())
        return nullptr;
    return m_Libraries[static_cast<std::size_t>(index)].get();
}

std::string CLibraryBar::GetLibraryPath(int index) const
{
    const CShapeLibrary* library = GetLibrary(index);
    return library ? library->GetPath() : std::string();
}

// Stores the index unchecked, so the caller passes one that is in range. The selection is dropped
// because it belonged to the library shown before.
void CLibraryBar::SetCurrent(int index)
{
    m_Current = index;
    m_Selected = -1;
    Relayout();
}

// Destroys the library without asking and leaves m_Current and m_Selected as they were; the caller
// asks first and sets both afterwards.
void CLibraryBar::RemoveLibrary(int index)
{
    if (index < 0 || index >= GetLibraryCount())
        return;
    m_Libraries.erase(m_Libraries.begin() + index);
}

void CLibraryBar::DelayShowBar(BOOL show)
{
    if (CFrameWnd* frame = GetDockingFrame())
        frame->ShowControlBar(this, show, TRUE);
}

// Makes the library at this path current, loading it only if it is not open yet. FALSE means that
// loading failed, and then the list and the current library are unchanged.
BOOL CLibraryBar::OpenLibraryFile(const std::string& path)
{
    if (GetLibraryCount() > 0)
        DelayShowBar(TRUE);
    // Paths are compared absolute and without "." and ".."; letter case counts.
    const std::string full = CSchematApp::NormalizePath(path);
    for (int i = 0; i < GetLibraryCount(); ++i) {
        if (GetLibraryPath(i) == full) {
            m_Current = i;
            m_Selected = -1;
            if (IsWindow())
                Invalidate(FALSE);
            return TRUE;
        }
    }
    auto library = std::make_unique<CShapeLibrary>();
    if (!library->Open(full))
        return FALSE;
    AddLibrary(std::move(library));
    return TRUE;
}

int CLibraryBar::AddLibrary(std::unique_ptr<CShapeLibrary> library)
{
    if (!library)
        return -1;
    m_Libraries.push_back(std::move(library));
    SetCurrent(GetLibraryCount() - 1);
    return m_Current;
}

void CLibraryBar::OnOpenLibrary()
{
    CSchematApp* app = GetSchematApp();
    // The dialog runs with the program folder as current folder; the previous one is put back at
    // the end, after OK and Cancel alike.
    const std::string previous = GetCurrentFolder();
    if (app && !app->GetProgramFolder().empty())
        SetCurrentFolder(app->GetProgramFolder());
    COpenFileDialog dialog(TRUE, "sgl", "*.sgl", OFN_ALLOWMULTISELECT | OFN_FILEMUSTEXIST,
                           LibraryFileFilter(), AfxGetMainWnd());
    if (app)
        dialog.SetInitialFolder(app->m_strLibraryFolder);
    if (dialog.DoModal() == IDOK) {
        std::vector<std::string> paths = dialog.GetPathNames();
        // When the list of names comes back empty, the single path name is used instead.
        if (paths.empty() && !dialog.GetPathName().empty())
            paths.push_back(dialog.GetPathName());
        for (const std::string& path : paths)
            OpenLibraryFile(path);
        if (app && !paths.empty())
            app->m_strLibraryFolder = GetFolderOfPath(paths.back().c_str());
        if (GetLibraryCount() > 0)
            DelayShowBar(TRUE);
    } else if (app && !dialog.GetFolderShown().empty()) {
        // Cancelling still remembers the folder the user had browsed to.
        app->m_strLibraryFolder = dialog.GetFolderShown();
    }
    if (!previous.empty())
        SetCurrentFolder(previous);
}

// Builds the path from basePath and a running number. With m_NewCounter at 2 and basePath "Lib",
// the first try is "Lib3.sgl"; if that is open, "Lib4.sgl" follows. Only open libraries are
// compared, not files on disk.
void CLibraryBar::OnNewLibrary(const std::string& basePath)
{
    auto pathFor = [&basePath](int n) {
        char number[32];
        std::snprintf(number, sizeof number, "%d.sgl", n);
        return basePath + number;
    };
    std::string path = pathFor(++m_NewCounter);
    auto isOpen = [this](const std::string& candidate) {
        for (int i = 0; i < GetLibraryCount(); ++i) {
            if (GetLibraryPath(i) == candidate)
                return true;
        }
        return false;
    };
    while (isOpen(path))
        path = pathFor(++m_NewCounter);
    auto library = std::make_unique<CShapeLibrary>();
    library->SetPath(path);
    std::string name = GetFileNameOfPath(path);
    if (name.empty())
        name = path;
    // Only the last extension goes: "Lib3.sgl" gives the name "Lib3".
    if (const std::size_t dot = name.rfind('.'); dot != std::string::npos)
        name.erase(dot);
    library->SetName(name); // a new library counts as changed
    // The path is just a proposal so far; OnSaveLibraryAs sets this flag to TRUE once the user has
    // chosen one.
    library->SetHasPath(FALSE);
    m_Libraries.push_back(std::move(library));
    SetCurrent(GetLibraryCount() - 1);
}

BOOL CLibraryBar::OnSaveLibrary()
{
    CShapeLibrary* library = GetLibrary(m_Current);
    return library ? library->Save() : FALSE;
}

BOOL CLibraryBar::AskSaveAsPath(const CShapeLibrary& library, std::string& path) const
{
    return AskLibrarySavePath(library.GetPath(), path);
}

BOOL CLibraryBar::OnSaveLibraryAs()
{
    CShapeLibrary* library = GetLibrary(m_Current);
    if (!library)
        return FALSE;
    std::string path;
    if (!AskSaveAsPath(*library, path))
        return FALSE;
    library->SetPath(path);
    if (CSchematApp* app = GetSchematApp())
        app->m_strLibraryFolder = GetFolderOfPath(path.c_str());
    library->SetHasPath(TRUE);
    return library->SaveToFile(path);
}

BOOL CLibraryBar::SaveLibrary(int index)
{
    CShapeLibrary* library = GetLibrary(index);
    return library ? library->SaveToFile(library->GetPath()) : FALSE;
}

void CLibraryBar::OnCloseLibrary()
{
    CShapeLibrary* library = GetLibrary(m_Current);
    if (!library || !library->SaveModified())
        return;
    RemoveLibrary(m_Current);
    if (GetLibraryCount() > 0) {
        SetCurrent(0);
    } else {
        m_Current = -1;
        m_Selected = -1;
        Relayout();
        DelayShowBar(FALSE);
    }
}

void CLibraryBar::OnCloseAllLibraries()
{
    CWaitCursor wait;
    bool closed = false;
    // Going from the end keeps the indexes still to be visited valid after a removal. A refusal
    // keeps that one library and the loop goes on.
    for (int i = GetLibraryCount() - 1; i >= 0; --i) {
        if (GetLibrary(i)->SaveModified()) {
            RemoveLibrary(i);
            closed = true;
        }
    }
    if (!closed)
        return;
    m_Selected = -1;
    if (GetLibraryCount() == 0) {
        m_Current = -1;
        Relayout();
        DelayShowBar(FALSE);
    } else {
        SetCurrent(0);
    }
}

// Asks about every library before removing one, so a refusal leaves the whole list open, though
// libraries asked about earlier may already be saved.
BOOL CLibraryBar::CloseAllForExit()
{
    for (int i = 0; i < GetLibraryCount(); ++i) {
        if (!GetLibrary(i)->SaveModified())
            return FALSE;
    }
    m_Libraries.clear();
    m_Current = -1;
    m_Selected = -1;
    // The list can be cleared without a window; only the layout needs one.
    if (IsWindow())
        Relayout();
    return TRUE;
}
