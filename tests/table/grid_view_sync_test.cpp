/*
 * Checks how the table catches up with a figure that was changed outside it. Most tests show a
 * figure, alter it directly and then call UpdateViewsOfFigure, because the table works from its
 * own sections and copies until it is told of a change. They then compare the section order, row
 * counts, texts and selection with the figure. The last test applies removals as edit records and
 * undoes them, to show when the table lets go of its figure and that it stays empty afterwards.
 */
#include "document/edit_record.h"
#include "figures/group_figure.h"
#include "grid_view_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using SK = SectionKind;
using GridViewSyncTest = GridViewTest;

// The selection starts on row 1, the row that is removed first. Only row 0 is left, so both column
// and row fall back to -1 instead of pointing past the end. Removing the last row then takes the
// whole section away.
TEST_F(GridViewSyncTest, RowListsThatShrinkOrVanishShortenOrRemoveTheirSections)
{
    CGeometryFigure& figure = AddRectangle();
    figure.AppendControl(std::make_unique<CControlRow>());
    figure.AppendControl(std::make_unique<CControlRow>());
    m_View.SetFigure(&figure);
    Select(SK::Controls, 1, 1);

    // What undoing Add Row does to the figure.
    ASSERT_NE(figure.RemoveControlRow(1), nullptr);
    m_Document.UpdateViewsOfFigure(&figure, {});
    EXPECT_EQ(Section(SK::Controls).GetRowCount(), 1);
    int column = 0;
    int row = 0;
    m_View.GetCurrentSection()->GetSelection(column, row);
    EXPECT_EQ(column, -1);
    EXPECT_EQ(row, -1);

    ASSERT_NE(figure.RemoveControlRow(0), nullptr);
    m_Document.UpdateViewsOfFigure(&figure, {});
    EXPECT_EQ(IndexOf(SK::Controls), -1);
}

TEST_F(GridViewSyncTest, ANewConnectionPointAddsConnectAfterControls)
{
    CGeometryFigure& figure = AddRectangle();
    figure.AppendControl(std::make_unique<CControlRow>());
    m_View.SetFigure(&figure);
    figure.AppendConnectionPoint(std::make_unique<CConnectRow>());
    m_Document.UpdateViewsOfFigure(&figure, {});
    // IndexOf gives -1 for a missing section, so presence is checked before the positions are
    // compared.
    ASSERT_GE(IndexOf(SK::Connect), 0);
    EXPECT_EQ(IndexOf(SK::Connect), IndexOf(SK::Controls) + 1);
    // The table is stacked again with the new section.
    EXPECT_GT(Section(SK::Connect).GetOrigin().y, Section(SK::Controls).GetOrigin().y);
}

TEST_F(GridViewSyncTest, PropertyCopiesFollowChangesMadeElsewhere)
{
    CGeometryFigure& figure = AddRectangle();
    m_View.SetFigure(&figure);
    figure.SetLineWidth(9);
    figure.SetLockFlags(LockFlag::Height);
    // The figure already has the new width, but the table shows its old copy until the update
    // arrives.
    EXPECT_NE(Section(SK::Line).GetDisplayText(1, 1), "9");
    m_Document.UpdateViewsOfFigure(&figure, {});
    EXPECT_EQ(Section(SK::Line).GetDisplayText(1, 1), "9");
    EXPECT_EQ(Section(SK::Protection).GetDisplayText(1, 1), "TRUE");
    // A figure of another page's tree does not touch the table.
    CGeometryFigure& other = AddRectangle();
    figure.SetLineWidth(4);
    // This update names a rectangle that does not contain the shown figure, so the table keeps 9
    // although the figure now has 4.
    m_Document.UpdateViewsOfFigure(&other, {});
    EXPECT_EQ(Section(SK::Line).GetDisplayText(1, 1), "9");
    m_Document.UpdateViewsOfFigure(&Root(), {}); // the page root contains the figure
    EXPECT_EQ(Section(SK::Line).GetDisplayText(1, 1), "4");
}

