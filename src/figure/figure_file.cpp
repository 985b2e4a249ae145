// The figure base record of the program's own files: the part that every figure kind stores.

#include "core/cell_store.h"
#include "core/file_records.h"
#include "document/drawing.h"
#include "document/schemat_doc.h"
#include "figure/figure.h"
#include "platform/memory/global_memory.h"
#include "view/draw_context.h"

#include <array>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// The formats that added or changed fields of the record.
constexpr int kUserCellsFormat = 2;
constexpr int kOldFillPatternFormat = 3; // up to here fill patterns 36 to 49 are 14 lower
constexpr int kPinFormat = 5;
constexpr int kNamesFormat = 7;
constexpr int kHyperlinkFormat = 8;
constexpr int kAliasFormat = 16;
constexpr int kActionsFormat = 18;
constexpr int kEndsFormat = 19;
constexpr int kCellBehaviourFormat = 20; // also FillForegnd as a cell
constexpr int kHyperlinkPageFormat = 25;
constexpr int kLastDiscardedCellFormat = 31;
constexpr int kFigureWordsFormat = 36;
constexpr int kHyperlinkFlagsFormat = 37;

// The fewest bytes a stored row takes: double cells of 9 bytes, byte cells of 2, a string of
// its length's size (4 bytes, or 1 in the compound form) and a string cell of that and its kind.
constexpr ULONGLONG kPointRowBytes = 2 * 9;

// The least a string can take is its length alone, as for an empty one, so the row sizes built on
// this are lower bounds.
ULONGLONG StringLengthBytes(const CArchiveEx& ar)
{
    return ar.IsFrameworkForm() ? 1 : 4;
}

// Each behaviour counts as one byte because formats before 20 store it as a plain byte. Newer ones
// store a cell of at least two, but the bound must not exceed the smallest row that any format can
// hold. The sum is 39 bytes and the string length: 43 bytes, or 40 in the compound form.
ULONGLONG ControlRowBytes(const CArchiveEx& ar)
{
    return 4 * 9 + 2 + 1 + StringLengthBytes(ar);
}

// One double cell, two string cells and two byte cells: 9 + 2 * 5 + 4 = 23 bytes, or 9 + 2 * 2 + 4
// = 17 in the compound form.
ULONGLONG ActionRowBytes(const CArchiveEx& ar)
{
    const ULONGLONG stringCell = StringLengthBytes(ar) + 1;
    return 9 + 2 * stringCell + 2 + 2;
}

// Bits of the stored hyperlink flags.
constexpr LONG kHasLink = 0x1;
// Written together with a stored kind of -1. From format 37 on it sets the kind back to -1 when
// the link is read.
constexpr LONG kNoKind = 0x2;
constexpr LONG kOpenFlag = 0x4;

/// A byte stored by old formats where a cell is now, set as the cell's value.
void ReadByteIntoCell(CArchiveEx& ar, CCell& cell)
{
    BYTE value = 0;
    ar.ReadByte(value);
    cell.SetValue(value);
}

/// Reads a stored row count and each row with its reader, appending it through `append`;
/// `reserve` is told the count first.
template <class Row, class ReadRow, class Append, class Reserve = void (*)(std::size_t)>
void ReadRows(
    CArchiveEx& ar, ULONGLONG minRowBytes, ReadRow readRow, Append append,
    Reserve reserve = [](std::size_t) {})
{
    const LONG count = ReadRecordCount(ar, minRowBytes);
    reserve(static_cast<std::size_t>(count));
    for (LONG i = 0; i < count; ++i) {
        // A row joins the figure only after its reader has finished. If the reader throws, the
        // rows before it stay and the partial one is freed with its pointer.
        auto row = std::make_unique<Row>();
        readRow(*row);
        append(std::move(row));
    }
}

