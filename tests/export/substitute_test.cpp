// Substitute: the first selected figure gives way to a copy of the master, which takes its
// place, size, text and glue; one undo step "Change Object" that undo and redo replay exactly.

#include "export/text_data_view_fixture.h"

#include "document/document_snapshot.h"
#include "document/undo_history.h"
#include "figure/figure_rows.h"
#include "figure/figure_types.h"
#include "figures/picture_figure.h"
#include "geometry/figure/geometry_figure.h"
#include "text/text_block.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

// Runs the view's substitute command on a page with three boxes and checks the figure that
// results, its glue and the undo history. Substitute selects the given figures in order and calls
// the command; the first is replaced and the second serves as the master. The copy is then looked
// up with Replacement at the child index the old figure had, so that index has to be read before
// the command runs. The table test builds a new window for each case, while the later tests
// substitute repeatedly in one window.
struct SubstituteWindow : TextDataWindow {
    SubstituteWindow()
    {
        old = &AddBox({500, 500}, {100, 100});
        old->GetTextBlock(0)->SetPlainText("old", nullptr, nullptr);
        other = &AddBox({1500, 500}, {100, 100});
        master = &AddBox({1000, 1200}, {60, 40});
        master->GetTextBlock(0)->SetPlainText("master", nullptr, nullptr);
    }
    /// A picture figure (no text block) of the size centred at the point.
    CFigure& AddPicture(CDPoint centre, CDPoint size)
    {
        auto made = std::make_unique<CPictureFigure>();
        // The reference is taken before the move, because made is null once AddChild has received
        // it.
        CFigure& picture = *made;
        Root().AddChild(std::move(made));
        picture.SetContext(&Context());
        // The pin is half the size, so the origin is the centre: 80 x 60 at (1000, 1200) has its
        // pin at (40, 30) and spans 960 to 1040 by 1170 to 1230.
        Place(picture, {.width = size.x,
                        .height = size.y,
                        .originX = centre.x,
                        .originY = centre.y,
                        .pinX = size.x / 2,
                        .pinY = size.y / 2});
        picture.SetParentTransform(Root().GetChildTransform());
        return picture;
    }
    /// A straight line between the points.
    CFigure& AddLine(CDPoint begin, CDPoint end)
    {
        auto made = std::make_unique<CGeometryFigure>(&Root(), begin, end);
        CFigure& line = *made;
        Root().AddChild(std::move(made));
        line.SetContext(&Context());
        line.SetParentTransform(Root().GetChildTransform());
        return line;
    }
    /// Selects the figures in order and substitutes.
    void Substitute(std::vector<CFigure*> figures)
    {
        // The selection is emptied first because its order gives the figures their roles. A copy
        // still selected from an earlier substitution would otherwise come before the new list.
        view.DeselectByLayer(-1);
        for (CFigure* figure : figures)
            view.SelectFigure(figure, FALSE);
        view.OnSubstituteObject();
    }
    /// The figure now at the index the old figure held.
    CFigure* Replacement(int index) { return Root().GetChild(static_cast<std::size_t>(index)); }

    // Spans 450 to 550 in both directions, which is where the expected positions come from. After
    // the command it is no longer a child of the root, and the tests then use the pointer only to
    // look it up there.
    CFigure* old = nullptr;
    // The far end of the connectors; it is never part of a substituted selection.
    CFigure* other = nullptr;
    // The default master, smaller than old and with its own text, so that a size or text wrongly
    // kept from it shows. Some cases pass a picture or a line instead.
    CFigure* master = nullptr;
};

// Rejects NaN as well as infinity, in the placement cells, the line ends and the control rows. It
// does not go down into a group's members, so callers check those themselves.
bool AllFinite(CFigure& figure)
{
    for (const CDoubleCell* cell :
         {&figure.OriginX, &figure.OriginY, &figure.Width, &figure.Height, &figure.LocPinX,
          &figure.LocPinY, &figure.BeginX(), &figure.BeginY(), &figure.EndX(), &figure.EndY()})
        if (!std::isfinite(cell->GetValue()))
            return false;
    for (const auto& row : figure.GetControls())
        if (!std::isfinite(row->X.GetValue()) || !std::isfinite(row->Y.GetValue()))
            return false;
    return true;
}

} // namespace

