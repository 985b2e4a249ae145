/*
 * Checks the importer's tables, page setup and style handling by calling its methods directly,
 * without DXF text. The unit tests set header values, call SetupUnits and read back paper, scale
 * and frame. The style tests follow the order the importer needs: layers and line types are added,
 * MapLineType turns patterns into line styles, BeginEntities starts the entities, and for each
 * entity IsSkipped both decides whether it is drawn and works out its style. The path calls then
 * act on the flags that IsSkipped left.
 */
#include "document/drawing.h"
#include "exchange/dxf_importer.h"
#include "exchange/dxf_palette.h"
#include "exchange/dxf_records.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

TEST(DxfRecordsTest, AbsentLayersAndLineTypesGetDefaults)
{
    CDxfImporter importer(nullptr);
    // A lookup of an unknown name gives a usable default record, so callers need no check for a
    // missing one.
    const CDxfLayer& layer = importer.GetLayer("NOWHERE");
    EXPECT_EQ(layer.m_flags, 0);
    EXPECT_EQ(layer.m_color, 7);
    EXPECT_EQ(layer.m_lineType, "CONTINUOUS");
    EXPECT_EQ(importer.GetLineType("NONE").m_lineStyle, 1);
    EXPECT_EQ(importer.GetTextStyle("NONE").m_height, 0.0);
}

TEST(DxfRecordsTest, DashFractionsStayWithinTheGivenElements)
{
    CDxfLineType lineType(2, 10.0);
    lineType.m_dashes = {5.0, -5.0};
    // A fraction is the element's absolute length over the pattern length: 5 / 10 and |-5| / 10
    // both give 0.5. An index past the given elements gives 0.
    EXPECT_EQ(lineType.GetDashFraction(0), 0.5);
    EXPECT_EQ(lineType.GetDashFraction(1), 0.5);
    EXPECT_EQ(lineType.GetDashFraction(2), 0.0);
    const CDxfLineType stated(4, 10.0); // elements stated but never given
    EXPECT_EQ(stated.GetDashFraction(0), 0.0);
    // The copy has its own list of dashes: growing it leaves the first at two.
    CDxfLineType copy = lineType;
    copy.m_dashes.push_back(1.0);
    EXPECT_EQ(lineType.m_dashes.size(), 2u);
}

TEST(DxfPaletteTest, HoldsTheDxfColours)
{
    // The palette is a shared table filled at run time. Tests may run alone or in another order,
    // so this one fills it before reading.
    FillAciPalette();
    EXPECT_EQ(AciPalette[1], RGB(0xFF, 0, 0));
    EXPECT_EQ(AciPalette[3], RGB(0, 0xFF, 0));
    EXPECT_EQ(AciPalette[7], RGB(0xFF, 0xFF, 0xFF));
    EXPECT_EQ(AciPalette[11], RGB(0xFF, 0x7D, 0x7B));
    EXPECT_EQ(AciPalette[255], RGB(0xB5, 0xB2, 0xB5));
}

/// SetupUnits on a fresh importer with the header values given.
struct UnitsCase {
    const char* what;
    CDPoint limMax;
    CDPoint extMax;
    int measurement;
    int paperKind;
    int paperIndex;
    int orientation;
    CDPoint paperSize;
    int preset;
    double paperScale;
};

