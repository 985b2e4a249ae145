// Every kind of edit record that the program makes, made as its maker makes it, in a step that
// is then undone and redone twice: each undo must give back every figure exactly as it was
// before the step, each redo exactly as it was after it.

#include "app/hyperlink.h"
#include "document/drawing_setup_record.h"
#include "document/edit_record.h"
#include "document_snapshot.h"
#include "figure/figure_fixtures.h"
#include "figure/link_registry.h"
#include "figure_snapshot.h"
#include "figures/connector_records.h"
#include "text/text_records.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Converts degrees to radians for the rotate calls and angle payloads below, so 35 * kDegree is
// about 0.611. Place takes its angleDegrees as plain degrees and must not be given this factor.
constexpr double kDegree = 3.14159265358979323846 / 180;
// Applies where a snapshot is compared with an expected one. The check that a command changed
// something uses the snapshots' own comparison and does not see this tolerance.
constexpr double kTolerance = 1e-9;

/// A 1-D figure with nothing but its endpoints.
class CLineFigure : public CFigure {
public:
    CLineFigure(CFigure* parent, CDPoint pagePoint) : CFigure(parent, pagePoint)
    {
        // The flag is cleared at construction, so the figure is already 1-D when the scene writes
        // its endpoint cells and calls Write1DFormulas.
        Set2DFlag(FALSE);
    }

    // There is no copy of this figure to be had. A new case that duplicates the line would get a
    // null pointer here and needs a real clone first.
    std::unique_ptr<CFigure> Clone() override { return nullptr; }
};

/// A box that reacts to its changed cells as every figure does (the fixture's box only notes
/// them), so that a scaled pin or row follows its size.
class CWalkBox : public CBoxFigure {
public:
    using CBoxFigure::CBoxFigure;

    // Naming CFigure bypasses the version in CBoxFigure. An unqualified call would come back to
    // this method and recurse without end.
    BOOL OnCellChanged(CCell* cell) override { return CFigure::OnCellChanged(cell); }
};

/// A page with a turned group holding two boxes on layers 1 and 2 (the first with a row in
/// every section and two connection points), a loose box on the page, and a line whose begin
/// is glued to the first box's connection point 0 and whose end is glued dynamically to the
/// loose box.
class KindWalkScene : public FigureTreeTest {
public:
    // The case table is built before any scene exists, so its commands cannot hold references to
    // figures. They hold one of these names and ask Get for the figure when they run.
    enum class Who { Group, First, Second, Loose, Line };

    KindWalkScene()
        : group(AddGroup(Root())), first(Add<CWalkBox>(group)), second(Add<CWalkBox>(group)),
          loose(Add<CWalkBox>(Root())), line(Add<CLineFigure>(Root()))
    {
        Place(group, {.width = 400,
                      .height = 300,
                      .originX = 500,
                      .originY = 400,
                      .angleDegrees = 20,
                      .pinX = 200,
                      .pinY = 150});
        Place(first, {.width = 100,
                      .height = 50,
                      .originX = 120,
                      .originY = 100,
                      .angleDegrees = 10,
                      .pinX = 50,
                      .pinY = 25});
        Place(second, {.width = 60, .height = 30, .originX = 300, .originY = 200});
        Place(loose, {.width = 80, .height = 40, .originX = 900, .originY = 300, .pinX = 40});
        Root().SetParentTransform(FigureTransform());
        for (CBoxFigure* box : {&first, &second, &loose}) {
            // Ties the pin to the size by its present share of it: a pin of 50 in a width of 100
            // gives the factor 0.5, so at a width of 130 the pin would lie at 65. Place must have
            // run before, because the division needs a width and height that are not zero.
            box->LocPinX.MakeScaled(&box->Width, box->LocPinX.GetValue() / box->Width.GetValue());
            box->LocPinY.MakeScaled(&box->Height, box->LocPinY.GetValue() / box->Height.GetValue());
            box->ResetHandleRecords();
            box->SetTrackMode(-1);
            // A processed box queues the connectors glued to it, so that the line is brought up to
            // date when a box it is glued to changes. Without this the cases would not cover the
            // line's reaction.
            box->m_OnProcess = [](CBoxFigure& figure) { figure.QueueGluedConnectors(); };
        }
        // AddConnectionPoint takes a page position, hence the conversion. This first call makes
        // index 0, at the middle of the right edge of the 100 by 50 box, which the line's begin is
        // glued to; the next makes index 1, which stays free. Swapping them would swap the meaning
        // of the glued and unglued cases.
        first.AddConnectionPoint(first.LocalToPage({100, 25}));
        first.AddConnectionPoint(first.LocalToPage({50, 0}));
        first.AddControl();
        first.AddVariable();
        first.AddAction();
        // The two members get different layers on purpose: after a layer is set on the whole
        // group, undo has to bring back 1 and 2 separately, and one stored number would not be
        // enough.
        first.SetLayer(1);
        second.SetLayer(2);
        for (CBoxFigure* member : {&first, &second}) {
            member->MakeYRelativeToParent(); // as grouping leaves them
            member->MakeXRelativeToParent();
        }

        // The begin is computed from the stored row after the box has been placed and turned, so
        // the line already starts at the point it is about to be glued to and the glue has nothing
        // to correct.
        const CConnectRow& point = *first.GetConnectionPoint(0);
        const CDPoint begin = first.LocalToPage({point.X.GetValue(), point.Y.GetValue()});
        const CDPoint end(860, 300);
        line.SetTrackMode(-1);
        // For the line, the width is the distance between its two ends, so it has to be worked out
        // from the same begin and end that go into the endpoint cells. Ends 30 apart in x and 40
        // in y would give 50.
        line.Width.SetValue(std::hypot(end.x - begin.x, end.y - begin.y));
        line.BeginX().SetValue(begin.x);
        line.BeginY().SetValue(begin.y);
        line.EndX().SetValue(end.x);
        line.EndY().SetValue(end.y);
        // Comes after the width and the four endpoint cells have their values, so the formulas are
        // written over a line that is already consistent.
        line.Write1DFormulas();
        GlueRecordPayload glue;
        glue.target = &first;
        // The glue refers to the cells of row 0 by address, so the connection point must exist
        // before the payload is filled in, and the row must be the one the line is really meant to
        // follow.
        glue.xRef = &first.GetConnectionPoint(0)->X;
        glue.yRef = &first.GetConnectionPoint(0)->Y;
        glue.mode = GlueMode::Point;
        // The second argument picks the end of the line: FALSE restores the glue at its begin,
        // TRUE at its end.
        line.RestoreGlue(glue, FALSE);
        GlueRecordPayload dynamic;
        // Dynamic glue names just the target figure. The cell references are left unset, since no
        // particular connection point is meant.
        dynamic.target = &loose;
        dynamic.mode = GlueMode::Dynamic;
        line.RestoreGlue(dynamic, TRUE);

        // A second page with a box of its own, shown through a context of its own.
        auto page = std::make_unique<CPage>();
        page->SetRoot(std::make_unique<CGroupFigure>());
        page->SetName("Second");
        // The page pointer is moved into the drawing here, so the address is taken from the
        // reference that AddPage returns. The drawing owns the page; this member merely points at
        // it.
        m_pSecondPage = &m_Document.GetDrawing().AddPage(std::move(page));
        m_pSecondPage->SetId(1); // ids are the pages' positions, as renumbering leaves them
        m_Document.RenumberPages();
        m_SecondContext.SetDrawing(&m_Document.GetDrawing());
        m_SecondContext.SetPage(m_pSecondPage);
        // The context knows its drawing and its page before the scale is worked out, and the
        // page's root is given the context after that.
        m_SecondContext.RecalcScale();
        m_pSecondPage->GetRoot()->SetContext(&m_SecondContext);
        auto box = std::make_unique<CWalkBox>(m_pSecondPage->GetRoot(), CDPoint());
        Place(*box, {.width = 50, .height = 20, .originX = 30, .originY = 40});
        // The local pointer is empty after this move, so the next two lines reach the box as child
        // 0 of the page's root. The context is set before the id is assigned, in the same order as
        // for the other figures made by hand here.
        m_pSecondPage->GetRoot()->AddChild(std::move(box));
        m_pSecondPage->GetRoot()->GetChild(0)->SetContext(&m_SecondContext);
        m_pSecondPage->GetRoot()->GetChild(0)->AssignNewId();

        // Clears what the construction left pending. Otherwise it would be carried out during the
        // first command and show up as a change that the command did not make.
        Settle();
    }