TEST(SubstituteTest, EachCaseIsOneStepThatUndoAndRedoReplay)
{
    // prepare runs before the snapshot and the step count are taken, so its own edits are not
    // charged to the substitution. check runs after the command and before undo, while the copy is
    // still on the page.
    struct Case {
        const char* name;
        std::function<std::vector<CFigure*>(SubstituteWindow&)> prepare; // the selection
        std::function<void(SubstituteWindow&, CFigure& copy)> check;
    };
    const Case cases[] = {
        {"two boxes: the first becomes a copy of the second",
         [](SubstituteWindow& w) { return std::vector<CFigure*>{w.old, w.master}; },
         [](SubstituteWindow& w, CFigure& copy) {
             EXPECT_NE(&copy, w.master);
             EXPECT_EQ(copy.GetText(), "old");
             EXPECT_NEAR(copy.OriginX.GetValue(), 500, 1e-6);
             EXPECT_NEAR(copy.OriginY.GetValue(), 500, 1e-6);
             // The master is 60 x 40, so 100 can only come from the replaced figure.
             EXPECT_NEAR(copy.Width.GetValue(), 100, 1e-6);
             EXPECT_NEAR(copy.Height.GetValue(), 100, 1e-6);
             EXPECT_EQ(w.master->GetText(), "master"); // the master stays
             EXPECT_GE(w.Root().IndexOf(w.master), 0);
             EXPECT_TRUE(w.view.IsFigureSelected(&copy));
         }},
        {"a master with LockAspect keeps its proportions",
         [](SubstituteWindow& w) {
             Place(*w.master, {.width = 200, .height = 100, .originX = 1000, .originY = 1200,
                               .pinX = 100, .pinY = 50});
             w.master->SetLockFlags(w.master->GetLockFlags() | LockFlag::Aspect);
             return std::vector<CFigure*>{w.old, w.master};
         },
         [](SubstituteWindow&, CFigure& copy) {
             // The master is 200 x 100 and old is 100 x 100. The copy keeps old's height of 100
             // and the ratio 2:1, which gives a width of 200, not a square of 100.
             EXPECT_NEAR(copy.Width.GetValue(), 200, 1e-6);
             EXPECT_NEAR(copy.Height.GetValue(), 100, 1e-6);
         }},
        {"a master without text is wrapped with a text box and a control",
         [](SubstituteWindow& w) {
             return std::vector<CFigure*>{w.old, &w.AddPicture({1000, 1200}, {80, 60})};
         },
         [](SubstituteWindow&, CFigure& copy) {
             // The type must be settled before the cast below. A failed ASSERT leaves only this
             // lambda, so the test still goes on to undo and redo.
             ASSERT_EQ(copy.GetType(), FigureType::Group);
             auto& group = static_cast<CGroupFigure&>(copy);
             ASSERT_EQ(group.GetChildCount(), 2u);
             EXPECT_EQ(group.GetChild(0)->GetType(), FigureType::Picture);
             EXPECT_EQ(group.GetChild(1)->GetText(), "old");
             ASSERT_EQ(group.GetControlCount(), 1);
             EXPECT_EQ(group.GetControls()[0]->m_Comment, "Reposition Text");
             // Half of old's 100 x 100 size: the control starts at the centre.
             EXPECT_NEAR(group.GetControls()[0]->X.GetValue(), 50, 1e-6);
             EXPECT_NEAR(group.GetControls()[0]->Y.GetValue(), 50, 1e-6);
             EXPECT_EQ(group.GetDblClick(), 2);
         }},
        {"a connector at the right middle point is glued at the copy's right middle",
         [](SubstituteWindow& w) {
             // Local coordinates of old: x = 100 is its right edge and y = 50 is half its height.
             CConnectRow& point = w.old->AppendConnectionPoint(std::make_unique<CConnectRow>());
             point.X.SetDouble(100);
             point.Y.SetDouble(50);
             w.view.ConnectFigures({w.other, w.old}, TRUE, FALSE);
             CFigure* line = w.Lines().back();
             // The end is moved by hand from the whole figure to the point: kind 0 goes with
             // references to the point's own cells, where glue to the whole figure has kind 1.
             line->SetEndConnectKind(0);
             line->EndXRef().SetTarget(&point.X);
             line->EndYRef().SetTarget(&point.Y);
             return std::vector<CFigure*>{w.old, w.master};
         },
         [](SubstituteWindow& w, CFigure& copy) {
             CFigure* line = w.Lines().back();
             EXPECT_EQ(line->GetEndConnect(), &copy);
             EXPECT_EQ(line->GetEndConnectKind(), 0);
             ASSERT_EQ(copy.GetConnectionPointCount(), 1);
             // The reference must aim at the cell of the copy's own point; one still aimed at
             // old's point would follow a figure that has left the page.
             EXPECT_EQ(line->EndXRef().GetTarget(), &copy.GetConnectionPoints()[0]->X);
             EXPECT_NEAR(copy.GetConnectionPoints()[0]->X.GetValue(), 100, 1e-6);
             EXPECT_NEAR(copy.GetConnectionPoints()[0]->Y.GetValue(), 50, 1e-6);
             EXPECT_EQ(line->GetBeginConnect(), w.other);
         }},
        {"a connector glued to the whole figure stays glued to the whole copy",
         [](SubstituteWindow& w) {
             // The order decides the ends: old comes first and so holds the begin of the
             // connector.
             w.view.ConnectFigures({w.old, w.other}, TRUE, FALSE);
             return std::vector<CFigure*>{w.old, w.master};
         },
         [](SubstituteWindow& w, CFigure& copy) {
             CFigure* line = w.Lines().back();
             EXPECT_EQ(line->GetBeginConnect(), &copy);
             EXPECT_EQ(line->GetBeginConnectKind(), 1);
             EXPECT_EQ(line->GetEndConnect(), w.other);
         }},
        {"a 1-D master becomes a line across the middle",
         [](SubstituteWindow& w) {
             return std::vector<CFigure*>{w.old, &w.AddLine({100, 100}, {300, 100})};
         },
         [](SubstituteWindow&, CFigure& copy) {
             EXPECT_FALSE(copy.Is2D());
             // The line was 200 long at y = 100. It now runs through old's centre at y = 500 and
             // over old's width: 500 - 50 = 450 to 500 + 50 = 550.
             EXPECT_NEAR(copy.BeginX().GetValue(), 450, 1e-6);
             EXPECT_NEAR(copy.BeginY().GetValue(), 500, 1e-6);
             EXPECT_NEAR(copy.EndX().GetValue(), 550, 1e-6);
             EXPECT_NEAR(copy.EndY().GetValue(), 500, 1e-6);
         }},
        {"a zero-width figure and master give no infinity",
         [](SubstituteWindow& w) {
             Place(*w.old, {.width = 0, .height = 100, .originX = 500, .originY = 500});
             Place(*w.master, {.width = 0, .height = 40, .originX = 1000, .originY = 1200});
             w.master->SetLockFlags(w.master->GetLockFlags() | LockFlag::Aspect);
             // Both widths are zero, so a plain ratio of old width to master width would be 0 / 0,
             // which is NaN.
             return std::vector<CFigure*>{w.old, &w.AddPicture({1000, 1200}, {0, 60})};
         },
         [](SubstituteWindow&, CFigure& copy) {
             EXPECT_TRUE(AllFinite(copy));
             if (copy.GetType() == FigureType::Group) {
                 for (const auto& member : static_cast<CGroupFigure&>(copy).GetChildren())
                     EXPECT_TRUE(AllFinite(*member));
             }
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SubstituteWindow window;
        const std::vector<CFigure*> selection = c.prepare(window);
        // Has to be read while old is still a child; afterwards IndexOf gives a negative number.
        const int index = window.Root().IndexOf(window.old);
        const auto before = TakeDocumentSnapshot(window.document);
        const int steps = window.document.GetDrawing().GetUndoHistory().GetStepCount();
        window.Substitute(selection);
        // Fatal on purpose: the undo below takes back one step, and the comparison with the
        // earlier snapshot makes sense only if the command added exactly one.
        ASSERT_EQ(window.document.GetDrawing().GetUndoHistory().GetStepCount(), steps + 1);
        EXPECT_LT(window.Root().IndexOf(window.old), 0);
        CFigure* copy = window.Replacement(index);
        ASSERT_TRUE(copy);
        c.check(window, *copy);
        std::string name;
        window.document.GetDrawing().GetUndoHistory().GetUndoText(name);
        EXPECT_NE(name.find("Change Object"), std::string::npos) << name;
        // Taken before undo, since this is the state that redo has to bring back.
        const auto after = TakeDocumentSnapshot(window.document);
        window.view.OnEditUndo();
        ExpectSameDocument(TakeDocumentSnapshot(window.document), before, "after undo", 1e-6);
        window.view.OnEditRedo();
        ExpectSameDocument(TakeDocumentSnapshot(window.document), after, "after redo", 1e-6);
    }
}

// The first substitution makes a 100 wide wrapper group, and its control is moved to 25. The
// second replaces that wrapper with one around another picture, and the control must again stand
// at a quarter of the width.
TEST(SubstituteTest, SubstitutingAWrapperAgainKeepsItsTextControlsRelativePlace)
{
    SubstituteWindow window;
    window.Substitute({window.old, &window.AddPicture({1000, 1200}, {80, 60})});
    CFigure* group = window.WithText("old");
    ASSERT_TRUE(group && group->GetType() == FigureType::Group);
    // The formula goes first so that 25 stands as a plain number and is not computed again.
    group->GetControls()[0]->X.ClearFormula();
    group->GetControls()[0]->X.SetDouble(25); // a quarter of the width
    window.Substitute({group, &window.AddPicture({1000, 1500}, {40, 40})});
    CFigure* again = window.WithText("old");
    ASSERT_TRUE(again && again->GetType() == FigureType::Group);
    // One control, not two: the old wrapper's control is carried over and not added to a new one.
    ASSERT_EQ(again->GetControlCount(), 1);
    EXPECT_NEAR(again->GetControls()[0]->X.GetValue(), 0.25 * again->Width.GetValue(), 1e-6);
}

// Tries one selected figure, then none. The tolerance of 0 demands identical values, and both runs
// are compared with the same first snapshot.
TEST(SubstituteTest, NothingHappensWithoutAMaster)
{
    SubstituteWindow window;
    const auto before = TakeDocumentSnapshot(window.document);
    window.Substitute({window.old});
    ExpectSameDocument(TakeDocumentSnapshot(window.document), before, "unchanged", 0);
    window.Substitute({});
    ExpectSameDocument(TakeDocumentSnapshot(window.document), before, "unchanged", 0);
}
