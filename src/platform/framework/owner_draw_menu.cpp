/*
 * Makes a menu's command items owner-drawn and shows its pop-ups through Qt. Loading builds a
 * record for each such item and flags the item. Tracking a pop-up asks the owner window by message
 * to measure and draw each flagged item, falls back to MeasureItem and DrawItem when it does not
 * answer, and puts the pictures into a QMenu as labels. With a pop-up menu hook set, the QMenu is
 * skipped and TrackPopupMenu supplies the command. Both ways end in the same closing step, which
 * informs the owner.
 */
#include "platform/framework/owner_draw_menu.h"

#include "platform/framework/wnd.h"
#include "platform/framework/wnd_host.h"
#include "platform/gdi/bitmap.h"
#include "platform/gdi/brush.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/gui_application.h"
#include "platform/framework/program_text.h"

#include <QtGui/QEnterEvent>
#include <QtGui/QImage>
#include <QtGui/QPixmap>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>
#include <QtWidgets/QWidgetAction>

#include <functional>
#include <utility>

namespace {

/// An owner-drawn item in the toolkit's menu: its picture, the highlighted picture while the
/// pointer is on it, and a click that chooses it.
class CItemLabel : public QLabel {
public:
    CItemLabel(QPixmap normal, QPixmap highlighted, std::function<void()> choose)
        : m_Normal(std::move(normal)), m_Highlighted(std::move(highlighted)),
          m_Choose(std::move(choose))
    {
        // Both pictures exist before the menu opens, so hovering only swaps them and sends the
        // owner no draw message.
        setPixmap(m_Normal);
        setMouseTracking(true);
    }

protected:
    void enterEvent(QEnterEvent* /*event*/) override { setPixmap(m_Highlighted); }
    void leaveEvent(QEvent* /*event*/) override { setPixmap(m_Normal); }
    void mouseReleaseEvent(QMouseEvent* /*event*/) override { m_Choose(); }

private:
    QPixmap m_Normal;
    QPixmap m_Highlighted;
    std::function<void()> m_Choose;
};

bool HasPopupMenuHook()
{
    // The hook is read by swapping: an empty one goes in, the previous one comes back, and it must
    // be put in again or it would be lost.
    TrackPopupMenuHook hook = SetTrackPopupMenuHook(nullptr);
    const bool has = static_cast<bool>(hook);
    SetTrackPopupMenuHook(std::move(hook));
    return has;
}

/// The item drawn into a picture of its own size.
QPixmap RenderItem(COwnerDrawMenu& menu, CWnd* owner, COwnerDrawMenu::MenuItemData* record,
                   UINT state, int width, int height)
{
    CDC screen;
    screen.CreateDC("DISPLAY", nullptr, nullptr, nullptr);
    CDC dc;
    dc.CreateCompatibleDC(&screen);
    CBitmap bitmap;
    // At 32 bits a pixel is one DWORD and rows need no padding: 100 by 21 pixels fill 2100 values,
    // or 8400 bytes, in the buffer below.
    bitmap.CreateBitmap(width, height, 1, 32, nullptr);
    CBitmap* previous = dc.SelectObject(&bitmap);
    // Filled beforehand, so an owner that paints only part of the item leaves the menu colour
    // around it.
    dc.FillSolidRect(0, 0, width, height, COwnerDrawMenu::GetMenuColor());
    OwnerDrawItem item;
    item.itemID = record->id;
    item.itemState = state;
    item.pDC = &dc;
    item.rcItem = RECT{0, 0, width, height};
    item.itemData = record;
    // The owner window draws the item (it hands it to the menu named in the item data); a
    // window that does not answer leaves it to the menu.
    if (!owner || owner->SendMessage(WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&item)) == 0)
        menu.DrawItem(&item);
    // Puts the old bitmap back, so the new one is no longer selected when its bits are read and
    // when both objects are destroyed.
    dc.SelectObject(previous);
    std::vector<DWORD> pixels(static_cast<std::size_t>(width) * height);
    bitmap.GetBitmapBits(static_cast<LONG>(pixels.size() * 4), pixels.data());
    // Format_RGB32 wants FF in the top byte of each pixel, so it is set below whatever the bitmap
    // held there.
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, pixels[static_cast<std::size_t>(y) * width + x] | 0xFF000000u);
    return QPixmap::fromImage(image);
}

} // namespace

COwnerDrawMenu::COwnerDrawMenu() : m_nItemHeight(kSystemMenuHeight + 2) {}

BOOL COwnerDrawMenu::LoadOwnerDrawMenu(UINT id)
{
    if (!LoadMenu(id))
        return FALSE;
    // Frees the old records, so a MenuItemData pointer taken before a reload is no longer valid.
    m_Records.clear();
    // A copy is walked, because ModifyMenu changes the menu's own items during the walk.
    std::vector<CMenu::Item> items = GetItems();
    MarkOwnerDrawn(items, 0);
    return TRUE;
}

