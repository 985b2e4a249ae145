/*
 * Paints the shape table on a memory surface and sends it mouse input, checking pixels, hit codes,
 * selection, cursor and tip. Positions come from the sections' own rectangles, so painting and hit
 * testing are held to the same geometry. Some tests draw the whole table, one redraws only what a
 * changed selection touches, and the mouse tests need no drawing at all. A click depends on the
 * state before it: whether the section is current or collapsed, and whether typed text is pending
 * in the formula box.
 */
#include "app/app_settings.h"
#include "geometry/golden_image.h"
#include "grid_view_fixture.h"
#include "platform/framework/system_metrics.h"
#include "support/gdi_test_surface.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using SK = SectionKind;
using GridViewPaintTest = GridViewTest;

constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
// The caption fill of sections that are not current; the current one uses the system's active
// caption colour.
constexpr COLORREF kOtherCaption = RGB(230, 230, 230);

TEST_F(GridViewPaintTest, SectionsPaintTheirCaptionsCellsGridAndTheSelectionFrame)
{
    CGeometryFigure& figure = AddRectangle();
    figure.CollapseSections(SK::Line);
    figure.HideSections(SK::Fill);
    m_View.SetFigure(&figure);
    m_View.SelectEntry(1, 1); // Height
    const SIZE size = m_View.GetTotalSize();
    // The surface is 10 pixels larger than the table and starts in a colour of its own, so a place
    // that OnDraw leaves out keeps that colour and fails the checks outside the sections.
    CTestSurface surface(size.cx + 10, size.cy + 10, RGB(1, 2, 3));
    m_View.OnDraw(&surface.GetDC());

    // Outside the sections: the application colour, also past the table's end.
    const COLORREF app = GetAppSettings().m_AppColor;
    EXPECT_EQ(surface.GetPixel(1, 1), app);
    EXPECT_EQ(surface.GetPixel(size.cx + 5, size.cy + 5), app);

    // The current section's caption in the active caption colour, the others in grey.
    const CShapeSheetSection& transform = Section(SK::Transform);
    const RECT caption = transform.GetCaptionRect();
    EXPECT_EQ(surface.GetPixel(caption.right - 3, caption.top + 2),
              GetSysColor(COLOR_ACTIVECAPTION));
    // The corner pixel belongs to the black border; the fill is probed a few pixels inside it.
    EXPECT_EQ(surface.GetPixel(caption.left, caption.top), kBlack);
    const RECT other = Section(SK::Protection).GetCaptionRect();
    EXPECT_EQ(surface.GetPixel(other.right - 3, other.top + 2), kOtherCaption);
    // A section with column titles: only the first 100 pixels in the caption colour.
    const RECT geometry = Section(SK::Geometry).GetCaptionRect();
    // The caption box covers offsets 0 to 99, the dividing line stands at 100, and the column
    // titles after it have the application colour behind them.
    EXPECT_EQ(surface.GetPixel(geometry.left + 97, geometry.top + 2), kOtherCaption);
    EXPECT_EQ(surface.GetPixel(geometry.left + 100, geometry.top + 2), kBlack);
    EXPECT_EQ(surface.GetPixel(geometry.left + 103, geometry.top + 2), app);

    // Labels red on button face, values on the window colour, black grid lines.
    const RECT label = transform.GetCellRect(0, 0);
    EXPECT_EQ(surface.GetPixel(label.right - 3, label.top + 2), GetSysColor(COLOR_BTNFACE));
    // Text pixels depend on the font, so red is only counted over the whole surface, not looked
    // for at a fixed place.
    EXPECT_GT(surface.CountPixels(RGB(255, 0, 0)), 0);
    const RECT value = transform.GetCellRect(0, 1);
    EXPECT_EQ(surface.GetPixel(value.right - 3, value.top + 2), GetSysColor(COLOR_WINDOW));
    // The left and top edges of a cell's rectangle are grid lines, so the value's background is
    // probed away from them.
    EXPECT_EQ(surface.GetPixel(value.left, value.top + 5), kBlack);
    EXPECT_EQ(surface.GetPixel(value.left + 5, value.top), kBlack);

    // The selected cell's frame: its rectangle grown by 2, in blue.
    const RECT selected = transform.GetCellRect(1, 1);
    // The Height cell spans 104 to 204 across and 40 to 58 down, so the frame runs at y = 38 and x
    // = 102. One pixel further left, at 101, the label's face must be untouched.
    EXPECT_EQ(surface.GetPixel(selected.left + 95, selected.top - 2), kBlue);
    EXPECT_EQ(surface.GetPixel(selected.left - 2, selected.top + 9), kBlue);
    EXPECT_EQ(surface.GetPixel(selected.left - 3, selected.top + 9), GetSysColor(COLOR_BTNFACE));

    // A collapsed section shows its caption only; a hidden one nothing.
    const CShapeSheetSection& line = Section(SK::Line);
    EXPECT_EQ(line.GetBounds().bottom, line.GetCaptionRect().bottom);
    // Two pixels under the caption lies in the gap of 4 before the next section. Had the section
    // stayed open, its cells would be painted there.
    EXPECT_EQ(surface.GetPixel(line.GetCaptionRect().left + 50, line.GetCaptionRect().bottom + 2),
              app);
    EXPECT_FALSE(Section(SK::Fill).IsVisible());
}

