// Outline import: an indented text becomes a tree of boxed texts laid out in one of four
// directions and joined by connectors. The tree layout also serves the text-data builder.

#include "app/app_settings.h"
#include "app/hyperlink.h"
#include "core/kept_formulas.h"
#include "document/drawing.h"
#include "document/page.h"
#include "document/schemat_doc.h"
#include "export/figure_placement.h"
#include "export/id_tree.h"
#include "export/outline_reader.h"
#include "figure/figure.h"
#include "figures/group_figure.h"
#include "interaction/text_measure_scope.h"
#include "platform/dialogs/progress_dlg.h"
#include "platform/framework/string_table.h"
#include "platform/framework/wait_cursor.h"
#include "text/text_block.h"
#include "view/draw_context.h"
#include "view/schemat_view.h"

#include <algorithm>
#include <filesystem>
#include <unordered_map>

namespace {

// String table ids: the first two are the markers handed to the outline reader, the third is the
// text of the progress dialog.
constexpr UINT kNoteMarkerString = 33300;
constexpr UINT kLinkMarkerString = 33301;
constexpr UINT kGenerateDiagramString = 33302;
// Replaces the drawing's default text margin on all four sides of an imported text.
constexpr double kOutlineTextMargin = 10.0;
// The double-click action given only to figures whose item carries a link.
constexpr int kOutlineDblClickHyperlink = 5;

/// The arrangements: children to the right, below, to the left or above their parent.
enum OutlineArrangement { kArrangeRight = 0, kArrangeDown = 1, kArrangeLeft = 2, kArrangeUp = 3 };

/// Whether the arrangement spreads children along X (downwards and upwards).
bool SpreadsAlongX(int arrangement)
{
    // A value outside the four arrangements counts as spreading along Y, which agrees with the
    // default branches that treat it as rightwards.
    return arrangement == kArrangeDown || arrangement == kArrangeUp;
}

/// Reports one cell changed to the figure's context and to the figure.
void ReportOutlineCell(CDrawContext& context, CFigure& figure, CCell& cell)
{
    context.CellChanged(&cell, &figure);
    figure.OnCellChanged(&cell);
}

/// Sets the figure's origin, reporting both cells changed inside one change.
void PlaceOutlineFigure(CDrawContext& context, CFigure& figure, double x, double y)
{
    // Both cells hold their new values before either is reported, so a handler of the first report
    // already sees the final X and Y together.
    context.BeginChange();
    figure.OriginX.SetDouble(x);
    figure.OriginY.SetDouble(y);
    ReportOutlineCell(context, figure, figure.OriginX);
    ReportOutlineCell(context, figure, figure.OriginY);
    context.EndChange();
}

/// The place of a child beside its parent by the arrangement; the page centre (the parent's
/// position when none) gives the other coordinate.
CDPoint ChildPlace(int arrangement, CFigure& parent, CFigure& child, double dX, double dY,
                   const CDPoint* centre)
{
    // Half sizes are added on both sides of the gap, so dX or dY is the free space between facing
    // edges for figures pinned at their centres. Rightwards with a parent at x 100 and 40 wide, a
    // child 60 wide and dX 20: 100 + 20 + 20 + 30 = 170, so the child starts at 140, 20 after the
    // parent's edge at 120.
    const double px = parent.OriginX.GetValue();
    const double py = parent.OriginY.GetValue();
    const double pw = parent.Width.GetValue();
    const double ph = parent.Height.GetValue();
    const double cw = child.Width.GetValue();
    const double ch = child.Height.GetValue();
    switch (arrangement) {
    case kArrangeDown: return {centre ? centre->x : px, py + ph / 2 + dY + ch / 2};
    case kArrangeLeft: return {px - pw / 2 - dX - cw / 2, centre ? centre->y : py};
    case kArrangeUp: return {centre ? centre->x : px, py - ph / 2 - dY - ch / 2};
    default: return {px + pw / 2 + dX + cw / 2, centre ? centre->y : py};
    }
}

/// The figure's extent along the spreading axis, from its cells (origin, pin and size).
std::pair<double, double> FigureSpan(CFigure& figure, bool alongX)
{
    const double low = alongX ? figure.OriginX.GetValue() - figure.LocPinX.GetValue()
                              : figure.OriginY.GetValue() - figure.LocPinY.GetValue();
    const double size = alongX ? figure.Width.GetValue() : figure.Height.GetValue();
    // Orders the ends even for a negative size: a low of 50 with size -20 gives 30 to 50. The span
    // arithmetic in ArrangeSubtree needs the smaller end first.
    return {std::min(low, low + size), std::max(low, low + size)};
}

} // namespace

