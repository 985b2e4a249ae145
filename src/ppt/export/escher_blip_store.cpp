#include "ppt/export/escher_blip_store.h"

#include "figure/figure.h"
#include "figures/metafile_figure.h"
#include "figures/picture_figure.h"
#include "platform/gdi/bitmap_types.h"
#include "platform/memory/global_memory.h"
#include "platform/metafile/enh_metafile.h"
#include "render/jpeg_codec.h"
#include "render/packed_dib_conversion.h"
#include "storage/stream/memory_stream.h"
#include "storage/stream/zlib_codec.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr std::uint32_t kBlipCopyChunk = 262144;
constexpr std::uint32_t kJpegHeaderSize = 25;
constexpr std::uint32_t kEmfHeaderSize = 58;
constexpr int kJpegQuality = 90;

} // namespace

EscherBlip::EscherBlip(std::uint32_t number, std::uint32_t offset, EscherBlipKind kind)
    : m_Offset(offset), m_Kind(kind)
{
    std::memcpy(m_Id, &number, sizeof number);
}

void EscherBlip::WriteFbse(CStream& stream, BOOL delayed, std::uint32_t extra) const
{
    const auto kind = static_cast<std::uint32_t>(m_Kind);
    stream.WriteUInt32(0xF0070000u | kind << 4 | 2);
    stream.WriteUInt32(extra + 36);
    stream.WriteByte(static_cast<BYTE>(kind));
    stream.WriteByte(m_Kind == EscherBlipKind::Emf || m_Kind == EscherBlipKind::Wmf
                         ? BYTE{4}
                         : static_cast<BYTE>(kind));
    stream.Write(m_Id, sizeof m_Id);
    stream.WriteUInt16(0);
    stream.WriteUInt32(GetRecordSize());
    stream.WriteUInt32(m_RefCount);
    stream.WriteUInt32(delayed ? m_Offset : 0);
    stream.WriteUInt32(0);
}

const EscherBlip* CEscherBlipStore::GetBlip(int index) const
{
    if (index < 1 || index > GetCount())
        return nullptr;
    return m_Blips[static_cast<std::size_t>(index - 1)].get();
}

int CEscherBlipStore::Add(std::unique_ptr<EscherBlip> blip)
{
    m_Blips.push_back(std::move(blip));
    return GetCount();
}

std::unique_ptr<EscherBlip> CEscherBlipStore::NewBlip(std::uint32_t offset, EscherBlipKind kind)
{
    return std::make_unique<EscherBlip>(m_NextNumber++, offset, kind);
}

std::uint32_t CEscherBlipStore::GetSize(CStream* blipStream) const
{
    std::uint32_t size = 8;
    for (const auto& blip : m_Blips) {
        size += 44;
        if (blipStream != nullptr)
            size += blip->GetRecordSize();
    }
    return size == 8 ? 0 : size;
}

void CEscherBlipStore::Write(CStream& stream, CStream* blipStream) const
{
    const std::uint32_t size = GetSize(blipStream);
    if (size < 9)
        return;
    stream.WriteUInt32(0xF001001F);
    stream.WriteUInt32(size - 8);
    const std::uint32_t restore = blipStream != nullptr ? blipStream->Tell() : 0;
    std::vector<BYTE> chunk;
    for (const auto& blip : m_Blips) {
        if (blipStream == nullptr) {
            blip->WriteFbse(stream, TRUE, 0);
            continue;
        }
        blip->WriteFbse(stream, FALSE, blip->GetRecordSize());
        blipStream->Seek(blip->m_Offset);
        std::uint16_t first = 0;
        blipStream->ReadUInt16(first);
        stream.WriteUInt16(first);
        stream.WriteUInt16(static_cast<std::uint16_t>(0xF018 + static_cast<int>(blip->m_Kind)));
        const std::uint32_t length = blip->GetRecordSize() - 8;
        stream.WriteUInt32(length);
        blipStream->Seek(blip->m_Offset + 8);
        for (std::uint32_t done = 0; done < length;) {
            const std::uint32_t piece = std::min(length - done, kBlipCopyChunk);
            chunk.assign(piece, 0);
            blipStream->Read(chunk.data(), piece);
            stream.Write(chunk.data(), piece);
            done += piece;
        }
    }
    if (blipStream != nullptr)
        blipStream->Seek(restore);
}

