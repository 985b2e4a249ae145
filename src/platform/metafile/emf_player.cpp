// Plays enhanced metafiles onto device contexts. The player keeps the metafile's own mapping
// (map mode, window and viewport, world transform) and turns every coordinate into the target
// device context's logical coordinates itself, so any device context can be drawn on: the frame
// of the metafile is mapped onto the rectangle asked for.

#include "platform/gdi/bitmap.h"
#include "platform/gdi/brush.h"
#include "platform/gdi/coordinate_cast.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/dib.h"
#include "platform/gdi/font.h"
#include "platform/gdi/pen.h"
#include "platform/gdi/rgn.h"
#include "platform/metafile/emf_dib.h"
#include "platform/metafile/enh_metafile.h"
#include "platform/metafile/metafile_text.h"
#include "platform/text/code_page.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Bounds m_Saved, so a metafile made of nothing but save records cannot grow it without end.
constexpr int kMaxSavedStates = 1024;
// Straight pieces per cubic segment.
constexpr int kBezierSteps = 16;
// Straight pieces per arc, whatever its sweep. PlayRoundRect spends a quarter of them on each
// corner.
constexpr int kArcSteps = 64;
// The largest magnitude, in target logical units, that ToTarget lets a coordinate reach.
constexpr double kTargetLimit = 16384;

// An affine map for row vectors: x' = x * m11 + y * m21 + dx and y' = x * m12 + y * m22 + dy. The
// defaults are the identity.
struct CTransform {
    double m11 = 1, m12 = 0, m21 = 0, m22 = 1, dx = 0, dy = 0;

    /// this, then `next`.
    CTransform Then(const CTransform& next) const
    {
        // Order matters. Doubling and then moving by 10 gives m11 = 2, dx = 10, so 3 becomes 16;
        // moving first gives dx = 20, so 3 becomes 26.
        return {m11 * next.m11 + m12 * next.m21,         m11 * next.m12 + m12 * next.m22,
                m21 * next.m11 + m22 * next.m21,         m21 * next.m12 + m22 * next.m22,
                dx * next.m11 + dy * next.m21 + next.dx, dx * next.m12 + dy * next.m22 + next.dy};
    }
};

bool IsFinite(const CTransform& t)
{
    return std::isfinite(t.m11) && std::isfinite(t.m12) && std::isfinite(t.m21) &&
           std::isfinite(t.m22) && std::isfinite(t.dx) && std::isfinite(t.dy);
}

// The part of the playing state that the target device context does not hold. A save record copies
// it whole and a restore record brings it back, in step with the device context's own saved
// states.
struct CMapState {
    int mapMode = MM_TEXT;
    double windowOrgX = 0, windowOrgY = 0, windowExtX = 1, windowExtY = 1;
    double viewportOrgX = 0, viewportOrgY = 0, viewportExtX = 1, viewportExtY = 1;
    CTransform world;
    HGDIOBJ pen = 0, brush = 0, font = 0;
    // Held by value, so a saved state still knows its font after the object's slot has been
    // deleted or reused.
    LOGFONT logFont;      // the selected font as its record gives it, in logical units
    bool ownFont = false; // a font of the metafile is selected, not a stock one
};

// Plays one metafile once. Play walks the records and PlayRecord sends each to a handler, which
// reads its fields at fixed offsets, maps coordinates through ToTarget and draws on m_DC. Mapping
// records change only m_Map, while colours, modes, clipping and selected objects live in the
// device context. Objects created by records belong to m_Objects and must outlast their selection.
class CEmfPlayer {
public:
    CEmfPlayer(CDC& dc, std::span<const BYTE> bytes, const ENHMETAHEADER& header,
               const CTransform& deviceToTarget)
        : m_DC(dc), m_Bytes(bytes), m_Header(header), m_DeviceToTarget(deviceToTarget)
    {
        // Records name objects by index into this table, whose size is fixed here from the header.
        // There is at least one slot, as index 0 is reserved and never filled.
        m_Objects.resize(std::max<std::size_t>(header.nHandles, 1));
    }

    void Play();

private:
    void PlayRecord(const CEmfRecord& record);

    // Coordinates.
    CTransform LogicalToTarget() const;
    POINT ToTarget(double x, double y) const;
    RECT ToTargetRect(const RECT& rect) const;
    int ScaleWidth(double width) const;
    int ScaleHeight(double height) const;
    void SetFixedMapMode(int mode);
    void EvenIsotropic();

    // Objects.
    void PutObject(DWORD index, std::unique_ptr<CGdiObject> object);
    void SelectObjectAt(DWORD index);
    void DeleteObjectAt(DWORD index);
    CBrush* BrushAt(DWORD index);

    // Drawing.
    std::vector<POINT> ReadPoints(std::span<const BYTE> r, std::size_t offset, DWORD count,
                                  bool small) const;
    void PlayPoly(const CEmfRecord& record, bool small);
    void PlayPolyPoly(const CEmfRecord& record, bool small);
    void PlayArcShape(const CEmfRecord& record);
    void PlayRoundRect(const CEmfRecord& record);
    std::unique_ptr<CRgn> ReadRegion(std::span<const BYTE> r, std::size_t offset, DWORD size,
                                     bool logical);
    void PlayClipRegion(const CEmfRecord& record);
    void PlayText(const CEmfRecord& record, bool wide);
    LOGFONT RealizeFont(const LOGFONT& font) const;
    void DrawText(POINT at, std::string_view text);
    void PlayBlit(const CEmfRecord& record);
    void PlayStretchDib(const CEmfRecord& record);
    void PlayDibToDevice(const CEmfRecord& record);
    void DrawDib(const CMetaDib& dib, double x, double y, double cx, double cy, int sx, int sy,
                 int scx, int scy, UINT usage, DWORD rop);
    void CreateFontRecord(const CEmfRecord& record);
    void CreatePenRecord(const CEmfRecord& record, bool extended);
    void CreateBrushRecord(const CEmfRecord& record);
    void CreateDibBrushRecord(const CEmfRecord& record, bool mono);

    CDC& m_DC;
    // A view of the metafile's bytes, which have to stay alive while it plays.
    std::span<const BYTE> m_Bytes;
    ENHMETAHEADER m_Header;
    // From the metafile's device units to the target's logical units. FrameToRect builds it from
    // scales and offsets alone, without rotation or shear, and ReadRegion relies on that.
    CTransform m_DeviceToTarget;
    CMapState m_Map;
    // One entry for each save record the device context accepted, so relative restore levels mean
    // the same to both.
    std::vector<CMapState> m_Saved;
    std::vector<std::unique_ptr<CGdiObject>> m_Objects;
    std::vector<std::unique_ptr<CGdiObject>> m_Retired; // deleted while a saved state holds them
    // The fonts as recorded, before scaling. An entry may be left over from a deleted font, so
    // SelectObjectAt checks the object's type before using it.
    std::vector<LOGFONT> m_FontOf;                      // by object index
    std::unique_ptr<CFont> m_TextFont; // the selected font as text is drawn with it now
    LOGFONT m_TextLogFont;
    // The clip box before the first record, in device pixels. PlayClipRegion returns to it and
    // keeps copied regions inside it.
    RECT m_OriginalClip{};
    // Set from the start of a path until it is used or aborted. Ending a path does not clear it,
    // as the finished path still waits in the device context.
    bool m_InPath = false;
};

// ---- Coordinates ------------------------------------------------------------------------

CTransform CEmfPlayer::LogicalToTarget() const
{
    const CMapState& m = m_Map;
    const double sx = m.viewportExtX / m.windowExtX;
    const double sy = m.viewportExtY / m.windowExtY;
    // The page maps the window origin onto the viewport origin. With window origin 100, viewport
    // origin 20 and scale 2 the offset is 20 - 200 = -180, so logical 100 lands on 2 * 100 - 180 =
    // 20.
    const CTransform page{
        sx, 0, 0, sy, m.viewportOrgX - m.windowOrgX * sx, m.viewportOrgY - m.windowOrgY * sy};
    // World, then page, then device to target: each step takes the units that the one before it
    // produces. The result is worked out anew on each call, so a mapping record takes effect at
    // once.
    return m.world.Then(page).Then(m_DeviceToTarget);
}

POINT CEmfPlayer::ToTarget(double x, double y) const
{
    const CTransform t = LogicalToTarget();
    // Points far outside any device are pulled in, so that a hostile scale cannot make a
    // shape of millions of pixels.
    const auto clamp = [](double v) { return std::clamp(v, -kTargetLimit, kTargetLimit); };
    return {RoundCoordinate(clamp(x * t.m11 + y * t.m21 + t.dx)),
            RoundCoordinate(clamp(x * t.m12 + y * t.m22 + t.dy))};
}

