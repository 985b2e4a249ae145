#include "document/page.h"

#include "document/schemat_doc.h"
#include "figures/group_figure.h"
#include "view/draw_context.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <utility>

namespace {

// A stored id counter may lie far above the ids in use; the purge lists at most this many of
// the gaps. Purged ids are never handed out again, so leaving the rest out changes nothing but
// the memory a hostile counter could claim.
constexpr std::size_t kMaxPurgedIds = std::size_t{1} << 20;

// The figure and its members, in the order FindById searches them.
void CollectPageFigures(CFigure& figure, std::vector<CFigure*>& figures)
{
    figures.push_back(&figure);
    if (figure.GetType() != FigureType::Group)
        return;
    for (const auto& child : static_cast<CGroupFigure&>(figure).GetChildren())
        CollectPageFigures(*child, figures);
}

} // namespace

// Fast-list size on a 64-bit build (see the flags).
static_assert(sizeof(void*) != 8 || sizeof(CPage) <= 120,
              "a page outgrew the allocator's fast lists");

CPage::CPage() = default;

CPage::~CPage()
{
    m_pRoot.reset(); // the figures first: the registry only points at them
    m_pFreeIds.reset();
    m_pLinks.reset();
}

void CPage::SetRoot(std::unique_ptr<CGroupFigure> root)
{
    m_pRoot = std::move(root);
    m_bRootOnDemand = false;
    m_pOnDemandContext = nullptr;
}

void CPage::SetRootOnDemand(CDrawContext* context)
{
    m_pRoot.reset();
    m_bRootOnDemand = true;
    m_pOnDemandContext = context;
}

void CPage::MakeRootOnDemand() const
{
    auto root = std::make_unique<CGroupFigure>();
    if (m_pOnDemandContext)
        root->SetContext(m_pOnDemandContext);
    m_pRoot = std::move(root);
}

void CPage::SetRootContext(CDrawContext* context)
{
    if (m_pRoot)
        m_pRoot->SetContext(context);
    else if (m_bRootOnDemand)
        m_pOnDemandContext = context;
}

int CPage::NextFreeId()
{
    if (m_pFreeIds && !m_pFreeIds->IsEmpty() && m_pFreeIds->Back() > m_nPurgeMark) {
        const int id = m_pFreeIds->Back();
        m_pFreeIds->PopBack();
        return id;
    }
    if (m_nIdCounter == std::numeric_limits<int>::max())
        return m_nIdCounter; // a corrupt counter: no wrap into negative ids
    return ++m_nIdCounter;
}

void CPage::AddFreeId(int id)
{
    GetFreeIdStack().Push(id);
}

void CPage::RemoveFreeId(int id)
{
    if (m_pFreeIds)
        m_pFreeIds->RemoveFirst(id); // no stack: no id is listed
}

void CPage::PurgeIds()
{
    std::vector<CFigure*> figures;
    if (m_pRoot) {
        for (const auto& child : m_pRoot->GetChildren())
            CollectPageFigures(*child, figures);
    }
    // A member with the root's id 0 (or below), or with an id an earlier member holds, is
    // found by no id search and would be taken for the page or for that member: it gets a new
    // id. The first holder of a repeated id keeps it, as formulas naming the id found it.
    std::vector<std::pair<int, std::size_t>> byId;
    byId.reserve(figures.size());
    for (std::size_t i = 0; i < figures.size(); ++i)
        byId.emplace_back(figures[i]->GetId(), i);
    std::sort(byId.begin(), byId.end());
    std::vector<int> used;
    used.reserve(figures.size());
    std::vector<std::size_t> renumbered;
    for (std::size_t i = 0; i < byId.size(); ++i) {
        const int id = byId[i].first;
        if (id <= 0 || (i > 0 && byId[i - 1].first == id))
            renumbered.push_back(byId[i].second);
        else
            used.push_back(id);
    }
    if (m_nIdCounter == 0 && !used.empty())
        m_nIdCounter = std::max(0, used.back()); // a page whose counter was not stored
    // New ids lie above the counter and above every id in use.
    if (!renumbered.empty() && !used.empty())
        m_nIdCounter = std::max(m_nIdCounter, used.back());
    std::sort(renumbered.begin(), renumbered.end());
    for (const std::size_t index : renumbered) {
        if (m_nIdCounter == std::numeric_limits<int>::max())
            break; // no id left: the rest keep theirs
        figures[index]->SetId(++m_nIdCounter);
        used.push_back(m_nIdCounter); // above every kept id: the list stays sorted
    }

    // Every id below the counter that no figure holds, in ascending order.
    std::vector<int> gaps;
    std::size_t next = 0;
    for (int id = 0; id < m_nIdCounter && gaps.size() < kMaxPurgedIds; ++id) {
        while (next < used.size() && used[next] < id)
            ++next;
        if (next < used.size() && used[next] == id)
            continue;
        gaps.push_back(id);
    }
    if (!gaps.empty() || m_pFreeIds)
        GetFreeIdStack().AppendAscending(gaps);
    m_nPurgeMark = m_nIdCounter;
}

