#include "figures/metafile_figure.h"

#include <algorithm>
#include <new>

CMetafileFigure::CMetafileFigure()
{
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
    if (emf == m_hEmf)
        return;
    ReleaseMetafile();
    m_hEmf = emf;
}

std::array<BYTE, CMetafileFigure::kStoredPlaceableSize> CMetafileFigure::GetStoredPlaceable() const
{
    std::array<BYTE, kStoredPlaceableSize> bytes{};
    std::size_t at = 0;
    const auto put = [&](std::uint32_t value, int size) {
        for (int i = 0; i < size; ++i)
            bytes[at++] = static_cast<BYTE>((value >> (8 * i)) & 0xFF);
    };
    put(m_Placeable.key, 4);
    put(m_Placeable.handle, 2);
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
    m_Placeable = CPlaceableHeader{};
    if (bytes.size() < kPlaceableHeaderSize)
        return;
    std::size_t at = 0;
    const auto get = [&](int size) {
        std::uint32_t value = 0;
        for (int i = 0; i < size; ++i)
            value |= std::uint32_t{bytes[at++]} << (8 * i);
        return value;
    };
    m_Placeable.key = get(4);
    m_Placeable.handle = static_cast<WORD>(get(2));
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
    m_hEmf = other.m_hEmf ? CopyEnhMetaFile(other.m_hEmf, nullptr) : 0;
    m_Placeable = other.m_Placeable;
}

std::unique_ptr<CFigure> CMetafileFigure::Clone()
{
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

// FIXME: loading, drawing and the hit tests below are filled in with the metafile's drawing.
BOOL CMetafileFigure::LoadFile(const char* /*path*/)
{
    return FALSE;
}

BOOL CMetafileFigure::ReadWindowsMetafile(std::FILE* /*file*/)
{
    return FALSE;
}

BOOL CMetafileFigure::LoadEnhancedFile(const char* /*path*/)
{
    throw 0;
}

BOOL CMetafileFigure::SetMetafile(HENHMETAFILE emf)
{
    m_hEmf = emf;
    return m_hEmf != 0 ? TRUE : FALSE;
}

void CMetafileFigure::PlaceBox(double /*width*/, double /*height*/) {}

int CMetafileFigure::Draw()
{
    return CFigure::Draw();
}

int CMetafileFigure::GetRotatedBounds(const FigureTransform& transform, CDPoint& min, CDPoint& max,
                                      int flag)
{
    return CFigure::GetRotatedBounds(transform, min, max, flag);
}

CFigure* CMetafileFigure::HitTest(CDPoint pagePoint, int layerTest)
{
    return CFigure::HitTest(pagePoint, layerTest);
}

BOOL CMetafileFigure::GetHandleAt(CDPoint pagePoint, HandleHit& hit, int ignored, BOOL setActive)
{
    return CFigure::GetHandleAt(pagePoint, hit, ignored, setActive);
}