    /// Lets every pending change run its course, as the end of a change batch does.
    void Settle()
    {
        // An empty batch is enough, because closing it handles what is already waiting. The loop
        // then processes the figures of the first page directly; the box on the second page is not
        // in that list.
        m_Context.BeginChange();
        m_Context.EndChange();
        for (CFigure* figure : Figures())
            figure->ProcessChangeFlags();
    }

    // Parents stand before their members, and the line stands last, so that it is processed after
    // both boxes it is glued to.
    std::vector<CFigure*> Figures() { return {&Root(), &group, &first, &second, &loose, &line}; }

    CFigure& Get(Who who)
    {
        switch (who) {
        case Who::Group: return group;
        case Who::First: return first;
        case Who::Second: return second;
        case Who::Loose: return loose;
        case Who::Line: return line;
        }
        // Each enumerator returns inside the switch, so this is reached just for a value outside
        // the enumeration. It gives the function a result on that path too.
        return first;
    }

    /// The whole document: the page list and every figure of every page in tree order, with
    /// its place in the tree and the connectors that the page lists as glued to it.
    std::vector<FigureSnapshot> Snapshot() { return TakeDocumentSnapshot(m_Document); }

    static void ExpectSame(const std::vector<FigureSnapshot>& actual,
                           const std::vector<FigureSnapshot>& expected, const char* when)
    {
        SCOPED_TRACE(when);
        // A difference in count ends this function before the loop could index past the shorter
        // list. It does not end the calling test, which goes on with its next step.
        ASSERT_EQ(actual.size(), expected.size());
        for (std::size_t i = 0; i < actual.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "figure " << i);
            ExpectSameSnapshot(actual[i], expected[i], kTolerance);
        }
    }

    using FigureTreeTest::m_Context;
    using FigureTreeTest::m_Document;
    using FigureTreeTest::Root;
    CDrawContext m_SecondContext;
    CPage* m_pSecondPage = nullptr;
    // These references are bound in the order of declaration. The group must stay above the boxes,
    // because the first and second box are created inside it. The figures themselves belong to the
    // drawing's tree.
    CGroupFigure& group;
    CBoxFigure& first;
    CBoxFigure& second;
    CBoxFigure& loose;
    CLineFigure& line;

private:
    template <class Figure>
    Figure& Add(CGroupFigure& parent)
    {
        auto figure = std::make_unique<Figure>(&parent, CDPoint());
        // The reference is taken before the move, as the parent owns the figure afterwards. The
        // parent is named twice: to the figure's constructor, and again by adding the figure to
        // its children.
        Figure& added = *figure;
        parent.AddChild(std::move(figure));
        return added;
    }
};

using Command = std::function<void(KindWalkScene&)>;

// A command that records the state that a value replaces and applies the value through the
// executor, as the protection, behaviour, double-click, ordering and layer commands do.
void Apply(KindWalkScene& w, std::unique_ptr<CEditRecord> change)
{
    // The inverse must be made before the change runs, since it reads the value the figure holds
    // now. Made afterwards it would store the new value, and undo would change nothing.
    w.m_Document.RecordEdit(w.m_Document.MakeInverseRecord(*change));
    EXPECT_TRUE(w.m_Document.RunEditRecord(*change, TRUE));
}

using Who = KindWalkScene::Who;

Command ApplyValue(Who who, int kind, int value)
{
    // The command runs long after this function has returned, so it captures copies. The figure is
    // looked up in the scene that is passed in, which is a new one for each test.
    return [=](KindWalkScene& w) {
        Apply(w, std::make_unique<CEditRecord>(kind, &w.Get(who), value));
    };
}

// The line and fill runners record the old value through the figure's setters themselves.
Command RunRecording(int kind, int value)
{
    // No inverse is stored here. Sending these kinds through Apply would put a second record of
    // the same old value into the step.
    return [=](KindWalkScene& w) {
        CEditRecord change(kind, &w.first, value);
        EXPECT_TRUE(w.m_Document.RunEditRecord(change, TRUE));
    };
}

// A record of a kind that names the step or marks figures, changing nothing.
Command RecordOnly(int kind, bool onFigure, int value = 0)
{
    // The record bypasses the executor altogether: it goes straight into the step. The cases built
    // on this are therefore marked as changing nothing. Kinds that concern the whole step carry a
    // null figure.
    return [=](KindWalkScene& w) {
        w.m_Document.RecordEdit(
            std::make_unique<CEditRecord>(kind, onFigure ? &w.first : nullptr, value));
    };
}

CDPoint ControlOnPage(CFigure& figure, int index)
{
    // Rows are indexed without a check, so the index must name an existing control; a negative one
    // would turn into a huge unsigned number. The scene gives the first box one control, so 0 is
    // valid.
    const CControlRow& control = *figure.GetControls()[static_cast<std::size_t>(index)];
    return figure.LocalToPage({control.X.GetValue(), control.Y.GetValue()});
}

CDPoint ConnectionPointOnPage(CFigure& figure, int index)
{
    // The pointer is used unchecked, so the index must name an existing row: 0 or 1 for the first
    // box of the scene.
    const CConnectRow& point = *figure.GetConnectionPoint(index);
    return figure.LocalToPage({point.X.GetValue(), point.Y.GetValue()});
}

