#pragma once

#include "render/image_impl.h"

#include <memory>
#include <string>

class CBitmap;
class CDC;

/// Image file formats by extension.
inline constexpr int kImageFormatNone = -1;
inline constexpr int kImageFormatBmp = 0;
inline constexpr int kImageFormatJpg = 1;
inline constexpr int kImageFormatGif = 2;
inline constexpr int kImageFormatXpm = 3; // recognised, not read or written
inline constexpr int kImageFormatPng = 4; // recognised, not read or written here

/// A raster picture loaded from or saved to a BMP, JPEG or GIF file, chosen by the file's
/// extension. Every operation forwards to the implementation of the current format.
class CRasterImage {
public:
    CRasterImage() = default;
    /// Loads the file (format -1: by its extension); test IsValid for the result.
    explicit CRasterImage(const std::string& path, int format = kImageFormatNone);
    virtual ~CRasterImage();
    CRasterImage(const CRasterImage&) = delete;
    CRasterImage& operator=(const CRasterImage&) = delete;

    virtual int GetStride() const;
    virtual int GetWidth() const;
    virtual int GetHeight() const;
    virtual int GetBitCount() const;
    virtual int GetColorFlags() const;
    virtual BOOL IsInside(int x, int y) const;
    /// Makes a new picture; an image without implementation first gets a BMP one.
    virtual int Create(int width, int height, int bitCount, int colorFlags);
    /// Replaces the implementation by the one of `format` (BMP, JPEG with quality 30, GIF).
    /// Any other format leaves none and gives 0 (format set to -1); otherwise 1.
    virtual int CreateImpl(const std::string& fileName, int& format);
    virtual int Draw(CDC* dc, int x, int y, int width = -1, int height = -1, int sourceX = 0,
                     int sourceY = 0) const;
    virtual int Stretch(CDC* dc, int x, int y, int width, int height, int sourceX, int sourceY,
                        int sourceWidth, int sourceHeight) const;
    virtual int GetPixelIndex(int x, int y) const;
    virtual BOOL GetPixelRGB(int x, int y, BYTE& red, BYTE& green, BYTE& blue) const;
    virtual BOOL SetPixelIndex(int x, int y, int index);
    virtual BOOL SetPixelRGB(int x, int y, BYTE red, BYTE green, BYTE blue);
    virtual BOOL SetPalette(int count, const BYTE* reds, const BYTE* greens = nullptr,
                            const BYTE* blues = nullptr);
    virtual BOOL SetPaletteFromTriples(int count, const BYTE* triples);
    virtual void AttachPalette(std::unique_ptr<CImagePalette> palette);
    virtual CImagePalette* GetPalette() const;
    virtual BOOL IsValid() const;
    virtual CImageImpl* GetImpl() const { return m_Impl.get(); }
    virtual BYTE* GetBits() const;

    /// Reads the file with the implementation of its format (-1: by the extension), reusing the
    /// current implementation when the format is the same. Nothing is returned: a failed read
    /// leaves the image invalid.
    void Load(const std::string& path, int format = kImageFormatNone);
    /// Saves in the format (-1: by the extension), moving the picture into an implementation of
    /// that format first. 0 without picture, for a format without implementation, or when the
    /// write fails.
    int Save(const std::string& path, int format = kImageFormatNone);

    /// A screen bitmap of the picture; none without picture or when it cannot be made.
    [[nodiscard]] std::unique_ptr<CBitmap> CreateBitmap() const;

    int GetFormat() const { return m_Format; }
    const std::string& GetFileName() const { return m_FileName; }

    /// The text after the last "." of the path (not crossing a folder separator); empty when
    /// there is none or the path ends in ".".
    static std::string GetFileExtension(const std::string& path);
    /// The format of an extension, compared without regard to case; -1 for unknown ones.
    static int LookupImageFormat(const std::string& extension);

private:
    static std::unique_ptr<CImageImpl> MakeImpl(const std::string& fileName, int format);
    int ResolveFormat(const std::string& path, int format) const;

    int m_Format = kImageFormatNone;
    std::string m_FileName;
    std::unique_ptr<CImageImpl> m_Impl;
};
