/*
 * Flattens a live figure into an ordered list of named numbers and strings, so that a test can
 * compare two states of it and name the field that differs. TakeSnapshot walks the figure and its
 * rows, passing each cell to AddCell, each address to AddPointer and plain members to Add, which
 * all append to one vector. Since fields are matched by position, two snapshots are comparable
 * only when taken by the same sequence of calls. Tests compare them with the equality operator, or
 * with ExpectSameSnapshot, which reports field by field and can allow a tolerance. A test may also
 * build its own list from the helpers in snapshot_detail, as the bind test does to compare figures
 * of two separately opened drawings.
 */
#pragma once

#include "figure/figure.h"
#include "text/text_block.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

/// The state of a figure as a list of named fields: every cell's value, text, formula text,
/// kind byte, state bits and whether it is compiled, and every member that the figure's edits
/// change. Figures have no serialised form yet, so this stands in for their stored bytes.
/// Numbers are kept as doubles so that placement tests can compare them within a tolerance.
struct FigureSnapshot {
    // One recorded fact. A field may use the number, the text or both; the unused half keeps its
    // default and so compares equal.
    struct Field {
        std::string name;
        double number = 0.0;
        std::string text;

        // Compares the doubles exactly, so a field holding NaN is unequal even to a copy of
        // itself. ExpectSameSnapshot treats two NaNs as equal instead.
        friend bool operator==(const Field&, const Field&) = default;
    };
    // Order is part of the state. Names need not be unique: the bind test adds a "Visible" entry
    // for each geometry section, and position tells them apart.
    std::vector<Field> fields;

    friend bool operator==(const FigureSnapshot&, const FigureSnapshot&) = default;
};

namespace snapshot_detail {

// Flags and integers arrive here converted to double, so true is stored as 1 and false as 0.
inline void Add(FigureSnapshot& s, const std::string& name, double number,
                const std::string& text = {})
{
    s.fields.push_back({name, number, text});
}

// Writes the address as decimal text, because a double cannot hold every 64-bit integer exactly
// and a tolerance must not blur two addresses. Such a field matches only for the same object, so a
// snapshot that contains one suits a figure compared with its own earlier state, not with its twin
// in another drawing.
inline void AddPointer(FigureSnapshot& s, const std::string& name, const void* pointer)
{
    s.fields.push_back({name, 0.0, std::to_string(reinterpret_cast<std::uintptr_t>(pointer))});
}

// Expands one cell into seven fields, always in the same order: "Width" gives "Width.value",
// "Width.formula" and so on to "Width.uncompiled". Two cells with equal values still differ here
// if only one has been compiled.
inline void AddCell(FigureSnapshot& s, const std::string& name, const CCell& cell)
{
    Add(s, name + ".value", cell.GetValue(), cell.GetText());
    // The formula goes in the text half with a constant 0 as its number, so it is compared exactly
    // under any tolerance.
    Add(s, name + ".formula", 0, cell.GetFormula());
    Add(s, name + ".kind", cell.GetKindByte());
    Add(s, name + ".visited", cell.IsVisited());
    Add(s, name + ".guarded", cell.IsGuarded());
    Add(s, name + ".valid", cell.IsValid());
    Add(s, name + ".uncompiled", cell.IsUncompiled());
}

// The text block: text, transform and format cells, the cached pin and every run with its End
// and cells.
inline void AddTextBlock(FigureSnapshot& s, CTextBlock& block)
{
    AddCell(s, "TheText", block.TheText);
    const struct {
        const char* name;
        const CCell* cell;
    } cells[] = {
        {"TextWidth", &block.TextWidth},         {"TextHeight", &block.TextHeight},
        {"TextAngle", &block.TextAngle},         {"TextOriginX", &block.TextOriginX},
        {"TextOriginY", &block.TextOriginY},     {"TextPinX", &block.TextPinX},
        {"TextPinY", &block.TextPinY},           {"VerticalAlign", &block.VerticalAlign},
        {"TopMargin", &block.TopMargin},         {"BottomMargin", &block.BottomMargin},
        {"LeftMargin", &block.LeftMargin},       {"RightMargin", &block.RightMargin},
        {"TextBkgnd", &block.TextBkgnd},
    };
    for (const auto& c : cells)
        AddCell(s, c.name, *c.cell);
    Add(s, "NegPin.x", block.GetNegPin().x);
    Add(s, "NegPin.y", block.GetNegPin().y);
    // The index goes into the name, so a mismatch in the second run reads "CharRun1.Size.value".
    // An added or removed run changes the number of fields, by 36 for a character run: its End and
    // five cells of seven fields.
    for (std::size_t i = 0; i < block.GetCharRunCount(); ++i) {
        const CharRun& run = *block.GetCharRuns()[i];
        const std::string name = "CharRun" + std::to_string(i);
        Add(s, name + ".End", run.End);
        AddCell(s, name + ".Font", run.Font);
        AddCell(s, name + ".Size", run.Size);
        AddCell(s, name + ".Style", run.Style);
        AddCell(s, name + ".Color", run.Color);
        AddCell(s, name + ".Spare1", run.Spare1);
    }
    for (std::size_t i = 0; i < block.GetParaRunCount(); ++i) {
        const ParaRun& run = *block.GetParaRuns()[i];
        const std::string name = "ParaRun" + std::to_string(i);
        Add(s, name + ".End", run.End);
        AddCell(s, name + ".LeftInd", run.LeftInd);
        AddCell(s, name + ".RightInd", run.RightInd);
        AddCell(s, name + ".FirstInd", run.FirstInd);
        AddCell(s, name + ".SpacingBefore", run.SpacingBefore);
        AddCell(s, name + ".SpacingAfter", run.SpacingAfter);
        AddCell(s, name + ".SpacingBetween", run.SpacingBetween);
        AddCell(s, name + ".HAlign", run.HAlign);
    }
}

} // namespace snapshot_detail

