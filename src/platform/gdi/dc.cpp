/*
 * Carries out drawing calls by turning logical coordinates, selected objects and attributes into
 * regions, lines, masks and blits for the attached backend. A typical call is logged, its points
 * go through ToDevice, the pen and brush are resolved by GetPenInfo and MakeFill, and the result
 * goes to the backend together with the clip. The settings live in m_State, which SaveDC copies
 * and RestoreDC brings back, with the select counts of the objects following each copy. While a
 * path is open, lines and figures are gathered in m_Path instead of being drawn; EndPath has to
 * come before the path is filled, stroked or made the clip, and each of these uses it up.
 */
#include "platform/gdi/dc.h"

#include "platform/framework/handle_registry.h"
#include "platform/gdi/area_box.h"
#include "platform/gdi/bitmap.h"
#include "platform/gdi/brush.h"
#include "platform/gdi/dc_backend.h"
#include "platform/gdi/dib.h"
#include "platform/gdi/font.h"
#include "platform/gdi/font_engine.h"
#include "platform/gdi/gdi_object_store.h"
#include "platform/gdi/palette.h"
#include "platform/gdi/pen.h"
#include "platform/gdi/raster_backend.h"
#include "platform/gdi/rgn.h"
#include "platform/gdi/rop.h"
#include "platform/text/code_page.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <numeric>
#include <span>
#include <utility>

namespace {

constexpr int kLimit = CRegion::kCoordinateLimit;

// Callers add an origin and a size in 64 bits and narrow the sum here. An x of 2147483000 plus a
// width of 1000 would overflow an int; this way the edge just stops at the region code's
// coordinate limit.
LONG ClampCoordinate(std::int64_t value)
{
    return static_cast<LONG>(std::clamp<std::int64_t>(value, -kLimit, kLimit));
}

// Makes a pen or brush, whose record is already found, the selection in the slot: the select
// counts move from the previous selection to it (found by `find`), unless it is already
// selected. Answers the previous selection. Figures select and put back a pen and a brush each,
// so this runs for every figure drawn.
template <class Record, class Find>
HGDIOBJ SelectCounted(HGDIOBJ& slot, HGDIOBJ object, Record& record, Find find)
{
    const HGDIOBJ previous = slot;
    if (previous != object) {
        ++record.selectCount;
        // The previous handle may have no record, as with an empty slot, so the count is lowered
        // only when one is found.
        if (Record* old = find(previous))
            --old->selectCount;
        slot = object;
    }
    return previous;
}

// Counts the references that device contexts hold to an object, so that DeleteObject refuses
// an object in use; a bitmap also remembers the one device context holding it.
void AdjustSelectCount(HGDIOBJ object, int delta, const void* dc)
{
    switch (CHandleSlots::GetKindOf(object)) {
    case HandleKind::Pen:
        if (CPenObject* pen = FindPenObject(object))
            pen->selectCount += delta;
        break;
    case HandleKind::Brush:
        if (CBrushObject* brush = FindBrushObject(object))
            brush->selectCount += delta;
        break;
    case HandleKind::Font:
        if (CFontObject* font = FindFontObject(object))
            font->selectCount += delta;
        break;
    case HandleKind::Palette:
        if (CPaletteObject* palette = FindPaletteObject(object))
            palette->selectCount += delta;
        break;
    case HandleKind::Bitmap:
        // Stock bitmaps are left out, so selecting one does not tie it to a single device context.
        // For the others the owner is cleared only when the count reaches 0: a bitmap that a saved
        // state still holds stays bound to this device context.
        if (CBitmapObject* bitmap = FindBitmapObject(object); bitmap && !bitmap->stock) {
            bitmap->selectCount += delta;
            bitmap->selectedInto = bitmap->selectCount > 0 ? dc : nullptr;
        }
        break;
    default: break;
    }
}

std::string ColorText(COLORREF color)
{
    return "RGB(" + std::to_string(GetRValue(color)) + ", " + std::to_string(GetGValue(color)) +
           ", " + std::to_string(GetBValue(color)) + ")";
}

const char* PenStyleName(UINT style)
{
    switch (style) {
    case PS_SOLID: return "PS_SOLID";
    case PS_DASH: return "PS_DASH";
    case PS_DOT: return "PS_DOT";
    case PS_DASHDOT: return "PS_DASHDOT";
    case PS_DASHDOTDOT: return "PS_DASHDOTDOT";
    case PS_NULL: return "PS_NULL";
    default: return "PS_INSIDEFRAME";
    }
}

RECT Normalized(RECT rect)
{
    NormalizeRect(&rect);
    return rect;
}

// An empty or reversed rectangle gives the empty region, so callers that do not normalise their
// corners paint nothing for it.
CRegion RegionOfRect(LONG left, LONG top, LONG right, LONG bottom)
{
    if (right <= left || bottom <= top)
        return {};
    return CRegion::FromRect({left, top, right, bottom});
}

/// Whether the device, for the call being carried out, takes only the box of each area it is
/// given to fill: the areas are then made as their boxes.
bool MeasuresBoxes(const CDCBackend* backend)
{
    return backend != nullptr && backend->MeasuresBoxesOnly();
}

/// The pixels a wide pen covers along the figures, or their box for a device that takes no more.
CRegion StrokedArea(const CDCBackend* backend, std::span<const CPathFigure> figures,
                    const CWideStroke& stroke, const RECT& bounds)
{
    return MeasuresBoxes(backend) ? StrokeBox(figures, stroke, bounds)
                                  : StrokeRegion(figures, stroke, bounds);
}

/// The pixels inside the figures, or their box for a device that takes no more. Not when a
/// wide outline is to be taken off them under a clip (`outlineTakenUnderClip`): the box of
/// what is left, cut to the clip's box, is not one that the two boxes give.
CRegion FilledArea(const CDCBackend* backend, std::span<const CPathFigure> figures, int fillMode,
                   const RECT& bounds, bool outlineTakenUnderClip)
{
    return MeasuresBoxes(backend) && !outlineTakenUnderClip
               ? FillBoxOf(figures, fillMode, bounds)
               : FillRegionOf(figures, fillMode, bounds);
}

CRegion Subtract(const CRegion& area, const CRegion& removed)
{
    // When the regions cannot be combined, the area is answered whole: too much is painted rather
    // than nothing.
    auto result = CRegion::Combine(area, removed, RGN_DIFF);
    return result ? std::move(*result) : area;
}

// The text of a DrawText call without its prefix marks: "&x" becomes "x", "&&" becomes "&".
std::string StripPrefixes(std::string_view text)
{
    std::string result;
    result.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The character after a mark is taken without being looked at, which is how the second
        // mark of a pair survives: "R&&D" becomes "R&D". A single mark at the very end has nothing
        // to introduce and is dropped, so "Cut&" becomes "Cut".
        if (text[i] == '&' && i + 1 < text.size())
            ++i;
        else if (text[i] == '&')
            continue;
        result.push_back(text[i]);
    }
    return result;
}

int SumOf(const std::vector<int>& values)
{
    return std::accumulate(values.begin(), values.end(), 0);
}

} // namespace

const char* GetDCOpName(DCOp op)
{
    static constexpr const char* kNames[] = {
        "AbortPath",
        "Arc",
        "ArcTo",
        "BeginPath",
        "BitBlt",
        "CloseFigure",
        "DrawText",
        "Ellipse",
        "EndPath",
        "ExcludeClipRect",
        "ExtSelectClipRgn",
        "FillPath",
        "FillRect",
        "FillRgn",
        "FillSolidRect",
        "FrameRect",
        "IntersectClipRect",
        "InvertRect",
        "InvertRgn",
        "LineTo",
        "MoveTo",
        "PatBlt",
        "PolyPolygon",
        "Polygon",
        "Polyline",
        "RealizePalette",
        "Rectangle",
        "RestoreDC",
        "SaveDC",
        "SelectClipPath",
        "SelectClipRgn",
        "SelectObject",
        "SelectPalette",
        "SetBkColor",
        "SetBkMode",
        "SetBrushOrg",
        "SetDIBitsToDevice",
        "SetMapMode",
        "SetPixel",
        "SetPolyFillMode",
        "SetROP2",
        "SetStretchBltMode",
        "SetTextAlign",
        "SetTextColor",
        "SetViewportExt",
        "SetViewportOrg",
        "SetWindowExt",
        "SetWindowOrg",
        "StretchBlt",
        "StretchDIBits",
        "StrokeAndFillPath",
        "StrokePath",
        "TextOut",
    };
    static_assert(std::size(kNames) == static_cast<std::size_t>(DCOp::TextOut) + 1,
                  "a name for every operation, in the order of DCOp");
    const auto index = static_cast<std::size_t>(op);
    // A value outside the enumeration gives an empty name instead of reading past the table.
    return index < std::size(kNames) ? kNames[index] : "";
}

// The view only borrows its arguments, text and points from the running call. Whoever wants to
// keep a call must copy it, and this makes that copy.
CDCCall CDCCall::FromView(const CDCCallView& view)
{
    return {GetDCOpName(view.op),
            std::vector<long long>(view.args.begin(), view.args.end()),
            std::string(view.text),
            std::vector<POINT>(view.points.begin(), view.points.end()),
            std::vector<int>(view.counts.begin(), view.counts.end()),
            view.op};
}

// A TextOut at 5, 7 whose text is "Hi" with its quotes reads TextOut(5, 7, "Hi"). The points and
// counts are left out, so two polygons with equal point counts read the same here.
std::string CDCCall::ToString() const
{
    std::string result = name + "(";
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (i > 0)
            result += ", ";
        result += std::to_string(args[i]);
    }
    if (!text.empty()) {
        if (!args.empty())
            result += ", ";
        result += text;
    }
    return result + ")";
}

CDC::CDC() = default;

CDC::CDC(std::unique_ptr<CDCBackend> backend)
{
    AttachDevice(std::move(backend));
}

CDC::~CDC()
{
    ReleaseAll();
}

// The sink is used without a test, so this may be reached only while one is set. The spans point
// into the caller's arguments and end with the call.
void CDC::ReportCall(DCOp op, std::initializer_list<long long> args, std::string_view text,
                     std::span<const POINT> points, std::span<const int> counts)
{
    m_CallSink->OnCall({op, std::span(args.begin(), args.size()), text, points, counts});
}

std::string CDC::Describe(HGDIOBJ object) const
{
    switch (CHandleSlots::GetKindOf(object)) {
    case HandleKind::Pen:
        if (const CPenObject* pen = FindPenObject(object)) {
            return std::string("pen(") + PenStyleName(pen->logPen.lopnStyle) + ", " +
                   std::to_string(pen->logPen.lopnWidth.x) + ", " +
                   ColorText(pen->logPen.lopnColor) + ")";
        }
        break;
    case HandleKind::Brush:
        if (const CBrushObject* brush = FindBrushObject(object)) {
            switch (brush->logBrush.lbStyle) {
            case BS_SOLID: return "brush(BS_SOLID, " + ColorText(brush->logBrush.lbColor) + ")";
            case BS_NULL: return "brush(BS_NULL)";
            case BS_HATCHED:
                return "brush(BS_HATCHED, " + std::to_string(brush->logBrush.lbHatch) + ", " +
                       ColorText(brush->logBrush.lbColor) + ")";
            default: return "brush(BS_PATTERN)";
            }
        }
        break;
    case HandleKind::Font:
        if (const CFontObject* font = FindFontObject(object)) {
            const LOGFONT& logFont = font->logFont;
            // A fixed average width is shown only where one is asked for.
            const std::string width =
                logFont.lfWidth != 0 ? ", width " + std::to_string(logFont.lfWidth) : "";
            return "font(\"" + std::string(logFont.lfFaceName) + "\", " +
                   std::to_string(logFont.lfHeight) + ", " + std::to_string(logFont.lfWeight) +
                   ", " + std::to_string(logFont.lfEscapement) + width + ")";
        }
        break;
    case HandleKind::Bitmap:
        if (const CBitmapObject* bitmap = FindBitmapObject(object)) {
            return "bitmap(" + std::to_string(bitmap->width) + ", " +
                   std::to_string(bitmap->height) + ", " + std::to_string(bitmap->bitsPixel) + ")";
        }
        break;
    case HandleKind::Region:
        if (const CRegion* region = GetRegionObject(object)) {
            const RECT box = region->GetBox();
            return "region(" + std::to_string(box.left) + ", " + std::to_string(box.top) + ", " +
                   std::to_string(box.right) + ", " + std::to_string(box.bottom) + ")";
        }
        break;
    default: break;
    }
    // Reached when no record was found above: 0 means that no object was given, any other handle
    // is shown as dead.
    return object == 0 ? "none" : "dead";
}

