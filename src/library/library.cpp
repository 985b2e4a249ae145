/*
 * Keeps a shape library's items in step with their icons and fonts, and draws items and tabs for
 * the library bar. Items and icons are two parallel lists joined by index alone, so an insertion,
 * removal or swap in one has to be repeated in the other. Icons read from a file stay an undecoded
 * strip until something needs them. Code that edits single icons calls LoadPendingIcons first and
 * IconsChanged afterwards, which drops the strip so that the next GetIconStrip builds a new one
 * from the images.
 */
#include "library/library.h"

#include "core/int_to_int_map.h"
#include "figure/figure.h"
#include "library/library_object.h"
#include "platform/framework/system_metrics.h"
#include "platform/gdi/bitmap.h"
#include "platform/gdi/brush.h"
#include "platform/gdi/dc.h"
#include "platform/memory/global_memory.h"
#include "render/packed_dib_conversion.h"
#include "resources/library_pictures.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <utility>

namespace {

const std::string& EmptyText()
{
    // Static, because the getters answer by reference and need a text that outlives the call when
    // the index is outside.
    static const std::string empty;
    return empty;
}

// The same colour the library bar fills in behind its cells, so the frame of an unselected item
// blends into it.
constexpr COLORREF kItemsBackground = RGB(64, 128, 128);

/// The picture of the bitmap as one image of the list's size, every pixel drawn; none when
/// the bitmap cannot be read.
std::optional<CImageList::Image> OpaqueImageOf(HBITMAP bitmap, int width, int height)
{
    CImageList single;
    if (!single.Create(width, height) || single.Add(bitmap, RGB(1, 2, 3)) < 0)
        return std::nullopt;
    CImageList::Image image = *single.GetImage(0);
    // Overrides the transparency the mask colour gave, so that even a pixel of exactly that colour
    // is drawn.
    std::fill(image.opaque.begin(), image.opaque.end(), true);
    return image;
}

/// The first picture of the bitmap with black transparent; none when it cannot be read.
std::optional<CImageList::Image> MaskedImageOf(HBITMAP bitmap, int width, int height)
{
    CImageList single;
    if (!single.Create(width, height) || single.Add(bitmap, RGB(0, 0, 0)) < 0)
        return std::nullopt;
    return *single.GetImage(0);
}

/// The pictures side by side as an 8-bit packed DIB in the default palette (the depth of the
/// icon list), transparent pixels black; empty when there are none or the conversion fails.
std::vector<BYTE> StripOf(const CImageList& icons, int count)
{
    const int width = icons.GetImageWidth();
    const int height = icons.GetImageHeight();
    if (count < 1 || width < 1 || height < 1)
        return {};
    const auto stripWidth = static_cast<std::size_t>(width) * static_cast<std::size_t>(count);
    // Zero is black, and LoadPendingIcons reads black as transparent, so transparent pixels come
    // back transparent from the strip.
    std::vector<std::uint32_t> pixels(stripWidth * static_cast<std::size_t>(height), 0);
    for (int i = 0; i < count; ++i) {
        const CImageList::Image* image = icons.GetImage(i);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                // Three icons of width 29 make a strip 87 wide: pixel x 5, y 1 of icon 2 is read
                // at 1 * 29 + 5 = 34 and written at 1 * 87 + 2 * 29 + 5 = 150.
                const auto at = static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                                static_cast<std::size_t>(x);
                pixels[static_cast<std::size_t>(y) * stripWidth +
                       static_cast<std::size_t>(i * width + x)] =
                    image->opaque[at] ? image->pixels[at] : 0;
            }
        }
    }
    CBitmap bitmap;
    if (!bitmap.CreateBitmap(static_cast<int>(stripWidth), height, 1, 32, pixels.data()))
        return {};
    // The block belongs to this function and is freed below once its bytes are copied.
    const HGLOBAL block = BitmapToDibEx(bitmap, 8, 0);
    if (!block)
        return {};
    std::vector<BYTE> dib;
    if (const auto* bytes = static_cast<const BYTE*>(GlobalLock(block)))
        dib.assign(bytes, bytes + GlobalSize(block));
    GlobalUnlock(block);
    GlobalFree(block);
    return dib;
}

