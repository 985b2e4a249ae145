// A page's figures drawn in one row leave their outline pen selected for the next figure
// instead of each putting back the pen it found; the row puts back the first one at its end.
// Drawn in one row or each on its own, figures whose pens, widths, styles, shadows, fills and
// turns change from one to the next must leave the same pixels and the same pen selected.

#include "document/drawing.h"
#include "figure_draw_fixtures.h"
#include "platform/gdi/bitmap.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/pen.h"
#include "render/gdi_surface.h"
#include "view/view_display.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr int kWidth = 260;
constexpr int kHeight = 120;

struct Look {
    int lineStyle;
    int lineWidth;
    BYTE lineColor;
    int fillPattern;
    int shadowPattern;
    double angle;
};

// In drawing order: the same pen again, a new colour, a wide pen, dashes, no line, a shadow,
// hatches, a gradient, turned boxes, and the first pen once more.
const Look kLooks[] = {
    {1, 0, 3, 1, 0, 0},  {1, 0, 3, 1, 0, 0},   {1, 0, 2, 8, 0, 0}, {1, 6, 3, 1, 0, 0},
    {2, 0, 3, 1, 0, 0},  {0, 0, 3, 20, 0, 0},  {1, 0, 4, 1, 1, 0}, {1, 0, 3, 51, 0, 0},
    {1, 0, 2, 1, 0, 30}, {5, 3, 4, 13, 0, 45}, {1, 0, 3, 0, 0, 0}, {1, 0, 3, 1, 0, 0},
};

class FigureRowPenTest : public DrawnFigureTest {
protected:
    FigureRowPenTest()
    {
        Drawing().SetColor(2, RGB(220, 0, 0));
        Drawing().SetColor(3, RGB(0, 0, 200));
        Drawing().SetColor(4, RGB(0, 150, 60));
        Drawing().SetColor(5, RGB(250, 220, 0));
        m_Context.SetPixelsPerUnitX(0.4);
        m_Context.SetPixelsPerUnitY(0.4);
        m_Context.SetZoom(1.0);
        m_Context.RecalcScale();
        m_Context.GetSurface()->SetDeviceKind(SurfaceKind::Screen);
        int index = 0;
        for (const Look& look : kLooks) {
            const double x = 20 + (index % 6) * 100;
            const double y = 20 + (index / 6) * 120;
            CProbeGeometryFigure& figure = AddGeometry({80, 60, x, y, look.angle});
            figure.AddRectangle(0, 0, 80, 60);
            if (index == 4) {
                // A second, open section: the figure takes the general path.
                figure.AddPath({{0, 0}, {80, 60}});
            }
            figure.SetLineStyle(look.lineStyle);
            figure.SetLineWidth(look.lineWidth);
            figure.SetLineColor(look.lineColor);
            figure.SetFillPattern(look.fillPattern);
            figure.SetFillForegnd(2);
            figure.SetFillBackgnd(5);
            figure.SetShadowPattern(look.shadowPattern);
            figure.SetShadowForegnd(4);
            figure.Refresh();
            figure.GetDisplayRect();
            ++index;
        }
    }
    ~FigureRowPenTest() override { m_Context.SetDC(nullptr); }

    /// The pixels of the figures drawn in one row, or each in a row of its own; `selected` is
    /// then the pen left selected.
    std::vector<DWORD> Draw(bool oneRow, HGDIOBJ& selected)
    {
        CDC dc;
        dc.CreateCompatibleDC(nullptr);
        CBitmap bitmap;
        bitmap.CreateBitmap(kWidth, kHeight, 1, 32, nullptr);
        CBitmap* previousBitmap = dc.SelectObject(&bitmap);
        dc.FillSolidRect(0, 0, kWidth, kHeight, RGB(255, 255, 255));
        CPen before(PS_DOT, 1, RGB(90, 90, 90));
        CPen* previousPen = dc.SelectObject(&before);
        m_Context.SetDC(&dc);
        m_Context.SetChangeRect(CDRect(-1e6, -1e6, 1e6, 1e6));
        const auto figures = Root().GetChildren();
        if (oneRow) {
            view_display::DrawFigures(figures);
        } else {
            for (std::size_t i = 0; i < figures.size(); ++i)
                view_display::DrawFigures(figures.subspan(i, 1));
        }
        selected = dc.GetCurrentPen() ? dc.GetCurrentPen()->m_hObject : 0;
        // A line drawn with the pen left selected shows it as well.
        dc.MoveTo(0, kHeight - 2);
        dc.LineTo(kWidth, kHeight - 2);
        m_Context.SetDC(nullptr);
        dc.SelectObject(previousPen);
        EXPECT_EQ(selected, before.m_hObject);

        std::vector<DWORD> pixels(static_cast<std::size_t>(kWidth) * kHeight);
        bitmap.GetBitmapBits(static_cast<LONG>(pixels.size() * 4), pixels.data());
        dc.SelectObject(previousBitmap);
        for (DWORD& pixel : pixels)
            pixel &= 0x00FFFFFF;
        return pixels;
    }
};

} // namespace

TEST_F(FigureRowPenTest, FiguresDrawnInOneRowLeaveThePixelsAndPenOfFiguresDrawnAlone)
{
    HGDIOBJ rowPen = 0;
    HGDIOBJ alonePen = 0;
    const std::vector<DWORD> row = Draw(true, rowPen);
    const std::vector<DWORD> alone = Draw(false, alonePen);
    int differing = 0;
    int drawn = 0;
    for (std::size_t i = 0; i < row.size(); ++i) {
        differing += row[i] != alone[i] ? 1 : 0;
        drawn += row[i] != 0xFFFFFF ? 1 : 0;
    }
    EXPECT_EQ(differing, 0);
    EXPECT_GT(drawn, 5000); // the figures really drew
}
