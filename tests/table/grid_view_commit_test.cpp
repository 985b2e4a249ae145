/*
 * Types texts into the table's edit box, commits them to a figure's cells and property entries,
 * and checks what is stored, what is shown and what undo and redo bring back. The table tests pick
 * an entry by section kind, row and column, and compare the figure itself with the section's
 * display text, so that neither can drift from the other. Refused texts must leave no trace, not
 * even an undo step. The last part runs one long sequence twice, with end cells made on demand and
 * made beforehand, and requires identical records of both runs.
 */
#include "core/formula_cells.h"
#include "core/formula_names.h"
#include "document/flat_file_fixtures.h"
#include "document/undo_history.h"
#include "grid_view_fixture.h"
#include "platform/framework/message_box.h"
#include "platform/framework/string_table.h"
#include "text/text_block.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using SK = SectionKind;
using GridViewCommitTest = GridViewTest;

// Angle cells hold radians, so 45 typed as degrees is expected as kPiTable / 4, about 0.785.
constexpr double kPiTable = 3.14159265358979323846;

// Each commit is one undo step that brings back the value the cell had.
TEST_F(GridViewCommitTest, TypedNumbersTakeUnitsWhereThePositionHasThem)
{
    // Tells the loop which figure to create; a case that names no shape gets a rectangle.
    enum class Shape { Rectangle, Ellipse, Connector, Text };
    struct Case {
        const char* what;
        DWORD kind;
        int row;
        int column;
        BOOL formulas;
        std::string text;
        double stored;
        Shape shape = Shape::Rectangle;
    };
    // Lengths are stored in 0.1 mm. In values mode a bare 12 means 12 mm and stores 120; in
    // formulas mode it is taken as the stored number, 12. A written unit counts in formulas mode
    // too: 2 in is 50.8 mm, hence 508. Angles follow the same pattern, with 45 read as degrees or
    // as raw radians.
    const Case cases[] = {
        {"width in display units", SK::Transform, 0, 1, FALSE, "12", 120},
        {"width in formulas mode", SK::Transform, 0, 1, TRUE, "12", 12},
        {"width with a unit", SK::Transform, 0, 1, TRUE, "2 in", 508},
        {"angle in degrees", SK::Transform, 2, 1, FALSE, "45", kPiTable / 4},
        {"angle with deg in formulas", SK::Transform, 2, 1, TRUE, "45 deg", kPiTable / 4},
        {"angle in radians in formulas", SK::Transform, 2, 1, TRUE, "45", 45},
        {"size in points", SK::Character, 0, 2, FALSE, "10", 10},
        {"size in points, formulas", SK::Character, 0, 2, TRUE, "10", 10},
        // 10 mm is 28.35 points; the size cell holds whole points.
        {"size in millimetres", SK::Character, 0, 2, FALSE, "10 mm", 28},
        {"a unit where none belongs", SK::Transform, 0, 3, FALSE, "3 mm", 3},
        {"a flip as TRUE", SK::Transform, 1, 3, FALSE, "TRUE", 1},
        {"an ellipse's C: no unit", SK::Geometry, 2, 5, FALSE, "3", 3, Shape::Ellipse},
        {"an ellipse's D in degrees", SK::Geometry, 2, 6, FALSE, "90", kPiTable / 2,
         Shape::Ellipse},
        {"an ellipse's B in display units", SK::Geometry, 3, 4, FALSE, "4", 40, Shape::Ellipse},
        {"an ellipse's width", SK::Transform, 0, 1, FALSE, "30", 300, Shape::Ellipse},
        {"a connector's BeginX in display units", SK::Endpoints, 0, 1, FALSE, "12", 120,
         Shape::Connector},
        {"a connector's EndY with a unit", SK::Endpoints, 1, 3, TRUE, "2 cm", 200,
         Shape::Connector},
        {"a connector's width", SK::Transform, 0, 1, FALSE, "50", 500, Shape::Connector},
        {"a text figure's size", SK::Character, 0, 2, FALSE, "12", 12, Shape::Text},
        {"a text figure's TextWidth", SK::TextTransform, 0, 1, FALSE, "5", 50, Shape::Text},
        {"a text figure's TextAngle", SK::TextTransform, 0, 3, FALSE, "90", kPiTable / 2,
         Shape::Text},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CGeometryFigure& figure = c.shape == Shape::Ellipse     ? AddEllipse()
                                  : c.shape == Shape::Connector ? AddConnector()
                                  : c.shape == Shape::Text      ? AddTextFigure()
                                                                : AddRectangle();
        m_View.SetFigure(&figure);
        // Set before the texts are read and committed, because the mode decides both how the cell
        // is displayed and how a bare number is understood.
        m_View.SetShowFormulas(c.formulas);
        // The pointer is kept to show that a commit writes into the existing cell and does not put
        // another in its place.
        const CCell* before = Section(c.kind).GetEntry(c.row, c.column)->cell;
        const double old = before->GetValue();
        // A cell need not start as a plain value, so its kind is noted and compared after the undo
        // along with its number.
        const bool wasPlain = before->IsPlainValue();
        const std::string shown = Section(c.kind).GetDisplayText(c.row, c.column);
        ASSERT_TRUE(Commit(c.kind, c.row, c.column, c.text));
        const CCell* cell = Section(c.kind).GetEntry(c.row, c.column)->cell;
        EXPECT_EQ(cell, before);
        EXPECT_NEAR(cell->GetValue(), c.stored, 1e-9);
        EXPECT_TRUE(cell->IsPlainValue());
        // A single Undo has to be enough; if the commit had left two steps, the old value or
        // display text would not be back yet.
        m_Document.Undo();
        EXPECT_NEAR(cell->GetValue(), old, 1e-9);
        EXPECT_EQ(cell->IsPlainValue(), wasPlain);
        EXPECT_EQ(Section(c.kind).GetDisplayText(c.row, c.column), shown);
    }
}

