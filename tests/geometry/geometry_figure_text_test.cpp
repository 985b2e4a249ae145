// Fitting a geometry figure to its text, taking and replacing text, and the text-data export.

#include "geometry/figure_snapshot.h"
#include "geometry/geometry_figure_fixtures.h"
#include "text/fixed_text_measurer.h"
#include "text/text_block.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// Converts the degrees of the case tables into the radians that the angle cells hold.
constexpr double kPiValue = 3.14159265358979323846;

class GeometryFigureTextTest : public GeometryFigureTest {
protected:
    // A 100 by 50 rectangle with its pin in the middle at (300, 200), its text block in the
    // default placement.
    CGeometryFigure& Rectangle(const std::string& text)
    {
        CGeometryFigure& figure = AddGeometryFigure(
            {.width = 100, .height = 50, .originX = 300, .originY = 200, .pinX = 50, .pinY = 25});
        figure.Width.SetValue(100);
        Polyline(figure, {{0, 0}, {100, 0}, {100, 50}, {0, 50}, {0, 0}});
        // The pin is tied to half the size, not to fixed numbers, so it stays in the middle when a
        // fit changes the box: at a width of 30 it evaluates to 15.
        figure.LocPinX.MakeScaled(&figure.Width, 0.5);
        figure.LocPinY.MakeScaled(&figure.Height, 0.5);
        figure.SetParentTransform(Root().GetChildTransform());
        // The order counts: the default formulas are set first, evaluating them gives the text
        // cells values that follow the figure's size, and UpdateNegPin then works from those
        // values.
        figure.GetTextBlock()->SetDefaultFormulas();
        figure.EvaluateTextCells();
        figure.GetTextBlock()->UpdateNegPin();
        figure.GetTextBlock()->SetText(text);
        Recalc(figure);
        return figure;
    }

    // Both numbers are fractions of the size the figure has at the time of the call: {1, 1} is
    // local (100, 50) before a fit to 30 by 27.5 and local (30, 27.5) after it.
    static CDPoint Corner(CGeometryFigure& figure, double x, double y)
    {
        return figure.LocalToPage({x * figure.Width.GetValue(), y * figure.Height.GetValue()});
    }

    // With this alignment and no margins the text starts exactly at the corner of its box, so the
    // fitted size is the text's own. Paragraph run 0 must exist, so call it after Rectangle.
    static void LeftTopAligned(CGeometryFigure& figure)
    {
        CTextBlock& block = *figure.GetTextBlock();
        block.GetParaRun(0)->HAlign.SetValue(0);
        block.VerticalAlign.SetValue(0);
        // The casts give the braced list one element type, CCell*, which the range-for needs to
        // deduce the list.
        for (CCell* margin :
             {static_cast<CCell*>(&block.LeftMargin), static_cast<CCell*>(&block.RightMargin),
              static_cast<CCell*>(&block.TopMargin), static_cast<CCell*>(&block.BottomMargin)})
            margin->SetValue(0);
    }

    // Gives every character the same advance, so the expected sizes do not depend on the installed
    // fonts.
    CFixedTextMeasurer m_Measurer;
};

