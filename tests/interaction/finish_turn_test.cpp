/*
 * Tests that turning figures changes the right ones, records what undo needs and can be taken back
 * completely. Some tests hand a list of figures to RotateSelectionBy and RecordRotation; others
 * set up the state of a drag and call FinishRotate or FinishRotateSelection. Records are read from
 * the recording step between Press and Release, so those checks come before Release. Undo comes
 * after it, and the figures' cells are then compared with copies taken before the turn.
 */
#include "figures/connector_figure.h"
#include "figures/group_figure.h"
#include "figures/guide_figure.h"
#include "interaction/finish_fixture.h"
#include "interaction/mouse_states.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

// Angles are in radians, so kExactPi / 6 is 30°.
constexpr double kExactPi = 3.14159265358979323846;

/// Every figure's cells now.
std::vector<FigureCells> CellsOf(const std::vector<CFigure*>& figures)
{
    // Keeps the order of the figures, so that index i means the same figure in two snapshots.
    std::vector<FigureCells> cells;
    for (CFigure* f : figures)
        cells.push_back(FigureCells::Of(*f));
    return cells;
}

/// The records of kind 11 in the open step, by figure.
std::vector<CFigure*> RotationRecordFigures(FinishWindow& window)
{
    std::vector<CFigure*> figures;
    CEditStep* step = window.document.GetDrawing().GetUndoHistory().GetRecordingStep();
    // Walks from the last record to the first. The tests expect the figures in the order of their
    // own list, so the step holds them the other way round. With a size of 3 the loop visits 2, 1
    // and 0; a null or empty step gives an empty result.
    for (std::size_t i = step ? step->GetSize() : 0; i-- > 0;)
        if (step->GetAt(i)->GetKind() == EditKind::RotateObject)
            figures.push_back(step->GetAt(i)->GetObject());
    return figures;
}

} // namespace

// A selection turn records exactly the figures it turned, whatever kind of figure was left
// alone, and undo puts every figure back.
TEST(FinishTurn, SelectionTurnRecordsExactlyTheTurnedFiguresAndUndoRestoresAll)
{
    enum class Odd { HiddenLayer, LockedLayer, RotationLocked, Guide, GroupMemberActive };
    const struct {
        Odd odd;
        bool oddTurns; // whether the odd figure itself turns (and so is recorded)
    } cases[] = {
        {Odd::HiddenLayer, false}, {Odd::LockedLayer, false},      {Odd::RotationLocked, false},
        {Odd::Guide, false},       {Odd::GroupMemberActive, true},
    };
    for (const auto& c : cases) {
        FinishWindow window;
        CFigure& plain = window.AddRectangle({100, 100}, {80, 40}, display_colors::kRed);
        CFigure* odd = nullptr;
        switch (c.odd) {
        case Odd::HiddenLayer:
        case Odd::LockedLayer: {
            odd = &window.AddRectangle({300, 100}, {80, 40}, display_colors::kBlue);
            // One assignment serves both cases: the hidden case writes 0 to bVisible, the locked
            // case writes 1 to bLock.
            CLayer& layer = window.document.GetDrawing().GetLayer(1);
            (c.odd == Odd::HiddenLayer ? layer.bVisible : layer.bLock) =
                c.odd == Odd::HiddenLayer ? 0 : 1;
            odd->SetLayer(1);
            break;
        }
        case Odd::RotationLocked:
            odd = &window.AddRectangle({300, 100}, {80, 40}, display_colors::kBlue);
            odd->SetLockRotate(TRUE);
            break;
        case Odd::Guide: {
            auto guide = std::make_unique<CGuideFigure>(&window.Root(), CDPoint(0, 400), TRUE);
            // The pointer is taken before the guide moves into the root, which owns it from then
            // on.
            odd = guide.get();
            window.Root().AddChild(std::move(guide));
            odd->SetContext(&window.Context());
            break;
        }
        // The group is built further down, after the first selection; until then odd stays null,
        // which the checks on it allow for.
        case Odd::GroupMemberActive: break;
        }
        std::vector<CFigure*> all{&plain};
        if (odd)
            all.push_back(odd);
        // Figures on a hidden or locked layer are not selected here; they reach the turn only
        // through the handed list.
        window.Select({&plain});
        if (odd && c.odd != Odd::HiddenLayer && c.odd != Odd::LockedLayer)
            window.view.SelectFigure(odd, FALSE);
        if (c.odd == Odd::GroupMemberActive) {
            // A group whose handles belong to its member: the turn turns the group.
            CFigure& member = window.AddRectangle({300, 300}, {60, 30}, display_colors::kGreen);
            auto group = std::make_unique<CGroupFigure>();
            CGroupFigure* g = group.get();
            window.Root().AddChild(std::move(group));
            g->SetContext(&window.Context());
            // The member was added just before the group, so it is the last child but one: with
            // three children, index 1.
            std::unique_ptr<CFigure> taken =
                window.Root().TakeChild(window.Root().GetChildren().size() - 2);
            ASSERT_EQ(taken.get(), &member);
            // Ownership passes from the root to the group, so the member is a child of one parent
            // only.
            g->AddChild(std::move(taken));
            g->FitToContents();
            odd = g;
            all.push_back(g);
            window.view.SelectFigure(g, FALSE);
            ASSERT_TRUE(window.view.SetActiveMember(g, &member));
        }
        // The selection as the keyboard's turn hands it: hidden and locked layers included.
        std::vector<CFigure*> handed = all;
        // Taken after the layers, locks and group are set up, so that undo is measured against the
        // state right before the turn.
        const std::vector<FigureCells> before = CellsOf(all);
        window.Press();
        const CDPoint pivot(200, 200);
        // Turning and recording are separate calls, so both must get the same angle, pivot and
        // list, or undo would not match the turn.
        window.view.RotateSelectionBy(kExactPi / 6, pivot, &handed);
        window.view.RecordRotation(kExactPi / 6, pivot, &handed);
        std::vector<CFigure*> expected{&plain};
        if (c.oddTurns)
            expected.push_back(odd);
        EXPECT_EQ(RotationRecordFigures(window), expected) << static_cast<int>(c.odd);
        EXPECT_NEAR(plain.Angle.GetValue(), kExactPi / 6, 1e-9);
        // Index 1 is the odd figure in each case, because all holds plain first and the odd one
        // second.
        if (!c.oddTurns)
            ExpectSameCells(FigureCells::Of(*odd), before[1], "left alone");
        ASSERT_TRUE(window.Release());
        window.document.Undo();
        const std::vector<FigureCells> after = CellsOf(all);
        // Goes through all the figures and not just the turned ones, so it would also notice undo
        // moving a figure that had been left alone.
        for (std::size_t i = 0; i < all.size(); ++i)
            ExpectSameCells(after[i], before[i], "after undo");
    }
}

