/*
 * Feeds short DXF texts to DxfParse and checks the return code, the values left in the importer
 * and the captured trace. A text is a row of code and value pairs, in which code 0 begins a new
 * item and the codes after it fill that item. Parse joins input, scanner and importer for tests
 * with a single run; the table-driven tests build these objects anew for each case, so that cases
 * cannot affect one another. DxfParse returns 0 for an accepted text and 1 for a refused one, and
 * a refusal also gives a line number and a message.
 */
#include "dxf_test_support.h"
#include "exchange/dxf_grammar.h"
#include "exchange/dxf_importer.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using dxftest::CCapturedTrace;
using dxftest::CInputFile;
using dxftest::Pairs;

/// Parses the text with a fresh importer.
class DxfGrammarTest : public ::testing::Test {
protected:
    // The scanner reads from what input.Get() returns, so input has to live until DxfParse is
    // done. Importer, trace and error are members and outlast the call, which lets a test inspect
    // them afterwards. GoogleTest builds a new fixture for each test, but a second call within one
    // test would go on with the same importer and trace.
    int Parse(const std::string& text)
    {
        CInputFile input(text);
        CDxfScanner scanner(input.Get(), m_trace.Get());
        return DxfParse(scanner, m_importer, m_trace.Get(), &m_error);
    }

    static std::string Entities(const std::string& body)
    {
        return Pairs({{0, "SECTION"}, {2, "ENTITIES"}}) + body + Pairs({{0, "ENDSEC"}, {0, "EOF"}});
    }
    // The frame opens and closes only the section, so the body has to bring its own TABLE and
    // ENDTAB pairs.
    static std::string Tables(const std::string& body)
    {
        return Pairs({{0, "SECTION"}, {2, "TABLES"}}) + body + Pairs({{0, "ENDSEC"}, {0, "EOF"}});
    }

    CCapturedTrace m_trace;
    CDxfImporter m_importer{nullptr};
    CDxfParseError m_error;
};

// The last digit of a code selects the point and the first digit the axis: 10, 20, 30 give
// points[0] as (1, 2, 0), and 11, 21, 31 give points[1] as (3, 4, 0).
TEST_F(DxfGrammarTest, ReadsAFileOfLinesWithoutHandlesOrMarkers)
{
    const std::string text = Entities(Pairs(
        {{0, "LINE"}, {8, "0"}, {10, "1"}, {20, "2"}, {30, "0"}, {11, "3"}, {21, "4"}, {31, "0"}}));
    ASSERT_EQ(Parse(text), 0) << m_trace.Err();
    EXPECT_EQ(m_importer.m_entity.points[0], DxfPoint3D(1, 2, 0));
    EXPECT_EQ(m_importer.m_entity.points[1], DxfPoint3D(3, 4, 0));
    EXPECT_EQ(m_trace.Err(), "");
}

// The first record gives its name right away, while the second has a handle and two markers of
// code 100 before it. Both must end up in the same table under the name of code 2.
TEST_F(DxfGrammarTest, ReadsLayersOfBothLayouts)
{
    const std::string text = Tables(Pairs({{0, "TABLE"},
                                           {2, "LAYER"},
                                           {70, "2"},
                                           // the older layout: no handle, no markers
                                           {0, "LAYER"},
                                           {2, "A-WALL"},
                                           {70, "0"},
                                           {62, "3"},
                                           {6, "DASHED"},
                                           // the newer one, with codes the fixed part does not list
                                           {0, "LAYER"},
                                           {5, "10"},
                                           {330, "2"},
                                           {100, "AcDbSymbolTableRecord"},
                                           {100, "AcDbLayerTableRecord"},
                                           {2, "DOORS"},
                                           {70, "0"},
                                           {62, "-5"},
                                           {6, "CONTINUOUS"},
                                           {370, "-3"},
                                           {390, "F"},
                                           {0, "ENDTAB"}}));
    ASSERT_EQ(Parse(text), 0) << m_trace.Err();
    // A standard map inserts an entry when operator[] finds none, so count comes first; otherwise
    // the checks below would compare the defaults of a layer that was never read.
    ASSERT_EQ(m_importer.m_layerTable.count("A-WALL"), 1u);
    EXPECT_EQ(m_importer.m_layerTable["A-WALL"].m_color, 3);
    EXPECT_EQ(m_importer.m_layerTable["A-WALL"].m_lineType, "DASHED");
    // In DXF a negative colour marks a layer as switched off, so the sign has to survive the
    // import.
    EXPECT_EQ(m_importer.m_layerTable["DOORS"].m_color, -5);
    EXPECT_NE(m_trace.Out().find("skipped group code 370"), std::string::npos);
}

