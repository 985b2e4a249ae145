#include "document/server_item.h"

#include "app/main_frm.h"
#include "app/schemat_app.h"
#include "core/compound_archive.h"
#include "core/font_table.h"
#include "core/numeric_conversion.h"
#include "document/drawing.h"
#include "document/page.h"
#include "document/saved_view_state.h"
#include "document/schemat_doc.h"
#include "figures/group_figure.h"
#include "platform/files/archive.h"
#include "platform/files/mem_file.h"
#include "platform/framework/registered_names.h"
#include "platform/gdi/dc.h"
#include "platform/metafile/enh_metafile.h"
#include "platform/metafile/metafile_dc.h"
#include "view/area_draw_context.h"
#include "view/draw_context.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr int kNativeFormatNumber = 37;
constexpr int kArchiveBufferSize = 4096;
/// The header words of embedding data, in the places of the format, flags, reserved word and
/// magic of a document.
constexpr LONG kEmbeddingHeader[5] = {99, 0, 1, 999, 666};

/// Truncates toward zero, as an int cast of the stored double does. A damaged figure's bounds
/// may be anything: a NaN gives 0 and values stop at +-2^27, so sums and differences of
/// extents stay inside an int.
LONG Truncated(double value)
{
    constexpr int kLimit = 1 << 27;
    return std::clamp(TruncateToInt(value), -kLimit, kLimit);
}

} // namespace

UINT NativeClipboardFormat()
{
    static const UINT format = RegisterClipboardFormat(kNativeFormatName);
    return format;
}

CDragRecord& GetDragRecord()
{
    CSchematApp* app = GetSchematApp();
    if (CMainFrame* frame = app ? app->GetActiveMainFrame() : nullptr)
        return frame->GetDragRecord();
    static CDragRecord record;
    return record;
}

CSchmSrvrItem::CSchmSrvrItem(CSchematDoc* document, CFigure* figure, BOOL ownsFigure)
    : m_pDocument(document), m_pFigure(figure), m_pContext(std::make_unique<CDrawContext>()),
      m_bOwnsFigure(ownsFigure), m_NativeFormat(NativeClipboardFormat())
{
    if (m_pDocument)
        m_pContext->SetDrawing(&m_pDocument->GetDrawing());
    ComputeExtent();
}

CSchmSrvrItem::~CSchmSrvrItem()
{
    if (m_bOwnsFigure)
        delete m_pFigure;
}

void CSchmSrvrItem::ComputeExtent()
{
    if (!m_pFigure)
        return;
    const CDPoint min = m_pFigure->GetBoundsMin();
    const CDPoint max = m_pFigure->GetBoundsMax();
    m_Box = CDRect(min.x, min.y, max.x, max.y);
    const bool empty = m_Box.right - m_Box.left == 0.0 || m_Box.bottom - m_Box.top == 0.0;
    if (m_pDocument && m_pDocument->IsContentLoaded() && empty) {
        // An empty page of a loaded document stands for the page itself.
        const CDrawing& drawing = m_pDocument->GetDrawing();
        m_Extent =
            RECT{0, 0, Truncated(drawing.GetPageWidth()), Truncated(drawing.GetPageHeight())};
        m_Box = CDRect(0, 0, m_Extent.right, m_Extent.bottom);
        m_Extent.right = Truncated(m_Extent.right * 10.0);
        m_Extent.bottom = Truncated(m_Extent.bottom * 10.0);
        return;
    }
    m_Extent =
        RECT{Truncated(Truncated(m_Box.left) * 10.0), Truncated(Truncated(m_Box.top) * 10.0),
             Truncated(Truncated(m_Box.right) * 10.0), Truncated(Truncated(m_Box.bottom) * 10.0)};
    // An empty copied figure is 100 mm in each empty direction.
    if (m_Extent.right - m_Extent.left == 0) {
        m_Extent.right = 10000;
        m_Box.right = 1000.0;
        m_pFigure->Width.SetDouble(1000.0);
    }
    if (m_Extent.bottom - m_Extent.top == 0) {
        m_Extent.bottom = 10000;
        m_Box.bottom = 1000.0;
        m_pFigure->Height.SetDouble(1000.0);
    }
}

SIZE CSchmSrvrItem::GetExtent() const
{
    return SIZE{m_Extent.right - m_Extent.left, m_Extent.bottom - m_Extent.top};
}

