/*
 * Keeps the records behind drawing handles, one registry for each kind, and hands out handles for
 * them. An Add function puts a record on the heap and registers it, Find turns a handle back into
 * a pointer to that same record, and Destroy removes it unless it is stock or selected. Device
 * contexts and wrappers thus share state through the record, such as selectCount, which decides
 * whether a deletion goes through. Bitmaps take a path of their own, because their pixel storage
 * is checked for size and may fail to be allocated.
 */
#include "platform/gdi/gdi_object_store.h"

#include "platform/framework/handle_registry.h"

#include <new>
#include <utility>

namespace {

// Like the other registries below, made on the first call, so code that runs during static
// initialisation can already use it.
COwningHandleRegistry<CPenObject>& Pens()
{
    static COwningHandleRegistry<CPenObject> s_Pens(HandleKind::Pen);
    return s_Pens;
}

COwningHandleRegistry<CBrushObject>& Brushes()
{
    static COwningHandleRegistry<CBrushObject> s_Brushes(HandleKind::Brush);
    return s_Brushes;
}

COwningHandleRegistry<CFontObject>& Fonts()
{
    static COwningHandleRegistry<CFontObject> s_Fonts(HandleKind::Font);
    return s_Fonts;
}

COwningHandleRegistry<CBitmapObject>& Bitmaps()
{
    static COwningHandleRegistry<CBitmapObject> s_Bitmaps(HandleKind::Bitmap);
    return s_Bitmaps;
}

COwningHandleRegistry<CPaletteObject>& Palettes()
{
    static COwningHandleRegistry<CPaletteObject> s_Palettes(HandleKind::Palette);
    return s_Palettes;
}

// Stock objects and objects still selected into a device context survive DeleteObject: the
// call succeeds for a stock object and fails for a selected one, as GDI answers.
template <class T>
BOOL Destroy(COwningHandleRegistry<T>& registry, HGDIOBJ handle)
{
    const T* object = registry.Lookup(handle);
    if (!object)
        return FALSE;
    // Tested before selectCount, so a stock object answers TRUE even while it is selected.
    if (object->stock)
        return TRUE;
    if (object->selectCount > 0)
        return FALSE;
    return registry.Remove(handle) != nullptr;
}

} // namespace

HPEN AddPenObject(const CPenObject& pen)
{
    // The registry gets its own copy; later changes must go through the pointer from
    // FindPenObject.
    return Pens().Add(std::make_unique<CPenObject>(pen));
}

CPenObject* FindPenObject(HPEN pen)
{
    return Pens().Lookup(pen);
}

BOOL DestroyPenObject(HPEN pen)
{
    return Destroy(Pens(), pen);
}

HBRUSH AddBrushObject(const CBrushObject& brush)
{
    // The whole record is copied, selectCount and realised included. A copy made from a brush in
    // use needs both reset, or Destroy would refuse it.
    return Brushes().Add(std::make_unique<CBrushObject>(brush));
}

CBrushObject* FindBrushObject(HBRUSH brush)
{
    return Brushes().Lookup(brush);
}

BOOL DestroyBrushObject(HBRUSH brush)
{
    return Destroy(Brushes(), brush);
}

HFONT AddFontObject(const CFontObject& font)
{
    return Fonts().Add(std::make_unique<CFontObject>(font));
}

CFontObject* FindFontObject(HFONT font)
{
    return Fonts().Lookup(font);
}

BOOL DestroyFontObject(HFONT font)
{
    return Destroy(Fonts(), font);
}

HPALETTE AddPaletteObject(const CPaletteObject& palette)
{
    return Palettes().Add(std::make_unique<CPaletteObject>(palette));
}

CPaletteObject* FindPaletteObject(HPALETTE palette)
{
    return Palettes().Lookup(palette);
}

BOOL DestroyPaletteObject(HPALETTE palette)
{
    return Destroy(Palettes(), palette);
}

