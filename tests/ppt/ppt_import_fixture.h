#pragma once

#include "document/schemat_doc.h"
#include "ppt/import/ppt_importer.h"
#include "ppt_fixture.h"
#include "storage/stream/temp_file.h"

#include <filesystem>
#include <string>
#include <system_error>

namespace ppt_fixture {

/// Writes the presentation to a scratch file and imports it into a new drawing in the document,
/// as the Power Point import does; false when the file could not be written or imported.
inline bool ImportPresentation(CSchematDoc& document, const Presentation& presentation)
{
    const std::string path = CreateTempName("pptimport");
    if (!WriteCompoundFile(path, presentation.Build()))
        return false;
    document.InitNewContents();
    bool imported = false;
    {
        CPptImporter importer(&document, path);
        imported = importer.Import() != FALSE;
    }
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    return imported;
}

} // namespace ppt_fixture