// Dragging a connection point: the record holds where the point was, then the point moves.
Command DragOneConnectionPoint(int index, CDPoint by)
{
    return [=](KindWalkScene& w) {
        // Both the record and the move speak in page positions, so the turned box and group need
        // no special care. With a step of (15, -7), a point at (200, 300) would go to (215, 293),
        // and the record would keep (200, 300).
        const CDPoint from = ConnectionPointOnPage(w.first, index);
        w.m_Document.RecordEdit(
            std::make_unique<CEditRecord>(EditKind::MoveConnectionPoint, &w.first,
                                          std::make_unique<PointIndexPayload>(from, index)));
        w.first.MoveConnectionPoint({from.x + by.x, from.y + by.y}, index);
    };
}

// One row of the table that drives the walk. The test runs prepare, takes a snapshot, runs the
// command as one undoable step, and then checks the step against kinds and changes.
struct KindCase {
    // Becomes the suffix of the test's name, so it must be unique in the table and made of letters
    // and digits without spaces.
    const char* name;
    // These are the kinds of the records that undo the step, not of the change that was applied:
    // grouping lists Ungroup, and deleting a figure lists RestoreFigure. The coverage test at the
    // end collects the same lists.
    std::vector<int> kinds; // each must be in the recorded step
    Command command;
    // When false, the test skips the demand that the figures differ after the step. Undo and redo
    // are still compared in full.
    bool changes = true;       // whether the step changes the figures at all
    // Sets up a starting state that the scene does not have, such as a line without its glue. It
    // runs before the edit is opened, so undo must not take its effect back. An empty function
    // means no preparation.
    Command prepare = nullptr; // run before the step, outside it
};

// The ordering commands: the figure goes to a new place among its siblings.
Command Reorder(Who who, int kind, int index)
{
    return ApplyValue(who, kind, index);
}

// Applies a change through the executor as a command does, recording what takes it back.
void ApplyChange(KindWalkScene& w, std::unique_ptr<CEditRecord> change)
{
    EXPECT_TRUE(w.m_Document.ApplyEditRecord(*change));
}

// The Group command: a new group on the page takes the figures, in their order on the page,
// and is fitted to them.
Command GroupFigures(std::vector<Who> who)
{
    return [=](KindWalkScene& w) {
        auto group = std::make_unique<CGroupFigure>(&w.Root(), CDPoint());
        // The reference is kept because the payload takes ownership of the new group a few lines
        // on, while the record and the fitting still need to name it.
        CGroupFigure& made = *group;
        made.SetContext(&w.m_Context);
        made.AssignNewId();
        auto payload = std::make_unique<GroupPayload>();
        payload->group = std::move(group);
        payload->parent = &w.Root();
        // Starts above any valid index so that the loop can lower it to the backmost member. With
        // the loose box at 1 and the line at 2, it goes from 3 to 1, and the group takes that
        // place.
        payload->index = static_cast<int>(w.Root().GetChildCount());
        for (Who member : who) {
            payload->members.push_back(&w.Get(member));
            payload->index = std::min(payload->index, w.Root().IndexOf(&w.Get(member)));
        }
        // Sorts by position on the page, so the members keep their front-to-back order however the
        // caller lists them.
        std::sort(payload->members.begin(), payload->members.end(), [&](CFigure* a, CFigure* b) {
            return w.Root().IndexOf(a) < w.Root().IndexOf(b);
        });
        // Grouping is done by running the record that also undoes an ungrouping. What lands in the
        // step is its opposite, Ungroup.
        ApplyChange(w, std::make_unique<CEditRecord>(EditKind::Regroup, &made, std::move(payload)));
        // The box fits the members, which are tied to it again.
        made.FitToContents();
        // The members are tied after the fit, so their relation is to the group's box as it
        // finally is, not to the empty box it was created with.
        for (const auto& member : made.GetChildren()) {
            member->MakeYRelativeToParent();
            member->MakeXRelativeToParent();
        }
    };
}

// The Ungroup command: the members take the group's place on the page, in their order.
Command UngroupTheGroup()
{
    return [](KindWalkScene& w) {
        auto payload = std::make_unique<UngroupPayload>();
        payload->parent = &w.Root();
        payload->index = w.Root().IndexOf(&w.group);
        // The members get consecutive places starting at the group's own. With the group at 0 and
        // two members, the positions are 0 and 1, ahead of the loose box and the line.
        for (std::size_t i = 0; i < w.group.GetChildCount(); ++i)
            payload->positions.push_back(payload->index + static_cast<int>(i));
        ApplyChange(w,
                    std::make_unique<CEditRecord>(EditKind::Ungroup, nullptr, std::move(payload)));
    };
}

Command DeleteOneFigure(Who who)
{
    return [=](KindWalkScene& w) {
        CFigure& figure = w.Get(who);
        // The cast holds because the figures that Who can name lie either in the group or directly
        // on the page's root, which is a group figure too. The root itself has no name in Who and
        // cannot be passed.
        auto* parent = static_cast<CGroupFigure*>(figure.GetParent());
        ApplyChange(w,
                    std::make_unique<CEditRecord>(EditKind::RemoveFigure, &figure,
                                                  std::make_unique<FigureRemovePayload>(parent)));
    };
}

// A drawing tool: a new box enters the page and a record says how to take it out again.
Command AddABox()
{
    return [](KindWalkScene& w) {
        auto box = std::make_unique<CWalkBox>(&w.Root(), CDPoint());
        Place(*box, {.width = 70, .height = 35, .originX = 600, .originY = 100, .pinX = 35});
        box->SetContext(&w.m_Context);
        box->AssignNewId();
        // Taken before the pointer is moved into the page, since the record must name the figure
        // after the insertion.
        CFigure& added = *box;
        w.m_Document.InsertFigure(std::move(box), w.Root(), -1);
        // InsertFigure is called directly rather than through a record, so the command itself must
        // store the removal that takes the box out again. Without it the step would be empty and
        // the test would stop.
        w.m_Document.RecordEdit(std::make_unique<CEditRecord>(
            EditKind::RemoveFigure, &added, std::make_unique<FigureRemovePayload>(&w.Root())));
    };
}

Command RemovePage(int index, BOOL renumber)
{
    // The cases use both settings of renumber: the second page is taken out with it, the first
    // page without it, so undo is tried with the remaining page's id handled either way.
    return [=](KindWalkScene& w) {
        auto payload = std::make_unique<PageRemovePayload>();
        payload->index = index;
        payload->renumber = renumber;
        ApplyChange(
            w, std::make_unique<CEditRecord>(EditKind::RemovePage, nullptr, std::move(payload)));
    };
}