CFreeIdStack& CPage::GetFreeIdStack()
{
    if (!m_pFreeIds)
        m_pFreeIds = std::make_unique<CFreeIdStack>();
    return *m_pFreeIds;
}

void CPage::BeginUpdate()
{
    m_bExtentPending = FALSE;
    m_bRepaintPending = FALSE;
    if (m_pLinks)
        m_pLinks->BeginUpdate(); // a registry made later starts with empty work lists
}

BOOL CPage::NotifyCellChanged(CCell* cell, CFigure* figure)
{
    return GetLinkRegistry().CellChanged(cell, figure);
}

RecalcResult CPage::EndUpdate()
{
    RecalcResult result;
    if (m_pLinks)
        result = m_pLinks->Recalculate();
    else
        result.passes = 1; // one pass over nothing: no cell or figure was reported
    FlushUpdates();
    return result;
}

void CPage::AddChangedFigure(CFigure* figure)
{
    GetLinkRegistry().AddChangedFigure(figure);
}

void CPage::FlushUpdates()
{
    if (m_bUpdatesHeld)
        return;
    CSchematDoc* document = FindDocument();
    if (m_bExtentPending) {
        FlushedRootBounds held;
        // Held for the views while the flush updates them, and no longer.
        struct Holding {
            const FlushedRootBounds*& bounds;
            ~Holding() { bounds = nullptr; }
        } holding{m_pFlushedRootBounds};
        if (CGroupFigure* root = GetRoot()) {
            CDPoint min;
            CDPoint max;
            BOOL first = TRUE;
            // The views' scroll ranges ask the root's GetBounds next: it is taken in the same
            // walk of the members, and held for them while nothing changes the figures.
            held.any = root->UnionBoundsThenGetBounds(min, max, first, held.minimum, held.maximum);
            m_pFlushedRootBounds = &held;
        }
        UpdatePageExtent(document);
        if (document) {
            document->UpdateScrollRanges();
            ++m_nScrollRangeFlushes;
        }
        m_bExtentPending = FALSE;
    }
    if (m_bRepaintPending) {
        if (document)
            document->RevalidateSelections();
        m_bRepaintPending = FALSE;
    }
}

BOOL CPage::GetFlushedRootBounds(CDPoint& min, CDPoint& max, BOOL& any) const
{
    if (m_pFlushedRootBounds == nullptr)
        return FALSE;
    min = m_pFlushedRootBounds->minimum;
    max = m_pFlushedRootBounds->maximum;
    any = m_pFlushedRootBounds->any;
    return TRUE;
}

CSchematDoc* CPage::FindDocument() const
{
    const CDrawContext* context = m_pRoot           ? m_pRoot->GetContext()
                                  : m_bRootOnDemand ? m_pOnDemandContext
                                                    : nullptr;
    const CDrawing* drawing = context ? context->GetDrawing() : nullptr;
    return drawing ? drawing->GetDocument() : nullptr;
}

void CPage::UpdatePageExtent(CSchematDoc* document)
{
    m_dFitScale = 1.0;
    if (!document)
        document = FindDocument();
    if (!document || (!m_pRoot && !m_bRootOnDemand))
        return;
    const CDrawing& drawing = document->GetDrawing();
    if (drawing.GetPrintFitMode() == 0)
        return;
    RECT margins;
    SIZE paper;
    int overlap = 0;
    document->GetPrinterPageMetrics(&margins, &paper, nullptr, &overlap, TRUE, 1.0);
    if (paper.cx == 0 || paper.cy == 0)
        return; // no printer

    const double printableWidth = paper.cx - margins.left - margins.right;
    const double printableHeight = paper.cy - margins.top - margins.bottom;
    int across = 1;
    int down = 1;
    document->GetPrintSheets(across, down);
    const double scale = drawing.GetScaleFactor();
    const double totalWidth = ((across - 1) * printableWidth + paper.cx - 2.0 * overlap) * scale;
    const double totalHeight = ((down - 1) * printableHeight + paper.cy - 2.0 * overlap) * scale;
    if (!(totalWidth > 0.0) || !(totalHeight > 0.0))
        return; // margins or overlap that leave no sheet area to fit into

    CGroupFigure* root = GetRoot();
    CDRect bounds(root->GetBoundsMin().x, root->GetBoundsMin().y, root->GetBoundsMax().x,
                  root->GetBoundsMax().y);
    bounds.NormalizeRect();
    const double width = bounds.right - bounds.left;
    const double height = bounds.bottom - bounds.top;
    if (width <= 2 * scale || height <= 2 * scale)
        return;
    const double grownWidth = width + 4 * scale;
    const double grownHeight = height + 4 * scale;
    m_dFitScale = std::max(grownWidth / totalWidth, grownHeight / totalHeight);
}
