#pragma once

#include <string>
#include <system_error>

/// Puts the file at `from` in the place of `to` in one step, as rename(2) does: the name `to`
/// shows either the old file or the new one at every moment, never neither. A file with blocks
/// on the disk that stood at `to` is given back to the file system after the rename by one of
/// the kernel's workers for this process (an asynchronous close through io_uring): on a file
/// system that returns freed blocks to the device at once (ext4 mounted with "discard" and no
/// journal to defer it), giving back a large file waits for the device for milliseconds, which
/// the caller need not wait for. A few such closes at most are under way at a time; beyond
/// them, and where the system offers no io_uring, the file is given back before returning, as a
/// plain rename does. On failure nothing has changed and `error` tells why. For one thread.
void ReplaceFile(const std::string& from, const std::string& to, std::error_code& error);

/// Waits until every file that ReplaceFile gives back after returning is given back.
void WaitForReplacedFiles();
