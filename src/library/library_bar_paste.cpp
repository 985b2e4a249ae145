// Paste into a library: the figures of the program's own clipboard data (a drawing's copy or
// a library item) become a new item of the current library, with the item's icon, name and
// prompt when the data brings them and a drawn icon otherwise.

#include "commands/transfer_support.h"
#include "core/font_table.h"
#include "document/drawing.h"
#include "document/server_item.h"
#include "export/library_preview.h"
#include "figure/figure.h"
#include "figures/group_figure.h"
#include "library/library_bar.h"
#include "library/library_object.h"
#include "platform/files/file_exception.h"
#include "platform/framework/message_box.h"
#include "platform/gdi/bitmap.h"
#include "platform/memory/global_memory.h"
#include "platform/ole/data_object.h"
#include "render/packed_dib_conversion.h"
#include "view/area_draw_context.h"

#include <cstring>
#include <new>

namespace {

constexpr UINT IDS_PASTE_OLE_TO_LIBRARY = 33203;
/// Said for clipboard data that cannot be read.
constexpr const char* kUnreadablePasteData = "The clipboard data cannot be read.";
/// The most bytes of clipboard data read for a paste.
constexpr std::size_t kMaxPastedItemData = std::size_t{256} << 20;

} // namespace

BOOL CLibraryBar::IsPasteDataAvailable(const COleDataObject& data)
{
    return data.IsDataAvailable(NativeClipboardFormat()) ||
                   data.IsDataAvailable(LibraryObjectClipboardFormat())
               ? TRUE
               : FALSE;
}

std::unique_ptr<CFigure> PrepareTransferFigure(NativeClipboardData& read, CDrawing& drawing,
                                               CAreaDrawContext& area)
{
    if (!read.figure || read.figure->GetChildCount() == 0)
        return nullptr;
    // One figure comes alone with its positions; several stay one group.
    const bool several = read.figure->GetChildCount() > 1;
    std::unique_ptr<CFigure> figure =
        several ? std::unique_ptr<CFigure>(std::move(read.figure)) : read.figure->TakeChild(0);
    if (!figure)
        return nullptr;
    figure->SetParent(nullptr);

    // Made ready for drawing on a drawing of the standard colours at scale 1.
    area.Init();
    area.SetDrawing(&drawing);
    figure->SetContext(&area);
    figure->SetParentTransform(FigureTransform());
    figure->CompileFormulas();
    figure->RecalcGeometry();
    if (auto* group = dynamic_cast<CGroupFigure*>(figure.get()))
        group->UpdateChildrenRecursive();
    figure->UpdateBounds();
    figure->GetDisplayRect();
    if (several) {
        auto& group = static_cast<CGroupFigure&>(*figure);
        for (const auto& member : group.GetChildren())
            member->MakeFormulasRelativeToParent();
    }
    return figure;
}

int CLibraryBar::PasteItemData(COleDataObject& data)
{
    const UINT native = NativeClipboardFormat();
    const UINT library = LibraryObjectClipboardFormat();
    if (!IsPasteDataAvailable(data))
        return -1;
    // Any program can put data under these names: it is read within a limit, and whatever
    // cannot be read adds nothing.
    const HGLOBAL block =
        data.GetGlobalData(data.IsDataAvailable(native) ? native : library, kMaxPastedItemData);
    if (!block) {
        AfxMessageBox(kUnreadablePasteData);
        return -1;
    }
    NativeClipboardData read;
    bool readable = true;
    try {
        read = CSchmSrvrItem::ReadNativeData(block, nullptr);
    } catch (const CException&) {
        readable = false;
    } catch (const std::bad_alloc&) {
        readable = false;
    }
    GlobalFree(block);
    if (readable && (read.flags & CSchmSrvrItem::kHasOleFigure) != 0) {
        AfxMessageBox(IDS_PASTE_OLE_TO_LIBRARY, MB_OK);
        return -1;
    }
    if (!readable || !read.figure || read.figure->GetChildCount() == 0 || !read.fonts) {
        AfxMessageBox(kUnreadablePasteData);
        return -1;
    }

    CDrawing drawing;
    CAreaDrawContext area;
    std::unique_ptr<CFigure> figure = PrepareTransferFigure(read, drawing, area);
    if (!figure) {
        AfxMessageBox(kUnreadablePasteData);
        return -1;
    }

    CBitmap icon;
    if (read.libraryObject)
        if (const HBITMAP picture = DibBytesToBitmap(read.libraryObject->m_Picture))
            icon.Attach(picture);
    std::unique_ptr<CBitmap> drawn;
    if (!icon.GetSafeHandle())
        drawn = RenderLibraryIcon(*figure, &drawing, nullptr);
    figure->SetContext(nullptr);
    CBitmap* itemIcon = icon.GetSafeHandle() ? &icon : drawn.get();
    const int index = PutIntoLibrary(std::move(figure), itemIcon, read.fonts.get());
    if (index >= 0 && read.libraryObject)
        SetItemTexts(index, read.libraryObject->m_Name, read.libraryObject->m_Prompt);
    return index;
}
