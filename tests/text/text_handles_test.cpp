#include "document/edit_record.h"
#include "figure/figure_tool_codes.h"
#include "figure/handle_glyphs.h"
#include "platform/gdi/bitmap.h"
#include "render/gdi_surface.h"
#include "resources/handle_glyph_sheet.h"
#include "support/gdi_test_surface.h"
#include "text_fixtures.h"
#include "view/draw_context.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);

// A text figure 100 x 40 with its pin in the middle at (300, 200); the block fills it.
class TextHandlesTest : public TextBlockTest {
protected:
    TextHandlesTest()
    {
        m_Context.SetDC(&m_Surface.GetDC());
        Place(*m_Figure,
              {.width = 100, .height = 40, .originX = 300, .originY = 200, .pinX = 50, .pinY = 20});
        Block().RecalcTransform();
        Refresh();
        Run([&] {
            m_Context.CellChanged(&m_Figure->Width, m_Figure);
            m_Context.CellChanged(&m_Figure->Height, m_Figure);
        });
        Block().UpdateHandles();
    }

    CDPoint Page(double x, double y) { return Block().TextToPage(CDPoint(x, y)); }

    /// The text cells as formula and value, to compare exactly.
    std::vector<std::string> Snapshot()
    {
        std::vector<std::string> cells;
        CTextBlock& b = Block();
        for (CCell* cell : {static_cast<CCell*>(&b.TextWidth), static_cast<CCell*>(&b.TextHeight),
                            static_cast<CCell*>(&b.TextOriginX),
                            static_cast<CCell*>(&b.TextOriginY), static_cast<CCell*>(&b.TextAngle),
                            static_cast<CCell*>(&b.TextPinX), static_cast<CCell*>(&b.TextPinY)}) {
            char value[64];
            std::snprintf(value, sizeof value, "%.17g", cell->GetValue());
            cells.push_back(cell->GetFormula() + " = " + value);
        }
        return cells;
    }

    /// A text drag as the view runs it: the steps with the XOR frame drawn after the start,
    /// around every move and erased before the end. The mouse engine records the text box as
    /// it was when the drag starts, a move or turn with its total when it ends.
    void Drag(int mode, int handle, const std::vector<const void*>& values,
              std::unique_ptr<CEditRecord> record)
    {
        const bool atStart = record->GetKind() == TextEditKind::SetTextBox;
        CTextBlock& b = Block();
        Run([&] {
            m_Surface.GetDC().SetROP2(R2_XORPEN);
            m_Surface.GetDC().SelectStockObject(WHITE_PEN);
            m_Figure->SetTrackMode(mode);
            m_Figure->SetActiveHandle(handle);
            if (atStart)
                History().AddRecord(std::move(record));
            b.BeginTrack();
            b.DrawFrame();
            for (const void* value : values) {
                b.DrawFrame();
                b.Track(value);
                b.DrawFrame();
                m_FrameShown = m_FrameShown || !m_Surface.IsFilledWith(kWhite);
            }
            b.DrawFrame();
            b.EndTrack();
            if (!atStart)
                History().AddRecord(std::move(record));
            m_Figure->SetTrackMode(-1);
        });
        EXPECT_TRUE(m_Surface.IsFilledWith(kWhite)) << m_Surface.Picture(kWhite);
    }

    CTestSurface m_Surface{800, 600, kWhite};
    bool m_FrameShown = false;
};

TEST_F(TextHandlesTest, HandlesOfTheBox)
{
    ASSERT_EQ(Block().GetTextWidth(), 100);
    ASSERT_EQ(Block().GetTextHeight(), 40);
    const std::array<CDPoint, 8> expected{CDPoint(0, 0),   CDPoint(0, 20),   CDPoint(0, 40),
                                          CDPoint(50, 40), CDPoint(100, 40), CDPoint(100, 20),
                                          CDPoint(100, 0), CDPoint(50, 0)};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(Block().GetHandles()[i].x, expected[i].x) << i;
        EXPECT_EQ(Block().GetHandles()[i].y, expected[i].y) << i;
    }
}

