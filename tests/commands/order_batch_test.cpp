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
                CSchematDoc& document = scene->window.document;
                document.BeginEdit();
                // A record added later runs earlier.
                for (std::size_t i = c.records.size(); i-- > 0;) {
                    const int kind = steps ? EditKind::SendToStepFront + static_cast<int>(i % 2)
                                           : EditKind::SendToFront + static_cast<int>(i % 4);
                    document.RecordEdit(std::make_unique<CEditRecord>(
                        kind, scene->Figure(c.records[i].first), c.records[i].second));
                }
                ASSERT_TRUE(document.EndEdit());
            }
            ExpectBatchedAsOneByOne(batched, single);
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
