/*
 * Opens web addresses and help topics for the rest of the program. An address is first checked,
 * then the browser setting is tested, then the user may be asked, and then it goes to the chosen
 * browser or to the desktop's opener. Help topics are joined to the help file's path and handed to
 * the help window.
 */
#include "app/help_links.h"

#include "app/app_settings.h"
#include "app/schemat_app.h"
#include "core/help_topics.h"
#include "platform/framework/message_box.h"
#include "platform/framework/string_table.h"
#include "platform/shell/link_policy.h"
#include "platform/shell/shell_launcher.h"

namespace {

constexpr UINT IDS_WARNING = 33004;
constexpr UINT IDS_CHECK_BROWSER = 33108;
constexpr UINT IDS_HYPERLINK = 33110;
constexpr UINT IDS_BROWSER_SETUP = 33341;
constexpr UINT IDS_CHOOSE_BROWSER = 33342;
constexpr int kInternetPage = 2;

bool BrowserUsable()
{
    const std::string& browser = GetAppSettings().m_strPathBrowser;
    return browser.empty() || PathExists(browser);
}

void ShowInternetPreferences()
{
    if (CSchematApp* app = GetSchematApp())
        app->ShowPreferences(kInternetPage);
}

} // namespace

BOOL CheckBrowser()
{
    if (BrowserUsable())
        return TRUE;
    MessageBox(LoadString(IDS_CHOOSE_BROWSER), LoadString(IDS_BROWSER_SETUP), MB_ICONERROR);
    ShowInternetPreferences();
    // The setting is read afresh, because the user may have chosen another browser in the sheet,
    // or none.
    return BrowserUsable() ? TRUE : FALSE;
}

void ReportLaunchFailure()
{
    std::string text = CShellLauncher::Get().GetLastErrorText();
    // Keeps the message box from coming up blank when the launcher has no text to give.
    if (text.empty())
        text = "The program could not be started.";
    MessageBox(text, LoadString(IDS_WARNING), MB_ICONERROR);
}

BOOL OpenWebAddress(std::string_view address, BOOL preferencesOnFailure)
{
    const CWebAddress checked = CheckWebAddress(address);
    const std::string caption = LoadString(IDS_HYPERLINK);
    // Refusal comes before the browser test, so an address that will not be opened does not lead
    // the user into the Preferences sheet.
    if (checked.check == WebAddressCheck::Refuse) {
        MessageBox(LoadString(IDS_ADDRESS_REFUSED) + "\n\n" + checked.address, caption,
                   MB_ICONERROR);
        return FALSE;
    }
    if (!CheckBrowser())
        return FALSE;
    if (checked.check == WebAddressCheck::Ask &&
        !AskToLaunch(LoadString(IDS_ASK_OPEN_ADDRESS), {checked.address}, caption))
        return FALSE;

    CShellLauncher& launcher = CShellLauncher::Get();
    const std::string& browser = GetAppSettings().m_strPathBrowser;
    bool opened = false;
    // A chosen browser that fails to start is reported as a failure; the desktop's opener is not
    // tried in its place.
    if (!browser.empty()) {
        // The address is one argument of the browser, whatever it holds.
        const std::string argument[] = {checked.address};
        opened = launcher.StartProgram(browser, argument);
    } else if (launcher.OpenUrl(checked.address)) {
        opened = true;
    } else if (checked.address.find(':') == std::string::npos &&
               launcher.GetLastErrorText().empty()) {
        // The desktop needs a scheme: an address without one is taken as a web page.
        opened = launcher.OpenUrl("http://" + checked.address);
    }
    if (opened)
        return TRUE;
    // Comes straight after the failed attempt, because it shows the launcher's last error text.
    ReportLaunchFailure();
    MessageBox(LoadString(IDS_CHECK_BROWSER), caption, MB_ICONINFORMATION);
    if (preferencesOnFailure)
        ShowInternetPreferences();
    return FALSE;
}

std::string GetHelpFile()
{
    // A path set on the application object wins over the one derived from the settings.
    if (const CSchematApp* app = GetSchematApp(); app && !app->m_strHelpFilePath.empty())
        return app->m_strHelpFilePath;
    return GetHelpFilePath(GetAppSettings());
}

BOOL ShowHelpTopicText(std::string_view topic)
{
    const std::string file = GetHelpFile();
    if (file.empty())
        return FALSE;
    // The two parts are joined as they are, so a topic must bring its own "::/" separator.
    return HtmlHelpDisplayTopic(file + std::string(topic));
}

void GetHelpTopicForContext(std::string& topic, DWORD contextId)
{
    // Ids above 1000 get an empty topic without a lookup; 1000 itself is still looked up. The
    // limit also keeps the cast to int in range.
    topic = contextId > 1000 ? std::string() : HelpTopicPath(static_cast<int>(contextId));
}
