// The library of PowerPoint's drawing shapes that the PowerPoint import places: loaded once
// from "PptObjs.sgl" in the program's data folder, item i serving shape type i + 1.

#include "library/library.h"

#include "app/schemat_app.h"
#include "core/file_utilities.h"
#include "platform/framework/message_box.h"
#include "platform/framework/string_table.h"

#include <memory>

namespace {

constexpr UINT IDS_CANT_LOAD_LIBRARY = 33201;
constexpr const char* kPptObjectsFile = "PptObjs.sgl";

/// Loaded on first use and kept until the program ends; the bar never shows it.
std::unique_ptr<CShapeLibrary> g_PptObjectsLibrary;

std::unique_ptr<CShapeLibrary>& PptObjectsLibrary()
{
    return g_PptObjectsLibrary;
}

void ReportPptObjectsFailure()
{
    AfxMessageBox(LoadString(IDS_CANT_LOAD_LIBRARY) + " " + kPptObjectsFile + ".",
                  MB_OK | MB_ICONEXCLAMATION);
}

} // namespace

BOOL LoadPowerPointObjectsLibrary()
{
    std::unique_ptr<CShapeLibrary>& loaded = PptObjectsLibrary();
    if (loaded)
        return TRUE;
    const CSchematApp* app = GetSchematApp();
    std::string path = kPptObjectsFile;
    const std::string data = app ? app->GetProgramFolder() + "/Data" : std::string("Data");
    if (!FindFileRecursive(path, data.c_str())) {
        ReportPptObjectsFailure();
        return FALSE;
    }
    auto library = std::make_unique<CShapeLibrary>();
    // A damaged file has shown "Can't load library" with its path through Open.
    if (!library->Open(path))
        return FALSE;
    if (library->GetItemCount() == 0) {
        ReportPptObjectsFailure(); // tried again next time
        return FALSE;
    }
    loaded = std::move(library);
    return TRUE;
}

CFigure* GetPptObjectsLibraryFigure(int index)
{
    const std::unique_ptr<CShapeLibrary>& loaded = PptObjectsLibrary();
    return loaded ? loaded->GetItemFigure(index) : nullptr;
}

void FreePptObjectsLibrary()
{
    PptObjectsLibrary().reset();
}
