#include "figure/figure_tool_codes.h"
#include "figure/handle_glyphs.h"
#include "figure_fixtures.h"
#include "platform/gdi/bitmap.h"
#include "resources/handle_glyph_sheet.h"
#include "support/gdi_test_surface.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kGreen = RGB(0, 255, 0);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kMagenta = RGB(255, 0, 255);
constexpr COLORREF kLockBody = RGB(0xC0, 0xA0, 0x00);

/// How a box handle shows, told apart by two pixels of its glyph.
enum class Mark { None, Square, Disc, Padlock };

/// Figures on a page shown through a context drawing into a pixel surface, with the handle glyph
/// sheet on the glyph surface.
class FigureMarksTest : public FigureTreeTest {
protected:
    FigureMarksTest()
    {
        m_Sheet.Attach(CreateHandleGlyphSheet());
        m_SheetDC.CreateCompatibleDC(nullptr);
        m_PreviousSheet = m_SheetDC.SelectObject(&m_Sheet);
        m_Context.SetGlyphSurfaceDC(&m_SheetDC);
        m_Context.SetDC(&m_Surface.GetDC());
    }
    ~FigureMarksTest() override
    {
        m_Context.SetDC(nullptr);
        m_Context.SetGlyphSurfaceDC(nullptr);
        m_SheetDC.SelectObject(m_PreviousSheet);
    }

    /// A 100 x 50 box with its pin at its corner (0, 0), placed at page (200, 150), showing
    /// its handles but no alignment box.
    CBoxFigure& AddPlacedBox(CGroupFigure& parent,
                             const Placement& placement = {.originX = 200, .originY = 150})
    {
        CBoxFigure& box = AddBox(parent);
        Place(box, placement);
        box.ResetHandleRecords();
        box.UpdateBounds();
        box.SetTrackMode(-1);
        box.SetMiscFlags(MiscFlag::ObjHandles | MiscFlag::CtrlHandles);
        return box;
    }

    void SetZoom(double zoom)
    {
        m_Context.SetZoom(zoom);
        m_Context.RecalcScale();
    }

    void Redraw(CFigure& figure, int tool, std::vector<int> marks = {}, int markKind = 0)
    {
        m_Surface.GetDC().FillSolidRect(0, 0, m_Surface.GetWidth(), m_Surface.GetHeight(), kWhite);
        m_Context.SetToolCode(tool);
        figure.DrawMarks(marks, GlyphColumn::Green, markKind);
    }

    /// What shows at a device point: a padlock has its body colour inside, a disc reaches 4
    /// pixels to the right where a square does not.
    Mark MarkAt(POINT p) const
    {
        const COLORREF inside = m_Surface.GetPixel(p.x + 1, p.y + 1);
        if (inside == kLockBody)
            return Mark::Padlock;
        if (inside == kWhite)
            return Mark::None;
        return m_Surface.GetPixel(p.x + 4, p.y) == inside ? Mark::Disc : Mark::Square;
    }

    Mark HandleMark(CFigure& figure, int index)
    {
        const HandlePoint& handle = figure.GetHandles()[static_cast<std::size_t>(index)];
        return MarkAt(m_Context.DocToDevicePoint(figure.LocalToPage({handle.x, handle.y})));
    }

    std::vector<Mark> HandleMarks(CFigure& figure)
    {
        std::vector<Mark> marks;
        for (int i = 0; i < 8; ++i)
            marks.push_back(HandleMark(figure, i));
        return marks;
    }

    /// The handles GetHandleAt finds at each handle's own position.
    std::vector<int> HitHandles(CFigure& figure, int tool)
    {
        m_Context.SetToolCode(tool);
        std::vector<int> found;
        for (const HandlePoint& handle : figure.GetHandles()) {
            HandleHit hit;
            if (figure.GetHandleAt(figure.LocalToPage({handle.x, handle.y}), hit, 0, FALSE))
                found.push_back(hit.index);
        }
        return found;
    }

    std::optional<HandleHit> HitAt(CFigure& figure, CDPoint page, int tool)
    {
        m_Context.SetToolCode(tool);
        HandleHit hit;
        if (!figure.GetHandleAt(page, hit, 0, TRUE))
            return std::nullopt;
        return hit;
    }

