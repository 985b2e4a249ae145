// The readers of clipboard and dropped data: the program's own figure data, text, bitmaps and
// enhanced metafiles become figures of the shown group, each paste one undo step. Every reader
// takes its data through bounded reads: data from another program cannot make it allocate
// without limit, and data that cannot be read changes nothing.

#include "app/app_settings.h"
#include "commands/transfer_support.h"
#include "core/font_table.h"
#include "document/drawing.h"
#include "document/edit_record.h"
#include "document/page.h"
#include "document/undo_history.h"
#include "document/schemat_doc.h"
#include "document/server_item.h"
#include "figure/figure.h"
#include "figures/group_figure.h"
#include "figures/metafile_figure.h"
#include "figures/picture_figure.h"
#include "platform/files/file_exception.h"
#include "platform/metafile/enh_metafile.h"
#include "platform/ole/data_object.h"
#include "platform/text/locale_table.h"
#include "render/dib_file.h"
#include "render/packed_dib_conversion.h"
#include "view/draw_context.h"
#include "view/schemat_view.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <numeric>
#include <span>

namespace {

constexpr int kConnectionDirect = 2;
constexpr DWORD kPastedChangeBits = 0x100000 | 0x200000 | 0x200;
/// The most bytes a paste takes of one format: own figure data and pictures.
constexpr std::size_t kMaxPastedData = std::size_t{256} << 20;
/// The most bytes of pasted text.
constexpr std::size_t kMaxPastedText = std::size_t{16} << 20;

/// Records the insertion of a pasted figure and, for a 1-D figure, its glued ends.
void RecordPastedFigure(CSchematDoc& document, CFigure& figure, CGroupFigure* shown)
{
    document.RecordEdit(std::make_unique<CEditRecord>(
        EditKind::RemoveFigure, &figure, std::make_unique<FigureRemovePayload>(shown)));
    if (figure.Is2D())
        return;
    if (figure.GetBeginConnect())
        document.RecordEdit(std::make_unique<CEditRecord>(EditKind::UnglueBegin, &figure, 0));
    if (figure.GetEndConnect())
        document.RecordEdit(std::make_unique<CEditRecord>(EditKind::UnglueEnd, &figure, 0));
}

} // namespace

CFigure* CSchematView::FindConnectionTarget() const
{
    if (!m_pContext || m_pContext->GetConnectionMode() == 0)
        return nullptr;
    for (const SelectionEntry* entry : m_Selection) {
        CFigure* figure = entry ? entry->pFigure : nullptr;
        if (figure && figure->GetType() != FigureType::Guide && !figure->IsRouted())
            return figure;
    }
    return nullptr;
}

void CSchematView::ConnectPasted(CFigure* target, const std::vector<CFigure*>& added)
{
    if (!target || added.empty())
        return;
    std::vector<CFigure*> joined;
    joined.reserve(added.size() + 1);
    joined.push_back(target);
    joined.insert(joined.end(), added.begin(), added.end());
    ConnectFigures(joined, m_pContext->GetConnectionMode() == kConnectionDirect, TRUE);
}

void CSchematView::FinishPaste()
{
    if (CPage* page = m_pContext->GetPage()) {
        page->SetExtentPending(TRUE);
        page->FlushUpdates();
    }
    m_pDoc->UpdateScrollRanges();
    m_pDoc->RefreshAllViews(nullptr, FALSE);
}

BOOL CSchematView::IsDragFromThisDocument() const
{
    const auto* source = static_cast<const CSchematView*>(GetDragRecord().startView);
    return source && source->GetSchematDoc() == m_pDoc ? TRUE : FALSE;
}

