// The preview of a drop: the dragged data becomes the figures a drop will insert, bound to the
// view's context and placed in the shown group's frame around the pointer, though not yet
// members of any group. Own figure data is read with the bounded reader of the clipboard, so
// another program's damaged data gives no preview and leaves nothing behind. After a rest of
// the pointer the figures are rendered once into an image shown in place of their outlines.

#include "commands/transfer_support.h"
#include "core/font_table.h"
#include "document/drawing.h"
#include "document/page.h"
#include "document/schemat_doc.h"
#include "document/server_item.h"
#include "figure/figure.h"
#include "figures/group_figure.h"
#include "figures/metafile_figure.h"
#include "figures/picture_figure.h"
#include "platform/gdi/bitmap.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/pen.h"
#include "platform/gdi/rgn.h"
#include "platform/metafile/enh_metafile.h"
#include "platform/ole/clipboard.h"
#include "platform/ole/data_object.h"
#include "platform/text/locale_table.h"
#include "render/dib_file.h"
#include "render/packed_dib_conversion.h"
#include "view/area_draw_context.h"
#include "view/draw_context.h"
#include "view/schemat_view.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numeric>
#include <span>

namespace {

/// The most bytes a drop takes of one format, and of text.
constexpr std::size_t kMaxDroppedData = std::size_t{256} << 20;
constexpr std::size_t kMaxDroppedText = std::size_t{16} << 20;
constexpr int kMaxPreviewOutlines = 5;
constexpr int kTrackWhole = 3;
constexpr int kTrackNone = -1;
/// Hover images of this many pixels or more are not made, nor sides longer than an image's.
constexpr long long kMaxHoverImagePixels = 2000000;
constexpr double kMaxHoverImageSide = 32767.0;

/// Widens the box by the point.
void Widen(CDRect& box, bool& any, CDPoint point)
{
    if (!any) {
        box = CDRect(point.x, point.y, point.x, point.y);
        any = true;
        return;
    }
    box.left = std::min(box.left, point.x);
    box.top = std::min(box.top, point.y);
    box.right = std::max(box.right, point.x);
    box.bottom = std::max(box.bottom, point.y);
}

} // namespace

// ---- Choosing the data

int CSchematView::PrepareDropPreview(COleDataObject* data, int x, int y)
{
    m_nDropKind = DropNothing;
    m_nPreviewCount = 0;
    if (!data || !m_pDoc || !m_pShownFigure || !m_pContext)
        return DropNothing;
    const UINT native = NativeClipboardFormat();
    const UINT library = LibraryObjectClipboardFormat();
    int kind = DropNothing;
    try {
        if (data->IsDataAvailable(native)) {
            kind = PreviewNativeData(data, x, y, native);
        } else if (data->IsDataAvailable(library)) {
            kind = PreviewNativeData(data, x, y, library);
        } else if (data->IsDataAvailable(CF_BITMAP)) {
            kind = PreviewBitmap(data, x, y);
            if (kind == DropNothing)
                kind = PreviewOleObject(data, x, y);
        } else if (data->IsDataAvailable(CF_METAFILEPICT) ||
                   data->IsDataAvailable(CF_ENHMETAFILE)) {
            kind = PreviewMetafile(data, x, y);
            if (kind == DropNothing)
                kind = PreviewOleObject(data, x, y);
        } else {
            kind = PreviewOleObject(data, x, y);
            if (kind == DropNothing)
                kind = PreviewText(data, x, y);
        }
    } catch (...) {
        // Data that cannot be read shows nothing, and says nothing during the drag.
        kind = DropNothing;
    }
    if (kind == DropNothing) {
        DeletePreviewFigures();
        m_nPreviewCount = 0;
        return DropNothing;
    }
    m_nDropKind = kind;
    for (CFigure* figure : m_PreviewFigures) {
        figure->RecalcGeometry();
        figure->UpdateBounds();
    }
    // The drag positions start at the pointer.
    CDPoint document(x, y);
    m_pContext->DeviceToDocPoint(document);
    m_ptMouseDevice = POINT{x, y};
    m_ptPrevMouseDevice = m_ptMouseDevice;
    m_ptPressRaw = m_ptPress = document;
    m_ptPrevRaw = m_ptPrevious = document;
    m_ptCurrentRaw = m_ptCurrent = document;
    m_bPreviewDrawn = FALSE;
    m_bFeedbackCurrent = FALSE;
    m_bHoverImageShown = FALSE;
    return kind;
}

// ---- Own figure data