TEST_F(DxfGrammarTest, ReportsASectionLeftOpenAtTheLineAfterTheOffendingToken)
{
    // One empty line first, so that the EOF stands on line 41.
    const std::string line = Pairs(
        {{0, "LINE"}, {8, "0"}, {10, "1"}, {20, "2"}, {30, "0"}, {11, "3"}, {21, "4"}, {31, "0"}});
    const std::string text = "\n" + Pairs({{0, "SECTION"}, {2, "ENTITIES"}}) + line + line +
                             Pairs({{62, "1"}, {0, "EOF"}});
    EXPECT_EQ(Parse(text), 1);
    EXPECT_EQ(m_trace.Err(), "\nERROR in line: 42 -> parse error\n");
    EXPECT_EQ(m_error.line, 42);
}

// Code 370 stands in both LINE records, and 999 stands before the first section as well as inside
// a record. Neither may stop the parse or keep the 11 behind them from reaching points[1].
TEST_F(DxfGrammarTest, PassesOverCodesNoConstructListsAndNamesEachOnce)
{
    const std::string text = Pairs({{999, "written by a test"}}) + Entities(Pairs({{0, "LINE"},
                                                                                   {370, "25"},
                                                                                   {10, "1"},
                                                                                   {0, "LINE"},
                                                                                   {370, "30"},
                                                                                   {999, "x"},
                                                                                   {11, "5"}}));
    ASSERT_EQ(Parse(text), 0) << m_trace.Err();
    const std::string out = m_trace.Out();
    EXPECT_NE(out.find("skipped group code 370"), std::string::npos);
    // First and last hit are at the same position only if the note was written exactly once. The
    // check above has to come with it, because two results of npos would be equal as well.
    EXPECT_EQ(out.find("skipped group code 370"), out.rfind("skipped group code 370"));
    EXPECT_NE(out.find("skipped group code 999"), std::string::npos);
    EXPECT_EQ(m_importer.m_entity.points[1].x, 5.0);
}

// The values come under codes of different kinds, such as 62, 290 and 347, so the code cannot be
// used to tell whether a value fits its variable. $MEASUREMENT and $EXTMAX stand behind them to
// show that known names are still recognised, and that a variable may have several items.
TEST_F(DxfGrammarTest, HeaderVariablesOfUnknownNamesTakeAnyValue)
{
    const std::string text = Pairs({{0, "SECTION"},
                                    {2, "HEADER"},
                                    {9, "$ACADVER"},
                                    {1, "AC1015"},
                                    {9, "$INTERFERECOLOR"},
                                    {62, "1"},
                                    {9, "$LWDISPLAY"},
                                    {290, "0"},
                                    {9, "$UCSNAME"},
                                    {2, ""},
                                    {9, "$CMATERIAL"},
                                    {347, "1A"},
                                    {9, "$MEASUREMENT"},
                                    {70, "0"},
                                    {9, "$EXTMAX"},
                                    {10, "100"},
                                    {20, "50"},
                                    {30, "0"},
                                    {0, "ENDSEC"},
                                    {0, "EOF"}});
    ASSERT_EQ(Parse(text), 0) << m_trace.Err();
    EXPECT_EQ(m_importer.m_measurement, 0);
    EXPECT_EQ(m_importer.m_extMax, CDPoint(100, 50));
    EXPECT_EQ(m_importer.m_unitFactor, 254.0); // the header's end set up the units
}