/// A linked file's alias as a memory block: -1 for none.
void WriteAlias(CArchiveEx& ar, const std::vector<BYTE>& alias)
{
    // An empty alias and no alias are the same thing in memory, so a length of 0 is never written.
    if (alias.empty()) {
        ar.WriteLong(static_cast<LONG>(-1));
        return;
    }
    ar.WriteLong(static_cast<LONG>(alias.size()));
    ar.Write(alias.data(), static_cast<UINT>(alias.size()));
}

// Copies the block that the archive hands over into a vector and frees it, so the caller owns no
// global memory. A stored alias of "none" gives an empty vector, while a failed read throws,
// because the fields after it could no longer be found.
std::vector<BYTE> ReadAlias(CArchiveEx& ar)
{
    HGLOBAL block = 0;
    if (!ar.ReadFileAlias(block))
        throw CArchiveException(CArchiveException::endOfFile);
    std::vector<BYTE> alias;
    if (!block)
        return alias;
    alias.resize(GlobalSize(block));
    if (const void* bytes = GlobalLock(block); bytes && !alias.empty())
        std::memcpy(alias.data(), bytes, alias.size());
    GlobalUnlock(block);
    GlobalFree(block);
    return alias;
}

/// The drawing whose page list gives stored page indexes: the one of the figure's context,
/// else that of the document the archive works for.
const CDrawing* FindDrawing(const CFigure& figure, const CArchiveEx& ar)
{
    if (const CDrawContext* context = figure.GetContext(); context && context->GetDrawing())
        return context->GetDrawing();
    // The cast is unchecked, so the document of an archive that reaches this point must be a
    // CSchematDoc or null.
    if (const auto* document = static_cast<const CSchematDoc*>(ar.m_pDocument))
        return &document->GetDrawing();
    return nullptr;
}

} // namespace

// One pass serves both directions: the helpers read or write depending on the archive, so the
// order of the calls is the layout of the record. Storing takes every branch and thus writes the
// newest layout, and `version` matters only when loading. A new field therefore needs a format
// constant of its own and a test for it here, or older files would be read out of step.
void CFigure::SerializeFile(CArchiveEx& ar, int version)
{
    // The cells are read without moving the formula count: what the figure noted of them goes
    // (a read that fails part way leaves it unknown) and is noted afresh after the read.
    if (ar.IsLoading())
        m_PlainCellsEpoch = 0;
    SerializeCellsFile(ar, Width, Height, OriginX, OriginY, Angle, FlipX, FlipY, LocPinX, LocPinY);
    // Formats up to 31 hold one more integer cell here. Its value has no use now, but it must be
    // read past so that the object id and all that follows start at the right byte.
    if (ar.IsLoading() && version <= kLastDiscardedCellFormat) {
        CIntCell discarded;
        SerializeCellFile(ar, discarded);
    }
    SerializeLong(ar, m_ObjID);
    for (double* value : {&m_BoundsMin.x, &m_BoundsMin.y, &m_BoundsMax.x, &m_BoundsMax.y})
        SerializeDouble(ar, *value);
    SerializeLong(ar, m_Layer);
    if (ar.IsLoading() && m_Layer != -1 && !CDrawing::IsLayerIndex(m_Layer))
        m_Layer = -1; // names no layer of the drawing
    SerializeOwnRows(ar, version);
    SerializeDword(ar, m_LockFlags);
    SerializeDword(ar, m_MiscFlags);
    SerializeLong(ar, m_ResizeBehaviour);
    SerializeFormats(ar, version);
    SerializeLong(ar, m_DblClick.action);
    SerializeLong(ar, m_DblClick.page);
    // The two strings are reached through getters and setters, so they pass through locals that
    // are set back only when loading.
    if (ar.IsStoring() || version >= kNamesFormat) {
        std::string name = GetDblClickName();
        std::string prompt = GetDblClickPrompt();
        SerializeString(ar, name);
        SerializeString(ar, prompt);
        if (ar.IsLoading()) {
            SetDblClickName(std::move(name));
            SetDblClickPrompt(std::move(prompt));
        }
    }
    if (ar.IsStoring() || version >= kHyperlinkFormat)
        SerializeHyperlink(ar, version);
    if (ar.IsStoring() || version >= kActionsFormat) {
        if (ar.IsStoring()) {
            // The count and the order of the five cells must match what the reader below expects.
            ar.WriteLong(static_cast<LONG>(m_Actions.size()));
            for (const auto& row : m_Actions)
                SerializeCellsFile(ar, row->Action, row->Menu, row->Prompt, row->Checked,
                                   row->Disabled);
        } else {
            m_Actions.clear();
            ReadRows<CActionRow>(
                ar, ActionRowBytes(ar),
                [&ar](CActionRow& row) {
                    SerializeCellsFile(ar, row.Action, row.Menu, row.Prompt, row.Checked,
                                       row.Disabled);
                    row.Action.SetActionFlag(); // its references are registered later
                },
                [this](std::unique_ptr<CActionRow> row) { AppendAction(std::move(row)); });
        }
    }
    SerializeEnds(ar, version);
    if (ar.IsStoring() || version >= kFigureWordsFormat) {
        SerializeDword(ar, m_nShownSections);
        SerializeDword(ar, m_nCollapsedSections);
    }
    // The rest derives values from what was read and has no bytes in the file.
    if (ar.IsStoring())
        return;

    // Formats before 5 get their pin at the middle of the box: a width of 4 and a height of 2 put
    // it at (2, 1), whatever the pin cells read above held. The handle records are reset once the
    // new pin is set.
    if (version < kPinFormat) {
        LocPinX.SetValue(Width.GetValue() / 2.0);
        LocPinY.SetValue(Height.GetValue() / 2.0);
        ResetHandleRecords();
    }
    // This must follow the replacement of the pin above, since it is computed from the final pin.
    // Subtracting from 0.0 gives a plain 0.0 for a pin at zero, where a negation would give -0.0.
    SetNegLocPin(0.0 - LocPinX.GetValue(), 0.0 - LocPinY.GetValue());
    // Taken last, when the cells have their final contents.
    m_PlainCellsEpoch = CCell::FormulaEpochIfPlain(FixedCompiledCells());
}

