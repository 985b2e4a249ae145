// Align and Distribute of the drawing view: the selected figures that may be moved line up by
// the edges or centres of their handle extents, or are spread evenly between the outermost
// two, each command one undo step in which every figure left in place is named too.

#include "commands/view_edit_pattern.h"
#include "document/edit_record.h"
#include "document/page.h"
#include "document/schemat_doc.h"
#include "figure/figure.h"
#include "platform/files/file_exception.h"
#include "platform/framework/cmd_ui.h"
#include "platform/framework/message_box.h"
#include "platform/framework/wait_cursor.h"
#include "resources/command_ids.h"
#include "view/draw_context.h"
#include "view/schemat_view.h"

#include <cstddef>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace {

constexpr UINT IDS_ALIGN_NO_MEMORY = 33197;
constexpr UINT ID_CENTRE_PAGE = 32822;
constexpr UINT ID_CENTRE_VERTICALLY = 33229;
constexpr UINT ID_CENTRE_HORIZONTALLY = 33230;
constexpr UINT ID_MAKE_SAME_STYLE = 33235;

/// Figures that Align, Distribute and Make Same may change: no guide, no routed connector,
/// and 2-D or 1-D with neither end glued.
constexpr TargetQuery kAlignable{TargetFilter::NotGuide | TargetFilter::NotRouted |
                                 TargetFilter::Free};

/// The smallest and largest page coordinates of a figure's handle points along one axis.
struct HandleSpan {
    double low = 0.0;
    double high = 0.0;
    double Centre() const { return (low + high) / 2; }
    double Size() const { return high - low; }
};

/// The handle extent of the figure along x, or along y when vertical; the bounds stand in for a
/// figure without handle points.
HandleSpan MeasureAlong(CFigure& figure, bool vertical)
{
    CDPoint min;
    CDPoint max;
    if (figure.GetHandleExtent(min, max) == 0) {
        min = figure.GetBoundsMin();
        max = figure.GetBoundsMax();
    }
    return vertical ? HandleSpan{min.y, max.y} : HandleSpan{min.x, max.x};
}

/// Names a figure that the command left where it was, so a command that moves nothing still
/// leaves its step.
std::unique_ptr<CEditRecord> MarkLeftInPlace(CFigure* figure)
{
    return std::make_unique<CEditRecord>(EditKind::MarkUnchanged, figure);
}

/// One figure to be spread with the key it is sorted by.
struct SpreadItem {
    CFigure* figure = nullptr;
    double key = 0.0;
};

/// The exchange sort the distribution orders its figures by: each position takes, in turn, the
/// smallest key of the positions after it (the largest when descending). Figures of equal keys
/// keep the order this gives them, which a stable sort would not reproduce.
void ExchangeSort(std::vector<SpreadItem>& items, bool descending)
{
    const std::size_t count = items.size();
    for (std::size_t i = 0; i < count; ++i) {
        for (std::size_t j = i + 1; j < count; ++j) {
            const bool swap =
                descending ? items[i].key < items[j].key : items[i].key > items[j].key;
            if (swap)
                std::swap(items[i], items[j]);
        }
    }
}

/// Holds the page's measure of its extent while the figures move one by one, each in a change
/// batch of its own: the page measures itself once, when released, not after every figure.
class CHeldPageExtent {
public:
    explicit CHeldPageExtent(CDrawContext& context) : m_pPage(context.GetPage())
    {
        if (!m_pPage)
            return;
        m_bHeld = m_pPage->AreUpdatesHeld();
        m_pPage->SetUpdatesHeld(TRUE);
    }
    ~CHeldPageExtent() { Release(); }
    CHeldPageExtent(const CHeldPageExtent&) = delete;
    CHeldPageExtent& operator=(const CHeldPageExtent&) = delete;

    void Release()
    {
        if (!m_pPage)
            return;
        m_pPage->SetUpdatesHeld(TRUE);
        m_pPage->SetExtentPending(TRUE);
        m_pPage->FlushUpdates();
        m_pPage = nullptr;
    }

private:
    CPage* m_pPage = nullptr;
    BOOL m_bHeld = FALSE;
};

} // namespace