// A 49 starts a dash and the 74 behind it gives that dash its flag. Code 73 announces two
// elements, so the third 49, with the value 7, must be read but not stored. It also has no 74 of
// its own, and the 75 follows it directly.
TEST_F(DxfGrammarTest, LineTypeElementsAreDashesFollowedByTheirFlags)
{
    const std::string text = Tables(Pairs({{0, "TABLE"},
                                           {2, "LTYPE"},
                                           {0, "LTYPE"},
                                           {5, "14"},
                                           {100, "AcDbSymbolTableRecord"},
                                           {100, "AcDbLinetypeTableRecord"},
                                           {2, "DASHED2"},
                                           {70, "0"},
                                           {3, "__ __"},
                                           {72, "65"},
                                           {73, "2"},
                                           {40, "20"},
                                           {49, "14"},
                                           {74, "0"},
                                           {49, "-6"},
                                           {74, "0"},
                                           {49, "7"},
                                           {75, "0"},
                                           {0, "ENDTAB"}}));
    ASSERT_EQ(Parse(text), 0) << m_trace.Err();
    const CDxfLineType& lineType = m_importer.m_lineTypeTable["DASHED2"];
    EXPECT_EQ(lineType.m_elementCount, 2);
    // This length is the divisor in the style mapping checked below: 14 / 20 is 0.7, against a
    // limit of 80 / 110, about 0.727.
    EXPECT_EQ(lineType.m_patternLength, 20.0);
    // The outer parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(lineType.m_dashes, (std::vector<double>{14.0, -6.0}));
    EXPECT_EQ(lineType.m_elementFlags, (std::vector<int>{0, 0}));
    EXPECT_EQ(lineType.m_lineStyle, 2); // mapped at the end of the tables: 14/20 is below 80/110
}

TEST_F(DxfGrammarTest, TextStylesKeepTheFontFileWithoutItsExtension)
{
    const std::string text = Tables(Pairs({{0, "TABLE"},
                                           {2, "STYLE"},
                                           {0, "STYLE"},
                                           {2, "NOTES"},
                                           {70, "0"},
                                           {40, "2.5"},
                                           {41, "1"},
                                           {50, "0"},
                                           {71, "0"},
                                           {42, "2.5"},
                                           {3, "romans.shx"},
                                           {4, ""},
                                           {0, "ENDTAB"}}));
    ASSERT_EQ(Parse(text), 0) << m_trace.Err();
    const CDxfTextStyle& style = m_importer.m_textStyleTable["NOTES"];
    EXPECT_EQ(style.m_height, 2.5);
    EXPECT_EQ(style.m_fontFile, "romans");
}

