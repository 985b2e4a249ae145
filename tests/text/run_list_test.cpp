#include "core/font_table.h"
#include "core/int_to_int_map.h"
#include "document/flat_file_fixtures.h"
#include "fixed_text_measurer.h"
#include "text/run_list.h"
#include "text_fixtures.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// ---- The list against a vector of owning pointers

/// A run that counts the live ones, so that a run the list should have deleted shows.
struct Counted {
    explicit Counted(int number) : id(number) { ++live; }
    ~Counted() { --live; }
    Counted(const Counted&) = delete;
    Counted& operator=(const Counted&) = delete;

    int id = 0;
    static inline int live = 0;
};

/// A stored Counted is its id, four bytes.
std::unique_ptr<std::uint8_t[]> StoredId(int id)
{
    auto bytes = std::make_unique<std::uint8_t[]>(sizeof(int));
    std::memcpy(bytes.get(), &id, sizeof(int));
    return bytes;
}

std::unique_ptr<Counted> MakeStoredRun(const std::uint8_t* bytes, const Counted* /*kind*/)
{
    int id = 0;
    std::memcpy(&id, bytes, sizeof(int));
    return std::make_unique<Counted>(id);
}

enum class Op {
    PushBack,    // a new run
    Insert,      // a new run before index a
    Erase,       // the run at index a
    EraseRange,  // runs a up to b
    PopBack,     //
    Resize,      // to a runs (new places empty)
    Clear,       //
    Reserve,     // room for a runs
    MoveOut,     // the runs go to a list of their own, which is then dropped
    MoveIn,      // a list of a new runs is moved onto this one
    MoveThrough, // the runs go to another list and come back
};

struct Step {
    Op op;
    int a = 0;
    int b = 0;
};

/// The ids of the runs in order; -1 for an empty place.
template <class List>
std::vector<int> Ids(const List& list)
{
    std::vector<int> ids;
    for (const auto& run : list)
        ids.push_back(run ? run->id : -1);
    return ids;
}

template <class List>
void Apply(List& list, const Step& step, int& nextId)
{
    switch (step.op) {
    case Op::PushBack: list.push_back(std::make_unique<Counted>(nextId++)); break;
    case Op::Insert: list.insert(list.begin() + step.a, std::make_unique<Counted>(nextId++)); break;
    case Op::Erase: list.erase(list.begin() + step.a); break;
    case Op::EraseRange: list.erase(list.begin() + step.a, list.begin() + step.b); break;
    case Op::PopBack: list.pop_back(); break;
    case Op::Resize: list.resize(static_cast<std::size_t>(step.a)); break;
    case Op::Clear: list.clear(); break;
    case Op::Reserve: list.reserve(static_cast<std::size_t>(step.a)); break;
    case Op::MoveOut: {
        List taken = std::move(list);
        list.clear(); // a moved-from list is empty; this is what the callers do with it
        break;
    }
    case Op::MoveIn: {
        List other;
        for (int i = 0; i < step.a; ++i)
            other.push_back(std::make_unique<Counted>(nextId++));
        list = std::move(other);
        break;
    }
    case Op::MoveThrough: {
        List other(std::move(list));
        list = std::move(other);
        break;
    }
    }
}