// Names the document after the file, then hands the file's text to ImportOutlineText. The title is
// set before the file is read, so it stays even when reading fails.
void CSchematView::ImportOutline(const std::string& path)
{
    if (m_pDoc) {
        std::string title = std::filesystem::path(path).filename().string();
        // The title ends at the first dot, not the last: "plan.v2.txt" gives "plan". Without a
        // dot, find returns npos and the whole name is kept.
        m_pDoc->SetTitle(title.substr(0, title.find('.')));
    }
    std::string text;
    if (!ReadTextImportFile(path, text))
        return; // the new document stays empty
    ImportOutlineText(text);
}

// Turns the text into figures and a tree in one pass, using each item's depth to find its parent,
// then clears the shown group and lets LayoutOutlineTree insert, place and connect the figures.
// The new figures are not in the group while it is being cleared, so they are not deleted with its
// old content.
void CSchematView::ImportOutlineText(const std::string& text)
{
    if (!m_pShownFigure || !m_pContext)
        return;
    // The loaded markers get a trailing space, which is therefore part of what the reader is given
    // to look for.
    const std::vector<OutlineItem> items = ReadOutlineItems(
        text, LoadString(kNoteMarkerString) + " ", LoadString(kLinkMarkerString) + " ");

    // One format serves all items: the drawing's default text block when there is a drawing, with
    // the margins overwritten afterwards so that they win over the default.
    CTextBlock format;
    if (const CDrawing* drawing = m_pContext->GetDrawing())
        format.GetBlockFormat() = drawing->GetDefaultTextBlock();
    for (CDoubleCell* margin : {&format.TopMargin, &format.BottomMargin, &format.LeftMargin,
                                &format.RightMargin})
        margin->SetDouble(kOutlineTextMargin);

    // The figures belong to the tree until the layout puts them into the shown group.
    std::vector<std::unique_ptr<CFigure>> made;
    made.reserve(items.size());
    std::unique_ptr<CIdTree> tree;
    CIdTree::Node* parent = nullptr;
    // The item depth that the children of the current parent stand for. It changes together with
    // the parent as the items go deeper or come back up.
    int parentDepth = 1;
    const CTextMeasureScope measuring(m_pShownFigure, m_pContext.get());
    for (const OutlineItem& item : items) {
        std::unique_ptr<CFigure> figure = CreateTextFigureAt(CDPoint(), item.text, {}, 0, &format);
        if (!figure)
            continue;
        figure->SetLineStyle(1);
        figure->SetFillPattern(1);
        figure->SetInfoText(item.note);
        if (!item.link.empty()) {
            auto link = std::make_unique<CHyperlink>();
            link->SetTarget(item.link);
            link->SetKind(OutlineLinkKind(item.link));
            link->SetFlag(1);
            figure->SetHyperlink(std::move(link));
            figure->GetDblClickSettings().action = kOutlineDblClickHyperlink;
        }
        // Taken before the move below empties the unique_ptr. The tree keeps this plain pointer,
        // which stays valid when the vector itself moves its elements.
        CFigure* added = figure.get();
        made.push_back(std::move(figure));
        // The first figure made becomes the root whatever its item's depth; later items can only
        // land below it.
        if (!tree) {
            tree = std::make_unique<CIdTree>(added);
            parent = &tree->GetRoot();
            continue;
        }
        // After the root, depths 1, 2, 3, 2 go like this: the first item A goes under the root, B
        // under A, C under B, and the last climbs one level and goes under A beside B.
        if (item.depth <= 1) {
            parent = &tree->GetRoot();
            parentDepth = 1;
        } else if (item.depth > parentDepth) {
            // A deeper item descends one node only, to the child added last, even when its depth
            // jumps by several levels. If the parent has no child yet, the item becomes its first
            // one.
            if (CIdTree::Node* last = parent->GetLastChild())
                parent = last;
            parentDepth = item.depth;
        } else {
            // Climbs one node for each level and stops at the root, whose parent is null, so the
            // parent pointer never becomes null.
            for (; parentDepth > item.depth && parent->GetParent(); --parentDepth)
                parent = parent->GetParent();
        }
        parent->AddChild(added);
    }

    // What the new document held already goes (locked figures stay).
    std::vector<CFigure*> present;
    // The children are copied to a list of their own first, because DeleteFigure takes figures out
    // of the group that would otherwise be iterated.
    for (const auto& child : m_pShownFigure->GetChildren())
        present.push_back(child.get());
    for (auto figure = present.rbegin(); figure != present.rend(); ++figure)
        DeleteFigure(*figure, FALSE);

    // No tree means that no figure was made, so there is nothing to release or lay out.
    if (!tree)
        return;
    // Ownership must be given up before the layout: InsertOutlineFigure wraps each pointer in a
    // new unique_ptr, and a figure still held here would be deleted twice. Every figure in the
    // list has exactly one node in the tree, so the walk over the tree reaches each of them once.
    for (std::unique_ptr<CFigure>& figure : made)
        static_cast<void>(figure.release()); // the layout hands each to the shown group
    LayoutOutlineTree(*tree);
}