// ---- The device -------------------------------------------------------------------------

void CDC::AttachDevice(std::unique_ptr<CDCBackend> backend)
{
    // The device has to be in place before the defaults are selected, because SelectDefaults asks
    // it whether it is a memory device and hands it the first bitmap.
    m_Backend = std::move(backend);
    SelectDefaults();
}

// Selects through Swap, so the stock objects are counted like others and ReleaseAll can give them
// back in the same way. Only a memory device gets a bitmap; for other devices the slot stays 0.
void CDC::SelectDefaults()
{
    Swap(m_State.pen, GetStockObject(BLACK_PEN));
    Swap(m_State.brush, GetStockObject(WHITE_BRUSH));
    Swap(m_State.font, GetStockObject(SYSTEM_FONT));
    Swap(m_State.palette, GetStockObject(DEFAULT_PALETTE));
    if (m_Backend && m_Backend->IsMemoryDevice()) {
        Swap(m_State.bitmap, GetDefaultBitmap());
        m_Backend->SetTargetBitmap(m_State.bitmap);
    }
}

// Each saved state holds counts of its own, added by SaveDC, so they are given back along with
// those of the current state. Leaving a state out would keep its objects counted as selected, and
// DeleteObject would go on refusing them. The backend is told last to let go of its bitmap.
void CDC::ReleaseAll()
{
    const auto release = [this](const CState& state) {
        for (const HGDIOBJ object :
             {state.pen, state.brush, state.font, state.bitmap, state.palette})
            AdjustSelectCount(object, -1, this);
    };
    release(m_State);
    for (const CState& saved : m_SavedStates)
        release(saved);
    m_State = {};
    m_SavedStates.clear();
    m_Path.clear();
    m_PathState = PathState::None;
    if (m_Backend)
        m_Backend->SetTargetBitmap(0);
}

// The new object is counted before the old one is released. Selecting the same object again
// therefore takes its count from 1 to 2 and back to 1, without passing through 0, where a bitmap
// would lose its owner.
HGDIOBJ CDC::Swap(HGDIOBJ& slot, HGDIOBJ object)
{
    AdjustSelectCount(object, +1, this);
    AdjustSelectCount(slot, -1, this);
    return std::exchange(slot, object);
}

BOOL CDC::CreateCompatibleDC(CDC* /*dc*/)
{
    // A device context takes one device: a second attach is refused until DeleteDC has run. The
    // device context passed in is not looked at, so null works as well.
    if (m_Backend)
        return FALSE;
    AttachDevice(std::make_unique<CRasterBackend>());
    return TRUE;
}

// Only the name DISPLAY is known, in exactly this spelling, and it may stand in either of the
// first two arguments. Any other name fails before a device is attached.
BOOL CDC::CreateDC(const char* driver, const char* device, const char* /*output*/,
                   const void* /*initData*/)
{
    if (m_Backend)
        return FALSE;
    const auto isDisplay = [](const char* name) {
        return name && std::strcmp(name, "DISPLAY") == 0;
    };
    if (!isDisplay(driver) && !isDisplay(device))
        return FALSE;
    AttachDevice(std::make_unique<CInformationBackend>());
    return TRUE;
}

BOOL CDC::CreateIC(const char* driver, const char* device, const char* output, const void* initData)
{
    if (!CreateDC(driver, device, output, initData))
        return FALSE;
    m_bInformationOnly = true;
    return TRUE;
}

BOOL CDC::DeleteDC()
{
    if (!m_Backend)
        return FALSE;
    // Must run before the backend goes, since it gives the selected objects back and tells the
    // backend to drop its bitmap.
    ReleaseAll();
    m_Backend.reset();
    m_bInformationOnly = false;
    return TRUE;
}

int CDC::GetDeviceCaps(int index) const
{
    // While an attribute device context is set, questions about the device go to it, and text is
    // measured by it as well. Drawing still goes to this object's own backend.
    if (m_pAttribDC)
        return m_pAttribDC->GetDeviceCaps(index);
    return m_Backend ? m_Backend->GetDeviceCaps(index) : 0;
}

// For a memory device the depth is that of the bitmap selected now, so the answer changes with
// SelectObject: a monochrome bitmap gives 1. Without a bitmap record it is also 1; other devices
// count as 32 bits.
int CDC::GetCompatibleBitCount() const
{
    if (m_Backend && m_Backend->IsMemoryDevice()) {
        const CBitmapObject* bitmap = FindBitmapObject(m_State.bitmap);
        return bitmap ? bitmap->bitsPixel : 1;
    }
    return 32;
}

RECT CDC::GetDeviceBounds() const
{
    return m_Backend ? m_Backend->GetDeviceBounds() : RECT{};
}

// ---- Coordinates ------------------------------------------------------------------------

