// Deleting many figures takes them out of their group's list, and out of the selections, in one
// pass: the model, the undo records, the freed ids, the refusals and the selection it leaves are
// those of deleting the figures one at a time.

#include "commands/commands_fixture.h"
#include "document/drawing.h"
#include "document/edit_record.h"
#include "document/member_positions.h"
#include "document/page.h"
#include "document/schemat_doc.h"
#include "figure/link_registry.h"
#include "geometry/figure/geometry_figure.h"
#include "geometry/geometry_row.h"
#include "geometry/geometry_section.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace command_ids;

constexpr int kBoxes = 30;
constexpr int kMembers = 9;

// Figures by number: 0 to 29 are the root's boxes, 99 a group that stands last in the root's
// list and 100 to 108 its members.
struct DeleteScene {
    CommandsWindow window;
    std::vector<CFigure*> boxes;
    std::vector<CFigure*> members;
    CGroupFigure* group = nullptr;

    DeleteScene()
    {
        for (int i = 0; i < kBoxes; ++i)
            boxes.push_back(window.Box({100.0 + 40 * (i % 10), 100.0 + 90 * (i / 10)}));
        for (int i = 0; i < kMembers; ++i)
            members.push_back(window.Box({100.0 + 60 * i, 600.0}));
        window.Select(members);
        window.Run(kGroup);
        group = dynamic_cast<CGroupFigure*>(window.view.GetSelectedFigures().at(0));
        window.History().Clear();
    }
    CFigure* Figure(int number)
    {
        if (number == 99)
            return group;
        return number >= 100 ? members[number - 100] : boxes[number];
    }
    int Number(const CFigure* figure) const
    {
        if (figure == group)
            return 99;
        for (int i = 0; i < kBoxes; ++i) {
            if (boxes[i] == figure)
                return i;
        }
        for (int i = 0; i < kMembers; ++i) {
            if (members[i] == figure)
                return 100 + i;
        }
        return -1;
    }
    std::vector<int> Numbers(const std::vector<CFigure*>& figures) const
    {
        std::vector<int> numbers;
        for (const CFigure* figure : figures)
            numbers.push_back(Number(figure));
        return numbers;
    }
    /// The current step's records: kind, figure and the index each keeps.
    std::vector<std::string> Records()
    {
        std::vector<std::string> records;
        CEditStep* step = window.History().GetCurrentStep();
        for (std::size_t i = 0; step && i < step->GetSize(); ++i) {
            CEditRecord& record = *step->GetAt(i);
            const auto* payload = record.GetPayloadAs<FigureRestorePayload>();
            records.push_back(std::to_string(record.GetKind()) + " " +
                              std::to_string(Number(record.GetObject())) + " at " +
                              std::to_string(payload ? payload->index : -1));
        }
        return records;
    }
};

// The model with its addresses (figures, pages, glue targets) numbered in the order they first
// appear, so that the models of two documents built alike compare.
std::vector<FigureSnapshot> Canonical(CommandsWindow& window)
{
    std::vector<FigureSnapshot> model = window.Model();
    std::map<std::string, std::string> numbers;
    for (FigureSnapshot& figure : model) {
        for (auto& field : figure.fields) {
            const bool address = field.text.size() >= 8 &&
                                 std::all_of(field.text.begin(), field.text.end(),
                                             [](unsigned char c) { return std::isdigit(c); });
            if (address)
                field.text = numbers.try_emplace(field.text, "#" + std::to_string(numbers.size()))
                                 .first->second;
        }
    }
    return model;
}

struct Outcome {
    int refusals = 0;
    std::vector<std::string> records;
    std::vector<int> freeIds;
    std::vector<int> selected;
    std::vector<int> order;
};

Outcome Observe(DeleteScene& scene, int refusals)
{
    Outcome outcome;
    outcome.refusals = refusals;
    outcome.records = scene.Records();
    outcome.freeIds = scene.window.Context().GetPage()->GetFreeIds();
    outcome.selected = scene.Numbers(scene.window.view.GetSelectedFigures());
    CGroupFigure* shown = scene.window.view.GetShownFigure();
    outcome.order = scene.Numbers(CommandsWindow::Members(*shown));
    return outcome;
}

