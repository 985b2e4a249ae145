#pragma once

#include "platform/gdi/bitmap.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/recording_dc.h"

#include <string>
#include <vector>

/// A memory device context over a 32-bit bitmap filled with one colour, for pixel tests. The
/// device context records its calls as well.
class CTestSurface {
public:
    CTestSurface(int width, int height, COLORREF background,
                 RecordedDevice device = RecordedDevice::Screen)
        : m_Width(width), m_Height(height), m_DC(device)
    {
        m_Bitmap.CreateBitmap(width, height, 1, 32, nullptr);
        m_Previous = m_DC.SelectObject(&m_Bitmap);
        m_DC.FillSolidRect(0, 0, width, height, background);
        m_DC.SetBkColor(RGB(255, 255, 255));
        m_DC.ClearCalls();
    }
    CTestSurface(const CTestSurface&) = delete;
    CTestSurface& operator=(const CTestSurface&) = delete;
    ~CTestSurface() { m_DC.SelectObject(m_Previous); }

    CRecordingDC& GetDC() { return m_DC; }
    const CRecordingDC& GetDC() const { return m_DC; }
    CBitmap& GetBitmap() { return m_Bitmap; }
    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }

    /// The pixel as stored, whatever the clip region.
    COLORREF GetPixel(int x, int y) const
    {
        BITMAP info{};
        m_Bitmap.GetBitmap(&info);
        std::vector<DWORD> pixels(static_cast<std::size_t>(m_Width) * m_Height);
        m_Bitmap.GetBitmapBits(static_cast<LONG>(pixels.size() * 4), pixels.data());
        return PixelToColorRef(pixels[static_cast<std::size_t>(y) * m_Width + x]);
    }

    /// All pixels, rows from the top.
    std::vector<COLORREF> GetPixels() const
    {
        std::vector<DWORD> pixels(static_cast<std::size_t>(m_Width) * m_Height);
        m_Bitmap.GetBitmapBits(static_cast<LONG>(pixels.size() * 4), pixels.data());
        std::vector<COLORREF> colors;
        colors.reserve(pixels.size());
        for (const DWORD pixel : pixels)
            colors.push_back(PixelToColorRef(pixel & 0x00FFFFFF));
        return colors;
    }

    bool IsFilledWith(COLORREF color) const { return CountPixels(color) == m_Width * m_Height; }

    int CountPixels(COLORREF color) const
    {
        int count = 0;
        for (const COLORREF pixel : GetPixels())
            count += pixel == color ? 1 : 0;
        return count;
    }

    /// The rows as text, one character per pixel: '#' where the pixel has the colour, '.'
    /// elsewhere; for readable failure messages.
    std::string Picture(COLORREF color) const
    {
        std::string picture;
        const std::vector<COLORREF> pixels = GetPixels();
        for (int y = 0; y < m_Height; ++y) {
            for (int x = 0; x < m_Width; ++x)
                picture += pixels[static_cast<std::size_t>(y) * m_Width + x] == color ? '#' : '.';
            picture += '\n';
        }
        return picture;
    }

private:
    int m_Width;
    int m_Height;
    CRecordingDC m_DC;
    CBitmap m_Bitmap;
    CBitmap* m_Previous = nullptr;
};
