// Drag and drop on the library bar: items dragged out to drawings, other libraries or another
// place of the same library, figures and items dropped onto it as new items, and the two
// timers that switch libraries and scroll the items while a drag rests over the bar.

#include "commands/transfer_support.h"
#include "core/archive_ex.h"
#include "core/font_table.h"
#include "document/drawing.h"
#include "document/open_documents.h"
#include "document/schemat_doc.h"
#include "document/server_item.h"
#include "export/library_preview.h"
#include "figure/figure.h"
#include "figures/group_figure.h"
#include "library/library.h"
#include "library/library_bar.h"
#include "library/library_object.h"
#include "platform/files/mem_file.h"
#include "platform/framework/message_box.h"
#include "platform/framework/multimedia_timer.h"
#include "platform/framework/string_table.h"
#include "platform/framework/system_metrics.h"
#include "platform/framework/wnd.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/bitmap.h"
#include "platform/memory/global_memory.h"
#include "platform/ole/data_object.h"
#include "render/packed_dib_conversion.h"
#include "view/area_draw_context.h"
#include "view/schemat_view.h"

#include <cstring>
#include <exception>
#include <new>

namespace {

constexpr UINT IDS_NO_MEMORY = 33197;
constexpr UINT IDS_OLE_TO_LIBRARY = 33203;
/// Said for transfer data that cannot be read.
constexpr const char* kUnreadableData = "The dragged data cannot be read.";
constexpr int kBarArchiveBuffer = 4096;
constexpr int kBarNativeVersion = 37;
// 256 shifted left by 20 is 268435456 bytes, the limit that ReadDraggedData passes when it fetches
// offered data.
constexpr std::size_t kMaxBarDropData = std::size_t{256} << 20;
constexpr UINT kHoverDelay = 250;
constexpr UINT kScrollPeriod = 150;
constexpr UINT kScrollResolution = 5;
constexpr int kModeNone = 0;
constexpr int kModeDrawing = 1;
constexpr int kModeLibrary = 5;
constexpr UINT IDS_UNNAMED = 33266;
// The results of ReadDraggedData. The data read may be used only with kReadDone; the other two
// differ so that a drop can say why it was refused.
constexpr int kReadDone = 0;
constexpr int kReadOle = 1;
constexpr int kReadDamaged = 2;

/// The packed DIB of an icon picture; empty when it cannot be made.
std::vector<BYTE> IconToDib(const CImageList::Image& icon)
{
    const int side = CShapeLibrary::kIconSize;
    // The bitmap below is created from side * side pixels, so a picture with another count would
    // be read beyond its end or be out of shape. It is turned down with an empty result.
    if (icon.pixels.size() != static_cast<std::size_t>(side) * side)
        return {};
    std::vector<DWORD> pixels(icon.pixels.begin(), icon.pixels.end());
    CBitmap bitmap;
    if (!bitmap.CreateBitmap(side, side, 1, 32, pixels.data()))
        return {};
    const HGLOBAL dib = BitmapToDib(static_cast<HBITMAP>(bitmap.GetSafeHandle()), 0);
    if (!dib)
        return {};
    std::vector<BYTE> bytes(GlobalSize(dib));
    if (const void* data = GlobalLock(dib)) {
        std::memcpy(bytes.data(), data, bytes.size());
        GlobalUnlock(dib);
    } else {
        // A block that cannot be locked gives an empty result instead of a buffer of zeros, so the
        // receiver sees that there is no picture.
        bytes.clear();
    }
    GlobalFree(dib);
    return bytes;
}


void HoverTimerAction(CLibraryBar& bar) { bar.SwitchToLibraryAtCursor(); }
void ScrollTimerAction(CLibraryBar& bar) { bar.ScrollStep(); }

} // namespace

HBITMAP DibBytesToBitmap(const std::vector<BYTE>& dib)
{
    if (dib.empty())
        return 0;
    // DibToBitmap works on a global block, so the bytes are copied into one for the call. The
    // block is freed afterwards, and the caller receives a bitmap that is its own to delete.
    const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, dib.size());
    if (!block)
        return 0;
    if (void* data = GlobalLock(block)) {
        std::memcpy(data, dib.data(), dib.size());
        GlobalUnlock(block);
    }
    const HBITMAP bitmap = DibToBitmap(block);
    GlobalFree(block);
    return bitmap;
}