BOOL CSchematView::MoveFigureBy(CFigure* figure, CDPoint vector)
{
    if (!figure || !m_pDoc)
        return FALSE;
    if (figure->IsLocked(LockCode::MoveX) && figure->IsLocked(LockCode::MoveY))
        return FALSE;
    figure->Invalidate();
    CDrawContext* context = figure->GetContext();
    if (context)
        context->BeginChange();
    std::vector<CCell*> cells;
    if (figure->Is2D())
        cells = {&figure->OriginX, &figure->OriginY};
    else
        cells = {&figure->BeginX(), &figure->BeginY(), &figure->EndX(), &figure->EndY()};
    for (CCell* cell : cells)
        figure->ClearCellFormula(cell, TRUE);
    // The figure skips an axis it is locked on; the record moves back the same way.
    figure->MoveBy(vector);
    EndFigureMove(figure, cells, vector);
    return TRUE;
}

void CSchematView::EndFigureMove(CFigure* figure, std::span<CCell* const> cells, CDPoint vector)
{
    CDrawContext* context = figure->GetContext();
    for (CCell* cell : cells)
        figure->OnCellChanged(cell);
    if (context) {
        for (CCell* cell : cells)
            context->CellChanged(cell, figure);
    }
    figure->AddChangeFlags(ChangeBit::SizeOnParent | ChangeBit::PositionOnParent);
    if (context)
        context->EndChange();
    auto payload = std::make_unique<PointListPayload>();
    payload->point = CDPoint(-vector.x, -vector.y);
    m_pDoc->RecordEdit(
        std::make_unique<CEditRecord>(EditKind::MoveObject, figure, std::move(payload)));
}

void CSchematView::AlignSelection(int mode)
{
    if (mode < 1 || mode > 6 || !m_pDoc)
        return;
    const std::vector<CFigure*> figures = CollectViewTargets(*this, kAlignable);
    if (figures.size() < 2)
        return; // nothing to line up
    const CWaitCursor wait;
    const bool vertical = mode >= 4;
    const int side = vertical ? mode - 3 : mode; // 1 low edge, 2 centre, 3 high edge
    CFigure* reference = figures.front();
    const HandleSpan to = MeasureAlong(*reference, vertical);
    // Each figure moves by its own measure: moving one never changes another's extent.
    CViewEditPattern pattern(*this, EditVariant::OrderOnly);
    CHeldPageExtent extent(*m_pContext);
    try {
        for (std::size_t i = 1; i < figures.size(); ++i) {
            CFigure* figure = figures[i];
            const HandleSpan from = MeasureAlong(*figure, vertical);
            const double by = side == 1   ? to.low - from.low
                              : side == 2 ? to.Centre() - from.Centre()
                                          : to.high - from.high;
            if (by == 0.0) {
                pattern.Record(MarkLeftInPlace(figure));
                continue;
            }
            pattern.Bind(*figure);
            MoveFigureBy(figure, vertical ? CDPoint(0.0, by) : CDPoint(by, 0.0));
        }
    } catch (const std::bad_alloc&) {
        AfxMessageBox(IDS_ALIGN_NO_MEMORY, MB_OK);
    } catch (const CMemoryException&) {
        AfxMessageBox(IDS_ALIGN_NO_MEMORY, MB_OK);
    }
    pattern.Record(MarkLeftInPlace(reference));
    extent.Release();
    pattern.Finish();
}

void CSchematView::DistributeHorizontally(int mode)
{
    DistributeSelection(mode, false);
}

void CSchematView::DistributeVertically(int mode)
{
    DistributeSelection(mode, true);
}