namespace {

/// Puts a new figure at the front of the group and binds it to the page. The figure was made
/// under the group in this context: binding keeps the formulas its constructor compiled.
void InsertOutlineFigure(CGroupFigure& group, CDrawContext& context, CFigure* figure,
                         const FigureTransform& transform)
{
    // Lives to the end of the function and so spans the insertion, the change of context and the
    // attachment.
    const CKeptFigureFormulas kept(*figure, context);
    // From here the group owns the figure; the plain pointer is only used to finish setting it up.
    group.InsertChild(0, std::unique_ptr<CFigure>(figure));
    figure->SetContext(&context);
    figure->AssignNewId();
    if (const CDrawing* drawing = context.GetDrawing())
        figure->SetLayer(drawing->GetCurrentLayer());
    figure->SetParentTransform(transform);
    std::vector<CFigure*> only{figure};
    figure->AttachToContext(&context, &only);
}

} // namespace

// Inserts and places the figures from the root downwards, then spreads siblings apart, then draws
// the connectors. The figures must belong to nobody else on entry, since inserting them passes
// them to the shown group. The tree itself stays with the caller.
void CSchematView::LayoutOutlineTree(CIdTree& tree)
{
    if (!m_pShownFigure || !m_pContext)
        return;
    if (IsEditingText())
        EndTextEdit(FALSE);
    DeselectByLayer(-1);
    CWaitCursor wait;
    CProgressDlg progress(this);
    progress.Create();
    progress.ShowWindow(SW_SHOW);
    progress.SetRange(0, 3 * tree.GetRoot().CountNodes() - 1);
    progress.SetText(LoadString(kGenerateDiagramString));

    const OutlineImportSettings& settings = GetAppSettings().m_OutlineImport;
    const int arrangement = settings.arrange;
    const double dX = settings.distanceX;
    const double dY = settings.distanceY;
    const CDPoint centre = m_pContext->GetPageCenter();
    const FigureTransform transform = m_pShownFigure->GetChildTransform();
    CIdTree::Node& root = tree.GetRoot();
    CFigure& rootFigure = *root.GetFigure();
    // Every figure is placed in a change batch of its own; the page measures itself once.
    CHeldImportUpdates held(*m_pContext);

    InsertOutlineFigure(*m_pShownFigure, *m_pContext, &rootFigure, transform);
    const double rw = rootFigure.Width.GetValue();
    const double rh = rootFigure.Height.GetValue();
    // The root goes to the page edge from which the tree grows, one distance away from it, and is
    // centred on the other axis. Downwards with a height of 40 and dY 30 its centre is at y 50 and
    // its top at 30; leftwards on a page 800 wide, with dX 20 and a width of 100, its centre is at
    // x 730 and its right edge at 780.
    switch (arrangement) {
    case kArrangeDown: PlaceOutlineFigure(*m_pContext, rootFigure, centre.x, rh / 2 + dY); break;
    case kArrangeLeft:
        PlaceOutlineFigure(*m_pContext, rootFigure, GetPageWidth() - dX - rw / 2, centre.y);
        break;
    case kArrangeUp:
        PlaceOutlineFigure(*m_pContext, rootFigure, centre.x, GetPageHeight() - dY - rh / 2);
        break;
    default: PlaceOutlineFigure(*m_pContext, rootFigure, rw / 2 + dX, centre.y); break;
    }
    progress.StepIt();
    // First-level children take the page centre as their other coordinate, the same one the root
    // was given. Siblings still lie on a common line through that centre here; ArrangeSubtree
    // separates them later.
    for (const auto& child : root.GetChildren()) {
        CFigure& figure = *child->GetFigure();
        InsertOutlineFigure(*m_pShownFigure, *m_pContext, &figure, transform);
        const CDPoint at = ChildPlace(arrangement, rootFigure, figure, dX, dY, &centre);
        PlaceOutlineFigure(*m_pContext, figure, at.x, at.y);
        progress.StepIt();
    }
    // The first-level children are already inserted; this call handles only what lies below them.
    for (const auto& child : root.GetChildren())
        PlaceOutlineChildren(*child, transform, &progress);
    // Needs every figure in place, because it adds up the sizes of whole subtrees. The connectors
    // come after it so that they join figures at their final positions.
    ArrangeSubtree(root);
    ConnectTree(root, &progress);
    // Released by hand rather than at the end of the function, so that the page update and the
    // scroll ranges below come after the held updates.
    held.Release();

    m_pContext->SetPageModified(TRUE);
    if (CPage* page = m_pContext->GetPage())
        page->FlushUpdates();
    if (m_pDoc) {
        m_pDoc->UpdateScrollRanges();
        m_pDoc->SetModifiedFlag(TRUE);
        m_pDoc->RefreshAllViews(nullptr, FALSE);
    }
    progress.DestroyWindow();
    OnZoomAllObjects();
}