// The whole table of a rectangle whose Line section is collapsed and Fill section hidden, in
// both modes, with the fixed metrics and font of the offscreen platform. The checks above hold
// the geometry and colours; the pictures catch whatever else moves.
TEST_F(GridViewPaintTest, ARectanglesTablePaintsAsItsGoldenPictureInBothModes)
{
    CGeometryFigure& figure = AddRectangle();
    figure.CollapseSections(SK::Line);
    figure.HideSections(SK::Fill);
    m_View.SetFigure(&figure);
    m_View.SelectEntry(1, 1); // Height
    for (const BOOL formulas : {FALSE, TRUE}) {
        SCOPED_TRACE(formulas ? "formulas" : "values");
        // The mode is set before the size is read, so each picture is drawn on a surface that fits
        // the table in that mode.
        m_View.SetShowFormulas(formulas);
        const SIZE size = m_View.GetTotalSize();
        CTestSurface surface(size.cx + 8, size.cy + 8, RGB(1, 2, 3));
        m_View.OnDraw(&surface.GetDC());
        golden::ExpectMatchesGolden(surface, formulas ? "rectangle-formulas.png"
                                                      : "rectangle-values.png",
                                    "table");
    }
}

TEST_F(GridViewPaintTest, MovingTheSelectionErasesTheOldFrameAndDrawsTheNewOne)
{
    m_View.SetFigure(&AddRectangle());
    const SIZE size = m_View.GetTotalSize();
    CTestSurface surface(size.cx, size.cy, RGB(1, 2, 3));
    // A full drawing comes first because the steps after it repaint only parts of the same
    // surface.
    m_View.OnDraw(&surface.GetDC());
    const CShapeSheetSection& transform = Section(SK::Transform);
    const RECT first = transform.GetCellRect(0, 1);
    // The cell ends at 40 and the frame reaches 2 pixels beyond, so y = 41 is on the frame and
    // also inside the cell of the row below.
    EXPECT_EQ(surface.GetPixel(first.left + 95, first.bottom + 1), kBlue);
    // SelectCell takes the column before the row, so 3, 2 is the cell that GetCellRect calls 2, 3.
    // It gets the device context and has to erase and draw by itself, as OnDraw is not called
    // again.
    m_View.SelectCell(&surface.GetDC(), IndexOf(SK::Transform), 3, 2);
    // The pixel falls back to the window colour because it lies in the value cell below, whose
    // content has to be restored along with the erased frame.
    EXPECT_EQ(surface.GetPixel(first.left + 95, first.bottom + 1), GetSysColor(COLOR_WINDOW));
    const RECT second = transform.GetCellRect(2, 3);
    EXPECT_EQ(surface.GetPixel(second.left + 50, second.bottom + 1), kBlue);

    // Another section: the old caption turns grey, the new one active.
    m_View.SelectCell(&surface.GetDC(), IndexOf(SK::Geometry), 1, 1);
    EXPECT_EQ(m_View.GetCurrentSectionIndex(), IndexOf(SK::Geometry));
    int column = 0;
    int row = 0;
    transform.GetSelection(column, row);
    // Only the current section keeps a selection; the one left behind is reset to column -1.
    EXPECT_EQ(column, -1);
    EXPECT_EQ(surface.GetPixel(transform.GetCaptionRect().right - 3,
                               transform.GetCaptionRect().top + 2),
              kOtherCaption);
    const RECT geometry = Section(SK::Geometry).GetCaptionRect();
    // Geometry has column titles, so its active colour is looked for inside the 100 pixel caption
    // box and not at the right end.
    EXPECT_EQ(surface.GetPixel(geometry.left + 97, geometry.top + 2),
              GetSysColor(COLOR_ACTIVECAPTION));
}

