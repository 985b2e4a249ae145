// Scaling a transfer group between drawing scales: Copy brings the members to scale 1 and Paste
// to the receiving drawing's scale, setting their places and sizes directly. Both must give
// what resizing the group through formulas relative to it gives, for every kind of member;
// where those formulas lose precision, the direct values stay exact.

#include "commands/commands_fixture.h"
#include "commands/transfer_support.h"
#include "core/formula_token.h"
#include "document/drawing.h"
#include "document/edit_record.h"
#include "document/schemat_doc.h"
#include "document/server_item.h"
#include "figure/figure_rows.h"
#include "figures/group_figure.h"
#include "geometry/figure/empty_text_values.h"
#include "geometry/figure/geometry_figure.h"
#include "geometry/geometry_row.h"
#include "geometry/geometry_section.h"
#include "geometry/path_row.h"
#include "platform/memory/global_memory.h"
#include "platform/ole/data_object.h"
#include "storage/api/compound_storage_provider.h"
#include "support/scratch_folder.h"
#include "support/test_paths.h"
#include "text/text_block.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace command_ids;

constexpr UINT kCopy = 57634;
constexpr UINT kPaste = 57637;
constexpr UINT kPasteInPlace = 32772;
constexpr DWORD kResizedBit = 0x200;
constexpr DWORD kStaleBits = 0x400000 | 0x800000 | 0x100 | 0x80000;

void SetScale(CommandsWindow& window, double scale)
{
    window.Context().SetDrawingScale(scale);
    window.Context().RecalcScale();
}

std::vector<BYTE> CopiedBytes()
{
    COleDataObject data;
    std::vector<BYTE> bytes;
    if (data.AttachClipboard())
        data.GetBytes(NativeClipboardFormat(), bytes, std::size_t{1} << 30);
    return bytes;
}

NativeClipboardData ReadCopied(const std::vector<BYTE>& bytes, CommandsWindow& window)
{
    const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
    GlobalUnlock(block);
    NativeClipboardData data = CSchmSrvrItem::ReadNativeData(block, &window.document);
    GlobalFree(block);
    return data;
}

// ---- The reference: the group resized through formulas relative to it

void ClearPlacementFormulas(CFigure& member, BOOL undo = TRUE)
{
    if (!member.IsRouted())
        member.ClearCellFormula(&member.Height, undo);
    std::vector<CCell*> cells{&member.OriginX, &member.OriginY, &member.Width};
    if (!member.Is2D())
        cells = {&member.BeginX(), &member.BeginY(), &member.EndX(), &member.EndY()};
    for (CCell* cell : cells)
        member.ClearCellFormula(cell, FALSE);
}

void ScalePlainSize(CDrawContext& context, CFigure& figure, CCell& cell, double factor)
{
    if (!cell.IsPlainValue())
        return;
    cell.SetValue(cell.GetValue() * factor);
    context.CellChanged(&cell, &figure);
    figure.OnCellChanged(&cell);
}

/// Each member's position and size made formulas on the group's Width and Height, the group
/// resized by the drawing scale, the change recalculated and the formulas cleared again; the
/// sizes those formulas leave alone multiplied as plain values.
void ScaleByFormulas(CGroupFigure& group, CDrawContext& context, CFigure* shown,
                     const FigureTransform& frame)
{
    const double scale = context.GetDrawingScale();
    if (scale == 1.0)
        return;
    context.BeginChange();
    group.SetId(1);
    for (const auto& child : group.GetChildren()) {
        child->SetParent(&group);
        child->SetParentTransform(FigureTransform());
        ClearPlacementFormulas(*child);
        child->MakeYRelativeToParent();
        child->MakeXRelativeToParent();
    }
    group.CompileFormulas();
    ScalePlainSize(context, group, group.Width, scale);
    ScalePlainSize(context, group, group.Height, scale);
    // Copying divides by the drawing scale also the plain sizes that no formula on the group
    // follows: a 1-D member's height, the size of a member keeping it in groups. Paste
    // multiplies them back.
    for (const auto& child : group.GetChildren()) {
        if (!child->Is2D())
            ScalePlainSize(context, *child, child->Height, scale);
        else if (child->GetResizeBehaviour() == 1) {
            ScalePlainSize(context, *child, child->Width, scale);
            ScalePlainSize(context, *child, child->Height, scale);
        }
    }
    if (CDrawing* drawing = context.GetDrawing())
        context.CellChanged(&drawing->GetScaleFactorCell(), nullptr);
    group.ClearStateFlags(kStaleBits);
    group.AddChangeFlags(kResizedBit);
    context.EndChange();
    for (const auto& child : group.GetChildren()) {
        ClearPlacementFormulas(*child);
        child->SetParent(shown);
        child->SetParentTransform(frame);
    }
    group.SetId(0);
}

/// Copy's step done the same way: the members follow the group shrunk by the drawing scale,
/// recalculated at scale 1; the plain sizes that no formula ties to the group are divided as
/// plain values.
void RemoveScaleByFormulas(CommandsWindow& window, CGroupFigure& group)
{
    CDrawContext& context = window.Context();
    const double scale = context.GetDrawingScale();
    CDrawing* drawing = context.GetDrawing();
    group.SetContext(&context);
    group.SetId(1);
    group.CompileFormulas();
    context.BeginChange();
    const double factor = 1.0 / scale;
    for (const auto& child : group.GetChildren()) {
        CFigure& member = *child;
        ClearPlacementFormulas(member);
        member.MakeYRelativeToParent();
        member.MakeXRelativeToParent();
        for (CCell* cell : {static_cast<CCell*>(&member.Width), static_cast<CCell*>(&member.Height),
                            static_cast<CCell*>(&member.OriginX),
                            static_cast<CCell*>(&member.OriginY)})
            ScalePlainSize(context, member, *cell, factor);
    }
    group.AddChangeFlags(kResizedBit);
    ScalePlainSize(context, group, group.Width, factor);
    ScalePlainSize(context, group, group.Height, factor);
    group.ClearStateFlags(kStaleBits);
    context.SetDrawingScale(1.0);
    if (drawing)
        context.CellChanged(&drawing->GetScaleFactorCell(), nullptr);
    context.EndChange();

    context.SetDrawingScale(scale);
    group.UpdateChildrenRecursive();
    group.RecalcGeometry();
    group.UpdateBounds();
    group.GetDisplayRect();
    for (const auto& child : group.GetChildren())
        ClearPlacementFormulas(*child, FALSE);
    group.SetId(0);
    group.Unlink(0);
    context.BeginChange();
    if (drawing)
        context.CellChanged(&drawing->GetScaleFactorCell(), nullptr);
    context.EndChange();
}

/// The copied data read and bound in the window as Paste binds it, scaled one way or the
/// other; the group, its members still in it.
using ScaleWay =
    std::function<void(CGroupFigure&, CDrawContext&, CFigure*, const FigureTransform&)>;

/// With `prescaled`, the members take the drawing scale before they are bound when they can,
/// as Paste gives it them, and `*prescaled` tells whether they did; `way` scales the others.
/// Prescaled members report their places and sizes as each is bound, as Paste has them do, or
/// with `finishAfterBinding` once all are bound.
std::unique_ptr<CGroupFigure> PasteScaled(CommandsWindow& window, const std::vector<BYTE>& bytes,
                                          const ScaleWay& way, bool* prescaled = nullptr,
                                          bool finishAfterBinding = false,
                                          bool makeTextBlocks = false)
{
    NativeClipboardData data = ReadCopied(bytes, window);
    std::unique_ptr<CGroupFigure> group = std::move(data.figure);
    if (!group)
        return nullptr;
    if (makeTextBlocks) {
        // Every member as if read with its text block kept: the plain way.
        for (const auto& member : group->GetChildren())
            member->GetTextBlock(0);
    }
    CDrawContext& context = window.Context();
    const FigureTransform frame = window.view.GetShownGroupFrame();
    group->SetContext(&context);
    window.document.BeginEdit();
    context.BeginChange();
    {
        CIdRenumbering renumbering(context);
        const bool before =
            prescaled && (*prescaled = PrescaleTransferGroup(*group, context, &window.Root()));
        const bool whileBinding = before && !finishAfterBinding;
        BindTransferMembers(*group, context, &window.Root(), frame,
                            whileBinding ? FinishPrescaledMember : nullptr);
        if (whileBinding)
            ReportPrescaledDrawingScale(context);
        else if (before)
            FinishPrescaledTransferGroup(*group, context);
        else
            way(*group, context, &window.Root(), frame);
    }
    context.EndChange();
    window.document.EndEdit();
    return group;
}

/// Whether Paste gives the copied members the drawing scale before it binds them: tried on
/// the data read anew, which is then dropped.
bool PasteScalesBeforeBinding(const std::vector<BYTE>& bytes, CommandsWindow& window)
{
    NativeClipboardData read = ReadCopied(bytes, window);
    if (!read.figure)
        return false;
    read.figure->SetContext(&window.Context());
    return PrescaleTransferGroup(*read.figure, window.Context(), &window.Root());
}