void COwnerDrawMenu::MarkOwnerDrawn(std::vector<CMenu::Item>& items, int depth)
{
    for (CMenu::Item& item : items) {
        if ((item.flags & MF_POPUP) != 0) {
            // Items at depths 0 to 8 are marked; a pop-up found at depth 8 is not entered.
            if (depth < 8)
                MarkOwnerDrawn(item.popup, depth + 1);
            continue;
        }
        // ModifyMenu below finds an item by its command, so separators and items without one stay
        // as they are.
        if ((item.flags & MF_SEPARATOR) != 0 || item.id == 0)
            continue;
        auto record = std::make_unique<MenuItemData>();
        record->owner = this;
        record->text = item.text;
        record->id = item.id;
        // The record is filled in at this point, but FindRecord cannot find it until it is stored
        // below.
        InitItemData(record.get());
        // MF_BYPOSITION is masked out of the old flags; with it the command would be taken for an
        // index.
        ModifyMenu(item.id, MF_BYCOMMAND | MF_OWNERDRAW | (item.flags & ~MF_BYPOSITION), item.id,
                   item.text);
        // Stored by pointer, so a record keeps its address when the vector grows; the item data
        // handed to the owner points at it.
        m_Records.push_back(std::move(record));
    }
}

COwnerDrawMenu::MenuItemData* COwnerDrawMenu::FindRecord(UINT id)
{
    // When two items share a command, the first one loaded is found.
    for (const auto& record : m_Records) {
        if (record->id == id)
            return record.get();
    }
    return nullptr;
}

void COwnerDrawMenu::MeasureItem(OwnerDrawMeasure* measure)
{
    if (!measure)
        return;
    measure->itemWidth = kItemWidth;
    measure->itemHeight = static_cast<UINT>(m_nItemHeight);
}

void COwnerDrawMenu::DrawItem(OwnerDrawItem* item)
{
    if (!item || !item->pDC)
        return;
    CDC& dc = *item->pDC;
    const auto* record = static_cast<const MenuItemData*>(item->itemData);
    const bool selected = (item->itemState & ODS_SELECTED) != 0;
    RECT r = item->rcItem;
    if (selected) {
        dc.FillSolidRect(&r, GetHighlightColor());
        dc.Draw3dRect(&r, RGB(255, 255, 255), RGB(128, 128, 128));
    } else {
        dc.FillSolidRect(&r, GetMenuColor());
    }
    if (!record)
        return;
    // The text goes over the ground filled above, hence the transparent mode. Mode and colour are
    // restored afterwards because the context belongs to the caller.
    const int previousMode = dc.SetBkMode(TRANSPARENT);
    const COLORREF previousColor =
        dc.SetTextColor(selected ? GetHighlightTextColor() : GetMenuTextColor());
    dc.DrawText(record->text, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    dc.SetTextColor(previousColor);
    dc.SetBkMode(previousMode);
}

UINT COwnerDrawMenu::TrackOwnerDrawPopup(int position, UINT flags, int x, int y, CWnd* owner)
{
    CMenu* popup = GetSubMenu(position);
    if (!popup)
        return 0;
    // The menu loop's end reaches the owner before the chosen command does.
    auto endLoop = [flags, owner](UINT chosen) {
        if (owner)
            owner->SendMessage(WM_EXITMENULOOP, 0, 0);
        // With TPM_RETURNCMD the caller acts on the answer itself. A dismissed menu gives 0, and
        // then the owner hears only of the loop's end.
        if (chosen != 0 && (flags & TPM_RETURNCMD) == 0 && owner)
            owner->OnCommand(chosen, 0);
        return chosen;
    };
    // TPM_RETURNCMD is added so that TrackPopupMenu only answers the command. endLoop still judges
    // by the caller's flags and sends it once, after the loop's end.
    if (HasPopupMenuHook())
        return endLoop(popup->TrackPopupMenu(flags | TPM_RETURNCMD, x, y, owner));
    EnsureGuiApplication();
    QMenu menu(owner ? owner->GetHost() : nullptr);
    UINT chosen = 0;
    for (const CMenu::Item& item : popup->GetItems()) {
        if ((item.flags & MF_SEPARATOR) != 0) {
            menu.addSeparator();
            continue;
        }
        MenuItemData* record = FindRecord(item.id);
        if (!record || (item.flags & MF_OWNERDRAW) == 0) {
            menu.addAction(ProgramText(item.text))->setData(item.id);
            continue;
        }
        OwnerDrawMeasure measure{item.id, 0, 0, record};
        if (!owner ||
            owner->SendMessage(WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&measure)) == 0)
            MeasureItem(&measure);
        const int width = static_cast<int>(measure.itemWidth);
        const int height = static_cast<int>(measure.itemHeight);
        // The QMenu owns the action as its parent, and the action owns its label, so both go when
        // the menu does.
        auto* action = new QWidgetAction(&menu);
        const UINT id = item.id;
        // The click handler refers to locals of this function, which outlive the labels because
        // exec blocks until the menu closes.
        action->setDefaultWidget(new CItemLabel(
            RenderItem(*this, owner, record, 0, width, height),
            RenderItem(*this, owner, record, ODS_SELECTED, width, height), [&chosen, &menu, id] {
                chosen = id;
                menu.close();
            }));
        menu.addAction(action);
    }
    // A plain item comes back as an action carrying its command. When exec returns none, chosen
    // keeps what a label's click stored, or 0 for a dismissed menu.
    if (QAction* action = menu.exec(QPoint(x, y)))
        chosen = action->data().toUInt();
    return endLoop(chosen);
}
