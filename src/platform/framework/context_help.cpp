#include "platform/framework/context_help.h"

#include "platform/framework/app.h"

#include <QEvent>
#include <QKeyEvent>
#include <QWidget>
#include <utility>

namespace {

const MSG* g_pCurrentMessage = nullptr;

/// The next window a help request goes to: the parent of a child window, the owner of a
/// top-level one.
CWnd* NextInHelpChain(const CWnd* window)
{
    if (CWnd* parent = window->GetParent())
        return parent;
    return window->GetOwner();
}

BOOL Deliver(CWnd* window, HELPINFO& info)
{
    CWnd* main = AfxGetMainWnd();
    // A chain that loops (an owner set to a descendant) ends after a bounded walk.
    int steps = 0;
    for (CWnd* at = window; at && steps < 64; at = NextInHelpChain(at), ++steps) {
        if (at->IsWindow() && at->OnHelpInfo(&info))
            return TRUE;
        if (at == main)
            return FALSE;
    }
    return main && main->IsWindow() && main->OnHelpInfo(&info) ? TRUE : FALSE;
}

/// Turns F1 reaching a toolkit dialog (from any of its controls) into a help request.
class CToolkitHelpFilter : public QObject {
public:
    CToolkitHelpFilter(QObject* dialog, std::function<DWORD()> contextId)
        : QObject(dialog), m_ContextId(std::move(contextId))
    {
    }

    bool eventFilter(QObject* /*object*/, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress ||
            static_cast<QKeyEvent*>(event)->key() != Qt::Key_F1)
            return false;
        SendHelpRequest(m_ContextId ? m_ContextId() : 0);
        return true;
    }

private:
    std::function<DWORD()> m_ContextId;
};

} // namespace

const MSG* AfxGetCurrentMessage()
{
    return g_pCurrentMessage;
}

CCurrentMessageScope::CCurrentMessageScope(const MSG* message) : m_pPrevious(g_pCurrentMessage)
{
    g_pCurrentMessage = message;
}

CCurrentMessageScope::~CCurrentMessageScope()
{
    g_pCurrentMessage = m_pPrevious;
}

DWORD GetContextHelpIdOf(const CWnd* window)
{
    int steps = 0;
    for (const CWnd* at = window; at && steps < 64; at = NextInHelpChain(at), ++steps) {
        if (at->GetWindowContextHelpId() != 0)
            return at->GetWindowContextHelpId();
    }
    return 0;
}

BOOL SendHelpRequest(CWnd* window)
{
    HELPINFO info;
    info.hItemHandle = window;
    info.dwContextId = GetContextHelpIdOf(window);
    return Deliver(window, info);
}

BOOL SendHelpRequest(DWORD contextId)
{
    HELPINFO info;
    info.dwContextId = contextId;
    return Deliver(nullptr, info);
}

void SetToolkitDialogHelp(QWidget* dialog, std::function<DWORD()> contextId)
{
    if (dialog)
        dialog->installEventFilter(new CToolkitHelpFilter(dialog, std::move(contextId)));
}