void CSchmSrvrItem::SetExtent(SIZE extent)
{
    m_Extent.right = m_Extent.left + extent.cx;
    m_Extent.bottom = m_Extent.top + extent.cy;
}

BOOL CSchmSrvrItem::OnGetExtent(int aspect, SIZE& size)
{
    if (aspect != 1) // DVASPECT_CONTENT
        return FALSE;
    const SIZE extent = GetExtent();
    size = SIZE{extent.cx + kMargin, extent.cy + kMargin};
    return TRUE;
}

BOOL CSchmSrvrItem::OnDoVerb(int verb)
{
    if (verb < -2 || verb > 1)
        return FALSE;
    // Opening shows the document in a window of its own, which an embedding container asks
    // for; no container embeds our objects here, so there is nothing more to open.
    return TRUE;
}

// ---- Native data

void CSchmSrvrItem::Serialize(CArchive& ar)
{
    if (ar.IsLoading() || !m_pDocument || !m_pFigure)
        return;
    CDrawing& drawing = m_pDocument->GetDrawing();
    CCompoundArchive compound(ar);
    CArchiveEx& out = compound.Get();
    for (const LONG word : kEmbeddingHeader)
        out.WriteLong(word);
    out.WriteLong(static_cast<LONG>(1)); // one page
    out.WriteLong(static_cast<LONG>(1)); // its id
    out.WriteString(kEmbeddedPageName);
    out.WriteLong(static_cast<LONG>(0)); // its id counter
    m_pFigure->SetContext(nullptr);
    m_pFigure->SerializeFile(out, kNativeFormatNumber);
    out.WriteLong(static_cast<LONG>(m_pDocument->GetUnits()));
    for (int i = 0; i < 6; ++i)
        out.WriteDouble(0.0);
    const CSavedViewState defaults;
    for (const int option : defaults.gridOptions)
        out.WriteLong(static_cast<LONG>(option));
    out.WriteByte(static_cast<BYTE>(defaults.snapOn));
    for (const int option : defaults.snapOptions)
        out.WriteByte(static_cast<BYTE>(option));
    out.WriteByte(static_cast<BYTE>(defaults.glueOn));
    for (const int option : defaults.glueOptions)
        out.WriteByte(static_cast<BYTE>(option));
    out.WriteLong(static_cast<LONG>(m_pDocument->IsGridShown() ? 1 : 0));
    out.WriteLong(static_cast<LONG>(*m_pDocument->GetPageBreaksFlag() ? 1 : 0));
    CFontTable fonts;
    m_pDocument->CollectUsedFonts(fonts);
    // The embedded picture is drawn at scale 1:1; the drawing's own scale is put back.
    const std::string numerator = drawing.GetScaleNumerator();
    const std::string denominator = drawing.GetScaleDenominator();
    const double factor = drawing.GetScaleFactor();
    drawing.SetScaleNumerator("1");
    drawing.SetScaleDenominator("1");
    drawing.GetScaleFactorCell().SetValue(1.0);
    try {
        drawing.SerializeFile(out, kNativeFormatNumber, fonts, 0);
    } catch (...) {
        drawing.SetScaleNumerator(numerator);
        drawing.SetScaleDenominator(denominator);
        drawing.GetScaleFactorCell().SetValue(factor);
        throw;
    }
    drawing.SetScaleNumerator(numerator);
    drawing.SetScaleDenominator(denominator);
    drawing.GetScaleFactorCell().SetValue(factor);
    compound.Close();
}

void CSchmSrvrItem::AddNativeData(COleDataSource& source)
{
    if (!m_pFigure)
        return;
    CSharedFile file;
    {
        CArchiveEx ar(&file, CArchiveEx::store, kArchiveBufferSize);
        ar.SetFrameworkForm(TRUE);
        ar.m_pDocument = m_pDocument;
        LONG flags = CSchematDoc::ContainsOleFigure(m_pFigure) ? kHasOleFigure : 0;
        if (m_pOrigin)
            flags |= kHasOrigin;
        ar.WriteLong(flags);
        m_pFigure->SetContext(nullptr);
        m_pFigure->SerializeFile(ar, kNativeFormatNumber);
        if (m_pFontTable) {
            m_pFontTable->SerializeFile(ar);
            m_pFontTable = nullptr; // written once, then forgotten
        } else {
            CFontTable fonts;
            // A library item's fonts come with the item; without them the table is empty.
            if (m_pDocument && !m_pLibraryObject)
                m_pFigure->CollectFonts(fonts, m_pDocument->GetDrawing().GetFonts());
            fonts.SerializeFile(ar);
        }
        ar.WriteLong(static_cast<LONG>(m_pLibraryObject ? 1 : 0));
        if (m_pLibraryObject)
            m_pLibraryObject->Save(ar);
        if (m_pOrigin) {
            ar.WriteDouble(m_pOrigin->x);
            ar.WriteDouble(m_pOrigin->y);
        }
        ar.Close();
    }
    source.CacheGlobalData(m_NativeFormat, file.Detach());
}