RECT CEmfPlayer::ToTargetRect(const RECT& rect) const
{
    // Only two opposite corners are mapped, so under a mirroring map left may exceed right, or top
    // exceed bottom. Callers that need an ordered rectangle sort the edges themselves.
    const POINT a = ToTarget(rect.left, rect.top);
    const POINT b = ToTarget(rect.right, rect.bottom);
    return {a.x, a.y, b.x, b.y};
}

int CEmfPlayer::ScaleWidth(double width) const
{
    const CTransform t = LogicalToTarget();
    // Pens have one width for all directions, so the scale is the square root of the area factor:
    // 2 across and 8 down give sqrt(16) = 4. Rotation does not change it.
    return RoundCoordinate(std::abs(width) * std::sqrt(std::abs(t.m11 * t.m22 - t.m12 * t.m21)));
}

int CEmfPlayer::ScaleHeight(double height) const
{
    const CTransform t = LogicalToTarget();
    // The length of the mapped vertical unit vector, which stays right under rotation.
    const double scale = std::hypot(t.m21, t.m22);
    const int scaled = RoundCoordinate(std::abs(height) * scale);
    // The sign is kept because in a LOGFONT a negative height means character height and a
    // positive one cell height.
    return height < 0 ? -scaled : scaled;
}

void CEmfPlayer::SetFixedMapMode(int mode)
{
    m_Map.mapMode = mode;
    // Logical units of a set length on the reference device, y growing upwards.
    double unitsPerMm = 1;
    switch (mode) {
    case MM_LOMETRIC: unitsPerMm = 10; break;
    case MM_HIMETRIC: unitsPerMm = 100; break;
    case MM_LOENGLISH: unitsPerMm = 100 / 25.4; break;
    case MM_HIENGLISH: unitsPerMm = 1000 / 25.4; break;
    case MM_TWIPS: unitsPerMm = 1440 / 25.4; break;
    default: break;
    }
    // Only the extents are reset; the window and viewport origins stay as earlier records set
    // them.
    if (mode == MM_TEXT) {
        m_Map.windowExtX = m_Map.windowExtY = m_Map.viewportExtX = m_Map.viewportExtY = 1;
        return;
    }
    if (mode == MM_ISOTROPIC || mode == MM_ANISOTROPIC) {
        // These two modes keep the extents in force until extent records replace them. The
        // isotropic one evens them out at once, so both axes scale alike from the start.
        if (mode == MM_ISOTROPIC)
            EvenIsotropic();
        return;
    }
    // A header without a physical size counts as 1 mm, so that no window extent becomes 0 and
    // LogicalToTarget can divide by it.
    const double mmX = m_Header.szlMillimeters.cx > 0 ? m_Header.szlMillimeters.cx : 1;
    const double mmY = m_Header.szlMillimeters.cy > 0 ? m_Header.szlMillimeters.cy : 1;
    // The window spans the reference device in logical units and the viewport spans it in pixels.
    // In MM_LOMETRIC a device of 320 mm and 1280 pixels gives 3200 units over 1280 pixels, so one
    // unit is 0.4 pixel.
    m_Map.windowExtX = mmX * unitsPerMm;
    m_Map.windowExtY = mmY * unitsPerMm;
    m_Map.viewportExtX = std::max(1, m_Header.szlDevice.cx);
    // The negative extent makes y grow upwards, as the fixed metric and English modes define it.
    m_Map.viewportExtY = -std::max(1, m_Header.szlDevice.cy);
}

void CEmfPlayer::EvenIsotropic()
{
    // Compares sizes only, because the signs of the extents carry mirroring and must survive.
    const double sx = std::abs(m_Map.viewportExtX / m_Map.windowExtX);
    const double sy = std::abs(m_Map.viewportExtY / m_Map.windowExtY);
    // The axis with the larger scale has its viewport extent shrunk to the smaller scale. A window
    // of 100 x 100 on a viewport of 200 x 50 has scales 2 and 0.5, so the viewport becomes 50 x
    // 50. copysign keeps the direction of the axis.
    if (sx > sy)
        m_Map.viewportExtX = std::copysign(std::abs(m_Map.windowExtX) * sy, m_Map.viewportExtX);
    else if (sy > sx)
        m_Map.viewportExtY = std::copysign(std::abs(m_Map.windowExtY) * sx, m_Map.viewportExtY);
}

// ---- Objects ----------------------------------------------------------------------------

void CEmfPlayer::PutObject(DWORD index, std::unique_ptr<CGdiObject> object)
{
    // Refuses the reserved slot 0, indices beyond the header's handle count, and objects whose
    // creation failed. In those cases an object already in the slot stays there.
    if (index == 0 || index >= m_Objects.size() || !object || !object->m_hObject)
        return;
    // A record may reuse an index without deleting it first. Going through DeleteObjectAt takes
    // the old object out of the device context before it is replaced.
    DeleteObjectAt(index);
    m_Objects[index] = std::move(object);
}

void CEmfPlayer::SelectObjectAt(DWORD index)
{
    if (index & ENHMETA_STOCK_OBJECT) {
        const DWORD stock = index & ~ENHMETA_STOCK_OBJECT;
        // Stock numbers above 17, the unused number 9 and the palette are ignored.
        if (stock <= 17 && stock != 9 && stock != DEFAULT_PALETTE) {
            m_DC.SelectStockObject(static_cast<int>(stock));
            // The numbers accepted from here up are all fonts. Clearing ownFont makes DrawText use
            // the device context's selected stock font instead of realising one.
            if (stock >= OEM_FIXED_FONT) {
                m_Map.logFont = LOGFONT{};
                m_Map.ownFont = false;
            }
        }
        return;
    }
    if (index >= m_Objects.size() || !m_Objects[index])
        return;
    const HGDIOBJ handle = m_Objects[index]->m_hObject;
    m_DC.SelectObject(handle);
    // The recorded font is copied into the mapping state, so DrawText can scale it afresh for the
    // mapping in force when text is drawn.
    if (index < m_FontOf.size() && GetObjectType(handle) == OBJ_FONT) {
        m_Map.logFont = m_FontOf[index];
        m_Map.ownFont = true;
    }
}

void CEmfPlayer::DeleteObjectAt(DWORD index)
{
    if (index == 0 || index >= m_Objects.size() || !m_Objects[index])
        return;
    // The slot is emptied first, so from here on no record can select the dying object.
    std::unique_ptr<CGdiObject> object = std::move(m_Objects[index]);
    const HGDIOBJ handle = object->m_hObject;
    // An object selected now gives its place to a stock one first.
    if (m_DC.GetCurrentPen() && m_DC.GetCurrentPen()->m_hObject == handle)
        m_DC.SelectStockObject(BLACK_PEN);
    if (m_DC.GetCurrentBrush() && m_DC.GetCurrentBrush()->m_hObject == handle)
        m_DC.SelectStockObject(WHITE_BRUSH);
    if (m_DC.GetCurrentFont() && m_DC.GetCurrentFont()->m_hObject == handle) {
        // The mapping state has to follow the device context here; otherwise DrawText would go on
        // realising the deleted font.
        m_DC.SelectStockObject(SYSTEM_FONT);
        m_Map.logFont = LOGFONT{};
        m_Map.ownFont = false;
    }
    if (!object->DeleteObject()) {
        // A saved state still holds it: kept until the playing ends.
        m_Retired.push_back(std::move(object));
    }
}

CBrush* CEmfPlayer::BrushAt(DWORD index)
{
    if (index & ENHMETA_STOCK_OBJECT) {
        const DWORD stock = index & ~ENHMETA_STOCK_OBJECT;
        // The stock brushes are the numbers from 0 to NULL_BRUSH. Higher ones name pens, fonts or
        // the palette and give no brush.
        return stock <= NULL_BRUSH ? CBrush::FromHandle(GetStockObject(static_cast<int>(stock)))
                                   : nullptr;
    }
    // The type is checked before the cast below, since a slot can hold a pen or a font as well.
    if (index >= m_Objects.size() || !m_Objects[index] ||
        GetObjectType(m_Objects[index]->m_hObject) != OBJ_BRUSH)
        return nullptr;
    return static_cast<CBrush*>(m_Objects[index].get());
}

