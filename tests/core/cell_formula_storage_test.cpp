#include "core/archive_ex.h"
#include "core/cell.h"
#include "core/formula_token.h"
#include "platform/files/mem_file.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// A cell keeps its formula text and compiled tokens apart from its value; these cases walk a
// cell through every change of mode and check that text and tokens follow, whatever the cell
// held before.

namespace {

struct Step {
    const char* what;
    std::function<void(CDoubleCell& cell, CDoubleCell& width)> apply;
    const char* formula; // GetFormula afterwards
    bool compiled;       // tokens afterwards
    BYTE kind;           // GetKind afterwards
};

/// The state of a scaled cell a caller can see, the compiled numbers bit for bit; `width` is
/// the reference the cell may name.
std::string DescribeScaledCell(const CDoubleCell& cell, const CDoubleCell& width)
{
    std::string text =
        std::to_string(cell.GetKindByte()) + " " + cell.GetFormula() +
        (cell.IsGuarded() ? " guarded" : "") + (cell.IsVisited() ? " visited" : "") +
        (cell.IsValid() ? " valid" : "") + (cell.IsUncompiled() ? " uncompiled" : "") +
        (cell.IsRestoredFormula() ? " restored" : "") + (cell.IsScaled() ? " scaled" : "") +
        (cell.GetScaledReference() == &width ? " width" : "") + " " + cell.FormatScaledFormula("W");
    if (const CTokenArray* tokens = cell.GetTokens()) {
        for (int i = 0; i < tokens->GetSize(); ++i)
            text +=
                " " + std::to_string(std::bit_cast<std::uint64_t>(tokens->GetAt(i).value.number));
    }
    return text;
}

/// Two scaled cells over one reference give the same value, bit for bit, at two sizes of it.
void ExpectSameValuesAsTheReferenceChanges(CDoubleCell& one, CDoubleCell& other,
                                           CDoubleCell& reference)
{
    for (const double size : {40.0, 12.5}) {
        reference.SetDouble(size);
        one.ForceRecalc();
        other.ForceRecalc();
        EXPECT_EQ(std::bit_cast<std::uint64_t>(one.GetValue()),
                  std::bit_cast<std::uint64_t>(other.GetValue()));
    }
}

} // namespace

TEST(CellFormulaStorageTest, TextAndTokensFollowEveryChangeOfMode)
{
    const Step steps[] = {
        {"formula", [](CDoubleCell& c, CDoubleCell&) { c.SetFormula("=Width*2"); }, "=Width*2",
         false, CellKind::Formula},
        {"scaled drops the text", [](CDoubleCell& c, CDoubleCell& w) { c.MakeScaled(&w, 2); }, "",
         true, CellKind::Scaled},
        {"text beside tokens", [](CDoubleCell& c, CDoubleCell&) { c.SetFormulaText("=A"); }, "=A",
         true, CellKind::Scaled},
        {"tokens dropped, text kept", [](CDoubleCell& c, CDoubleCell&) { c.DeleteTokens(); }, "=A",
         false, CellKind::Scaled},
        {"text emptied", [](CDoubleCell& c, CDoubleCell&) { c.SetFormulaText(""); }, "", false,
         CellKind::Scaled},
        {"scaled again", [](CDoubleCell& c, CDoubleCell& w) { c.MakeScaled(&w, 3); }, "", true,
         CellKind::Scaled},
        {"plain value", [](CDoubleCell& c, CDoubleCell&) { c.ClearFormula(); }, "", false,
         CellKind::PlainValue},
        {"plain again", [](CDoubleCell& c, CDoubleCell&) { c.ClearFormula(); }, "", false,
         CellKind::PlainValue},
        {"copy of a formula",
         [](CDoubleCell& c, CDoubleCell&) {
             CDoubleCell source;
             source.SetFormula("=Height");
             c.CopyFrom(source);
         },
         "=Height", false, CellKind::Formula},
        {"copy of a plain value over a formula",
         [](CDoubleCell& c, CDoubleCell& w) {
             c.MakeScaled(&w, 1);
             c.SetFormulaText("=Width");
             CDoubleCell source;
             source.SetDouble(4);
             c.CopyFrom(source);
         },
         "", false, CellKind::PlainValue},
    };
    CDoubleCell width;
    width.SetDouble(10);
    CDoubleCell cell;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.apply(cell, width);
        EXPECT_EQ(cell.GetFormula(), step.formula);
        EXPECT_EQ(cell.IsUncompiled(), !step.compiled);
        EXPECT_EQ(cell.GetTokens() != nullptr, step.compiled);
        EXPECT_EQ(cell.GetKind(), step.kind);
    }
}

