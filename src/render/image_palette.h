#pragma once

#include "platform/gdi/bitmap_types.h"
#include "platform/gdi/palette.h"

#include <span>
#include <vector>

/// The logical palette of a raster image: up to 256 colours, made once. It is a palette object
/// too, selected into device contexts while the image draws.
class CImagePalette : public CPalette {
public:
    /// Makes the palette of `count` entries (1 to 256), flags 0. Greens and blues default to
    /// the reds when absent. FALSE when the palette already exists or the count is out of range.
    BOOL Create(int count, const BYTE* reds, const BYTE* greens = nullptr,
                const BYTE* blues = nullptr);
    BOOL CreateFromEntries(std::span<const PALETTEENTRY> entries);

    /// The entry closest to the colour (smallest sum of squared differences; the first of
    /// equals), or 0 for an empty palette.
    UINT GetNearestIndex(BYTE red, BYTE green, BYTE blue) const;
    /// FALSE for an index outside the palette.
    BOOL GetEntry(int index, BYTE& red, BYTE& green, BYTE& blue) const;

    int GetEntryCount() const { return static_cast<int>(m_Entries.size()); }
    std::span<const PALETTEENTRY> GetEntries() const { return m_Entries; }
    bool IsCreated() const { return !m_Entries.empty(); }

private:
    std::vector<PALETTEENTRY> m_Entries;
};