/// Appends the small picture the maker draws; a blank one when it cannot be made.
void AddSmallIcon(CImageList& icons, HBITMAP (*make)(int))
{
    CBitmap bitmap;
    bitmap.Attach(make(icons.GetImageWidth()));
    if (!bitmap.GetSafeHandle() || icons.Add(bitmap, RGB(0, 0, 0)) < 0) {
        // A blank, fully transparent picture still takes the place, so the fixed indexes kTabIcon
        // and kItemNameIcon stay right when a picture fails.
        const auto pixels = static_cast<std::size_t>(icons.GetImageWidth()) *
                            static_cast<std::size_t>(icons.GetImageHeight());
        icons.Replace(-1, CImageList::Image{std::vector<std::uint32_t>(pixels, 0),
                                            std::vector<bool>(pixels, false)});
    }
}

} // namespace

CShapeLibrary::CShapeLibrary()
{
    Init();
}

// Defined here, where CLibraryItem is a complete type: the header only declares it, and unique_ptr
// needs the full type to delete an item.
CShapeLibrary::~CShapeLibrary() = default;

// Leaves the items, the name and the font table alone, so on a library that already holds items
// the emptied icon list no longer matches them.
void CShapeLibrary::Init()
{
    m_Modified = FALSE;
    m_Icons.Create(kIconSize, kIconSize);
    m_IconStrip.clear();
    m_IconsPending = false;
    m_SmallIcons.Create(GetSystemMetrics(SM_CXSMICON) - 1, GetSystemMetrics(SM_CYSMICON) - 1);
    // The order fixes the indexes: the tab's picture becomes image 0, the item's image 1.
    AddSmallIcon(m_SmallIcons, &MakeLibraryTabIcon);
    AddSmallIcon(m_SmallIcons, &MakeLibraryItemIcon);
    m_Path = "none.slf";
    for (std::string& header : m_Headers)
        header.clear();
    m_HasPath = TRUE;
}

void CShapeLibrary::SetName(std::string name)
{
    m_Name = std::move(name);
    m_Modified = TRUE;
}

const std::string& CShapeLibrary::GetHeader(int index) const
{
    // Indexes count from 1: text 1 sits in slot 0 and text 4 in the last slot, while 0 and 5 are
    // outside.
    if (index < 1 || index > kHeaderCount)
        return EmptyText();
    return m_Headers[static_cast<std::size_t>(index - 1)];
}

void CShapeLibrary::SetHeader(int index, std::string text)
{
    if (index < 1 || index > kHeaderCount)
        return;
    m_Headers[static_cast<std::size_t>(index - 1)] = std::move(text);
    m_Modified = TRUE;
}

// ---- Items.

CLibraryItem* CShapeLibrary::GetItem(int index) const
{
    // The range check that the getters and setters of an item's texts and figure lean on; they
    // test for null instead of the index.
    if (index < 0 || index >= GetItemCount())
        return nullptr;
    return m_Items[static_cast<std::size_t>(index)].get();
}

const std::string& CShapeLibrary::GetItemName(int index) const
{
    const CLibraryItem* item = GetItem(index);
    return item ? item->m_Name : EmptyText();
}

const std::string& CShapeLibrary::GetItemPrompt(int index) const
{
    const CLibraryItem* item = GetItem(index);
    return item ? item->m_Prompt : EmptyText();
}

CFigure* CShapeLibrary::GetItemFigure(int index) const
{
    const CLibraryItem* item = GetItem(index);
    return item ? item->m_Figure.get() : nullptr;
}

void CShapeLibrary::SetItemName(int index, std::string name)
{
    if (CLibraryItem* item = GetItem(index)) {
        item->m_Name = std::move(name);
        m_Modified = TRUE;
    }
}