std::vector<CFigure*> CSchematView::InsertTransferGroup(NativeClipboardData& data,
                                                        const CDPoint* pagePoint)
{
    std::vector<CFigure*> added;
    CGroupFigure* group = data.figure.get();
    if (!group || !m_pShownFigure || !m_pDoc)
        return added;
    CDrawContext& context = *m_pContext;
    const FigureTransform frame = GetShownGroupFrame();
    CFigure* target = FindConnectionTarget();
    DeselectByLayer(-1);
    group->SetContext(&context);

    const BOOL ownStep = !IsDragFromThisDocument();
    if (ownStep)
        m_pDoc->BeginEdit();
    context.BeginChange();
    CIdRenumbering renumbering(context);
    // Plain shapes take the drawing scale before they are bound, which spares evaluating them
    // a second time, and report it as each is bound, while its cells are at hand; any other
    // members are resized once bound.
    const bool prescaled =
        !data.libraryObject && PrescaleTransferGroup(*group, context, m_pShownFigure);
    // Prescaled members need their transfer group no more: they stay where they attached,
    // in the shown group, which they would join next in the same order.
    std::vector<CFigure*> members =
        BindTransferMembers(*group, context, m_pShownFigure, frame,
                            prescaled ? FinishPrescaledMember : nullptr, prescaled);

    const double scale = context.GetDrawingScale();
    if (prescaled) {
        ReportPrescaledDrawingScale(context);
    } else if (!data.libraryObject) {
        ApplyDrawingScaleToGroup(*group, frame);
    } else if (!members.empty()) {
        // A library figure keeps its own size rules; the group's centre becomes its pin.
        CFigure* first = members.front();
        if (CDrawing* drawing = context.GetDrawing(); scale != 1.0 && drawing) {
            context.BeginChange();
            context.CellChanged(&drawing->GetScaleFactorCell(), nullptr);
            context.EndChange();
        }
        group->Width.SetValue(2 * first->OriginX.GetValue());
        group->Height.SetValue(2 * first->OriginY.GetValue());
    }
    renumbering.End();
    m_pDoc->RemapFonts(members, data.fonts.get());

    CDPoint offset;
    const CDPoint half(group->Width.GetValue() / 2, group->Height.GetValue() / 2);
    if (data.origin && !data.libraryObject && !pagePoint) {
        offset = CDPoint(data.origin->x * scale - half.x, data.origin->y * scale - half.y);
    } else {
        const CDPoint point = pagePoint ? *pagePoint : CenterInDocument();
        const CDPoint local = m_pShownFigure->PageToLocal(point);
        offset = CDPoint(local.x - half.x, local.y - half.y);
    }
    // The members leave the transfer group for the shown group, in their order; members that
    // stayed in the shown group take their place in it again all the same.
    if (group->GetChildCount() == 0) {
        for (CFigure* member : members)
            member->SetParentTransform(frame);
    } else {
        std::vector<int> all(group->GetChildCount());
        std::iota(all.begin(), all.end(), 0);
        for (std::unique_ptr<CFigure>& member : group->TakeChildren(all)) {
            member->SetParentTransform(frame);
            m_pShownFigure->AddChild(std::move(member));
        }
    }
    // The transfer group goes with the data: the registry must keep none of its cells, as a
    // reader or as read (a member reading it keeps the value instead). The members are new to
    // the step, which records their removal, and the group is never in the drawing: what this
    // clears needs no records, and a record naming the group would outlive it.
    CUndoHistory& history = m_pDoc->GetDrawing().GetUndoHistory();
    const BOOL recording = history.IsRecording();
    history.SetRecording(FALSE);
    group->Unlink(TRUE);
    history.SetRecording(recording);
    const auto movedTogether = std::make_shared<const CFigureList>(members);
    // The remembered order of a smart selection is taken once the members have joined, as the
    // last of them joining would leave it, not copied again for each.
    const std::size_t selectedBefore = m_Selection.size();
    // The selection grows by the members: its lists are made room for once.
    m_Selection.reserve(selectedBefore + members.size());
    if (m_nSelectionRefsSize == selectedBefore)
        m_SelectionRefs.Reserve(selectedBefore + members.size());
    // The members' removal is recorded before their moves, so that Undo moves them back while
    // they are still on the page and then takes them out, and Redo puts them back and then
    // moves them, as the paste did: a move undone on a figure already taken out would have the
    // page's pass glue that figure to the guides.
    for (CFigure* member : members)
        RecordPastedFigure(*m_pDoc, *member, m_pShownFigure);
    for (CFigure* member : members) {
        member->MoveByUndoable(offset, movedTogether);
        SelectFigure(member, FALSE);
        member->AddChangeFlags(kPastedChangeBits);
    }
    if (m_Selection.size() != selectedBefore && m_Selection.size() > 1 &&
        GetAppSettings().m_nSmartSelection != 0)
        m_SelectionOrder = GetSelectedFigures();
    context.EndChange();
    ConnectPasted(target, members);
    if (ownStep)
        m_pDoc->EndEdit();
    added = members;
    return added;
}

