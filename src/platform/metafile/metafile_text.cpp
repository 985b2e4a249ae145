// Text of metafile records: fonts stretched with the picture they belong to.

#include "platform/metafile/metafile_text.h"

#include "platform/gdi/font_engine.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

constexpr int kMaxFontSize = 16384;

// The average character width of the face at the font's height, before rounding: measured at
// a larger size, where the rounding of the measure costs less.
double NaturalAverageWidth(LOGFONT font)
{
    const LONG height = font.lfHeight == 0 ? -16 : font.lfHeight;
    const std::int64_t size = height < 0 ? -std::int64_t{height} : std::int64_t{height};
    const auto factor = static_cast<LONG>(std::clamp<std::int64_t>(kMaxFontSize / size, 1, 64));
    font.lfHeight = height * factor;
    font.lfWidth = 0;
    return static_cast<double>(GetFontTextMetrics(font).tmAveCharWidth) / factor;
}

} // namespace

LONG StretchedFontWidth(const LOGFONT& font, double scaleX, double scaleY)
{
    if (!(scaleX > 0) || !(scaleY > 0) || !std::isfinite(scaleX) || !std::isfinite(scaleY))
        return 0;
    const auto limited = [](double width) {
        return static_cast<LONG>(std::lround(std::clamp(width, 1.0, double{kMaxFontSize})));
    };
    if (font.lfWidth != 0)
        return limited(std::abs(static_cast<double>(font.lfWidth)) * scaleX);
    if (scaleX == scaleY)
        return 0;
    const double natural = NaturalAverageWidth(font);
    if (!(natural > 0))
        return 0;
    const double stretched = natural * scaleX / scaleY;
    if (std::lround(stretched) == std::lround(natural))
        return 0;
    return limited(stretched);
}
