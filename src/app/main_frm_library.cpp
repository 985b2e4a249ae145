// The library commands of the main window: Open and New Library, the object-editing window, the
// Libraries switch (F4) and the commands it hands to the library bar.

#include "app/main_frm.h"
#include "app/schemat_app.h"
#include "commands/transfer_support.h"
#include "document/server_item.h"
#include "library/library_bar.h"
#include "platform/framework/cmd_ui.h"
#include "platform/framework/doc_template.h"
#include "platform/framework/string_table.h"
#include "platform/ole/clipboard.h"
#include "platform/ole/data_object.h"

#include <array>

namespace {

constexpr UINT ID_LIBRARY_OPEN = 32852;
constexpr UINT ID_LIBRARY_NEW = 32969;
constexpr UINT ID_EDIT_OBJECT = 32917;
constexpr UINT ID_PASTE_LIBRARY_ITEM = 33170;
constexpr UINT ID_VIEW_LIBRARIES = 33195;

// These ids are separate from the frame's own above, even where the work is alike: 32852 and 32888
// both end in the bar's OnOpenLibrary, while 32969 and 32889 reach different methods of the bar.
constexpr UINT ID_BAR_OPEN_LIBRARY = 32888;
constexpr UINT ID_BAR_NEW_LIBRARY = 32889;
constexpr UINT ID_BAR_SAVE_LIBRARY = 32930;
constexpr UINT ID_BAR_SAVE_LIBRARY_AS = 33028;
constexpr UINT ID_BAR_EDIT_ITEM = 32891;
constexpr UINT ID_BAR_CHANGE_ICON = 32892;
constexpr UINT ID_BAR_CUT_ITEM = 33198;
constexpr UINT ID_BAR_REMOVE_ITEM = 33022;
constexpr UINT ID_BAR_CLOSE_LIBRARY = 32890;
constexpr UINT ID_BAR_CLOSE_ALL_LIBRARIES = 33196;
constexpr UINT ID_BAR_LIBRARY_PROPERTIES = 32981;
constexpr UINT ID_BAR_ITEM_PROPERTIES = 32929;
constexpr UINT ID_BAR_COPY_ITEM = 32977;
constexpr UINT ID_BAR_VIEW_AS_TEXT = 32894;
constexpr UINT ID_BAR_VIEW_AS_ICON = 32893;

constexpr UINT IDS_UNTITLED_LIBRARY = 33223;

/// The commands the library bar carries out for the frame.
constexpr std::array kForwardedCommands{ID_BAR_OPEN_LIBRARY,       ID_BAR_NEW_LIBRARY,
                                        ID_BAR_SAVE_LIBRARY,       ID_BAR_SAVE_LIBRARY_AS,
                                        ID_BAR_EDIT_ITEM,          ID_BAR_CHANGE_ICON,
                                        ID_BAR_CUT_ITEM,           ID_BAR_REMOVE_ITEM,
                                        ID_BAR_CLOSE_LIBRARY,      ID_BAR_CLOSE_ALL_LIBRARIES,
                                        ID_BAR_LIBRARY_PROPERTIES, ID_BAR_ITEM_PROPERTIES,
                                        ID_BAR_COPY_ITEM,          ID_BAR_VIEW_AS_TEXT,
                                        ID_BAR_VIEW_AS_ICON};

/// The library commands that need an open, shown library.
constexpr std::array kCurrentLibraryCommands{ID_BAR_SAVE_LIBRARY,       ID_BAR_SAVE_LIBRARY_AS,
                                             ID_BAR_CLOSE_LIBRARY,      ID_BAR_CLOSE_ALL_LIBRARIES,
                                             ID_BAR_LIBRARY_PROPERTIES, ID_BAR_VIEW_AS_ICON,
                                             ID_BAR_VIEW_AS_TEXT};

} // namespace

