#include "app/main_frm.h"
#include "app/schemat_app.h"
#include "platform/version.h"
#include "resources/bitmap_resources.h"
#include "resources/menu_resources.h"
#include "resources/string_table.h"
#include "storage/api/compound_storage_provider.h"

#include <clocale>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

/// The program with the options of its own that the framework's command line does not know:
/// "--version", and "--write-page-picture PATH" (the on-screen check's picture of the view).
class CProgramApp : public CSchematApp {
public:
    std::string m_strPicturePath;

    BOOL InitInstance() override
    {
        const BOOL running = CSchematApp::InitInstance();
        if (running && !m_strPicturePath.empty() && GetMainFrame())
            GetMainFrame()->WritePagePictureLater(m_strPicturePath);
        return running;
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
    std::vector<char*> arguments;
    for (int i = 0; i < argc; ++i) {
        if (i > 0 && std::strcmp(argv[i], "--version") == 0) {
            std::printf("%s %s\n", GetProgramName(), GetProgramVersion());
            return 0;
        }
        if (i > 0 && std::strcmp(argv[i], "--write-page-picture") == 0 && i + 1 < argc) {
            picturePath = argv[++i];
            continue;
        }
        arguments.push_back(argv[i]);
    }

    // The application object comes after the program's resources and before the toolkit.
    CProgramApp app;
    app.m_strPicturePath = picturePath;
    return AfxWinMain(static_cast<int>(arguments.size()), arguments.data());
}