int CSchematView::PreviewNativeData(COleDataObject* data, int x, int y, UINT format)
{
    // Read where the data lies, as Paste does: a copy of a large block costs a part of the read.
    NativeClipboardData read;
    if (!data->ReadBytesInPlace(format, kMaxDroppedData, [&](std::span<const BYTE> bytes) {
            read = CSchmSrvrItem::ReadNativeData(bytes, m_pDoc);
        }))
        return DropNothing;
    CGroupFigure* group = read.figure.get();
    if (!group)
        return DropNothing;
    const bool libraryData = format == LibraryObjectClipboardFormat();
    CDrawContext& context = *m_pContext;
    const FigureTransform frame = GetShownGroupFrame();
    group->SetContext(&context);

    context.BeginChange();
    std::vector<CFigure*> members;
    {
        // The members take new ids of the page; formulas among them follow their ids.
        CIdRenumbering renumbering(context);
        members = BindTransferMembers(*group, context, m_pShownFigure, frame);
        m_pDoc->RemapFonts(members, read.fonts.get());

        // The members come to the drawing's scale.
        const double scale = context.GetDrawingScale();
        if (!libraryData) {
            ApplyDrawingScaleToGroup(*group, frame);
        } else if (!members.empty()) {
            // A library figure keeps its own size rules; its pin is the group's centre.
            CFigure* first = members.front();
            if (scale != 1.0 && context.GetDrawing()) {
                context.BeginChange();
                context.CellChanged(&context.GetDrawing()->GetScaleFactorCell(), nullptr);
                context.EndChange();
            }
            group->Width.SetValue(2 * first->OriginX.GetValue());
            group->Height.SetValue(2 * first->OriginY.GetValue());
        }
    }

    // The block's centre comes to the pointer.
    CDPoint pointer(x, y);
    context.DeviceToDocPoint(pointer);
    const CDPoint centre = m_pShownFigure->LocalToPage(
        CDPoint(group->Width.GetValue() / 2, group->Height.GetValue() / 2));
    const CDPoint placement(pointer.x - centre.x, pointer.y - centre.y);

    m_nPreviewCount = static_cast<int>(members.size());
    if (m_nPreviewCount > kMaxPreviewOutlines) {
        CDRect box;
        bool any = false;
        for (CFigure* member : members) {
            member->RecalcGeometry();
            member->UpdateBounds();
            if (member->IsRouted() || member->GetHandles().size() < 7) {
                Widen(box, any, member->GetBoundsMin());
                Widen(box, any, member->GetBoundsMax());
                continue;
            }
            for (const int handle : {0, 2, 4, 6})
                Widen(box, any, member->LocalToPage(member->HandleRecordPoint(handle)));
        }
        m_RubberBand = CDRect(box.left + placement.x, box.top + placement.y,
                              box.right + placement.x, box.bottom + placement.y);
    }
    for (CFigure* member : members) {
        // Plain positions, so that the moves of the drag stick. Each cell leaves the registry
        // first: a position that read the shown group would stay listed as its reader, and a
        // change of the group would write to it after the preview has gone.
        const auto makePlain = [member](CCell& cell) {
            member->ReleaseCellLinks(&cell);
            cell.ClearFormula();
        };
        if (member->Is2D()) {
            makePlain(member->OriginX);
            makePlain(member->OriginY);
        } else {
            makePlain(member->BeginX());
            makePlain(member->BeginY());
            makePlain(member->EndX());
            makePlain(member->EndY());
        }
        member->MoveBy(placement);
    }
    context.EndChange();

    // The members leave the transfer group, which goes.
    std::vector<int> all(group->GetChildCount());
    std::iota(all.begin(), all.end(), 0);
    for (std::unique_ptr<CFigure>& member : group->TakeChildren(all))
        m_PreviewFigures.push_back(member.release());
    group->Unlink(0);
    return libraryData ? DropLibraryObject : DropOwnFigures;
}

// ---- Text, pictures, metafiles

int CSchematView::PreviewText(COleDataObject* data, int x, int y)
{
    if (!data->IsDataAvailable(CF_TEXT))
        return DropNothing;
    CDPoint point(x, y);
    m_pContext->DeviceToDocPoint(point);
    std::vector<BYTE> bytes;
    if (!data->GetBytes(CF_TEXT, bytes, kMaxDroppedText))
        return DropNothing;
    const void* zero = bytes.empty() ? nullptr : std::memchr(bytes.data(), 0, bytes.size());
    const std::size_t length =
        zero ? static_cast<std::size_t>(static_cast<const BYTE*>(zero) - bytes.data())
             : bytes.size();
    const std::string text(reinterpret_cast<const char*>(bytes.data()), length);
    if (text.empty())
        return DropNothing;
    std::unique_ptr<CFigure> figure = CreateTextBoxFigure(point, text, {}, 0);
    if (!figure)
        return DropNothing;
    m_PreviewFigures.push_back(figure.release());
    return DropText;
}

