// Rendering a page, its figures or the selection into a bitmap for the picture exports and
// the picture options dialog's preview.

#include "document/drawing.h"
#include "document/drawing_view_link.h"
#include "document/page.h"
#include "document/schemat_doc.h"
#include "export/export_area.h"
#include "export/image_export.h"
#include "figure/figure.h"
#include "figures/group_figure.h"
#include "platform/framework/wnd.h"
#include "platform/gdi/bitmap.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/dib.h"
#include "render/packed_dib_conversion.h"
#include "view/area_draw_context.h"
#include "view/schemat_view.h"

#include <cmath>
#include <memory>
#include <vector>

/// The figures a range draws besides the page as a whole: the root's children in page order,
/// without guides, and for the selection only the selected ones.
std::vector<CFigure*> FiguresOfRange(CGroupFigure& root, int range, const CDrawingViewLink* view)
{
    std::vector<CFigure*> figures;
    for (const auto& child : root.GetChildren()) {
        CFigure* figure = child.get();
        if (!figure || figure->GetType() == FigureType::Guide)
            continue;
        // Without a view nothing counts as selected, so a selection range then yields an empty
        // list, and RenderToDib returns a picture of background only.
        if (range == ExportRangeSelection && !(view && view->IsFigureSelected(figure)))
            continue;
        figures.push_back(figure);
    }
    return figures;
}

namespace {

/// The union of the visible bounds of the root's children of the range, selection mode in
/// page order (the union does not depend on the order). FALSE when none adds anything.
BOOL BoundsOfRange(CGroupFigure& root, int range, const CDrawingViewLink* view, CDPoint& min,
                   CDPoint& max)
{
    // Stays TRUE until a figure contributes bounds. While it is TRUE, min and max hold no result,
    // which is why the return value is its negation.
    BOOL first = TRUE;
    if (range == ExportRangeFigures) {
        root.GetBoundsIfVisible(min, max, first);
        return !first;
    }
    for (const auto& child : root.GetChildren()) {
        if (child && view && view->IsFigureSelected(child.get()))
            child->GetBoundsIfVisible(min, max, first);
    }
    return !first;
}

} // namespace

// Succeeds even when the range has no visible bounds: origin and size then stay zero and the
// callers deal with the empty size. FALSE means only a missing page or root, or a range outside
// the enumeration. boundsRoot replaces the page's root for measuring figures or the selection; the
// page range takes its size from the drawing and ignores it.
BOOL PlaceExportArea(CSchematDoc& document, CPage* page, int range, CAreaDrawContext& area,
                     CDPoint& origin, double& width, double& height, CGroupFigure* boundsRoot)
{
    CGroupFigure* root = page ? page->GetRoot() : nullptr;
    if (!root || range < ExportRangePage || range > ExportRangeSelection)
        return FALSE;
    CDrawingViewLink* view = document.GetActiveView();
    if (view && view->GetDrawContext())
        document.BindPageToContext(*page, *view->GetDrawContext());

    CDrawing& drawing = document.GetDrawing();
    area.Init();
    area.SetPage(page);
    area.SetDrawing(&drawing);
    area.GetOrigin() = CDPoint(0, 0);
    area.GetScrollOffset() = CDPoint(0, 0);
    const double scale = area.GetDrawingScale();
    origin = CDPoint(0, 0);
    width = 0.0;
    height = 0.0;
    if (range == ExportRangePage) {
        width = drawing.GetPageWidth() * scale;
        height = drawing.GetPageHeight() * scale;
    } else {
        CDPoint min(0, 0);
        CDPoint max(0, 0);
        if (BoundsOfRange(boundsRoot ? *boundsRoot : *root, range, view, min, max)) {
            origin = min;
            width = max.x - min.x;
            height = max.y - min.y;
        }
    }
    area.SetAreaOrigin(origin);
    area.SetPageWidth(width);
    area.SetPageHeight(height);
    return TRUE;
}