Command AddPage(int index)
{
    return [=](KindWalkScene& w) {
        // The page is created when the command runs, not captured. A std::function has to be
        // copyable, and a lambda holding a unique pointer is not. The index is a position among
        // the scene's two pages, so 0 is in front and 2 at the end.
        auto payload = std::make_unique<PageRestorePayload>();
        payload->page = std::make_unique<CPage>();
        payload->page->SetRoot(std::make_unique<CGroupFigure>());
        payload->page->SetName("Added");
        payload->index = index;
        payload->renumber = 1;
        ApplyChange(
            w, std::make_unique<CEditRecord>(EditKind::RestorePage, nullptr, std::move(payload)));
    };
}

Command SetHyperlink(int kind, const char* target)
{
    return [=](KindWalkScene& w) {
        // Without a target the pointer stays null, and the payload then stands for a figure
        // without a link. That is how the removal case uses this same function.
        std::unique_ptr<CHyperlink> link;
        if (target) {
            link = std::make_unique<CHyperlink>();
            link->SetKind(CHyperlink::Address);
            link->SetTarget(target);
        }
        ApplyChange(w, std::make_unique<CEditRecord>(
                           kind, &w.first, std::make_unique<HyperlinkPayload>(std::move(link))));
    };
}

Command SetControl(int kind, int value, std::string text = {})
{
    // The payload's first number is the control's index, 0 for the single control of the scene.
    // The kinds that set a number leave the text empty, and the comment kind passes 0 as its
    // number.
    return [=](KindWalkScene& w) {
        ApplyChange(w, std::make_unique<CEditRecord>(
                           kind, &w.first, std::make_unique<ControlValuePayload>(0, value, text)));
    };
}

// The in-place editor brackets its change: a kind-88 record first, a kind-87 record last.
Command EditorBracket()
{
    return [](KindWalkScene& w) {
        // The order in the braces is the order of the records in the step. Both carry the
        // selection from 1 to 3, and no edit is placed between them, so the figures stay as they
        // were.
        for (int kind : {EditKind::RestoreTextSelection, EditKind::SuspendTextEditor}) {
            auto payload = std::make_unique<TextSelectionPayload>();
            payload->start = 1;
            payload->end = 3;
            w.m_Document.RecordEdit(
                std::make_unique<CEditRecord>(kind, &w.first, std::move(payload)));
        }
    };
}