// The checks show how values are stored: the last digit of the group code is the index, so 71
// lands in integers70[1], 92 in integers90[2], 41 in reals[1] and 50 in angles[0]. Vertices and
// bulges, which can repeat, go to lists of their own.
TEST_F(DxfGrammarTest, RecordsTheValuesEachEntityTypeNeeds)
{
    // The body is only the entity records, as the loop adds the section around them. The check
    // gets a const importer and so can only read what the parse left behind.
    struct RecordCase {
        const char* what;
        std::string body;
        std::function<void(const CDxfImporter&)> check;
    };
    const RecordCase cases[] = {
        {"MTEXT keeps the last additional text",
         Pairs({{0, "MTEXT"}, {3, "A"}, {3, "B"}, {1, "C"}, {71, "5"}}),
         [](const CDxfImporter& importer) {
             // The second item of code 3 replaces A with B, and the C of code 1 is kept in a
             // separate field; joined they give BC.
             EXPECT_EQ(importer.m_entity.additionalText + importer.m_entity.primaryText, "BC");
             EXPECT_EQ(importer.m_entity.integers70[1], 5);
         }},
        {"3DFACE without corner 13",
         Pairs({{0, "3DFACE"},
                {10, "0"},
                {20, "0"},
                {30, "0"},
                {11, "1"},
                {21, "0"},
                {31, "0"},
                {12, "1"},
                {22, "1"},
                {32, "0"}}),
         [](const CDxfImporter& importer) {
             // With corner 13 left out, the fourth point takes over the third one, (1, 1, 0),
             // which makes the face a triangle.
             EXPECT_EQ(importer.m_entity.points[3], DxfPoint3D(1, 1, 0));
         }},
        {"TRACE with its marker",
         Pairs({{0, "TRACE"},
                {100, "AcDbEntity"},
                {100, "AcDbTrace"},
                {10, "1"},
                {20, "2"},
                {11, "3"},
                {21, "4"},
                {12, "5"},
                {22, "6"},
                {13, "7"},
                {23, "8"}}),
         [](const CDxfImporter& importer) {
             EXPECT_EQ(importer.m_entity.points[3], DxfPoint3D(7, 8, 0));
         }},
        {"LWPOLYLINE vertices with a bulge",
         Pairs({{0, "LWPOLYLINE"},
                {90, "3"},
                {70, "1"},
                {10, "0"},
                {20, "0"},
                {10, "20"},
                {20, "0"},
                {42, "1"},
                {10, "20"},
                {20, "10"}}),
         [](const CDxfImporter& importer) {
             EXPECT_EQ(importer.m_vertices, (std::vector<CDPoint>{{0, 0}, {20, 0}, {20, 10}}));
             // A vertex without a 42 gets a bulge of 0, so both lists keep the same length. The 42
             // here follows the second vertex, (20, 0), and therefore stands at index 1.
             EXPECT_EQ(importer.m_bulges, (std::vector<double>{0, 1, 0}));
             EXPECT_EQ(importer.m_entity.integers90[0], 3);
             EXPECT_EQ(importer.m_entity.integers70[0], 1);
         }},
        {"POLYLINE, VERTEX and SEQEND",
         Pairs({{0, "POLYLINE"},
                {66, "1"},
                {70, "1"},
                {0, "VERTEX"},
                {10, "0"},
                {20, "0"},
                {0, "VERTEX"},
                {10, "5"},
                {20, "0"},
                {42, "-1"},
                {0, "VERTEX"},
                {10, "5"},
                {20, "5"},
                {0, "SEQEND"}}),
         [](const CDxfImporter& importer) {
             EXPECT_EQ(importer.m_vertices, (std::vector<CDPoint>{{0, 0}, {5, 0}, {5, 5}}));
             EXPECT_EQ(importer.m_bulges, (std::vector<double>{0, -1, 0}));
             // This input has no code 90; the 3 is the number of VERTEX records, stored where an
             // LWPOLYLINE keeps its own count.
             EXPECT_EQ(importer.m_entity.integers90[0], 3);
             // SEQEND must leave this at 0, or the polyline would still count as open when the
             // next entity is read.
             EXPECT_EQ(importer.m_polylineOpen, 0);
         }},
        {"HATCH boundary points between 91 and 75",
         Pairs({{0, "HATCH"},
                {10, "9"},
                {20, "9"},
                {2, "ANSI31"},
                {70, "0"},
                {91, "1"},
                {92, "2"},
                {72, "1"},
                {73, "1"},
                {93, "2"},
                {10, "1"},
                {20, "2"},
                {42, "0.5"},
                {10, "3"},
                {20, "4"},
                {75, "0"},
                {10, "7"},
                {20, "7"}}),
         [](const CDxfImporter& importer) {
             // Of the four points only the two between 91 and 75 belong to the boundary. (9, 9)
             // comes before it and (7, 7) after it, and both must stay out although they use the
             // same codes.
             EXPECT_EQ(importer.m_vertices, (std::vector<CDPoint>{{1, 2}, {3, 4}}));
             // No zeros are filled in for a hatch, unlike for the polylines: one 42 gives one
             // entry for two vertices, so the two lists can differ in length.
             EXPECT_EQ(importer.m_bulges, (std::vector<double>{0.5}));
             EXPECT_EQ(importer.m_entity.name, "ANSI31");
             EXPECT_EQ(importer.m_entity.integers90[2], 2);
         }},
        {"SPLINE control and fit points",
         Pairs({{0, "SPLINE"},
                {73, "1"},
                {74, "1"},
                {10, "1"},
                {20, "2"},
                {30, "0"},
                {11, "3"},
                {21, "4"},
                {31, "0"}}),
         [](const CDxfImporter& importer) {
             // Control points of code 10 and fit points of code 11 share one list in the order
             // they are read, so the list alone does not tell them apart.
             EXPECT_EQ(importer.m_vertices, (std::vector<CDPoint>{{1, 2}, {3, 4}}));
         }},
        {"MLINE vertices",
         Pairs({{0, "MLINE"},
                {2, "STANDARD"},
                {340, "1F"},
                {71, "1"},
                {11, "1"},
                {21, "2"},
                {31, "0"},
                {12, "1"},
                {22, "0"},
                {32, "0"},
                {13, "0"},
                {23, "1"},
                {33, "0"}}),
         [](const CDxfImporter& importer) {
             // The triples of codes 11, 12 and 13 add one entry each. In DXF these are the
             // position of a vertex, the direction of its segment and the direction of its miter,
             // so one vertex takes three entries.
             EXPECT_EQ(importer.m_vertices.size(), 3u);
             EXPECT_EQ(importer.m_vertices[0], CDPoint(1, 2));
         }},
        {"INSERT defaults and values",
         Pairs({{0, "INSERT"}, {2, "DOOR"}, {10, "100"}, {20, "100"}, {41, "2"}, {50, "90"}}),
         [](const CDxfImporter& importer) {
             EXPECT_EQ(importer.m_entity.name, "DOOR");
             EXPECT_EQ(importer.m_entity.reals[1], 2.0);
             // Code 42 is absent, and a scale factor left out has to be 1, because a 0 would
             // flatten the block.
             EXPECT_EQ(importer.m_entity.reals[2], 1.0);
             EXPECT_EQ(importer.m_entity.angles[0], 90.0);
         }},
        {"common items",
         Pairs({{0, "CIRCLE"},
                {8, "WALLS"},
                {6, "DASHED"},
                {62, "5"},
                {67, "1"},
                {60, "1"},
                {40, "3"}}),
         [](const CDxfImporter& importer) {
             EXPECT_EQ(importer.m_entity.layerName, "WALLS");
             EXPECT_EQ(importer.m_entity.lineTypeName, "DASHED");
             EXPECT_EQ(importer.m_entity.colorNumber, 5);
             EXPECT_EQ(importer.m_entity.paperSpace, 1);
             EXPECT_EQ(importer.m_entity.invisible, 1);
             EXPECT_EQ(importer.m_entity.reals[0], 3.0);
         }},
    };
    // A new importer per round means that a default, such as the INSERT scale, is tested on
    // untouched fields. ASSERT_EQ leaves the whole test, so the cases after a refused text do not
    // run, while a failed check inside a lambda lets the loop go on.
    for (const RecordCase& c : cases) {
        SCOPED_TRACE(c.what);
        CCapturedTrace trace;
        CDxfImporter importer(nullptr);
        CInputFile input(Entities(c.body));
        CDxfScanner scanner(input.Get(), trace.Get());
        ASSERT_EQ(DxfParse(scanner, importer, trace.Get()), 0) << trace.Err();
        c.check(importer);
    }
}

