#pragma once

#include "platform/gdi/bitmap_types.h"
#include "platform/gdi/gdi_object.h"
#include "platform/gdi/gdi_types.h"

// Logical palettes. The screen is never a palette device: palettes are kept, selected and
// realised so that code written for palette devices runs, and they give the colours of
// palette-indexed DIBs and of PALETTEINDEX colours.

/// A colour that names entry `index` of the selected palette.
constexpr COLORREF PALETTEINDEX(WORD index)
{
    return 0x01000000u | index;
}

/// A colour matched to the selected palette; here the colour itself.
constexpr COLORREF PALETTERGB(BYTE red, BYTE green, BYTE blue)
{
    return 0x02000000u | RGB(red, green, blue);
}

inline constexpr UINT GDI_ERROR_INDEX = 0xFFFFFFFF;

/// A palette of the record's entries (version 0x300, 1 to 1024 entries; flags kept); 0 otherwise.
HPALETTE CreatePalette(const LOGPALETTE* logPalette);
/// Copies entries [start, start + count) that exist; answers how many were copied. Without a
/// buffer, answers the palette's entry count.
UINT GetPaletteEntries(HPALETTE palette, UINT start, UINT count, PALETTEENTRY* entries);
UINT SetPaletteEntries(HPALETTE palette, UINT start, UINT count, const PALETTEENTRY* entries);
/// The entry nearest to the colour (sum of squared differences, the first on ties);
/// GDI_ERROR_INDEX for a dead handle.
UINT GetNearestPaletteIndex(HPALETTE palette, COLORREF color);
/// The 20 colours of the default palette, in order.
const PALETTEENTRY* GetDefaultPaletteEntries();

/// The framework's palette object.
class CPalette : public CGdiObject {
public:
    static CPalette* FromHandle(HPALETTE palette);
    operator HPALETTE() const { return m_hObject; } // NOLINT: converts like the framework's

    BOOL CreatePalette(const LOGPALETTE* logPalette);
    int GetEntryCount() const;
    UINT GetPaletteEntries(UINT start, UINT count, PALETTEENTRY* entries) const
    {
        return ::GetPaletteEntries(m_hObject, start, count, entries);
    }
    UINT SetPaletteEntries(UINT start, UINT count, const PALETTEENTRY* entries)
    {
        return ::SetPaletteEntries(m_hObject, start, count, entries);
    }
    UINT GetNearestPaletteIndex(COLORREF color) const
    {
        return ::GetNearestPaletteIndex(m_hObject, color);
    }
};