// Reads either pen record. The width is scaled here, once, with the mapping in force at creation;
// changes of mapping after that do not alter the pen.
void CEmfPlayer::CreatePenRecord(const CEmfRecord& record, bool extended)
{
    const auto r = record.bytes;
    auto pen = std::make_unique<CPen>();
    if (!extended) {
        if (r.size() < 28)
            return;
        const DWORD style = ReadDword(r, 12);
        const LONG width = ReadLong(r, 16);
        // The top byte of a COLORREF selects palette forms, so it is dropped and the colour is
        // taken as plain RGB.
        const COLORREF color = ReadDword(r, 24) & 0x00FFFFFF;
        UINT basic = style & PS_STYLE_MASK;
        // Styles after PS_INSIDEFRAME, such as user-defined dashes, are drawn as solid lines.
        if (basic > PS_INSIDEFRAME)
            basic = PS_SOLID;
        pen->CreatePen(static_cast<int>(basic), ScaleWidth(width), color);
    } else {
        if (r.size() < 52)
            return;
        const DWORD style = ReadDword(r, 28);
        const DWORD width = ReadDword(r, 32);
        const DWORD brushStyle = ReadDword(r, 36);
        const COLORREF color = ReadDword(r, 40) & 0x00FFFFFF;
        UINT basic = style & PS_STYLE_MASK;
        if (basic > PS_INSIDEFRAME)
            basic = PS_SOLID;
        // A pen whose brush is null draws nothing, which PS_NULL expresses directly.
        if (brushStyle == BS_NULL)
            basic = PS_NULL;
        if ((style & PS_TYPE_MASK) == PS_GEOMETRIC && basic != PS_NULL) {
            const LOGBRUSH brush{BS_SOLID, color, 0};
            // The unsigned width is capped at 2^24 before scaling, and the result is at least 1,
            // so a thin geometric pen on a small target does not shrink to width 0.
            const int scaled =
                std::max(1, ScaleWidth(static_cast<double>(std::min<DWORD>(width, 1u << 24))));
            pen->Attach(::ExtCreatePen(PS_GEOMETRIC | basic | (style & PS_ENDCAP_MASK) |
                                           (style & PS_JOIN_MASK),
                                       static_cast<DWORD>(scaled), &brush, 0, nullptr));
        } else {
            // Cosmetic and null pens take width 0, which GDI draws one pixel wide whatever the
            // mapping, or not at all for PS_NULL.
            pen->CreatePen(static_cast<int>(basic), 0, color);
        }
    }
    PutObject(ReadDword(r, 8), std::move(pen));
}

void CEmfPlayer::CreateBrushRecord(const CEmfRecord& record)
{
    const auto r = record.bytes;
    if (r.size() < 24)
        return;
    const DWORD style = ReadDword(r, 12);
    const COLORREF color = ReadDword(r, 16) & 0x00FFFFFF;
    const DWORD hatch = ReadDword(r, 20);
    auto brush = std::make_unique<CBrush>();
    if (style == BS_NULL) {
        const LOGBRUSH logBrush{BS_NULL, 0, 0};
        brush->CreateBrushIndirect(&logBrush);
    } else if (style == BS_HATCHED && hatch <= HS_DIAGCROSS) {
        // A hatch number out of range, like any other style not handled here, falls through to a
        // solid brush of the recorded colour.
        brush->CreateHatchBrush(static_cast<int>(hatch), color);
    } else {
        brush->CreateSolidBrush(color);
    }
    PutObject(ReadDword(r, 8), std::move(brush));
}

void CEmfPlayer::CreateDibBrushRecord(const CEmfRecord& record, bool mono)
{
    const auto r = record.bytes;
    if (r.size() < 32)
        return;
    const UINT usage = ReadDword(r, 12);
    // The offsets and sizes come from the record and are checked inside ReadMetaDib; without a
    // valid bitmap the slot keeps what it had.
    const std::optional<CMetaDib> dib =
        ReadMetaDib(r, ReadDword(r, 16), ReadDword(r, 20), ReadDword(r, 24), ReadDword(r, 28));
    if (!dib)
        return;
    auto brush = std::make_unique<CBrush>();
    CBitmap bitmap;
    if (mono && dib->GetHeader().biBitCount == 1) {
        // A two-colour brush: its 0 bits take the text colour, its 1 bits the background
        // colour when it fills. The DIB's rows become the top-left 8 x 8 bits.
        const LONG width = std::min<LONG>(dib->GetWidth(), 8);
        const LONG height = std::min<LONG>(dib->GetHeight(), 8);
        // The same row padding that ReadMetaDib checked, at 1 bit per pixel: 8 pixels still take 4
        // bytes.
        const std::size_t stride = (static_cast<std::size_t>(dib->GetWidth()) + 31) / 32 * 4;
        // CreateBitmap expects rows padded to 16 bits, so each row takes two bytes and only the
        // first carries pixels.
        std::vector<BYTE> rows(static_cast<std::size_t>(height) * 2, 0);
        const bool topDown = dib->GetHeader().biHeight < 0;
        for (LONG y = 0; y < height; ++y) {
            // Bottom-up rows are taken from the end: in a DIB 8 rows high, output row 0 reads
            // stored row 7.
            const LONG stored = topDown ? y : dib->GetHeight() - 1 - y;
            rows[static_cast<std::size_t>(y) * 2] =
                dib->bits[static_cast<std::size_t>(stored) * stride];
        }
        if (!bitmap.CreateBitmap(width, height, 1, 1, rows.data()))
            return;
    } else {
        const HBITMAP picture = CreateBitmapFromDib(dib->GetInfo(), dib->bits.data(), usage, 0, 0,
                                                    static_cast<UINT>(dib->GetHeight()));
        if (!picture || !bitmap.Attach(picture))
            return;
    }
    // The bitmap is only the pattern's source; the brush is what goes into the object table.
    if (!brush->CreatePatternBrush(&bitmap))
        return;
    PutObject(ReadDword(r, 8), std::move(brush));
}

void CEmfPlayer::CreateFontRecord(const CEmfRecord& record)
{
    const auto r = record.bytes;
    // 12 bytes for type, size and index, then the 92 bytes of the wide LOGFONT.
    if (r.size() < 12 + 92)
        return;
    LOGFONT font;
    font.lfHeight = ReadLong(r, 12);
    font.lfWidth = ReadLong(r, 16);
    font.lfEscapement = ReadLong(r, 20);
    font.lfOrientation = ReadLong(r, 24);
    font.lfWeight = std::clamp<LONG>(ReadLong(r, 28), 0, 1000);
    font.lfItalic = r[32];
    font.lfUnderline = r[33];
    font.lfStrikeOut = r[34];
    font.lfCharSet = r[35];
    font.lfOutPrecision = r[36];
    font.lfClipPrecision = r[37];
    font.lfQuality = r[38];
    font.lfPitchAndFamily = r[39];
    std::u16string face;
    // The name ends at the first zero or after LF_FACESIZE units, so a name stored without a
    // terminator is still bounded.
    for (int i = 0; i < LF_FACESIZE; ++i) {
        const char16_t c = ReadWord(r, 40 + static_cast<std::size_t>(i) * 2);
        if (c == 0)
            break;
        face.push_back(c);
    }
    const std::string name = Utf16ToCharset(face, ANSI_CHARSET);
    // strncpy also fills the rest of the array with zeros. DrawText compares whole LOGFONTs byte
    // by byte, so the tail must not hold stray bytes.
    std::strncpy(font.lfFaceName, name.c_str(), LF_FACESIZE - 1);
    font.lfFaceName[LF_FACESIZE - 1] = '\0';
    // Text is drawn with the font realised under the mapping of its time (RealizeFont); the
    // object stands for it in the device context's selection.
    auto object = std::make_unique<CFont>();
    const LOGFONT realized = RealizeFont(font);
    if (!object->CreateFontIndirect(&realized))
        return;
    const DWORD index = ReadDword(r, 8);
    // Checked here as well as in PutObject, because m_FontOf is written before PutObject is
    // called.
    if (index == 0 || index >= m_Objects.size())
        return;
    if (m_FontOf.size() < m_Objects.size())
        m_FontOf.resize(m_Objects.size());
    // Stores the unscaled font, not the realised one: scaling the realised font again in DrawText
    // would apply the mapping twice.
    m_FontOf[index] = font;
    PutObject(index, std::move(object));
}

// ---- Shapes -----------------------------------------------------------------------------