TEST_F(TextHandlesTest, HandleHitsAndTheirCodes)
{
    struct Case {
        CDPoint local;
        double zoom;
        bool pure;
        int index; // -1: no hit
        int code;
    };
    const std::vector<Case> cases = {
        {{110, 20}, 1, false, 5, 7}, // 10 s away along x: edges included
        {{110, 20}, 1, true, 5, 6},  // a pure text box leaves the side to the figure
        {{110.5, 20}, 1, false, -1, 0}, {{105, 20}, 2, false, 5, 7},  // s = 0.5
        {{106, 20}, 2, false, -1, 0},   {{-10, -10}, 1, false, 0, 2}, // a corner turns the text
        {{100, 45}, 1, true, 4, 0},     {{50, 20}, 1, false, -1, 0},
    };
    for (const Case& c : cases) {
        m_Context.SetZoom(c.zoom);
        m_Context.RecalcScale();
        m_Figure->SetLineStyle(c.pure ? 0 : 1);
        m_Figure->SetFillPattern(c.pure ? 0 : 1);
        ASSERT_EQ(Block().IsPureTextBox() != FALSE, c.pure);
        m_Figure->SetActiveHandle(-1);
        HandleHit hit;
        const BOOL found = Block().HitTestHandles(Page(c.local.x, c.local.y), hit);
        EXPECT_EQ(found != FALSE, c.index >= 0) << c.local.x << ", " << c.local.y;
        if (c.index < 0)
            continue;
        EXPECT_EQ(hit.index, c.index);
        EXPECT_EQ(hit.kind, c.code);
        EXPECT_EQ(m_Figure->GetActiveHandle(), c.index);
    }
    // A first handle out of use ends the list: nothing is found.
    Block().SetHandleFlag(0, 0);
    HandleHit hit;
    EXPECT_FALSE(Block().HitTestHandles(Page(0, 0), hit));
}

TEST_F(TextHandlesTest, FrameHits)
{
    m_Context.SetZoom(2); // tol 5
    m_Context.RecalcScale();
    struct Case {
        CDPoint local;
        bool hit;
    };
    const std::vector<Case> cases = {
        {{3, 20}, true},    // near x = 0
        {{50, 20}, false},  // inside, away from every edge
        {{-6, 20}, false},  // outside the grown box
        {{-4.9, 20}, true}, // truncated to -4
        {{97, 20}, true},   // near x = W
        {{50, 38}, true},   // near y = H
        {{50, 44.9}, true}, {{50, 46}, false},
        {{50, -5}, false}, // on the grown box's edge, not strictly within tol
    };
    for (const Case& c : cases)
        EXPECT_EQ(Block().HitTestFrame(Page(c.local.x, c.local.y)) != FALSE, c.hit)
            << c.local.x << ", " << c.local.y;
}

TEST_F(TextHandlesTest, TextHits)
{
    CTextBlock& b = Block();
    b.SetLaidOutBounds(CDPoint(20, 10), CDPoint(80, 30));
    // An empty text is never hit, wherever the point lies.
    b.SetText("");
    for (const CDPoint p : {CDPoint(50, 20), CDPoint(20, 10), CDPoint(0, 0)})
        EXPECT_FALSE(b.HitTestText(Page(p.x, p.y)));
    b.SetText("abc");
    struct Case {
        CDPoint local;
        bool hit;
    };
    for (const Case& c : std::vector<Case>{{{50, 20}, true},
                                           {{20, 10}, true}, // edges included
                                           {{80, 30}, true},
                                           {{19.5, 20}, false},
                                           {{50, 31}, false}})
        EXPECT_EQ(b.HitTestText(Page(c.local.x, c.local.y)) != FALSE, c.hit)
            << c.local.x << ", " << c.local.y;
    // Empty bounds are never hit.
    b.SetLaidOutBounds(CDPoint(20, 10), CDPoint(20, 30));
    EXPECT_FALSE(b.HitTestText(Page(20, 20)));

    // A limit rectangle: overlapping the laid-out box, containing a corner, or crossed by an
    // edge; the point is not used.
    b.SetLaidOutBounds(CDPoint(20, 10), CDPoint(80, 30));
    const CDPoint topLeft = Page(0, 0);
    struct LimitCase {
        CDRect local; // text-local, turned into page coordinates by the offset of the box
        bool hit;
    };
    const std::vector<LimitCase> limits = {
        {{10, 5, 25, 15}, true},   // holds the corner (20, 10)
        {{30, 0, 40, 100}, true},  // crossed by the top and bottom edges
        {{30, 15, 40, 25}, false}, // inside the box, touching no edge
        {{85, 0, 95, 100}, false}, // beside it
        {{95, 100, 85, 0}, false}, // not normalised
        {{40, 100, 30, 0}, true},
    };
    for (const LimitCase& c : limits) {
        m_Context.SetLimitRect(CDRect(topLeft.x + c.local.left, topLeft.y + c.local.top,
                                      topLeft.x + c.local.right, topLeft.y + c.local.bottom));
        EXPECT_EQ(b.HitTestText(CDPoint(-1000, -1000)) != FALSE, c.hit)
            << c.local.left << " " << c.local.top << " " << c.local.right << " " << c.local.bottom;
    }
    m_Context.SetLimitRect(CDRect());
}