// Each turned figure gets its own record, but the list of figures is stored once and shared by the
// records.
TEST(FinishTurn, RecordsOfOneTurnShareOneList)
{
    FinishWindow window;
    std::vector<CFigure*> figures;
    for (int i = 0; i < 4; ++i)
        figures.push_back(&window.AddRectangle({100.0 + 100 * i, 100}, {50, 30}, 2));
    window.Press();
    // The figures are not turned first: only the recording is tested, so any angle and centre will
    // do.
    window.view.RecordRotation(0.5, CDPoint(), &figures);
    CEditStep* step = window.document.GetDrawing().GetUndoHistory().GetRecordingStep();
    // Stops the test on a wrong count, since records 0 to 3 are read by index below.
    ASSERT_EQ(step->GetSize(), 4u);
    const auto* first = step->GetAt(0)->GetPayloadAs<PointListPayload>();
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(first->shared);
    EXPECT_EQ(first->GetFigures(), figures);
    // Compares addresses and not contents, so equal but separate lists would fail.
    for (std::size_t i = 1; i < 4; ++i)
        EXPECT_EQ(step->GetAt(i)->GetPayloadAs<PointListPayload>()->shared.get(),
                  first->shared.get());
    window.Release();
}

// A figure turned by its rotation handle turns back by the swept angle about the same centre
// on undo; inside a group mirrored in x the recorded angle carries the flip's sign.
TEST(FinishTurn, HandleTurnUndoesByTheSweptAngle)
{
    for (bool mirrored : {false, true}) {
        FinishWindow window;
        CFigure& box = window.AddRectangle({300, 300}, {200, 100}, display_colors::kRed);
        if (mirrored) {
            // Mirrors the figure by giving it a changed parent transform, without building a group
            // around it.
            FigureTransform flipped = box.GetParentTransform();
            flipped.flipX = -1;
            box.SetParentTransform(flipped);
        }
        // Taken after the mirroring, which is set-up and not something undo should take back.
        const FigureCells before = FigureCells::Of(box);
        window.Select({&box});
        window.Press();
        CSchematView& view = window.view;
        const CDPoint pin(box.OriginX.GetValue(), box.OriginY.GetValue());
        const double swept = 0.4;
        // These three lists describe the same single handle, so each gets one entry.
        view.m_DraggedHandles = {{0, 0, pin}};
        view.m_HandleAngles = {swept};
        view.m_HandleAngleOffsets = {0.0};
        view.m_ptCurrent = CDPoint(pin.x + 100, pin.y + 100);
        box.SetTrackMode(0);
        box.BeginTracking(nullptr);
        // Here the point's x carries the swept angle and is not a position.
        box.ApplyTracking(CDPoint(swept, 0), FALSE);
        window.Context().SetDragAction(DragRotate);
        EXPECT_TRUE(view.FinishRotate());
        EXPECT_TRUE(view.m_HandleAngles.empty());
        // Track mode -1 means that the figure is no longer tracked.
        EXPECT_EQ(box.GetTrackMode(), -1);
        CEditStep* step = window.document.GetDrawing().GetUndoHistory().GetRecordingStep();
        ASSERT_NE(step, nullptr);
        ASSERT_EQ(step->GetAt(0)->GetKind(), EditKind::RotateObject);
        const auto* payload = step->GetAt(0)->GetPayloadAs<PointListPayload>();
        ASSERT_NE(payload, nullptr);
        // The record holds the angle that undo applies: a turn of 0.4 is stored as -0.4. With
        // flipX at -1 the sense of turning is reversed, so the stored angle is +0.4.
        EXPECT_NEAR(payload->angle, mirrored ? swept : -swept, 1e-12);
        ExpectNear(payload->point, pin, 1e-9);
        ASSERT_TRUE(window.Release());
        window.document.Undo();
        ExpectSameCells(FigureCells::Of(box), before, mirrored ? "mirrored" : "plain");
    }
}

