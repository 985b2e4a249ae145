/*
 * Creates logical palettes in the GDI object store and reads, changes and colour-matches their
 * entries. The functions that take a handle look the object up on each call, so nothing is held
 * here between calls. CPalette adds no palette logic of its own: its members pass their handle to
 * those functions.
 */
#include "platform/gdi/palette.h"

#include "platform/gdi/gdi_object_store.h"

#include <algorithm>
#include <cstdint>

namespace {

constexpr WORD kPaletteVersion = 0x300;
constexpr UINT kMaxPaletteEntries = 1024;

constexpr PALETTEENTRY kDefaultEntries[20] = {
    {0, 0, 0, 0},       {128, 0, 0, 0},     {0, 128, 0, 0},     {128, 128, 0, 0},
    {0, 0, 128, 0},     {128, 0, 128, 0},   {0, 128, 128, 0},   {192, 192, 192, 0},
    {192, 220, 192, 0}, {166, 202, 240, 0}, {255, 251, 240, 0}, {160, 160, 164, 0},
    {128, 128, 128, 0}, {255, 0, 0, 0},     {0, 255, 0, 0},     {255, 255, 0, 0},
    {0, 0, 255, 0},     {255, 0, 255, 0},   {0, 255, 255, 0},   {255, 255, 255, 0},
};

} // namespace

const PALETTEENTRY* GetDefaultPaletteEntries()
{
    return kDefaultEntries;
}

HPALETTE CreatePalette(const LOGPALETTE* logPalette)
{
    // The null test must come first, as the other tests read the record.
    if (!logPalette || logPalette->palVersion != kPaletteVersion ||
        logPalette->palNumEntries == 0 || logPalette->palNumEntries > kMaxPaletteEntries)
        return 0;
    CPaletteObject palette;
    // The record holds palNumEntries entries, though it declares one.
    const PALETTEENTRY* entries = logPalette->palPalEntry;
    palette.entries.assign(entries, entries + logPalette->palNumEntries);
    return AddPaletteObject(palette);
}

UINT GetPaletteEntries(HPALETTE palette, UINT start, UINT count, PALETTEENTRY* entries)
{
    const CPaletteObject* object = FindPaletteObject(palette);
    if (!object)
        return 0;
    const auto size = static_cast<UINT>(object->entries.size());
    // Tested before `start`, so a count query works with whatever range the caller passes.
    if (!entries)
        return size;
    if (start >= size)
        return 0;
    // `start` is below `size` here, so the subtraction cannot wrap, as `start + count` could. With
    // 256 entries, start 250 and count 10, 6 are copied.
    const UINT copied = std::min(count, size - start);
    std::copy_n(object->entries.begin() + start, copied, entries);
    return copied;
}

UINT SetPaletteEntries(HPALETTE palette, UINT start, UINT count, const PALETTEENTRY* entries)
{
    CPaletteObject* object = FindPaletteObject(palette);
    // Stock palettes can be read but not written; the answer 0 is the same as for a dead handle.
    if (!object || object->stock || !entries)
        return 0;
    const auto size = static_cast<UINT>(object->entries.size());
    if (start >= size)
        return 0;
    const UINT copied = std::min(count, size - start);
    std::copy_n(entries, copied, object->entries.begin() + start);
    return copied;
}

UINT GetNearestPaletteIndex(HPALETTE palette, COLORREF color)
{
    const CPaletteObject* object = FindPaletteObject(palette);
    if (!object)
        return GDI_ERROR_INDEX;
    UINT best = 0;
    // -1 marks that no entry has been compared yet. The strict comparison keeps the lower index on
    // a tie: for grey 10 against entries of grey 0 and grey 20, both score 300 and index 0 stays.
    std::int64_t bestDistance = -1;
    for (std::size_t i = 0; i < object->entries.size(); ++i) {
        const PALETTEENTRY& entry = object->entries[i];
        const std::int64_t dr = std::int64_t{GetRValue(color)} - entry.peRed;
        const std::int64_t dg = std::int64_t{GetGValue(color)} - entry.peGreen;
        const std::int64_t db = std::int64_t{GetBValue(color)} - entry.peBlue;
        const std::int64_t distance = dr * dr + dg * dg + db * db;
        if (bestDistance < 0 || distance < bestDistance) {
            bestDistance = distance;
            best = static_cast<UINT>(i);
        }
    }
    return best;
}

CPalette* CPalette::FromHandle(HPALETTE palette)
{
    return dynamic_cast<CPalette*>(CGdiObject::FromHandle(palette));
}

BOOL CPalette::CreatePalette(const LOGPALETTE* logPalette)
{
    // The `::` picks the free function; without it the name would find this member again.
    return Attach(::CreatePalette(logPalette));
}

int CPalette::GetEntryCount() const
{
    return static_cast<int>(::GetPaletteEntries(m_hObject, 0, 0, nullptr));
}