std::vector<POINT> CEmfPlayer::ReadPoints(std::span<const BYTE> r, std::size_t offset, DWORD count,
                                          bool small) const
{
    const std::size_t each = small ? 4 : 8;
    std::vector<POINT> points;
    // Dividing the remaining bytes avoids the overflow that count * each could cause, and bounds
    // the reserve below by the record's real size. Callers recognise a refused read by a size that
    // differs from count.
    if (offset > r.size() || count > (r.size() - offset) / each)
        return points;
    points.reserve(count);
    for (DWORD i = 0; i < count; ++i) {
        const std::size_t at = offset + i * each;
        // 16-bit points are packed in 4 bytes and 32-bit ones in 8, which is why y lies at offset
        // 2 or 4.
        const double x = small ? ReadShort(r, at) : ReadLong(r, at);
        const double y = small ? ReadShort(r, at + 2) : ReadLong(r, at + 4);
        points.push_back(ToTarget(x, y));
    }
    return points;
}

// The points of cubic Bézier segments after a start point, as a polyline.
std::vector<POINT> FlattenBeziers(POINT start, std::span<const POINT> controls)
{
    // Works on points already in target coordinates; an affine map of the control points maps the
    // curve the same way, so nothing is lost by flattening after the mapping.
    std::vector<POINT> line{start};
    // Takes three control points per segment and ignores an incomplete group at the end. Each
    // segment starts where the last one ended.
    for (std::size_t i = 0; i + 2 < controls.size(); i += 3) {
        const POINT p0 = line.back();
        const POINT p1 = controls[i], p2 = controls[i + 1], p3 = controls[i + 2];
        for (int step = 1; step <= kBezierSteps; ++step) {
            const double t = static_cast<double>(step) / kBezierSteps;
            const double u = 1 - t;
            // The Bernstein weights, which add up to 1. At the last step t is exactly 1, so d = 1
            // and the others are 0, and the piece ends precisely on p3 without a gap to the next
            // segment.
            const double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
            line.push_back({RoundCoordinate(a * p0.x + b * p1.x + c * p2.x + d * p3.x),
                            RoundCoordinate(a * p0.y + b * p1.y + c * p2.y + d * p3.y)});
        }
    }
    return line;
}

void CEmfPlayer::PlayPoly(const CEmfRecord& record, bool small)
{
    const auto r = record.bytes;
    // Bytes 8 to 23 hold the record's bounds, which are not needed for drawing. Count and points
    // lie at the same offsets in the 16-bit and 32-bit forms.
    const DWORD count = ReadDword(r, 24);
    std::vector<POINT> points = ReadPoints(r, 28, count, small);
    if (points.size() != count || points.empty())
        return;
    const int n = static_cast<int>(points.size());
    switch (record.type) {
    case EMR_POLYGON:
    case EMR_POLYGON16: m_DC.Polygon(points.data(), n); break;
    case EMR_POLYLINE:
    case EMR_POLYLINE16: m_DC.Polyline(points.data(), n); break;
    case EMR_POLYLINETO:
    case EMR_POLYLINETO16:
        // Drawn with LineTo rather than Polyline, because these records start at the current
        // position and must leave it at their last point.
        for (const POINT& point : points)
            m_DC.LineTo(point);
        break;
    case EMR_POLYBEZIER:
    case EMR_POLYBEZIER16: {
        const std::vector<POINT> line =
            FlattenBeziers(points.front(), std::span(points).subspan(1));
        m_DC.Polyline(line.data(), static_cast<int>(line.size()));
        break;
    }
    case EMR_POLYBEZIERTO:
    case EMR_POLYBEZIERTO16: {
        const std::vector<POINT> line = FlattenBeziers(m_DC.GetCurrentPosition(), points);
        // Index 0 is the current position itself, so drawing begins with the first computed point.
        for (std::size_t i = 1; i < line.size(); ++i)
            m_DC.LineTo(line[i]);
        break;
    }
    default: break;
    }
}

void CEmfPlayer::PlayPolyPoly(const CEmfRecord& record, bool small)
{
    const auto r = record.bytes;
    const DWORD groups = ReadDword(r, 24);
    const DWORD total = ReadDword(r, 28);
    // The counts start at byte 32, and a record shorter than that counts as having no room for
    // them. The division keeps a huge group count from overflowing or filling memory.
    if (groups == 0 || groups > (r.size() - std::min<std::size_t>(r.size(), 32)) / 4)
        return;
    std::vector<int> counts;
    std::uint64_t sum = 0;
    for (DWORD i = 0; i < groups; ++i) {
        const DWORD count = ReadDword(r, 32 + std::size_t{i} * 4);
        sum += count;
        // Summed in 64 bits and checked at each step, so the groups can never claim more points
        // than the array read below holds.
        if (sum > total)
            return;
        counts.push_back(static_cast<int>(count));
    }
    const std::vector<POINT> points = ReadPoints(r, 32 + std::size_t{groups} * 4, total, small);
    if (points.size() != total)
        return;
    if (record.type == EMR_POLYPOLYGON || record.type == EMR_POLYPOLYGON16) {
        m_DC.PolyPolygon(points.data(), counts.data(), static_cast<int>(counts.size()));
        return;
    }
    std::size_t next = 0;
    for (const int count : counts) {
        // Each group is its own open line; next steps to where the following group's points begin.
        m_DC.Polyline(points.data() + next, count);
        next += static_cast<std::size_t>(count);
    }
}

// Points of the ellipse in `box` from the angle of `start` to that of `end`, counter-clockwise,
// in the metafile's logical coordinates.
std::vector<std::pair<double, double>> ArcPoints(const RECT& box, POINT start, POINT end)
{
    // In doubles: the stored coordinates may be anywhere in the int range.
    const double left = box.left, top = box.top, right = box.right, bottom = box.bottom;
    const double cx = (left + right) / 2.0, cy = (top + bottom) / 2.0;
    const double rx = std::abs(right - left) / 2.0, ry = std::abs(bottom - top) / 2.0;
    // y is negated because it grows downwards in the box while angles grow counter-clockwise. In a
    // box from 0 to 100, start (100, 50) gives 0 and end (50, 0) gives pi / 2: the upper right
    // quarter.
    const double a0 = std::atan2(-(start.y - cy), start.x - cx);
    double a1 = std::atan2(-(end.y - cy), end.x - cx);
    // The end has to come after the start. Equal angles therefore give a full turn rather than an
    // empty arc.
    if (a1 <= a0)
        a1 += 2 * std::numbers::pi;
    std::vector<std::pair<double, double>> points;
    // Both ends are included, which makes kArcSteps + 1 points.
    for (int i = 0; i <= kArcSteps; ++i) {
        const double a = a0 + (a1 - a0) * i / kArcSteps;
        points.emplace_back(cx + rx * std::cos(a), cy - ry * std::sin(a));
    }
    return points;
}

void CEmfPlayer::PlayArcShape(const CEmfRecord& record)
{
    const auto r = record.bytes;
    if (r.size() < 40)
        return;
    const RECT box = ReadRectl(r, 8);
    const POINT start = ReadPointl(r, 24);
    const POINT end = ReadPointl(r, 32);
    // Open arcs go to the device context, which strokes them with its pen; ArcTo also joins them
    // to the current position and moves it.
    if (record.type == EMR_ARC || record.type == EMR_ARCTO) {
        const RECT t = ToTargetRect(box);
        const POINT s = ToTarget(start.x, start.y), e = ToTarget(end.x, end.y);
        if (record.type == EMR_ARC)
            m_DC.Arc(t.left, t.top, t.right, t.bottom, s.x, s.y, e.x, e.y);
        else
            m_DC.ArcTo(t.left, t.top, t.right, t.bottom, s.x, s.y, e.x, e.y);
        return;
    }
    std::vector<POINT> points;
    // The outline is computed in the metafile's coordinates and mapped point by point, so it
    // follows rotation and shear, which a bounding rectangle could not express.
    for (const auto& [x, y] : ArcPoints(box, start, end))
        points.push_back(ToTarget(x, y));
    // The centre as last vertex closes a pie along its two radii. Without it Polygon joins the
    // ends of the arc directly, which is the chord.
    if (record.type == EMR_PIE)
        points.push_back(ToTarget((static_cast<double>(box.left) + box.right) / 2.0,
                                  (static_cast<double>(box.top) + box.bottom) / 2.0));
    m_DC.Polygon(points.data(), static_cast<int>(points.size()));
}