// Inserts and places all descendants of the node, but not the node itself, whose figure must
// already be placed. Pre-order guarantees that a parent's position is final for this step before
// its children read it.
void CSchematView::PlaceOutlineChildren(CIdTree::Node& node, const FigureTransform& transform,
                                        CProgressDlg* progress)
{
    if (!m_pShownFigure || !m_pContext)
        return;
    const OutlineImportSettings& settings = GetAppSettings().m_OutlineImport;
    // Each node's children are placed from the node's figure, parents before children.
    for (CIdTree::Node* parent : CIdTree::PreOrder(node)) {
        for (const auto& child : parent->GetChildren()) {
            CFigure& figure = *child->GetFigure();
            InsertOutlineFigure(*m_pShownFigure, *m_pContext, &figure, transform);
            const CDPoint at = ChildPlace(settings.arrange, *parent->GetFigure(), figure,
                                          settings.distanceX, settings.distanceY, nullptr);
            // Without a page centre, ChildPlace lines the child up with its own parent on the
            // other axis.
            PlaceOutlineFigure(*m_pContext, figure, at.x, at.y);
            if (progress)
                progress->StepIt();
        }
    }
}

// Spreads the children of every node evenly around their parent along the spreading axis, leaving
// the given node where it is. The rectangle returned covers the whole subtree along that axis, but
// only the node's own figure across it.
CDRect CSchematView::ArrangeSubtree(CIdTree::Node& node)
{
    const OutlineImportSettings& settings = GetAppSettings().m_OutlineImport;
    const bool alongX = SpreadsAlongX(settings.arrange);
    const double gap = alongX ? settings.distanceX : settings.distanceY;
    // Post-order without recursion: each node's children are arranged before the node spreads
    // them. A child's subtree moves as a whole, so the moves are summed per node first and
    // applied once at the end (a figure moves by the sum over its ancestors' moves).
    const std::vector<CIdTree::Node*> order = CIdTree::PreOrder(node);
    // Spans hold the extent of each subtree before the subtree's own move; moves hold each child's
    // shift relative to its parent only.
    std::unordered_map<const CIdTree::Node*, std::pair<double, double>> spans;
    std::unordered_map<const CIdTree::Node*, double> moves;
    spans.reserve(order.size());
    // Reversed pre-order visits children before their parent, so the span of each child is already
    // stored when it is looked up.
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        CIdTree::Node* current = *it;
        CFigure& figure = *current->GetFigure();
        std::pair<double, double> box = FigureSpan(figure, alongX);
        const auto& children = current->GetChildren();
        if (!children.empty()) {
            // The room for all child subtrees with the gaps between them. For extents of 40 and
            // 80, a gap of 20 and a parent at 200, the total is 140 and the row starts at 130: the
            // first middle is 150, the second 130 + 60 + 40 = 230, so the subtrees cover 130 to
            // 170 and 190 to 270.
            double total = gap * static_cast<double>(children.size() - 1);
            for (const auto& child : children) {
                const auto& span = spans[child.get()];
                total += span.second - span.first;
            }
            const double origin = alongX ? figure.OriginX.GetValue() : figure.OriginY.GetValue();
            double offset = 0.0;
            for (const auto& child : children) {
                const auto& span = spans[child.get()];
                const double extent = span.second - span.first;
                const double middle = origin - total / 2 + offset + extent / 2;
                CFigure& childFigure = *child->GetFigure();
                // The child's origin goes to the middle of its slot. For figures pinned at their
                // centres a subtree's span is symmetrical about that origin, so it fills the slot
                // exactly and neighbours do not overlap.
                const double move = middle - (alongX ? childFigure.OriginX.GetValue()
                                                     : childFigure.OriginY.GetValue());
                moves[child.get()] = move;
                offset += gap + extent;
                // The span grows to take in the moved children but never shrinks below the
                // figure's own, so a parent wider than its children still gets its full room.
                box.first = std::min(box.first, span.first + move);
                box.second = std::max(box.second, span.second + move);
            }
        }
        spans[current] = box;
    }
    // The summed moves, parents before children.
    std::unordered_map<const CIdTree::Node*, double> summed;
    for (CIdTree::Node* current : order) {
        // The start node is treated apart because its parent lies outside the walk; it has no
        // entry among the moves either, so its sum is zero. For the others the parent's sum is
        // already there: a parent moved by 30 and a child's own move of -50 give -20.
        const auto parentSum = current == &node ? 0.0 : summed[current->GetParent()];
        const auto own = moves.find(current);
        summed[current] = parentSum + (own == moves.end() ? 0.0 : own->second);
    }
    if (m_pContext) {
        for (CIdTree::Node* current : order) {
            const double move = summed[current];
            if (move == 0.0)
                continue;
            CFigure& figure = *current->GetFigure();
            m_pContext->BeginChange();
            // OffsetX and OffsetY are passed the new coordinate, not the distance, hence the
            // addition of the present origin.
            if (alongX)
                figure.OffsetX(figure.OriginX.GetValue() + move);
            else
                figure.OffsetY(figure.OriginY.GetValue() + move);
            m_pContext->EndChange();
        }
    }
    CFigure& figure = *node.GetFigure();
    const auto& box = spans[&node];
    if (alongX) {
        const auto [low, high] = FigureSpan(figure, false);
        return CDRect(box.first, low, box.second, high);
    }
    const auto [low, high] = FigureSpan(figure, true);
    return CDRect(low, box.first, high, box.second);
}

