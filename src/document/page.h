#pragma once

#include "core/geometric_types.h"
#include "document/free_id_stack.h"
#include "figure/link_registry.h"
#include "platform/win_types.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CCell;
class CDrawContext;
class CFigure;
class CGroupFigure;
class CSchematDoc;

/// One page of a drawing: the root group that holds every figure of the page, the page's name
/// and id, the allocator of figure ids, the link registry of the page's formulas and glue, and
/// the pending updates that a change batch leaves for the views.
class CPage {
public:
    CPage();
    CPage(const CPage&) = delete;
    CPage& operator=(const CPage&) = delete;
    virtual ~CPage();

    /// The root group; a root given on demand is made at this first call.
    CGroupFigure* GetRoot() const
    {
        if (!m_pRoot && m_bRootOnDemand)
            MakeRootOnDemand();
        return m_pRoot.get();
    }
    /// Makes the group the page's root (replacing and deleting any root before it).
    void SetRoot(std::unique_ptr<CGroupFigure> root);
    /// Gives the page an empty root group in the context, made at the first GetRoot: a page
    /// that nothing shows, edits or stores (most pages of a large import until then) holds no
    /// group. Replaces any root before it.
    void SetRootOnDemand(CDrawContext* context);
    /// The root when one was made; none for a root given on demand and not asked for yet.
    CGroupFigure* FindRoot() const { return m_pRoot.get(); }
    /// Whether GetRoot answers a root: one made or one given on demand.
    bool HasRoot() const { return m_pRoot || m_bRootOnDemand; }
    /// Sets the root's context; a root given on demand takes it when it is made.
    void SetRootContext(CDrawContext* context);

    int GetId() const { return m_nId; }
    void SetId(int id) { m_nId = id; }
    std::string GetName() const { return m_strName; }
    void SetName(std::string name) { m_strName = std::move(name); }
    int GetNumber() const { return m_nNumber; }
    void SetNumber(int number) { m_nNumber = number; }
    double GetScale() const { return m_dFitScale; }
    BOOL IsLaidOut() const { return m_bLaidOut ? TRUE : FALSE; }
    void SetLaidOut(BOOL laidOut) { m_bLaidOut = laidOut != FALSE; }
    BOOL AreUpdatesHeld() const { return m_bUpdatesHeld ? TRUE : FALSE; }
    void SetUpdatesHeld(BOOL held) { m_bUpdatesHeld = held != FALSE; }
    BOOL IsExtentPending() const { return m_bExtentPending ? TRUE : FALSE; }
    void SetExtentPending(BOOL pending) { m_bExtentPending = pending != FALSE; }
    BOOL IsRepaintPending() const { return m_bRepaintPending ? TRUE : FALSE; }
    void SetRepaintPending(BOOL pending) { m_bRepaintPending = pending != FALSE; }
    /// Whether the views are to re-check the handles of their selections at the next flush.
    BOOL IsHandleCheckPending() const { return m_bHandleCheckPending ? TRUE : FALSE; }
    void SetHandleCheckPending(BOOL pending) { m_bHandleCheckPending = pending != FALSE; }
    /// The registry of the page's formulas and glue, made at the first call: a page that never
    /// holds a formula or glue (most imported pages) costs no registry.
    CLinkRegistry& GetLinkRegistry()
    {
        if (!m_pLinks)
            m_pLinks = std::make_unique<CLinkRegistry>();
        return *m_pLinks;
    }
    /// The registry when one was made, else none (nothing links to any cell of the page).
    CLinkRegistry* FindLinkRegistry() const { return m_pLinks.get(); }

    // ---- Figure ids.

