// Undo runs a step's stacking records, and its records that put figures back, as one pass over
// each group's list: the model it leaves, and the inverses Redo runs, are those of running the
// records one at a time. Ungrouping back to ascending places merges the members in one pass.

#include "commands/commands_fixture.h"
#include "document/edit_record.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

using namespace command_ids;

// Figures by number: 0 to 7 are the root's boxes before the guide, 100 to 102 the members of
// a group that lies between them and the guide.
struct OrderScene {
    CommandsWindow window;
    std::vector<CFigure*> boxes;
    std::vector<CFigure*> members;

    OrderScene()
    {
        for (int i = 0; i < 8; ++i)
            boxes.push_back(window.Box({100.0 + 40 * i, 100.0 + 25 * i}));
        for (int i = 0; i < 3; ++i)
            members.push_back(window.Box({700.0 + 40 * i, 500.0}));
        window.Select(members);
        window.Run(kGroup);
        window.Guide(900);
        window.History().Clear();
    }
    CFigure* Figure(int number) { return number >= 100 ? members[number - 100] : boxes[number]; }
};

// Records one step of stacking records, (figure, index) in the order in which they run; the
// kinds cycle through `kinds` kinds from `first`.
void RecordOrderStep(OrderScene& scene, const std::vector<std::pair<int, int>>& records, int first,
                     int kinds)
{
    CSchematDoc& document = scene.window.document;
    document.BeginEdit();
    // A record added later runs earlier.
    for (std::size_t i = records.size(); i-- > 0;) {
        const int kind = first + static_cast<int>(i % static_cast<std::size_t>(kinds));
        document.RecordEdit(
            std::make_unique<CEditRecord>(kind, scene.Figure(records[i].first), records[i].second));
    }
    ASSERT_TRUE(document.EndEdit());
}

// Runs the records of the current step one after the other, each recording its inverse into a
// step of its own, as a document without batched runs would; that step is left current.
void RunOneByOne(CSchematDoc& document)
{
    CUndoHistory& history = document.GetDrawing().GetUndoHistory();
    CEditStep* step = history.GetCurrentStep();
    ASSERT_NE(step, nullptr);
    document.BeginEdit();
    for (std::size_t i = 0; i < step->GetSize(); ++i)
        document.ApplyEditRecord(*step->GetAt(i));
    document.EndEdit();
}

// Runs the newest step one record at a time without recording.
void RunNewestOneByOne(CSchematDoc& document)
{
    CUndoHistory& history = document.GetDrawing().GetUndoHistory();
    CEditStep* step = history.GetStep(history.GetStepCount() - 1);
    ASSERT_NE(step, nullptr);
    for (std::size_t i = 0; i < step->GetSize(); ++i)
        document.ApplyEditRecord(*step->GetAt(i));
}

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

// After Undo of the current step (batched) in `batched` and the same records run one by one in
// `single`, the models agree; after Redo and the one-by-one inverses they agree again.
void ExpectBatchedAsOneByOne(OrderScene& batched, OrderScene& single)
{
    batched.window.document.Undo();
    RunOneByOne(single.window.document);
    ExpectSameDocument(Canonical(batched.window), Canonical(single.window), "after Undo");
    EXPECT_EQ(batched.window.Order().size(), single.window.Order().size());
    batched.window.document.Redo();
    RunNewestOneByOne(single.window.document);
    ExpectSameDocument(Canonical(batched.window), Canonical(single.window), "after Redo");
}

// A figure's number in the scene: its own, 50 for the group, -1 for the guide.
int NumberOf(OrderScene& scene, const CFigure* figure)
{
    for (int n : {0, 1, 2, 3, 4, 5, 6, 7, 100, 101, 102}) {
        if (scene.Figure(n) == figure)
            return n;
    }
    return figure == scene.members[0]->GetParent() ? 50 : -1;
}

// The root's order and the group's, by number.
std::vector<int> Orders(OrderScene& scene)
{
    std::vector<int> numbers;
    for (const CFigure* figure : scene.window.Order())
        numbers.push_back(NumberOf(scene, figure));
    numbers.push_back(-2);
    auto* group = dynamic_cast<CGroupFigure*>(scene.members[0]->GetParent());
    for (const CFigure* figure : CommandsWindow::Members(*group))
        numbers.push_back(NumberOf(scene, figure));
    return numbers;
}

// The records of a step as (kind, figure number, index).
std::vector<std::tuple<int, int, int>> Records(OrderScene& scene, const CEditStep& step)
{
    std::vector<std::tuple<int, int, int>> records;
    for (std::size_t i = 0; i < step.GetSize(); ++i) {
        const CEditRecord& record = *step.GetAt(i);
        records.emplace_back(record.GetKind(), NumberOf(scene, record.GetObject()),
                             record.GetValue());
    }
    return records;
}

