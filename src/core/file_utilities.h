#pragma once

#include "platform/win_types.h"

#include <string>

// Splitting, relocating and converting paths, and finding a file in a folder tree. Paths from
// the program's files may be written with backslashes (Windows) or slashes; both count as
// separators wherever a function looks for one.

/// The part before the last separator, without it; empty when there is none.
std::string GetFolderOfPath(const char* path);

/// The part after the last backslash, slash or colon; empty when the path has none of them.
std::string GetFileNameOfPath(const std::string& path);
void GetFileNameOfPath(std::string& out, const char* path);

/// The file name part cut before its first point; empty when the path has no separator.
std::string GetFileTitleOfPath(const std::string& path);

/// The part after the last backslash, slash or colon, stepping through the path by characters
/// of the ANSI code page; the whole path when there is no separator. Without a buffer: the
/// part's length plus one. With one: the part, cut to size - 1 bytes and terminated, and 0.
int GetFileNamePart(const char* path, char* buffer, int size);

/// Moves a path recorded under an old folder into a new folder, keeping the folders that both
/// locations share at their ends: with old folder C:\Old\Proj and new folder D:\New\Proj,
/// C:\Old\Proj\Docs\a.txt becomes D:\New\Proj\Docs\a.txt and C:\Old\x.txt becomes D:\New\x.txt.
/// Backslash and slash compare equal; when the new folder is written with slashes only, the
/// result is too. FALSE when an argument is empty, the folders are the same, or the path shares
/// no folder with the old folder.
BOOL RelocatePath(std::string& out, const char* path, const char* oldFolder, const char* newFolder);

/// Converts between colon-separated paths (A:Folder:File) and backslash paths (A:\Folder\File).
/// FALSE, and the path unchanged, when it is empty or not in the form to convert from.
BOOL ConvertPathSeparators(std::string& path, BOOL toBackslashes);

/// Searches the folder and then its sub-folders, depth first in name order, for a file whose
/// name matches `name` ('?' and '*' as wildcards; a match of the same case wins in each folder,
/// else one of any case). On success `name` becomes the file's full path. FALSE for an empty
/// name or when nothing matched. The current directory is left alone, and a folder reached
/// twice (through a symbolic link) is searched only once, so link loops end.
BOOL FindFileRecursive(std::string& name, const char* folder);
