// Pictures of a presentation: the picture store's list and the blips of the "Pictures" stream
// decoded into picture and metafile figures, all from memory.
#include "ppt/import/ppt_importer.h"

#include "figures/metafile_figure.h"
#include "figures/picture_figure.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/dib.h"
#include "platform/gdi/palette.h"
#include "platform/memory/global_memory.h"
#include "platform/metafile/enh_metafile.h"
#include "platform/metafile/win_metafile.h"
#include "render/image_impl_jpg.h"
#include "render/image_palette.h"
#include "render/packed_dib_conversion.h"
#include "render/picture_limit.h"
#include "render/png_file.h"
#include "storage/api/sv_storage.h"
#include "storage/stream/memory_stream.h"
#include "storage/stream/zlib_codec.h"

#include <array>
#include <cstdio>
#include <cstring>

namespace {

// These are blip instance values with the lowest bit clear. ImportPicture masks that bit off
// before comparing, so 0x216 and 0x217 both select the WMF path; an odd constant added here would
// never match.
constexpr std::uint16_t kBlipWmf = 0x216;
constexpr std::uint16_t kBlipEmf = 0x3D4;
constexpr std::uint16_t kBlipJpeg = 0x46A;
constexpr std::uint16_t kBlipPng = 0x6E0;
constexpr std::uint16_t kBlipDib = 0x7A8;
/// The metafile header of a blip after its ids: sizes, bounds, stored size and two bytes.
constexpr std::uint32_t kMetafileHeaderSize = 34;
/// The stored-size flag of a metafile kept without compression.
constexpr BYTE kNotCompressed = 0xFE;
/// An inflated metafile may not grow beyond this.
constexpr std::uint32_t kMaxMetafileSize = 64u << 20;
// Least body length ReadBStore accepts for an FBSE record. The fields it reads take 34 of these
// bytes, and skipping the record passes over the rest.
constexpr int kFbseSize = 36;

/// A read-only FILE over the bytes, for the readers that take one; closed by the holder.
struct MemoryFile {
    // The bytes are borrowed, not copied: the vector must outlive the holder and keep its size
    // while the file is open. An empty vector, or a failed open, leaves file null, which the
    // loaders test before reading.
    explicit MemoryFile(std::vector<BYTE>& bytes)
        : file(bytes.empty() ? nullptr : fmemopen(bytes.data(), bytes.size(), "rb"))
    {
    }
    ~MemoryFile()
    {
        if (file)
            std::fclose(file);
    }
    // A copy would close the same FILE twice.
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;
    std::FILE* file;
};

/// Inflates the stored bytes into at most `size` bytes; empty when the data does not inflate.
std::vector<BYTE> InflateBlip(std::vector<BYTE>& stored, std::uint32_t size)
{
    // Works in pieces of at most 32768 bytes: for a size of 70000 the requests are 32768, 32768
    // and 4464, as long as the codec fills them. Output that ends early is kept at its shorter
    // length, provided the codec reports no error at the end.
    std::vector<BYTE> result;
    CMemoryStream source(stored.data(), static_cast<std::uint32_t>(stored.size()), kStreamRead);
    CZCodec codec(CZCodec::kDefaultBufferSize, CZCodec::kDefaultBufferSize,
                  CZCodec::kDefaultMemoryLevel);
    codec.BeginCompression(0);
    // The output grows with what the data gives, never to a size the file merely claims.
    std::array<BYTE, 32768> piece{};
    while (result.size() < size) {
        const DWORD want =
            static_cast<DWORD>(std::min<std::size_t>(piece.size(), size - result.size()));
        const long got = codec.Read(source, piece.data(), want);
        if (got <= 0)
            break;
        result.insert(result.end(), piece.begin(), piece.begin() + got);
    }
    // A codec error drops even the pieces already inflated, so the caller sees either usable
    // output or an empty vector and never has to judge a partial result from a failed run.
    if (codec.EndCompression() < 0 || !codec.IsOk())
        result.clear();
    return result;
}

/// A palette of the colour table's entries: red, green and blue from the third, second and first
/// byte, the flags from the fourth (0 for three-byte entries).
HPALETTE MakeTablePalette(const BYTE* table, std::uint32_t count, std::uint32_t entrySize)
{
    // No entries means no palette, which is how DIBs of 16, 24 and 32 bits pass through here. The
    // upper bound matches the room in the record below: one entry in LOGPALETTE plus 255 more.
    if (count == 0 || count > 256)
        return 0;
    // LOGPALETTE declares a single entry, while CreatePalette reads palNumEntries of them in a
    // row. The array placed directly behind it supplies the others, so the two members must stay
    // adjacent and in this order.
    struct {
        LOGPALETTE header;
        std::array<PALETTEENTRY, 255> more;
    } record{};
    record.header.palVersion = 0x300;
    record.header.palNumEntries = static_cast<WORD>(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        const BYTE* at = table + i * entrySize;
        const PALETTEENTRY entry{at[2], at[1], at[0], entrySize == 4 ? at[3] : BYTE{0}};
        if (i == 0)
            record.header.palPalEntry[0] = entry;
        else
            record.more[i - 1] = entry;
    }
    return CreatePalette(&record.header);
}

/// A copy of the palette's entries as a new palette the figure can own.
HPALETTE CopyPalette(HPALETTE palette)
{
    if (!palette)
        return 0;
    // With a null buffer GetPaletteEntries only reports how many entries the palette has.
    const UINT count = GetPaletteEntries(palette, 0, 0, nullptr);
    if (count == 0 || count > 256)
        return 0;
    std::array<PALETTEENTRY, 256> entries{};
    GetPaletteEntries(palette, 0, count, entries.data());
    std::array<BYTE, 256 * 4> table{};
    for (UINT i = 0; i < count; ++i) {
        // Stored blue first because MakeTablePalette takes red from the third byte and blue from
        // the first; the two swaps cancel out, and the entry size of 4 carries the flags across.
        table[i * 4] = entries[i].peBlue;
        table[i * 4 + 1] = entries[i].peGreen;
        table[i * 4 + 2] = entries[i].peRed;
        table[i * 4 + 3] = entries[i].peFlags;
    }
    return MakeTablePalette(table.data(), count, 4);
}

/// A device bitmap of the DIB on the screen's information context.
HBITMAP MakeDeviceBitmap(const BITMAPINFOHEADER* header, const void* bits)
{
    // The header must be followed directly in memory by its colour table, since it is also passed
    // as the BITMAPINFO. The rows may lie elsewhere. The caller owns the bitmap returned, and 0
    // means it could not be made.
    CDC screen;
    screen.CreateIC("DISPLAY", nullptr, nullptr, nullptr);
    return CreateDIBitmap(&screen, header, CBM_INIT, bits,
                          reinterpret_cast<const BITMAPINFO*>(header), DIB_RGB_COLORS);
}

void PlaceRelativeToParent(CFigure& figure)
{
    figure.MakeXRelativeToParent();
    figure.MakeYRelativeToParent();
}

// Decodes from memory and hands the figure a device bitmap. A failure before AttachBitmap returns
// with the figure untouched.
void LoadJpeg(std::vector<BYTE>& data, CPictureFigure& figure)
{
    MemoryFile memory(data);
    if (!memory.file)
        return;
    CImageImplJPG image(std::string(), 75);
    if (!image.ReadStream(memory.file) || !image.GetDib())
        return;
    const HBITMAP bitmap = MakeDeviceBitmap(image.GetDib(), image.GetBits());
    if (!bitmap)
        return;
    CBitmap object;
    if (!object.Attach(bitmap)) {
        // The wrapper did not take the handle, so it is still this function's to delete.
        DeleteObject(bitmap);
        return;
    }
    const CImagePalette* palette = image.GetPalette();
    figure.AssignNewId();
    // The palette belongs to the local image object, which is gone when this function returns, so
    // the figure is given a copy.
    figure.AttachBitmap(&object,
                        CopyPalette(palette ? static_cast<HPALETTE>(palette->GetSafeHandle()) : 0), 0,
                        200);
    PlaceRelativeToParent(figure);
}

// Goes from PNG to a global-memory DIB and from there to a bitmap. The reader's message is
// dropped; a picture that cannot be read just leaves the figure as it was.
void LoadPng(std::vector<BYTE>& data, CPictureFigure& figure)
{
    MemoryFile memory(data);
    if (!memory.file)
        return;
    std::string message;
    const HGLOBAL dib = ReadPngFile(memory.file, &message);
    if (!dib)
        return;
    const HBITMAP bitmap = DibToBitmap(dib);
    // Freed before the bitmap is tested, so the DIB is released whether or not the conversion
    // worked.
    GlobalFree(dib);
    if (!bitmap)
        return;
    figure.AssignNewId();
    figure.SetBitmap(bitmap, 0, 0, 200);
    PlaceRelativeToParent(figure);
}

/// A DIB blip: header (core, info or a larger one of which the info part is taken), colour
/// table and rows, all within the record.
void LoadDib(const std::vector<BYTE>& data, CPictureFigure& figure)
{
    if (data.size() < 4)
        return;
    std::uint32_t headerSize = 0;
    std::memcpy(&headerSize, data.data(), 4);
    BITMAPINFOHEADER info{};
    std::uint32_t entrySize = 4;
    if (headerSize == 12) {
        if (data.size() < 12)
            return;
        // The 12-byte core header holds four 16-bit fields after its size. The rest of info stays
        // zero, which reads below as uncompressed, and its colour table has three-byte entries.
        std::uint16_t fields[4] = {};
        std::memcpy(fields, data.data() + 4, 8);
        info.biWidth = fields[0];
        info.biHeight = fields[1];
        info.biPlanes = fields[2];
        info.biBitCount = fields[3];
        entrySize = 3;
    } else if (headerSize == 40 || headerSize == 108) {
        if (data.size() < headerSize)
            return;
        // Only the first 40 bytes of a 108-byte header are taken, but headerSize keeps the full
        // length, because the colour table is looked for behind the whole header.
        std::memcpy(&info, data.data(), 40);
    } else {
        return;
    }
    info.biSize = 40;
    if (info.biCompression != 0 || info.biWidth <= 0 || info.biHeight == 0 ||
        info.biBitCount == 0)
        return;
    // Counts below 8 round up to 1, 4 or 8; of the larger ones 16, 24 and 32 are rows of
    // their own size, any other is refused.
    const int ownBits = info.biBitCount;
    if (ownBits <= 8)
        info.biBitCount = static_cast<WORD>(ownBits <= 1 ? 1 : ownBits <= 4 ? 4 : 8);
    else if (ownBits != 16 && ownBits != 24 && ownBits != 32)
        return;
    const std::int64_t width = info.biWidth;
    // A negative height marks rows stored top-down. It is widened before the sign changes, as the
    // lowest 32-bit value has no positive counterpart; info keeps the sign for CreateDIBitmap.
    const std::int64_t height = info.biHeight < 0 ? -std::int64_t{info.biHeight} : info.biHeight;
    if (!IsPictureWithinLimit(width, height))
        return;
    std::uint32_t colors = 0;
    if (ownBits <= 8) {
        // Counted from the file's own depth, not the rounded one: 3 bits give 8 entries although
        // the rows are then taken as 4-bit. The shift cannot pass 256, so the test below only
        // stops an oversized biClrUsed.
        colors = headerSize == 12 || info.biClrUsed == 0 ? 1u << ownBits : info.biClrUsed;
        if (colors > 256)
            return;
    }
    const std::uint64_t tableBytes = std::uint64_t{colors} * entrySize;
    // Rows are padded to four bytes: 10 pixels of 24 bits make 240 bits, and (240 + 31) / 32 * 4
    // gives 32 bytes.
    const std::uint64_t stride =
        (static_cast<std::uint64_t>(width) * info.biBitCount + 31) / 32 * 4;
    const std::uint64_t rows = stride * static_cast<std::uint64_t>(height);
    // Done in 64 bits so that large claims cannot wrap. The table and row pointers below rely on
    // this check; surplus bytes after the rows are tolerated.
    if (headerSize + tableBytes + rows > data.size())
        return; // short of its rows
    // The header and a four-byte colour table, then the rows.
    std::vector<BYTE> block(40 + std::size_t{colors} * 4);
    // Must agree with the table written into the block, whatever the file's header said. A
    // biSizeImage of zero is allowed for uncompressed rows.
    info.biClrUsed = colors;
    info.biSizeImage = 0;
    std::memcpy(block.data(), &info, 40);
    const BYTE* table = data.data() + headerSize;
    for (std::uint32_t i = 0; i < colors; ++i) {
        const BYTE* from = table + std::size_t{i} * entrySize;
        BYTE* to = block.data() + 40 + std::size_t{i} * 4;
        to[0] = from[0];
        to[1] = from[1];
        to[2] = from[2];
        to[3] = 0;
    }
    const BYTE* bits = table + tableBytes;
    const HBITMAP bitmap =
        MakeDeviceBitmap(reinterpret_cast<const BITMAPINFOHEADER*>(block.data()), bits);
    if (!bitmap)
        return;
    figure.SetBitmap(bitmap, MakeTablePalette(table, colors, entrySize), 0, 0);
}

} // namespace

