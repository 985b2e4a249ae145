// A seeded random script of edits over a small document, with undo and redo interleaved: every
// undo and redo must land exactly on the document as it was when that point of the history was
// recorded. Set SCHEMOGRAPH_UNDO_SEED to replay one seed.

#include "document/edit_record.h"
#include "document/page.h"
#include "figures/group_figure.h"
#include "text/text_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Largest difference allowed between two numbers of a digest, since undoing a move or a grouping
// may leave rounding errors. The text part has no such allowance.
constexpr double kTolerance = 1e-6;

/// A box that reacts to its changed cells as every figure does.
class CScriptBox : public CBoxFigure {
public:
    using CBoxFigure::CBoxFigure;

    // Calls the handler of CFigure directly and so passes over the one of CBoxFigure.
    BOOL OnCellChanged(CCell* cell) override { return CFigure::OnCellChanged(cell); }
};

// The model of the document in a form that is quick to take at every step: the texts (names,
// formulas, pointers, kinds and states) in one string, the numbers in one list. It covers what
// the full snapshot of the other undo tests covers, without a name per field.
struct Digest {
    // Compared character by character, so whatever must match exactly goes here.
    std::string text;
    // Compared in order and with a tolerance. Position is the only key, so figures must be visited
    // in the same order each time.
    std::vector<double> numbers;
};

// Separates formula and text with a bar, so that characters moving from one to the other still
// show as a difference.
void AddCell(Digest& d, const CCell& cell)
{
    d.numbers.push_back(cell.GetValue());
    d.text += cell.GetFormula();
    d.text += '|';
    d.text += cell.GetText();
    d.text += '|';
    // The mask keeps the low six bits, 0 to 63, which map to the characters from '0' to 'o'. The
    // states are added one by one below.
    d.text += static_cast<char>('0' + (cell.GetKindByte() & 0x3F));
    d.text += cell.IsVisited() ? 'v' : '-';
    d.text += cell.IsGuarded() ? 'g' : '-';
    d.text += cell.IsValid() ? 'o' : '-';
    d.text += cell.IsUncompiled() ? 'u' : '-';
}

// Using addresses means that undo has to bring back the very same object, not an equal copy. The
// space keeps 12 followed by 3 apart from 1 followed by 23.
void AddPointer(Digest& d, const void* pointer)
{
    d.text += std::to_string(reinterpret_cast<std::uintptr_t>(pointer));
    d.text += ' ';
}

// Adds the figure's own state and then its children, recursively. The index is stored as well, so
// a figure that returns at another place among its siblings counts as a difference.
void AddFigure(Digest& d, CFigure& figure, int index)
{
    d.text += "\nfigure ";
    AddPointer(d, &figure);
    AddPointer(d, figure.GetParent());
    AddPointer(d, figure.GetHyperlink());
    AddPointer(d, figure.GetBeginConnect());
    AddPointer(d, figure.GetEndConnect());
    d.text += figure.GetName() + "|" + figure.GetInfoText() + "|";
    for (int value : {index, figure.GetId(), figure.GetLayer(), static_cast<int>(figure.Is2D())})
        d.numbers.push_back(value);
    for (const CCell* cell : {&figure.Width, &figure.Height, &figure.Angle, &figure.OriginX,
                              &figure.OriginY, &figure.LocPinX, &figure.LocPinY})
        AddCell(d, *cell);
    for (const CCell* cell :
         {static_cast<const CCell*>(&figure.FlipX), static_cast<const CCell*>(&figure.FlipY),
          static_cast<const CCell*>(&figure.GetFillFormat().FillForegnd)})
        AddCell(d, *cell);
    // Begin and end points are read only from figures that are not 2D.
    if (!figure.Is2D()) {
        for (const CCell* cell :
             {&figure.BeginX(), &figure.BeginY(), &figure.EndX(), &figure.EndY()})
            AddCell(d, *cell);
    }
    const LineFormat& line = figure.GetLineFormat();
    const FillFormat& fill = figure.GetFillFormat();
    for (double value :
         {static_cast<double>(line.LineStyle), static_cast<double>(line.LineWidth),
          static_cast<double>(line.LineColor), static_cast<double>(line.BeginArrow),
          static_cast<double>(line.EndArrow), static_cast<double>(line.ArrowSize),
          static_cast<double>(fill.FillBackgnd), static_cast<double>(fill.FillPattern),
          static_cast<double>(fill.ShadowPattern), static_cast<double>(fill.ShadowForegnd),
          static_cast<double>(fill.ShadowBackgnd), figure.GetNegLocPin().x,
          figure.GetNegLocPin().y})
        d.numbers.push_back(value);
    const FigureTransform& t = figure.GetParentTransform();
    for (double value :
         {t.x, t.y, t.angle, static_cast<double>(t.flipX), static_cast<double>(t.flipY)})
        d.numbers.push_back(value);
    // Rows go in by address and by both cells, so a removed row has to come back as the same
    // object.
    for (const auto& row : figure.GetUserCells()) {
        AddPointer(d, row.get());
        AddCell(d, row->X);
        AddCell(d, row->Y);
    }
    // A figure may have no text block. For the runs, the address and the end position are enough
    // to show a split, a merge or a shift.
    if (CTextBlock* block = figure.GetTextBlock(0)) {
        d.text += "text " + block->GetText() + "|";
        for (const auto& run : block->GetCharRuns()) {
            AddPointer(d, run.get());
            d.numbers.push_back(run->End);
        }
        for (const auto& run : block->GetParaRuns()) {
            AddPointer(d, run.get());
            d.numbers.push_back(run->End);
        }
    }
    if (auto* group = dynamic_cast<CGroupFigure*>(&figure)) {
        for (std::size_t i = 0; i < group->GetChildCount(); ++i)
            AddFigure(d, *group->GetChild(i), static_cast<int>(i));
    }
}

