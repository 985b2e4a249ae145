// Substitute: the first selected figure gives way to a copy of a master (the library bar's
// selected item, else the next selected figure) that takes its place, size, text, format and
// glue, in one undo step "Change Object".

#include "app/schemat_app.h"
#include "core/numeric_functions.h"
#include "document/drawing.h"
#include "document/edit_record.h"
#include "document/page.h"
#include "document/schemat_doc.h"
#include "export/figure_placement.h"
#include "figure/figure.h"
#include "figure/figure_rows.h"
#include "figure/figure_types.h"
#include "figures/group_figure.h"
#include "library/library_bar.h"
#include "platform/framework/cmd_ui.h"
#include "platform/framework/string_table.h"
#include "platform/framework/wait_cursor.h"
#include "text/text_block.h"
#include "view/draw_context.h"
#include "view/schemat_view.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr UINT kRepositionTextString = 33328;
constexpr UINT kChangeObjectString = 33365;
// The glue kind that refers to a connection point. For other kinds, only the connected figure is
// exchanged and the connector's end cells keep their values.
constexpr int kSubstituteGlueToPoint = 0;
constexpr int kSubstituteDblClickEditText = 2;
// The width, height and glue flags go to AddChangeFlags, while the two pending flags are cleared
// through ClearStateFlags.
constexpr DWORD kSubstituteWidthChanged = 0x100000;
constexpr DWORD kSubstituteHeightChanged = 0x200000;
constexpr DWORD kSubstituteGlueChanged = 0x100;
constexpr DWORD kSubstituteBeginPending = 0x400000;
constexpr DWORD kSubstituteEndPending = 0x800000;

/// A connector glued to the replaced figure: which end, how, and where on it.
struct SubstituteGlue {
    CFigure* connector = nullptr;
    bool begin = true;
    int kind = 1;
    // The glued place as a share of the old figure's size, so that it can be carried to a copy of
    // another size: x 25 on a width of 100 is stored as 0.25.
    double relativeX = 0.0;
    double relativeY = 0.0;
};

/// The glue of one end of the replaced 1-D figure.
struct SubstituteEnd {
    CFigure* target = nullptr;
    int kind = 1;
    // The cells of the target that the end refers to. They belong to the target, not to the
    // replaced figure, so a 1-D copy can take them over unchanged.
    CCell* refX = nullptr;
    CCell* refY = nullptr;
};

bool IsSubstituteGuide(const CFigure* figure)
{
    // A null entry counts as a guide, so the search for a master passes over it.
    return !figure || const_cast<CFigure*>(figure)->GetType() == FigureType::Guide;
}

CLibraryBar* SubstituteLibraryBar()
{
    CSchematApp* app = GetSchematApp();
    return app ? app->GetLibraryBar() : nullptr;
}

/// The share of a length in a size; 0 for a zero size (no infinity or NaN in any cell).
double SafeShare(double length, double size)
{
    return size != 0.0 ? length / size : 0.0;
}

void ReportSubstituteCell(CDrawContext& context, CFigure& figure, CCell& cell)
{
    // The context and the figure are both told of the change, since setting a cell's value is kept
    // apart from reporting it throughout this command.
    context.CellChanged(&cell, &figure);
    figure.OnCellChanged(&cell);
}

/// Makes the cell a scaled reference to the size with the factor, or a plain value when the
/// size is 0.
void ScaleToSize(CDoubleCell& cell, double value, CDoubleCell& size)
{
    // The value is stored first and then tied to the size: 50 in a size of 200 becomes a reference
    // with factor 0.25. For a zero size no factor exists, so the formula is dropped and the plain
    // value stays.
    cell.SetDouble(value);
    if (size.GetValue() == 0.0)
        cell.ClearFormula();
    else
        cell.MakeScaled(&size, value / size.GetValue());
}

} // namespace