// Expects the stream at the start of the container's body. Entries are appended in file order, and
// that order is what ImportPicture's numbers refer to. A record reaching past the container ends
// the walk, keeping the entries read so far.
void CPptImporter::ReadBStore(std::uint32_t length)
{
    CStream& stream = *m_pDocStream;
    const std::uint64_t end = std::uint64_t{stream.Tell()} + length;
    if (!m_pPictures)
        m_pPictures = std::make_unique<std::vector<PptPictureEntry>>();
    while (stream.GetError() == kStreamNoError &&
           std::uint64_t{stream.Tell()} + PptRecordHeader::kSize <= end) {
        PptRecordHeader header;
        ReadRecordHeader(stream, header);
        if (stream.GetError() != kStreamNoError || stream.IsEof() || header.GetEnd() > end)
            break;
        if (header.type == PptRecordType::kFbse && header.length >= kFbseSize) {
            PptPictureEntry entry;
            stream.ReadByte(entry.btWin32);
            stream.ReadByte(entry.btMacOS);
            stream.Read(entry.rgbUid.data(), 16);
            stream.ReadUInt16(entry.tag);
            stream.ReadUInt32(entry.size);
            stream.ReadUInt32(entry.cRef);
            stream.ReadUInt32(entry.foDelay);
            stream.ReadByte(entry.usage);
            stream.ReadByte(entry.cbName);
            m_pPictures->push_back(entry);
        }
        // Goes to the record's end however much of it was read, which also passes over records of
        // other types and anything stored behind the fixed FBSE fields.
        header.SkipRecord(stream);
    }
}