// A fresh table is built on each call: once to create the tests and again for the coverage check.
// Nothing in it may depend on a live scene. A newly added edit kind needs a case here or a place
// in one of the lists further down, or the coverage test fails.
std::vector<KindCase> Cases()
{
    return {
        {"TurnAboutThePin",
         {EditKind::RotateObject},
         [](KindWalkScene& w) { w.first.RotateByUndoable(35 * kDegree); }},
        {"Resize",
         {EditKind::RestoreBox},
         [](KindWalkScene& w) { w.first.ResizeByUndoable(30, -10, 0, 0); }},
        {"TurnAboutAPoint",
         {EditKind::RotateObject},
         [](KindWalkScene& w) {
             // The turn is made first and its opposite recorded by hand: the same point with the
             // angle negated, -40 degrees for a turn of 40. Both the point and the sign matter, as
             // another centre would also shift the box.
             w.second.RotateAbout(40 * kDegree, {-20, 55}, nullptr);
             auto payload = std::make_unique<PointListPayload>();
             payload->point = CDPoint(-20, 55);
             payload->angle = -40 * kDegree;
             w.m_Document.RecordEdit(std::make_unique<CEditRecord>(EditKind::RotateObject,
                                                                   &w.second, std::move(payload)));
         }},
        {"DragTheLinesFreeEnd",
         {EditKind::SetEndpoint},
         [](KindWalkScene& w) {
             auto payload = std::make_unique<EndpointPayload>();
             payload->point = CDPoint(870, 500);
             payload->end = TRUE;
             CEditRecord change(EditKind::SetEndpoint, &w.line, std::move(payload));
             // The old end position is read before the run and stored after it. The preparation
             // has removed the end's glue, so this moves a free end, and the payload's end flag
             // says which of the two it is.
             std::unique_ptr<CEditRecord> old = w.m_Document.MakeInverseRecord(change);
             EXPECT_TRUE(w.m_Document.RunEditRecord(change, TRUE));
             w.m_Document.RecordEdit(std::move(old));
         },
         true,
         [](KindWalkScene& w) { w.m_Context.RemoveGlue(&w.line, &w.loose, EndFlag::End); }},
        {"MoveAConnectionPoint",
         {EditKind::MoveConnectionPoint},
         DragOneConnectionPoint(1, {15, -7})},
        {"MoveAGluedConnectionPoint",
         {EditKind::MoveConnectionPoint},
         DragOneConnectionPoint(0, {20, 30})},
        {"DeleteAGluedConnectionRow",
         {EditKind::InsertConnectionRow, EditKind::RestoreBeginGlue},
         [](KindWalkScene& w) { EXPECT_TRUE(w.first.RemoveConnectionPoint(0)); }},
        {"DeleteAConnectionRow",
         {EditKind::InsertConnectionRow},
         [](KindWalkScene& w) { EXPECT_TRUE(w.first.RemoveConnectionPoint(1)); }},
        {"AddAConnectionPoint",
         {EditKind::RemoveConnectionRow},
         [](KindWalkScene& w) {
             w.first.AddConnectionPoint(w.first.LocalToPage({0, 10}));
         }},
        {"DeleteAControlRow",
         {EditKind::InsertControlRow},
         [](KindWalkScene& w) { EXPECT_TRUE(w.first.RemoveControl(0)); }},
        {"AddAControlRow",
         {EditKind::RemoveControlRow},
         [](KindWalkScene& w) { w.first.AddControl(); }},
        {"DeleteAVariableRow",
         {EditKind::InsertVariableRow},
         [](KindWalkScene& w) { EXPECT_TRUE(w.first.RemoveVariable(0)); }},
        {"AddAVariableRow",
         {EditKind::RemoveVariableRow},
         [](KindWalkScene& w) { w.first.AddVariable(); }},
        {"DeleteAnActionRow",
         {EditKind::InsertActionRow},
         [](KindWalkScene& w) { EXPECT_TRUE(w.first.RemoveAction(0)); }},
        {"AddAnActionRow",
         {EditKind::RemoveActionRow},
         [](KindWalkScene& w) { w.first.AddAction(); }},
        {"RunAnAction", {EditKind::RunAction}, RecordOnly(EditKind::RunAction, true), false},
        {"MoveThePin",
         {EditKind::SetPin},
         [](KindWalkScene& w) {
             // The probe is never run. It tells MakeInverseRecord which kind and figure are meant,
             // and its point is a dummy, because the inverse takes the pin's present position from
             // the figure.
             const CEditRecord probe(EditKind::SetPin, &w.first,
                                     std::make_unique<PointPayload>(CDPoint()));
             std::unique_ptr<CEditRecord> old = w.m_Document.MakeInverseRecord(probe);
             w.first.SetPinPosition(w.first.LocalToPage({12, 3}));
             w.m_Document.RecordEdit(std::move(old));
         }},
        {"FlipHorizontally",
         {EditKind::FlipHorizontal},
         [](KindWalkScene& w) {
             // Zero means that the flip was done. On another result the assertion leaves just this
             // lambda, nothing is recorded, and the test then stops at EndEdit.
             ASSERT_EQ(w.first.FlipHorizontal(70), 0);
             // A flip undoes itself when repeated at the same position, so the record carries the
             // same 70 and not its negative. Mirroring at 70 takes 50 to 90 and then 90 back to
             // 50.
             w.m_Document.RecordEdit(std::make_unique<CEditRecord>(
                 EditKind::FlipHorizontal, &w.first, std::make_unique<FlipPayload>(70)));
         }},
        {"FlipVertically",
         {EditKind::FlipVertical},
         [](KindWalkScene& w) {
             ASSERT_EQ(w.first.FlipVertical(-5), 0);
             w.m_Document.RecordEdit(std::make_unique<CEditRecord>(
                 EditKind::FlipVertical, &w.first, std::make_unique<FlipPayload>(-5)));
         }},
        {"Move",
         {EditKind::MoveObject},
         [](KindWalkScene& w) {
             // The undoable move stores its own record, as the undoable turn and resize above do.
             // Recording here as well would take the move back twice.
             w.first.MoveByUndoable({25, -40}, nullptr);
         }},
        {"MoveTheLineAlone",
         {EditKind::MoveObject, EditKind::ToggleGlueKind, EditKind::RestoreBeginGlue,
          EditKind::RestoreEndGlue},
         [](KindWalkScene& w) {
             // The line is moved while the figures it is glued to stay where they are. The step
             // must therefore hold records for both glues besides the move, or undo would bring
             // the line back unattached.
             w.line.MoveByUndoable({0, 30}, nullptr);
         }},
        {"LockBegin", {FigurePropertyId::LockBegin}, ApplyValue(Who::Line, 49, 1)},
        {"LockDelete", {FigurePropertyId::LockDelete}, ApplyValue(Who::First, 50, 1)},
        {"LockEnd", {FigurePropertyId::LockEnd}, ApplyValue(Who::Line, 51, 1)},
        {"LockHeight", {FigurePropertyId::LockHeight}, ApplyValue(Who::First, 52, 1)},
        {"LockAspect", {FigurePropertyId::LockAspect}, ApplyValue(Who::First, 53, 1)},
        {"LockRotate", {FigurePropertyId::LockRotate}, ApplyValue(Who::First, 54, 1)},
        {"LockWidth", {FigurePropertyId::LockWidth}, ApplyValue(Who::First, 55, 1)},
        {"LockMoveX", {FigurePropertyId::LockMoveX}, ApplyValue(Who::First, 56, 1)},
        {"LockMoveY", {FigurePropertyId::LockMoveY}, ApplyValue(Who::First, 57, 1)},
        {"LockVertex", {FigurePropertyId::LockVertex}, ApplyValue(Who::First, 58, 1)},
        {"LockCalcWH", {FigurePropertyId::LockCalcWH}, ApplyValue(Who::First, 120, 1)},
        {"AlignBox", {FigurePropertyId::AlignBox}, ApplyValue(Who::First, 59, 0)},
        {"CtrlHandles", {FigurePropertyId::CtrlHandles}, ApplyValue(Who::First, 60, 0)},
        {"ObjHandles", {FigurePropertyId::ObjHandles}, ApplyValue(Who::First, 61, 0)},
        {"ResizeBehaviour", {FigurePropertyId::ResizeBehaviour}, ApplyValue(Who::First, 62, 1)},
        {"NonPrinting", {FigurePropertyId::NonPrinting}, ApplyValue(Who::First, 65, 1)},
        {"MakeOneDimensional",
         {FigurePropertyId::OneDimensional},
         [](KindWalkScene& w) { EXPECT_TRUE(w.second.Set1D(FALSE)); }},
        {"DoubleClickAction",
         {FigurePropertyId::DblClickAction},
         [](KindWalkScene& w) {
             auto payload = std::make_unique<DblClickPayload>();
             payload->action = 3;
             payload->targetPage = 0;
             Apply(w, std::make_unique<CEditRecord>(EditKind::DblClickAction, &w.first,
                                                    std::move(payload)));
         }},
        {"LineStyle", {FigurePropertyId::LineStyle}, RunRecording(67, 5)},
        {"LineWidth", {FigurePropertyId::LineWidth}, RunRecording(68, 40)},
        {"LineColor", {FigurePropertyId::LineColor}, RunRecording(69, 200)},
        {"BeginArrow", {FigurePropertyId::BeginArrow}, RunRecording(70, 7)},
        {"EndArrow", {FigurePropertyId::EndArrow}, RunRecording(71, 60)},
        {"ArrowSize", {FigurePropertyId::ArrowSize}, RunRecording(72, 4)},
        {"ShadowPattern", {FigurePropertyId::ShadowPattern}, RunRecording(73, 52)},
        {"ShadowForegnd", {FigurePropertyId::ShadowForegnd}, RunRecording(74, 3)},
        {"ShadowBackgnd", {FigurePropertyId::ShadowBackgnd}, RunRecording(75, 4)},
        {"FillBackgnd", {FigurePropertyId::FillBackgnd}, RunRecording(76, 5)},
        {"FillPattern", {FigurePropertyId::FillPattern}, RunRecording(77, 38)},
        {"FillForegnd", {FigurePropertyId::FillForegnd}, RunRecording(78, 255)},
        {"EditAFormula",
         {EditKind::CellEdit},
         [](KindWalkScene& w) {
             // The second box is 60 wide and 30 high, so the formula gives a height of 15. A
             // formula that came to 30 would leave the value as it was and test less.
             EXPECT_TRUE(w.second.EditCellFormula(&w.second.Height, "Width/4"));
         }},
        {"MoveAControl",
         {EditKind::MoveControl},
         [](KindWalkScene& w) {
             // As a control drag ends: the control moves, then the record holds where it was.
             const CDPoint from = ControlOnPage(w.first, 0);
             w.first.MoveControl({from.x + 12, from.y - 9}, 0);
             w.m_Document.RecordEdit(std::make_unique<CEditRecord>(
                 EditKind::MoveControl, &w.first, std::make_unique<PointIndexPayload>(from, 0)));
         }},
        {"UnglueTheBegin",
         {EditKind::RestoreBeginGlue},
         [](KindWalkScene& w) { w.m_Context.RemoveGlue(&w.line, &w.first, EndFlag::Begin); }},
        {"UnglueTheEnd",
         {EditKind::RestoreEndGlue},
         [](KindWalkScene& w) { w.m_Context.RemoveGlue(&w.line, &w.loose, EndFlag::End); }},
        {"GlueTheBeginOfANewLine",
         {EditKind::UnglueBegin},
         [](KindWalkScene& w) {
             GlueRecordPayload glue;
             glue.target = &w.first;
             glue.xRef = &w.first.GetConnectionPoint(0)->X;
             glue.yRef = &w.first.GetConnectionPoint(0)->Y;
             glue.mode = GlueMode::Point;
             w.line.RestoreGlue(glue, FALSE);
             // The record needs no payload: to undo new glue it is enough to know the line and
             // which end to release. The preparation has unglued the begin first, so there is
             // really something new to attach.
             w.m_Document.RecordEdit(std::make_unique<CEditRecord>(EditKind::UnglueBegin, &w.line));
         },
         true,
         [](KindWalkScene& w) { w.m_Context.RemoveGlue(&w.line, &w.first, EndFlag::Begin); }},
        {"GlueTheEndOfANewLine",
         {EditKind::UnglueEnd},
         [](KindWalkScene& w) {
             GlueRecordPayload glue;
             glue.target = &w.loose;
             glue.mode = GlueMode::Dynamic;
             w.line.RestoreGlue(glue, TRUE);
             w.m_Document.RecordEdit(std::make_unique<CEditRecord>(EditKind::UnglueEnd, &w.line));
         },
         true,
         [](KindWalkScene& w) { w.m_Context.RemoveGlue(&w.line, &w.loose, EndFlag::End); }},
        {"SendToFront", {EditKind::SendToFront}, Reorder(Who::Group, EditKind::SendToFront, 2)},
        {"SendToBack", {EditKind::SendToBack}, Reorder(Who::Line, EditKind::SendToBack, 0)},
        {"SendToStepFront",
         {EditKind::SendToStepFront},
         Reorder(Who::Loose, EditKind::SendToStepFront, 2)},
        {"SendToStepBack",
         {EditKind::SendToStepBack},
         Reorder(Who::Loose, EditKind::SendToStepBack, 0)},
        {"SendAMemberToBack",
         {EditKind::SendToBack},
         Reorder(Who::Second, EditKind::SendToBack, 0)},
        {"SendTwoToBack",
         {EditKind::SendToBack},
         [](KindWalkScene& w) {
             Apply(w, std::make_unique<CEditRecord>(EditKind::SendToBack, &w.loose, 0));
             // Shows that the order of undoing counts. The page goes from group, loose, line to
             // loose, group, line and then to line, loose, group. The line must return to 2 before
             // the loose box returns to 1; the other way round would end with the loose box in
             // front of its old place, at 0.
             Apply(w, std::make_unique<CEditRecord>(EditKind::SendToBack, &w.line, 0));
         }},
        {"SetTheLayer", {EditKind::SetLayer}, ApplyValue(Who::Loose, EditKind::SetLayer, 2)},
        {"SetTheLayerOfAGroupWhoseMembersDiffer",
         {EditKind::SetLayer},
         ApplyValue(Who::Group, EditKind::SetLayer, 3)},
        {"ReverseTheLine",
         {124},
         [](KindWalkScene& w) {
             // Reversing twice gives the line back, so the record is the bare kind without a
             // payload, and the same record serves in both directions.
             w.line.ReverseEnds();
             w.m_Document.RecordEdit(std::make_unique<CEditRecord>(124, &w.line));
         }},
        {"GroupTwoFiguresOnThePage", {EditKind::Ungroup}, GroupFigures({Who::Loose, Who::Line})},
        {"Ungroup", {EditKind::Regroup}, UngroupTheGroup()},
        {"UngroupATurnedFlippedGroup",
         {EditKind::Regroup},
         UngroupTheGroup(),
         true,
         [](KindWalkScene& w) {
             // The flip is wrapped in a change batch but lies outside the edit, so it is part of
             // the starting state. Ungrouping then has to hand a turn as well as a flip on to the
             // members.
             w.m_Context.BeginChange();
             ASSERT_EQ(w.group.FlipHorizontal(500), 0);
             w.m_Context.EndChange();
         }},
        {"DeleteAFigureWithAConnectorGluedToIt",
         {EditKind::RestoreFigure},
         DeleteOneFigure(Who::Loose)},
        {"DeleteAGroup", {EditKind::RestoreFigure}, DeleteOneFigure(Who::Group)},
        {"DeleteAGroupMember", {EditKind::RestoreFigure}, DeleteOneFigure(Who::Second)},
        {"DeleteAGluedConnector", {EditKind::RestoreFigure}, DeleteOneFigure(Who::Line)},
        {"AddAFigure", {EditKind::RemoveFigure}, AddABox()},
        {"RemoveTheSecondPage", {EditKind::RestorePage}, RemovePage(1, TRUE)},
        {"RemoveTheFirstPage", {EditKind::RestorePage}, RemovePage(0, FALSE)},
        {"AddAPageInFront", {EditKind::RemovePage}, AddPage(0)},
        {"AddAPageAtTheEnd", {EditKind::RemovePage}, AddPage(2)},
        {"InsertHyperlink", {EditKind::EditHyperlink}, SetHyperlink(123, "www.example.org")},
        {"RemoveHyperlink",
         {EditKind::RemoveHyperlink},
         SetHyperlink(122, nullptr),
         true,
         [](KindWalkScene& w) {
             // Gives the box a link to lose. Without it the removal would change nothing, and the
             // test would stop at its check for a difference.
             auto link = std::make_unique<CHyperlink>();
             link->SetKind(CHyperlink::Address);
             link->SetTarget("mailto:someone@example.org");
             w.first.SetHyperlink(std::move(link));
         }},
        {"EditInformation",
         {EditKind::SetInformation},
         [](KindWalkScene& w) {
             auto payload = std::make_unique<InformationPayload>();
             payload->name = "Pump";
             payload->info = "Inlet side";
             ApplyChange(w, std::make_unique<CEditRecord>(EditKind::SetInformation, &w.first,
                                                          std::move(payload)));
         }},
        {"ControlXBehaviour", {EditKind::ControlXBehaviour}, SetControl(106, 2)},
        {"ControlYBehaviour", {EditKind::ControlYBehaviour}, SetControl(107, 4)},
        {"ControlShown", {EditKind::ControlShown}, SetControl(108, 0)},
        {"ControlComment", {EditKind::ControlComment}, SetControl(109, 0, "Drag me")},
        {"InPlaceEditorBracket",
         {EditKind::SuspendTextEditor, EditKind::RestoreTextSelection},
         EditorBracket(),
         false},
        {"AlignToAFigure", {7}, RecordOnly(7, true), false},
        {"MakeSameStyle", {125}, RecordOnly(125, false), false},
        {"Combine", {127}, RecordOnly(127, false), false},
        {"Join", {128}, RecordOnly(128, false), false},
        {"Scatter", {129}, RecordOnly(129, false), false},
        {"Substitute", {130}, RecordOnly(130, false, 33365), false},
        // The drawing's own settings; the figures stay as they are.
        {"ChangeTheDrawingSetup",
         {EditKind::RestoreSetup},
         [](KindWalkScene& w) {
             // The record is made while the old colour is still in place, since it holds the setup
             // that undo is to bring back.
             w.m_Document.RecordEdit(MakeDrawingSetupRecord(w.m_Document.GetDrawing()));
             w.m_Document.GetDrawing().SetColor(5, RGB(1, 2, 3));
         },
         false},
    };
}

