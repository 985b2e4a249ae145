// A Width committed in the shape table moves the outline in the drawing window the same way
// for a figure read from a file as for one never saved: the figure's geometry follows and the
// window shows it at once.

#include "document/drawing.h"
#include "document/page.h"
#include "document/schemat_doc.h"
#include "figures/group_figure.h"
#include "geometry/figure/geometry_figure.h"
#include "geometry/geometry_row.h"
#include "geometry/geometry_section.h"
#include "platform/controls/edit.h"
#include "platform/framework/wnd.h"
#include "support/scratch_folder.h"
#include "support/x_screen.h"
#include "table/grid_view.h"
#include "table/shape_sheet_section.h"
#include "view/schemat_view.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

constexpr std::uint32_t kReadRed = 0xC80000;

// A 40 x 25 mm rectangle.
const CScreenDrawing kReadRectangle{
    .rectangles = {{300, 250, 400, 250, kReadRed}}, .pageWidth = 1600, .pageHeight = 1000};

struct WidthCommit {
    CPixelBox before;              // the red outline before the commit
    CPixelBox after;               // as the window shows it once the commit is painted
    std::vector<CDPoint> vertices; // the geometry's row points afterwards
    std::vector<int> ids;          // the page's figure ids
};

/// Opens the document in a drawing view, commits the text into the only figure's Width in a
/// shape table, and lets the window paint what the commit invalidated, nothing more.
WidthCommit CommitWidth(CSchematDoc& document, const std::string& text)
{
    WidthCommit result;
    PaintedDocument(document, [&](CSchematView& view) {
        view.Invalidate(FALSE);
        view.UpdateWindow();
        result.before = FindColor(ViewPixels(view), kReadRed);

        CGroupFigure& root = *document.GetDrawing().GetPage(0)->GetRoot();
        ASSERT_EQ(root.GetChildCount(), 1U);
        CFigure* figure = root.GetChildren()[0].get();
        for (const auto& child : root.GetChildren())
            result.ids.push_back(child->GetId());
        CWnd parent;
        ASSERT_TRUE(parent.CreateEx(0, RECT{0, 0, 400, 100}, nullptr, 0));
        CEdit box;
        ASSERT_TRUE(box.Create(WS_VISIBLE | ES_AUTOHSCROLL, RECT{0, 0, 300, 20}, &parent, 1));
        CGridView table;
        table.AttachDocument(&document);
        table.SetFormulaEdit(&box);
        table.SetShowFormulas(FALSE);
        table.SetFigure(figure);
        for (std::size_t i = 0; i < table.GetSectionCount(); ++i) {
            if (table.GetSection(static_cast<int>(i))->GetKind() == SectionKind::Transform)
                table.SetCurrentSection(static_cast<int>(i));
        }
        table.SelectEntry(1, 0); // Width
        ASSERT_TRUE(table.CommitCellText(text));
        view.UpdateWindow();
        result.after = FindColor(ViewPixels(view), kReadRed);

        CGeometrySection* section = figure->GetGeometrySection(0);
        ASSERT_NE(section, nullptr);
        for (int r = 0; r < section->GetRowCount(); ++r) {
            const CGeometryRow& row = *section->GetRow(r);
            result.vertices.push_back({row.X.GetValue(), row.Y.GetValue()});
        }
    });
    return result;
}

} // namespace

TEST(GridViewReadDrawing, WidthCommittedInTheTableMovesTheOutlineOfAReadFigureAsOfANewOne)
{
    const CScratchFolder folder;
    const std::string path = folder.File("width.sgd");
    WriteScreenDrawing(path, kReadRectangle);

    CSchematDoc built;
    BuildScreenDrawing(built, kReadRectangle);
    const WidthCommit fresh = CommitWidth(built, "20 mm");
    CSchematDoc read;
    ASSERT_TRUE(read.OnOpenDocument(path.c_str()));
    const WidthCommit reread = CommitWidth(read, "20 mm");

    const std::vector<CDPoint> halved{{0, 0}, {200, 0}, {200, 250}, {0, 250}, {0, 0}};
    const struct {
        const char* what;
        const WidthCommit& commit;
    } cases[] = {{"never saved", fresh}, {"read from a file", reread}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_GT(c.commit.before.Width(), 40) << "no rectangle painted";
        EXPECT_NEAR(c.commit.after.Width() * 2, c.commit.before.Width(), 2)
            << "the window does not show the rectangle 20 mm wide";
        EXPECT_EQ(c.commit.after.left, c.commit.before.left);
        EXPECT_EQ(c.commit.after.Height(), c.commit.before.Height());
        ASSERT_EQ(c.commit.vertices.size(), halved.size());
        for (std::size_t i = 0; i < halved.size(); ++i) {
            EXPECT_DOUBLE_EQ(c.commit.vertices[i].x, halved[i].x) << "row " << i;
            EXPECT_DOUBLE_EQ(c.commit.vertices[i].y, halved[i].y) << "row " << i;
        }
    }
    // The figure was stored with the page's own id 0; read back it has an id of its own.
    ASSERT_EQ(reread.ids.size(), 1U);
    EXPECT_GT(reread.ids[0], 0);
    EXPECT_EQ(reread.after.Width(), fresh.after.Width());
}