Digest TakeDigest(CSchematDoc& document)
{
    Digest d;
    CDrawing& drawing = document.GetDrawing();
    for (int i = 0; i < drawing.GetPageCount(); ++i) {
        CPage& page = *drawing.GetPage(i);
        d.text += "\npage ";
        AddPointer(d, &page);
        d.text += page.GetName() + "|";
        d.numbers.push_back(page.GetId());
        // A page may be without a root figure; its address, name and id are still covered.
        if (page.GetRoot())
            AddFigure(d, *page.GetRoot(), 0);
    }
    return d;
}

// Where the digests differ, or empty when they agree.
std::string FirstDifference(const Digest& actual, const Digest& expected)
{
    if (actual.text != expected.text) {
        std::size_t at = 0;
        while (at < actual.text.size() && at < expected.text.size() &&
               actual.text[at] == expected.text[at])
            ++at;
        // Shows 200 characters starting at most 120 before the difference: one at 500 prints 380
        // to 579. The start never lies beyond the shared beginning of both texts, so substr is
        // within range for each.
        const std::size_t from = at > 120 ? at - 120 : 0;
        return "the texts differ at " + std::to_string(at) + ": ..." +
               actual.text.substr(from, 200) + "\nexpected ..." + expected.text.substr(from, 200);
    }
    // Has to be settled before the loop, which uses the index of one list for both.
    if (actual.numbers.size() != expected.numbers.size())
        return std::to_string(actual.numbers.size()) + " numbers instead of " +
               std::to_string(expected.numbers.size());
    for (std::size_t i = 0; i < actual.numbers.size(); ++i) {
        const double a = actual.numbers[i];
        const double e = expected.numbers[i];
        // The first test accepts equal infinities, whose difference would be NaN. Two NaNs count
        // as equal, and a single NaN fails all three tests and is reported.
        if (!(a == e || (std::isnan(a) && std::isnan(e)) || std::fabs(a - e) <= kTolerance))
            return "number " + std::to_string(i) + " is " + std::to_string(a) + ", expected " +
                   std::to_string(e);
    }
    return {};
}