    CTestSurface m_Surface{200, 150, kWhite};
    CBitmap m_Sheet;
    CDC m_SheetDC;
    CBitmap* m_PreviousSheet = nullptr;
};

TEST(HandleGlyphSheetTest, CellsHoldMasksAndColouredShapes)
{
    CBitmap sheet;
    ASSERT_TRUE(sheet.Attach(CreateHandleGlyphSheet()));
    BITMAP description{};
    sheet.GetBitmap(&description);
    ASSERT_EQ(description.bmWidth, 96);
    ASSERT_EQ(description.bmHeight, 256);
    std::vector<DWORD> pixels(96 * 256);
    sheet.GetBitmapBits(static_cast<LONG>(pixels.size() * 4), pixels.data());
    const auto at = [&](int x, int y) { return pixels[static_cast<std::size_t>(y) * 96 + x]; };

    const DWORD colours[] = {0x00FF00, 0x00FFFF, 0x808080, 0xFF0000, 0xFF00FF};
    for (const int row : {0, 16, 32, 48, 64, 80, 96, 112, 128, 144, 176, 224}) {
        SCOPED_TRACE(row);
        int shaped = 0;
        for (int y = row; y < row + 16; ++y) {
            for (int x = 0; x < 16; ++x) {
                const DWORD mask = at(x, y);
                ASSERT_TRUE(mask == 0 || mask == 0xFFFFFF);
                shaped += mask == 0 ? 1 : 0;
                for (int column = 1; column <= 5; ++column) {
                    // Outside the shape every image is black, so that SRCPAINT keeps the screen.
                    if (mask != 0) {
                        ASSERT_EQ(at(column * 16 + x, y), 0u);
                    }
                }
            }
        }
        EXPECT_GT(shaped, 8);
        // The shape is centred on the cell's pixel (8, 8): hollow shapes around it.
        const bool hollow = row == 96 || row == 176;
        EXPECT_EQ(at(8, row + 8), hollow ? 0xFFFFFFu : 0u);
        EXPECT_EQ(at(8 - (row == 96 ? 3 : row == 176 ? 6 : 0), row + 8), 0u);
        if (row == 128)
            continue; // the padlock keeps its own colours
        for (int column = 1; column <= 5; ++column) {
            int coloured = 0;
            for (int y = row; y < row + 16; ++y) {
                for (int x = 0; x < 16; ++x)
                    coloured += at(column * 16 + x, y) == colours[column - 1] ? 1 : 0;
            }
            EXPECT_GT(coloured, 0) << "column " << column;
        }
    }
    for (const int row : {160, 192, 208, 240}) {
        for (int y = row; y < row + 16; ++y)
            EXPECT_EQ(at(8, y), 0xFFFFFFu); // nothing under the mask
    }
}

TEST_F(FigureMarksTest, GlyphIsCentredOnTheDevicePoint)
{
    DrawGlyph0(50, 40, &m_Context, GlyphColumn::Red);
    // The small square: a black rim at 3 pixels from the centre, red inside.
    EXPECT_EQ(m_Surface.GetPixel(50, 40), kRed);
    EXPECT_EQ(m_Surface.GetPixel(52, 38), kRed);
    EXPECT_EQ(m_Surface.GetPixel(53, 40), RGB(0, 0, 0));
    EXPECT_EQ(m_Surface.GetPixel(47, 37), RGB(0, 0, 0));
    EXPECT_EQ(m_Surface.GetPixel(54, 40), kWhite); // the screen shows through
    EXPECT_EQ(m_Surface.CountPixels(kRed), 25);

    m_Context.SetGlyphSurfaceDC(nullptr);
    DrawGlyph0(100, 100, &m_Context, GlyphColumn::Red); // no sheet: nothing drawn
    EXPECT_EQ(m_Surface.CountPixels(kRed), 25);
    m_Context.SetGlyphSurfaceDC(&m_SheetDC);
}

