// The picture of a library item: one figure drawn into a 20-pixel square over the item frame.

#include "document/drawing.h"
#include "document/schemat_doc.h"
#include "export/library_preview.h"
#include "figure/figure.h"
#include "platform/framework/wnd.h"
#include "platform/gdi/bitmap.h"
#include "platform/gdi/dc.h"
#include "view/area_draw_context.h"

#include <algorithm>
#include <memory>
#include <vector>

HBITMAP CreateLibraryItemFrame()
{
    // A raised button face: light grey, a white edge at the top and left, grey and dark grey
    // edges at the bottom and right.
    constexpr DWORD kFace = 0xC0C0C0;
    constexpr DWORD kLight = 0xFFFFFF;
    constexpr DWORD kShadow = 0x808080;
    constexpr DWORD kDark = 0x000000;
    constexpr int kSide = kLibraryItemFrameSide;
    std::vector<DWORD> pixels(static_cast<std::size_t>(kSide) * kSide, kFace);
    for (int i = 0; i < kSide; ++i) {
        const auto at = [&](int x, int y) -> DWORD& {
            return pixels[static_cast<std::size_t>(y) * kSide + static_cast<std::size_t>(x)];
        };
        at(i, 0) = kLight;
        at(0, i) = kLight;
        at(i, kSide - 2) = kShadow;
        at(kSide - 2, i) = kShadow;
        at(i, kSide - 1) = kDark;
        at(kSide - 1, i) = kDark;
    }
    return CreateBitmap(kSide, kSide, 1, 32, pixels.data());
}

std::unique_ptr<CBitmap> CSchematDoc::RenderLibraryPreview(CFigure* figure)
{
    if (!figure)
        return nullptr;
    const CDrawContext* context = figure->GetContext();
    CPage* page = context ? context->GetPage() : nullptr;
    // An item is drawn at drawing scale 1.
    const double keptScale = m_drawing.GetScaleFactor();
    m_drawing.SetScaleFactor(1.0);
    std::unique_ptr<CBitmap> bitmap = RenderLibraryIcon(*figure, &m_drawing, page);
    m_drawing.SetScaleFactor(keptScale);
    return bitmap;
}

std::unique_ptr<CBitmap> RenderLibraryIcon(CFigure& figure, CDrawing* drawing, CPage* page)
{
    // A side of no size (a horizontal or vertical line) counts as one document unit, so that
    // neither proportion divides by zero.
    const CDPoint min = figure.GetBoundsMin();
    const CDPoint max = figure.GetBoundsMax();
    const double width = std::max(max.x - min.x, 1.0);
    const double height = std::max(max.y - min.y, 1.0);

    CClientDC screen(nullptr);
    CDC memory;
    auto bitmap = std::make_unique<CBitmap>();
    if (!memory.CreateCompatibleDC(&screen) || !bitmap->LoadBitmap(IDB_LIBRARY_ITEM_FRAME))
        return nullptr;
    CBitmap* old = memory.SelectObject(bitmap.get());

    CAreaDrawContext area;
    area.Init();
    CDrawContext* previous = figure.GetContext();
    figure.SetContext(&area);

    // The figure keeps its proportions inside a 20-pixel square 4 pixels from the corner.
    const bool wide = height < width;
    const double ratio = wide ? height / width : width / height;
    CDPoint offset(4.0, 4.0);
    if (wide)
        offset.y += (1.0 - ratio) * 10.0;
    else
        offset.x += (1.0 - ratio) * 10.0;

    area.SetPage(page);
    area.SetDrawing(drawing);
    area.GetScrollOffset() = CDPoint(0, 0);
    area.GetOrigin() = offset;
    area.SetAreaOrigin(min);
    area.SetPageWidth(width);
    area.SetPageHeight(height);

    SIZE target{20, 20};
    if (wide)
        target.cy = static_cast<int>(20 * ratio);
    else
        target.cx = static_cast<int>(20 * ratio);
    double perUnitX = area.GetPixelsPerUnitX();
    double perUnitY = area.GetPixelsPerUnitY();
    area.SetZoom(1.0);
    area.RecalcScale();
    area.DeviceToDocSizeInt(target);
    // A side thinner than a pixel keeps the screen's scale: it shows as one column or row.
    if (target.cx > 0)
        perUnitX = target.cx / width * perUnitX;
    if (target.cy > 0)
        perUnitY = target.cy / height * perUnitY;
    area.SetPixelsPerUnitX(perUnitX);
    area.SetPixelsPerUnitY(perUnitY);
    area.RecalcScale();
    area.SetChangeRect(area.DeviceToDocRect(RECT{0, 0, 30, 30}));
    area.SetDC(&memory);

    figure.Draw();
    figure.SetContext(previous);
    area.SetDC(nullptr);
    memory.SelectObject(old);
    return bitmap;
}
