// The drawing settings of the program's own files.

#include "core/file_records.h"
#include "document/drawing.h"
#include "document/page.h"

#include <array>

namespace {

// The formats that added or changed settings.
constexpr int kColorTripletFormat = 3; // from here a non-zero flags word stores colours as RGB ints
constexpr int kDefaultFormatsFormat = 9;
// A file of version 9 holds the default fill and line formats but nothing after them, so reading
// stops there and the text defaults, switches and undo limit keep the values they had.
constexpr int kDefaultTextFormat = 10;
constexpr int kGuideSwitchFormat = 13;
constexpr int kFontTableFormat = 17;
constexpr int kFillCellFormat = 20;
constexpr int kAlignCodesFormat = 23; // before it the alignments were stored as 1, 2 and 4
constexpr int kCharCellsFormat = 29;
constexpr int kUndoLimitFormat = 34;

constexpr ULONGLONG kMinOldFontBytes = 4 + 1;

/// The old alignment codes 1, 2 and 4 become 0, 1 and 2; other values stay.
void MapOldAlignCode(CByteCell& cell)
{
    // Each value is mapped once from what was read, so 4 becomes 2 and is not mapped on to 1. A
    // second call on the same cell would shift it again.
    switch (cell.GetByte()) {
    case 1: cell.SetValue(0); break;
    case 2: cell.SetValue(1); break;
    case 4: cell.SetValue(2); break;
    default: break;
    }
}

// The order of the list is the order in the file, so rearranging a caller's list changes the
// format.
void SerializeCells(CArchiveEx& ar, std::initializer_list<CCell*> cells)
{
    for (CCell* cell : cells)
        cell->SerializeFile(ar);
}

// For reading only: older files hold as a single byte what is now a whole cell.
void ReadByteIntoCell(CArchiveEx& ar, CCell& cell)
{
    BYTE value = 0;
    ar.ReadByte(value);
    cell.SetValue(value);
}

// The triplet branch only reads, so `triplet` must be false while storing; the caller ensures this
// by testing IsLoading first.
void SerializeColor(CArchiveEx& ar, COLORREF& color, bool triplet)
{
    if (!triplet) {
        DWORD value = color;
        SerializeDword(ar, value);
        color = value;
        return;
    }
    // Each component takes a whole LONG in the file, and the casts keep its low byte, so 255 stays
    // 255 and 256 would become 0.
    std::array<LONG, 3> parts{};
    for (LONG& part : parts)
        ar.ReadLong(part);
    color =
        RGB(static_cast<BYTE>(parts[0]), static_cast<BYTE>(parts[1]), static_cast<BYTE>(parts[2]));
}

} // namespace

