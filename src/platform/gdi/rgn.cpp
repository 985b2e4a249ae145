/*
 * Puts numeric handles in front of heap-allocated CRegion objects and offers both free functions
 * and a class wrapper over them. A creating function builds a CRegion value, hands it to one
 * process-wide registry that owns it, and returns the registry's handle; later calls look the
 * handle up again and read or change the object in place. Failures come back as 0, ERROR or FALSE,
 * while an empty region is a normal object with a live handle. The class methods forward the
 * handle they hold to the free functions, so creation has to succeed before their other operations
 * have a region to work on.
 */
#include "platform/gdi/rgn.h"

#include "platform/framework/handle_registry.h"
#include "platform/gdi/dc_geometry.h"

#include <cassert>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <utility>

namespace {

// The function-local static is built on the first call, so a region can be created during the
// start-up of another source file without depending on initialization order.
COwningHandleRegistry<CRegion>& Regions()
{
    static COwningHandleRegistry<CRegion> s_Regions(HandleKind::Region);
    return s_Regions;
}

// Turns "no result" into handle 0. FromRect returns a plain CRegion, which converts to a filled
// optional, so rectangles never take the failing branch.
HRGN AddRegion(std::optional<CRegion> region)
{
    if (!region)
        return 0;
    return Regions().Add(std::make_unique<CRegion>(std::move(*region)));
}

// The pointer is borrowed from the registry; do not keep it past the removal of the handle.
CRegion* FindRegion(HRGN region)
{
    return Regions().Lookup(region);
}

} // namespace

HRGN CreateRectRgn(int left, int top, int right, int bottom)
{
    return AddRegion(CRegion::FromRect({left, top, right, bottom}));
}

HRGN CreateRectRgnIndirect(const RECT* rect)
{
    if (!rect)
        return 0;
    return AddRegion(CRegion::FromRect(*rect));
}

HRGN CreatePolygonRgn(const POINT* points, int count, int fillMode)
{
    return CreatePolyPolygonRgn(points, &count, 1, fillMode);
}

HRGN CreateEllipticRgn(int left, int top, int right, int bottom)
{
    RECT box{left, top, right, bottom};
    if (box.left > box.right)
        std::swap(box.left, box.right);
    if (box.top > box.bottom)
        std::swap(box.top, box.bottom);
    // The upper limit is excluded because the outline below uses right + 1 and bottom + 1, and
    // FromPolygons rejects points beyond the limit. With the limit at 134217728, a right edge of
    // 134217727 still passes.
    for (const LONG coordinate : {box.left, box.top, box.right, box.bottom}) {
        if (coordinate < -CRegion::kCoordinateLimit || coordinate >= CRegion::kCoordinateLimit)
            return 0;
    }
    // A box less than two pixels wide or high gives an empty region, not a failure: (5, 5, 6, 20)
    // has width 1 and still gets a handle. The range check above keeps these subtractions from
    // overflowing.
    if (box.right - box.left < 2 || box.bottom - box.top < 2)
        return AddRegion(CRegion());
    // The outline runs through the pixel corners of the box, so that the polygon rule keeps
    // [left, right) x [top, bottom).
    const std::vector<POINT> outline =
        EllipseOutline({box.left, box.top, box.right + 1, box.bottom + 1});
    const int count = static_cast<int>(outline.size());
    return AddRegion(CRegion::FromPolygons(outline, std::span(&count, 1), ALTERNATE));
}

HRGN CreateEllipticRgnIndirect(const RECT* rect)
{
    if (!rect)
        return 0;
    return CreateEllipticRgn(rect->left, rect->top, rect->right, rect->bottom);
}

HRGN CreatePolyPolygonRgn(const POINT* points, const int* counts, int polygonCount, int fillMode)
{
    // Zero polygons are accepted even with a null count list and give an empty region.
    if (polygonCount < 0 || (polygonCount > 0 && !counts))
        return 0;
    const std::span<const int> countList(counts, static_cast<std::size_t>(polygonCount));
    // The points of all polygons lie back to back, so counts {4, 3} mean that seven points are
    // read from the list.
    std::size_t total = 0;
    for (const int count : countList) {
        if (count < 0)
            return 0;
        total += static_cast<std::size_t>(count); // int counts cannot overflow a 64-bit size
    }
    if (total > 0 && !points)
        return 0;
    return AddRegion(CRegion::FromPolygons(std::span(points, total), countList, fillMode));
}