// As ExpectBatchedAsOneByOne, and also: the orders agree after Undo and after Redo, and the
// inverses Undo leaves in the step are those that running the records one by one records.
void ExpectInversesAsOneByOne(OrderScene& batched, OrderScene& single)
{
    CEditStep* step = batched.window.History().GetCurrentStep();
    ASSERT_NE(step, nullptr);
    batched.window.document.Undo();
    RunOneByOne(single.window.document);
    const CEditStep* recorded = single.window.History().GetCurrentStep();
    ASSERT_NE(recorded, nullptr);
    EXPECT_EQ(Records(batched, *step), Records(single, *recorded));
    EXPECT_EQ(Orders(batched), Orders(single)) << "after Undo";
    ExpectSameDocument(Canonical(batched.window), Canonical(single.window), "after Undo");
    batched.window.document.Redo();
    RunNewestOneByOne(single.window.document);
    EXPECT_EQ(Orders(batched), Orders(single)) << "after Redo";
    ExpectSameDocument(Canonical(batched.window), Canonical(single.window), "after Redo");
}

TEST(OrderBatch, StackingRecordsRunAsOnePassLeaveWhatOneByOneLeaves)
{
    // (figure, index) in the order in which the records run; the kinds cycle through 116-119,
    // or through the two steps (a run of steps keeps its orders as plain lists).
    const struct {
        const char* name;
        std::vector<std::pair<int, int>> records;
    } cases[] = {
        {"front and back", {{0, 8}, {3, 0}, {5, 2}, {7, 4}}},
        {"one figure moved again and again", {{2, 5}, {2, 0}, {2, 3}, {6, 6}}},
        {"indexes outside the list are refused", {{1, 99}, {4, -1}, {6, 1}, {0, 9}}},
        {"two groups' lists", {{0, 3}, {100, 2}, {101, 0}, {7, 0}, {102, 1}}},
        {"steps back one place each", {{3, 2}, {4, 3}, {5, 4}, {6, 5}}},
        {"steps forward in both groups, then a far move, then a step",
         {{3, 4}, {100, 1}, {5, 6}, {0, 6}, {6, 5}}},
        {"the guide's place", {{4, 9}, {2, 8}}},
    };
    for (const auto& c : cases) {
        for (const bool steps : {false, true}) {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(steps ? "steps only" : "every kind");
            OrderScene batched;
            OrderScene single;
            for (OrderScene* scene : {&batched, &single}) {
                if (steps)
                    RecordOrderStep(*scene, c.records, EditKind::SendToStepFront, 2);
                else
                    RecordOrderStep(*scene, c.records, EditKind::SendToFront, 4);
            }
            ExpectBatchedAsOneByOne(batched, single);
        }
    }
}