// Turns the placed area into a pixel size in one of two ways: with m_UseZoom 0 the scale is
// stretched to fit the requested width and height, otherwise the zoom is fixed and the size
// follows from it. The request's m_AreaOrigin is written as soon as the area is placed, so it
// changes even when the size is refused afterwards.
BOOL PrepareExportArea(CSchematDoc& document, ImageExportRequest& request, CAreaDrawContext& area,
                       SIZE& picture)
{
    CDPoint origin(0, 0);
    double width = 0.0;
    double height = 0.0;
    if (!PlaceExportArea(document, request.m_Page, request.m_Range, area, origin, width, height,
                         request.m_pBoundsRoot))
        return FALSE;
    request.m_AreaOrigin = origin;
    const double scale = area.GetDrawingScale();

    double pictureWidth = 0.0;
    double pictureHeight = 0.0;
    if (request.m_UseZoom == 0) {
        double perUnitX = area.GetPixelsPerUnitX();
        double perUnitY = area.GetPixelsPerUnitY();
        area.SetZoom(1.0);
        area.RecalcScale();
        // The requested pixels are expressed in document units at zoom 1, and their ratio to the
        // area's extent corrects the pixels per unit. A target worth 600 units over an extent of
        // 300 doubles the horizontal value. The axes are corrected separately, so the picture
        // fills both sides even if that distorts it.
        SIZE target{request.m_Width, request.m_Height};
        area.DeviceToDocSizeInt(target);
        // The floor of 0.1 keeps the division below finite when the range is empty or a line
        // without thickness.
        const double dx = width * scale > 0.1 ? width * scale : 0.1;
        const double dy = height * scale > 0.1 ? height * scale : 0.1;
        perUnitX = target.cx / dx * perUnitX;
        perUnitY = target.cy / dy * perUnitY;
        area.SetPixelsPerUnitX(perUnitX);
        area.SetPixelsPerUnitY(perUnitY);
        area.RecalcScale();
        pictureWidth = request.m_Width;
        pictureHeight = request.m_Height;
    } else {
        area.SetZoom(request.m_Zoom);
        area.RecalcScale();
        CDPoint size(width, height);
        area.DocToDeviceSize(size);
        // The size is tested before the conversion to int, which a huge zoom would overflow.
        pictureWidth = std::trunc(size.x + 0.5) + 1.0;
        pictureHeight = std::trunc(size.y + 0.5) + 1.0;
    }
    // Written as a negated "at least 1" so that a NaN size is refused too; "less than 1" would let
    // it through. The product is taken in double, where two large sides cannot overflow as they
    // could in int.
    if (!(pictureWidth >= 1.0 && pictureHeight >= 1.0) ||
        pictureWidth * pictureHeight > static_cast<double>(kMaxExportPixels))
        return FALSE;
    picture.cx = static_cast<int>(pictureWidth);
    picture.cy = static_cast<int>(pictureHeight);
    return TRUE;
}

// Runs the same preparation as RenderToDib without drawing, so both arrive at the same size for
// the same request and document state.
std::optional<SIZE> CSchematDoc::MeasureExportPicture(ImageExportRequest& request)
{
    CAreaDrawContext area;
    SIZE picture{0, 0};
    if (!PrepareExportArea(*this, request, area, picture))
        return std::nullopt;
    return picture;
}