int CombineRgn(HRGN destination, HRGN source1, HRGN source2, int mode)
{
    CRegion* target = FindRegion(destination);
    const CRegion* first = FindRegion(source1);
    // For RGN_COPY the first source stands in for the second, so source2 may be 0 or dead without
    // failing the check below.
    const CRegion* second = mode == RGN_COPY ? first : FindRegion(source2);
    if (!target || !first || !second)
        return ERROR;
    // The result is complete before the destination is assigned, which lets the destination be a
    // source and keeps it intact on failure.
    auto result = CRegion::Combine(*first, *second, mode);
    if (!result)
        return ERROR;
    *target = std::move(*result);
    return target->GetType();
}

BOOL EqualRgn(HRGN a, HRGN b)
{
    const CRegion* first = FindRegion(a);
    const CRegion* second = FindRegion(b);
    // Two dead handles compare as FALSE, not as equal.
    return first && second && *first == *second;
}

int GetRgnBox(HRGN region, RECT* box)
{
    const CRegion* found = FindRegion(region);
    if (!found || !box)
        return ERROR;
    *box = found->GetBox();
    return found->GetType();
}

BOOL PtInRegion(HRGN region, int x, int y)
{
    const CRegion* found = FindRegion(region);
    return found && found->Contains(x, y);
}

BOOL RectInRegion(HRGN region, const RECT* rect)
{
    const CRegion* found = FindRegion(region);
    if (!found || !rect)
        return FALSE;
    // Intersects takes a half-open [left, right) x [top, bottom), so swapped corners are put in
    // order on a copy: (10, 10, 0, 0) is tested as (0, 0, 10, 10).
    RECT ordered = *rect;
    if (ordered.left > ordered.right)
        std::swap(ordered.left, ordered.right);
    if (ordered.top > ordered.bottom)
        std::swap(ordered.top, ordered.bottom);
    return found->Intersects(ordered);
}

int OffsetRgn(HRGN region, int dx, int dy)
{
    CRegion* found = FindRegion(region);
    if (!found || !found->Offset(dx, dy))
        return ERROR;
    return found->GetType();
}

// Replaces the contents under the same handle. Corners beyond the coordinate limit are clamped by
// FromRect and do not cause a failure.
BOOL SetRectRgn(HRGN region, int left, int top, int right, int bottom)
{
    CRegion* found = FindRegion(region);
    if (!found)
        return FALSE;
    *found = CRegion::FromRect({left, top, right, bottom});
    return TRUE;
}

DWORD GetRegionData(HRGN region, DWORD byteCount, RGNDATA* data)
{
    const CRegion* found = FindRegion(region);
    if (!found)
        return 0;
    // The count is bounded by CRegion::kMaxRects, so the sizes fit in 32 bits.
    const auto count = static_cast<DWORD>(found->GetRectCount());
    const DWORD rectBytes = count * static_cast<DWORD>(sizeof(RECT));
    // Two rectangles need 32 + 2 * 16 = 64 bytes; an empty region needs the 32 of the header
    // alone.
    const DWORD needed = static_cast<DWORD>(sizeof(RGNDATAHEADER)) + rectBytes;
    if (!data)
        return needed;
    if (byteCount < needed)
        return 0;

    const RGNDATAHEADER header{.dwSize = sizeof(RGNDATAHEADER),
                               .iType = RDH_RECTANGLES,
                               .nCount = count,
                               .nRgnSize = rectBytes,
                               .rcBound = found->GetBox()};
    auto* bytes = reinterpret_cast<unsigned char*>(data);
    std::memcpy(bytes, &header, sizeof header);
    const std::vector<RECT> rects = found->GetRects();
    // An empty vector may return a null data pointer, which memcpy must not be given.
    if (!rects.empty())
        std::memcpy(bytes + sizeof header, rects.data(), rectBytes);
    return byteCount;
}