TEST(DxfUnitsTest, ChoosesPaperScaleAndUnitsFromTheHeader)
{
    // The paper size over the extents is taken down to the next preset: 420 / 14000 = 0.03 gives
    // 0.02, and 420 / 5.25 = 80 gives 50. Below the smallest preset that one stays: 420 / 840000 =
    // 0.0005 gives 0.001. Without limits the paper is 420 by 297, turned upright for tall extents.
    // An imperial drawing counts paper in inches and multiplies the scale by 25.4: 16.54 / 420 is
    // about 0.039, taken down to 0.02, then times 25.4.
    const UnitsCase cases[] = {
        {"A4 landscape, metric", {297, 210}, {297, 210}, 1, 2, 1, 2, {297, 210}, 11, 1.0},
        {"letter landscape, imperial", {11, 8.5}, {11, 8.5}, 0, 1, 0, 2, {11, 8.5}, 11, 25.4},
        {"no limits, wide extents", {0, 0}, {100, 50}, 1, 2, 2, 2, {420, 297}, 12, 2.0},
        {"no limits, tall extents", {0, 0}, {50, 100}, 1, 2, 2, 1, {297, 420}, 12, 2.0},
        {"A3 at 1:10", {420, 297}, {4200, 2970}, 1, 2, 2, 2, {420, 297}, 7, 0.1},
        {"s 0.03", {420, 297}, {14000, 1}, 1, 2, 2, 2, {420, 297}, 4, 0.02},
        {"s 0.0005", {420, 297}, {840000, 1}, 1, 2, 2, 2, {420, 297}, 0, 0.001},
        {"s 80", {420, 297}, {5.25, 3.7125}, 1, 2, 2, 2, {420, 297}, 16, 50.0},
        {"metric paper in an imperial drawing",
         {420, 297},
         {420, 297},
         0,
         2,
         2,
         2,
         {420 / 25.4, 297 / 25.4},
         4,
         0.02 * 25.4},
    };
    for (const UnitsCase& c : cases) {
        SCOPED_TRACE(c.what);
        CDxfImporter importer(nullptr);
        importer.m_pLimMax = c.limMax;
        importer.m_extMax = c.extMax;
        importer.m_measurement = c.measurement;
        importer.SetupUnits();
        const CDxfPageSetup& setup = importer.m_pageSetup;
        EXPECT_TRUE(setup.fromHeader);
        EXPECT_EQ(setup.paperKind, c.paperKind);
        EXPECT_EQ(setup.paperIndex, c.paperIndex);
        EXPECT_EQ(setup.orientation, c.orientation);
        EXPECT_DOUBLE_EQ(importer.m_paperSize.x, c.paperSize.x);
        EXPECT_DOUBLE_EQ(importer.m_paperSize.y, c.paperSize.y);
        EXPECT_EQ(setup.scalePreset, c.preset);
        EXPECT_DOUBLE_EQ(importer.m_paperScale, c.paperScale);
        // Document units per drawing unit: 10 for a millimetre, and 25.4 times that, 254, for an
        // inch.
        EXPECT_EQ(importer.m_unitFactor, c.measurement == 0 ? 254.0 : 10.0);
        EXPECT_EQ(setup.units, c.measurement == 0 ? 4 : 8);
    }
}

TEST(DxfUnitsTest, TurnsTheExtentsOverAndMovesThemToTheOrigin)
{
    CDxfImporter importer(nullptr);
    importer.m_extMin = CDPoint(10, 20);
    importer.m_extMax = CDPoint(110, 70);
    importer.SetupUnits();
    // The sum of the lowest and highest y, 20 + 70. A y is turned over by subtracting it from this
    // sum, which keeps the extents in the same range.
    EXPECT_EQ(importer.m_flipSum, 90.0);
    EXPECT_EQ(importer.m_frame, CDRect(100, 200, 1100, 700));
    EXPECT_EQ(importer.m_offset, CDPoint(-100, -200));
    // x is 10 * 10 = 100 and y is (90 - 70) * 10 = 200. The offset is not part of this conversion;
    // adding it would give the origin.
    EXPECT_EQ(importer.ToDocument(10, 70), CDPoint(100, 200)); // top-left corner
}

TEST(DxfUnitsTest, ExtentsOfADrawingWithNothingMeasuredAreIgnored)
{
    CDxfImporter importer(nullptr);
    importer.m_extMin = CDPoint(1e20, 1e20); // what writers leave when nothing was measured
    importer.m_extMax = CDPoint(-1e20, -1e20);
    importer.SetupUnits();
    // Adding the two y values as they stand would give 0. The expected 297 and the zero offset
    // show that extents with minimum above maximum are not used.
    EXPECT_EQ(importer.m_flipSum, 297.0);
    EXPECT_EQ(importer.m_offset, CDPoint(0, 0));
}