// With info the bitmap is a 32-bit DIB section whose pixels the caller can read directly; without
// it, a bitmap in the screen's format. m_pBits points into the bitmap's own memory, so info may be
// used only if a bitmap is returned, and only while that bitmap lives.
std::unique_ptr<CBitmap> CSchematDoc::RenderToDib(ImageExportRequest& request,
                                                  DibSectionInfo* info)
{
    CAreaDrawContext area;
    SIZE picture{0, 0};
    if (!PrepareExportArea(*this, request, area, picture))
        return nullptr;
    const int pixelsX = picture.cx;
    const int pixelsY = picture.cy;
    CGroupFigure* root = request.m_Page->GetRoot();
    CDrawingViewLink* view = GetActiveView();

    auto bitmap = std::make_unique<CBitmap>();
    CClientDC screen(nullptr);
    if (info) {
        BITMAPINFO header{};
        header.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        header.bmiHeader.biWidth = pixelsX;
        // A positive height makes the rows run bottom-up: the first row in memory is the lowest
        // one of the picture.
        header.bmiHeader.biHeight = pixelsY;
        header.bmiHeader.biPlanes = 1;
        header.bmiHeader.biBitCount = 32;
        header.bmiHeader.biCompression = BI_RGB;
        void* bits = nullptr;
        const HBITMAP section = CreateDIBSection(&screen, &header, DIB_RGB_COLORS, &bits);
        if (!section || !bits || !bitmap->Attach(section))
            return nullptr;
        info->m_pBits = bits;
        info->m_Width = pixelsX;
        info->m_Height = pixelsY;
    } else if (!bitmap->CreateCompatibleBitmap(&screen, pixelsX, pixelsY)) {
        return nullptr;
    }
    CDC memory;
    if (!memory.CreateCompatibleDC(&screen))
        return nullptr;
    CBitmap* old = memory.SelectObject(bitmap.get());
    memory.FillSolidRect(0, 0, pixelsX, pixelsY, request.m_Background);
    area.SetChangeRect(area.DeviceToDocRect(RECT{0, 0, pixelsX, pixelsY}));
    area.SetDC(&memory);
    area.SetExportFlag(1);

    // The figures draw through their context, which is switched to the local area and put back
    // after drawing. Left in place, it would point to an object that is gone once this function
    // returns.
    CDrawContext* previous = root->GetContext();
    if (request.m_Range == ExportRangePage) {
        root->SetContext(&area);
        root->Draw();
        root->SetContext(previous);
    } else {
        for (CFigure* figure : FiguresOfRange(*root, request.m_Range, view)) {
            figure->SetContext(&area);
            figure->Draw();
            figure->SetContext(previous);
        }
    }
    // The memory DC is destroyed before the area, so the area must let go of it first. The bitmap
    // is also deselected, as the caller cannot select it into another DC while this one holds it.
    area.SetDC(nullptr);
    memory.SelectObject(old);
    // GDI may still hold drawing calls in its batch; flushing completes them before the caller
    // reads the pixels through m_pBits.
    if (info)
        GdiFlush();
    request.m_DocToDeviceX = area.GetDocToDeviceX();
    request.m_DocToDeviceY = area.GetDocToDeviceY();
    return bitmap;
}

// The sender receives a CBitmap pointer as the result and becomes its owner; 0 means no picture.
LRESULT CSchematView::OnImageExportPreview(WPARAM /*wParam*/, LPARAM lParam)
{
    const auto* request = reinterpret_cast<const ImageExportRequest*>(lParam);
    if (!request || !m_pDoc)
        return 0;
    // RenderToDib writes the origin and scale factors into its request, so it works on a copy and
    // the sender's stays unchanged.
    ImageExportRequest copy = *request;
    std::unique_ptr<CBitmap> bitmap = m_pDoc->RenderToDib(copy, nullptr);
    if (!bitmap)
        return 0;
    // The preview shows the colours the chosen bit count keeps; a bit count of 0 keeps the
    // rendering's own.
    if (const HGLOBAL dib = BitmapToDibEx(*bitmap, copy.m_BitCount, 0)) {
        if (const HBITMAP reduced = DibToBitmap(dib)) {
            // The old handle is deleted before the reduced one is attached, otherwise nothing
            // would own it any more. If either conversion fails, the full-colour rendering is
            // returned instead.
            bitmap->DeleteObject();
            bitmap->Attach(reduced);
        }
        GlobalFree(dib);
    }
    return reinterpret_cast<LRESULT>(bitmap.release());
}

LRESULT CSchematView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The message number comes from a call at run time, so it is compared here before the base
    // class sees the message.
    if (message == GetImageExportPreviewMessage())
        return OnImageExportPreview(wParam, lParam);
    return CView::WindowProc(message, wParam, lParam);
}