// Finds the blip through the store's list, checks its header, then decodes it by kind. The
// figure's class must already suit the kind, a CMetafileFigure for WMF and EMF or a CPictureFigure
// for the bitmaps; otherwise nothing is imported.
void CPptImporter::ImportPicture(int number, CFigure* figure)
{
    if (figure == nullptr || !m_pPictures || number < 1 ||
        static_cast<std::size_t>(number) > m_pPictures->size() || !m_pPictureStream)
        return;
    CStream& stream = *m_pPictureStream;
    const std::uint32_t kept = stream.Tell();
    const std::uint32_t size = GetStreamSize(stream);
    // Returns below this point call it first, so the picture stream is back at its old position
    // with no error left over from a failed read.
    const auto restore = [&stream, kept] {
        stream.ClearError();
        stream.Seek(kept);
    };
    // Blips are taken to lie back to back in list order, so the offset is the sum of the earlier
    // sizes: with sizes 100 and 250, picture 3 starts at 350. The 64-bit sum cannot wrap, and the
    // check against the stream size makes the later narrowing lossless.
    std::uint64_t offset = 0;
    for (int i = 0; i + 1 < number; ++i)
        offset += (*m_pPictures)[static_cast<std::size_t>(i)].size;
    if (size == 0 || offset + PptRecordHeader::kSize > size) {
        restore();
        return;
    }
    stream.Seek(static_cast<std::uint32_t>(offset));
    PptRecordHeader header;
    ReadRecordHeader(stream, header);
    if (stream.GetError() != kStreamNoError || stream.IsEof() ||
        header.type < PptRecordType::kBlipFirst || header.GetEnd() > size) {
        restore();
        return;
    }
    const std::uint16_t kind = header.instance & 0xFFFE;
    // The instance's lowest bit tells whether one or two 16-byte ids precede the data.
    const std::uint32_t uids = (header.instance & 1) != 0 ? 32 : 16;

    if (kind == kBlipWmf || kind == kBlipEmf) {
        auto* metafile = dynamic_cast<CMetafileFigure*>(figure);
        if (metafile == nullptr || header.length < uids + kMetafileHeaderSize) {
            restore();
            return;
        }
        stream.SeekRelative(static_cast<std::int32_t>(uids));
        std::uint32_t cbSize = 0;
        std::int32_t bounds[4] = {};
        std::int32_t point[2] = {};
        std::uint32_t cbSave = 0;
        BYTE compression = 0;
        BYTE filter = 0;
        stream.ReadUInt32(cbSize);
        // Bounds, point and the filter byte are not used afterwards; reading them moves the stream
        // on to the stored bytes.
        for (std::int32_t& value : bounds)
            stream.ReadLong(value);
        for (std::int32_t& value : point)
            stream.ReadLong(value);
        stream.ReadUInt32(cbSave);
        stream.ReadByte(compression);
        stream.ReadByte(filter);
        // Bytes left for the metafile: a body of 1050 with one id leaves 1050 - 16 - 34 = 1000.
        // The subtraction relies on the length test above, and holding cbSave to it keeps the
        // allocation within the stream.
        const std::uint32_t room = header.length - uids - kMetafileHeaderSize;
        if (stream.IsEof() || cbSave > room || cbSize > kMaxMetafileSize) {
            restore();
            return;
        }
        std::vector<BYTE> stored(cbSave);
        if (cbSave == 0 || stream.Read(stored.data(), cbSave) != cbSave) {
            restore();
            return;
        }
        std::vector<BYTE> bytes =
            compression == kNotCompressed ? std::move(stored) : InflateBlip(stored, cbSize);
        HENHMETAFILE handle = 0;
        if (!bytes.empty()) {
            const UINT count = static_cast<UINT>(bytes.size());
            // SetWinMetaFileBits converts the old format, so the figure receives an enhanced
            // metafile for both kinds.
            handle = kind == kBlipEmf ? SetEnhMetaFileBits(count, bytes.data())
                                      : SetWinMetaFileBits(count, bytes.data(), nullptr, nullptr);
        }
        if (handle)
            metafile->SetMetafile(handle);
        restore();
        return;
    }

    if (kind != kBlipJpeg && kind != kBlipPng && kind != kBlipDib) {
        restore();
        return;
    }
    auto* picture = dynamic_cast<CPictureFigure*>(figure);
    if (picture == nullptr || header.length < uids + 1) {
        restore();
        return;
    }
    // Bitmap blips have a single byte between the ids and the data: a body of 5017 with one id
    // holds 5000 bytes of picture.
    stream.SeekRelative(static_cast<std::int32_t>(uids + 1));
    std::vector<BYTE> data(header.length - uids - 1);
    if (data.empty() || stream.Read(data.data(), static_cast<std::uint32_t>(data.size())) !=
                            data.size()) {
        restore();
        return;
    }
    // An int thrown by the loaders is stopped here; otherwise it would skip the restore below and
    // leave the shared stream in the middle of the picture data.
    try {
        if (kind == kBlipJpeg)
            LoadJpeg(data, *picture);
        else if (kind == kBlipPng)
            LoadPng(data, *picture);
        else
            LoadDib(data, *picture);
    } catch (int) {
        // The figure's set-up refused the picture: the figure stays without one.
    }
    restore();
}
