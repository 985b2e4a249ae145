// Finding the glue targets of the ends of a 1-D figure from their positions, placing
// dynamically glued ends on their sides, reversing the ends, and the placement snapshot of a
// live drag.

#include "document/drawing.h"
#include "figure/figure.h"
#include "figures/group_figure.h"
#include "platform/text/win_format.h"
#include "view/draw_context.h"

#include <cmath>
#include <initializer_list>
#include <memory>
#include <utility>

namespace {

// Decides what the begin and the end of a 1-D figure are glued to and where those ends then sit.
// RecalcConnectorGlue searches at the position of each requested end, MakeRelativeToParent then
// puts dynamic ends on a side of their target, and ends that refer to a connection point are moved
// onto it last. RecalcConnector runs that search between removing and adding the glue entries of
// the context. Reversing, saving and restoring treat position cells, target, mode and references
// as one state per end. End cells hold parent coordinates while the searches take page
// coordinates, hence the conversions throughout.
CDPoint ParentToPage(CFigure& figure, CDPoint point)
{
    CFigure* parent = figure.GetParent();
    return parent ? parent->LocalToPage(point) : point;
}

// Inverse of ParentToPage. A figure without a parent has its cells in page coordinates already, so
// the point passes through unchanged.
CDPoint PageToParent(CFigure& figure, CDPoint point)
{
    CFigure* parent = figure.GetParent();
    return parent ? parent->PageToLocal(point) : point;
}

// The figures an end may glue to, in the order they are tried: the parent's 2-D children not
// being dragged, its 1-D children other than the figure not being dragged, then the same two
// groups of the context's drag list.
CFigureList GlueCandidates(CFigure& figure)
{
    CFigureList candidates;
    // Stays empty when the parent is not a CGroupFigure; the drag list can still supply candidates
    // then.
    std::vector<CFigure*> children;
    if (auto* group = dynamic_cast<CGroupFigure*>(figure.GetParent())) {
        for (const auto& child : group->GetChildren())
            children.push_back(child.get());
    }
    const std::vector<CFigure*>* dragged =
        figure.GetContext() ? &figure.GetContext()->GetDragList() : nullptr;
    for (const std::vector<CFigure*>* list :
         std::initializer_list<const std::vector<CFigure*>*>{&children, dragged}) {
        if (!list)
            continue;
        // Two passes per list put 2-D figures first, but only within that list. With children A
        // (1-D) and B (2-D) and an untracked C (2-D) in the drag list, the order is B, A, C. The
        // callers stop at the first hit, so this order decides which of several overlapping
        // figures wins.
        for (bool want2D : {true, false}) {
            for (CFigure* candidate : *list) {
                if (!candidate || candidate == &figure || candidate->IsTracked() ||
                    (candidate->Is2D() != FALSE) != want2D)
                    continue;
                candidates.push_back(candidate);
            }
        }
    }
    return candidates;
}

// The parent's children other than the figure, for the searches that look into groups.
CFigureList SiblingsOf(CFigure& figure)
{
    // Unlike GlueCandidates, this keeps tracked figures and does not sort by dimension; the
    // callers pass the wanted dimension to the search itself.
    CFigureList siblings;
    if (auto* group = dynamic_cast<CGroupFigure*>(figure.GetParent())) {
        for (const auto& child : group->GetChildren()) {
            if (child.get() != &figure)
                siblings.push_back(child.get());
        }
    }
    return siblings;
}

// Both drawing settings must be on. A figure with no context or no drawing does not look into
// groups.
bool SearchesInsideGroups(CFigure& figure)
{
    const CDrawContext* context = figure.GetContext();
    const CDrawing* drawing = context ? context->GetDrawing() : nullptr;
    return drawing && drawing->GetShowConnectionPoints() && drawing->GetConnectionPointsInGroups();
}

} // namespace

