/*
 * Checks the shape table without painting it: which sections a figure gets and in what order,
 * where they lie, which is current, and which cells can be used. Setting a figure builds the
 * section list, and the tests then read rectangles, indices and selections from it. Collapsed and
 * hidden states are kept on the figure and show up in the table when it is built. Expected
 * positions are written as plain pixel numbers, so a change of row height or spacing shows up
 * here.
 */
#include "figures/group_figure.h"
#include "grid_view_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using SK = SectionKind;
using GridViewModelTest = GridViewTest;

TEST_F(GridViewModelTest, SectionsComeInTheirFixedOrderAndOnlyWhenTheFigureHasThem)
{
    const std::vector<DWORD> textSections = {SK::TextTransform, SK::Character, SK::Paragraph,
                                             SK::TextBlock, SK::TextField};
    // Puts the shared text sections between a figure's own leading and closing ones. The head is
    // taken by value because it is extended and returned.
    auto with = [](std::vector<DWORD> head, const std::vector<DWORD>& middle,
                   std::vector<DWORD> tail) {
        head.insert(head.end(), middle.begin(), middle.end());
        head.insert(head.end(), tail.begin(), tail.end());
        return head;
    };
    // The figure is made by a function, so it is added to the page only when its case runs. The
    // return type is spelled out in the lambdas, as a deduced one would be a copy instead of a
    // reference.
    struct Case {
        const char* figure;
        std::function<CFigure&()> make;
        std::vector<DWORD> kinds;
    };
    const Case cases[] = {
        {"a rectangle", [&]() -> CFigure& { return AddRectangle(); },
         with({SK::Transform, SK::Geometry, SK::Line, SK::Fill, SK::Protection}, textSections,
              {SK::Misc})},
        {"a line", [&]() -> CFigure& { return AddLine(); },
         with({SK::Endpoints, SK::Transform, SK::Geometry, SK::Line, SK::Fill, SK::Protection},
              textSections, {SK::Misc})},
        {"a rectangle with every row list",
         [&]() -> CFigure& {
             // The rows are appended with Actions last but before the second geometry section, yet
             // the table lists both Geometry sections together and puts Actions after Misc. The
             // order therefore comes from the table, not from the order of adding.
             CGeometryFigure& figure = AddRectangle();
             figure.AppendControl(std::make_unique<CControlRow>());
             figure.AppendConnectionPoint(std::make_unique<CConnectRow>());
             figure.AppendUserCell(std::make_unique<CVariableRow>());
             figure.AppendAction(std::make_unique<CActionRow>());
             Polyline(figure, {{0, 0}, {10, 10}});
             return figure;
         },
         with({SK::Transform, SK::Geometry, SK::Geometry, SK::Controls, SK::Connect,
               SK::Variables, SK::Line, SK::Fill, SK::Protection},
              textSections, {SK::Misc, SK::Actions})},
        {"an ellipse", [&]() -> CFigure& { return AddEllipse(); },
         with({SK::Transform, SK::Geometry, SK::Line, SK::Fill, SK::Protection}, textSections,
              {SK::Misc})},
        {"a text figure", [&]() -> CFigure& { return AddTextFigure(); },
         with({SK::Transform, SK::Geometry, SK::Line, SK::Fill, SK::Protection}, textSections,
              {SK::Misc})},
        // A routed connector's path, handles and variables belong to the router.
        {"a routed connector", [&]() -> CFigure& { return AddConnector(); },
         with({SK::Endpoints, SK::Transform, SK::Line, SK::Fill, SK::Protection}, textSections,
              {SK::Misc})},
        {"a group", [&]() -> CFigure& { return AddGroup(Root()); },
         {SK::Transform, SK::Line, SK::Fill, SK::Protection, SK::Misc}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.figure);
        // One view serves all cases, so setting a figure must also drop the sections of the figure
        // before it.
        m_View.SetFigure(&c.make());
        EXPECT_EQ(Kinds(), c.kinds);
    }
}

TEST_F(GridViewModelTest, SectionsStackFourPixelsApartUnderTheirCaptions)
{
    m_View.SetFigure(&AddRectangle());
    const CShapeSheetSection& transform = *m_View.GetSection(0);
    // The rectangles below are worked out with this height, so there is no point in going on if it
    // differs.
    ASSERT_EQ(transform.GetRowHeight(), 18);
    EXPECT_EQ(transform.GetOrigin(), (POINT{4, 4}));
    EXPECT_EQ(transform.GetCaptionRect(), (RECT{4, 4, 404, 22}));
    EXPECT_EQ(transform.GetCellsRect(), (RECT{4, 22, 404, 22 + 5 * 18}));
    // Columns are 100 wide and rows 18 high, counted from the cells' corner at (4, 22): column 3
    // starts at 4 + 3 * 100 = 304 and row 2 at 22 + 2 * 18 = 58.
    EXPECT_EQ(transform.GetCellRect(2, 3), (RECT{304, 58, 404, 76}));
    EXPECT_EQ(transform.GetBounds(), (RECT{4, 4, 404, 112}));

    // Each section starts 4 pixels under the one before; the scroll size closes the stack.
    int right = 0;
    int bottom = 0;
    // With bottom starting at 0 the first section is expected at 4. Transform ends at 112, so the
    // second is expected at 116.
    for (std::size_t i = 0; i < m_View.GetSectionCount(); ++i) {
        const RECT bounds = m_View.GetSection(static_cast<int>(i))->GetBounds();
        EXPECT_EQ(bounds.top, bottom + 4) << i;
        bottom = bounds.bottom;
        right = std::max<int>(right, bounds.right);
    }
    EXPECT_EQ(m_View.GetTotalSize(), (SIZE{right + 4, bottom + 4}));
}

