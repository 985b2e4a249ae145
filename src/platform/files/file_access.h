#pragma once

#include "platform/win_types.h"

#include <string>

/// Whether a file exists at the path (a folder is not a file).
BOOL FileExists(const char* path);
/// Whether the existing file is marked read-only: nobody may write it by its permission bits.
BOOL IsFileReadOnly(const char* path);
/// Whether this process may write the existing file.
BOOL CanWriteFile(const char* path);
/// The process's current folder; empty when it cannot be read.
std::string GetCurrentFolder();
/// Makes the folder current; FALSE when that fails.
BOOL SetCurrentFolder(const std::string& folder);
