// Binding a figure made from stored or copied data to a drawing context: its formulas are
// compiled again in its own scope, scaled cells are tied to its own Width and Height, the
// handle records and placement data are rebuilt and 1-D ends find their glue targets again.

#include "core/formula_engine.h"
#include "core/plain_cells_check.h"
#include "document/drawing.h"
#include "figure/figure.h"
#include "figure/glue_point_index.h"
#include "figure/link_registry.h"
#include "figures/group_figure.h"
#include "platform/dialogs/progress_dlg.h"
#include "view/draw_context.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstddef>

namespace {

constexpr std::size_t kHandleCount = 8;

// One step of the progress window that the drawing shows while a loaded document is prepared.
void StepLoadProgress(const CDrawContext* context)
{
    const CDrawing* drawing = context ? context->GetDrawing() : nullptr;
    if (CProgressDlg* progress = drawing ? drawing->GetLoadProgress() : nullptr)
        progress->StepIt();
}

// The point in the local units of the figure's parent (page units without a parent).
CDPoint ParentToPage(CFigure& figure, CDPoint point)
{
    CFigure* parent = figure.GetParent();
    return parent ? parent->LocalToPage(point) : point;
}

CDPoint PageToParent(CFigure& figure, CDPoint point)
{
    CFigure* parent = figure.GetParent();
    return parent ? parent->PageToLocal(point) : point;
}

CFigure* RootOf(CFigure& figure)
{
    CFigure* root = &figure;
    while (root->GetParent())
        root = root->GetParent();
    return root;
}

} // namespace

// A formula that no longer compiles is dropped; the cell keeps its last value.
void CFigure::CompileCell(CCell& cell)
{
    if (cell.Compile(this))
        return;
    ReleaseCellLinks(&cell);
    cell.ClearFormula();
}

// A scaled cell is tied to this figure's base cell with the factor that keeps its value (a
// plain value when the base is 0); any other cell is compiled.
void CFigure::RebindCell(CCell& cell, CCell& base)
{
    if (!cell.IsScaled()) {
        CompileCell(cell);
        return;
    }
    const double baseValue = base.GetValue();
    if (baseValue == 0.0) {
        cell.ClearFormula();
        return;
    }
    const double value = cell.GetValue();
    cell.DeleteTokens(); // the copied reference may still name another figure's cell
    cell.MakeScaled(&base, value / baseValue);
}

void CFigure::AttachToContext(CDrawContext* context, CFigureList* figures)
{
    SetContext(context);
    g_pEvalContext = context;
    for (const auto& point : m_ConnectionPoints) {
        RebindCell(point->X, Width);
        RebindCell(point->Y, Height);
    }
    for (const auto& control : m_Controls) {
        RebindCell(control->X, Width);
        RebindCell(control->Y, Height);
        RebindCell(control->XDyn, Width);
        RebindCell(control->YDyn, Height);
        CompileCell(control->XBehaviour);
        CompileCell(control->YBehaviour);
    }
    for (const auto& row : m_UserCells) {
        CompileCell(row->X);
        CompileCell(row->Y);
    }
    for (const auto& action : m_Actions) {
        for (CCell* cell : std::array<CCell*, 5>{&action->Action, &action->Menu, &action->Prompt,
                                                 &action->Checked, &action->Disabled})
            CompileCell(*cell);
    }
    // Cells that hold no formula compile to nothing; the formula count says when none of the
    // fixed cells can hold one, so they are not touched.
    if (CCell::IsFormulaEpochCurrent(m_PlainCellsEpoch)) {
        AssertPlain(FixedCompiledCells());
    } else {
        for (CCell* cell : FixedCompiledCells())
            CompileCell(*cell);
        m_PlainCellsEpoch = CCell::FormulaEpochIfPlain(FixedCompiledCells());
    }
    RebindCell(LocPinX, Width);
    RebindCell(LocPinY, Height);

    PlaceHandleRecords();
    ResetHandleRecords();
    SetNegLocPin(0.0 - LocPinX.GetValue(), 0.0 - LocPinY.GetValue());
    SetParentTransform(m_ParentTransform);
    MakeYRelativeToParent();
    MakeXRelativeToParent();
    if (m_Is2D) {
        StepLoadProgress(context);
        return;
    }

    for (CCell* cell : std::array<CCell*, 4>{&BeginX(), &BeginY(), &EndX(), &EndY()})
        CompileCell(*cell);
    MakeXRelativeToParent();
    // A group's frame has just moved its members: their points are filed anew before the ends
    // are searched (the search reaches into this figure's own members).
    if (CGluePointIndex* glueIndex = context && !figures ? context->GetBindGlueIndex() : nullptr)
        glueIndex->Refile(*this);
    ReglueEndsByPosition(figures);
    MakeRelativeToParent();
    // An end glued to a connection point lies exactly on it.
    auto placeOnPoint = [this](CFigure* target, CRefCell& xRef, CRefCell& yRef, CDoubleCell& x,
                               CDoubleCell& y) {
        if (!target || !xRef.GetTarget() || !yRef.GetTarget())
            return;
        const CDPoint page =
            target->LocalToPage({xRef.GetTarget()->GetValue(), yRef.GetTarget()->GetValue()});
        const CDPoint local = PageToParent(*this, page);
        x.SetDouble(local.x);
        y.SetDouble(local.y);
    };
    placeOnPoint(m_pBeginConnect, BeginXRef(), BeginYRef(), BeginX(), BeginY());
    placeOnPoint(m_pEndConnect, EndXRef(), EndYRef(), EndX(), EndY());
    if (context) {
        if (m_pBeginConnect)
            context->AddGlue(this, m_pBeginConnect);
        if (m_pEndConnect)
            context->AddGlue(this, m_pEndConnect);
    }
    StepLoadProgress(context);
}