CDPoint CSchematView::CenterInDocument()
{
    const CPoint centre = GetClientCenter();
    CDPoint point(centre.x, centre.y);
    return m_pContext->DeviceToDocPoint(point);
}

BOOL CSchematView::ReadTransferData(COleDataObject& data, NativeClipboardData& read)
{
    const UINT native = NativeClipboardFormat();
    const UINT library = LibraryObjectClipboardFormat();
    const UINT format = data.IsDataAvailable(native) ? native : library;
    // Read where the data lies: a copy of a large block would cost as much as a part of the read.
    return data.ReadBytesInPlace(format, kMaxPastedData, [&](std::span<const BYTE> bytes) {
        read = CSchmSrvrItem::ReadNativeData(bytes, m_pDoc);
    });
}

BOOL CSchematView::PasteNative(COleDataObject& data, CDPoint point)
{
    if (!m_pDoc || !m_pShownFigure)
        return FALSE;
    NativeClipboardData read;
    if (!ReadTransferData(data, read))
        return FALSE;
    read.origin.reset(); // a paste at a point places the block there
    InsertTransferGroup(read, &point);
    FinishPaste();
    return TRUE;
}

BOOL CSchematView::PasteOleObject(COleDataObject& /*data*/, int /*x*/, int /*y*/)
{
    // No program embeds its objects in ours here: nothing can be created from the data.
    return FALSE;
}

BOOL CSchematView::PasteText(COleDataObject& data, CDPoint point)
{
    if (!data.IsDataAvailable(CF_TEXT))
        return FALSE;
    std::vector<BYTE> bytes;
    if (!data.GetBytes(CF_TEXT, bytes, kMaxPastedText))
        return FALSE;
    const void* zero = bytes.empty() ? nullptr : std::memchr(bytes.data(), 0, bytes.size());
    const std::size_t length =
        zero ? static_cast<std::size_t>(static_cast<const BYTE*>(zero) - bytes.data())
             : bytes.size();
    std::string text(reinterpret_cast<const char*>(bytes.data()), length);
    BYTE charset = 1; // DEFAULT_CHARSET
    LCID locale = GetUserDefaultLCID();
    std::vector<BYTE> localeBytes;
    if (data.IsDataAvailable(CF_LOCALE) && data.GetBytes(CF_LOCALE, localeBytes, 64) &&
        localeBytes.size() >= 2)
        locale = static_cast<LCID>(localeBytes[0] | (localeBytes[1] << 8));
    GetLocaleCharset(locale, &charset);
    try {
        return InsertPastedText(std::move(text), charset, point);
    } catch (const CException&) {
        return FALSE;
    } catch (const std::bad_alloc&) {
        return FALSE;
    }
}

BOOL CSchematView::InsertPastedText(std::string text, BYTE charset, CDPoint point)
{
    return InsertText(std::move(text), charset, point);
}

CFigure* CSchematView::AddPastedPicture(std::unique_ptr<CFigure> figure)
{
    CFigure* added = figure.get();
    const CDrawing* drawing = m_pContext->GetDrawing();
    added->SetLayer(drawing ? drawing->GetCurrentLayer() : 0);
    m_pShownFigure->AddChild(std::move(figure));
    added->MakeYRelativeToParent();
    added->MakeXRelativeToParent();
    CFigure* target = FindConnectionTarget();
    DeselectByLayer(-1);
    SelectFigure(added, TRUE);
    m_pDoc->BeginEdit();
    RecordPastedFigure(*m_pDoc, *added, m_pShownFigure);
    ConnectPasted(target, {added});
    m_pDoc->EndEdit();
    FinishPaste();
    return added;
}