    /// The id for a new figure: the most recently freed id when it was freed after the last
    /// purge, else one above the highest id handed out.
    int NextFreeId();
    void AddFreeId(int id);
    /// Removes the earliest free entry equal to the id; nothing when it is not listed.
    void RemoveFreeId(int id);
    /// Rebuilds the free ids after a load: every id up to the highest one that no figure of
    /// the page holds is listed, and none of them is handed out again.
    void PurgeIds();
    int GetIdCounter() const { return m_nIdCounter; }
    void SetIdCounter(int counter) { m_nIdCounter = counter; }
    /// The free ids, the earliest freed first.
    std::vector<int> GetFreeIds() const
    {
        return m_pFreeIds ? m_pFreeIds->GetIds() : std::vector<int>();
    }

    // ---- The change batch.

    /// Opens a batch: clears the pending flags and the registry's work lists.
    void BeginUpdate();
    /// Schedules what depends on the changed cell; FALSE when it was already reported.
    BOOL NotifyCellChanged(CCell* cell, CFigure* figure);
    /// Closes the batch: recalculates, updates the changed figures, then flushes.
    RecalcResult EndUpdate();
    void AddChangedFigure(CFigure* figure);
    /// Applies the pending flags unless updates are held: a pending extent recomputes the root
    /// group's bounds and the fit scale and lets the document's views recompute their scroll
    /// ranges; a pending repaint lets them re-check their selections. The document is found
    /// through the root group's drawing context.
    void FlushUpdates();
    /// Recomputes the scale that fits the page's figures onto the print sheets of the drawing's
    /// fit-to-sheets mode; 1.0 in the other modes, without a printer and for figures too small
    /// to fit. Without a document given, the one found through the root group's context.
    void UpdatePageExtent(CSchematDoc* document = nullptr);
    /// Counts the flushes that let the document's views recompute their scroll ranges, so that
    /// a caller can tell whether a flush since a moment of its own already did.
    std::uint64_t GetScrollRangeFlushes() const { return m_nScrollRangeFlushes; }
    /// While a flush lets the views recompute their scroll ranges: TRUE, with what the root
    /// group's GetBounds answers (taken in the flush's walk of the members); FALSE otherwise.
    BOOL GetFlushedRootBounds(CDPoint& min, CDPoint& max, BOOL& any) const;

private:
    /// The document of the drawing the root group's context shows, or none.
    CSchematDoc* FindDocument() const;
    /// Makes the empty root group that SetRootOnDemand promised.
    void MakeRootOnDemand() const;
    /// The free ids, made at the first call.
    CFreeIdStack& GetFreeIdStack();

    // Made by GetRoot when given on demand, which leaves the page as it would be with the
    // empty group made at once.
    mutable std::unique_ptr<CGroupFigure> m_pRoot;
    CDrawContext* m_pOnDemandContext = nullptr; // the context of a root given on demand
    std::string m_strName;
    // The numbers side by side, and the flags as bytes at the end: a drawing holds thousands of
    // pages, and a page of at most 120 bytes is kept in the allocator's fast lists.
    int m_nId = 0;
    int m_nIdCounter = 0; // the highest figure id handed out
    int m_nPurgeMark = 0; // free ids not above it are never handed out again
    int m_nNumber = -1;
    std::unique_ptr<CLinkRegistry> m_pLinks; // made at the first GetLinkRegistry
    double m_dFitScale = 1.0;
    std::uint64_t m_nScrollRangeFlushes = 0;
    // The root group's GetBounds while a flush updates the views' scroll ranges.
    struct FlushedRootBounds {
        BOOL any = FALSE;
        CDPoint minimum;
        CDPoint maximum;
    };
    // The flush's own bounds while it updates the views' scroll ranges, else none.
    const FlushedRootBounds* m_pFlushedRootBounds = nullptr;
    // The free ids, the last entry taken first; made when the first id is freed or listed, so
    // that a page whose figures are never deleted or purged (most imported pages) costs none.
    std::unique_ptr<CFreeIdStack> m_pFreeIds;
    bool m_bRootOnDemand = false; // an empty root is made at the first GetRoot
    bool m_bLaidOut = false;
    bool m_bUpdatesHeld = false;
    bool m_bExtentPending = false;
    bool m_bRepaintPending = false;
    bool m_bHandleCheckPending = false;
};