// Reads the figure's state at the moment of the call; later edits to the figure do not reach the
// returned copy. Geometry sections are not recorded, so a test that depends on them adds their
// cells itself.
inline FigureSnapshot TakeSnapshot(CFigure& figure)
{
    using namespace snapshot_detail;
    FigureSnapshot s;
    const struct {
        const char* name;
        const CCell* cell;
    } cells[] = {
        {"Width", &figure.Width},     {"Height", &figure.Height},
        {"Angle", &figure.Angle},     {"OriginX", &figure.OriginX},
        {"OriginY", &figure.OriginY}, {"FlipX", &figure.FlipX},
        {"FlipY", &figure.FlipY},     {"LocPinX", &figure.LocPinX},
        {"LocPinY", &figure.LocPinY}, {"BeginX", &figure.BeginX()},
        {"BeginY", &figure.BeginY()}, {"EndX", &figure.EndX()},
        {"EndY", &figure.EndY()},     {"FillForegnd", &figure.GetFillFormat().FillForegnd},
    };
    for (const auto& c : cells)
        AddCell(s, c.name, *c.cell);
    // The targets are recorded by address, so a reference moved to another cell shows up even when
    // both cells hold the same value.
    AddPointer(s, "BeginXRef", figure.BeginXRef().GetTarget());
    AddPointer(s, "BeginYRef", figure.BeginYRef().GetTarget());
    AddPointer(s, "EndXRef", figure.EndXRef().GetTarget());
    AddPointer(s, "EndYRef", figure.EndYRef().GetTarget());

    const LineFormat& line = figure.GetLineFormat();
    Add(s, "LineStyle", line.LineStyle);
    Add(s, "LineWidth", line.LineWidth);
    Add(s, "LineColor", line.LineColor);
    Add(s, "BeginArrow", line.BeginArrow);
    Add(s, "EndArrow", line.EndArrow);
    Add(s, "ArrowSize", line.ArrowSize);
    // The foreground colour is a cell and was recorded with the cells above; these remaining fill
    // members are plain numbers.
    const FillFormat& fill = figure.GetFillFormat();
    Add(s, "FillBackgnd", fill.FillBackgnd);
    Add(s, "ShadowForegnd", fill.ShadowForegnd);
    Add(s, "ShadowBackgnd", fill.ShadowBackgnd);
    Add(s, "FillPattern", fill.FillPattern);
    Add(s, "ShadowPattern", fill.ShadowPattern);
    Add(s, "LockFlags", figure.GetLockFlags());
    Add(s, "MiscFlags", figure.GetMiscFlags());
    Add(s, "ResizeBehaviour", figure.GetResizeBehaviour());
    Add(s, "Is2D", figure.Is2D());
    Add(s, "Layer", figure.GetLayer());
    Add(s, "ZOrder", figure.GetZOrderIndex());
    Add(s, "NegLocPin.x", figure.GetNegLocPin().x);
    Add(s, "NegLocPin.y", figure.GetNegLocPin().y);
    const FigureTransform& t = figure.GetParentTransform();
    Add(s, "Parent.x", t.x);
    Add(s, "Parent.y", t.y);
    Add(s, "Parent.angle", t.angle);
    Add(s, "Parent.flipX", t.flipX);
    Add(s, "Parent.flipY", t.flipY);
    AddPointer(s, "Parent", figure.GetParent());
    AddPointer(s, "BeginConnect", figure.GetBeginConnect());
    AddPointer(s, "EndConnect", figure.GetEndConnect());
    Add(s, "BeginConnectKind", figure.GetBeginConnectKind());
    Add(s, "EndConnectKind", figure.GetEndConnectKind());
    Add(s, "DblClick", figure.GetDblClickSettings().action);
    Add(s, "DblClickPage", figure.GetDblClickSettings().page);
    AddPointer(s, "Hyperlink", figure.GetHyperlink());
    Add(s, "ActiveHandle", figure.GetActiveHandle());
    Add(s, "ChangeFlags", figure.GetChangeFlags());

    for (std::size_t i = 0; i < figure.GetConnectionPoints().size(); ++i) {
        const CConnectRow& row = *figure.GetConnectionPoints()[i];
        const std::string name = "Connect" + std::to_string(i);
        // The row's own address comes first, under the bare name, so replacing a row with an equal
        // copy at another address counts as a change.
        AddPointer(s, name, &row);
        AddCell(s, name + ".X", row.X);
        AddCell(s, name + ".Y", row.Y);
    }
    for (std::size_t i = 0; i < figure.GetControls().size(); ++i) {
        const CControlRow& row = *figure.GetControls()[i];
        const std::string name = "Control" + std::to_string(i);
        AddPointer(s, name, &row);
        AddCell(s, name + ".X", row.X);
        AddCell(s, name + ".Y", row.Y);
        AddCell(s, name + ".XDyn", row.XDyn);
        AddCell(s, name + ".YDyn", row.YDyn);
        AddCell(s, name + ".XBehaviour", row.XBehaviour);
        AddCell(s, name + ".YBehaviour", row.YBehaviour);
        Add(s, name + ".Comment", 0, row.m_Comment);
    }
    for (std::size_t i = 0; i < figure.GetUserCells().size(); ++i) {
        const CVariableRow& row = *figure.GetUserCells()[i];
        const std::string name = "Variable" + std::to_string(i);
        AddPointer(s, name, &row);
        AddCell(s, name + ".X", row.X);
        AddCell(s, name + ".Y", row.Y);
    }
    for (std::size_t i = 0; i < figure.GetActions().size(); ++i) {
        const CActionRow& row = *figure.GetActions()[i];
        const std::string name = "Action" + std::to_string(i);
        AddPointer(s, name, &row);
        AddCell(s, name + ".Action", row.Action);
        AddCell(s, name + ".Menu", row.Menu);
        AddCell(s, name + ".Prompt", row.Prompt);
        AddCell(s, name + ".Checked", row.Checked);
        AddCell(s, name + ".Disabled", row.Disabled);
    }
    // A figure without a text block adds no fields here, so gaining or losing one shows as a
    // different field count.
    if (CTextBlock* block = figure.GetTextBlock(0))
        AddTextBlock(s, *block);
    return s;
}