// Holds the small document and the script that edits it. RunScript picks an undo, a redo or a call
// of Edit for each step and keeps one digest per point of the history to compare with.
class RandomUndoScriptTest : public TextBlockTest {
protected:
    RandomUndoScriptTest()
    {
        SetLayout("pump\nvalve", {4, 10}, {5, 10});
        Refresh();
        m_Figure->SetContext(&m_Context);
        m_Figure->AssignNewId();
        // The id is kept because the pointer does not stay good: the script may delete this figure
        // and later drop the step that owns it.
        m_TextFigureId = m_Figure->GetId();
        // Three boxes, at x = 100, 250 and 400.
        for (int i = 0; i < 3; ++i)
            AddScriptBox(100.0 + 150 * i, 400);
        auto page = std::make_unique<CPage>();
        page->SetRoot(std::make_unique<CGroupFigure>());
        page->SetName("Back");
        page->SetId(1);
        Drawing().AddPage(std::move(page));
        m_Document.RenumberPages();
        // Work left pending by the setup has to run now, or the first edit would carry it out and
        // the first digest would not match after an undo.
        Settle();
    }

    void Settle()
    {
        // An empty change is enough: closing it lets the context process what is pending.
        m_Context.BeginChange();
        m_Context.EndChange();
    }

    // Adds the box straight to the root without a record, so it belongs to the starting document
    // and cannot be undone.
    CFigure& AddScriptBox(double x, double y)
    {
        auto box = std::make_unique<CScriptBox>(&Root(), CDPoint());
        Place(*box,
              {.width = 80, .height = 40, .originX = x, .originY = y, .pinX = 40, .pinY = 20});
        box->SetContext(&m_Context);
        box->AssignNewId();
        CFigure& added = *box;
        Root().AddChild(std::move(box));
        added.SetParentTransform(Root().GetChildTransform());
        return added;
    }

    CFigure* PickChild(std::mt19937& random)
    {
        const std::size_t count = Root().GetChildCount();
        // Needed before the draw below, where count - 1 would wrap round to a huge number for an
        // empty root.
        if (count == 0)
            return nullptr;
        return Root().GetChild(std::uniform_int_distribution<std::size_t>(0, count - 1)(random));
    }