void CShapeLibrary::SetItemPrompt(int index, std::string prompt)
{
    if (CLibraryItem* item = GetItem(index)) {
        item->m_Prompt = std::move(prompt);
        m_Modified = TRUE;
    }
}

// The icon goes in before the record, because the padding and the position are worked out from the
// item count without the new item.
int CShapeLibrary::AddItem(std::unique_ptr<CFigure> figure, int position, CBitmap* bitmap)
{
    // Preparing comes before the name and the info text are read, so the item takes them as the
    // prepared figure has them.
    if (figure)
        figure->PrepareForLibrary();
    auto item = std::make_unique<CLibraryItem>();
    if (figure) {
        if (!figure->GetName().empty())
            item->m_Name = figure->GetName();
        if (!figure->GetInfoText().empty())
            item->m_Prompt = figure->GetInfoText();
    }
    item->m_Figure = std::move(figure);

    // The icon: the caller's bitmap moves into the staging bitmap, else bitmap 211's picture.
    CBitmap staging;
    // Detach leaves the caller's CBitmap without a handle; the bitmap is deleted below once its
    // picture is copied.
    if (bitmap && bitmap->GetSafeHandle())
        staging.Attach(static_cast<HBITMAP>(bitmap->Detach()));
    else
        staging.LoadBitmap(IDB_LIBRARY_ITEM);
    std::optional<CImageList::Image> icon;
    if (staging.GetSafeHandle())
        icon = MaskedImageOf(staging, kIconSize, kIconSize);
    if (!icon) {
        const auto pixels = static_cast<std::size_t>(kIconSize) * kIconSize;
        icon = CImageList::Image{std::vector<std::uint32_t>(pixels, 0),
                                 std::vector<bool>(pixels, false)};
    }
    staging.DeleteObject();

    // A strip still pending would count as no icons, and the padding below would then put the
    // file's icons out of place.
    LoadPendingIcons();
    // Icons the file held beyond its items are dropped first, so that icon i stays item i's.
    TrimIcons();
    // With 5 items and 3 icons, two copies of the new picture fill places 3 and 4, so that the
    // insertion below finds one icon per item.
    while (m_Icons.GetImageCount() < GetItemCount())
        m_Icons.Replace(-1, *icon);
    // With 5 items, positions -1 and 9 both become 5, the end, and 2 stays 2.
    const int at = position < 0 || position > GetItemCount() ? GetItemCount() : position;
    m_Icons.Insert(at, *icon);
    IconsChanged();
    m_Modified = TRUE;
    return InsertItemRecord(std::move(item), position < 0 ? -1 : at);
}

int CShapeLibrary::InsertItemRecord(std::unique_ptr<CLibraryItem> item, int position)
{
    m_Modified = TRUE;
    // A position equal to the count appends as well; AddItem passes that for a place beyond the
    // end.
    if (position < 0 || position >= GetItemCount()) {
        m_Items.push_back(std::move(item));
        return GetItemCount() - 1;
    }
    m_Items.insert(m_Items.begin() + position, std::move(item));
    return position;
}

BOOL CShapeLibrary::RemoveItem(int index)
{
    if (index < 0 || index >= GetItemCount())
        return FALSE;
    // A strip decoded after the removal would still contain this item's picture, and the icons
    // after it would belong to the wrong items.
    LoadPendingIcons();
    m_Items.erase(m_Items.begin() + index);
    // When no icon was removed, the strip still stands for the icons and is kept.
    if (m_Icons.Remove(index))
        IconsChanged();
    m_Modified = TRUE;
    return TRUE;
}

