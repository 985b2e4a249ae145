// Presentations opened as new drawings.
#include "app/schemat_app.h"
#include "core/file_utilities.h"
#include "document/schemat_doc.h"
#include "library/library.h"
#include "platform/framework/message_box.h"
#include "platform/framework/string_table.h"
#include "ppt/import/ppt_importer.h"

namespace {

constexpr UINT kCannotOpenFileText = 33140; // "Cannot open the file"
constexpr UINT kOpenCaption = 33142; // "Open"

} // namespace

CSchematDoc* CSchematApp::ImportPowerPoint(const std::string& path)
{
    // Typed shapes are copies of the library's items; without it (a message has said so) they
    // make no figures and the rest of the slides still come in.
    (void)LoadPowerPointObjectsLibrary();
    CSchematDoc* document = NewDocument();
    if (document == nullptr)
        return nullptr;
    BOOL imported = FALSE;
    {
        CPptImporter importer(document, path);
        imported = importer.Import();
    }
    if (!imported) {
        // Not a presentation: the empty drawing goes, and the user is told.
        document->OnCloseDocument();
        MessageBox(LoadString(kCannotOpenFileText) + " " + path + ".", LoadString(kOpenCaption),
                   MB_OK | MB_ICONEXCLAMATION);
        return nullptr;
    }
    document->SetTitle(GetFileNameOfPath(path).empty() ? path : GetFileNameOfPath(path));
    document->OnDocumentLoaded();
    document->SetModifiedFlag(TRUE);
    return document;
}
