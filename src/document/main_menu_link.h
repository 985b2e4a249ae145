#pragma once

#include "platform/win_types.h"

#include <string>
#include <string_view>

/// What a document needs of the program's main window to renew the texts of its menu's Undo
/// and Redo items. The main window implements it and registers itself with
/// CSchematDoc::SetMainMenuLink for as long as it exists.
class CMainMenuLink {
public:
    virtual ~CMainMenuLink() = default;

    /// The run-time class name of the main window: "CMainFrame" for the program's own frame,
    /// "CInPlaceFrame" while a document is edited inside another program.
    virtual std::string_view GetWindowClassName() const = 0;
    /// The text of the menu item with the command id; FALSE when the window has no menu or
    /// the menu no such item.
    virtual BOOL GetMenuItemText(UINT id, std::string& text) const = 0;
    /// Gives the menu item with the command id a new text.
    virtual void SetMenuItemText(UINT id, std::string_view text) = 0;
};