TEST_F(GridViewCommitTest, PropertyEntriesTakeWholeNumbersAndTheWordsTrueAndFalse)
{
    CGeometryFigure& figure = AddRectangle();
    m_View.SetFigure(&figure);
    // A lock is a bit in the figure's flags but a number in its entry, so both sides are checked:
    // the word TRUE sets the bit and reads back as 1.
    EXPECT_TRUE(Commit(SK::Protection, 0, 1, "TRUE")); // LockWidth
    EXPECT_TRUE(figure.GetLockFlags() & LockFlag::Width);
    EXPECT_EQ(Section(SK::Protection).GetEntry(0, 1)->value, 1);
    EXPECT_TRUE(Commit(SK::Protection, 0, 1, "FALSE"));
    EXPECT_FALSE(figure.GetLockFlags() & LockFlag::Width);
    // A lock entry accepts the number 5 and still shows TRUE, whereas LineWidth below shows the
    // number it was given.
    EXPECT_TRUE(Commit(SK::Protection, 1, 1, "5")); // LockHeight
    EXPECT_EQ(Section(SK::Protection).GetDisplayText(1, 1), "TRUE");
    EXPECT_TRUE(Commit(SK::Line, 1, 1, "7")); // LineWidth
    EXPECT_EQ(figure.GetLineFormat().LineWidth, 7);
    EXPECT_EQ(Section(SK::Line).GetDisplayText(1, 1), "7");
}

TEST_F(GridViewCommitTest, ATextThatIsNoNumberIsAFormula)
{
    CGeometryFigure& figure = AddRectangle();
    m_View.SetFigure(&figure);
    m_View.SetShowFormulas(TRUE);
    // The rectangle is 200 wide, so Width/4 gives 50.
    EXPECT_TRUE(Commit(SK::Transform, 1, 1, "Width/4"));
    EXPECT_EQ(figure.Height.GetFormula(), "Width/4");
    EXPECT_DOUBLE_EQ(figure.Height.GetValue(), 50);
    // The leading 5 must not be taken alone and the rest dropped: the whole text is compiled as a
    // formula and gives 8.
    EXPECT_TRUE(Commit(SK::Transform, 3, 1, "5 + 3")); // a number with a rest that is no unit
    EXPECT_TRUE(figure.OriginX.IsFormula());
    EXPECT_DOUBLE_EQ(figure.OriginX.GetValue(), 8);
}

