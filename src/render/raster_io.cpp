/*
 * Gives the readers and writers checked file access: a function that replaces a file only after a
 * complete write, and a reader of little-endian fields that throws instead of returning short
 * data. CFileReader measures the stream once when it is made and from then on tracks its own
 * position, so other code must not move the stream while the reader is in use.
 */
#include "render/raster_io.h"

#include <array>
#include <climits>
#include <utility>

CUniqueFile OpenRasterFile(const std::string& path, const char* mode)
{
    if (path.empty())
        return nullptr;
    return CUniqueFile(std::fopen(path.c_str(), mode));
}

bool FlushWrittenFile(std::FILE* file)
{
    if (!file)
        return false;
    const bool flushed = std::fflush(file) == 0;
    return flushed && std::ferror(file) == 0;
}

bool CloseWrittenFile(CUniqueFile file)
{
    if (!file)
        return false;
    const bool written = FlushWrittenFile(file.get());
    // release() gives up ownership first, so the deleter does not close the stream a second time.
    const bool closed = std::fclose(file.release()) == 0;
    return written && closed;
}

FileWriteResult WriteFileReplacing(const std::string& path,
                                   const std::function<bool(std::FILE*)>& write)
{
    if (path.empty())
        return FileWriteResult::CannotCreate;
    const std::string temporary = path + ".part~";
    CUniqueFile file(std::fopen(temporary.c_str(), "wb"));
    if (!file)
        return FileWriteResult::CannotCreate;
    const bool written = write(file.get());
    // The close comes first in the condition, so the stream is shut even when the writer failed,
    // and before the file is renamed or removed.
    if (!CloseWrittenFile(std::move(file)) || !written ||
        std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        return FileWriteResult::Failed;
    }
    return FileWriteResult::Written;
}

CFileReader::CFileReader(std::FILE* file) : m_File(file)
{
    if (!file)
        throw CRasterFormatError("no file");
    const long start = std::ftell(file);
    if (start < 0 || std::fseek(file, 0, SEEK_END) != 0)
        throw CRasterFormatError("the file cannot be positioned");
    const long end = std::ftell(file);
    if (end < start || std::fseek(file, start, SEEK_SET) != 0)
        throw CRasterFormatError("the file cannot be positioned");
    m_Start = static_cast<std::uint64_t>(start);
    m_Size = static_cast<std::uint64_t>(end - start);
}

std::uint8_t CFileReader::ReadU8()
{
    std::array<std::uint8_t, 1> bytes{};
    ReadBytes(bytes);
    return bytes[0];
}

std::uint16_t CFileReader::ReadU16()
{
    std::array<std::uint8_t, 2> bytes{};
    ReadBytes(bytes);
    return static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
}

std::uint32_t CFileReader::ReadU32()
{
    std::array<std::uint8_t, 4> bytes{};
    ReadBytes(bytes);
    // Each byte is widened before the shift, since a top byte of 0x80 or more shifted by 24 would
    // overflow int.
    return static_cast<std::uint32_t>(bytes[0]) | (static_cast<std::uint32_t>(bytes[1]) << 8) |
           (static_cast<std::uint32_t>(bytes[2]) << 16) |
           (static_cast<std::uint32_t>(bytes[3]) << 24);
}

void CFileReader::ReadBytes(std::span<std::uint8_t> bytes)
{
    if (ReadSome(bytes) != bytes.size())
        throw CRasterFormatError("the file ends early");
}

std::size_t CFileReader::ReadSome(std::span<std::uint8_t> bytes)
{
    if (bytes.empty())
        return 0;
    const std::size_t count = std::fread(bytes.data(), 1, bytes.size(), m_File);
    m_Position += count;
    return count;
}

void CFileReader::Skip(std::uint64_t count)
{
    // Compared with the bytes left instead of adding first, so a huge count cannot wrap the sum
    // below.
    if (count > GetBytesLeft())
        throw CRasterFormatError("the file ends early");
    SeekTo(m_Position + count);
}

void CFileReader::SeekTo(std::uint64_t offset)
{
    if (offset > m_Size)
        throw CRasterFormatError("an offset lies beyond the end of the file");
    const std::uint64_t target = m_Start + offset;
    // fseek takes a long, which on some platforms has 32 bits. m_Position changes only once the
    // seek has succeeded.
    if (target > static_cast<std::uint64_t>(LONG_MAX) ||
        std::fseek(m_File, static_cast<long>(target), SEEK_SET) != 0)
        throw CRasterFormatError("the file cannot be positioned");
    m_Position = offset;
}
