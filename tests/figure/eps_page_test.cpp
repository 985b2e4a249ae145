// A page of figures exported as EPS: the drawing context draws the page's figures through the
// PostScript surface, and Ghostscript shows them where they lie on the page.

#include "core/numeric_conversion.h"
#include "figure_fixtures.h"
#include "platform/gdi/brush.h"
#include "render/postscript_surface.h"
#include "support/eps_checks.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

const FigureTransform kIdentity;
constexpr double kDevicePerUnit = 600.0 / 254.0; // 1/600 inch per 0.1 mm
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kGreen = RGB(0, 255, 0);

/// A box that fills its turned outline in one colour through its context's surface.
class CFilledBox : public CBoxFigure {
public:
    CFilledBox(CFigure* parent, COLORREF color) : CBoxFigure(parent, {}), m_Color(color) {}

    int Draw() override
    {
        if (!CFigure::Draw())
            return 0;
        const double width = Width.GetValue();
        const double height = Height.GetValue();
        POINT corners[4];
        const CDPoint local[4] = {{0, 0}, {width, 0}, {width, height}, {0, height}};
        for (int i = 0; i < 4; ++i)
            corners[i] = m_pContext->DocToDevicePoint(LocalToPage(local[i]));
        CGdiSurface* surface = m_pContext->GetSurface();
        CBrush brush(m_Color);
        CBrush* previous = surface->SelectBrush(&brush);
        surface->Polygon(corners, 4);
        surface->SelectBrush(previous);
        return 1;
    }

private:
    COLORREF m_Color;
};

class EpsPageTest : public FigureTreeTest {
protected:
    void SetUp() override
    {
        if (!HasGhostscript())
            GTEST_SKIP() << "Ghostscript (gs) is not installed";
        Drawing().SetPageWidth(1000); // 100 x 50 mm
        Drawing().SetPageHeight(500);
        m_Context.SetPixelsPerUnitX(kDevicePerUnit);
        m_Context.SetPixelsPerUnitY(kDevicePerUnit);
        m_Context.RecalcScale();
    }

    CFilledBox& AddFilledBox(CGroupFigure& parent, COLORREF color, const Placement& placement)
    {
        auto box = std::make_unique<CFilledBox>(&parent, color);
        CFilledBox& added = *box;
        parent.AddChild(std::move(box));
        Place(added, placement);
        return added;
    }

    /// Exports the page as the export command does: the PostScript surface in the context's
    /// place for the duration, the export flag set, the page's figures drawn through it.
    void Export(const std::string& path)
    {
        Root().SetParentTransform(kIdentity);
        Root().UpdateBounds();
        for (CFigure* figure : m_Figures)
            figure->GetDisplayRect();
        m_Context.SetChangeRect(CDRect(-1e6, -1e6, 1e6, 1e6));
        const int width = RoundToInt(Drawing().GetPageWidth() * kDevicePerUnit);
        const int height = RoundToInt(Drawing().GetPageHeight() * kDevicePerUnit);

        auto owned = std::make_unique<CPostScriptSurface>(path);
        CPostScriptSurface& surface = *owned;
        std::unique_ptr<CGdiSurface> screen = m_Context.SetSurface(std::move(owned));
        m_Context.SetExportFlag(1);
        surface.WriteHeader(0, 0, width, height, "Pumps");
        surface.BeginPage(1.0f, -1.0f, height, *m_Page, 0);
        Root().Draw();
        surface.ShowPage();
        EXPECT_TRUE(surface.Close());
        m_Context.SetExportFlag(0);
        m_Context.SetSurface(std::move(screen));
    }

    CScratchFolder m_Folder;
    std::vector<CFigure*> m_Figures;
};

TEST_F(EpsPageTest, FiguresShowWhereTheyLieOnThePage)
{
    // A red box at (10 mm, 10 mm), 30 x 20 mm; a group at (50 mm, 5 mm) holding a blue box
    // turned by 90 degrees about its corner; a non-printing green box that the export leaves
    // out.
    m_Figures.push_back(
        &AddFilledBox(Root(), kRed, {.width = 300, .height = 200, .originX = 100, .originY = 100}));
    CGroupFigure& group = AddGroup(Root());
    Place(group, {.width = 400, .height = 400, .originX = 500, .originY = 50});
    m_Figures.push_back(&group);
    CFilledBox& blue = AddFilledBox(
        group, kBlue,
        {.width = 200, .height = 100, .originX = 300, .originY = 100, .angleDegrees = 90});
    m_Figures.push_back(&blue);
    CFilledBox& hidden =
        AddFilledBox(Root(), kGreen, {.width = 100, .height = 100, .originX = 800, .originY = 300});
    hidden.SetMiscFlags(hidden.GetMiscFlags() | MiscFlag::NonPrinting);
    m_Figures.push_back(&hidden);

    const std::string eps = m_Folder.File("page.eps");
    Export(eps);
    const std::string text = ReadWholeFile(eps);
    EXPECT_EQ(FindEpsProblems(text), std::vector<std::string>{});
    EXPECT_EQ(ReadBoundingBox(text), (std::vector<int>{0, 0, 284, 142})); // 283.46 x 141.73

    // At 254 dots per inch one pixel is 0.1 mm, a document unit.
    const std::string picture = m_Folder.File("page.ppm");
    const CCommandResult render = RunGhostscript(eps, "ppmraw", picture, 254);
    ASSERT_EQ(render.status, 0) << render.output;
    EXPECT_EQ(render.output.find("Error"), std::string::npos) << render.output;
    const CPixmap pixmap = ReadPpm(picture);
    ASSERT_EQ(pixmap.width, 1000);
    ASSERT_EQ(pixmap.height, 500);

    EXPECT_EQ(pixmap.Count(102, 102, 398, 298, kRed), 296 * 196);
    EXPECT_EQ(pixmap.At(97, 150), kWhite);
    EXPECT_EQ(pixmap.At(403, 150), kWhite);
    // The turned box in the group covers the box that its corners span on the page.
    CDPoint min;
    CDPoint max;
    blue.GetBoxCornerBounds(blue.GetParentTransform(), min, max);
    const int left = RoundToInt(min.x);
    const int top = RoundToInt(min.y);
    const int right = RoundToInt(max.x);
    const int bottom = RoundToInt(max.y);
    ASSERT_TRUE(right - left == 100 && bottom - top == 200) << left << " " << top;
    EXPECT_EQ(pixmap.Count(left + 2, top + 2, right - 2, bottom - 2, kBlue), 96 * 196);
    EXPECT_EQ(pixmap.At(left - 3, (top + bottom) / 2), kWhite);
    EXPECT_EQ(pixmap.At(right + 3, (top + bottom) / 2), kWhite);
    EXPECT_EQ(pixmap.At((left + right) / 2, top - 3), kWhite);
    EXPECT_EQ(pixmap.At((left + right) / 2, bottom + 3), kWhite);
    EXPECT_EQ(pixmap.Count(800, 300, 900, 400, kGreen), 0);
}

} // namespace
