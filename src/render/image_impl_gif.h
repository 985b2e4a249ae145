#pragma once

#include "render/image_impl.h"

#include <cstdint>
#include <cstdio>
#include <vector>

/// A raster image read from GIF files (87a and 89a) and saved as GIF87a.
///
/// Reading gives a picture of the file's logical screen: the images of the file are drawn onto
/// it in order, each at its position, with the transparent index of its graphic control
/// extension left out and its disposal applied before the next one, so that an animation gives
/// its last frame. The picture has 8 bits and the first image's colours, or 24 bits when later
/// images bring other colours (the "high colour" GIFs of many local tables). An 8-bit picture
/// keeps the first image's transparent index, whose palette entry is black; pixels no image
/// covers hold that index when there is one, else the background index. Damaged image data
/// leaves the pixels read so far; a file without any image, with an empty screen or with a
/// screen beyond the picture limit (picture_limit.h) is refused.
class CImageImplGIF : public CImageFileImpl {
public:
    using CImageFileImpl::CImageFileImpl;

    /// 1 when a picture was read; 0 leaves the image without picture (GetReadMessage says why
    /// when the reader can tell).
    int ReadFile(const std::string& fileName) override;
    /// Writes an image of up to 8 bits as GIF87a with a 256-entry colour table from its palette
    /// (or colour table). 0, after a message box, for more bits, a file that cannot be made or
    /// a failed write; an existing file is replaced only by a complete one.
    int SaveFile(const std::string& fileName) override;

    /// ReadFile from an open stream.
    int ReadStream(std::FILE* file);
    /// The bytes of the GIF87a file of this image; empty for more than 8 bits or no picture.
    std::vector<BYTE> Encode() const;

private:
    /// Makes the picture a 24-bit one of the colours (0x00RRGGBB, rows from the top).
    int TakeColors(const std::vector<std::uint32_t>& colors, int width, int height);
};