/// The snapshot of each of the figures and of every figure inside them, pointers named by
/// what they point at: a figure of the pasted tree by its place in it, anything else as
/// present or not.
std::vector<FigureSnapshot> TreeSnapshots(const std::vector<CFigure*>& tops, CFigure& shown)
{
    std::vector<CFigure*> figures;
    std::function<void(CFigure&)> walk = [&](CFigure& figure) {
        figures.push_back(&figure);
        if (auto* inner = dynamic_cast<CGroupFigure*>(&figure)) {
            for (const auto& child : inner->GetChildren())
                walk(*child);
        }
    };
    for (CFigure* top : tops)
        walk(*top);
    std::map<std::string, std::string> names{{"0", "none"}};
    names[std::to_string(reinterpret_cast<std::uintptr_t>(&shown))] = "shown";
    for (std::size_t i = 0; i < figures.size(); ++i)
        names[std::to_string(reinterpret_cast<std::uintptr_t>(figures[i]))] =
            "figure " + std::to_string(i);
    static const std::regex pointerName(
        "BeginXRef|BeginYRef|EndXRef|EndYRef|Parent|BeginConnect|EndConnect|Hyperlink|"
        "(Connect|Control|Variable|Action)[0-9]+");
    std::vector<FigureSnapshot> all;
    for (CFigure* figure : figures) {
        FigureSnapshot s = TakeSnapshot(*figure);
        for (FigureSnapshot::Field& field : s.fields) {
            if (!std::regex_match(field.name, pointerName))
                continue;
            const auto named = names.find(field.text);
            field.text = named != names.end() ? named->second : "present";
        }
        // The geometry rows, the box on the page and the laid-out text follow the size too.
        using snapshot_detail::Add;
        using snapshot_detail::AddCell;
        for (int i = 0; i < figure->GetGeometrySectionCount(); ++i) {
            const CGeometrySection& section = *figure->GetGeometrySection(i);
            for (int r = 0; r < section.GetRowCount(); ++r) {
                for (int part = RowPart::X; part <= RowPart::D; ++part) {
                    if (const CCell* cell = section.GetRow(r)->GetCell(part))
                        AddCell(s, "Row" + std::to_string(i) + "." + std::to_string(r) + "." +
                                       std::to_string(part),
                                *cell);
                }
            }
        }
        figure->UpdateBounds();
        Add(s, "BoundsMin.x", figure->GetBoundsMin().x);
        Add(s, "BoundsMin.y", figure->GetBoundsMin().y);
        Add(s, "BoundsMax.x", figure->GetBoundsMax().x);
        Add(s, "BoundsMax.y", figure->GetBoundsMax().y);
        if (const CTextBlock* block = figure->GetTextBlock(0)) {
            CDPoint min;
            CDPoint max;
            block->GetTextBounds(min, max, TRUE);
            Add(s, "TextBounds.width", max.x - min.x);
            Add(s, "TextBounds.height", max.y - min.y);
            Add(s, "TextLines", static_cast<double>(block->GetLines().size()));
        }
        all.push_back(std::move(s));
    }
    return all;
}

/// The snapshots of a group's members and of every figure inside them.
std::vector<FigureSnapshot> MemberSnapshots(CGroupFigure& group, CFigure& shown)
{
    std::vector<CFigure*> members;
    for (const auto& child : group.GetChildren())
        members.push_back(child.get());
    return TreeSnapshots(members, shown);
}

/// Every member of the two groups (pasted or copied the direct way and through formulas)
/// the same, within half a millionth of the group's side: the formulas keep six decimals of
/// each factor.
void ExpectSameMembers(CGroupFigure& directGroup, CFigure& directShown,
                       CGroupFigure& formulaGroup, CFigure& formulaShown)
{
    const double side = std::max(formulaGroup.Width.GetValue(), formulaGroup.Height.GetValue());
    const double tolerance = 1e-6 * side + 1e-9;
    const std::vector<FigureSnapshot> got = MemberSnapshots(directGroup, directShown);
    const std::vector<FigureSnapshot> expected = MemberSnapshots(formulaGroup, formulaShown);
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE("figure " + std::to_string(i));
        ExpectSameSnapshot(got[i], expected[i], tolerance);
    }
}

/// Draws the figures in a window and selects what is copied.
using DrawRoutine = std::function<void(CommandsWindow&)>;

/// Sets `window`'s drawing scale to `scale`, then draws and selects there.
void DrawAt(CommandsWindow& window, double scale, const DrawRoutine& draw)
{
    SetScale(window, scale);
    draw(window);
}

/// Draws in `source` at `scale`, copies the selection and gives the bytes Copy put on the
/// clipboard. `source` stays with the caller: the clipboard still holds its copy.
std::vector<BYTE> CopyDrawnAt(CommandsWindow& source, double scale, const DrawRoutine& draw)
{
    DrawAt(source, scale, draw);
    source.Run(kCopy);
    return CopiedBytes();
}

struct ScaleCase {
    const char* name;
    double from;
    double to;
    DrawRoutine draw;
};

void DrawBoxes(CommandsWindow& window)
{
    CFigure* a = window.Box({100, 100});
    CFigure* b = window.Box({420, 260}, {80, 40});
    window.Select({a, b});
}

void DrawRotated(CommandsWindow& window)
{
    CFigure* a = window.Box({100, 100}, {160, 40});
    CFigure* b = window.Box({400, 300}, {60, 90});
    window.Context().BeginChange();
    a->RotateByUndoable(0.5);
    b->RotateByUndoable(3.14159265358979 / 2);
    window.Context().EndChange();
    window.Select({a, b});
}

void DrawGroupInGroup(CommandsWindow& window)
{
    CFigure* a = window.Box({100, 100});
    CFigure* b = window.Box({300, 200}, {40, 120});
    window.Select({a, b});
    window.Run(kGroup);
    CFigure* group = window.Order().back();
    CFigure* c = window.Box({600, 120}, {70, 70});
    window.Select({group, c});
    window.Run(kGroup);
    CFigure* outer = window.Order().back();
    CFigure* d = window.Box({150, 500}, {90, 30});
    window.Select({outer, d});
}

void DrawText(CommandsWindow& window)
{
    CFigure* a = window.Box({100, 100}, {300, 100});
    a->GetTextBlock(0)->SetText("Scaled text\nin two lines");
    CFigure* b = window.Box({500, 400}, {60, 60});
    window.Select({a, b});
}

void DrawKeptSize(CommandsWindow& window)
{
    CFigure* a = window.Box({100, 100}, {120, 60});
    a->SetResizeBehaviour(1);
    CFigure* b = window.Box({400, 300}, {80, 40});
    window.Select({a, b});
}

void DrawConnector(CommandsWindow& window)
{
    CFigure* a = window.Box({100, 100});
    CFigure* b = window.Box({500, 300});
    window.Select({a, b});
    window.Run(kDirectConnect);
    CFigure* line = window.Order().back();
    window.Select({a, b, line});
}

void DrawLineAlone(CommandsWindow& window)
{
    CFigure* a = window.Box({100, 100});
    CFigure* b = window.Box({500, 100});
    window.Select({a, b});
    window.Run(kDirectConnect);
    window.Select({window.Order().back()});
}

TEST(TransferGroup, DirectScalingGivesWhatFormulasOnTheGroupGive)
{
    const ScaleCase cases[] = {
        {"boxes scaled up", 1, 10, DrawBoxes},
        {"boxes scaled down", 1, 0.25, DrawBoxes},
        {"boxes from scale 10 to a fractional scale", 10, 2.5, DrawBoxes},
        {"rotated", 1, 10, DrawRotated},
        {"rotated, down", 4, 0.5, DrawRotated},
        {"groups in groups", 1, 10, DrawGroupInGroup},
        {"groups in groups, down", 10, 0.5, DrawGroupInGroup},
        {"text", 1, 10, DrawText},
        {"text, down", 1, 0.25, DrawText},
        {"glued connector", 1, 10, DrawConnector},
        {"glued connector, down", 10, 0.5, DrawConnector},
        {"a level line alone", 1, 10, DrawLineAlone},
        {"a member keeping its size in groups", 10, 2.5, DrawKeptSize},
    };
    for (const ScaleCase& c : cases) {
        SCOPED_TRACE(c.name);
        CommandsWindow source;
        const std::vector<BYTE> bytes = CopyDrawnAt(source, c.from, c.draw);
        ASSERT_FALSE(bytes.empty());

        CommandsWindow direct;
        CommandsWindow formulas;
        SetScale(direct, c.to);
        SetScale(formulas, c.to);
        const std::unique_ptr<CGroupFigure> directGroup =
            PasteScaled(direct, bytes, ScaleTransferGroup);
        const std::unique_ptr<CGroupFigure> formulaGroup =
            PasteScaled(formulas, bytes, ScaleByFormulas);
        ASSERT_NE(directGroup, nullptr);
        ASSERT_NE(formulaGroup, nullptr);
        EXPECT_EQ(directGroup->Width.GetValue(), formulaGroup->Width.GetValue());
        EXPECT_EQ(directGroup->Height.GetValue(), formulaGroup->Height.GetValue());

        ExpectSameMembers(*directGroup, direct.Root(), *formulaGroup, formulas.Root());
        // The same undo records, in the same order.
        const CEditStep* directStep = direct.History().GetStep(direct.History().GetStepCount() - 1);
        const CEditStep* formulaStep =
            formulas.History().GetStep(formulas.History().GetStepCount() - 1);
        ASSERT_EQ(directStep == nullptr, formulaStep == nullptr);
        if (directStep) {
            ASSERT_EQ(directStep->GetSize(), formulaStep->GetSize());
            for (std::size_t i = 0; i < directStep->GetSize(); ++i)
                EXPECT_EQ(directStep->GetAt(i)->GetKind(), formulaStep->GetAt(i)->GetKind()) << i;
        }
    }
}