// Finds the targets of both ends again from their positions. While an end is searched its
// target is the figure itself, the mark of "not found yet" that the deep searches skip.
//
// While a page is bound, the context holds an index of the page's glue points: the searches
// then ask only the figures with a glue point near the end, in the order the plain searches
// ask them (members in list order, the deep search in tree order), so they find the same
// targets.
void CFigure::ReglueEndsByPosition(CFigureList* figures)
{
    const CDPoint beginPage = ParentToPage(*this, {BeginX().GetValue(), BeginY().GetValue()});
    const CDPoint endPage = ParentToPage(*this, {EndX().GetValue(), EndY().GetValue()});
    for (CRefCell* reference : {&BeginXRef(), &BeginYRef(), &EndXRef(), &EndYRef()})
        reference->SetTarget(nullptr);
    m_pBeginConnect = this;
    m_pEndConnect = this;
    if (CLinkRegistry* registry = GetLinkRegistry())
        registry->ConnectorRegluing(this);
    CFigure* root = RootOf(*this);
    const bool amongFigures =
        figures && std::find(figures->begin(), figures->end(), this) != figures->end();
    const bool amongMembers =
        !amongFigures && m_pParent && m_pParent->GetType() == FigureType::Group;
    CGluePointIndex* glueIndex = !figures && m_pContext ? m_pContext->GetBindGlueIndex() : nullptr;
    if (glueIndex && static_cast<CFigure*>(&glueIndex->GetRoot()) != root)
        glueIndex = nullptr;

    CFigureList candidates;
    CFigureList deep; // with an index: the figures a deep search asks, in tree order
    bool parentListed = false;
    // The members searched first, the 2-D ones in the first pass and the 1-D ones in the
    // second: those of the operation, or this figure's parent's members (through the index,
    // those with a glue point of the kind near the end).
    auto membersFor = [&](CDPoint page, GluePointKind kind, bool want2D) -> const CFigureList& {
        if (amongFigures)
            return *figures;
        if (amongMembers && !glueIndex) {
            if (!parentListed) {
                parentListed = true;
                for (const auto& child : static_cast<CGroupFigure*>(m_pParent)->GetChildren())
                    candidates.push_back(child.get());
            }
            return candidates;
        }
        candidates.clear();
        if (amongMembers) {
            glueIndex->FindNear(page, kind, GlueSearch::Members, want2D, candidates);
            std::erase_if(candidates,
                          [this](const CFigure* figure) { return figure->m_pParent != m_pParent; });
        }
        return candidates;
    };

    struct End {
        CDPoint page;
        int& mode;
        CFigure*& target;
        CRefCell& xRef;
        CRefCell& yRef;
        CDoubleCell& x;
        CDoubleCell& y;
    };
    std::array<End, 2> ends{
        End{beginPage, m_BeginConnectKind, m_pBeginConnect, BeginXRef(), BeginYRef(), BeginX(),
            BeginY()},
        End{endPage, m_EndConnectKind, m_pEndConnect, EndXRef(), EndYRef(), EndX(), EndY()}};
    // The deep searches of every figure of the operation, or of the whole tree (through the
    // index, of the figures near the end in tree order).
    auto searchDeep = [&](CDPoint page, GluePointKind kind, auto&& search) {
        if (figures) {
            for (CFigure* figure : *figures) {
                if (search(figure, TRUE))
                    return;
            }
            for (CFigure* figure : *figures) {
                if (search(figure, FALSE))
                    return;
            }
        } else if (glueIndex) {
            for (const BOOL want2D : {TRUE, FALSE}) {
                glueIndex->FindNear(page, kind, GlueSearch::Deep, want2D != FALSE, deep);
                for (CFigure* figure : deep) {
                    if (search(figure, want2D))
                        return;
                }
            }
        } else if (!search(root, TRUE)) {
            search(root, FALSE);
        }
    };

    for (End& end : ends) {
        if (end.mode == GlueMode::Point) {
            int index = -1;
            for (int pass = 0; pass < 2 && index < 0; ++pass) {
                for (CFigure* candidate :
                     membersFor(end.page, GluePointKind::Connection, pass == 0)) {
                    if (candidate->Is2D() != (pass == 0) || candidate == this)
                        continue;
                    index = candidate->FindConnectionPointAt(end.page);
                    if (index >= 0) {
                        end.target = candidate;
                        break;
                    }
                }
            }
            if (index < 0) {
                searchDeep(end.page, GluePointKind::Connection, [&](CFigure* figure, BOOL want2D) {
                    index = figure->FindConnectionPointDeep(end.page, end.target, want2D);
                    return index >= 0;
                });
            }
            CConnectRow* row =
                index >= 0 && end.target != this ? end.target->GetConnectionPoint(index) : nullptr;
            if (row) {
                end.xRef.SetTarget(&row->X);
                end.yRef.SetTarget(&row->Y);
            } else {
                end.target = this;
            }
        } else {
            int index = -1;
            CDPoint point = end.page;
            for (int pass = 0; pass < 2 && index < 0; ++pass) {
                for (CFigure* candidate :
                     membersFor(end.page, GluePointKind::SideMiddle, pass == 0)) {
                    if (candidate->Is2D() != (pass == 0) || candidate == this)
                        continue;
                    point = end.page;
                    index = candidate->FindEdgeMidpointAt(point);
                    if (index >= 0) {
                        end.target = candidate;
                        break;
                    }
                }
            }
            if (index < 0) {
                searchDeep(end.page, GluePointKind::SideMiddle, [&](CFigure* figure, BOOL want2D) {
                    index = figure->FindEdgeMidpointDeep(end.page, end.target, want2D);
                    return index >= 0;
                });
            }
            if (index >= 0 && end.target && end.target != this) {
                CFigure& target = *end.target;
                const auto& handles = target.GetHandles();
                const CDPoint centre =
                    handles.size() >= kHandleCount
                        ? CDPoint{handles[3].x, handles[1].y}
                        : CDPoint{target.Width.GetValue() / 2, target.Height.GetValue() / 2};
                const CDPoint local = PageToParent(*this, target.LocalToPage(centre));
                end.x.SetDouble(local.x);
                end.y.SetDouble(local.y);
            } else {
                end.target = this;
            }
        }
        if (end.target == this || !end.target) {
            end.mode = GlueMode::Point;
            end.target = nullptr;
        }
    }
}

