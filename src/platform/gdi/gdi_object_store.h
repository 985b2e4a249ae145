#pragma once

#include "platform/gdi/bitmap_types.h"
#include "platform/gdi/gdi_types.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <type_traits>
#include <vector>

// The records behind the handles of pens, brushes, fonts and bitmaps, for the device contexts
// of the layer. Each kind lives in its own registry of live objects; a handle that is 0, dead or
// of another kind finds nothing.

struct CDibSectionBits; // dib.cpp

/// A pen. Cosmetic pens are the ones of CreatePen; geometric pens come from ExtCreatePen.
struct CPenObject {
    LOGPEN logPen;
    bool geometric = false;
    UINT endCap = PS_ENDCAP_ROUND;
    UINT join = PS_JOIN_ROUND;
    bool stock = false;
    int selectCount = 0; // device contexts holding it; DeleteObject refuses while above 0
};

/// A brush. Pattern brushes keep an 8 x 8 tile: monochrome tiles as row bytes (most significant
/// bit leftmost; a 1 bit paints in the background colour, a 0 bit in the text colour, both taken
/// when the brush fills), colour tiles as pixels. Hatched brushes are monochrome tiles whose 0
/// bits take the brush colour and whose 1 bits are left alone or take the background colour,
/// by the background mode.
struct CBrushObject {
    LOGBRUSH logBrush;
    bool monoPattern = false;
    std::array<BYTE, 8> monoRows{};
    std::array<COLORREF, 64> colorTile{};
    bool stock = false;
    int selectCount = 0;
    // A patterned brush is realised when a device context selects it: it keeps that context's
    // brush origin until UnrealizeObject lets the next selection take the origin again.
    bool realised = false;
    POINT realisedOrigin{};
};

struct CFontObject {
    LOGFONT logFont;
    bool stock = false;
    int selectCount = 0;
};

/// Storage for pixels that leaves elements made without a value as the memory had them: zeroed
/// by calloc, which hands out fresh pages of the system without writing them, or, for storage
/// its maker fills at once, as malloc left them. Only sizing an empty vector gives these;
/// growing one that was shrunk would show old values.
template <class T>
struct CZeroedAllocator {
    static_assert(std::is_trivially_default_constructible_v<T>);
    using value_type = T;
    using propagate_on_container_move_assignment = std::true_type;
    using propagate_on_container_copy_assignment = std::true_type;
    using propagate_on_container_swap = std::true_type;

    CZeroedAllocator() = default;
    explicit CZeroedAllocator(bool zeroedMemory) noexcept : zeroed(zeroedMemory) {}
    template <class U>
    CZeroedAllocator(const CZeroedAllocator<U>& other) noexcept : zeroed(other.zeroed)
    {
    }
    T* allocate(std::size_t count)
    {
        if (void* memory = zeroed ? std::calloc(count, sizeof(T)) : std::malloc(count * sizeof(T)))
            return static_cast<T*>(memory);
        throw std::bad_alloc();
    }
    void deallocate(T* memory, std::size_t /*count*/) noexcept { std::free(memory); }
    /// The allocation made the element already.
    template <class U>
    void construct(U* /*element*/) noexcept
    {
    }
    template <class U, class... Args>
    void construct(U* element, Args&&... args)
    {
        ::new (static_cast<void*>(element)) U(std::forward<Args>(args)...);
    }
    /// Any one frees what another allocated.
    friend bool operator==(const CZeroedAllocator&, const CZeroedAllocator&) { return true; }

    bool zeroed = true;
};

/// Paints `count` pixels with one value.
void FillPixels(DWORD* __restrict out, std::int64_t count, DWORD value);

