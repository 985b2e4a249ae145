// The library bar's item and library commands: remove, cut and copy an item, change its icon,
// edit an item's or the library's texts, edit the item.

#include "library/library.h"
#include "library/library_bar.h"

#include "figure/figure.h"
#include "platform/dialogs/file_dialog.h"
#include "platform/dialogs/file_dialog_preview.h"
#include "platform/dialogs/lib_item_dlg.h"
#include "platform/framework/app.h"
#include "platform/framework/cmd_target.h"
#include "platform/framework/message_box.h"
#include "platform/framework/string_table.h"
#include "platform/gdi/bitmap.h"
#include "platform/memory/global_memory.h"
#include "render/packed_dib_conversion.h"

#include <algorithm>
#include <cctype>

namespace {

constexpr UINT IDS_REMOVE_ITEM_QUESTION = 33202;
constexpr UINT IDS_BITMAP_FILTER = 33130;
constexpr UINT IDS_CHANGE_ICON_CAPTION = 33244;
constexpr UINT IDS_UNABLE_TO_CHANGE_ICON = 33245;
/// The open dialog's template with the preview area.
constexpr UINT IDD_ICON_PREVIEW = 306;

/// The picture of a bitmap file for the dialog's preview; 0 when it cannot be read.
HBITMAP BitmapFilePreview(const std::string& path)
{
    HGLOBAL dib = 0;
    if (!ReadBmpFileToDib(path, dib, nullptr))
        return 0;
    // The block is just the step between file and bitmap. It is freed here whether or not the
    // conversion worked, and a failed conversion passes its 0 on to the dialog.
    const HBITMAP bitmap = DibToBitmap(dib);
    GlobalFree(dib);
    return bitmap;
}

/// The extension of a path's file name in lower case, without the dot; empty for none.
std::string LowerExtension(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    const std::size_t dot = path.find_last_of('.');
    // A dot before the last slash belongs to a folder name, not to the file. In "/a.b/icon" the
    // slash is at 4 and the dot at 2, so the result is empty, while "icons/tree.BMP" gives "bmp".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    std::string extension = path.substr(dot + 1);
    // The lambda takes an unsigned char because tolower is undefined for negative values, which a
    // plain char holding a non-ASCII byte can have.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

/// Whether some target of the main window runs the command.
bool MainWindowHandles(UINT id)
{
    CWnd* main = AfxGetMainWnd();
    AFX_CMDHANDLERINFO info;
    // With a handler record passed in, OnCmdMsg looks for a handler and fills in the record
    // instead of running the command, so asking has no effect on the document.
    return main && main->OnCmdMsg(id, CN_COMMAND, nullptr, &info);
}

} // namespace

// TRUE means that the id belongs to this bar, not that something was done: a handler that finds no
// item or whose dialog is cancelled still counts as handled. FALSE leaves the id to the caller.
BOOL CLibraryBar::OnItemCommand(UINT id)
{
    switch (id) {
    case kCmdRemoveItem: OnRemoveItem(); return TRUE;
    case kCmdCutItem: OnCutItem(); return TRUE;
    case kCmdCopyItem: OnCopyItem(); return TRUE;
    case kCmdChangeIcon: OnChangeIcon(); return TRUE;
    case kCmdItemProperties: OnItemProperties(); return TRUE;
    case kCmdLibraryProperties: OnLibraryProperties(); return TRUE;
    case kCmdEditItem: OnEditItem(); return TRUE;
    default: return FALSE;
    }
}

BOOL CLibraryBar::IsItemCommandEnabled(UINT id) const
{
    switch (id) {
    case kCmdRemoveItem:
    case kCmdChangeIcon:
    case kCmdItemProperties: return HasCurrentItem(TRUE);
    // These hand the item to the main window, which must take it.
    case kCmdCutItem:
    case kCmdCopyItem:
        // The && binds before the ?:, so both conditions decide the result. Cutting depends on the
        // copy command's handler because OnCutItem copies through the main window before it
        // removes.
        return HasCurrentItem(TRUE) && MainWindowHandles(kCmdCopyLibraryItem) ? TRUE : FALSE;
    case kCmdEditItem:
        return HasCurrentItem(TRUE) && MainWindowHandles(kCmdEditLibraryItem) ? TRUE : FALSE;
    case kCmdLibraryProperties: return HasCurrentItem(FALSE);
    default: return FALSE;
    }
}

void CLibraryBar::OnRemoveItem()
{
    CShapeLibrary* library = GetLibrary(m_Current);
    // OnItemCommand does not ask IsItemCommandEnabled first, so the handler checks the library and
    // the selection's range itself. A selection of -1 means that no item is selected.
    if (!library || m_Selected < 0 || m_Selected >= library->GetItemCount())
        return;
    if (AfxMessageBox(IDS_REMOVE_ITEM_QUESTION, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    library->RemoveItem(m_Selected);
    // The selection keeps its index, so the item after the removed one becomes selected. Removing
    // the last of three (index 2) leaves a count of 2 and selects 1; removing a library's single
    // item gives -1, no selection.
    if (m_Selected >= library->GetItemCount())
        m_Selected = library->GetItemCount() - 1;
    Relayout();
}

// The copy has to come first, since it needs the item that the removal takes away. SendMessage
// returns after the main window has dealt with the copy. Answering no to the removal question
// leaves the item in the library with the copy already requested.
void CLibraryBar::OnCutItem()
{
    OnCopyItem();
    OnRemoveItem();
}

void CLibraryBar::OnCopyItem()
{
    if (CWnd* main = AfxGetMainWnd())
        main->SendMessage(WM_COMMAND, kCmdCopyLibraryItem, 0);
}

void CLibraryBar::OnChangeIcon()
{
    CShapeLibrary* library = GetLibrary(m_Current);
    if (!library || m_Selected < 0 || m_Selected >= library->GetItemCount())
        return;
    // The filter merely narrows the list shown. A name typed by hand can still have another
    // extension, which is why the path is tested again after the dialog.
    CFileDialogWithPreview dialog(TRUE, "bmp", "*.bmp", OFN_FILEMUSTEXIST | OFN_HIDEREADONLY,
                                  LoadString(IDS_BITMAP_FILTER) + "|*.bmp|", this);
    dialog.SetTemplate(IDD_ICON_PREVIEW, IDD_ICON_PREVIEW);
    dialog.m_bShowPreview = TRUE;
    dialog.m_previewMaker = &BitmapFilePreview;
    if (dialog.DoModal() != IDOK)
        return;
    const std::string path = dialog.GetPathName();
    // Shared by the three refusals below: wrong extension, unreadable file, and a DIB that gives
    // no bitmap. Each of them returns before the library is touched.
    const auto refuse = [] {
        MessageBox(LoadString(IDS_UNABLE_TO_CHANGE_ICON), LoadString(IDS_CHANGE_ICON_CAPTION),
                   MB_OK | MB_ICONINFORMATION);
    };
    if (LowerExtension(path) != "bmp") {
        refuse();
        return;
    }
    // A file that is no readable picture is refused the same way: the icon stays.
    HGLOBAL dib = 0;
    if (!ReadBmpFileToDib(path, dib, nullptr)) {
        refuse();
        return;
    }
    const HBITMAP handle = DibToBitmap(dib);
    GlobalFree(dib);
    if (!handle) {
        refuse();
        return;
    }
    CBitmap bitmap;
    bitmap.Attach(handle);
    // The library gets a pointer to a local bitmap that is deleted on the next line, so
    // ReplaceIcon has to take over the picture itself and must not keep the handle.
    library->ReplaceIcon(m_Selected, &bitmap);
    bitmap.DeleteObject();
    if (IsWindow())
        Invalidate(TRUE);
}

void CLibraryBar::OnItemProperties()
{
    CShapeLibrary* library = GetLibrary(m_Current);
    if (!library || m_Selected < 0 || m_Selected >= library->GetItemCount())
        return;
    CLibItemDlg dialog(this);
    dialog.m_Name = library->GetItemName(m_Selected);
    dialog.m_Prompt = library->GetItemPrompt(m_Selected);
    if (dialog.DoModal() != IDOK)
        return;
    // The texts are written back after OK, so cancelling leaves the item as it was. A repaint is
    // asked for in the text view alone; the icon view is left as painted.
    library->SetItemName(m_Selected, dialog.m_Name);
    library->SetItemPrompt(m_Selected, dialog.m_Prompt);
    if (IsShowAsText() && IsWindow())
        Invalidate(TRUE);
}

void CLibraryBar::OnLibraryProperties()
{
    CShapeLibrary* library = GetLibrary(m_Current);
    if (!library)
        return;
    CLibProperties dialog(this);
    dialog.m_Header1 = library->GetHeader(1);
    dialog.m_Header2 = library->GetHeader(2);
    dialog.m_Header3 = library->GetHeader(3);
    dialog.m_Header4 = library->GetHeader(4);
    dialog.m_Name = library->GetName();
    if (dialog.DoModal() != IDOK)
        return;
    library->SetHeader1(dialog.m_Header1);
    library->SetHeader2(dialog.m_Header2);
    library->SetHeader3(dialog.m_Header3);
    library->SetHeader4(dialog.m_Header4);
    library->SetName(dialog.m_Name);
    // Changing the headers and the name leaves the items as they are, so just the tabs' rectangle
    // is redrawn, without erasing its background first.
    if (IsWindow())
        InvalidateRect(&m_TabsRect, FALSE);
}

void CLibraryBar::OnEditItem()
{
    if (CWnd* main = AfxGetMainWnd())
        main->SendMessage(WM_COMMAND, kCmdEditLibraryItem, 0);
}

// ---- Figures coming from drawings.

int CLibraryBar::PutIntoLibrary(std::unique_ptr<CFigure> figure, CBitmap* icon,
                                const CFontTable* fonts)
{
    CShapeLibrary* library = GetLibrary(m_Current);
    if (!figure || !library || !HasCurrentItem(FALSE))
        return -1;
    // The fonts are merged while the figure is still held here. The std::move into AddItem below
    // empties the pointer, so the two steps cannot change places.
    if (fonts)
        library->MergeFonts(figure.get(), fonts);
    // The new item goes in at the selected index, and -1 stands for the end of the library.
    // OnBarDrop relies on this: it sets m_Selected to the drop position before calling. The
    // inserted item then becomes the selection.
    const int position = m_Selected >= 0 && m_Selected < library->GetItemCount() ? m_Selected : -1;
    const int index = library->AddItem(std::move(figure), position, icon);
    m_Selected = index;
    Relayout();
    return index;
}

// The figure comes by reference so that the early refusals leave it with the caller; it is given
// up at ReplaceItemFigure. The number of items does not change, so a repaint is enough and no
// Relayout is needed.
BOOL CLibraryBar::ReplaceSelectedItem(std::unique_ptr<CFigure>& figure, const CFontTable* fonts)
{
    CShapeLibrary* library = GetLibrary(m_Current);
    if (!figure || !library || !HasCurrentItem(TRUE) || m_Selected >= library->GetItemCount())
        return FALSE;
    if (fonts)
        library->MergeFonts(figure.get(), fonts);
    if (!library->ReplaceItemFigure(std::move(figure), m_Selected))
        return FALSE;
    if (IsWindow())
        Invalidate(TRUE);
    return TRUE;
}

void CLibraryBar::SetItemTexts(int index, const std::string& name, const std::string& prompt)
{
    CShapeLibrary* library = GetLibrary(m_Current);
    if (!library)
        return;
    library->SetItemName(index, name);
    library->SetItemPrompt(index, prompt);
}