TEST_F(TextHandlesTest, FrameOutlineAndDiagonal)
{
    CRecordingDC& dc = m_Surface.GetDC();
    auto device = [&](double x, double y) {
        const POINT p = m_Context.DocToDevicePoint(Page(x, y));
        return std::to_string(p.x) + ", " + std::to_string(p.y);
    };
    dc.ClearCalls();
    Block().DrawFrame();
    EXPECT_EQ(dc.GetCallTexts({"MoveTo", "LineTo"}),
              (std::vector<std::string>{
                  "MoveTo(" + device(100, 40) + ")", "LineTo(" + device(0, 40) + ")",
                  "LineTo(" + device(0, 0) + ")", "LineTo(" + device(100, 0) + ")",
                  "LineTo(" + device(100, 40) + ")"}));
    // Narrower than half a device pixel: only the diagonal.
    Block().TextWidth.ClearFormula();
    Block().TextWidth.SetValue(0.5 / m_Context.GetDocToDeviceX());
    const std::string corner = device(Block().GetTextWidth(), 40);
    dc.ClearCalls();
    Block().DrawFrame();
    EXPECT_EQ(dc.GetCallTexts({"MoveTo", "LineTo"}),
              (std::vector<std::string>{"MoveTo(" + corner + ")", "LineTo(" + device(0, 0) + ")"}));
}

TEST_F(TextHandlesTest, HandleGlyphsAndThePickedHandle)
{
    CBitmap sheet;
    sheet.Attach(CreateHandleGlyphSheet());
    CDC sheetDC;
    sheetDC.CreateCompatibleDC(nullptr);
    CBitmap* previous = sheetDC.SelectObject(&sheet);
    m_Context.SetGlyphSurfaceDC(&sheetDC);
    m_Context.SetZoom(2); // handles 16 pixels apart at least
    m_Context.RecalcScale();
    constexpr COLORREF kGreen = RGB(0, 255, 0);
    constexpr COLORREF kMagenta = RGB(255, 0, 255);
    // The colour a handle shows, and whether it is a disc (reaching 4 pixels to the right).
    auto look = [&](int index) {
        const HandlePoint h = Block().GetHandles()[static_cast<std::size_t>(index)];
        const POINT p = m_Context.DocToDevicePoint(Page(h.x, h.y));
        const COLORREF inside = m_Surface.GetPixel(p.x + 1, p.y + 1);
        if (inside == kWhite)
            return std::string("none");
        const bool disc = m_Surface.GetPixel(p.x + 4, p.y) == inside;
        return std::string(disc ? "disc " : "square ") + (inside == kGreen     ? "green"
                                                          : inside == kMagenta ? "magenta"
                                                                               : "other");
    };
    struct Case {
        int kind;
        bool pure;
        int picked;
        int magenta; // the handle drawn in column 5, -1 none
    };
    const std::vector<Case> cases = {
        {0, false, 3, -1}, {5, false, 3, 3}, {6, false, 4, 4},
        {1, false, 3, -1}, {1, true, 3, 3},  {2, true, 4, 4},
    };
    for (const Case& c : cases) {
        m_Figure->SetLineStyle(c.pure ? 0 : 1);
        m_Figure->SetFillPattern(c.pure ? 0 : 1);
        m_Surface.GetDC().FillSolidRect(0, 0, m_Surface.GetWidth(), m_Surface.GetHeight(), kWhite);
        Block().DrawHandles({{0, 0, c.picked}}, GlyphColumn::Green, c.kind);
        for (int i = 0; i < 8; ++i) {
            const std::string shape = i % 2 == 0 ? "disc " : "square ";
            EXPECT_EQ(look(i), shape + (i == c.magenta ? "magenta" : "green"))
                << "kind " << c.kind << " handle " << i;
        }
    }
    // A handle out of use ends the list; the pin mark is drawn all the same.
    m_Surface.GetDC().FillSolidRect(0, 0, m_Surface.GetWidth(), m_Surface.GetHeight(), kWhite);
    Block().SetHandleFlag(3, 0);
    Block().DrawHandles({}, GlyphColumn::Green, 0);
    EXPECT_EQ(look(2), "disc green");
    EXPECT_EQ(look(3), "none");
    EXPECT_EQ(look(4), "none");
    CDPoint pin;
    Block().GetPinInPage(pin);
    const POINT p = m_Context.DocToDevicePoint(pin);
    int inked = 0;
    for (int dy = -7; dy <= 7; ++dy)
        for (int dx = -7; dx <= 7; ++dx)
            inked += m_Surface.GetPixel(p.x + dx, p.y + dy) != kWhite ? 1 : 0;
    EXPECT_GT(inked, 0);
    m_Context.SetGlyphSurfaceDC(nullptr);
    sheetDC.SelectObject(previous);
}

