// Paste Special, Insert Object, Copy Object's update and closing an object edited in place.
// No object of another program can be embedded here: Paste Special offers the data formats
// only, and Insert Object says that no object could be made.

#include "commands/transfer_support.h"
#include "document/schemat_doc.h"
#include "document/server_item.h"
#include "platform/dialogs/paste_special_dlg.h"
#include "platform/framework/cmd_ui.h"
#include "platform/framework/message_box.h"
#include "platform/framework/wait_cursor.h"
#include "platform/ole/clipboard.h"
#include "platform/ole/data_object.h"
#include "platform/ole/data_source.h"
#include "resources/command_ids.h"
#include "view/schemat_view.h"

namespace {

constexpr UINT ID_EDIT_PASTE_SPECIAL = 57639;
constexpr UINT ID_INSERT_OBJECT = 32925;
constexpr UINT IDS_FAILED_TO_CREATE_OBJECT = 33047;
constexpr UINT IDS_OWN_FORMAT_NAME = 115;

bool IsPictureFormat(UINT format)
{
    return format == CF_METAFILEPICT || format == CF_ENHMETAFILE || format == CF_BITMAP ||
           format == CF_DIB;
}

} // namespace

void CSchematView::OnEditPasteSpecial()
{
    if (!m_pDoc || !m_pContext || !m_pShownFigure || IsEditingText())
        return;
    COlePasteSpecialDialog dialog(PSF_SELECTPASTE, nullptr, this);
    dialog.AddFormat(NativeClipboardFormat(), TYMED_HGLOBAL, IDS_OWN_FORMAT_NAME);
    dialog.AddFormat(LibraryObjectClipboardFormat(), TYMED_HGLOBAL, IDS_OWN_FORMAT_NAME);
    dialog.AddStandardFormats(TRUE);
    dialog.AddFormat(CF_TEXT, TYMED_HGLOBAL, AFX_IDS_TEXT_FORMAT);
    if (dialog.DoModal() != IDOK)
        return;
    CWaitCursor wait;
    const CPoint centre = GetClientCenter();
    const CDPoint point = CenterInDocument();
    const UINT format = dialog.GetSelectedFormat();
    COleDataObject& data = dialog.GetDataObject();
    // The program's own figures win over every choice but a picture.
    const bool ownData = data.IsDataAvailable(NativeClipboardFormat()) ||
                         data.IsDataAvailable(LibraryObjectClipboardFormat());
    if (ownData && !IsPictureFormat(format)) {
        PasteOwnData(data, point);
        return;
    }
    switch (format) {
    case CF_TEXT: PasteText(data, point); break;
    case CF_BITMAP:
    case CF_DIB: PasteBitmap(data, centre.x, centre.y); break;
    case CF_METAFILEPICT:
    case CF_ENHMETAFILE: PasteMetafile(data, centre.x, centre.y); break;
    default: PasteOleObject(data, centre.x, centre.y); break; // makes nothing here
    }
}

void CSchematView::OnUpdateEditPasteSpecial(CCmdUI& ui)
{
    if (IsEditingText()) {
        ui.Enable(FALSE);
        return;
    }
    COleDataObject data;
    if (!data.AttachClipboard()) {
        ui.Enable(FALSE);
        return;
    }
    // A picture stands where another system would make a static object of it.
    const bool offered = data.IsDataAvailable(NativeClipboardFormat()) ||
                         data.IsDataAvailable(LibraryObjectClipboardFormat()) ||
                         data.IsDataAvailable(CF_TEXT) || data.IsDataAvailable(CF_DIB) ||
                         data.IsDataAvailable(CF_BITMAP) || data.IsDataAvailable(CF_ENHMETAFILE) ||
                         data.IsDataAvailable(CF_METAFILEPICT);
    ui.Enable(offered ? TRUE : FALSE);
}

void CSchematView::OnInsertObject()
{
    // Objects of other programs cannot be created on this system.
    AfxMessageBox(IDS_FAILED_TO_CREATE_OBJECT, MB_OK);
}

void CSchematView::OnUpdateCopyObject(CCmdUI& ui)
{
    BOOL topLevel = FALSE;
    for (const SelectionEntry* entry : m_Selection) {
        if (entry && entry->pFigure && entry->pActive == entry->pFigure) {
            topLevel = TRUE;
            break;
        }
    }
    ui.Enable(!IsEditingText() && topLevel ? TRUE : FALSE);
}

BOOL CSchematView::CloseInPlaceItem()
{
    // No object of another program is ever active in place in a drawing view here.
    return FALSE;
}

void CSchematView::AddPasteSpecialCommands()
{
    AddCommand(ID_EDIT_PASTE_SPECIAL, [this] { OnEditPasteSpecial(); });
    AddUpdate(ID_EDIT_PASTE_SPECIAL, [this](CCmdUI& ui) { OnUpdateEditPasteSpecial(ui); });
    AddCommand(ID_INSERT_OBJECT, [this] { OnInsertObject(); });
    AddUpdate(ID_INSERT_OBJECT, [this](CCmdUI& ui) { OnUpdateInsertPicture(ui); });
    AddUpdate(ID_VIEW_COPY_OBJECT, [this](CCmdUI& ui) { OnUpdateCopyObject(ui); });
}
