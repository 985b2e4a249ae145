#include "core/archive_ex.h"
#include "core/cell.h"
#include "core/cell_store.h"
#include "core/decimal_number.h"
#include "core/formula_engine.h"
#include "figure/figure_fixtures.h"
#include "figure/link_registry.h"
#include "platform/files/archive.h"
#include "platform/files/mem_file.h"
#include "platform/text/win_format.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

/// A group (id 1) on a page holding box A; box C lies on the page itself.
class ParentProductTest : public FigureTreeTest {
protected:
    ParentProductTest()
    {
        m_Group = &AddGroup(Root());
        m_A = &AddBox(*m_Group);
        m_C = &AddBox(Root());
        Place(*m_Group, {400, 200, 1000, 500, 0, false, false, 200, 100});
        Place(*m_A, {100, 50, 50, 60, 0, false, false, 50, 25});
        g_pEvalContext = &m_Context;
    }
    ~ParentProductTest() override { g_pEvalContext = nullptr; }

    /// How many cells read the cell, as the link registry lists them.
    std::size_t Readers(const CCell& read)
    {
        const ReferenceEntry* entry = Root().GetLinkRegistry()->FindEntry(&read);
        return entry ? entry->GetDependants().GetCount() : 0;
    }

    CGroupFigure* m_Group = nullptr;
    CBoxFigure* m_A = nullptr;
    CBoxFigure* m_C = nullptr;
};

void ExpectSameTokens(const CTokenArray& fast, const CTokenArray& parsed)
{
    ASSERT_EQ(fast.GetSize(), parsed.GetSize());
    for (int i = 0; i < fast.GetSize(); ++i) {
        SCOPED_TRACE(i);
        const FormulaToken& a = fast.GetAt(i);
        const FormulaToken& b = parsed.GetAt(i);
        EXPECT_EQ(a.kind, b.kind);
        EXPECT_EQ(a.cell, b.cell);
        EXPECT_EQ(a.arithOp, b.arithOp);
        EXPECT_EQ(a.value.number, b.value.number);
        EXPECT_EQ(a.value.Text(), b.value.Text());
    }
    EXPECT_EQ(fast.GetProgram().size(), parsed.GetProgram().size());
}

// The formulas written for a group's members compile without the parser into what the parser
// gives: the same tokens, value and registered reads. Every other text is left to the parser.
TEST_F(ParentProductTest, BuildsWhatTheParserGivesAndLeavesOtherTextsToIt)
{
    struct Case {
        const char* text;
        bool fast; // built without the parser
        bool onPage = false;
    };
    const Case cases[] = {
        {"Parent.Width*0.125000", true},
        {"Parent.Height*0.333333", true},
        {"Parent.Width*1", true},
        {"Parent.Height*12.", true},
        {"Parent.Width*0.000000", true},
        {"Parent.Width*123456789.123456", true},
        {"Parent.Width*-0.500000", false},
        {"Parent.Width*0.5+1", false},
        {"Parent.Width*0.5.5", false},
        {"Parent.Width*.5", false},
        {"Parent.Width*1e3", false},
        {"Parent.Width*0.5mm", false},
        {"Parent.Width*", false},
        {"parent.width*0.5", false},
        {"Parent.Widthx*0.5", false},
        {"Parent.Width * 0.5", false},
        {"=Parent.Width*0.5", false},
        {"Parent.Width*0.5", false, true}, // on the page: the parser refuses it too
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CFigure& owner = c.onPage ? static_cast<CFigure&>(*m_C) : *m_A;
        CDoubleCell fastCell;
        CDoubleCell parsedCell;
        const auto fast = g_FormulaEngine.CompileParentProduct(c.text, &fastCell, &owner);
        ASSERT_EQ(fast != nullptr, c.fast);
        if (!c.fast)
            continue;
        const std::size_t readersAfterFast = Readers(m_Group->Width) + Readers(m_Group->Height);
        const auto parsed = g_FormulaEngine.Compile(c.text, &parsedCell, &owner);
        ASSERT_NE(parsed, nullptr);
        ExpectSameTokens(*fast, *parsed);
        // Each compile registered its cell as the one reader it adds.
        EXPECT_EQ(Readers(m_Group->Width) + Readers(m_Group->Height), readersAfterFast + 1);
        g_bEvalOk = TRUE;
        const double fastValue = g_FormulaEngine.EvaluateNumber(*fast);
        const double parsedValue = g_FormulaEngine.EvaluateNumber(*parsed);
        EXPECT_TRUE(g_bEvalOk);
        EXPECT_EQ(fastValue, parsedValue);
        Root().GetLinkRegistry()->RemoveCell(&fastCell);
        Root().GetLinkRegistry()->RemoveCell(&parsedCell);
    }
}