void CShapeLibrary::ReplaceIcon(int index, CBitmap* bitmap)
{
    if (index < 0 || index >= GetItemCount() || !bitmap || !bitmap->GetSafeHandle())
        return;
    // Converted before anything changes, so an unreadable bitmap leaves the icons and the modified
    // flag as they were. The caller keeps its bitmap, unlike in AddItem.
    const std::optional<CImageList::Image> icon = OpaqueImageOf(*bitmap, kIconSize, kIconSize);
    if (!icon)
        return;
    LoadPendingIcons();
    // With 2 icons and index 4, blanks fill places 2, 3 and 4, and the last of them is then
    // replaced.
    while (m_Icons.GetImageCount() <= index) {
        const auto pixels = static_cast<std::size_t>(kIconSize) * kIconSize;
        m_Icons.Replace(-1, CImageList::Image{std::vector<std::uint32_t>(pixels, 0),
                                              std::vector<bool>(pixels, false)});
    }
    m_Icons.Replace(index, *icon);
    IconsChanged();
    m_Modified = TRUE;
}

BOOL CShapeLibrary::ReplaceItemFigure(std::unique_ptr<CFigure> figure, int index)
{
    CLibraryItem* item = GetItem(index);
    if (!item)
        return FALSE;
    m_Modified = TRUE;
    if (figure)
        figure->PrepareForLibrary();
    // The former figure is deleted here, so pointers got from GetItemFigure end with it. A null
    // figure leaves the item without one.
    item->m_Figure = std::move(figure);
    return TRUE;
}

// Exchanges the records alone: the caller follows with SwapIcons on the same indexes, as the
// library bar does, or items and pictures part.
void CShapeLibrary::SwapItems(int first, int second)
{
    if (!GetItem(first) || !GetItem(second))
        return;
    std::swap(m_Items[static_cast<std::size_t>(first)], m_Items[static_cast<std::size_t>(second)]);
    m_Modified = TRUE;
}

void CShapeLibrary::SwapIcons(int first, int second)
{
    // Decoded first, since a strip loaded after the swap would bring the icons back in their old
    // order.
    LoadPendingIcons();
    if (m_Icons.Swap(first, second))
        IconsChanged();
}

CFigure* CShapeLibrary::FindItemFigure(std::string_view name) const
{
    for (const auto& item : m_Items) {
        if (item->m_Name == name)
            return item->m_Figure.get();
    }
    return nullptr;
}

// ---- Icons and fonts.

std::vector<BYTE> CShapeLibrary::GetIconStrip() const
{
    // A strip that is still held means no icon changed since reading, so the bytes go back without
    // decoding and a second conversion to 8 bits.
    if (!m_IconStrip.empty())
        return m_IconStrip;
    const CImageList& icons = GetIcons();
    // Icons beyond the items are left out, and items without an icon make the strip shorter.
    return StripOf(icons, std::min(icons.GetImageCount(), GetItemCount()));
}

void CShapeLibrary::SetIconStrip(std::vector<BYTE> dib)
{
    m_Icons.Create(kIconSize, kIconSize);
    m_IconStrip = std::move(dib);
    m_IconsPending = !m_IconStrip.empty();
}

void CShapeLibrary::LoadPendingIcons() const
{
    if (!m_IconsPending)
        return;
    // Cleared before the work, so a failed decoding is not repeated at each access; m_IconStrip
    // stays and can still be written back.
    m_IconsPending = false;
    const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, m_IconStrip.size());
    if (!block)
        return;
    if (auto* bytes = static_cast<BYTE*>(GlobalLock(block)))
        std::copy(m_IconStrip.begin(), m_IconStrip.end(), bytes);
    GlobalUnlock(block);
    CBitmap staging;
    staging.Attach(DibToBitmap(block));
    GlobalFree(block);
    if (staging.GetSafeHandle())
        m_Icons.Add(staging, RGB(0, 0, 0)); // a strip lower than an icon adds none
}

void CShapeLibrary::TrimIcons()
{
    LoadPendingIcons();
    bool removed = false;
    // Remove stands left of the ||, so it runs in each pass; the other way round, the first
    // success would short-circuit it and the loop would not end.
    while (m_Icons.GetImageCount() > GetItemCount())
        removed = m_Icons.Remove(m_Icons.GetImageCount() - 1) != FALSE || removed;
    if (removed)
        IconsChanged();
}