// Tests acceptance only, not the stored values. The 34 types are parsed in two forms each, which
// makes 68 runs.
TEST_F(DxfGrammarTest, AcceptsEveryEntityTypeWithAndWithoutMarkers)
{
    struct TypeCase {
        const char* type;
        const char* marker;
        int code; // one further item of the type
        const char* value;
    };
    const TypeCase types[] = {
        {"3DFACE", "AcDbFace", 13, "1"},
        {"3DSOLID", "AcDbModelerGeometry", 1, "x"},
        {"ACAD_PROXY_ENTITY", "AcDbProxyEntity", 90, "1"},
        {"ARC", "AcDbArc", 50, "1"},
        {"ATTDEF", "AcDbAttributeDefinition", 3, "x"},
        {"ATTRIB", "AcDbAttribute", 2, "T"},
        {"BODY", "AcDbModelerGeometry", 70, "1"},
        {"CIRCLE", "AcDbCircle", 40, "1"},
        {"DIMENSION", "AcDbAlignedDimension", 13, "1"},
        {"ELLIPSE", "AcDbEllipse", 41, "0"},
        {"HATCH", "AcDbHatch", 2, "SOLID"},
        {"IMAGE", "AcDbRasterImage", 280, "1"},
        {"INSERT", "AcDbBlockReference", 2, "B"},
        {"LEADER", "AcDbLeader", 76, "2"},
        {"LINE", "AcDbLine", 11, "1"},
        {"LWPOLYLINE", "AcDbPolyline", 90, "0"},
        {"MLINE", "AcDbMline", 72, "0"},
        {"MTEXT", "AcDbMText", 1, "x"},
        {"OLEFRAME", "AcDbOleFrame", 310, "00"},
        {"OLE2FRAME", "AcDbOle2Frame", 11, "1"},
        {"POINT", "AcDbPoint", 10, "1"},
        {"POLYLINE", "AcDb2dPolyline", 66, "1"},
        {"RAY", "AcDbRay", 11, "1"},
        {"REGION", "AcDbModelerGeometry", 3, "x"},
        {"SEQEND", "AcDbSomething", 8, "0"},
        {"SHAPE", "AcDbShape", 2, "S"},
        {"SOLID", "AcDbTrace", 12, "1"},
        {"SPLINE", "AcDbSpline", 73, "0"},
        {"TEXT", "AcDbText", 1, "x"},
        {"TOLERANCE", "AcDbFcf", 3, "x"},
        {"TRACE", "AcDbTrace", 13, "1"},
        {"VERTEX", "AcDb2dVertex", 42, "0"},
        {"VIEWPORT", "AcDbViewport", 69, "1"},
        {"XLINE", "AcDbXline", 11, "1"},
    };
    for (const TypeCase& t : types) {
        SCOPED_TRACE(t.type);
        const std::string item = Pairs({{t.code, t.value}});
        // The type's own item stands ahead of its marker, and the marker comes twice with a point
        // in between, so items have to be accepted on either side of a marker.
        const std::string marked = Pairs({{0, t.type}, {5, "2A"}, {100, "AcDbEntity"}, {8, "0"}}) +
                                   item +
                                   Pairs({{100, t.marker}, {10, "0"}, {20, "0"}, {100, t.marker}});
        const std::string plain = Pairs({{0, t.type}, {8, "0"}}) + item;
        for (const std::string& body : {marked, plain}) {
            CCapturedTrace trace;
            CDxfImporter importer(nullptr);
            // The LINE behind the record shows that the record ends at the next code 0 and leaves
            // the parser ready for another entity.
            CInputFile input(Entities(body + Pairs({{0, "LINE"}, {10, "0"}})));
            CDxfScanner scanner(input.Get(), trace.Get());
            EXPECT_EQ(DxfParse(scanner, importer, trace.Get()), 0) << trace.Err();
        }
    }
}