// Works only on the ends named in flags. Add lets a glue point hit become a connection point
// reference, and Dragging lets a hit of -2 turn the end dynamic. The glue entries of the context
// are not touched here; RecalcConnector does that around the call.
void CFigure::RecalcConnectorGlue(int flags)
{
    if (m_Is2D)
        return;
    const bool add = (flags & RecalcFlag::Add) != 0;
    const bool dragging = (flags & RecalcFlag::Dragging) != 0;
    for (bool begin : {true, false}) {
        if (!(flags & (begin ? RecalcFlag::Begin : RecalcFlag::End)))
            continue;
        CDoubleCell& cellX = begin ? BeginX() : EndX();
        CDoubleCell& cellY = begin ? BeginY() : EndY();
        CRefCell& xRef = begin ? BeginXRef() : EndXRef();
        CRefCell& yRef = begin ? BeginYRef() : EndYRef();
        // References to the members, so each assignment below changes the figure at once and the
        // later stages read the result directly.
        CFigure*& target = begin ? m_pBeginConnect : m_pEndConnect;
        int& mode = begin ? m_BeginConnectKind : m_EndConnectKind;

        const CDPoint p = ParentToPage(*this, {cellX.GetValue(), cellY.GetValue()});
        // Both references are dropped before the search, so an end that finds nothing, or becomes
        // dynamic, does not keep pointing at the cells of its former connection point.
        xRef.SetTarget(nullptr);
        yRef.SetTarget(nullptr);
        auto toCentre = [&](CFigure& glued) {
            const CDPoint centre = PageToParent(*this, glued.LocalToPage(glued.BoxCentre()));
            cellX.SetDouble(centre.x);
            cellY.SetDouble(centre.y);
        };

        // A dynamic end tries its present target first and changes figure only when that one no
        // longer reports a hit, even if another candidate comes earlier in the list.
        if (mode == GlueMode::Dynamic) {
            if (target) {
                CDPoint probe = p;
                if (target->FindEdgeMidpointAt(probe) >= 0)
                    toCentre(*target);
                else
                    target = nullptr;
            }
            if (!target) {
                for (CFigure* candidate : GlueCandidates(*this)) {
                    // The search takes its point by reference, so each candidate gets a fresh copy
                    // and p stays the true end position.
                    CDPoint probe = p;
                    if (candidate->FindEdgeMidpointAt(probe) >= 0) {
                        target = candidate;
                        toCentre(*candidate);
                        break;
                    }
                }
            }
            // Groups are searched only after the direct candidates fail. All siblings are tried
            // for a 2-D match before any is tried for a 1-D one, and the end cells are left where
            // they are on a hit.
            if (!target && SearchesInsideGroups(*this)) {
                for (BOOL want2D : {TRUE, FALSE}) {
                    for (CFigure* sibling : SiblingsOf(*this)) {
                        CFigure* found = nullptr;
                        if (sibling->FindEdgeMidpointDeep(p, found, want2D) >= 0 && found) {
                            target = found;
                            break;
                        }
                    }
                    if (target)
                        break;
                }
            }
            if (!target)
                mode = GlueMode::Point;
        } else {
            // An end that is not dynamic forgets its target and searches afresh, so it keeps its
            // glue only if something is still found at its position.
            target = nullptr;
            for (CFigure* candidate : GlueCandidates(*this)) {
                // An existing connection point is tried before the other glue points of the same
                // candidate. Candidate order still comes first: a glue point hit on an earlier
                // figure beats a connection point on a later one.
                const int point = candidate->HitConnectionPoint(p);
                CConnectRow* row = point >= 0 ? candidate->GetConnectionPoint(point) : nullptr;
                if (row) {
                    xRef.SetTarget(&row->X);
                    yRef.SetTarget(&row->Y);
                    mode = GlueMode::Point;
                    target = candidate;
                    break;
                }
                CDPoint hitPoint = p;
                const int hit = candidate->HitGluePoint(hitPoint, add ? TRUE : FALSE);
                // A result of -1 is a miss and the next candidate is tried. A result of -2 is a
                // hit without a point index, and 0 or more is the index of a connection point.
                if (hit == -1)
                    continue;
                target = candidate;
                // Without Add, an index of 0 or more sets the target but no references.
                // RecalcConnector later drops such a target, because a point end needs a reference
                // to stay glued.
                if (add && hit != -2) {
                    if (CConnectRow* added = candidate->GetConnectionPoint(hit)) {
                        xRef.SetTarget(&added->X);
                        yRef.SetTarget(&added->Y);
                    }
                } else if (hit == -2 && dragging) {
                    mode = GlueMode::Dynamic;
                    const CDPoint centre = PageToParent(*this, hitPoint);
                    cellX.SetDouble(centre.x);
                    cellY.SetDouble(centre.y);
                }
                break;
            }
            if (!target && SearchesInsideGroups(*this)) {
                for (BOOL want2D : {TRUE, FALSE}) {
                    for (CFigure* sibling : SiblingsOf(*this)) {
                        CFigure* found = nullptr;
                        CDPoint probe = p;
                        int hit = sibling->SnapToConnectionPoint(probe, found, want2D);
                        bool isPoint = hit >= 0;
                        if (hit == -1) {
                            // The first search may have moved the probe, so it is put back to the
                            // end position before the second one.
                            probe = p;
                            hit =
                                sibling->SnapToGluePoint(probe, found, add ? TRUE : FALSE, want2D);
                            // An index from this second search counts as a connection point only
                            // with Add, as in the direct search above.
                            isPoint = add && hit >= 0;
                        }
                        if (hit == -1 || !found)
                            continue;
                        target = found;
                        if (isPoint) {
                            if (CConnectRow* row = found->GetConnectionPoint(hit)) {
                                xRef.SetTarget(&row->X);
                                yRef.SetTarget(&row->Y);
                            }
                        } else if (hit == -2 && dragging) {
                            mode = GlueMode::Dynamic;
                        }
                        break;
                    }
                    if (target)
                        break;
                }
            }
        }
        // A figure is never left glued to itself, and an end without a target always leaves this
        // loop in point mode.
        if (target == this)
            target = nullptr;
        if (!target)
            mode = GlueMode::Point;
    }

    // Runs once both ends have been searched, because the side chosen for one end can depend on
    // whether and where the other is glued.
    MakeRelativeToParent();

    // The reference cells hold coordinates local to the target, so they go through the page into
    // this figure's parent. An end with a guarded cell is skipped, since MakeRelativeToParent has
    // already cleared its target.
    for (bool begin : {true, false}) {
        if (!(flags & (begin ? RecalcFlag::Begin : RecalcFlag::End)))
            continue;
        CFigure* target = begin ? m_pBeginConnect : m_pEndConnect;
        const CRefCell& xRef = begin ? BeginXRef() : EndXRef();
        const CRefCell& yRef = begin ? BeginYRef() : EndYRef();
        if (!target || !xRef.GetTarget() || !yRef.GetTarget())
            continue;
        const CDPoint page =
            target->LocalToPage({xRef.GetTarget()->GetValue(), yRef.GetTarget()->GetValue()});
        const CDPoint local = PageToParent(*this, page);
        (begin ? BeginX() : EndX()).SetDouble(local.x);
        (begin ? BeginY() : EndY()).SetDouble(local.y);
    }
}

