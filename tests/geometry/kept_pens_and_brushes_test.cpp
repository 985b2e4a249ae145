#include "document/drawing.h"
#include "figure_draw_fixtures.h"
#include "render/gdi_surface.h"
#include "support/gdi_test_surface.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

// Figures draw with pens and brushes kept from one figure to the next, up to a limit past which
// each figure makes its own. Whichever figures were drawn before, and in whichever order, a
// figure's pixels must stay the same: more looks are drawn here than are kept.

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr int kColours = 7;
constexpr int kWidths = 10;

class KeptPensAndBrushesTest : public DrawnFigureTest {
protected:
    KeptPensAndBrushesTest()
    {
        const COLORREF colours[kColours] = {RGB(0, 0, 0),     RGB(220, 0, 0), RGB(0, 0, 200),
                                            RGB(250, 220, 0), RGB(0, 160, 0), RGB(128, 128, 128),
                                            RGB(0, 200, 200)};
        for (int i = 0; i < kColours; ++i)
            Drawing().SetColor(static_cast<BYTE>(i + 1), colours[i]);
        m_Context.SetPixelsPerUnitX(0.4);
        m_Context.SetPixelsPerUnitY(0.4);
        m_Context.SetZoom(1.0);
        m_Context.SetPrintScale(1);
        m_Context.RecalcScale();

        // Every pair of line colour and width is another pen (widths of 0, 2, 3, 4 ... pixels);
        // the fills take each colour solid and hatched.
        for (int colour = 0; colour < kColours; ++colour) {
            for (int width = 0; width < kWidths; ++width) {
                CProbeGeometryFigure& figure = AddGeometry({60, 50, 20, 20});
                figure.SetLineStyle(1);
                figure.SetLineWidth(3 * width);
                figure.SetLineColor(static_cast<BYTE>(colour + 1));
                figure.SetFillPattern(width % 2 == 0 ? 1 : 8);
                figure.SetFillForegnd(static_cast<BYTE>((colour + width) % kColours + 1));
                figure.SetFillBackgnd(static_cast<BYTE>(colour + 1));
                figure.AddRectangle(0, 0, 60, 50);
                m_Figures.push_back(&figure);
            }
        }
    }
    ~KeptPensAndBrushesTest() override { m_Context.SetDC(nullptr); }

    /// The figure alone on a white sheet.
    std::vector<COLORREF> DrawAlone(CProbeGeometryFigure& figure)
    {
        CTestSurface sheet(48, 48, kWhite);
        m_Context.SetDC(&sheet.GetDC());
        figure.Refresh();
        figure.GetDisplayRect();
        m_Context.SetChangeRect(CDRect(-1e6, -1e6, 1e6, 1e6));
        EXPECT_EQ(figure.Draw(), 1);
        m_Context.SetDC(nullptr);
        return sheet.GetPixels();
    }

    std::vector<CProbeGeometryFigure*> m_Figures;
};

} // namespace

TEST_F(KeptPensAndBrushesTest, AFigureDrawsTheSameWhateverWasDrawnBefore)
{
    ASSERT_GT(m_Figures.size(), 64U); // more than are kept
    std::vector<std::vector<COLORREF>> first;
    for (CProbeGeometryFigure* figure : m_Figures)
        first.push_back(DrawAlone(*figure));
    // Backwards, so that another figure was the first of each pen and brush.
    for (std::size_t i = m_Figures.size(); i-- > 0;) {
        SCOPED_TRACE(testing::Message() << "figure " << i);
        EXPECT_EQ(DrawAlone(*m_Figures[i]), first[i]);
    }
    // The looks differ: a figure's picture is not another's.
    for (std::size_t i = 1; i < first.size(); ++i)
        EXPECT_NE(first[i], first[i - 1]) << "figure " << i;
}
