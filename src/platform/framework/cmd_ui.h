#pragma once

#include "platform/win_types.h"

#include <optional>
#include <string>
#include <string_view>

/// The state of one command's menu item or tool button that an update handler fills in:
/// enabled, check mark, text. What a handler does not set stays as it was (menus and tool bars
/// start every update with the item enabled and unchanged).
class CCmdUI {
public:
    explicit CCmdUI(UINT id) : m_nID(id) {}
    virtual ~CCmdUI() = default;

    virtual void Enable(BOOL on = TRUE) { m_bEnabled = on != 0 ? TRUE : FALSE; }
    /// 0 no mark, 1 checked, 2 indeterminate.
    virtual void SetCheck(int check = 1) { m_nCheck = check; }
    virtual void SetText(std::string_view text) { m_strText = std::string(text); }

    BOOL IsEnabled() const { return m_bEnabled; }
    int GetCheck() const { return m_nCheck; }
    const std::optional<std::string>& GetText() const { return m_strText; }

    UINT m_nID = 0;

private:
    BOOL m_bEnabled = TRUE;
    int m_nCheck = 0;
    std::optional<std::string> m_strText;
};