// A cell compiled through CCell::Compile takes the same way for these formulas: the cell reads
// the group's Width and follows it.
TEST_F(ParentProductTest, CellCompileFollowsTheGroupsSize)
{
    CDoubleCell cell;
    cell.SetFormula("Parent.Width*0.250000");
    cell.SetKind(CellKind::ParentRelative);
    ASSERT_TRUE(cell.Compile(m_A));
    EXPECT_EQ(Readers(m_Group->Width), 1u);
    g_bEvalOk = TRUE;
    EXPECT_EQ(g_FormulaEngine.EvaluateNumber(*cell.GetTokens()), m_Group->Width.GetValue() * 0.25);
    Root().GetLinkRegistry()->RemoveCell(&cell);
}

// Compiled again with the same text, the cell keeps its tokens and registers its read again, as
// a compile does; another text gets tokens of its own.
TEST_F(ParentProductTest, CompilingTheSameFormulaAgainKeepsItsTokens)
{
    CDoubleCell cell;
    cell.SetFormula("Parent.Height*0.500000");
    cell.SetKind(CellKind::ParentRelative);
    ASSERT_TRUE(cell.Compile(m_A));
    const CTokenArray* first = cell.GetTokens();
    Root().GetLinkRegistry()->RemoveCell(&cell);
    EXPECT_EQ(Readers(m_Group->Height), 0u);
    ASSERT_TRUE(cell.Compile(m_A));
    EXPECT_EQ(cell.GetTokens(), first);
    EXPECT_EQ(Readers(m_Group->Height), 1u);
    const auto parsed = g_FormulaEngine.Compile("Parent.Height*0.500000", nullptr, m_A);
    ASSERT_NE(parsed, nullptr);
    ExpectSameTokens(*cell.GetTokens(), *parsed);

    cell.SetFormula("Parent.Height*0.250000");
    cell.SetKind(CellKind::ParentRelative);
    ASSERT_TRUE(cell.Compile(m_A));
    g_bEvalOk = TRUE;
    EXPECT_EQ(g_FormulaEngine.EvaluateNumber(*cell.GetTokens()), m_Group->Height.GetValue() * 0.25);
    // A formula of another shape in the cell is compiled afresh.
    cell.SetFormula("Parent.Height*0.250000+1");
    cell.SetKind(CellKind::ParentRelative);
    ASSERT_TRUE(cell.Compile(m_A));
    EXPECT_EQ(g_FormulaEngine.EvaluateNumber(*cell.GetTokens()),
              m_Group->Height.GetValue() * 0.25 + 1);
    Root().GetLinkRegistry()->RemoveCell(&cell);
}

// Plain digits read by division of exact numbers give the conversion's number bit for bit:
// the factors grouping writes ("%f"), short and long fractions, and digits past what a double
// holds exactly, which go through the conversion.
TEST(ReadPlainDecimalTest, ReadsWhatTheConversionReads)
{
    std::vector<std::string> texts = {"0",
                                      "12",
                                      "12.",
                                      "0.000000",
                                      "0.000001",
                                      "0.1",
                                      "0.300000",
                                      "0.333333",
                                      "1.000000",
                                      "007.50",
                                      "9007199254740991",
                                      "9007199254740992",
                                      "9007199254740993",
                                      "0.9007199254740993",
                                      "123456789.123456",
                                      "0.1234567890123456789012",
                                      "0.00000000000000000000001",
                                      "0.000000000000000000000001",
                                      "179769313486231570000000000000000000000.000000"};
    std::uint64_t seed = 42;
    const auto next = [&seed] {
        seed = seed * 6364136223846793005u + 1442695040888963407u;
        return seed >> 11;
    };
    for (int i = 0; i < 20000; ++i) {
        // Factors across the sizes grouping meets, written with 0 to 17 decimals.
        const double value = std::ldexp(static_cast<double>(next()) / 9007199254740992.0,
                                        static_cast<int>(next() % 60) - 30);
        char digits[400];
        const auto written = std::to_chars(digits, digits + sizeof digits, value,
                                           std::chars_format::fixed,
                                           static_cast<int>(next() % 18));
        texts.emplace_back(digits, written.ptr);
    }
    for (const std::string& text : texts) {
        const LeadingNumber read = ReadLeadingNumber(text);
        ASSERT_EQ(read.length, text.size()) << text;
        EXPECT_EQ(std::bit_cast<std::uint64_t>(ReadPlainDecimal(text)),
                  std::bit_cast<std::uint64_t>(read.value))
            << text;
    }
}