void CSchematView::DistributeSelection(int mode, bool vertical)
{
    if (mode < 1 || mode > 4 || !m_pDoc)
        return;
    const std::vector<CFigure*> figures = CollectViewTargets(*this, kAlignable);
    if (figures.size() < 3)
        return; // nothing lies between the two ends
    const CWaitCursor wait;
    // The ends are the figures of the smallest and the largest low edge, the first found among
    // equals. They are sought among the figures that may move only: a figure that stays where
    // it is would otherwise bound the span.
    std::vector<HandleSpan> spans;
    spans.reserve(figures.size());
    std::size_t low = 0;
    std::size_t high = 0;
    for (std::size_t i = 0; i < figures.size(); ++i) {
        spans.push_back(MeasureAlong(*figures[i], vertical));
        if (spans[i].low < spans[low].low)
            low = i;
        if (spans[i].low > spans[high].low)
            high = i;
    }
    double start = 0.0;
    double end = 0.0;
    switch (mode) {
    case 1:
        start = spans[low].high;
        end = spans[high].low;
        break;
    case 2:
        start = spans[low].low;
        end = spans[high].low;
        break;
    case 3:
        start = spans[low].Centre();
        end = spans[high].Centre();
        break;
    default:
        start = spans[low].high;
        end = spans[high].high;
        break;
    }
    std::vector<SpreadItem> middle;
    middle.reserve(figures.size());
    double widths = 0.0;
    for (std::size_t i = 0; i < figures.size(); ++i) {
        if (i == low || i == high)
            continue;
        const HandleSpan& span = spans[i];
        const double key = mode == 3 ? span.Centre() : mode == 4 ? span.high : span.low;
        middle.push_back({figures[i], key});
        widths += span.Size();
    }
    const double gaps = static_cast<double>(middle.size() + 1);
    const double step = mode == 1 ? (end - start - widths) / gaps : (end - start) / gaps;
    ExchangeSort(middle, mode == 4);

    const auto along = [vertical](double by) {
        return vertical ? CDPoint(0.0, by) : CDPoint(by, 0.0);
    };
    CViewEditPattern pattern(*this, EditVariant::OrderOnly);
    CHeldPageExtent extent(*m_pContext);
    try {
        for (const SpreadItem& item : middle) {
            CFigure* figure = item.figure;
            const HandleSpan span = MeasureAlong(*figure, vertical);
            const double by = mode == 1 || mode == 2 ? start + step - span.low
                              : mode == 3            ? start + step - span.Centre()
                                                     : end - step - span.high;
            if (by == 0.0) {
                pattern.Record(MarkLeftInPlace(figure));
            } else {
                pattern.Bind(*figure);
                MoveFigureBy(figure, along(by));
            }
            if (mode == 1)
                start = MeasureAlong(*figure, vertical).high;
            else if (mode == 4)
                end -= step;
            else
                start += step;
        }
    } catch (const std::bad_alloc&) {
        AfxMessageBox(IDS_ALIGN_NO_MEMORY, MB_OK);
    } catch (const CMemoryException&) {
        AfxMessageBox(IDS_ALIGN_NO_MEMORY, MB_OK);
    }
    pattern.Record(MarkLeftInPlace(figures[high]));
    pattern.Record(MarkLeftInPlace(figures[low]));
    extent.Release();
    pattern.Finish();
}

void CSchematView::OnUpdateAlign(CCmdUI& ui)
{
    ui.Enable(CountViewTargets(*this, kAlignable) >= 2 ? TRUE : FALSE);
}

void CSchematView::OnUpdateDistribute(CCmdUI& ui)
{
    ui.Enable(CountViewTargets(*this, kAlignable) >= 3 ? TRUE : FALSE);
}

void CSchematView::AddAlignCommands()
{
    for (UINT id = ID_ARRANGE_ALIGN_FIGURES; id <= ID_ARRANGE_ALIGN_BOTTOM; ++id)
        AddUpdate(id, [this](CCmdUI& ui) { OnUpdateAlign(ui); });
    for (UINT id : {ID_ARRANGE_MAKE_SAME, ID_ARRANGE_MAKE_SAME_HEIGHT, ID_ARRANGE_MAKE_SAME_SIZE,
                    ID_ARRANGE_MAKE_SAME_WIDTH})
        AddUpdate(id, [this](CCmdUI& ui) { OnUpdateAlign(ui); });
    for (UINT id = ID_ARRANGE_DISTRIBUTE_FIGURES; id <= ID_ARRANGE_DISTRIBUTE_BOTTOM; ++id)
        AddUpdate(id, [this](CCmdUI& ui) { OnUpdateDistribute(ui); });
    AddCommand(ID_CENTRE_PAGE, [this] { CentreSelectionOnPage(true, true); });
    AddCommand(ID_CENTRE_HORIZONTALLY, [this] { CentreSelectionOnPage(true, false); });
    AddCommand(ID_CENTRE_VERTICALLY, [this] { CentreSelectionOnPage(false, true); });
    for (UINT id : {ID_CENTRE_PAGE, ID_CENTRE_HORIZONTALLY, ID_CENTRE_VERTICALLY})
        AddUpdate(id, [this](CCmdUI& ui) { OnUpdateCentre(ui); });
    AddCommand(ID_MAKE_SAME_STYLE, [this] { MakeSameStyle(); });
    AddUpdate(ID_MAKE_SAME_STYLE, [this](CCmdUI& ui) { OnUpdateMakeSameStyle(ui); });
}
