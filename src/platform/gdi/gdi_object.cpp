#include "platform/gdi/gdi_object.h"

#include "platform/framework/handle_registry.h"
#include "platform/gdi/bitmap.h"
#include "platform/gdi/brush.h"
#include "platform/gdi/dib.h"
#include "platform/gdi/font.h"
#include "platform/gdi/gdi_object_store.h"
#include "platform/gdi/palette.h"
#include "platform/gdi/pen.h"
#include "platform/gdi/rgn.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <utility>

namespace {

// The objects that own handles, and the stand-ins made by FromHandle for handles that no
// object owns. Stand-ins never delete their handle; they go when the handle is deleted.
struct CHandleMaps {
    CHandleMaps() = default;
    CHandleMaps(const CHandleMaps&) = delete;
    CHandleMaps& operator=(const CHandleMaps&) = delete;
    ~CHandleMaps()
    {
        for (auto& standIn : standIns)
            standIn.second->m_hObject = 0; // let them go without touching these maps
    }

    std::unordered_map<HGDIOBJ, CGdiObject*> owners;
    std::unordered_map<HGDIOBJ, std::unique_ptr<CGdiObject>> standIns;

    // The objects of the handles looked up last: drawing selects a figure's pen and brush and
    // then the previous ones back, over and over. Any change of the maps empties it.
    struct CRecent {
        HGDIOBJ handle = 0;
        CGdiObject* object = nullptr;
    };
    std::array<CRecent, 8> recent{};