void CEmfPlayer::PlayRoundRect(const CEmfRecord& record)
{
    const auto r = record.bytes;
    if (r.size() < 32)
        return;
    RECT box = ReadRectl(r, 8);
    // Sorted first, so that the sides below are not negative and the corners lie inside the box.
    if (box.right < box.left)
        std::swap(box.left, box.right);
    if (box.bottom < box.top)
        std::swap(box.top, box.bottom);
    // In doubles: the box may span the whole int range, and a corner size may be INT_MIN.
    const double w = std::min(std::fabs(static_cast<double>(ReadLong(r, 24))),
                              static_cast<double>(box.right) - box.left);
    const double h = std::min(std::fabs(static_cast<double>(ReadLong(r, 28))),
                              static_cast<double>(box.bottom) - box.top);
    std::vector<POINT> points;
    // The centres of the corner ellipses, counter-clockwise from the upper right, so that corner c
    // covers the quarter turn starting at c * 90 degrees.
    const double corners[4][2] = {{box.right - w / 2, box.top + h / 2},
                                  {box.left + w / 2, box.top + h / 2},
                                  {box.left + w / 2, box.bottom - h / 2},
                                  {box.right - w / 2, box.bottom - h / 2}};
    for (int c = 0; c < 4; ++c) {
        // Each quarter includes both of its ends. The straight sides need no points of their own,
        // as the polygon joins one corner's end to the next one's start.
        for (int i = 0; i <= kArcSteps / 4; ++i) {
            const double a = (c + static_cast<double>(i) / (kArcSteps / 4)) * std::numbers::pi / 2;
            points.push_back(
                ToTarget(corners[c][0] + w / 2 * std::cos(a), corners[c][1] - h / 2 * std::sin(a)));
        }
    }
    m_DC.Polygon(points.data(), static_cast<int>(points.size()));
}

// ---- Regions and clipping ---------------------------------------------------------------

std::unique_ptr<CRgn> CEmfPlayer::ReadRegion(std::span<const BYTE> r, std::size_t offset,
                                             DWORD size, bool logical)
{
    // Turns stored region data into a region in device pixels. With `logical` the rectangles go
    // through the whole mapping, as for painted regions; otherwise they are the metafile's device
    // units, as for clipping. The result is null when the data do not fit the record.
    if (size < 32 || offset > r.size() || size > r.size() - offset)
        return nullptr;
    const auto data = r.subspan(offset, size);
    const DWORD headerSize = ReadDword(data, 0);
    const DWORD count = ReadDword(data, 8);
    // Each rectangle takes 16 bytes after the header, so the count is held against the space that
    // is really there.
    if (headerSize < 32 || headerSize > size || count > (size - headerSize) / 16)
        return nullptr;
    // Each rectangle becomes a four-point polygon in the target's device pixels.
    std::vector<POINT> points;
    std::vector<int> counts;
    points.reserve(std::size_t{count} * 4);
    for (DWORD i = 0; i < count; ++i) {
        const RECT rect = ReadRectl(data, headerSize + std::size_t{i} * 16);
        POINT corners[2];
        if (logical) {
            corners[0] = ToTarget(rect.left, rect.top);
            corners[1] = ToTarget(rect.right, rect.bottom);
        } else {
            const CTransform& t = m_DeviceToTarget;
            corners[0] = {RoundCoordinate(rect.left * t.m11 + t.dx),
                          RoundCoordinate(rect.top * t.m22 + t.dy)};
            corners[1] = {RoundCoordinate(rect.right * t.m11 + t.dx),
                          RoundCoordinate(rect.bottom * t.m22 + t.dy)};
        }
        m_DC.LPtoDP(corners, 2);
        // A mirroring map swaps the corners, so the edges are sorted again.
        const LONG left = std::min(corners[0].x, corners[1].x),
                   right = std::max(corners[0].x, corners[1].x);
        const LONG top = std::min(corners[0].y, corners[1].y),
                   bottom = std::max(corners[0].y, corners[1].y);
        // Rectangles that round to nothing are left out.
        if (left == right || top == bottom)
            continue;
        points.insert(points.end(), {{left, top}, {right, top}, {right, bottom}, {left, bottom}});
        counts.push_back(4);
    }
    auto region = std::make_unique<CRgn>();
    // An empty region is still a region: clipping to it hides everything, whereas null would mean
    // that the record is ignored.
    if (counts.empty()) {
        if (!region->CreateRectRgn(0, 0, 0, 0))
            return nullptr;
    } else if (!region->CreatePolyPolygonRgn(points.data(), counts.data(),
                                             static_cast<int>(counts.size()), WINDING)) {
        return nullptr;
    }
    return region;
}

void CEmfPlayer::PlayClipRegion(const CEmfRecord& record)
{
    const auto r = record.bytes;
    const DWORD size = ReadDword(r, 8);
    const int mode = static_cast<int>(ReadDword(r, 12));
    CRgn original;
    original.CreateRectRgn(m_OriginalClip.left, m_OriginalClip.top, m_OriginalClip.right,
                           m_OriginalClip.bottom);
    // No region data together with RGN_COPY means that the clipping is removed. That returns to
    // the clip found before playing, not to the whole device.
    if (size == 0 || r.size() < 16 + 32) {
        if (mode == RGN_COPY)
            m_DC.SelectClipRgn(&original);
        return;
    }
    std::unique_ptr<CRgn> region = ReadRegion(r, 16, size, false);
    if (!region)
        return;
    if (mode == RGN_COPY) {
        // The metafile's clip stays within the clip the picture was played into.
        region->CombineRgn(region.get(), &original, RGN_AND);
        m_DC.SelectClipRgn(region.get());
        return;
    }
    m_DC.SelectClipRgn(region.get(), mode);
}

// ---- Text -------------------------------------------------------------------------------

void CEmfPlayer::PlayText(const CEmfRecord& record, bool wide)
{
    const auto r = record.bytes;
    if (r.size() < 76)
        return;
    const POINT reference = ReadPointl(r, 36);
    const DWORD count = ReadDword(r, 44);
    const DWORD offset = ReadDword(r, 48);
    const DWORD options = ReadDword(r, 52);
    const RECT box = ReadRectl(r, 56);
    const std::size_t each = wide ? 2 : 1;
    // Keeps the string within the record, in units of one or two bytes.
    if (offset > r.size() || count > (r.size() - offset) / each)
        return;
    std::string text;
    if (wide) {
        std::u16string units;
        units.reserve(count);
        for (DWORD i = 0; i < count; ++i)
            units.push_back(ReadWord(r, offset + std::size_t{i} * 2));
        // Drawing takes bytes in the font's character set, so UTF-16 is converted to it. Symbol
        // fonts of the metafile have a conversion of their own.
        text = m_Map.ownFont && IsSymbolFace(m_Map.logFont)
                   ? SymbolBytes(units, m_Map.logFont.lfCharSet)
                   : Utf16ToCharset(units, m_Map.logFont.lfCharSet);
    } else {
        text.assign(reinterpret_cast<const char*>(r.data() + offset), count);
    }
    constexpr DWORD kOpaque = 0x2, kClipped = 0x4;
    const RECT target = ToTargetRect(box);
    // The box is filled before the text and outside the clip set below, with the background colour
    // in force at this record.
    if (options & kOpaque) {
        const RECT area{std::min(target.left, target.right), std::min(target.top, target.bottom),
                        std::max(target.left, target.right), std::max(target.top, target.bottom)};
        const COLORREF background = m_DC.GetBkColor();
        m_DC.FillSolidRect(&area, background);
    }
    const bool clipped = (options & kClipped) != 0;
    if (clipped) {
        // Saved and restored within this one record, so the device context's depth again matches
        // m_Saved afterwards.
        m_DC.SaveDC();
        m_DC.IntersectClipRect(
            std::min(target.left, target.right), std::min(target.top, target.bottom),
            std::max(target.left, target.right), std::max(target.top, target.bottom));
    }
    DrawText(ToTarget(reference.x, reference.y), text);
    if (clipped)
        m_DC.RestoreDC(-1);
}

