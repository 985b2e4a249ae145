#pragma once

#include "platform/win_types.h"

#include <string>
#include <string_view>
#include <vector>

class CArchive;
class CSchematDoc;

/// The application's lists that the file operations share: the documents in the order they
/// registered, with the start-up blank flag that lets the untouched first drawing give way to
/// the first file opened, and the library files that workspaces, templates and compound
/// documents carry with them.
class COpenDocuments {
public:
    /// Called when a document was made new, and after one was read from a file (its path
    /// already set). The start-up blank flag survives only when a document read from a file
    /// joins a list whose first document is untitled and unchanged.
    void RegisterDocument(CSchematDoc* document);
    /// Called when a document goes away; clears the start-up blank flag.
    void UnregisterDocument(CSchematDoc* document);
    const std::vector<CSchematDoc*>& GetDocuments() const { return m_Documents; }

    /// Storing: the count and the paths of the open library files. Loading: empties the list,
    /// then reads it; a stream that ends before the count holds no list. A count that the
    /// bytes cannot hold, or a list cut short, leaves the list empty and gives FALSE.
    BOOL SerializeLibraryList(CArchive& ar);

    /// Set when the document made at start-up is the untouched blank one.
    int m_nStartupBlank = 0;
    /// -1 until the first new document; 1 while a template file is read into a new document.
    int m_nOpeningTemplate = -1;
    /// Library paths in transit between documents, templates, workspaces and the library bar.
    std::vector<std::string> m_LibraryFiles;
    // ---- document windows
    /// Set by the workspace reader while it reopens windows: an already open drawing is not
    /// brought forward, and each new window takes the pending placement: the flags of the saved
    /// placement (bit 0 or 1: the window opens maximised) and its normal rectangle.
    int m_nWorkspaceLoading = 0;
    UINT m_nPendingPlacementFlags = 0;
    RECT m_PendingNormalRect{};
    /// What a template's tail brings: the folder its library paths are relative to, and
    /// whether those are Macintosh paths (colons for separators).
    std::string m_strBaseFolder;
    BYTE m_bMacPaths = 0;
    // ---- end of document windows

private:
    std::vector<CSchematDoc*> m_Documents; // not owned
};

/// The program's lists (one per process, like the application object that holds them).
COpenDocuments& GetOpenDocuments();

// Every live document, in the order they were made, as the document templates of the framework
// hold them; a Save As checks it for a document already open under the chosen path.

void RegisterOpenDocument(CSchematDoc* document);
void UnregisterOpenDocument(CSchematDoc* document);
/// Another open document whose path equals the path without regard to letter case; none when
/// no other document has it (an empty path matches nothing).
CSchematDoc* FindOtherOpenDocument(std::string_view path, const CSchematDoc* except);