TEST(OrderBatch, FarMovesSweepingOneWayLeaveWhatOneByOneLeaves)
{
    // (figure, index) in the order in which the records run, alternately 116 and 117. The
    // indexes do not rise and the figures come in the order of their places, up or down the
    // list, except where a case says otherwise (those run on the general orders).
    const struct {
        const char* name;
        std::vector<std::pair<int, int>> records;
    } cases[] = {
        {"ascending places to the guide's index", {{1, 9}, {3, 9}, {4, 9}}},
        {"ascending places to the front", {{2, 0}, {5, 0}, {7, 0}}},
        {"descending places, falling indexes", {{7, 6}, {6, 2}, {5, 0}}},
        {"the two ends of the list", {{0, 9}, {7, 0}}},
        {"one index, from before it and after it", {{2, 4}, {5, 4}, {6, 4}}},
        {"indexes where the figures stand", {{3, 3}, {4, 3}}},
        {"an adjacent run", {{4, 0}, {5, 0}, {6, 0}, {7, 0}}},
        {"every box", {{0, 8}, {1, 8}, {2, 8}, {3, 8}, {4, 8}, {5, 8}, {6, 8}, {7, 8}}},
        {"a group's members, descending", {{102, 2}, {101, 0}, {100, 0}}},
        {"every member of the group", {{100, 2}, {101, 2}, {102, 2}}},
        {"not so: a figure named twice", {{2, 5}, {2, 1}}},
        {"not so: two groups' lists", {{0, 3}, {100, 0}}},
        {"not so: places in no one order", {{5, 6}, {2, 4}, {6, 1}}},
        {"not so: a rising index", {{1, 2}, {3, 6}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OrderScene batched;
        OrderScene single;
        for (OrderScene* scene : {&batched, &single})
            RecordOrderStep(*scene, c.records, EditKind::SendToFront, 2);
        ExpectInversesAsOneByOne(batched, single);
    }
}

TEST(OrderBatch, UndoAndRedoOfBringToFrontAndSendToBackLeaveWhatOneByOneLeaves)
{
    // The figures selected, in the order of selecting them.
    const struct {
        const char* name;
        std::vector<int> selected;
    } cases[] = {
        {"the ends", {0, 7}},
        {"an adjacent run", {2, 3, 4}},
        {"scattered", {1, 4, 5, 7}},
        {"one figure", {3}},
        {"every box and the group", {0, 1, 2, 3, 4, 5, 6, 7, 50}},
        {"selected last to first", {6, 4, 2, 0}},
    };
    for (const auto& c : cases) {
        for (const UINT command : {kBringToFront, kSendToBack}) {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(command == kBringToFront ? "Bring to Front" : "Send to Back");
            OrderScene batched;
            OrderScene single;
            for (OrderScene* scene : {&batched, &single}) {
                std::vector<CFigure*> figures;
                for (int number : c.selected)
                    figures.push_back(number == 50 ? scene->members[0]->GetParent()
                                                   : scene->Figure(number));
                scene->window.Select(figures);
                scene->window.Run(command);
            }
            ExpectInversesAsOneByOne(batched, single);
        }
    }
}

TEST(OrderBatch, FiguresPutBackAsOnePassLeaveWhatOneByOneLeaves)
{
    // The figures removed in this order, one step; its undo puts them back, the last first.
    const struct {
        const char* name;
        std::vector<int> removed;
        int clampedRecord; // this record's index is set past the list's end; -1: none
    } cases[] = {
        {"ascending", {0, 3, 5, 7}, -1},
        {"descending", {7, 6, 5, 1}, -1},
        {"scattered", {4, 0, 6, 2, 3}, -1},
        {"a group's members and the root's", {100, 1, 102, 5}, -1},
        {"an index past the end", {2, 6, 0}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OrderScene batched;
        OrderScene single;
        for (OrderScene* scene : {&batched, &single}) {
            CSchematDoc& document = scene->window.document;
            document.BeginEdit();
            for (int number : c.removed) {
                CFigure* figure = scene->Figure(number);
                CEditRecord remove(EditKind::RemoveFigure, figure,
                                   std::make_unique<FigureRemovePayload>(
                                       dynamic_cast<CGroupFigure*>(figure->GetParent())));
                ASSERT_TRUE(document.ApplyEditRecord(remove));
            }
            ASSERT_TRUE(document.EndEdit());
            if (c.clampedRecord >= 0) {
                CEditStep* step = scene->window.History().GetCurrentStep();
                step->GetAt(static_cast<std::size_t>(c.clampedRecord))
                    ->GetPayloadAs<FigureRestorePayload>()
                    ->index = 999;
            }
        }
        ExpectBatchedAsOneByOne(batched, single);
    }
}

TEST(OrderBatch, UngroupToAscendingPlacesPutsEachMemberWhereInsertingOneByOneWould)
{
    // The members' places in the root when the group is dissolved again; where a place lies
    // past the end of the list, the member goes last, as inserting it one at a time would.
    const struct {
        const char* name;
        std::vector<int> places;
    } cases[] = {
        {"where they were", {1, 4, 6}},
        {"at the front", {0, 1, 2}},
        {"past the end", {3, 40, 41}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CommandsWindow window;
        std::vector<CFigure*> boxes;
        for (int i = 0; i < 7; ++i)
            boxes.push_back(window.Box({100.0 + 40 * i, 100.0 + 25 * i}));
        window.Select({boxes[1], boxes[4], boxes[6]});
        window.Run(kGroup);
        CEditStep* step = window.History().GetCurrentStep();
        ASSERT_NE(step, nullptr);
        auto* payload = step->GetAt(0)->GetPayloadAs<UngroupPayload>();
        ASSERT_NE(payload, nullptr);
        payload->positions = c.places;
        // The expected list: the others in their order, each member inserted in turn.
        std::vector<CFigure*> expected;
        for (CFigure* box : boxes) {
            if (box != boxes[1] && box != boxes[4] && box != boxes[6])
                expected.push_back(box);
        }
        const CFigure* members[] = {boxes[1], boxes[4], boxes[6]};
        for (std::size_t i = 0; i < 3; ++i) {
            const auto at = std::min(static_cast<std::size_t>(c.places[i]), expected.size());
            expected.insert(expected.begin() + static_cast<std::ptrdiff_t>(at),
                            const_cast<CFigure*>(members[i]));
        }
        window.Run(kUndo);
        EXPECT_EQ(window.Order(), expected);
    }
}

} // namespace