RECT CDC::ToDeviceRect(const RECT& rect) const
{
    // Only two corners are mapped and their order is kept, so the result is reversed when the
    // input or the mapping is. Callers that need ordered edges wrap it in Normalized; FillRect and
    // FrameRect do not, and paint nothing for a reversed rectangle.
    const POINT topLeft = ToDevice(rect.left, rect.top);
    const POINT bottomRight = ToDevice(rect.right, rect.bottom);
    return {topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
}

void CDC::LPtoDP(POINT* points, int count) const
{
    for (int i = 0; points && i < count; ++i)
        points[i] = ToDevice(points[i]);
}

void CDC::LPtoDP(RECT* rect) const
{
    if (rect)
        *rect = ToDeviceRect(*rect);
}

void CDC::DPtoLP(POINT* points, int count) const
{
    for (int i = 0; points && i < count; ++i)
        points[i] = FromDevice(points[i].x, points[i].y);
}

void CDC::DPtoLP(RECT* rect) const
{
    if (!rect)
        return;
    // Both corners are converted as points and written back as they come out, so the edges are not
    // put in order here either.
    POINT corners[] = {{rect->left, rect->top}, {rect->right, rect->bottom}};
    DPtoLP(corners, 2);
    *rect = {corners[0].x, corners[0].y, corners[1].x, corners[1].y};
}

CPoint CDC::SetViewportOrg(int x, int y)
{
    Log(DCOp::SetViewportOrg, {x, y});
    return std::exchange(m_State.viewportOrg, POINT{x, y});
}

CPoint CDC::SetWindowOrg(int x, int y)
{
    Log(DCOp::SetWindowOrg, {x, y});
    return std::exchange(m_State.windowOrg, POINT{x, y});
}

// ---- Drawing objects --------------------------------------------------------------------

HGDIOBJ CDC::SelectObject(HGDIOBJ object)
{
    // Describing the object looks up its record and builds strings, so it is done only when a sink
    // listens.
    if (m_CallSink)
        Log(DCOp::SelectObject, {}, [&] { return Describe(object); });
    switch (CHandleSlots::GetKindOf(object)) {
    case HandleKind::Pen: return FindPenObject(object) ? Swap(m_State.pen, object) : 0;
    case HandleKind::Brush: {
        CBrushObject* brush = FindBrushObject(object);
        if (!brush)
            return 0;
        // Has to come before the swap is finished with: the brush's origin is fixed at its first
        // selection, and MakeFill reads it from the record.
        RealiseOnSelect(*brush);
        return Swap(m_State.brush, object);
    }
    case HandleKind::Font:
        if (!FindFontObject(object))
            return 0;
        if (m_pAttribDC)
            m_pAttribDC->SelectObject(object); // the measuring device uses the same font
        return Swap(m_State.font, object);
    case HandleKind::Bitmap: {
        const CBitmapObject* bitmap = FindBitmapObject(object);
        // Bitmaps can be selected only into memory devices; elsewhere the call fails and leaves
        // the state as it was.
        if (!bitmap || !m_Backend || !m_Backend->IsMemoryDevice())
            return 0;
        // A bitmap belongs to one device context at a time, because two of them drawing into it
        // would not know of each other. Selecting it again into its present owner is allowed.
        if (bitmap->selectedInto && bitmap->selectedInto != this)
            return 0;
        const HGDIOBJ previous = Swap(m_State.bitmap, object);
        // The backend keeps its own note of the bitmap it draws into, so it must be told whenever
        // the slot in the state changes.
        m_Backend->SetTargetBitmap(object);
        return previous;
    }
    case HandleKind::Region: {
        const CRegion* region = GetRegionObject(object);
        if (!region)
            return 0;
        // A region is not held in a slot: its area becomes the clip and the answer is the kind of
        // the visible region, not a previous handle.
        return static_cast<HGDIOBJ>(SetClip(*region));
    }
    default: return 0;
    }
}

// Fixes the origin of a hatched or pattern brush the first time it is selected; a SetBrushOrg
// afterwards no longer moves its tile while it is the selected brush. Solid and null brushes have
// no tile to place. Stock brushes are shared between device contexts, so no origin is stored in
// them.
void CDC::RealiseOnSelect(CBrushObject& brush) const
{
    if (!brush.realised && !brush.stock && brush.logBrush.lbStyle != BS_SOLID &&
        brush.logBrush.lbStyle != BS_NULL) {
        brush.realised = true;
        brush.realisedOrigin = m_State.brushOrg;
    }
}

CGdiObject* CDC::SelectStockObject(int index)
{
    return CGdiObject::FromHandle(SelectObject(GetStockObject(index)));
}

CPen* CDC::SelectObject(CPen* pen)
{
    if (!pen)
        return nullptr;
    const HGDIOBJ object = pen->m_hObject;
    // The short way is taken only without a sink, since it logs nothing. It must keep to the same
    // rules as the general SelectObject, or logged and unlogged runs would differ.
    if (!m_CallSink && CHandleSlots::GetKindOf(object) == HandleKind::Pen) {
        // What SelectObject(HGDIOBJ) does for a pen, with one look-up of each record.
        CPenObject* record = FindPenObject(object);
        if (!record)
            return nullptr;
        return CPen::FromHandle(SelectCounted(m_State.pen, object, *record, FindPenObject));
    }
    if (GetObjectType(object) == 0)
        return nullptr;
    return CPen::FromHandle(SelectObject(object));
}

CBrush* CDC::SelectObject(CBrush* brush)
{
    if (!brush)
        return nullptr;
    const HGDIOBJ object = brush->m_hObject;
    if (!m_CallSink && CHandleSlots::GetKindOf(object) == HandleKind::Brush) {
        // As for a pen: what SelectObject(HGDIOBJ) does, with one look-up of each record.
        CBrushObject* record = FindBrushObject(object);
        if (!record)
            return nullptr;
        // The general SelectObject does this too; without it, a brush selected on the short way
        // would follow later changes of the brush origin.
        RealiseOnSelect(*record);
        return CBrush::FromHandle(SelectCounted(m_State.brush, object, *record, FindBrushObject));
    }
    if (GetObjectType(object) != OBJ_BRUSH)
        return nullptr;
    return CBrush::FromHandle(SelectObject(object));
}

CFont* CDC::SelectObject(CFont* font)
{
    if (!font || GetObjectType(font->m_hObject) != OBJ_FONT)
        return nullptr;
    return CFont::FromHandle(SelectObject(font->m_hObject));
}

CBitmap* CDC::SelectObject(CBitmap* bitmap)
{
    if (!bitmap || GetObjectType(bitmap->m_hObject) != OBJ_BITMAP)
        return nullptr;
    return CBitmap::FromHandle(SelectObject(bitmap->m_hObject));
}

int CDC::SelectObject(CRgn* region)
{
    if (!region)
        return ERROR;
    return static_cast<int>(SelectObject(region->m_hObject));
}

CGdiObject* CDC::SelectObject(CGdiObject* object)
{
    // Regions are refused because selecting one answers a region kind, a small number that
    // FromHandle would wrongly look up as an object handle.
    if (!object || CHandleSlots::GetKindOf(object->m_hObject) == HandleKind::Region)
        return nullptr;
    return CGdiObject::FromHandle(SelectObject(object->m_hObject));
}

CPen* CDC::GetCurrentPen() const
{
    return CPen::FromHandle(m_State.pen);
}

CBrush* CDC::GetCurrentBrush() const
{
    return CBrush::FromHandle(m_State.brush);
}

CFont* CDC::GetCurrentFont() const
{
    return CFont::FromHandle(m_State.font);
}

CBitmap* CDC::GetCurrentBitmap() const
{
    return CBitmap::FromHandle(m_State.bitmap);
}

CPalette* CDC::SelectPalette(CPalette* palette, BOOL /*forceBackground*/)
{
    if (m_CallSink)
        Log(DCOp::SelectPalette, {}, [&] { return Describe(palette ? palette->m_hObject : 0); });
    // A null or dead palette leaves the current one selected. The background flag has no effect.
    if (!palette || !FindPaletteObject(palette->m_hObject))
        return nullptr;
    return CPalette::FromHandle(Swap(m_State.palette, palette->m_hObject));
}

UINT CDC::RealizePalette()
{
    Log(DCOp::RealizePalette, {});
    return 0;
}

CPalette* CDC::GetCurrentPalette() const
{
    return CPalette::FromHandle(m_State.palette);
}

// A top byte of 1 marks an index into the selected palette: 0x01000005 takes entry 5, and an index
// past the end gives black. For any other value the top byte is dropped, so 0x02112233 gives
// 0x00112233. Since the look-up happens at drawing time, a stored index colour follows a later
// change of palette.
COLORREF CDC::ResolveColor(COLORREF color) const
{
    if ((color >> 24) == 0x01) {
        const CPaletteObject* palette = FindPaletteObject(m_State.palette);
        const std::size_t index = color & 0xFFFF;
        if (!palette || index >= palette->entries.size())
            return RGB(0, 0, 0);
        const PALETTEENTRY& entry = palette->entries[index];
        return RGB(entry.peRed, entry.peGreen, entry.peBlue);
    }
    return color & 0x00FFFFFF;
}

// Resolves the selected pen into device terms for one drawing call. A null pen, or a handle
// without a record, answers the untouched default, which the drawing methods skip through its
// visible flag.
CDC::CPenInfo CDC::GetPenInfo() const
{
    CPenInfo info;
    const CPenObject* pen = FindPenObject(m_State.pen);
    if (!pen || pen->logPen.lopnStyle == PS_NULL)
        return info;
    info.visible = true;
    info.color = ResolveColor(pen->logPen.lopnColor);
    // The width is scaled to device pixels but never falls below 1, so a pen of width 0 still
    // draws a one-pixel line. Whether a pen counts as thin is decided after scaling.
    info.width = std::max<LONG>(1, ScaleLengthX(pen->logPen.lopnWidth.x));
    info.thin = info.width <= 1;
    info.insideFrame = pen->logPen.lopnStyle == PS_INSIDEFRAME;
    // Styles are drawn by one-pixel pens only; wider pens draw solid.
    info.style = info.thin && !info.insideFrame ? pen->logPen.lopnStyle : PS_SOLID;
    // Only geometric pens carry caps and joins of their own; the others are drawn with round ones.
    info.endCap = pen->geometric ? pen->endCap : PS_ENDCAP_ROUND;
    info.join = pen->geometric ? pen->join : PS_JOIN_ROUND;
    return info;
}

std::optional<CFillSpec> CDC::GetBrushFill(HGDIOBJ brush) const
{
    return MakeFill(brush);
}

// Resolves a brush into colours at the moment of filling, so later changes of text colour,
// background colour or palette show in a brush that is already selected. No value means that there
// is nothing to paint, for a null brush as for a dead handle, and callers skip the fill.
std::optional<CFillSpec> CDC::MakeFill(HGDIOBJ brushHandle) const
{
    const CBrushObject* brush = FindBrushObject(brushHandle);
    if (!brush || brush->logBrush.lbStyle == BS_NULL)
        return std::nullopt;
    CFillSpec fill;
    // The selected brush fills from the origin it was realised with; a brush handed to a call
    // directly is realised for that call with the current origin.
    fill.origin =
        brushHandle == m_State.brush && brush->realised ? brush->realisedOrigin : m_State.brushOrg;
    if (brush->logBrush.lbStyle == BS_SOLID) {
        fill.color = ResolveColor(brush->logBrush.lbColor);
        return fill;
    }
    fill.kind = CFillSpec::Kind::Tile;
    if (!brush->monoPattern) {
        fill.tile = brush->colorTile;
        return fill;
    }
    // The 0 bits are the lines of a hatch and take the brush's own colour; in a monochrome pattern
    // they take the text colour. The 1 bits take the background colour in both.
    const bool hatched = brush->logBrush.lbStyle == BS_HATCHED;
    const COLORREF zeroColor = ResolveColor(hatched ? brush->logBrush.lbColor : m_State.textColor);
    const COLORREF oneColor = ResolveColor(m_State.bkColor);
    for (std::size_t row = 0; row < 8; ++row) {
        for (std::size_t column = 0; column < 8; ++column) {
            const std::size_t index = row * 8 + column;
            const bool one = (brush->monoRows[row] & (0x80u >> column)) != 0;
            fill.tile[index] = one ? oneColor : zeroColor;
            // Only the spaces of a hatch become see-through; a monochrome pattern paints its 1
            // bits in either background mode. The mask has one bit per tile pixel, counted row by
            // row: row 2, column 3 clears bit 19.
            if (one && hatched && m_State.bkMode == TRANSPARENT)
                fill.opaque &= ~(std::uint64_t{1} << index);
        }
    }
    return fill;
}

// Falls back to the system font when the selected one has no record, and to an empty record when
// that is missing too, so text calls need no check of their own.
LOGFONT CDC::GetLogFont() const
{
    const CFontObject* font = FindFontObject(m_State.font);
    if (!font)
        font = FindFontObject(GetStockObject(SYSTEM_FONT));
    if (!font)
        return {};
    // The height is in logical units; the scaling mapping modes make it device pixels.
    LOGFONT logFont = font->logFont;
    if (m_State.mapMode != MM_TEXT) {
        // The sign has a meaning of its own in a LOGFONT: negative asks for a character height,
        // positive for a cell height. It is therefore chosen from the logical height and not left
        // to the scaling.
        const int height = ScaleLengthY(logFont.lfHeight);
        logFont.lfHeight = logFont.lfHeight < 0 ? -height : height;
    }
    return logFont;
}

// ---- Attributes -------------------------------------------------------------------------

COLORREF CDC::SetBkColor(COLORREF color)
{
    if (m_CallSink)
        Log(DCOp::SetBkColor, {}, [&] { return ColorText(color); });
    // The colour is stored as given, with a palette index unresolved; ResolveColor looks at it
    // when something is drawn.
    return std::exchange(m_State.bkColor, color);
}

int CDC::SetBkMode(int mode)
{
    Log(DCOp::SetBkMode, {mode});
    // An unknown mode answers 0 and changes nothing. The other mode setters that check their
    // argument do the same, though the call has been logged by then.
    if (mode != TRANSPARENT && mode != OPAQUE)
        return 0;
    return std::exchange(m_State.bkMode, mode);
}

COLORREF CDC::SetTextColor(COLORREF color)
{
    if (m_CallSink)
        Log(DCOp::SetTextColor, {}, [&] { return ColorText(color); });
    return std::exchange(m_State.textColor, color);
}

int CDC::SetROP2(int mode)
{
    Log(DCOp::SetROP2, {mode});
    if (mode < R2_BLACK || mode > R2_WHITE)
        return 0;
    return std::exchange(m_State.rop2, mode);
}

int CDC::SetPolyFillMode(int mode)
{
    Log(DCOp::SetPolyFillMode, {mode});
    if (mode != ALTERNATE && mode != WINDING)
        return 0;
    return std::exchange(m_State.polyFillMode, mode);
}

int CDC::SetStretchBltMode(int mode)
{
    Log(DCOp::SetStretchBltMode, {mode});
    if (mode < BLACKONWHITE || mode > HALFTONE)
        return 0;
    return std::exchange(m_State.stretchMode, mode);
}

UINT CDC::SetTextAlign(UINT flags)
{
    Log(DCOp::SetTextAlign, {flags});
    // Unlike the modes above, the flags are stored unchecked; TextOut picks out the bits it knows.
    return std::exchange(m_State.textAlign, flags);
}

CPoint CDC::SetBrushOrg(int x, int y)
{
    Log(DCOp::SetBrushOrg, {x, y});
    return std::exchange(m_State.brushOrg, POINT{x, y});
}

// Pushes a copy of the state and answers its level, counting from 1; 0 means that there is no
// device. The path and its state are not part of the copy, so saving and restoring leave a path
// under construction alone.
int CDC::SaveDC()
{
    Log(DCOp::SaveDC, {});
    if (!m_Backend)
        return 0;
    // The copy refers to the same objects, so each is counted once more. An object replaced after
    // the save then still cannot be deleted, and RestoreDC finds it alive.
    for (const HGDIOBJ object :
         {m_State.pen, m_State.brush, m_State.font, m_State.bitmap, m_State.palette})
        AdjustSelectCount(object, +1, this);
    m_SavedStates.push_back(m_State);
    return static_cast<int>(m_SavedStates.size());
}

BOOL CDC::RestoreDC(int savedDC)
{
    Log(DCOp::RestoreDC, {savedDC});
    const auto count = static_cast<int>(m_SavedStates.size());
    // A negative level counts back from the newest: with three saved states, -1 gives 3 and -3
    // gives 1. Level 0 and anything beyond the count fail.
    const int level = savedDC < 0 ? count + 1 + savedDC : savedDC;
    if (level < 1 || level > count)
        return FALSE;
    CState restored = std::move(m_SavedStates[static_cast<std::size_t>(level - 1)]);
    // With A, B and C saved and level 2 asked for, B is taken out, which leaves A and C. B becomes
    // the current state, C and the state given up are dropped, and A stays saved.
    m_SavedStates.erase(m_SavedStates.begin() + (level - 1), m_SavedStates.begin() + level);
    std::swap(m_State, restored);
    // `restored` now holds the state given up, and the saved states after the level go too.
    std::vector<CState> dropped(std::make_move_iterator(m_SavedStates.begin() + (level - 1)),
                                std::make_move_iterator(m_SavedStates.end()));
    m_SavedStates.resize(static_cast<std::size_t>(level - 1));
    dropped.push_back(std::move(restored));
    // Only the dropped states give their counts back. The restored one keeps those that SaveDC
    // added for it, which now stand for the current state.
    for (const CState& state : dropped) {
        for (const HGDIOBJ object :
             {state.pen, state.brush, state.font, state.bitmap, state.palette})
            AdjustSelectCount(object, -1, this);
    }
    // The restored state may hold another bitmap than the one being drawn into, so the backend is
    // pointed at it again.
    if (m_Backend)
        m_Backend->SetTargetBitmap(m_State.bitmap);
    return TRUE;
}

// ---- Lines ------------------------------------------------------------------------------

void CDC::DrawLine(POINT from, POINT to, const CPenInfo& pen)
{
    if (!pen.visible || !m_Backend)
        return;
    if (pen.thin) {
        // Only a styled pen has gaps, and they are painted in the background colour in OPAQUE
        // mode. The style phase is not reset here, so that the dashes are not started again at
        // each segment; MoveTo, DrawFigures and DrawPixels set it to 0 where a new figure begins.
        const CThinLineSpec line{.color = pen.color,
                                 .style = pen.style,
                                 .opaqueGaps = m_State.bkMode == OPAQUE && pen.style != PS_SOLID,
                                 .gapColor = ResolveColor(m_State.bkColor),
                                 .rop2 = m_State.rop2};
        m_Backend->DrawThinLine(from, to, line, m_StylePhase, GetClip());
        return;
    }
    // A wide line is not drawn as a line: the pixels under the pen are worked out as an area and
    // filled with the pen's colour in the current mix mode.
    const CPathFigure figure{{from, to}, false};
    const CRegion covered = StrokedArea(m_Backend.get(), std::span(&figure, 1),
                                        {pen.width, pen.endCap, pen.join}, GetDeviceBounds());
    CFillSpec fill;
    fill.color = pen.color;
    m_Backend->FillRegion(covered, fill, m_State.rop2, GetClip());
}

void CDC::DrawFigures(std::span<const CPathFigure> figures, const CPenInfo& pen)
{
    if (!pen.visible || !m_Backend)
        return;
    if (!pen.thin) {
        // The figures are joined into a single area first, so a pixel under two segments is mixed
        // only once. Filled one by one with an inverting mix mode, the crossings would be inverted
        // back.
        const CRegion covered = StrokedArea(m_Backend.get(), figures,
                                            {pen.width, pen.endCap, pen.join}, GetDeviceBounds());
        CFillSpec fill;
        fill.color = pen.color;
        m_Backend->FillRegion(covered, fill, m_State.rop2, GetClip());
        return;
    }
    for (const CPathFigure& figure : figures) {
        // Each figure starts its dashes anew, while the segments within one carry them on.
        m_StylePhase = 0;
        const std::vector<POINT>& points = figure.points;
        for (std::size_t i = 1; i < points.size(); ++i)
            DrawLine(points[i - 1], points[i], pen);
        // The closing line is added only here, for a closed figure of at least two points; an open
        // figure ends at its last point.
        if (figure.closed && points.size() > 1)
            DrawLine(points.back(), points.front(), pen);
    }
}

// Draws each pixel as a line one step to the right. As a GDI line leaves out its last point, only
// the pixel itself is set. The phase is reset once, before the first pixel, so a styled pen dashes
// along the whole outline. Meant for thin pens, which the callers check.
void CDC::DrawPixels(std::span<const POINT> pixels, const CPenInfo& pen)
{
    m_StylePhase = 0;
    for (const POINT pixel : pixels)
        DrawLine(pixel, {pixel.x + 1, pixel.y}, pen);
}

void CDC::ClearPath()
{
    // A repaint builds one small path per figure: the point lists of the last paths are kept
    // for the next ones instead of being allocated again each time.
    constexpr std::size_t kMaxSpareFigures = 16;
    // Longer lists are freed instead of kept, so that one huge path does not hold its memory for
    // good. Together with the 16 lists above, this bounds what is kept.
    constexpr std::size_t kMaxSparePoints = 4096;
    for (CPathFigure& figure : m_Path) {
        if (m_SparePoints.size() >= kMaxSpareFigures)
            break;
        if (figure.points.capacity() > kMaxSparePoints)
            continue;
        figure.points.clear();
        m_SparePoints.push_back(std::move(figure.points));
    }
    m_Path.clear();
}

// Opens a figure at the given device point, with a spare list if there is one; ClearPath has
// emptied it already. Callers set m_FigureOpen themselves.
void CDC::StartPathFigure(POINT from)
{
    CPathFigure& figure = m_Path.emplace_back();
    if (!m_SparePoints.empty()) {
        figure.points = std::move(m_SparePoints.back());
        m_SparePoints.pop_back();
    }
    figure.points.push_back(from);
}

// Adds a figure that is complete in itself. Marking no figure as open keeps a following LineTo
// from being tacked onto it: that starts a new figure at the current position.
void CDC::AddToPath(CPathFigure figure)
{
    m_Path.push_back(std::move(figure));
    m_FigureOpen = false;
}

CPoint CDC::MoveTo(int x, int y)
{
    Log(DCOp::MoveTo, {x, y});
    const POINT previous = std::exchange(m_State.position, POINT{x, y});
    // Only the position is noted, and no figure is added to an open path. The next LineTo starts
    // one, so several moves in a row leave no figures of a single point behind.
    m_StylePhase = 0;
    m_FigureOpen = false;
    return previous;
}

BOOL CDC::LineTo(int x, int y)
{
    Log(DCOp::LineTo, {x, y});
    // The position is kept in logical units and mapped only now, so a change of origin after
    // MoveTo moves the start of the line as well.
    const POINT from = ToDevice(std::exchange(m_State.position, POINT{x, y}));
    const POINT to = ToDevice(x, y);
    if (m_PathState == PathState::Open) {
        if (!m_FigureOpen) {
            StartPathFigure(from);
            m_FigureOpen = true;
        }
        m_Path.back().points.push_back(to);
        return TRUE;
    }
    DrawLine(from, to, GetPenInfo());
    return TRUE;
}

// Does what MoveTo to the first point and LineTo to each other one would do, including the log
// entries and the final position, but resolves the pen and maps each point between segments only
// once. A single point is just a move; an empty list fails.
BOOL CDC::TracePolyline(std::span<const POINT> points)
{
    if (points.empty())
        return FALSE;
    MoveTo(points.front().x, points.front().y);
    const auto rest = points.subspan(1);
    if (rest.empty())
        return TRUE;
    POINT from = ToDevice(points.front());
    if (m_PathState == PathState::Open) {
        for (const POINT point : rest) {
            Log(DCOp::LineTo, {point.x, point.y});
            const POINT to = ToDevice(point);
            if (!m_FigureOpen) {
                StartPathFigure(from);
                m_FigureOpen = true;
            }
            m_Path.back().points.push_back(to);
            from = to;
        }
        m_State.position = rest.back();
        return TRUE;
    }
    const CPenInfo pen = GetPenInfo();
    // Segment by segment when a listener expects an entry before each line, when the pen is wide,
    // or when nothing is drawn anyway. A wide pen's segments are then filled separately, as
    // separate LineTo calls would be.
    if (!pen.visible || !m_Backend || !pen.thin || m_CallSink) {
        for (const POINT point : rest) {
            Log(DCOp::LineTo, {point.x, point.y});
            const POINT to = ToDevice(point);
            DrawLine(from, to, pen);
            from = to;
        }
        m_State.position = rest.back();
        return TRUE;
    }
    // One-pixel lines go to the device as one list of points.
    std::vector<POINT>& device = m_SparePolyline;
    device.clear();
    device.push_back(from);
    for (const POINT point : rest)
        device.push_back(ToDevice(point));
    const CThinLineSpec line{.color = pen.color,
                             .style = pen.style,
                             .opaqueGaps = m_State.bkMode == OPAQUE && pen.style != PS_SOLID,
                             .gapColor = ResolveColor(m_State.bkColor),
                             .rop2 = m_State.rop2};
    // One call for the whole list, with the phase running through it, so the dashes go round the
    // corners as they do with single lines.
    m_Backend->DrawThinLines(device, line, m_StylePhase, GetClip());
    m_State.position = rest.back();
    return TRUE;
}

// Unlike TracePolyline it neither starts from the current position nor moves it. Fewer than two
// points are refused, after the call has been logged.
BOOL CDC::Polyline(const POINT* points, int count)
{
    Log(DCOp::Polyline, {count},
        points && count > 0 ? std::span(points, static_cast<std::size_t>(count))
                            : std::span<const POINT>());
    if (!points || count < 2)
        return FALSE;
    CPathFigure figure;
    for (int i = 0; i < count; ++i)
        figure.points.push_back(ToDevice(points[i]));
    if (m_PathState == PathState::Open) {
        AddToPath(std::move(figure));
        return TRUE;
    }
    DrawFigures(std::span(&figure, 1), GetPenInfo());
    return TRUE;
}

BOOL CDC::Arc(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4)
{
    Log(DCOp::Arc, {x1, y1, x2, y2, x3, y3, x4, y4});
    // Ordering the box makes the corners interchangeable: the same arc comes out whichever two
    // opposite ones are given.
    const RECT box = Normalized(ToDeviceRect({x1, y1, x2, y2}));
    const POINT start = ToDevice(x3, y3);
    const POINT end = ToDevice(x4, y4);
    CPathFigure figure{ArcOutline(box, start, end), false};
    if (m_PathState == PathState::Open) {
        AddToPath(std::move(figure));
        return TRUE;
    }
    const CPenInfo pen = GetPenInfo();
    // With a thin pen a full turn takes its pixels from EllipseOutlinePixels; tracing the arc's
    // own points with lines could set slightly different ones. Wide pens and partial arcs go
    // through the outline.
    if (pen.visible && pen.thin && IsWholeArc(box, start, end)) {
        DrawPixels(EllipseOutlinePixels(box), pen); // the very outline of Ellipse
        return TRUE;
    }
    DrawFigures(std::span(&figure, 1), pen);
    return TRUE;
}

BOOL CDC::Arc(const RECT* rect, POINT start, POINT end)
{
    if (!rect)
        return FALSE;
    return Arc(rect->left, rect->top, rect->right, rect->bottom, start.x, start.y, end.x, end.y);
}

BOOL CDC::ArcTo(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4)
{
    Log(DCOp::ArcTo, {x1, y1, x2, y2, x3, y3, x4, y4});
    const RECT box = Normalized(ToDeviceRect({x1, y1, x2, y2}));
    // The figure begins at the current position, so the line leading to the start of the arc
    // belongs to it and is drawn in the same stroke.
    CPathFigure figure{{ToDevice(m_State.position)}, false};
    const std::vector<POINT> arc = ArcOutline(box, ToDevice(x3, y3), ToDevice(x4, y4));
    figure.points.insert(figure.points.end(), arc.begin(), arc.end());
    // Taken from the whole figure, whose first point is the old position, so there is always a
    // point to read. It is a device point and has to go back to logical units before it becomes
    // the position.
    POINT end = figure.points.back();
    DPtoLP(&end);
    m_State.position = end;
    if (m_PathState == PathState::Open) {
        if (m_FigureOpen) {
            // An open figure already ends at the current position, so just the arc's points are
            // appended; the leading point would stand there twice.
            auto& points = m_Path.back().points;
            points.insert(points.end(), arc.begin(), arc.end());
        } else {
            m_Path.push_back(std::move(figure));
            m_FigureOpen = true;
        }
        return TRUE;
    }
    DrawFigures(std::span(&figure, 1), GetPenInfo());
    return TRUE;
}

BOOL CDC::ArcTo(const RECT* rect, POINT start, POINT end)
{
    if (!rect)
        return FALSE;
    return ArcTo(rect->left, rect->top, rect->right, rect->bottom, start.x, start.y, end.x, end.y);
}

// ---- Shapes -----------------------------------------------------------------------------

void CDC::FillArea(const CRegion& area, HGDIOBJ brush, bool useMixMode)
{
    // Fills a device area with a brush. With useMixMode the current mix mode applies, as for
    // shapes; without it the brush simply replaces what is there, as FillRect and FrameRect need.
    // A null brush leaves the area alone.
    if (!m_Backend || area.IsEmpty())
        return;
    const auto fill = MakeFill(brush);
    if (!fill)
        return;
    m_Backend->FillRegion(area, *fill, useMixMode ? m_State.rop2 : R2_COPYPEN, GetClip());
}

void CDC::FillRectangle(RECT box, HGDIOBJ brush)
{
    if (!m_Backend)
        return;
    // As FillArea of the rectangle's region within the device's bounds.
    const RECT bounds = GetDeviceBounds();
    // Cutting to the device first keeps the backend from seeing edges outside it. A box that lies
    // wholly outside comes out reversed or empty and is caught by the next test.
    box = {std::max(box.left, bounds.left), std::max(box.top, bounds.top),
           std::min(box.right, bounds.right), std::min(box.bottom, bounds.bottom)};
    if (box.left >= box.right || box.top >= box.bottom)
        return;
    const auto fill = MakeFill(brush);
    if (!fill)
        return;
    m_Backend->FillRectangle(box, *fill, m_State.rop2, GetClip());
}

void CDC::DrawShape(std::span<const CPathFigure> outline, const CRegion& interior)
{
    const CPenInfo pen = GetPenInfo();
    if (pen.visible && !pen.thin && MeasuresBoxes(m_Backend.get()) && GetClip() == nullptr) {
        // Only boxes are taken: the box of the inside less the outline, joined with the
        // outline's, is the inside's box joined with the outline's.
        FillArea(interior, m_State.brush, true);
        DrawFigures(outline, pen);
        return;
    }
    if (pen.visible && !pen.thin) {
        // A wide outline covers part of the interior. Its pixels are taken off before filling, so
        // that each pixel is mixed once, by the brush or by the pen, and no mix mode acts twice
        // where they would overlap.
        const CRegion covered =
            StrokeRegion(outline, {pen.width, pen.endCap, pen.join}, GetDeviceBounds());
        FillArea(Subtract(interior, covered), m_State.brush, true);
        DrawFigures(outline, pen);
        return;
    }
    FillArea(interior, m_State.brush, true);
    DrawFigures(outline, pen);
}

BOOL CDC::Polygon(const POINT* points, int count)
{
    Log(DCOp::Polygon, {count},
        points && count > 0 ? std::span(points, static_cast<std::size_t>(count))
                            : std::span<const POINT>(),
        std::span(&count, 1));
    return DrawPolygons(points, &count, 1);
}

BOOL CDC::PolyPolygon(const POINT* points, const int* counts, int polygonCount)
{
    if (m_CallSink) {
        // The points only when every count is sound.
        std::size_t total = 0;
        bool sound = points && counts && polygonCount > 0;
        for (int i = 0; sound && i < polygonCount; ++i) {
            // One negative count makes the sum meaningless, so the list is then logged without
            // points. Sound counts of 3 and 4 log the first 7 points.
            sound = counts[i] >= 0;
            total += sound ? static_cast<std::size_t>(counts[i]) : 0;
        }
        Log(DCOp::PolyPolygon, {polygonCount},
            sound ? std::span(points, total) : std::span<const POINT>(),
            sound ? std::span(counts, static_cast<std::size_t>(polygonCount))
                  : std::span<const int>());
    }
    return DrawPolygons(points, counts, polygonCount);
}

// The points of all polygons lie one after another, and `next` runs on through them. A null
// pointer or no polygon at all fails.
BOOL CDC::DrawPolygons(const POINT* points, const int* counts, int polygonCount)
{
    if (!points || !counts || polygonCount <= 0)
        return FALSE;
    std::vector<CPathFigure> figures;
    std::size_t next = 0;
    for (int polygon = 0; polygon < polygonCount; ++polygon) {
        // Fails the whole call. The figures are collected before any is drawn or added to the
        // path, so polygons ahead of a bad count leave no trace.
        if (counts[polygon] < 2)
            return FALSE;
        CPathFigure figure{{}, true};
        for (int i = 0; i < counts[polygon]; ++i)
            figure.points.push_back(ToDevice(points[next++]));
        figures.push_back(std::move(figure));
    }
    if (m_PathState == PathState::Open) {
        for (CPathFigure& figure : figures)
            AddToPath(std::move(figure));
        return TRUE;
    }
    const CPenInfo pen = GetPenInfo();
    // The last argument asks for the true area instead of its box when a wide outline will be
    // taken off it under a clip; the box alone would not give the right result there.
    DrawShape(figures, FilledArea(m_Backend.get(), figures, m_State.polyFillMode, GetDeviceBounds(),
                                  pen.visible && !pen.thin && GetClip() != nullptr));
    return TRUE;
}

BOOL CDC::Rectangle(int left, int top, int right, int bottom)
{
    Log(DCOp::Rectangle, {left, top, right, bottom});
    const RECT box = Normalized(ToDeviceRect({left, top, right, bottom}));
    const CPenInfo pen = GetPenInfo();
    // An inside-frame pen is moved in by half its width so that the stroke stays within the box.
    // With a box from 0 to 10 and a width of 4 the outline runs from 2 to 7.
    const int inset = pen.visible && pen.insideFrame ? pen.width / 2 : 0;
    const CPathFigure outline{{{box.left + inset, box.top + inset},
                               {box.right - 1 - inset, box.top + inset},
                               {box.right - 1 - inset, box.bottom - 1 - inset},
                               {box.left + inset, box.bottom - 1 - inset}},
                              true};
    if (m_PathState == PathState::Open) {
        AddToPath(outline);
        return TRUE;
    }
    if (!pen.visible) {
        // Without a pen the interior ends one pixel before the right and bottom edges.
        FillArea(RegionOfRect(box.left, box.top, box.right - 1, box.bottom - 1), m_State.brush,
                 true);
        return TRUE;
    }
    if (pen.thin) {
        // The outline takes the box's edge pixels, so the interior starts one further in. For a
        // box from 0 to 10 the outline lies on 0 and 9 and the brush fills 1 to 8; no pixel is
        // mixed twice.
        FillArea(RegionOfRect(box.left + 1, box.top + 1, box.right - 1, box.bottom - 1),
                 m_State.brush, true);
        DrawFigures(std::span(&outline, 1), pen);
        return TRUE;
    }
    DrawShape(std::span(&outline, 1), RegionOfRect(box.left, box.top, box.right, box.bottom));
    return TRUE;
}

BOOL CDC::Rectangle(const RECT* rect)
{
    if (!rect)
        return FALSE;
    return Rectangle(rect->left, rect->top, rect->right, rect->bottom);
}

BOOL CDC::Ellipse(int left, int top, int right, int bottom)
{
    Log(DCOp::Ellipse, {left, top, right, bottom});
    RECT box = Normalized(ToDeviceRect({left, top, right, bottom}));
    const CPenInfo pen = GetPenInfo();
    // Shrinks the box by half the pen's width on each side, for the same reason as in Rectangle.
    // The path below then takes the shrunken outline too.
    if (pen.visible && pen.insideFrame)
        InflateRect(&box, -(pen.width / 2), -(pen.width / 2));
    const CPathFigure outline{EllipseOutline(box), true};
    if (m_PathState == PathState::Open) {
        AddToPath(outline);
        return TRUE;
    }
    const CRegion interior =
        FilledArea(m_Backend.get(), std::span(&outline, 1), ALTERNATE, GetDeviceBounds(),
                   pen.visible && !pen.thin && GetClip() != nullptr);
    // Without a pen, or with a wide one, DrawShape does both parts. A thin outline is set pixel by
    // pixel instead, after the interior so that it lies on top.
    if (!pen.visible || !pen.thin) {
        DrawShape(std::span(&outline, 1), interior);
        return TRUE;
    }
    FillArea(interior, m_State.brush, true);
    DrawPixels(EllipseOutlinePixels(box), pen);
    return TRUE;
}

BOOL CDC::Ellipse(const RECT* rect)
{
    if (!rect)
        return FALSE;
    return Ellipse(rect->left, rect->top, rect->right, rect->bottom);
}

void CDC::FillRect(const RECT* rect, CBrush* brush)
{
    if (m_CallSink && rect) {
        Log(DCOp::FillRect, {rect->left, rect->top, rect->right, rect->bottom},
            [&] { return Describe(brush ? brush->m_hObject : 0); });
    }
    if (!rect || !brush)
        return;
    // The corners are not put in order, so a reversed rectangle fills nothing. FillSolidRect does
    // order them.
    const RECT device = ToDeviceRect(*rect);
    FillArea(RegionOfRect(device.left, device.top, device.right, device.bottom), brush->m_hObject,
             false);
}

void CDC::FillSolidRect(const RECT* rect, COLORREF color)
{
    if (!rect)
        return;
    FillSolidRect(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, color);
}

void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF color)
{
    if (m_CallSink)
        Log(DCOp::FillSolidRect, {x, y, cx, cy}, [&] { return ColorText(color); });
    // The colour stays behind as the background colour, as callers of this framework method
    // expect, even when no device is attached.
    m_State.bkColor = color;
    if (!m_Backend)
        return;
    // Ordering the corners allows negative sizes: an x of 10 with a width of -1 covers column 9.
    // Draw3dRect depends on this for its right and bottom strips.
    const RECT device = Normalized(ToDeviceRect(
        {x, y, ClampCoordinate(std::int64_t{x} + cx), ClampCoordinate(std::int64_t{y} + cy)}));
    CFillSpec fill;
    fill.color = ResolveColor(color);
    m_Backend->FillRegion(RegionOfRect(device.left, device.top, device.right, device.bottom), fill,
                          R2_COPYPEN, GetClip());
}

