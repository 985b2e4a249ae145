// Building a diagram from text data: default figures, positions, sizes, names, glue by name,
// the column layout, and a page written and read back.

#include "export/text_data_view_fixture.h"

#include "core/length_text.h"
#include "document/schemat_doc.h"
#include "figure/figure_types.h"
#include "geometry/figure/geometry_figure.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Builds figures on a page from comma-separated records and checks them by the names the records
// give. Build puts a Template line before the records, then calls FindTemplate, Parse and the
// view's BuildFromTextData in that order. The parser is a member because it carries state both
// ways: a test can add masters to it before the build and read its error flag afterwards. Lengths
// go into records through Length, so that they are written in the unit of the same document that
// reads them. The tests cover placement, glue by name, masters, a written page read back, and a
// larger diagram checked through a hash of its figures.
struct BuilderWindow : TextDataWindow {
    /// Parses the text (after a Template line) and builds it; the builder's result.
    BOOL Build(const std::string& records)
    {
        parser.m_Text = "Template,\"Blank Drawing.sgt\"\r\n" + records;
        std::string name;
        parser.FindTemplate(name);
        parser.Parse();
        return view.BuildFromTextData(parser);
    }
    /// A length as the file writes it in the drawing's unit.
    std::string Length(double value)
    {
        return FormatLength(value, DecimalUnitOf(document.GetUnits()), TRUE);
    }
    CTextDataParser parser;
};

// NaN fails here just as infinity does. Only the X cells of the two ends are looked at.
bool IsFinite(CFigure& figure)
{
    for (const CDoubleCell* cell : {&figure.OriginX, &figure.OriginY, &figure.Width, &figure.Height,
                                    &figure.BeginX(), &figure.EndX()})
        if (!std::isfinite(cell->GetValue()))
            return false;
    return true;
}

} // namespace

// B has the X and Y of A exchanged, so a mix-up of the two fields shows in the positions. A gives
// a width but no height, and B gives neither.
TEST(TextDataBuilderTest, ShapesWithEveryPositionStandWhereTheFileSays)
{
    BuilderWindow window;
    const std::string x = window.Length(300);
    const std::string y = window.Length(400);
    const std::string w = window.Length(150);
    // The result is FALSE although the build goes well, so it is not an error sign; m_HasErrors,
    // checked at the end, is.
    EXPECT_FALSE(window.Build("Shape,\"A\",\"Box\",\"Pump\",\"" + x + "\",\"" + y + "\",\"" + w +
                              "\",,,,\r\nShape,\"B\",\"Box\",,\"" + y + "\",\"" + x + "\",,,,,"));
    CFigure* a = window.Named("A");
    CFigure* b = window.Named("B");
    ASSERT_TRUE(a && b);
    // Placed and sized by their origin, width and height: 2-D figures make no end cells.
    EXPECT_FALSE(a->HasEndCells());
    EXPECT_FALSE(b->HasEndCells());
    EXPECT_NEAR(a->OriginX.GetValue(), 300, 1e-6);
    EXPECT_NEAR(a->OriginY.GetValue(), 400, 1e-6);
    EXPECT_NEAR(a->Width.GetValue(), 150, 1e-6);
    EXPECT_EQ(a->GetText(), "Pump");
    EXPECT_NEAR(b->OriginX.GetValue(), 400, 1e-6);
    EXPECT_NEAR(b->OriginY.GetValue(), 300, 1e-6);
    EXPECT_FALSE(window.parser.m_HasErrors);
}

TEST(TextDataBuilderTest, AMissingPositionPutsTheShapesInAColumnAtThePageCentre)
{
    OutlineSettingsScope settings(0, 100, 100);
    BuilderWindow window;
    const std::string x = window.Length(300);
    // Only B lacks its Y, yet that one gap sends all three shapes to the column: A and C do not
    // keep the 300 they ask for.
    window.Build("Shape,\"A\",\"Box\",\"a\",\"" + x + "\",\"" + x +
                 "\",,,,,\r\nShape,\"B\",\"Box\",\"b\",\"" + x + "\",,,,,,\r\n"
                 "Shape,\"C\",\"Box\",\"c\",\"" + x + "\",\"" + x + "\",,,,,\r\n"
                 "Link,\"L\",\"Line\",,\"A\",\"C\"");
    CFigure* a = window.Named("A");
    CFigure* b = window.Named("B");
    CFigure* c = window.Named("C");
    ASSERT_TRUE(a && b && c);
    const CDPoint centre = window.Context().GetPageCenter();
    EXPECT_NEAR(a->OriginX.GetValue(), centre.x, 1e-6);
    EXPECT_NEAR(b->OriginX.GetValue(), centre.x, 1e-6);
    // C hangs below A (through the link) and is not placed again in the column; B follows
    // below both.
    EXPECT_NEAR(c->OriginY.GetValue(),
                a->OriginY.GetValue() + a->Height.GetValue() / 2 + 100 +
                    c->Height.GetValue() / 2,
                1e-6);
    EXPECT_GT(b->OriginY.GetValue(), c->OriginY.GetValue());
    EXPECT_NEAR(a->OriginY.GetValue(), 200 + a->Height.GetValue(), 1e-6);
    // The settings scope is still alive here, so it is the build itself that must leave this value
    // at 0.
    EXPECT_EQ(GetAppSettings().m_OutlineImport.arrange, 0); // restored
}

