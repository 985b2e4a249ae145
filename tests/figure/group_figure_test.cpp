/*
 * Builds small figure trees under a root group and checks what a CGroupFigure does on behalf of
 * its members: drawing, measuring, hit testing, styling, tracking, cloning and ungrouping. The
 * fixtures add boxes, guides and nested groups, and the tests compare member corners in page
 * coordinates before and after a group call. A placement changed on a figure does not reach its
 * members until it is handed down, so Settle has to run before page positions or bounds are read.
 * Several box subclasses override one or more virtuals to record which calls the group passed on.
 * Table-driven tests mostly add a fresh group per case and leave the earlier ones in the root.
 */
#include "core/font_table.h"
#include "core/int_to_int_map.h"
#include "document/drawing.h"
#include "figure_fixtures.h"
#include "figures/group_figure.h"
#include "figures/guide_figure.h"
#include "platform/framework/message_box.h"
#include "support/gdi_test_surface.h"
#include "support/message_box_script.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Prompt id carried by the warning that a group raises when a locked layer keeps members out of a
// command. The scripts and the problem handler below match on it.
constexpr UINT kLayersPreventCommand = 33048;
constexpr double kExactPi = 3.14159265358979323846;

/// A box that counts the times it drew something.
class CCountingFigure : public CBoxFigure {
public:
    using CBoxFigure::CBoxFigure;

    int Draw() override
    {
        const int drawn = CBoxFigure::Draw();
        m_Drawn += drawn;
        return drawn;
    }

    int m_Drawn = 0;
};

class GroupFigureTest : public FigureTreeTest {
protected:
    // The box belongs to the parent group, so the returned reference is good while the group keeps
    // it. The placement is set on the box alone; page positions are valid after the next Settle.
    CBoxFigure& PlacedBox(CGroupFigure& parent, const Placement& placement)
    {
        CBoxFigure& box = AddBox(parent);
        Place(box, placement);
        return box;
    }

    CGuideFigure& AddGuide(CGroupFigure& parent)
    {
        auto guide = std::make_unique<CGuideFigure>(&parent, CDPoint(0, 10), TRUE);
        // The reference is taken before the move, because the unique_ptr is null afterwards while
        // the guide itself lives on in the parent.
        CGuideFigure& added = *guide;
        parent.AddChild(std::move(guide));
        return added;
    }

    /// Hands the placements down the whole tree and measures it again.
    void Settle()
    {
        // Transforms go down first, since the bounds are measured in page coordinates and would
        // otherwise come from the old placements. The root gets an identity transform, so its own
        // placement is the outermost one.
        Root().SetParentTransform(FigureTransform());
        Root().UpdateBounds();
    }
};

TEST_F(GroupFigureTest, EmptyGroupDrawsMeasuresAndHitsNothing)
{
    CGroupFigure& group = AddGroup(Root());
    Place(group,
          {.width = 100, .height = 50, .originX = 300, .originY = 200, .pinX = 50, .pinY = 25});
    Settle();
    // A change rectangle far larger than the group rules out clipping as the reason for drawing
    // nothing.
    m_Context.SetChangeRect(CDRect(-1000, -1000, 1000, 1000));
    EXPECT_EQ(group.Draw(), 0);
    CDPoint min;
    CDPoint max;
    EXPECT_FALSE(group.GetBounds(min, max));

    // Its own bounds become its box on the page; the caller's union is left alone.
    CDPoint callerMin(1, 2);
    CDPoint callerMax(3, 4);
    // TRUE means nothing has been merged yet. If an empty group cleared it, the caller would take
    // the untouched min and max for real bounds.
    BOOL first = TRUE;
    group.UnionBounds(callerMin, callerMax, first);
    EXPECT_TRUE(first);
    EXPECT_EQ(callerMin, CDPoint(1, 2));
    EXPECT_EQ(callerMax, CDPoint(3, 4));
    // The pin (50, 25) of the 100 by 50 box lies on (300, 200), which puts the corners at (250,
    // 175) and (350, 225).
    ExpectNear(group.GetBoundsMin(), {250, 175});
    ExpectNear(group.GetBoundsMax(), {350, 225});
    EXPECT_EQ(group.HitTest({300, 200}, 1), nullptr); // inside its box
    EXPECT_EQ(group.HitTestSelect({300, 200}), nullptr);
}

