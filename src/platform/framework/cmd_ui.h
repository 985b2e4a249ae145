#pragma once

#include "platform/win_types.h"

#include <optional>
#include <string>
#include <string_view>

class CCmdTarget;
class CMenu;
class CWnd;

/// The state of one command's menu item or tool button that an update handler fills in:
/// enabled, check mark, text. What a handler does not set stays as it was (menus and tool bars
/// start every update with the item enabled and unchanged).
///
/// The base records the state; with a menu (m_pMenu) it also sets the item's flags and text,
/// with another window (m_pOther) it enables that window. Bars derive their own.
class CCmdUI {
public:
    CCmdUI() = default;
    explicit CCmdUI(UINT id) : m_nID(id) {}
    CCmdUI(const CCmdUI&) = default;
    CCmdUI& operator=(const CCmdUI&) = default;
    virtual ~CCmdUI() = default;

    virtual void Enable(BOOL on = TRUE);
    /// 0 no mark, 1 checked, 2 indeterminate.
    virtual void SetCheck(int check = 1);
    /// A radio mark: shown as the check mark.
    virtual void SetRadio(BOOL on = TRUE) { SetCheck(on != 0 ? 1 : 0); }
    virtual void SetText(std::string_view text);

    /// Lets the next target along the route answer as well (the update counts as unhandled).
    void ContinueRouting() { m_bContinueRouting = TRUE; }

    /// Asks the target (and its route) for the state; with `disableIfNoHandler` a command that
    /// no update handler set and no target handles is disabled. TRUE when an update handler
    /// answered.
    BOOL DoUpdate(CCmdTarget* target, BOOL disableIfNoHandler);

    BOOL IsEnabled() const { return m_bEnabled; }
    int GetCheck() const { return m_nCheck; }
    const std::optional<std::string>& GetText() const { return m_strText; }
    BOOL IsEnableChanged() const { return m_bEnableChanged; }

    UINT m_nID = 0;
    /// The item's position in its menu or bar.
    UINT m_nIndex = 0;
    /// The item's count in its menu or bar.
    UINT m_nIndexMax = 0;
    CMenu* m_pMenu = nullptr;
    CMenu* m_pSubMenu = nullptr;
    CWnd* m_pOther = nullptr;
    BOOL m_bEnableChanged = FALSE;
    BOOL m_bContinueRouting = FALSE;

private:
    BOOL m_bEnabled = TRUE;
    int m_nCheck = 0;
    std::optional<std::string> m_strText;
};
