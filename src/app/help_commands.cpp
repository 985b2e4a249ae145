// The application's help and web commands and the About box.

#include "app/about_dlg.h"
#include "app/help_links.h"
#include "app/main_frm.h"
#include "app/schemat_app.h"
#include "platform/framework/context_help.h"
#include "platform/framework/string_table.h"
#include "platform/framework/wnd.h"

namespace {

constexpr UINT ID_WEB_SITE = 33208;
constexpr UINT ID_TECHNICAL_SUPPORT = 33210;
constexpr UINT ID_HELP_CONTENTS = 57670;
constexpr UINT ID_WHATS_NEW = 33281;
constexpr UINT ID_APP_ABOUT = 57664;
// From here on the ids name strings: two addresses for OpenUrlString and one help topic.
constexpr UINT IDS_PRODUCT_SITE = 33240;
constexpr UINT IDS_SUPPORT_SITE = 33242;
constexpr UINT IDS_WHATS_NEW_TOPIC = 33282;

} // namespace

// Ties each command id to its handler. The lambdas hold a plain this pointer, so they must not be
// run after the application object is gone.
void CSchematApp::AddHelpCommands()
{
    AddCommand(ID_WEB_SITE, [this] { OnWebSite(); });
    AddCommand(ID_TECHNICAL_SUPPORT, [this] { OnTechnicalSupport(); });
    AddCommand(ID_HELP_CONTENTS, [this] { OnHelpContents(); });
    AddCommand(ID_WHATS_NEW, [this] { OnWhatsNew(); });
    AddCommand(ID_APP_ABOUT, [this] { OnAppAbout(); });
    AddCommand(kHelpKeyCommand, [this] { OnHelpKey(); });
}

BOOL CSchematApp::CheckBrowser()
{
    // The leading :: picks the free function; without it this member would call itself without
    // end.
    return ::CheckBrowser();
}

void CSchematApp::OpenUrlString(UINT id)
{
    // TRUE lets a failed start end in the Preferences sheet.
    OpenWebAddress(LoadString(id), TRUE);
}

void CSchematApp::ShowHelpTopic(std::string_view topic)
{
    // The result is dropped, so a caller of this method does not learn that a topic could not be
    // shown.
    ShowHelpTopicText(topic);
}

void CSchematApp::OnWebSite()
{
    OpenUrlString(IDS_PRODUCT_SITE);
}

void CSchematApp::OnTechnicalSupport()
{
    OpenUrlString(IDS_SUPPORT_SITE);
}

void CSchematApp::OnHelpContents()
{
    ShowHelpTopic("");
}

void CSchematApp::OnWhatsNew()
{
    ShowHelpTopic(LoadString(IDS_WHATS_NEW_TOPIC));
}

void CSchematApp::OnAppAbout()
{
    CAboutDlg about(GetActiveMainFrame());
    about.DoModal();
}

BOOL CSchematApp::OnHelpInfo(DWORD contextId)
{
    std::string topic;
    // GetKeyState is negative while a key is down. With Shift, Ctrl or Alt held the topic stays
    // empty and the context id is ignored.
    const bool modified =
        GetKeyState(VK_SHIFT) < 0 || GetKeyState(VK_CONTROL) < 0 || GetKeyState(VK_MENU) < 0;
    if (!modified)
        GetHelpTopicForContext(topic, contextId);
    ShowHelpTopic(topic);
    // The request counts as handled even when the help window could not be opened.
    return TRUE;
}

void CSchematApp::OnHelpKey()
{
    // F1 asks on behalf of the window the key went to (the focus window when it came
    // otherwise); windows without a context of their own, like the main window, get the
    // contents.
    const MSG* message = AfxGetCurrentMessage();
    CWnd* asking = message && message->hwnd ? message->hwnd : CWnd::GetFocus();
    if (asking)
        SendHelpRequest(asking);
    else
        SendHelpRequest(DWORD{0});
}

BOOL CMainFrame::OnHelpInfo(HELPINFO* info)
{
    CSchematApp* app = GetSchematApp();
    // FALSE, without an application or help data, tells the caller that the request was not
    // handled.
    return app && info ? app->OnHelpInfo(info->dwContextId) : FALSE;
}