TEST_F(TextHandlesTest, SideHandlesMoveAlongTheirAxis)
{
    Block().TextAngle.ClearFormula();
    Block().TextAngle.SetValue(std::atan2(3.0, 4.0)); // turned: the axis is not level
    Refresh();
    const CDPoint h5 = Page(100, 20);
    const CDPoint h1 = Page(0, 20);
    CDPoint out;
    // Moving along x follows the axis through handles 1 and 5.
    Block().ConstrainHandleDrag(out, CDPoint(8, 0), 5);
    EXPECT_NEAR(out.x, h5.x + 8, 1e-9);
    EXPECT_NEAR((out.y - h1.y) * (h5.x - h1.x), (out.x - h1.x) * (h5.y - h1.y), 1e-6);
    Block().ConstrainHandleDrag(out, CDPoint(0, 6), 5);
    EXPECT_NEAR(out.y, h5.y + 6, 1e-9);
    EXPECT_NEAR((out.y - h1.y) * (h5.x - h1.x), (out.x - h1.x) * (h5.y - h1.y), 1e-6);
    // A corner, and a side whose size is guarded, stay where they are.
    Block().ConstrainHandleDrag(out, CDPoint(8, 3), 0);
    ExpectNear(out, Page(0, 0));
    Block().TextHeight.SetGuarded(TRUE);
    Block().ConstrainHandleDrag(out, CDPoint(8, 0), 3);
    ExpectNear(out, Page(50, 40));
}

TEST_F(TextHandlesTest, ResizingByTheLeftSideStopsBeforeTheRightOne)
{
    m_Context.SetDrawingScale(10);
    const CDPoint rightTop = Page(100, 0);
    const std::vector<std::string> before = Snapshot();
    const CDPoint far = Page(500, 20);
    Drag(7, 1, {&far},
         std::make_unique<CEditRecord>(TextEditKind::SetTextBox, m_Figure,
                                       Block().GetTextBoxState()));
    EXPECT_TRUE(m_FrameShown);
    EXPECT_DOUBLE_EQ(Block().GetTextWidth(), 10);
    ExpectNear(Page(Block().GetTextWidth(), 0), rightTop, 1e-6);
    EXPECT_EQ(Block().GetTextHeight(), 40);
    m_Document.Undo();
    EXPECT_EQ(Snapshot(), before);
}

TEST_F(TextHandlesTest, ScriptedDragsUndoToTheSnapshot)
{
    struct Case {
        int mode;
        int handle;
    };
    const CDPoint move1(7, -3);
    const CDPoint move2(5.5, 11);
    const double turn1 = 0.25;
    const double turn2 = -0.1;
    const CDPoint down = Page(50, 70); // handle 3 dragged 30 lower
    const CDPoint up = Page(50, -25);  // handle 7 dragged 25 higher
    const CDPoint right = Page(130, 20);

    const std::vector<std::string> before = Snapshot();
    Drag(4, -1, {&move1, &move2},
         std::make_unique<CEditRecord>(
             TextEditKind::MoveText, m_Figure,
             std::make_unique<PointPayload>(CDPoint(-(move1.x + move2.x), -(move1.y + move2.y)))));
    EXPECT_NE(Snapshot(), before);
    m_Document.Undo();
    EXPECT_EQ(Snapshot(), before);

    Drag(2, -1, {&turn1, &turn2},
         std::make_unique<CEditRecord>(
             TextEditKind::RotateText, m_Figure,
             std::make_unique<TextTurnPayload>(CDPoint(), -(turn1 + turn2))));
    EXPECT_NEAR(Block().GetTextAngle(), 0.15, 1e-12);
    m_Document.Undo();
    EXPECT_EQ(Snapshot(), before);

    struct Resize {
        int handle;
        const CDPoint* to;
        double width, height;
    };
    for (const Resize& r :
         {Resize{3, &down, 100, 70}, Resize{7, &up, 100, 65}, Resize{5, &right, 130, 40}}) {
        Drag(7, r.handle, {r.to},
             std::make_unique<CEditRecord>(TextEditKind::SetTextBox, m_Figure,
                                           Block().GetTextBoxState()));
        EXPECT_NEAR(Block().GetTextWidth(), r.width, 1e-9) << r.handle;
        EXPECT_NEAR(Block().GetTextHeight(), r.height, 1e-9) << r.handle;
        m_Document.Undo();
        EXPECT_EQ(Snapshot(), before) << r.handle;
    }
}

