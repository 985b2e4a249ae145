/*
 * Builds brush records from a colour, a hatch style or a bitmap and adds them to the object store,
 * whose handle is the answer. Hatches and monochrome patterns are kept as eight mask bytes without
 * final colours, since those depend on the device context that fills; a bitmap's 8 x 8 pixels are
 * also kept as colours. CreateBrushIndirect only picks one of the other creators by style, and the
 * CBrush methods attach the handle that the free functions return.
 */
#include "platform/gdi/brush.h"

#include "platform/gdi/bitmap.h"
#include "platform/gdi/gdi_object_store.h"

#include <array>

namespace {

// The hatch lines, one bit per pixel, most significant bit leftmost.
std::array<BYTE, 8> HatchLines(int hatchStyle)
{
    std::array<BYTE, 8> lines{};
    for (int row = 0; row < 8; ++row) {
        // For row 2 these are 0x20 and 0x04: one line falls from the top left, the other from the
        // top right.
        const auto diagonal = static_cast<BYTE>(0x80u >> row);
        const auto antiDiagonal = static_cast<BYTE>(0x01u << row);
        BYTE bits = 0;
        switch (hatchStyle) {
        case HS_HORIZONTAL: bits = row == 3 ? 0xFF : 0x00; break;
        case HS_VERTICAL: bits = 0x10; break;
        case HS_FDIAGONAL: bits = diagonal; break;
        case HS_BDIAGONAL: bits = antiDiagonal; break;
        case HS_CROSS: bits = row == 3 ? 0xFF : 0x10; break;
        default: bits = static_cast<BYTE>(diagonal | antiDiagonal); break;
        }
        lines[static_cast<std::size_t>(row)] = bits;
    }
    return lines;
}

} // namespace

HBRUSH CreateSolidBrush(COLORREF color)
{
    CBrushObject brush;
    brush.logBrush = {BS_SOLID, color & 0x00FFFFFF, 0};
    return AddBrushObject(brush);
}

HBRUSH CreatePatternBrush(HBITMAP bitmap)
{
    const CBitmapObject* source = FindBitmapObject(bitmap);
    if (!source)
        return 0;
    PrepareBitmapRead(*source);
    CBrushObject brush;
    brush.logBrush = {BS_PATTERN, 0, bitmap};
    brush.monoPattern = source->IsMono();
    for (LONG y = 0; y < 8; ++y) {
        // The remainders repeat a small bitmap: at a width of 3 the columns read are 0, 1, 2, 0,
        // 1, 2, 0, 1.
        const DWORD* row = source->Row(y % source->height);
        BYTE bits = 0;
        for (LONG x = 0; x < 8; ++x) {
            const DWORD pixel = row[x % source->width] & 0x00FFFFFF;
            // Any pixel that is not black sets its bit, so in a monochrome pattern white becomes
            // 1.
            if (pixel != 0)
                bits = static_cast<BYTE>(bits | (0x80u >> x));
            brush.colorTile[static_cast<std::size_t>(y * 8 + x)] = PixelToColorRef(pixel);
        }
        brush.monoRows[static_cast<std::size_t>(y)] = bits;
    }
    return AddBrushObject(brush);
}

HBRUSH CreateHatchBrush(int hatchStyle, COLORREF color)
{
    if (hatchStyle < HS_HORIZONTAL || hatchStyle > HS_DIAGCROSS)
        return 0;
    CBrushObject brush;
    brush.logBrush = {BS_HATCHED, color & 0x00FFFFFF, static_cast<DWORD>(hatchStyle)};
    brush.monoPattern = true;
    // Stored in the pattern convention: 0 bits are the lines.
    const auto lines = HatchLines(hatchStyle);
    for (std::size_t row = 0; row < 8; ++row)
        brush.monoRows[row] = static_cast<BYTE>(~lines[row]);
    return AddBrushObject(brush);
}

HBRUSH CreateBrushIndirect(const LOGBRUSH* logBrush)
{
    if (!logBrush)
        return 0;
    switch (logBrush->lbStyle) {
    case BS_SOLID: return CreateSolidBrush(logBrush->lbColor);
    // No new object is made here: the answer is the shared stock brush.
    case BS_NULL: return GetStockObject(NULL_BRUSH);
    case BS_HATCHED:
        return CreateHatchBrush(static_cast<int>(logBrush->lbHatch), logBrush->lbColor);
    case BS_PATTERN: return CreatePatternBrush(logBrush->lbHatch);
    default: return 0;
    }
}

CBrush* CBrush::FromHandle(HBRUSH brush)
{
    return dynamic_cast<CBrush*>(CGdiObject::FromHandle(brush));
}

BOOL CBrush::CreateSolidBrush(COLORREF color)
{
    return Attach(::CreateSolidBrush(color));
}

BOOL CBrush::CreatePatternBrush(CBitmap* bitmap)
{
    if (!bitmap)
        return FALSE;
    return Attach(::CreatePatternBrush(bitmap->m_hObject));
}

BOOL CBrush::CreateHatchBrush(int hatchStyle, COLORREF color)
{
    return Attach(::CreateHatchBrush(hatchStyle, color));
}

BOOL CBrush::CreateBrushIndirect(const LOGBRUSH* logBrush)
{
    return Attach(::CreateBrushIndirect(logBrush));
}

BOOL CBrush::GetLogBrush(LOGBRUSH* logBrush) const
{
    const CBrushObject* brush = FindBrushObject(m_hObject);
    // A missing record or a null pointer gives FALSE, and nothing is written.
    if (!brush || !logBrush)
        return FALSE;
    *logBrush = brush->logBrush;
    return TRUE;
}