TEST_F(FigureMarksTest, HandlesShowAsSquaresOrPadlocksByTheLocks)
{
    CBoxFigure& box = AddPlacedBox(Root());
    const Mark S = Mark::Square;
    const Mark P = Mark::Padlock;
    struct Case {
        const char* what;
        DWORD locks;
        std::vector<Mark> marks;
        std::vector<int> hits;
    };
    const Case cases[] = {
        {"free", 0, {S, S, S, S, S, S, S, S}, {0, 1, 2, 3, 4, 5, 6, 7}},
        {"width locked", LockFlag::Width, {P, P, P, S, P, P, P, S}, {3, 7}},
        {"height locked", LockFlag::Height, {P, S, P, P, P, S, P, P}, {1, 5}},
        {"aspect and height locked",
         LockFlag::Aspect | LockFlag::Height,
         {P, P, P, P, P, P, P, P},
         {}},
        {"aspect alone", LockFlag::Aspect, {S, S, S, S, S, S, S, S}, {0, 1, 2, 3, 4, 5, 6, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        box.SetLockFlags(c.locks);
        Redraw(box, FigureToolCode::Select);
        EXPECT_EQ(HandleMarks(box), c.marks);
        EXPECT_EQ(HitHandles(box, FigureToolCode::Select), c.hits);
    }
}

TEST_F(FigureMarksTest, LockedLayerShowsPadlocksForSelectingButRotationHandles)
{
    CBoxFigure& box = AddPlacedBox(Root());
    Drawing().GetLayer(1).bLock = 1;
    box.SetLayer(1);
    Redraw(box, FigureToolCode::Select);
    EXPECT_EQ(HandleMarks(box), std::vector<Mark>(8, Mark::Padlock));

    Redraw(box, FigureToolCode::Rotate);
    EXPECT_EQ(HandleMark(box, 0), Mark::Disc);
    EXPECT_EQ(HandleMark(box, 1), Mark::Square);
    EXPECT_EQ(HandleMark(box, 4), Mark::Disc);
    // The pin sits on corner 0 here; with rotation locked it and the corners are padlocks.
    box.SetLockFlags(LockFlag::Rotate);
    Redraw(box, FigureToolCode::Rotate);
    EXPECT_EQ(HandleMark(box, 2), Mark::Padlock);
    EXPECT_EQ(HandleMark(box, 3), Mark::Square);

    Drawing().GetLayer(1).bVisible = 0; // hidden: nothing at all
    Redraw(box, FigureToolCode::Select);
    EXPECT_TRUE(m_Surface.IsFilledWith(kWhite));
}

TEST_F(FigureMarksTest, ConnectorToolsLeaveOutTheSideHandles)
{
    CBoxFigure& box = AddPlacedBox(Root());
    for (const int tool :
         {FigureToolCode::Connector, FigureToolCode::DirectConnector, FigureToolCode::Stamp}) {
        SCOPED_TRACE(tool);
        Redraw(box, tool);
        EXPECT_EQ(HandleMarks(box),
                  (std::vector<Mark>{Mark::Square, Mark::None, Mark::Square, Mark::None,
                                     Mark::Square, Mark::None, Mark::Square, Mark::None}));
        EXPECT_EQ(HitHandles(box, tool), (std::vector<int>{0, 2, 4, 6}));
    }
    Redraw(box, FigureToolCode::Line); // other tools show no box marks
    EXPECT_TRUE(m_Surface.IsFilledWith(kWhite));
    EXPECT_TRUE(HitHandles(box, FigureToolCode::Line).empty());
}

TEST_F(FigureMarksTest, DesignatedAndGluedHandlesTakeTheirColours)
{
    CBoxFigure& box = AddPlacedBox(Root());
    Redraw(box, FigureToolCode::Select, {2}, 1);
    const auto colourOf = [&](int index) {
        const HandlePoint& handle = box.GetHandles()[static_cast<std::size_t>(index)];
        const POINT p = m_Context.DocToDevicePoint(box.LocalToPage({handle.x, handle.y}));
        return m_Surface.GetPixel(p.x, p.y);
    };
    EXPECT_EQ(colourOf(2), kMagenta);
    EXPECT_EQ(colourOf(0), kGreen);
}

TEST_F(FigureMarksTest, HandlesOfRotatedFiguresTurnWithThem)
{
    CBoxFigure& box = AddPlacedBox(Root(), {.originX = 200, .originY = 150, .angleDegrees = 90});
    // Turned by 90 degrees about its corner: the local corner (0, 50) lies at page (150, 150).
    ExpectNear(box.LocalToPage({0, 50}), {150, 150});
    Redraw(box, FigureToolCode::Select);
    EXPECT_EQ(MarkAt({60, 60}), Mark::Square);
    const auto hit = HitAt(box, {151, 149}, FigureToolCode::Select);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->index, 2);
    EXPECT_EQ(hit->kind, HandleHitKind::Size);
    EXPECT_EQ(box.GetActiveHandle(), 2);
}

TEST_F(FigureMarksTest, CornersOfMirroredFiguresAreReportedAsSeen)
{
    CBoxFigure& flipped = AddPlacedBox(Root(), {.originX = 200, .originY = 150, .flipX = true});
    const auto hit = HitAt(flipped, flipped.LocalToPage({0, 0}), FigureToolCode::Select);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->index, 6);

    CBoxFigure& both =
        AddPlacedBox(Root(), {.originX = 200, .originY = 150, .flipX = true, .flipY = true});
    EXPECT_EQ(HitAt(both, both.LocalToPage({0, 0}), FigureToolCode::Select)->index, 4);

    // Inside a group flipped the same way the two mirrorings cancel.
    CGroupFigure& group = AddGroup(Root());
    Place(group, {.width = 300, .height = 300, .originX = 100, .originY = 100, .flipX = true});
    CBoxFigure& inner = AddPlacedBox(group, {.originX = 50, .originY = 50, .flipX = true});
    group.SetParentTransform(Root().GetChildTransform());
    ASSERT_EQ(inner.GetParentTransform().flipX, -1);
    EXPECT_EQ(HitAt(inner, inner.LocalToPage({0, 0}), FigureToolCode::Select)->index, 0);
}