// Does nothing for a 2-D figure or when run is FALSE. The search is made without Add or Dragging,
// so it creates no new dynamic end and keeps a point end only on an existing connection point.
void CFigure::RecalcConnector(BOOL run)
{
    if (!run || m_Is2D)
        return;
    // The old entries must go before the search, which overwrites the target pointers needed to
    // name them.
    if (m_pContext) {
        if (m_pBeginConnect)
            m_pContext->RemoveGlue(this, m_pBeginConnect, EndFlag::Begin);
        if (m_pEndConnect)
            m_pContext->RemoveGlue(this, m_pEndConnect, EndFlag::End);
    }
    RecalcConnectorGlue(RecalcFlag::Begin | RecalcFlag::End);
    for (bool begin : {true, false}) {
        CFigure*& target = begin ? m_pBeginConnect : m_pEndConnect;
        const int mode = begin ? m_BeginConnectKind : m_EndConnectKind;
        const CRefCell& xRef = begin ? BeginXRef() : EndXRef();
        if (!target)
            continue;
        // Testing the x reference is enough, because the search sets and clears the two references
        // in pairs.
        if ((xRef.GetTarget() && mode == GlueMode::Point) || mode == GlueMode::Dynamic) {
            if (m_pContext)
                m_pContext->AddGlue(this, target);
        } else {
            target = nullptr;
        }
    }
}