// The font as the target draws it under the mapping in force: its height scaled with the
// picture's y axis; its width with the x axis, so that a picture stretched unevenly stretches
// its text; its escapement mirrored when the mapping mirrors the picture, since the turn goes
// with the picture's axes.
LOGFONT CEmfPlayer::RealizeFont(const LOGFONT& font) const
{
    const CTransform t = LogicalToTarget();
    LOGFONT realized = font;
    // A height of -12 under a vertical scale of 2 becomes -24.
    realized.lfHeight = ScaleHeight(font.lfHeight);
    if (realized.lfHeight == 0 && font.lfHeight != 0)
        realized.lfHeight = font.lfHeight < 0 ? -1 : 1; // 0 would ask for the default size
    realized.lfWidth = 0;
    LOGFONT measured = realized;
    measured.lfWidth = font.lfWidth;
    // Measured with the height already scaled but the recorded width, so the horizontal and
    // vertical scales are both passed along.
    realized.lfWidth =
        StretchedFontWidth(measured, std::hypot(t.m11, t.m12), std::hypot(t.m21, t.m22));
    // A negative determinant means that the picture is mirrored. The remainder by 3600, a full
    // turn in tenths of a degree, also keeps the negation from overflowing on the smallest LONG.
    if (t.m11 * t.m22 - t.m12 * t.m21 < 0) {
        realized.lfEscapement = -(font.lfEscapement % 3600);
        realized.lfOrientation = -(font.lfOrientation % 3600);
    }
    return realized;
}

void CEmfPlayer::DrawText(POINT at, std::string_view text)
{
    if (!m_Map.ownFont) {
        DrawMetafileText(m_DC, at.x, at.y, text);
        return;
    }
    const LOGFONT font = RealizeFont(m_Map.logFont);
    // The realised font is kept between records and made again only when the recorded font or the
    // mapping changes its LOGFONT, as runs of text mostly share one.
    if (!m_TextFont || std::memcmp(&font, &m_TextLogFont, sizeof font) != 0) {
        auto created = std::make_unique<CFont>();
        if (!created->CreateFontIndirect(&font))
            return;
        m_TextFont = std::move(created);
        m_TextLogFont = font;
    }
    CFont* previous = m_DC.SelectObject(m_TextFont.get());
    DrawMetafileText(m_DC, at.x, at.y, text);
    // Puts the metafile's own font object back: DeleteObjectAt compares the selection with it, and
    // m_TextFont must not be selected when a later text replaces it.
    if (previous)
        m_DC.SelectObject(previous);
}

// ---- Bitmaps ----------------------------------------------------------------------------

void CEmfPlayer::DrawDib(const CMetaDib& dib, double x, double y, double cx, double cy, int sx,
                         int sy, int scx, int scy, UINT usage, DWORD rop)
{
    // Both corners are mapped and the size taken from their difference, so pictures that touch in
    // the metafile share the same rounded edge. A negative size mirrors the picture.
    const POINT a = ToTarget(x, y);
    const POINT b = ToTarget(x + cx, y + cy);
    if (a.x == b.x || a.y == b.y)
        return;
    m_DC.StretchDIBits(a.x, a.y, b.x - a.x, b.y - a.y, sx, sy, scx, scy, dib.bits.data(),
                       dib.GetInfo(), usage, rop);
}

void CEmfPlayer::PlayBlit(const CEmfRecord& record)
{
    const auto r = record.bytes;
    if (r.size() < 100)
        return;
    const LONG x = ReadLong(r, 24), y = ReadLong(r, 28), cx = ReadLong(r, 32), cy = ReadLong(r, 36);
    const DWORD rop = ReadDword(r, 40);
    const UINT usage = ReadDword(r, 80);
    const DWORD infoOffset = ReadDword(r, 84), infoSize = ReadDword(r, 88);
    const DWORD bitsOffset = ReadDword(r, 92), bitsSize = ReadDword(r, 96);
    // Raster operations without a source, such as PATCOPY, are stored with an empty bitmap header.
    if (infoSize == 0) {
        // No source: the brush alone.
        const POINT a = ToTarget(x, y);
        // Added as doubles, since position plus size may exceed the LONG range.
        const POINT b = ToTarget(static_cast<double>(x) + cx, static_cast<double>(y) + cy);
        m_DC.PatBlt(a.x, a.y, b.x - a.x, b.y - a.y, rop);
        return;
    }
    const std::optional<CMetaDib> dib = ReadMetaDib(r, infoOffset, infoSize, bitsOffset, bitsSize);
    if (!dib)
        return;
    const LONG sx = ReadLong(r, 44), sy = ReadLong(r, 48);
    // A plain blit copies at its own size; only the stretching record stores a separate source
    // size, in 8 further bytes.
    LONG scx = cx, scy = cy;
    if (record.type == EMR_STRETCHBLT && r.size() >= 108) {
        scx = ReadLong(r, 100);
        scy = ReadLong(r, 104);
    }
    // The source rectangle counts from the top of the bitmap; bottom-up DIBs count from below.
    const LONG height = dib->GetHeight();
    const bool topDown = dib->GetHeader().biHeight < 0;
    // In a bottom-up bitmap 100 rows high, a source of 20 rows starting at 10 from the top starts
    // at 100 - 10 - 20 = 70 from below.
    const LONG fromBelow = topDown ? sy : height - sy - scy;
    DrawDib(*dib, x, y, cx, cy, sx, fromBelow, scx, scy, usage, rop);
}

void CEmfPlayer::PlayStretchDib(const CEmfRecord& record)
{
    const auto r = record.bytes;
    if (r.size() < 80)
        return;
    const std::optional<CMetaDib> dib =
        ReadMetaDib(r, ReadDword(r, 48), ReadDword(r, 52), ReadDword(r, 56), ReadDword(r, 60));
    if (!dib)
        return;
    // This record's source rectangle already counts the way StretchDIBits does, so unlike in
    // PlayBlit it is passed on unturned.
    DrawDib(*dib, ReadLong(r, 24), ReadLong(r, 28), ReadLong(r, 72), ReadLong(r, 76),
            ReadLong(r, 32), ReadLong(r, 36), ReadLong(r, 40), ReadLong(r, 44), ReadDword(r, 64),
            ReadDword(r, 68));
}

void CEmfPlayer::PlayDibToDevice(const CEmfRecord& record)
{
    const auto r = record.bytes;
    if (r.size() < 76)
        return;
    const DWORD startScan = ReadDword(r, 68);
    const DWORD scans = ReadDword(r, 72);
    // The record may carry just a band of the bitmap, so the number of scans is passed as the rows
    // held, and the header's height is adjusted to it.
    const std::optional<CMetaDib> dib = ReadMetaDib(r, ReadDword(r, 48), ReadDword(r, 52),
                                                    ReadDword(r, 56), ReadDword(r, 60), scans);
    if (!dib)
        return;
    const LONG cx = ReadLong(r, 40), cy = ReadLong(r, 44);
    const bool topDown = dib->GetHeader().biHeight < 0;
    const LONG sy = ReadLong(r, 36);
    // For a bottom-up band the source row is made relative to the first scan held: row 40 with a
    // band from scan 32 is row 8 of the bits.
    DrawDib(*dib, ReadLong(r, 24), ReadLong(r, 28), cx, cy, ReadLong(r, 32),
            topDown ? sy : static_cast<LONG>(sy - static_cast<LONG>(startScan)), cx, cy,
            ReadDword(r, 64), SRCCOPY);
}

// ---- Records ----------------------------------------------------------------------------

void CEmfPlayer::Play()
{
    // Taken before anything is drawn and converted to device pixels, because regions for clipping
    // are given in those.
    m_DC.GetClipBox(&m_OriginalClip);
    m_DC.LPtoDP(&m_OriginalClip);
    const int saved = m_DC.SaveDC();
    // A metafile's current position starts at its logical origin, which the target's own position
    // need not match.
    m_DC.MoveTo(ToTarget(0, 0));
    CEmfRecordReader reader(m_Bytes);
    CEmfRecord record;
    while (reader.Next(record))
        PlayRecord(record);
    // A path that the metafile opened but never used must not remain in the caller's device
    // context.
    if (m_InPath)
        m_DC.AbortPath();
    // Going back to this level also undoes saves the metafile left open, and brings back the
    // caller's objects.
    if (saved > 0)
        m_DC.RestoreDC(saved);
    // Must come after the restore: until then the device context may still have these objects
    // selected, and a selected object cannot be deleted.
    for (auto& object : m_Objects) {
        if (object)
            object->DeleteObject();
    }
}

