// The mapping of a device context's logical coordinates to device pixels: window and viewport
// origins, and for the scaling modes their extents.

#include "platform/gdi/dc.h"

#include <cstdint>
#include <cstdlib>
#include <utility>

namespace {

LONG ClampCoordinate(std::int64_t value)
{
    constexpr std::int64_t limit = CRegion::kCoordinateLimit;
    return static_cast<LONG>(value < -limit ? -limit : (value > limit ? limit : value));
}

/// value * numerator / denominator, rounded half away from zero, without overflow for int inputs.
std::int64_t ScaleRounded(std::int64_t value, std::int64_t numerator, std::int64_t denominator)
{
    // Equal extents (MM_TEXT, every unscaled view) map each value to itself; the division
    // below would give the same.
    if (denominator == 0 || numerator == denominator)
        return value;
    const std::int64_t product = value * numerator;
    const std::int64_t half = std::llabs(denominator) / 2;
    const bool negative = (product < 0) != (denominator < 0);
    const std::int64_t magnitude = (std::llabs(product) + half) / std::llabs(denominator);
    return negative ? -magnitude : magnitude;
}

bool IsScalingMode(int mode)
{
    return mode == MM_ISOTROPIC || mode == MM_ANISOTROPIC;
}

} // namespace

POINT CDC::ToDevice(int x, int y) const
{
    const SIZE& w = m_State.windowExt;
    const SIZE& v = m_State.viewportExt;
    const std::int64_t dx = ScaleRounded(std::int64_t{x} - m_State.windowOrg.x, v.cx, w.cx);
    const std::int64_t dy = ScaleRounded(std::int64_t{y} - m_State.windowOrg.y, v.cy, w.cy);
    return {ClampCoordinate(dx + m_State.viewportOrg.x),
            ClampCoordinate(dy + m_State.viewportOrg.y)};
}

POINT CDC::FromDevice(int x, int y) const
{
    const SIZE& w = m_State.windowExt;
    const SIZE& v = m_State.viewportExt;
    const std::int64_t lx = ScaleRounded(std::int64_t{x} - m_State.viewportOrg.x, w.cx, v.cx);
    const std::int64_t ly = ScaleRounded(std::int64_t{y} - m_State.viewportOrg.y, w.cy, v.cy);
    return {ClampCoordinate(lx + m_State.windowOrg.x), ClampCoordinate(ly + m_State.windowOrg.y)};
}

int CDC::ScaleLengthX(int length) const
{
    const std::int64_t scaled = ScaleRounded(length, m_State.viewportExt.cx, m_State.windowExt.cx);
    return ClampCoordinate(std::llabs(scaled));
}

int CDC::ScaleLengthY(int length) const
{
    const std::int64_t scaled = ScaleRounded(length, m_State.viewportExt.cy, m_State.windowExt.cy);
    return ClampCoordinate(std::llabs(scaled));
}

int CDC::SetMapMode(int mode)
{
    if (mode < MM_TEXT || mode > MM_ANISOTROPIC)
        return 0;
    Log(DCOp::SetMapMode, {mode});
    const int previous = std::exchange(m_State.mapMode, mode);
    if (IsScalingMode(mode)) {
        // The extents in force stay; MM_ISOTROPIC evens them.
        if (mode == MM_ISOTROPIC)
            FixIsotropicExtents();
        return previous;
    }
    // The fixed modes: logical units of a set length, y growing upwards.
    int dpiX = GetDeviceCaps(LOGPIXELSX);
    int dpiY = GetDeviceCaps(LOGPIXELSY);
    if (dpiX <= 0)
        dpiX = 96;
    if (dpiY <= 0)
        dpiY = 96;
    int perInch = 1;
    switch (mode) {
    case MM_LOMETRIC: perInch = 254; break;
    case MM_HIMETRIC: perInch = 2540; break;
    case MM_LOENGLISH: perInch = 100; break;
    case MM_HIENGLISH: perInch = 1000; break;
    case MM_TWIPS: perInch = 1440; break;
    default: break;
    }
    if (mode == MM_TEXT) {
        m_State.windowExt = {1, 1};
        m_State.viewportExt = {1, 1};
    } else {
        m_State.windowExt = {perInch, perInch};
        m_State.viewportExt = {dpiX, -dpiY};
    }
    return previous;
}

CSize CDC::SetWindowExt(int cx, int cy)
{
    Log(DCOp::SetWindowExt, {cx, cy});
    CSize previous(m_State.windowExt.cx, m_State.windowExt.cy);
    if (!IsScalingMode(m_State.mapMode))
        return previous;
    if (cx == 0 || cy == 0)
        return CSize(0, 0);
    m_State.windowExt = {cx, cy};
    if (m_State.mapMode == MM_ISOTROPIC)
        FixIsotropicExtents();
    return previous;
}

CSize CDC::SetViewportExt(int cx, int cy)
{
    Log(DCOp::SetViewportExt, {cx, cy});
    CSize previous(m_State.viewportExt.cx, m_State.viewportExt.cy);
    if (!IsScalingMode(m_State.mapMode))
        return previous;
    if (cx == 0 || cy == 0)
        return CSize(0, 0);
    m_State.viewportExt = {cx, cy};
    if (m_State.mapMode == MM_ISOTROPIC)
        FixIsotropicExtents();
    return previous;
}

void CDC::FixIsotropicExtents()
{
    // One logical unit is as long along x as along y: the viewport extent of the axis that would
    // stretch more is shortened, keeping its sign.
    SIZE& w = m_State.windowExt;
    SIZE& v = m_State.viewportExt;
    const double scaleX = std::abs(static_cast<double>(v.cx) / w.cx);
    const double scaleY = std::abs(static_cast<double>(v.cy) / w.cy);
    if (scaleX > scaleY) {
        const std::int64_t cx =
            ScaleRounded(std::llabs(std::int64_t{w.cx}), std::llabs(std::int64_t{v.cy}),
                         std::llabs(std::int64_t{w.cy}));
        v.cx = ClampCoordinate(v.cx < 0 ? -cx : cx);
        if (v.cx == 0)
            v.cx = v.cx < 0 ? -1 : 1;
    } else if (scaleY > scaleX) {
        const std::int64_t cy =
            ScaleRounded(std::llabs(std::int64_t{w.cy}), std::llabs(std::int64_t{v.cx}),
                         std::llabs(std::int64_t{w.cx}));
        v.cy = ClampCoordinate(v.cy < 0 ? -cy : cy);
        if (v.cy == 0)
            v.cy = 1;
    }
}