TEST(CellFormulaStorageTest, ScaledCellEvaluatesThroughItsTokensAfterTextChanges)
{
    CDoubleCell width;
    width.SetDouble(10);
    CDoubleCell cell;
    cell.MakeScaled(&width, 0.5);
    cell.SetFormulaText("=Width*0.5"); // the text does not disturb the compiled form
    cell.SetFormulaText("");
    cell.ForceRecalc();
    EXPECT_EQ(cell.GetValue(), 5);
    width.SetDouble(30);
    cell.ForceRecalc();
    EXPECT_EQ(cell.GetValue(), 15);
    EXPECT_EQ(cell.GetFormulaText("Width*"), "Width*0.500000");
}

// A scaled cell keeps the scaled part alone until its tokens are asked for: a cell whose
// tokens were asked for must answer everything as one that kept the part alone, through every
// change of the factor and of the referenced cell, and through copies.
TEST(CellFormulaStorageTest, TheScaledPartAloneAnswersAsTheWholeBlock)
{
    struct Change {
        const char* what;
        std::function<void(CDoubleCell& cell, CDoubleCell& width)> apply;
    };
    const Change changes[] = {
        {"made scaled", [](CDoubleCell& c, CDoubleCell& w) { c.MakeScaled(&w, 0.5); }},
        {"recalculated", [](CDoubleCell& c, CDoubleCell&) { c.ForceRecalc(); }},
        {"new factor", [](CDoubleCell& c, CDoubleCell&) { c.SetScaleFactor(0.25); }},
        {"reference moves",
         [](CDoubleCell& c, CDoubleCell& w) {
             w.SetDouble(80);
             c.ForceRecalc();
         }},
        {"scaled again keeps the form",
         [](CDoubleCell& c, CDoubleCell& w) { c.MakeScaled(&w, 3); }},
        {"reference at 0",
         [](CDoubleCell& c, CDoubleCell& w) {
             w.SetDouble(0);
             c.SetScaleFactor(7);
             c.ForceRecalc();
         }},
        {"a single number's factor", [](CDoubleCell& c, CDoubleCell&) { c.SetScaleFactor(9); }},
        {"text beside the form", [](CDoubleCell& c, CDoubleCell&) { c.SetFormulaText("=A"); }},
        {"text emptied", [](CDoubleCell& c, CDoubleCell&) { c.SetFormulaText(""); }},
        {"tokens dropped", [](CDoubleCell& c, CDoubleCell&) { c.DeleteTokens(); }},
        {"scaled anew",
         [](CDoubleCell& c, CDoubleCell& w) {
             w.SetDouble(40);
             c.MakeScaled(&w, 2);
             c.ForceRecalc();
         }},
        {"copied over",
         [](CDoubleCell& c, CDoubleCell& w) {
             CDoubleCell source;
             source.MakeScaled(&w, 4);
             c.CopyFrom(source);
             c.MakeScaled(&w, 5);
             c.ForceRecalc();
         }},
        {"plain value", [](CDoubleCell& c, CDoubleCell&) { c.ClearFormula(); }},
    };
    CDoubleCell width;
    width.SetDouble(10);
    CDoubleCell alone;
    CDoubleCell whole;
    auto state = [](const CDoubleCell& cell) {
        return cell.GetFormulaText("Width*") + " " + cell.GetFormula() + " " +
               std::to_string(cell.GetValue()) + " " + std::to_string(cell.GetKindByte()) + " " +
               std::to_string(cell.IsUncompiled()) + " " + std::to_string(cell.IsValid()) + " " +
               std::to_string(reinterpret_cast<std::uintptr_t>(cell.GetScaledReference()));
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        change.apply(alone, width);
        change.apply(whole, width);
        (void)whole.GetTokens(); // the whole block, with the tokens of the form
        EXPECT_EQ(state(alone), state(whole));
    }
    // The tokens built last agree with the form kept alone.
    CDoubleCell late;
    late.MakeScaled(&width, 0.5);
    width.SetDouble(30);
    late.ForceRecalc();
    const CTokenArray* tokens = late.GetTokens();
    ASSERT_NE(tokens, nullptr);
    ASSERT_EQ(tokens->GetSize(), 3);
    EXPECT_EQ(tokens->GetAt(1).cell, &width);
    EXPECT_EQ(tokens->GetAt(2).value.number, 0.5);
    EXPECT_EQ(late.GetValue(), 15);
}