TEST_F(GeometryFigureTextTest, FitToTextChangesNothingWhenLockedOrEmpty)
{
    struct Case {
        const char* name;
        const char* text;
        DWORD locks;
    };
    const Case cases[] = {
        {"both sizes locked", "Text", LockFlag::Width | LockFlag::Height},
        {"empty text", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CGeometryFigure& figure = Rectangle(c.text);
        figure.SetLockFlags(c.locks);
        const GeometrySnapshot before = TakeSnapshot(figure);
        const double textWidth = figure.GetTextBlock()->GetTextWidth();
        // Building the figure and setting its locks may already have marked an area as changed;
        // starting from an empty rectangle leaves only what the fit itself adds.
        m_Context.SetChangeRect(CDRect());
        Step([&] { figure.FitToTextMeasured(&m_Measurer); });
        EXPECT_EQ(TakeSnapshot(figure), before);
        EXPECT_EQ(figure.GetTextBlock()->GetTextWidth(), textWidth);
        EXPECT_TRUE(m_Context.GetChangeRect().IsEmpty()) << "the figure was invalidated";
    }
}

// The box shrinks from 100 by 50 to 30 by 27.5, so its centre has to move for the anchored corner
// to stay. With left and top kept, the corner remains at (250, 175) and the centre goes from (300,
// 200) to (265, 188.75); with right and bottom kept, the corner is (350, 225) and the centre goes
// to (335, 211.25). Only the centred case leaves the centre in place.
TEST_F(GeometryFigureTextTest, DefaultTextBoxKeepsTheAnchoredEdges)
{
    // The fixed measurer advances 4 pixels (10 units) a character and makes lines of 10 pixels
    // (25 units); the text has no margins.
    struct Case {
        int hAlign;
        int vAlign;
        CDPoint kept; // the corner of the box, relative to its size, that stays put
    };
    const Case cases[] = {
        {0, 0, {0, 0}},     // left, top
        {2, 2, {1, 1}},     // right, bottom
        {1, 1, {0.5, 0.5}}, // centred
    };
    for (const Case& c : cases) {
        // The horizontal alignment alone identifies a case, since 0, 2 and 1 each occur once.
        SCOPED_TRACE(c.hAlign);
        CGeometryFigure& figure = Rectangle("ABC");
        LeftTopAligned(figure);
        figure.GetTextBlock()->GetParaRun(0)->HAlign.SetValue(c.hAlign);
        figure.GetTextBlock()->VerticalAlign.SetValue(c.vAlign);
        // Must be taken before the fit, because Corner reads the current size.
        const CDPoint kept = Corner(figure, c.kept.x, c.kept.y);

        Step([&] { figure.FitToTextMeasured(&m_Measurer); });

        // Three characters of 10 units each.
        EXPECT_DOUBLE_EQ(figure.Width.GetValue(), 30.0);
        EXPECT_DOUBLE_EQ(figure.Height.GetValue(), 27.5);
        ExpectNear(Corner(figure, c.kept.x, c.kept.y), kept);
        // The text box followed the figure's box.
        EXPECT_TRUE(figure.GetTextBlock()->IsDefaultPlacement());

        // One Undo has to bring back size and place together, since the whole fit ran inside a
        // single Step.
        m_Document.Undo();
        EXPECT_DOUBLE_EQ(figure.Width.GetValue(), 100.0);
        EXPECT_DOUBLE_EQ(figure.Height.GetValue(), 50.0);
        ExpectNear(Corner(figure, c.kept.x, c.kept.y), kept);
    }
}

TEST_F(GeometryFigureTextTest, MovedOrTurnedTextBoxGivesTheFigureItsPlace)
{
    struct Case {
        const char* name;
        CDPoint move;   // page vector of the text box
        double degrees; // turn of the text box
    };
    const Case cases[] = {
        {"moved", {40, -30}, 0},
        {"turned", {0, 0}, 30},
        {"moved and turned", {-25, 10}, -45},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CGeometryFigure& figure = Rectangle("ABCD");
        LeftTopAligned(figure);
        CTextBlock& block = *figure.GetTextBlock();
        // The formulas go first: with them still in place, a later evaluation would put the origin
        // back to its default and lose the move.
        block.TextOriginX.ClearFormula();
        block.TextOriginY.ClearFormula();
        // (50, 25) is the default origin, the middle of the figure. The figure is not turned, so a
        // page vector can be added to it directly.
        block.TextOriginX.SetValue(50 + c.move.x);
        block.TextOriginY.SetValue(25 + c.move.y);
        block.TextAngle.SetValue(c.degrees * kPiValue / 180);
        // Brings the text block's placement up to date with the cells just set by hand, before
        // TextToPage uses it.
        block.UpdateNegPin();
        const double angle = figure.Angle.GetValue();
        // Four characters measure 40 by 27.5 and start at the text box's left top corner, so (20,
        // 13.75) in text coordinates is the middle of the text. After the fit the figure is
        // exactly that large, and the same numbers as local coordinates name its own middle; both
        // must be the same page point.
        const CDPoint oldCentre = block.TextToPage({20, 13.75});

        Step([&] { figure.FitToTextMeasured(&m_Measurer); });

        // The text measures 40 by 27.5; the box kept the text's left and top edges, and the
        // figure took the box's size, angle and centre.
        EXPECT_NEAR(figure.Width.GetValue(), 40.0, 1e-9);
        EXPECT_NEAR(figure.Height.GetValue(), 27.5, 1e-9);
        // The turn is added to the angle the figure already had, and the text block's own angle
        // goes back to 0, so the text is not turned twice.
        EXPECT_NEAR(figure.Angle.GetValue(), angle + c.degrees * kPiValue / 180, 1e-9);
        const CDPoint oldCorner = oldCentre;
        ExpectNear(figure.LocalToPage({20, 13.75}), oldCorner, 1e-6);
        EXPECT_TRUE(block.IsDefaultPlacement());
        EXPECT_DOUBLE_EQ(block.GetTextAngle(), 0.0);
    }
}

// Uses FitToText without the fixed measurer, so the exact size depends on the fonts and only
// limits are checked. The second fit must reproduce the first result exactly; otherwise repeated
// fits would let the box creep.
TEST_F(GeometryFigureTextTest, RealFontsFitOnceAndThenStay)
{
    CGeometryFigure& figure = Rectangle("Fit the figure to this text");
    LeftTopAligned(figure);
    Step([&] { figure.FitToText(); });
    const double width = figure.Width.GetValue();
    const double height = figure.Height.GetValue();
    EXPECT_GT(width, 100.0); // a line of 27 characters is wider than the box was
    EXPECT_LT(height, 50.0);
    const GeometrySnapshot fitted = TakeSnapshot(figure);
    Step([&] { figure.FitToText(); });
    EXPECT_EQ(TakeSnapshot(figure), fitted);
}

TEST_F(GeometryFigureTextTest, CopyTextFromTakesTextAndFormatsAndLeavesNoSections)
{
    CGeometryFigure& source = Rectangle("Source text");
    source.GetTextBlock()->VerticalAlign.SetValue(2);
    // "Source" has 6 characters and the whole text 11, so the first run ends after the word and
    // the second covers the rest.
    source.GetTextBlock()->GetCharRun(0)->End = 6;
    // Copied from the first run, so the two differ only in their end and size.
    auto second = std::make_unique<CharRun>(*source.GetTextBlock()->GetCharRun(0));
    second->End = 11;
    second->Size.SetValue(24);
    source.GetTextBlock()->GetCharRuns().push_back(std::move(second));
    LineFormat line;
    line.LineWidth = 7;
    line.EndArrow = 3;
    source.SetShowText(FALSE);

    CGeometryFigure& target = Rectangle("Old");
    source.SetLineWidth(7);
    source.SetEndArrow(3);
    source.SetFillPattern(5);
    target.CopyTextFrom(&source);

    // Rectangle gave the target one section of its own, which the copy has to remove.
    EXPECT_TRUE(target.GetSections().empty());
    EXPECT_EQ(target.GetText(), "Source text");
    ASSERT_EQ(target.GetCharRunCount(), 2);
    EXPECT_EQ(target.GetTextBlock()->GetCharRun(1)->End, 11);
    EXPECT_EQ(target.GetTextBlock()->GetCharRun(1)->Size.GetValue(), 24);
    EXPECT_EQ(target.GetTextBlock()->GetVAlign(), 2);
    EXPECT_EQ(target.GetLineFormat(), source.GetLineFormat());
    EXPECT_EQ(target.GetFillFormat().FillPattern, 5);
    EXPECT_FALSE(target.GetShowText());
    // The source keeps its own.
    EXPECT_EQ(source.GetSections().size(), 1u);
    // Both runs are still here, so the target received copies and the source gave nothing away.
    EXPECT_EQ(source.GetCharRunCount(), 2);
}

TEST_F(GeometryFigureTextTest, ReplaceTextBlockKeepsTheTextWhereItWas)
{
    CGeometryFigure& figure = Rectangle("Mine");
    CTextBlock& own = *figure.GetTextBlock();
    // Gives the figure's own text block a place that differs from the default, so that keeping it
    // can be told apart from setting it anew.
    own.TextOriginX.ClearFormula();
    own.TextOriginX.SetValue(20);
    own.TextAngle.SetValue(0.25);
    own.UpdateNegPin();
    const CDPoint cornerBefore = own.TextToPage({0, 0});

    CGeometryFigure& other = Rectangle("Theirs");
    // A size unlike the figure's 100 by 50 makes it visible below whose box the text width came
    // from: 100 is the figure's, 300 would be the source's.
    Place(other, {.width = 300, .height = 80, .originX = 10, .originY = 10});
    other.EvaluateTextCells();
    CTextBlock& theirs = *other.GetTextBlock();
    theirs.TextAngle.SetValue(1.0);
    theirs.GetCharRun(0)->Size.SetValue(18);

    // Null replaces nothing, and the answer is the block the figure already has.
    EXPECT_EQ(figure.ReplaceTextBlock(nullptr), &own);
    // Text and character format come from the source, while origin, angle and size come from the
    // block being replaced. The figure gets a block of its own, and the source's 1.0 angle must
    // not appear in it.
    CTextBlock* replaced = figure.ReplaceTextBlock(&theirs);

    ASSERT_EQ(replaced, figure.GetTextBlock());
    EXPECT_NE(replaced, &theirs);
    EXPECT_EQ(replaced->GetOwner(), &figure);
    EXPECT_EQ(replaced->GetText(), "Theirs");
    EXPECT_EQ(replaced->GetCharRun(0)->Size.GetValue(), 18);
    EXPECT_DOUBLE_EQ(replaced->GetTextOriginX(), 20.0);
    EXPECT_DOUBLE_EQ(replaced->GetTextAngle(), 0.25);
    EXPECT_DOUBLE_EQ(replaced->GetTextWidth(), 100.0);
    ExpectNear(replaced->TextToPage({0, 0}), cornerBefore);
    // The scaled cells follow this figure's box, not the source's.
    figure.Width.SetValue(200);
    figure.EvaluateTextCells();
    EXPECT_DOUBLE_EQ(replaced->GetTextWidth(), 200.0);
}

TEST_F(GeometryFigureTextTest, ExportTextOnlyForShownPrintedText)
{
    struct Case {
        const char* name;
        const char* text;
        bool hiddenLayer;
        bool nonPrinting;
        bool showText;
        const char* expected;
    };
    const Case cases[] = {
        {"shown", "Hello", false, false, true, "start\r\nHello"},
        {"hidden layer", "Hello", true, false, true, "start"},
        {"non-printing", "Hello", false, true, true, "start"},
        {"text not shown", "Hello", false, false, false, "start"},
        {"empty text", "", false, false, true, "start"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CGeometryFigure& figure = Rectangle(c.text);
        // The layer belongs to the drawing and is shared by the figures of all cases, so each case
        // sets its visibility either way. The flags below belong to the new figure and need no
        // reset.
        figure.SetLayer(2);
        Drawing().GetLayer(2).bVisible = c.hiddenLayer ? 0 : 1;
        if (c.nonPrinting)
            figure.SetMiscFlags(figure.GetMiscFlags() | MiscFlag::NonPrinting);
        figure.SetShowText(c.showText ? TRUE : FALSE);
        // The starting text shows that the export appends: a line break and the text are added
        // behind it, or it stays as it is.
        std::string text = "start";
        figure.AppendExportText(text);
        EXPECT_EQ(text, c.expected);
    }
    Drawing().GetLayer(2).bVisible = 1;
}

TEST_F(GeometryFigureTextTest, UpdateTextFieldsEvaluatesTheTextAgain)
{
    CGeometryFigure& figure = Rectangle("");
    CStringCell& text = figure.GetTextBlock()->GetTheTextCell();
    // The inner quotes belong to the formula and make it a string literal, so its value is AB
    // without them.
    text.SetFormula("\"AB\"");
    ASSERT_TRUE(text.Compile(&figure));
    figure.UpdateTextFields();
    EXPECT_EQ(figure.GetText(), "AB");
}

TEST_F(GeometryFigureTextTest, AGroupsTextFieldsWalkEvaluatesEveryMembersText)
{
    // The page's root grows to each length in turn; every third member has no text at all.
    // The walk asks for members' parts some places ahead: each length around the places where
    // those stages start and stop must still reach every member, the last ones included.
    const std::size_t lengths[] = {1, 2, 8, 15, 16, 17, 32, 33, 47, 48, 49, 70};
    // Members stay in the root from one length to the next, so this list keeps growing and the
    // earlier figures are checked again in every round.
    std::vector<CGeometryFigure*> texts;
    for (const std::size_t length : lengths) {
        SCOPED_TRACE(length);
        while (Root().GetChildCount() < length) {
            if (Root().GetChildCount() % 3 == 2)
                AddGeometryFigure();
            else
                texts.push_back(&Rectangle(""));
        }
        // Different for each length, so a member the walk missed would still show the text of an
        // earlier round, such as L16 instead of L17.
        const std::string wanted = "L" + std::to_string(length);
        for (CGeometryFigure* figure : texts) {
            CStringCell& text = figure->GetTextBlock()->GetTheTextCell();
            text.SetFormula("\"" + wanted + "\"");
            ASSERT_TRUE(text.Compile(figure));
        }
        Root().UpdateTextFields();
        for (std::size_t i = 0; i < texts.size(); ++i)
            EXPECT_EQ(texts[i]->GetText(), wanted) << "text " << i;
    }
}

} // namespace