TEST_F(TextHandlesTest, ADragThatMakesTheTrackedBoxEndsAsOneThatFindsItMade)
{
    // Before any drag the tracked box reads empty, as the block's own fields started.
    EXPECT_EQ(Block().GetTrackSize(), CDPoint());
    EXPECT_EQ(Block().GetTrackOrigin(), CDPoint());
    EXPECT_EQ(Block().TrackToPage(FigureTransform(), 3, 4),
              Block().TrackToPage(FigureTransform(), 0, 0) + CDPoint(3, 4));

    struct Case {
        const char* what;
        int mode;
        int handle;
        CDPoint to; // in the block's own units
    };
    const Case cases[] = {
        {"bottom side", 7, 3, {50, 70}},
        {"left side past the right", 7, 1, {500, 20}},
        {"top side", 7, 7, {50, -25}},
        {"right side", 7, 5, {130, 20}},
    };
    const std::vector<std::string> before = Snapshot();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const CDPoint to = Page(c.to.x, c.to.y);
        std::vector<std::string> runs[2];
        for (std::vector<std::string>& run : runs) {
            Drag(c.mode, c.handle, {&to},
                 std::make_unique<CEditRecord>(TextEditKind::SetTextBox, m_Figure,
                                               Block().GetTextBoxState()));
            run = Snapshot();
            char tracked[96];
            std::snprintf(tracked, sizeof tracked, "%a %a %a %a", Block().GetTrackSize().x,
                          Block().GetTrackSize().y, Block().GetTrackOrigin().x,
                          Block().GetTrackOrigin().y);
            run.push_back(tracked);
            m_Document.Undo();
            EXPECT_EQ(Snapshot(), before);
        }
        EXPECT_EQ(runs[1], runs[0]);
    }
}

} // namespace

namespace {

TEST_F(TextHandlesTest, FiguresAskTheirTextOutsideTheirBox)
{
    CTextBlock& b = Block();
    b.SetText("abc");
    b.SetLaidOutBounds(CDPoint(-100, 10), CDPoint(200, 30));
    EXPECT_TRUE(m_Figure->HitBoxOrText(Page(50, 20)));   // in the box
    EXPECT_TRUE(m_Figure->HitBoxOrText(Page(-50, 20)));  // on the text beside it
    EXPECT_FALSE(m_Figure->HitBoxOrText(Page(-50, 35))); // on neither
    b.SetText("");
    EXPECT_FALSE(m_Figure->HitBoxOrText(Page(-50, 20)));
}

TEST_F(TextHandlesTest, TextToolsMarkTheTextFrameAndPin)
{
    const CDPoint corner = Page(0, 0);
    ASSERT_EQ(corner, CDPoint(250, 180));
    for (const int tool : {FigureToolCode::Text, FigureToolCode::TextBox}) {
        CDRect rect;
        m_Figure->AddToolMarksToRect(rect, tool);
        EXPECT_EQ(rect, CDRect(249, 179, 351, 221)) << tool;
    }
}

} // namespace

namespace {

TEST_F(TextHandlesTest, ChangedTextIsLaidOutAgainAndHitWhereItLies)
{
    CTextBlock& b = Block();
    b.SetText("Hi");
    b.NoteCellChanged(&b.TheText);
    b.FlushChanges();
    const CDPoint min = b.GetLaidOutMin();
    const CDPoint max = b.GetLaidOutMax();
    ASSERT_LT(min.x, max.x);
    ASSERT_LT(min.y, max.y);
    // Centred in the 100 x 40 box.
    EXPECT_NEAR((min.x + max.x) / 2, 50, 1e-9);
    EXPECT_NEAR((min.y + max.y) / 2, 20, 1e-9);
    EXPECT_TRUE(b.HitTestText(Page(50, 20)));
    EXPECT_FALSE(b.HitTestText(Page(min.x - 1, 20)));
    EXPECT_TRUE(b.GetLines().size() >= 2u); // kept until the next layout or draw
}

} // namespace