// Shifts the node and all its descendants by one distance along the spreading axis, in a single
// change. A zero distance opens no change at all.
void CSchematView::MoveSubtreeBy(CIdTree::Node& node, double distance)
{
    if (!m_pContext || distance == 0.0)
        return;
    const bool alongX = SpreadsAlongX(GetAppSettings().m_OutlineImport.arrange);
    m_pContext->BeginChange();
    for (CIdTree::Node* current : CIdTree::PreOrder(node)) {
        CFigure& figure = *current->GetFigure();
        if (alongX)
            figure.OffsetX(figure.OriginX.GetValue() + distance);
        else
            figure.OffsetY(figure.OriginY.GetValue() + distance);
    }
    m_pContext->EndChange();
}

// Joins each node to its children, one ConnectFigures call for each node that has any.
void CSchematView::ConnectTree(CIdTree::Node& node, CProgressDlg* progress)
{
    const BOOL direct = GetAppSettings().m_OutlineImport.connectType == 0;
    // Deeper levels first: the nodes in reverse pre-order have every child before its parent.
    const std::vector<CIdTree::Node*> order = CIdTree::PreOrder(node);
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        CIdTree::Node* current = *it;
        if (current->GetChildCount() == 0)
            continue;
        // The parent comes first in the list, followed by its children in order; leaves were
        // skipped above, so the list holds at least two figures.
        std::vector<CFigure*> figures{current->GetFigure()};
        for (const auto& child : current->GetChildren()) {
            figures.push_back(child->GetFigure());
            if (progress)
                progress->StepIt();
        }
        ConnectFigures(figures, direct, FALSE);
    }
}