void CSchematView::OnUpdateSubstituteObject(CCmdUI& ui)
{
    int first = -1;
    const int count = CountSelectedNonGuides(&first);
    const CLibraryBar* bar = SubstituteLibraryBar();
    // Mirrors how OnSubstituteObject finds its master: one selected figure is enough when the
    // library bar has a current item, otherwise a second one must be selected.
    ui.Enable(count >= 1 && !IsEditingText() && (count > 1 || (bar && bar->HasCurrentItem(TRUE))));
}

// Everything needed from the old figure is gathered before DeleteFigure, and the copy is then
// inserted, placed and glued in separate change blocks. There is no return between BeginEdit and
// EndEdit, so every check that can refuse the command has to stay ahead of BeginEdit.
void CSchematView::OnSubstituteObject()
{
    if (!m_pDoc || !m_pShownFigure || !m_pContext || IsEditingText())
        return;
    CDrawContext& context = *m_pContext;
    // 1-2: the replaced figure and the master.
    int first = -1;
    if (CountSelectedNonGuides(&first) < 1 || first < 0)
        return;
    CFigure* old = m_Selection[static_cast<std::size_t>(first)]->pFigure;
    CFigure* master = nullptr;
    CFontTable* masterFonts = nullptr;
    // The library item wins over a second selected figure. Only a library master brings a font
    // table; for a master from the selection it stays null and no fonts are remapped.
    if (CLibraryBar* bar = SubstituteLibraryBar(); bar && bar->HasCurrentItem(TRUE)) {
        master = bar->GetSelectedFigure();
        masterFonts = bar->GetCurrentFontTable();
    } else {
        for (std::size_t i = static_cast<std::size_t>(first) + 1; i < m_Selection.size(); ++i) {
            if (!IsSubstituteGuide(m_Selection[i]->pFigure)) {
                master = m_Selection[i]->pFigure;
                break;
            }
        }
    }
    // Replacing a figure with a copy of itself is refused before anything is changed.
    if (!master || master == old)
        return;
    CWaitCursor wait;

    // 3: the copy.
    std::unique_ptr<CFigure> made = master->Clone();
    if (!made)
        return;
    // This block belongs to the old figure and may be null; it is used only before that figure is
    // deleted.
    CTextBlock* oldText = old->GetTextBlock(0);
    made->SetParent(m_pShownFigure);
    made->SetContext(&context);
    if (masterFonts) {
        // Library fonts become the document's, as the text-data builder maps them.
        std::vector<CFigure*> only{made.get()};
        m_pDoc->RemapFonts(only, masterFonts);
    }

    // 4: the text: the copy's own block takes the old text, or the copy is wrapped in a group
    // with a text box whose place a control handle holds.
    CTextBlock* target = nullptr;
    if (CTextBlock* block = made->GetTextBlock(0)) {
        target = block;
        // The call may hand back another block than the one found, so target follows it. Target is
        // needed again after placement, to report the text cell to its owner.
        if (oldText && block->GetOwner())
            if (CTextBlock* fresh = EnsureFigureTextBlock(*block->GetOwner(), oldText))
                target = fresh;
    } else {
        const double width = made->Width.GetValue();
        const double height = made->Height.GetValue();
        auto group = std::make_unique<CGroupFigure>();
        group->SetContext(&context);
        group->SetParent(m_pShownFigure);
        // Centres the wrapped copy in the coming group: a copy of 100 by 40 has its origin at 50,
        // 20 in the group's units.
        made->OriginX.SetDouble(width / 2);
        made->OriginY.SetDouble(height / 2);
        // Kept because the group takes over ownership on the next line. This is the wrapped
        // figure, not the outer copy declared further down, which will be the group itself.
        CFigure* copy = made.get();
        group->AddChild(std::move(made));
        std::unique_ptr<CFigure> box = CreateTextBoxFigure(
            CDPoint(width * 0.5, height * 0.5), oldText ? oldText->GetText() : std::string(), {},
            0);
        CFigure* text = box.get();
        if (text) {
            text->SetParent(group.get());
            target = text->GetTextBlock(0);
            if (oldText && target && target->GetOwner())
                if (CTextBlock* fresh = EnsureFigureTextBlock(*target->GetOwner(), oldText))
                    target = fresh;
            group->AddChild(std::move(box));
        }
        // The size must be set before the pin, because ScaleToSize divides by it. The pin then
        // becomes half of each side with factor 0.5 and stays centred when the group is resized.
        group->Width.SetDouble(width);
        group->Height.SetDouble(height);
        ScaleToSize(group->LocPinX, width / 2, group->Width);
        ScaleToSize(group->LocPinY, height / 2, group->Height);
        group->SetNegLocPin(-group->LocPinX.GetValue(), -group->LocPinY.GetValue());

        CControlRow& row = group->AppendControl(std::make_unique<CControlRow>());
        // Taken after the append, so it is the one-based number of the new row and matches the
        // cell names in the text box's formulas, such as Parent.Controls.X1.
        const int number = group->GetControlCount();
        const std::string comment = LoadString(kRepositionTextString);
        const CControlRow* kept = nullptr;
        // A control with the same comment on the old figure marks a text place set earlier, for
        // instance by a previous substitution. The first match is used, and without one the text
        // goes to the centre.
        for (const auto& control : old->GetControls())
            if (control->m_Comment == comment) {
                kept = control.get();
                break;
            }
        const double oldWidth = old->Width.GetValue();
        const double oldHeight = old->Height.GetValue();
        double x = width / 2;
        double y = height / 2;
        if (kept) {
            // A zero side of the old figure keeps the control's place unscaled.
            x = oldWidth != 0.0 ? kept->X.GetValue() * width / oldWidth : kept->X.GetValue();
            y = oldHeight != 0.0 ? kept->Y.GetValue() * height / oldHeight : kept->Y.GetValue();
        }
        ScaleToSize(row.X, x, group->Width);
        ScaleToSize(row.Y, y, group->Height);
        row.XDyn.SetFormula("Width*0.5");
        row.XDyn.SetDouble(x);
        row.YDyn.SetFormula("Height*0.5");
        row.YDyn.SetDouble(y);
        row.XBehaviour.SetByte(0);
        row.YBehaviour.SetByte(0);
        row.m_Flag = 0;
        row.m_Comment = comment;
        if (text) {
            // The text box's origin refers to the control's cells, so moving the handle moves the
            // text with it.
            text->OriginX.SetFormula("Parent.Controls.X" + std::to_string(number));
            text->OriginY.SetFormula("Parent.Controls.Y" + std::to_string(number));
        }
        group->GetDblClickSettings().action = kSubstituteDblClickEditText;
        // The group now stands where the copy would have stood, so it takes over the copy's lock
        // flags.
        group->SetLockFlags(copy->GetLockFlags());
        made = std::move(group);
    }
    // Either the clone or the group around it. The raw pointer stays valid when ownership passes
    // to the shown figure, as moving the unique_ptr does not move the object.
    CFigure* copy = made.get();

    // 5-7: what the old figure leaves: its placement, the connectors glued to it and, for a
    // 1-D copy, the ends.
    const double oldWidth = old->Width.GetValue();
    const double oldHeight = old->Height.GetValue();
    const double oldX = old->OriginX.GetValue();
    const double oldY = old->OriginY.GetValue();
    const double oldAngle = old->Angle.GetValue();
    const BYTE oldFlipX = old->FlipX.GetByte();
    const BYTE oldFlipY = old->FlipY.GetByte();
    std::vector<SubstituteGlue> glues;
    {
        // The connectors are collected into a list of their own while the old figure is still in
        // place, because its deletion comes before they are glued to the copy.
        std::vector<CFigure*> glued;
        CopyGluedFigures(context, old, glued);
        for (CFigure* connector : glued) {
            SubstituteGlue glue;
            glue.connector = connector;
            if (connector->GetBeginConnect() == old) {
                glue.begin = true;
                glue.kind = connector->GetBeginConnectKind();
            } else if (connector->GetEndConnect() == old) {
                glue.begin = false;
                glue.kind = connector->GetEndConnectKind();
            } else {
                continue;
            }
            const CCell* refX =
                glue.begin ? connector->BeginXRef().GetTarget() : connector->EndXRef().GetTarget();
            const CCell* refY =
                glue.begin ? connector->BeginYRef().GetTarget() : connector->EndYRef().GetTarget();
            // If either reference is missing, both shares stay 0, which stands for the figure's
            // local origin.
            if (refX && refY) {
                glue.relativeX = SafeShare(refX->GetValue(), oldWidth);
                glue.relativeY = SafeShare(refY->GetValue(), oldHeight);
            }
            glues.push_back(glue);
        }
    }
    // The line that a 1-D copy will follow. A 2-D figure gives the middles of its left and right
    // sides: for 100 by 40 the local points 0, 20 and 100, 20, turned into the parent's units. Its
    // oldEnds stay without a target, so no end glue is passed on later.
    CDPoint begin;
    CDPoint end;
    SubstituteEnd oldEnds[2];
    if (old->Is2D()) {
        begin = old->LocalToParent(FigureTransform(), CDPoint(0.0, oldHeight / 2));
        end = old->LocalToParent(FigureTransform(), CDPoint(oldWidth, oldHeight / 2));
    } else {
        begin = CDPoint(old->BeginX().GetValue(), old->BeginY().GetValue());
        end = CDPoint(old->EndX().GetValue(), old->EndY().GetValue());
        oldEnds[0] = {old->GetBeginConnect(), old->GetBeginConnectKind(),
                      old->BeginXRef().GetTarget(), old->BeginYRef().GetTarget()};
        oldEnds[1] = {old->GetEndConnect(), old->GetEndConnectKind(), old->EndXRef().GetTarget(),
                      old->EndYRef().GetTarget()};
    }

    // 8-9: the copy's place in the tree and the old line and fill format.
    if (const CDrawing* drawing = context.GetDrawing())
        copy->SetLayer(drawing->GetCurrentLayer());
    copy->SetParentTransform(old->GetParentTransform());
    // Opens the undo step; the records up to EndEdit belong to it, so undo takes back the whole
    // replacement at once.
    m_pDoc->BeginEdit();
    // The format is copied only if both figures have a style carrier; otherwise the copy keeps the
    // master's line and fill.
    if (GetFigureStyleCarrier(*old) && GetFigureStyleCarrier(*copy)) {
        const LineFormat& line = old->GetLineFormat();
        const FillFormat& fill = old->GetFillFormat();
        copy->SetLineStyle(line.LineStyle);
        copy->SetLineWidth(line.LineWidth);
        copy->SetLineColor(line.LineColor);
        copy->SetBeginArrow(line.BeginArrow);
        copy->SetEndArrow(line.EndArrow);
        copy->SetArrowSize(line.ArrowSize);
        copy->SetFillForegnd(fill.FillForegnd.GetByte());
        copy->SetFillBackgnd(fill.FillBackgnd);
        copy->SetShadowForegnd(fill.ShadowForegnd);
        copy->SetShadowBackgnd(fill.ShadowBackgnd);
        copy->SetFillPattern(fill.FillPattern);
        copy->SetShadowPattern(fill.ShadowPattern);
    }

    // 10: the selection entry holds the copy.
    SelectionEntry& entry = *m_Selection[static_cast<std::size_t>(first)];
    entry.pFigure = copy;
    entry.pActive = copy;
    entry.handles.clear();
    entry.nHandleKind = SelectedHandleKind::None;
    m_nSelectionRefsSize = static_cast<std::size_t>(-1);

    // 11: the old figure out, the copy in at its index.
    const int index = m_pShownFigure->IndexOf(old);
    DeleteFigure(old, TRUE);
    // The glued ends of the connectors as they are: undo puts their values and formulas back
    // before the old figure and its glue return (the glue's return clears the pending end
    // moves that putting the cells back leaves).
    for (const SubstituteGlue& glue : glues) {
        CFigure& connector = *glue.connector;
        for (CCell* cell :
             {static_cast<CCell*>(glue.begin ? &connector.BeginX() : &connector.EndX()),
              static_cast<CCell*>(glue.begin ? &connector.BeginY() : &connector.EndY())})
            m_pDoc->RecordEdit(std::make_unique<CEditRecord>(EditKind::CellEdit, &connector,
                                                             MakeCellEditPayload(*cell)));
    }
    if (index >= 0)
        m_pShownFigure->InsertChild(static_cast<std::size_t>(index), std::move(made));
    else
        m_pShownFigure->AddChild(std::move(made));
    copy->AssignNewId();
    std::vector<CFigure*> only{copy};
    copy->AttachToContext(&context, &only);

    // 12: placement and size.
    context.BeginChange();
    // Cells are collected while values are set and reported only afterwards, so a reaction to one
    // cell already finds the complete placement.
    std::vector<CCell*> written;
    // A routed copy does not take the old origin, angle, flips or size; if it is 1-D, it is placed
    // by its end points alone.
    if (!copy->IsRouted()) {
        copy->OriginX.SetDouble(oldX);
        copy->OriginY.SetDouble(oldY);
        copy->Angle.SetDouble(oldAngle);
        copy->FlipX.SetByte(oldFlipX);
        copy->FlipY.SetByte(oldFlipY);
        const double width = copy->Width.GetValue();
        const double height = copy->Height.GetValue();
        if (copy->GetLockAspect() && width != 0.0 && height != 0.0) {
            // The larger ratio is used, so the copy covers the old size on both sides. An old 200
            // by 50 and a copy of 100 by 100 give ratios 2 and 0.5, hence 200 by 200.
            const double ratio = std::max(oldWidth / width, oldHeight / height);
            copy->Width.SetDouble(width * ratio);
            copy->Height.SetDouble(height * ratio);
        } else {
            // Without the lock, or with a zero side of the copy, the old size as it is.
            copy->Width.SetDouble(oldWidth);
            copy->Height.SetDouble(oldHeight);
        }
        written = {&copy->OriginX, &copy->OriginY, &copy->Angle, &copy->FlipX, &copy->FlipY,
                   &copy->Width, &copy->Height};
    }
    // Comes after the size so that for a 1-D copy the end points have the last word.
    if (!copy->Is2D()) {
        for (CDoubleCell& cell : copy->SetEndPoints(begin, end))
            written.push_back(&cell);
    }
    for (CCell* cell : written)
        ReportSubstituteCell(context, *copy, *cell);
    copy->ResetHandleRecords();
    copy->AddChangeFlags(kSubstituteWidthChanged | kSubstituteHeightChanged);
    if (target && target->GetOwner())
        ReportSubstituteCell(context, *target->GetOwner(), target->GetTheTextCell());
    context.EndChange();

    // 13: the undo records of the inserted copy and the step's name.
    m_pDoc->RecordEdit(std::make_unique<CEditRecord>(
        EditKind::RemoveFigure, copy, std::make_unique<FigureRemovePayload>(m_pShownFigure)));
    m_pDoc->RecordEdit(std::make_unique<CEditRecord>(EditKind::NamedStep, copy,
                                                     static_cast<int>(kChangeObjectString)));

    // 14: a 1-D copy takes the glue of the old figure's ends.
    context.BeginChange();
    if (!copy->Is2D()) {
        for (int which = 0; which < 2; ++which) {
            const SubstituteEnd& saved = oldEnds[which];
            // Ends that were free, and both ends of a former 2-D figure, have no target and are
            // left as placed.
            if (!saved.target)
                continue;
            if (which == 0) {
                copy->SetBeginConnect(saved.target);
                copy->SetBeginConnectKind(saved.kind);
                copy->BeginXRef().SetTarget(saved.refX);
                copy->BeginYRef().SetTarget(saved.refY);
            } else {
                copy->SetEndConnect(saved.target);
                copy->SetEndConnectKind(saved.kind);
                copy->EndXRef().SetTarget(saved.refX);
                copy->EndYRef().SetTarget(saved.refY);
            }
            context.AddGlue(copy, saved.target);
            copy->ClearStateFlags(which == 0 ? kSubstituteBeginPending : kSubstituteEndPending);
            copy->AddChangeFlags(kSubstituteGlueChanged);
            m_pDoc->RecordEdit(std::make_unique<CEditRecord>(
                which == 0 ? EditKind::UnglueBegin : EditKind::UnglueEnd, copy, 0));
        }
    }
    copy->OnAfterPaste();
    context.EndChange();

    // 15: the connectors glued to the old figure are glued to the copy, at a connection point
    // in the same relative place (found or made) or to the figure as a whole.
    context.BeginChange();
    // The tolerance grows with the drawing scale: 0.001 at scale 1, 0.1 at scale 100.
    const double tolerance = context.GetDrawingScale() * 0.001;
    for (const SubstituteGlue& glue : glues) {
        CFigure& connector = *glue.connector;
        if (glue.begin) {
            connector.SetBeginConnect(copy);
            connector.SetBeginConnectKind(glue.kind);
        } else {
            connector.SetEndConnect(copy);
            connector.SetEndConnectKind(glue.kind);
        }
        if (glue.kind == kSubstituteGlueToPoint) {
            // The stored share applied to the copy's final size, so placement must be finished
            // first: 0.25 on a width of 200 looks for a point at 50.
            const double wantedX = copy->Width.GetValue() * glue.relativeX;
            const double wantedY = copy->Height.GetValue() * glue.relativeY;
            CConnectRow* point = nullptr;
            for (const auto& row : copy->GetConnectionPoints()) {
                if (CompareWithTolerance(row->X.GetValue(), wantedX, tolerance) == 0 &&
                    CompareWithTolerance(row->Y.GetValue(), wantedY, tolerance) == 0) {
                    point = row.get();
                    break;
                }
            }
            if (!point) {
                // No existing point matches, so one is made and tied to the copy's size, which
                // keeps it in the same relative place on later resizing. A further connector with
                // the same share finds this point instead of adding another.
                point = &copy->AppendConnectionPoint(std::make_unique<CConnectRow>());
                point->X.SetDouble(wantedX);
                point->Y.SetDouble(wantedY);
                copy->MakeCellProportional(&point->X, &copy->Width);
                copy->MakeCellProportional(&point->Y, &copy->Height);
            }
            (glue.begin ? connector.BeginXRef() : connector.EndXRef()).SetTarget(&point->X);
            (glue.begin ? connector.BeginYRef() : connector.EndYRef()).SetTarget(&point->Y);
            // The point is local to the copy, while the connector may sit in another group, so the
            // place goes through page units before it is written to the connector's end.
            const CDPoint onPage =
                copy->LocalToPage(CDPoint(point->X.GetValue(), point->Y.GetValue()));
            // The connector's ends are in its parent's local units.
            CFigure* parent = connector.GetParent();
            const CDPoint at = parent ? parent->PageToLocal(onPage) : onPage;
            (glue.begin ? connector.BeginX() : connector.EndX()).SetDouble(at.x);
            (glue.begin ? connector.BeginY() : connector.EndY()).SetDouble(at.y);
        }
        context.AddGlue(&connector, copy);
        m_pDoc->RecordEdit(std::make_unique<CEditRecord>(
            glue.begin ? EditKind::UnglueBegin : EditKind::UnglueEnd, &connector, 0));
        ReportSubstituteCell(context, connector,
                             glue.begin ? connector.BeginX() : connector.EndX());
        ReportSubstituteCell(context, connector,
                             glue.begin ? connector.BeginY() : connector.EndY());
        // The pending flag is cleared after both end cells are reported, since the end already has
        // its final place and no move should remain outstanding.
        connector.ClearStateFlags(glue.begin ? kSubstituteBeginPending : kSubstituteEndPending);
        connector.AddChangeFlags(kSubstituteGlueChanged);
    }
    // A separate pass, run once every connector has its new glue and end values and still inside
    // the change block.
    for (const SubstituteGlue& glue : glues)
        glue.connector->MakeRelativeToParent();
    context.EndChange();

    // 16.
    m_pDoc->EndEdit();
    context.SetPageModified(TRUE);
    if (CPage* page = context.GetPage())
        page->FlushUpdates();
    m_pDoc->UpdateScrollRanges();
    m_pDoc->RefreshAllViews(nullptr, FALSE);
}