TEST(TextDataBuilderTest, LinksGlueToTheFiguresTheyName)
{
    // The ends are given by text and not by name, because some cases have two figures named A that
    // only their texts tell apart.
    struct Case {
        const char* name;
        std::string records;
        const char* begin; // the name of the begin target's text, none for unglued
        const char* end;
        bool errors;
    };
    // The results fit a search through the figures in order, where a later match replaces an
    // earlier one until both ends are found. With a, b, a2, c and the link A to C, a2 replaces a
    // before c turns up. With a, b, a2 and the link A to B, both ends are found at b, so a2 is not
    // reached.
    const std::vector<Case> cases{
        {"both ends to one figure", "Link,\"L\",\"Line\",,\"A\",\"A\"", "a", "a", false},
        {"a later figure of the name wins", "Shape,\"A\",\"Box\",\"a2\",\"1\",\"1\",,,,,\r\n"
                                            "Shape,\"C\",\"Box\",\"c\",\"1\",\"1\",,,,,\r\n"
                                            "Link,\"L\",\"Line\",,\"A\",\"C\"",
         "a2", "c", false},
        {"unless both ends were found before it", "Shape,\"A\",\"Box\",\"a2\",\"1\",\"1\",,,,,\r\n"
                                                  "Link,\"L\",\"Line\",,\"A\",\"B\"",
         "a", "b", false},
        {"a name matching nothing", "Link,\"L\",\"Line\",,\"A\",\"Nobody\"", "a", nullptr, true},
        {"an end left free", "Link,\"L\",\"Line\",,,\"B\"", nullptr, "b", false},
        {"a routed connector is never a target",
         "Link,\"R\",\"Line\",,,\r\nLink,\"L\",\"Line\",,\"A\",\"R\"", "a", nullptr, true},
    };
    for (const Case& c : cases) {
        BuilderWindow window;
        // Both shapes have a position, so the column layout stays out of these cases.
        window.Build("Shape,\"A\",\"Box\",\"a\",\"1\",\"1\",,,,,\r\n"
                     "Shape,\"B\",\"Box\",\"b\",\"1\",\"1\",,,,,\r\n" +
                     c.records);
        CFigure* line = window.Named("L");
        ASSERT_TRUE(line) << c.name;
        EXPECT_TRUE(line->IsRouted()) << c.name; // no master: a default connector
        CFigure* begin = line->GetBeginConnect();
        CFigure* end = line->GetEndConnect();
        // An unglued end reads as "-" on both sides, which lets one comparison cover glued and
        // free ends without touching a null pointer.
        EXPECT_EQ(begin ? begin->GetText() : std::string("-"), c.begin ? c.begin : "-")
            << c.name;
        EXPECT_EQ(end ? end->GetText() : std::string("-"), c.end ? c.end : "-") << c.name;
        // An empty name is a free end and no error. A name that finds no target sets the flag, but
        // the link is still made with that end free.
        EXPECT_EQ(window.parser.m_HasErrors, c.errors) << c.name;
    }
}

TEST(TextDataBuilderTest, ShapesWithoutMasterOrTextAreEmptyTextFiguresAtTheCentre)
{
    BuilderWindow window;
    // The master name matches nothing and the remaining fields are empty, so the build has to
    // supply the position, size and text itself.
    window.Build("Shape,\"A\",\"Nothing\",,,,,,,,");
    CFigure* a = window.Named("A");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->GetText(), "");
    // Made at the page centre; without X and Y the column keeps it at the centre's x.
    EXPECT_NEAR(a->OriginX.GetValue(), window.Context().GetPageCenter().x, 1e-6);
    EXPECT_EQ(a->GetLineFormat().LineStyle, 1);
    EXPECT_EQ(a->GetFillFormat().FillPattern, 1);
    EXPECT_TRUE(IsFinite(*a));
}