// A Ctrl turn of the selection turns its figures about the centre the feedback turned about;
// a guide and a figure locked against rotation turn and record nothing; undo puts all back.
TEST(FinishTurn, SelectionDragTurnsAboutTheShownCentre)
{
    FinishWindow window;
    CFigure& a = window.AddRectangle({100, 100}, {200, 100}, display_colors::kRed);
    CFigure& b = window.AddRectangle({500, 300}, {100, 100}, display_colors::kBlue);
    CFigure& locked = window.AddRectangle({800, 300}, {100, 100}, display_colors::kGreen);
    locked.SetLockRotate(TRUE);
    auto guide = std::make_unique<CGuideFigure>(&window.Root(), CDPoint(0, 700), TRUE);
    CFigure* g = guide.get();
    window.Root().AddChild(std::move(guide));
    g->SetContext(&window.Context());
    std::vector<CFigure*> all{&a, &b, &locked, g};
    const std::vector<FigureCells> before = CellsOf(all);
    // The locked figure and the guide are selected on purpose, so that leaving them out is up to
    // the finishing method.
    window.Select({&a, &b, &locked, g});
    window.Press();
    CSchematView& view = window.view;
    // BeginTracking gets this list by address, so it is kept alive until after the finish.
    std::vector<CFigure*> selected = view.GetSelectedFigures();
    for (CFigure* f : selected) {
        f->SetTrackMode(0);
        f->BeginTracking(&selected);
    }
    const CDPoint centre(400, 250);
    // The centre and angle are set as the feedback would have left them, and the finish has to use
    // these values.
    view.m_ptRotationCentre = centre;
    view.m_dDragAngle = kExactPi / 2;
    window.Context().SetDragAction(DragRotateSelection);
    EXPECT_TRUE(view.FinishRotateSelection());
    EXPECT_EQ(RotationRecordFigures(window), (std::vector<CFigure*>{&a, &b}));
    // b's pin (500, 300) a quarter turn about (400, 250).
    const double x = 500 - centre.x;
    const double y = 300 - centre.y;
    const CDPoint expected(centre.x + x * std::cos(kExactPi / 2) - y * std::sin(kExactPi / 2),
                           centre.y + x * std::sin(kExactPi / 2) + y * std::cos(kExactPi / 2));
    EXPECT_NEAR(b.OriginX.GetValue(), expected.x, 1e-6);
    EXPECT_NEAR(b.OriginY.GetValue(), expected.y, 1e-6);
    // The indexes follow the order of all: 2 is the locked figure and 3 the guide.
    ExpectSameCells(FigureCells::Of(locked), before[2], "locked");
    ExpectSameCells(FigureCells::Of(*g), before[3], "guide");
    ASSERT_TRUE(window.Release());
    window.document.Undo();
    const std::vector<FigureCells> after = CellsOf(all);
    for (std::size_t i = 0; i < all.size(); ++i)
        ExpectSameCells(after[i], before[i], "after undo");
}
