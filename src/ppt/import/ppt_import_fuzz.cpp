/*
 * Drives an import from memory end to end, then the picture decoding on its own; only a failed
 * import gives -1, as the picture results are ignored.
 */
#include "ppt/import/ppt_import_fuzz.h"

#include "document/schemat_doc.h"
#include "figures/metafile_figure.h"
#include "figures/picture_figure.h"
#include "ppt/import/ppt_importer.h"
#include "storage/stream/memory_stream.h"

#include <algorithm>
#include <vector>

int FuzzImportPresentation(std::span<const std::uint8_t> bytes)
{
    std::vector<std::uint8_t> copy(bytes.begin(), bytes.end());
    // Empty input still gets storage, so the stream is not handed a null pointer.
    copy.reserve(1);
    CMemoryStream file(copy.data(), static_cast<std::uint32_t>(copy.size()), kStreamRead);
    CSchematDoc document;
    document.InitNewContents();
    // Declared after the document and the stream it uses, so it is destroyed before them.
    CPptImporter importer(&document, file);
    if (!importer.Import())
        return -1;
    if (const std::vector<PptPictureEntry>* pictures = importer.GetPictureList()) {
        // At most the first 64 pictures: each is decoded anew.
        const int count = static_cast<int>(std::min<std::size_t>(pictures->size(), 64));
        // Picture numbers start at 1: three entries give 1, 2 and 3.
        for (int number = 1; number <= count; ++number) {
            CPictureFigure picture;
            importer.ImportPicture(number, &picture);
            CMetafileFigure metafile;
            importer.ImportPicture(number, &metafile);
        }
    }
    return document.GetDrawing().GetPageCount();
}
