#include "core/file_records.h"
#include "figures/picture_figure.h"
#include "platform/memory/global_memory.h"

// The stored records of a picture: the figure's record, then the picture as a packed DIB
// (GetPackedDib, SetPackedDib) and the two reserved words.

namespace {

/// Before this format a string stood where the picture is now; readers drop it.
constexpr int kPackedDibFormat = 11;

} // namespace

void CPictureFigure::SerializeFile(CArchiveEx& ar, int version)
{
    CFigure::SerializeFile(ar, version);
    if (ar.IsStoring()) {
        HGLOBAL dib = GetPackedDib();
        ar.WriteBlock(dib);
        GlobalFree(dib);
    } else if (version >= kPackedDibFormat) {
        HGLOBAL dib = 0;
        if (!ar.ReadDibBlock(dib))
            throw CArchiveException(CArchiveException::endOfFile);
        // A block that holds no readable picture leaves the figure without one.
        if (dib && !SetPackedDib(dib))
            ReleaseBitmap();
        GlobalFree(dib);
    } else {
        std::string dropped;
        ar.ReadString(dropped);
    }
    for (std::int32_t& word : m_Reserved)
        SerializeLong(ar, word);
}

// The compound form: the same fields through the framework archive.
void CPictureFigure::Serialize(CArchive& ar, int version)
{
    CFigure::Serialize(ar, version);
}
