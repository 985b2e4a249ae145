#pragma once

#include "platform/gdi/dc_backend.h"

/// The screen's fixed description: 96 dots per inch, 32 bits per pixel, no palette.
int GetScreenDeviceCaps(int index);

/// Draws into the bitmap selected into a memory device context, on its pixels directly, so that
/// every raster operation and the GDI pixel rules hold exactly. A device without a live bitmap
/// draws nothing.
class CRasterBackend : public CDCBackend {
public:
    CRasterBackend() = default;

    int GetDeviceCaps(int index) const override { return GetScreenDeviceCaps(index); }
    RECT GetDeviceBounds() const override;
    bool IsMemoryDevice() const override { return true; }
    void SetTargetBitmap(HBITMAP bitmap) override;
    const CBitmapObject* GetTargetBitmap() const override;

    void FillRegion(const CRegion& area, const CFillSpec& fill, int rop2,
                    const CRegion* clip) override;
    void FillRectangle(const RECT& rect, const CFillSpec& fill, int rop2,
                       const CRegion* clip) override;
    void DrawThinLine(POINT from, POINT to, const CThinLineSpec& line, int& phase,
                      const CRegion* clip) override;
    void DrawThinLines(std::span<const POINT> points, const CThinLineSpec& line, int& phase,
                       const CRegion* clip) override;
    void FillMask(const CCoverageMask& mask, COLORREF color, const CRegion* clip) override;
    BOOL Blit(const CBlitSpec& blit, const CRegion* clip) override;
    /// Colour bitmaps only, neither source the target.
    bool BlitMaskThenImage(const RECT& dest, const CBitmapObject& mask, POINT maskAt,
                           const CBitmapObject& image, POINT imageAt, const CRegion* clip) override;
    COLORREF GetPixel(int x, int y) const override;
    COLORREF SetPixel(int x, int y, COLORREF color, const CRegion* clip) override;
    /// Asks for the memory lines of a small area's rows; a large area is left alone.
    void PrefetchArea(const RECT& area) override;

private:
    CBitmapObject* GetTarget() const;
    void DrawThinLineOn(CBitmapObject* target, POINT from, POINT to, const CThinLineSpec& line,
                        int& phase, const CRegion* clip);

    HBITMAP m_Bitmap = 0;
};

/// A device that has no pixels: the screen as an information context, for measuring and for
/// its capabilities. Drawing on it does nothing.
class CInformationBackend : public CDCBackend {
public:
    int GetDeviceCaps(int index) const override { return GetScreenDeviceCaps(index); }
    RECT GetDeviceBounds() const override;
    void FillRegion(const CRegion&, const CFillSpec&, int, const CRegion*) override {}
    void DrawThinLine(POINT, POINT, const CThinLineSpec&, int&, const CRegion*) override {}
    void FillMask(const CCoverageMask&, COLORREF, const CRegion*) override {}
    BOOL Blit(const CBlitSpec&, const CRegion*) override { return FALSE; }
    COLORREF GetPixel(int, int) const override { return CLR_INVALID; }
    COLORREF SetPixel(int, int, COLORREF, const CRegion*) override { return CLR_INVALID; }
};