// ACAD_TABLE and MULTILEADER have to be skipped only up to the next code 0, so that the LINE
// behind them is read again. The OBJECTS section follows to show that its records do not disturb
// the end of the file.
TEST_F(DxfGrammarTest, PassesOverTypesAndSectionsItDoesNotKnow)
{
    const std::string text = Pairs({{0, "SECTION"},     {2, "THUMBNAILIMAGE"},
                                    {90, "4"},          {310, "DEADBEEF"},
                                    {0, "ENDSEC"},      {0, "SECTION"},
                                    {2, "ENTITIES"},    {0, "ACAD_TABLE"},
                                    {10, "5"},          {1, "cell"},
                                    {0, "MULTILEADER"}, {304, "x"},
                                    {0, "LINE"},        {10, "7"},
                                    {0, "ENDSEC"},      {0, "SECTION"},
                                    {2, "OBJECTS"},     {0, "DICTIONARY"},
                                    {3, "ACAD_GROUP"},  {350, "D"},
                                    {0, "LAYOUT"},      {1, "Model"},
                                    {7, "Standard"},    {0, "ENDSEC"},
                                    {0, "EOF"}});
    ASSERT_EQ(Parse(text), 0) << m_trace.Err();
    // ACAD_TABLE has a code 10 too, with the value 5; the 7 shows that the later LINE reached the
    // entity.
    EXPECT_EQ(m_importer.m_entity.points[0].x, 7.0);
    EXPECT_NE(m_trace.Out().find("\n\n ACAD_TABLE "), std::string::npos);
    EXPECT_NE(m_trace.Out().find("\n\n Standard "), std::string::npos);
}