// ---- The bar's timer procedures: `user` is the bar.

void LibraryHoverTimerProc(UINT /*id*/, UINT /*message*/, DWORD_PTR user, DWORD_PTR /*r1*/,
                           DWORD_PTR /*r2*/)
{
    // The pointer is the one given to timeSetEvent in OnBarDragOver. The bar therefore has to
    // outlive its timers, and KillDragTimers must run before it goes away.
    if (auto* bar = reinterpret_cast<CLibraryBar*>(user))
        HoverTimerAction(*bar);
}

void LibraryScrollTimerProc(UINT /*id*/, UINT /*message*/, DWORD_PTR user, DWORD_PTR /*r1*/,
                            DWORD_PTR /*r2*/)
{
    if (auto* bar = reinterpret_cast<CLibraryBar*>(user))
        ScrollTimerAction(*bar);
}

// ---- Data.

std::unique_ptr<CLibraryObject> CLibraryBar::BuildLibraryObject() const
{
    const CShapeLibrary* library = GetLibrary(m_Current);
    if (!library || !library->GetItem(m_Selected))
        return nullptr;
    std::vector<BYTE> picture;
    // An item without an icon gets a record with an empty picture. The receiving bar then finds no
    // bitmap in it and renders a thumbnail from the figure.
    if (const CImageList::Image* icon = library->GetItemIcon(m_Selected))
        picture = IconToDib(*icon);
    return std::make_unique<CLibraryObject>(library->GetItemName(m_Selected),
                                            library->GetItemPrompt(m_Selected),
                                            std::move(picture));
}

