/*
 * Loads, copies and draws a figure that shows one enhanced metafile, and packs its placeable
 * header for storage. The loaders fill m_hEmf and, for Windows metafiles, m_Placeable, then hand a
 * size to SizePictureBox; drawing reads the box back through GetDeviceRect and plays the metafile
 * there. Windows metafiles are sized without the drawing scale, while SizeFromFrame applies it.
 * The figure owns its handle, so copying duplicates the metafile and ReleaseMetafile zeroes the
 * handle after deleting it.
 */
#include "figures/metafile_figure.h"

#include "core/numeric_conversion.h"
#include "figures/picture_box.h"
#include "platform/files/file.h"
#include "platform/files/file_exception.h"
#include "platform/gdi/dc.h"
#include "render/gdi_surface.h"
#include "view/draw_context.h"

#include <algorithm>
#include <new>
#include <vector>

namespace {

// The placeable key as the file's first four bytes read little-endian: D7 CD C6 9A.
constexpr DWORD kPlaceableKey = 0x9AC6CDD7;
// Frames are in 0.01 mm, document units 0.1 mm; sizes per inch in document units.
constexpr double kFrameUnitsPerDocumentUnit = 10.0;
constexpr double kDocumentUnitsPerInch = 254.0;

// Each byte is widened to DWORD before its shift, so a top byte of 0x80 or more does not run into
// the sign bit of an int.
DWORD LittleEndian32(const BYTE* bytes)
{
    return DWORD{bytes[0]} | (DWORD{bytes[1]} << 8) | (DWORD{bytes[2]} << 16) |
           (DWORD{bytes[3]} << 24);
}

} // namespace

CMetafileFigure::CMetafileFigure()
{
    // The locks are added to whatever the base constructor set, not put in its place.
    m_LockFlags |= LockFlag::Rotate | LockFlag::FlipHorizontal | LockFlag::FlipVertical;
    CMetafileFigure::InitDblClick();
}

CMetafileFigure::~CMetafileFigure()
{
    ReleaseMetafile();
}

void CMetafileFigure::ReleaseMetafile()
{
    if (m_hEmf)
        DeleteEnhMetaFile(m_hEmf);
    // Zeroing the handle makes a second call harmless: ReleaseSections may run first and the
    // destructor then finds nothing to delete.
    m_hEmf = 0;
}

void CMetafileFigure::ReleaseSections()
{
    ReleaseMetafile();
    CFigure::ReleaseSections();
}

void CMetafileFigure::InitDblClick()
{
    CFigure::InitDblClick();
}

void CMetafileFigure::AttachMetafile(HENHMETAFILE emf)
{
    // Attaching the handle already held must do nothing, since the release below would delete the
    // very metafile being attached.
    if (emf == m_hEmf)
        return;
    ReleaseMetafile();
    m_hEmf = emf;
}

std::array<BYTE, CMetafileFigure::kStoredPlaceableSize> CMetafileFigure::GetStoredPlaceable() const
{
    // The fields below fill 4 + 2 + 4 × 2 + 2 + 4 + 2 = 22 bytes; the last two keep the zeros set
    // here.
    std::array<BYTE, kStoredPlaceableSize> bytes{};
    std::size_t at = 0;
    const auto put = [&](std::uint32_t value, int size) {
        for (int i = 0; i < size; ++i)
            bytes[at++] = static_cast<BYTE>((value >> (8 * i)) & 0xFF);
    };
    put(m_Placeable.key, 4);
    put(m_Placeable.handle, 2);
    // The detour through uint16_t keeps a negative coordinate's 16-bit pattern: -2 becomes 0xFFFE
    // and is stored as FE FF.
    put(static_cast<std::uint16_t>(m_Placeable.left), 2);
    put(static_cast<std::uint16_t>(m_Placeable.top), 2);
    put(static_cast<std::uint16_t>(m_Placeable.right), 2);
    put(static_cast<std::uint16_t>(m_Placeable.bottom), 2);
    put(m_Placeable.unitsPerInch, 2);
    put(m_Placeable.reserved, 4);
    put(m_Placeable.checksum, 2);
    return bytes;
}

void CMetafileFigure::SetStoredPlaceable(std::span<const BYTE> bytes)
{
    // The old header goes before the length test, so too short an input leaves a default header
    // and not a stale one.
    m_Placeable = CPlaceableHeader{};
    if (bytes.size() < kPlaceableHeaderSize)
        return;
    std::size_t at = 0;
    // Each call moves `at` forward, so the reads must stay in the field order and widths that
    // GetStoredPlaceable writes.
    const auto get = [&](int size) {
        std::uint32_t value = 0;
        for (int i = 0; i < size; ++i)
            value |= std::uint32_t{bytes[at++]} << (8 * i);
        return value;
    };
    m_Placeable.key = get(4);
    m_Placeable.handle = static_cast<WORD>(get(2));
    // The cast to short brings the sign back: FE FF reads as 0xFFFE and becomes -2.
    m_Placeable.left = static_cast<short>(get(2));
    m_Placeable.top = static_cast<short>(get(2));
    m_Placeable.right = static_cast<short>(get(2));
    m_Placeable.bottom = static_cast<short>(get(2));
    m_Placeable.unitsPerInch = static_cast<WORD>(get(2));
    m_Placeable.reserved = get(4);
    m_Placeable.checksum = static_cast<WORD>(get(2));
}