TEST_F(GridViewModelTest, CollapsingShrinksToTheCaptionAndMovesTheSectionsBelowUp)
{
    CGeometryFigure& figure = AddRectangle();
    // Set on the figure before the table is built, so this also checks that the build takes over
    // the stored state.
    figure.CollapseSections(SK::Transform);
    m_View.SetFigure(&figure);
    const CShapeSheetSection& transform = *m_View.GetSection(0);
    EXPECT_TRUE(transform.IsCollapsed());
    // The cells' rectangle becomes empty but keeps its corner under the caption. The section then
    // ends at 22, and the next one starts at 22 + 4 = 26.
    EXPECT_EQ(transform.GetCellsRect(), (RECT{4, 22, 4, 22}));
    EXPECT_EQ(transform.GetBounds(), (RECT{4, 4, 404, 22}));
    EXPECT_EQ(m_View.GetSection(1)->GetOrigin(), (POINT{4, 26}));

    m_View.GetSection(0)->SetCollapsed(FALSE);
    // The section below is checked after a new layout: the five rows of 18 pixels push it down by
    // 90, from 26 to 116.
    m_View.LayoutSections();
    EXPECT_EQ(m_View.GetSection(1)->GetOrigin(), (POINT{4, 26 + 5 * 18}));
}

TEST_F(GridViewModelTest, AHiddenCurrentSectionPassesOnToTheNextVisibleOneElseTheOneBefore)
{
    CGeometryFigure& figure = AddRectangle();
    m_View.SetFigure(&figure);
    // A rectangle has eleven sections, so last is 10 and Line is 2. With Line and Fill hidden, the
    // search from 2 passes 3 and ends at Protection, 4. With Misc hidden nothing follows 10, so it
    // turns back to 9.
    const int last = static_cast<int>(m_View.GetSectionCount()) - 1;
    const int line = IndexOf(SK::Line);
    struct Case {
        const char* what;
        DWORD hidden;
        int current;
        int expected;
    };
    const Case cases[] = {
        {"a visible current section stays", SK::Fill, line, line},
        {"the next visible one", SK::Line | SK::Fill, line, line + 2},
        {"past the last visible one", SK::Misc, last, last - 1},
        {"from none, the first visible one", SK::Transform, -1, 1},
        {"nothing visible", SK::All, 3, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one figure, so what the case before hid must be shown again first. The
        // current section is set before the build because the build is what replaces a hidden one.
        figure.ShowSections(SK::All);
        figure.HideSections(c.hidden);
        m_View.SetCurrentSection(c.current);
        m_View.BuildSections();
        EXPECT_EQ(m_View.GetCurrentSectionIndex(), c.expected);
        // Hidden sections stay in the list and take no place in the stack.
        EXPECT_EQ(m_View.GetSectionCount(), static_cast<std::size_t>(last + 1));
    }
    figure.ShowSections(SK::All);
    figure.HideSections(SK::Transform);
    // The hidden Transform keeps index 0, while Geometry at index 1 moves up to the place of the
    // first section.
    m_View.BuildSections();
    EXPECT_FALSE(m_View.GetSection(0)->IsVisible());
    EXPECT_EQ(m_View.GetSection(1)->GetOrigin(), (POINT{4, 4}));
}

TEST_F(GridViewModelTest, ABuiltTableSelectsTheFirstValueOfItsCurrentSection)
{
    m_View.SetFigure(&AddRectangle());
    int column = 0;
    int row = 0;
    m_View.GetCurrentSection()->GetSelection(column, row);
    EXPECT_EQ(column, 1);
    EXPECT_EQ(row, 0);
    // The selection is made by the build itself, with no click or key. Loading the box that way
    // must not count as typing, so no edit is pending.
    EXPECT_EQ(m_Box.GetWindowText(), "20 mm"); // Width 200 in millimetres
    EXPECT_FALSE(m_View.IsEditPending());
}

TEST_F(GridViewModelTest, ShortLastRowsHaveNoThirdAndFourthColumn)
{
    m_View.SetFigure(&AddGroup(Root())); // a Miscellaneous section without ShowText
    CGeometryFigure& rectangle = AddRectangle();
    // A group has no text sections, so a second view on a rectangle supplies the text transform.
    // That view has no formula box attached.
    CGridView textView;
    textView.AttachDocument(&m_Document);
    textView.SetFigure(&rectangle);
    struct Case {
        const CGridView* view;
        DWORD kind;
        int lastRow;
    };
    const Case cases[] = {
        {&m_View, SK::Transform, 4},
        {&m_View, SK::Protection, 5},
        {&m_View, SK::Misc, 2},
        {&textView, SK::TextTransform, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        const CShapeSheetSection* section = nullptr;
        // The fixture's own lookup searches only m_View, so the section is found here by hand in
        // the view of the case.
        for (std::size_t i = 0; i < c.view->GetSectionCount(); ++i) {
            if (c.view->GetSection(static_cast<int>(i))->GetKind() == c.kind)
                section = c.view->GetSection(static_cast<int>(i));
        }
        ASSERT_NE(section, nullptr);
        EXPECT_EQ(section->GetRowCount(), c.lastRow + 1);
        EXPECT_FALSE(section->IsUnusable(c.lastRow, 1));
        EXPECT_TRUE(section->IsUnusable(c.lastRow, 0)); // the label
        for (const int column : {2, 3}) {
            EXPECT_TRUE(section->IsUnusable(c.lastRow, column));
            EXPECT_EQ(section->GetEntry(c.lastRow, column), nullptr);
        }
        // A row past the end counts as unusable too, even in column 1, where the last row has its
        // value.
        EXPECT_TRUE(section->IsUnusable(c.lastRow + 1, 1));
    }
}

} // namespace