TEST_F(FigureMarksTest, HandleToleranceIsTenPixelsAtEveryZoom)
{
    CBoxFigure& box = AddPlacedBox(Root());
    const CDPoint nearSide(308, 175); // 8 units right of handle 5 at (300, 175)
    struct Case {
        double zoom;
        bool hit;
    };
    for (const Case& c : {Case{1, true}, Case{2, false}, Case{0.5, true}}) {
        SCOPED_TRACE(c.zoom);
        SetZoom(c.zoom);
        const auto hit = HitAt(box, nearSide, FigureToolCode::Select);
        EXPECT_EQ(hit.has_value(), c.hit);
        if (hit) {
            EXPECT_EQ(hit->index, 5);
        }
    }
}

TEST_F(FigureMarksTest, RotateToolFindsThePinFirstThenCornersAndSides)
{
    CBoxFigure& box =
        AddPlacedBox(Root(), {.originX = 250, .originY = 175, .pinX = 50, .pinY = 25});
    const auto pin = HitAt(box, {250, 175}, FigureToolCode::Rotate);
    ASSERT_TRUE(pin);
    EXPECT_EQ(pin->kind, HandleHitKind::Pin);
    EXPECT_EQ(pin->index, -1);
    EXPECT_EQ(box.GetActiveHandle(), -1);

    const auto corner = HitAt(box, {300, 200}, FigureToolCode::Rotate);
    ASSERT_TRUE(corner);
    EXPECT_EQ(corner->kind, HandleHitKind::Rotation);
    EXPECT_EQ(corner->index, 4);
    const auto side = HitAt(box, {300, 175}, FigureToolCode::Rotate);
    ASSERT_TRUE(side);
    EXPECT_EQ(side->kind, HandleHitKind::Size);

    box.SetLockFlags(LockFlag::Rotate | LockFlag::Width);
    EXPECT_FALSE(HitAt(box, {250, 175}, FigureToolCode::Rotate));
    EXPECT_FALSE(HitAt(box, {300, 200}, FigureToolCode::Rotate));
    EXPECT_FALSE(HitAt(box, {300, 175}, FigureToolCode::Rotate)); // side 5 changes the width
    EXPECT_TRUE(HitAt(box, {250, 200}, FigureToolCode::Rotate));  // side 3 the height
}