TEST(TransferGroup, CopyingDividesAsFormulasOnTheGroupDivide)
{
    const struct {
        const char* name;
        double scale;
        DrawRoutine draw;
    } cases[] = {
        {"boxes at scale 10", 10, DrawBoxes},
        {"boxes at a fractional scale", 0.25, DrawBoxes},
        {"rotated", 4, DrawRotated},
        {"groups in groups", 10, DrawGroupInGroup},
        {"text", 10, DrawText},
        {"text at a small scale", 0.25, DrawText},
        {"glued connector", 10, DrawConnector},
        {"a level line alone", 10, DrawLineAlone},
        {"a member keeping its size in groups", 2.5, DrawKeptSize},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CommandsWindow direct;
        CommandsWindow formulas;
        for (CommandsWindow* window : {&direct, &formulas})
            DrawAt(*window, c.scale, c.draw);
        const std::vector<FigureSnapshot> drawing = direct.Model();
        const std::unique_ptr<CGroupFigure> directGroup =
            direct.view.BuildSelectionGroup(TRUE, nullptr);
        const std::unique_ptr<CGroupFigure> formulaGroup =
            formulas.view.BuildSelectionGroup(TRUE, nullptr);
        ASSERT_NE(directGroup, nullptr);
        ASSERT_NE(formulaGroup, nullptr);
        direct.view.RemoveDrawingScaleFromGroup(*directGroup);
        RemoveScaleByFormulas(formulas, *formulaGroup);

        for (const auto& [got, expected] :
             {std::pair{&directGroup->Width, &formulaGroup->Width},
              std::pair{&directGroup->Height, &formulaGroup->Height},
              std::pair{&directGroup->OriginX, &formulaGroup->OriginX},
              std::pair{&directGroup->OriginY, &formulaGroup->OriginY}})
            EXPECT_EQ(got->GetValue(), expected->GetValue());
        ExpectSameMembers(*directGroup, direct.Root(), *formulaGroup, formulas.Root());
        // The drawing's own figures keep their scale and places.
        ExpectSameDocument(direct.Model(), drawing, "after the copy", 1e-9);
        EXPECT_EQ(direct.Context().GetDrawingScale(), c.scale);
    }
}

/// Copies what is selected in `source` and pastes it into `target` at drawing scale `scale`;
/// the target's figures, in order.
std::vector<CFigure*> CopyAndPaste(CommandsWindow& source, CommandsWindow& target, double scale)
{
    source.Run(kCopy);
    SetScale(target, scale);
    target.Run(kPaste);
    return target.Order();
}

TEST(TransferGroup, ScalingKeepsTheExactSizeOfASmallFigureInALargeGroup)
{
    // Boxes of about a millimetre, two hundred metres from a third: kept to six decimals of
    // the group's side, the factor of the first would make its width 12 for 12.34, and that of
    // the second falls below a millionth, where no formula is written and nothing is scaled.
    // Copying away from scale 1 and pasting both divide and multiply by such factors.
    constexpr double kFar = 2000000;
    const std::pair<double, double> scales[] = {{1, 10}, {1, 2.5}, {1, 0.1},
                                                {10, 10}, {10, 1}, {4, 0.5}};
    for (const auto& [from, to] : scales) {
        SCOPED_TRACE(testing::Message() << "copied at " << from << ", pasted at " << to);
        CommandsWindow source;
        SetScale(source, from);
        CFigure* small = source.Box({100, 100}, {12.34, 10});
        CFigure* tiny = source.Box({400, 100}, {1, 1});
        CFigure* far = source.Box({kFar, 300}, {50, 50});
        source.Select({small, tiny, far});
        CommandsWindow target;
        const std::vector<CFigure*> order = CopyAndPaste(source, target, to);
        ASSERT_EQ(order.size(), 3u);
        const double scale = to / from;
        const double near = 1e-10 * kFar * std::max(scale, 1.0);
        // (A drawing at scale 10 draws the tiny box at least one of its units large.)
        EXPECT_NEAR(order[0]->Width.GetValue(), small->Width.GetValue() * scale, near);
        EXPECT_NEAR(order[0]->Height.GetValue(), small->Height.GetValue() * scale, near);
        EXPECT_NEAR(order[1]->Width.GetValue(), tiny->Width.GetValue() * scale, near);
        EXPECT_NEAR(order[1]->Height.GetValue(), tiny->Height.GetValue() * scale, near);
        EXPECT_NEAR(order[2]->OriginX.GetValue() - order[0]->OriginX.GetValue(),
                    (far->OriginX.GetValue() - small->OriginX.GetValue()) * scale, near);
        EXPECT_NEAR(order[1]->OriginY.GetValue() - order[0]->OriginY.GetValue(),
                    (tiny->OriginY.GetValue() - small->OriginY.GetValue()) * scale, near);
        if (from == 1) { // the sizes drawn
            EXPECT_DOUBLE_EQ(small->Width.GetValue(), 12.34);
            EXPECT_DOUBLE_EQ(tiny->Width.GetValue(), 1);
            EXPECT_DOUBLE_EQ(tiny->OriginY.GetValue(), 100.5);
        }
    }
}

TEST(TransferGroup, AFigureKeepingItsSizeInGroupsComesBackAsLargeAsItWent)
{
    // Copy divides every plain size by the drawing scale, also that of a figure that keeps
    // its size when its group is resized and the height of a 1-D figure; Paste multiplies
    // them back.
    for (const double scale : {10.0, 0.5}) {
        SCOPED_TRACE(scale);
        CommandsWindow source;
        SetScale(source, scale);
        CFigure* kept = source.Box({100, 100}, {120, 60});
        kept->SetResizeBehaviour(1);
        CFigure* other = source.Box({400, 300}, {80, 40});
        source.Select({kept, other});
        source.Run(kDirectConnect);
        CFigure* line = source.Order().back();
        ASSERT_FALSE(line->Is2D());
        line->Height.SetValue(20); // a 1-D figure's height is a plain size as well
        source.Select({kept, other, line});
        CommandsWindow target;
        const std::vector<CFigure*> order = CopyAndPaste(source, target, scale);
        ASSERT_EQ(order.size(), 3u);
        EXPECT_EQ(order[0]->GetResizeBehaviour(), 1);
        EXPECT_NEAR(order[0]->Width.GetValue(), 120, 1e-6);
        EXPECT_NEAR(order[0]->Height.GetValue(), 60, 1e-6);
        EXPECT_NEAR(order[1]->Width.GetValue(), 80, 1e-6);
        EXPECT_NEAR(order[2]->Height.GetValue(), 20, 1e-6);
    }
}

TEST(TransferGroup, AFormulaOnThePastedFiguresGroupReadsTheGroupItLandsIn)
{
    // A member copied out of a group, its angle a formula on its group's, pasted into another
    // group shown in the view: it reads that group, not the transfer group it came in.
    for (const double scale : {1.0, 10.0}) {
        SCOPED_TRACE(scale);
        CommandsWindow source;
        SetScale(source, scale);
        CFigure* member = source.Box({100, 100});
        source.Select({member, source.Box({400, 300})});
        source.Run(kGroup);
        auto* sourceGroup = static_cast<CGroupFigure*>(source.Order().at(0));
        source.view.SetShownFigure(sourceGroup);
        source.Context().BeginChange();
        ASSERT_TRUE(member->EditCellFormula(&member->Angle, "Parent.Angle+0.25"));
        source.Context().EndChange();
        source.Select({member});

        CommandsWindow target;
        SetScale(target, scale);
        target.Select({target.Box({200, 200}), target.Box({600, 500})});
        target.Run(kGroup);
        auto* group = static_cast<CGroupFigure*>(target.Order().at(0));
        target.view.SetShownFigure(group);
        source.Run(kCopy);
        target.Run(kPaste);
        ASSERT_EQ(group->GetChildCount(), 3u);
        CFigure* pasted = group->GetChild(2);
        EXPECT_EQ(pasted->Angle.GetFormula(), "Parent.Angle+0.25");
        EXPECT_NEAR(pasted->Angle.GetValue(), 0.25, 1e-12);
        target.Context().BeginChange();
        group->RotateByUndoable(0.5);
        target.Context().EndChange();
        EXPECT_NEAR(pasted->Angle.GetValue(), 0.75, 1e-12);
    }
}