/// The bytes a memory file holds.
std::vector<std::uint8_t> MemFileBytes(CMemFile& file)
{
    file.SeekToBegin();
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(file.GetLength()));
    file.Read(bytes.data(), static_cast<UINT>(bytes.size()));
    return bytes;
}

/// The cell's stored form, as a drawing file holds it.
std::vector<std::uint8_t> CellFileBytes(CCell& cell)
{
    CMemFile file;
    {
        CArchiveEx ar(&file, CArchiveEx::store);
        cell.SerializeFile(ar);
    }
    return MemFileBytes(file);
}

/// The cell's stored form through the framework archive, as the clipboard holds it.
std::vector<std::uint8_t> CellArchiveBytes(CCell& cell)
{
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        cell.Serialize(ar);
    }
    return MemFileBytes(file);
}

/// What a cell gives before anything asks for its formula's text or tokens: its stored forms,
/// the text a copy of it carries, and its value recalculated.
struct CellOutside {
    std::vector<std::uint8_t> file;
    std::vector<std::uint8_t> archive;
    std::string copied;
    std::uint64_t value = 0;

    explicit CellOutside(CCell& cell)
        : file(CellFileBytes(cell)), archive(CellArchiveBytes(cell)),
          copied(cell.Clone()->GetFormula())
    {
        cell.ForceRecalc();
        value = std::bit_cast<std::uint64_t>(cell.GetValue());
    }
    bool operator==(const CellOutside&) const = default;
};

