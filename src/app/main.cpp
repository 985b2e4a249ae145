#include "app/blank_template.h" // ---- document windows
#include "app/main_frm.h"
#include "app/schemat_app.h"
#include "core/heap_setup.h"
#include "document/schemat_doc.h"
#include "platform/framework/view.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/gui_application.h"
#include "platform/ole/clipboard.h"
#include "platform/shell/mail.h"
#include "platform/shell/shell_launcher.h" // ---- links and help
#include "platform/version.h"
#include "resources/bitmap_resources.h"
#include "resources/menu_resources.h"
#include "resources/string_table.h"
#include "storage/api/compound_storage_provider.h"
#include "view/schemat_view.h"

#include <clocale>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

/// The on-screen check's window: a plain frame with a drawing view and its scroll bars, which
/// writes the view's off-screen picture once the window is up (the check compares it with what
/// the screen shows).
class CDrawingFrame : public CFrameWnd {
public:
    std::string m_PicturePath;
    CSchematView* m_pView = nullptr;

    void OnTimer(UINT_PTR id) override
    {
        KillTimer(id);
        WritePicture();
    }

private:
    // The picture as a binary PPM, then a line "left top right bottom x y" beside it: the page
    // rectangle in client pixels and the client's top-left corner on the screen.
    void WritePicture()
    {
        RECT client;
        m_pView->GetClientRect(&client);
        std::FILE* file = std::fopen(m_PicturePath.c_str(), "wb");
        if (!file)
            return;
        std::fprintf(file, "P6\n%d %d\n255\n", static_cast<int>(client.right),
                     static_cast<int>(client.bottom));
        for (int y = 0; y < client.bottom; ++y) {
            for (int x = 0; x < client.right; ++x) {
                const COLORREF color = m_pView->m_OffscreenDC.GetPixel(x, y);
                const unsigned char rgb[3] = {GetRValue(color), GetGValue(color), GetBValue(color)};
                std::fwrite(rgb, 1, 3, file);
            }
        }
        std::fclose(file);
        const RECT page = m_pView->GetPageRect();
        POINT corner{0, 0};
        m_pView->ClientToScreen(&corner);
        if (std::FILE* info = std::fopen((m_PicturePath + ".txt").c_str(), "w")) {
            std::fprintf(info, "%d %d %d %d %d %d\n", static_cast<int>(page.left),
                         static_cast<int>(page.top), static_cast<int>(page.right),
                         static_cast<int>(page.bottom), static_cast<int>(corner.x),
                         static_cast<int>(corner.y));
            std::fclose(info);
        }
    }
};

/// Shows a new drawing in the plain window and writes its picture to the path.
int ShowPagePicture(const std::string& picturePath)
{
    EnsureGuiApplication();
    CSchematDoc document;
    if (!document.OnNewDocument())
        return 1;
    CDrawingFrame frame;
    if (!frame.CreateFrame(RECT{40, 40, 840, 640}, nullptr, true))
        return 1;
    frame.SetWindowText(std::string(GetProgramName()) + " - " + document.GetTitle());
    CSchematView view;
    if (!view.Create(WS_VISIBLE, RECT{0, 0, 0, 0}, &frame, 1, &document))
        return 1;
    view.OnInitialUpdate();
    frame.ShowWindow(SW_SHOW);
    view.SetFocus();
    frame.m_PicturePath = picturePath;
    frame.m_pView = &view;
    frame.SetTimer(1, 1000);
    return RunMessageLoop();
}

} // namespace

int main(int argc, char** argv)
{
    // Before anything allocates: may start the program anew, once, with the heap's settings.
    SetUpProgramHeap(argv);
    // Numbers in files and formulas use a decimal point whatever the user's locale.
    std::setlocale(LC_NUMERIC, "C");
    RegisterResourceStrings();
    RegisterResourceBitmaps();
    RegisterResourceMenus();
    RegisterCompoundStorageProvider();
    // ---- mail hand-off: File > Send starts the desktop's mail program (tests record instead).
    CMailSender::Get().SetLaunching(MailLaunching::Run);
    // ---- links and help: hyperlinks, web addresses and help open for real (tests record).
    CShellLauncher::Get().SetLaunching(ShellLaunching::Run);
    // ---- clipboard: copies reach other programs through the desktop's clipboard (tests keep
    // the clipboard in the process).
    SetClipboardMirror(ClipboardMirror::System);
    // ---- the desktop: a later start hands its files to this program (tests run side by side).
    CSchematApp::EnableSingleInstance(true);
    CSchematApp::AllowSplash(true); // ---- the splash greets the start (tests ask for it)

    std::string picturePath;
    std::vector<char*> arguments;
    for (int i = 0; i < argc; ++i) {
        if (i > 0 && std::strcmp(argv[i], "--version") == 0) {
            std::printf("%s %s\n", GetProgramName(), GetProgramVersion());
            return 0;
        }
        // ---- document windows: the build writes the start template beside the program
        if (i > 0 && std::strcmp(argv[i], "--write-blank-template") == 0 && i + 1 < argc) {
            EnsureGuiApplication();
            return WriteBlankTemplate(argv[i + 1]) ? 0 : 1;
        }
        // ---- end of document windows
        if (i > 0 && std::strcmp(argv[i], "--write-page-picture") == 0 && i + 1 < argc) {
            picturePath = argv[++i];
            continue;
        }
        arguments.push_back(argv[i]);
    }

    if (!picturePath.empty())
        return ShowPagePicture(picturePath);

    // The application object comes after the program's resources and before the toolkit.
    CSchematApp app;
    return AfxWinMain(static_cast<int>(arguments.size()), arguments.data());
}
