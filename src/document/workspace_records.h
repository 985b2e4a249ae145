#pragma once

#include "platform/framework/frame_wnd.h"
#include "platform/win_types.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class CArchiveEx;
class CFigure;
class CSchematDoc;

/// Two placements are equal when every stored field is.
inline bool operator==(const WINDOWPLACEMENT& a, const WINDOWPLACEMENT& b)
{
    return a.length == b.length && a.flags == b.flags && a.showCmd == b.showCmd &&
           a.ptMinPosition == b.ptMinPosition && a.ptMaxPosition == b.ptMaxPosition &&
           a.rcNormalPosition == b.rcNormalPosition;
}

/// One window of a document as a workspace file lists it.
struct WorkspaceWindowRecord {
    static constexpr int kDrawingWindow = 1;
    static constexpr int kShapeTableWindow = 2;

    int kind = kDrawingWindow;
    int pageIndex = 0;
    int figureId = 0; // 0 for a page's root group
    int tool = 0;     // the drawing window's tool; 0 for a shape table window
    BOOL hasPlacement = FALSE;
    WINDOWPLACEMENT placement;
    int zOrder = 0; // the frame's position among the main window's child windows

    friend bool operator==(const WorkspaceWindowRecord&, const WorkspaceWindowRecord&) = default;
};

/// A document of a workspace: its path and its windows in view order.
struct WorkspaceDocumentRecord {
    std::string path;
    std::vector<WorkspaceWindowRecord> views;

    friend bool operator==(const WorkspaceDocumentRecord&,
                           const WorkspaceDocumentRecord&) = default;
};

/// Where the library bar was: its dock window's placement, the bar's six size values, whether
/// it floats, the docking state the frame keeps for it and the bar's last byte.
struct LibraryBarState {
    WINDOWPLACEMENT placement;
    std::array<DWORD, 6> sizes{};
    BYTE floating = 0;
    POINT lastFloatingPosition;
    RECT lastDockRect;
    int dockBarId = 0;
    BYTE last = 0;

    friend bool operator==(const LibraryBarState&, const LibraryBarState&) = default;
};

/// Everything a workspace file holds.
struct WorkspaceContent {
    static constexpr int kVersion = 1;

    int version = kVersion;
    /// 0: window placements are stored whole; otherwise in the short form.
    BYTE variant = 0;
    /// The folder of the workspace file itself.
    std::string folder;
    std::vector<WorkspaceDocumentRecord> documents;
    std::vector<std::string> libraries;
    std::optional<LibraryBarState> libraryBar;
};

/// What the application keeps of the workspace files it read: the documents and windows a
/// workspace listed (until they are reopened) and the library bar's entry. The variant byte,
/// the folder string and the open library files are kept with the open documents' lists
/// (COpenDocuments::m_bMacPaths, m_strBaseFolder and m_LibraryFiles).
struct WorkspaceState {
    std::vector<WorkspaceDocumentRecord> documents;
    std::optional<LibraryBarState> libraryBar;
    /// The frames restored from the workspace being read, each with its saved position in the
    /// stacking order (0 on top).
    std::vector<std::pair<CFrameWnd*, int>> frameZOrder;
};

/// The program's workspace state (one per process, like the application object).
WorkspaceState& GetWorkspaceState();

/// A window placement in 44 bytes: length, flags and show command as int32, the minimised and
/// maximised positions, then the normal rectangle as left, right, top, bottom (right before
/// top). Both directions by the archive's mode.
void SerializeWindowPlacement(CArchiveEx& ar, WINDOWPLACEMENT& placement);
/// The short form in 36 bytes: the four point coordinates as their low 16 bits. Reading keeps
/// the rectangle only: length 44, flags 0, the normal show command and the points -1.
void SerializeWindowPlacement16(CArchiveEx& ar, WINDOWPLACEMENT& placement);

/// The whole workspace file, both directions. Reading throws the archive's exception for data
/// that ends early or whose counts the bytes left cannot hold.
void SerializeWorkspace(CArchiveEx& ar, WorkspaceContent& content);

/// The folder part of a path, without the last separator ("\", "/" or ":"); empty without one.
std::string FolderOfPath(std::string_view path);

/// The workspace of the open documents: each document's path with its drawing windows, the
/// open library files and the folder of the workspace's own path.
WorkspaceContent CollectWorkspace(std::string_view workspacePath);
/// The same for the listed documents only.
WorkspaceContent CollectWorkspace(std::string_view workspacePath,
                                  const std::vector<const CSchematDoc*>& documents);
/// Writes the content to the path through a temporary file renamed over the target when
/// complete, so an older file stays whole. FALSE, reported with the path, when that fails.
BOOL WriteWorkspaceContent(std::string_view path, WorkspaceContent& content);
/// The figure a window record shows in the document: for a drawing window the page's root
/// group (figure id 0) or a group of the page, for a shape table any figure of the page but a
/// guide. None when the page or the figure is missing or of the wrong kind.
CFigure* FindRecordFigure(CSchematDoc& document, const WorkspaceWindowRecord& record);
/// Reads a workspace file into the application: the variant byte and the folder string, the
/// documents appended to the workspace list, the library paths appended to the open library
/// files and the library bar entry. Nothing changes when the file cannot be read whole; FALSE
/// then. The paths read are only ever opened as documents and libraries.
BOOL ReadWorkspaceFile(std::string_view path);