int CSchematView::PreviewBitmap(COleDataObject* data, int x, int y)
{
    CDPoint device(x, y);
    const CDPoint local = m_pShownFigure->PageToLocal(m_pContext->DeviceToDocPoint(device));
    const HBITMAP bitmap = ReadDataBitmap(*data, kMaxDroppedData);
    if (!bitmap)
        return DropNothing;
    std::unique_ptr<CPictureFigure> picture;
    try {
        picture = std::make_unique<CPictureFigure>();
        picture->SetContext(m_pContext.get());
        picture->SetParent(m_pShownFigure);
        picture->SetParentTransform(GetShownGroupFrame());
        picture->SetBitmap(bitmap, 0, local.x, local.y);
    } catch (...) {
        return DropNothing;
    }
    const CDrawing* drawing = m_pContext->GetDrawing();
    picture->SetLayer(drawing ? drawing->GetCurrentLayer() : 0);
    m_PreviewFigures.push_back(picture.release());
    return DropBitmap;
}

int CSchematView::PreviewOleObject(COleDataObject* /*data*/, int /*x*/, int /*y*/)
{
    // No program embeds its objects in ours here: no item can be made from the data.
    return DropNothing;
}

int CSchematView::PreviewMetafile(COleDataObject* data, int x, int y)
{
    if (!data->IsDataAvailable(CF_ENHMETAFILE))
        return DropNothing;
    std::vector<BYTE> bytes;
    if (!data->GetBytes(CF_ENHMETAFILE, bytes, kMaxDroppedData) || bytes.empty())
        return DropNothing;
    const HENHMETAFILE emf = SetEnhMetaFileBits(static_cast<UINT>(bytes.size()), bytes.data());
    if (!emf)
        return DropNothing;
    CDPoint device(x, y);
    const CDPoint local = m_pShownFigure->PageToLocal(m_pContext->DeviceToDocPoint(device));
    std::unique_ptr<CMetafileFigure> metafile;
    try {
        metafile = std::make_unique<CMetafileFigure>();
        metafile->SetContext(m_pContext.get());
        metafile->SetParent(m_pShownFigure);
        metafile->SetParentTransform(GetShownGroupFrame());
        metafile->SetPinPosition(local.x, local.y);
        if (!metafile->SetMetafile(emf))
            return DropNothing;
    } catch (...) {
        return DropNothing;
    }
    const CDrawing* drawing = m_pContext->GetDrawing();
    metafile->SetLayer(drawing ? drawing->GetCurrentLayer() : 0);
    m_PreviewFigures.push_back(metafile.release());
    return DropMetafile;
}

// ---- The hover image

BOOL CSchematView::BuildHoverImage()
{
    CDRect box;
    bool any = false;
    for (CFigure* figure : m_PreviewFigures) {
        if (figure->GetType() == FigureType::Group)
            static_cast<CGroupFigure*>(figure)->UpdateChildrenRecursive();
        figure->RecalcGeometry();
        figure->UpdateBounds();
        figure->GetDisplayRect();
    }
    for (CFigure* figure : m_PreviewFigures) {
        if (figure->GetType() == FigureType::Guide)
            continue;
        Widen(box, any, figure->GetBoundsMin());
        Widen(box, any, figure->GetBoundsMax());
    }
    if (!any)
        return FALSE;
    const CDPoint min(box.left, box.top);
    m_hoverImageOffset = CDPoint(m_ptPrevious.x - min.x, m_ptPrevious.y - min.y);

    CAreaDrawContext area;
    area.SetPage(m_pContext->GetPage());
    area.SetDrawing(m_pContext->GetDrawing());
    area.GetOrigin() = CDPoint(0, 0);
    area.GetScrollOffset() = CDPoint(0, 0);
    area.SetAreaOrigin(min);
    area.SetPageWidth(box.right - box.left);
    area.SetPageHeight(box.bottom - box.top);
    area.SetPixelsPerUnitX(m_pContext->GetPixelsPerUnitX());
    area.SetPixelsPerUnitY(m_pContext->GetPixelsPerUnitY());
    area.SetZoom(m_pContext->GetZoom());
    area.RecalcScale();
    CDPoint size(box.right - box.left, box.bottom - box.top);
    area.DocToDeviceSize(size);
    const double width = std::floor(std::fabs(size.x) + 0.5) + 1;
    const double height = std::floor(std::fabs(size.y) + 0.5) + 1;
    // An image is limited in all and on each side.
    if (!(width <= kMaxHoverImageSide) || !(height <= kMaxHoverImageSide) ||
        width * height >= static_cast<double>(kMaxHoverImagePixels))
        return FALSE;
    m_hoverImageSize = SIZE{static_cast<LONG>(width), static_cast<LONG>(height)};

    CClientDC screen(nullptr);
    auto image = std::make_unique<CBitmap>();
    if (!image->CreateCompatibleBitmap(&screen, m_hoverImageSize.cx, m_hoverImageSize.cy))
        return FALSE;
    CDC memory;
    memory.CreateCompatibleDC(&screen);
    CBitmap* old = memory.SelectObject(image.get());
    memory.FillSolidRect(0, 0, m_hoverImageSize.cx, m_hoverImageSize.cy, RGB(255, 255, 255));
    area.SetChangeRect(
        area.DeviceToDocRect(RECT{0, 0, m_hoverImageSize.cx, m_hoverImageSize.cy}));
    area.SetDC(&memory);
    for (CFigure* figure : m_PreviewFigures) {
        figure->SetContext(&area);
        figure->SetTrackMode(kTrackNone);
        figure->DrawContents();
        figure->SetContext(m_pContext.get());
        figure->SetTrackMode(kTrackWhole);
    }
    area.SetDC(nullptr);
    memory.SelectObject(old);
    m_pHoverImage = std::move(image);
    return TRUE;
}