    // One edit of the script, inside the open step. Answers a short name for the log.
    std::string Edit(std::mt19937& random)
    {
        const auto pick = [&](int low, int high) {
            return std::uniform_int_distribution<int>(low, high)(random);
        };
        // Ten equally likely choices. A choice that finds nothing to work on returns early with a
        // name starting with "no", and its step stays empty.
        switch (pick(0, 9)) {
        case 0: { // a drawing tool adds a box, keeping the page small
            if (Root().GetChildCount() >= 6)
                return "no add";
            auto box = std::make_unique<CScriptBox>(&Root(), CDPoint());
            Place(*box, {.width = 30.0 + pick(0, 50),
                         .height = 20.0 + pick(0, 30),
                         .originX = 50.0 * pick(1, 12),
                         .originY = 40.0 * pick(1, 12),
                         .angleDegrees = 15.0 * pick(0, 3)});
            box->SetContext(&m_Context);
            box->AssignNewId();
            CFigure& added = *box;
            // Inserting does not record by itself here, so the inverse is handed over separately:
            // the history stores what undo has to do, which for an added figure is its removal.
            m_Document.InsertFigure(std::move(box), Root(), -1);
            m_Document.RecordEdit(std::make_unique<CEditRecord>(
                EditKind::RemoveFigure, &added, std::make_unique<FigureRemovePayload>(&Root())));
            return "add";
        }
        case 1: { // Delete
            CFigure* figure = PickChild(random);
            // Two figures always remain after a delete, so later choices still have something to
            // pick.
            if (!figure || Root().GetChildCount() < 3)
                return "no delete";
            CEditRecord change(EditKind::RemoveFigure, figure,
                               std::make_unique<FigureRemovePayload>(&Root()));
            m_Document.ApplyEditRecord(change);
            return "delete";
        }
        case 2: { // Group two figures
            CFigure* a = PickChild(random);
            CFigure* b = PickChild(random);
            // The two picks are independent and may hit the same figure. On an empty root both are
            // null, which the first test covers.
            if (!a || a == b)
                return "no group";
            // Puts the lower figure first, so the members are in child order and the group takes
            // the place of the lower one.
            if (Root().IndexOf(a) > Root().IndexOf(b))
                std::swap(a, b);
            auto group = std::make_unique<CGroupFigure>(&Root(), CDPoint());
            // The reference outlives the move of the pointer into the payload, and the steps after
            // the record still need the group.
            CGroupFigure& made = *group;
            made.SetContext(&m_Context);
            made.AssignNewId();
            auto payload = std::make_unique<GroupPayload>();
            payload->group = std::move(group);
            payload->members = {a, b};
            payload->parent = &Root();
            payload->index = Root().IndexOf(a);
            CEditRecord change(EditKind::Regroup, &made, std::move(payload));
            m_Document.ApplyEditRecord(change);
            // The group can only take its size once the members are inside, and the members'
            // formulas must come after that, as they relate to the size of the group.
            made.FitToContents();
            for (const auto& member : made.GetChildren()) {
                member->MakeYRelativeToParent();
                member->MakeXRelativeToParent();
            }
            return "group";
        }
        case 3: { // Ungroup
            CFigure* figure = PickChild(random);
            // A null pick stays null through the cast, so an empty root and a figure that is no
            // group leave by the same return.
            auto* group = dynamic_cast<CGroupFigure*>(figure);
            if (!group)
                return "no ungroup";
            auto payload = std::make_unique<UngroupPayload>();
            payload->parent = &Root();
            payload->index = Root().IndexOf(group);
            // The children take consecutive places from the group's own on: a group at 2 with
            // three children gives 2, 3 and 4.
            for (std::size_t i = 0; i < group->GetChildCount(); ++i)
                payload->positions.push_back(payload->index + static_cast<int>(i));
            CEditRecord change(EditKind::Ungroup, nullptr, std::move(payload));
            m_Document.ApplyEditRecord(change);
            return "ungroup";
        }
        case 4: { // Move
            CFigure* figure = PickChild(random);
            if (!figure)
                return "no move";
            // Both distances may come out as 0, in which case the figure does not move.
            figure->MoveByUndoable(CDPoint(pick(-40, 40), pick(-40, 40)), nullptr);
            return "move";
        }
        case 5: { // a line or fill property
            CFigure* figure = PickChild(random);
            if (!figure)
                return "no property";
            // Draws among the ids from LineStyle to FillForegnd. Not every pair of kind and value
            // is valid, for example an arrow size above 4; such a record is refused, and the
            // answer is ignored because the digest check covers it.
            const int kind = pick(FigurePropertyId::LineStyle, FigurePropertyId::FillForegnd);
            CEditRecord change(kind, figure, pick(0, 16));
            m_Document.RunEditRecord(change, TRUE);
            return "property";
        }
        case 6: { // text of the text figure
            // Found by its id: once its removal has left the history the text figure is
            // freed, and a new box may take its address.
            m_Figure = nullptr;
            for (std::size_t i = 0; i < Root().GetChildCount(); ++i) {
                if (Root().GetChild(i)->GetId() == m_TextFigureId)
                    m_Figure = dynamic_cast<CTextFigure*>(Root().GetChild(i));
            }
            if (!m_Figure)
                return "no text";
            CTextBlock& block = Block();
            const int length = block.GetTextLength();
            // Start and end always form a valid range within the text. Equal ends insert, an empty
            // text deletes, and both together change nothing.
            const int start = pick(0, length);
            const int end = pick(start, length);
            const char* texts[] = {"", "x", "ab\ncd", "flow"};
            block.ReplaceRange(TextRangeChange(texts[pick(0, 3)], start, end), TRUE);
            return "text";
        }
        case 7: { // a row of the Variables section
            CFigure* figure = PickChild(random);
            if (!figure)
                return "no row";
            // With no rows the second draw is skipped and a row is added; otherwise adding and
            // removing are equally likely.
            if (!figure->GetUserCells().empty() && pick(0, 1) == 0)
                figure->RemoveVariable(0);
            else
                figure->AddVariable();
            return "row";
        }
        case 8: { // add a page behind the first
            auto payload = std::make_unique<PageRestorePayload>();
            payload->page = std::make_unique<CPage>();
            payload->page->SetRoot(std::make_unique<CGroupFigure>());
            // The page count itself is a valid place and appends the page. 0 is never drawn, so
            // the first page keeps its place.
            payload->index = pick(1, Drawing().GetPageCount());
            payload->renumber = 1; // the pages' ids stay their positions
            CEditRecord change(EditKind::RestorePage, nullptr, std::move(payload));
            m_Document.ApplyEditRecord(change);
            return "add page";
        }
        default: { // remove a page behind the first
            if (Drawing().GetPageCount() < 2)
                return "no page";
            auto payload = std::make_unique<PageRemovePayload>();
            // Starts at 1 for the same reason: the first page is never removed.
            payload->index = pick(1, Drawing().GetPageCount() - 1);
            payload->renumber = TRUE;
            CEditRecord change(EditKind::RemovePage, nullptr, std::move(payload));
            m_Document.ApplyEditRecord(change);
            return "remove page";
        }
        }
    }

