// Enhanced metafiles as immutable byte buffers known by handles, and the checked walk over their
// records.

#include "platform/metafile/enh_metafile.h"

#include "platform/framework/handle_registry.h"

#include <QString>
#include <fstream>
#include <iterator>
#include <memory>
#include <utility>

namespace {

// Keeps enhanced metafiles in memory behind handles and walks their records. Bytes arrive from a
// caller's buffer, a block or a file and pass through AddMetaFile, which admits them to the
// registry only when ParseEnhMetaHeader accepts their start; a refusal is answered as handle 0.
// The bytes and the parsed header are stored side by side and nothing here changes them
// afterwards, so the getters look up the handle and read without parsing again. CEmfRecordReader
// works on a plain span and needs no handle.
struct CEnhMetaFileObject {
    CByteBlock bytes;
    ENHMETAHEADER header;
};

COwningHandleRegistry<CEnhMetaFileObject>& Registry()
{
    static COwningHandleRegistry<CEnhMetaFileObject> registry(HandleKind::EnhMetaFile);
    return registry;
}

// The header is parsed before the bytes are moved away. Only the header is checked here: a bad
// record further on shows up when a CEmfRecordReader reaches it.
HENHMETAFILE AddMetaFile(CByteBlock bytes)
{
    const std::optional<ENHMETAHEADER> header = ParseEnhMetaHeader(bytes);
    if (!header)
        return 0;
    auto object = std::make_unique<CEnhMetaFileObject>();
    object->bytes = std::move(bytes);
    object->header = *header;
    return Registry().Add(std::move(object));
}

std::optional<CByteBlock> ReadWholeFile(const char* path)
{
    if (!path)
        return std::nullopt;
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return std::nullopt;
    file.seekg(0, std::ios::end);
    // A position that cannot be told is -1, which the size test catches. A file of 0 bytes passes
    // as an empty block and is turned down by the header check in AddMetaFile.
    const std::streamoff size = file.tellg();
    if (size < 0 || static_cast<std::uint64_t>(size) > kMaxEnhMetaFileBytes)
        return std::nullopt;
    file.seekg(0);
    CByteBlock bytes;
    bytes.ResizeUninitialized(static_cast<std::size_t>(size));
    if (!file.read(reinterpret_cast<char*>(bytes.data()), size))
        return std::nullopt;
    return bytes;
}

CByteBlock CopyOfBytes(const BYTE* bytes, std::size_t count)
{
    CByteBlock copy;
    copy.Append(bytes, count);
    return copy;
}

} // namespace

std::optional<ENHMETAHEADER> ParseEnhMetaHeader(std::span<const BYTE> bytes)
{
    if (bytes.size() < kEnhMetaHeaderBaseSize || ReadDword(bytes, 0) != EMR_HEADER)
        return std::nullopt;
    ENHMETAHEADER header;
    header.nSize = ReadDword(bytes, 4);
    if (header.nSize < kEnhMetaHeaderBaseSize || header.nSize > bytes.size() || header.nSize % 4)
        return std::nullopt;
    header.rclBounds = ReadRectl(bytes, 8);
    header.rclFrame = ReadRectl(bytes, 24);
    header.dSignature = ReadDword(bytes, 40);
    if (header.dSignature != ENHMETA_SIGNATURE)
        return std::nullopt;
    header.nVersion = ReadDword(bytes, 44);
    header.nBytes = ReadDword(bytes, 48);
    header.nRecords = ReadDword(bytes, 52);
    header.nHandles = ReadWord(bytes, 56);
    header.sReserved = ReadWord(bytes, 58);
    header.nDescription = ReadDword(bytes, 60);
    header.offDescription = ReadDword(bytes, 64);
    header.nPalEntries = ReadDword(bytes, 68);
    header.szlDevice = {ReadLong(bytes, 72), ReadLong(bytes, 76)};
    header.szlMillimeters = {ReadLong(bytes, 80), ReadLong(bytes, 84)};
    // Shorter headers may put the description right after their last field, at offset 88 or 100.
    // The bytes there are then text and must not be read as fields.
    if (header.nSize >= 100 && header.offDescription != 88 && header.offDescription != 100) {
        header.cbPixelFormat = ReadDword(bytes, 88);
        header.offPixelFormat = ReadDword(bytes, 92);
        header.bOpenGL = ReadDword(bytes, 96);
    }
    if (header.nSize >= kEnhMetaHeaderFullSize && header.offDescription != 88 &&
        header.offDescription != 100 && header.offDescription != 104)
        header.szlMicrometers = {ReadLong(bytes, 100), ReadLong(bytes, 104)};
    // The description lies inside the header record, or there is none.
    if (header.nDescription != 0) {
        // Worked out in 64 bits, so a huge offset or length cannot wrap round and pass the test.
        // An offset of 108 with 11 characters ends at 130, which fits a header of 132 bytes.
        const std::uint64_t end =
            std::uint64_t{header.offDescription} + std::uint64_t{header.nDescription} * 2;
        if (header.offDescription < kEnhMetaHeaderBaseSize || end > header.nSize) {
            header.nDescription = 0;
            header.offDescription = 0;
        }
    }
    return header;
}