TEST_F(GridViewPaintTest, APointMapsToItsSectionPart)
{
    CGeometryFigure& figure = AddRectangle();
    figure.CollapseSections(SK::Line);
    m_View.SetFigure(&figure);
    const CShapeSheetSection& transform = Section(SK::Transform);
    const CShapeSheetSection& geometry = Section(SK::Geometry);
    const CShapeSheetSection& line = Section(SK::Line);
    const RECT t = transform.GetCaptionRect();
    const RECT g = geometry.GetCaptionRect();
    const RECT cells = transform.GetCellsRect();
    // As the cases show, the codes are 0 for nothing, 1 for a label, 2 for a collapsed caption, 3
    // for an open one, 4 for an entry and 7 for a column title. Row and column are set for labels
    // and entries and are -1 otherwise. The first two points lie exactly on a caption's right and
    // bottom edge, which still count as caption. The entry at 310 across and 18 * 3 + 4 = 58 down
    // gives column 3 and row 3.
    struct Case {
        const char* where;
        const CShapeSheetSection* section;
        POINT point;
        int code;
        int row;
        int column;
    } const cases[] = {
        {"caption without titles, far right", &transform, {t.right, t.top}, 3, -1, -1},
        {"collapsed caption", &line, {line.GetCaptionRect().left + 5, line.GetCaptionRect().bottom}, 2, -1, -1},
        {"caption box of a titled section", &geometry, {g.left + 99, g.top + 3}, 3, -1, -1},
        {"column title", &geometry, {g.left + 100, g.top + 3}, 7, -1, -1},
        {"label", &transform, {cells.left + 10, cells.top + 18 * 2 + 1}, 1, 2, 0},
        {"entry", &transform, {cells.left + 310, cells.top + 18 * 3 + 4}, 4, 3, 3},
        {"right of a short row's end", &transform, {cells.left + 250, cells.top + 18 * 4 + 4}, 0, -1, -1},
        {"below the last row", &transform, {cells.left + 10, cells.bottom + 1}, 0, -1, -1},
        {"outside", &transform, {cells.right + 1, cells.top + 2}, 0, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        // Starting from 0, a real index, shows that HitTest itself writes -1 when no cell is hit.
        int row = 0;
        int column = 0;
        EXPECT_EQ(c.section->HitTest(c.point, row, column), c.code);
        EXPECT_EQ(row, c.row);
        EXPECT_EQ(column, c.column);
    }
}

TEST_F(GridViewPaintTest, ClicksSelectEntriesAndCollapseExpandOrMakeSectionsCurrent)
{
    m_View.SetFigure(&AddRectangle());
    const int transform = IndexOf(SK::Transform);
    const int geometry = IndexOf(SK::Geometry);
    const CShapeSheetSection& t = *m_View.GetSection(transform);
    int column = 0;
    int row = 0;

    // A label selects the entry to its right and loads it.
    const RECT label = t.GetCellRect(1, 2); // FlipY
    m_View.OnLButtonDown(0, CPoint(label.left + 5, label.top + 5));
    t.GetSelection(column, row);
    EXPECT_EQ(column, 3);
    EXPECT_EQ(row, 1);
    EXPECT_EQ(m_Box.GetWindowText(), m_View.GetCellText(transform, 1, 3, CellTextEdit));

    // A label whose right neighbour is missing selects nothing and empties the box.
    m_View.GetSection(transform)->GetRow(4)->AddLabel("End");
    const RECT lone = t.GetCellRect(4, 2);
    m_View.OnLButtonDown(0, CPoint(lone.left + 5, lone.top + 5));
    t.GetSelection(column, row);
    EXPECT_EQ(column, -1);
    EXPECT_EQ(row, -1);
    EXPECT_EQ(m_Box.GetWindowText(), "");
    // Losing the selected entry doesn't take away the current section, which the caption clicks
    // below rely on.
    EXPECT_EQ(m_View.GetCurrentSectionIndex(), transform);

    // The current open caption collapses, again expands; another open caption becomes current.
    const POINT caption{t.GetCaptionRect().left + 5, t.GetCaptionRect().top + 5};
    // The section is current and open, so the click collapses it. The figure must record this as
    // well, since a table built later takes the state from there. The same point works for the
    // next click because the caption stays where it is.
    m_View.OnLButtonDown(0, CPoint(caption));
    EXPECT_TRUE(t.IsCollapsed());
    EXPECT_TRUE(m_View.GetFigure()->IsSectionCollapsed(SK::Transform));
    EXPECT_EQ(m_View.GetCursorId(), 1194);
    m_View.OnLButtonDown(0, CPoint(caption));
    EXPECT_FALSE(t.IsCollapsed());
    EXPECT_FALSE(m_View.GetFigure()->IsSectionCollapsed(SK::Transform));
    EXPECT_EQ(m_View.GetCursorId(), 1193);
    // Read only after Transform is open again: while it is collapsed, Geometry lies 90 pixels
    // higher and the point would miss its caption.
    const RECT g = m_View.GetSection(geometry)->GetCaptionRect();
    m_View.OnLButtonDown(0, CPoint(g.left + 5, g.top + 5));
    EXPECT_EQ(m_View.GetCurrentSectionIndex(), geometry);
    // The first click on an open caption only makes its section current; it takes a click on the
    // current one to collapse it.
    EXPECT_FALSE(m_View.GetSection(geometry)->IsCollapsed());
}

TEST_F(GridViewPaintTest, WithATypedFormulaAClickInsertsTheCellsTextAndACaptionOnlyFocusesTheBox)
{
    m_View.SetFigure(&AddRectangle());
    const CShapeSheetSection& t = Section(SK::Transform);
    m_Box.SetEditText("=");
    // The caret stands behind the equals sign, which is where the clicked cell's text has to go.
    m_Box.SetSel(1, 1);
    // Called directly in place of the box's change notification. It marks the edit as pending, and
    // that is what turns the next click from a selection into an insertion.
    m_View.OnEditChange();
    ASSERT_TRUE(m_View.IsEditPending());
    const RECT width = t.GetCellRect(0, 1);
    m_View.OnLButtonDown(0, CPoint(width.left + 5, width.top + 5));
    EXPECT_EQ(m_Box.GetWindowText(), "=" + m_View.GetCellText(IndexOf(SK::Transform), 0, 1));
    int column = 0;
    int row = 0;
    t.GetSelection(column, row);
    EXPECT_EQ(column, 1); // the selection stays on the entry being edited
    EXPECT_EQ(row, 0);
    const std::string typed = m_Box.GetWindowText();
    // Transform is current and open, so without a pending edit this click would collapse it.
    m_View.OnLButtonDown(0, CPoint(t.GetCaptionRect().left + 5, t.GetCaptionRect().top + 5));
    EXPECT_FALSE(t.IsCollapsed());
    EXPECT_EQ(m_Box.GetWindowText(), typed);
}

TEST_F(GridViewPaintTest, TheCursorShowsCollapseOnlyOverTheCurrentOpenCaption)
{
    CGeometryFigure& figure = AddRectangle();
    figure.CollapseSections(SK::Line);
    m_View.SetFigure(&figure);
    // Moves the mouse onto the caption of a section and returns the cursor chosen for it. The
    // offset of 5 pixels stays inside the caption box of titled sections too.
    auto over = [&](DWORD kind) {
        const RECT caption = Section(kind).GetCaptionRect();
        m_View.OnMouseMove(0, CPoint(caption.left + 5, caption.top + 5));
        return m_View.GetCursorId();
    };
    // The current open caption gives 1193, the cursor for collapsing, and another open one gives
    // 253. A collapsed caption gives 1194 for expanding, although Line is not current here. Over a
    // value it is 1191.
    EXPECT_EQ(over(SK::Transform), 1193);
    EXPECT_EQ(over(SK::Geometry), 253);
    EXPECT_EQ(over(SK::Line), 1194);
    const RECT value = Section(SK::Transform).GetCellRect(0, 1);
    m_View.OnMouseMove(0, CPoint(value.left + 5, value.top + 5));
    EXPECT_EQ(m_View.GetCursorId(), 1191);
}

TEST_F(GridViewPaintTest, AFormulaWiderThanItsCellShowsInFullInTheTipEvenInValuesMode)
{
    m_View.SetFigure(&AddRectangle());
    // The added products are all zero, so they make the text long without changing the result:
    // with Height at 100 the width stays 2 * 100 = 200. The cell's value is short, so only the
    // formula can call for the tip.
    ASSERT_TRUE(Commit(SK::Transform, 0, 1, "=Height*2+Height*0+Height*0+Height*0"));
    ASSERT_FALSE(m_View.IsShowingFormulas());
    const CShapeSheetSection& transform = Section(SK::Transform);
    const RECT width = transform.GetCellRect(0, 1);
    m_View.OnMouseMove(0, CPoint(width.left + 5, width.top + 5));
    EXPECT_EQ(m_View.GetTipWnd().GetText(), "=Height*2+Height*0+Height*0+Height*0");

    // A short formula (the plain Height) shows no tip.
    const RECT height = transform.GetCellRect(1, 1);
    // Moving here from the wide cell also has to take away the tip that is still shown for it.
    m_View.OnMouseMove(0, CPoint(height.left + 5, height.top + 5));
    EXPECT_EQ(m_View.GetTipWnd().GetText(), "");

    // A press hides a shown tip.
    m_View.OnMouseMove(0, CPoint(width.left + 5, width.top + 5));
    MSG press{&m_View, WM_LBUTTONDOWN, 0, 0, {}};
    m_View.PreTranslateMessage(&press);
    EXPECT_EQ(m_View.GetTipWnd().GetText(), "");
}

} // namespace
