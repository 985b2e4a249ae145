/*
 * Keeps a picture's colours twice: as a plain list for lookups and as the GDI palette made from
 * it. Create gathers separate colour channels and passes them to CreateFromEntries, which fills
 * both. A non-empty list marks the palette as made, so the two must succeed or fail together.
 */
#include "render/image_palette.h"

#include <algorithm>
#include <array>

BOOL CImagePalette::Create(int count, const BYTE* reds, const BYTE* greens, const BYTE* blues)
{
    if (IsCreated() || count < 1 || count > 256 || !reds)
        return FALSE;
    if (!greens)
        greens = reds;
    if (!blues)
        blues = reds;
    std::vector<PALETTEENTRY> entries(static_cast<std::size_t>(count));
    for (std::size_t i = 0; i < entries.size(); ++i)
        entries[i] = PALETTEENTRY{reds[i], greens[i], blues[i], 0};
    return CreateFromEntries(entries);
}

BOOL CImagePalette::CreateFromEntries(std::span<const PALETTEENTRY> entries)
{
    if (IsCreated() || entries.empty() || entries.size() > 256)
        return FALSE;
    m_Entries.assign(entries.begin(), entries.end());
    for (PALETTEENTRY& entry : m_Entries)
        entry.peFlags = 0;
    // LOGPALETTE declares a single entry; the array behind it gives GDI the room for up to 256 in
    // one run.
    struct {
        LOGPALETTE header;
        std::array<PALETTEENTRY, 255> more;
    } record{};
    record.header.palVersion = 0x300;
    record.header.palNumEntries = static_cast<WORD>(m_Entries.size());
    record.header.palPalEntry[0] = m_Entries[0];
    std::copy(m_Entries.begin() + 1, m_Entries.end(), record.more.begin());
    if (!CreatePalette(&record.header)) {
        // Emptied again so that IsCreated stays false and another attempt is possible.
        m_Entries.clear();
        return FALSE;
    }
    return TRUE;
}

UINT CImagePalette::GetNearestIndex(BYTE red, BYTE green, BYTE blue) const
{
    UINT best = 0;
    // Above the largest possible distance, 3 * 255 * 255 = 195075, so the first entry is always
    // taken.
    int bestDistance = 3 * 256 * 256;
    for (std::size_t i = 0; i < m_Entries.size(); ++i) {
        const int dr = m_Entries[i].peRed - red;
        const int dg = m_Entries[i].peGreen - green;
        const int db = m_Entries[i].peBlue - blue;
        const int distance = dr * dr + dg * dg + db * db;
        if (distance < bestDistance) {
            bestDistance = distance;
            best = static_cast<UINT>(i);
        }
    }
    return best;
}

BOOL CImagePalette::GetEntry(int index, BYTE& red, BYTE& green, BYTE& blue) const
{
    if (index < 0 || index >= GetEntryCount())
        return FALSE;
    const PALETTEENTRY& entry = m_Entries[static_cast<std::size_t>(index)];
    red = entry.peRed;
    green = entry.peGreen;
    blue = entry.peBlue;
    return TRUE;
}
