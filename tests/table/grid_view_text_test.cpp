/*
 * Pins the texts the table gives for an entry, which is addressed by section kind, row and column.
 * The same cell can read differently when it is shown, copied, edited or named, so the tests
 * compare those forms side by side. Each test first changes a figure, then hands it to m_View with
 * SetFigure and reads the text back through the fixture's section lookups. The expected strings
 * follow from lengths in units of 0.1 mm and angles in radians.
 */
#include "core/length_text.h"
#include "grid_view_fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using SK = SectionKind;
using GridViewTextTest = GridViewTest;

// Shows where copying departs from showing. A geometry D of 0.5 shows as an angle, 28.65 deg, but
// copies as a length, 0.5 * 0.1 = 0.0500 mm; C does the same, 2.000 against 0.2000 mm. The
// character size loses its pt when copied.
TEST_F(GridViewTextTest, ValuesShowAsLengthsAnglesAndSizes)
{
    CGeometryFigure& figure = AddCurvedFigure();
    // In radians: 0.5 * 180 / pi = 28.65 degrees. The transform section puts two blanks before deg
    // and the geometry section one, so the two strings below must not be made alike.
    figure.Angle.SetValue(0.5);
    figure.GetTextBlock()->GetCharRuns().front()->Size.SetValue(10);
    m_View.SetFigure(&figure);
    struct Case {
        const char* what;
        DWORD kind;
        int row;
        int column;
        // What GetDisplayText must give; the copied text is kept apart because the two differ for
        // some cells.
        std::string shown;
        std::string copied;
    };
    // The line width is expected as the bare stored integer, with no unit, and is read from the
    // figure so that the case does not depend on its default.
    const Case cases[] = {
        {"Width", SK::Transform, 0, 1, "20 mm", "20 mm"},
        {"Angle: two blanks", SK::Transform, 2, 1, "28.65  deg", "28.65  deg"},
        {"FlipX", SK::Transform, 0, 3, "FALSE", "FALSE"},
        {"a label", SK::Transform, 0, 0, "Width", "Width"},
        {"geometry D: one blank", SK::Geometry, 3, 6, "28.65 deg", "0.0500 mm"},
        {"geometry C", SK::Geometry, 3, 5, "2.000", "0.2000 mm"},
        {"geometry X", SK::Geometry, 2, 1, "20 mm", "20 mm"},
        {"geometry Filled", SK::Geometry, 0, 2, "FALSE", "FALSE"},
        {"Size", SK::Character, 0, 2, "10 pt", "10"},
        {"LineWidth", SK::Line, 1, 1, std::to_string(figure.GetLineFormat().LineWidth),
         std::to_string(figure.GetLineFormat().LineWidth)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const CShapeSheetSection& section = Section(c.kind);
        EXPECT_EQ(section.GetDisplayText(c.row, c.column), c.shown);
        EXPECT_EQ(section.GetCopyText(c.row, c.column), c.copied);
    }
}

// An invalid cell gives the error text in place of its number and unit, in the copy as well as on
// display.
TEST_F(GridViewTextTest, AnInvalidValueShowsAnError)
{
    CGeometryFigure& figure = AddRectangle();
    figure.Width.SetValid(FALSE);
    figure.Angle.SetValid(FALSE);
    m_View.SetFigure(&figure);
    const CShapeSheetSection& transform = Section(SK::Transform);
    // Row 0 holds Width and row 2 Angle, so both a length and an angle are covered.
    for (const int row : {0, 2}) {
        EXPECT_EQ(transform.GetDisplayText(row, 1), "#ERROR!");
        EXPECT_EQ(transform.GetCopyText(row, 1), "#ERROR!");
    }
    EXPECT_EQ(figure.Width.GetValueText(), "#ERROR!");
}

// In feet and fractional inches the display falls back to decimal feet, while the copy keeps the
// form of the drawing's unit.
TEST_F(GridViewTextTest, FeetAndFractionalInchesShowAsFeetAndCopyInTheirOwnForm)
{
    CGeometryFigure& figure = AddRectangle();
    // 2.5 feet at 3050 units to the foot, which is why exactly 2.5000 ft is expected below.
    figure.Width.SetValue(3050 * 2.5);
    Drawing().SetUnits(kUnitFeetFractionalInches);
    m_View.SetFigure(&figure);
    const CShapeSheetSection& transform = Section(SK::Transform);
    EXPECT_EQ(transform.GetDisplayText(0, 1), "2.5000 ft");
    EXPECT_EQ(transform.GetCopyText(0, 1), FormatLength(3050 * 2.5, kUnitFeetFractionalInches, TRUE));
    // Guards the two checks above: if both forms came out equal, they would no longer show that
    // display and copy take different paths.
    EXPECT_NE(transform.GetCopyText(0, 1), transform.GetDisplayText(0, 1));
}

// With formulas shown, a proportional cell reads as its reference times a factor, and a cell
// without a formula as its plain number with six decimals and no unit.
TEST_F(GridViewTextTest, FormulasModeShowsFormulasAndScaledForms)
{
    CGeometryFigure& figure = AddRectangle();
    figure.MakeCellProportional(&figure.LocPinX, &figure.Width);
    figure.LocPinX.SetValue(100);
    // Repeated after the value is set, so that the factor belongs to the new value: 100 / 200 =
    // 0.5, hence Width*0.500000.
    figure.MakeCellProportional(&figure.LocPinX, &figure.Width);
    m_View.SetFigure(&figure);
    m_View.SetShowFormulas(TRUE);
    const CShapeSheetSection& transform = Section(SK::Transform);
    EXPECT_EQ(transform.GetDisplayText(2, 3), "Width*0.500000");
    EXPECT_EQ(transform.GetCopyText(2, 3), "Width*0.500000");
    EXPECT_EQ(transform.GetEntryText(2, 3), "Width*0.500000");
    EXPECT_EQ(transform.GetDisplayText(0, 1), "200.000000");
}

// Runs GetCellText first with the mode passed in, then with the mode left to the keys held down.
TEST_F(GridViewTextTest, TheKeysHeldChooseTheTextOfAnEntry)
{
    CGeometryFigure& figure = AddCurvedFigure();
    figure.AppendControl(std::make_unique<CControlRow>());
    // Only the second control gets an X of 55. Names count from 1, so row 1 is Controls.X2, and
    // its value reads 5.5000 mm.
    figure.AppendControl(std::make_unique<CControlRow>()).X.SetValue(55);
    figure.Angle.SetValue(0.5);
    CGeometryFigure& ellipse = AddEllipse();
    CGeometryFigure& text = AddTextFigure("Note");
    CConnectorFigure& connector = AddConnector(); // from (100, 100) to (400, 300)
    struct Case {
        const char* what;
        CFigure* figure;
        DWORD kind;
        int row;
        int column;
        // The mode decides more than the formulas flag does: editing a scaled cell gives its
        // formula even with formulas off, and the number mode drops the unit even with them on.
        int mode;
        BOOL formulas;
        std::string text;
    };
    // An empty text is expected where an entry has no name to give, as for line and protection
    // entries. The ellipse's C of 2 is scaled from a width of 200, so its factor is 2 / 200 =
    // 0.01. The cases are grouped by figure to keep changes of figure few.
    const Case cases[] = {
        {"edit a plain width", &figure, SK::Transform, 0, 1, CellTextEdit, FALSE, "20 mm"},
        {"edit a plain angle", &figure, SK::Transform, 2, 1, CellTextEdit, FALSE, "28.65  deg"},
        {"edit FlipX", &figure, SK::Transform, 0, 3, CellTextEdit, FALSE, "FALSE"},
        {"edit in formulas mode", &figure, SK::Transform, 0, 1, CellTextEdit, TRUE, "200.000000"},
        {"value", &figure, SK::Transform, 0, 1, CellTextValue, FALSE, "20 mm"},
        {"number", &figure, SK::Geometry, 2, 1, CellTextNumber, TRUE, "200.00"},
        {"name of a control", &figure, SK::Controls, 1, 1, CellTextName, FALSE, "Controls.X2"},
        {"name of a geometry cell", &figure, SK::Geometry, 3, 4, CellTextName, FALSE,
         "Geometry1.B3"},
        {"name of Filled", &figure, SK::Geometry, 0, 2, CellTextName, FALSE, "Geometry1.Filled"},
        {"name of Angle", &figure, SK::Transform, 2, 1, CellTextName, FALSE, "Angle"},
        {"name of a line entry", &figure, SK::Line, 1, 1, CellTextName, FALSE, ""},
        {"name of a protection entry", &figure, SK::Protection, 0, 1, CellTextName, FALSE, ""},
        {"name of FillForegnd", &figure, SK::Fill, 1, 1, CellTextName, FALSE, "FillForegnd"},
        {"a transform label", &figure, SK::Transform, 1, 0, CellTextName, FALSE, "Height"},
        {"a line label", &figure, SK::Line, 1, 0, CellTextEdit, FALSE, ""},
        // An ellipse's half ellipses: their control point, aspect and turn.
        {"ellipse B", &ellipse, SK::Geometry, 3, 4, CellTextValue, FALSE, "10 mm"},
        {"ellipse C", &ellipse, SK::Geometry, 2, 5, CellTextValue, FALSE, "2.000"},
        {"ellipse C, edit: its scaled form", &ellipse, SK::Geometry, 2, 5, CellTextEdit, FALSE,
         "Width*0.010000"},
        {"ellipse D", &ellipse, SK::Geometry, 2, 6, CellTextValue, FALSE, " 0.00  deg"},
        {"ellipse A, number", &ellipse, SK::Geometry, 2, 3, CellTextNumber, TRUE, "100.00"},
        {"name of ellipse C", &ellipse, SK::Geometry, 2, 5, CellTextName, FALSE, "Geometry1.C2"},
        // A text figure: its text, and no line or fill.
        {"the text", &text, SK::TextField, 0, 1, CellTextValue, FALSE, "Note"},
        {"the text's name", &text, SK::TextField, 0, 1, CellTextName, FALSE, "TheText"},
        {"no line", &text, SK::Line, 0, 1, CellTextEdit, FALSE, "0"},
        {"no fill", &text, SK::Fill, 0, 1, CellTextValue, FALSE, "0"},
        {"name of Size", &text, SK::Character, 0, 2, CellTextName, FALSE, "Char.Size1"},
        // A connector's ends.
        {"BeginX", &connector, SK::Endpoints, 0, 1, CellTextValue, FALSE, "10 mm"},
        {"EndY in formulas mode", &connector, SK::Endpoints, 1, 3, CellTextEdit, TRUE,
         "300.000000"},
        {"EndX, number: the value text", &connector, SK::Endpoints, 0, 3, CellTextNumber, TRUE,
         "400.000"},
        {"name of BeginY", &connector, SK::Endpoints, 1, 1, CellTextName, FALSE, "BeginY"},
        {"name of EndX", &connector, SK::Endpoints, 0, 3, CellTextName, FALSE, "EndX"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (m_View.GetFigure() != c.figure)
            m_View.SetFigure(c.figure);
        // Set for every case, since the view would otherwise carry the flag over from the case
        // before.
        m_View.SetShowFormulas(c.formulas);
        // The section's index is looked up after the figure is set, because the sections are those
        // of the figure on view.
        EXPECT_EQ(m_View.GetCellText(IndexOf(c.kind), c.row, c.column, c.mode), c.text);
    }

    // The last case left the connector on view; the controls checked below belong to the curved
    // figure.
    m_View.SetFigure(&figure);
    const int controls = IndexOf(SK::Controls);
    // The keys held pick the mode: Alt wins over Ctrl.
    m_View.SetShowFormulas(FALSE);
    // Ctrl counts 1 and Alt adds 4, so both together give 5. Ctrl alone yields the value, and with
    // Alt added the name wins.
    RecordKeyState(VK_CONTROL, true);
    EXPECT_EQ(CGridView::GetModifierFlags(), 1);
    EXPECT_EQ(m_View.GetCellText(controls, 1, 1), "5.5000 mm");
    RecordKeyState(VK_MENU, true);
    EXPECT_EQ(CGridView::GetModifierFlags(), 5);
    EXPECT_EQ(m_View.GetCellText(controls, 1, 1), "Controls.X2");
    // Both keys are released again, since the recorded state lies outside the view and would
    // change the default mode of later calls.
    RecordKeyState(VK_MENU, false);
    RecordKeyState(VK_CONTROL, false);
    EXPECT_EQ(CGridView::GetModifierFlags(), 0);
}

} // namespace