NativeClipboardData CSchmSrvrItem::ReadNativeData(HGLOBAL block, CSchematDoc* document)
{
    // The block is read where it lies, locked for the whole read.
    struct BlockLock {
        HGLOBAL block;
        BYTE* bytes;
        explicit BlockLock(HGLOBAL locked)
            : block(locked), bytes(locked ? static_cast<BYTE*>(GlobalLock(locked)) : nullptr)
        {
        }
        ~BlockLock()
        {
            if (bytes)
                GlobalUnlock(block);
        }
        BlockLock(const BlockLock&) = delete;
        BlockLock& operator=(const BlockLock&) = delete;
    } locked(block);
    if (!locked.bytes)
        return ReadNativeData(std::span<const BYTE>(), document);
    return ReadNativeData(std::span<const BYTE>(locked.bytes, GlobalSize(block)), document);
}

NativeClipboardData CSchmSrvrItem::ReadNativeData(std::span<const BYTE> bytes,
                                                  CSchematDoc* document)
{
    NativeClipboardData data;
    CMemFile file;
    file.AttachReadOnly(bytes);
    CArchiveEx ar(&file, CArchiveEx::load, kArchiveBufferSize);
    ar.SetFrameworkForm(TRUE);
    ar.m_pDocument = document;
    ar.ReadLong(data.flags);
    data.figure = std::make_unique<CGroupFigure>();
    data.figure->SerializeFile(ar, kNativeFormatNumber);
    data.fonts = std::make_unique<CFontTable>();
    data.fonts->SerializeFile(ar);
    LONG library = 0;
    ar.ReadLong(library);
    if (library != 0) {
        data.libraryObject = std::make_unique<CLibraryObject>();
        data.libraryObject->Load(ar);
    }
    if (data.flags & kHasOrigin) {
        CDPoint origin;
        ar.ReadDouble(origin.x);
        ar.ReadDouble(origin.y);
        data.origin = origin;
    }
    return data;
}

// ---- Pictures

BOOL CSchmSrvrItem::OnDraw(CDC* dc, SIZE& /*size*/)
{
    if (!dc)
        return FALSE;
    const SIZE extent = GetExtent();
    const int windowX = extent.cx + kMargin;
    const int windowY = extent.cy + kMargin;
    dc->SetMapMode(MM_ANISOTROPIC);
    dc->SetWindowOrg(0, 0);
    dc->SetWindowExt(windowX, windowY);
    // The picture has its size on paper at the screen's resolution.
    const double perUnit = m_pContext->GetPixelsPerUnitX();
    dc->SetViewportExt(TruncateToInt(windowX * perUnit * 0.1),
                       TruncateToInt(windowY * perUnit * 0.1));
    if (!m_pFigure)
        return TRUE;

    // The box fills the logical rectangle from (500, 500): ten logical units per document unit.
    CAreaDrawContext area;
    CDrawing* drawing = m_pDocument ? &m_pDocument->GetDrawing() : nullptr;
    area.SetDrawing(drawing);
    area.GetOrigin() = CDPoint(0, 0);
    area.GetScrollOffset() = CDPoint(kMargin / 2, kMargin / 2);
    area.SetAreaOrigin(CDPoint(m_Box.left, m_Box.top));
    const double scale = area.GetDrawingScale();
    if (drawing) {
        area.SetPageWidth(drawing->GetPageWidth() * scale);
        area.SetPageHeight(drawing->GetPageHeight() * scale);
    }
    area.SetPixelsPerUnitX(10.0 * scale);
    area.SetPixelsPerUnitY(10.0 * scale);
    area.SetZoom(1.0);
    area.RecalcScale();
    area.SetChangeRect(CDRect(m_Box.left, m_Box.top, m_Box.right, m_Box.bottom));
    area.SetDC(dc);
    CDrawContext* previous = m_pFigure->GetContext();
    m_pFigure->SetContext(&area);
    m_pFigure->GetDisplayRect(); // where it shows in this picture
    m_pFigure->Draw();
    m_pFigure->SetContext(previous);
    area.SetDC(nullptr);
    return TRUE;
}