void CDC::FrameRect(const RECT* rect, CBrush* brush)
{
    if (m_CallSink && rect) {
        Log(DCOp::FrameRect, {rect->left, rect->top, rect->right, rect->bottom},
            [&] { return Describe(brush ? brush->m_hObject : 0); });
    }
    if (!rect || !brush)
        return;
    const RECT d = ToDeviceRect(*rect);
    if (d.right <= d.left || d.bottom <= d.top)
        return;
    // The frame is the rectangle less itself shrunk by one device pixel on each side. At a width
    // or height of 2 or less nothing is left inside, and the whole rectangle is painted.
    const CRegion whole = RegionOfRect(d.left, d.top, d.right, d.bottom);
    const CRegion inner = RegionOfRect(d.left + 1, d.top + 1, d.right - 1, d.bottom - 1);
    FillArea(Subtract(whole, inner), brush->m_hObject, false);
}

void CDC::InvertRect(const RECT* rect)
{
    if (m_CallSink && rect)
        Log(DCOp::InvertRect, {rect->left, rect->top, rect->right, rect->bottom});
    if (!rect || !m_Backend)
        return;
    const RECT d = ToDeviceRect(*rect);
    // This mix mode inverts what is there and takes no colour from the fill, so an empty one will
    // do.
    m_Backend->FillRegion(RegionOfRect(d.left, d.top, d.right, d.bottom), CFillSpec{}, R2_NOT,
                          GetClip());
}

