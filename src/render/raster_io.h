#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>

/// A raster file that cannot be read or written. Thrown inside the readers and writers and
/// caught by the operation that started the work, which frees what it made and reports failure
/// by its result.
class CRasterFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct CFileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

/// A standard I/O stream that closes itself.
using CUniqueFile = std::unique_ptr<std::FILE, CFileCloser>;

/// Opens a file in binary mode ("rb", "wb"); empty when it cannot be opened.
[[nodiscard]] CUniqueFile OpenRasterFile(const std::string& path, const char* mode);

/// Flushes and closes a file that was written; false when any write, the flush or the close
/// failed, so a full disk is reported instead of leaving a cut-off file behind as a success.
[[nodiscard]] bool CloseWrittenFile(CUniqueFile file);

/// Whether everything written to an open file so far has reached it: flushes and checks the
/// stream's error flag. The caller still owns and closes the file.
[[nodiscard]] bool FlushWrittenFile(std::FILE* file);

enum class FileWriteResult { Written, CannotCreate, Failed };

/// Writes a file through a temporary file beside it, renamed over the target only when the
/// writer succeeded and every byte reached the disk; otherwise the temporary file is removed and
/// an existing file of that name stays as it was.
[[nodiscard]] FileWriteResult WriteFileReplacing(const std::string& path,
                                                 const std::function<bool(std::FILE*)>& write);

/// Reads little-endian fields from a stream, throwing CRasterFormatError at the end of the
/// data instead of returning short. Knows how many bytes are left after the position where it
/// started, so counts read from a file can be checked against them before anything is
/// allocated.
class CFileReader {
public:
    explicit CFileReader(std::FILE* file);

    std::uint8_t ReadU8();
    std::uint16_t ReadU16();
    std::uint32_t ReadU32();
    void ReadBytes(std::span<std::uint8_t> bytes);
    /// Reads up to bytes.size() bytes and returns how many arrived.
    std::size_t ReadSome(std::span<std::uint8_t> bytes);
    void Skip(std::uint64_t count);
    void SeekTo(std::uint64_t offset); // from where the reader started

    std::uint64_t GetPosition() const { return m_Position; }
    std::uint64_t GetSize() const { return m_Size; }
    std::uint64_t GetBytesLeft() const { return m_Position < m_Size ? m_Size - m_Position : 0; }

private:
    std::FILE* m_File = nullptr;
    std::uint64_t m_Start = 0;    // the stream's position when the reader was made
    std::uint64_t m_Size = 0;     // bytes from m_Start to the end of the stream
    std::uint64_t m_Position = 0; // relative to m_Start
};
