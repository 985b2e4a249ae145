// A routed connector's text sits at the centre of its route: the text origin's formulas read
// every row of the route. When a batch ends after the frame formulas were written, formulas that
// already read the route's rows are kept; any others are compiled again.

#include "document/page.h"
#include "document/schemat_doc.h"
#include "export/figure_description.h"
#include "export/text_data_view_fixture.h"
#include "figure/link_registry.h"
#include "figures/connector_figure.h"
#include "geometry/geometry_row.h"
#include "geometry/geometry_section.h"
#include "text/text_block.h"
#include "view/draw_context.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

CLinkRegistry& LinksOf(TextDataWindow& window)
{
    return window.Context().GetPage()->GetLinkRegistry();
}

/// Whether every row of the first section lists the cell among the readers of its X (or Y).
bool EveryRowReads(TextDataWindow& window, CFigure& line, const CCell& cell, bool x)
{
    CGeometrySection* section = line.GetGeometrySection(0);
    if (!section || section->GetRowCount() == 0)
        return false;
    for (int r = 0; r < section->GetRowCount(); ++r) {
        CGeometryRow* row = section->GetRow(r);
        const ReferenceEntry* entry = LinksOf(window).FindEntry(x ? &row->X : &row->Y);
        if (!entry || !entry->GetDependants().Contains(&cell))
            return false;
    }
    return true;
}

/// The connector's cells described, then described again after its text origin's formulas
/// were compiled anew: the two must agree.
void ExpectOriginAsCompiled(TextDataWindow& window, CFigure& line)
{
    CTextBlock* block = line.GetTextBlock(0);
    ASSERT_NE(block, nullptr);
    const std::vector<std::string> kept = figure_description::Describe(line, LinksOf(window));
    ASSERT_TRUE(block->TextOriginX.Compile(&line));
    ASSERT_TRUE(block->TextOriginY.Compile(&line));
    EXPECT_EQ(figure_description::Describe(line, LinksOf(window)), kept) << line.GetName();
}

/// The text origin at the connector's centre (on its route when routed).
void ExpectOriginAtCentre(CFigure& line)
{
    CTextBlock* block = line.GetTextBlock(0);
    ASSERT_NE(block, nullptr);
    CDPoint centre;
    line.GetCenter(centre);
    EXPECT_DOUBLE_EQ(block->TextOriginX.GetValue(), centre.x) << line.GetName();
    EXPECT_DOUBLE_EQ(block->TextOriginY.GetValue(), centre.y) << line.GetName();
}

} // namespace

TEST(ConnectorTextOriginTest, BuiltConnectorsKeepOriginFormulasThatReadTheirRoute)
{
    // Links between shapes apart, around one shape, with one end free, with both ends free and
    // with a text: the kept formulas are what compiling them anew gives, they read every row
    // of the route, and the text stands at the route's centre, also after a shape moves.
    TextDataWindow window;
    window.BuildRecords(window.FourShapeRecords() +
                        "Link,\"L0\",\"Line\",,\"S0\",\"S1\"\r\n"
                        "Link,\"L1\",\"Line\",,\"S2\",\"S2\"\r\n"
                        "Link,\"L2\",\"Line\",,\"S3\",\r\n"
                        "Link,\"L3\",\"Line\",,,\r\n"
                        "Link,\"L4\",\"Line\",\"Label\",\"S3\",\"S0\"\r\n");
    const std::vector<CFigure*> lines = window.Lines();
    ASSERT_EQ(lines.size(), 5u);
    for (CFigure* line : lines) {
        ASSERT_TRUE(line->IsRouted()) << line->GetName();
        CTextBlock* block = line->GetTextBlock(0);
        ASSERT_NE(block, nullptr);
        EXPECT_TRUE(EveryRowReads(window, *line, block->TextOriginX, true)) << line->GetName();
        EXPECT_TRUE(EveryRowReads(window, *line, block->TextOriginY, false)) << line->GetName();
        ExpectOriginAtCentre(*line);
        ExpectOriginAsCompiled(window, *line);
    }

    // The kept formulas still follow the route: moving a shape reroutes L0 and L4.
    CDrawContext& context = window.Context();
    CFigure* moved = window.Named("S0");
    ASSERT_NE(moved, nullptr);
    const CDPoint before = [&] {
        CDPoint centre;
        window.Named("L0")->GetCenter(centre);
        return centre;
    }();
    context.BeginChange();
    moved->OffsetX(moved->OriginX.GetValue() - 150);
    moved->OffsetY(moved->OriginY.GetValue() + 400);
    context.EndChange();
    CDPoint after;
    window.Named("L0")->GetCenter(after);
    EXPECT_TRUE(after.x != before.x || after.y != before.y);
    for (CFigure* line : window.Lines())
        ExpectOriginAtCentre(*line);
}