void CDC::Draw3dRect(const RECT* rect, COLORREF topLeft, COLORREF bottomRight)
{
    if (!rect)
        return;
    Draw3dRect(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, topLeft,
               bottomRight);
}

void CDC::Draw3dRect(int x, int y, int cx, int cy, COLORREF topLeft, COLORREF bottomRight)
{
    // The framework's four strips, each leaving the background colour set.
    FillSolidRect(x, y, cx - 1, 1, topLeft);
    // For a 10 x 5 box at 0, 0 the top strip covers columns 0 to 8 and this one rows 0 to 3. The
    // strips after them take column 9 and row 4 in full, so the top-right and bottom-left corners
    // get the second colour.
    FillSolidRect(x, y, 1, cy - 1, topLeft);
    FillSolidRect(x + cx, y, -1, cy, bottomRight);
    FillSolidRect(x, y + cy, cx, -1, bottomRight);
}

BOOL CDC::FillRgn(CRgn* region, CBrush* brush)
{
    if (m_CallSink) {
        Log(DCOp::FillRgn, {}, [&] {
            return Describe(region ? region->m_hObject : 0) + ", " +
                   Describe(brush ? brush->m_hObject : 0);
        });
    }
    const CRegion* area = region ? GetRegionObject(region->m_hObject) : nullptr;
    // The brush is checked here as well, because FillArea skips a dead one silently while this
    // call has to answer FALSE.
    if (!area || !brush || !FindBrushObject(brush->m_hObject))
        return FALSE;
    // The region's coordinates are logical. A copy is moved to where logical 0, 0 lies on the
    // device, so the caller's region stays as it is.
    CRegion moved = *area;
    const POINT offset = ToDevice(0, 0);
    if (!moved.Offset(offset.x, offset.y))
        return FALSE;
    FillArea(moved, brush->m_hObject, true);
    return TRUE;
}