// Joins the scene with one row of the table. The scene is built anew for each row, so no case sees
// what another has done.
class EveryKindUndoTest : public KindWalkScene, public testing::WithParamInterface<KindCase> {};

bool StepHolds(const CEditStep& step, int kind)
{
    // One match is enough, so a step may hold further records of other kinds. An empty step gives
    // false.
    for (std::size_t i = 0; i < step.GetSize(); ++i) {
        if (step.GetAt(i)->GetKind() == kind)
            return true;
    }
    return false;
}

TEST_P(EveryKindUndoTest, UndoAndRedoGiveBackTheExactFigures)
{
    const KindCase& c = GetParam();
    if (c.prepare) {
        c.prepare(*this);
        Settle();
    }
    // Taken after the preparation has settled, so this is exactly the state that undo is held to.
    const std::vector<FigureSnapshot> before = Snapshot();

    m_Document.BeginEdit();
    m_Context.BeginChange();
    c.command(*this);
    // The batch is closed while the edit is still open. Records made as the pending changes are
    // worked through thus belong to this step; with the order reversed they would fall outside it.
    m_Context.EndChange();
    ASSERT_TRUE(m_Document.EndEdit()) << "the command recorded nothing";
    // Read before the first undo, while the step just closed is still the current one in the
    // history.
    const CEditStep& step = *Drawing().GetUndoHistory().GetCurrentStep();
    for (int kind : c.kinds)
        EXPECT_TRUE(StepHolds(step, kind)) << "no record of kind " << kind;
    const std::vector<FigureSnapshot> after = Snapshot();
    if (c.changes) {
        // Guards against an empty success: if the command did nothing, comparing the undone state
        // with the earlier one would pass without proving anything.
        ASSERT_NE(after, before) << "the command changed nothing";
    }

    // The second round starts from a state that redo produced, not from the one the command left.
    // Damage that the first undo and redo do to the records shows up here.
    for (int round = 0; round < 2; ++round) {
        m_Document.Undo();
        ExpectSame(Snapshot(), before, "undone");
        m_Document.Redo();
        ExpectSame(Snapshot(), after, "redone");
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, EveryKindUndoTest, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<KindCase>& param) {
                             // Uses the case's name in place of a running number, so a failure
                             // names the command at once and a case can be picked by a filter.
                             return std::string(param.param.name);
                         });