// Connection points, controls and user cells follow each other in this order, each list as a count
// and then its rows. Loading replaces the lists of the figure and does not add to them. The
// storing branch returns early, so a change to one half needs the same change in the other.
void CFigure::SerializeOwnRows(CArchiveEx& ar, int version)
{
    if (ar.IsStoring()) {
        ar.WriteLong(static_cast<LONG>(m_ConnectionPoints.size()));
        for (const auto& row : m_ConnectionPoints)
            SerializeCellsFile(ar, row->X, row->Y);
        ar.WriteLong(static_cast<LONG>(m_Controls.size()));
        for (const auto& row : m_Controls) {
            SerializeCellsFile(ar, row->X, row->Y, row->XDyn, row->YDyn, row->XBehaviour,
                               row->YBehaviour);
            ar.WriteByte(row->m_Flag);
            ar.WriteString(row->m_Comment);
        }
        ar.WriteLong(static_cast<LONG>(m_UserCells.size()));
        for (const auto& row : m_UserCells)
            SerializeCellsFile(ar, row->X, row->Y);
        return;
    }

    // Rows are appended one by one below, so rows left from before would come ahead of the stored
    // ones.
    m_ConnectionPoints.clear();
    ReadRows<CConnectRow>(
        ar, kPointRowBytes, [&ar](CConnectRow& row) { SerializeCellsFile(ar, row.X, row.Y); },
        [this](std::unique_ptr<CConnectRow> row) { AppendConnectionPoint(std::move(row)); },
        [this](std::size_t count) { m_ConnectionPoints.reserve(count); });
    m_Controls.clear();
    ReadRows<CControlRow>(
        ar, ControlRowBytes(ar),
        [&ar, version](CControlRow& row) {
            // The four coordinates are read apart from the two behaviours because only the
            // behaviours changed their stored form. From format 20 on, the two calls together read
            // the same six cells that the storing branch writes in one.
            SerializeCellsFile(ar, row.X, row.Y, row.XDyn, row.YDyn);
            if (version >= kCellBehaviourFormat) {
                SerializeCellsFile(ar, row.XBehaviour, row.YBehaviour);
            } else {
                ReadByteIntoCell(ar, row.XBehaviour);
                ReadByteIntoCell(ar, row.YBehaviour);
            }
            ar.ReadByte(row.m_Flag);
            ar.ReadString(row.m_Comment);
        },
        [this](std::unique_ptr<CControlRow> row) { AppendControl(std::move(row)); },
        [this](std::size_t count) {
            if (count > 0) // a figure without controls keeps no list
                m_Controls.MakeRows().reserve(count);
        });
    // Cleared before the version test, so a file of format 1, which has no user cells, leaves none
    // behind either.
    m_UserCells.clear();
    if (version < kUserCellsFormat)
        return;
    ReadRows<CVariableRow>(
        ar, kPointRowBytes, [&ar](CVariableRow& row) { SerializeCellsFile(ar, row.X, row.Y); },
        [this](std::unique_ptr<CVariableRow> row) { AppendUserCell(std::move(row)); });
}