int CEscherBlipStore::WriteJpegBlip(CStream& pictures, std::span<const BYTE> jpeg)
{
    if (jpeg.empty())
        return 0;
    auto blip = NewBlip(pictures.Tell(), EscherBlipKind::Jpeg);
    blip->m_DataSize = static_cast<std::uint32_t>(jpeg.size());
    blip->m_HeaderSize = kJpegHeaderSize;
    pictures.WriteUInt32(0xF01D46A0);
    pictures.WriteUInt32(blip->m_DataSize + 17);
    pictures.Write(blip->m_Id, sizeof blip->m_Id);
    pictures.WriteByte(0xFF);
    pictures.Write(jpeg.data(), blip->m_DataSize);
    return Add(std::move(blip));
}

int CEscherBlipStore::WriteEmfBlip(CStream& pictures, std::span<const BYTE> emf,
                                   const CLongRect* rect)
{
    if (emf.empty())
        return 0;
    CMemoryStream packed(0, 0x10000);
    CZCodec codec(CZCodec::kDefaultBufferSize, CZCodec::kDefaultBufferSize,
                  CZCodec::kDefaultMemoryLevel);
    codec.BeginCompression(6);
    if (codec.Write(packed, emf.data(), static_cast<DWORD>(emf.size())) < 0 ||
        codec.EndCompression() < 0)
        return 0;
    const void* packedBytes = packed.GetData();
    const std::uint32_t packedSize = packed.GetEndOfData();
    if (packedSize == 0)
        return 0;
    const LONG w = rect != nullptr ? rect->GetWidth() : 0;
    const LONG h = rect != nullptr ? rect->GetHeight() : 0;
    auto blip = NewBlip(pictures.Tell(), EscherBlipKind::Emf);
    blip->m_DataSize = packedSize;
    blip->m_HeaderSize = kEmfHeaderSize;
    pictures.WriteUInt32(0xF01A3D40);
    pictures.WriteUInt32(packedSize + 50);
    pictures.Write(blip->m_Id, sizeof blip->m_Id);
    pictures.WriteUInt32(static_cast<std::uint32_t>(emf.size()));
    pictures.WriteLong(0);
    pictures.WriteLong(0);
    pictures.WriteLong(static_cast<LONG>(w / 10000.0 * 1027));
    pictures.WriteLong(static_cast<LONG>(h / 10000.0 * 1027));
    pictures.WriteLong(w * 360);
    pictures.WriteLong(h * 360);
    pictures.WriteUInt32(packedSize);
    pictures.WriteByte(0);
    pictures.WriteByte(0xFE);
    pictures.Write(packedBytes, packedSize);
    return Add(std::move(blip));
}

int CEscherBlipStore::WriteBlip(CStream& pictures, CFigure* figure, const CLongRect* rect)
{
    if (figure == nullptr)
        return 0;
    if (figure->GetType() == FigureType::Picture) {
        const std::vector<BYTE> jpeg = WriteBitmapAsJpeg(figure);
        return WriteJpegBlip(pictures, jpeg);
    }
    if (figure->GetType() == FigureType::Metafile) {
        const HENHMETAFILE metafile = static_cast<CMetafileFigure*>(figure)->GetMetafile();
        const UINT size = metafile != 0 ? GetEnhMetaFileBits(metafile, 0, nullptr) : 0;
        if (size == 0)
            return 0;
        std::vector<BYTE> bits(size);
        if (GetEnhMetaFileBits(metafile, size, bits.data()) != size)
            return 0;
        return WriteEmfBlip(pictures, bits, rect);
    }
    return 0;
}