TEST(TextDataBuilderTest, TheTemplatesFiguresGoButLockedOnesStay)
{
    BuilderWindow window;
    window.AddBox({100, 100}, {50, 50});
    CFigure& locked = window.AddBox({300, 100}, {50, 50});
    // The flag is added to those already set, so the box keeps its other locks.
    locked.SetLockFlags(locked.GetLockFlags() | LockFlag::Delete);
    window.Build("Shape,\"A\",\"Box\",\"a\",\"1\",\"1\",,,,,");
    // The locked box and the new A. The unlocked box would make it three.
    EXPECT_EQ(window.Boxes().size(), 2u);
    EXPECT_GE(window.Root().IndexOf(&locked), 0);
}

TEST(TextDataBuilderTest, APageWrittenAndReadBackKeepsNamesTextsGlueAndPositions)
{
    CScratchFolder folder;
    TemplateScope templateFile("/templates/Blank Drawing.sgt");
    TextDataWindow source;
    CFigure& a = source.AddBox({300, 400}, {120, 60});
    CFigure& b = source.AddBox({900, 700}, {80, 40});
    // Only a gets a name. The export writes b under a name made of "Shape" and its id, which is
    // how it is looked up after reading.
    a.SetName("Pump");
    // A line break here and quotes in the next text, because both have a meaning in the file
    // format and must be escaped to come back unchanged.
    a.GetTextBlock(0)->SetPlainText("P-1\nmain", nullptr, nullptr);
    b.GetTextBlock(0)->SetPlainText("V \"2\"", nullptr, nullptr);
    source.view.ConnectFigures({&a, &b}, TRUE, FALSE);
    source.Lines()[0]->SetName("Pipe");
    ASSERT_TRUE(source.view.ExportTextData(folder.File("page.txt"), {}));

    BuilderWindow target;
    // Binary mode hands the parser the bytes as they were written, with no conversion of line
    // ends.
    std::ifstream file(folder.File("page.txt"), std::ios::binary);
    target.parser.m_Text.assign(std::istreambuf_iterator<char>(file), {});
    std::string name;
    // The steps of Build are repeated by hand because the written file already has its own
    // Template line.
    EXPECT_TRUE(target.parser.FindTemplate(name));
    target.parser.Parse();
    target.view.BuildFromTextData(target.parser);
    EXPECT_FALSE(target.parser.m_HasErrors);
    CFigure* pump = target.Named("Pump");
    CFigure* valve = target.Named("Shape" + std::to_string(b.GetId()));
    CFigure* pipe = target.Named("Pipe");
    ASSERT_TRUE(pump && valve && pipe);
    EXPECT_EQ(pump->GetText(), "P-1\nmain");
    EXPECT_EQ(valve->GetText(), "V \"2\"");
    EXPECT_EQ(pipe->GetBeginConnect(), pump);
    EXPECT_EQ(pipe->GetEndConnect(), valve);
    // The lengths have been through decimal text, so they are compared within 1e-3 and not
    // exactly.
    for (auto [original, copy] : {std::pair{&a, pump}, std::pair{&b, valve}}) {
        EXPECT_NEAR(copy->OriginX.GetValue(), original->OriginX.GetValue(), 1e-3);
        EXPECT_NEAR(copy->OriginY.GetValue(), original->OriginY.GetValue(), 1e-3);
        EXPECT_NEAR(copy->Width.GetValue(), original->Width.GetValue(), 1e-3);
        EXPECT_NEAR(copy->Height.GetValue(), original->Height.GetValue(), 1e-3);
    }
}

