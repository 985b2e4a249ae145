#pragma once

// The body of the PICT fuzz target, shared by the libFuzzer program under fuzz/ and the tests
// that replay its seeds and the corpus. The bytes are read as a PICT file and its items become
// figures of a group; whatever the bytes hold, the reader gives items or refuses the file, and
// building the figures never fails for lack of a check in the reader.

#include "document/schemat_doc.h"
#include "exchange/pict_importer.h"
#include "figures/group_figure.h"
#include "view/area_draw_context.h"

#include <cstdint>
#include <cstdlib>
#include <span>

namespace pict_fuzz {

inline int Run(std::span<const std::uint8_t> bytes)
{
    CSchematDoc document;
    CAreaDrawContext context;
    context.SetDrawing(&document.GetDrawing());
    CGroupFigure group;
    group.SetContext(&context);
    CPictImporter importer(1.0);
    const int loaded = importer.LoadBytes(bytes);
    if (loaded != 0 && loaded != -1)
        std::abort();
    if (loaded == -1 && !importer.GetItems().empty())
        std::abort();
    if (importer.GetItems().size() > CPictImporter::kMaxItems + 8)
        std::abort();
    importer.BuildFigures(&group, nullptr);
    return 0;
}

} // namespace pict_fuzz