TEST(TransferGroup, AFormulaAmongCopiedFiguresReadsTheCopyAtEveryScale)
{
    // The pasted figures take new ids and a formula naming one of them is renumbered once,
    // when it is compiled in the receiving drawing: scaling must not renumber it again.
    const struct {
        const char* name;
        double from;
        double to;
        bool sameDrawing;
    } cases[] = {
        {"scale 1", 1, 1, false},
        {"into a drawing at scale 10", 1, 10, false},
        {"from and into scale 10", 10, 10, false},
        {"from scale 4 to 0.5", 4, 0.5, false},
        {"back into the same drawing at scale 10", 10, 10, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CommandsWindow source;
        CFigure* read = nullptr;
        CFigure* reader = nullptr;
        DrawAt(source, c.from, [&](CommandsWindow& window) {
            read = window.Box({100, 100});
            window.Box({300, 100}); // an id between the copied figures'
            reader = window.Box({500, 300});
            window.Context().BeginChange();
            read->RotateByUndoable(0.25);
            EXPECT_TRUE(reader->EditCellFormula(
                &reader->Angle, "ObjID" + std::to_string(read->GetId()) + ".Angle*2"));
            window.Context().EndChange();
            window.Select({read, reader});
        });
        ASSERT_DOUBLE_EQ(reader->Angle.GetValue(), 0.5);

        CommandsWindow other;
        other.Box({700, 700}); // ids taken in the receiving drawing
        CommandsWindow& target = c.sameDrawing ? source : other;
        const std::size_t before = target.Order().size();
        const std::vector<CFigure*> order = CopyAndPaste(source, target, c.to);
        ASSERT_EQ(order.size(), before + 2);
        CFigure* readCopy = order[before];
        CFigure* readerCopy = order[before + 1];
        EXPECT_EQ(readerCopy->Angle.GetFormula(),
                  "ObjID" + std::to_string(readCopy->GetId()) + ".Angle*2");
        // The copy follows the copy it reads.
        target.Context().BeginChange();
        readCopy->RotateByUndoable(0.25);
        target.Context().EndChange();
        EXPECT_NEAR(readerCopy->Angle.GetValue(), 1.0, 1e-12);
        if (c.sameDrawing) {
            EXPECT_NEAR(reader->Angle.GetValue(), 0.5, 1e-12);
        }
    }
}

// ---- Whole pastes against the values recorded from the resize of the bound members

/// Boxes, turned boxes, groups in groups, text, a box keeping its size in groups, a formula
/// on another figure's angle and a glued connector 20 high, all selected.
void DrawMixed(CommandsWindow& window)
{
    window.Box({100, 100});
    window.Box({420, 260}, {80, 40});
    CFigure* turned = window.Box({700, 100}, {160, 40});
    CFigure* upright = window.Box({1000, 300}, {60, 90});
    CFigure* reader = window.Box({1100, 100}, {50, 50});
    window.Context().BeginChange();
    turned->RotateByUndoable(0.5);
    upright->RotateByUndoable(3.14159265358979 / 2);
    EXPECT_TRUE(reader->EditCellFormula(&reader->Angle,
                                        "ObjID" + std::to_string(turned->GetId()) + ".Angle*2"));
    window.Context().EndChange();
    window.Select({window.Box({100, 600}), window.Box({300, 700}, {40, 120})});
    window.Run(kGroup);
    CFigure* inner = window.Order().back();
    window.Select({inner, window.Box({600, 620}, {70, 70})});
    window.Run(kGroup);
    CFigure* text = window.Box({900, 600}, {300, 100});
    text->GetTextBlock(0)->SetText("Scaled text\nin two lines");
    window.Box({1300, 100}, {120, 60})->SetResizeBehaviour(1);
    window.Select({window.Box({1300, 600}), window.Box({1700, 800})});
    window.Run(kDirectConnect);
    window.Order().back()->Height.SetValue(20);
    window.Run(kSelectAll);
}

/// Rectangles alone: plain, turned, with text and keeping their size in groups, all selected.
void DrawRectangles(CommandsWindow& window)
{
    window.Box({100, 100});
    window.Box({420, 260}, {80, 40});
    CFigure* turned = window.Box({700, 100}, {160, 40});
    window.Context().BeginChange();
    turned->RotateByUndoable(0.5);
    window.Context().EndChange();
    CFigure* text = window.Box({900, 600}, {300, 100});
    text->GetTextBlock(0)->SetText("Scaled text\nin two lines");
    window.Box({1300, 100}, {120, 60})->SetResizeBehaviour(1);
    window.Box({1500, 900}, {12.34, 0.7});
    window.Run(kSelectAll);
}

/// The scene's number as text, exact.
std::string ExactNumber(double number)
{
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", number);
    return text;
}

/// A figure's snapshot as lines "field<TAB>number<TAB>text", tabs, line ends and backslashes
/// in the text escaped. The measures of the laid-out text are left out: they depend on the
/// fonts installed, and the cells that place the text are kept.
std::vector<std::string> SnapshotLines(const FigureSnapshot& snapshot)
{
    std::vector<std::string> lines;
    for (const FigureSnapshot::Field& field : snapshot.fields) {
        if (field.name.rfind("TextBounds.", 0) == 0 || field.name == "TextLines")
            continue;
        std::string text;
        for (const char c : field.text) {
            switch (c) {
            case '\\': text += "\\\\"; break;
            case '\t': text += "\\t"; break;
            case '\n': text += "\\n"; break;
            case '\r': text += "\\r"; break;
            default: text += c;
            }
        }
        lines.push_back(field.name + "\t" + ExactNumber(field.number) + "\t" + text);
    }
    return lines;
}

/// The line recorded of a figure: its number of fields and the FNV-1a hash of its lines.
std::string RecordedLine(const std::vector<std::string>& lines)
{
    std::uint64_t hash = 14695981039346656037ull;
    for (const std::string& line : lines) {
        for (const char c : line + "\n") {
            hash ^= static_cast<unsigned char>(c);
            hash *= 1099511628211ull;
        }
    }
    char text[48];
    std::snprintf(text, sizeof text, "%zu %016llx", lines.size(),
                  static_cast<unsigned long long>(hash));
    return text;
}

/// The recorded lines of every case: "case <name>" opens a case.
std::map<std::string, std::vector<std::string>> ReadRecordedCases(const std::string& path)
{
    std::map<std::string, std::vector<std::string>> cases;
    std::ifstream in(path);
    std::vector<std::string>* current = nullptr;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("case ", 0) == 0)
            current = &cases[line.substr(5)];
        else if (current)
            current->push_back(line);
    }
    return cases;
}

TEST(TransferGroup, PastedFiguresEqualTheRecordedResizeOfTheBoundMembers)
{
    // Recorded of each pasted figure and every figure inside it: the hash of all its fields
    // (every cell with its formula and state, geometry rows, bounds, text layout, what its
    // pointers name) as the pastes gave them when the members were resized after binding, as
    // a group resized by the drawing scale. SCHEMOGRAPH_UPDATE_GOLDEN=1 records them anew.
    const std::string path = std::string(SCHEMOGRAPH_TEST_DATA) + "/commands/paste_scale.txt";
    const bool update = std::getenv("SCHEMOGRAPH_UPDATE_GOLDEN") != nullptr;
    const std::map<std::string, std::vector<std::string>> recorded =
        update ? std::map<std::string, std::vector<std::string>>{} : ReadRecordedCases(path);
    ASSERT_TRUE(update || !recorded.empty()) << "no recorded values in " << path;
    std::ofstream out;
    if (update)
        out.open(path);
    // Rectangles alone are given the drawing scale before they are bound; the others are
    // resized once bound.
    const struct {
        const char* name;
        DrawRoutine draw;
        bool scaledBeforeBinding;
    } scenes[] = {{"mixed", DrawMixed, false},
                  {"rectangles", DrawRectangles, true},
                  {"a line alone", DrawLineAlone, false}};
    const std::pair<double, double> scales[] = {{10, 10}, {1, 10}, {10, 1}, {1, 1}, {4, 0.5}};
    const std::pair<const char*, UINT> commands[] = {{"paste", kPaste},
                                                     {"paste in place", kPasteInPlace}};
    for (const auto& scene : scenes) {
        for (const auto& [from, to] : scales) {
            for (const auto& [command, id] : commands) {
                const std::string name = std::string(scene.name) + ", " + command + ", from " +
                                         ExactNumber(from) + " to " + ExactNumber(to);
                SCOPED_TRACE(name);
                CommandsWindow source;
                DrawAt(source, from, scene.draw);
                source.Run(kCopy);
                CommandsWindow target;
                SetScale(target, to);
                const std::vector<FigureSnapshot> before = target.Model();
                target.Run(id);
                const std::vector<CFigure*> pasted = target.Order();
                ASSERT_FALSE(pasted.empty());
                const std::vector<FigureSnapshot> got = TreeSnapshots(pasted, target.Root());
                if (update)
                    out << "case " << name << "\n";
                const auto found = recorded.find(name);
                ASSERT_TRUE(update || found != recorded.end()) << "no recorded values";
                ASSERT_TRUE(update || found->second.size() == got.size());
                for (std::size_t i = 0; i < got.size(); ++i) {
                    const std::vector<std::string> lines = SnapshotLines(got[i]);
                    if (update) {
                        out << RecordedLine(lines) << "\n";
                        continue;
                    }
                    if (RecordedLine(lines) == found->second[i])
                        continue;
                    std::string all;
                    for (const std::string& line : lines)
                        all += line + "\n";
                    ADD_FAILURE() << "figure " << i << " differs from what was recorded; it has\n"
                                  << all;
                }
                target.ExpectUndoRedo(before, target.Model());
                EXPECT_EQ(PasteScalesBeforeBinding(CopiedBytes(), target),
                          scene.scaledBeforeBinding && to != 1);
            }
        }
    }
}

