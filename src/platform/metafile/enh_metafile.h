#pragma once

#include "platform/metafile/byte_block.h"
#include "platform/metafile/emf_format.h"

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

class CDC;

/// An enhanced metafile, known by its handle: an immutable byte buffer whose header has been
/// checked. 0 is none; a deleted metafile's handle stays dead.
using HENHMETAFILE = DWORD;

/// The most bytes an enhanced metafile may have; larger files are refused.
inline constexpr std::size_t kMaxEnhMetaFileBytes = std::size_t{256} << 20;
/// The most records a metafile is read or played with; later records are ignored.
inline constexpr std::size_t kMaxEnhMetaRecords = std::size_t{4} << 20;
/// The most pixels of a bitmap that a record may carry; larger bitmaps are skipped.
inline constexpr std::int64_t kMaxMetaBitmapPixels = std::int64_t{1} << 25;

/// The header of a metafile's bytes, when they start with a well-formed header record: type 1,
/// a size of at least 88 bytes within the bytes, the " EMF" signature, a description within the
/// header's record. None otherwise.
std::optional<ENHMETAHEADER> ParseEnhMetaHeader(std::span<const BYTE> bytes);

/// One record of a metafile: its type and all its bytes (the 8-byte type and size included).
struct CEmfRecord {
    DWORD type = 0;
    std::span<const BYTE> bytes;
    std::size_t offset = 0; // from the start of the metafile
};

/// Walks the records of a metafile's bytes, checking each record's size against what is left:
/// a size below 8, not a multiple of 4 or beyond the bytes ends the walk with an error, as does
/// passing kMaxEnhMetaRecords. The walk ends after EMR_EOF or at the end of the bytes.
class CEmfRecordReader {
public:
    explicit CEmfRecordReader(std::span<const BYTE> bytes) : m_Bytes(bytes) {}

    /// The next record; FALSE at the end or on an error.
    bool Next(CEmfRecord& record);
    /// Why the walk ended early; empty when it did not.
    const std::string& GetError() const { return m_Error; }

private:
    std::span<const BYTE> m_Bytes;
    std::size_t m_Offset = 0;
    std::size_t m_Count = 0;
    bool m_Done = false;
    std::string m_Error;
};

/// A metafile of the bytes (copied); 0 when they are no metafile or too large.
HENHMETAFILE SetEnhMetaFileBits(UINT byteCount, const BYTE* bytes);
/// The same taking the bytes over instead of copying them.
HENHMETAFILE SetEnhMetaFileBits(std::vector<BYTE> bytes);
/// The same taking over a block of bytes without copying it.
HENHMETAFILE SetEnhMetaFileBits(CByteBlock bytes);
/// A metafile read from a file; 0 when the file cannot be read or holds no metafile.
HENHMETAFILE GetEnhMetaFile(const char* path);
/// A copy of the metafile in memory, or written to a file when a path is given (the answer is
/// then the metafile of that file); 0 for a dead handle or a file that cannot be written.
HENHMETAFILE CopyEnhMetaFile(HENHMETAFILE metafile, const char* path);
/// Copies up to byteCount bytes of the header record into the buffer; without a buffer answers
/// the header's size. 0 for a dead handle.
UINT GetEnhMetaFileHeader(HENHMETAFILE metafile, UINT byteCount, ENHMETAHEADER* header);
/// Copies the metafile's bytes into the buffer when it holds them all; without a buffer answers
/// their count. 0 for a dead handle or a short buffer.
UINT GetEnhMetaFileBits(HENHMETAFILE metafile, UINT byteCount, BYTE* buffer);
/// The metafile's description (text before the first terminator, then the second part), as
/// UTF-8; empty when it has none.
std::string GetEnhMetaFileDescription(HENHMETAFILE metafile);
/// Deletes the metafile; FALSE for a dead handle.
BOOL DeleteEnhMetaFile(HENHMETAFILE metafile);
/// The bytes of a live metafile; empty for a dead handle.
std::span<const BYTE> GetEnhMetaFileBytes(HENHMETAFILE metafile);

/// Plays the metafile into the rectangle (logical coordinates of the device context): its frame
/// is mapped onto the rectangle, a rectangle with the sides swapped mirrors the picture. The
/// device context's state is put back afterwards. FALSE for a dead handle or a device context
/// without device; records that cannot be drawn are skipped.
BOOL PlayEnhMetaFile(CDC* dc, HENHMETAFILE metafile, const RECT* rect);
/// Plays the metafile at its own size (its frame at the device's resolution) with the frame's
/// top-left corner at the point.
BOOL PlayEnhMetaFileAt(CDC* dc, HENHMETAFILE metafile, POINT topLeft);