void CDrawing::SerializeFile(CArchiveEx& ar, int version, CFontTable& fonts, int flags)
{
    // Storing takes the newest layout whatever `version` says; the version only selects a layout
    // on reading.
    if (ar.IsStoring() || version >= kFontTableFormat) {
        fonts.SerializeFile(ar);
    } else {
        // The old list is appended to m_fonts, and `fonts` stays untouched on this path.
        const LONG count = ReadRecordCount(ar, kMinOldFontBytes);
        for (LONG i = 0; i < count; ++i) {
            FontDescription font;
            font.SerializeFile(ar);
            m_fonts.push_back(font);
        }
    }
    SerializeLong(ar, m_nOrientation);
    SerializeDouble(ar, m_dShadowOffsetY);
    SerializeDouble(ar, m_dShadowOffsetX);
    SerializeString(ar, m_strScaleNum);
    SerializeString(ar, m_strScaleDen);
    // The factor passes through a local, and the cell is set only on loading, so saving leaves the
    // cell as it is.
    double scale = m_scaleFactor.GetValue();
    SerializeDouble(ar, scale);
    if (ar.IsLoading())
        m_scaleFactor.SetValue(scale);
    SerializeDouble(ar, m_dScreenTolerance);
    SerializeString(ar, m_strAuthor);
    SerializeLong(ar, m_nScalePreset);
    SerializeLong(ar, m_nPaperSize);
    for (std::string* text : {&m_strCompany, &m_strProperty3, &m_strProperty4, &m_strTitle})
        SerializeString(ar, *text);
    SerializeLong(ar, m_nPaperFamily);
    SerializeLong(ar, m_nScaleMode);
    SerializeDouble(ar, m_dPageWidth);
    SerializeDouble(ar, m_dPageHeight);
    SerializeLong(ar, m_nCurrentLayer);
    // The check also refuses -1. Settings read before this point have already replaced the
    // drawing's own when the exception leaves.
    if (ar.IsLoading() && !IsLayerIndex(m_nCurrentLayer))
        throw CArchiveException(CArchiveException::badSchema);
    for (CLayer& layer : m_layers) {
        SerializeByte(ar, layer.bVisible);
        SerializeByte(ar, layer.bLock);
        SerializeString(ar, layer.name);
        SerializeByte(ar, layer.bUseColor);
        DWORD color = layer.color;
        SerializeDword(ar, color);
        layer.color = color;
    }
    const bool triplets = ar.IsLoading() && flags != 0 && version >= kColorTripletFormat;
    for (COLORREF& color : m_colors)
        SerializeColor(ar, color, triplets);

    // A version 8 file ends its settings with the colour table; the formats below keep their
    // present values.
    if (ar.IsLoading() && version < kDefaultFormatsFormat)
        return;
    SerializeByte(ar, m_DefaultFill.FillBackgnd);
    if (ar.IsStoring() || version >= kFillCellFormat)
        m_DefaultFill.FillForegnd.SerializeFile(ar);
    else
        ReadByteIntoCell(ar, m_DefaultFill.FillForegnd);
    SerializeLong(ar, m_DefaultFill.FillPattern);
    SerializeByte(ar, m_DefaultFill.ShadowBackgnd);
    SerializeByte(ar, m_DefaultFill.ShadowForegnd);
    SerializeLong(ar, m_DefaultFill.ShadowPattern);
    SerializeLong(ar, m_DefaultLine.LineStyle);
    SerializeLong(ar, m_DefaultLine.LineWidth);
    SerializeByte(ar, m_DefaultLine.LineColor);
    SerializeLong(ar, m_DefaultLine.BeginArrow);
    SerializeLong(ar, m_DefaultLine.EndArrow);
    SerializeLong(ar, m_DefaultLine.ArrowSize);

    if (ar.IsLoading() && version < kDefaultTextFormat)
        return;
    CharRun& run = m_DefaultChar;
    const bool framework = ar.IsFrameworkForm() != FALSE; // the char cells follow the undo limit
    // Nothing is read or written here in the framework form, but the branch must stay: without it
    // the cells would be serialized twice, here and after the undo limit.
    if (framework) {
    } else if (ar.IsStoring() || version >= kCharCellsFormat) {
        SerializeCells(ar,
                       {&run.Font, &run.Color, &run.Style, &run.Spare1, &run.Spare2, &run.Size});
    } else {
        // This older layout has a LONG for the font index and one byte for each of four cells. It
        // holds no size, so run.Size keeps its value.
        LONG font = 0;
        ar.ReadLong(font);
        run.Font.SetValue(font);
        for (CCell* cell : {&run.Color, &run.Style, &run.Spare1, &run.Spare2})
            ReadByteIntoCell(ar, *static_cast<CCell*>(cell));
    }
    if (ar.IsStoring() || version >= kGuideSwitchFormat) {
        BYTE guides = m_bShowGuides ? 1 : 0;
        // Bit 0 holds the first switch and bit 1 the second, so both on gives 3 and only the
        // second gives 2.
        BYTE points = static_cast<BYTE>((m_bShowConnectionPoints ? 1 : 0) |
                                        (m_bConnectionPointsInGroups ? 2 : 0));
        if (framework) {
            int guidesWord = guides;
            int pointsWord = points;
            SerializeLong(ar, guidesWord);
            SerializeLong(ar, pointsWord);
            guides = static_cast<BYTE>(guidesWord != 0 ? 1 : 0);
            points = static_cast<BYTE>(pointsWord);
        } else {
            SerializeByte(ar, guides);
            SerializeByte(ar, points);
        }
        // These assignments also run when storing, where they put back the same switch states.
        m_bShowGuides = guides != 0;
        m_bShowConnectionPoints = (points & 1) != 0;
        m_bConnectionPointsInGroups = (points & 2) != 0;
    }
    if (ar.IsStoring() || version >= kUndoLimitFormat) {
        int limit = m_undo.GetLimit();
        SerializeLong(ar, limit);
        if (ar.IsLoading())
            (void)m_undo.SetLimit(limit); // a limit outside 1 to 1000 keeps the default
    }
    if (framework)
        SerializeCells(ar,
                       {&run.Font, &run.Color, &run.Style, &run.Spare1, &run.Spare2, &run.Size});
    ParaRun& para = m_DefaultPara;
    SerializeCells(ar, {&para.LeftInd, &para.RightInd, &para.FirstInd, &para.HAlign,
                        &para.SpacingBefore, &para.SpacingAfter, &para.SpacingBetween});
    TextBlockFormat& block = m_DefaultBlock;
    SerializeCells(ar, {&block.VerticalAlign, &block.TopMargin, &block.BottomMargin,
                        &block.LeftMargin, &block.RightMargin, &block.TextBkgnd});
    // The mapping has to follow the reading of both cells. A version 22 file's HAlign of 2 becomes
    // 1, while from version 23 on a 2 is already a current code and must stay.
    if (ar.IsLoading() && version < kAlignCodesFormat) {
        MapOldAlignCode(para.HAlign);
        MapOldAlignCode(block.VerticalAlign);
    }
}

void CDrawing::DeletePages()
{
    // Destroying the owning pointers deletes the pages, so pointers obtained from GetPage or
    // AddPage dangle afterwards. The next page number and the undo history are not reset here.
    m_pages.clear();
}