TEST(TransferGroup, PasteRepaintsWhereEveryPastedFigureIsShown)
{
    // Members given the drawing scale before binding and members resized once bound, by Paste
    // and Paste in Place: the area the paste asks to be repainted covers each pasted figure
    // where it is shown, and for members given the scale before binding it is that alone.
    // With `alone`, the area is exactly the pasted figures' when they take the scale before
    // binding, a text box's as well: its text is measured with the figure once its rows are
    // placed, not before.
    const struct {
        const char* name;
        DrawRoutine draw;
        bool alone;
    } scenes[] = {{"mixed", DrawMixed, false},
                  {"rectangles", DrawRectangles, true},
                  {"boxes", DrawBoxes, true}};
    const std::pair<double, double> scales[] = {{1, 10}, {10, 1}, {4, 0.5}, {10, 10}};
    for (const auto& scene : scenes) {
        for (const auto& [from, to] : scales) {
            for (const UINT command : {kPaste, kPasteInPlace}) {
                SCOPED_TRACE(std::string(scene.name) +
                             (command == kPaste ? ", paste" : ", paste in place") + ", from " +
                             ExactNumber(from) + " to " + ExactNumber(to));
                CommandsWindow source;
                DrawAt(source, from, scene.draw);
                source.Run(kCopy);
                CommandsWindow target;
                SetScale(target, to);
                const bool prescaled = PasteScalesBeforeBinding(CopiedBytes(), target);
                target.Context().SetChangeRect(CDRect());
                target.Run(command);
                const std::vector<CFigure*> pasted = target.Order();
                ASSERT_FALSE(pasted.empty());
                const CDRect repainted = target.Context().GetChangeRect();
                CDRect all = pasted.front()->GetDisplayRectValue();
                for (CFigure* figure : pasted) {
                    const CDRect shown = figure->GetDisplayRectValue();
                    EXPECT_LE(repainted.left, shown.left);
                    EXPECT_LE(repainted.top, shown.top);
                    EXPECT_GE(repainted.right, shown.right);
                    EXPECT_GE(repainted.bottom, shown.bottom);
                    all = CDRect(std::min(all.left, shown.left), std::min(all.top, shown.top),
                                 std::max(all.right, shown.right),
                                 std::max(all.bottom, shown.bottom));
                }
                // Members given the scale before binding are shown nowhere until the flush
                // measures them: nothing is repainted where they stood in the copied drawing.
                EXPECT_TRUE(prescaled || !scene.alone || to == 1);
                if (prescaled && scene.alone) {
                    EXPECT_EQ(repainted.left, all.left);
                    EXPECT_EQ(repainted.top, all.top);
                    EXPECT_EQ(repainted.right, all.right);
                    EXPECT_EQ(repainted.bottom, all.bottom);
                }
                // Every pasted figure holds the bounds measuring it afresh gives.
                for (CFigure* figure : pasted) {
                    const CDPoint min = figure->GetBoundsMin();
                    const CDPoint max = figure->GetBoundsMax();
                    figure->UpdateBounds();
                    EXPECT_EQ(ExactNumber(min.x), ExactNumber(figure->GetBoundsMin().x));
                    EXPECT_EQ(ExactNumber(min.y), ExactNumber(figure->GetBoundsMin().y));
                    EXPECT_EQ(ExactNumber(max.x), ExactNumber(figure->GetBoundsMax().x));
                    EXPECT_EQ(ExactNumber(max.y), ExactNumber(figure->GetBoundsMax().y));
                }
            }
        }
    }
}

/// Boxes whose text has no size: the six cells that place it read 0, the pins following the
/// text size or plain. A reader keeps such text without its block.
void DrawTextOfNoSize(CommandsWindow& window)
{
    const std::pair<CDPoint, bool> boxes[] = {
        {{100, 100}, false}, {{400, 300}, true}, {{700, 150}, false}};
    for (const auto& [at, plainPins] : boxes) {
        CTextBlock& block = *window.Box(at, {80, 40})->GetTextBlock(0);
        for (CDoubleCell* cell : {&block.TextWidth, &block.TextHeight, &block.TextOriginX,
                                  &block.TextOriginY, &block.TextPinX, &block.TextPinY})
            cell->SetValue(0);
        if (plainPins) {
            block.TextPinX.ClearFormula();
            block.TextPinY.ClearFormula();
        }
    }
    window.Run(kSelectAll);
}

TEST(TransferGroup, PastedTextOfNoSizeKeptWithoutItsBlockEqualsTheBlockPasted)
{
    // Text of no size is read without its block, and a paste scales the boxes without making
    // it: its members must equal those pasted with every block made once read, the text laid
    // out again at the drawing's scale either way.
    const std::pair<double, double> scales[] = {{1, 10}, {10, 10}, {4, 0.5}, {1, 1}};
    for (const auto& [from, to] : scales) {
        SCOPED_TRACE("from " + std::to_string(from) + " to " + std::to_string(to));
        CommandsWindow source;
        DrawAt(source, from, DrawTextOfNoSize);
        source.Run(kCopy);
        const std::vector<BYTE> bytes = CopiedBytes();
        ASSERT_FALSE(bytes.empty());

        CommandsWindow lazy;
        SetScale(lazy, to);
        lazy.Context().SetChangeRect(CDRect());
        bool prescaled = false;
        const std::unique_ptr<CGroupFigure> got =
            PasteScaled(lazy, bytes, ScaleTransferGroup, &prescaled);
        ASSERT_TRUE(got);
        EXPECT_EQ(prescaled, to != 1);
        for (const auto& member : got->GetChildren()) {
            auto* geometry = dynamic_cast<CGeometryFigure*>(member.get());
            ASSERT_NE(geometry, nullptr);
            EXPECT_EQ(geometry->PeekTextBlock(), nullptr);
        }
        CommandsWindow plain;
        SetScale(plain, to);
        plain.Context().SetChangeRect(CDRect());
        const std::unique_ptr<CGroupFigure> expected =
            PasteScaled(plain, bytes, ScaleTransferGroup, nullptr, false, true);
        ASSERT_TRUE(expected);
        // Either way the paste asks for the area where each member is shown to be repainted.
        for (const auto& [window, group] :
             {std::pair{&lazy, got.get()}, std::pair{&plain, expected.get()}}) {
            const CDRect repainted = window->Context().GetChangeRect();
            for (const auto& member : group->GetChildren()) {
                const CDRect shown = member->GetDisplayRectValue();
                EXPECT_LE(repainted.left, shown.left);
                EXPECT_LE(repainted.top, shown.top);
                EXPECT_GE(repainted.right, shown.right);
                EXPECT_GE(repainted.bottom, shown.bottom);
            }
        }

        // Members resized once bound placed their outlines in the transfer group; Paste then
        // places them again in the shown group.
        for (CGroupFigure* group : {got.get(), expected.get()}) {
            for (const auto& member : group->GetChildren())
                member->RecalcGeometry();
        }
        const std::vector<FigureSnapshot> a = MemberSnapshots(*got, lazy.Root());
        const std::vector<FigureSnapshot> b = MemberSnapshots(*expected, plain.Root());
        ASSERT_EQ(a.size(), b.size());
        for (std::size_t i = 0; i < a.size(); ++i) {
            SCOPED_TRACE("figure " + std::to_string(i));
            ASSERT_EQ(a[i].fields.size(), b[i].fields.size());
            for (std::size_t f = 0; f < a[i].fields.size(); ++f) {
                const FigureSnapshot::Field& x = a[i].fields[f];
                const FigureSnapshot::Field& y = b[i].fields[f];
                EXPECT_EQ(x.name, y.name);
                if (x.name == "TextLines")
                    continue; // the segments a block made from the kept text lays out anew
                EXPECT_EQ(ExactNumber(x.number), ExactNumber(y.number)) << x.name;
                EXPECT_EQ(x.text, y.text) << x.name;
            }
            // The extent of the text laid out at the drawing's scale, which the snapshot's
            // text box of no size does not show.
            const CTextBlock& laidOut = *got->GetChild(i)->GetTextBlock(0);
            const CTextBlock& blockLaidOut = *expected->GetChild(i)->GetTextBlock(0);
            EXPECT_EQ(ExactNumber(laidOut.GetLaidOutMin().x),
                      ExactNumber(blockLaidOut.GetLaidOutMin().x));
            EXPECT_EQ(ExactNumber(laidOut.GetLaidOutMin().y),
                      ExactNumber(blockLaidOut.GetLaidOutMin().y));
            EXPECT_EQ(ExactNumber(laidOut.GetLaidOutMax().x),
                      ExactNumber(blockLaidOut.GetLaidOutMax().x));
            EXPECT_EQ(ExactNumber(laidOut.GetLaidOutMax().y),
                      ExactNumber(blockLaidOut.GetLaidOutMax().y));
        }
    }
}

/// Runs of boxes of two sizes with the default empty text, then text of no size (pins following
/// the size, plain, following again), typed text and a turned box, all selected. A reader
/// keeps the default and sizeless texts without their blocks.
void DrawBoxRuns(CommandsWindow& window)
{
    for (int i = 0; i < 12; ++i) {
        const CDPoint size = i % 3 == 2 ? CDPoint(80, 40) : CDPoint(100, 60);
        window.Box({100.0 + 150 * (i % 6), 100.0 + 120 * (i / 6)}, size);
    }
    for (int i = 0; i < 3; ++i) {
        CTextBlock& block = *window.Box({100.0 + 150 * i, 400}, {80, 40})->GetTextBlock(0);
        for (CDoubleCell* cell : {&block.TextWidth, &block.TextHeight, &block.TextOriginX,
                                  &block.TextOriginY, &block.TextPinX, &block.TextPinY})
            cell->SetValue(0);
        if (i == 1) {
            block.TextPinX.ClearFormula();
            block.TextPinY.ClearFormula();
        }
    }
    window.Box({600, 400}, {120, 60})->GetTextBlock(0)->SetText("Typed");
    CFigure* turned = window.Box({800, 400});
    window.Context().BeginChange();
    turned->RotateByUndoable(0.5);
    window.Context().EndChange();
    window.Box({100, 550}); // the default text again after the others
    window.Run(kSelectAll);
}

