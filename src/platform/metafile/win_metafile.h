#pragma once

#include "platform/metafile/enh_metafile.h"

#include <optional>
#include <span>

class CDC;

/// The size a Windows metafile is given, as the framework's metafile picture: the mapping mode
/// and, for MM_ANISOTROPIC and MM_ISOTROPIC, the suggested size in 0.01 mm (0 when none).
struct METAFILEPICT {
    LONG mm = 8; // MM_ANISOTROPIC
    LONG xExt = 0;
    LONG yExt = 0;
    DWORD hMF = 0;
};

/// The 22-byte header in front of a placeable Windows metafile.
struct CPlaceableHeader {
    DWORD key = 0;
    WORD handle = 0;
    short left = 0, top = 0, right = 0, bottom = 0;
    WORD unitsPerInch = 0;
    DWORD reserved = 0;
    WORD checksum = 0;
};

inline constexpr std::size_t kPlaceableHeaderSize = 22;
inline constexpr std::size_t kWinMetaHeaderSize = 18;
/// The resolution taken for a metafile whose placeable header gives 0 units per inch, or that
/// has none: twips, as the drawing programs writing Windows metafiles mostly use.
inline constexpr int kDefaultWinMetaUnitsPerInch = 1440;

/// The placeable header at the start of the bytes, when they start with the placeable key.
std::optional<CPlaceableHeader> ReadPlaceableHeader(std::span<const BYTE> bytes);

/// An enhanced metafile holding the picture of the Windows-metafile bytes (from its 18-byte
/// header on, type 1 or 2), made by playing its records into a metafile device context. The
/// picture's size: the picture's suggested size when given; otherwise the window extent the
/// metafile sets, at kDefaultWinMetaUnitsPerInch; otherwise what it draws, in pixels of the
/// reference device. 0 for bytes that are no Windows metafile.
HENHMETAFILE SetWinMetaFileBits(UINT byteCount, const BYTE* bytes, CDC* reference,
                                const METAFILEPICT* picture);

/// The same for a whole file, with or without placeable header: the placeable header's box and
/// resolution (kDefaultWinMetaUnitsPerInch for 0) give the size.
HENHMETAFILE ConvertWindowsMetafile(std::span<const BYTE> file, CDC* reference);

/// Plays the Windows-metafile bytes (from the 18-byte header on) onto the device context in its
/// current mapping; FALSE for bytes that are no Windows metafile.
BOOL PlayWinMetaFile(CDC* dc, std::span<const BYTE> bytes);