void CEmfPlayer::PlayRecord(const CEmfRecord& record)
{
    const auto r = record.bytes;
    // Fields start at byte 8, after type and size. Reads past the end of the record give 0, so
    // short records need an explicit check only where zeros would do harm.
    const auto arg = [&](std::size_t at) { return ReadDword(r, at); };
    const auto larg = [&](std::size_t at) { return ReadLong(r, at); };
    switch (record.type) {
    case EMR_POLYGON:
    case EMR_POLYLINE:
    case EMR_POLYLINETO:
    case EMR_POLYBEZIER:
    case EMR_POLYBEZIERTO: PlayPoly(record, false); break;
    case EMR_POLYGON16:
    case EMR_POLYLINE16:
    case EMR_POLYLINETO16:
    case EMR_POLYBEZIER16:
    case EMR_POLYBEZIERTO16: PlayPoly(record, true); break;
    case EMR_POLYPOLYGON:
    case EMR_POLYPOLYLINE: PlayPolyPoly(record, false); break;
    case EMR_POLYPOLYGON16:
    case EMR_POLYPOLYLINE16: PlayPolyPoly(record, true); break;
    case EMR_SETWINDOWEXTEX:
        // The fixed modes ignore extent records, as in GDI. Zero is refused because
        // LogicalToTarget divides by the window extents.
        if (larg(8) != 0 && larg(12) != 0 &&
            (m_Map.mapMode == MM_ISOTROPIC || m_Map.mapMode == MM_ANISOTROPIC)) {
            m_Map.windowExtX = larg(8);
            m_Map.windowExtY = larg(12);
            if (m_Map.mapMode == MM_ISOTROPIC)
                EvenIsotropic();
        }
        break;
    case EMR_SETVIEWPORTEXTEX:
        if (larg(8) != 0 && larg(12) != 0 &&
            (m_Map.mapMode == MM_ISOTROPIC || m_Map.mapMode == MM_ANISOTROPIC)) {
            m_Map.viewportExtX = larg(8);
            m_Map.viewportExtY = larg(12);
            if (m_Map.mapMode == MM_ISOTROPIC)
                EvenIsotropic();
        }
        break;
    case EMR_SCALEWINDOWEXTEX:
    case EMR_SCALEVIEWPORTEXTEX:
        if (larg(12) != 0 && larg(20) != 0 && larg(8) != 0 && larg(16) != 0 &&
            (m_Map.mapMode == MM_ISOTROPIC || m_Map.mapMode == MM_ANISOTROPIC)) {
            double& ex =
                record.type == EMR_SCALEWINDOWEXTEX ? m_Map.windowExtX : m_Map.viewportExtX;
            double& ey =
                record.type == EMR_SCALEWINDOWEXTEX ? m_Map.windowExtY : m_Map.viewportExtY;
            // The record holds a multiplier and a divisor for each axis: an extent of 300 with 2
            // and 3 becomes 200.
            ex = ex * larg(8) / larg(12);
            ey = ey * larg(16) / larg(20);
        }
        break;
    case EMR_SETWINDOWORGEX:
        m_Map.windowOrgX = larg(8);
        m_Map.windowOrgY = larg(12);
        break;
    case EMR_SETVIEWPORTORGEX:
        m_Map.viewportOrgX = larg(8);
        m_Map.viewportOrgY = larg(12);
        break;
    case EMR_SETMAPMODE:
        if (larg(8) >= MM_TEXT && larg(8) <= MM_ANISOTROPIC)
            SetFixedMapMode(larg(8));
        break;
    case EMR_SETWORLDTRANSFORM:
    case EMR_MODIFYWORLDTRANSFORM: {
        // A short record would read as zeros and collapse the whole picture onto one point.
        if (r.size() < 32)
            break;
        const CTransform given{ReadFloat(r, 8),  ReadFloat(r, 12), ReadFloat(r, 16),
                               ReadFloat(r, 20), ReadFloat(r, 24), ReadFloat(r, 28)};
        if (!IsFinite(given))
            break;
        // Setting is treated as mode 4 of the modify record. A modify record with another number,
        // or without one, leaves the transform alone.
        const DWORD mode = record.type == EMR_SETWORLDTRANSFORM ? 4 : arg(32);
        CTransform next = m_Map.world;
        // The modes are identity, multiply from the left, multiply from the right and set. From
        // the left the given transform is applied to points before the present one, from the right
        // after it.
        if (mode == 1)
            next = CTransform{};
        else if (mode == 2)
            next = given.Then(m_Map.world);
        else if (mode == 3)
            next = m_Map.world.Then(given);
        else if (mode == 4)
            next = given;
        // Products of finite transforms can still overflow; such a result is dropped, so the world
        // transform remains finite.
        if (IsFinite(next))
            m_Map.world = next;
        break;
    }
    case EMR_SETBRUSHORGEX: {
        POINT origin = ToTarget(larg(8), larg(12));
        // The brush origin is counted in device pixels, hence the second conversion.
        m_DC.LPtoDP(&origin);
        m_DC.SetBrushOrg(origin);
        break;
    }
    case EMR_SETPIXELV: {
        const POINT at = ToTarget(larg(8), larg(12));
        m_DC.SetPixel(at, arg(16) & 0x00FFFFFF);
        break;
    }
    case EMR_SETBKMODE: m_DC.SetBkMode(larg(8)); break;
    case EMR_SETPOLYFILLMODE: m_DC.SetPolyFillMode(larg(8)); break;
    case EMR_SETROP2: m_DC.SetROP2(larg(8)); break;
    case EMR_SETSTRETCHBLTMODE: m_DC.SetStretchBltMode(larg(8)); break;
    case EMR_SETTEXTALIGN: m_DC.SetTextAlign(arg(8)); break;
    case EMR_SETTEXTCOLOR: m_DC.SetTextColor(arg(8) & 0x00FFFFFF); break;
    case EMR_SETBKCOLOR: m_DC.SetBkColor(arg(8) & 0x00FFFFFF); break;
    case EMR_MOVETOEX: m_DC.MoveTo(ToTarget(larg(8), larg(12))); break;
    case EMR_LINETO: m_DC.LineTo(ToTarget(larg(8), larg(12))); break;
    case EMR_EXCLUDECLIPRECT:
    case EMR_INTERSECTCLIPRECT: {
        const RECT t = ToTargetRect(ReadRectl(r, 8));
        // Sorted, because a mapping that mirrors the picture swaps the edges.
        const RECT n{std::min(t.left, t.right), std::min(t.top, t.bottom),
                     std::max(t.left, t.right), std::max(t.top, t.bottom)};
        if (record.type == EMR_EXCLUDECLIPRECT)
            m_DC.ExcludeClipRect(&n);
        else
            m_DC.IntersectClipRect(&n);
        break;
    }
    case EMR_SAVEDC:
        // Both saves happen or neither does: the mapping is pushed only when the device context
        // saved its own state.
        if (static_cast<int>(m_Saved.size()) < kMaxSavedStates && m_DC.SaveDC() > 0)
            m_Saved.push_back(m_Map);
        break;
    case EMR_RESTOREDC: {
        const LONG level = larg(8);
        // Only relative levels within the metafile's own saves are accepted, so a record cannot
        // restore the state Play saved or the caller's. Widening before the negation covers the
        // smallest LONG.
        if (level >= 0 || -std::int64_t{level} > static_cast<std::int64_t>(m_Saved.size()))
            break;
        m_DC.RestoreDC(level);
        // The negative level counts from the end: with 3 saved states, -2 takes index 1 and leaves
        // 1 state. The entry is copied before the resize destroys it.
        m_Map = m_Saved[m_Saved.size() + static_cast<std::size_t>(level)];
        m_Saved.resize(m_Saved.size() + static_cast<std::size_t>(level));
        break;
    }
    case EMR_SELECTOBJECT: SelectObjectAt(arg(8)); break;
    case EMR_DELETEOBJECT: DeleteObjectAt(arg(8)); break;
    case EMR_CREATEPEN: CreatePenRecord(record, false); break;
    case EMR_EXTCREATEPEN: CreatePenRecord(record, true); break;
    case EMR_CREATEBRUSHINDIRECT: CreateBrushRecord(record); break;
    case EMR_CREATEDIBPATTERNBRUSHPT: CreateDibBrushRecord(record, false); break;
    case EMR_CREATEMONOBRUSH: CreateDibBrushRecord(record, true); break;
    case EMR_EXTCREATEFONTINDIRECTW: CreateFontRecord(record); break;
    case EMR_RECTANGLE:
    case EMR_ELLIPSE: {
        // Without the check a truncated record would draw a shape at the origin.
        if (r.size() < 24)
            break;
        const RECT t = ToTargetRect(ReadRectl(r, 8));
        if (record.type == EMR_RECTANGLE)
            m_DC.Rectangle(&t);
        else
            m_DC.Ellipse(&t);
        break;
    }
    case EMR_ROUNDRECT: PlayRoundRect(record); break;
    case EMR_ARC:
    case EMR_ARCTO:
    case EMR_CHORD:
    case EMR_PIE: PlayArcShape(record); break;
    // A path that failed to begin leaves the flag clear, so Play has nothing to abort.
    case EMR_BEGINPATH: m_InPath = m_DC.BeginPath() != FALSE; break;
    case EMR_ENDPATH: m_DC.EndPath(); break;
    case EMR_CLOSEFIGURE: m_DC.CloseFigure(); break;
    case EMR_ABORTPATH:
        m_DC.AbortPath();
        m_InPath = false;
        break;
    case EMR_FILLPATH:
        m_DC.FillPath();
        m_InPath = false;
        break;
    case EMR_STROKEPATH:
        m_DC.StrokePath();
        m_InPath = false;
        break;
    case EMR_STROKEANDFILLPATH:
        m_DC.StrokeAndFillPath();
        m_InPath = false;
        break;
    case EMR_SELECTCLIPPATH:
        m_DC.SelectClipPath(larg(8));
        m_InPath = false;
        break;
    case EMR_FILLRGN:
    case EMR_PAINTRGN:
    case EMR_INVERTRGN: {
        const bool fill = record.type == EMR_FILLRGN;
        // The fill record carries a brush index at byte 28, which moves its region data 4 bytes
        // further back.
        const std::size_t at = fill ? 32 : 28;
        std::unique_ptr<CRgn> region = ReadRegion(r, at, arg(24), true);
        if (!region)
            break;
        // The device context moves regions by its origin; the region is in device pixels already.
        const POINT origin = [&] {
            POINT p{0, 0};
            m_DC.LPtoDP(&p);
            return p;
        }();
        // If the logical origin lies at pixel (100, 50), the region is moved by (-100, -50) and
        // the device context's own shift brings it back to its place.
        region->OffsetRgn(-origin.x, -origin.y);
        if (record.type == EMR_INVERTRGN) {
            m_DC.InvertRgn(region.get());
        } else if (record.type == EMR_PAINTRGN) {
            m_DC.PaintRgn(region.get());
        } else if (CBrush* brush = BrushAt(arg(28))) {
            m_DC.FillRgn(region.get(), brush);
        }
        break;
    }
    case EMR_EXTSELECTCLIPRGN: PlayClipRegion(record); break;
    case EMR_OFFSETCLIPRGN: break;
    case EMR_BITBLT:
    case EMR_STRETCHBLT: PlayBlit(record); break;
    case EMR_STRETCHDIBITS: PlayStretchDib(record); break;
    case EMR_SETDIBITSTODEVICE: PlayDibToDevice(record); break;
    case EMR_EXTTEXTOUTA: PlayText(record, false); break;
    case EMR_EXTTEXTOUTW: PlayText(record, true); break;
    default: break; // comments (EMF+ included), palettes and unknown records
    }
}