// Ties the ids to their handlers. Between them the update lists cover all fifteen ids of
// kForwardedCommands: two always enabled, seven of the current library, four of the item, and Copy
// and Cut by themselves. An id added to that array needs an update here too if its state is to
// follow the bar.
void CMainFrame::AddLibraryCommands()
{
    AddCommand(ID_LIBRARY_OPEN, [this] { OnOpenLibrary(); });
    AddCommand(ID_LIBRARY_NEW, [this] { OnNewLibrary(); });
    AddCommand(ID_EDIT_OBJECT, [this] { OnEditObject(); });
    AddCommand(ID_VIEW_LIBRARIES, [this] { OnViewLibraries(); });
    AddCommand(ID_PASTE_LIBRARY_ITEM, [this] { OnPasteLibraryItem(); });
    AddUpdate(ID_VIEW_LIBRARIES, [this](CCmdUI& ui) { OnUpdateViewLibraries(ui); });
    for (const UINT id : kForwardedCommands)
        AddCommand(id, [this, id] { OnLibraryCommand(id); });

    for (const UINT id : {ID_LIBRARY_NEW, ID_BAR_OPEN_LIBRARY, ID_BAR_NEW_LIBRARY})
        AddUpdate(id, [this](CCmdUI& ui) { OnUpdateAlwaysEnabled(ui); });
    for (const UINT id : kCurrentLibraryCommands)
        AddUpdate(id, [this](CCmdUI& ui) { OnUpdateLibraryCommand(ui); });
    for (const UINT id :
         {ID_BAR_EDIT_ITEM, ID_BAR_REMOVE_ITEM, ID_BAR_CHANGE_ICON, ID_BAR_ITEM_PROPERTIES})
        AddUpdate(id, [this](CCmdUI& ui) { OnUpdateLibraryItemCommand(ui); });
    AddUpdate(ID_PASTE_LIBRARY_ITEM, [this](CCmdUI& ui) { OnUpdatePasteLibraryItem(ui); });
    AddUpdate(ID_BAR_COPY_ITEM, [this](CCmdUI& ui) { OnUpdateCopyLibraryItem(ui); });
    AddUpdate(ID_BAR_CUT_ITEM, [this](CCmdUI& ui) { OnUpdateCutLibraryItem(ui); });
}

// Turns a command id into the bar method that does the work; without a bar nothing happens. An id
// in kForwardedCommands that has no case here goes to OnItemCommand, so a command of another kind
// needs its own case.
void CMainFrame::OnLibraryCommand(UINT id)
{
    if (!m_pLibraryBar)
        return;
    CLibraryBar& bar = *m_pLibraryBar;
    switch (id) {
    case ID_BAR_OPEN_LIBRARY: bar.OnOpenLibrary(); break;
    case ID_BAR_SAVE_LIBRARY: bar.OnSaveLibrary(); break;
    case ID_BAR_SAVE_LIBRARY_AS: bar.OnSaveLibraryAs(); break;
    case ID_BAR_CLOSE_LIBRARY: bar.OnCloseLibrary(); break;
    case ID_BAR_CLOSE_ALL_LIBRARIES: bar.OnCloseAllLibraries(); break;
    case ID_BAR_VIEW_AS_TEXT: bar.OnViewAsText(); break;
    case ID_BAR_VIEW_AS_ICON: bar.OnViewAsIcon(); break;
    case ID_BAR_NEW_LIBRARY: bar.OnNewLibraryCommand(); break;
    // The item commands and the library's properties are the bar's own.
    default: bar.OnItemCommand(id); break;
    }
}

// Doesn't look at the bar: if there is none, the handlers behind these ids return before doing
// anything.
void CMainFrame::OnUpdateAlwaysEnabled(CCmdUI& ui)
{
    ui.Enable(TRUE);
}

void CMainFrame::OnUpdateLibraryCommand(CCmdUI& ui)
{
    // Library Properties is run through OnItemCommand, so its state is asked from the bar's item
    // commands, although it is listed with the commands of the current library.
    if (ui.m_nID == ID_BAR_LIBRARY_PROPERTIES) {
        ui.Enable(m_pLibraryBar && m_pLibraryBar->IsItemCommandEnabled(ui.m_nID));
        return;
    }
    ui.Enable(m_pLibraryBar && m_pLibraryBar->HasCurrentItem(FALSE));
}

