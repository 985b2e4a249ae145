#pragma once

#include "platform/gdi/gdi_object.h"
#include "platform/gdi/gdi_types.h"

HBRUSH CreateSolidBrush(COLORREF color);
/// A brush from the top-left 8 x 8 pixels of a bitmap (repeated when it is smaller). A
/// monochrome bitmap makes a two-colour brush: its 0 bits paint in the device context's text
/// colour and its 1 bits in its background colour, the colours current when the brush fills,
/// whatever the background mode. A colour bitmap keeps its own colours. The bitmap may be
/// deleted afterwards.
HBRUSH CreatePatternBrush(HBITMAP bitmap);
/// One of the six hatch styles in the colour; the spaces between the lines take the
/// background colour in OPAQUE mode and are left alone in TRANSPARENT mode.
HBRUSH CreateHatchBrush(int hatchStyle, COLORREF color);
HBRUSH CreateBrushIndirect(const LOGBRUSH* logBrush);

class CBitmap;

/// The framework's brush object.
class CBrush : public CGdiObject {
public:
    CBrush() = default;
    explicit CBrush(COLORREF color) { CreateSolidBrush(color); }

    static CBrush* FromHandle(HBRUSH brush);
    operator HBRUSH() const { return m_hObject; } // NOLINT: converts like the framework's

    BOOL CreateSolidBrush(COLORREF color);
    BOOL CreatePatternBrush(CBitmap* bitmap);
    BOOL CreateHatchBrush(int hatchStyle, COLORREF color);
    BOOL CreateBrushIndirect(const LOGBRUSH* logBrush);
    BOOL GetLogBrush(LOGBRUSH* logBrush) const;
};