/// Reports every field that differs; numbers may differ by the tolerance (0: exactly equal,
/// NaN equal to NaN).
inline void ExpectSameSnapshot(const FigureSnapshot& actual, const FigureSnapshot& expected,
                               double tolerance = 0.0)
{
    // A fatal check: it leaves this function at once, since the loop below indexes both lists by
    // the same position. The calling test carries on.
    ASSERT_EQ(actual.fields.size(), expected.fields.size()) << "a different set of rows";
    for (std::size_t i = 0; i < actual.fields.size(); ++i) {
        const auto& a = actual.fields[i];
        const auto& e = expected.fields[i];
        // Also fatal, because after one misaligned name the later pairs would compare unrelated
        // fields.
        ASSERT_EQ(a.name, e.name);
        // Checked before the NaN shortcut, so a differing text is still reported when both numbers
        // are NaN.
        EXPECT_EQ(a.text, e.text) << a.name;
        const bool bothNaN = std::isnan(a.number) && std::isnan(e.number);
        if (bothNaN)
            continue;
        // The tolerance is absolute and applies to flags and counts too: at 0.01 a flag going from
        // 0 to 1 fails, but at 1 it would pass. A NaN on one side only fails in either branch.
        if (tolerance == 0.0)
            EXPECT_EQ(a.number, e.number) << a.name;
        else
            EXPECT_NEAR(a.number, e.number, tolerance) << a.name;
    }
}
