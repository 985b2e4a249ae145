// Make Same Width, Height and Size, and Make Same Style, of the drawing view: the selected
// figures take the size of the first one that may give it, or the line, fill, shadow and text
// formats of the first one that has a style, each command one undo step.

#include "commands/view_edit_pattern.h"
#include "core/format_groups.h"
#include "document/edit_record.h"
#include "document/schemat_doc.h"
#include "figure/figure.h"
#include "platform/framework/cmd_ui.h"
#include "text/text_block.h"
#include "text/text_records.h"
#include "view/draw_context.h"
#include "view/schemat_view.h"

#include <cmath>
#include <cstddef>
#include <memory>

namespace {

constexpr int kSameWidth = 1;
constexpr int kSameHeight = 2;
constexpr int kSameSize = 3;

/// The figures the commands are offered for: two that may be resized (no guide, no routed
/// connector, no 1-D figure with a glued end).
constexpr TargetQuery kResizable{TargetFilter::NotGuide | TargetFilter::NotRouted |
                                 TargetFilter::Free};

/// The factor that takes a length to the target length; none for a length of 0.
bool ScaleToLength(double target, double length, double& factor)
{
    if (length == 0.0)
        return false;
    factor = target / length;
    return std::isfinite(factor);
}

/// Gives a 2-D figure the size about its pin: the pin stays, the local pin scales with the
/// size. An axis of length 0 keeps its local pin coordinate.
void ResizeAboutPin(CViewEditPattern& pattern, CFigure& figure, double width, double height)
{
    auto box = std::make_unique<BoxPayload>();
    box->origin = CDPoint(figure.OriginX.GetValue(), figure.OriginY.GetValue());
    box->size = CDPoint(figure.Width.GetValue(), figure.Height.GetValue());
    box->reference = figure.GetNegLocPin();
    const CDPoint origin = box->origin;
    const CDPoint size = box->size;
    CDPoint pin = box->reference;
    pattern.Record(std::make_unique<CEditRecord>(EditKind::RestoreBox, &figure, std::move(box)));
    double factor = 1.0;
    if (ScaleToLength(width, size.x, factor))
        pin.x *= factor;
    if (ScaleToLength(height, size.y, factor))
        pin.y *= factor;
    figure.RestoreBox(origin.x, origin.y, width, height, pin);
}

/// Reports one changed cell of the figure to the figure and to its context.
void ReportResizedCell(CFigure& figure, CCell& cell)
{
    figure.OnCellChanged(&cell);
    if (CDrawContext* context = figure.GetContext())
        context->CellChanged(&cell, &figure);
}

/// Gives a 1-D figure the height and the length, the length symmetric about the midpoint of its
/// ends along its own direction. Only what differs changes.
void ResizeLine(CViewEditPattern& pattern, CFigure& figure, double width, double height)
{
    pattern.Record(std::make_unique<CEditRecord>(EditKind::RestoreBox, &figure));
    if (figure.Height.GetValue() != height) {
        pattern.Record(std::make_unique<CEditRecord>(EditKind::CellEdit, &figure,
                                                     MakeCellEditPayload(figure.Height)));
        figure.Height.SetDouble(height);
        figure.ClearCellFormula(&figure.Height, FALSE);
        ReportResizedCell(figure, figure.Height);
    }
    if (figure.Width.GetValue() == width)
        return;
    const CDPoint begin(figure.BeginX().GetValue(), figure.BeginY().GetValue());
    const CDPoint end(figure.EndX().GetValue(), figure.EndY().GetValue());
    const CDPoint middle((begin.x + end.x) / 2, (begin.y + end.y) / 2);
    const double change = width - figure.Width.GetValue();
    const double angle = figure.Angle.GetValue();
    const double dx = std::fabs(std::cos(angle)) * change / 2;
    const double dy = std::fabs(std::sin(angle)) * change / 2;
    // Each end moves away from the midpoint (or towards it when shortened).
    const auto away = [](double value, double mid, double by) {
        return value < mid ? value - by : value + by;
    };
    figure.BeginX().SetDouble(away(begin.x, middle.x, dx));
    figure.EndX().SetDouble(away(end.x, middle.x, dx));
    if (CDrawContext* context = figure.GetContext()) {
        context->CellChanged(&figure.EndX(), &figure);
        context->CellChanged(&figure.BeginX(), &figure);
    }
    figure.OnCellChanged(&figure.EndX());
    figure.OnCellChanged(&figure.BeginX());
    figure.BeginY().SetDouble(away(begin.y, middle.y, dy));
    figure.EndY().SetDouble(away(end.y, middle.y, dy));
    if (CDrawContext* context = figure.GetContext()) {
        context->CellChanged(&figure.EndY(), &figure);
        context->CellChanged(&figure.BeginY(), &figure);
    }
    figure.OnCellChanged(&figure.EndY());
    figure.OnCellChanged(&figure.BeginY());
    for (const auto& [point, which] : {std::pair{begin, FALSE}, std::pair{end, TRUE}}) {
        auto payload = std::make_unique<EndpointPayload>();
        payload->point = point;
        payload->end = which;
        pattern.Record(
            std::make_unique<CEditRecord>(EditKind::SetEndpoint, &figure, std::move(payload)));
    }
}

/// The twelve line, fill and shadow properties of the source, each through the target's
/// recording setter, in the order the step keeps them.
void CopyLineAndFill(CFigure& source, CFigure& target)
{
    const LineFormat line = source.GetLineFormat();
    const FillFormat& fill = source.GetFillFormat();
    target.SetLineStyle(line.LineStyle);
    target.SetLineWidth(line.LineWidth);
    target.SetLineColor(line.LineColor);
    target.SetBeginArrow(line.BeginArrow);
    target.SetEndArrow(line.EndArrow);
    target.SetArrowSize(line.ArrowSize);
    target.SetFillForegnd(fill.FillForegnd.GetByte());
    target.SetFillBackgnd(fill.FillBackgnd);
    target.SetShadowForegnd(fill.ShadowForegnd);
    target.SetShadowBackgnd(fill.ShadowBackgnd);
    target.SetFillPattern(fill.FillPattern);
    target.SetShadowPattern(fill.ShadowPattern);
}

/// The first character run's font, size, style and colour, the first paragraph run's alignment
/// and indents, and the block's alignment, margins and background, over the whole target text.
/// Spacing and the later runs are not copied.
void CopyTextFormats(CTextBlock& source, CFigure& target)
{
    if (const CharRun* run = source.GetCharRun(0)) {
        const int font = run->Font.GetInt();
        const int size = run->Size.GetInt();
        const int style = run->Style.GetByte();
        const int color = run->Color.GetByte();
        target.ApplyCharFormat(CharFormatChange(font, CharChangeMask::Font, 0, -1));
        target.ApplyCharFormat(CharFormatChange(size, CharChangeMask::Size, 0, -1));
        target.ApplyCharFormat(CharFormatChange(style, CharChangeMask::Style, 0, -1));
        target.ApplyCharFormat(CharFormatChange(color, CharChangeMask::Color, 0, -1));
    }
    if (const ParaRun* run = source.GetParaRun(0)) {
        const double align = run->HAlign.GetByte();
        const double first = run->FirstInd.GetValue();
        const double left = run->LeftInd.GetValue();
        const double right = run->RightInd.GetValue();
        target.ApplyParaFormat(TextEditKind::HAlign, ParaFormatChange(align, 0, -1));
        target.ApplyParaFormat(TextEditKind::FirstInd, ParaFormatChange(first, 0, -1));
        target.ApplyParaFormat(TextEditKind::LeftInd, ParaFormatChange(left, 0, -1));
        target.ApplyParaFormat(TextEditKind::RightInd, ParaFormatChange(right, 0, -1));
    }
    const double block[] = {static_cast<double>(source.GetVAlign()),
                            source.GetTopMargin(),
                            source.GetBottomMargin(),
                            source.GetLeftMargin(),
                            source.GetRightMargin(),
                            static_cast<double>(source.GetTextBkgnd())};
    for (int i = 0; i < 6; ++i)
        target.ApplyTextBlockFormat(TextEditKind::VerticalAlign + i, BlockFormatChange(block[i]));
}

} // namespace