TEST(DxfUnitsTest, TheDrawingTakesTheSetupOnlyWhenAsked)
{
    CDrawing drawing;
    CDxfImporter importer(&drawing);
    importer.m_pLimMax = CDPoint(11, 8.5);
    importer.m_extMax = CDPoint(11, 8.5);
    importer.m_measurement = 0;
    const int unitsBefore = drawing.GetUnits();
    // SetupUnits keeps its result in the importer; the drawing changes with ApplyPageSetup. The
    // values expected below are those of the letter landscape case above.
    importer.SetupUnits();
    EXPECT_EQ(drawing.GetUnits(), unitsBefore);
    importer.ApplyPageSetup();
    EXPECT_EQ(drawing.GetUnits(), 4);
    EXPECT_EQ(drawing.GetPaperFamily(), 1);
    EXPECT_EQ(drawing.GetPaperSize(), 0);
    EXPECT_EQ(drawing.GetOrientation(), 2);
    EXPECT_EQ(drawing.GetScalePreset(), 11);
}

TEST(DxfUnitsTest, PageCentreFollowsTheDrawingScale)
{
    CDrawing drawing;
    drawing.SetPageWidth(2970);
    drawing.SetPageHeight(2100);
    drawing.SetScaleFactor(100);
    const CDxfImporter importer(&drawing);
    CDPoint centre;
    importer.GetPageCentre(centre);
    // Half the page size times the scale factor: 2970 * 100 / 2 = 148500 and 2100 * 100 / 2 =
    // 105000.
    EXPECT_EQ(centre, CDPoint(148500, 105000));
}

TEST(DxfLineTypeTest, MapsNamesAndPatternsToLineStyles)
{
    struct PatternCase {
        const char* name;
        int count;
        double length;
        std::vector<double> dashes;
        int style;
    };
    // Patterns are judged by the share of their first dash: with two elements, 10 / 40 gives style
    // 5 and 39 / 40 gives 14. Types with no element or one element are drawn solid, style 1. A
    // zero length and a count without dashes must also give a style.
    const PatternCase cases[] = {
        {"SCHM_DOT", 2, 10, {9, -1}, 15},
        {"CONTINUOUS", 0, 0, {}, 1},
        {"TWO_SHORT", 2, 40, {10, -30}, 5},
        {"TWO_LONG", 2, 40, {39, -1}, 14},
        {"FOUR", 4, 100, {60, -10, 5, -25}, 16},
        {"SIX", 6, 100, {30, -10, 10, -10, 10, -30}, 4},
        {"SIX_LONG", 6, 100, {99, -1, 0, 0, 0, 0}, 10},
        {"THREE", 3, 30, {10, -10, 10}, 10},
        {"ZERO_LENGTH", 2, 0, {1, -1}, 14},
        {"COUNT_WITHOUT_DASHES", 2, 20, {}, 15},
        {"ONE", 1, 20, {20}, 1},
    };
    CDxfImporter importer(nullptr);
    for (const PatternCase& c : cases) {
        // AddLineTypeElement takes no name and adds to the type added last, so the elements must
        // follow their own AddLineType.
        importer.AddLineType(c.name, c.count, c.length);
        for (const double dash : c.dashes)
            importer.AddLineTypeElement(dash, 0);
    }
    // Comes after all elements are in, since the styles depend on them.
    importer.MapLineType();
    for (const PatternCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(importer.m_lineTypeTable[c.name].m_lineStyle, c.style);
    }
}

// Style rules on three layers: one with a plain colour, one with a negative colour and one with a
// colour beyond the palette.
class DxfStyleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_importer.AddLayer("GREEN", 0, 3, "SCHM_DASH");
        m_importer.AddLayer("OFF", 0, -5, "CONTINUOUS");
        m_importer.AddLayer("WILD", 0, 1000, "CONTINUOUS");
        // No elements are given, yet style 2 is expected for this type, where COUNT_WITHOUT_DASHES
        // above gives 15: here the name decides and not the pattern.
        m_importer.AddLineType("SCHM_DASH", 2, 110);
        m_importer.MapLineType();
        m_importer.BeginEntities();
    }
    void Entity(const char* layer, int color, const char* lineType = "BYLAYER")
    {
        // The reset comes first, as it would wipe the fields set below.
        m_importer.ResetEntity();
        m_importer.m_entity.layerName = layer;
        m_importer.m_entity.colorNumber = color;
        m_importer.m_entity.lineTypeName = lineType;
    }

    CDxfImporter m_importer{nullptr};
};

