#pragma once

// The body of the metafile-to-shapes fuzz target, shared by the libFuzzer program under fuzz/
// and the test that replays its seeds. The bytes are read as an enhanced metafile, its records
// become imported-vector items and the items figures of a group; whatever the bytes hold, the
// reader either gives items or refuses the metafile, and building never fails on them.

#include "document/schemat_doc.h"
#include "exchange/emf_importer.h"
#include "figures/group_figure.h"
#include "platform/metafile/enh_metafile.h"
#include "view/area_draw_context.h"

#include <cstdint>
#include <cstdlib>
#include <span>

namespace emf_shapes_fuzz {

inline int Run(std::span<const std::uint8_t> bytes)
{
    const HENHMETAFILE metafile = SetEnhMetaFileBits(static_cast<UINT>(bytes.size()), bytes.data());
    if (!metafile)
        return 0;
    CSchematDoc document;
    CAreaDrawContext context;
    context.SetDrawing(&document.GetDrawing());
    CGroupFigure group;
    group.SetContext(&context);
    try {
        CEmfImporter importer(metafile, 1000, 1000, 1.0);
        if (importer.GetItems().size() > CEmfImporter::kMaxItems)
            std::abort();
        importer.BuildFigures(&group, nullptr);
    } catch (int) {
        // A metafile without a header is refused.
    }
    DeleteEnhMetaFile(metafile);
    return 0;
}

} // namespace emf_shapes_fuzz
