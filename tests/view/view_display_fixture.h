#pragma once

#include "geometry/figure_draw_fixtures.h"
#include "platform/gdi/bitmap.h"
#include "support/gdi_test_surface.h"
#include "view/view_window_fixture.h"

#include <memory>
#include <vector>

/// Colours of the drawing's table that the display tests give their figures.
namespace display_colors {
inline constexpr BYTE kRed = 2;
inline constexpr BYTE kBlue = 3;
inline constexpr BYTE kGreen = 4;
inline constexpr BYTE kYellow = 5;
} // namespace display_colors

/// A drawing view on a new document whose page holds filled rectangles.
struct DisplayWindow : ViewWindow {
    DisplayWindow(int clientWidth, int clientHeight, double pageWidth, double pageHeight)
        : ViewWindow(clientWidth, clientHeight, pageWidth, pageHeight)
    {
        CDrawing& drawing = document.GetDrawing();
        drawing.SetColor(display_colors::kRed, RGB(220, 0, 0));
        drawing.SetColor(display_colors::kBlue, RGB(0, 0, 200));
        drawing.SetColor(display_colors::kGreen, RGB(0, 160, 0));
        drawing.SetColor(display_colors::kYellow, RGB(250, 220, 0));
        drawing.SetShowConnectionPoints(FALSE);
    }

    CGroupFigure& Root() { return *document.GetDrawing().GetPage(0)->GetRoot(); }

    /// A rectangle filled with the colour, placed with its top-left corner at the page point.
    CProbeGeometryFigure& AddRectangle(CDPoint at, CDPoint size, BYTE fill)
    {
        auto figure = std::make_unique<CProbeGeometryFigure>(&Root(), CDPoint());
        CProbeGeometryFigure& added = *figure;
        Root().AddChild(std::move(figure));
        added.ClearSections();
        Place(added, {.width = size.x, .height = size.y, .originX = at.x, .originY = at.y});
        added.SetParentTransform(Root().GetChildTransform());
        added.SetTrackMode(-1);
        added.ClearStateFlags(~DWORD{0});
        added.SetContext(&Context());
        added.AddRectangle(0, 0, size.x, size.y);
        added.SetFillPattern(1);
        added.SetFillForegnd(fill);
        added.Refresh();
        added.ResetHandleRecords(); // the handles on the box's corners and sides
        added.GetDisplayRect();
        return added;
    }

    /// The grid steps the view draws with (pixels; negative for a variable grid's minor step).
    void SetGrid(double across, double down, BOOL variable)
    {
        view.m_dGridStepX = across;
        view.m_dGridStepY = down;
        view.m_bVariableGrid = variable;
    }

    /// The window image as a test surface.
    std::unique_ptr<CTestSurface> Picture()
    {
        RECT client;
        view.GetClientRect(&client);
        auto picture = std::make_unique<CTestSurface>(client.right, client.bottom, 0);
        std::vector<DWORD> bits(static_cast<std::size_t>(client.right) * client.bottom);
        const LONG bytes = static_cast<LONG>(bits.size() * sizeof(DWORD));
        EXPECT_EQ(::GetBitmapBits(view.GetWindowImage(), bytes, bits.data()), bytes);
        picture->GetBitmap().SetBitmapBits(static_cast<DWORD>(bytes), bits.data());
        return picture;
    }
};