TEST(DeleteBatch, ManyFiguresGoInOnePassAsTheyGoOneByOne)
{
    const struct {
        const char* name;
        std::vector<int> selected; // in selection order; deleted from the last
        std::vector<int> locked;   // locked against deleting
        std::vector<int> blocked;  // on a locked layer
        bool inGroup = false;      // the view shows the group
    } cases[] = {
        {"ascending", {0, 2, 4, 6, 8, 10, 12, 13}, {}, {}},
        {"scattered order", {9, 1, 13, 4, 0, 11, 6, 7, 3}, {}, {}},
        {"refusals of both kinds", {5, 12, 0, 3, 8, 1, 10, 2}, {3, 10}, {0, 8}},
        {"every member: the last one stays",
         {100, 103, 101, 108, 102, 104, 107, 105, 106},
         {},
         {},
         true},
        {"members with a locked one",
         {108, 100, 101, 102, 103, 104, 105, 106, 107},
         {104},
         {},
         true},
        // Longer than the run of figures whose parts are asked for ahead of their turns.
        {"every box and the group",
         {29, 0,  28, 1,  27, 2,  26, 3,  25, 4,  24, 5,  23, 6,  99, 22,
          7,  21, 8,  20, 9,  19, 10, 18, 11, 17, 12, 16, 13, 15, 14},
         {},
         {}},
        {"a long run with refusals",
         {1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 21, 23, 25, 27, 29, 99, 0, 2, 4, 6, 8},
         {13, 99},
         {4, 21}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DeleteScene batched;
        DeleteScene single;
        Outcome outcomes[2];
        int which = 0;
        for (DeleteScene* scene : {&batched, &single}) {
            CommandsWindow& window = scene->window;
            if (c.inGroup)
                window.view.SetShownFigure(scene->group);
            std::vector<CFigure*> selection;
            for (int number : c.selected)
                selection.push_back(scene->Figure(number));
            window.Select(selection);
            for (int number : c.locked)
                scene->Figure(number)->SetLockFlags(LockFlag::Delete);
            for (int number : c.blocked)
                scene->Figure(number)->SetLayer(1);
            window.document.GetDrawing().GetLayer(1).bLock = 1;
            std::vector<CFigure*> lastFirst(selection.rbegin(), selection.rend());
            window.document.BeginEdit();
            int refusals = 0;
            if (scene == &batched) {
                refusals = window.view.DeleteFigures(lastFirst, TRUE);
            } else {
                for (CFigure* figure : lastFirst)
                    refusals |= window.view.DeleteFigure(figure, TRUE);
            }
            window.document.EndEdit();
            outcomes[which++] = Observe(*scene, refusals);
        }
        EXPECT_EQ(outcomes[0].refusals, outcomes[1].refusals);
        EXPECT_EQ(outcomes[0].records, outcomes[1].records);
        EXPECT_EQ(outcomes[0].freeIds, outcomes[1].freeIds);
        EXPECT_EQ(outcomes[0].selected, outcomes[1].selected);
        EXPECT_EQ(outcomes[0].order, outcomes[1].order);
        EXPECT_LT(outcomes[0].order.size(),
                  static_cast<std::size_t>(c.inGroup ? kMembers : kBoxes + 1));
        ExpectSameDocument(Canonical(batched.window), Canonical(single.window),
                           "after the deletion");
        // Undo and Redo replay the step alike.
        for (DeleteScene* scene : {&batched, &single})
            scene->window.document.Undo();
        ExpectSameDocument(Canonical(batched.window), Canonical(single.window), "after Undo");
        EXPECT_EQ(Observe(batched, 0).order, Observe(single, 0).order);
        const std::vector<FigureSnapshot> undone = Canonical(batched.window);
        const std::vector<int> undoneOrder = Observe(batched, 0).order;
        // Redo leaves what the records run one by one (without recording) leave.
        batched.window.document.Redo();
        CUndoHistory& history = single.window.History();
        CEditStep* redo = history.GetStep(history.GetStepCount() - 1);
        ASSERT_NE(redo, nullptr);
        for (std::size_t i = 0; i < redo->GetSize(); ++i)
            single.window.document.ApplyEditRecord(*redo->GetAt(i));
        ExpectSameDocument(Canonical(batched.window), Canonical(single.window), "after Redo");
        EXPECT_EQ(Observe(batched, 0).order, Observe(single, 0).order);
        EXPECT_EQ(batched.window.Context().GetPage()->GetFreeIds(),
                  single.window.Context().GetPage()->GetFreeIds());
        // The inverses of the batched Redo put every figure back where it was.
        batched.window.document.Undo();
        ExpectSameDocument(Canonical(batched.window), undone, "after the second Undo");
        EXPECT_EQ(Observe(batched, 0).order, undoneOrder);
    }
}

// The undo of a paste takes each pasted figure out and then puts back the cells its move set:
// no two removals run together, and the undo leaves what its records run one by one leave.
TEST(DeleteBatch, UndoOfAPasteLeavesWhatItsRecordsRunOneByOneLeave)
{
    constexpr UINT kCopyCommand = 57634;
    constexpr UINT kPasteCommand = 57637;
    DeleteScene batched;
    DeleteScene single;
    for (DeleteScene* scene : {&batched, &single}) {
        scene->window.Select({scene->Figure(3), scene->Figure(7), scene->Figure(12),
                              scene->Figure(20)});
        scene->window.Run(kCopyCommand);
        scene->window.Run(kPasteCommand);
    }
    ASSERT_EQ(Observe(batched, 0).order.size(), Observe(single, 0).order.size());
    const std::vector<FigureSnapshot> pasted = Canonical(batched.window);
    batched.window.document.Undo();
    // The step the paste left holds the records its undo runs, in order.
    CUndoHistory& history = single.window.History();
    CEditStep* undo = history.GetStep(history.GetStepCount() - 1);
    ASSERT_NE(undo, nullptr);
    std::size_t removals = 0;
    for (std::size_t i = 0; i < undo->GetSize(); ++i)
        removals += undo->GetAt(i)->GetKind() == EditKind::RemoveFigure ? 1 : 0;
    EXPECT_EQ(removals, 4u);
    // Recorded, so that the inverses keep the figures taken out.
    single.window.document.BeginEdit();
    for (std::size_t i = 0; i < undo->GetSize(); ++i)
        single.window.document.ApplyEditRecord(*undo->GetAt(i));
    single.window.document.EndEdit();
    ExpectSameDocument(Canonical(batched.window), Canonical(single.window), "after Undo");
    EXPECT_EQ(Observe(batched, 0).order, Observe(single, 0).order);
    batched.window.document.Redo();
    ExpectSameDocument(Canonical(batched.window), pasted, "after Redo");
}

TEST(DeleteBatch, DeselectingManyFiguresLeavesWhatDeselectingOneByOneLeaves)
{
    const struct {
        const char* name;
        std::vector<int> selected;
        std::vector<int> leaving;
        int activeMember = -1; // the group's entry shows this member active
    } cases[] = {
        {"every other", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, {0, 2, 4, 6, 8, 10, 12, 13}},
        {"from 30 to 25: the full handles return", {}, {0, 1, 2, 3, 4, 5, 6, 7}},
        {"named twice and not selected", {3, 4, 5, 6, 7, 8, 9}, {3, 3, 4, 5, 13, 12, 11, 10}},
        {"a group's active member", {}, {100, 102, 0, 1, 2, 3, 4, 5}, 102},
        {"a group and its active member", {}, {102, 99, 0, 1, 2, 3, 4, 5}, 102},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DeleteScene once;
        DeleteScene single;
        std::vector<std::vector<int>> left;
        std::vector<CDRect> changes;
        for (DeleteScene* scene : {&once, &single}) {
            CommandsWindow& window = scene->window;
            std::vector<CFigure*> selection;
            for (int number : c.selected)
                selection.push_back(scene->Figure(number));
            if (c.selected.empty()) {
                // Every box and the group: more than 25 entries.
                selection = scene->boxes;
                selection.push_back(scene->group);
            }
            window.Select(selection);
            if (c.activeMember >= 0)
                window.view.SetActiveMember(scene->group, scene->Figure(c.activeMember));
            std::vector<CFigure*> leaving;
            for (int number : c.leaving)
                leaving.push_back(scene->Figure(number));
            window.Context().SetChangeRect(CDRect());
            if (scene == &once) {
                window.view.DeselectFiguresOnce(leaving);
            } else {
                for (CFigure* figure : leaving)
                    window.view.DeselectFigure(figure, FALSE);
            }
            std::vector<int> entries;
            for (const SelectionEntry* entry : window.view.GetSelection())
                entries.push_back(scene->Number(entry->pFigure) * 1000 +
                                  scene->Number(entry->pActive));
            left.push_back(entries);
            changes.push_back(window.Context().GetChangeRect());
        }
        EXPECT_EQ(left[0], left[1]);
        EXPECT_EQ(changes[0], changes[1]);
    }
}

TEST(DeleteBatch, UndoPutsTheFiguresBackWhereOneAtATimeWouldPutThem)
{
    const struct {
        const char* name;
        std::vector<int> deleted;               // in selection order
        std::vector<std::pair<int, int>> moved; // put-back record number, index it is given
    } cases[] = {
        {"every other", {0, 2, 4, 6, 8, 10, 12, 14, 16, 18}, {}},
        {"scattered, the group too", {17, 3, 99, 25, 0, 11, 6, 29, 14}, {}},
        {"indexes past the end and at the front",
         {1, 2, 3, 4, 5, 6, 7, 8},
         {{0, 500}, {3, 0}, {5, 40}}},
        {"every index the same",
         {20, 21, 22, 23, 24, 25, 26, 27, 28},
         {{0, 4}, {1, 4}, {2, 4}, {3, 4}, {4, 4}, {5, 4}, {6, 4}, {7, 4}, {8, 4}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DeleteScene batched;
        DeleteScene single;
        for (DeleteScene* scene : {&batched, &single}) {
            std::vector<CFigure*> selection;
            for (int number : c.deleted)
                selection.push_back(scene->Figure(number));
            scene->window.Select(selection);
            scene->window.Run(command_ids::kDelete);
            CEditStep* step = scene->window.History().GetCurrentStep();
            ASSERT_NE(step, nullptr);
            std::vector<FigureRestorePayload*> restores;
            for (std::size_t i = 0; i < step->GetSize(); ++i) {
                if (auto* payload = step->GetAt(i)->GetPayloadAs<FigureRestorePayload>())
                    restores.push_back(payload);
            }
            ASSERT_EQ(restores.size(), c.deleted.size());
            for (const auto& [record, index] : c.moved)
                restores.at(static_cast<std::size_t>(record))->index = index;
        }
        batched.window.document.Undo();
        CEditStep* step = single.window.History().GetCurrentStep();
        for (std::size_t i = 0; i < step->GetSize(); ++i)
            single.window.document.ApplyEditRecord(*step->GetAt(i));
        EXPECT_EQ(Observe(batched, 0).order, Observe(single, 0).order);
        EXPECT_EQ(Observe(batched, 0).order.size(), static_cast<std::size_t>(kBoxes + 1));
        ExpectSameDocument(Canonical(batched.window), Canonical(single.window), "after Undo");
    }
}

// ---- Bounds and cells after Delete, Undo and Redo

// A page of boxes in a grid, some turned a quarter or flipped, a turned group of three and a
// guide; the figures by number as in Figure().
struct BoundsScene {
    CommandsWindow window;
    std::vector<CFigure*> figures; // 0 to 19 boxes, 20 the group

    BoundsScene()
    {
        using namespace command_ids;
        for (int i = 0; i < 20; ++i)
            figures.push_back(window.Box({100.0 + 150 * (i % 5), 100.0 + 120 * (i / 5)},
                                         {60.0 + 10 * (i % 3), 40.0 + 15 * (i % 4)}));
        window.Select({figures[3], figures[7], figures[12]});
        window.Run(kRotateRight);
        window.Select({figures[4], figures[15]});
        window.Run(kFlipHorizontal);
        window.Select({window.Box({900, 700}), window.Box({960, 760}), window.Box({1020, 700})});
        window.Run(kGroup);
        figures.push_back(window.view.GetSelectedFigures().at(0));
        window.Run(kRotateLeft);
        window.Guide(400);
        window.History().Clear();
    }
};

// Each figure's stored bounds and last answer, in tree order.
struct StoredBounds {
    CDPoint min;
    CDPoint max;
    int answer = -1;
    friend bool operator==(const StoredBounds&, const StoredBounds&) = default;
};

void CollectBounds(CFigure& figure, std::vector<StoredBounds>& all)
{
    all.push_back({figure.GetBoundsMin(), figure.GetBoundsMax(), figure.GetBoundsAnswer()});
    if (auto* group = dynamic_cast<CGroupFigure*>(&figure)) {
        for (const auto& child : group->GetChildren())
            CollectBounds(*child, all);
    }
}

std::vector<StoredBounds> Bounds(CommandsWindow& window)
{
    std::vector<StoredBounds> all;
    CollectBounds(window.Root(), all);
    return all;
}

// The bounds stored now are those a full measure of the page gives.
void ExpectBoundsMeasuredAfresh(CommandsWindow& window, const char* when)
{
    SCOPED_TRACE(when);
    const std::vector<StoredBounds> stored = Bounds(window);
    window.Root().UpdateBounds();
    const std::vector<StoredBounds> measured = Bounds(window);
    ASSERT_EQ(stored.size(), measured.size());
    for (std::size_t i = 0; i < stored.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "figure " << i);
        EXPECT_EQ(stored[i].min, measured[i].min);
        EXPECT_EQ(stored[i].max, measured[i].max);
        EXPECT_EQ(stored[i].answer, measured[i].answer);
    }
}

// Every geometry cell of the page's boxes: its kind, the cell a scaled one follows (of the
// figure's own width or height, or another) and the numbers of its compiled form, exactly.
std::vector<std::string> GeometryCells(CommandsWindow& window)
{
    std::vector<std::string> cells;
    for (CFigure* figure : CommandsWindow::Members(window.Root())) {
        auto* shape = dynamic_cast<CGeometryFigure*>(figure);
        if (!shape)
            continue;
        for (const auto& section : shape->GetSections()) {
            for (int r = 0; r < section->GetRowCount(); ++r) {
                for (int part = RowPart::X; part <= RowPart::D; ++part) {
                    const CCell* cell = section->GetRow(r)->GetCell(part);
                    if (!cell)
                        continue;
                    const CCell* follows = cell->GetScaledReference();
                    std::string text =
                        std::to_string(cell->GetKindByte()) + (follows == &figure->Width    ? " W"
                                                               : follows == &figure->Height ? " H"
                                                               : follows ? " other"
                                                                         : " -");
                    if (const CTokenArray* tokens = cell->GetTokens()) {
                        for (int t = 0; t < tokens->GetSize(); ++t)
                            text += " " + std::to_string(std::bit_cast<std::uint64_t>(
                                              tokens->GetAt(t).value.number));
                    }
                    cells.push_back(text);
                }
            }
        }
    }
    return cells;
}

TEST(DeleteBatch, UndoAndRedoLeaveTheBoundsAFullMeasureGivesAndTheFiguresAsTheyWere)
{
    const struct {
        const char* name;
        std::vector<int> deleted;
    } cases[] = {
        {"a tenth and more in one pass, the group too", {0, 2, 3, 5, 7, 9, 12, 15, 18, 20}},
        {"the figures on the page's edges", {0, 4, 10, 14, 16, 19, 20, 1, 2}},
        {"three, one by one", {3, 12, 20}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BoundsScene scene;
        BoundsScene untouched;
        CommandsWindow& window = scene.window;
        CScratchFolder folder;
        ASSERT_TRUE(window.document.OnSaveDocument(folder.File("before.sgd").c_str()));
        const std::vector<StoredBounds> before = Bounds(window);
        std::vector<CFigure*> selection;
        for (int number : c.deleted)
            selection.push_back(scene.figures[static_cast<std::size_t>(number)]);
        window.Select(selection);
        window.Run(command_ids::kDelete);
        ExpectBoundsMeasuredAfresh(window, "after Delete");
        window.Run(command_ids::kUndo);
        EXPECT_EQ(Bounds(window), before);
        ExpectBoundsMeasuredAfresh(window, "after Undo");
        window.Run(command_ids::kRedo);
        ExpectBoundsMeasuredAfresh(window, "after Redo");
        window.Run(command_ids::kUndo);
        EXPECT_EQ(Bounds(window), before);
        // The figures come back with the cells they had, and are stored as they were.
        EXPECT_EQ(GeometryCells(window), GeometryCells(untouched.window));
        ExpectSameDocument(Canonical(window), Canonical(untouched.window), "after two Undo");
        ASSERT_TRUE(window.document.OnSaveDocument(folder.File("after.sgd").c_str()));
        EXPECT_EQ(folder.ReadFile("after.sgd"), folder.ReadFile("before.sgd"));
    }
}

// One step that ungroups the turned group (its members move into the page's frame) and takes a
// box out of the page, in one figure batch as Undo and Redo run their records; the members that
// the group gives up or takes in are measured again when the batch ends, the page's other
// members keep the bounds they have.
TEST(DeleteBatch, UngroupingAndRegroupingInOneBatchLeaveTheBoundsAFullMeasureGives)
{
    const struct {
        const char* name;
        int removed; // a box that leaves the page in the same step
        bool flipped; // the group is flipped as well as turned
    } cases[] = {
        {"a turned group and a box before it", 2, false},
        {"a turned group and a turned box", 7, false},
        {"a turned and flipped group and a flipped box", 15, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BoundsScene scene;
        CommandsWindow& window = scene.window;
        CGroupFigure& root = window.Root();
        auto* group = dynamic_cast<CGroupFigure*>(scene.figures[20]);
        ASSERT_NE(group, nullptr);
        if (c.flipped) {
            window.Select({group});
            window.Run(command_ids::kFlipVertical);
            window.History().Clear();
        }
        const std::vector<FigureSnapshot> before = window.Model();
        CFigure* removed = scene.figures[static_cast<std::size_t>(c.removed)];

        window.document.BeginEdit();
        window.Context().BeginChange();
        {
            CSchematDoc::CFigureBatch batch(window.document);
            auto ungroup = std::make_unique<UngroupPayload>();
            ungroup->parent = &root;
            ungroup->index = root.IndexOf(group);
            CEditRecord ungrouping(EditKind::Ungroup, nullptr, std::move(ungroup));
            ASSERT_TRUE(window.document.ApplyEditRecord(ungrouping));
            CEditRecord removal(EditKind::RemoveFigure, removed,
                                std::make_unique<FigureRemovePayload>(&root));
            ASSERT_TRUE(window.document.ApplyEditRecord(removal));
        }
        window.Context().EndChange();
        ASSERT_TRUE(window.document.EndEdit());
        const std::vector<FigureSnapshot> after = window.Model();
        ExpectBoundsMeasuredAfresh(window, "after the step");

        window.Run(command_ids::kUndo);
        ExpectBoundsMeasuredAfresh(window, "after Undo");
        ExpectSameDocument(window.Model(), before, "after Undo", 1e-6);
        window.Run(command_ids::kRedo);
        ExpectBoundsMeasuredAfresh(window, "after Redo");
        ExpectSameDocument(window.Model(), after, "after Redo", 1e-6);
        window.Run(command_ids::kUndo);
        ExpectBoundsMeasuredAfresh(window, "after the second Undo");
    }
}

// Each figure's stored display rectangle, in tree order.
void CollectDisplayRects(CFigure& figure, std::vector<CDRect>& all)
{
    all.push_back(figure.GetDisplayRectValue());
    if (auto* group = dynamic_cast<CGroupFigure*>(&figure)) {
        for (const auto& child : group->GetChildren())
            CollectDisplayRects(*child, all);
    }
}

// Each walk that measures a group and invalidates it at once leaves the bounds, the display
// rectangles and the area to repaint that its two calls leave (UpdateBoundsKeepingMeasured or
// UpdateBounds, then Invalidate; or Invalidate, then UpdateBounds): for the page and for the
// turned group, with members moved without a measure, a member placed otherwise than the group
// places it, a guide and a member not yet in any context.
TEST(DeleteBatch, OneWalkThatMeasuresAndInvalidatesLeavesWhatTheTwoCallsLeave)
{
    const struct {
        const char* name;
        bool group; // the turned group, else the page's root
        void (*prepare)(BoundsScene&);
    } cases[] = {
        {"the page as it is", false, [](BoundsScene&) {}},
        {"boxes moved without a measure", false,
         [](BoundsScene& scene) {
             for (int number : {2, 9, 19}) {
                 CFigure& box = *scene.figures[static_cast<std::size_t>(number)];
                 box.OriginX.SetDouble(box.OriginX.GetValue() + 235.0);
                 box.OriginY.SetDouble(box.OriginY.GetValue() - 80.0);
                 box.MarkBoundsStale();
             }
         }},
        {"a member with no context yet, measured by nobody", false,
         [](BoundsScene& scene) {
             std::unique_ptr<CFigure> drawn =
                 scene.window.view.CreateShapeFromDrag({-300, -200}, {-250, -120});
             drawn->SetContext(nullptr);
             drawn->MarkBoundsStale();
             scene.window.Root().InsertChild(4, std::move(drawn));
         }},
        {"the group as it is", true, [](BoundsScene&) {}},
        {"the group turned without telling its members", true,
         [](BoundsScene& scene) {
             CFigure& group = *scene.figures[20];
             group.Angle.SetDouble(group.Angle.GetValue() + 0.5);
             group.OriginX.SetDouble(group.OriginX.GetValue() + 40.0);
         }},
    };
    const struct {
        const char* name;
        void (*once)(CGroupFigure&);
        void (*twice)(CGroupFigure&);
    } walks[] = {
        {"keeping the measured members, then invalidating",
         [](CGroupFigure& group) { group.UpdateBoundsKeepingMeasuredAndInvalidate(); },
         [](CGroupFigure& group) {
             group.UpdateBoundsKeepingMeasured();
             group.Invalidate();
         }},
        {"measuring every member, then invalidating",
         [](CGroupFigure& group) { group.UpdateBoundsAndInvalidate(); },
         [](CGroupFigure& group) {
             group.UpdateBounds();
             group.Invalidate();
         }},
        {"invalidating, then measuring every member",
         [](CGroupFigure& group) { group.InvalidateThenUpdateBounds(); },
         [](CGroupFigure& group) {
             group.Invalidate();
             group.UpdateBounds();
         }},
    };
    // Each case with each walk.
    for (std::size_t k = 0; k < std::size(cases) * std::size(walks); ++k) {
        const auto& c = cases[k / std::size(walks)];
        const auto& walk = walks[k % std::size(walks)];
        SCOPED_TRACE(c.name);
        SCOPED_TRACE(walk.name);
        BoundsScene plain;
        BoundsScene walked;
        const auto run = [&](BoundsScene& scene, bool once) {
            c.prepare(scene);
            CGroupFigure& target = c.group ? *dynamic_cast<CGroupFigure*>(scene.figures[20])
                                           : scene.window.Root();
            scene.window.Context().SetChangeRect(CDRect());
            (once ? walk.once : walk.twice)(target);
        };
        run(plain, false);
        run(walked, true);
        EXPECT_EQ(Bounds(walked.window), Bounds(plain.window));
        std::vector<CDRect> plainRects;
        std::vector<CDRect> walkedRects;
        CollectDisplayRects(plain.window.Root(), plainRects);
        CollectDisplayRects(walked.window.Root(), walkedRects);
        ASSERT_EQ(walkedRects.size(), plainRects.size());
        for (std::size_t i = 0; i < plainRects.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "figure " << i);
            EXPECT_TRUE(walkedRects[i] == plainRects[i]);
        }
        const CDRect& plainArea = plain.window.Context().GetChangeRect();
        const CDRect& walkedArea = walked.window.Context().GetChangeRect();
        EXPECT_FALSE(plainArea.IsEmpty());
        EXPECT_TRUE(walkedArea == plainArea)
            << walkedArea.left << " " << walkedArea.top << " " << walkedArea.right << " "
            << walkedArea.bottom << " against " << plainArea.left << " " << plainArea.top << " "
            << plainArea.right << " " << plainArea.bottom;
    }
}

// Delete, Undo and Redo leave each scroll bar's range as a fresh measure of the page finds it,
// whether the deleted figure widened the ranges or not.
TEST(DeleteBatch, DeleteUndoAndRedoLeaveTheScrollRangesAFreshUpdateFinds)
{
    const struct {
        const char* name;
        CDPoint at; // the deleted box's corner
        bool widens; // the box reaches past the page and widens the ranges
    } cases[] = {
        {"a box far past the page's corner", {6000, 5000}, true},
        {"a box inside the page", {600, 500}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BoundsScene scene;
        CommandsWindow& window = scene.window;
        CFigure* box = window.Box(c.at);
        window.view.UpdateScrollRanges();
        const std::vector<int> before = window.ScrollRanges();
        window.Select({box, scene.figures[3]});
        window.Run(command_ids::kDelete);
        const std::vector<int> deleted = window.ExpectFreshScrollRanges("after Delete");
        EXPECT_EQ(deleted != before, c.widens);
        window.Run(command_ids::kUndo);
        EXPECT_EQ(window.ExpectFreshScrollRanges("after Undo"), before);
        window.Run(command_ids::kRedo);
        EXPECT_EQ(window.ExpectFreshScrollRanges("after Redo"), deleted);
    }
}

// Writes a figure's stored bounds as a measure would have left them.
struct StoredBoundsWriter : CFigure {
    static void Write(CFigure& figure, CDPoint min, CDPoint max)
    {
        figure.*(&StoredBoundsWriter::m_BoundsMin) = min;
        figure.*(&StoredBoundsWriter::m_BoundsMax) = max;
    }
};

// The bit patterns of every figure's stored bounds, in tree order, and of a result: NaN and a
// negative zero compare as what they are.
std::vector<std::uint64_t> BoundsBits(CFigure& root, std::initializer_list<CDPoint> results)
{
    std::vector<std::uint64_t> bits;
    const auto add = [&](const CDPoint& point) {
        bits.push_back(std::bit_cast<std::uint64_t>(point.x));
        bits.push_back(std::bit_cast<std::uint64_t>(point.y));
    };
    for (const CDPoint& point : results)
        add(point);
    std::vector<StoredBounds> all;
    CollectBounds(root, all);
    for (const StoredBounds& each : all) {
        add(each.min);
        add(each.max);
        bits.push_back(static_cast<std::uint64_t>(each.answer));
    }
    return bits;
}

// The flush's one walk leaves every stored bound that UnionBounds leaves and answers what
// GetBounds then answers, bit for bit: with a group member left stale, a NaN in a box's bounds
// and a negative zero beside a positive one (where the order of a union shows), and for a page
// of guides only.
TEST(DeleteBatch, OneWalkForTheFlushTakesTheBoundsTheTwoWalksTake)
{
    const struct {
        const char* name;
        bool guidesOnly;
        void (*prepare)(BoundsScene&);
    } cases[] = {
        {"the page as it is", false, [](BoundsScene&) {}},
        {"a member of the group moved, the group's bounds not yet widened", false,
         [](BoundsScene& scene) {
             auto& group = dynamic_cast<CGroupFigure&>(*scene.figures[20]);
             CFigure& member = *group.GetChild(1);
             member.OriginX.SetDouble(member.OriginX.GetValue() + 700.0);
             member.UpdateBounds();
         }},
        {"a NaN in the first box's bounds", false,
         [](BoundsScene& scene) {
             CFigure& box = *scene.figures[0]; // first in the list
             const double nan = std::numeric_limits<double>::quiet_NaN();
             StoredBoundsWriter::Write(box, {box.GetBoundsMin().x, nan}, box.GetBoundsMax());
         }},
        {"a negative zero after a positive one at the left", false,
         [](BoundsScene& scene) {
             for (const auto& [number, left] : {std::pair{1, 0.0}, std::pair{13, -0.0}}) {
                 CFigure& box = *scene.figures[static_cast<std::size_t>(number)];
                 StoredBoundsWriter::Write(box, {left, box.GetBoundsMin().y}, box.GetBoundsMax());
             }
         }},
        {"guides only", true, [](BoundsScene&) {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto run = [&](bool once) {
            std::unique_ptr<BoundsScene> scene;
            std::unique_ptr<CommandsWindow> guides;
            CommandsWindow* window = nullptr;
            if (c.guidesOnly) {
                guides = std::make_unique<CommandsWindow>();
                guides->Guide(300);
                guides->Guide(500);
                window = guides.get();
            } else {
                scene = std::make_unique<BoundsScene>();
                c.prepare(*scene);
                window = &scene->window;
            }
            CGroupFigure& root = window->Root();
            CDPoint min(-1, -1);
            CDPoint max(-1, -1);
            BOOL first = TRUE;
            CDPoint shownMin;
            CDPoint shownMax;
            BOOL any = FALSE;
            if (once) {
                any = root.UnionBoundsThenGetBounds(min, max, first, shownMin, shownMax);
            } else {
                root.UnionBounds(min, max, first);
                any = root.GetBounds(shownMin, shownMax);
            }
            std::vector<std::uint64_t> bits =
                BoundsBits(root, {min, max, any ? shownMin : CDPoint(), any ? shownMax : CDPoint()});
            bits.push_back(static_cast<std::uint64_t>(first));
            bits.push_back(static_cast<std::uint64_t>(any));
            return bits;
        };
        EXPECT_EQ(run(true), run(false));
    }
}

// ---- Unlinking a deleted figure once

// What the page's links hold, and what they and the cells say of every cell of the page's
// figures and of the figure unlinked.
struct LinkState {
    std::size_t references = 0;
    std::size_t dirty = 0;
    std::size_t glueTargets = 0;
    std::vector<const CFigure*> changed;
    std::vector<const CFigure*> glue; // each figure's begin and end target
    std::vector<std::string> cells;
    friend bool operator==(const LinkState&, const LinkState&) = default;
};

void CollectCellStates(const CLinkRegistry& links, CFigure& figure, LinkState& state)
{
    std::vector<CCell*> cells = {
        &figure.Width,    &figure.Height, &figure.Angle,   &figure.OriginX, &figure.OriginY,
        &figure.FlipX,    &figure.FlipY,  &figure.LocPinX, &figure.LocPinY, &figure.BeginX(),
        &figure.BeginY(), &figure.EndX(), &figure.EndY()};
    if (auto* shape = dynamic_cast<CGeometryFigure*>(&figure)) {
        for (const auto& section : shape->GetSections()) {
            for (int r = 0; r < section->GetRowCount(); ++r) {
                for (int part = RowPart::X; part <= RowPart::D; ++part) {
                    if (CCell* cell = section->GetRow(r)->GetCell(part))
                        cells.push_back(cell);
                }
            }
        }
    }
    for (const CCell* cell : cells) {
        state.cells.push_back(std::to_string(cell->GetKindByte()) +
                              (cell->IsVisited() ? " visited" : " -") +
                              (cell->IsGuarded() ? " guarded" : " -") +
                              (cell->IsValid() ? " valid" : " -") +
                              (links.IsCellPending(cell) ? " pending " : " - ") +
                              cell->GetFormula());
    }
    state.glue.push_back(figure.GetBeginConnect());
    state.glue.push_back(figure.GetEndConnect());
    if (auto* group = dynamic_cast<CGroupFigure*>(&figure)) {
        for (const auto& child : group->GetChildren())
            CollectCellStates(links, *child, state);
    }
}

LinkState LinksOf(CommandsWindow& window, CFigure& unlinked)
{
    const CLinkRegistry& links = window.Context().GetPage()->GetLinkRegistry();
    LinkState state;
    state.references = links.GetReferenceCount();
    state.dirty = links.GetDirtyCount();
    state.glueTargets = links.GetGlueTargetCount();
    state.changed.assign(links.GetChangedFigures().begin(), links.GetChangedFigures().end());
    CollectCellStates(links, window.Root(), state);
    CollectCellStates(links, unlinked, state);
    return state;
}

std::string ReadName(CFigure& figure, const char* cell)
{
    return "ObjID" + std::to_string(figure.GetId()) + "." + cell;
}

// Delete unlinks each figure (clearing the formulas that read it) before the document detaches
// it, and the document then leaves the links alone: a second walk of the figure's cells would
// find nothing left to change, whatever the figure read, was read by or was glued to.
TEST(DeleteBatch, AFigureUnlinkedOnceLeavesTheLinksAsASecondUnlinkWould)
{
    using namespace command_ids;
    const struct {
        const char* name;
        int unlinked; // 0 reads 2, is read by 1, a connector 5 joins it to 3; 6 a group of 7, 8
    } cases[] = {
        {"a box that reads, is read and is glued to", 0},
        {"a box another reads", 2},
        {"the connector", 5},
        {"a group whose members read and are read", 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CommandsWindow window;
        std::vector<CFigure*> figures;
        for (int i = 0; i < 5; ++i)
            figures.push_back(window.Box({100.0 + 200 * i, 200}));
        window.Select({figures[0], figures[3]});
        window.Run(kSmartConnect);
        const std::vector<CFigure*> order = window.Order();
        figures.push_back(order.back()); // the connector
        ASSERT_EQ(figures[5]->GetBeginConnect(), figures[0]);
        CFigure* first = window.Box({300, 600});
        CFigure* second = window.Box({500, 600});
        window.Select({first, second});
        window.Run(kGroup);
        figures.push_back(window.view.GetSelectedFigures().at(0));
        figures.push_back(first);
        figures.push_back(second);
        window.Context().BeginChange();
        ASSERT_TRUE(figures[1]->EditCellFormula(&figures[1]->Width,
                                                ReadName(*figures[0], "Width") + "*2"));
        ASSERT_TRUE(figures[0]->EditCellFormula(&figures[0]->Height,
                                                ReadName(*figures[2], "Width") + "/2"));
        ASSERT_TRUE(figures[8]->EditCellFormula(&figures[8]->Height,
                                                ReadName(*figures[7], "Width") + "/4"));
        ASSERT_TRUE(figures[4]->EditCellFormula(&figures[4]->Height,
                                                ReadName(*figures[8], "Width") + "/3"));
        window.Context().EndChange();
        ASSERT_DOUBLE_EQ(figures[1]->Width.GetValue(), 2 * figures[0]->Width.GetValue());
        ASSERT_GT(window.Context().GetPage()->GetLinkRegistry().GetReferenceCount(), 0u);

        CFigure& figure = *figures[static_cast<std::size_t>(c.unlinked)];
        window.Context().BeginChange();
        figure.Unlink(TRUE);
        const LinkState once = LinksOf(window, figure);
        figure.Unlink(FALSE);
        EXPECT_EQ(LinksOf(window, figure), once);
        window.Context().EndChange();
    }
}

} // namespace

// The one walk that finds where many figures stand in a group's list answers, for each figure
// the list holds, the index IndexOf gives, and nothing for the others: null, named twice, a
// member of a group inside the list, a figure of no list.
TEST(DeleteBatch, MemberPositionsFoundInOneWalkAreTheIndexesOfTheListsFigures)
{
    DeleteScene scene;
    // Enough boxes that the table of the figures sought is larger than its first size, and
    // that many addresses share a first place in it.
    for (int i = 0; i < 70; ++i)
        scene.boxes.push_back(scene.window.Box({100.0 + 30 * (i % 20), 800.0 + 70 * (i / 20)}));
    CGroupFigure& root = scene.window.Root();
    std::unique_ptr<CFigure> loose =
        scene.window.view.CreateShapeFromDrag({-300, -200}, {-250, -120});
    const auto everyThird = [&] {
        std::vector<CFigure*> figures;
        for (std::size_t i = 0; i < scene.boxes.size(); i += 3)
            figures.push_back(scene.boxes[i]);
        return figures;
    };
    const struct {
        const char* name;
        std::vector<CFigure*> figures;
    } cases[] = {
        {"none", {}},
        {"one box", {scene.boxes[7]}},
        {"the group and the last box", {scene.group, scene.boxes.back()}},
        {"every third box", everyThird()},
        {"every box, backwards", {scene.boxes.rbegin(), scene.boxes.rend()}},
        {"named twice, and null",
         {scene.boxes[3], nullptr, scene.boxes[3], scene.boxes[40], nullptr, scene.boxes[40]}},
        {"members of the group inside the list",
         {scene.members[0], scene.boxes[2], scene.members[8]}},
        {"a figure of no list", {loose.get(), scene.boxes[0]}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CPointerMap<CFigure, int> expected;
        for (const CFigure* figure : c.figures) {
            if (const int index = root.IndexOf(figure); index >= 0)
                *expected.Insert(figure).first = index;
        }
        EXPECT_EQ(FindMemberPositions(root, c.figures), expected);
        const CPointerMap<CFigure, int> found = FindMemberPositions(root, c.figures);
        for (const CFigure* figure : c.figures) {
            if (!figure)
                continue;
            EXPECT_EQ(FoundMemberPosition(found, root, figure), root.IndexOf(figure));
        }
    }
}
