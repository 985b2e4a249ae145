// Scaling a pasted transfer group to the receiving drawing: the members' places and sizes are
// set directly, and must be what resizing the group through formulas relative to it gives, for
// every kind of member; where those formulas lose precision, the direct values stay exact.

#include "commands/commands_fixture.h"
#include "commands/transfer_support.h"
#include "document/drawing.h"
#include "document/server_item.h"
#include "figures/group_figure.h"
#include "geometry/geometry_row.h"
#include "geometry/geometry_section.h"
#include "platform/memory/global_memory.h"
#include "platform/ole/data_object.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <regex>
#include <string>
#include <vector>

namespace {

using namespace command_ids;

constexpr UINT kCopy = 57634;
constexpr UINT kPaste = 57637;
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

void ClearPlacementFormulas(CFigure& member)
{
    if (!member.IsRouted())
        member.ClearCellFormula(&member.Height, TRUE);
    std::vector<CCell*> cells{&member.OriginX, &member.OriginY, &member.Width};
    if (!member.Is2D())
        cells = {&member.BeginX, &member.BeginY, &member.EndX, &member.EndY};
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

/// The copied data read and bound in the window as Paste binds it, scaled one way or the
/// other; the group, its members still in it.
using ScaleWay =
    std::function<void(CGroupFigure&, CDrawContext&, CFigure*, const FigureTransform&)>;

std::unique_ptr<CGroupFigure> PasteScaled(CommandsWindow& window, const std::vector<BYTE>& bytes,
                                          const ScaleWay& way)
{
    NativeClipboardData data = ReadCopied(bytes, window);
    std::unique_ptr<CGroupFigure> group = std::move(data.figure);
    if (!group)
        return nullptr;
    CDrawContext& context = window.Context();
    const FigureTransform frame = window.view.GetShownGroupFrame();
    group->SetContext(&context);
    window.document.BeginEdit();
    context.BeginChange();
    {
        CIdRenumbering renumbering(context);
        BindTransferMembers(*group, context, &window.Root(), frame);
        way(*group, context, &window.Root(), frame);
    }
    context.EndChange();
    window.document.EndEdit();
    return group;
}

/// The snapshot of a member and of every figure inside it, pointers named by what they point
/// at: a figure of the pasted tree by its place in it, anything else as present or not.
std::vector<FigureSnapshot> MemberSnapshots(CGroupFigure& group, CFigure& shown)
{
    std::vector<CFigure*> figures;
    std::function<void(CFigure&)> walk = [&](CFigure& figure) {
        figures.push_back(&figure);
        if (auto* inner = dynamic_cast<CGroupFigure*>(&figure)) {
            for (const auto& child : inner->GetChildren())
                walk(*child);
        }
    };
    for (const auto& child : group.GetChildren())
        walk(*child);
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

struct ScaleCase {
    const char* name;
    double from;
    double to;
    /// Draws the figures in the source window and selects what is copied.
    std::function<void(CommandsWindow&)> draw;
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
        SetScale(source, c.from);
        c.draw(source);
        source.Run(kCopy);
        const std::vector<BYTE> bytes = CopiedBytes();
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

        // Formulas on the group keep six decimals of each factor: half a millionth of the
        // group's side, scaled, is as far as they may stray from the exact value.
        const double side =
            std::max(formulaGroup->Width.GetValue(), formulaGroup->Height.GetValue());
        const double tolerance = 1e-6 * side + 1e-9;
        const std::vector<FigureSnapshot> got = MemberSnapshots(*directGroup, direct.Root());
        const std::vector<FigureSnapshot> expected =
            MemberSnapshots(*formulaGroup, formulas.Root());
        ASSERT_EQ(got.size(), expected.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            SCOPED_TRACE("figure " + std::to_string(i));
            ExpectSameSnapshot(got[i], expected[i], tolerance);
        }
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

TEST(TransferGroup, ScalingKeepsTheExactSizeOfASmallFigureInALargeGroup)
{
    // Boxes of about a millimetre, two hundred metres from a third: kept to six decimals of
    // the group's side, the factor of the first would make its width 12 for 12.34, and that of
    // the second falls below a millionth, where no formula is written and nothing is scaled.
    constexpr double kFar = 2000000;
    for (const double scale : {10.0, 2.5, 0.1}) {
        SCOPED_TRACE(scale);
        CommandsWindow source;
        CFigure* small = source.Box({100, 100}, {12.34, 10});
        CFigure* tiny = source.Box({400, 100}, {1, 1});
        CFigure* far = source.Box({kFar, 300}, {50, 50});
        source.Select({small, tiny, far});
        source.Run(kCopy);

        CommandsWindow target;
        SetScale(target, scale);
        target.Run(kPaste);
        const std::vector<CFigure*> order = target.Order();
        ASSERT_EQ(order.size(), 3u);
        const double near = 1e-10 * kFar * scale;
        EXPECT_NEAR(order[0]->Width.GetValue(), 12.34 * scale, near);
        EXPECT_NEAR(order[0]->Height.GetValue(), 10 * scale, near);
        EXPECT_NEAR(order[1]->Width.GetValue(), 1 * scale, near);
        EXPECT_NEAR(order[1]->Height.GetValue(), 1 * scale, near);
        EXPECT_NEAR(order[2]->OriginX.GetValue() - order[0]->OriginX.GetValue(),
                    (kFar + 25 - (100 + 12.34 / 2)) * scale, near);
        EXPECT_NEAR(order[1]->OriginY.GetValue() - order[0]->OriginY.GetValue(),
                    (100.5 - 105) * scale, near);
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
        source.Run(kCopy);

        CommandsWindow target;
        SetScale(target, scale);
        target.Run(kPaste);
        const std::vector<CFigure*> order = target.Order();
        ASSERT_EQ(order.size(), 3u);
        EXPECT_EQ(order[0]->GetResizeBehaviour(), 1);
        EXPECT_NEAR(order[0]->Width.GetValue(), 120, 1e-6);
        EXPECT_NEAR(order[0]->Height.GetValue(), 60, 1e-6);
        EXPECT_NEAR(order[1]->Width.GetValue(), 80, 1e-3);
        EXPECT_NEAR(order[2]->Height.GetValue(), 20, 1e-6);
    }
}

} // namespace
