/*
 * Creates bitmaps and copies pixel bits between a caller's packed buffer and the bitmap object
 * behind a handle. Objects keep one DWORD per pixel even when monochrome, so one-bit data is
 * expanded on the way in and packed again on the way out. The global functions look handles up in
 * the object store, and the CBitmap methods wrap them, attaching the new handle.
 */
#include "platform/gdi/bitmap.h"

#include "platform/gdi/dc.h"
#include "platform/gdi/gdi_object_store.h"

#include <algorithm>
#include <cstring>

namespace {

// Packed one-bit rows are padded to whole 16-bit words: a width of 16 takes 2 bytes, 17 takes (17
// + 15) / 16 * 2 = 4.
std::size_t MonoRowBytes(LONG width)
{
    return (static_cast<std::size_t>(width) + 15) / 16 * 2;
}

std::size_t BitmapBytes(const CBitmapObject& bitmap)
{
    const std::size_t rowBytes =
        bitmap.IsMono() ? MonoRowBytes(bitmap.width) : static_cast<std::size_t>(bitmap.width) * 4;
    return rowBytes * static_cast<std::size_t>(bitmap.height);
}

// Copies up to byteCount bytes of packed rows into the bitmap.
void StoreBits(CBitmapObject& bitmap, const BYTE* bits, std::size_t byteCount)
{
    if (!bitmap.IsMono()) {
        const std::size_t rowBytes = static_cast<std::size_t>(bitmap.width) * 4;
        // Only whole rows are copied; a remainder shorter than a row is left out.
        for (LONG y = 0; y < bitmap.height && byteCount >= rowBytes; ++y) {
            std::memcpy(bitmap.Row(y), bits, rowBytes);
            bits += rowBytes;
            byteCount -= rowBytes;
        }
        return;
    }
    const std::size_t rowBytes = MonoRowBytes(bitmap.width);
    for (LONG y = 0; y < bitmap.height && byteCount >= rowBytes; ++y) {
        DWORD* row = bitmap.Row(y);
        for (LONG x = 0; x < bitmap.width; ++x) {
            // The leftmost pixel is the high bit of its byte: x = 10 reads byte 1 with mask 0x80
            // >> 2 = 0x20.
            const bool set = (bits[x / 8] & (0x80u >> (x % 8))) != 0;
            row[x] = set ? 0x00FFFFFF : 0;
        }
        bits += rowBytes;
        byteCount -= rowBytes;
    }
}

std::size_t LoadBits(const CBitmapObject& bitmap, BYTE* bits, std::size_t byteCount)
{
    const std::size_t rowBytes =
        bitmap.IsMono() ? MonoRowBytes(bitmap.width) : static_cast<std::size_t>(bitmap.width) * 4;
    std::size_t copied = 0;
    // The subtraction cannot wrap, because copied grows by a row only after that row was found to
    // fit.
    for (LONG y = 0; y < bitmap.height && byteCount - copied >= rowBytes; ++y) {
        const DWORD* row = bitmap.Row(y);
        BYTE* out = bits + copied;
        if (!bitmap.IsMono()) {
            std::memcpy(out, row, rowBytes);
        } else {
            // The loop below only sets bits, so black pixels and the padding rely on this
            // clearing.
            std::memset(out, 0, rowBytes);
            for (LONG x = 0; x < bitmap.width; ++x) {
                // Any colour but black packs as a set bit; the top byte is ignored.
                if ((row[x] & 0x00FFFFFF) != 0)
                    out[x / 8] = static_cast<BYTE>(out[x / 8] | (0x80u >> (x % 8)));
            }
        }
        copied += rowBytes;
    }
    return copied;
}

} // namespace

HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitCount, const void* bits)
{
    if (width < 0 || height < 0 || planes != 1 || bitCount == 0 || bitCount > 32)
        return 0;
    if (width == 0 || height == 0)
        return GetDefaultBitmap();
    // Every depth other than 1 is stored as 32, and initial bits are taken only for depths 1 and
    // 32.
    const WORD depth = bitCount == 1 ? 1 : 32;
    const HBITMAP handle = AddBitmapObject(width, height, depth);
    CBitmapObject* bitmap = FindBitmapObject(handle);
    if (bitmap && bits && (bitCount == 1 || bitCount == 32))
        StoreBits(*bitmap, static_cast<const BYTE*>(bits), BitmapBytes(*bitmap));
    return handle;
}

// The record's row stride is not consulted, so its bits must be packed as BitmapBytes computes.
HBITMAP CreateBitmapIndirect(const BITMAP* bitmap)
{
    if (!bitmap)
        return 0;
    return CreateBitmap(bitmap->bmWidth, bitmap->bmHeight, bitmap->bmPlanes, bitmap->bmBitsPixel,
                        bitmap->bmBits);
}

LONG GetBitmapBits(HBITMAP bitmap, LONG byteCount, void* bits)
{
    const CBitmapObject* object = FindBitmapObject(bitmap);
    // A negative count must stop here, since the cast to size_t below would make it huge.
    if (!object || !bits || byteCount <= 0)
        return 0;
    PrepareBitmapRead(*object);
    return static_cast<LONG>(
        LoadBits(*object, static_cast<BYTE*>(bits), static_cast<std::size_t>(byteCount)));
}

LONG SetBitmapBits(HBITMAP bitmap, DWORD byteCount, const void* bits)
{
    CBitmapObject* object = FindBitmapObject(bitmap);
    if (!object || object->stock || !bits)
        return 0;
    PrepareBitmapWrite(*object);
    // The cap keeps StoreBits from reading more than the bitmap holds.
    const std::size_t used = std::min<std::size_t>(byteCount, BitmapBytes(*object));
    StoreBits(*object, static_cast<const BYTE*>(bits), used);
    return static_cast<LONG>(used);
}

CBitmap* CBitmap::FromHandle(HBITMAP bitmap)
{
    // Gives null when the handle's object is not a CBitmap.
    return dynamic_cast<CBitmap*>(CGdiObject::FromHandle(bitmap));
}

BOOL CBitmap::CreateBitmap(int width, int height, UINT planes, UINT bitCount, const void* bits)
{
    // The :: matters: unqualified, the name would find this method and recurse.
    return Attach(::CreateBitmap(width, height, planes, bitCount, bits));
}

BOOL CBitmap::CreateBitmapIndirect(const BITMAP* bitmap)
{
    return Attach(::CreateBitmapIndirect(bitmap));
}

BOOL CBitmap::CreateCompatibleBitmap(CDC* dc, int width, int height)
{
    const UINT bitCount = dc ? static_cast<UINT>(dc->GetCompatibleBitCount()) : 32;
    return Attach(::CreateBitmap(width, height, 1, bitCount, nullptr));
}

int CBitmap::GetBitmap(BITMAP* bitmap) const
{
    return GetObject(static_cast<int>(sizeof(BITMAP)), bitmap);
}