std::vector<CFigure*> BindTransferMembers(CGroupFigure& group, CDrawContext& context,
                                          CFigure* shown, const FigureTransform& frame,
                                          void (*bound)(CFigure&), bool stayInShown)
{
    const CDrawing* drawing = context.GetDrawing();
    const int layer = drawing ? drawing->GetCurrentLayer() : 0;
    std::vector<CFigure*> members;
    for (const auto& child : group.GetChildren()) {
        CFigure* member = child.get();
        member->SetContext(&context);
        member->AssignNewId();
        member->SetLayer(layer);
        member->SetParent(shown);
        member->SetParentTransform(frame);
        members.push_back(member);
    }
    // While they attach, the members stand in the shown group, where a formula naming another
    // of them by its new id finds it; then they go back to the transfer group, in their order.
    auto* keeper = dynamic_cast<CGroupFigure*>(shown);
    std::vector<int> lent;
    if (keeper && !members.empty()) {
        std::vector<int> all(group.GetChildCount());
        std::iota(all.begin(), all.end(), 0);
        lent.reserve(all.size());
        for (std::unique_ptr<CFigure>& member : group.TakeChildren(all))
            lent.push_back(keeper->AddChild(std::move(member)));
    }
    const auto giveBack = [&] {
        if (lent.empty())
            return;
        for (std::unique_ptr<CFigure>& member : keeper->TakeChildren(lent)) {
            CFigure& back = *member;
            group.AddChild(std::move(member));
            back.SetParent(shown);
        }
        lent.clear();
    };
    try {
        for (CFigure* member : members) {
            member->AttachToContext(&context, &members);
            if (bound)
                bound(*member);
        }
    } catch (...) {
        giveBack();
        throw;
    }
    if (!stayInShown)
        giveBack();
    return members;
}

HBITMAP ReadDataBitmap(COleDataObject& data, std::size_t limit)
{
    std::vector<BYTE> bytes;
    if (!data.GetBytes(CF_BITMAP, bytes, limit) || bytes.empty())
        return 0;
    HGLOBAL dib = 0;
    if (std::FILE* file = fmemopen(bytes.data(), bytes.size(), "rb")) {
        dib = ReadDibStream(file);
        std::fclose(file);
    }
    if (!dib)
        return 0;
    const HBITMAP bitmap = DibToBitmap(dib);
    GlobalFree(dib);
    return bitmap;
}

CFigure* CSchematView::PasteBitmap(COleDataObject& data, int x, int y)
{
    if (!m_pDoc || !m_pShownFigure || !data.IsDataAvailable(CF_BITMAP))
        return nullptr;
    CDPoint device(x, y);
    const CDPoint local = m_pShownFigure->PageToLocal(m_pContext->DeviceToDocPoint(device));
    const HBITMAP bitmap = ReadDataBitmap(data, kMaxPastedData);
    if (!bitmap)
        return nullptr;
    std::unique_ptr<CPictureFigure> picture;
    try {
        picture = std::make_unique<CPictureFigure>();
        picture->SetContext(m_pContext.get());
        picture->SetParent(m_pShownFigure);
        picture->AssignNewId();
        picture->SetParentTransform(GetShownGroupFrame());
        picture->SetBitmap(bitmap, 0, local.x, local.y);
    } catch (...) {
        return nullptr;
    }
    return AddPastedPicture(std::move(picture));
}

CFigure* CSchematView::PasteMetafile(COleDataObject& data, int x, int y)
{
    if (!m_pDoc || !m_pShownFigure || !data.IsDataAvailable(CF_ENHMETAFILE))
        return nullptr;
    CDPoint device(x, y);
    const CDPoint local = m_pShownFigure->PageToLocal(m_pContext->DeviceToDocPoint(device));
    std::vector<BYTE> bytes;
    if (!data.GetBytes(CF_ENHMETAFILE, bytes, kMaxPastedData) || bytes.empty())
        return nullptr;
    const HENHMETAFILE emf = SetEnhMetaFileBits(static_cast<UINT>(bytes.size()), bytes.data());
    if (!emf)
        return nullptr;
    std::unique_ptr<CMetafileFigure> metafile;
    try {
        metafile = std::make_unique<CMetafileFigure>();
        metafile->SetContext(m_pContext.get());
        metafile->SetParent(m_pShownFigure);
        metafile->AssignNewId();
        metafile->SetParentTransform(GetShownGroupFrame());
        metafile->SetPinPosition(local.x, local.y);
        if (!metafile->SetMetafile(emf))
            return nullptr;
    } catch (...) {
        return nullptr;
    }
    return AddPastedPicture(std::move(metafile));
}
