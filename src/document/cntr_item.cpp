/*
 * Connects an embedded object's notifications to the document that shows it. A change or the end
 * of in-place editing goes to the base class first and then on to the document, which repaints its
 * views or updates the owning figure.
 */
#include "document/cntr_item.h"

#include "document/schemat_doc.h"
#include "figure/figure.h"

CSchmCntrItem::CSchmCntrItem(CSchematDoc* document)
    : COleClientItem(document), m_pDocument(document)
{
}

void CSchmCntrItem::OnChange(int notification, DWORD parameter)
{
    COleClientItem::OnChange(notification, parameter);
    if (m_pDocument)
        m_pDocument->RefreshAllViews();
}

BOOL CSchmCntrItem::OnChangeItemPosition(const RECT& position)
{
    return COleClientItem::OnChangeItemPosition(position);
}

void CSchmCntrItem::OnActivate()
{
    // No object is ever active in place here, so there is no other one to close first.
    COleClientItem::OnActivate();
}

void CSchmCntrItem::OnDeactivateUI(BOOL undoable)
{
    COleClientItem::OnDeactivateUI(undoable);
    if (GetMiscStatus() & OLEMISC_INSIDEOUT)
        DoVerb(OLEIVERB_HIDE, nullptr);
    if (!m_pDocument)
        return;
    // An item that no figure shows opens no edit step.
    if (CFigure* figure = m_pDocument->FindItemOwner(this)) {
        m_pDocument->BeginEdit();
        figure->OnOleItemChanged();
        m_pDocument->EndEdit();
    }
}

BOOL CSchmCntrItem::CanActivate()
{
    if (m_pDocument && m_pDocument->IsInPlaceActive())
        return FALSE;
    return COleClientItem::CanActivate();
}

// ---- The document's items

void CntrItemDeleter::operator()(CSchmCntrItem* item) const
{
    delete item;
}

CSchmCntrItem* CSchematDoc::CreateItem()
{
    // The list owns the item and frees it through CntrItemDeleter, so callers must not delete the
    // returned pointer.
    m_items.emplace_back(new CSchmCntrItem(this));
    return m_items.back().get();
}
