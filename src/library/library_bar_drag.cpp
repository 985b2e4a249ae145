// Drag and drop on the library bar: items dragged out to drawings, other libraries or another
// place of the same library, figures and items dropped onto it as new items, and the two
// timers that switch libraries and scroll the items while a drag rests over the bar.

#include "commands/transfer_support.h"
#include "core/archive_ex.h"
#include "core/font_table.h"
#include "document/server_item.h"
#include "figure/figure.h"
#include "figures/group_figure.h"
#include "library/library.h"
#include "library/library_bar.h"
#include "library/library_object.h"
#include "platform/files/mem_file.h"
#include "platform/framework/message_box.h"
#include "platform/framework/multimedia_timer.h"
#include "platform/gdi/bitmap.h"
#include "platform/memory/global_memory.h"
#include "platform/ole/data_object.h"
#include "render/packed_dib_conversion.h"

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
constexpr std::size_t kMaxBarDropData = std::size_t{256} << 20;
constexpr UINT kHoverDelay = 250;
constexpr UINT kScrollPeriod = 150;
constexpr UINT kScrollResolution = 5;
constexpr int kModeNone = 0;
constexpr int kModeDrawing = 1;
constexpr int kModeLibrary = 5;

/// The packed DIB of an icon picture; empty when it cannot be made.
std::vector<BYTE> IconToDib(const CImageList::Image& icon)
{
    const int side = CShapeLibrary::kIconSize;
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
        auto group = std::make_unique<CGroupFigure>();
        std::unique_ptr<CFigure> clone = figure->Clone();
        if (!clone)
            return 0;
        group->AddChild(std::move(clone));
        group->SetContext(nullptr);
        std::unique_ptr<CLibraryObject> record = BuildLibraryObject();
        CSharedFile file;
        {
            CArchiveEx ar(&file, CArchiveEx::store, kBarArchiveBuffer);
            ar.SetFrameworkForm(TRUE);
            ar.WriteLong(0);
            group->SerializeFile(ar, kBarNativeVersion);
            library->GetFontTable().SerializeFile(ar);
            ar.WriteLong(record ? 1 : 0);
            if (record)
                record->Save(ar);
            ar.Close();
        }
        return file.Detach();
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

// ---- Dragging an item out.

DROPEFFECT CLibraryBar::BeginItemDrag()
{
    if (!GetLibrary(m_Current) || !HasItemAt(m_Selected))
        return DROPEFFECT_NONE;
    m_DragSourceLibrary = m_Current;
    m_DragSourceItem = m_Selected;
    const HGLOBAL block = BuildItemTransferData();
    if (!block) {
        AfxMessageBox(IDS_NO_MEMORY);
        m_DragSourceLibrary = m_DragSourceItem = -1;
        return DROPEFFECT_NONE;
    }
    m_DataSource.CacheGlobalData(LibraryObjectClipboardFormat(), block);
    const RECT start{0, 0, kIconCell, kIconCell};
    COleDropSource source;
    const DROPEFFECT effect = m_DataSource.DoDragDrop(kItemDragEffects, &start, &source);
    CShapeLibrary* library = GetLibrary(m_Current);
    if (effect == kEffectMoveItem && m_Current == m_DragSourceLibrary && library &&
        library->RemoveItem(m_DragSourceItem)) {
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
    m_DropMode = kModeNone;
    if (!data)
        return FALSE;
    if (data->IsDataAvailable(LibraryObjectClipboardFormat()))
        m_DropMode = kModeLibrary;
    else if (data->IsDataAvailable(NativeClipboardFormat()))
        m_DropMode = kModeDrawing;
    return m_DropMode != kModeNone ? TRUE : FALSE;
}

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
    m_HoverTimer = m_ScrollTimer = 0;
}

DROPEFFECT CLibraryBar::OnBarDragEnter(COleDataObject* data, DWORD keyState, CPoint point)
{
    m_Repainted = FALSE;
    if (!CanAcceptData(data))
        return DROPEFFECT_NONE;
    m_DragPoint = point;
    return GetDropEffect(keyState);
}

BOOL CLibraryBar::IsInScrollZone(CPoint point) const
{
    CRect items = m_ItemsRect;
    items.DeflateRect(1, 1);
    if (!items.PtInRect(point))
        return FALSE;
    const int zone = IsShowAsText() ? GetCellSize().cy : GetCellSize().cy / 2;
    return point.y <= items.top + zone || point.y >= items.bottom - zone ? TRUE : FALSE;
}

DROPEFFECT CLibraryBar::OnBarDragOver(COleDataObject* /*data*/, DWORD keyState, CPoint point)
{
    if (m_DropMode == kModeNone)
        return DROPEFFECT_NONE;
    if (m_Repainted)
        m_Repainted = FALSE;
    else if (point == m_DragPoint)
        return GetDropEffect(keyState);
    KillDragTimers();
    m_DragPoint = point;
    const int tab = TabFromPoint(point);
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
    return GetDropEffect(keyState);
}

void CLibraryBar::OnBarDragLeave()
{
    m_Repainted = FALSE;
    KillDragTimers();
    m_DropMode = kModeNone;
}

void CLibraryBar::SwitchToLibraryAtCursor()
{
    const int tab = TabFromPoint(m_DragPoint);
    if (tab == -1 || tab == m_Current)
        return;
    m_TimerBusy = TRUE;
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
    const int position = m_ScrollBar.GetScrollPos();
    const bool upper = m_DragPoint.y < m_ItemsRect.CenterPoint().y;
    if (upper && position > 0)
        OnVScroll(SB_LINEUP, 0, &m_ScrollBar);
    else if (!upper && position < m_ScrollBar.GetScrollLimit())
        OnVScroll(SB_LINEDOWN, 0, &m_ScrollBar);
    if (IsWindow())
        UpdateWindow();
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
        const bool firstHalf = IsShowAsText() ? point.y < cell.top + cell.Height() / 2
                                              : point.x < cell.left + cell.Width() / 2;
        if (firstHalf)
            return i;
        return i + 1 < count ? i + 1 : -1;
    }
    return -1;
}