TEST(ConnectorTextOriginTest, OriginFormulasThatDoNotReadTheRouteAreCompiledAgain)
{
    // Each case leaves the text origin's compiled formulas not reading the route's rows before
    // a batch ends with the frame formulas pending: the batch compiles them again.
    struct Case {
        const char* name;
        void (*spoil)(TextDataWindow&, CConnectorFigure&);
        bool routed;
    };
    const Case cases[] = {
        {"reads forgotten",
         [](TextDataWindow& window, CConnectorFigure& line) {
             line.WriteFrameFormulas();
             CTextBlock* block = line.GetTextBlock(0);
             LinksOf(window).RemoveCell(&block->TextOriginX);
             LinksOf(window).RemoveCell(&block->TextOriginY);
         },
         true},
        {"one row's read forgotten",
         [](TextDataWindow& window, CConnectorFigure& line) {
             line.WriteFrameFormulas();
             CGeometrySection* section = line.GetGeometrySection(0);
             CGeometryRow* last = section->GetRow(section->GetRowCount() - 1);
             CTextBlock* block = line.GetTextBlock(0);
             ReferenceEntry* entry = LinksOf(window).FindEntry(&last->X);
             ASSERT_NE(entry, nullptr);
             // Compiling the row's formula anew cannot drop a reader: forget the cell's reads
             // and register all but the last row's.
             LinksOf(window).RemoveCell(&block->TextOriginX);
             for (int r = 0; r + 1 < section->GetRowCount(); ++r)
                 LinksOf(window).AddDependant(&section->GetRow(r)->X, &line,
                                              &block->TextOriginX, &line);
         },
         true},
        {"made straight",
         [](TextDataWindow&, CConnectorFigure& line) { line.SetRouted(0); }, false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        TextDataWindow window;
        window.BuildRecords(window.FourShapeRecords() + "Link,\"L0\",\"Line\",,\"S0\",\"S1\"\r\n");
        auto* line = dynamic_cast<CConnectorFigure*>(window.Named("L0"));
        ASSERT_NE(line, nullptr);
        CDrawContext& context = window.Context();
        context.BeginChange();
        test.spoil(window, *line);
        for (CCell* cell :
             {static_cast<CCell*>(&line->BeginX()), static_cast<CCell*>(&line->EndX())})
            context.CellChanged(cell, line);
        context.EndChange();
        ASSERT_EQ(line->IsRouted() != 0, test.routed);
        CTextBlock* block = line->GetTextBlock(0);
        ASSERT_NE(block, nullptr);
        if (test.routed) {
            EXPECT_TRUE(EveryRowReads(window, *line, block->TextOriginX, true));
            EXPECT_TRUE(EveryRowReads(window, *line, block->TextOriginY, false));
        } else {
            EXPECT_FALSE(EveryRowReads(window, *line, block->TextOriginX, true));
        }
        ExpectOriginAsCompiled(window, *line);
        ExpectOriginAtCentre(*line);
    }
}

TEST(ConnectorTextOriginTest, ANewRoutedConnectorIsMadeAsItAlwaysWas)
{
    // A routed connector made under the page's group at two points: its cells, tokens, readers
    // and values to the last bit, its rows and controls, as the constructor has always left them.
    TextDataWindow window;
    std::string all;
    for (const CDPoint at : {CDPoint(0, 0), CDPoint(640.5, 1200.25)}) {
        std::unique_ptr<CConnectorFigure> made =
            CConnectorFigure::CreateOrthogonal(&window.Root(), at);
        CConnectorFigure& line = *made;
        for (const std::string& text : figure_description::Describe(line, LinksOf(window)))
            all += text + "\n";
        for (CCell* cell : figure_description::CellsOf(line))
            all += std::to_string(std::bit_cast<std::uint64_t>(cell->GetValue())) + " ";
        CGeometrySection* section = line.GetGeometrySection(0);
        ASSERT_NE(section, nullptr);
        all += "\nrows " + std::to_string(section->GetRowCount()) + " controls " +
               std::to_string(line.GetControls().size()) + " routed " +
               std::to_string(line.IsRouted()) + " 2d " + std::to_string(line.Is2D()) + "\n";
        line.Unlink(FALSE);
    }
    std::uint64_t hash = 14695981039346656037ull;
    for (const char c : all) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    EXPECT_EQ(hash, 9058101803301529147ull) << all;
}