/// A bitmap's pixels: always 32-bit words 0x00RRGGBB, monochrome bitmaps holding only 0 (black,
/// bit 0) and 0x00FFFFFF (white, bit 1). Rows are reached through Row(y), y counted from the
/// top; a bottom-up DIB section keeps its rows in memory from the bottom, as its bits pointer
/// shows them to the caller.
struct CBitmapObject {
    LONG width = 0;
    LONG height = 0;
    WORD bitsPixel = 32; // 1 or 32
    bool dibSection = false;
    bool bottomUp = false;
    bool stock = false;
    std::vector<DWORD, CZeroedAllocator<DWORD>> storage; // sized once, when the bitmap is made
    /// The device context the bitmap is selected into, if any: a bitmap is selected into one
    /// memory device context at a time (saved states of that device context included).
    const void* selectedInto = nullptr;
    int selectCount = 0;
    // ---- DIB sections in their own formats
    /// How a DIB section was made (header, masks, colours); for every format but 32 bits with
    /// the masks of the working pixels (sectionConverted) also its own bytes, which its bits
    /// pointer shows and which the working pixels are converted from and to.
    std::shared_ptr<CDibSectionBits> section;
    bool sectionConverted = false;

    DWORD* Row(LONG y)
    {
        const auto row = static_cast<std::size_t>(bottomUp ? height - 1 - y : y);
        return storage.data() + row * static_cast<std::size_t>(width);
    }
    const DWORD* Row(LONG y) const { return const_cast<CBitmapObject*>(this)->Row(y); }
    bool IsMono() const { return bitsPixel == 1; }
};

/// A logical palette: its entries as given, flags included.
struct CPaletteObject {
    std::vector<PALETTEENTRY> entries;
    bool stock = false;
    int selectCount = 0;
};

/// The most pixels a bitmap may have (512 MiB of pixels); larger requests fail.
inline constexpr std::int64_t kMaxBitmapPixels = std::int64_t{1} << 27;

HPEN AddPenObject(const CPenObject& pen);
CPenObject* FindPenObject(HPEN pen);
BOOL DestroyPenObject(HPEN pen);

HBRUSH AddBrushObject(const CBrushObject& brush);
CBrushObject* FindBrushObject(HBRUSH brush);
BOOL DestroyBrushObject(HBRUSH brush);

HFONT AddFontObject(const CFontObject& font);
CFontObject* FindFontObject(HFONT font);
BOOL DestroyFontObject(HFONT font);

/// A bitmap of the size with zeroed pixels, 1 or 32 bits; 0 when the size is not positive,
/// beyond kMaxBitmapPixels or memory is short.
HBITMAP AddBitmapObject(LONG width, LONG height, WORD bitsPixel, bool dibSection = false,
                        bool bottomUp = false);
/// A 32-bit bitmap of the size with every pixel `pixel` (0x00RRGGBB), made in one pass.
HBITMAP AddFilledBitmapObject(LONG width, LONG height, DWORD pixel);
CBitmapObject* FindBitmapObject(HBITMAP bitmap);
BOOL DestroyBitmapObject(HBITMAP bitmap);

HPALETTE AddPaletteObject(const CPaletteObject& palette);
CPaletteObject* FindPaletteObject(HPALETTE palette);
BOOL DestroyPaletteObject(HPALETTE palette);

// ---- DIB sections in their own formats
/// Before the layer reads a bitmap's working pixels: drawing not yet in a converted DIB
/// section's bytes goes there, and bytes the program changed come into the working pixels.
void SyncDibSectionForRead(const CBitmapObject& bitmap);
/// Before the layer draws on a bitmap: as for reading, then the working pixels count as newer
/// until the next read or GdiFlush.
void SyncDibSectionForWrite(CBitmapObject& bitmap);

inline void PrepareBitmapRead(const CBitmapObject& bitmap)
{
    if (bitmap.sectionConverted)
        SyncDibSectionForRead(bitmap);
}

inline void PrepareBitmapWrite(CBitmapObject& bitmap)
{
    if (bitmap.sectionConverted)
        SyncDibSectionForWrite(bitmap);
}

/// The 1 x 1 monochrome bitmap that every memory device context starts with.
HBITMAP GetDefaultBitmap();
