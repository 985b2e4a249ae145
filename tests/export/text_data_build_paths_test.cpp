// The text-data builder's shorter roads give what the longer ones gave: a default shape whose
// record gives its size is made at that size instead of being sized to its text first, and
// default connectors are routed once, when the build's change batch ends.

#include "core/kept_formulas.h"
#include "core/length_text.h"
#include "document/drawing.h"
#include "document/page.h"
#include "document/schemat_doc.h"
#include "export/figure_description.h"
#include "export/text_data_view_fixture.h"
#include "figures/connector_figure.h"
#include "geometry/geometry_row.h"
#include "geometry/geometry_section.h"
#include "text/text_block.h"
#include "view/draw_context.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

/// A default shape made the long way: a text figure sized to its text at the page centre,
/// bound as the builder binds it, then placed, sized and named in one change batch.
CFigure& MeasuredThenSized(TextDataWindow& window, const std::string& name, const std::string& text,
                           double x, double y, double width, double height)
{
    CDrawContext& context = window.Context();
    CTextBlock format;
    if (const CDrawing* drawing = context.GetDrawing())
        format.GetBlockFormat() = drawing->GetDefaultTextBlock();
    for (CDoubleCell* margin :
         {&format.TopMargin, &format.BottomMargin, &format.LeftMargin, &format.RightMargin})
        margin->SetDouble(10.0);
    std::unique_ptr<CFigure> made =
        window.view.CreateTextFigureAt(context.GetPageCenter(), text, {}, 0, &format);
    made->SetLineStyle(1);
    made->SetFillPattern(1);
    CFigure& figure = *made;
    {
        const CKeptFigureFormulas kept(figure, context);
        window.Root().AddChild(std::move(made));
        figure.SetParent(&window.Root());
        figure.SetContext(&context);
        figure.AssignNewId();
        if (const CDrawing* drawing = context.GetDrawing())
            figure.SetLayer(drawing->GetCurrentLayer());
        figure.SetParentTransform(window.Root().GetChildTransform());
        std::vector<CFigure*> only{&figure};
        figure.AttachToContext(&context, &only);
    }
    context.BeginChange();
    for (const auto& [cell, value] :
         {std::pair{&figure.OriginX, x}, std::pair{&figure.OriginY, y},
          std::pair{&figure.Width, width}, std::pair{&figure.Height, height}}) {
        cell->SetDouble(value);
        context.CellChanged(cell, &figure);
        figure.OnCellChanged(cell);
    }
    figure.SetName(name);
    context.EndChange();
    return figure;
}

/// The figure's cells, tokens and registrations, its values to the last bit, its bounds and
/// the bounds of its laid-out text.
std::vector<std::string> ExactState(CFigure& figure, TextDataWindow& window)
{
    std::vector<std::string> out =
        figure_description::Describe(figure, window.Context().GetPage()->GetLinkRegistry());
    const auto bits = [](double value) {
        return std::to_string(std::bit_cast<std::uint64_t>(value));
    };
    std::string values = "values";
    for (CCell* cell : figure_description::CellsOf(figure))
        values += " " + bits(cell->GetValue());
    out.push_back(values);
    figure.UpdateBounds();
    out.push_back("bounds " + bits(figure.GetBoundsMin().x) + " " + bits(figure.GetBoundsMin().y) +
                  " " + bits(figure.GetBoundsMax().x) + " " + bits(figure.GetBoundsMax().y));
    if (CTextBlock* block = figure.GetTextBlock(0))
        out.push_back("text " + block->GetTheTextCell().GetValueText() + " " +
                      bits(block->GetLaidOutMin().x) + " " + bits(block->GetLaidOutMin().y));
    out.push_back("id " + std::to_string(figure.GetId()) + " name " + figure.GetName());
    return out;
}

/// The first section's row points and the control points of each line of the page.
std::vector<std::vector<double>> RoutePoints(TextDataWindow& window)
{
    std::vector<std::vector<double>> out;
    for (CFigure* line : window.Lines()) {
        std::vector<double>& points = out.emplace_back();
        CGeometrySection* section = line->GetGeometrySection(0);
        for (int r = 0; section && r < section->GetRowCount(); ++r) {
            points.push_back(section->GetRow(r)->X.GetValue());
            points.push_back(section->GetRow(r)->Y.GetValue());
        }
        for (const auto& control : line->GetControls()) {
            points.push_back(control->X.GetValue());
            points.push_back(control->Y.GetValue());
        }
    }
    return out;
}

} // namespace

TEST(TextDataBuildPathsTest, AShapeGivenItsSizeComesOutAsOneSizedToItsTextFirst)
{
    struct Case {
        const char* text;
        double x, y, width, height;
    };
    const Case cases[] = {
        {"Pump 1", 100, 200, 80, 30},
        {"", 333.3333, 77.7777, 0.1, 0.1},
        {"A text much wider than the box it is given", 1999.9999, 1499.9, 12.5, 3.3},
        {"Tank", 0, 0, 1234.5678, 987.6543},
        {"Valve \"B\"", -250.25, 1e4, 0.0001, 4000},
        {"", 50, 60, 200, 100},
        {"One unit", 10, 10, 1, 1},
        {"Flat", 700, 300, 25000, 1.5},
        {"Narrow", 700, 300, 0.5, 80},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TextDataWindow built;
        const auto length = [&built](double value) {
            return FormatLength(value, DecimalUnitOf(built.document.GetUnits()), TRUE);
        };
        std::string quoted;
        for (const char* p = c.text; *p; ++p)
            quoted += *p == '"' ? std::string("\"\"") : std::string(1, *p);
        built.BuildRecords("Shape,\"S1\",\"Box\",\"" + quoted + "\",\"" + length(c.x) + "\",\"" +
                           length(c.y) + "\",\"" + length(c.width) + "\",\"" + length(c.height) +
                           "\",,,\r\n");
        ASSERT_EQ(built.Root().GetChildCount(), 1u);
        CFigure& fast = *built.Root().GetChild(0);

        // The long way takes the lengths as the file gives them back.
        TextDataWindow plain;
        const int unit = DecimalUnitOf(plain.document.GetUnits());
        CFigure& measured = MeasuredThenSized(
            plain, "S1", c.text, ParseLength(length(c.x), unit), ParseLength(length(c.y), unit),
            ParseLength(length(c.width), unit), ParseLength(length(c.height), unit));
        const std::vector<std::string> expected = ExactState(measured, plain);
        const std::vector<std::string> actual = ExactState(fast, built);
        ASSERT_EQ(expected.size(), actual.size());
        for (std::size_t i = 0; i < expected.size(); ++i)
            EXPECT_EQ(expected[i], actual[i]);
        EXPECT_EQ(fast.GetText(), c.text);
    }
}

