#pragma once

#include <string>
#include <system_error>

/// Puts the file at `from` in the place of `to` in one step, as rename(2) does: the name `to`
/// shows either the old file or the new one at every moment, never neither. A file that stood
/// at `to` is given back to the file system on a thread of its own, after the rename: on a file
/// system that returns freed blocks to the device at once (ext4 mounted with "discard" and no
/// journal to defer it), giving back a large file waits for the device for milliseconds, which
/// the caller need not wait for. A few such threads at most run at a time; beyond them, and when
/// no thread can be started, the file is given back before returning, as a plain rename does.
/// On failure nothing has changed and `error` tells why.
void ReplaceFile(const std::string& from, const std::string& to, std::error_code& error);

/// Waits until every file that ReplaceFile gives back on a thread of its own is given back.
void WaitForReplacedFiles();
