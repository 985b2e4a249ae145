/*
 * Turns the megapixel setting into a pixel count and holds declared picture sizes against it. The
 * setting is read again on each call, so a change applies to the next picture. The test, the
 * refusal text and the exception all draw on the same limit.
 */
#include "render/picture_limit.h"

#include "app/app_settings.h"
#include "platform/framework/string_table.h"
#include "render/packed_dib.h"
#include "render/raster_io.h"

#include <algorithm>
#include <string_view>

namespace {

constexpr std::uint64_t kPixelsPerMegapixel = 1000000;

/// Replaces every "%n" of the text by its value.
void ReplacePlaceholder(std::string& text, std::string_view placeholder, const std::string& value)
{
    // The search resumes behind the inserted value, so a value containing the placeholder could
    // not loop for ever.
    for (std::size_t at = text.find(placeholder); at != std::string::npos;
         at = text.find(placeholder, at + value.size()))
        text.replace(at, placeholder.size(), value);
}

int GetMaxPictureMegapixels()
{
    static const int fallback = CAppSettings().m_nMaxPictureMegapixels;
    const int setting = GetAppSettings().m_nMaxPictureMegapixels;
    return setting >= 1 ? setting : fallback;
}

} // namespace

std::uint64_t GetMaxPicturePixels()
{
    const auto megapixels = static_cast<std::uint64_t>(GetMaxPictureMegapixels());
    return std::min(megapixels * kPixelsPerMegapixel, kMaxDibPixels);
}

bool IsPictureWithinLimit(std::int64_t width, std::int64_t height)
{
    if (width <= 0 || height <= 0)
        return true;
    const std::uint64_t limit = GetMaxPicturePixels();
    const auto w = static_cast<std::uint64_t>(width);
    const auto h = static_cast<std::uint64_t>(height);
    // Dividing avoids the overflow that w * h could cause: with a limit of 100000000 and w =
    // 20000, h may be up to 5000.
    return w <= limit && h <= limit / w;
}

std::string GetPictureTooLargeMessage(std::int64_t width, std::int64_t height)
{
    std::string text =
        TryLoadString(IDS_PICTURE_TOO_LARGE).value_or(std::string());
    ReplacePlaceholder(text, "%1", std::to_string(width));
    ReplacePlaceholder(text, "%2", std::to_string(height));
    ReplacePlaceholder(text, "%3", std::to_string(GetMaxPicturePixels() / kPixelsPerMegapixel));
    return text;
}

void CheckPictureLimit(std::int64_t width, std::int64_t height)
{
    if (!IsPictureWithinLimit(width, height))
        throw CRasterFormatError(GetPictureTooLargeMessage(width, height));
}
