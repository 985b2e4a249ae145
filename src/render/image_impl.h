#pragma once

#include "platform/gdi/bitmap_types.h"
#include "platform/memory/global_memory.h"
#include "render/image_palette.h"

#include <memory>
#include <string>
#include <utility>

class CDC;

/// Colour flags of a raster image.
inline constexpr int kImageIndexedPixels = 0x1;   // pixels are palette indices
inline constexpr int kImagePaletteAttached = 0x2; // set with kImageIndexedPixels by a palette

/// The implementation behind a raster image: the picture as a DIB in a movable global block,
/// locked for the object's lifetime, and its logical palette. The DIB's colour table always
/// holds the colours of the palette (the platform draws DIBs from their colours, never from
/// palette indices), so the block can be written or handed on as it is.
class CImageImpl {
public:
    CImageImpl() = default;
    virtual ~CImageImpl();
    CImageImpl(const CImageImpl&) = delete;
    CImageImpl& operator=(const CImageImpl&) = delete;

    virtual BOOL IsInside(int x, int y) const;
    /// Frees any DIB and palette and makes a new DIB (CreateDib). Colour flags below 0 mean
    /// "by the bit count": 0 up to 8 bits, kImagePaletteAttached above. Returns the stride, 0 on
    /// failure.
    virtual int Create(int width, int height, int bitCount, int colorFlags);
    /// The palette index of pixel (x, y) of an image of up to 8 bits (y counts DIB rows from the
    /// bottom); -1 outside the image or for more bits.
    virtual int GetPixelIndex(int x, int y) const;
    /// The colour of a pixel: from the palette, the colour table or the pixel's bytes. FALSE
    /// outside the image.
    virtual BOOL GetPixelRGB(int x, int y, BYTE& red, BYTE& green, BYTE& blue) const;
    /// FALSE outside the image, for more than 8 bits, or an index the depth cannot hold.
    virtual BOOL SetPixelIndex(int x, int y, int index);
    /// Images of up to 8 bits store the nearest colour of the palette (or of the colour table
    /// when they have no palette); 24- and 32-bit images the colour. FALSE outside the image,
    /// for a palette image without palette and for 16 bits.
    virtual BOOL SetPixelRGB(int x, int y, BYTE red, BYTE green, BYTE blue);
    /// 0 in the base; the file classes read (an empty name means the stored one).
    virtual int ReadFile(const std::string& fileName);
    /// 0 in the base; the file classes save.
    virtual int SaveFile(const std::string& fileName);

    /// Takes the palette, marks the pixels as indices and writes its colours into the colour
    /// table (entries beyond the palette become black).
    void AttachPalette(std::unique_ptr<CImagePalette> palette);
    /// A new palette of `count` entries (greens and blues default to the reds), attached.
    BOOL SetPalette(int count, const BYTE* reds, const BYTE* greens = nullptr,
                    const BYTE* blues = nullptr);
    /// The same from red-green-blue triples. Replacing an existing palette is a programming
    /// error and shows "CImageImpl::imagePalette already exists!" first.
    BOOL SetPaletteFromTriples(int count, const BYTE* triples);
    /// Copies the picture to the device context at (x, y) with the palette selected and
    /// realised: the part of width x height from the source point (-1: the image's size). 0
    /// without picture, else 1 (also when there is no device context).
    int Draw(CDC* dc, int x, int y, int width = -1, int height = -1, int sourceX = 0,
             int sourceY = 0) const;
    /// Stretches the source rectangle onto the destination rectangle (COLORONCOLOR). -1 sizes
    /// mean the image's: its size for the destination, the rest from the source point to the
    /// edge for the source. With a transparent index, pixels of that index leave the device as
    /// it was: a mask of the image (white where transparent) is combined with SRCAND and the
    /// image with the transparent colour made black with SRCPAINT. 0 without picture, else 1.
    int Stretch(CDC* dc, int x, int y, int width, int height, int sourceX, int sourceY,
                int sourceWidth, int sourceHeight) const;
    /// Frees this image's DIB and palette and takes over the other's; the other is left empty.
    void TransferFrom(CImageImpl& other);

    int GetStride() const { return m_Stride; }
    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    int GetBitCount() const { return m_BitCount; }
    int GetColorFlags() const { return m_ColorFlags; }
    BYTE* GetBits() const { return m_Bits; }
    BITMAPINFOHEADER* GetDib() const { return m_Dib; }
    HGLOBAL GetDibHandle() const { return m_DibBlock; }
    CImagePalette* GetPalette() const { return m_Palette.get(); }
    int GetTransparentIndex() const { return m_TransparentIndex; }
    void SetTransparentIndex(int index) { m_TransparentIndex = index; }
    /// Why the last read failed, as the reader put it; empty after a read that succeeded or
    /// failed without a message.
    const std::string& GetReadMessage() const { return m_ReadMessage; }

protected:
    void SetReadMessage(std::string message) { m_ReadMessage = std::move(message); }
    /// Takes a DIB block (a packed DIB that IsPackedDibValid accepts) as the picture, replacing
    /// the current one. FALSE, freeing the block, when it is not one.
    BOOL AdoptDib(HGLOBAL block);
    void FreeDib();
    BYTE* GetRow(int y) const;

private:
    BYTE* m_Bits = nullptr;
    int m_Width = 0;
    int m_Height = 0;
    int m_BitCount = 0;
    int m_ColorFlags = 0;
    int m_Stride = 0;
    BITMAPINFOHEADER* m_Dib = nullptr;
    HGLOBAL m_DibBlock = 0;
    int m_TransparentIndex = -1;
    std::unique_ptr<CImagePalette> m_Palette;
    std::string m_ReadMessage;
};

/// An image implementation that reads and writes a file.
class CImageFileImpl : public CImageImpl {
public:
    explicit CImageFileImpl(std::string fileName) : m_FileName(std::move(fileName)) {}

    const std::string& GetFileName() const { return m_FileName; }

protected:
    /// An empty name means the stored one; another is stored.
    const std::string& TakeFileName(const std::string& fileName);

private:
    std::string m_FileName;
};