void CMetafileFigure::CopyFrom(const CFigure& other)
{
    // Another metafile figure takes the full copy below; any other figure gives just its base
    // part, and this figure's metafile and header stay.
    if (const auto* metafile = dynamic_cast<const CMetafileFigure*>(&other)) {
        CopyFrom(*metafile);
        return;
    }
    CFigure::CopyFrom(other);
}

void CMetafileFigure::CopyFrom(const CMetafileFigure& other)
{
    CFigure::CopyFrom(other);
    ReleaseMetafile();
    // Both figures delete their handle, so the copy needs a metafile of its own; the null name
    // keeps it in memory.
    m_hEmf = other.m_hEmf ? CopyEnhMetaFile(other.m_hEmf, nullptr) : 0;
    m_Placeable = other.m_Placeable;
}

std::unique_ptr<CFigure> CMetafileFigure::Clone()
{
    // Running out of memory is reported as null; other exceptions pass to the caller.
    try {
        auto copy = std::make_unique<CMetafileFigure>();
        copy->CopyFrom(*this);
        return copy;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void CMetafileFigure::SetPinPosition(double x, double y)
{
    OriginX.SetDouble(x);
    OriginY.SetDouble(y);
}

// ---- Loading

BOOL CMetafileFigure::LoadFile(const char* path)
{
    try {
        CFile file;
        if (!path || !file.Open(path, CFile::modeRead | CFile::shareDenyWrite))
            return FALSE;
        return ReadWindowsMetafile(&file);
    } catch (const CFileException&) {
        return FALSE;
    }
}

BOOL CMetafileFigure::ReadWindowsMetafile(CFile* file)
{
    if (!file)
        return FALSE;
    // The metafile may begin in the middle of a stream, so the seeks below count from this
    // position and not from 0.
    const ULONGLONG start = file->GetPosition();
    BYTE key[4] = {};
    if (file->Read(key, sizeof key) < sizeof key)
        return FALSE;
    // A header left from an earlier load would otherwise decide the size of a picture that has
    // none.
    m_Placeable = CPlaceableHeader{};
    ULONGLONG metafileStart = start;
    if (LittleEndian32(key) == kPlaceableKey) {
        BYTE placeable[kPlaceableHeaderSize] = {};
        file->Seek(static_cast<LONGLONG>(start), CFile::begin);
        if (file->Read(placeable, sizeof placeable) < sizeof placeable)
            return FALSE;
        SetStoredPlaceable(placeable);
        metafileStart = start + kPlaceableHeaderSize;
    }
    // The key test has already consumed four bytes, so the stream goes back to the first byte
    // after the placeable header, or to the start when there is none.
    file->Seek(static_cast<LONGLONG>(metafileStart), CFile::begin);
    BYTE header[kWinMetaHeaderSize] = {};
    if (file->Read(header, sizeof header) < sizeof header)
        return FALSE;
    const unsigned type = header[0] | (header[1] << 8);
    if (type != 1 && type != 2)
        return FALSE;
    // The size field counts 16-bit words; only what the file holds is read, so a size field
    // claiming more than the file allocates no more than the file's length.
    const ULONGLONG claimed = ULONGLONG{LittleEndian32(header + 6)} * 2;
    const ULONGLONG length = file->GetLength();
    // The test comes before the subtraction because both values are unsigned and a difference
    // below zero would wrap to a huge count.
    const ULONGLONG available = length > metafileStart ? length - metafileStart : 0;
    // With a size field of 1000 words and 1500 bytes left, claimed is 2000 and 1500 bytes are
    // read, provided the fixed limit is not lower.
    const ULONGLONG wanted = std::min({claimed, available, ULONGLONG{kMaxEnhMetaFileBytes}});
    std::vector<BYTE> bytes(static_cast<std::size_t>(wanted));
    file->Seek(static_cast<LONGLONG>(metafileStart), CFile::begin);
    const UINT read = bytes.empty() ? 0 : file->Read(bytes.data(), static_cast<UINT>(bytes.size()));
    if (read > 0)
        m_hEmf = SetWinMetaFileBits(read, bytes.data(), nullptr, nullptr);
    // The box is sized even when the conversion gave nothing: without a placeable header the size
    // is then (0, 0), which SizePictureBox raises to one drawing unit a side.
    SizePictureBox(*this, GetWindowsMetafileSize());
    return m_hEmf != 0 ? TRUE : FALSE;
}

CDPoint CMetafileFigure::GetWindowsMetafileSize() const
{
    if (m_Placeable.key == kPlaceableKey) {
        // Being a double, perInch keeps fractions in the divisions: a box 720 wide at 1440 per
        // inch is half an inch, or 127 document units.
        const double perInch =
            m_Placeable.unitsPerInch != 0 ? m_Placeable.unitsPerInch : kDefaultWinMetaUnitsPerInch;
        return CDPoint((m_Placeable.right - m_Placeable.left) / perInch * kDocumentUnitsPerInch,
                       (m_Placeable.bottom - m_Placeable.top) / perInch * kDocumentUnitsPerInch);
    }
    // Without placeable header: the converted picture's own frame, at its size on paper.
    ENHMETAHEADER header;
    if (!m_hEmf || GetEnhMetaFileHeader(m_hEmf, sizeof header, &header) == 0)
        return CDPoint();
    return CDPoint((header.rclFrame.right - header.rclFrame.left) / kFrameUnitsPerDocumentUnit,
                   (header.rclFrame.bottom - header.rclFrame.top) / kFrameUnitsPerDocumentUnit);
}

BOOL CMetafileFigure::LoadEnhancedFile(const char* path)
{
    // The box will come from the metafile's frame, so a placeable header from an earlier load must
    // not stay with the new picture.
    m_Placeable = CPlaceableHeader{};
    const HENHMETAFILE file = path ? GetEnhMetaFile(path) : 0;
    if (!file)
        throw 0;
    // The copy lives in memory, so the handle tied to the file can be closed at once and the
    // figure does not depend on the file afterwards.
    m_hEmf = CopyEnhMetaFile(file, nullptr);
    DeleteEnhMetaFile(file);
    if (!m_hEmf)
        throw 0;
    SizeFromFrame();
    return m_hEmf != 0 ? TRUE : FALSE;
}

BOOL CMetafileFigure::SetMetafile(HENHMETAFILE emf)
{
    // The figure owns the handle from here on. With 0 the box still changes, to one drawing unit a
    // side, and the result is FALSE.
    m_hEmf = emf;
    SizeFromFrame();
    return m_hEmf != 0 ? TRUE : FALSE;
}

void CMetafileFigure::SizeFromFrame()
{
    ENHMETAHEADER header;
    // A missing or unreadable metafile counts as an empty frame, so the box shrinks to its minimum
    // and does not keep its old size.
    if (!m_hEmf || GetEnhMetaFileHeader(m_hEmf, sizeof header, &header) == 0)
        header = ENHMETAHEADER{};
    const double scale = m_pContext ? m_pContext->GetDrawingScale() : 1.0;
    // The edges become doubles before the subtraction, so far-apart values cannot overflow a LONG.
    // A frame 5000 wide at scale 2 gives 5000 × 2 / 10 = 1000.
    const double cx =
        RoundToInt((static_cast<double>(header.rclFrame.right) - header.rclFrame.left) * scale /
                   kFrameUnitsPerDocumentUnit);
    const double cy =
        RoundToInt((static_cast<double>(header.rclFrame.bottom) - header.rclFrame.top) * scale /
                   kFrameUnitsPerDocumentUnit);
    SizePictureBox(*this, CDPoint(cx, cy));
}

// ---- Drawing

RECT CMetafileFigure::GetDeviceRect()
{
    const POINT a = LocalToDevice(CDPoint(0, 0));
    const POINT b = LocalToDevice(CDPoint(Width.GetValue(), Height.GetValue()));
    // A flip or turn can swap the two corners on the device, so min and max restore the order of
    // left and right, top and bottom.
    return RECT{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

int CMetafileFigure::Draw()
{
    // A result of 0 means the base drew nothing or the figure is being tracked; from here on the
    // result is 1 even when there is no picture to play.
    if (!CFigure::Draw() || IsTracked())
        return 0;
    CGdiSurface* surface = m_pContext->GetSurface();
    CDC* dc = surface ? surface->GetDC() : nullptr;
    if (!dc || !m_hEmf)
        return 1; // nothing to play
    const RECT rect = GetDeviceRect();
    if (surface->GetDeviceKind() == SurfaceKind::Metafile && m_pContext->GetExportFlag() == 0) {
        // Into another metafile the picture goes at its own size with its corner on the
        // rectangle's top-left, as a Windows metafile played there would.
        PlayEnhMetaFileAt(dc, m_hEmf, POINT{rect.left, rect.top});
        return 1;
    }
    // Here the picture is stretched to the rectangle, so its own proportions give way to those of
    // the box.
    PlayEnhMetaFile(dc, m_hEmf, &rect);
    return 1;
}

// ---- Bounds and hit tests

int CMetafileFigure::GetRotatedBounds(const FigureTransform& transform, CDPoint& min, CDPoint& max,
                                      int flag)
{
    // The corner bounds go into min and max first, and the base call then works on those same two
    // points.
    GetBoxCornerBounds(transform, min, max);
    return CFigure::GetRotatedBounds(transform, min, max, flag);
}

CFigure* CMetafileFigure::HitTest(CDPoint pagePoint, int layerTest)
{
    return HitTestPictureBox(*this, pagePoint, layerTest);
}

BOOL CMetafileFigure::GetHandleAt(CDPoint pagePoint, HandleHit& hit, int /*ignored*/,
                                  BOOL setActive)
{
    return HitPictureHandle(*this, pagePoint, hit, setActive);
}