// A member's formulas on its group, set without writing and parsing the text, are those the
// text gives through SetFormula and Compile: the same text, kind, state, tokens as the parser
// builds them, registered reads, value and stored bytes. Cases: plain cells, formulas already
// set (grouping writes them twice), another group formula, a negative position (through the
// compiler), a turned member (a _HYP size), factors past exact digits and of 0.
TEST_F(ParentProductTest, SettingTheFormulasDirectlyGivesWhatTheirTextGives)
{
    struct Case {
        const char* name;
        Placement placement;
        const char* before = nullptr; // a group formula in every cell first
        int writes = 1;
    };
    const Case cases[] = {
        {"plain", {100, 50, 50, 60, 0, false, false, 50, 25}},
        {"twice", {100, 50, 50, 60, 0, false, false, 50, 25}, nullptr, 2},
        {"other formula", {100, 50, 50, 60, 0, false, false, 50, 25}, "Parent.Width*0.100000"},
        {"same formula", {100, 50, 50, 60, 0, false, false, 50, 25}, "Parent.Width*0.050000"},
        {"negative position", {100, 50, -333, -0.0, 0, false, false, 50, 25}},
        {"turned", {100, 50, 150, 60, 30, false, false, 50, 25}, nullptr, 2},
        {"thirds", {1000.0 / 3, 500.0 / 3, 1000.0 / 7, 500.0 / 9, 0, false, false, 0, 0}},
        {"huge", {3e12, 7e20, 1e25, 0.0, 0, false, false, 0, 0}},
        {"tiny", {1e-7, 5e-4, 1e-12, 4e-300, 0, false, false, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CBoxFigure& direct = AddBox(*m_Group);
        CBoxFigure& plain = AddBox(*m_Group);
        for (CBoxFigure* figure : {&direct, &plain}) {
            Place(*figure, c.placement);
            if (!c.before)
                continue;
            for (CCell* cell : {static_cast<CCell*>(&figure->Width),
                                static_cast<CCell*>(&figure->Height),
                                static_cast<CCell*>(&figure->OriginX),
                                static_cast<CCell*>(&figure->OriginY)}) {
                cell->SetFormula(c.before);
                cell->SetKind(CellKind::ParentRelative);
                ASSERT_TRUE(cell->Compile(figure));
            }
        }
        for (int i = 0; i < c.writes; ++i) {
            direct.MakeYRelativeToParent();
            direct.MakeXRelativeToParent();
        }
        CCell* directCells[] = {&direct.Width, &direct.Height, &direct.OriginX, &direct.OriginY};
        CCell* plainCells[] = {&plain.Width, &plain.Height, &plain.OriginX, &plain.OriginY};
        const double parentSides[] = {0, 0, m_Group->Width.GetValue(),
                                      m_Group->Height.GetValue()};
        for (int k = 0; k < 4; ++k) {
            SCOPED_TRACE(k);
            CCell& a = *directCells[k];
            CCell& b = *plainCells[k];
            // Saved, copied and recalculated before its text or tokens are asked for.
            const CellOutside outside(a);
            if (!a.IsFormula()) { // a share too small for a formula leaves the value
                EXPECT_TRUE(a.IsPlainValue());
                b.ClearFormula();
                EXPECT_EQ(a.GetKindByte(), b.GetKindByte());
                EXPECT_EQ(CellFileBytes(a), CellFileBytes(b));
                continue;
            }
            const std::string text = a.GetFormula();
            if (k >= 2) { // positions: the parent's side times the share
                EXPECT_EQ(text, FormatWin(k == 2 ? "Parent.Width*%f" : "Parent.Height*%f",
                                          b.GetValue() / parentSides[k]));
            }
            for (int i = 0; i < c.writes; ++i) {
                if (!(b.IsFormula() && b.GetFormula() == text)) {
                    b.SetFormula(text);
                    b.SetKind(CellKind::ParentRelative);
                }
                ASSERT_TRUE(b.Compile(&plain));
            }
            EXPECT_TRUE(outside == CellOutside(b));
            EXPECT_EQ(a.GetKindByte(), b.GetKindByte());
            EXPECT_EQ(a.IsValid(), b.IsValid());
            EXPECT_EQ(a.IsGuarded(), b.IsGuarded());
            EXPECT_EQ(a.IsRestoredFormula(), b.IsRestoredFormula());
            EXPECT_EQ(a.GetFormula(), b.GetFormula());
            ASSERT_NE(a.GetTokens(), nullptr);
            const auto parsed = g_FormulaEngine.Compile(text, nullptr, &direct);
            ASSERT_NE(parsed, nullptr);
            ExpectSameTokens(*a.GetTokens(), *parsed);
            ExpectSameTokens(*a.GetTokens(), *b.GetTokens());
            a.ForceRecalc();
            b.ForceRecalc();
            EXPECT_EQ(std::bit_cast<std::uint64_t>(a.GetValue()),
                      std::bit_cast<std::uint64_t>(b.GetValue()));
            EXPECT_EQ(CellFileBytes(a), CellFileBytes(b));
        }
        // Each cell registered as the one reader of its parent side, as the plain cells are.
        const auto readers = [&](const CCell& read) {
            const ReferenceEntry* entry = Root().GetLinkRegistry()->FindEntry(&read);
            for (int k = 0; k < 4; ++k) {
                const bool directFound = entry && entry->GetDependants().Contains(directCells[k]);
                const bool plainFound = entry && entry->GetDependants().Contains(plainCells[k]);
                EXPECT_EQ(directFound, plainFound) << k;
            }
        };
        readers(m_Group->Width);
        readers(m_Group->Height);
        for (int k = 0; k < 4; ++k) {
            Root().GetLinkRegistry()->RemoveCell(directCells[k]);
            Root().GetLinkRegistry()->RemoveCell(plainCells[k]);
        }
    }
}

// A member's group formulas set directly keep reading the group the member is in: the group
// resized, the member moved into another group and compiled there, or onto the page, where the
// formula reads nothing, as the same formulas set through their text and compiled do.
TEST_F(ParentProductTest, FormulasSetDirectlyFollowTheGroupAsTheirTextDoes)
{
    enum class Change { Resized, OtherGroup, OnPage, AskedForTextThenOtherGroup };
    const Change changes[] = {Change::Resized, Change::OtherGroup, Change::OnPage,
                              Change::AskedForTextThenOtherGroup};
    CGroupFigure& other = AddGroup(Root());
    Place(other, {300, 900, 500, 500, 0, false, false, 150, 450});
    ASSERT_NE(other.GetId(), 0);
    for (const Change change : changes) {
        SCOPED_TRACE(static_cast<int>(change));
        CBoxFigure& direct = AddBox(*m_Group);
        CBoxFigure& plain = AddBox(*m_Group);
        for (CBoxFigure* figure : {&direct, &plain})
            Place(*figure, {100, 50, 70, 30, 0, false, false, 50, 25});
        direct.MakeYRelativeToParent();
        direct.MakeXRelativeToParent();
        CCell* directCells[] = {&direct.Width, &direct.Height, &direct.OriginX, &direct.OriginY};
        CCell* plainCells[] = {&plain.Width, &plain.Height, &plain.OriginX, &plain.OriginY};
        for (int k = 0; k < 4; ++k) {
            if (change == Change::AskedForTextThenOtherGroup) {
                EXPECT_FALSE(directCells[k]->GetFormula().empty());
            }
            const CellOutside outside(*directCells[k]); // the text a copy carries
            plainCells[k]->SetFormula(outside.copied);
            plainCells[k]->SetKind(CellKind::ParentRelative);
            ASSERT_TRUE(plainCells[k]->Compile(&plain));
        }
        CFigure* owner[] = {&direct, &plain};
        switch (change) {
        case Change::Resized:
            m_Group->Width.SetDouble(1300);
            m_Group->Height.SetDouble(270);
            break;
        case Change::OtherGroup:
        case Change::AskedForTextThenOtherGroup:
            for (CFigure* figure : owner)
                figure->SetParent(&other);
            break;
        case Change::OnPage:
            for (CFigure* figure : owner)
                figure->SetParent(&Root());
            break;
        }
        for (int k = 0; k < 4; ++k) {
            SCOPED_TRACE(k);
            if (change != Change::Resized) {
                EXPECT_EQ(directCells[k]->Compile(&direct), plainCells[k]->Compile(&plain));
            }
            const CellOutside a(*directCells[k]);
            const CellOutside b(*plainCells[k]);
            EXPECT_TRUE(a == b);
            EXPECT_EQ(directCells[k]->GetFormula(), plainCells[k]->GetFormula());
            EXPECT_EQ(directCells[k]->IsValid(), plainCells[k]->IsValid());
            EXPECT_EQ(directCells[k]->IsUncompiled(), plainCells[k]->IsUncompiled());
            for (CGroupFigure* group : {m_Group, &other}) {
                for (const CCell* read : {&group->Width, &group->Height}) {
                    const ReferenceEntry* entry = Root().GetLinkRegistry()->FindEntry(read);
                    EXPECT_EQ(entry && entry->GetDependants().Contains(directCells[k]),
                              entry && entry->GetDependants().Contains(plainCells[k]));
                }
            }
            Root().GetLinkRegistry()->RemoveCell(directCells[k]);
            Root().GetLinkRegistry()->RemoveCell(plainCells[k]);
        }
        for (CFigure* figure : owner)
            figure->SetParent(m_Group);
        m_Group->Width.SetDouble(1000);
        m_Group->Height.SetDouble(500);
    }
}

// A stored cell read into a member's group formula (held in the scaled part alone) through the
// class the reader names gives what the plain read gives: a plain value and a formula, into a
// Width and a Height formula, with the value, kind, text, states and stored bytes compared.
TEST_F(ParentProductTest, ANamedReadOverAGroupFormulaGivesWhatThePlainReadGives)
{
    CDoubleCell plainSource;
    plainSource.SetDouble(-7.25);
    plainSource.SetReferenced();
    CDoubleCell formulaSource;
    formulaSource.SetDouble(3);
    formulaSource.SetFormula("Width*3");
    for (CDoubleCell* source : {&plainSource, &formulaSource}) {
        const std::vector<std::uint8_t> stored = CellFileBytes(*source);
        for (const bool height : {false, true}) {
            SCOPED_TRACE(stored.size() * 2 + height);
            CBoxFigure& figure = AddBox(*m_Group);
            CDoubleCell& plain = figure.Width;
            CDoubleCell& named = figure.Height;
            for (CDoubleCell* cell : {&plain, &named}) {
                ASSERT_TRUE(cell->SetParentProduct(height ? "Parent.Height*0.250000"
                                                          : "Parent.Width*0.250000",
                                                   height, 0.25, &figure));
                Root().GetLinkRegistry()->RemoveCell(cell);
            }
            for (CDoubleCell* cell : {&plain, &named}) {
                CMemFile file;
                file.Write(stored.data(), static_cast<UINT>(stored.size()));
                file.SeekToBegin();
                CArchiveEx ar(&file, CArchiveEx::load);
                if (cell == &plain)
                    cell->SerializeFile(ar);
                else
                    SerializeCellFile(ar, *cell);
            }
            EXPECT_EQ(std::bit_cast<std::uint64_t>(named.GetValue()),
                      std::bit_cast<std::uint64_t>(plain.GetValue()));
            EXPECT_EQ(named.GetKindByte(), plain.GetKindByte());
            EXPECT_EQ(named.GetFormula(), plain.GetFormula());
            EXPECT_EQ(named.IsUncompiled(), plain.IsUncompiled());
            EXPECT_EQ(named.IsValid(), plain.IsValid());
            EXPECT_EQ(named.GetScaledReference(), plain.GetScaledReference());
            EXPECT_EQ(CellFileBytes(named), CellFileBytes(plain));
            EXPECT_EQ(CellFileBytes(named), stored);
        }
    }
}

} // namespace