TEST(TransferGroup, PasteReadingTextWithoutItsBlockEqualsThePasteKeepingEveryBlockRead)
{
    // The copied data is read in the framework form: each box whose text reads as a box before
    // it was seen to read is given that box's kept text without reading it, and the others
    // drop the block read when it holds the default empty text. A paste keeping every block
    // as read must give the same figures, files and undo.
    RegisterCompoundStorageProvider();
    const std::pair<double, double> scales[] = {{1, 10}, {10, 10}, {4, 0.5}, {1, 1}};
    for (const auto& [from, to] : scales) {
        for (const UINT command : {kPaste, kPasteInPlace}) {
            SCOPED_TRACE(std::string(command == kPaste ? "paste" : "paste in place") + ", from " +
                         ExactNumber(from) + " to " + ExactNumber(to));
            CommandsWindow source;
            DrawAt(source, from, DrawBoxRuns);
            source.Run(kCopy);

            // Pasted twice each way: the second paste finds the texts the first one saw.
            CommandsWindow lazy;
            CommandsWindow plain;
            std::vector<FigureSnapshot> before[2];
            for (CommandsWindow* window : {&lazy, &plain}) {
                SetScale(*window, to);
                before[window == &plain] = window->Model();
                std::optional<CKeepReadTextBlocksScope> keep;
                if (window == &plain)
                    keep.emplace();
                window->Run(command);
                window->Run(command);
            }
            const std::vector<CFigure*> lazyPasted = lazy.Order();
            const std::vector<CFigure*> plainPasted = plain.Order();
            ASSERT_EQ(lazyPasted.size(), 2 * 18u);
            ASSERT_EQ(plainPasted.size(), lazyPasted.size());
            std::size_t withoutBlock = 0;
            for (std::size_t i = 0; i < lazyPasted.size(); ++i) {
                auto* lazyBox = dynamic_cast<CGeometryFigure*>(lazyPasted[i]);
                auto* plainBox = dynamic_cast<CGeometryFigure*>(plainPasted[i]);
                ASSERT_TRUE(lazyBox && plainBox);
                EXPECT_NE(plainBox->PeekTextBlock(), nullptr);
                withoutBlock += lazyBox->PeekTextBlock() == nullptr;
            }
            EXPECT_EQ(withoutBlock, 2 * 17u); // all but the typed text

            // Saved as a file (of the same name) and copied again, byte for byte the same.
            CScratchFolder lazyFolder;
            CScratchFolder plainFolder;
            ASSERT_TRUE(lazy.document.OnSaveDocument(lazyFolder.File("pasted.sgd").c_str()));
            ASSERT_TRUE(plain.document.OnSaveDocument(plainFolder.File("pasted.sgd").c_str()));
            const std::string lazyFile = lazyFolder.ReadFile("pasted.sgd");
            EXPECT_FALSE(lazyFile.empty());
            EXPECT_TRUE(lazyFile == plainFolder.ReadFile("pasted.sgd"));
            lazy.Run(kSelectAll);
            lazy.Run(kCopy);
            const std::vector<BYTE> lazyCopied = CopiedBytes();
            plain.Run(kSelectAll);
            plain.Run(kCopy);
            EXPECT_FALSE(lazyCopied.empty());
            EXPECT_TRUE(lazyCopied == CopiedBytes());

            // Every field of every pasted figure, its text block made from what was kept.
            const std::vector<FigureSnapshot> got = TreeSnapshots(lazyPasted, lazy.Root());
            const std::vector<FigureSnapshot> expected = TreeSnapshots(plainPasted, plain.Root());
            ASSERT_EQ(got.size(), expected.size());
            for (std::size_t i = 0; i < got.size(); ++i) {
                SCOPED_TRACE("figure " + std::to_string(i));
                EXPECT_EQ(SnapshotLines(got[i]), SnapshotLines(expected[i]));
            }
            // Undo takes each paste back and Redo brings it again.
            for (CommandsWindow* window : {&lazy, &plain}) {
                const std::vector<FigureSnapshot> twice = window->Model();
                window->Run(kUndo);
                const std::vector<FigureSnapshot> once = window->Model();
                window->Run(kRedo);
                ExpectSameDocument(window->Model(), twice, "after Redo");
                window->ExpectUndoRedo(once, twice);
                window->ExpectUndoRedo(before[window == &plain], once);
            }
        }
    }
}

/// A box whose first line ends at a point that a scaled base does not give back: from scale 1
/// to 10, 100 * (x / 100) * 10 / 1000 is not x / 100 in the last bit; then a rectangle, and
/// with `boxBefore` another one before it; all selected.
void DrawOddRowPointBoxes(CommandsWindow& window, bool boxBefore)
{
    if (boxBefore)
        window.Box({60, 400}, {50, 30});
    CFigure* box = window.Box({100, 100}, {100, 60});
    CGeometryRow& row = *box->GetGeometrySection(0)->GetRow(1);
    row.X.SetValue(100.0 * 141 / 197);
    row.UpdateFactors();
    window.Box({400, 300}, {80, 40});
    window.Run(kSelectAll);
}

void DrawOddRowPoint(CommandsWindow& window) { DrawOddRowPointBoxes(window, false); }

/// The box of DrawOddRowPoint between two rectangles that scale back exactly: the members
/// tried before and after it take their values and must give them back.
void DrawOddRowPointBetween(CommandsWindow& window) { DrawOddRowPointBoxes(window, true); }

/// A box with text whose path starts inside it, at a quarter of its width and height: the
/// last row's closing formulas read the first row.
void DrawInnerStart(CommandsWindow& window)
{
    CFigure* box = window.Box({100, 100}, {100, 60});
    box->GetTextBlock(0)->SetText("inner");
    CGeometryRow& first = *box->GetGeometrySection(0)->GetRow(0);
    window.Context().BeginChange();
    first.X.SetValue(25);
    first.Y.SetValue(15);
    first.UpdateFactors();
    window.Context().CellChanged(&first.X, box);
    window.Context().CellChanged(&first.Y, box);
    box->OnCellChanged(&first.X);
    window.Context().EndChange();
    window.Run(kSelectAll);
}

/// Rectangles and one box with a connection point.
void DrawConnectionPoint(CommandsWindow& window)
{
    window.Box({100, 100});
    CFigure* box = window.Box({400, 300}, {80, 40});
    auto point = std::make_unique<CConnectRow>();
    point->X.SetValue(40);
    point->Y.SetValue(0);
    box->AppendConnectionPoint(std::move(point));
    window.Run(kSelectAll);
}

/// How many straight rows of the group's geometry members have made the C and D cells they
/// never use.
int StraightRowsWithArcCells(const CGroupFigure& group)
{
    int count = 0;
    for (const auto& member : group.GetChildren()) {
        const auto* figure = dynamic_cast<const CGeometryFigure*>(member.get());
        if (!figure)
            continue;
        for (const auto& section : figure->GetSections()) {
            for (const auto& row : section->m_Rows) {
                const auto* path = dynamic_cast<const CPathRow*>(row.get());
                count += path && path->GetKind() == RowKind::LineTo && path->HasArcCells();
            }
        }
    }
    return count;
}

