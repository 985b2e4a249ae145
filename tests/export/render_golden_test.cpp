// Golden pictures of a reference page rendered for export in the three ranges, at a zoom and
// at a fixed size (tests/data/geometry/export_*.png; SCHEMOGRAPH_UPDATE_GOLDEN=1 rewrites them).

#include "export/export_fixture.h"
#include "geometry/golden_image.h"

#include <gtest/gtest.h>

namespace {

TEST(RenderGoldenTest, TheReferencePageInEachRangeFixedAndZoomed)
{
    struct Case {
        const char* file;
        int range;
        int useZoom;
        double zoom;
        int width;
        int height;
    };
    const Case cases[] = {
        {"export_page_zoom.png", ExportRangePage, 1, 2.0, 0, 0},
        {"export_figures_zoom.png", ExportRangeFigures, 1, 1.5, 0, 0},
        {"export_selection_zoom.png", ExportRangeSelection, 1, 3.0, 0, 0},
        {"export_page_fixed.png", ExportRangePage, 0, 1.0, 240, 90},
        {"export_figures_fixed.png", ExportRangeFigures, 0, 1.0, 120, 120},
        {"export_selection_fixed.png", ExportRangeSelection, 0, 1.0, 60, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        ExportWindow window;
        // A third figure across the two, green, selected with the blue one.
        CProbeGeometryFigure& green =
            window.AddRectangle({ExportWindow::Units(30), ExportWindow::Units(15)},
                                {ExportWindow::Units(45), ExportWindow::Units(30)},
                                display_colors::kGreen);
        window.view.SelectFigure(&green);
        window.view.SelectFigure(window.m_pBlue);
        ImageExportRequest request = window.Request(c.range, c.useZoom, c.width, c.height);
        request.m_Zoom = c.zoom;
        std::unique_ptr<CBitmap> bitmap = window.document.RenderToDib(request, nullptr);
        ASSERT_TRUE(bitmap);
        const BitmapPicture picture = ReadPicture(*bitmap);
        CTestSurface surface(picture.width, picture.height, RGB(255, 255, 255));
        surface.GetBitmap().SetBitmapBits(
            static_cast<DWORD>(picture.pixels.size() * sizeof(DWORD)), picture.pixels.data());
        golden::ExpectMatchesGolden(surface, c.file);
    }
}

} // namespace