void CSchematView::ShowHoverImage(BOOL show)
{
    if (show) {
        m_nHoverTimer = 0; // the one-shot timer has fired
        // A tick after the drag left or dropped, or with the image up already, does nothing.
        if (m_PreviewFigures.empty() || m_bHoverImageShown)
            return;
    }
    if (!m_bHoverImageEnabled || !m_pDoc || !m_pContext || !IsWindow())
        return;
    if (!m_pHoverImage && !BuildHoverImage()) {
        m_bHoverImageEnabled = FALSE; // not tried again during this drag
        return;
    }
    if (m_pDoc->IsDrawingLocked())
        return;
    m_pDoc->SetDrawingLock(TRUE);
    CDC* dc = GetDC();
    OnPrepareDC(dc);
    m_pContext->SetDC(dc);
    CGdiSurface* surface = m_pContext->GetSurface();
    CPen pen;
    pen.CreatePen(PS_SOLID, 1, RGB(255, 255, 255));
    CPen* oldPen = surface->SelectPen(&pen);
    const int oldRop = surface->SetROP2(R2_XORPEN);
    const auto drawOutlines = [this] {
        if (m_nPreviewCount > kMaxPreviewOutlines) {
            DrawRubberBand();
            return;
        }
        for (CFigure* figure : m_PreviewFigures) {
            if (figure->GetType() != FigureType::OleObject && figure->GetTrackMode() != kTrackNone)
                figure->DrawTracking(nullptr);
        }
    };

    if (show) {
        if (m_bPreviewDrawn)
            drawOutlines(); // erased
        const CDPoint corner(m_ptPrevious.x - m_hoverImageOffset.x,
                             m_ptPrevious.y - m_hoverImageOffset.y);
        m_hoverImageOrigin = m_pContext->DocToDevicePoint(corner);
        m_bHoverImageShown = TRUE;
    }
    RECT client{};
    GetClientRect(&client);
    const RECT image{m_hoverImageOrigin.x, m_hoverImageOrigin.y,
                     m_hoverImageOrigin.x + m_hoverImageSize.cx,
                     m_hoverImageOrigin.y + m_hoverImageSize.cy};
    const RECT shown{std::max(image.left, client.left), std::max(image.top, client.top),
                     std::min(image.right, client.right), std::min(image.bottom, client.bottom)};
    if (shown.left < shown.right && shown.top < shown.bottom) {
        CDC memory;
        memory.CreateCompatibleDC(dc);
        CBitmap* old = memory.SelectObject(m_pHoverImage.get());
        dc->BitBlt(shown.left, shown.top, shown.right - shown.left, shown.bottom - shown.top,
                   &memory, shown.left - m_hoverImageOrigin.x, shown.top - m_hoverImageOrigin.y,
                   SRCINVERT);
        memory.SelectObject(old);
    }
    if (!show && m_bPreviewDrawn)
        drawOutlines(); // back

    surface->SetROP2(oldRop);
    surface->SelectPen(oldPen);
    ReleaseDC(dc);
    m_pContext->SetDC(nullptr);
    m_pDoc->SetDrawingLock(FALSE);
}