// RescaleTo is DeleteTokens and then MakeScaled in one, keeping the block of a cell that holds
// the same scaled form: from every starting state the cell ends as the two calls leave it.
TEST(CellFormulaStorageTest, RescaleToLeavesWhatDeletingTheTokensAndScalingLeave)
{
    const auto guardedGluedRestored = [](CDoubleCell& c, CDoubleCell& w, CDoubleCell&) {
        c.MakeScaled(&w, 0.5);
        c.SetGuarded(TRUE);
        c.SetGlueFlag();
        c.SetRestoredFormula(TRUE);
        c.SetReferenced();
    };
    const auto numberAlone = [](CDoubleCell& c, CDoubleCell& w, CDoubleCell&) {
        c.MakeScaled(&w, 0.5);
        w.SetDouble(0.0);
        c.SetScaleFactor(0.5);
        w.SetDouble(40.0);
    };
    const struct {
        const char* what;
        std::function<void(CDoubleCell& cell, CDoubleCell& width, CDoubleCell& height)> prepare;
        bool other; // rescaled to the height instead of the width
        double factor;
    } cases[] = {
        {"the same form",
         [](CDoubleCell& c, CDoubleCell& w, CDoubleCell&) { c.MakeScaled(&w, 0.5); }, false, 0.5},
        {"another factor",
         [](CDoubleCell& c, CDoubleCell& w, CDoubleCell&) { c.MakeScaled(&w, 0.5); }, false, 0.25},
        {"minus zero for zero",
         [](CDoubleCell& c, CDoubleCell& w, CDoubleCell&) { c.MakeScaled(&w, 0.0); }, false, -0.0},
        {"another cell",
         [](CDoubleCell& c, CDoubleCell& w, CDoubleCell&) { c.MakeScaled(&w, 0.5); }, true, 0.5},
        {"tokens asked for",
         [](CDoubleCell& c, CDoubleCell& w, CDoubleCell&) {
             c.MakeScaled(&w, 0.5);
             ASSERT_NE(c.GetTokens(), nullptr);
         },
         false, 0.5},
        {"a text beside the form",
         [](CDoubleCell& c, CDoubleCell& w, CDoubleCell&) {
             c.MakeScaled(&w, 0.5);
             c.SetFormulaText("=Width*0.5");
         },
         false, 0.5},
        {"guarded, glued and restored", guardedGluedRestored, false, 0.5},
        {"a number alone", numberAlone, false, 0.5},
        {"guarded, glued and restored, to another factor", guardedGluedRestored, false, 0.75},
        {"a number alone, to another cell", numberAlone, true, 0.125},
        {"scaled from zero, as a row is prepared",
         [](CDoubleCell& c, CDoubleCell& w, CDoubleCell&) { c.MakeScaled(&w, 0.0); }, false, 0.3},
        {"a text beside the form, another factor",
         [](CDoubleCell& c, CDoubleCell& w, CDoubleCell&) {
             c.MakeScaled(&w, 0.5);
             c.SetFormulaText("=Width*0.5");
         },
         false, 0.25},
        {"a formula", [](CDoubleCell& c, CDoubleCell&, CDoubleCell&) { c.SetFormula("=Width*2"); },
         false, 2.0},
        {"a plain value", [](CDoubleCell& c, CDoubleCell&, CDoubleCell&) { c.SetDouble(7.0); },
         false, 0.5},
        {"scaled as read from a file, no block, guarded and glued",
         [](CDoubleCell& c, CDoubleCell&, CDoubleCell&) {
             c.SetKind(CellKind::Scaled);
             c.SetGuarded(TRUE);
             c.SetGlueFlag();
             c.SetReferenced();
         },
         true, -0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CDoubleCell width;
        CDoubleCell height;
        width.SetDouble(40.0);
        height.SetDouble(30.0);
        CDoubleCell rescaled;
        CDoubleCell remade;
        c.prepare(rescaled, width, height);
        c.prepare(remade, width, height);
        CDoubleCell& reference = c.other ? height : width;
        rescaled.RescaleTo(&reference, c.factor);
        remade.DeleteTokens();
        remade.MakeScaled(&reference, c.factor);
        EXPECT_EQ(rescaled.GetKindByte(), remade.GetKindByte());
        EXPECT_EQ(rescaled.GetScaledReference(), remade.GetScaledReference());
        EXPECT_EQ(DescribeScaledCell(rescaled, width), DescribeScaledCell(remade, width));
        // Both evaluate alike, and again after the reference changes.
        ExpectSameValuesAsTheReferenceChanges(rescaled, remade, reference);
        EXPECT_EQ(DescribeScaledCell(rescaled, width), DescribeScaledCell(remade, width));
    }
}

// A cell with no formula block (every scaled cell read from a file, until it is bound) is
// made scaled without the steps that retire, free and trim a block: from every such state it
// ends as a cell that held a formula text first, and so took the full way, ends.
TEST(CellFormulaStorageTest, ScalingACellWithoutABlockLeavesWhatTheFullWayLeaves)
{
    const struct {
        const char* what;
        std::function<void(CDoubleCell& cell)> prepare;
        double factor;
    } cases[] = {
        {"a plain value", [](CDoubleCell& c) { c.SetDouble(7.0); }, 0.5},
        {"scaled as read from a file", [](CDoubleCell& c) { c.SetKind(CellKind::Scaled); }, 0.25},
        {"a formula as read, no text", [](CDoubleCell& c) { c.SetKind(CellKind::Formula); }, 2.0},
        {"guarded, glued, restored and referenced",
         [](CDoubleCell& c) {
             c.SetKind(CellKind::Scaled);
             c.SetGuarded(TRUE);
             c.SetGlueFlag();
             c.SetRestoredFormula(TRUE);
             c.SetReferenced();
         },
         0.75},
        {"relative to the parent, invalid and not visited",
         [](CDoubleCell& c) {
             c.SetKind(CellKind::ParentRelative);
             c.SetValid(FALSE);
             c.SetVisited(FALSE);
         },
         -0.0},
        {"a factor of zero", [](CDoubleCell& c) { c.SetKind(CellKind::Scaled); }, 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CDoubleCell width;
        width.SetDouble(40.0);
        CDoubleCell bare;
        CDoubleCell full;
        c.prepare(bare);
        c.prepare(full);
        full.SetFormulaText("=Width*3"); // a block, which scaling must empty and trim
        ASSERT_TRUE(bare.IsUncompiled());
        bare.MakeScaled(&width, c.factor);
        full.MakeScaled(&width, c.factor);
        EXPECT_EQ(bare.GetKindByte(), full.GetKindByte());
        EXPECT_EQ(DescribeScaledCell(bare, width), DescribeScaledCell(full, width));
        // Scaling again keeps the form, and both follow their reference alike.
        bare.MakeScaled(&width, c.factor + 1.0);
        full.MakeScaled(&width, c.factor + 1.0);
        ExpectSameValuesAsTheReferenceChanges(bare, full, width);
        EXPECT_EQ(DescribeScaledCell(bare, width), DescribeScaledCell(full, width));
    }
}

// Scaled parts come from slabs of a few thousand, and parts let go are taken again. After
// releases in scattered patterns, across slab ends, every scaled cell must still hold its own
// reference and factor: two cells given one part would read each other's.
TEST(CellFormulaStorageTest, ScaledPartsTakenAgainAfterScatteredReleasesStayApart)
{
    struct Release {
        const char* what;
        std::function<bool(std::size_t index, std::size_t count)> lets;
    };
    const Release releases[] = {
        {"every other", [](std::size_t i, std::size_t) { return i % 2 == 0; }},
        {"every third from the second", [](std::size_t i, std::size_t) { return i % 3 == 1; }},
        {"a run across slab ends",
         [](std::size_t i, std::size_t count) { return i > count / 4 && i < count * 3 / 4; }},
        {"all but the last", [](std::size_t i, std::size_t count) { return i + 1 < count; }},
        {"every cell", [](std::size_t, std::size_t) { return true; }},
    };
    constexpr std::size_t kCells = 3 * 2048 + 17;
    std::vector<CDoubleCell> references(7);
    for (std::size_t r = 0; r < references.size(); ++r)
        references[r].SetDouble(static_cast<double>(r + 1));
    std::vector<CDoubleCell> cells(kCells);
    std::vector<std::pair<std::size_t, double>> expected(kCells); // reference, factor
    auto scale = [&](std::size_t i, std::size_t reference, double factor) {
        cells[i].MakeScaled(&references[reference], factor);
        expected[i] = {reference, factor};
    };
    for (std::size_t i = 0; i < kCells; ++i)
        scale(i, i % references.size(), static_cast<double>(i));
    int round = 0;
    for (const Release& release : releases) {
        SCOPED_TRACE(release.what);
        ++round;
        for (std::size_t i = 0; i < kCells; ++i) {
            if (release.lets(i, kCells))
                cells[i].ClearFormula();
        }
        for (std::size_t i = 0; i < kCells; ++i) {
            if (release.lets(i, kCells))
                scale(i, (i + round) % references.size(), static_cast<double>(i) + round * 0.5);
        }
        std::size_t wrong = 0;
        for (std::size_t i = 0; i < kCells; ++i) {
            const auto [reference, factor] = expected[i];
            cells[i].ForceRecalc();
            if (cells[i].GetScaledReference() != &references[reference] ||
                cells[i].GetValue() != references[reference].GetValue() * factor)
                ++wrong;
        }
        EXPECT_EQ(wrong, 0u);
    }
}

namespace {

/// The stored form of the cell in the program's own archive.
std::vector<BYTE> StoredForm(CCell& cell)
{
    CMemFile file;
    CArchiveEx ar(&file, CArchiveEx::store);
    cell.SerializeFile(ar);
    ar.Close();
    std::vector<BYTE> bytes(static_cast<std::size_t>(file.GetLength()));
    file.SeekToBegin();
    file.Read(bytes.data(), static_cast<UINT>(bytes.size()));
    return bytes;
}

/// Reads the stored form into the cell.
void ReadStoredForm(CCell& cell, const std::vector<BYTE>& bytes)
{
    CMemFile file;
    file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
    file.SeekToBegin();
    CArchiveEx ar(&file, CArchiveEx::load);
    cell.SerializeFile(ar);
}

/// All a caller can see of a scaled cell without asking for its tokens (which would make its
/// whole block): kind, states, texts, the value bit for bit, which of the two references it
/// follows and its stored form.
std::string DescribeWithoutTokens(CDoubleCell& cell, const CDoubleCell& width,
                                  const CDoubleCell& height)
{
    const CCell* reference = cell.GetScaledReference();
    std::string text = std::to_string(cell.GetKindByte()) + " [" + cell.GetFormula() + "] " +
                       cell.FormatScaledFormula("W") + " " + cell.GetFormulaText("W*") + " " +
                       std::to_string(std::bit_cast<std::uint64_t>(cell.GetValue())) +
                       (cell.IsGuarded() ? " guarded" : "") + (cell.IsVisited() ? " visited" : "") +
                       (cell.IsValid() ? " valid" : "") +
                       (cell.IsUncompiled() ? " uncompiled" : "") +
                       (cell.IsRestoredFormula() ? " restored" : "") +
                       (reference == &width    ? " width"
                        : reference == &height ? " height"
                        : reference            ? " other"
                                               : "") +
                       " stored";
    for (const BYTE byte : StoredForm(cell))
        text += " " + std::to_string(byte);
    return text;
}

} // namespace

// A product of a factor of 0, 1/4, 1/2 or 1 is kept in the cell itself, with no scaled part;
// any other factor takes a part. A cell scaled by such a factor must answer everything as a
// cell that holds the same factor in a part (one scaled by another factor, then given this
// one), through every change that may follow: factors, a reference of 0, rescaling, tokens,
// texts, copies, stored forms read into it, and a return to a plain value.
TEST(CellFormulaStorageTest, AFactorKeptInTheCellAnswersAsTheSameFactorInAPart)
{
    // A change made to a cell over its width and height cells.
    using Change = std::function<void(CDoubleCell&, CDoubleCell&, CDoubleCell&)>;
    CDoubleCell formulaSource;
    formulaSource.SetDouble(6.0);
    formulaSource.SetFormula("=Height*2");
    const std::vector<BYTE> formulaForm = StoredForm(formulaSource);
    CDoubleCell plainSource;
    plainSource.SetDouble(-2.5);
    const std::vector<BYTE> plainForm = StoredForm(plainSource);
    CDoubleCell weirdSource; // a scaled kind that also names a formula text
    weirdSource.SetFormula("=Width");
    weirdSource.SetKind(CellKind::Scaled);
    weirdSource.SetKind(CellKind::Formula | CellKind::Scaled);
    const std::vector<BYTE> weirdForm = StoredForm(weirdSource);
    const struct {
        const char* what;
        Change apply;
    } steps[] = {
        {"recalculated", [](CDoubleCell& c, CDoubleCell&, CDoubleCell&) { c.ForceRecalc(); }},
        {"the reference changes",
         [](CDoubleCell& c, CDoubleCell& w, CDoubleCell&) {
             w.SetDouble(12.5);
             c.ForceRecalc();
         }},
        {"another named factor",
         [](CDoubleCell& c, CDoubleCell&, CDoubleCell&) {
             c.SetScaleFactor(1.0);
             c.ForceRecalc();
         }},
        {"a factor with no name",
         [](CDoubleCell& c, CDoubleCell&, CDoubleCell&) {
             c.SetScaleFactor(0.3);
             c.ForceRecalc();
         }},
        {"back to a named factor",
         [](CDoubleCell& c, CDoubleCell&, CDoubleCell&) {
             c.SetScaleFactor(0.25);
             c.ForceRecalc();
         }},
        {"minus zero",
         [](CDoubleCell& c, CDoubleCell&, CDoubleCell&) {
             c.SetScaleFactor(-0.0);
             c.ForceRecalc();
         }},
        {"rescaled to the same",
         [](CDoubleCell& c, CDoubleCell& w, CDoubleCell&) { c.RescaleTo(&w, 0.5); }},
        {"rescaled to another factor and back",
         [](CDoubleCell& c, CDoubleCell& w, CDoubleCell&) {
             c.RescaleTo(&w, 0.75);
             c.ForceRecalc();
             c.RescaleTo(&w, 0.5);
             c.ForceRecalc();
         }},
        {"rescaled to the other cell",
         [](CDoubleCell& c, CDoubleCell&, CDoubleCell& h) {
             c.RescaleTo(&h, 1.0);
             c.ForceRecalc();
         }},
        {"guarded, glued and restored, then scaled",
         [](CDoubleCell& c, CDoubleCell& w, CDoubleCell&) {
             c.SetGuarded(TRUE);
             c.SetGlueFlag();
             c.SetRestoredFormula(TRUE);
             c.SetReferenced();
             c.MakeScaled(&w, 0.0);
             c.ForceRecalc();
         }},
        {"a new factor over a reference of 0",
         [](CDoubleCell& c, CDoubleCell& w, CDoubleCell&) {
             w.SetDouble(0.0);
             c.SetScaleFactor(0.25);
             c.ForceRecalc();
         }},
        {"a named factor over a reference of 0",
         [](CDoubleCell& c, CDoubleCell& w, CDoubleCell&) {
             w.SetDouble(0.0);
             c.SetScaleFactor(0.5);
         }},
        {"rescaled to the other cell, then a factor over its 0",
         [](CDoubleCell& c, CDoubleCell&, CDoubleCell& h) {
             c.RescaleTo(&h, 0.5);
             c.ForceRecalc();
             h.SetDouble(0.0);
             c.SetScaleFactor(1.0);
             c.ForceRecalc();
         }},
        {"tokens asked for, then dropped",
         [](CDoubleCell& c, CDoubleCell& w, CDoubleCell&) {
             const CTokenArray* tokens = c.GetTokens();
             ASSERT_NE(tokens, nullptr);
             ASSERT_EQ(tokens->GetSize(), 3);
             EXPECT_EQ(tokens->GetAt(1).cell, &w);
             EXPECT_EQ(std::bit_cast<std::uint64_t>(tokens->GetAt(2).value.number),
                       std::bit_cast<std::uint64_t>(c.GetValue() / w.GetValue()));
             c.SetScaleFactor(0.5);
             EXPECT_EQ(c.GetTokens()->GetAt(2).value.number, 0.5);
             c.ForceRecalc();
             c.DeleteTokens();
             c.MakeScaled(&w, 0.25);
             c.ForceRecalc();
         }},
        {"a text beside the form, then emptied",
         [](CDoubleCell& c, CDoubleCell&, CDoubleCell&) {
             c.SetFormulaText("=Width/2");
             c.ForceRecalc();
             c.SetFormulaText("");
             c.ForceRecalc();
         }},
        {"copied into a fresh cell and back",
         [](CDoubleCell& c, CDoubleCell& w, CDoubleCell&) {
             auto copy = c.Clone();
             c.CopyFrom(static_cast<const CDoubleCell&>(*copy));
             c.MakeScaled(&w, 0.5);
             c.ForceRecalc();
         }},
        {"a plain stored form read",
         [&](CDoubleCell& c, CDoubleCell&, CDoubleCell&) { ReadStoredForm(c, plainForm); }},
        {"a formula stored form read",
         [&](CDoubleCell& c, CDoubleCell&, CDoubleCell&) { ReadStoredForm(c, formulaForm); }},
        {"a scaled formula stored form read",
         [&](CDoubleCell& c, CDoubleCell&, CDoubleCell&) { ReadStoredForm(c, weirdForm); }},
        {"a formula, then scaled",
         [](CDoubleCell& c, CDoubleCell& w, CDoubleCell&) {
             c.SetFormula("=Width*3");
             c.MakeScaled(&w, 0.5);
             c.ForceRecalc();
         }},
        {"made a formula over the form",
         [](CDoubleCell& c, CDoubleCell&, CDoubleCell&) { c.SetFormula("=Height"); }},
        {"its kind changed under the form",
         [](CDoubleCell& c, CDoubleCell&, CDoubleCell&) {
             c.SetKind(CellKind::Formula);
             c.SetScaleFactor(0.5);
             c.SetKind(CellKind::Scaled);
             c.SetScaleFactor(1.0);
             c.ForceRecalc();
         }},
        {"plain value", [](CDoubleCell& c, CDoubleCell&, CDoubleCell&) { c.ClearFormula(); }},
    };
    // Each cell has references of its own, which a step may change.
    struct Scaled {
        CDoubleCell width;
        CDoubleCell height;
        CDoubleCell cell;

        std::string Describe() { return DescribeWithoutTokens(cell, width, height); }
    };
    for (const double factor : {0.0, 0.25, 0.5, 1.0}) {
        SCOPED_TRACE(factor);
        for (const auto& step : steps) {
            SCOPED_TRACE(step.what);
            Scaled kept;   // the factor in the cell
            Scaled inPart; // the factor in a scaled part
            for (Scaled* s : {&kept, &inPart}) {
                s->width.SetDouble(40.0);
                s->height.SetDouble(30.0);
            }
            kept.cell.MakeScaled(&kept.width, factor);
            inPart.cell.MakeScaled(&inPart.width, 3.0);
            inPart.cell.SetScaleFactor(factor);
            kept.cell.ForceRecalc();
            inPart.cell.ForceRecalc();
            ASSERT_EQ(kept.Describe(), inPart.Describe());
            step.apply(kept.cell, kept.width, kept.height);
            step.apply(inPart.cell, inPart.width, inPart.height);
            EXPECT_EQ(kept.Describe(), inPart.Describe());
            // Copies of the two answer alike.
            CDoubleCell keptCopy;
            CDoubleCell partCopy;
            keptCopy.CopyFrom(kept.cell);
            partCopy.CopyFrom(inPart.cell);
            EXPECT_EQ(DescribeWithoutTokens(keptCopy, kept.width, kept.height),
                      DescribeWithoutTokens(partCopy, inPart.width, inPart.height));
            // And the two follow their references alike.
            for (const double size : {25.0, 0.0, 12.5}) {
                for (Scaled* s : {&kept, &inPart}) {
                    s->width.SetDouble(size);
                    s->height.SetDouble(size * 2);
                    s->cell.ForceRecalc();
                }
                EXPECT_EQ(kept.Describe(), inPart.Describe()) << size;
            }
        }
    }
}
