#include "core/cell.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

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