TEST_F(FigureMarksTest, EndsOfOneDimensionalFiguresAreHitInPageUnits)
{
    // A line from (200, 150) to (300, 150): its box is 100 long and 0 thick, pinned midway.
    CBoxFigure& line = AddPlacedBox(
        Root(), {.width = 100, .height = 0, .originX = 250, .originY = 150, .pinX = 50});
    line.Set2DFlag(FALSE);
    line.BeginX().SetValue(200);
    line.BeginY().SetValue(150);
    line.EndX().SetValue(300);
    line.EndY().SetValue(150);

    const auto begin = HitAt(line, {202, 151}, FigureToolCode::Select);
    ASSERT_TRUE(begin);
    EXPECT_EQ(begin->kind, HandleHitKind::End);
    EXPECT_EQ(begin->index, 0);
    ExpectNear(begin->point, {200, 150});
    const auto thickness = HitAt(line, {250, 150}, FigureToolCode::Select);
    ASSERT_TRUE(thickness);
    EXPECT_EQ(thickness->kind, HandleHitKind::Size);
    EXPECT_EQ(thickness->index, 7); // the height equals the pin's y: (W/2, 0) first
    const auto end = HitAt(line, {300, 150}, FigureToolCode::Rotate);
    ASSERT_TRUE(end);
    EXPECT_EQ(end->kind, HandleHitKind::Rotation);
    EXPECT_EQ(end->index, 1);

    line.SetLockFlags(LockFlag::Begin);
    EXPECT_FALSE(HitAt(line, {200, 150}, FigureToolCode::Select));

    // Drawn: the begin point as a dotted square, the end as a square with a plus; a glued end
    // in red.
    line.SetLockFlags(0);
    line.SetEndConnect(&line); // any target
    Redraw(line, FigureToolCode::Select);
    EXPECT_EQ(m_Surface.GetPixel(121, 61), kRed);
    EXPECT_EQ(m_Surface.GetPixel(81, 60), RGB(0, 0, 0)); // the dots of the begin mark
    EXPECT_EQ(m_Surface.GetPixel(81, 61), kGreen);
    line.SetEndConnect(nullptr);
}

TEST_F(FigureMarksTest, ControlsAreFoundFirstUnlessTheyFollowTheFigure)
{
    CBoxFigure& box = AddPlacedBox(Root());
    auto control = std::make_unique<CControlRow>();
    control->X.SetValue(0); // on corner 0
    control->Y.SetValue(0);
    box.AppendControl(std::move(control));
    const auto hit = HitAt(box, {200, 150}, FigureToolCode::Select);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->kind, HandleHitKind::Control);
    EXPECT_EQ(hit->index, 0);

    box.GetControls()[0]->XBehaviour.SetValue(5);
    const auto corner = HitAt(box, {200, 150}, FigureToolCode::Select);
    ASSERT_TRUE(corner);
    EXPECT_EQ(corner->kind, HandleHitKind::Size);
}

TEST_F(FigureMarksTest, ControlsEndsAndPinTakeTheColoursOfTheirState)
{
    CBoxFigure& line = AddPlacedBox(
        Root(), {.width = 100, .height = 0, .originX = 250, .originY = 150, .pinX = 50});
    line.Set2DFlag(FALSE);
    line.BeginX().SetValue(200);
    line.BeginY().SetValue(150);
    line.EndX().SetValue(300);
    line.EndY().SetValue(150);
    auto control = std::make_unique<CControlRow>();
    control->X.SetValue(30); // page (230, 150): pixel (92, 60)
    control->Y.SetFormula("0");
    control->Y.SetGlueFlag();
    line.AppendControl(std::move(control));

    // Under the rotate tool the ends are rotation discs and the pin of a 1-D figure is grey.
    Redraw(line, FigureToolCode::Rotate, {1}, 2);
    EXPECT_EQ(MarkAt({80, 60}), Mark::Disc);
    EXPECT_EQ(m_Surface.GetPixel(120, 60), kMagenta);           // the designated end
    EXPECT_EQ(m_Surface.GetPixel(100, 56), RGB(128, 128, 128)); // the pin's ring
    EXPECT_EQ(m_Surface.GetPixel(92, 60), kRed);                // a control held by glue

    // An end glued to a whole figure shows the large framed square.
    line.SetBeginConnect(&line);
    line.SetBeginConnectKind(GlueMode::Dynamic);
    Redraw(line, FigureToolCode::Select);
    EXPECT_EQ(m_Surface.GetPixel(80 - 6, 60), kMagenta);
    line.SetBeginConnect(nullptr);
}