BOOL CDC::PaintRgn(CRgn* region)
{
    return FillRgn(region, GetCurrentBrush());
}

BOOL CDC::InvertRgn(CRgn* region)
{
    if (m_CallSink)
        Log(DCOp::InvertRgn, {}, [&] { return Describe(region ? region->m_hObject : 0); });
    const CRegion* area = region ? GetRegionObject(region->m_hObject) : nullptr;
    if (!area || !m_Backend)
        return FALSE;
    // A copy again, moved as in FillRgn; inverting needs no brush, but it does need a device.
    CRegion moved = *area;
    const POINT offset = ToDevice(0, 0);
    if (!moved.Offset(offset.x, offset.y))
        return FALSE;
    m_Backend->FillRegion(moved, CFillSpec{}, R2_NOT, GetClip());
    return TRUE;
}

BOOL CDC::PatBlt(int x, int y, int width, int height, DWORD rop)
{
    Log(DCOp::PatBlt, {x, y, width, height, static_cast<long long>(rop)});
    // A raster operation that reads a source has none to read here, so it is refused before
    // anything is painted.
    if (Rop3UsesSource(rop))
        return FALSE;
    const POINT origin = ToDevice(x, y);
    const RECT dest{origin.x, origin.y, ClampCoordinate(std::int64_t{origin.x} + width),
                    ClampCoordinate(std::int64_t{origin.y} + height)};
    return DoBlit(dest, nullptr, {}, rop);
}

// ---- Text -------------------------------------------------------------------------------

BOOL CDC::GetTextMetrics(TEXTMETRIC* metrics) const
{
    if (m_pAttribDC)
        return m_pAttribDC->GetTextMetrics(metrics);
    // Without a device there is nothing to measure for, so the record is left untouched.
    if (!metrics || !m_Backend)
        return FALSE;
    *metrics = GetFontTextMetrics(GetLogFont());
    return TRUE;
}

int CDC::GetTextFace(int count, char* faceName) const
{
    const LOGFONT font = GetLogFont();
    // Bounded by the field's size, as a face name may fill it without a closing zero. The answer
    // is the full length even when less was copied: room for 4 takes "Ari" and a zero from "Arial"
    // and still answers 5.
    const int length = static_cast<int>(strnlen(font.lfFaceName, LF_FACESIZE));
    if (faceName && count > 0) {
        const int copied = std::min(length, count - 1);
        std::memcpy(faceName, font.lfFaceName, static_cast<std::size_t>(copied));
        faceName[copied] = '\0';
    }
    return length;
}

CSize CDC::GetTextExtent(std::string_view text) const
{
    // The measuring device may give other widths than this one. GetOutputTextExtent skips it, for
    // callers that need the size as it is drawn here.
    if (m_pAttribDC)
        return m_pAttribDC->GetTextExtent(text);
    return GetOutputTextExtent(text);
}

CSize CDC::GetOutputTextExtent(std::string_view text) const
{
    const LOGFONT font = GetLogFont();
    const std::u16string units = CharsetToUtf16(text, font.lfCharSet);
    return {SumOf(GetTextAdvances(font, units)), GetFontTextMetrics(font).tmHeight};
}

BOOL CDC::GetTextExtentExPoint(std::string_view text, int maxExtent, int* fit, int* extents,
                               SIZE* size) const
{
    if (m_pAttribDC)
        return m_pAttribDC->GetTextExtentExPoint(text, maxExtent, fit, extents, size);
    if (!size)
        return FALSE;
    const LOGFONT font = GetLogFont();
    const int codePage = TextCodePageOfCharset(font.lfCharSet);
    // The advance of each character with the bytes it takes: one UTF-16 unit per byte in the
    // single-byte code pages; in the double-byte ones each character is converted on its own so
    // that its advance stays with its bytes.
    std::vector<std::pair<int, int>> characters; // advance, byte count
    std::vector<int> advances;
    if (!IsDbcsCodePage(codePage))
        advances = GetTextAdvances(font, CharsetToUtf16(text, font.lfCharSet));
    // The character-by-character way also serves a single-byte page when the units do not match
    // the bytes one to one; otherwise the advances would slip against the bytes.
    if (IsDbcsCodePage(codePage) || advances.size() != text.size()) {
        for (std::size_t pos = 0; pos < text.size();) {
            const std::size_t next = NextCharPos(text, pos, codePage);
            characters.emplace_back(
                SumOf(GetTextAdvances(
                    font, CharsetToUtf16(text.substr(pos, next - pos), font.lfCharSet))),
                static_cast<int>(next - pos));
            pos = next;
        }
    } else {
        characters.reserve(advances.size());
        for (const int advance : advances)
            characters.emplace_back(advance, 1);
    }
    int total = 0;
    int fitting = 0;
    bool fits = true;
    std::size_t byte = 0;
    // Advances of 8, 8 and 16, the last for a two-byte character, with a maximum of 20 give totals
    // of 8, 16 and 32: two bytes fit, and the extents are 8, 16, 32, 32. Both bytes of a character
    // get the same extent.
    for (const auto& [advance, bytes] : characters) {
        total += advance;
        // Once a character goes over the limit, the ones after it do not count either. The extents
        // are still written for the whole text, so the array needs room for each byte and not just
        // for those that fit.
        fits = fits && total <= maxExtent;
        if (fits)
            fitting += bytes;
        for (int b = 0; b < bytes && byte < text.size(); ++b, ++byte) {
            if (extents)
                extents[byte] = total;
        }
    }
    if (fit)
        *fit = fitting;
    *size = {total, GetFontTextMetrics(font).tmHeight};
    return TRUE;
}

BOOL CDC::TextOut(int x, int y, std::string_view text)
{
    Log(DCOp::TextOut, {x, y}, [&] { return "\"" + std::string(text) + "\""; });
    // Text is not added to an open path: the call succeeds, draws nothing and leaves the position
    // alone.
    if (!m_Backend || m_PathState == PathState::Open)
        return TRUE;
    const LOGFONT font = GetLogFont();
    const std::u16string units = CharsetToUtf16(text, font.lfCharSet);
    const bool updatePosition = (m_State.textAlign & TA_UPDATECP) != 0;
    // With TA_UPDATECP the current position replaces the coordinates passed in, and it is moved
    // along by the text's width at the end.
    const POINT reference = ToDevice(updatePosition ? m_State.position : POINT{x, y});
    const int width = SumOf(GetTextAdvances(font, units));
    const TEXTMETRIC metrics = GetFontTextMetrics(font);

    POINT offset{};
    // The flags share bits: TA_CENTER is 6 and contains TA_RIGHT, 2, so the masked value is
    // compared as a whole. Likewise TA_BASELINE, 24, contains TA_BOTTOM, 8, and must be tested
    // first, or baseline text would be placed by its bottom.
    const UINT horizontal = m_State.textAlign & TA_CENTER;
    if (horizontal == TA_CENTER)
        offset.x = -(width / 2);
    else if (horizontal == TA_RIGHT)
        offset.x = -width;
    if ((m_State.textAlign & TA_BASELINE) == TA_BASELINE)
        offset.y = -metrics.tmAscent;
    else if ((m_State.textAlign & TA_BOTTOM) == TA_BOTTOM)
        offset.y = -metrics.tmHeight;

    if (m_State.bkMode == OPAQUE) {
        // The cell is filled as a polygon because a font with an escapement can turn it away from
        // the upright. It comes before the glyphs, which would otherwise be painted over.
        const std::vector<POINT> corners = GetTextCellCorners(font, width, reference, offset);
        const CPathFigure cell{corners, true};
        CFillSpec fill;
        fill.color = ResolveColor(m_State.bkColor);
        m_Backend->FillRegion(FillRegionOf(std::span(&cell, 1), ALTERNATE, GetDeviceBounds()), fill,
                              R2_COPYPEN, GetClip());
    }
    const CCoverageMask mask = RenderTextMask(font, units, reference, offset, GetDeviceBounds());
    if (!mask.covered.empty())
        m_Backend->FillMask(mask, ResolveColor(m_State.textColor), GetClip());
    if (updatePosition)
        m_State.position.x = ClampCoordinate(std::int64_t{m_State.position.x} +
                                             (horizontal == TA_RIGHT ? -width : width));
    return TRUE;
}

int CDC::DrawTextLine(std::u16string_view line, const LOGFONT& font, const RECT& rect, int y,
                      UINT format, bool draw)
{
    // Measures and draws in one place, so that line breaking and output agree. With `draw` false
    // nothing is touched and only the width is answered; DrawText uses that to break lines and to
    // size its rectangle.
    const int width = SumOf(GetTextAdvances(font, line));
    if (!draw || !m_Backend)
        return width;
    int x = rect.left;
    // In a rectangle 100 wide, a line of 40 starts 30 in when centred and 60 in when set right.
    // Centring wins when both flags are given.
    if (format & DT_CENTER)
        x = rect.left + (rect.right - rect.left - width) / 2;
    else if (format & DT_RIGHT)
        x = rect.right - width;
    const POINT reference = ToDevice(x, y);
    if (m_State.bkMode == OPAQUE) {
        CFillSpec fill;
        fill.color = ResolveColor(m_State.bkColor);
        const int height = GetFontTextMetrics(font).tmHeight;
        // A plain rectangle is enough for the background, since DrawText has cleared the
        // escapement.
        m_Backend->FillRegion(
            RegionOfRect(reference.x, reference.y, reference.x + width, reference.y + height), fill,
            R2_COPYPEN, GetClip());
    }
    const CCoverageMask mask = RenderTextMask(font, line, reference, {}, GetDeviceBounds());
    if (!mask.covered.empty())
        m_Backend->FillMask(mask, ResolveColor(m_State.textColor), GetClip());
    return width;
}