TEST(RunListTest, HoldsAndDeletesRunsAsAVectorOfOwningPointersDoes)
{
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    const std::vector<Case> cases = {
        {"one run", {{Op::PushBack}, {Op::Clear}, {Op::PushBack}, {Op::PopBack}}},
        {"grows past one",
         {{Op::PushBack}, {Op::PushBack}, {Op::PushBack}, {Op::PushBack}, {Op::PushBack}}},
        {"inserts at each end and inside",
         {{Op::Insert, 0}, {Op::Insert, 0}, {Op::Insert, 2}, {Op::Insert, 1}, {Op::Insert, 4}}},
        {"erases first, middle, last",
         {{Op::PushBack}, {Op::PushBack}, {Op::PushBack}, {Op::PushBack}, {Op::Erase, 0},
          {Op::Erase, 1}, {Op::Erase, 1}, {Op::Erase, 0}}},
        {"erases ranges",
         {{Op::PushBack}, {Op::PushBack}, {Op::PushBack}, {Op::PushBack}, {Op::PushBack},
          {Op::EraseRange, 1, 3}, {Op::EraseRange, 0, 0}, {Op::EraseRange, 0, 3}}},
        {"erases a whole short list", {{Op::PushBack}, {Op::EraseRange, 0, 1}, {Op::PushBack}}},
        {"resizes down and up",
         {{Op::PushBack}, {Op::PushBack}, {Op::PushBack}, {Op::Resize, 1}, {Op::Resize, 3},
          {Op::Resize, 0}, {Op::Resize, 1}, {Op::PushBack}}},
        {"reserves", {{Op::Reserve, 0}, {Op::Reserve, 1}, {Op::PushBack}, {Op::Reserve, 6},
                      {Op::PushBack}, {Op::Insert, 0}, {Op::Reserve, 2}, {Op::Erase, 2}}},
        {"moves one and many",
         {{Op::PushBack}, {Op::MoveThrough}, {Op::PushBack}, {Op::MoveThrough}, {Op::MoveOut},
          {Op::PushBack}, {Op::MoveIn, 3}, {Op::MoveIn, 1}, {Op::MoveIn, 0}, {Op::PushBack}}},
        {"kept room after clearing",
         {{Op::PushBack}, {Op::PushBack}, {Op::PushBack}, {Op::Clear}, {Op::Insert, 0},
          {Op::Insert, 1}, {Op::Erase, 0}, {Op::PopBack}, {Op::PushBack}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(Counted::live, 0);
        {
            RunList<Counted> list;
            std::vector<std::unique_ptr<Counted>> plain;
            int listId = 0;
            int plainId = 0;
            for (std::size_t i = 0; i < c.steps.size(); ++i) {
                SCOPED_TRACE(i);
                Apply(list, c.steps[i], listId);
                Apply(plain, c.steps[i], plainId);
                EXPECT_EQ(Ids(list), Ids(plain));
                EXPECT_EQ(list.size(), plain.size());
                EXPECT_EQ(list.empty(), plain.empty());
                EXPECT_GE(list.capacity(), list.size());
                // Every run alive is held by one of the two: nothing was left undeleted.
                int held = 0;
                for (const int id : Ids(list))
                    held += id >= 0;
                for (const int id : Ids(plain))
                    held += id >= 0;
                EXPECT_EQ(Counted::live, held);
                if (!list.empty()) {
                    EXPECT_EQ(list.front().get(), list.data()[0].get());
                    EXPECT_EQ(list.back().get(), list[list.size() - 1].get());
                }
            }
        }
        EXPECT_EQ(Counted::live, 0); // the lists deleted what they held
    }
}

// A list holding its run as stored bytes makes the run on the first use, and then does as a
// vector that held the run from the start.
TEST(RunListTest, AStoredRunIsMadeWhenFirstUsedAndThenBehavesAsHeld)
{
    using List = RunList<Counted>;
    using Plain = std::vector<std::unique_ptr<Counted>>;
    struct Use {
        const char* name;
        void (*list)(List&);
        void (*plain)(Plain&);
    };
    const std::vector<Use> uses = {
        {"begin", [](List& l) { (void)l.begin(); }, [](Plain&) {}},
        {"const end", [](List& l) { (void)std::as_const(l).end(); }, [](Plain&) {}},
        {"index", [](List& l) { (void)l[0]; }, [](Plain&) {}},
        {"front", [](List& l) { (void)l.front(); }, [](Plain&) {}},
        {"back", [](List& l) { (void)std::as_const(l).back(); }, [](Plain&) {}},
        {"data", [](List& l) { (void)l.data(); }, [](Plain&) {}},
        {"push back", [](List& l) { l.push_back(std::make_unique<Counted>(9)); },
         [](Plain& p) { p.push_back(std::make_unique<Counted>(9)); }},
        {"insert", [](List& l) { l.insert(l.begin(), std::make_unique<Counted>(9)); },
         [](Plain& p) { p.insert(p.begin(), std::make_unique<Counted>(9)); }},
        {"erase", [](List& l) { l.erase(l.begin()); }, [](Plain& p) { p.erase(p.begin()); }},
        {"pop back", [](List& l) { l.pop_back(); }, [](Plain& p) { p.pop_back(); }},
        {"reserve 3", [](List& l) { l.reserve(3); }, [](Plain&) {}},
    };
    for (const Use& use : uses) {
        SCOPED_TRACE(use.name);
        {
            List list;
            list.PutStored(StoredId(5));
            EXPECT_TRUE(list.IsStored());
            EXPECT_EQ(list.size(), 1u);
            EXPECT_EQ(list.capacity(), 1u);
            EXPECT_FALSE(list.empty());
            ASSERT_NE(list.StoredBytes(), nullptr);
            EXPECT_EQ(Counted::live, 0); // nothing made yet
            // Sizes that keep one run, and a move, leave it stored.
            list.reserve(1);
            list.resize(1);
            List moved(std::move(list));
            EXPECT_TRUE(list.empty());
            EXPECT_FALSE(list.IsStored());
            list = std::move(moved);
            EXPECT_TRUE(list.IsStored());
            EXPECT_EQ(Counted::live, 0);

            Plain plain;
            plain.push_back(std::make_unique<Counted>(5));
            use.list(list);
            use.plain(plain);
            EXPECT_FALSE(list.IsStored());
            EXPECT_EQ(list.StoredBytes(), nullptr);
            EXPECT_EQ(Ids(list), Ids(plain));
            list.push_back(std::make_unique<Counted>(11));
            plain.push_back(std::make_unique<Counted>(11));
            EXPECT_EQ(Ids(list), Ids(plain));
            EXPECT_EQ(Counted::live, static_cast<int>(2 * plain.size()));
        }
        EXPECT_EQ(Counted::live, 0);
    }
    // A stored run that goes unused is dropped with its bytes: clearing, assigning over it and
    // the list's end make nothing.
    {
        List list;
        list.PutStored(StoredId(1));
        list.clear();
        EXPECT_TRUE(list.empty());
        EXPECT_FALSE(list.IsStored());
        list.PutStored(StoredId(2));
        List other;
        other.push_back(std::make_unique<Counted>(3));
        other.push_back(std::make_unique<Counted>(4));
        list = std::move(other);
        EXPECT_EQ(Ids(list), (std::vector<int>{3, 4}));
        other.PutStored(StoredId(6));
        EXPECT_EQ(Counted::live, 2);
    }
    EXPECT_EQ(Counted::live, 0);
}

TEST(RunListTest, OneRunTakesNoArrayAndTheListIsTwoWords)
{
    static_assert(sizeof(RunList<Counted>) == 2 * sizeof(void*));
    RunList<Counted> list;
    EXPECT_EQ(list.capacity(), 1u);
    list.push_back(std::make_unique<Counted>(7));
    EXPECT_EQ(list.capacity(), 1u);
    list.reserve(1);
    EXPECT_EQ(list.capacity(), 1u);
    list.push_back(std::make_unique<Counted>(8));
    EXPECT_EQ(list.capacity(), 2u);
    EXPECT_EQ(Ids(list), (std::vector<int>{7, 8}));
}

// ---- Blocks of none, one and many runs

std::string Saved(CTextBlock& block)
{
    return WriteRecord([&](CArchiveEx& ar) { block.SerializeFile(ar, 37); });
}

/// The stored block without its last four numbers, the laid-out extent, which a layout sets.
std::string SavedBeforeExtent(CTextBlock& block)
{
    const std::string saved = Saved(block);
    return saved.substr(0, saved.size() - 4 * sizeof(double));
}

/// Every run's End and cells (value and kind byte), in order.
std::vector<std::string> RunsOf(CTextBlock& block)
{
    std::vector<std::string> runs;
    auto cells = [](std::string& out, std::initializer_list<const CCell*> list) {
        for (const CCell* cell : list)
            out += " " + cell->GetValueText() + "/" + std::to_string(cell->GetKindByte());
    };
    for (const auto& run : block.GetCharRuns()) {
        std::string text = "char " + std::to_string(run->End);
        cells(text, {&run->Font, &run->Size, &run->Style, &run->Color, &run->Spare1, &run->Spare2});
        runs.push_back(text);
    }
    for (const auto& run : block.GetParaRuns()) {
        std::string text = "para " + std::to_string(run->End);
        cells(text, {&run->LeftInd, &run->RightInd, &run->FirstInd, &run->SpacingBefore,
                     &run->SpacingAfter, &run->SpacingBetween, &run->HAlign});
        runs.push_back(text);
    }
    return runs;
}

/// Each figure's own text and runs: the Ends, each run with a format of its own.
void SetRuns(CTextBlock& block, const std::string& text, const std::vector<int>& charEnds,
             const std::vector<int>& paraEnds)
{
    block.SetText(text);
    block.DeleteCharRuns();
    block.DeleteParaRuns();
    for (std::size_t i = 0; i < charEnds.size(); ++i) {
        auto run = std::make_unique<CharRun>();
        run->End = charEnds[i];
        run->Size.SetValue(10 + static_cast<int>(i));
        run->Style.SetValue(static_cast<int>(i % 4));
        block.GetCharRuns().push_back(std::move(run));
    }
    for (std::size_t i = 0; i < paraEnds.size(); ++i) {
        auto run = std::make_unique<ParaRun>();
        run->End = paraEnds[i];
        run->LeftInd.SetValue(static_cast<double>(i) * 10);
        run->HAlign.SetValue(static_cast<int>(i % 3));
        block.GetParaRuns().push_back(std::move(run));
    }
}

class RunStorageTest : public TextBlockTest {
protected:
    CTextFigure& AddFigure()
    {
        auto made = std::make_unique<CTextFigure>(&Root(), CDPoint{});
        CTextFigure& figure = *made;
        Root().AddChild(std::move(made));
        Place(figure,
              {.width = 200, .height = 100, .originX = 300, .originY = 200, .pinX = 100, .pinY = 50});
        return figure;
    }

    struct Laid {
        std::vector<TextSegment> lines;
        CDPoint min;
        CDPoint max;
        bool operator==(const Laid&) const = default;
    };
    Laid LayOut(CTextBlock& block)
    {
        Laid laid;
        EXPECT_TRUE(
            block.Layout(block.GetText(), 120, m_Measurer, &laid.min, &laid.max, TRUE));
        laid.lines = block.GetLines();
        return laid;
    }

    CFixedTextMeasurer m_Measurer;
};

// A block's runs, whether none, one or many, save, read back, copy and lay out the same through
// edits that add and remove runs and their undo and redo.
TEST_F(RunStorageTest, BlocksOfNoneOneAndManyRunsSaveCopyAndUndoAlike)
{
    struct Case {
        const char* name;
        std::string text;
        std::vector<int> charEnds;
        std::vector<int> paraEnds;
    };
    const std::vector<Case> cases = {
        {"empty text, one run of each", "", {0}, {0}},
        {"one run of each", "Text 12345", {10}, {10}},
        {"no runs", "ab cd ef", {}, {}},
        {"many runs", "ab cd\nef gh\nij kl mn", {2, 5, 9, 14, 20}, {6, 12, 20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CTextBlock& block = AddFigure().m_Block;
        SetRuns(block, c.text, c.charEnds, c.paraEnds);
        const Laid laidBefore = LayOut(block);
        // Saving gives a block without runs one of each kind; they are made to reach the end
        // of the text, as a read makes them.
        Saved(block);
        EXPECT_EQ(block.GetCharRunCount(), std::max<std::size_t>(c.charEnds.size(), 1));
        EXPECT_EQ(block.GetParaRunCount(), std::max<std::size_t>(c.paraEnds.size(), 1));
        if (c.charEnds.empty()) {
            block.GetCharRuns().front()->End = block.GetTextLength();
            block.GetParaRuns().front()->End = block.GetTextLength();
        }
        const std::string saved = Saved(block);
        EXPECT_EQ(Saved(block), saved);

        CTextBlock& read = AddFigure().m_Block;
        EXPECT_EQ(ReadRecord(saved, [&](CArchiveEx& ar) { read.SerializeFile(ar, 37); }), 0u);
        EXPECT_EQ(Saved(read), saved);
        EXPECT_EQ(read.GetCharRunCount(), block.GetCharRunCount());

        EXPECT_EQ(RunsOf(read), RunsOf(block));

        CTextBlock& copy = AddFigure().m_Block;
        copy.CopyFrom(block);
        EXPECT_EQ(RunsOf(copy), RunsOf(block));
        EXPECT_TRUE(LayOut(copy) == LayOut(block));
        if (!c.charEnds.empty()) {
            EXPECT_TRUE(LayOut(block) == laidBefore);
        }
        const std::string savedBefore = SavedBeforeExtent(block);
        const std::vector<std::string> runsBefore = RunsOf(block);

        // Split runs in the middle, then take a stretch over several runs out.
        const int length = block.GetTextLength();
        m_Document.BeginEdit();
        block.ApplyCharFormat(
            CharFormatChange(18, CharChangeMask::Size, length / 3, 2 * length / 3 + 1), TRUE,
            TRUE);
        EXPECT_GE(block.GetCharRunCount(), length > 0 ? 2u : 1u);
        block.ReplaceRange(TextRangeChange("x", length / 4, 3 * length / 4), TRUE);
        m_Document.EndEdit();
        const Laid laidEdited = LayOut(block);
        const std::string edited = Saved(block);
        const std::vector<std::string> runsEdited = RunsOf(block);
        EXPECT_EQ(ReadRecord(edited, [&](CArchiveEx& ar) { read.SerializeFile(ar, 37); }), 0u);
        EXPECT_EQ(Saved(read), edited);
        EXPECT_EQ(RunsOf(read), runsEdited);

        m_Document.Undo();
        EXPECT_EQ(SavedBeforeExtent(block), savedBefore);
        EXPECT_EQ(RunsOf(block), runsBefore);
        EXPECT_TRUE(LayOut(block) == LayOut(copy));
        m_Document.Redo();
        EXPECT_EQ(RunsOf(block), runsEdited);
        EXPECT_TRUE(LayOut(block) == laidEdited);
        EXPECT_EQ(SavedBeforeExtent(block), edited.substr(0, edited.size() - 4 * sizeof(double)));
        m_Document.Undo();
        EXPECT_EQ(SavedBeforeExtent(block), savedBefore);
        EXPECT_EQ(RunsOf(block), runsBefore);
    }
}

// A block read from a file keeps its only run of a kind as the bytes it was read from; it
// compiles, saves, lays out, copies and is edited, with undo and redo, as a block whose runs
// were made as they were read.
TEST_F(RunStorageTest, ARunKeptAsItsBytesActsAsTheRunTheyGive)
{
    struct Case {
        const char* name;
        std::string text;
        std::vector<int> charEnds;
        std::vector<int> paraEnds;
        const char* sizeFormula; // of the first character run, or none
        bool stored;             // whether a read keeps the runs as bytes
        bool widthFormula = false;
    };
    const std::vector<Case> cases = {
        {"one run of each", "Text 12345", {10}, {10}, nullptr, true},
        {"empty text", "", {0}, {0}, nullptr, true},
        {"runs short of the text", "abcdef gh", {3}, {4}, nullptr, true},
        {"a formula in the run", "ab cd", {5}, {5}, "12", false},
        {"many runs", "ab cd\nef gh", {2, 5, 11}, {6, 11}, nullptr, false},
        {"a formula in the block's own cells", "ab", {2}, {2}, nullptr, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CTextBlock& source = AddFigure().m_Block;
        SetRuns(source, c.text, c.charEnds, c.paraEnds);
        if (c.sizeFormula)
            source.GetCharRuns().front()->Size.SetFormula(c.sizeFormula);
        if (c.widthFormula)
            source.TextWidth.SetFormula("150");
        const std::string saved = Saved(source);

        CTextBlock& kept = AddFigure().m_Block;
        CTextBlock& made = AddFigure().m_Block;
        for (CTextBlock* block : {&kept, &made})
            EXPECT_EQ(ReadRecord(saved, [&](CArchiveEx& ar) { block->SerializeFile(ar, 37); }), 0u);
        RunsOf(made); // its runs are made at once
        EXPECT_FALSE(made.GetCharRuns().IsStored());
        EXPECT_EQ(kept.GetCharRuns().IsStored(), c.stored);
        EXPECT_EQ(kept.GetParaRuns().IsStored(), c.paraEnds.size() == 1 && !c.widthFormula);
        EXPECT_EQ(kept.GetCharRunCount(), made.GetCharRunCount());

        for (CTextBlock* block : {&kept, &made}) {
            block->RecompileCells();
            block->ReleaseAllCells();
        }
        // Compiling and releasing the cells leave them stored, and so do the fonts' bookkeeping:
        // collecting them, and numbering them anew (the run's font 0 becomes 2 and back).
        EXPECT_EQ(kept.GetCharRuns().IsStored(), c.stored);
        std::vector<FontDescription> fonts(3);
        fonts[2].Set("Courier New", 0, 0);
        for (const int to : {2, 0}) {
            CIntToIntMap map;
            map.SetAt(to == 2 ? 0 : 2, to);
            map.SetAt(7, 1);
            CFontTable keptFonts;
            CFontTable madeFonts;
            kept.RemapFonts(map);
            made.RemapFonts(map);
            kept.CollectFonts(keptFonts, fonts);
            made.CollectFonts(madeFonts, fonts);
            EXPECT_EQ(keptFonts.GetSize(), madeFonts.GetSize());
            EXPECT_EQ(keptFonts.GetSize(), 1);
            EXPECT_EQ(made.GetCharRuns().front()->Font.GetInt(), to);
            EXPECT_EQ(Saved(kept), Saved(made));
        }
        EXPECT_EQ(kept.GetCharRuns().IsStored(), c.stored);
        EXPECT_EQ(Saved(kept), Saved(made));
        EXPECT_EQ(kept.GetCharRuns().IsStored(), c.stored); // and so does saving
        EXPECT_TRUE(LayOut(kept) == LayOut(made));
        EXPECT_EQ(RunsOf(kept), RunsOf(made));
        EXPECT_EQ(Saved(kept), Saved(made));

        // A copy of a block that keeps its runs stored.
        CTextBlock& again = AddFigure().m_Block;
        EXPECT_EQ(ReadRecord(saved, [&](CArchiveEx& ar) { again.SerializeFile(ar, 37); }), 0u);
        CTextBlock& copyOfKept = AddFigure().m_Block;
        CTextBlock& copyOfMade = AddFigure().m_Block;
        copyOfKept.CopyFrom(again);
        copyOfMade.CopyFrom(made);
        EXPECT_EQ(RunsOf(copyOfKept), RunsOf(copyOfMade));
        EXPECT_EQ(SavedBeforeExtent(copyOfKept), SavedBeforeExtent(copyOfMade));

        // Edits that split runs and take some out, their undo and their redo.
        CTextBlock& keptToEdit = AddFigure().m_Block;
        CTextBlock& madeToEdit = AddFigure().m_Block;
        for (CTextBlock* block : {&keptToEdit, &madeToEdit})
            EXPECT_EQ(ReadRecord(saved, [&](CArchiveEx& ar) { block->SerializeFile(ar, 37); }), 0u);
        RunsOf(madeToEdit);
        EXPECT_EQ(keptToEdit.GetCharRuns().IsStored(), c.stored);
        const int length = madeToEdit.GetTextLength();
        for (CTextBlock* block : {&keptToEdit, &madeToEdit}) {
            m_Document.BeginEdit();
            block->ApplyCharFormat(
                CharFormatChange(18, CharChangeMask::Size, length / 3, 2 * length / 3 + 1), TRUE,
                TRUE);
            block->ReplaceRange(TextRangeChange("x", length / 4, 3 * length / 4), TRUE);
            m_Document.EndEdit();
        }
        auto expectAlike = [&](const char* step) {
            SCOPED_TRACE(step);
            EXPECT_EQ(RunsOf(keptToEdit), RunsOf(madeToEdit));
            EXPECT_EQ(keptToEdit.GetText(), madeToEdit.GetText());
            EXPECT_EQ(SavedBeforeExtent(keptToEdit), SavedBeforeExtent(madeToEdit));
            EXPECT_TRUE(LayOut(keptToEdit) == LayOut(madeToEdit));
        };
        expectAlike("edited");
        m_Document.Undo(); // the edit of madeToEdit
        m_Document.Undo(); // the edit of keptToEdit
        expectAlike("undone");
        EXPECT_EQ(RunsOf(madeToEdit), RunsOf(made));
        m_Document.Redo();
        m_Document.Redo();
        expectAlike("redone");
    }
}

} // namespace