BOOL CSchmSrvrItem::OnRenderData(const FORMATETC& request, STGMEDIUM& medium)
{
    if (request.lindex != -1)
        return FALSE;
    if (request.cfFormat == CF_ENHMETAFILE)
        return RenderEnhMetaFile(request, medium);
    // CF_METAFILEPICT would be the framework's rendering through OnDraw; Windows metafiles
    // are not offered here.
    return FALSE;
}

BOOL CSchmSrvrItem::RenderEnhMetaFile(const FORMATETC& request, STGMEDIUM& medium)
{
    if ((request.tymed & TYMED_ENHMF) == 0 || medium.hGlobal != 0)
        return FALSE;
    std::unique_ptr<CMetaFileDC> dc =
        CreateEnhMetaFile(nullptr, nullptr, nullptr, "Schemograph\0\0");
    if (!dc)
        return FALSE;
    SIZE size{0, 0};
    const BOOL drawn = OnDraw(dc.get(), size);
    const HENHMETAFILE emf = CloseEnhMetaFile(std::move(dc));
    if (!drawn || !emf) {
        if (emf)
            DeleteEnhMetaFile(emf);
        return FALSE;
    }
    const std::span<const BYTE> bytes = GetEnhMetaFileBytes(emf);
    const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, bytes.size());
    if (block) {
        if (void* to = GlobalLock(block); to && !bytes.empty())
            std::memcpy(to, bytes.data(), bytes.size());
        GlobalUnlock(block);
    }
    DeleteEnhMetaFile(emf);
    if (!block)
        return FALSE;
    medium.tymed = TYMED_ENHMF;
    medium.hGlobal = block;
    return TRUE;
}

// ---- Clipboard and drag

std::unique_ptr<COleDataSource> CSchmSrvrItem::OnGetClipboardData(BOOL /*includeLink*/,
                                                                  const POINT* /*offset*/,
                                                                  const SIZE* /*size*/)
{
    auto source = std::make_unique<COleDataSource>();
    AddNativeData(*source);
    // The embedding data and the object descriptor of the framework: no other program can
    // embed our objects here, so only the native data and the pictures are offered.
    if (m_bDelayEmf) {
        FORMATETC request;
        request.cfFormat = CF_ENHMETAFILE;
        request.tymed = TYMED_ENHMF;
        source->DelayRenderData(CF_ENHMETAFILE, &request);
        source->SetRenderer([this](const FORMATETC& asked, STGMEDIUM& medium) {
            return OnRenderData(asked, medium);
        });
    }
    return source;
}

BOOL CSchmSrvrItem::CopyToClipboard(BOOL includeLink)
{
    std::unique_ptr<COleDataSource> source = OnGetClipboardData(includeLink, nullptr, nullptr);
    return source->CopyToClipboard();
}

DROPEFFECT CSchmSrvrItem::DoDragDrop(const RECT& itemRect, POINT offset, BOOL includeLink,
                                     DROPEFFECT effects, const RECT* startRect)
{
    const SIZE size{itemRect.right - itemRect.left, itemRect.bottom - itemRect.top};
    std::unique_ptr<COleDataSource> source = OnGetClipboardData(includeLink, &offset, &size);
    // No link source is offered here, so the link effect is never added.
    const RECT start =
        startRect ? *startRect : RECT{itemRect.left, itemRect.top, itemRect.left, itemRect.top};
    CItemDropSource dropSource;
    return source->DoDragDrop(effects, &start, &dropSource);
}

SCODE_DRAG CItemDropSource::QueryContinueDrag(BOOL escapePressed, DWORD keyState)
{
    const CDragRecord& record = GetDragRecord();
    if (record.currentView && record.currentView == record.startView &&
        record.currentFigure == record.startFigure)
        return DRAGDROP_S_CANCEL; // back over its own view and page: the view moves it itself
    return COleDropSource::QueryContinueDrag(escapePressed, keyState);
}

SCODE_DRAG CItemDropSource::GiveFeedback(DROPEFFECT effect)
{
    switch (effect) {
    case 16:
    case 32:
    case 64:
    case 128: return 0; // S_OK: the target's cursor stays
    default: return COleDropSource::GiveFeedback(effect);
    }
}