namespace {

// A bitmap record of the size; its pixels zeroed, or, when not, for the caller to fill whole.
HBITMAP AddBitmapRecord(LONG width, LONG height, WORD bitsPixel, bool dibSection, bool bottomUp,
                        bool zeroed)
{
    // Also keeps the division below from meeting a zero height.
    if (width <= 0 || height <= 0 || (bitsPixel != 1 && bitsPixel != 32))
        return 0;
    // Dividing avoids a product that could overflow: 65536 x 65536 fails as 65536 > 2^27 / 65536 =
    // 2048, while 16384 x 8192 is exactly the limit and passes.
    if (width > kMaxBitmapPixels / height)
        return 0;
    auto bitmap = std::make_unique<CBitmapObject>();
    bitmap->width = width;
    bitmap->height = height;
    bitmap->bitsPixel = bitsPixel;
    bitmap->dibSection = dibSection;
    bitmap->bottomUp = bottomUp;
    try {
        // Built anew at its full size, since only then do the elements keep the memory as calloc
        // or malloc gave it. The move assignment brings the allocator along.
        bitmap->storage = decltype(bitmap->storage)(static_cast<std::size_t>(width) *
                                                        static_cast<std::size_t>(height),
                                                    CZeroedAllocator<DWORD>(zeroed));
    } catch (const std::bad_alloc&) {
        // The allocator throws when memory is short; the unfinished record goes with its
        // unique_ptr.
        return 0;
    }
    return Bitmaps().Add(std::move(bitmap));
}

} // namespace

HBITMAP AddBitmapObject(LONG width, LONG height, WORD bitsPixel, bool dibSection, bool bottomUp)
{
    return AddBitmapRecord(width, height, bitsPixel, dibSection, bottomUp, true);
}

HBITMAP AddFilledBitmapObject(LONG width, LONG height, DWORD pixel)
{
    // Memory used before is not zeroed for nothing: the fill is the one pass over it.
    const HBITMAP handle = AddBitmapRecord(width, height, 32, false, false, pixel == 0);
    // Until this fill the pixels are indeterminate. A failed record has handle 0, which finds
    // nothing, so the fill is skipped.
    if (CBitmapObject* bitmap = FindBitmapObject(handle); bitmap && pixel != 0)
        FillPixels(bitmap->storage.data(), static_cast<std::int64_t>(bitmap->storage.size()),
                   pixel);
    return handle;
}

// The fixed-length inner loop compiles to vector instructions, where a plain fill stores one
// pixel at a time: a window's background is a whole bitmap filled at once.
void FillPixels(DWORD* __restrict out, std::int64_t count, DWORD value)
{
    constexpr std::int64_t kBlock = 16;
    std::int64_t i = 0;
    // Whole blocks first, then the rest one by one: for 35 pixels, two blocks write 0 to 31 and
    // the last loop writes 32 to 34.
    for (; i + kBlock <= count; i += kBlock) {
        for (std::int64_t k = 0; k < kBlock; ++k)
            out[i + k] = value;
    }
    for (; i < count; ++i)
        out[i] = value;
}

CBitmapObject* FindBitmapObject(HBITMAP bitmap)
{
    // Nothing is synchronised here: call PrepareBitmapRead or PrepareBitmapWrite before touching
    // the pixels.
    return Bitmaps().Lookup(bitmap);
}

BOOL DestroyBitmapObject(HBITMAP bitmap)
{
    const CBitmapObject* object = Bitmaps().Lookup(bitmap);
    if (!object)
        return FALSE;
    if (object->stock)
        return TRUE;
    if (object->selectCount > 0)
        return FALSE;
    return Bitmaps().Remove(bitmap) != nullptr;
}

HBITMAP GetDefaultBitmap()
{
    static const HBITMAP s_Default = [] {
        const HBITMAP bitmap = AddBitmapObject(1, 1, 1);
        CBitmapObject* object = FindBitmapObject(bitmap);
        // AddBitmapObject takes no stock flag, so it is set on the record afterwards. It keeps the
        // one shared bitmap alive when a program deletes it.
        object->stock = true;
        return bitmap;
    }();
    return s_Default;
}
