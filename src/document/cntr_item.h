#pragma once

#include "platform/ole/ole_client_item.h"

class CSchematDoc;

/// The document's container item of one embedded object, shown on a page by one COleFigure.
/// It adds the rectangle in view pixels where its figure was last drawn, and ties the item's
/// notifications to the figure and the document. The document owns its items.
class CSchmCntrItem : public COleClientItem {
public:
    explicit CSchmCntrItem(CSchematDoc* document = nullptr);

    CSchematDoc* GetDocument() const { return m_pDocument; }

    /// The item's own record only; the class stores nothing of its own.
    void Serialize(CArchive& ar) override { COleClientItem::Serialize(ar); }
    /// The item's handling, then every view of the document is repainted.
    void OnChange(int notification, DWORD parameter) override;
    void OnGetItemPosition(RECT& position) override { position = m_rect; }
    /// The item's answer; the figure follows the object only when editing ends.
    BOOL OnChangeItemPosition(const RECT& position) override;
    /// One object in place per view: another item active in place is closed first.
    void OnActivate() override;
    /// The end of in-place editing: an inside-out object is hidden, and the figure follows the
    /// object's extent in one undoable step.
    void OnDeactivateUI(BOOL undoable) override;
    /// FALSE while the document itself is edited in place in another program; otherwise the
    /// item's answer (objects of other programs are never activated here).
    BOOL CanActivate() override;

    const RECT& GetItemRect() const { return m_rect; }
    void SetItemRect(const RECT& rect) { m_rect = rect; }

private:
    CSchematDoc* m_pDocument;
    RECT m_rect{};
};
