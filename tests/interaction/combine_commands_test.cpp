// Combine, Join and Scattering of the selected figures, with their undo steps and progress
// window.

#include "document/edit_record.h"
#include "figures/connector_figure.h"
#include "figures/group_figure.h"
#include "figures/guide_figure.h"
#include "figures/picture_figure.h"
#include "geometry/figure_snapshot.h"
#include "platform/dialogs/progress_dlg.h"
#include "platform/framework/cmd_ui.h"
#include "platform/framework/message_box.h"
#include "platform/framework/string_table.h"
#include "platform/framework/wait_cursor.h"
#include "view/view_display_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using Path = std::vector<CDPoint>;

// The ids come from the view's own constants, so the tests send the same command numbers that the
// view handles.
constexpr UINT kCombine = CSchematView::kCombineCommand;
constexpr UINT kJoin = CSchematView::kJoinCommand;
constexpr UINT kScattering = CSchematView::kScatteringCommand;

/// Records every progress window made while it lives.
struct ProgressRecording {
    // The recorder writes into this object's own vector, so the destructor has to take the pointer
    // away again before the vector goes. Declare it before the command whose window is to be
    // recorded.
    ProgressRecording() { CProgressDlg::SetRecorder(&records); }
    ~ProgressRecording() { CProgressDlg::SetRecorder(nullptr); }
    std::vector<CProgressRecord> records;
};

/// A page of geometry figures in a drawing view.
struct CombineWindow : DisplayWindow {
    // The grid is switched off for the whole fixture, before any figure is added.
    CombineWindow() : DisplayWindow(320, 240, 1000, 800) { document.SetGridShown(FALSE); }

    /// A rectangle outline with its top-left corner at the page point, and open paths (local
    /// units) as further sections.
    CProbeGeometryFigure& AddFigure(CDPoint at, CDPoint size, const std::vector<Path>& paths = {})
    {
        // The rectangle becomes section 0 and the given paths follow as sections 1, 2 and so on. A
        // path needs at least one point, since its front starts the section; the remaining points
        // become LineTo rows numbered from 1. The new section is the last one at that moment,
        // hence the section index of count minus one.
        CProbeGeometryFigure& figure = AddRectangle(at, size, display_colors::kBlue);
        for (const Path& path : paths) {
            CGeometrySection& section = figure.AddPath({path.front()});
            for (std::size_t i = 1; i < path.size(); ++i)
                figure.AppendRowAt(section,
                                   std::make_unique<CPathRow>(
                                       &figure, static_cast<int>(i), &section,
                                       figure.GetGeometrySectionCount() - 1, RowKind::LineTo),
                                   path[i]);
        }
        // The rows were appended behind the rectangle that AddRectangle had set up, so the figure
        // is refreshed once after the last of them and before a test measures it.
        figure.Refresh();
        return figure;
    }

    /// A straight 1-D line between the page points.
    CGeometryFigure& AddLine(CDPoint begin, CDPoint end)
    {
        // The page takes ownership with AddChild, which leaves the unique_ptr empty. The reference
        // is therefore taken first, and it stays good because the figure itself does not move in
        // memory.
        auto line = std::make_unique<CGeometryFigure>(&Root(), begin, end);
        CGeometryFigure& added = *line;
        Root().AddChild(std::move(line));
        added.SetContext(&Context());
        added.SetTrackMode(-1);
        added.UpdateBounds();
        return added;
    }

    // Replaces the selection and keeps the order of the list, which matters: the first figure
    // decides the text and the dimension of a combined figure, and sections and pieces come out in
    // selection order. An empty list leaves nothing selected.
    void Select(const std::vector<CFigure*>& figures)
    {
        view.DeselectByLayer(-1);
        for (CFigure* figure : figures)
            view.SelectFigure(figure, FALSE);
    }

    // Asks through the same routing a menu uses to update its items. The view has to answer for
    // the id even when the command is disabled, so a FALSE here means disabled and not unhandled.
    BOOL IsEnabled(UINT id)
    {
        CCmdUI ui(id);
        EXPECT_TRUE(view.OnCmdMsg(id, CN_UPDATE_COMMAND_UI, &ui, nullptr));
        return ui.IsEnabled();
    }