TEST_F(DxfStyleTest, ByLayerTakesTheLayersColourAndLineType)
{
    Entity("GREEN", 256);
    // The call is more than a question: it replaces the entity's colour 256 by the layer's 3 and
    // fills m_workStyle, so the checks below depend on it.
    EXPECT_FALSE(m_importer.IsSkipped());
    EXPECT_EQ(m_importer.m_workStyle.m_lineColor, RGB(0, 0xFF, 0));
    EXPECT_EQ(m_importer.m_entity.colorNumber, 3);
    EXPECT_EQ(m_importer.m_pathColor, 3);
    EXPECT_EQ(m_importer.m_workStyle.m_lineStyle, 2);

    Entity("GREEN", 300); // outside the numbers: BYLAYER
    EXPECT_FALSE(m_importer.IsSkipped());
    EXPECT_EQ(m_importer.m_entity.colorNumber, 3);

    // The unknown layer supplies the default line type CONTINUOUS, hence style 1.
    Entity("UNDEFINED", 1, "BYLAYER");
    EXPECT_FALSE(m_importer.IsSkipped());
    EXPECT_EQ(m_importer.m_workStyle.m_lineStyle, 1);
}

TEST_F(DxfStyleTest, LayerColoursOutsideThePaletteStayInside)
{
    Entity("OFF", 256);
    EXPECT_FALSE(m_importer.IsSkipped());
    // The layer's -5 is used as its absolute value. The 1000 of the next layer has no palette
    // entry and becomes 7.
    EXPECT_EQ(m_importer.m_entity.colorNumber, 5);
    Entity("WILD", 256);
    EXPECT_FALSE(m_importer.IsSkipped());
    EXPECT_EQ(m_importer.m_entity.colorNumber, 7);
}

TEST_F(DxfStyleTest, PaperSpaceAndInvisibleEntitiesAreSkipped)
{
    Entity("GREEN", 1);
    m_importer.m_entity.paperSpace = 1;
    EXPECT_TRUE(m_importer.IsSkipped());
    Entity("GREEN", 1);
    m_importer.m_entity.invisible = 1;
    EXPECT_TRUE(m_importer.IsSkipped());
    EXPECT_EQ(m_importer.m_firstEntity, 1); // no style was taken
}

TEST_F(DxfStyleTest, AChangeOfColourEndsTheOpenPathOnly)
{
    Entity("0", 2);
    ASSERT_FALSE(m_importer.IsSkipped());
    m_importer.EndPathIfStyleChanged();
    m_importer.BeginPathIfNeeded();
    EXPECT_EQ(m_importer.m_needPathBegin, 0);

    Entity("0", 2);
    ASSERT_FALSE(m_importer.IsSkipped());
    // The same colour as the open path raises no flag, so the path can go on.
    EXPECT_EQ(m_importer.m_styleChanged, 0);

    Entity("0", 1);
    ASSERT_FALSE(m_importer.IsSkipped());
    // The flag is raised while the old path is still open; EndPathIfStyleChanged closes that path,
    // clears the flag and asks for a new path.
    EXPECT_EQ(m_importer.m_styleChanged, 1);
    m_importer.EndPathIfStyleChanged();
    EXPECT_EQ(m_importer.m_needPathBegin, 1);
    EXPECT_EQ(m_importer.m_styleChanged, 0);
    EXPECT_EQ(m_importer.m_pathColor, 1);

    // With no path open the flag waits for one.
    Entity("0", 4);
    ASSERT_FALSE(m_importer.IsSkipped());
    m_importer.EndPathIfStyleChanged();
    EXPECT_EQ(m_importer.m_styleChanged, 1);
    m_importer.EndOpenPath();
    EXPECT_EQ(m_importer.m_styleChanged, 1);
}

TEST_F(DxfStyleTest, BlocksTakeNoStyle)
{
    m_importer.BeginBlock("B", 0, 0);
    Entity("GREEN", 5);
    EXPECT_FALSE(m_importer.IsSkipped());
    // Still 1 although the entity is not skipped: inside a block its style is not worked out, so
    // the first entity after the block still counts as the first.
    EXPECT_EQ(m_importer.m_firstEntity, 1);
    m_importer.EndBlock();
    EXPECT_EQ(m_importer.m_inBlock, 0);
}

} // namespace