BOOL CLibraryBar::OnBarDrop(COleDataObject* data, DROPEFFECT /*effect*/, CPoint point)
{
    KillDragTimers();
    const int mode = m_DropMode;
    m_DropMode = kModeNone;
    m_DragPoint = CPoint(0, 0);
    CShapeLibrary* library = GetLibrary(m_Current);
    if (!data || mode == kModeNone || !library)
        return FALSE;
    const int position = InsertionIndexAt(point);
    m_Selected = position >= 0 && position < library->GetItemCount() ? position : -1;

    const UINT format = mode == kModeLibrary ? LibraryObjectClipboardFormat()
                                             : NativeClipboardFormat();
    const HGLOBAL block = data->GetGlobalData(format, kMaxBarDropData);
    if (!block) {
        AfxMessageBox(kUnreadableData);
        return FALSE;
    }
    NativeClipboardData read;
    try {
        read = CSchmSrvrItem::ReadNativeData(block, nullptr);
    } catch (const std::exception&) {
        read = NativeClipboardData{};
    } catch (...) {
        read = NativeClipboardData{};
    }
    GlobalFree(block);
    if (read.flags & CSchmSrvrItem::kHasOleFigure) {
        AfxMessageBox(IDS_OLE_TO_LIBRARY);
        return FALSE;
    }
    if (!read.figure || read.figure->GetChildCount() == 0 || !read.fonts) {
        AfxMessageBox(kUnreadableData);
        return FALSE;
    }
    // One member travels alone; several stay in their group.
    std::unique_ptr<CFigure> figure;
    if (read.figure->GetChildCount() == 1)
        figure = read.figure->TakeChild(0);
    else
        figure = std::move(read.figure);
    if (!figure) {
        AfxMessageBox(kUnreadableData);
        return FALSE;
    }
    figure->SetParent(nullptr);
    figure->SetParentTransform(FigureTransform());
    // The item's pin lies at the origin.
    if (figure->OriginX.IsPlainValue())
        figure->OriginX.SetValue(0.0);
    if (figure->OriginY.IsPlainValue())
        figure->OriginY.SetValue(0.0);
    CBitmap icon;
    if (read.libraryObject)
        if (const HBITMAP picture = DibBytesToBitmap(read.libraryObject->m_Picture))
            icon.Attach(picture);
    const int index = PutIntoLibrary(std::move(figure), icon.GetSafeHandle() ? &icon : nullptr,
                                     read.fonts.get());
    if (index < 0)
        return FALSE;
    if (read.libraryObject)
        SetItemTexts(index, read.libraryObject->m_Name, read.libraryObject->m_Prompt);
    if (m_DragSourceLibrary == m_Current && m_DragSourceItem >= 0 && index <= m_DragSourceItem)
        ++m_DragSourceItem;
    return TRUE;
}