// The text field holds a string: a quoted formula gives its text, and a typed number stays the
// text as typed instead of emptying it.
TEST_F(GridViewCommitTest, TheTextFieldTakesTheTypedTextAndUndoBringsTheOldOneBack)
{
    const struct {
        const char* typed;
        const char* text;
    } cases[] = {{"\"Hello\"", "Hello"}, {"12", "12"}, {"12 mm", "12 mm"}, {"-0.5", "-0.5"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // Each case gets a fresh figure with the text "Note", so the undo check has a known text
        // to return to.
        CGeometryFigure& figure = AddTextFigure("Note");
        m_View.SetFigure(&figure);
        ASSERT_TRUE(Commit(SK::TextField, 0, 1, c.typed));
        EXPECT_EQ(figure.GetText(), c.text);
        EXPECT_EQ(Section(SK::TextField).GetDisplayText(0, 1), c.text);
        m_Document.Undo();
        EXPECT_EQ(figure.GetText(), "Note");
        EXPECT_EQ(Section(SK::TextField).GetDisplayText(0, 1), "Note");
    }
}

// Each refused text leaves the figure, the history and the box as they were, and names what
// was wrong under "Error".
TEST_F(GridViewCommitTest, RefusedTextsChangeNothing)
{
    struct Case {
        const char* what;
        DWORD kind;
        int row;
        int column;
        std::string text;
        UINT message; // 0: refused without a message (nothing to commit)
    };
    // The first three go to property entries, which answer with message 33114; the cells answer
    // with 33113. 99999999999 is past the int maximum of 2147483647, and 1e999 is past the largest
    // double, about 1.8e308. 1e308 is still a valid double, but a mile is about 1.6e7 tenths of a
    // millimetre, so the product overflows.
    const Case cases[] = {
        {"lower-case true in a protection entry", SK::Protection, 0, 1, "true", 33114},
        {"a fraction in an integer entry", SK::Line, 1, 1, "1.5", 33114},
        {"a number past the int range", SK::Line, 1, 1, "99999999999", 33114},
        {"a formula that does not compile", SK::Transform, 0, 1, "12 xyz", 33113},
        {"not a number", SK::Transform, 0, 1, "nan", 33113},
        {"an infinite number", SK::Transform, 0, 1, "inf", 33113},
        {"a number beyond the doubles", SK::Transform, 0, 1, "1e999", 33113},
        {"a number that grows infinite with its unit", SK::Transform, 0, 1, "1e308 mi", 33113},
        {"an empty box", SK::Transform, 0, 1, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CGeometryFigure& figure = AddRectangle();
        m_View.SetFigure(&figure);
        // Selecting comes before typing, because the selection decides which entry the text is for
        // and loads the box with that entry's own text.
        Select(c.kind, c.row, c.column);
        // All three values are noted in every case, so a text that lands in the wrong entry is
        // noticed as well.
        const double width = figure.Width.GetValue();
        const int lineWidth = figure.GetLineFormat().LineWidth;
        const DWORD locks = figure.GetLockFlags();
        const int steps = Drawing().GetUndoHistory().GetStepCount();
        m_Box.SetEditText(c.text);
        // The answer is queued before the commit, so the box it raises is answered at once. A
        // count of 0 afterwards shows that the queued answer was used, and so that the box did
        // appear.
        if (c.message)
            CMessageBoxHook::Get().ScriptAnswer(IDOK, LoadString(c.message));
        m_View.OnAcceptChanges();
        EXPECT_EQ(CMessageBoxHook::Get().GetScriptedAnswerCount(), 0u);
        if (c.message) {
            // Asserted rather than expected, because back() on an empty vector is undefined.
            ASSERT_FALSE(CMessageBoxHook::Get().GetAnsweredBoxes().empty());
            EXPECT_EQ(CMessageBoxHook::Get().GetAnsweredBoxes().back().request.caption, "Error");
        }
        EXPECT_EQ(figure.Width.GetValue(), width);
        // A formula that fails to compile must not stay behind in the cell, even if the number is
        // unchanged.
        EXPECT_TRUE(figure.Width.IsPlainValue());
        EXPECT_EQ(figure.GetLineFormat().LineWidth, lineWidth);
        EXPECT_EQ(figure.GetLockFlags(), locks);
        EXPECT_EQ(Drawing().GetUndoHistory().GetStepCount(), steps);
        EXPECT_EQ(m_Box.GetWindowText(), c.text);
        // Clears the answers and the recorded boxes, so that the next case cannot pass on a box
        // raised by this one.
        CMessageBoxHook::Get().Reset();
    }
}

TEST_F(GridViewCommitTest, EnterCommitsAndEscReloads)
{
    CGeometryFigure& figure = AddRectangle();
    m_View.SetFigure(&figure);
    Select(SK::Transform, 0, 1);
    // 30 is read as millimetres and stored as 300; after Esc below, the box shows that value again
    // with its unit, as "30 mm".
    m_Box.SetEditText("30");
    m_View.OnEditChange();
    EXPECT_TRUE(m_View.IsEditPending());
    m_View.OnAcceptChanges();
    EXPECT_FALSE(m_View.IsEditPending());
    EXPECT_DOUBLE_EQ(figure.Width.GetValue(), 300);

    m_Box.SetEditText("99");
    m_View.OnEditChange();
    m_View.OnCancelChanges();
    EXPECT_EQ(m_Box.GetWindowText(), "30 mm");
    EXPECT_FALSE(m_View.IsEditPending());

    // Selects the whole text, so the inserted word replaces "30 mm" instead of joining it.
    m_Box.SetSel(0, -1);
    m_View.InsertIntoEditBox("Height");
    EXPECT_EQ(m_Box.GetWindowText(), "Height");
}

// Undo of a commit brings back the cell exactly: value, formula text, kind and a scaled form
// with its own base.
TEST_F(GridViewCommitTest, EachCommitIsOneUndoStep)
{
    CGeometryFigure& figure = AddRectangle();
    CTextBlock& block = *figure.GetTextBlock();
    // Gives the text block's cells their scaled forms, and the recalculation brings their values
    // up to date before they are noted. The loop below asserts that each cell is scaled, since
    // undo could not restore a form that was never there.
    block.SetDefaultFormulas();
    for (CCell* cell : {&block.TextWidth, &block.TextHeight, &block.TextPinX, &block.TextPinY,
                        &block.TextOriginX, &block.TextOriginY})
        cell->ForceRecalc();
    // The value is set first, as the proportion is taken from it: 100 against a Width of 200 is
    // one half.
    figure.LocPinX.SetValue(100);
    figure.MakeCellProportional(&figure.LocPinX, &figure.Width);
    m_View.SetFigure(&figure);
    m_View.SetShowFormulas(TRUE);
    struct Case {
        const char* what;
        DWORD kind;
        int row;
        int column;
        CCell* cell;
        const char* reference;
        const CCell* base;
    };
    // The bases differ on purpose. TextPinX follows TextWidth, which itself follows the figure's
    // Width, so an undo that tied every cell to the figure would fail here. The reference text has
    // to name the same cell as the base.
    const Case cases[] = {
        {"LocPinX", SK::Transform, 2, 3, &figure.LocPinX, "Width*", &figure.Width},
        {"TextPinX", SK::TextTransform, 1, 3, &block.TextPinX, "TextWidth*", &block.TextWidth},
        {"TextPinY", SK::TextTransform, 2, 3, &block.TextPinY, "TextHeight*", &block.TextHeight},
        {"TextWidth", SK::TextTransform, 0, 1, &block.TextWidth, "Width*", &figure.Width},
        {"TextOriginY", SK::TextTransform, 3, 1, &block.TextOriginY, "Height*", &figure.Height},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Read before the commit, which turns the cell into a plain value and so drops the scaled
        // form.
        const std::string scaled = c.cell->GetFormulaText(c.reference);
        ASSERT_TRUE(c.cell->IsScaled());
        const double value = c.cell->GetValue();
        ASSERT_TRUE(c.cell->GetScaledReference() == c.base);
        ASSERT_TRUE(Commit(c.kind, c.row, c.column, "3"));
        EXPECT_TRUE(m_Document.GetDrawing().GetUndoHistory().CanUndo());
        EXPECT_TRUE(c.cell->IsPlainValue());
        m_Document.Undo();
        EXPECT_TRUE(c.cell->IsScaled());
        EXPECT_TRUE(c.cell->GetScaledReference() == c.base); // it follows its own base again
        EXPECT_EQ(c.cell->GetFormulaText(c.reference), scaled);
        EXPECT_DOUBLE_EQ(c.cell->GetValue(), value);
    }

    // A formula comes back with its text.
    figure.Height.SetFormula("Width/4");
    // This formula bypasses the view, so the test compiles it against the figure, which resolves
    // the name Width, and then recalculates to get 50.
    ASSERT_TRUE(figure.Height.Compile(&figure));
    figure.Height.ForceRecalc();
    ASSERT_TRUE(Commit(SK::Transform, 1, 1, "70"));
    EXPECT_DOUBLE_EQ(figure.Height.GetValue(), 70);
    m_Document.Undo();
    EXPECT_TRUE(figure.Height.IsFormula());
    EXPECT_EQ(figure.Height.GetFormula(), "Width/4");
    EXPECT_DOUBLE_EQ(figure.Height.GetValue(), 50);

    // A property entry comes back too.
    const int lineWidth = figure.GetLineFormat().LineWidth;
    // LineWidth is a property of the line format and not a cell, so its undo is checked
    // separately.
    ASSERT_TRUE(Commit(SK::Line, 1, 1, "9"));
    m_Document.Undo();
    EXPECT_EQ(figure.GetLineFormat().LineWidth, lineWidth);
}

// A formula that undo or redo put back is marked as restored; a typed one is not, and a value
// typed over it clears the mark.
TEST_F(GridViewCommitTest, AFormulaPutBackByUndoOrRedoIsARestoredFormula)
{
    CGeometryFigure& figure = AddRectangle();
    m_View.SetFigure(&figure);
    m_View.SetShowFormulas(TRUE);
    ASSERT_TRUE(Commit(SK::Transform, 1, 1, "Width/4"));
    EXPECT_TRUE(figure.Height.IsFormula());
    EXPECT_FALSE(figure.Height.IsRestoredFormula());
    // This step holds the typed Width/4 as its old state, and the undo that follows puts it back
    // with the mark.
    ASSERT_TRUE(Commit(SK::Transform, 1, 1, "70"));
    EXPECT_FALSE(figure.Height.IsRestoredFormula());
    m_Document.Undo();
    EXPECT_EQ(figure.Height.GetFormula(), "Width/4");
    EXPECT_TRUE(figure.Height.IsRestoredFormula());
    // The undo record of the next commit keeps that state; the value replaces the mark.
    ASSERT_TRUE(Commit(SK::Transform, 1, 1, "Width/2"));
    EXPECT_FALSE(figure.Height.IsRestoredFormula());
    // Height returns to Width/4, which was already marked when Width/2 was typed over it.
    m_Document.Undo();
    EXPECT_TRUE(figure.Height.IsRestoredFormula());
    // Redo marks as well: the same Width/2 was unmarked when it was typed.
    m_Document.Redo();
    EXPECT_EQ(figure.Height.GetFormula(), "Width/2");
    EXPECT_TRUE(figure.Height.IsRestoredFormula());
    figure.Height.ClearFormula();
    EXPECT_FALSE(figure.Height.IsRestoredFormula());
}

TEST_F(GridViewCommitTest, AControlsCommentIsATextEntry)
{
    CGeometryFigure& figure = AddRectangle();
    // The row is added before SetFigure, so that the Controls section has a row 0 to commit to.
    figure.AppendControl(std::make_unique<CControlRow>()).m_Comment = "old";
    m_View.SetFigure(&figure);
    ASSERT_TRUE(Commit(SK::Controls, 0, 7, "new"));
    EXPECT_EQ(figure.GetControls()[0]->m_Comment, "new");
    EXPECT_EQ(Section(SK::Controls).GetDisplayText(0, 7), "new");
    m_Document.Undo();
    EXPECT_EQ(figure.GetControls()[0]->m_Comment, "old");
}

// A figure makes its end cells (BeginX, BeginY, EndX, EndY and the glue references beside them)
// on first use. One run draws a rectangle or a line and goes through saving, copying, the shape
// table, a commit (a formula naming the end cells, or a new value of one) with its undo and
// redo, reading every cell back by name and reading the saved record; it notes what each step
// shows. A figure whose end cells were made before the run notes the same.
class EndCellsRun : public GridViewTest {
public:
    struct Case {
        const char* what;
        bool oneD;
        DWORD kind; // the commit's section, row, column and text
        int row;
        int column;
        const char* text;
    };

    // Test leaves TestBody pure virtual, so this empty body is what lets the run be created as a
    // plain local object. gtest does not call SetUp or TearDown for such an object; it has only
    // what its constructor prepares.
    void TestBody() override {}

    // Returns one string per step, in a fixed order, so that two runs can be compared entry by
    // entry. The checks inside hold for each run alone, while the comparison is left to the
    // caller.
    std::vector<std::string> Trace(const Case& c, bool makeEnds)
    {
        CGeometryFigure& figure = c.oneD ? AddLine() : AddRectangle();
        // Both runs use the same id, so it cannot be the reason for a difference between their
        // records.
        figure.SetId(700);
        if (makeEnds) {
            // Calling the accessors is the point here: the first call makes the cells, and they
            // must start as plain values.
            const std::vector<CCell*> ends{
                &figure.BeginX(),    &figure.BeginY(),    &figure.EndX(),    &figure.EndY(),
                &figure.BeginXRef(), &figure.BeginYRef(), &figure.EndXRef(), &figure.EndYRef()};
            for (const CCell* cell : ends)
                EXPECT_TRUE(cell->IsPlainValue());
        }
        // Until something names them, a 2-D figure that did not make them has none.
        const auto expectEnds = [&](const char* step) {
            SCOPED_TRACE(step);
            // A line has end cells in either run; a rectangle has them only if this run made them,
            // which shows that saving, copying and displaying create none.
            EXPECT_EQ(figure.HasEndCells(), makeEnds || c.oneD);
        };
        std::vector<std::string> trace;
        // Kept from before the commit, because the read at the end starts from this untouched
        // record.
        const std::string saved = Bytes(figure);
        trace.push_back(saved);

        CGeometryFigure copy;
        copy.CopyFrom(figure);
        trace.push_back(Bytes(copy));
        // A copy gets end cells only when its source has them.
        EXPECT_EQ(copy.HasEndCells(), figure.HasEndCells());

        m_View.SetFigure(&figure);
        m_View.SetShowFormulas(TRUE);
        trace.push_back(SheetTexts());
        expectEnds("saved, copied and shown");

        EXPECT_TRUE(Commit(c.kind, c.row, c.column, c.text));
        trace.push_back(Bytes(figure));
        trace.push_back(SheetTexts());
        // Undo and redo are checked against these two records: undo must differ from the committed
        // one, redo must match it exactly, and a second undo must match the first.
        const std::string committed = Bytes(figure);
        m_Document.Undo();
        // (The commit brought the bounds and a line's ends up to date; undo keeps those.)
        const std::string undone = Bytes(figure);
        trace.push_back(undone);
        trace.push_back(SheetTexts());
        EXPECT_NE(undone, committed);
        m_Document.Redo();
        trace.push_back(Bytes(figure));
        trace.push_back(SheetTexts());
        EXPECT_EQ(Bytes(figure), committed);
        m_Document.Undo();
        EXPECT_EQ(Bytes(figure), undone);

        // Both end names are included, and a name without a cell in this figure is skipped. The
        // loop stays behind the HasEndCells check, since naming an end cell counts as its first
        // use.
        for (int name = kCellHeight; name <= kCellShowText; ++name) {
            if (const CCell* cell = FindFigureCell(figure, name)) {
                trace.push_back(std::to_string(name) + ": " + cell->GetValueText() + " " +
                                std::to_string(cell->GetKindByte()) + " " + cell->GetFormula() +
                                " " + cell->GetFormulaText("Width"));
            }
        }
        trace.push_back(Bytes(figure));

        CGeometryFigure read;
        EXPECT_EQ(ReadRecord(saved, [&](CArchiveEx& ar) { read.SerializeFile(ar, 37); }), 0u);
        trace.push_back(Bytes(read));
        // The record does not carry over that a rectangle had made its end cells: read back, it
        // has none in either run.
        EXPECT_EQ(read.HasEndCells(), c.oneD);
        return trace;
    }

private:
    // The 37 passed here must stay the same as in the read in Trace, as both have to agree on the
    // record's form.
    static std::string Bytes(CFigure& figure)
    {
        return WriteRecord([&](CArchiveEx& ar) { figure.SerializeFile(ar, 37); });
    }

    // Joins the display texts of all sections into one string. The separators keep neighbouring
    // cells apart, so "12" beside "3" does not look like "1" beside "23".
    std::string SheetTexts() const
    {
        std::string texts;
        for (std::size_t i = 0; i < m_View.GetSectionCount(); ++i) {
            const CShapeSheetSection& section = *m_View.GetSection(static_cast<int>(i));
            texts += std::to_string(section.GetKind()) + ":";
            for (int row = 0; row < section.GetRowCount(); ++row) {
                for (int column = 0; column < section.GetColumnCount(); ++column)
                    texts += section.GetDisplayText(row, column) + "|";
            }
            texts += "\n";
        }
        return texts;
    }
};

TEST(EndCellsMadeOnFirstUseTest, AFigureShowsSavesCopiesAndUndoesAsIfItHadMadeThemFirst)
{
    // The cases cover a formula that names end cells, a commit that names none, and direct commits
    // to a line's own end cells.
    const EndCellsRun::Case cases[] = {
        {"a rectangle's Height naming BeginX and EndY", false, SK::Transform, 1, 1,
         "BeginX+EndY*2+50"},
        {"a rectangle's OriginX naming EndX", false, SK::Transform, 3, 1, "EndX+7"},
        {"a rectangle's Width naming none", false, SK::Transform, 0, 1, "30"},
        {"a line's Height naming BeginX and EndY", true, SK::Transform, 1, 1, "BeginX+EndY*2+50"},
        {"a line's BeginX", true, SK::Endpoints, 0, 1, "12"},
        {"a line's EndY as a formula", true, SK::Endpoints, 1, 3, "BeginY+30"},
    };
    for (const EndCellsRun::Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> onDemand;
        {
            // The inner block ends this run, with its document and view, before the second one is
            // built, so the two never exist side by side.
            EndCellsRun run;
            onDemand = run.Trace(c, false);
        }
        std::vector<std::string> made;
        {
            EndCellsRun run;
            made = run.Trace(c, true);
        }
        EXPECT_EQ(onDemand, made);
    }
}

} // namespace