TEST(TransferGroup, MembersScaledBeforeBindingEqualMembersResizedOnceBound)
{
    // Paste gives plain shapes the drawing scale before it binds them, sparing their second
    // evaluation; members of any other kind are resized once bound. Both ways must give the
    // same members bit for bit, and when the first way cannot be taken it changes nothing.
    const struct {
        const char* name;
        double from;
        double to;
        DrawRoutine draw;
        bool prescaled;
    } cases[] = {
        {"rectangles, 10 to 10", 10, 10, DrawRectangles, true},
        {"rectangles, 1 to 10", 1, 10, DrawRectangles, true},
        {"rectangles, 4 to 0.5", 4, 0.5, DrawRectangles, true},
        {"rectangles, 10 to 1", 10, 1, DrawRectangles, false},
        {"a path starting inside its box", 1, 10, DrawInnerStart, true},
        {"a row point that does not scale back", 1, 10, DrawOddRowPoint, false},
        {"a row point that does not scale back, between two that do", 1, 10,
         DrawOddRowPointBetween, false},
        {"a connection point", 1, 10, DrawConnectionPoint, false},
        {"groups, text, a formula and a connector", 10, 10, DrawMixed, false},
        {"a line alone", 1, 10, DrawLineAlone, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CommandsWindow source;
        const std::vector<BYTE> bytes = CopyDrawnAt(source, c.from, c.draw);
        ASSERT_FALSE(bytes.empty());

        // The data read twice: one copy tried, the other as it was read.
        CommandsWindow untouched;
        SetScale(untouched, c.to);
        NativeClipboardData tried = ReadCopied(bytes, untouched);
        NativeClipboardData asRead = ReadCopied(bytes, untouched);
        ASSERT_TRUE(tried.figure && asRead.figure);
        tried.figure->SetContext(&untouched.Context());
        asRead.figure->SetContext(&untouched.Context());
        const bool taken =
            PrescaleTransferGroup(*tried.figure, untouched.Context(), &untouched.Root());
        EXPECT_EQ(taken, c.prescaled);
        // Trying the members reads their straight rows without making their unused cells.
        EXPECT_EQ(StraightRowsWithArcCells(*tried.figure), StraightRowsWithArcCells(*asRead.figure));
        if (!taken) {
            EXPECT_EQ(MemberSnapshots(*tried.figure, untouched.Root()),
                      MemberSnapshots(*asRead.figure, untouched.Root()));
            EXPECT_EQ(tried.figure->Width.GetValue(), asRead.figure->Width.GetValue());
            EXPECT_EQ(tried.figure->Height.GetValue(), asRead.figure->Height.GetValue());
        }

        CommandsWindow resized;
        SetScale(resized, c.to);
        const std::unique_ptr<CGroupFigure> expected =
            PasteScaled(resized, bytes, ScaleTransferGroup);
        ASSERT_TRUE(expected);
        // Resized once bound, the members placed their outlines in the transfer group; Paste
        // then moves them in the shown group, which places them there again.
        for (const auto& member : expected->GetChildren())
            member->RecalcGeometry();
        const std::vector<FigureSnapshot> expectedMembers =
            MemberSnapshots(*expected, resized.Root());
        // Prescaled members report their places and sizes as each is bound, or once all are.
        for (const bool finishAfterBinding : {false, true}) {
            SCOPED_TRACE(finishAfterBinding ? "finished once all are bound"
                                            : "finished as each is bound");
            CommandsWindow prescaled;
            SetScale(prescaled, c.to);
            bool tookPrescale = false;
            const std::unique_ptr<CGroupFigure> got = PasteScaled(
                prescaled, bytes, ScaleTransferGroup, &tookPrescale, finishAfterBinding);
            ASSERT_TRUE(got);
            EXPECT_EQ(tookPrescale, c.prescaled);
            EXPECT_EQ(got->Width.GetValue(), expected->Width.GetValue());
            EXPECT_EQ(got->Height.GetValue(), expected->Height.GetValue());
            for (const auto& member : got->GetChildren())
                member->RecalcGeometry();
            const std::vector<FigureSnapshot> gotMembers = MemberSnapshots(*got, prescaled.Root());
            ASSERT_EQ(gotMembers.size(), expectedMembers.size());
            for (std::size_t i = 0; i < gotMembers.size(); ++i) {
                SCOPED_TRACE("figure " + std::to_string(i));
                const auto& a = gotMembers[i].fields;
                const auto& b = expectedMembers[i].fields;
                ASSERT_EQ(a.size(), b.size());
                for (std::size_t f = 0; f < a.size(); ++f) {
                    EXPECT_EQ(a[f].name, b[f].name);
                    EXPECT_EQ(ExactNumber(a[f].number), ExactNumber(b[f].number)) << a[f].name;
                    EXPECT_EQ(a[f].text, b[f].text) << a[f].name;
                }
            }
        }
    }
}
/// How a prescaled member is finished once bound, for comparing the two ways: evaluating
/// its scaled row cells again, or FinishPrescaledMember, which leaves the held ones as they
/// are. Before finishing, a member may have some cells in states binding does not leave.
struct HeldFinishProbe {
    enum class Change {
        None,
        RowUnvisited,
        RowInvalid,
        MiddleGuarded,
        WidthUnvisited,
        RowUnvisitedMiddleMoved
    };
    static inline bool held = false;
    static inline Change change = Change::None;
    static inline CDrawContext* context = nullptr;
    static inline std::vector<std::vector<std::string>>* states = nullptr;
};

/// The factor of a scaled cell, bit for bit, from its compiled form; empty for any other cell.
std::string ExactScaleFactor(const CCell& cell)
{
    if (!cell.IsScaled())
        return {};
    const CTokenArray* tokens = cell.GetTokens();
    if (!tokens || tokens->IsEmpty())
        return " factor none";
    // The product form reads reference * factor; the number form holds the factor alone.
    const int at = tokens->GetSize() == 3 ? 2 : 0;
    return " factor " + ExactNumber(tokens->GetAt(at).value.number);
}

/// Each cell a finish may touch, as "name value visited valid pending factor", then the
/// change bits.
std::vector<std::string> FinishedCellStates(CGeometryFigure& figure, const CDrawContext& context)
{
    std::vector<std::string> states;
    const auto note = [&](const std::string& name, const CCell& cell) {
        states.push_back(name + " " + ExactNumber(cell.GetValue()) +
                         (cell.IsVisited() ? " visited" : "") + (cell.IsValid() ? " valid" : "") +
                         (context.IsCellNotPending(&cell) ? "" : " pending") +
                         ExactScaleFactor(cell));
    };
    note("OriginX", figure.OriginX);
    note("OriginY", figure.OriginY);
    note("Width", figure.Width);
    note("Height", figure.Height);
    note("LocPinX", figure.LocPinX);
    note("LocPinY", figure.LocPinY);
    for (std::size_t i = 0; i < figure.GetSections().size(); ++i) {
        const auto& rows = figure.GetSections()[i]->m_Rows;
        for (std::size_t r = 0; r < rows.size(); ++r) {
            for (int part = RowPart::X; part <= RowPart::D; ++part) {
                if (const CCell* cell = rows[r]->FindCell(part))
                    note("Row" + std::to_string(i) + "." + std::to_string(r) + "." +
                             std::to_string(part),
                         *cell);
            }
        }
    }
    states.push_back("flags " + std::to_string(figure.GetChangeFlags()));
    return states;
}

void FinishProbed(CFigure& member)
{
    auto& figure = static_cast<CGeometryFigure&>(member);
    if (!figure.PeekTextBlock() && !figure.GetSections().empty()) {
        // The first straight row: its end and middle are scaled cells.
        const auto& rows = figure.GetSections().front()->m_Rows;
        CGeometryRow& line = *rows[std::min<std::size_t>(1, rows.size() - 1)];
        switch (HeldFinishProbe::change) {
        case HeldFinishProbe::Change::None: break;
        case HeldFinishProbe::Change::RowUnvisited: line.X.SetVisited(FALSE); break;
        case HeldFinishProbe::Change::RowInvalid: line.Y.SetValid(FALSE); break;
        case HeldFinishProbe::Change::MiddleGuarded:
            if (CCell* middle = line.FindCell(RowPart::A))
                middle->SetGuarded(TRUE);
            break;
        case HeldFinishProbe::Change::WidthUnvisited: figure.Width.SetVisited(FALSE); break;
        case HeldFinishProbe::Change::RowUnvisitedMiddleMoved:
            // The end is evaluated again, after which the middle must be laid out anew.
            line.X.SetVisited(FALSE);
            if (CCell* middle = line.FindCell(RowPart::A))
                static_cast<CDoubleCell&>(*middle).SetDouble(middle->GetValue() + 1);
            break;
        }
    }
    if (HeldFinishProbe::held) {
        FinishPrescaledMember(member);
    } else if (figure.PeekTextBlock()) {
        FinishPrescaledMember(member); // the text box's cells: the same way in both
    } else {
        // The plain way: every scaled row cell evaluated again, then the rows laid out.
        constexpr DWORD kSizeAndOriginBits = 0x92479 | 0x82489;
        figure.AddChangeFlags(kSizeAndOriginBits & ~ChangeBit::Rows);
        figure.OnWidthChanged();
        figure.OnHeightChanged();
        figure.RederiveRows();
    }
    HeldFinishProbe::states->push_back(FinishedCellStates(figure, *HeldFinishProbe::context));
}

TEST(TransferGroup, PrescaledMembersFinishedWithoutEvaluatingHeldRowCellsEqualEvaluatingThem)
{
    // Once bound, a prescaled member's scaled row cells hold what evaluating them gives: the
    // finish only reports them. Against evaluating every one again, each member must leave
    // the same values bit for bit, visited and valid marks, pending cells and change bits,
    // and the same members once the batch is flushed; a cell found in any other state is
    // evaluated as before.
    using Change = HeldFinishProbe::Change;
    const struct {
        const char* name;
        double from;
        double to;
        DrawRoutine draw;
        Change change;
    } cases[] = {
        {"rectangles, 1 to 10", 1, 10, DrawRectangles, Change::None},
        {"rectangles, 4 to 0.5", 4, 0.5, DrawRectangles, Change::None},
        {"a path starting inside its box", 1, 10, DrawInnerStart, Change::None},
        {"a row end not visited", 1, 10, DrawRectangles, Change::RowUnvisited},
        {"a row end not valid", 1, 10, DrawRectangles, Change::RowInvalid},
        {"a guarded middle", 1, 10, DrawRectangles, Change::MiddleGuarded},
        {"Width not visited", 4, 0.5, DrawRectangles, Change::WidthUnvisited},
        {"a row end not visited, a middle moved", 1, 10, DrawRectangles,
         Change::RowUnvisitedMiddleMoved},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CommandsWindow source;
        const std::vector<BYTE> bytes = CopyDrawnAt(source, c.from, c.draw);
        ASSERT_FALSE(bytes.empty());

        std::vector<std::vector<std::string>> states[2];
        std::vector<FigureSnapshot> members[2];
        std::vector<std::vector<std::string>> flushed[2];
        for (const bool held : {false, true}) {
            CommandsWindow window;
            SetScale(window, c.to);
            NativeClipboardData data = ReadCopied(bytes, window);
            ASSERT_TRUE(data.figure);
            CGroupFigure& group = *data.figure;
            CDrawContext& context = window.Context();
            group.SetContext(&context);
            HeldFinishProbe::held = held;
            HeldFinishProbe::change = c.change;
            HeldFinishProbe::context = &context;
            HeldFinishProbe::states = &states[held];
            window.document.BeginEdit();
            context.BeginChange();
            {
                CIdRenumbering renumbering(context);
                ASSERT_TRUE(PrescaleTransferGroup(group, context, &window.Root()));
                BindTransferMembers(group, context, &window.Root(),
                                    window.view.GetShownGroupFrame(), FinishProbed);
                ReportPrescaledDrawingScale(context);
            }
            context.EndChange();
            window.document.EndEdit();
            HeldFinishProbe::states = nullptr;
            for (const auto& member : group.GetChildren())
                flushed[held].push_back(
                    FinishedCellStates(static_cast<CGeometryFigure&>(*member), context));
            members[held] = MemberSnapshots(group, window.Root());
        }
        ASSERT_EQ(states[1].size(), states[0].size());
        for (std::size_t i = 0; i < states[0].size(); ++i) {
            SCOPED_TRACE("figure " + std::to_string(i));
            EXPECT_EQ(states[1][i], states[0][i]);
            EXPECT_EQ(flushed[1][i], flushed[0][i]);
            ASSERT_EQ(members[1][i].fields.size(), members[0][i].fields.size());
            for (std::size_t f = 0; f < members[0][i].fields.size(); ++f) {
                const auto& a = members[1][i].fields[f];
                const auto& b = members[0][i].fields[f];
                EXPECT_EQ(a.name, b.name);
                EXPECT_EQ(ExactNumber(a.number), ExactNumber(b.number)) << a.name;
                EXPECT_EQ(a.text, b.text) << a.name;
            }
        }
    }
}

/// Finishes a prescaled member the plain way: every scaled row cell evaluated again, then the
/// rows laid out when nothing reads a middle, and the bounds it was read with kept until the
/// flush measures them.
void FinishEvaluatingKeepingBounds(CFigure& member)
{
    constexpr DWORD kSizeBits = 0x92479;
    constexpr DWORD kOriginBits = 0x82489;
    auto& figure = static_cast<CGeometryFigure&>(member);
    if (CTextBlock* block = figure.PeekTextBlock()) {
        figure.AddChangeFlags(kOriginBits | kSizeBits);
        block->OnOwnerWidthChanged();
        block->OnOwnerHeightChanged();
        return;
    }
    bool rowsNow = true;
    for (const auto& section : figure.GetSections()) {
        for (const auto& row : section->m_Rows) {
            if (row->GetRowType() == RowType::Start)
                continue;
            for (const int part : {RowPart::A, RowPart::B}) {
                const CCell* middle = row->GetCell(part);
                rowsNow = rowsNow && !(middle && middle->IsReferenced());
            }
        }
    }
    figure.AddChangeFlags(kOriginBits | (rowsNow ? kSizeBits & ~ChangeBit::Rows : kSizeBits));
    figure.OnWidthChanged();
    figure.OnHeightChanged();
    if (rowsNow)
        figure.RederiveRows();
}

/// What Paste in Place does with the copied bytes when the members take the scale before
/// binding, each member finished the plain way.
std::vector<CFigure*> PasteInPlaceFinishingPlainly(CommandsWindow& window,
                                                   const std::vector<BYTE>& bytes)
{
    NativeClipboardData data = ReadCopied(bytes, window);
    CGroupFigure* group = data.figure.get();
    if (!group || !data.origin)
        return {};
    CSchematView& view = window.view;
    CDrawContext& context = window.Context();
    CGroupFigure& shown = window.Root();
    const FigureTransform frame = view.GetShownGroupFrame();
    view.DeselectByLayer(-1);
    group->SetContext(&context);
    window.document.BeginEdit();
    context.BeginChange();
    CIdRenumbering renumbering(context);
    EXPECT_TRUE(PrescaleTransferGroup(*group, context, &shown));
    const std::vector<CFigure*> members =
        BindTransferMembers(*group, context, &shown, frame, FinishEvaluatingKeepingBounds);
    ReportPrescaledDrawingScale(context);
    renumbering.End();
    window.document.RemapFonts(members, data.fonts.get());
    const double scale = context.GetDrawingScale();
    const CDPoint offset(data.origin->x * scale - group->Width.GetValue() / 2,
                         data.origin->y * scale - group->Height.GetValue() / 2);
    std::vector<int> all(group->GetChildCount());
    for (std::size_t i = 0; i < all.size(); ++i)
        all[i] = static_cast<int>(i);
    for (std::unique_ptr<CFigure>& member : group->TakeChildren(all)) {
        member->SetParentTransform(frame);
        shown.AddChild(std::move(member));
    }
    const auto movedTogether = std::make_shared<const CFigureList>(members);
    for (CFigure* member : members) {
        member->MoveByUndoable(offset, movedTogether);
        view.SelectFigure(member, FALSE);
        window.document.RecordEdit(std::make_unique<CEditRecord>(
            EditKind::RemoveFigure, member, std::make_unique<FigureRemovePayload>(&shown)));
        member->AddChangeFlags(0x100000 | 0x200000 | 0x200); // as Paste leaves each
    }
    context.EndChange();
    window.document.EndEdit();
    view.FinishPaste();
    if (!members.empty())
        view.ScrollFigureIntoView(members.back());
    return members;
}

/// The two windows hold the same figures: the same saved file, figure snapshots and copied
/// bytes of everything.
void ExpectSameFiguresFilesAndCopies(CommandsWindow& got, CommandsWindow& expected)
{
    CScratchFolder gotFolder;
    CScratchFolder expectedFolder;
    ASSERT_TRUE(got.document.OnSaveDocument(gotFolder.File("pasted.sgd").c_str()));
    ASSERT_TRUE(expected.document.OnSaveDocument(expectedFolder.File("pasted.sgd").c_str()));
    const std::string gotFile = gotFolder.ReadFile("pasted.sgd");
    EXPECT_FALSE(gotFile.empty());
    EXPECT_TRUE(gotFile == expectedFolder.ReadFile("pasted.sgd"));

    const std::vector<FigureSnapshot> gotFigures = TreeSnapshots(got.Order(), got.Root());
    const std::vector<FigureSnapshot> expectedFigures =
        TreeSnapshots(expected.Order(), expected.Root());
    ASSERT_EQ(gotFigures.size(), expectedFigures.size());
    for (std::size_t i = 0; i < gotFigures.size(); ++i) {
        SCOPED_TRACE("figure " + std::to_string(i));
        EXPECT_EQ(SnapshotLines(gotFigures[i]), SnapshotLines(expectedFigures[i]));
    }

    got.Run(kSelectAll);
    got.Run(kCopy);
    const std::vector<BYTE> gotCopy = CopiedBytes();
    expected.Run(kSelectAll);
    expected.Run(kCopy);
    EXPECT_FALSE(gotCopy.empty());
    EXPECT_TRUE(gotCopy == CopiedBytes());
}

TEST(TransferGroup, PastingPrescaledShapesEqualsFinishingThemThePlainWay)
{
    // Paste leaves a prescaled member's held row ends unevaluated and forgets the bounds it
    // was read with until the flush measures it. Against finishing each member the plain way,
    // Paste in Place must give the same figures, files, copies and undo, and repaint no more.
    RegisterCompoundStorageProvider();
    const ScaleCase cases[] = {
        {"rectangles", 1, 10, DrawRectangles},
        {"rectangles", 4, 0.5, DrawRectangles},
        {"boxes", 10, 10, DrawBoxes},
        {"a path starting inside its box", 1, 10, DrawInnerStart},
    };
    for (const auto& [c, held] : [&cases] {
             // Each case onto an empty page and onto one holding a box.
             std::vector<std::pair<ScaleCase, bool>> all;
             for (const ScaleCase& each : cases) {
                 all.emplace_back(each, false);
                 all.emplace_back(each, true);
             }
             return all;
         }()) {
        SCOPED_TRACE(std::string(c.name) + " from " + ExactNumber(c.from) + " to " +
                     ExactNumber(c.to) + (held ? ", onto a box" : ""));
        CommandsWindow source;
        const std::vector<BYTE> bytes = CopyDrawnAt(source, c.from, c.draw);
        ASSERT_FALSE(bytes.empty());

        CommandsWindow pasted;
        CommandsWindow plain;
        std::vector<FigureSnapshot> before[2];
        for (CommandsWindow* window : {&pasted, &plain}) {
            SetScale(*window, c.to);
            if (held)
                window->Box({700, 500}, {60, 40});
            before[window == &plain] = window->Model();
            window->Context().SetChangeRect(CDRect());
        }
        pasted.Run(kPasteInPlace);
        const std::vector<CFigure*> plainPasted = PasteInPlaceFinishingPlainly(plain, bytes);
        ASSERT_FALSE(plainPasted.empty());
        ASSERT_EQ(pasted.Order().size(), plain.Order().size());

        const CDRect area = pasted.Context().GetChangeRect();
        const CDRect plainArea = plain.Context().GetChangeRect();
        EXPECT_LE(plainArea.left, area.left);
        EXPECT_LE(plainArea.top, area.top);
        EXPECT_GE(plainArea.right, area.right);
        EXPECT_GE(plainArea.bottom, area.bottom);

        ExpectSameFiguresFilesAndCopies(pasted, plain);
        for (CommandsWindow* window : {&pasted, &plain})
            window->ExpectUndoRedo(before[window == &plain], window->Model());
    }
}

TEST(TransferGroup, PasteReadingTheClipboardInPlaceEqualsInsertingWhatACopyGives)
{
    // Paste in Place reads the clipboard's bytes where they lie. Reading a copy of those bytes
    // and inserting what it gives, as the command does after its read, must give the same
    // figures, files, copies and undo.
    RegisterCompoundStorageProvider();
    const ScaleCase cases[] = {
        {"mixed", 1, 10, DrawMixed},           {"mixed", 10, 1, DrawMixed},
        {"rectangles", 1, 10, DrawRectangles}, {"rectangles", 4, 0.5, DrawRectangles},
        {"box runs", 1, 1, DrawBoxRuns},       {"connector", 10, 10, DrawConnector},
    };
    for (const ScaleCase& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " from " + ExactNumber(c.from) + " to " +
                     ExactNumber(c.to));
        CommandsWindow source;
        const std::vector<BYTE> bytes = CopyDrawnAt(source, c.from, c.draw);
        ASSERT_FALSE(bytes.empty());

        CommandsWindow inPlace;
        CommandsWindow copied;
        std::vector<FigureSnapshot> before[2];
        for (CommandsWindow* window : {&inPlace, &copied}) {
            SetScale(*window, c.to);
            before[window == &copied] = window->Model();
        }
        inPlace.Run(kPasteInPlace);
        NativeClipboardData read = ReadCopied(bytes, copied);
        ASSERT_TRUE(read.origin.has_value());
        const std::vector<CFigure*> added = copied.view.InsertTransferGroup(read, nullptr);
        copied.view.FinishPaste();
        ASSERT_FALSE(added.empty());
        copied.view.ScrollFigureIntoView(added.back());
        ASSERT_EQ(inPlace.Order().size(), copied.Order().size());
        ExpectSameFiguresFilesAndCopies(inPlace, copied);
        for (CommandsWindow* window : {&inPlace, &copied})
            window->ExpectUndoRedo(before[window == &copied], window->Model());
    }
}
} // namespace
