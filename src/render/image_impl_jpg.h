#pragma once

#include "render/image_impl.h"

#include <cstdio>

/// A raster image read from and saved to JPEG files.
class CImageImplJPG : public CImageFileImpl {
public:
    CImageImplJPG(std::string fileName, int quality)
        : CImageFileImpl(std::move(fileName)), m_Quality(quality)
    {
    }

    /// Reads the file (an empty name: the stored one): greyscale pictures as 8 bits with a
    /// palette of 256 greys, colour pictures as 24 bits. 1 on success; 0 leaves no picture.
    int ReadFile(const std::string& fileName) override;
    /// Saves the picture as a colour JPEG of the quality; 1 on success.
    int SaveFile(const std::string& fileName) override;

    /// ReadFile from an open stream.
    int ReadStream(std::FILE* file);
    /// SaveFile to an open stream.
    bool SaveStream(std::FILE* file) const;

    int GetQuality() const { return m_Quality; }
    void SetQuality(int quality) { m_Quality = quality; }

private:
    int m_Quality;
};