// AddChild returns the index where the figure landed. A figure goes in before the first guide, so
// "FFGG" gives index 2, while a guide is appended. Both the index and the resulting list are
// checked.
TEST_F(GroupFigureTest, AddChildPutsFiguresInFrontOfTheGuides)
{
    struct Case {
        const char* what;
        std::string existing; // 'F' a figure, 'G' a guide
        bool addGuide;
        int index;
        std::string order; // the list afterwards, '+' the added one
    };
    const Case cases[] = {
        {"between the figures and the guides", "FFGG", false, 2, "FF+GG"},
        {"before a lone guide", "G", false, 0, "+G"},
        {"a guide goes last", "FF", true, 2, "FF+"},
        {"a guide after guides", "FG", true, 2, "FG+"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CGroupFigure& group = AddGroup(Root());
        for (const char kind : c.existing) {
            if (kind == 'G')
                AddGuide(group);
            else
                AddBox(group);
        }
        std::unique_ptr<CFigure> added;
        if (c.addGuide)
            added = std::make_unique<CGuideFigure>(&group, CDPoint(), FALSE);
        else
            added = std::make_unique<CBoxFigure>(&group, CDPoint());
        // The raw pointer is kept because ownership moves into the group on the next line, and the
        // new child must still be recognised in the list.
        const CFigure* figure = added.get();
        EXPECT_EQ(group.AddChild(std::move(added)), c.index);
        std::string order;
        for (const auto& child : group.GetChildren())
            order += child.get() == figure                   ? '+'
                     : child->GetType() == FigureType::Guide ? 'G'
                                                             : 'F';
        EXPECT_EQ(order, c.order);
    }
}

// FitToContents changes the group's size and pin and shifts the members' origins to make up for
// it, so the members must not move on the page. The second case repeats this with a turned and
// flipped group, where a shift made along the wrong axes would show.
TEST_F(GroupFigureTest, FitToContentsSizesTheBoxAndKeepsTheMembersInPlace)
{
    struct Case {
        const char* what;
        Placement group;
        CDPoint size;
    };
    const Case cases[] = {
        {"plain", {.width = 10, .height = 10, .originX = 300, .originY = 200}, {225, 100}},
        {"turned and flipped",
         {.width = 10,
          .height = 10,
          .originX = 300,
          .originY = 200,
          .angleDegrees = 30,
          .flipX = true,
          .pinX = 5,
          .pinY = 5},
         {225, 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CGroupFigure& group = AddGroup(Root());
        Place(group, c.group);
        // Box a spans x -20 to 80 and y 40 to 90. Box b, turned a quarter about its centre, is 30
        // wide and 20 high and spans x 175 to 205 and y 120 to 140. The union runs from (-20, 40)
        // to (205, 140), hence the expected size of 225 by 100.
        CBoxFigure& a =
            PlacedBox(group, {.width = 100, .height = 50, .originX = -20, .originY = 40});
        CBoxFigure& b = PlacedBox(group, {.width = 20,
                                          .height = 30,
                                          .originX = 190,
                                          .originY = 130,
                                          .angleDegrees = 90,
                                          .pinX = 10,
                                          .pinY = 15});
        AddGuide(group); // no part in the box
        Settle();
        // Clearing the bits first means that a flag found on this member at the end must have been
        // raised by FitToContents.
        a.ClearStateFlags(~DWORD{0});
        const std::vector<CDPoint> before = {a.LocalToPage({0, 0}), a.LocalToPage({100, 50}),
                                             b.LocalToPage({0, 0}), b.LocalToPage({20, 30})};

        group.FitToContents();
        EXPECT_NEAR(group.Width.GetValue(), c.size.x, 1e-9);
        EXPECT_NEAR(group.Height.GetValue(), c.size.y, 1e-9);
        // The pin is moved to the middle of the new box, wherever it was before: the first case
        // starts with it at the corner.
        EXPECT_NEAR(group.LocPinX.GetValue(), c.size.x / 2, 1e-9);
        EXPECT_NEAR(group.LocPinY.GetValue(), c.size.y / 2, 1e-9);
        // The doubles are compared exactly, so fitting must leave the angle untouched. The
        // expected value also depends on multiplying before dividing, as another order could
        // differ in the last bit.
        EXPECT_EQ(group.Angle.GetValue(), c.group.angleDegrees * kExactPi / 180);
        const std::vector<CDPoint> after = {a.LocalToPage({0, 0}), a.LocalToPage({100, 50}),
                                            b.LocalToPage({0, 0}), b.LocalToPage({20, 30})};
        for (std::size_t i = 0; i < before.size(); ++i)
            ExpectNear(after[i], before[i], 1e-9);
        // The members' boxes now start at the box corner.
        EXPECT_NEAR(a.OriginX.GetValue(), 0.0, 1e-9);
        EXPECT_NEAR(a.OriginY.GetValue(), 0.0, 1e-9);
        EXPECT_NE(group.GetChangeFlags() & ChangeBit::PlacePin, 0u);
        EXPECT_EQ(a.GetChangeFlags(), 0u); // the group's own bits only
    }
}

TEST_F(GroupFigureTest, FitToContentsGivesAtLeastOneUnitEachWay)
{
    CGroupFigure& group = AddGroup(Root());
    Place(group, {.width = 50, .height = 50, .originX = 100, .originY = 100});
    // The two boxes together span x 10 to 10.8 and y 10 to 10.75. That is 0.8 by 0.75, below the
    // minimum in both directions, so width and height are each raised to 1.
    PlacedBox(group, {.width = 0.5, .height = 0.25, .originX = 10, .originY = 10});
    PlacedBox(group, {.width = 0.5, .height = 0.25, .originX = 10.3, .originY = 10.5});
    Settle();
    group.FitToContents();
    EXPECT_EQ(group.Width.GetValue(), 1.0);
    EXPECT_EQ(group.Height.GetValue(), 1.0);

    // With nothing to fit to, the box stays.
    CGroupFigure& empty = AddGroup(Root());
    Place(empty, {.width = 40, .height = 30});
    empty.FitToContents();
    EXPECT_EQ(empty.Width.GetValue(), 40.0);
    EXPECT_EQ(empty.Height.GetValue(), 30.0);
}

// Fixture with a group that mixes members a style command may change with members it must leave
// alone. Layer 2 is locked; the boxes on layer 1 and the box given no layer are free. The nested
// group holds one box of each kind, to show that a single locked member keeps the whole nested
// group out.
class GroupStyleTest : public GroupFigureTest {
protected:
    GroupStyleTest()
    {
        m_Group = &AddGroup(Root());
        m_Free = &AddBox(*m_Group);
        m_Free->SetLayer(1);
        m_Blocked = &AddBox(*m_Group);
        m_Blocked->SetLayer(2);
        m_Inner = &AddGroup(*m_Group);
        m_InnerFree = &AddBox(*m_Inner);
        m_InnerFree->SetLayer(1);
        m_InnerBlocked = &AddBox(*m_Inner);
        m_InnerBlocked->SetLayer(2);
        m_NoLayer = &AddBox(*m_Group);
        // The lock is set after the tree is built, and a test can lift it again before it issues
        // its command.
        Drawing().GetLayer(2).bLock = 1;
    }

    CGroupFigure* m_Group = nullptr;
    CGroupFigure* m_Inner = nullptr;
    CBoxFigure* m_Free = nullptr;
    CBoxFigure* m_Blocked = nullptr;
    CBoxFigure* m_InnerFree = nullptr;
    CBoxFigure* m_InnerBlocked = nullptr;
    CBoxFigure* m_NoLayer = nullptr;
};

TEST_F(GroupStyleTest, LineColourSkipsLockedLayersAndWarnsOnce)
{
    const BYTE before = m_Group->GetLineFormat().LineColor;
    // If the colour were already 7, the checks on the members left out could not tell a skipped
    // member from a changed one.
    ASSERT_NE(before, 7);
    CMessageBoxScript script;
    // The answer is queued before the command because the box comes up inside SetLineColor, which
    // waits for the result.
    script.Answer(IDOK, kLayersPreventCommand);
    m_Group->SetLineColor(7);

    EXPECT_EQ(m_Free->GetLineFormat().LineColor, 7);
    EXPECT_EQ(m_NoLayer->GetLineFormat().LineColor, 7);
    EXPECT_EQ(m_Blocked->GetLineFormat().LineColor, before);
    // The nested group holds a member on the locked layer: it is left out as a whole.
    EXPECT_EQ(m_InnerFree->GetLineFormat().LineColor, before);
    EXPECT_EQ(m_InnerBlocked->GetLineFormat().LineColor, before);
    // The group hands the colour to its members and does not keep it in its own line format.
    EXPECT_EQ(m_Group->GetLineFormat().LineColor, before);
    // Both the blocked box and the nested group are left out, yet they share one warning for the
    // whole command.
    ASSERT_EQ(script.GetAnsweredBoxes().size(), 1u);
    EXPECT_EQ(script.GetAnsweredBoxes()[0].request.type & MB_ICONMASK, MB_ICONWARNING);
    EXPECT_EQ(script.GetAnsweredBoxes()[0].request.text,
              "Layer Properties Prevent Complete Execution Of This Command.");
}

TEST_F(GroupStyleTest, NoWarningWhenNothingIsLeftOut)
{
    // With the lock lifted, the same tree has nothing to leave out. The colour then also passes
    // through the nested group to both of its boxes.
    Drawing().GetLayer(2).bLock = 0;
    CMessageBoxScript script; // no box expected
    m_Group->SetLineColor(9);
    for (const CBoxFigure* member : {m_Free, m_Blocked, m_InnerFree, m_InnerBlocked, m_NoLayer})
        EXPECT_EQ(member->GetLineFormat().LineColor, 9);
}

// The history must be locked at the moment the box is on screen and open again once the command
// returns. No script is set up here, so the box reaches the problem handler, which can look at the
// lock from inside the call.
TEST_F(GroupStyleTest, UndoHistoryIsLockedWhileTheWarningIsUp)
{
    CUndoHistory& history = Drawing().GetUndoHistory();
    ASSERT_FALSE(history.IsLocked());
    int boxes = 0;
    bool lockedWhileShown = false;
    const auto previous = CMessageBoxHook::Get().SetProblemHandler(
        [&](const CMessageBoxRequest& box, std::string_view /*problem*/) {
            ++boxes;
            lockedWhileShown = history.IsLocked() != FALSE;
            EXPECT_EQ(box.promptId, kLayersPreventCommand);
            return IDOK;
        });
    m_Group->SetFillPattern(5);
    // The handler captures locals of this test by reference, so the previous one has to be back in
    // place before they go out of scope.
    CMessageBoxHook::Get().SetProblemHandler(previous);
    EXPECT_EQ(boxes, 1);
    EXPECT_TRUE(lockedWhileShown);
    EXPECT_FALSE(history.IsLocked());
}

// Runs the rules of the line colour test over the other setters. The cases share one tree without
// resetting it, which works because each case reads and writes a different attribute.
TEST_F(GroupStyleTest, EverySetterReachesTheFreeMembersOnly)
{
    struct Case {
        const char* what;
        std::function<void(CFigure&)> set;
        std::function<int(const CFigure&)> get;
        // What get must return after set, which need not be the number passed in: the arrow size
        // is set to 9 and reads back as 4.
        int value;
    };
    const Case cases[] = {
        {"line width", [](CFigure& f) { f.SetLineWidth(12); },
         [](const CFigure& f) { return f.GetLineFormat().LineWidth; }, 12},
        {"line style", [](CFigure& f) { f.SetLineStyle(4); },
         [](const CFigure& f) { return f.GetLineFormat().LineStyle; }, 4},
        {"line colour", [](CFigure& f) { f.SetLineColor(33); },
         [](const CFigure& f) { return int{f.GetLineFormat().LineColor}; }, 33},
        {"begin arrow", [](CFigure& f) { f.SetBeginArrow(3); },
         [](const CFigure& f) { return f.GetLineFormat().BeginArrow; }, 3},
        {"end arrow", [](CFigure& f) { f.SetEndArrow(5); },
         [](const CFigure& f) { return f.GetLineFormat().EndArrow; }, 5},
        {"arrow size", [](CFigure& f) { f.SetArrowSize(9); },
         [](const CFigure& f) { return f.GetLineFormat().ArrowSize; }, 4},
        {"fill foreground", [](CFigure& f) { f.SetFillForegnd(40); },
         [](const CFigure& f) { return int{f.GetFillFormat().FillForegnd.GetByte()}; }, 40},
        {"fill background", [](CFigure& f) { f.SetFillBackgnd(41); },
         [](const CFigure& f) { return int{f.GetFillFormat().FillBackgnd}; }, 41},
        {"shadow foreground", [](CFigure& f) { f.SetShadowForegnd(42); },
         [](const CFigure& f) { return int{f.GetFillFormat().ShadowForegnd}; }, 42},
        {"shadow background", [](CFigure& f) { f.SetShadowBackgnd(43); },
         [](const CFigure& f) { return int{f.GetFillFormat().ShadowBackgnd}; }, 43},
        {"fill pattern", [](CFigure& f) { f.SetFillPattern(6); },
         [](const CFigure& f) { return f.GetFillFormat().FillPattern; }, 6},
        {"shadow pattern", [](CFigure& f) { f.SetShadowPattern(7); },
         [](const CFigure& f) { return f.GetFillFormat().ShadowPattern; }, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int before = c.get(*m_Blocked);
        // The group's own format is noted as well, to show that the command goes to the members
        // and leaves no trace on the group.
        const int ownBefore = c.get(*m_Group);
        ASSERT_NE(before, c.value);
        CMessageBoxScript script;
        script.Answer(IDOK, kLayersPreventCommand);
        c.set(*m_Group);
        EXPECT_EQ(c.get(*m_Free), c.value);
        EXPECT_EQ(c.get(*m_NoLayer), c.value);
        EXPECT_EQ(c.get(*m_Blocked), before);
        EXPECT_EQ(c.get(*m_InnerFree), before);
        EXPECT_EQ(c.get(*m_Group), ownBefore);
    }

    // The two Ensure setters make the line and the fill present.
    for (CBoxFigure* member : {m_Free, m_Blocked}) {
        // Both boxes start with style and pattern 0, so an Ensure call has something to change.
        // The free one must go to 1 and the blocked one must stay at 0.
        member->SetLineStyle(0);
        member->SetFillPattern(0);
    }
    // EnsureLine and EnsureFill are separate commands and each raises its own warning, so each
    // pass gets a new script with one answer.
    for (const bool line : {true, false}) {
        CMessageBoxScript script;
        script.Answer(IDOK, kLayersPreventCommand);
        if (line)
            m_Group->EnsureLine();
        else
            m_Group->EnsureFill();
    }
    EXPECT_EQ(m_Free->GetLineFormat().LineStyle, 1);
    EXPECT_EQ(m_Free->GetFillFormat().FillPattern, 1);
    EXPECT_EQ(m_Blocked->GetLineFormat().LineStyle, 0);
    EXPECT_EQ(m_Blocked->GetFillFormat().FillPattern, 0);
}

// HitTest and HitTestDeep go down to the figure under the point, whereas HitTestSelect stops at
// the direct member of the group that was asked. The two answers differ just for the point inside
// the nested group, where one gives c and the other the nested group holding it.
TEST_F(GroupFigureTest, HitTestAnswersTheInnermostFigureAndSelectTheDirectMember)
{
    CGroupFigure& group = AddGroup(Root());
    Place(group, {.width = 300, .height = 150});
    CBoxFigure& a = PlacedBox(group, {.width = 100, .height = 50});
    CBoxFigure& b = PlacedBox(group, {.width = 100, .height = 50, .originX = 50});
    CGroupFigure& nested = AddGroup(group);
    // The nested group's box covers the whole outer group and lies in front of a and b. At (75,
    // 25) none of its members is hit, so the search has to pass through it and find b.
    Place(nested, {.width = 300, .height = 150});
    CBoxFigure& c = PlacedBox(nested, {.width = 100, .height = 50, .originX = 200, .originY = 100});
    Settle();

    struct Case {
        const char* what;
        CDPoint point;
        const CFigure* hit;
        const CFigure* selected;
    };
    // Box a covers x 0 to 100 and b x 50 to 150, both with y 0 to 50, so they overlap at x 75 and
    // b, added later, wins. At (120, 110) the point is below both and left of c, which starts at x
    // 200, so the boxes of the two groups alone give no hit.
    const Case cases[] = {
        {"overlap: the upper member", {75, 25}, &b, &b},
        {"the lower member alone", {5, 25}, &a, &a},
        {"inside a nested group", {250, 125}, &c, &nested},
        {"in the box but on no member", {120, 110}, nullptr, nullptr},
        {"outside the group", {900, 900}, nullptr, nullptr},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        EXPECT_EQ(group.HitTest(k.point, 3), k.hit);
        EXPECT_EQ(group.HitTestDeep(k.point), k.hit);
        EXPECT_EQ(group.HitTestSelect(k.point), k.selected);
    }
}

// A non-printing group hides its members from a print or an export even if they are printable
// themselves, and shows them on screen. In a printable group the flag of the single member
// decides.
TEST_F(GroupFigureTest, NonPrintingGroupIsLeftOutOfPrintsAndExports)
{
    CTestSurface surface(40, 40, RGB(255, 255, 255));
    m_Context.SetDC(&surface.GetDC());
    CGroupFigure& group = AddGroup(Root());
    auto printable = std::make_unique<CCountingFigure>(&group, CDPoint());
    auto screenOnly = std::make_unique<CCountingFigure>(&group, CDPoint());
    CCountingFigure& p = *printable;
    CCountingFigure& s = *screenOnly;
    group.AddChild(std::move(printable));
    group.AddChild(std::move(screenOnly));
    s.SetMiscFlags(MiscFlag::Default | MiscFlag::NonPrinting);
    Settle();
    p.GetDisplayRect();
    s.GetDisplayRect();
    m_Context.SetChangeRect(CDRect(-1000, -1000, 1000, 1000));

    struct Case {
        const char* what;
        bool groupNonPrinting;
        bool printing;
        int exportFlag;
        int printableDrawn;
        int screenOnlyDrawn;
    };
    const Case cases[] = {
        {"screen", true, false, 0, 1, 1},
        {"printing a non-printing group", true, true, 0, 0, 0},
        {"exporting a non-printing group", true, false, 1, 0, 0},
        {"printing a printable group", false, true, 0, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The flags are replaced as a whole for each case, so a NonPrinting bit from the case
        // before does not linger.
        group.SetMiscFlags(MiscFlag::Default | (c.groupNonPrinting ? MiscFlag::NonPrinting : 0));
        surface.GetDC().m_bPrinting = c.printing ? TRUE : FALSE;
        m_Context.SetExportFlag(c.exportFlag);
        p.m_Drawn = 0;
        s.m_Drawn = 0;
        // The group's result is the OR of its members' results: 1 | 1 is 1 on screen, and 1 | 0 is
        // still 1 when one member is skipped.
        EXPECT_EQ(group.Draw(), c.printableDrawn | c.screenOnlyDrawn);
        EXPECT_EQ(p.m_Drawn, c.printableDrawn);
        EXPECT_EQ(s.m_Drawn, c.screenOnlyDrawn);
    }
    m_Context.SetExportFlag(0);
    // The surface is a local and is destroyed before the fixture's context, which must not keep a
    // pointer to its DC.
    m_Context.SetDC(nullptr);
}

// MoveChildrenTo hands the members to another group and folds the group's placement into theirs. A
// flip of the group is combined with the member's own by exclusive or, so a member that was
// already flipped ends up unflipped.
TEST_F(GroupFigureTest, UngroupingAFlippedGroupTogglesTheMembersFlips)
{
    struct Case {
        const char* what;
        bool flipX;
        bool flipY;
        std::vector<int> indexes;
    };
    const Case cases[] = {
        {"flipped in x, added", true, false, {}},
        {"flipped in y, at indexes", false, true, {0, 1}},
        {"not flipped", false, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CGroupFigure& group = AddGroup(Root());
        Place(group, {.width = 200,
                      .height = 100,
                      .originX = 300,
                      .originY = 200,
                      .angleDegrees = 20,
                      .flipX = c.flipX,
                      .flipY = c.flipY,
                      .pinX = 100,
                      .pinY = 50});
        CBoxFigure& plain = PlacedBox(
            group,
            {.width = 40, .height = 20, .originX = 30, .originY = 20, .pinX = 20, .pinY = 10});
        CBoxFigure& flipped = PlacedBox(group, {.width = 40,
                                                .height = 20,
                                                .originX = 150,
                                                .originY = 70,
                                                .flipX = true,
                                                .flipY = true,
                                                .pinX = 20,
                                                .pinY = 10});
        Settle();
        // (20, 10) is the pin of both boxes. Its page position has to survive the change of
        // parent, although the group was turned by 20 degrees and perhaps flipped.
        const CDPoint plainPin = plain.LocalToPage({20, 10});
        const CDPoint flippedPin = flipped.LocalToPage({20, 10});
        // The count includes the group, which stays in the root after it has been emptied. The
        // total therefore rises by exactly the two members.
        const std::size_t rootCount = Root().GetChildCount();

        EXPECT_EQ(group.MoveChildrenTo(Root(), c.indexes), 1);
        EXPECT_EQ(group.GetChildCount(), 0u);
        EXPECT_EQ(Root().GetChildCount(), rootCount + 2);
        EXPECT_EQ(plain.GetParent(), &Root());
        EXPECT_EQ(flipped.GetParent(), &Root());
        // Without indexes the members are appended in their old order; with {0, 1} they take those
        // places at the front of the root.
        if (c.indexes.empty()) {
            EXPECT_EQ(Root().GetChild(rootCount), &plain);
            EXPECT_EQ(Root().GetChild(rootCount + 1), &flipped);
        } else {
            EXPECT_EQ(Root().GetChild(0), &plain);
            EXPECT_EQ(Root().GetChild(1), &flipped);
        }
        EXPECT_EQ(plain.FlipX.GetByte(), c.flipX ? 1 : 0);
        // For the member flipped in both directions, a group flip in x gives 1 xor 1, which is 0,
        // while an unflipped group leaves its 1.
        EXPECT_EQ(flipped.FlipX.GetByte(), c.flipX ? 0 : 1);
        EXPECT_EQ(plain.FlipY.GetByte(), c.flipY ? 1 : 0);
        EXPECT_EQ(flipped.FlipY.GetByte(), c.flipY ? 0 : 1);
        ExpectNear(plain.LocalToPage({20, 10}), plainPin, 1e-9);
        ExpectNear(flipped.LocalToPage({20, 10}), flippedPin, 1e-9);
    }
}

// Clone returns null if any member fails to copy, at whatever depth. The copies made up to then
// have to be freed, and the original members must keep their order, parent and context.
TEST_F(GroupFigureTest, FailedCloneLeavesTheDocumentAsItWas)
{
    struct Case {
        const char* what;
        bool deep; // the member that cannot be copied sits in a nested group
    };
    const Case cases[] = {{"second member", false}, {"inside a nested group", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CGroupFigure& group = AddGroup(Root());
        CBoxFigure& first = AddBox(group);
        // The first member owns a connection point and a hyperlink, so the copy that is thrown
        // away has nested allocations to release as well.
        first.AppendConnectionPoint(std::make_unique<CConnectRow>());
        first.SetHyperlink(std::make_unique<CHyperlink>());
        CGroupFigure& holder = c.deep ? AddGroup(group) : group;
        AddBox(holder);
        // The failing box has siblings before and after it, so the copy breaks off midway through
        // the list.
        AddBox(holder).m_FailClone = true;
        AddBox(group);
        std::vector<const CFigure*> members;
        for (const auto& child : group.GetChildren())
            members.push_back(child.get());
        // Counted over the whole root, so a half-built copy left anywhere in the tree would show
        // up as a higher number.
        const int figures = Root().CountFigures(0);

        EXPECT_EQ(group.Clone(), nullptr); // the sanitizer sees whatever the copy left behind
        EXPECT_EQ(Root().CountFigures(0), figures);
        ASSERT_EQ(group.GetChildCount(), members.size());
        for (std::size_t i = 0; i < members.size(); ++i) {
            EXPECT_EQ(group.GetChild(i), members[i]);
            EXPECT_EQ(members[i]->GetParent(), &group);
            EXPECT_EQ(members[i]->GetContext(), &m_Context);
        }
    }
}

TEST_F(GroupFigureTest, FinishMembersMeasuresAnImportedGroup)
{
    CGroupFigure& group = AddGroup(Root());
    CBoxFigure& a = PlacedBox(group, {.width = 100, .height = 50, .originX = 10, .originY = 20});
    CBoxFigure& b = PlacedBox(group, {.width = 30, .height = 30, .originX = 200, .originY = -5});
    // Just the transforms are handed down here, without the UpdateBounds that Settle would add,
    // because measuring is the job of FinishMembers.
    Root().SetParentTransform(FigureTransform());
    // A pending change bit on a member makes the zero check below meaningful: FinishMembers has to
    // deal with it and clear it.
    a.AddChangeFlags(ChangeBit::Geometry);
    group.FinishMembers();
    EXPECT_EQ(a.GetChangeFlags(), 0u);
    EXPECT_EQ(b.GetChangeFlags(), 0u);
    // a spans (10, 20)-(110, 70), b (200, -5)-(230, 25).
    ExpectNear(group.GetBoundsMin(), {10, -5});
    ExpectNear(group.GetBoundsMax(), {230, 70});
    const CDRect& display = group.GetDisplayRectValue();
    // The display rectangle must reach at least 2 units beyond the bounds (10, -5)-(230, 70) on
    // each side. It may be larger, hence the inequalities.
    EXPECT_LE(display.left, 8.0);
    EXPECT_LE(display.top, -7.0);
    EXPECT_GE(display.right, 232.0);
    EXPECT_GE(display.bottom, 72.0);
}

// A member's display rectangle is its bounds in whole units, grown by 2 on every side.
TEST_F(GroupFigureTest, FinishMembersGivesMembersWholeUnitDisplayRects)
{
    CGroupFigure& group = AddGroup(Root());
    CBoxFigure& a =
        PlacedBox(group, {.width = 100, .height = 50, .originX = 10.4, .originY = 20.3});
    CBoxFigure& b = PlacedBox(group, {.width = 30, .height = 20, .originX = 30.6, .originY = 20.5});
    Root().SetParentTransform(FigureTransform());
    group.FinishMembers();
    // Both corners go to the nearest whole unit before the margin is added; the far one is not
    // rounded outwards. For a, the right edge 110.4 becomes 110 and then 112. For b, the top 20.5
    // becomes 21 and then 19, and the bottom 40.5 becomes 41 and then 43.
    const struct {
        const CFigure* member;
        CDRect expected;
    } cases[] = {
        {&a, CDRect(8, 18, 112, 72)}, // (10.4, 20.3)-(110.4, 70.3)
        {&b, CDRect(29, 19, 63, 43)}, // (30.6, 20.5)-(60.6, 40.5): halves round up
    };
    for (const auto& c : cases) {
        const CDRect& display = c.member->GetDisplayRectValue();
        EXPECT_EQ(display.left, c.expected.left);
        EXPECT_EQ(display.top, c.expected.top);
        EXPECT_EQ(display.right, c.expected.right);
        EXPECT_EQ(display.bottom, c.expected.bottom);
    }
}

// The group compares the nearest connection point of each member and keeps the closest. A later
// member has to be strictly closer to replace an earlier one, which settles the tie.
TEST_F(GroupFigureTest, SnappingTakesTheNearestMemberAndTheEarlierOnATie)
{
    CGroupFigure& group = AddGroup(Root());
    CBoxFigure& left = PlacedBox(group, {.width = 100, .height = 50});
    CBoxFigure& right = PlacedBox(group, {.width = 100, .height = 50, .originX = 300});
    left.ResetHandleRecords();
    right.ResetHandleRecords();
    Settle();

    struct Case {
        const char* what;
        CDPoint point;
        CDPoint expected;
    };
    // The facing sides lie at x 100 and x 300. From x 150 the distances are 50 and 150, from x 260
    // they are 160 and 40, and from x 200 both are 100.
    const Case cases[] = {
        {"nearer the left member's side", {150, 25}, {100, 25}},
        {"nearer the right member's side", {260, 25}, {300, 25}},
        {"halfway: the earlier member", {200, 25}, {100, 25}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CDPoint out;
        ASSERT_TRUE(group.FindNearestConnectionPoint(c.point, out));
        ExpectNear(out, c.expected);
    }

    CDPoint out;
    // SnapToFigure goes to the outline and not to a connection point: x moves from 303 to the side
    // at 300 while y stays at 20, although the side's middle is at y 25.
    ASSERT_TRUE(group.SnapToFigure({303, 20}, out));
    ExpectNear(out, {300, 20}); // onto the right member's left side
    EXPECT_FALSE(group.SnapToFigure({5000, 5000}, out));
}

} // namespace

namespace {

/// A box that counts the tracking starts and glued-end updates it was asked for.
class CTrackedBox : public CBoxFigure {
public:
    using CBoxFigure::CBoxFigure;

    void BeginTracking(CFigureList* dragList) override
    {
        ++m_TrackStarts;
        // The mode is read before the base class runs, so it shows what the group had set on the
        // member by the time it started the tracking.
        m_ModeAtStart = GetTrackMode();
        CBoxFigure::BeginTracking(dragList);
    }

    void UpdateGluedEnds() override
    {
        ++m_GlueUpdates;
        CBoxFigure::UpdateGluedEnds();
    }

    int m_TrackStarts = 0;
    // Starts at -1, the value that a figure's track mode returns to when tracking ends.
    int m_ModeAtStart = -1;
    int m_GlueUpdates = 0;
};

} // namespace

// Fixture with a group whose pin lies on the page at (300, 200) and two recording boxes at the
// same place inside it. The group's corner is at (250, 175), so the members' corners are at (260,
// 185).
class GroupTrackingTest : public GroupFigureTest {
protected:
    GroupTrackingTest()
    {
        m_Group = &AddGroup(Root());
        Place(*m_Group,
              {.width = 100, .height = 50, .originX = 300, .originY = 200, .pinX = 50, .pinY = 25});
        // Looping by reference to the pointer fills m_Members, while the group owns the boxes
        // themselves.
        for (CTrackedBox*& member : m_Members) {
            auto box = std::make_unique<CTrackedBox>(m_Group, CDPoint());
            member = box.get();
            m_Group->AddChild(std::move(box));
            Place(*member, {.width = 20, .height = 10, .originX = 10, .originY = 10});
        }
        Settle();
    }

    CGroupFigure* m_Group = nullptr;
    CTrackedBox* m_Members[2] = {};
};

// In mode 5 the group sets the same mode on its members and starts their tracking; in modes 3 and
// 0 it tracks alone. A null drag list is accepted in all three.
TEST_F(GroupTrackingTest, OnlyModeFiveTracksTheMembersAlong)
{
    struct Case {
        int mode;
        int memberStarts;
    };
    for (const Case& c : {Case{5, 1}, Case{3, 0}, Case{0, 0}}) {
        SCOPED_TRACE(c.mode);
        for (CTrackedBox* member : m_Members)
            member->m_TrackStarts = 0;
        m_Group->SetTrackMode(c.mode);
        m_Group->BeginTracking(nullptr);
        for (CTrackedBox* member : m_Members) {
            EXPECT_EQ(member->m_TrackStarts, c.memberStarts);
            if (c.memberStarts != 0) {
                EXPECT_EQ(member->m_ModeAtStart, 5);
            }
        }
        // The test does not end the tracking, so the mode is put back by hand for the next case.
        m_Group->SetTrackMode(-1);
    }
}

TEST_F(GroupTrackingTest, EndOfATurnOrMoveUpdatesTheMembersGluedEnds)
{
    struct Case {
        int mode;
        int updates;
    };
    for (const Case& c : {Case{0, 1}, Case{3, 1}, Case{6, 0}, Case{5, 0}}) {
        SCOPED_TRACE(c.mode);
        for (CTrackedBox* member : m_Members)
            member->m_GlueUpdates = 0;
        // Setting the mode directly is enough, as EndTracking decides from it whether the members'
        // glued ends need an update. It then resets the mode to -1, whichever case it was.
        m_Group->SetTrackMode(c.mode);
        EXPECT_TRUE(m_Group->EndTracking(0));
        EXPECT_EQ(m_Group->GetTrackMode(), -1);
        for (CTrackedBox* member : m_Members)
            EXPECT_EQ(member->m_GlueUpdates, c.updates);
    }
}

TEST_F(GroupTrackingTest, RotatingTurnsTheMembersAndUpdatesTheirGluedEnds)
{
    // A half turn about the group's pin takes the member's corner through the pin.
    const CDPoint pin(300, 200);
    // This corner is at (260, 185), so half a turn about (300, 200) takes it to (340, 215), the
    // same distance on the other side of the pin.
    const CDPoint before = m_Members[0]->LocalToPage(CDPoint());
    m_Group->RotateAbout(kExactPi, pin, nullptr);
    ExpectNear(m_Members[0]->LocalToPage(CDPoint()),
               CDPoint(2 * pin.x - before.x, 2 * pin.y - before.y), 1e-6);
    for (CTrackedBox* member : m_Members)
        EXPECT_EQ(member->m_GlueUpdates, 1);
}

// The group's origin is changed without telling the members, and then a change bit is processed. A
// flip bit makes ProcessChangeFlags hand the placement down, which the members show by moving 100
// units; a repaint bit does not. Either way the bits are cleared and 1 is returned.
TEST_F(GroupTrackingTest, PendingFlipHandsThePlacementOnAndMembersFollow)
{
    struct Case {
        DWORD bits;
        bool follows;
    };
    for (const Case& c : {Case{ChangeBit::FlippedX, true}, Case{ChangeBit::FlippedY, true},
                          Case{ChangeBit::Repaint, false}}) {
        SCOPED_TRACE(c.bits);
        // The previous case put the origin back without handing it on, so the members have to be
        // brought up to date before their position is noted.
        Settle();
        const CDPoint before = m_Members[0]->LocalToPage(CDPoint());
        const double originX = m_Group->OriginX.GetValue();
        m_Group->OriginX.SetValue(originX + 100); // not yet handed on
        // Just the bit is raised and the flip value itself stays as it was. The members therefore
        // shift without being mirrored.
        m_Group->AddChangeFlags(c.bits);
        EXPECT_EQ(m_Group->ProcessChangeFlags(), 1);
        EXPECT_EQ(m_Group->GetChangeFlags(), 0u);
        ExpectNear(m_Members[0]->LocalToPage(CDPoint()),
                   CDPoint(before.x + (c.follows ? 100 : 0), before.y));
        m_Group->OriginX.SetValue(originX);
    }
}

namespace {

/// A box that records which font operations reached it.
class CFontRecordingBox : public CBoxFigure {
public:
    using CBoxFigure::CBoxFigure;

    void CollectFonts(CFontTable& /*table*/, const std::vector<FontDescription>& /*fonts*/) override
    {
        m_Calls += "collect ";
    }
    void TranslateFontIds(CFontTable& /*table*/, const CFontTable& /*source*/) override
    {
        m_Calls += "translate ";
    }
    void RenumberFontIds(const CIntToIntMap& /*map*/) override { m_Calls += "renumber "; }

    std::string m_Calls;
};

} // namespace

TEST_F(GroupFigureTest, FontOperationsReachEveryMemberOnce)
{
    CGroupFigure& group = AddGroup(Root());
    CGroupFigure& nested = AddGroup(group);
    std::vector<CFontRecordingBox*> members;
    // The nested group receives its box between the two of the outer group, so the operations have
    // to recurse as well as go through the direct members.
    for (CGroupFigure* parent : {&group, &nested, &group}) {
        auto box = std::make_unique<CFontRecordingBox>(parent, CDPoint());
        members.push_back(box.get());
        parent->AddChild(std::move(box));
    }
    // The guide is a child too, and the operations must get past it without disturbing what the
    // boxes record.
    AddGuide(group);
    CFontTable table;
    const CFontTable source;
    const std::vector<FontDescription> fonts;
    const CIntToIntMap map;
    struct Case {
        std::function<void()> run;
        std::string expected;
    };
    // The cases build on each other, because the record is not cleared in between. Comparing the
    // whole string catches a call that was skipped, repeated or sent to the wrong operation.
    const Case cases[] = {
        {[&] { group.CollectFonts(table, fonts); }, "collect "},
        {[&] { group.TranslateFontIds(table, source); }, "collect translate "},
        {[&] { group.RenumberFontIds(map); }, "collect translate renumber "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        c.run();
        for (CFontRecordingBox* member : members)
            EXPECT_EQ(member->m_Calls, c.expected);
    }
}