    // Sends the command without asking first whether it is enabled. A disabled command thus
    // reaches its handler, which has to refuse by itself and still report the message as handled.
    void Run(UINT id) { EXPECT_TRUE(view.OnCmdMsg(id, CN_COMMAND, nullptr, nullptr)); }

    /// The single figure the command left selected.
    CGeometryFigure& Result()
    {
        const std::vector<CFigure*> selected = view.GetSelectedFigures();
        EXPECT_EQ(selected.size(), 1u);
        auto* figure = dynamic_cast<CGeometryFigure*>(selected.empty() ? nullptr : selected[0]);
        EXPECT_NE(figure, nullptr);
        return *figure;
    }

    // Looks only among the direct children of the page's root, by address. After Undo and Redo the
    // tests pass the pointers they took earlier, so the same objects have to come back, not equal
    // copies.
    bool IsMember(const CFigure* figure) { return Root().IndexOf(figure) >= 0; }
};

/// The page points of every row of one section of a figure.
Path PagePoints(CFigure& figure, int section)
{
    // A closed outline lists its start point again as its last row, so a triangle gives four
    // points and not three.
    Path points;
    for (int row = 0; row < figure.GetGeometryRowCount(section); ++row) {
        CDPoint point;
        figure.GetGeometryPoint(point, section, row, 0);
        points.push_back(point);
    }
    return points;
}

// The points are copied out, one path per section in section order, so a list taken before a
// command can still be compared once the figure has left the page.
std::vector<Path> AllPagePoints(CFigure& figure)
{
    std::vector<Path> paths;
    for (int section = 0; section < figure.GetGeometrySectionCount(); ++section)
        paths.push_back(PagePoints(figure, section));
    return paths;
}

// Order counts as well as position: section s is compared with section s and row r with row r. The
// tolerance leaves room for rounding between local and page coordinates.
void ExpectSamePaths(const std::vector<Path>& actual, const std::vector<Path>& expected)
{
    // The sizes are asserted before anything is indexed. A failed ASSERT leaves only this helper,
    // so the calling test goes on with its next check.
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t s = 0; s < actual.size(); ++s) {
        ASSERT_EQ(actual[s].size(), expected[s].size()) << "section " << s;
        for (std::size_t r = 0; r < actual[s].size(); ++r) {
            EXPECT_NEAR(actual[s][r].x, expected[s][r].x, 1e-9) << "section " << s << " row " << r;
            EXPECT_NEAR(actual[s][r].y, expected[s][r].y, 1e-9) << "section " << s << " row " << r;
        }
    }
}

// Builds the whole menu text, with the mnemonic mark in front and the shortcut after the tab. If
// the action's string is "Combine", the result is "&Undo Combine", a tab and "Ctrl+Z".
std::string UndoText(UINT action)
{
    return "&Undo " + LoadString(action) + "\tCtrl+Z";
}

