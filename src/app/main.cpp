#include "document/schemat_doc.h"
#include "platform/framework/view.h"
#include "platform/gdi/dc.h"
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

namespace {

/// The drawing window until the main frame exists: a plain frame with the view and its scroll
/// bars. With a picture path it writes the view's off-screen picture there once the window is
/// up (a check compares it with what the screen shows).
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

} // namespace

int main(int argc, char** argv)
{
    // Numbers in files and formulas use a decimal point whatever the user's locale.
    std::setlocale(LC_NUMERIC, "C");
    RegisterResourceStrings();
    RegisterResourceBitmaps();
    RegisterResourceMenus();
    RegisterCompoundStorageProvider();

    std::string picturePath;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("%s %s\n", GetProgramName(), GetProgramVersion());
            return 0;
        }
        if (std::strcmp(argv[i], "--write-page-picture") == 0 && i + 1 < argc)
            picturePath = argv[++i];
    }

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
    if (!picturePath.empty()) {
        frame.m_PicturePath = picturePath;
        frame.m_pView = &view;
        frame.SetTimer(1, 1000);
    }
    return RunMessageLoop();
}