// Places only dynamic ends; point ends keep their cells. Inside a group the placed cells then
// become fractions of the parent's size, so that they follow it when it is resized.
void CFigure::MakeRelativeToParent()
{
    if (m_Is2D)
        return;
    // A parent with id 0 does not count as a group, and ends below it keep plain values.
    const bool inGroup = m_pParent && m_pParent->GetId() != 0;
    // One guarded coordinate is enough to unglue the whole end. This comes before the dynamic
    // tests below, so that a guarded cell is not cleared and overwritten by the placing.
    if (BeginX().IsGuarded() || BeginY().IsGuarded()) {
        m_BeginConnectKind = GlueMode::Point;
        m_pBeginConnect = nullptr;
    }
    if (EndX().IsGuarded() || EndY().IsGuarded()) {
        m_EndConnectKind = GlueMode::Point;
        m_pEndConnect = nullptr;
    }
    const bool beginDynamic = m_pBeginConnect && m_BeginConnectKind == GlueMode::Dynamic;
    const bool endDynamic = m_pEndConnect && m_EndConnectKind == GlueMode::Dynamic;

    std::vector<std::pair<CDoubleCell*, bool>> placed; // the cells set, true for x cells
    auto place = [&](CDoubleCell& x, CDoubleCell& y, CFigure& target, int handle) {
        const CDPoint local =
            PageToParent(*this, target.LocalToPage(target.HandleRecordPoint(handle)));
        x.SetDouble(local.x);
        y.SetDouble(local.y);
        placed.emplace_back(&x, true);
        placed.emplace_back(&y, false);
    };
    auto clear = [&](std::initializer_list<CDoubleCell*> cells) {
        for (CDoubleCell* cell : cells)
            ClearCellFormula(cell, TRUE);
    };

    if (beginDynamic && endDynamic) {
        // Used as they stand when both ends are glued to the same figure: different handles keep
        // the two ends from falling on one point.
        int beginIndex = 1;
        int endIndex = 3;
        if (m_pBeginConnect != m_pEndConnect)
            ChooseDynamicGlueSides(beginIndex, endIndex);
        // A negative index means no side was chosen; returning before the clearing leaves the
        // formulas and values of all four cells intact.
        if (beginIndex < 0 || endIndex < 0)
            return;
        clear({&BeginX(), &BeginY(), &EndX(), &EndY()});
        place(BeginX(), BeginY(), *m_pBeginConnect, beginIndex);
        place(EndX(), EndY(), *m_pEndConnect, endIndex);
    } else if (beginDynamic || endDynamic) {
        const bool begin = beginDynamic;
        CFigure& target = begin ? *m_pBeginConnect : *m_pEndConnect;
        // The other end's position in page coordinates decides the side. The choice is made by
        // FindFacingSide when that end is glued too, and by NearestSideTo when it is free.
        const CDPoint reference =
            ParentToPage(*this, begin ? CDPoint(EndX().GetValue(), EndY().GetValue())
                                      : CDPoint(BeginX().GetValue(), BeginY().GetValue()));
        const bool otherGlued = (begin ? m_pEndConnect : m_pBeginConnect) != nullptr;
        const int side =
            otherGlued ? target.FindFacingSide(reference) : target.NearestSideTo(reference);
        CDoubleCell& x = begin ? BeginX() : EndX();
        CDoubleCell& y = begin ? BeginY() : EndY();
        clear({&x, &y});
        place(x, y, target, side);
    }

    if (!inGroup)
        return;
    const double parentWidth = m_pParent->Width.GetValue();
    const double parentHeight = m_pParent->Height.GetValue();
    // A cell with value 2.5 under a parent 10 wide becomes Parent.Width*0.250000. Dividing by a
    // side that is zero or not finite would give a useless factor, so such a cell keeps its plain
    // value.
    for (const auto& [cell, isX] : placed) {
        const double size = isX ? parentWidth : parentHeight;
        if (!std::isfinite(size) || std::fabs(size) < 0.0001)
            continue; // no factor reproduces the value on a side of no size
        cell->SetFormula(
            FormatWin(isX ? "Parent.Width*%f" : "Parent.Height*%f", cell->GetValue() / size));
        cell->SetKind(CellKind::ParentRelative);
        cell->Compile(this);
    }
}

// Swaps the whole state of the two ends: begin (1,2) and end (5,6) become begin (5,6) and end
// (1,2), each with its target, mode and references. Values are exchanged, not formulas.
void CFigure::ReverseEnds()
{
    if (m_Is2D)
        return;
    // The notices go out while the cells still hold their old contents, so this loop has to stay
    // ahead of the first SetDouble.
    for (CCell* cell : {static_cast<CCell*>(&BeginX()), static_cast<CCell*>(&BeginY()),
                        static_cast<CCell*>(&EndX()), static_cast<CCell*>(&EndY())}) {
        if (m_pContext)
            m_pContext->CellChanged(cell, this);
        OnCellChanged(cell);
    }
    const double bx = BeginX().GetValue();
    const double by = BeginY().GetValue();
    BeginX().SetDouble(EndX().GetValue());
    BeginY().SetDouble(EndY().GetValue());
    EndX().SetDouble(bx);
    EndY().SetDouble(by);
    std::swap(m_pBeginConnect, m_pEndConnect);
    std::swap(m_BeginConnectKind, m_EndConnectKind);
    // The begin references are read out first, since the next two lines overwrite them with those
    // of the end.
    CCell* beginXRef = BeginXRef().GetTarget();
    CCell* beginYRef = BeginYRef().GetTarget();
    BeginXRef().SetTarget(EndXRef().GetTarget());
    BeginYRef().SetTarget(EndYRef().GetTarget());
    EndXRef().SetTarget(beginXRef);
    EndYRef().SetTarget(beginYRef);
    AddChangeFlags(ChangeBit::GlueFrozen | ChangeBit::SizeOnParent | ChangeBit::PositionOnParent);
}