TEST(CombineCommands, EnabledOnlyForGeometryFiguresAndUnroutedConnectors)
{
    CombineWindow window;
    CFigure* box = &window.AddFigure({100, 100}, {60, 40});
    CFigure* other = &window.AddFigure({300, 100}, {60, 40});

    auto group = std::make_unique<CGroupFigure>(&window.Root(), CDPoint(500, 500));
    CGroupFigure* groupFigure = group.get();
    window.Root().AddChild(std::move(group));
    groupFigure->SetContext(&window.Context());

    auto picture = std::make_unique<CPictureFigure>();
    CPictureFigure* pictureFigure = picture.get();
    window.Root().AddChild(std::move(picture));
    pictureFigure->SetContext(&window.Context());

    auto guide = std::make_unique<CGuideFigure>(&window.Root(), CDPoint(0, 300), TRUE);
    CGuideFigure* guideFigure = guide.get();
    window.Root().AddChild(std::move(guide));
    guideFigure->SetContext(&window.Context());

    // Makes two connectors that differ only in the routed flag, so a different answer for them can
    // come from nothing else. The page owns them; the returned pointer is only for selecting.
    auto makeConnector = [&](BYTE routed) {
        std::unique_ptr<CConnectorFigure> connector =
            CConnectorFigure::CreateOrthogonal(&window.Root(), CDPoint(50, 600));
        CConnectorFigure* added = connector.get();
        window.Root().AddChild(std::move(connector));
        added->SetContext(&window.Context());
        added->SetTrackMode(-1);
        added->SetRoutedFlag(routed);
        return added;
    };
    CFigure* routed = makeConnector(1);
    CFigure* unrouted = makeConnector(0);

    // Most refused figures are paired with the plain box, which is allowed on its own, to show
    // that one unsuitable figure disables the commands for the whole selection. The picture stands
    // before the box and the group and guide after it, so the position in the selection must not
    // matter.
    const struct {
        const char* name;
        std::vector<CFigure*> selection;
        bool editing;
        BOOL enabled;
    } cases[] = {
        {"nothing selected", {}, false, FALSE},
        {"geometry figures", {box, other}, false, TRUE},
        {"an unrouted connector", {box, unrouted}, false, TRUE},
        {"text edited in place", {box}, true, FALSE},
        {"a group", {box, groupFigure}, false, FALSE},
        {"a picture", {pictureFigure, box}, false, FALSE},
        {"a guide", {box, guideFigure}, false, FALSE},
        {"a routed connector", {routed}, false, FALSE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        window.Select(c.selection);
        // Without this guard a figure the view declined to select would drop out, and the enabled
        // state would be that of another selection.
        ASSERT_EQ(window.view.GetSelectedFigures(), c.selection);
        // Editing in place is imitated by setting the view's text figure directly. It is cleared
        // again after the checks so that the next case starts without it.
        window.view.m_pTextFigure = c.editing ? box : nullptr;
        for (const UINT id : {kCombine, kJoin, kScattering})
            EXPECT_EQ(window.IsEnabled(id), c.enabled) << id;
        window.view.m_pTextFigure = nullptr;
    }

    // A disabled command does nothing, not even a progress window.
    ProgressRecording progress;
    // Run bypasses the enabled state, so the page, the progress records and the undo history show
    // whether the handlers themselves refuse.
    window.Select({box, groupFigure});
    const std::size_t members = window.Root().GetChildCount();
    for (const UINT id : {kCombine, kJoin, kScattering})
        window.Run(id);
    EXPECT_EQ(window.Root().GetChildCount(), members);
    EXPECT_TRUE(progress.records.empty());
    EXPECT_FALSE(window.document.CanUndo());
}

TEST(CombineCommands, CombineMakesOneFigureOfTheSectionsAndUndoesInOneStep)
{
    CombineWindow window;
    // One figure with two sections, the rectangle and a three-point path. The path reaches y = 60
    // in local units, past the rectangle's height of 40, and the result must still have the bounds
    // of the source.
    CProbeGeometryFigure& source =
        window.AddFigure({100, 80}, {60, 40}, {{{0, 0}, {60, 40}, {30, 60}}});
    const std::vector<Path> before = AllPagePoints(source);
    ASSERT_EQ(before.size(), 2u);
    const CDPoint boundsMin = source.GetBoundsMin();
    const CDPoint boundsMax = source.GetBoundsMax();
    window.Select({&source});
    ProgressRecording progress;
    window.Run(kCombine);

    // Even a single selected figure is replaced by a new one; it is not changed in place.
    EXPECT_FALSE(window.IsMember(&source));
    CGeometryFigure& combined = window.Result();
    EXPECT_TRUE(window.IsMember(&combined));
    EXPECT_EQ(combined.GetType(), FigureType::Geometry);
    ExpectSamePaths(AllPagePoints(combined), before);
    EXPECT_NEAR(combined.GetBoundsMin().x, boundsMin.x, 1e-9);
    EXPECT_NEAR(combined.GetBoundsMin().y, boundsMin.y, 1e-9);
    EXPECT_NEAR(combined.GetBoundsMax().x, boundsMax.x, 1e-9);
    EXPECT_NEAR(combined.GetBoundsMax().y, boundsMax.y, 1e-9);
    EXPECT_EQ(window.document.GetUndoMenuText(), UndoText(33443)); // "Combine"
    // Taking the source out and putting the new figure in have to share one step, or a single Undo
    // would leave the page half changed.
    EXPECT_EQ(window.document.GetDrawing().GetUndoHistory().GetStepCount(), 1);

    ASSERT_EQ(progress.records.size(), 1u);
    const CProgressRecord& shown = progress.records[0];
    EXPECT_EQ(shown.caption, "Process...");
    EXPECT_EQ(shown.text, "Assembling...");
    // The range counts selected figures here, not sections: the source has two sections, yet the
    // upper limit is 1. Scattering counts sections instead.
    EXPECT_EQ(shown.upper, 1);
    EXPECT_EQ(shown.steps, 1);
    EXPECT_TRUE(shown.shown);
    EXPECT_TRUE(shown.destroyed);
    EXPECT_FALSE(CWaitCursor::IsShown());

    // Taken before Undo, so that after Redo the figure can be compared as a whole and not only by
    // its points.
    const GeometrySnapshot after = TakeSnapshot(combined);
    window.document.Undo();
    EXPECT_TRUE(window.IsMember(&source));
    EXPECT_FALSE(window.IsMember(&combined));
    ExpectSamePaths(AllPagePoints(source), before);
    window.document.Redo();
    EXPECT_FALSE(window.IsMember(&source));
    ASSERT_TRUE(window.IsMember(&combined));
    EXPECT_EQ(TakeSnapshot(combined), after) << Describe(TakeSnapshot(combined), after);
    ExpectSamePaths(AllPagePoints(combined), before);
}

TEST(CombineCommands, CombineTakesThePointTextAndDimensionOfTheSelection)
{
    CombineWindow window;
    // The rectangles span (10, 50) to (70, 90) and (30, 20) to (50, 40). The smallest x comes from
    // the first and the smallest y from the second, so the combine point (10, 20) is a corner of
    // neither.
    CProbeGeometryFigure& first = window.AddFigure({10, 50}, {60, 40});
    CProbeGeometryFigure& second = window.AddFigure({30, 20}, {20, 20});
    first.GetTextBlock()->GetTheTextCell().SetText("first");
    second.GetTextBlock()->GetTheTextCell().SetText("second");
    // The current layer is set after both figures were made, and the result is expected on it.
    window.document.GetDrawing().SetCurrentLayer(1);
    // The figures are selected in both orders to show that the point does not depend on the order.
    // The second order also stands for the command below, where the first selected figure gives
    // the text.
    window.Select({&second, &first});
    EXPECT_EQ(window.view.GetCombinePoint(), CDPoint(10, 20));
    window.Select({&first, &second});
    EXPECT_EQ(window.view.GetCombinePoint(), CDPoint(10, 20));

    // Recorded before the command takes the sources off the page, in selection order, which is the
    // order the sections must have in the result.
    const std::vector<Path> expected = {AllPagePoints(first)[0], AllPagePoints(second)[0]};
    window.Run(kCombine);
    CGeometryFigure& combined = window.Result();
    EXPECT_EQ(combined.GetText(), "first");
    EXPECT_EQ(combined.GetLayer(), 1);
    EXPECT_TRUE(combined.Is2D());
    ExpectSamePaths(AllPagePoints(combined), expected);

    // A 1-D figure selected first gives a 1-D figure.
    CGeometryFigure& line = window.AddLine({400, 400}, {500, 450});
    CProbeGeometryFigure& box = window.AddFigure({600, 400}, {50, 50});
    window.Select({&line, &box});
    window.Run(kCombine);
    EXPECT_FALSE(window.Result().Is2D());
    EXPECT_EQ(window.Result().GetGeometrySectionCount(), 2);
}

TEST(CombineCommands, JoinWeldsTouchingSectionsIntoPaths)
{
    // In the first case the lines share the point (300, 100) and weld into one open path. The
    // triangle closes only if lines may be turned round: from (100, 100) to (300, 100), then the
    // second line backwards to (200, 300), then the third backwards to (100, 100).
    const struct {
        const char* name;
        std::vector<std::pair<CDPoint, CDPoint>> lines;
        int sections;
        bool closed;
    } cases[] = {
        {"end meets start", {{{100, 100}, {300, 100}}, {{300, 100}, {300, 250}}}, 1, false},
        {"apart", {{{100, 100}, {300, 100}}, {{100, 300}, {300, 300}}}, 2, false},
        {"triangle in mixed directions",
         {{{100, 100}, {300, 100}}, {{200, 300}, {300, 100}}, {{100, 100}, {200, 300}}},
         1,
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CombineWindow window;
        std::vector<CFigure*> lines;
        for (const auto& [begin, end] : c.lines)
            lines.push_back(&window.AddLine(begin, end));
        window.Select(lines);
        ProgressRecording progress;
        window.Run(kJoin);
        CGeometryFigure& joined = window.Result();
        EXPECT_EQ(joined.GetGeometrySectionCount(), c.sections);
        EXPECT_EQ(joined.IsClosedSection(0) != 0, c.closed);
        if (c.closed) {
            // One starting row and three line ends, the last of them back on the starting point.
            EXPECT_EQ(joined.GetGeometryRowCount(0), 4);
        }
        for (CFigure* line : lines)
            EXPECT_FALSE(window.IsMember(line));
        EXPECT_EQ(window.document.GetUndoMenuText(), UndoText(33444)); // "Join"
        ASSERT_EQ(progress.records.size(), 1u);
        EXPECT_EQ(progress.records[0].text, "Linkage...");
        // The count follows the selected lines and not the resulting sections: three lines of the
        // triangle give 3 steps although one section is left.
        EXPECT_EQ(progress.records[0].upper, static_cast<int>(lines.size()));
        EXPECT_EQ(progress.records[0].steps, static_cast<int>(lines.size()));
        EXPECT_TRUE(progress.records[0].destroyed);

        // One Undo has to bring back all the lines together and take the joined figure away.
        window.document.Undo();
        for (CFigure* line : lines)
            EXPECT_TRUE(window.IsMember(line));
        EXPECT_FALSE(window.IsMember(&joined));
    }
}

TEST(CombineCommands, ScatteringMakesOneSelectedFigurePerSection)
{
    CombineWindow window;
    // The rectangle, a two-point path and a three-point path make three sections; with the single
    // section of the other figure, four pieces are expected.
    CProbeGeometryFigure& source =
        window.AddFigure({100, 80}, {60, 40}, {{{0, 0}, {60, 40}}, {{10, 30}, {50, 5}, {20, 20}}});
    CProbeGeometryFigure& other = window.AddFigure({400, 300}, {30, 30});
    // The source is turned before its page points are recorded, so the pieces must reproduce the
    // rotated positions. Points copied without the rotation would fail the comparison below.
    source.Angle.SetValue(0.5);
    source.SetParentTransform(window.Root().GetChildTransform());
    source.Refresh();
    const std::vector<Path> before = AllPagePoints(source);
    const std::vector<Path> otherBefore = AllPagePoints(other);
    ASSERT_EQ(before.size(), 3u);
    window.Select({&source, &other});
    ProgressRecording progress;
    window.Run(kScattering);

    const std::vector<CFigure*> pieces = window.view.GetSelectedFigures();
    ASSERT_EQ(pieces.size(), 4u);
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(window.IsMember(pieces[i]));
        ASSERT_EQ(pieces[i]->GetGeometrySectionCount(), 1);
        // Pieces follow the selection order and, within a figure, the section order: pieces 0 to 2
        // are the sections of the source, and piece 3 is the other figure's only section.
        ExpectSamePaths(AllPagePoints(*pieces[i]), {i < 3 ? before[i] : otherBefore[0]});
    }
    EXPECT_FALSE(window.IsMember(&source));
    EXPECT_FALSE(window.IsMember(&other));
    EXPECT_EQ(window.document.GetUndoMenuText(), UndoText(33445)); // "Scatter"
    ASSERT_EQ(progress.records.size(), 1u);
    EXPECT_EQ(progress.records[0].upper, 4); // every section of every selected figure
    EXPECT_EQ(progress.records[0].steps, 4);
    EXPECT_EQ(progress.records[0].text, "Assembling...");
    EXPECT_TRUE(progress.records[0].destroyed);

    window.document.Undo();
    EXPECT_TRUE(window.IsMember(&source));
    EXPECT_TRUE(window.IsMember(&other));
    for (CFigure* piece : pieces)
        EXPECT_FALSE(window.IsMember(piece));
    ExpectSamePaths(AllPagePoints(source), before);
    window.document.Redo();
    EXPECT_FALSE(window.IsMember(&source));
    // The pointers were taken before Undo, so Redo has to put the very same pieces back on the
    // page.
    for (CFigure* piece : pieces)
        EXPECT_TRUE(window.IsMember(piece));

    // A 1-D source gives 1-D pieces.
    CGeometryFigure& line = window.AddLine({100, 500}, {300, 550});
    const std::vector<Path> lineBefore = AllPagePoints(line);
    window.Select({&line});
    window.Run(kScattering);
    CGeometryFigure& piece = window.Result();
    EXPECT_FALSE(piece.Is2D());
    ExpectSamePaths(AllPagePoints(piece), lineBefore);
}

TEST(CombineCommands, ALockedFigureStaysAndTheRefusalFollowsTheWork)
{
    // The number of new figures per command: Combine and Join make one of the whole selection,
    // while Scattering makes one per section, here two figures with one section each.
    struct Case {
        UINT command;
        std::size_t made;
    };
    for (const Case& c : {Case{kCombine, 1}, Case{kJoin, 1}, Case{kScattering, 2}}) {
        SCOPED_TRACE(c.command);
        CombineWindow window;
        CProbeGeometryFigure& plain = window.AddFigure({100, 100}, {60, 40});
        CProbeGeometryFigure& locked = window.AddFigure({300, 100}, {60, 40});
        // Only deletion is locked. The figure may still be selected and its geometry used, but the
        // command cannot take it off the page afterwards.
        locked.SetLockFlags(LockFlag::Delete);
        window.Select({&plain, &locked});
        const std::size_t membersBefore = window.Root().GetChildCount();

        ProgressRecording progress;
        bool asked = false;
        // The handler answers the message box in place of a user and runs inside the command, so
        // its checks see the state at the moment the message appears. It refers to locals of this
        // loop pass, so the previous handler is put back right after the command.
        auto previous = CMessageBoxHook::Get().SetProblemHandler(
            [&](const CMessageBoxRequest& box, std::string_view) {
                // If no message came, the checks in here would be skipped without a failure; the
                // flag makes that case fail after the command.
                asked = true;
                // The work is done and the progress window and the wait cursor are gone.
                EXPECT_EQ(box.text, LoadString(32858)); // locked against deletion
                // The new figures are selected; a refused figure stays where it was.
                EXPECT_EQ(window.view.GetSelectedFigures().size(), 2u);
                // The two selected figures differ by command. After Combine and Join they are the
                // new figure and the locked one, which stays selected; after Scattering they are
                // the two pieces, and the locked figure is deselected.
                EXPECT_EQ(window.view.IsFigureSelected(&locked),
                          c.command == kScattering ? FALSE : TRUE);
                EXPECT_FALSE(window.IsMember(&plain));
                EXPECT_TRUE(progress.records.size() == 1 && progress.records[0].destroyed);
                EXPECT_FALSE(CWaitCursor::IsShown());
                return IDOK;
            });
        window.Run(c.command);
        CMessageBoxHook::Get().SetProblemHandler(previous);
        CMessageBoxHook::Get().Reset();
        EXPECT_TRUE(asked);
        EXPECT_TRUE(window.IsMember(&locked));
        // Of the two figures only the plain one leaves. Combine and Join end with 2 - 1 + 1 = 2
        // figures on the page, Scattering with 2 - 1 + 2 = 3.
        EXPECT_EQ(window.Root().GetChildCount(), membersBefore - 1 + c.made);
    }
}

} // namespace
