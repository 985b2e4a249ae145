#include "render/image_palette.h"

BOOL CImagePalette::Create(int count, const BYTE* reds, const BYTE* greens, const BYTE* blues)
{
    if (IsCreated() || count < 1 || count > 256 || !reds)
        return FALSE;
    if (!greens)
        greens = reds;
    if (!blues)
        blues = reds;
    m_Entries.resize(static_cast<std::size_t>(count));
    for (std::size_t i = 0; i < m_Entries.size(); ++i)
        m_Entries[i] = PALETTEENTRY{reds[i], greens[i], blues[i], 0};
    return TRUE;
}

BOOL CImagePalette::CreateFromEntries(std::span<const PALETTEENTRY> entries)
{
    if (IsCreated() || entries.empty() || entries.size() > 256)
        return FALSE;
    m_Entries.assign(entries.begin(), entries.end());
    for (PALETTEENTRY& entry : m_Entries)
        entry.peFlags = 0;
    return TRUE;
}

UINT CImagePalette::GetNearestIndex(BYTE red, BYTE green, BYTE blue) const
{
    UINT best = 0;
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