void CMainFrame::OnUpdateLibraryItemCommand(CCmdUI& ui)
{
    ui.Enable(m_pLibraryBar && m_pLibraryBar->IsItemCommandEnabled(ui.m_nID));
}

// Goes by the clipboard's formats alone, and either of the two is enough. Whether there is a bar
// and whether the data can be pasted is left to OnPasteLibraryItem.
void CMainFrame::OnUpdatePasteLibraryItem(CCmdUI& ui)
{
    ui.Enable(IsClipboardFormatAvailable(NativeClipboardFormat()) ||
              IsClipboardFormatAvailable(LibraryObjectClipboardFormat()));
}

void CMainFrame::OnPasteLibraryItem()
{
    if (!m_pLibraryBar)
        return;
    COleDataObject data;
    // The clipboard may have changed since the command was enabled, so the data is tested again.
    // It has to be attached before IsPasteDataAvailable can look at it, and || stops at a failed
    // attach.
    if (!data.AttachClipboard() || !CLibraryBar::IsPasteDataAvailable(data))
        return;
    m_pLibraryBar->PasteItemData(data);
}

void CMainFrame::OnUpdateCopyLibraryItem(CCmdUI& ui)
{
    ui.Enable(m_pLibraryBar && m_pLibraryBar->IsItemCommandEnabled(ui.m_nID));
}

void CMainFrame::OnUpdateCutLibraryItem(CCmdUI& ui)
{
    ui.Enable(m_pLibraryBar && m_pLibraryBar->IsItemCommandEnabled(ui.m_nID));
}

void CMainFrame::OnOpenLibrary()
{
    // The bar's Open Library keeps the folder rules: the program folder current while the
    // dialog shows, the libraries folder following the last file or the folder moved to.
    if (m_pLibraryBar)
        m_pLibraryBar->OnOpenLibrary();
}

void CMainFrame::OnNewLibrary()
{
    if (!m_pLibraryBar)
        return;
    CSchematApp* app = GetSchematApp();
    const std::string folder = app ? app->m_strLibraryFolder : std::string();
    m_pLibraryBar->OnNewLibrary(folder + "/" + LoadString(IDS_UNTITLED_LIBRARY));
    // Brings up a hidden bar, so that the new library can be seen.
    ShowControlBar(m_pLibraryBar.get(), TRUE, TRUE);
}

// Finds the object-editing template by its document name and opens it without a path, which in the
// MFC document model means a new, empty document. The first match ends the search; if no template
// has the name, nothing happens.
void CMainFrame::OnEditObject()
{
    CWinApp* app = AfxGetApp();
    if (!app)
        return;
    for (const auto& docTemplate : app->GetDocTemplates()) {
        std::string name;
        if (docTemplate->GetDocString(name, CDocTemplate::docName) && name == "EditObject") {
            docTemplate->OpenDocumentFile(nullptr, TRUE);
            return;
        }
    }
}

void CMainFrame::OnViewLibraries()
{
    // The direction comes from the bar's visibility at this moment, not from a stored flag that
    // could fall out of step.
    if (m_pLibraryBar)
        ShowControlBar(m_pLibraryBar.get(), m_pLibraryBar->IsVisible() ? FALSE : TRUE, TRUE);
}

void CMainFrame::OnUpdateViewLibraries(CCmdUI& ui)
{
    const bool visible = m_pLibraryBar && m_pLibraryBar->IsVisible();
    ui.SetCheck(visible ? 1 : 0);
    // A visible bar can be hidden even when it holds no library, but a hidden one needs a library
    // before this command can show it: hidden with 0 is disabled, hidden with 2 enabled and
    // unchecked, visible with 0 enabled and checked.
    ui.Enable(visible || (m_pLibraryBar && m_pLibraryBar->GetLibraryCount() > 0));
}