TEST(TextDataBuilderTest, ALineMasterInAShapeMovesByTheFieldsAndKeepsItsDirection)
{
    // The master: a line from (100, 100) to (300, 100) on another drawing, and one drawn
    // leftwards.
    TextDataWindow library;
    // The two masters are never added to the library's page, so the test keeps owning them.
    auto rightwards = std::make_unique<CGeometryFigure>(&library.Root(), CDPoint(100, 100),
                                                        CDPoint(300, 100));
    auto leftwards = std::make_unique<CGeometryFigure>(&library.Root(), CDPoint(300, 100),
                                                       CDPoint(100, 100));
    BuilderWindow window;
    // The parser gets bare pointers. The masters are declared before the window, so they are
    // destroyed after it and outlast the parser.
    window.parser.m_Masters.push_back({"Right", rightwards.get(), nullptr});
    window.parser.m_Masters.push_back({"Left", leftwards.get(), nullptr});
    const std::string x = window.Length(50);
    const std::string y = window.Length(20);
    const std::string w = window.Length(100);
    // TRUE here, where the figures come from masters, while the build of default figures at the
    // top gives FALSE.
    EXPECT_TRUE(window.Build("Shape,\"R\",\"Right\",,\"" + x + "\",\"" + y + "\",\"" + w +
                             "\",,,,\r\nShape,\"L\",\"Left\",,\"" + x + "\",\"" + y + "\",\"" +
                             w + "\",,,,"));
    CFigure* right = window.Named("R");
    CFigure* left = window.Named("L");
    ASSERT_TRUE(right && left);
    // X and Y move the master instead of placing it. Its centre (200, 100) shifted by (50, 20) is
    // (250, 120), and a width of 100 around that runs from 200 to 300 at y = 120.
    EXPECT_NEAR(right->BeginX().GetValue(), 200, 1e-6);
    EXPECT_NEAR(right->EndX().GetValue(), 300, 1e-6);
    EXPECT_NEAR(right->BeginY().GetValue(), 120, 1e-6);
    EXPECT_NEAR(right->EndY().GetValue(), 120, 1e-6);
    // The same span as the other line, but begin stays at the right: the new width must not turn
    // the line round.
    EXPECT_NEAR(left->BeginX().GetValue(), 300, 1e-6);
    EXPECT_NEAR(left->EndX().GetValue(), 200, 1e-6);
}

TEST(TextDataBuilderTest, ManyLinkedShapesKeepTheirOrderPlacesAndGlue)
{
    // Thirty shapes, every fifth without a position (the column layout then places them all),
    // and links joining each shape to the next and every third back to the first.
    BuilderWindow window;
    std::string records;
    for (int i = 0; i < 30; ++i) {
        // False for 0, 5, 10, 15, 20 and 25, which leaves six shapes with empty X and Y fields.
        const bool placed = i % 5 != 0;
        records += "Shape,\"S" + std::to_string(i) + "\",\"Box\",\"T" + std::to_string(i) +
                   "\",\"" + (placed ? window.Length(100 + 40 * i) : "") + "\",\"" +
                   (placed ? window.Length(200 + 10 * i) : "") + "\",\"" + window.Length(80) +
                   "\",\"" + window.Length(30) + "\",,,\r\n";
    }
    // S1 links to S2 and S3 back to S0. S0 links to itself, and S29 reaches S0 as (29 + 1) % 30.
    for (int i = 0; i < 30; ++i)
        records += "Link,\"L" + std::to_string(i) + "\",\"Line\",,\"S" + std::to_string(i) +
                   "\",\"S" + std::to_string(i % 3 == 0 ? 0 : (i + 1) % 30) + "\"\r\n";
    window.Build(records);
    CGroupFigure& group = window.Root();
    // Thirty shapes and thirty links; the child order is part of what the hash covers.
    ASSERT_EQ(group.GetChildCount(), 60u);
    std::string all;
    std::uint64_t hash = 14695981039346656037ull;
    for (const auto& child : group.GetChildren()) {
        CFigure* figure = child.get();
        // Glue is recorded as the target's child index, with -1 for a free end, because pointer
        // values differ from run to run.
        const auto indexOf = [&](CFigure* other) { return other ? group.IndexOf(other) : -1; };
        char row[256];
        // Four decimals keep tiny rounding differences out of the hash. snprintf ends the row with
        // a zero even when it has to cut it, which the byte loop below relies on.
        if (figure->Is2D())
            std::snprintf(row, sizeof row, "box %s %s %.4f %.4f %.4f %.4f\n",
                          figure->GetName().c_str(), figure->GetText().c_str(),
                          figure->OriginX.GetValue(), figure->OriginY.GetValue(),
                          figure->Width.GetValue(), figure->Height.GetValue());
        else
            std::snprintf(row, sizeof row, "line %s %d-%d %.4f %.4f %.4f %.4f\n",
                          figure->GetName().c_str(), indexOf(figure->GetBeginConnect()),
                          indexOf(figure->GetEndConnect()), figure->BeginX().GetValue(),
                          figure->BeginY().GetValue(), figure->EndX().GetValue(),
                          figure->EndY().GetValue());
        all += row;
        for (const char* c = row; *c; ++c) {
            // The cast keeps the result the same whether char is signed or not. Each byte is mixed
            // in before the multiplication, so the order of the rows counts too.
            hash ^= static_cast<unsigned char>(*c);
            hash *= 1099511628211ull;
        }
    }
    // The figures as the builder first made them.
    EXPECT_EQ(hash, 15279059837762004182ull) << all;
}