// Grows the tree below the node with the figures reached through glue, each entered once, and
// appends them to the visited list. Figures already in that list are never added, which ends the
// walk on circular glue. The node's own figure is not entered here, so the caller must list it if
// it may not return as a child: with A listed and A and B glued to each other, the result is just
// B under A.
void CSchematView::CollectGlueTree(CIdTree::Node& node, std::vector<CFigure*>& visited)
{
    if (!m_pContext)
        return;
    // Mirrors the visited list for quick lookup; both are updated together below. Looking up a new
    // figure enters it as false, which counts as not seen.
    std::unordered_map<const CFigure*, bool> seen;
    for (CFigure* figure : visited)
        seen[figure] = true;
    // Breadth of one node at a time, depth first over the nodes, without recursion.
    std::vector<CIdTree::Node*> pending{&node};
    std::vector<CFigure*> linked;
    while (!pending.empty()) {
        CIdTree::Node* current = pending.back();
        pending.pop_back();
        linked.clear();
        CollectGlueTargets(*m_pContext, current->GetFigure(), linked);
        // Children the node had before are left out of the walk; only those added below are
        // queued.
        const std::size_t first = current->GetChildCount();
        for (CFigure* figure : linked) {
            if (!figure || seen[figure])
                continue;
            // All targets of a node are marked before any of them is followed. When A leads to B
            // and C, and B also leads to C, C therefore becomes a child of A, not of B.
            seen[figure] = true;
            visited.push_back(figure);
            current->AddChild(figure);
        }
        // Queued from last to first, so that the first new child is taken from the stack first.
        for (std::size_t i = current->GetChildCount(); i > first; --i)
            pending.push_back(current->GetChild(i - 1));
    }
}