TEST(TextDataBuildPathsTest, ShapesWithoutAUsableSizeAreStillSizedToTheirText)
{
    // A missing, zero or unreadable size: the figure keeps its text's measure on that side and
    // takes the record's value where one is usable.
    TextDataWindow window;
    const auto length = [&window](double value) {
        return FormatLength(value, DecimalUnitOf(window.document.GetUnits()), TRUE);
    };
    window.BuildRecords(
        "Shape,\"A\",\"Box\",\"Some text\",\"" + length(500) + "\",\"" + length(400) + "\",,\"" +
        length(50) +
        "\",,,\r\n"
        "Shape,\"B\",\"Box\",\"Some text\",\"" +
        length(500) + "\",\"" + length(400) + "\",\"" + length(0) + "\",\"" + length(50) +
        "\",,,\r\n"
        "Shape,\"C\",\"Box\",\"Some text\",\"" +
        length(500) + "\",\"" + length(400) + "\",\"" + length(70) + "\",\"x\",,,\r\n");
    TextDataWindow reference;
    reference.BuildRecords("Shape,\"R\",\"Box\",\"Some text\",\"" + length(500) + "\",\"" +
                           length(400) + "\",,,,,\r\n");
    const double textWidth = reference.Named("R")->Width.GetValue();
    const double textHeight = reference.Named("R")->Height.GetValue();
    ASSERT_GT(textWidth, 0);
    ASSERT_GT(textHeight, 0);
    EXPECT_DOUBLE_EQ(window.Named("A")->Width.GetValue(), textWidth);
    EXPECT_NEAR(window.Named("A")->Height.GetValue(), 50, 1e-6);
    EXPECT_NEAR(window.Named("B")->Width.GetValue(), 0, 1e-9);
    EXPECT_NEAR(window.Named("B")->Height.GetValue(), 50, 1e-6);
    EXPECT_NEAR(window.Named("C")->Width.GetValue(), 70, 1e-6);
    for (CFigure* box : window.Boxes())
        for (const CDoubleCell* cell : {&box->Width, &box->Height, &box->OriginX, &box->OriginY})
            EXPECT_TRUE(std::isfinite(cell->GetValue())) << box->GetName();
}

TEST(TextDataBuildPathsTest, ConnectorsAreRoutedWhenTheBuildEnds)
{
    // Links between shapes apart, around one shape, with an end free, with an end named but
    // missing, with both ends free and with a text: each is routed where its ends are when the
    // build ends (routing it again changes nothing) and as the builder always routed it.
    TextDataWindow window;
    std::string records = window.FourShapeRecords();
    records += "Link,\"L0\",\"Line\",,\"S0\",\"S1\"\r\n"
               "Link,\"L1\",\"Line\",,\"S2\",\"S2\"\r\n"
               "Link,\"L2\",\"Line\",,\"S3\",\r\n"
               "Link,\"L3\",\"Line\",,\"S1\",\"Nobody\"\r\n"
               "Link,\"L4\",\"Line\",,,\r\n"
               "Link,\"L5\",\"Line\",\"Label\",\"S3\",\"S0\"\r\n";
    window.BuildRecords(records);
    ASSERT_EQ(window.Lines().size(), 6u);
    EXPECT_EQ(window.Named("L0")->GetEndConnect(), window.Named("S1"));
    const std::vector<std::vector<double>> built = RoutePoints(window);
    // The link between shapes apart bends: the route is more than its two ends.
    CGeometrySection* first = window.Named("L0")->GetGeometrySection(0);
    ASSERT_NE(first, nullptr);
    bool bends = false;
    for (int r = 1; r + 1 < first->GetRowCount(); ++r)
        bends = bends || first->GetRow(r)->X.GetValue() != first->GetRow(0)->X.GetValue() ||
                first->GetRow(r)->Y.GetValue() != first->GetRow(0)->Y.GetValue();
    EXPECT_TRUE(bends);

    CDrawContext& context = window.Context();
    context.BeginChange();
    for (CFigure* line : window.Lines()) {
        auto* connector = dynamic_cast<CConnectorFigure*>(line);
        ASSERT_NE(connector, nullptr);
        connector->RecalcRoute();
        connector->WriteRouteRows();
    }
    context.EndChange();
    EXPECT_EQ(RoutePoints(window), built);
    // The routes, to the last bit, as the builder first made them (routing each connector in
    // the batch and again at its end).
    std::string all;
    for (const auto& points : built) {
        for (double point : points)
            all += std::to_string(std::bit_cast<std::uint64_t>(point)) + " ";
        all += "\n";
    }
    std::uint64_t hash = 14695981039346656037ull;
    for (const char c : all) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    EXPECT_EQ(hash, 15549908573333535118ull) << all;
}
