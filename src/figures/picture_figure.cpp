#include "figures/picture_figure.h"

#include "platform/gdi/bitmap.h"
#include "platform/gdi/gdi_object.h"
#include "render/packed_dib_conversion.h"

#include <new>

CPictureFigure::CPictureFigure()
{
    CPictureFigure::InitDblClick();
    m_Line.LineStyle = 0; // a new picture has no border line
}

CPictureFigure::~CPictureFigure()
{
    ReleaseBitmap();
}

void CPictureFigure::ReleaseBitmap()
{
    if (m_hBitmap)
        DeleteObject(m_hBitmap);
    if (m_hPalette)
        DeleteObject(m_hPalette);
    m_hBitmap = 0;
    m_hPalette = 0;
}

void CPictureFigure::ReleaseSections()
{
    ReleaseBitmap();
    CFigure::ReleaseSections();
}

void CPictureFigure::InitDblClick()
{
    CFigure::InitDblClick();
}

HGLOBAL CPictureFigure::GetPackedDib() const
{
    if (!m_hBitmap)
        return 0;
    return BitmapToDib(m_hBitmap, m_hPalette);
}

BOOL CPictureFigure::SetPackedDib(HGLOBAL dib)
{
    ReleaseBitmap();
    m_hBitmap = DibToBitmap(dib);
    return m_hBitmap != 0 ? TRUE : FALSE;
}

void CPictureFigure::CopyFrom(const CFigure& other)
{
    if (const auto* picture = dynamic_cast<const CPictureFigure*>(&other)) {
        CopyFrom(*picture);
        return;
    }
    CFigure::CopyFrom(other);
}

void CPictureFigure::CopyFrom(const CPictureFigure& other)
{
    ReleaseBitmap();
    CFigure::CopyFrom(other);
    m_Reserved = other.m_Reserved;
    // FIXME: the pixels are copied once the picture figure draws.
}

std::unique_ptr<CFigure> CPictureFigure::Clone()
{
    try {
        auto copy = std::make_unique<CPictureFigure>();
        copy->CopyFrom(*this);
        return copy;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// FIXME: the set-up, drawing and hit tests below are filled in with the picture's drawing.
void CPictureFigure::AttachBitmap(CBitmap* bitmap, HPALETTE palette, double x, double y)
{
    SetBitmap(bitmap ? static_cast<HBITMAP>(bitmap->Detach()) : 0, palette, x, y);
}

void CPictureFigure::SetBitmap(HBITMAP bitmap, HPALETTE palette, double x, double y)
{
    m_hBitmap = bitmap;
    m_hPalette = palette;
    PlaceAtPixelSize(x, y);
}

void CPictureFigure::LoadBitmapFile(const std::string& /*path*/, double /*x*/, double /*y*/)
{
    throw 0;
}

void CPictureFigure::SetFromPixelMap(CPixelMapItem& /*item*/) {}

void CPictureFigure::PlaceAtPixelSize(double /*x*/, double /*y*/) {}

int CPictureFigure::Draw()
{
    return CFigure::Draw();
}

int CPictureFigure::GetRotatedBounds(const FigureTransform& transform, CDPoint& min, CDPoint& max,
                                     int flag)
{
    return CFigure::GetRotatedBounds(transform, min, max, flag);
}

CFigure* CPictureFigure::HitTest(CDPoint pagePoint, int layerTest)
{
    return CFigure::HitTest(pagePoint, layerTest);
}

BOOL CPictureFigure::GetHandleAt(CDPoint pagePoint, HandleHit& hit, int ignored, BOOL setActive)
{
    return CFigure::GetHandleAt(pagePoint, hit, ignored, setActive);
}
