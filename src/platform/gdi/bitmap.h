#pragma once

#include "platform/gdi/gdi_object.h"
#include "platform/gdi/gdi_types.h"

class CDC;

/// A device-dependent bitmap: 1 bit per pixel gives a monochrome bitmap, any other depth one
/// of the screen's 32 bits. `bits`, when given, holds the rows from the top, each padded to a
/// multiple of 16 bits: for 1 bit the pixels from the most significant bit on, 1 being white;
/// for 32 bits one 0x00RRGGBB word per pixel (blue, green, red, 0 in memory). Initial bits of
/// other depths are not taken (0). Width or height 0 gives the stock 1 x 1 monochrome bitmap;
/// 0 for a negative size, more than one plane or too many pixels.
HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitCount, const void* bits);
HBITMAP CreateBitmapIndirect(const BITMAP* bitmap);

/// The bytes of a 32-bit bitmap's pixels (rows from the top), or of a monochrome one's bits (16-bit
/// padded rows); at most byteCount. Answers the bytes copied.
LONG GetBitmapBits(HBITMAP bitmap, LONG byteCount, void* bits);
LONG SetBitmapBits(HBITMAP bitmap, DWORD byteCount, const void* bits);

/// The framework's bitmap object.
class CBitmap : public CGdiObject {
public:
    static CBitmap* FromHandle(HBITMAP bitmap);
    operator HBITMAP() const { return m_hObject; } // NOLINT: converts like the framework's

    BOOL CreateBitmap(int width, int height, UINT planes, UINT bitCount, const void* bits);
    BOOL CreateBitmapIndirect(const BITMAP* bitmap);
    /// Holds a new bitmap of the resource `id` (see RegisterBitmapResource); FALSE when the
    /// object already holds one or the resource is unknown.
    BOOL LoadBitmap(UINT id);
    /// A bitmap in the device context's format: the format of the bitmap selected into a memory
    /// device context (a fresh one holds a 1 x 1 monochrome bitmap), else 32 bits.
    BOOL CreateCompatibleBitmap(CDC* dc, int width, int height);
    int GetBitmap(BITMAP* bitmap) const;
    LONG GetBitmapBits(LONG byteCount, void* bits) const
    {
        return ::GetBitmapBits(m_hObject, byteCount, bits);
    }
    LONG SetBitmapBits(DWORD byteCount, const void* bits)
    {
        return ::SetBitmapBits(m_hObject, byteCount, bits);
    }
};