// The transform from the metafile's device units to the target's logical coordinates that puts
// the frame onto the rectangle.
std::optional<CTransform> FrameToRect(const ENHMETAHEADER& header, double left, double top,
                                      double width, double height, bool naturalSize)
{
    // Device pixels per 0.01 mm of the reference device.
    double perX = 0, perY = 0;
    // Micrometres are preferred as the finer measure. Dividing by 10 gives units of 0.01 mm, the
    // unit of the frame; whole millimetres are multiplied by 100 for the same reason.
    if (header.szlMicrometers.cx > 0 && header.szlMicrometers.cy > 0) {
        perX = header.szlDevice.cx / (header.szlMicrometers.cx / 10.0);
        perY = header.szlDevice.cy / (header.szlMicrometers.cy / 10.0);
    } else if (header.szlMillimeters.cx > 0 && header.szlMillimeters.cy > 0) {
        perX = header.szlDevice.cx / (header.szlMillimeters.cx * 100.0);
        perY = header.szlDevice.cy / (header.szlMillimeters.cy * 100.0);
    }
    double frameLeft = 0, frameTop = 0, frameWidth = 0, frameHeight = 0;
    const RECT& f = header.rclFrame;
    // The frame counts only when it has an area and the device's resolution is known.
    if (perX > 0 && perY > 0 && f.right > f.left && f.bottom > f.top) {
        frameLeft = f.left * perX;
        frameTop = f.top * perY;
        frameWidth = (static_cast<double>(f.right) - f.left) * perX;
        frameHeight = (static_cast<double>(f.bottom) - f.top) * perY;
    } else {
        const RECT& b = header.rclBounds;
        frameLeft = b.left;
        frameTop = b.top;
        // The bounds already are in device units and include their last pixel, hence the 1 added:
        // 0 to 99 is 100 pixels.
        frameWidth = static_cast<double>(b.right) - b.left + 1;
        frameHeight = static_cast<double>(b.bottom) - b.top + 1;
    }
    // Written as a negated comparison so that NaN is refused too.
    if (!(frameWidth > 0) || !(frameHeight > 0) || !std::isfinite(frameWidth) ||
        !std::isfinite(frameHeight))
        return std::nullopt;
    // For the natural size the caller passes scale factors in place of a width and height.
    const double sx = naturalSize ? width : width / frameWidth;
    const double sy = naturalSize ? height : height / frameHeight;
    // The offsets put the frame's corner on the target's. A frame from 100 to 300 on a rectangle
    // from 10 to 110 has scale 0.5 and offset 10 - 50 = -40, so 100 becomes 10 and 300 becomes
    // 110.
    CTransform t{sx, 0, 0, sy, left - frameLeft * sx, top - frameTop * sy};
    if (!IsFinite(t))
        return std::nullopt;
    return t;
}

// Needs a device context that the caller has checked for null. The result tells whether the header
// could be read, not whether every record could be drawn.
BOOL Play(CDC* dc, HENHMETAFILE metafile, const CTransform& transform)
{
    const std::span<const BYTE> bytes = GetEnhMetaFileBytes(metafile);
    const std::optional<ENHMETAHEADER> header = ParseEnhMetaHeader(bytes);
    if (!header)
        return FALSE;
    CEmfPlayer player(*dc, bytes, *header, transform);
    player.Play();
    return TRUE;
}

} // namespace

BOOL PlayEnhMetaFile(CDC* dc, HENHMETAFILE metafile, const RECT* rect)
{
    if (!dc || !dc->HasDevice() || !rect)
        return FALSE;
    const std::optional<ENHMETAHEADER> header = ParseEnhMetaHeader(GetEnhMetaFileBytes(metafile));
    if (!header)
        return FALSE;
    // The differences are made in doubles, as the edges may span the whole LONG range. A rectangle
    // with swapped edges gives a negative scale and a mirrored picture.
    const std::optional<CTransform> transform =
        FrameToRect(*header, rect->left, rect->top, static_cast<double>(rect->right) - rect->left,
                    static_cast<double>(rect->bottom) - rect->top, false);
    // A picture without an area has nothing to draw, which counts as success.
    return transform ? Play(dc, metafile, *transform) : TRUE;
}

BOOL PlayEnhMetaFileAt(CDC* dc, HENHMETAFILE metafile, POINT topLeft)
{
    if (!dc || !dc->HasDevice())
        return FALSE;
    const std::optional<ENHMETAHEADER> header = ParseEnhMetaHeader(GetEnhMetaFileBytes(metafile));
    if (!header)
        return FALSE;
    // One reference pixel is as long as one pixel of the target at the reference's resolution.
    const double perMm = header->szlMillimeters.cx > 0
                             ? static_cast<double>(header->szlDevice.cx) / header->szlMillimeters.cx
                             : 96 / 25.4;
    const double perMmY =
        header->szlMillimeters.cy > 0
            ? static_cast<double>(header->szlDevice.cy) / header->szlMillimeters.cy
            : 96 / 25.4;
    const int dpiX = dc->GetDeviceCaps(LOGPIXELSX) > 0 ? dc->GetDeviceCaps(LOGPIXELSX) : 96;
    const int dpiY = dc->GetDeviceCaps(LOGPIXELSY) > 0 ? dc->GetDeviceCaps(LOGPIXELSY) : 96;
    // The scale is the target's pixels per millimetre over the reference's. At 96 dpi that is
    // 3.78, and a reference of 1280 pixels over 320 mm has 4, so the scale is about 0.94.
    const std::optional<CTransform> transform =
        FrameToRect(*header, topLeft.x, topLeft.y, dpiX / 25.4 / perMm, dpiY / 25.4 / perMmY, true);
    return transform ? Play(dc, metafile, *transform) : TRUE;
}
