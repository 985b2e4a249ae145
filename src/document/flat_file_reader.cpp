// Reading the flat document file: the header, the pages with their figure trees, the page
// setup, the saved view state and the drawing settings. Every count is checked against the
// bytes left before anything is made for it.

#include "core/archive_ex.h"
#include "core/file_records.h"
#include "core/font_table.h"
#include "core/formula_names.h"
#include "document/drawing_view_link.h"
#include "document/flat_file_format.h"
#include "document/page.h"
#include "document/schemat_doc.h"
#include "figures/group_figure.h"
#include "view/draw_context.h"

#include <array>
#include <memory>
#include <new>

namespace {

/// The fewest bytes a stored page takes: id, name length, id counter and its root group's
/// member count and figure base.
constexpr ULONGLONG kMinPageBytes = 4 + 4 + 4 + 4 + 64;
/// The entries of the unit table that a display unit indexes.

/// Gives each hyperlink of the tree the root of its stored page; none for an index that names
/// no page.
void ResolveLinks(CFigure& figure, const CDrawing& drawing)
{
    if (CHyperlink* link = figure.GetHyperlink()) {
        const CPage* page = drawing.GetPage(link->GetPageIndex());
        link->SetTargetPage(page ? page->GetRoot() : nullptr);
    }
    if (figure.GetType() != FigureType::Group)
        return;
    for (const auto& child : static_cast<CGroupFigure&>(figure).GetChildren())
        ResolveLinks(*child, drawing);
}

} // namespace

BOOL CSchematDoc::ReadBody(CArchiveEx& ar)
{
    LONG format = 0;
    ar.ReadLong(format);
    if (format < 0 || format > kFlatFileFormat)
        return FALSE;
    LONG flags = 0;
    if (format >= kFlatMagicFormat) {
        LONG reserved = 0;
        ar.ReadLong(flags);
        ar.ReadLong(reserved);
        std::array<char, kFlatFileMagic.size()> magic{};
        if (ar.Read(magic.data(), static_cast<UINT>(magic.size())) != magic.size() ||
            magic != kFlatFileMagic)
            return FALSE;
    } else if (format >= kFlatFlagsFormat) {
        ar.ReadLong(flags);
    }

    const BOOL hadPages = m_drawing.GetPageCount() > 0;
    ReadPages(ar, format);
    if (hadPages) {
        CDrawingViewLink* view = GetFirstDrawingView();
        if (CDrawContext* context = view ? view->GetDrawContext() : nullptr)
            context->SetPage(m_drawing.GetPage(0));
    }
    try {
        LONG units = 0;
        ar.ReadLong(units);
        if (!IsValidUnit(units))
            throw CArchiveException(CArchiveException::badSchema);
        m_drawing.SetUnits(units);
        m_pSavedViewState = std::make_unique<CSavedViewState>();
        ar.ReadDouble(m_pSavedViewState->pageSetup);
        UnpackPageSetup(m_pSavedViewState->pageSetup);
        SerializeViewState(ar, format, *m_pSavedViewState);
        if (format >= kGridBytesFormat) {
            BYTE grid = 0;
            BYTE pageBreaks = 0;
            ar.ReadByte(grid);
            ar.ReadByte(pageBreaks);
            m_bShowGrid = grid;
            m_bShowPageBreaks = pageBreaks;
        }
        CFontTable fonts;
        m_drawing.SerializeFile(ar, format, fonts, flags);
        RebuildFontCombo(fonts);
    } catch (...) {
        // Whatever failed after the pages, the pages and the view state go; the caller
        // reports the failure.
        m_drawing.DeletePages();
        m_pSavedViewState.reset();
        throw;
    }
    ResolvePageLinks();
    m_bLoaded = TRUE;
    m_bKeepItemExtent = TRUE;
    return TRUE;
}

void CSchematDoc::ReadPages(CArchiveEx& ar, int version)
{
    const LONG count = ReadRecordCount(ar, kMinPageBytes);
    m_drawing.DeletePages();
    try {
        for (LONG i = 0; i < count; ++i) {
            auto page = std::make_unique<CPage>();
            page->SetRoot(std::make_unique<CGroupFigure>());
            CPage& added = m_drawing.AddPage(std::move(page));
            LONG id = 0;
            std::string name;
            LONG counter = 0;
            ar.ReadLong(id);
            ar.ReadString(name);
            ar.ReadLong(counter);
            added.SetId(id);
            added.SetName(std::move(name));
            added.SetIdCounter(counter);
            added.GetRoot()->SerializeFile(ar, version);
        }
    } catch (...) {
        m_drawing.DeletePages(); // no page of a damaged file is kept
        throw;
    }
}

void CSchematDoc::ResolvePageLinks()
{
    for (int i = 0; i < m_drawing.GetPageCount(); ++i) {
        if (CGroupFigure* root = m_drawing.GetPage(i)->GetRoot())
            ResolveLinks(*root, m_drawing);
    }
}