int CDC::DrawText(std::string_view text, RECT* rect, UINT format)
{
    Log(DCOp::DrawText, {static_cast<long long>(format)},
        [&] { return "\"" + std::string(text) + "\""; });
    if (!rect)
        return 0;
    LOGFONT font = GetLogFont();
    font.lfEscapement = 0; // DrawText lays out level lines
    // The marks are taken out before anything is measured, so they count neither for the width nor
    // for the line breaks.
    const std::string visible = (format & DT_NOPREFIX) ? std::string(text) : StripPrefixes(text);
    const std::u16string units = CharsetToUtf16(visible, font.lfCharSet);
    const int lineHeight = GetFontTextMetrics(font).tmHeight;
    const int rectWidth = rect->right - rect->left;

    // Break into lines: at line feeds unless single-line, and between words when asked.
    std::vector<std::u16string> lines;
    const auto addLine = [&](std::u16string line) {
        std::erase(line, u'\r');
        if (format & DT_SINGLELINE)
            std::erase(line, u'\n');
        if (!(format & DT_WORDBREAK) || (format & DT_SINGLELINE)) {
            lines.push_back(std::move(line));
            return;
        }
        std::u16string current;
        std::size_t start = 0;
        // The condition lets an empty line through once, so a blank line between two line feeds
        // keeps its height.
        while (start <= line.size()) {
            const std::size_t space = line.find(u' ', start);
            const std::size_t end = space == std::u16string::npos ? line.size() : space;
            const std::u16string word = line.substr(start, end - start);
            const std::u16string candidate = current.empty() ? word : current + u' ' + word;
            // Words are added as long as the line fits. In a width of 50, with words of 20 and
            // spaces of 5, two words take 45 and the third would make 70, so it starts the next
            // line. A word wider than the rectangle is not cut: with nothing before it, it gets a
            // line to itself.
            if (!current.empty() &&
                DrawTextLine(candidate, font, *rect, 0, format, false) > rectWidth) {
                lines.push_back(std::move(current));
                current = word;
            } else {
                current = candidate;
            }
            start = end + 1;
        }
        lines.push_back(std::move(current));
    };
    if (format & DT_SINGLELINE) {
        addLine(units);
    } else {
        std::size_t start = 0;
        for (std::size_t feed = units.find(u'\n'); feed != std::u16string::npos;
             feed = units.find(u'\n', start)) {
            addLine(units.substr(start, feed - start));
            start = feed + 1;
        }
        addLine(units.substr(start));
    }

    const int height = lineHeight * static_cast<int>(lines.size());
    if (format & DT_CALCRECT) {
        int widest = 0;
        for (const std::u16string& line : lines)
            widest = std::max(widest, DrawTextLine(line, font, *rect, 0, format, false));
        // With word breaking the rectangle keeps at least its width and grows only for a word that
        // is too wide; otherwise it takes the width of the longest line. Nothing is drawn in this
        // mode.
        rect->right = rect->left + ((format & DT_WORDBREAK) ? std::max(widest, rectWidth) : widest);
        rect->bottom = rect->top + height;
        return height;
    }

    int y = rect->top;
    if (format & DT_SINGLELINE) {
        // Vertical placement applies to a single line; several lines start at the top whatever the
        // flags say.
        if (format & DT_VCENTER)
            y = rect->top + (rect->bottom - rect->top - lineHeight) / 2;
        else if (format & DT_BOTTOM)
            y = rect->bottom - lineHeight;
    }
    // The clip is narrowed to the rectangle just for this call, so the caller's is kept and put
    // back after the last line. No return may come in between, or the narrowed clip would stay.
    std::optional<CRegion> savedClip = m_State.clip;
    if (!(format & DT_NOCLIP)) {
        const RECT device = ToDeviceRect(*rect);
        CombineClip(RegionOfRect(device.left, device.top, device.right, device.bottom), RGN_AND);
    }
    // Text is drawn without the caller's escapement and alignment.
    for (const std::u16string& line : lines) {
        DrawTextLine(line, font, *rect, y, format, true);
        y += lineHeight;
    }
    m_State.clip = std::move(savedClip);
    return height;
}

// ---- Pixels and blits -------------------------------------------------------------------

BOOL CDC::DoBlit(const RECT& dest, CDC* source, const RECT& sourceRect, DWORD rop)
{
    // The common end of the blits: both rectangles are in device units already, and the colours
    // are resolved here so that the backend needs no palette.
    if (!m_Backend)
        return FALSE;
    CBlitSpec blit;
    blit.dest = dest;
    blit.source = sourceRect;
    blit.rop = rop;
    blit.destTextColor = ResolveColor(m_State.textColor);
    blit.destBkColor = ResolveColor(m_State.bkColor);
    blit.stretchMode = m_State.stretchMode;
    // The source is checked only when the operation reads it, which is why PatBlt can pass none. A
    // source device without a bitmap fails.
    if (Rop3UsesSource(rop)) {
        if (!source || !source->m_Backend)
            return FALSE;
        blit.sourceBitmap = source->m_Backend->GetTargetBitmap();
        blit.sourceBkColor = source->ResolveColor(source->m_State.bkColor);
        if (!blit.sourceBitmap)
            return FALSE;
    }
    // Declared outside the block because the blit only points to it: it has to live until the
    // backend has returned.
    std::optional<CFillSpec> pattern;
    if (Rop3UsesPattern(rop)) {
        pattern = MakeFill(m_State.brush);
        if (!pattern)
            return TRUE; // a null brush paints nothing
        blit.pattern = &*pattern;
    }
    return m_Backend->Blit(blit, GetClip());
}

BOOL CDC::BitBlt(int x, int y, int width, int height, CDC* source, int sourceX, int sourceY,
                 DWORD rop)
{
    Log(DCOp::BitBlt, {x, y, width, height, sourceX, sourceY, static_cast<long long>(rop)});
    const POINT origin = ToDevice(x, y);
    const RECT dest{origin.x, origin.y, ClampCoordinate(std::int64_t{origin.x} + width),
                    ClampCoordinate(std::int64_t{origin.y} + height)};
    RECT sourceRect{};
    if (source) {
        // The source corner goes through the source's own mapping, not this one's. Width and
        // height are added to the mapped corners as they are.
        const POINT from = source->ToDevice(sourceX, sourceY);
        sourceRect = {from.x, from.y, ClampCoordinate(std::int64_t{from.x} + width),
                      ClampCoordinate(std::int64_t{from.y} + height)};
    }
    return DoBlit(dest, source, sourceRect, rop);
}

BOOL CDC::StretchBlt(int x, int y, int width, int height, CDC* source, int sourceX, int sourceY,
                     int sourceWidth, int sourceHeight, DWORD rop)
{
    Log(DCOp::StretchBlt, {x, y, width, height, sourceX, sourceY, sourceWidth, sourceHeight,
                           static_cast<long long>(rop)});
    const POINT origin = ToDevice(x, y);
    // A negative size leaves the right edge before the left, or the bottom above the top. The
    // rectangles are passed on like that, not put in order, so the backend can still see the
    // direction.
    const RECT dest{origin.x, origin.y, ClampCoordinate(std::int64_t{origin.x} + width),
                    ClampCoordinate(std::int64_t{origin.y} + height)};
    RECT sourceRect{};
    if (source) {
        const POINT from = source->ToDevice(sourceX, sourceY);
        sourceRect = {from.x, from.y, ClampCoordinate(std::int64_t{from.x} + sourceWidth),
                      ClampCoordinate(std::int64_t{from.y} + sourceHeight)};
    }
    return DoBlit(dest, source, sourceRect, rop);
}

BOOL CDC::MaskThenImageBlt(int x, int y, int width, int height, CDC* mask, int maskX, int maskY,
                           CDC* image, int imageX, int imageY)
{
    // Logged, or without a memory device on either side, it is the two blits themselves.
    if (!m_CallSink && m_Backend && mask && mask->m_Backend && image && image->m_Backend &&
        width > 0 && height > 0) {
        const CBitmapObject* maskBitmap = mask->m_Backend->GetTargetBitmap();
        const CBitmapObject* imageBitmap = image->m_Backend->GetTargetBitmap();
        const POINT origin = ToDevice(x, y);
        const RECT dest{origin.x, origin.y, ClampCoordinate(std::int64_t{origin.x} + width),
                        ClampCoordinate(std::int64_t{origin.y} + height)};
        // An empty or reversed destination goes the long way round, and so does a pair that the
        // backend declines. A declining backend has to leave the destination as it was, since both
        // blits then run in full.
        if (maskBitmap && imageBitmap && dest.right > dest.left && dest.bottom > dest.top &&
            m_Backend->BlitMaskThenImage(dest, *maskBitmap, mask->ToDevice(maskX, maskY),
                                         *imageBitmap, image->ToDevice(imageX, imageY), GetClip()))
            return TRUE;
    }
    // White in the mask keeps the destination and black clears it; the image is then added. For
    // one bit, mask 1 and image 0 give (d & 1) | 0 = d, mask 0 gives the image's bit. The order
    // matters: the other way round, the mask would act on the image too.
    const BOOL masked = BitBlt(x, y, width, height, mask, maskX, maskY, SRCAND);
    const BOOL painted = BitBlt(x, y, width, height, image, imageX, imageY, SRCPAINT);
    return masked && painted;
}

BOOL CDC::BlitBitmap(const RECT& dest, HBITMAP bitmap, const RECT& sourceRect, DWORD rop)
{
    // The bitmap is wrapped in a memory device context so that DoBlit can treat it like any other
    // source. The source rectangle counts in the bitmap's own pixels.
    CDC source;
    source.CreateCompatibleDC(this);
    source.SelectObject(bitmap);
    const BOOL done = DoBlit(dest, &source, sourceRect, rop);
    // Lets go of the bitmap, which the callers delete right afterwards; while selected it would be
    // refused.
    source.DeleteDC();
    return done;
}

int CDC::StretchDIBits(int x, int y, int width, int height, int sourceX, int sourceY,
                       int sourceWidth, int sourceHeight, const void* bits, const BITMAPINFO* info,
                       UINT usage, DWORD rop)
{
    Log(DCOp::StretchDIBits, {x, y, width, height, sourceX, sourceY, sourceWidth, sourceHeight,
                              static_cast<long long>(rop)});
    // INT_MIN has no positive counterpart, so taking its absolute value below would overflow.
    if (!info || info->bmiHeader.biHeight == INT_MIN)
        return 0;
    const LONG dibHeight = std::abs(info->bmiHeader.biHeight);
    const HBITMAP picture =
        CreateBitmapFromDib(info, bits, usage, m_State.palette, 0, static_cast<UINT>(dibHeight));
    if (!picture)
        return 0;
    // Bottom-up DIBs count the source rectangle from their lower-left corner.
    const bool topDown = info->bmiHeader.biHeight < 0;
    // In a bottom-up DIB of 100 rows, a source at 10 with a height of 20 starts at row 100 - 10 -
    // 20 = 70 from the top. The sum is made in 64 bits because the caller's values are unchecked.
    const std::int64_t top = topDown ? sourceY : std::int64_t{dibHeight} - sourceY - sourceHeight;
    const POINT origin = ToDevice(x, y);
    const RECT dest{origin.x, origin.y, ClampCoordinate(std::int64_t{origin.x} + width),
                    ClampCoordinate(std::int64_t{origin.y} + height)};
    const RECT source{sourceX, ClampCoordinate(top),
                      ClampCoordinate(std::int64_t{sourceX} + sourceWidth),
                      ClampCoordinate(top + sourceHeight)};
    const BOOL done = BlitBitmap(dest, picture, source, rop);
    DeleteObject(picture);
    // A success answers the number of rows in the DIB, not the number of rows painted.
    return done ? dibHeight : 0;
}