HGLOBAL CLibraryBar::BuildItemTransferData() const
{
    CShapeLibrary* library = GetLibrary(m_Current);
    CFigure* figure = library ? library->GetItemFigure(m_Selected) : nullptr;
    if (!figure)
        return 0;
    try {
        // The figure is cloned so that the library keeps its own. The clone is wrapped in a group
        // because the reading side expects one: ReadDraggedData refuses a group without children.
        auto group = std::make_unique<CGroupFigure>();
        std::unique_ptr<CFigure> clone = figure->Clone();
        if (!clone)
            return 0;
        group->AddChild(std::move(clone));
        group->SetContext(nullptr);
        std::unique_ptr<CLibraryObject> record = BuildLibraryObject();
        CSharedFile file;
        {
            // The inner scope ends the archive's life before Detach. Close writes out what is
            // still in the buffer; detaching earlier could lose the end of the data.
            CArchiveEx ar(&file, CArchiveEx::store, kBarArchiveBuffer);
            ar.SetFrameworkForm(TRUE);
            ar.WriteLong(0);
            group->SerializeFile(ar, kBarNativeVersion);
            library->GetFontTable().SerializeFile(ar);
            // Tells the reader whether a record follows, 1 or 0. The order of group, fonts, this
            // mark and the record is the data's layout, so a change here needs the same change
            // where it is read.
            ar.WriteLong(record ? 1 : 0);
            if (record)
                record->Save(ar);
            ar.Close();
        }
        // The memory block passes from the file to the caller, who must free it or hand it on.
        // BeginItemDrag hands it to the data source.
        return file.Detach();
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

// ---- Dragging an item out.

CSchematView* CLibraryBar::FirstOpenDrawingView()
{
    // Just the first open document is asked. If it has no view of the right kind the result is
    // null, and BeginItemDrag takes the path without a drawing.
    const std::vector<CSchematDoc*>& documents = GetOpenDocuments().GetDocuments();
    if (documents.empty() || !documents.front())
        return nullptr;
    return dynamic_cast<CSchematView*>(documents.front()->GetFirstDrawingView());
}

BOOL CLibraryBar::DragItemThroughView(CSchematView& view, DROPEFFECT& effect)
{
    CFigure* figure = GetSelectedFigure();
    CDrawContext* context = view.GetDrawContext();
    CSchematDoc* document = view.GetSchematDoc();
    if (!figure || !context || !document)
        return FALSE;
    std::unique_ptr<CSchmSrvrItem> item;
    RECT rect{};
    try {
        std::unique_ptr<CGroupFigure> group = view.WrapFigureInGroup(*figure);
        if (!group)
            return FALSE;
        // The group's rectangle in pixels at drawing scale 1; the pointer holds its centre.
        const double scale = context->GetDrawingScale();
        // The view's own scale is changed just for measuring and put back before the drag starts.
        // RecalcScale follows each change so that the context's conversions match the scale in
        // force.
        context->SetDrawingScale(1.0);
        context->RecalcScale();
        rect = context->DocToDeviceRect(group->GetDisplayRectValue());
        context->SetDrawingScale(scale);
        context->RecalcScale();
        // The group is released after the item has been built. If building it runs out of memory,
        // the unique_ptr still holds the group and frees it.
        item = std::make_unique<CSchmSrvrItem>(document, group.get(), TRUE);
        group.release(); // the item owns it now
        // The data is offered under the library format instead of the drawing one, so a library
        // bar under the pointer recognises an item and can offer to move it.
        item->SetNativeFormat(LibraryObjectClipboardFormat());
        item->SetLibraryObject(BuildLibraryObject());
        item->SetFontTable(GetCurrentFontTable());
        // Other programs get the item's picture as an enhanced metafile, drawn when asked for.
        item->DelayEnhMetaFile();
    } catch (const std::bad_alloc&) {
        return FALSE;
    }
    // Half the rectangle's size puts the pointer at the centre: a figure of 80 by 60 pixels gives
    // the offset (40, 30).
    const POINT offset{(rect.right - rect.left) / 2, (rect.bottom - rect.top) / 2};
    // The call lasts until the user drops or cancels. TRUE says that the drag took place, even
    // with no effect; FALSE is kept for a drag that could not be prepared, which the caller
    // reports as lack of memory.
    effect = item->DoDragDrop(rect, offset, TRUE, kItemDragEffects, nullptr);
    return TRUE;
}

DROPEFFECT CLibraryBar::BeginItemDrag()
{
    if (!GetLibrary(m_Current) || !HasItemAt(m_Selected))
        return DROPEFFECT_NONE;
    // The source is remembered for the length of the drag, because a drop on this same bar inserts
    // an item and may shift the one being dragged. OnBarDrop corrects m_DragSourceItem for that,
    // and it is set back to -1 on each way out.
    m_DragSourceLibrary = m_Current;
    m_DragSourceItem = m_Selected;
    DROPEFFECT effect = DROPEFFECT_NONE;
    if (CSchematView* view = FirstOpenDrawingView()) {
        // With a drawing open its server item offers the data, other programs' formats too.
        if (!DragItemThroughView(*view, effect)) {
            AfxMessageBox(IDS_NO_MEMORY);
            m_DragSourceLibrary = m_DragSourceItem = -1;
            return DROPEFFECT_NONE;
        }
    } else {
        const HGLOBAL block = BuildItemTransferData();
        if (!block) {
            AfxMessageBox(IDS_NO_MEMORY);
            m_DragSourceLibrary = m_DragSourceItem = -1;
            return DROPEFFECT_NONE;
        }
        // The block now belongs to the data source, so it is not freed here.
        m_DataSource.CacheGlobalData(LibraryObjectClipboardFormat(), block);
        const RECT start{0, 0, kIconCell, kIconCell};
        COleDropSource source;
        effect = m_DataSource.DoDragDrop(kItemDragEffects, &start, &source);
    }
    CShapeLibrary* library = GetLibrary(m_Current);
    // The original is removed after the drag, when the target reported a move and the bar still
    // shows the library where the drag began. The index used is the one OnBarDrop may have
    // corrected.
    if (effect == kEffectMoveItem && m_Current == m_DragSourceLibrary && library &&
        library->RemoveItem(m_DragSourceItem)) {
        // Keeps the selection on the moved item. Dragging item 1 to index 4 selects 4; removing
        // the original at 1 shifts the new item down, so the selection becomes 3. Dragging item 4
        // to index 1 makes the source 5, and the selection stays 1.
        if (m_Selected > m_DragSourceItem || m_Selected >= library->GetItemCount())
            --m_Selected;
        Relayout();
    }
    m_DragSourceLibrary = m_DragSourceItem = -1;
    return effect;
}

// ---- Drops onto the bar.

BOOL CLibraryBar::CanAcceptData(COleDataObject* data)
{
    // Besides answering, this sets m_DropMode, which GetDropEffect and the drag handlers go by.
    // Callers that want no mode left behind must reset it themselves.
    m_DropMode = kModeNone;
    if (!data)
        return FALSE;
    // The library format is tested first, so data offered in both formats counts as a library item
    // and can be moved, not just put.
    if (data->IsDataAvailable(LibraryObjectClipboardFormat()))
        m_DropMode = kModeLibrary;
    else if (data->IsDataAvailable(NativeClipboardFormat()))
        m_DropMode = kModeDrawing;
    return m_DropMode != kModeNone ? TRUE : FALSE;
}

// A library item moves by default and is copied while Ctrl is held. Figures from a drawing have
// one effect, whatever keys are down.
DROPEFFECT CLibraryBar::GetDropEffect(DWORD keyState) const
{
    switch (m_DropMode) {
    case kModeLibrary: return (keyState & MK_CONTROL) != 0 ? kEffectCopyItem : kEffectMoveItem;
    case kModeDrawing: return kEffectPut;
    default: return DROPEFFECT_NONE;
    }
}

void CLibraryBar::KillDragTimers()
{
    if (m_HoverTimer != 0)
        timeKillEvent(m_HoverTimer);
    if (m_ScrollTimer != 0)
        timeKillEvent(m_ScrollTimer);
    // The ids are zeroed so that a second call does not kill a timer twice. Zero means that no
    // timer is set.
    m_HoverTimer = m_ScrollTimer = 0;
}

int CLibraryBar::ReadDraggedData(COleDataObject* data, NativeClipboardData& read)
{
    // Unlike CanAcceptData, the native format is preferred here when both are offered, and the
    // library format is the fallback. An id of 0 is not asked for.
    const UINT native = NativeClipboardFormat();
    const UINT format = native != 0 && data->IsDataAvailable(native)
                            ? native
                            : LibraryObjectClipboardFormat();
    // Any program can offer data under these names: it is read within a limit, and whatever
    // cannot be read adds nothing.
    const HGLOBAL block = data->GetGlobalData(format, kMaxBarDropData);
    if (!block)
        return kReadDamaged;
    bool readable = true;
    try {
        read = CSchmSrvrItem::ReadNativeData(block, nullptr);
    } catch (const std::exception&) { // archive exceptions and running out of memory
        readable = false;
    }
    // The block is freed after a good read and a failed one alike, so what was read must not point
    // into it.
    GlobalFree(block);
    // Tested before the check for a figure, so that an OLE object gets its own answer and is not
    // reported as damaged data.
    if (readable && (read.flags & CSchmSrvrItem::kHasOleFigure) != 0)
        return kReadOle;
    if (!readable || !read.figure || read.figure->GetChildCount() == 0 || !read.fonts)
        return kReadDamaged;
    return kReadDone;
}

BOOL CLibraryBar::BuildDragImage(COleDataObject* data)
{
    NativeClipboardData read;
    // An OLE object or damaged data stops here, and OnBarDragEnter then refuses the drag. The
    // reason is told later, if the user drops all the same.
    if (ReadDraggedData(data, read) != kReadDone)
        return FALSE;
    CClientDC screen(nullptr);
    CDC memory;
    if (!memory.CreateCompatibleDC(&screen))
        return FALSE;
    if (IsShowAsText()) {
        // The name on the highlight colour, a pixel of margin all round.
        std::string name = read.libraryObject ? read.libraryObject->m_Name : std::string();
        if (name.empty())
            name = LoadString(IDS_UNNAMED);
        CFont* oldFont = memory.SelectObject(&m_Font);
        const CSize extent = memory.GetTextExtent(name);
        auto picture = std::make_unique<CBitmap>();
        // The 2 extra pixels make the margin of one pixel on each side: a name measuring 50 by 14
        // gets a bitmap of 52 by 16. The font was selected before measuring so that the size fits
        // the text drawn.
        if (!picture->CreateCompatibleBitmap(&screen, extent.cx + 2, extent.cy + 2)) {
            memory.SelectObject(oldFont);
            return FALSE;
        }
        CBitmap* old = memory.SelectObject(picture.get());
        const CRect area(0, 0, extent.cx + 2, extent.cy + 2);
        memory.FillSolidRect(&area, GetSysColor(COLOR_HIGHLIGHT));
        memory.SetBkMode(TRANSPARENT);
        memory.SetTextColor(GetSysColor(COLOR_HIGHLIGHTTEXT));
        memory.TextOut(1, 1, name);
        // The bitmap is taken out of the DC before it is kept, since a bitmap can be selected into
        // one DC at a time and ShowDragImage will select it into another.
        memory.SelectObject(old);
        memory.SelectObject(oldFont);
        m_DragImage = std::move(picture);
        return TRUE;
    }
    if (read.libraryObject) {
        // A missing or unusable picture is no failure: the code goes on to render the figure
        // itself.
        if (const HBITMAP handle = DibBytesToBitmap(read.libraryObject->m_Picture)) {
            // The record's picture on the tile at its corner.
            CBitmap recorded;
            recorded.Attach(handle);
            auto tile = std::make_unique<CBitmap>();
            CDC source;
            if (!tile->LoadBitmap(IDB_LIBRARY_ITEM_FRAME) || !source.CreateCompatibleDC(&screen))
                return FALSE;
            BITMAP size{};
            recorded.GetBitmap(&size);
            CBitmap* oldTarget = memory.SelectObject(tile.get());
            CBitmap* oldSource = source.SelectObject(&recorded);
            memory.BitBlt(0, 0, size.bmWidth, size.bmHeight, &source, 0, 0, SRCCOPY);
            source.SelectObject(oldSource);
            memory.SelectObject(oldTarget);
            m_DragImage = std::move(tile);
            return TRUE;
        }
    }
    // The drawing and the context serve the figure while it is rendered and die with this call, so
    // they are declared before it and the figure's context is cleared once the icon is made.
    CDrawing drawing;
    CAreaDrawContext area;
    std::unique_ptr<CFigure> figure = PrepareTransferFigure(read, drawing, area);
    if (!figure)
        return FALSE;
    m_DragImage = RenderLibraryIcon(*figure, &drawing, nullptr);
    figure->SetContext(nullptr);
    return m_DragImage != nullptr ? TRUE : FALSE;
}

CRect CLibraryBar::DragImageRect(CPoint point) const
{
    // The picture is centred on the point: a 32 by 32 picture has the half size 16, so at (100,
    // 50) it covers 84 to 116 across and 34 to 66 down.
    return CRect(point - m_ImageHalf, m_ImageSize);
}

void CLibraryBar::SaveDragBackground()
{
    // The old copy is dropped first, so a failure below leaves none, and the functions that draw
    // or erase the picture then do nothing. The copy is taken from the screen, so the drag picture
    // must not be showing at that moment or it would become part of the background.
    m_Background.reset();
    if (!m_DragImage || !IsWindow())
        return;
    CRect client;
    GetClientRect(&client);
    CClientDC dc(this);
    CDC memory;
    auto background = std::make_unique<CBitmap>();
    if (!memory.CreateCompatibleDC(&dc) ||
        !background->CreateCompatibleBitmap(&dc, client.Width(), client.Height()))
        return;
    CBitmap* old = memory.SelectObject(background.get());
    memory.BitBlt(0, 0, client.Width(), client.Height(), &dc, 0, 0, SRCCOPY);
    memory.SelectObject(old);
    m_Background = std::move(background);
}

void CLibraryBar::ShowDragImage()
{
    SaveDragBackground();
    if (!m_DragImage || !m_Background)
        return;
    CRect client;
    GetClientRect(&client);
    CClientDC dc(this);
    CDC memory;
    if (!memory.CreateCompatibleDC(&dc))
        return;
    CBitmap* old = memory.SelectObject(m_DragImage.get());
    // Drawn at m_DragPoint, which therefore has to be set before the call, as OnBarDragEnter does.
    const CRect picture = DragImageRect(m_DragPoint);
    dc.IntersectClipRect(&client);
    dc.BitBlt(picture.left, picture.top, picture.Width(), picture.Height(), &memory, 0, 0,
              SRCCOPY);
    memory.SelectObject(old);
}

void CLibraryBar::EraseDragImage()
{
    if (!m_DragImage || !m_Background || !IsWindow())
        return;
    CClientDC dc(this);
    CDC memory;
    if (!memory.CreateCompatibleDC(&dc))
        return;
    CBitmap* old = memory.SelectObject(m_Background.get());
    // The background covers the client area from its origin, so the same coordinates serve for
    // source and target. This must run while m_DragPoint is still the place where the picture was
    // drawn.
    const CRect picture = DragImageRect(m_DragPoint);
    dc.BitBlt(picture.left, picture.top, picture.Width(), picture.Height(), &memory,
              picture.left, picture.top, SRCCOPY);
    memory.SelectObject(old);
}

void CLibraryBar::MoveDragImage(CPoint point)
{
    if (!m_DragImage || !m_Background || !IsWindow())
        return;
    CRect client;
    GetClientRect(&client);
    // The old place comes from m_DragPoint, so the caller updates that after this call, not
    // before.
    const CRect before = DragImageRect(m_DragPoint);
    const CRect after = DragImageRect(point);
    CRect both;
    both.UnionRect(&before, &after);
    if (!both.IntersectRect(&both, &client))
        return;
    // The union is built off screen and copied in one step, so that nothing flickers.
    CClientDC dc(this);
    CDC work;
    CDC source;
    CBitmap union_;
    if (!work.CreateCompatibleDC(&dc) || !source.CreateCompatibleDC(&dc) ||
        !union_.CreateCompatibleBitmap(&dc, both.Width(), both.Height()))
        return;
    CBitmap* oldWork = work.SelectObject(&union_);
    CBitmap* oldSource = source.SelectObject(m_Background.get());
    // Positions in the work bitmap count from the union's corner. With the picture moving from
    // 84..116 to 94..126 the union starts at 84: the background is copied first, which wipes out
    // the old picture, and the new one goes on top at 10.
    work.BitBlt(0, 0, both.Width(), both.Height(), &source, both.left, both.top, SRCCOPY);
    source.SelectObject(m_DragImage.get());
    work.BitBlt(after.left - both.left, after.top - both.top, after.Width(), after.Height(),
                &source, 0, 0, SRCCOPY);
    dc.BitBlt(both.left, both.top, both.Width(), both.Height(), &work, 0, 0, SRCCOPY);
    // The old bitmaps go back before the function ends, because the union bitmap is destroyed
    // ahead of the DCs and must not be selected in one by then.
    source.SelectObject(oldSource);
    work.SelectObject(oldWork);
}

void CLibraryBar::ReleaseDragImage()
{
    m_DragImage.reset();
    m_Background.reset();
    m_ImageSize = m_ImageHalf = CSize(0, 0);
}

DROPEFFECT CLibraryBar::OnBarDragEnter(COleDataObject* data, DWORD keyState, CPoint point)
{
    m_Repainted = FALSE;
    ReleaseDragImage();
    if (!CanAcceptData(data))
        return DROPEFFECT_NONE;
    if (!BuildDragImage(data)) {
        // An OLE object or data that cannot be read: no drop, and nothing said yet.
        m_DropMode = kModeNone;
        ReleaseDragImage();
        return DROPEFFECT_NONE;
    }
    BITMAP size{};
    m_DragImage->GetBitmap(&size);
    m_ImageSize = CSize(size.bmWidth, size.bmHeight);
    m_ImageHalf = CSize(size.bmWidth / 2, size.bmHeight / 2);
    // The point and the image sizes must be set before ShowDragImage, which uses them to place the
    // picture.
    m_DragPoint = point;
    ShowDragImage();
    return GetDropEffect(keyState);
}

BOOL CLibraryBar::IsInScrollZone(CPoint point) const
{
    CRect items = m_ItemsRect;
    items.DeflateRect(1, 1);
    if (!items.PtInRect(point))
        return FALSE;
    // The zone at the top and bottom is a whole row in the text view and half a cell in the icon
    // view. With icon cells 40 high and the deflated area starting at 101, points down to 121 are
    // in the upper zone.
    const int zone = IsShowAsText() ? GetCellSize().cy : GetCellSize().cy / 2;
    return point.y <= items.top + zone || point.y >= items.bottom - zone ? TRUE : FALSE;
}

DROPEFFECT CLibraryBar::OnBarDragOver(COleDataObject* /*data*/, DWORD keyState, CPoint point)
{
    if (m_DropMode == kModeNone)
        return DROPEFFECT_NONE;
    if (m_Repainted) {
        // A timer action painted the bar: what lies under the picture changed.
        m_Repainted = FALSE;
        SaveDragBackground();
    } else if (point == m_DragPoint) {
        // A pointer at rest returns before the timers are killed, so they can run out. A move
        // restarts the wait. After a timer's repaint this test is skipped, so the picture is drawn
        // again and the timers are set anew even without a move.
        return GetDropEffect(keyState);
    }
    KillDragTimers();
    MoveDragImage(point);
    m_DragPoint = point;
    const int tab = TabFromPoint(point);
    // Resting on another library's tab switches to it after 250 milliseconds, once. Elsewhere the
    // scroll timer repeats about every 150 milliseconds for as long as the pointer stays in the
    // zone.
    if (tab != -1 && tab != m_Current) {
        m_HoverTimer = timeSetEvent(kHoverDelay, 0, LibraryHoverTimerProc,
                                    reinterpret_cast<DWORD_PTR>(this), TIME_ONESHOT);
        return GetDropEffect(keyState);
    }
    if (IsInScrollZone(point))
        m_ScrollTimer = timeSetEvent(kScrollPeriod, kScrollResolution, LibraryScrollTimerProc,
                                     reinterpret_cast<DWORD_PTR>(this), TIME_PERIODIC);
    return GetDropEffect(keyState);
}

DROPEFFECT CLibraryBar::OnBarDragScroll(DWORD keyState, CPoint /*point*/)
{
    // The scrolling itself is done by the bar's own timer through ScrollStep, so this just reports
    // the effect.
    return GetDropEffect(keyState);
}

void CLibraryBar::OnBarDragLeave()
{
    m_Repainted = FALSE;
    KillDragTimers();
    if (m_DropMode != kModeNone) {
        // Erased before it is released, since erasing needs both the background and the picture's
        // size.
        EraseDragImage();
        ReleaseDragImage();
        m_DropMode = kModeNone;
    }
}

void CLibraryBar::SwitchToLibraryAtCursor()
{
    const int tab = TabFromPoint(m_DragPoint);
    if (tab == -1 || tab == m_Current)
        return;
    m_TimerBusy = TRUE;
    // The picture is removed while the saved background still matches the screen. The new library
    // is then painted at once, so the next OnBarDragOver, seeing m_Repainted, saves a finished
    // background.
    EraseDragImage();
    SetCurrent(tab);
    if (IsWindow())
        UpdateWindow();
    m_Repainted = TRUE;
    m_TimerBusy = FALSE;
}

void CLibraryBar::ScrollStep()
{
    if (!IsInScrollZone(m_DragPoint))
        return;
    // Scrolling moves the pixels, the picture's among them: it is taken away first and drawn
    // again at the next move over a fresh background.
    EraseDragImage();
    const int position = m_ScrollBar.GetScrollPos();
    // The half of the items area that holds the pointer gives the direction. At either end of the
    // range no scroll is sent.
    const bool upper = m_DragPoint.y < m_ItemsRect.CenterPoint().y;
    if (upper && position > 0)
        OnVScroll(SB_LINEUP, 0, &m_ScrollBar);
    else if (!upper && position < m_ScrollBar.GetScrollLimit())
        OnVScroll(SB_LINEDOWN, 0, &m_ScrollBar);
    if (IsWindow())
        UpdateWindow();
    // Set even if nothing scrolled, because the picture was erased above and the next
    // OnBarDragOver must draw it again.
    m_Repainted = TRUE;
}

int CLibraryBar::InsertionIndexAt(CPoint point) const
{
    const CShapeLibrary* library = GetLibrary(m_Current);
    if (!library)
        return -1;
    const int count = library->GetItemCount();
    for (int i = 0; i < count; ++i) {
        const CRect cell = GetItemRect(i);
        if (!cell.PtInRect(point))
            continue;
        // The first half of a cell inserts before its item and the second half after it, split by
        // height in the text view and by width in the icon view.
        const bool firstHalf = IsShowAsText() ? point.y < cell.top + cell.Height() / 2
                                              : point.x < cell.left + cell.Width() / 2;
        if (firstHalf)
            return i;
        // With five items, the second half of item 2 gives 3. The second half of item 4 gives -1,
        // which means the end, as does a point outside the cells.
        return i + 1 < count ? i + 1 : -1;
    }
    return -1;
}

BOOL CLibraryBar::OnBarDrop(COleDataObject* data, DROPEFFECT /*effect*/, CPoint point)
{
    KillDragTimers();
    // The picture must be erased before m_DragImage is moved away below, since EraseDragImage does
    // nothing without it.
    if (m_DropMode != kModeNone)
        EraseDragImage();
    m_DropMode = kModeNone;
    m_DragPoint = CPoint(0, 0);
    // The picture lives as long as this drop: it may become the new item's icon.
    std::unique_ptr<CBitmap> picture = std::move(m_DragImage);
    ReleaseDragImage();
    CShapeLibrary* library = GetLibrary(m_Current);
    // A drop reads the data even when the drag over the bar refused it: what it offers decides.
    if (!library || !CanAcceptData(data))
        return FALSE;
    // CanAcceptData has just set the mode again. It is cleared because the drag is over and the
    // rest goes by the data itself.
    m_DropMode = kModeNone;
    const int position = InsertionIndexAt(point);
    // PutIntoLibrary inserts at the selected item, so the drop position is passed to it through
    // m_Selected; -1 adds at the end.
    m_Selected = position >= 0 && position < library->GetItemCount() ? position : -1;

    NativeClipboardData read;
    switch (ReadDraggedData(data, read)) {
    case kReadOle: AfxMessageBox(IDS_OLE_TO_LIBRARY); return FALSE;
    case kReadDamaged: AfxMessageBox(kUnreadableData); return FALSE;
    default: break;
    }
    CDrawing drawing;
    CAreaDrawContext area;
    std::unique_ptr<CFigure> figure = PrepareTransferFigure(read, drawing, area);
    if (!figure) {
        AfxMessageBox(kUnreadableData);
        return FALSE;
    }
    // The item's pin lies at the origin.
    if (figure->OriginX.IsPlainValue())
        figure->OriginX.SetValue(0.0);
    if (figure->OriginY.IsPlainValue())
        figure->OriginY.SetValue(0.0);

    // The icon: the drag picture in the icon view, else the record's picture, else a thumbnail.
    std::unique_ptr<CBitmap> icon;
    // The drag picture is used in the icon view alone, because in the text view it shows the
    // item's name on the highlight colour.
    if (!IsShowAsText() && picture)
        icon = std::move(picture);
    if (!icon && read.libraryObject)
        if (const HBITMAP recorded = DibBytesToBitmap(read.libraryObject->m_Picture)) {
            icon = std::make_unique<CBitmap>();
            icon->Attach(recorded);
        }
    if (!icon)
        icon = RenderLibraryIcon(*figure, &drawing, nullptr);
    // The drawing and the context are local, while the figure goes on to live in the library, so
    // it must be detached from them before it is handed over.
    figure->SetContext(nullptr);
    // The figure is given away, while the icon and the fonts are lent and freed at the end of this
    // drop.
    const int index = PutIntoLibrary(std::move(figure), icon.get(), read.fonts.get());
    if (index < 0)
        return FALSE;
    if (read.libraryObject)
        SetItemTexts(index, read.libraryObject->m_Name, read.libraryObject->m_Prompt);
    // An item inserted at or before the dragged one pushes it up by one. Dropping item 4 at index
    // 1 makes the source 5, so that BeginItemDrag removes the original and not its neighbour.
    if (m_DragSourceLibrary == m_Current && m_DragSourceItem >= 0 && index <= m_DragSourceItem)
        ++m_DragSourceItem;
    return TRUE;
}
