#pragma once

#include "platform/gdi/gdi_object.h"
#include "platform/gdi/gdi_types.h"

/// A cosmetic pen: PS_SOLID, PS_DASH, PS_DOT, PS_DASHDOT, PS_DASHDOTDOT, PS_NULL or
/// PS_INSIDEFRAME with a width in device units (0 and 1 are one pixel). 0 for another style.
HPEN CreatePen(int style, int width, COLORREF color);
HPEN CreatePenIndirect(const LOGPEN* logPen);
/// A pen of PS_COSMETIC or PS_GEOMETRIC type with end cap and join bits, drawn with a solid
/// brush of the brush's colour. Styled geometric pens draw solid. User styles are not offered
/// (0 with a style count).
HPEN ExtCreatePen(DWORD penStyle, DWORD width, const LOGBRUSH* brush, DWORD styleCount,
                  const DWORD* styles);

/// The framework's pen object.
class CPen : public CGdiObject {
public:
    CPen() = default;
    CPen(int style, int width, COLORREF color) { CreatePen(style, width, color); }

    static CPen* FromHandle(HPEN pen);
    operator HPEN() const { return m_hObject; } // NOLINT: converts like the framework's

    BOOL CreatePen(int style, int width, COLORREF color);
    BOOL CreatePen(int style, int width, const LOGBRUSH* brush, int styleCount = 0,
                   const DWORD* styles = nullptr);
    BOOL CreatePenIndirect(const LOGPEN* logPen);
    /// The pen's LOGPEN; for a geometric pen its style, width and colour.
    BOOL GetLogPen(LOGPEN* logPen) const;
    BOOL GetExtLogPen(EXTLOGPEN* logPen) const;
};