void CSchematView::MakeSameSize(int mode)
{
    if (!m_pDoc || CountViewTargets(*this, kResizable) < 2)
        return; // nothing to resize
    CViewEditPattern pattern(*this, EditVariant::Full);
    CFigure* reference = nullptr;
    for (const SelectionEntry* entry : m_Selection) {
        CFigure* figure = entry ? entry->pFigure : nullptr;
        if (!figure || figure->GetType() == FigureType::Guide || figure->IsRouted())
            continue;
        // The reference gives its size and is never changed; it need not be free.
        if (!reference) {
            reference = figure;
            continue;
        }
        if (!figure->Is2D() && (figure->GetBeginConnect() || figure->GetEndConnect()))
            continue;
        const double ownWidth = figure->Width.GetValue();
        const double ownHeight = figure->Height.GetValue();
        const double refWidth = reference->Width.GetValue();
        const double refHeight = reference->Height.GetValue();
        const double width = mode == kSameWidth || mode == kSameSize ? refWidth : ownWidth;
        const double height = mode == kSameHeight || mode == kSameSize ? refHeight : ownHeight;
        pattern.Bind(*figure);
        if (figure->Is2D())
            ResizeAboutPin(pattern, *figure, width, height);
        else
            ResizeLine(pattern, *figure, width, height);
        figure->AddChangeFlags(ChangeBit::SizeOnParent);
        figure->AddChangeFlags(ChangeBit::PositionOnParent);
        figure->ClearStateFlags(ChangeBit::BeginMoved);
        figure->ClearStateFlags(ChangeBit::EndMoved);
    }
    if (reference)
        pattern.Record(std::make_unique<CEditRecord>(EditKind::MarkUnchanged, reference));
    pattern.Finish();
}