int CEscherBlipStore::AddPatternBlip(CStream& pictures, std::span<const BYTE> rows)
{
    const auto n = static_cast<std::uint32_t>(rows.size());
    auto blip = NewBlip(pictures.Tell(), EscherBlipKind::Dib);
    blip->m_DataSize = 40 + 4 * n + 8;
    blip->m_HeaderSize = kJpegHeaderSize;
    pictures.WriteUInt32(0xF01F7A80);
    pictures.WriteUInt32(blip->m_DataSize + 17);
    pictures.Write(blip->m_Id, sizeof blip->m_Id);
    pictures.WriteByte(0xFF);
    pictures.WriteUInt32(40);
    pictures.WriteLong(8);
    pictures.WriteLong(static_cast<LONG>(n));
    pictures.WriteUInt16(1);
    pictures.WriteUInt16(1);
    pictures.WriteUInt32(0);
    pictures.WriteUInt32(4 * n);
    pictures.WriteLong(2953);
    pictures.WriteLong(2953);
    pictures.WriteUInt32(2);
    pictures.WriteUInt32(2);
    pictures.WriteUInt32(0x00FFFFFF);
    pictures.WriteUInt32(0x00000000);
    for (std::uint32_t i = n; i > 0; --i)
        pictures.WriteUInt32(rows[i - 1]);
    return Add(std::move(blip));
}

BOOL CEscherBlipStore::GetBlipInfo(int index, std::uint32_t* size, EscherBlipKind* kind) const
{
    const EscherBlip* blip = GetBlip(index);
    if (blip == nullptr)
        return FALSE;
    if (size != nullptr)
        *size = blip->GetRecordSize();
    if (kind != nullptr)
        *kind = blip->m_Kind;
    return TRUE;
}

void CEscherBlipStore::ShiftOffsets(std::int32_t delta)
{
    for (auto& blip : m_Blips)
        blip->m_Offset += static_cast<std::uint32_t>(delta);
}

BOOL EqualTriples(const std::uint32_t* a, const std::uint32_t* b)
{
    return a[0] == b[0] && a[1] == b[1] && a[2] == b[2] ? TRUE : FALSE;
}

std::vector<BYTE> WriteBitmapAsJpeg(CFigure* figure)
{
    std::vector<BYTE> result;
    if (figure == nullptr || figure->GetType() != FigureType::Picture)
        return result;
    auto* picture = static_cast<CPictureFigure*>(figure);
    if (picture->GetBitmap() == 0)
        return result;
    HGLOBAL dib = BitmapToDibEx(picture->GetBitmap(), 24, picture->GetPalette());
    if (dib == 0)
        return result;
    const auto* header = static_cast<const BITMAPINFOHEADER*>(GlobalLock(dib));
    if (header == nullptr) {
        GlobalFree(dib);
        return result;
    }
    if (header->biBitCount != 24 || header->biSize < sizeof(BITMAPINFOHEADER)) {
        GlobalUnlock(dib);
        GlobalFree(dib);
        return result;
    }
    const int width = header->biWidth;
    const int height = header->biHeight < 0 ? -header->biHeight : header->biHeight;
    const bool bottomUp = header->biHeight > 0;
    const auto* bits = reinterpret_cast<const BYTE*>(header) + header->biSize +
                       static_cast<std::size_t>(header->biClrUsed) * 4;
    const std::size_t stride = ((static_cast<std::size_t>(width) * 3) + 3) & ~std::size_t{3};
    char* buffer = nullptr;
    std::size_t length = 0;
    std::FILE* file = width > 0 && height > 0 ? open_memstream(&buffer, &length) : nullptr;
    if (file != nullptr) {
        JpegWriteSettings settings;
        settings.width = width;
        settings.height = height;
        settings.color = true;
        settings.quality = kJpegQuality;
        const bool written = WriteJpegStream(file, settings, [&](int y, std::span<BYTE> row) {
            const BYTE* source =
                bits + stride * static_cast<std::size_t>(bottomUp ? height - 1 - y : y);
            for (int x = 0; x < width; ++x) {
                row[3 * x] = source[3 * x + 2];
                row[3 * x + 1] = source[3 * x + 1];
                row[3 * x + 2] = source[3 * x];
            }
        });
        std::fclose(file);
        if (written && buffer != nullptr)
            result.assign(buffer, buffer + length);
        std::free(buffer);
    }
    GlobalUnlock(dib);
    GlobalFree(dib);
    return result;
}