TEST_F(GridViewSyncTest, GeometrySectionsFollowTheFiguresSections)
{
    CGeometryFigure& figure = AddRectangle();
    Polyline(figure, {{0, 0}, {10, 10}});
    m_View.SetFigure(&figure);
    // The rectangle's outline stands at table index 1 and the added polyline at 2.
    ASSERT_EQ(IndexOf(SK::Geometry, 1), 2);

    // A removed section goes.
    figure.DeleteSection(1);
    m_Document.UpdateViewsOfFigure(&figure, {});
    EXPECT_EQ(IndexOf(SK::Geometry, 1), -1);
    // Only the rectangle's section is left; its 6 rows are one more than its outline has.
    EXPECT_EQ(Section(SK::Geometry).GetRowCount(), 6);

    // A new count builds them all again where the first stood.
    Polyline(figure, {{0, 0}, {10, 10}, {20, 0}});
    Polyline(figure, {{5, 5}, {6, 6}});
    // The figure goes from one geometry section to three, so the table must hold them at indexes
    // 1, 2 and 3.
    m_Document.UpdateViewsOfFigure(&figure, {});
    EXPECT_EQ(IndexOf(SK::Geometry, 0), 1);
    EXPECT_EQ(IndexOf(SK::Geometry, 2), 3);
    // Three points give 4 rows, one more than the outline has. Captions count from 1, so the
    // section with index 2 is Geometry3.
    EXPECT_EQ(Section(SK::Geometry, 1).GetRowCount(), 4);
    EXPECT_EQ(Section(SK::Geometry, 2).GetCaption(), "Geometry3");

    // A row added to one section rebuilds that one.
    AddRow(figure, *figure.GetGeometrySection(2), RowKind::LineTo, {7, 7});
    m_Document.UpdateViewsOfFigure(&figure, {});
    // Two points gave 3 rows, and the added line makes it 4.
    EXPECT_EQ(Section(SK::Geometry, 2).GetRowCount(), 4);
}

TEST_F(GridViewSyncTest, ActionsAreRebuiltOnTheirOwnCount)
{
    CGeometryFigure& figure = AddRectangle();
    // The single variable is there to tell the two lists apart: after the update there must be two
    // actions but still one variable.
    figure.AppendUserCell(std::make_unique<CVariableRow>());
    figure.AppendAction(std::make_unique<CActionRow>());
    m_View.SetFigure(&figure);
    figure.AppendAction(std::make_unique<CActionRow>());
    m_Document.UpdateViewsOfFigure(&figure, {});
    EXPECT_EQ(Section(SK::Actions).GetRowCount(), 2);
    EXPECT_EQ(Section(SK::Variables).GetRowCount(), 1);
    EXPECT_EQ(IndexOf(SK::Actions), static_cast<int>(m_View.GetSectionCount()) - 1);
}

TEST_F(GridViewSyncTest, TheSelectionIsKeptInsideItsSection)
{
    CGeometryFigure& figure = AddRectangle();
    m_View.SetFigure(&figure);
    struct Case {
        int column;
        int row;
        int expectedColumn;
        int expectedRow;
    };
    // Transform has rows 0 to 4. Column 3 exists in row 1 but not in the shorter row 4, so there
    // only the column is cleared. Rows 5 and 99 are past the end and clear both, a column without
    // a row is cleared too, and a row without a column is kept.
    const Case cases[] = {
        {3, 1, 3, 1},    {3, 4, -1, 4},   {1, 4, 1, 4},   {1, 5, -1, -1},
        {1, 99, -1, -1}, {2, -1, -1, -1}, {-1, 2, -1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.column << ", " << c.row);
        m_View.SetCurrentSection(IndexOf(SK::Transform));
        // SetSelection takes the column first, unlike the fixture's Select, which takes the row
        // first.
        m_View.GetCurrentSection()->SetSelection(c.column, c.row);
        // Called directly because the figure has not changed; only the check of the selection
        // matters here.
        m_View.SyncWithFigure();
        int column = 0;
        int row = 0;
        m_View.GetCurrentSection()->GetSelection(column, row);
        EXPECT_EQ(column, c.expectedColumn);
        EXPECT_EQ(row, c.expectedRow);
    }
}

// The current section was the last one and went away: the table keeps a current section
// inside its list.
TEST_F(GridViewSyncTest, RemovingTheLastCurrentSectionKeepsTheIndexInsideTheList)
{
    CGeometryFigure& figure = AddRectangle();
    figure.AppendAction(std::make_unique<CActionRow>());
    m_View.SetFigure(&figure);
    Select(SK::Actions, 0, 2);
    ASSERT_NE(figure.RemoveActionRow(0), nullptr);
    m_Document.UpdateViewsOfFigure(&figure, {});
    EXPECT_EQ(IndexOf(SK::Actions), -1);
    ASSERT_NE(m_View.GetCurrentSection(), nullptr);
    // The old index would now point one past the end, so it has to move back to the new last
    // section.
    EXPECT_EQ(m_View.GetCurrentSectionIndex(), static_cast<int>(m_View.GetSectionCount()) - 1);
    EXPECT_EQ(m_View.GetCurrentSection()->GetKind(), SK::Misc);
    int column = 0;
    int row = 0;
    m_View.GetCurrentSection()->GetSelection(column, row);
    EXPECT_EQ(column, 2); // row 0 of Miscellaneous has four entries
    EXPECT_EQ(row, 0);

    // Hiding every later section and the current one moves back to the last visible one.
    figure.HideSections(SK::Misc);
    // A hidden section cannot remain current, and nothing visible follows it, so the search has to
    // go upwards.
    m_Document.UpdateViewsOfFigure(&figure, {});
    EXPECT_EQ(m_View.GetCurrentSection()->GetKind(), SK::TextField);
}

