#pragma once

#include "platform/gdi/gdi_object.h"
#include "platform/gdi/region.h"
#include "platform/win_types.h"

#include <vector>

/// A region handle. Regions live until DeleteObject.
using HRGN = DWORD;

inline constexpr DWORD RDH_RECTANGLES = 1;

/// The header of a region's rectangle list.
struct RGNDATAHEADER {
    DWORD dwSize = 0;   // of this header: 32
    DWORD iType = 0;    // RDH_RECTANGLES
    DWORD nCount = 0;   // rectangles following the header
    DWORD nRgnSize = 0; // bytes of the rectangles
    RECT rcBound{};
};

/// A region's rectangle list as GetRegionData writes it: the header, then nCount RECTs, band by
/// band from top to bottom and left to right. Read the rectangles with GetRegionDataRect.
struct RGNDATA {
    RGNDATAHEADER rdh;
    char Buffer[1];
};

HRGN CreateRectRgn(int left, int top, int right, int bottom);
HRGN CreateRectRgnIndirect(const RECT* rect);
/// The pixels inside the closed polygon, under ALTERNATE or WINDING; 0 on failure (a negative
/// count, a null point list, an unknown mode, coordinates beyond +-2^27). Fewer than three
/// points give an empty region.
HRGN CreatePolygonRgn(const POINT* points, int count, int fillMode);
/// The pixels of the ellipse that fits the rectangle [left, right) x [top, bottom); 0 for
/// corners beyond +-2^27.
HRGN CreateEllipticRgn(int left, int top, int right, int bottom);
HRGN CreateEllipticRgnIndirect(const RECT* rect);
/// The same for several polygons, counts[i] points each, filled together.
HRGN CreatePolyPolygonRgn(const POINT* points, const int* counts, int polygonCount, int fillMode);

/// Makes `destination` source1 combined with source2 by the mode (source2 is not used by
/// RGN_COPY). The destination may be one of the sources. Returns the new type of the
/// destination, or ERROR, leaving it unchanged, for a dead handle or an unknown mode.
int CombineRgn(HRGN destination, HRGN source1, HRGN source2, int mode);
BOOL EqualRgn(HRGN a, HRGN b);
/// The bounding box and the region's type; ERROR for a dead handle.
int GetRgnBox(HRGN region, RECT* box);
BOOL PtInRegion(HRGN region, int x, int y);
BOOL RectInRegion(HRGN region, const RECT* rect);
/// Moves the region; returns its type, or ERROR when it would leave the coordinate range.
int OffsetRgn(HRGN region, int dx, int dy);
BOOL SetRectRgn(HRGN region, int left, int top, int right, int bottom);

/// Writes the region's rectangle list. With no buffer, returns the bytes needed; with a buffer
/// of at least that many bytes, fills it and returns byteCount; otherwise returns 0.
DWORD GetRegionData(HRGN region, DWORD byteCount, RGNDATA* data);

/// Rectangle `index` of a list written by GetRegionData.
RECT GetRegionDataRect(const RGNDATA* data, DWORD index);

/// The rectangles of a region in GetRegionData's order; empty for a dead handle.
std::vector<RECT> GetRegionRects(HRGN region);

/// The region object behind a live handle, for the device contexts; nullptr otherwise.
const CRegion* GetRegionObject(HRGN region);

/// DeleteObject for regions.
BOOL DestroyRegionObject(HRGN region);

/// A region owned by the object, as the framework's region class holds it.
class CRgn : public CGdiObject {
public:
    operator HRGN() const { return m_hObject; } // NOLINT: converts like the framework's

    BOOL CreateRectRgn(int left, int top, int right, int bottom);
    BOOL CreateRectRgnIndirect(const RECT* rect);
    BOOL CreatePolygonRgn(const POINT* points, int count, int fillMode);
    BOOL CreateEllipticRgn(int left, int top, int right, int bottom);
    BOOL CreateEllipticRgnIndirect(const RECT* rect);
    BOOL CreatePolyPolygonRgn(const POINT* points, const int* counts, int polygonCount,
                              int fillMode);

    int CombineRgn(const CRgn* source1, const CRgn* source2, int mode);
    int CopyRgn(const CRgn* source);
    BOOL EqualRgn(const CRgn* other) const;
    int GetRgnBox(RECT* box) const;
    BOOL PtInRegion(int x, int y) const;
    BOOL PtInRegion(POINT point) const;
    BOOL RectInRegion(const RECT* rect) const;
    int OffsetRgn(int dx, int dy);
    int OffsetRgn(POINT point);
    void SetRectRgn(int left, int top, int right, int bottom);
    void SetRectRgn(const RECT* rect);
    int GetRegionData(RGNDATA* data, int byteCount) const;

private:
    BOOL Adopt(HRGN region);
};