bool CEmfRecordReader::Next(CEmfRecord& record)
{
    if (m_Done)
        return false;
    // This cannot wrap below zero: the offset moves only by sizes already checked against what was
    // left.
    const std::size_t left = m_Bytes.size() - m_Offset;
    if (left == 0) {
        m_Done = true;
        return false;
    }
    // Tested after the end of the bytes, so a metafile with exactly the permitted number of
    // records still ends without an error.
    if (m_Count >= kMaxEnhMetaRecords) {
        m_Error = "too many records";
        m_Done = true;
        return false;
    }
    if (left < 8) {
        m_Error = "a record is cut short";
        m_Done = true;
        return false;
    }
    const DWORD type = ReadDword(m_Bytes, m_Offset);
    const DWORD size = ReadDword(m_Bytes, m_Offset + 4);
    if (size < 8 || size % 4 != 0 || size > left) {
        m_Error = "record " + std::to_string(m_Count) + " has a bad size";
        m_Done = true;
        return false;
    }
    record = {type, m_Bytes.subspan(m_Offset, size), m_Offset};
    m_Offset += size;
    ++m_Count;
    // The EMR_EOF record itself is still handed out; the next call then answers false, whatever
    // bytes follow it.
    if (type == EMR_EOF)
        m_Done = true;
    return true;
}

HENHMETAFILE SetEnhMetaFileBits(UINT byteCount, const BYTE* bytes)
{
    if (!bytes || byteCount > kMaxEnhMetaFileBytes)
        return 0;
    return AddMetaFile(CopyOfBytes(bytes, byteCount));
}

HENHMETAFILE SetEnhMetaFileBits(std::vector<BYTE> bytes)
{
    if (bytes.size() > kMaxEnhMetaFileBytes)
        return 0;
    return AddMetaFile(CopyOfBytes(bytes.data(), bytes.size()));
}

HENHMETAFILE SetEnhMetaFileBits(CByteBlock bytes)
{
    if (bytes.size() > kMaxEnhMetaFileBytes)
        return 0;
    return AddMetaFile(std::move(bytes));
}

HENHMETAFILE GetEnhMetaFile(const char* path)
{
    std::optional<CByteBlock> bytes = ReadWholeFile(path);
    return bytes ? AddMetaFile(std::move(*bytes)) : 0;
}

HENHMETAFILE CopyEnhMetaFile(HENHMETAFILE metafile, const char* path)
{
    const CEnhMetaFileObject* object = Registry().Lookup(metafile);
    if (!object)
        return 0;
    if (path) {
        {
            // The inner block closes the stream before GetEnhMetaFile opens the same path, so that
            // buffered bytes have reached the file by then.
            std::ofstream file(path, std::ios::binary | std::ios::trunc);
            if (!file.write(reinterpret_cast<const char*>(object->bytes.data()),
                            static_cast<std::streamsize>(object->bytes.size())))
                return 0;
        }
        return GetEnhMetaFile(path);
    }
    return AddMetaFile(CopyOfBytes(object->bytes.data(), object->bytes.size()));
}

UINT GetEnhMetaFileHeader(HENHMETAFILE metafile, UINT byteCount, ENHMETAHEADER* header)
{
    const CEnhMetaFileObject* object = Registry().Lookup(metafile);
    if (!object)
        return 0;
    // A short header record limits the answer: one of 88 bytes gives 88, even though the structure
    // is larger.
    const UINT size = std::min<UINT>(object->header.nSize, sizeof(ENHMETAHEADER));
    if (!header)
        return size;
    const UINT count = std::min(byteCount, size);
    std::memcpy(header, &object->header, count);
    return count;
}

UINT GetEnhMetaFileBits(HENHMETAFILE metafile, UINT byteCount, BYTE* buffer)
{
    const CEnhMetaFileObject* object = Registry().Lookup(metafile);
    if (!object)
        return 0;
    const auto size = static_cast<UINT>(object->bytes.size());
    if (!buffer)
        return size;
    if (byteCount < size)
        return 0;
    std::memcpy(buffer, object->bytes.data(), size);
    return size;
}

std::string GetEnhMetaFileDescription(HENHMETAFILE metafile)
{
    const CEnhMetaFileObject* object = Registry().Lookup(metafile);
    if (!object || object->header.nDescription == 0)
        return {};
    std::u16string text;
    // ParseEnhMetaHeader has dropped descriptions reaching past the header record, so these reads
    // stay within the bytes.
    for (DWORD i = 0; i < object->header.nDescription; ++i)
        text.push_back(static_cast<char16_t>(
            ReadWord(object->bytes, object->header.offDescription + std::size_t{i} * 2)));
    // Only the terminators at the end go. "App\0Title\0\0" keeps the one between its two texts, so
    // the result can hold a '\0'.
    while (!text.empty() && text.back() == u'\0')
        text.pop_back();
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size())).toStdString();
}

BOOL DeleteEnhMetaFile(HENHMETAFILE metafile)
{
    return Registry().Remove(metafile) != nullptr;
}

std::span<const BYTE> GetEnhMetaFileBytes(HENHMETAFILE metafile)
{
    // The span looks into the stored buffer, so it must not be used after the metafile is deleted.
    const CEnhMetaFileObject* object = Registry().Lookup(metafile);
    return object ? object->bytes.Bytes() : std::span<const BYTE>();
}
