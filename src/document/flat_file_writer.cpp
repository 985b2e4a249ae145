// Writing the flat document file: the header, the pages with their figure trees, the page
// setup, the saved view state and the drawing settings; and the data blocks after the body.

#include "core/archive_ex.h"
#include "core/file_records.h"
#include "core/font_table.h"
#include "document/drawing_view_link.h"
#include "document/flat_file_format.h"
#include "document/page.h"
#include "document/schemat_doc.h"
#include "figures/group_figure.h"
#include "platform/memory/global_memory.h"

#include <cmath>
#include <cstdint>

BOOL CSchematDoc::SerializeFile(CArchiveEx& ar)
{
    if (ar.IsLoading())
        return ReadBody(ar);
    WriteBody(ar);
    return TRUE;
}

void CSchematDoc::WriteBody(CArchiveEx& ar)
{
    CFontTable fonts;
    WriteBodyHead(ar, fonts);
    ar.WriteByte(m_bShowGrid ? 1 : 0);
    ar.WriteByte(m_bShowPageBreaks ? 1 : 0);
    m_drawing.SerializeFile(ar, kFlatFileFormat, fonts, 0);
}

void CSchematDoc::WriteBodyHead(CArchiveEx& ar, CFontTable& fonts)
{
    // The used fonts (CollectUsedFonts) are gathered while the pages are written; the table
    // goes out after them.
    ar.WriteLong(static_cast<LONG>(kFlatFileFormat));
    ar.WriteLong(static_cast<LONG>(0)); // flags
    ar.WriteLong(static_cast<LONG>(0)); // reserved
    ar.Write(kFlatFileMagic.data(), static_cast<UINT>(kFlatFileMagic.size()));
    ar.WriteLong(static_cast<LONG>(m_drawing.GetPageCount()));

    CDrawContext* pageContext = nullptr;
    const CDrawingViewLink* savedView = FindSavedView(pageContext);
    for (int i = 0; i < m_drawing.GetPageCount(); ++i) {
        CPage* page = m_drawing.GetPage(i);
        ar.WriteLong(static_cast<LONG>(page->GetId()));
        ar.WriteString(page->GetName());
        ar.WriteLong(static_cast<LONG>(page->GetIdCounter()));
        page->GetRoot()->StoreCollectingFonts(ar, kFlatFileFormat, fonts, m_drawing.GetFonts());
    }
    AddDefaultFont(fonts);

    ar.WriteLong(static_cast<LONG>(m_drawing.GetUnits()));
    ar.WriteDouble(PackPageSetup());
    CSavedViewState state;
    if (savedView)
        savedView->SaveViewState(state);
    SerializeViewState(ar, kFlatFileFormat, state);
}

CDrawingViewLink* CSchematDoc::FindSavedView(CDrawContext*& pageContext) const
{
    pageContext = nullptr;
    for (int i = 0; i < m_drawing.GetPageCount(); ++i) {
        const CGroupFigure* root = m_drawing.GetPage(i)->GetRoot();
        for (CDrawingViewLink* view : m_drawingViews) {
            if (view->GetShownFigure() != root)
                continue;
            pageContext = view->GetDrawContext();
            return view;
        }
    }
    // No view shows a page: the settings of the last drawing view, without its context.
    return m_drawingViews.empty() ? nullptr : m_drawingViews.back();
}

void CSchematDoc::SerializeViewState(CArchiveEx& ar, int version, CSavedViewState& state)
{
    SerializeDouble(ar, state.pageOffsetY);
    for (double& length : state.gridLengths)
        SerializeDouble(ar, length);
    SerializeLong(ar, state.gridOptions[0]);
    SerializeLong(ar, state.gridOptions[1]);
    if (ar.IsStoring() || version >= kAllGridOptionsFormat) {
        SerializeLong(ar, state.gridOptions[2]);
        SerializeLong(ar, state.gridOptions[3]);
    }
    if (ar.IsLoading() && version < kSnapGlueFormat)
        return;
    SerializeIntAsByte(ar, state.snapOn);
    for (int& option : state.snapOptions)
        SerializeIntAsByte(ar, option);
    SerializeIntAsByte(ar, state.glueOn);
    for (int& option : state.glueOptions)
        SerializeIntAsByte(ar, option);
}

double CSchematDoc::PackPageSetup() const
{
    const double digits = m_pageSetup.nPrintOrder + 10.0 * m_pageSetup.nPrintPlacement +
                          100.0 * m_pageSetup.nOrientation + 1000.0 * m_drawing.GetPrintFitMode() +
                          10000.0 * m_drawing.GetPrintSheets();
    // The scale goes in as its 16-bit pattern: a negative scale (one read from a file whose five
    // fraction digits exceed a short) would otherwise borrow from the digits and change them,
    // while its pattern reads back to the same short.
    const auto scale = static_cast<std::uint16_t>(m_pageSetup.nPrintScale);
    return -(digits + scale / 100000.0);
}

void CSchematDoc::UnpackPageSetup(double value)
{
    // Also a stored number that is not a number, and an infinite one, which has no digits.
    if (!(value < 0.0) || std::isinf(value)) {
        m_pageSetup.nPrintOrder = 1;
        m_pageSetup.nPrintPlacement = 2;
        m_pageSetup.nOrientation = 1;
        m_pageSetup.nPrintScale = 100;
        return;
    }
    double packed = -value;
    if (!(packed < kMaxPackedPageSetup))
        packed = std::fmod(packed, 100000.0); // only the five digits and the scale count
    const double whole = std::floor(packed);
    const auto scale = static_cast<int>((packed - whole + 0.0000001) * 100000.0);
    m_pageSetup.nPrintScale = scale == 0 ? short{100} : static_cast<short>(scale);
    auto digits = static_cast<long long>(whole);
    const auto next = [&digits]() {
        const auto digit = static_cast<BYTE>(digits % 10);
        digits /= 10;
        return digit;
    };
    m_pageSetup.nPrintOrder = next();
    m_pageSetup.nPrintPlacement = next();
    m_pageSetup.nOrientation = next();
    m_drawing.SetPrintFitMode(next());
    m_drawing.SetPrintSheets(next());
}

void CSchematDoc::SerializeDataBlocks(CArchiveEx& ar)
{
    if (ar.IsStoring()) {
        for (const DocumentDataBlock& block : m_dataBlocks) {
            const std::size_t size = GlobalSize(block.block);
            ar.WriteLong(static_cast<DWORD>(size));
            ar.WriteLong(static_cast<LONG>(block.tag));
            if (const void* bytes = GlobalLock(block.block); bytes && size > 0)
                ar.Write(bytes, static_cast<UINT>(size));
            GlobalUnlock(block.block);
        }
        return;
    }
    for (const DocumentDataBlock& block : m_dataBlocks)
        GlobalFree(block.block); // the blocks of the file read replace any held before
    m_dataBlocks.clear();
    // Blocks run to the end of the file; a block that is not there whole ends them quietly.
    while (ar.GetBytesLeft() >= sizeof(DWORD)) {
        DWORD size = 0;
        LONG tag = 0;
        ar.ReadLong(size);
        if (ar.GetBytesLeft() < sizeof(LONG))
            return;
        ar.ReadLong(tag);
        if (size > ar.GetBytesLeft())
            return;
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
        if (!block)
            return;
        void* bytes = GlobalLock(block);
        const UINT read = size > 0 && bytes ? ar.Read(bytes, size) : 0;
        GlobalUnlock(block);
        if (read != size) {
            GlobalFree(block);
            return;
        }
        m_dataBlocks.push_back({block, tag});
    }
}