using GridViewCloseTest = GridViewTest;

// A table must not go on showing a figure that has left the page: deleting it, a group around
// it or its page empties the table, and undo does not bring it back into the table.
TEST_F(GridViewCloseTest, DeletingTheShownFigureOrWhatHoldsItEmptiesTheTable)
{
    // Another is the counter-case: an unrelated figure is deleted and the table must stay as it
    // was.
    enum class Deleted { Figure, Group, Page, Another };
    const Deleted cases[] = {Deleted::Figure, Deleted::Group, Deleted::Page, Deleted::Another};
    auto keep = std::make_unique<CPage>(); // a page that stays when the first one goes
    keep->SetRoot(std::make_unique<CGroupFigure>());
    Drawing().AddPage(std::move(keep));
    // All cases share one document. Each removal is undone at the end of its pass, so the next
    // pass finds the page in place again, along with the figures added earlier.
    for (const Deleted c : cases) {
        SCOPED_TRACE(static_cast<int>(c));
        CGroupFigure& group = AddGroup(Root());
        CGeometryFigure& figure = AddRectangle();
        CGeometryFigure& other = AddRectangle();
        if (c == Deleted::Group) {
            // Takes the figure out of the page root and hands it to the group, so that deleting
            // the group takes the figure with it.
            group.AddChild(Root().TakeChild(static_cast<std::size_t>(Root().IndexOf(&figure))));
            figure.SetParent(&group);
        }
        // A second table shows a figure that stays on the page in every case except the page's own
        // removal, so only that case may empty it.
        CGridView otherView;
        otherView.AttachDocument(&m_Document);
        otherView.SetFigure(&other);
        m_View.SetFigure(&figure);
        std::unique_ptr<CEditRecord> removal;
        if (c == Deleted::Page) {
            auto payload = std::make_unique<PageRemovePayload>();
            // Index 0 is the page with the test's figures; the page added above comes after it and
            // keeps the drawing from running out of pages.
            payload->index = 0;
            removal =
                std::make_unique<CEditRecord>(EditKind::RemovePage, nullptr, std::move(payload));
        } else {
            // The casts give the branches one common type, which the conditional needs. The extra
            // rectangle is created only in the Another case, since the other branches are not
            // evaluated.
            CFigure& deleted = c == Deleted::Group    ? static_cast<CFigure&>(group)
                               : c == Deleted::Figure ? static_cast<CFigure&>(figure)
                                                      : static_cast<CFigure&>(AddRectangle());
            removal =
                std::make_unique<CEditRecord>(EditKind::RemoveFigure, &deleted,
                                              std::make_unique<FigureRemovePayload>(
                                                  static_cast<CGroupFigure*>(deleted.GetParent())));
        }
        const bool closed = c != Deleted::Another;
        // The record is applied inside both brackets, which close in the reverse order, and the
        // single Undo below takes it back.
        m_Document.BeginEdit();
        m_Context.BeginChange();
        ASSERT_TRUE(m_Document.ApplyEditRecord(*removal));
        m_Context.EndChange();
        m_Document.EndEdit();
        EXPECT_EQ(m_View.GetFigure(), closed ? nullptr : &figure);
        EXPECT_EQ(m_View.GetSectionCount() == 0, closed);
        EXPECT_EQ(m_View.GetCurrentSection() == nullptr, closed);
        EXPECT_EQ(otherView.GetFigure(), c == Deleted::Page ? nullptr : &other);
        m_Document.Undo();
        // Undo puts the figure back on the page, but a table that was emptied must still show
        // none.
        EXPECT_EQ(m_View.GetFigure(), closed ? nullptr : &figure);
        // An update for the page root covers the restored figure as well, and even that must not
        // fill an emptied table again.
        m_Document.UpdateViewsOfFigure(&Root(), {});
        EXPECT_EQ(m_View.GetSectionCount() == 0, closed);
    }
}

} // namespace
