#pragma once

#include "platform/win_types.h"

#include <cstdio>
#include <string>
#include <vector>

/// Reads uncompressed .bmp files of 1, 4, 8, 16 (5-5-5), 24 and 32 bits into plain RGB buffers
/// for the exports: width × height × 3 bytes, rows from the top, red, green, blue, no padding.
class CBmpFileReader {
public:
    /// The buffer, or an empty one on failure with the status text saying why ("Can't open file
    /// for reading :\n" and the path, "Not a valid BMP File", "Read Error!", "This is a
    /// compressed file.", "Corrupt palette", "Memory alloc Failed", "Read Error", or the
    /// refusal of a picture beyond the size limit of picture_limit.h, given before anything is
    /// allocated for it).
    std::vector<BYTE> LoadBmp(const std::string& path, UINT& width, UINT& height);
    /// LoadBmp from an open stream.
    std::vector<BYTE> LoadBmpStream(std::FILE* file, UINT& width, UINT& height);

    /// When set, a file shorter than its header says gives zero bytes for the missing part of
    /// its rows instead of failing with "Read Error" (the picture is still bounded by the header's
    /// checked size). Off by default.
    void SetZeroMissingRows(bool zero) { m_ZeroMissingRows = zero; }

    /// "OK" after construction and at the start of every read, else the last failure.
    const std::string& GetStatus() const { return m_Status; }

private:
    std::vector<BYTE> Fail(std::string status);

    std::string m_Status = "OK";
    bool m_ZeroMissingRows = false;
};