    static std::size_t RecentSlot(HGDIOBJ object)
    {
        // Bits 16 to 18 of the product pick one of the eight slots, so neighbouring handles spread
        // out: handle 1 gives 0x9E37 & 7 = 7, handle 2 gives 0x13C6E & 7 = 6. Handles that share a
        // slot simply replace each other.
        return (static_cast<std::size_t>(object) * 0x9E3779B1u >> 16) & 7u;
    }
    void ForgetRecent() { recent.fill({}); }
};

CHandleMaps& Maps()
{
    static CHandleMaps s_Maps;
    return s_Maps;
}

void ForgetHandle(HGDIOBJ object)
{
    CHandleMaps& maps = Maps();
    maps.ForgetRecent();
    maps.owners.erase(object);
    const auto standIn = maps.standIns.find(object);
    if (standIn == maps.standIns.end())
        return;
    standIn->second->m_hObject = 0; // a stand-in does not own its handle
    maps.standIns.erase(standIn);
}

std::unique_ptr<CGdiObject> MakeStandIn(HGDIOBJ object)
{
    switch (CHandleSlots::GetKindOf(object)) {
    case HandleKind::Pen: return std::make_unique<CPen>();
    case HandleKind::Brush: return std::make_unique<CBrush>();
    case HandleKind::Font: return std::make_unique<CFont>();
    case HandleKind::Bitmap: return std::make_unique<CBitmap>();
    case HandleKind::Region: return std::make_unique<CRgn>();
    case HandleKind::Palette: return std::make_unique<CPalette>();
    default: return std::make_unique<CGdiObject>();
    }
}

template <class T>
int CopyDescription(const T& description, int byteCount, void* buffer)
{
    // A missing buffer asks for the size, whatever byteCount says.
    if (!buffer)
        return static_cast<int>(sizeof(T));
    // Must come before the cast below: -1 as std::size_t would be huge and let the whole
    // description through.
    if (byteCount <= 0)
        return 0;
    const auto size = std::min(static_cast<std::size_t>(byteCount), sizeof(T));
    std::memcpy(buffer, &description, size);
    return static_cast<int>(size);
}

int GetBitmapDescription(const CBitmapObject& bitmap, int byteCount, void* buffer)
{
    if (bitmap.section)
        return GetDibSectionDescription(bitmap, byteCount, buffer);
    BITMAP description;
    description.bmWidth = bitmap.width;
    description.bmHeight = bitmap.height;
    description.bmPlanes = 1;
    description.bmBitsPixel = bitmap.bitsPixel;
    // Monochrome rows are reported in whole 16-bit units, though the storage holds a word per
    // pixel: width 17 gives (17 + 15) / 16 * 2 = 4 bytes, where 32-bit pixels give 68.
    description.bmWidthBytes = bitmap.IsMono() ? (bitmap.width + 15) / 16 * 2 : bitmap.width * 4;
    // The pointer leads straight into the record's storage, so it is good only while the bitmap
    // lives.
    if (bitmap.dibSection)
        description.bmBits = const_cast<DWORD*>(bitmap.storage.data());
    return CopyDescription(description, byteCount, buffer);
}

int GetPenDescription(const CPenObject& pen, int byteCount, void* buffer)
{
    // The pen decides which structure is answered, so callers should ask for the size first or
    // check GetObjectType.
    if (!pen.geometric)
        return CopyDescription(pen.logPen, byteCount, buffer);
    EXTLOGPEN extended;
    extended.elpPenStyle = pen.logPen.lopnStyle | pen.endCap | pen.join | PS_GEOMETRIC;
    extended.elpWidth = static_cast<DWORD>(pen.logPen.lopnWidth.x);
    extended.elpBrushStyle = pen.logPen.lopnStyle == PS_NULL ? BS_NULL : BS_SOLID;
    extended.elpColor = pen.logPen.lopnColor;
    return CopyDescription(extended, byteCount, buffer);
}

LOGFONT MakeStockFont(const char* face, LONG height, LONG weight)
{
    LOGFONT font;
    font.lfHeight = height;
    font.lfWeight = weight;
    // Copies at most LF_FACESIZE - 1 characters, which leaves the last element for the terminator.
    std::strncpy(font.lfFaceName, face, LF_FACESIZE - 1);
    return font;
}

HGDIOBJ MakeStockObject(int index)
{
    // Each of these helpers sets the stock flag before the record is registered, so there is no
    // moment when DeleteObject could remove it.
    const auto brush = [](UINT style, COLORREF color) {
        CBrushObject object;
        object.logBrush = {style, color, 0};
        object.stock = true;
        return AddBrushObject(object);
    };
    const auto pen = [](UINT style, COLORREF color) {
        CPenObject object;
        object.logPen = {style, {1, 0}, color};
        object.stock = true;
        return AddPenObject(object);
    };
    const auto font = [](const LOGFONT& logFont) {
        CFontObject object;
        object.logFont = logFont;
        object.stock = true;
        return AddFontObject(object);
    };
    switch (index) {
    case WHITE_BRUSH: return brush(BS_SOLID, RGB(255, 255, 255));
    case LTGRAY_BRUSH: return brush(BS_SOLID, RGB(192, 192, 192));
    case GRAY_BRUSH: return brush(BS_SOLID, RGB(128, 128, 128));
    case DKGRAY_BRUSH: return brush(BS_SOLID, RGB(64, 64, 64));
    case BLACK_BRUSH: return brush(BS_SOLID, RGB(0, 0, 0));
    case NULL_BRUSH: return brush(BS_NULL, 0);
    case WHITE_PEN: return pen(PS_SOLID, RGB(255, 255, 255));
    case BLACK_PEN: return pen(PS_SOLID, RGB(0, 0, 0));
    case NULL_PEN: return pen(PS_NULL, 0);
    // Indices that share a description still get a record and handle each, because GetStockObject
    // keeps one per index. The negative heights are em heights: -13 means 13 pixels.
    case OEM_FIXED_FONT:
    case ANSI_FIXED_FONT:
    case SYSTEM_FIXED_FONT: return font(MakeStockFont("Courier New", -13, FW_NORMAL));
    case ANSI_VAR_FONT:
    case DEFAULT_GUI_FONT: return font(MakeStockFont("Arial", -11, FW_NORMAL));
    case SYSTEM_FONT:
    case DEVICE_DEFAULT_FONT: return font(MakeStockFont("Arial", -13, FW_BOLD));
    case DEFAULT_PALETTE: {
        CPaletteObject palette;
        palette.entries.assign(GetDefaultPaletteEntries(), GetDefaultPaletteEntries() + 20);
        palette.stock = true;
        return AddPaletteObject(palette);
    }
    default: return 0;
    }
}

} // namespace

BOOL DeleteObject(HGDIOBJ object)
{
    BOOL deleted = FALSE;
    switch (CHandleSlots::GetKindOf(object)) {
    case HandleKind::Region: deleted = DestroyRegionObject(object); break;
    case HandleKind::Pen: deleted = DestroyPenObject(object); break;
    case HandleKind::Brush: deleted = DestroyBrushObject(object); break;
    case HandleKind::Font: deleted = DestroyFontObject(object); break;
    case HandleKind::Bitmap: deleted = DestroyBitmapObject(object); break;
    case HandleKind::Palette: deleted = DestroyPaletteObject(object); break;
    default: return FALSE;
    }
    // A TRUE answer doesn't prove the object is gone: a stock brush answers TRUE and stays live.
    // Its map entries must then stay too, so the type is asked again.
    if (deleted && GetObjectType(object) == 0)
        ForgetHandle(object);
    return deleted;
}