BOOL CShapeLibrary::MergeFonts(CFigure* figure, const CFontTable* source)
{
    if (!figure || !source)
        return FALSE;
    try {
        // Changed ids are collected and applied in one call: going entry by entry, a run moved
        // from 1 to 2 could be caught again by a change from 2 to 5.
        CIntToIntMap remap;
        for (int i = 0; i < source->GetSize(); ++i) {
            const FontTableEntry& entry = source->GetAt(i);
            const int id = m_Fonts.GetOrAddId(entry.id, entry.font);
            if (id >= 0 && id != entry.id)
                remap.SetAt(entry.id, id);
        }
        if (remap.GetSize() > 0)
            figure->RenumberFontIds(remap);
    } catch (const std::bad_alloc&) {
        // Fonts added before memory ran out stay in the library's table.
        return FALSE;
    }
    return TRUE;
}

BOOL CShapeLibrary::CollectItemFonts(CFontTable& target) const
{
    for (const auto& item : m_Items) {
        if (item->m_Figure)
            item->m_Figure->TranslateFontIds(target, m_Fonts);
    }
    return TRUE;
}

// ---- Painting.

void CShapeLibrary::DrawItem(CDC* dc, int index, const CRect& cell, BOOL selected,
                             int viewMode) const
{
    if (!dc || !GetItem(index))
        return;
    if (viewMode == kIconView) {
        // The offset leaves room for the frame: a 29-pixel icon with 2 pixels on each side takes
        // 33.
        GetIcons().Draw(dc, index, CPoint(cell.left + 2, cell.top + 2));
        const COLORREF frame = selected ? RGB(255, 0, 0) : kItemsBackground;
        const int width = cell.Width();
        const int height = cell.Height();
        dc->FillSolidRect(cell.left, cell.top, width - 2, 2, frame);
        dc->FillSolidRect(cell.left, cell.top, 2, height - 2, frame);
        dc->FillSolidRect(cell.right - 2, cell.top, 2, height, frame);
        dc->FillSolidRect(cell.left, cell.bottom - 2, width, 2, frame);
        return;
    }
    CRect inner = cell;
    inner.DeflateRect(2, 2);
    m_SmallIcons.Draw(dc, kItemNameIcon, CPoint(inner.left, inner.top));
    CRect text = inner;
    text.left += GetSystemMetrics(SM_CXSMICON) + 6;
    // Opaque, so that the back colour set below shows behind the letters and marks the selection.
    const int oldMode = dc->SetBkMode(OPAQUE);
    const COLORREF oldText =
        dc->SetTextColor(selected ? GetSysColor(COLOR_HIGHLIGHTTEXT) : RGB(255, 255, 255));
    const COLORREF oldBack =
        dc->SetBkColor(selected ? GetSysColor(COLOR_HIGHLIGHT) : kItemsBackground);
    dc->DrawText(GetItemName(index), &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    dc->SetBkColor(oldBack);
    dc->SetTextColor(oldText);
    dc->SetBkMode(oldMode);
}

void CShapeLibrary::DrawTab(CDC* dc, const CRect& tab, BOOL current) const
{
    if (!dc)
        return;
    CBrush black(RGB(0, 0, 0));
    dc->FrameRect(&tab, &black);
    CRect inner = tab;
    inner.DeflateRect(1, 1);
    const COLORREF highlight = GetSysColor(COLOR_BTNHIGHLIGHT);
    const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
    // Shadow at the top left and highlight at the bottom right look sunken, the reverse raised.
    if (current)
        dc->Draw3dRect(&inner, shadow, highlight);
    else
        dc->Draw3dRect(&inner, highlight, shadow);
    m_SmallIcons.Draw(dc, kTabIcon, CPoint(tab.left + (current ? 3 : 2), tab.top + 1));
    // Font, text colour and background mode are the caller's; the bar's Paint sets them before it
    // draws the tabs.
    CRect text(tab.left + GetSystemMetrics(SM_CXSMICON) + 6, tab.top, tab.right - 2, tab.bottom);
    dc->DrawText(m_Name, &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}