// The caller must keep index below nCount, as the assert disappears in builds with NDEBUG. Index 2
// is read at byte 32 + 2 * 16 = 64.
RECT GetRegionDataRect(const RGNDATA* data, DWORD index)
{
    assert(data && index < data->rdh.nCount && "rectangle index within the list");
    RECT rect{};
    const auto* bytes = reinterpret_cast<const unsigned char*>(data);
    std::memcpy(&rect, bytes + sizeof(RGNDATAHEADER) + std::size_t{index} * sizeof(RECT),
                sizeof rect);
    return rect;
}

std::vector<RECT> GetRegionRects(HRGN region)
{
    const CRegion* found = FindRegion(region);
    return found ? found->GetRects() : std::vector<RECT>();
}

const CRegion* GetRegionObject(HRGN region)
{
    return FindRegion(region);
}

BOOL DestroyRegionObject(HRGN region)
{
    return Regions().Remove(region) != nullptr;
}

// Takes over a newly created handle; a failed creation returns FALSE and leaves the object without
// a region. The callers need the leading :: because the member names hide the free functions.
BOOL CRgn::Adopt(HRGN region)
{
    assert(m_hObject == 0 && "a region object is created once");
    if (region == 0)
        return FALSE;
    return Attach(region);
}

BOOL CRgn::CreateRectRgn(int left, int top, int right, int bottom)
{
    return Adopt(::CreateRectRgn(left, top, right, bottom));
}

BOOL CRgn::CreateRectRgnIndirect(const RECT* rect)
{
    return Adopt(::CreateRectRgnIndirect(rect));
}

BOOL CRgn::CreatePolygonRgn(const POINT* points, int count, int fillMode)
{
    return Adopt(::CreatePolygonRgn(points, count, fillMode));
}

BOOL CRgn::CreateEllipticRgn(int left, int top, int right, int bottom)
{
    return Adopt(::CreateEllipticRgn(left, top, right, bottom));
}

BOOL CRgn::CreateEllipticRgnIndirect(const RECT* rect)
{
    return Adopt(::CreateEllipticRgnIndirect(rect));
}

BOOL CRgn::CreatePolyPolygonRgn(const POINT* points, const int* counts, int polygonCount,
                                int fillMode)
{
    return Adopt(::CreatePolyPolygonRgn(points, counts, polygonCount, fillMode));
}

// Writes into the region this object already holds and does not create one. A null source is
// passed on as handle 0.
int CRgn::CombineRgn(const CRgn* source1, const CRgn* source2, int mode)
{
    return ::CombineRgn(m_hObject, source1 ? source1->m_hObject : 0,
                        source2 ? source2->m_hObject : 0, mode);
}

int CRgn::CopyRgn(const CRgn* source)
{
    return CombineRgn(source, nullptr, RGN_COPY);
}

BOOL CRgn::EqualRgn(const CRgn* other) const
{
    return other && ::EqualRgn(m_hObject, other->m_hObject);
}

int CRgn::GetRgnBox(RECT* box) const
{
    return ::GetRgnBox(m_hObject, box);
}

BOOL CRgn::PtInRegion(int x, int y) const
{
    return ::PtInRegion(m_hObject, x, y);
}

BOOL CRgn::PtInRegion(POINT point) const
{
    return ::PtInRegion(m_hObject, point.x, point.y);
}

BOOL CRgn::RectInRegion(const RECT* rect) const
{
    return ::RectInRegion(m_hObject, rect);
}

int CRgn::OffsetRgn(int dx, int dy)
{
    return ::OffsetRgn(m_hObject, dx, dy);
}

int CRgn::OffsetRgn(POINT point)
{
    return ::OffsetRgn(m_hObject, point.x, point.y);
}

void CRgn::SetRectRgn(int left, int top, int right, int bottom)
{
    ::SetRectRgn(m_hObject, left, top, right, bottom);
}

void CRgn::SetRectRgn(const RECT* rect)
{
    if (rect)
        ::SetRectRgn(m_hObject, rect->left, rect->top, rect->right, rect->bottom);
}

int CRgn::GetRegionData(RGNDATA* data, int byteCount) const
{
    // Checked before the cast, since -1 would become 4294967295 and pass as a huge buffer.
    if (byteCount < 0)
        return 0;
    return static_cast<int>(::GetRegionData(m_hObject, static_cast<DWORD>(byteCount), data));
}