DWORD GetObjectType(HGDIOBJ object)
{
    // The kind alone says nothing about life, so each case looks the record up.
    switch (CHandleSlots::GetKindOf(object)) {
    case HandleKind::Region: return GetRegionObject(object) ? OBJ_REGION : 0;
    case HandleKind::Pen: {
        const CPenObject* pen = FindPenObject(object);
        if (!pen)
            return 0;
        return pen->geometric ? OBJ_EXTPEN : OBJ_PEN;
    }
    case HandleKind::Brush: return FindBrushObject(object) ? OBJ_BRUSH : 0;
    case HandleKind::Font: return FindFontObject(object) ? OBJ_FONT : 0;
    case HandleKind::Bitmap: return FindBitmapObject(object) ? OBJ_BITMAP : 0;
    case HandleKind::Palette: return FindPaletteObject(object) ? OBJ_PAL : 0;
    default: return 0;
    }
}

HGDIOBJ GetStockObject(int index)
{
    constexpr int kStockCount = DEFAULT_GUI_FONT + 1;
    static std::array<HGDIOBJ, kStockCount> s_Stock{};
    if (index < 0 || index >= kStockCount)
        return 0;
    // A reference, so the handle made on first use is stored and later calls answer the same one.
    // An index in range that MakeStockObject doesn't know stays 0.
    HGDIOBJ& stock = s_Stock[static_cast<std::size_t>(index)];
    if (stock == 0)
        stock = MakeStockObject(index);
    return stock;
}

BOOL CGdiObject::UnrealizeObject()
{
    if (m_hObject == 0)
        return FALSE;
    // Other kinds find no brush here and still answer TRUE.
    if (CBrushObject* brush = FindBrushObject(m_hObject))
        brush->realised = false;
    return TRUE;
}

int GetObject(HGDIOBJ object, int byteCount, void* buffer)
{
    switch (CHandleSlots::GetKindOf(object)) {
    case HandleKind::Pen: {
        const CPenObject* pen = FindPenObject(object);
        return pen ? GetPenDescription(*pen, byteCount, buffer) : 0;
    }
    case HandleKind::Brush: {
        const CBrushObject* brush = FindBrushObject(object);
        return brush ? CopyDescription(brush->logBrush, byteCount, buffer) : 0;
    }
    case HandleKind::Font: {
        const CFontObject* font = FindFontObject(object);
        return font ? CopyDescription(font->logFont, byteCount, buffer) : 0;
    }
    case HandleKind::Bitmap: {
        const CBitmapObject* bitmap = FindBitmapObject(object);
        return bitmap ? GetBitmapDescription(*bitmap, byteCount, buffer) : 0;
    }
    case HandleKind::Palette: {
        const CPaletteObject* palette = FindPaletteObject(object);
        // Only the number of entries is copied, not the entries.
        return palette
                   ? CopyDescription(static_cast<WORD>(palette->entries.size()), byteCount, buffer)
                   : 0;
    }
    default: return 0;
    }
}

CGdiObject::~CGdiObject()
{
    DeleteObject();
}

CGdiObject* CGdiObject::FromHandle(HGDIOBJ object)
{
    // Checked before the recent slots, so handle 0 can't match an empty slot.
    if (::GetObjectType(object) == 0)
        return nullptr;
    CHandleMaps& maps = Maps();
    CHandleMaps::CRecent& recent = maps.recent[CHandleMaps::RecentSlot(object)];
    if (recent.handle == object)
        return recent.object;
    CGdiObject* found = nullptr;
    if (const auto owner = maps.owners.find(object); owner != maps.owners.end()) {
        found = owner->second;
    } else {
        auto& standIn = maps.standIns[object];
        if (!standIn) {
            standIn = MakeStandIn(object);
            standIn->m_hObject = object;
        }
        found = standIn.get();
    }
    recent = {object, found};
    return found;
}

BOOL CGdiObject::Attach(HGDIOBJ object)
{
    if (m_hObject != 0 || object == 0)
        return FALSE;
    m_hObject = object;
    CHandleMaps& maps = Maps();
    maps.ForgetRecent();
    // The last object attached wins, which matters for stock handles that several wrappers can
    // hold at once.
    maps.owners[object] = this;
    return TRUE;
}

HGDIOBJ CGdiObject::Detach()
{
    const HGDIOBJ object = std::exchange(m_hObject, 0);
    CHandleMaps& maps = Maps();
    if (const auto owner = maps.owners.find(object);
        owner != maps.owners.end() && owner->second == this) {
        // The slots hold plain pointers, and this object may be about to be destroyed.
        maps.ForgetRecent();
        maps.owners.erase(owner);
    }
    return object;
}

BOOL CGdiObject::DeleteObject()
{
    if (m_hObject == 0)
        return FALSE;
    // Detach comes first, so the wrapper ends up empty even when the deletion is refused, for
    // instance because a device context still has the object selected.
    return ::DeleteObject(Detach());
}

BOOL CGdiObject::CreateStockObject(int index)
{
    // Fails when the object already holds a handle or the index is unknown, as GetStockObject then
    // answers 0.
    return Attach(::GetStockObject(index));
}