// The kinds that only one figure kind runs and takes back: the geometry kinds run through the
// geometry figure, the connector kinds through the connector, and their undo is walked by the
// geometry and connector tests. On any other figure they are a loud failure. The text block's
// kinds are walked by the text undo tests and are left out here.
struct WaitingKind {
    int kind;
    // A label for the reader of the table; UnbuiltKinds passes on the numbers without it.
    const char* block;
};

// A kind listed here must have neither a runner nor an inverse on a plain box, because the death
// test tries each on one. Listing a kind that also has a case in the table makes the coverage test
// fail.
std::vector<WaitingKind> WaitingKinds()
{
    std::vector<WaitingKind> waiting;
    for (int kind : {15, 16, 17, 20, 21, 22, 23, 24, 25, 26, 27})
        waiting.push_back({kind, "geometry kinds"});
    for (int kind : {45, 46})
        waiting.push_back({kind, "connector kinds"});
    return waiting;
}

std::vector<int> UnbuiltKinds()
{
    std::vector<int> kinds;
    for (const WaitingKind& waiting : WaitingKinds())
        kinds.push_back(waiting.kind);
    return kinds;
}

// Answers true for connector record kinds as well as for text kinds, despite its name. The
// coverage test leaves out both.
bool IsTextKind(int kind)
{
    return TextEditKind::IsTextKind(kind) || ConnectorEditKind::IsConnectorKind(kind);
}

TEST(EveryKindUndoCoverage, EveryEditKindIsWalkedHereOrByTheFigureKindThatRunsIt)
{
    std::vector<int> walked;
    // A kind may be added several times, as many cases share one. That does no harm, because the
    // list is just searched.
    for (const KindCase& c : Cases())
        walked.insert(walked.end(), c.kinds.begin(), c.kinds.end());
    const std::vector<int> unbuilt = UnbuiltKinds();
    const std::vector<int> changeNothing = {4, 8, 9, 10, 40}; // no maker, no inverse
    const auto holds = [](const std::vector<int>& list, int kind) {
        return std::find(list.begin(), list.end(), kind) != list.end();
    };
    for (int kind = EditKind::First; kind <= EditKind::Last; ++kind) {
        // The range has gaps, so numbers that are no edit kind are passed over along with the text
        // and connector kinds.
        if (!IsEditKind(kind) || IsTextKind(kind))
            continue;
        const bool isWalked = holds(walked, kind);
        // Comparing two truth values for inequality demands exactly one of them. A kind in no list
        // fails, and so does one that is both walked and excused. Kind 15, for example, is not
        // walked but is listed as unbuilt, which passes.
        EXPECT_NE(isWalked, holds(unbuilt, kind) || holds(changeNothing, kind)) << "kind " << kind;
    }
}

using EditKindDeathTest = FigureTreeTest;

// Undo and the model must never disagree quietly: a kind without a runner or an inverse, or a
// stored record that names no kind, stops the test build at once.
TEST_F(EditKindDeathTest, AKindWithoutARunnerOrAnInverseIsALoudFailure)
{
    CBoxFigure& box = AddBox(Root());
    for (int kind : UnbuiltKinds()) {
        SCOPED_TRACE(testing::Message() << "kind " << kind);
        CEditRecord record(kind, &box, 0);
        // The statement dies in a child process, so the scene is intact for the next kind. In a
        // build without debug checks the macro runs the statement and expects no death.
        EXPECT_DEBUG_DEATH(m_Document.RunEditRecord(record, TRUE),
                           "kind [0-9]+ not taken back: it has no runner");
        EXPECT_DEBUG_DEATH((void)m_Document.MakeInverseRecord(record),
                           "kind [0-9]+ not taken back: it has no inverse");
    }
}

TEST_F(EditKindDeathTest, AStoredRecordThatNamesNoKindIsALoudFailure)
{
    CBoxFigure& box = AddBox(Root());
    m_Document.BeginEdit();
    // Recording does not check the kind: the step closes normally with 64 in it. The failure comes
    // when the undo tries to take the record back.
    m_Document.RecordEdit(std::make_unique<CEditRecord>(64, &box, 1));
    ASSERT_TRUE(m_Document.EndEdit());
    EXPECT_DEBUG_DEATH(m_Document.Undo(), "kind 64 not taken back: it names no edit kind");
}

