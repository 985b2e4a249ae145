#pragma once

#include "render/image_impl.h"

#include <cstdio>

/// A raster image read from and saved to .bmp files.
class CImageImplBMP : public CImageFileImpl {
public:
    using CImageFileImpl::CImageFileImpl;

    /// Reads the file (an empty name: the stored one). A picture of up to 8 bits gets a palette
    /// of its colour table. 1 on success; 0 leaves the image without picture.
    int ReadFile(const std::string& fileName) override;
    /// Writes the picture with the palette's colours; 1 on success.
    int SaveFile(const std::string& fileName) override;

    /// ReadFile from an open stream.
    int ReadStream(std::FILE* file);
};