// ENTITIES holds a LINE because it may not be empty, unlike the other sections here. After the end
// of TABLES comes a header variable outside any section, followed by a second ENDSEC, and the
// grammar has to take both.
TEST_F(DxfGrammarTest, ReadsEmptySectionsAndTablesAndASecondSectionEnd)
{
    const std::string text =
        Pairs({{0, "SECTION"}, {2, "HEADER"},  {0, "ENDSEC"},  {0, "SECTION"},  {2, "CLASSES"},
               {0, "ENDSEC"},  {0, "SECTION"}, {2, "TABLES"},  {0, "TABLE"},    {0, "ENDTAB"},
               {0, "ENDSEC"},  {9, "$DIMASZ"}, {40, "2.5"},    {0, "ENDSEC"},   {0, "SECTION"},
               {2, "BLOCKS"},  {0, "ENDSEC"},  {0, "SECTION"}, {2, "ENTITIES"}, {0, "LINE"},
               {0, "ENDSEC"},  {0, "EOF"}});
    EXPECT_EQ(Parse(text), 0) << m_trace.Err();
    EXPECT_TRUE(m_importer.m_pageSetup.fromHeader);
}

TEST_F(DxfGrammarTest, AnEmptyEntitiesSectionIsASyntaxError)
{
    const std::string text =
        Pairs({{0, "SECTION"}, {2, "ENTITIES"}, {0, "ENDSEC"}, {0, "EOF"}});
    EXPECT_EQ(Parse(text), 1);
    EXPECT_NE(m_trace.Err().find("parse error"), std::string::npos) << m_trace.Err();
}

// In an older DIMSTYLE record code 5 names an arrow block and is not a handle. In the line type,
// the 74 with the value 2 is followed by 75, 340, 46 and 9, which describe an embedded text and
// must be read as part of the same element. The literal "/\\/" stands in the input as /\/.
TEST_F(DxfGrammarTest, ReadsOlderDimensionStylesAndComplexLineTypes)
{
    const std::string text = Tables(
        Pairs({{0, "TABLE"}, {2, "DIMSTYLE"}, {0, "DIMSTYLE"}, {2, "STANDARD"}, {70, "0"},
               {3, ""},      {5, ""},         {6, "ARROW"},    {0, "ENDTAB"},   {0, "TABLE"},
               {2, "LTYPE"}, {0, "LTYPE"},    {2, "ZIGZAG"},   {70, "0"},       {3, "/\\/"},
               {72, "65"},   {73, "1"},       {40, "5"},       {49, "5"},       {74, "2"},
               {75, "0"},    {340, "11"},     {46, "1"},       {9, "ZIG"},      {0, "ENDTAB"}}));
    ASSERT_EQ(Parse(text), 0) << m_trace.Err();
    // The real number of code 46 belongs to the embedded text and must not appear as a second
    // dash.
    EXPECT_EQ(m_importer.m_lineTypeTable["ZIGZAG"].m_dashes, std::vector<double>{5.0});
}