void CFigure::AttachToContextLight(CDrawContext* context)
{
    SetContext(context);
    g_pEvalContext = context;
    PlaceHandleRecords();
    ResetHandleRecords();
    SetNegLocPin(0.0 - LocPinX.GetValue(), 0.0 - LocPinY.GetValue());
    SetParentTransform(m_ParentTransform);
    auto compileAndRecalc = [this](CCell& cell) {
        if (cell.Compile(this)) {
            cell.ForceRecalc();
            return;
        }
        ReleaseCellLinks(&cell);
        cell.ClearFormula();
    };
    if (!m_Is2D) {
        for (CCell* cell : std::array<CCell*, 4>{&BeginX(), &BeginY(), &EndX(), &EndY()})
            compileAndRecalc(*cell);
    }
    compileAndRecalc(OriginX);
    compileAndRecalc(OriginY);
}

void CFigure::CompileFormulas()
{
    for (CCell* cell : std::array<CCell*, 8>{&Width, &Height, &Angle, &OriginX, &OriginY, &FlipX,
                                             &FlipY, &m_Fill.FillForegnd})
        CompileCell(*cell);
    RebindCell(LocPinX, Width);
    RebindCell(LocPinY, Height);
    for (const auto& point : m_ConnectionPoints) {
        RebindCell(point->X, Width);
        RebindCell(point->Y, Height);
    }
    for (const auto& control : m_Controls) {
        RebindCell(control->X, Width);
        RebindCell(control->Y, Height);
        RebindCell(control->XDyn, Width);
        RebindCell(control->YDyn, Height);
        CompileCell(control->XBehaviour);
        CompileCell(control->YBehaviour);
    }
    for (const auto& row : m_UserCells) {
        CompileCell(row->X);
        CompileCell(row->Y);
    }
    for (const auto& action : m_Actions) {
        for (CCell* cell : std::array<CCell*, 5>{&action->Action, &action->Menu, &action->Prompt,
                                                 &action->Checked, &action->Disabled})
            CompileCell(*cell);
    }
    if (!m_Is2D) {
        for (CCell* cell : std::array<CCell*, 4>{&BeginX(), &BeginY(), &EndX(), &EndY()})
            CompileCell(*cell);
    }
}
