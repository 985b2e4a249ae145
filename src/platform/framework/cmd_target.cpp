/*
 * Keeps command handlers per object and brings menu items and windows in line with them. The Add
 * functions append to one list, which OnCmdMsg searches both to run a command and to update its
 * look. CCmdUI::DoUpdate sends itself through OnCmdMsg and, when nobody answers, can probe for a
 * command handler to decide whether the item is enabled. The running command's parameter sits in a
 * file-wide variable that CCommandScope sets and restores.
 */
#include "platform/framework/cmd_target.h"

#include "platform/framework/cmd_ui.h"
#include "platform/framework/menu.h"
#include "platform/framework/wait_cursor.h"
#include "platform/framework/wnd.h"

#include <utility>

namespace {

WPARAM g_CommandParam = 0;

} // namespace

// ---- CCmdTarget.

CCmdTarget::CCmdTarget() = default;

CCmdTarget::~CCmdTarget() = default;

void CCmdTarget::BeginWaitCursor()
{
    CWaitCursor::Begin();
}

void CCmdTarget::EndWaitCursor()
{
    CWaitCursor::End();
}

BOOL CCmdTarget::OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo)
{
    // Entries are tried in registration order and the first with a handler of the asked kind wins.
    // AddCommand and AddUpdate for one id make two entries, so an entry lacking that kind is
    // skipped rather than ending the search.
    for (const CEntry& entry : m_Handlers) {
        if (id < entry.first || id > entry.last)
            continue;
        if (code == CN_UPDATE_COMMAND_UI) {
            if (!entry.update || !extra)
                continue;
            return CallUpdateHandler(*static_cast<CCmdUI*>(extra), entry.update);
        }
        if (code != CN_COMMAND || !entry.run)
            continue;
        if (handlerInfo) {
            handlerInfo->pTarget = this;
            return TRUE;
        }
        // A copy: the handler may register or drop handlers of this target.
        const CommandHandler run = entry.run;
        run(id);
        return TRUE;
    }
    return FALSE;
}

void CCmdTarget::AddCommand(UINT id, std::function<void()> handler)
{
    AddCommandRange(id, id, [handler = std::move(handler)](UINT) { handler(); });
}

void CCmdTarget::AddCommandRange(UINT first, UINT last, CommandHandler handler)
{
    m_Handlers.push_back({first, last, std::move(handler), {}});
}

void CCmdTarget::AddUpdate(UINT id, UpdateHandler handler)
{
    AddUpdateRange(id, id, std::move(handler));
}

void CCmdTarget::AddUpdateRange(UINT first, UINT last, UpdateHandler handler)
{
    m_Handlers.push_back({first, last, {}, std::move(handler)});
}

WPARAM CCmdTarget::GetCommandParam()
{
    return g_CommandParam;
}

// Saves the outer value so that scopes nest and must end in reverse order. With 0x30000 as the
// parameter, GetCommandHighWord answers 3.
CCmdTarget::CCommandScope::CCommandScope(WPARAM param) : m_Previous(g_CommandParam)
{
    g_CommandParam = param;
}

CCmdTarget::CCommandScope::~CCommandScope()
{
    g_CommandParam = m_Previous;
}

BOOL CallUpdateHandler(CCmdUI& ui, const std::function<void(CCmdUI&)>& handler)
{
    // A handler that asks to continue routing leaves the update to the next target.
    ui.m_bContinueRouting = FALSE;
    handler(ui);
    const BOOL handled = ui.m_bContinueRouting ? FALSE : TRUE;
    ui.m_bContinueRouting = FALSE;
    return handled;
}

// ---- CCmdUI.

void CCmdUI::Enable(BOOL on)
{
    m_bEnabled = on != 0 ? TRUE : FALSE;
    m_bEnableChanged = TRUE;
    // An item with a submenu keeps its flags, and m_pOther counts only when there is no menu.
    if (m_pMenu) {
        if (m_pSubMenu == nullptr)
            m_pMenu->EnableMenuItem(m_nID, MF_BYCOMMAND | (m_bEnabled ? 0 : MF_GRAYED));
    } else if (m_pOther) {
        m_pOther->EnableWindow(m_bEnabled);
    }
}

void CCmdUI::SetCheck(int check)
{
    m_nCheck = check;
    if (m_pMenu && m_pSubMenu == nullptr)
        m_pMenu->CheckMenuItem(m_nID, MF_BYCOMMAND | (check != 0 ? MF_CHECKED : MF_UNCHECKED));
}

void CCmdUI::SetText(std::string_view text)
{
    m_strText = std::string(text);
    if (m_pMenu && m_pSubMenu == nullptr)
        m_pMenu->SetMenuItemText(m_nID, text);
}

BOOL CCmdUI::DoUpdate(CCmdTarget* target, BOOL disableIfNoHandler)
{
    if (!target)
        return FALSE;
    // Cleared first, so that a set flag afterwards means a handler called Enable in this pass.
    // That choice stands even if the handler then asked to continue routing.
    m_bEnableChanged = FALSE;
    if (target->OnCmdMsg(m_nID, CN_UPDATE_COMMAND_UI, this, nullptr))
        return TRUE;
    // Nobody said how the command looks: it is enabled when someone handles it.
    if (disableIfNoHandler && !m_bEnableChanged) {
        // Passing the record makes this a question only: the command does not run.
        AFX_CMDHANDLERINFO info;
        Enable(target->OnCmdMsg(m_nID, CN_COMMAND, this, &info));
    }
    return FALSE;
}