void CSchematView::MakeSameStyle()
{
    if (m_Selection.empty() || !m_pDoc)
        return;
    // The source: the first entry whose active figure is not a guide and has a style to give
    // (a geometry figure, a connector, or a group's last member that has one).
    std::size_t index = 0;
    CFigure* source = nullptr;
    for (; index < m_Selection.size() && !source; ++index) {
        const SelectionEntry* entry = m_Selection[index];
        CFigure* active = entry ? GetActiveFigure(entry->pFigure) : nullptr;
        if (active && active->GetType() != FigureType::Guide)
            source = active->GetTextHost();
    }
    if (!source)
        return;
    CViewEditPattern pattern(*this, EditVariant::OrderOnly);
    CTextBlock* sourceText = source->GetTextBlock(0);
    bool changed = false;
    for (; index < m_Selection.size(); ++index) {
        const SelectionEntry* entry = m_Selection[index];
        CFigure* target = entry ? GetActiveFigure(entry->pFigure) : nullptr;
        if (!target || target->GetType() == FigureType::Guide)
            continue;
        target->Invalidate();
        CopyLineAndFill(*source, *target);
        if (sourceText && target->GetTextBlock(0))
            CopyTextFormats(*sourceText, *target);
        target->UpdateBounds();
        target->Invalidate();
        changed = true;
    }
    // The record names the step; without targets the step stays empty and goes.
    if (changed)
        pattern.Record(std::make_unique<CEditRecord>(EditKind::MakeSameStyle, nullptr));
    pattern.Finish();
}

void CSchematView::OnUpdateMakeSameStyle(CCmdUI& ui)
{
    int styled = 0;
    for (const SelectionEntry* entry : m_Selection) {
        if (entry && entry->pFigure && entry->pFigure->GetType() != FigureType::Guide)
            ++styled;
    }
    ui.Enable(styled >= 2 ? TRUE : FALSE);
}
