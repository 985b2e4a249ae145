#pragma once

// The places where the documents and library files named by a workspace or template are
// looked for, and the stacking order of the windows a workspace restores.

#include "platform/win_types.h"

#include <string>
#include <utility>
#include <vector>

class CFrameWnd;

/// Moves a stored path from the old base folder to the new one: the new base's part before
/// the folders both bases end with, the old base's differing middle, then the stored path from
/// the last separator it shares with the old base. Backslash and slash are both separators;
/// letter case counts. FALSE when an argument is empty, the bases are equal, or the path
/// shares no folder with the old base.
BOOL RebasePath(std::string& out, const std::string& stored, const std::string& oldBase,
                const std::string& newBase);

/// The folder and the file name joined by the folder's own separator ("\" when it has
/// backslashes and no slash, else "/").
std::string JoinFolderAndName(const std::string& folder, const std::string& name);

/// The paths tried for a document a workspace names, in order, before the user is asked: the
/// stored path, the workspace's folder with the stored file name, and the stored path moved
/// from the base folder the workspace recorded onto the workspace's folder (when it can be).
/// Empty paths are left out.
std::vector<std::string> WorkspaceDocumentCandidates(const std::string& stored,
                                                     const std::string& workspaceFolder,
                                                     const std::string& baseFolder);

/// The folders a library file is looked for in.
struct LibrarySearchPlaces {
    std::string readFolder;    // the folder of the workspace or template being read
    std::string programFolder; // its "Libraries" folder
    std::string libraryFolder; // the libraries folder setting
    std::string baseFolder;    // the folder the file being read recorded
};

/// The paths tried for a library, in order, before the user is asked: the read file's folder
/// with the file name, the stored path, the program's "Libraries" folder, the libraries folder
/// setting, and the stored path moved from the recorded base folder onto the read file's
/// folder. Empty paths and folders are left out.
std::vector<std::string> LibraryFileCandidates(const std::string& stored,
                                               const LibrarySearchPlaces& places);

/// Whether the path names a regular file that opens for reading with writing denied to others.
BOOL CanOpenForReading(const std::string& path);

/// The name with the extension appended unless its last three letters, upper-cased, are
/// already the extension's ("plan.txt" and "SGT" give "plan.txt.sgt"; "PLAN.SGT" stays).
std::string WithFileExtension(const std::string& name, const std::string& extension);

/// Puts the frames a workspace restored back into their saved stacking order: the frame of the
/// greatest value (the first of equal ones) is left where it is, then the others are brought to
/// the top from the greatest value down, so the smallest ends on top. Empties the list.
void RestoreFrameZOrder(std::vector<std::pair<CFrameWnd*, int>>& frames);