TEST_F(EditKindDeathTest, KindsThatChangeNothingAreQuiet)
{
    CBoxFigure& box = AddBox(Root());
    // These report success even with a null figure, as there is nothing for them to do.
    for (int kind : {4, 9, 10, 125, 127, 128, 129, 130}) {
        CEditRecord record(kind, nullptr, 0);
        EXPECT_TRUE(m_Document.RunEditRecord(record, TRUE)) << kind;
    }
    // These are given a real figure and still report that nothing was run, but without stopping
    // the program, unlike the unbuilt kinds.
    for (int kind : {7, 8, 40}) {
        CEditRecord record(kind, &box, 0);
        EXPECT_FALSE(m_Document.RunEditRecord(record, TRUE)) << kind;
    }
    // A null inverse is a quiet answer here. It covers 64 too: asking for its inverse is harmless,
    // while undoing a stored record of it is the loud failure tested above.
    for (int kind : {4, 8, 9, 10, 40, 41, 64, 131, 132}) {
        CEditRecord record(kind, &box, 0);
        EXPECT_EQ(m_Document.MakeInverseRecord(record), nullptr) << kind;
    }
}

using ArrangementUndoTest = KindWalkScene;

// Records whose row, place or parent is not there are refused and change nothing.
TEST_F(ArrangementUndoTest, RecordsNamingMissingRowsOrPlacesAreRefused)
{
    // One snapshot serves for all the refusals. Since it is compared after each, a record that
    // altered something is caught at once and under its own kind.
    const std::vector<FigureSnapshot> before = Snapshot();
    const auto refuse = [&](std::unique_ptr<CEditRecord> record) {
        SCOPED_TRACE(testing::Message() << "kind " << record->GetKind());
        EXPECT_FALSE(m_Document.RunEditRecord(*record, TRUE));
        ExpectSame(Snapshot(), before, "refused");
    };
    // The first box has two connection points, so -1 and 2 are the nearest indexes on either side
    // of the valid 0 and 1.
    for (int index : {-1, 2})
        refuse(
            std::make_unique<CEditRecord>(EditKind::MoveConnectionPoint, &first,
                                          std::make_unique<PointIndexPayload>(CDPoint(), index)));
    // With one control, the nearest invalid indexes are -1 and 1.
    for (int index : {-1, 1})
        refuse(std::make_unique<CEditRecord>(
            EditKind::MoveControl, &first, std::make_unique<PointIndexPayload>(CDPoint(), index)));
    refuse(std::make_unique<CEditRecord>(EditKind::MoveControl, &first, 0)); // no point
    // Walks the four ordering kinds as a range, which relies on their numbers following one
    // another from SendToFront to SendToStepBack.
    for (int kind = EditKind::SendToFront; kind <= EditKind::SendToStepBack; ++kind) {
        // The page has three figures, so the last valid place is 2. An index equal to the count is
        // refused too and is not taken to mean the end.
        refuse(std::make_unique<CEditRecord>(kind, &loose, 3));
        refuse(std::make_unique<CEditRecord>(kind, &loose, -1));
        refuse(std::make_unique<CEditRecord>(kind, &Root(), 0)); // the page root has no parent
    }
    // Nor is an inverse built for them.
    const CEditRecord missing(EditKind::MoveConnectionPoint, &first,
                              std::make_unique<PointIndexPayload>(CDPoint(), 7));
    EXPECT_EQ(m_Document.MakeInverseRecord(missing), nullptr);
    const CEditRecord unplaced(EditKind::SendToBack, &Root(), 0);
    EXPECT_EQ(m_Document.MakeInverseRecord(unplaced), nullptr);
}

TEST_F(ArrangementUndoTest, OrderingPutsTheFigureAtTheIndexAmongItsSiblings)
{
    ASSERT_EQ(Root().IndexOf(&group), 0);
    CEditRecord record(EditKind::SendToFront, &group, 2);
    const std::unique_ptr<CEditRecord> back = m_Document.MakeInverseRecord(record);
    ASSERT_NE(back, nullptr);
    // The inverse keeps the kind and carries the old index, 0 here. It does not turn into a send
    // to back, which would lose the place of a figure that came from the middle.
    EXPECT_EQ(back->GetKind(), EditKind::SendToFront);
    EXPECT_EQ(back->GetValue(), 0);
    // The index counts the places after the figure has been taken out: group, loose, line becomes
    // loose, line, and the group then goes in at 2, behind both. Inserting at 2 before taking it
    // out would leave it between them.
    EXPECT_TRUE(m_Document.RunEditRecord(record, TRUE));
    EXPECT_EQ(Root().GetChild(0), &loose);
    EXPECT_EQ(Root().GetChild(1), &line);
    EXPECT_EQ(Root().GetChild(2), &group);
    EXPECT_EQ(group.GetParent(), &Root());
}

TEST_F(ArrangementUndoTest, ALayerRecordWithAPlainValueSetsTheWholeGroup)
{
    // A record with a plain number gives the group and its members the same layer. Bringing back
    // differing layers needs the payload used in the next test.
    CEditRecord record(EditKind::SetLayer, &group, 4);
    EXPECT_TRUE(m_Document.RunEditRecord(record, TRUE));
    EXPECT_EQ(group.GetLayer(), 4);
    EXPECT_EQ(first.GetLayer(), 4);
    EXPECT_EQ(second.GetLayer(), 4);
}

TEST_F(ArrangementUndoTest, TheLayersOfNestedMembersComeBackOneByOne)
{
    // A group inside the group, its members on layers of their own.
    CGroupFigure& inner = AddGroup(group);
    CBoxFigure& a = AddBox(inner);
    CBoxFigure& b = AddBox(inner);
    // The qualified call sets the layer of the inner group alone. The group's own version also
    // reaches down to its members, as the call with 0 further down shows.
    inner.CFigure::SetLayer(5);
    a.SetLayer(6);
    b.SetLayer(-1);
    const std::unique_ptr<LayerPayload> layers = MakeLayerPayload(group);
    EXPECT_EQ(layers->layer, -1);
    // The layers are listed in tree order with a group ahead of its members: first, second, inner,
    // then the two boxes inside it. The list holds no figure names, so it fits only the same tree
    // in the same order.
    EXPECT_EQ(layers->memberLayers, (std::vector<int>{1, 2, 5, 6, -1}));

    // Overwrites the layers of the whole tree, the nested boxes included, so the values checked
    // below can come from nowhere but the payload.
    group.SetLayer(0);
    EXPECT_EQ(b.GetLayer(), 0);
    RestoreLayers(group, *layers);
    EXPECT_EQ(group.GetLayer(), -1);
    EXPECT_EQ(first.GetLayer(), 1);
    EXPECT_EQ(second.GetLayer(), 2);
    EXPECT_EQ(inner.GetLayer(), 5);
    EXPECT_EQ(a.GetLayer(), 6);
    EXPECT_EQ(b.GetLayer(), -1);
}

} // namespace