int CDC::SetDIBitsToDevice(int x, int y, DWORD width, DWORD height, int sourceX, int sourceY,
                           UINT startScan, UINT lines, const void* bits, const BITMAPINFO* info,
                           UINT usage)
{
    Log(DCOp::SetDIBitsToDevice, {x, y, width, height, sourceX, sourceY, startScan, lines});
    // The sizes come unsigned and are cast to LONG below; larger ones would turn negative.
    if (!info || info->bmiHeader.biHeight == INT_MIN || width > 0x7FFFFFFF || height > 0x7FFFFFFF)
        return 0;
    const LONG dibHeight = std::abs(info->bmiHeader.biHeight);
    const HBITMAP picture =
        CreateBitmapFromDib(info, bits, usage, m_State.palette, startScan, lines);
    if (!picture)
        return 0;
    const bool topDown = info->bmiHeader.biHeight < 0;
    const std::int64_t top =
        topDown ? sourceY : std::int64_t{dibHeight} - sourceY - static_cast<LONG>(height);
    // Only the rows that the given scan lines fill are copied.
    const std::int64_t firstScan = startScan;
    const std::int64_t endScan = std::min<std::int64_t>(firstScan + lines, dibHeight);
    const std::int64_t presentTop = topDown ? firstScan : dibHeight - endScan;
    const std::int64_t presentBottom = topDown ? endScan : dibHeight - firstScan;
    const std::int64_t from = std::max(top, presentTop);
    const std::int64_t to = std::min(top + static_cast<LONG>(height), presentBottom);
    BOOL done = TRUE;
    // With that band, a height of 50 and a source at 0, the wanted rows are 50 to 99 and those
    // present start at 70. Rows 70 to 99 are copied and the destination begins 20 lower, so that
    // each band lands in its own place. Without an overlap nothing is drawn, and the call still
    // succeeds.
    if (from < to) {
        const POINT origin = ToDevice(x, y);
        const LONG destTop = ClampCoordinate(origin.y + (from - top));
        const RECT dest{origin.x, destTop,
                        ClampCoordinate(std::int64_t{origin.x} + static_cast<LONG>(width)),
                        ClampCoordinate(destTop + (to - from))};
        const RECT source{sourceX, ClampCoordinate(from),
                          ClampCoordinate(std::int64_t{sourceX} + static_cast<LONG>(width)),
                          ClampCoordinate(to)};
        done = BlitBitmap(dest, picture, source, SRCCOPY);
    }
    DeleteObject(picture);
    return done ? static_cast<int>(lines) : 0;
}

void CDC::PrefetchArea(const RECT& rect) const
{
    if (m_Backend)
        m_Backend->PrefetchArea(Normalized(ToDeviceRect(rect)));
}

COLORREF CDC::GetPixel(int x, int y) const
{
    if (!m_Backend)
        return CLR_INVALID;
    const POINT device = ToDevice(x, y);
    // A pixel outside the clip cannot be read, just as it cannot be painted; whether it lies on
    // the device is left to the backend.
    if (m_State.clip && !m_State.clip->Contains(device.x, device.y))
        return CLR_INVALID;
    return m_Backend->GetPixel(device.x, device.y);
}

COLORREF CDC::SetPixel(int x, int y, COLORREF color)
{
    if (m_CallSink)
        Log(DCOp::SetPixel, {x, y}, [&] { return ColorText(color); });
    if (!m_Backend)
        return CLR_INVALID;
    const POINT device = ToDevice(x, y);
    // The clip goes along to the backend, which decides whether the pixel may be set; the colour
    // is resolved first, so a palette index works here too.
    return m_Backend->SetPixel(device.x, device.y, ResolveColor(color), GetClip());
}

// ---- Clipping ---------------------------------------------------------------------------

int CDC::SetClip(std::optional<CRegion> clip)
{
    // No value removes the clip. The answer is the kind of what remains visible within the device,
    // so a clip lying wholly outside it reports as empty.
    m_State.clip = std::move(clip);
    RECT box{};
    return GetClipBox(&box);
}

int CDC::CombineClip(const CRegion& region, int mode)
{
    if (mode == RGN_COPY)
        return SetClip(region);
    // Without a clip the whole device counts as the current one, so that excluding a rectangle has
    // something to take it from. When the combination fails, the old clip stays in force.
    const CRegion current = m_State.clip ? *m_State.clip : CRegion::FromRect(GetDeviceBounds());
    auto combined = CRegion::Combine(current, region, mode);
    if (!combined)
        return ERROR;
    return SetClip(std::move(*combined));
}

int CDC::SelectClipRgn(CRgn* region)
{
    if (m_CallSink)
        Log(DCOp::SelectClipRgn, {}, [&] { return Describe(region ? region->m_hObject : 0); });
    // Null takes the clip away, whereas a dead region is an error and leaves it in place.
    if (!region)
        return SetClip(std::nullopt);
    const CRegion* area = GetRegionObject(region->m_hObject);
    return area ? SetClip(*area) : ERROR;
}

int CDC::SelectClipRgn(CRgn* region, int mode)
{
    if (m_CallSink)
        Log(DCOp::ExtSelectClipRgn, {mode},
            [&] { return Describe(region ? region->m_hObject : 0); });
    // Null stands for no clip, which makes sense only when copying; there is nothing to combine in
    // the other modes.
    if (!region)
        return mode == RGN_COPY ? SetClip(std::nullopt) : ERROR;
    const CRegion* area = GetRegionObject(region->m_hObject);
    if (!area || mode < RGN_AND || mode > RGN_COPY)
        return ERROR;
    return CombineClip(*area, mode);
}

int CDC::IntersectClipRect(int left, int top, int right, int bottom)
{
    Log(DCOp::IntersectClipRect, {left, top, right, bottom});
    // The clip is kept in device units, so a later change of origin or scale does not move it.
    const RECT d = ToDeviceRect({left, top, right, bottom});
    return CombineClip(CRegion::FromRect(d), RGN_AND);
}

int CDC::IntersectClipRect(const RECT* rect)
{
    return rect ? IntersectClipRect(rect->left, rect->top, rect->right, rect->bottom) : ERROR;
}

int CDC::ExcludeClipRect(int left, int top, int right, int bottom)
{
    Log(DCOp::ExcludeClipRect, {left, top, right, bottom});
    const RECT d = ToDeviceRect({left, top, right, bottom});
    return CombineClip(CRegion::FromRect(d), RGN_DIFF);
}

int CDC::ExcludeClipRect(const RECT* rect)
{
    return rect ? ExcludeClipRect(rect->left, rect->top, rect->right, rect->bottom) : ERROR;
}

int CDC::GetClipBox(RECT* rect) const
{
    if (!rect)
        return ERROR;
    const CRegion bounds = CRegion::FromRect(GetDeviceBounds());
    CRegion visible = bounds;
    // The clip may reach beyond the device, so it is cut to the bounds before the box is taken. If
    // that fails, the area counts as empty. The box is then converted, as callers expect logical
    // units.
    if (m_State.clip) {
        auto combined = CRegion::Combine(*m_State.clip, bounds, RGN_AND);
        visible = combined ? std::move(*combined) : CRegion();
    }
    *rect = visible.GetBox();
    DPtoLP(rect);
    return visible.GetType();
}

BOOL CDC::PtVisible(int x, int y) const
{
    const POINT device = ToDevice(x, y);
    const RECT bounds = GetDeviceBounds();
    // The clip alone would not do: it can contain points that lie outside the device.
    if (!::PtInRect(&bounds, device))
        return FALSE;
    return !m_State.clip || m_State.clip->Contains(device.x, device.y);
}

BOOL CDC::RectVisible(const RECT* rect) const
{
    if (!rect)
        return FALSE;
    RECT device = Normalized(ToDeviceRect(*rect));
    const RECT bounds = GetDeviceBounds();
    // Cuts the rectangle to the device in place, so the clip test that follows looks only at the
    // part that can be seen.
    if (!::IntersectRect(&device, &device, &bounds))
        return FALSE;
    return !m_State.clip || m_State.clip->Intersects(device);
}

// ---- Paths ------------------------------------------------------------------------------

BOOL CDC::BeginPath()
{
    // Starts afresh from any state: figures of a path still open or finished but unused are thrown
    // away.
    Log(DCOp::BeginPath, {});
    ClearPath();
    m_PathState = PathState::Open;
    m_FigureOpen = false;
    return TRUE;
}

BOOL CDC::EndPath()
{
    Log(DCOp::EndPath, {});
    // Only an open path can be ended. From here on figures are drawn again, while the finished
    // path waits for one of the methods that use it up.
    if (m_PathState != PathState::Open)
        return FALSE;
    m_PathState = PathState::Closed;
    return TRUE;
}

BOOL CDC::AbortPath()
{
    Log(DCOp::AbortPath, {});
    ClearPath();
    m_PathState = PathState::None;
    return TRUE;
}

BOOL CDC::CloseFigure()
{
    Log(DCOp::CloseFigure, {});
    if (m_PathState != PathState::Open || !m_FigureOpen || m_Path.empty())
        return FALSE;
    // The position is not moved back to the figure's start. A LineTo after this begins a new
    // figure from where the pen stood.
    m_Path.back().closed = true;
    m_FigureOpen = false;
    return TRUE;
}

BOOL CDC::FillPath()
{
    Log(DCOp::FillPath, {});
    if (m_PathState != PathState::Closed)
        return FALSE;
    // The short cut needs a path of exactly one figure: with several, the fill mode decides which
    // parts are inside, and that takes a region.
    const auto box =
        m_Path.size() == 1 ? AxisRectangleOf(m_Path.front().points) : std::optional<RECT>{};
    if (box)
        FillRectangle(*box, m_State.brush); // the commonest fill: no region is made
    else
        FillArea(
            FilledArea(m_Backend.get(), m_Path, m_State.polyFillMode, GetDeviceBounds(), false),
            m_State.brush, true);
    ClearPath();
    m_PathState = PathState::None;
    return TRUE;
}

BOOL CDC::StrokePath()
{
    Log(DCOp::StrokePath, {});
    if (m_PathState != PathState::Closed)
        return FALSE;
    // Figures that were not closed stay open here: no line is added from their last point to the
    // first.
    DrawFigures(m_Path, GetPenInfo());
    ClearPath();
    m_PathState = PathState::None;
    return TRUE;
}

BOOL CDC::StrokeAndFillPath()
{
    Log(DCOp::StrokeAndFillPath, {});
    if (m_PathState != PathState::Closed)
        return FALSE;
    const CPenInfo pen = GetPenInfo();
    // The fill comes from the path as it stands, and DrawShape keeps a wide outline's pixels out
    // of it.
    DrawShape(m_Path, FilledArea(m_Backend.get(), m_Path, m_State.polyFillMode, GetDeviceBounds(),
                                 pen.visible && !pen.thin && GetClip() != nullptr));
    ClearPath();
    m_PathState = PathState::None;
    return TRUE;
}

BOOL CDC::SelectClipPath(int mode)
{
    Log(DCOp::SelectClipPath, {mode});
    if (m_PathState != PathState::Closed || mode < RGN_AND || mode > RGN_COPY)
        return FALSE;
    // Takes the true area and not the box that some devices settle for, since the clip goes on to
    // limit later drawing. The path is used up even if combining fails; only a wrong mode or an
    // unfinished path leaves it as it was.
    const int result =
        CombineClip(FillRegionOf(m_Path, m_State.polyFillMode, GetDeviceBounds()), mode);
    ClearPath();
    m_PathState = PathState::None;
    return result != ERROR;
}
