#pragma once

#include "platform/win_types.h"

#include <cstdint>
#include <string>

// The size limit of pictures read from outside data. Every raster reader checks the size a file
// declares against it before it allocates anything for the picture, so that a few bytes that
// claim a huge picture are refused with a message instead of costing gigabytes.

/// The text of the refusal; "%1" and "%2" stand for the declared width and height, "%3" for the
/// limit in whole megapixels.
inline constexpr UINT IDS_PICTURE_TOO_LARGE = 33490;

/// The most pixels a picture read from a file may have: the "MaxPictureMegapixels" setting in
/// millions of pixels (the setting's default when it is below 1), and never more than a packed
/// DIB may hold (kMaxDibPixels).
[[nodiscard]] std::uint64_t GetMaxPicturePixels();

/// Whether a picture of this declared size is within the limit. Sizes that are not positive
/// pass: the readers refuse those by their own checks.
[[nodiscard]] bool IsPictureWithinLimit(std::int64_t width, std::int64_t height);

/// The message that refuses a picture of this size: the string-table text, or the same text
/// built in when the program's table lacks it.
[[nodiscard]] std::string GetPictureTooLargeMessage(std::int64_t width, std::int64_t height);

/// Throws CRasterFormatError with that message when the picture exceeds the limit.
void CheckPictureLimit(std::int64_t width, std::int64_t height);
