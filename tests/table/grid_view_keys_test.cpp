/*
 * Moves the selection of a shape table with its arrow commands, sends it Delete as a system key,
 * and checks where the selection ends and what the formula box holds. A test sets the figure
 * first, selects a start entry, then moves. The resulting place is read back as one comparable,
 * printable value. The key test also relies on a recorded Shift state that ends with its holder's
 * scope.
 */
#include "grid_view_fixture.h"
#include "platform/framework/wnd.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using SK = SectionKind;

/// A key held for the lifetime of the object.
class HeldTableKey {
public:
    // Tying the release to the scope means an ASSERT that leaves a test early can't leave the key
    // down for later tests.
    explicit HeldTableKey(int key) : m_Key(key) { RecordKeyState(key, true); }
    ~HeldTableKey() { RecordKeyState(m_Key, false); }
    HeldTableKey(const HeldTableKey&) = delete;
    HeldTableKey& operator=(const HeldTableKey&) = delete;

private:
    int m_Key;
};

struct PlaceTable {
    DWORD kind;
    int row;
    int column;
    bool operator==(const PlaceTable&) const = default;
};

// GoogleTest prints a failed comparison through this operator, so a wrong place reads as kind, row
// and column.
std::ostream& operator<<(std::ostream& out, const PlaceTable& place)
{
    return out << "kind " << place.kind << " row " << place.row << " column " << place.column;
}

class GridViewKeysFixture : public GridViewTest {
protected:
    PlaceTable Selected() const
    {
        // Needs a table with a current section. GetSelection takes the column first, whereas
        // PlaceTable and FindFirst put the row first.
        const CShapeSheetSection& current = *m_View.GetCurrentSection();
        int column = -1;
        int row = -1;
        current.GetSelection(column, row);
        return PlaceTable{current.GetKind(), row, column};
    }
};

TEST_F(GridViewKeysFixture, ArrowsWalkColumnsRowsAndTheVisibleOpenSections)
{
    CGeometryFigure& figure = AddRectangle();
    figure.AppendControl(std::make_unique<CControlRow>());
    m_View.SetFigure(&figure);
    CShapeSheetSection& geometry = Section(SK::Geometry);
    int geometryRow = -1;
    int geometryColumn = -1;
    ASSERT_TRUE(geometry.FindFirst(geometryRow, geometryColumn));
    int lastRow = -1;
    int lastColumn = -1;
    ASSERT_TRUE(Section(SK::Transform).FindLast(lastRow, lastColumn));
    EXPECT_EQ(lastRow, 4); // OriginY, on the short last row
    EXPECT_EQ(lastColumn, 1);

    struct Case {
        const char* what;
        PlaceTable from;
        void (CGridView::*move)();
        PlaceTable to;
    } const cases[] = {
        {"down from a column's last row to the next column's top",
         {SK::Transform, 4, 1}, &CGridView::MoveDown, {SK::Transform, 0, 3}},
        {"down from the last column to the next section",
         {SK::Transform, 3, 3}, &CGridView::MoveDown, {SK::Geometry, geometryRow, geometryColumn}},
        {"up from row 0 of column 3 past the labels", {SK::Transform, 0, 3}, &CGridView::MoveUp,
         {SK::Transform, 4, 1}},
        {"up from row 0 of column 1 to the previous section's last entry",
         {SK::Geometry, geometryRow, geometryColumn}, &CGridView::MoveUp, {SK::Transform, 4, 1}},
        {"right from a row's end skips the next row's label", {SK::Transform, 0, 3},
         &CGridView::MoveRight, {SK::Transform, 1, 1}},
        {"left from a row's start to the row above", {SK::Transform, 1, 1}, &CGridView::MoveLeft,
         {SK::Transform, 0, 3}},
    };
    // Each case selects its own start, so none depends on where the one before ended. The box must
    // follow the move and hold the edit text of the new entry.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Select(c.from.kind, c.from.row, c.from.column);
        (m_View.*c.move)();
        EXPECT_EQ(Selected(), c.to);
        EXPECT_EQ(m_Box.GetWindowText(),
                  m_View.GetCellText(m_View.GetCurrentSectionIndex(), c.to.row, c.to.column,
                                     CellTextEdit));
    }
}

TEST_F(GridViewKeysFixture, CollapsedAndHiddenSectionsAreSkippedAndTheEndKeepsTheSelection)
{
    CGeometryFigure& figure = AddRectangle();
    figure.CollapseSections(SK::Geometry);
    figure.HideSections(SK::Line);
    m_View.SetFigure(&figure);
    // Row 3 is the last row with a column 3, since row 4 is short, so the next move down has to
    // leave the section. Geometry is collapsed and Line hidden, which makes Fill the next stop.
    Select(SK::Transform, 3, 3);
    m_View.MoveDown();
    EXPECT_EQ(Selected().kind, SK::Fill);
    m_View.MoveUp();
    // The first move up returns from Fill to Transform's last entry, row 4 of column 1; the second
    // still has rows above it and stays in the section.
    m_View.MoveUp();
    EXPECT_EQ(Selected().kind, SK::Transform);

    // The very last entry: nothing further, the selection stays and the box is reloaded.
    const int last = static_cast<int>(m_View.GetSectionCount()) - 1;
    int row = -1;
    int column = -1;
    ASSERT_TRUE(m_View.GetSection(last)->FindLast(row, column));
    Select(m_View.GetSection(last)->GetKind(), row, column);
    m_Box.SetEditText("typed");
    m_View.MoveDown();
    m_View.MoveRight();
    EXPECT_EQ(Selected(), (PlaceTable{m_View.GetSection(last)->GetKind(), row, column}));
    EXPECT_EQ(m_Box.GetWindowText(), m_View.GetCellText(last, row, column, CellTextEdit));
}

TEST_F(GridViewKeysFixture, MovingUpAtTheTopNeverScrollsAboveZero)
{
    m_View.SetFigure(&AddRectangle());
    // The offset of 10 is less than one row of 18 pixels: going back a whole row would give -8, so
    // the position has to stop at 0.
    m_View.OnVScroll(SB_THUMBTRACK, 10, nullptr);
    EXPECT_EQ(m_View.GetScrollPosition().y, 10);
    Select(SK::Transform, 1, 1);
    m_View.MoveUp();
    EXPECT_EQ(m_View.GetScrollPosition().y, 0);
    m_View.ScrollBy(0, -50);
    EXPECT_EQ(m_View.GetScrollPosition().y, 0);
}

TEST_F(GridViewKeysFixture, AltShiftDeleteCutsInTheBoxAndAltDeleteDoesNothing)
{
    m_View.SetFigure(&AddRectangle());
    Select(SK::Transform, 0, 1);
    const std::string text = m_Box.GetWindowText();
    ASSERT_FALSE(text.empty());
    // Selects the whole text, so a cut empties the box and a key that does nothing is told apart
    // by the unchanged text.
    m_Box.SetSel(0, -1);
    MSG alone{&m_View, WM_SYSKEYDOWN, VK_DELETE, 0, {}};
    EXPECT_TRUE(m_View.PreTranslateMessage(&alone));
    EXPECT_EQ(m_Box.GetWindowText(), text);
    {
        // The message carries only Delete with Alt; Shift is read from the recorded key state, so
        // it must be held while the message is handled.
        HeldTableKey shift(VK_SHIFT);
        MSG cut{&m_View, WM_SYSKEYDOWN, VK_DELETE, 0, {}};
        EXPECT_TRUE(m_View.PreTranslateMessage(&cut));
    }
    EXPECT_EQ(m_Box.GetWindowText(), "");
}

} // namespace