TEST_F(DxfGrammarTest, BlocksAreOpenedAndClosed)
{
    const std::string text = Pairs({{0, "SECTION"},
                                    {2, "BLOCKS"},
                                    {0, "BLOCK"},
                                    {5, "20"},
                                    {100, "AcDbEntity"},
                                    {8, "0"},
                                    {100, "AcDbBlockBegin"},
                                    {2, "DOOR"},
                                    {70, "0"},
                                    {10, "5"},
                                    {20, "5"},
                                    {30, "0"},
                                    {3, "DOOR"},
                                    {1, ""},
                                    {0, "LINE"},
                                    {10, "0"},
                                    {0, "ENDBLK"},
                                    {5, "21"},
                                    {100, "AcDbEntity"},
                                    {8, "0"},
                                    {100, "AcDbBlockEnd"},
                                    {0, "ENDSEC"},
                                    {0, "EOF"}});
    ASSERT_EQ(Parse(text), 0) << m_trace.Err();
    // ENDBLK has to undo what BLOCK set up; with the flag or the name DOOR left over, later
    // entities would seem to belong to a block already closed.
    EXPECT_EQ(m_importer.m_inBlock, 0);
    EXPECT_EQ(m_importer.m_blockName, "");
}

TEST_F(DxfGrammarTest, RefusesBrokenStructure)
{
    struct BrokenCase {
        const char* what;
        std::string text;
        int line;
    };
    const BrokenCase cases[] = {
        {"empty file", "", 1},
        {"only EOF", Pairs({{0, "EOF"}}), 3},
        {"no EOF", Pairs({{0, "SECTION"}, {2, "ENTITIES"}, {0, "LINE"}, {0, "ENDSEC"}}), 9},
        {"input ends inside a pair", "0\nSECTION\n2\nENTITIES\n0\nLINE\n10\n", 8},
        {"table not closed",
         Pairs({{0, "SECTION"}, {2, "TABLES"}, {0, "TABLE"}, {2, "LAYER"}, {0, "ENDSEC"}}), 11},
        {"block not closed",
         Pairs({{0, "SECTION"}, {2, "BLOCKS"}, {0, "BLOCK"}, {2, "B"}, {0, "ENDSEC"}}), 11},
        {"table record in entities",
         Pairs({{0, "SECTION"}, {2, "ENTITIES"}, {0, "LAYER"}, {0, "ENDSEC"}, {0, "EOF"}}), 7},
        {"code 0 followed by a number", "0\n10\n", 3},
        {"section without a name", Pairs({{0, "SECTION"}, {0, "ENDSEC"}, {0, "EOF"}}), 5},
    };
    for (const BrokenCase& c : cases) {
        SCOPED_TRACE(c.what);
        CCapturedTrace trace;
        CDxfImporter importer(nullptr);
        CInputFile input(c.text);
        CDxfScanner scanner(input.Get(), trace.Get());
        CDxfParseError error;
        EXPECT_EQ(DxfParse(scanner, importer, trace.Get(), &error), 1);
        EXPECT_EQ(error.line, c.line);
        // The trace and the error object must agree. Taking the message from the object leaves its
        // wording free to change, while the line numbers and the layout of the report stay fixed.
        EXPECT_EQ(trace.Err(),
                  "\nERROR in line: " + std::to_string(c.line) + " -> " + error.message + "\n");
    }
}

} // namespace