TEST_F(FigureMarksTest, WholeFigureHitToleranceFollowsTheZoomDownToOneUnit)
{
    CBoxFigure& box = AddPlacedBox(Root()); // bounds (200, 150) to (300, 200)
    struct Case {
        double zoom;
        CDPoint point;
        bool hit;
    };
    const Case cases[] = {
        {1, {320, 175}, true},    // 25 units of tolerance
        {4, {320, 175}, false},   // 6
        {50, {300.9, 175}, true}, // half a unit, raised to 1
        {50, {301.5, 175}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zoom);
        SetZoom(c.zoom);
        EXPECT_EQ(box.HitTest(c.point, 3) == &box, c.hit);
    }
}

TEST_F(FigureMarksTest, AreaContextsHitEveryFigureAndHiddenLayersNone)
{
    CBoxFigure& box = AddPlacedBox(Root());
    Drawing().GetLayer(3).bVisible = 0;
    box.SetLayer(3);
    EXPECT_EQ(box.HitTest({250, 175}, 3), nullptr);
    EXPECT_EQ(box.HitTest({250, 175}, 2), &box); // only a lock would count
    m_Context.SetLimitRect(CDRect(0, 0, 10, 10));
    EXPECT_EQ(box.HitTest({5000, 5000}, 3), &box);
    m_Context.SetLimitRect(CDRect());
}

TEST_F(FigureMarksTest, NestedGroupsAnswerTheInnermostOrTheDirectMember)
{
    CGroupFigure& outer = AddGroup(Root());
    Place(outer, {.width = 400, .height = 400});
    CGroupFigure& inner = AddGroup(outer);
    Place(inner, {.width = 400, .height = 400});
    CBoxFigure& deep = AddPlacedBox(inner);
    CBoxFigure& beside = AddPlacedBox(outer, {.originX = 400, .originY = 150});
    Root().SetParentTransform(FigureTransform());
    Root().UpdateBounds();
    ExpectNear(beside.GetBoundsMin(), {400, 150});

    EXPECT_EQ(Root().HitTest({250, 175}, 3), &deep);
    EXPECT_EQ(Root().HitTestDeep({250, 175}), &deep);
    EXPECT_EQ(Root().HitTestSelect({250, 175}), &outer);
    EXPECT_EQ(outer.HitTestSelect({250, 175}), &inner);
    EXPECT_EQ(outer.HitTest({450, 175}, 3), &beside);
    EXPECT_EQ(outer.HitTest({360, 175}, 3), nullptr); // inside the group, on no member

    Drawing().GetLayer(4).bVisible = 0;
    deep.SetLayer(4);
    EXPECT_EQ(Root().HitTest({250, 175}, 3), nullptr);
}

TEST_F(FigureMarksTest, SegmentNearnessCountsTheEndsAndTheLineWidth)
{
    CBoxFigure& box = AddPlacedBox(Root());
    SetZoom(2); // ten pixels are 5 units
    struct Case {
        CDPoint point;
        bool near;
    };
    const Case cases[] = {
        {{50, 4}, true},   // beside the segment
        {{104, 0}, true},  // past its end, within reach of b
        {{110, 0}, false}, // past its reach
        {{50, 6}, false},  // too far off the line
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.point.x);
        EXPECT_EQ(box.IsNearSegment(c.point, {0, 0}, {100, 0}) != FALSE, c.near);
    }
    // A slanted segment: the distance is measured square to the line.
    EXPECT_TRUE(box.IsNearSegment({50, 53}, {0, 0}, {100, 100}));
    EXPECT_FALSE(box.IsNearSegment({50, 58}, {0, 0}, {100, 100}));
    EXPECT_FALSE(box.IsNearSegment({0, 0}, {3, 3}, {3, 3})); // no segment at all
}

} // namespace