// Fill, shadow and line follow in this order. The colours are stored as single bytes, except the
// fill foreground, which has been a cell since format 20.
void CFigure::SerializeFormats(CArchiveEx& ar, int version)
{
    SerializeByte(ar, m_Fill.FillBackgnd);
    if (ar.IsStoring() || version >= kCellBehaviourFormat)
        SerializeCellFile(ar, m_Fill.FillForegnd);
    else
        ReadByteIntoCell(ar, m_Fill.FillForegnd);
    SerializeLong(ar, m_Fill.FillPattern);
    // The fill patterns from 36 on moved up by 14 after format 3.
    if (ar.IsLoading() && version <= kOldFillPatternFormat && m_Fill.FillPattern >= 36 &&
        m_Fill.FillPattern <= 49)
        m_Fill.FillPattern += 14;
    SerializeByte(ar, m_Fill.ShadowBackgnd);
    SerializeByte(ar, m_Fill.ShadowForegnd);
    SerializeLong(ar, m_Fill.ShadowPattern);
    SerializeLong(ar, m_Line.LineStyle);
    SerializeLong(ar, m_Line.LineWidth);
    SerializeByte(ar, m_Line.LineColor);
    SerializeLong(ar, m_Line.BeginArrow);
    SerializeLong(ar, m_Line.EndArrow);
    SerializeLong(ar, m_Line.ArrowSize);
}