    // Runs the script; answers an empty text or the first failure with its step.
    std::string RunScript(unsigned seed, int steps)
    {
        // The engine's sequence is fixed by the C++ standard but the distributions are not, so a
        // seed is sure to repeat its script only with the same standard library.
        std::mt19937 random(seed);
        CUndoHistory& history = Drawing().GetUndoHistory();
        // states[i] is the document with the history's current index at i - 1.
        std::deque<Digest> states{TakeDigest(m_Document)};
        std::string log;
        for (int step = 0; step < steps; ++step) {
            // 0 and 1 ask for an undo, 2 and 3 for a redo, the rest for an edit. An undo that is
            // not possible turns into a redo if there is one, and otherwise into an edit.
            const int action = std::uniform_int_distribution<int>(0, 9)(random);
            std::string what;
            if (action < 2 && history.CanUndo()) {
                m_Document.Undo();
                what = "undo";
            } else if (action < 4 && history.CanRedo()) {
                m_Document.Redo();
                what = "redo";
            } else {
                // Read before the step opens, since storing the step moves the index.
                const int before = history.GetCurrentIndex();
                m_Document.BeginEdit();
                m_Context.BeginChange();
                what = Edit(random);
                m_Context.EndChange();
                if (m_Document.EndEdit()) {
                    // Keeps the states up to the one before this edit and drops those that could
                    // be reached by redo. With the index at 0 two states stay, the start and the
                    // one after the first step, and the new digest becomes the third.
                    states.resize(static_cast<std::size_t>(before) + 2);
                    states.push_back(TakeDigest(m_Document));
                    // There is one state more than there are steps. At the limit the step count
                    // stops growing, so the extra state is the one whose step was dropped.
                    if (states.size() > static_cast<std::size_t>(history.GetStepCount()) + 1)
                        states.pop_front(); // the oldest step fell off at the limit
                } else {
                    // Nothing was recorded: nothing may have changed either.
                    const std::string difference = FirstDifference(
                        TakeDigest(m_Document),
                        states[static_cast<std::size_t>(history.GetCurrentIndex()) + 1]);
                    if (!difference.empty())
                        return "step " + std::to_string(step) + " (" + what +
                               ") changed the document without a record: " + difference;
                }
            }
            log += what + " ";
            // Only undo and redo are compared here; after an edit the digest has either just been
            // stored or already been checked.
            if (what == "undo" || what == "redo") {
                const std::string difference = FirstDifference(
                    TakeDigest(m_Document),
                    states[static_cast<std::size_t>(history.GetCurrentIndex()) + 1]);
                if (!difference.empty())
                    return "step " + std::to_string(step) + " (" + what + "): " + difference +
                           "\nlast steps: " + log.substr(log.size() > 400 ? log.size() - 400 : 0);
            }
        }
        return {};
    }

    int m_TextFigureId = 0;
};

TEST_F(RandomUndoScriptTest, EveryUndoAndRedoLandsOnTheRecordedDocument)
{
    std::vector<unsigned> seeds = {20261214u, 7u, 1234567u};
    int steps = 3400;
    // A chosen seed replaces the list and runs longer, 10000 steps in place of 3400. Text that is
    // not a number gives seed 0.
    if (const char* chosen = std::getenv("SCHEMOGRAPH_UNDO_SEED")) {
        seeds = {static_cast<unsigned>(std::strtoul(chosen, nullptr, 10))};
        steps = 10000;
    }
    for (unsigned seed : seeds) {
        // Each seed on a fresh history over the document as the last script left it.
        Drawing().GetUndoHistory().Clear();
        const std::string failure = RunScript(seed, steps);
        // Stops at the first seed that fails, since the next one would start from a document
        // already known to be wrong.
        ASSERT_TRUE(failure.empty())
            << "seed " << seed << " (SCHEMOGRAPH_UNDO_SEED=" << seed << "): " << failure;
    }
}

} // namespace
