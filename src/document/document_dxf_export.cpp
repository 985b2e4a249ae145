/*
 * Exports the group shown in a drawing view, or the first page's root group when no view supplies
 * one, as a DXF file. Bounds and fonts are gathered first, since the header needs the bounds and
 * the styles must be named before the tables are written.
 */
#include "core/font_table.h"
#include "document/drawing.h"
#include "document/drawing_view_link.h"
#include "document/page.h"
#include "document/schemat_doc.h"
#include "exchange/dxf_writer.h"
#include "figures/group_figure.h"

#include <string>

BOOL CSchematDoc::ExportDxf(const char* path)
{
    if (path == nullptr)
        return FALSE;
    CDrawingViewLink* view = GetActiveDrawingView();
    if (view == nullptr)
        view = GetFirstDrawingView();
    CGroupFigure* shown = view != nullptr ? view->GetShownFigure() : nullptr;
    if (shown == nullptr) {
        CPage* page = GetDrawing().GetPage(0);
        shown = page != nullptr ? page->GetRoot() : nullptr;
    }
    if (shown == nullptr)
        return FALSE;

    CDPoint min;
    CDPoint max;
    BOOL first = TRUE;
    shown->GetBoundsIfVisible(min, max, first);

    CFontTable fonts;
    CollectUsedFonts(fonts);
    CDxfWriter writer(path);
    // Font ids may have gaps, so each number up to the highest is looked up and the unused ones
    // are skipped.
    for (int id = 0; id <= fonts.GetHighestId(); ++id) {
        if (const FontTableEntry* entry = fonts.Find(static_cast<WORD>(id)))
            writer.MakeStyleName(id, entry->font.name.data());
    }
    writer.WriteHeader(GetDrawing(), min, max);
    writer.WriteTables();
    writer.WriteBlocksAndObjects(shown);
    return writer.Close();
}