// Saves formulas and kinds rather than values, so a cell relative to its parent comes back as
// such. A 2-D figure fills only the origin fields and a 1-D figure only those of its ends. Targets
// and references are kept as pointers, so the figures and cells behind them must outlive the
// snapshot.
std::unique_ptr<PlacementSnapshot> CFigure::SavePlacement()
{
    auto snapshot = std::make_unique<PlacementSnapshot>();
    snapshot->figure = this;
    if (m_Is2D) {
        snapshot->originX = OriginX.GetFormula();
        snapshot->originY = OriginY.GetFormula();
        snapshot->originXKind = OriginX.GetKind();
        snapshot->originYKind = OriginY.GetKind();
        return snapshot;
    }
    snapshot->beginTarget = m_pBeginConnect;
    snapshot->endTarget = m_pEndConnect;
    snapshot->beginKind = m_BeginConnectKind;
    snapshot->endKind = m_EndConnectKind;
    snapshot->beginX = BeginX().GetFormula();
    snapshot->beginY = BeginY().GetFormula();
    snapshot->endX = EndX().GetFormula();
    snapshot->endY = EndY().GetFormula();
    snapshot->beginXKind = BeginX().GetKind();
    snapshot->beginYKind = BeginY().GetKind();
    snapshot->endXKind = EndX().GetKind();
    snapshot->endYKind = EndY().GetKind();
    snapshot->beginXRef = BeginXRef().GetTarget();
    snapshot->beginYRef = BeginYRef().GetTarget();
    snapshot->endXRef = EndXRef().GetTarget();
    snapshot->endYRef = EndYRef().GetTarget();
    return snapshot;
}

// Expects a snapshot taken from this same figure while it had the same dimension, because m_Is2D
// selects which fields are read.
void CFigure::RestorePlacement(const PlacementSnapshot& snapshot)
{
    auto restore = [this](CCell& cell, const std::string& text, BYTE kind) {
        // An empty formula leaves both the cell and its kind as they are.
        if (text.empty())
            return;
        cell.SetFormula(text);
        cell.Compile(this);
        // Set last, so the saved kind stands whatever setting and compiling the formula did to it.
        cell.SetKind(kind);
    };
    if (m_Is2D) {
        restore(OriginX, snapshot.originX, snapshot.originXKind);
        restore(OriginY, snapshot.originY, snapshot.originYKind);
    } else {
        restore(BeginX(), snapshot.beginX, snapshot.beginXKind);
        restore(BeginY(), snapshot.beginY, snapshot.beginYKind);
        restore(EndX(), snapshot.endX, snapshot.endXKind);
        restore(EndY(), snapshot.endY, snapshot.endYKind);
        m_pBeginConnect = snapshot.beginTarget;
        m_pEndConnect = snapshot.endTarget;
        m_BeginConnectKind = snapshot.beginKind;
        m_EndConnectKind = snapshot.endKind;
        BeginXRef().SetTarget(snapshot.beginXRef);
        BeginYRef().SetTarget(snapshot.beginYRef);
        EndXRef().SetTarget(snapshot.endXRef);
        EndYRef().SetTarget(snapshot.endYRef);
        // Entered again by the rule RecalcConnector uses: a point end needs a reference, a dynamic
        // end only its target. This has to follow the assignments above, whose restored values it
        // tests.
        if (m_pContext) {
            if (m_pBeginConnect && ((BeginXRef().GetTarget() && m_BeginConnectKind == 0) ||
                                    m_BeginConnectKind == GlueMode::Dynamic))
                m_pContext->AddGlue(this, m_pBeginConnect);
            if (m_pEndConnect && ((EndXRef().GetTarget() && m_EndConnectKind == 0) ||
                                  m_EndConnectKind == GlueMode::Dynamic))
                m_pContext->AddGlue(this, m_pEndConnect);
        }
        for (CCell* cell : {static_cast<CCell*>(&BeginX()), static_cast<CCell*>(&BeginY()),
                            static_cast<CCell*>(&EndX()), static_cast<CCell*>(&EndY())})
            cell->ForceRecalc();
    }
    // Done for both kinds of figure, and for a 1-D one only after its end cells have been forced.
    OriginX.ForceRecalc();
    OriginY.ForceRecalc();
}
