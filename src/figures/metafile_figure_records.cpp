#include "core/file_records.h"
#include "figures/metafile_figure.h"
#include "platform/metafile/enh_metafile.h"

#include <vector>

// The stored records of a metafile figure: the figure's record, then the 24-byte placeable
// header (GetStoredPlaceable, SetStoredPlaceable) and the metafile's bytes (GetMetafile,
// AttachMetafile), none when the figure holds no metafile.

void CMetafileFigure::SerializeFile(CArchiveEx& ar, int version)
{
    CFigure::SerializeFile(ar, version);
    if (ar.IsStoring()) {
        const auto header = GetStoredPlaceable();
        ar.Write(header.data(), static_cast<UINT>(header.size()));
        const HENHMETAFILE emf = GetMetafile();
        const UINT size = emf ? GetEnhMetaFileBits(emf, 0, nullptr) : 0;
        std::vector<BYTE> bits(size);
        if (size > 0 && GetEnhMetaFileBits(emf, size, bits.data()) != size)
            throw CArchiveException(CArchiveException::genericException);
        ar.WriteLong(static_cast<LONG>(size));
        ar.Write(bits.data(), size);
        return;
    }
    std::array<BYTE, kStoredPlaceableSize> header{};
    if (ar.Read(header.data(), static_cast<UINT>(header.size())) != header.size())
        throw CArchiveException(CArchiveException::endOfFile);
    SetStoredPlaceable(header);
    LONG size = 0;
    ar.ReadLong(size);
    if (size < 0 || static_cast<ULONGLONG>(size) > ar.GetBytesLeft())
        throw CArchiveException(CArchiveException::badSchema);
    std::vector<BYTE> bits(static_cast<std::size_t>(size));
    if (ar.Read(bits.data(), static_cast<UINT>(size)) != static_cast<UINT>(size))
        throw CArchiveException(CArchiveException::endOfFile);
    // Bytes that hold no enhanced metafile leave the figure without one.
    const HENHMETAFILE emf =
        size > 0 ? SetEnhMetaFileBits(static_cast<UINT>(size), bits.data()) : HENHMETAFILE{};
    if (emf)
        AttachMetafile(emf);
    else
        ReleaseMetafile();
}

// The compound form: the same fields through the framework archive.
void CMetafileFigure::Serialize(CArchive& ar, int version)
{
    CFigure::Serialize(ar, version);
}