// A flags word of 0 stands alone and means no link. Otherwise it is followed by the kind, three
// strings, the page index and, outside the compound form, two aliases. The reader has to take all
// of these even when it keeps only some of them.
void CFigure::SerializeHyperlink(CArchiveEx& ar, int version)
{
    if (ar.IsStoring()) {
        CHyperlink* link = m_pHyperlink.get();
        if (!link) {
            ar.WriteLong(static_cast<LONG>(0));
            return;
        }
        const int kind = link->GetKind();
        LONG flags = kHasLink;
        if (kind == -1)
            flags |= kNoKind;
        if (link->GetFlag() != 0)
            flags |= kOpenFlag;
        ar.WriteLong(flags);
        ar.WriteLong(static_cast<LONG>(kind));
        // Slots 1 to 3 belong to the kinds 1 to 3. A link of kind 2 writes an empty string, its
        // target and another empty string, and the reader takes the second slot back. A kind
        // outside that range writes the target in all three, and the reader then uses the first.
        for (int slot = 1; slot <= 3; ++slot) {
            const bool own = kind < 1 || kind > 3 || kind == slot;
            ar.WriteString(own ? link->GetTarget() : std::string());
        }
        // The index kept in the link is only the fallback. When the link knows the root figure of
        // its page and a drawing can be found, the index is looked up afresh from that root.
        int page = link->GetPageIndex();
        const CDrawing* drawing = FindDrawing(*this, ar);
        if (CFigure* root = link->GetTargetPage(); root && drawing)
            page = drawing->FindPageIndexByRoot(root);
        ar.WriteLong(static_cast<LONG>(page));
        if (ar.IsFrameworkForm())
            return; // the compound form keeps no file aliases
        static const std::vector<BYTE> kNoAlias;
        // The first alias slot is for links to files and the second for links to programs. Both
        // are always written, the unused one as "none", so the reader can take two without asking
        // for the kind.
        WriteAlias(ar, kind == CHyperlink::File ? link->GetAlias() : kNoAlias);
        WriteAlias(ar, kind == CHyperlink::Program ? link->GetAlias() : kNoAlias);
        return;
    }

    LONG flags = 0;
    ar.ReadLong(flags);
    // The old link goes before the flags are tested, so a record without a link also removes one
    // that the figure had.
    m_pHyperlink.reset();
    if (flags == 0)
        return;
    // The link is filled as a local and handed to the figure at the end. A read that throws on the
    // way leaves the figure without a link, not with a half-filled one.
    auto link = std::make_unique<CHyperlink>();
    LONG kind = 0;
    ar.ReadLong(kind);
    std::array<std::string, 3> slots;
    for (std::string& slot : slots)
        ar.ReadString(slot);
    link->SetKind(kind);
    link->SetTarget(kind >= 1 && kind <= 3 ? slots[static_cast<std::size_t>(kind - 1)] : slots[0]);
    // Formats before 25 store no page index, and their links keep index 0.
    LONG page = 0;
    if (version >= kHyperlinkPageFormat)
        ar.ReadLong(page);
    link->SetPageIndex(page);
    if (version >= kAliasFormat && !ar.IsFrameworkForm()) {
        // Both aliases are read before one is chosen, because the second can only be reached past
        // the first. Every kind but Program keeps the first.
        std::vector<BYTE> first = ReadAlias(ar);
        std::vector<BYTE> second = ReadAlias(ar);
        link->SetAlias(std::move(kind == CHyperlink::Program ? second : first));
    }
    // Before format 37 the flags word only tells whether there is a link, so the flag is set to 1
    // for those files. Newer ones give 4 or 0, which is enough because storing only asks whether
    // the flag is nonzero.
    if (version >= kHyperlinkFlagsFormat) {
        link->SetFlag(flags & kOpenFlag);
        if (flags & kNoKind)
            link->SetKind(-1);
    } else {
        link->SetFlag(1);
    }
    m_pHyperlink = std::move(link);
}

// A figure from a format before 19 is 2-D, as those formats have no ends. Later ones store the 2-D
// mark, and only a 1-D figure has the four end cells and the two connect kinds after it. The
// targets of the glue are not part of these fields.
void CFigure::SerializeEnds(CArchiveEx& ar, int version)
{
    if (ar.IsLoading() && version < kEndsFormat) {
        m_Is2D = 1;
        return;
    }
    BYTE is2D = m_Is2D != 0 ? 1 : 0;
    if (ar.IsFrameworkForm()) {
        int flag = is2D; // four bytes in the compound form
        SerializeLong(ar, flag);
        // A nonzero value counts as 2-D and is brought down to 1, so m_Is2D gets 0 or 1 in this
        // form.
        is2D = flag != 0 ? 1 : 0;
    } else {
        SerializeByte(ar, is2D);
    }
    if (ar.IsLoading())
        m_Is2D = is2D;
    // The local is tested because it holds the mark in both directions, and it decides whether the
    // end cells are in the file at all.
    if (is2D != 0)
        return;
    SerializeCellsFile(ar, BeginX(), BeginY(), EndX(), EndY());
    SerializeLong(ar, m_BeginConnectKind);
    SerializeLong(ar, m_EndConnectKind);
}
