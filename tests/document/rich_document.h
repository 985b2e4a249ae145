/*
 * Builds a fixed sample document from constants and from values computed out of figure ids, so two
 * runs supply the same input. Build is the entry point: it sets the drawing and document settings,
 * creates the pages, hangs figure trees under their roots, refreshes the cached pins and finally
 * adds the data blocks. The Make helpers each return one finished object, which is then moved into
 * its parent. Pages come before figures because one hyperlink points at a page root, and pins come
 * after the trees are complete.
 */
#pragma once

// A document that holds something of everything the flat file stores: three pages, groups
// three deep, geometry figures with every row kind, texts with several runs and fonts, a guide,
// an OLE object, a 1-D figure, every kind of hyperlink, cells of every class with and without
// formulas, changed drawing settings and two data blocks.

#include "core/cell.h"
#include "document/page.h"
#include "document/schemat_doc.h"
#include "figures/connector_figure.h"
#include "figures/group_figure.h"
#include "figures/guide_figure.h"
#include "figures/metafile_figure.h"
#include "figures/ole_figure.h"
#include "figures/picture_figure.h"
#include "geometry/figure/geometry_figure.h"
#include "geometry/geometry_section.h"
#include "geometry/path_row.h"
#include "geometry/spline_rows.h"
#include "geometry/start_row.h"
#include "platform/memory/global_memory.h"
#include "platform/metafile/metafile_dc.h"
#include "text/text_block.h"

#include <array>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace rich_document {

// The root group is attached before the page is handed over, since Build fills the page through
// GetRoot. The drawing takes ownership and the returned reference is for further filling. Ids are
// independent of position: Build gives its third page id 4.
inline CPage& AddPage(CSchematDoc& document, std::string name, int id, int idCounter)
{
    auto page = std::make_unique<CPage>();
    page->SetRoot(std::make_unique<CGroupFigure>());
    page->SetName(std::move(name));
    page->SetId(id);
    page->SetIdCounter(idCounter);
    return document.GetDrawing().AddPage(std::move(page));
}

// Sets up the row completely, then appends it. The extra values go into consecutive cells from
// RowPart::A on, so four values fill A and the three parts after it. GetCell's result is used
// unchecked, so pass no more values than the row has cells.
inline void AddRow(CGeometryFigure& figure, CGeometrySection& section, int sectionIndex,
                   std::unique_ptr<CGeometryRow> row, int kind, CDPoint point,
                   std::initializer_list<double> cells = {})
{
    row->SetKind(kind);
    row->SetFigure(&figure);
    row->SetSection(&section);
    row->SetSectionIndex(sectionIndex);
    // The count before the append is the index the row will get: 0 for the first, 1 for the
    // second.
    row->SetRowIndex(section.GetRowCount());
    row->X.SetValue(point.x);
    row->Y.SetValue(point.y);
    int part = RowPart::A;
    for (const double value : cells)
        row->GetCell(part++)->SetValue(value);
    section.AppendRow(std::move(row));
}

/// A geometry figure with one section of every row kind, a text of two runs, one row of each
/// own section and, given, a hyperlink.
inline std::unique_ptr<CGeometryFigure> MakeGeometry(int id, std::unique_ptr<CHyperlink> link)
{
    auto figure = std::make_unique<CGeometryFigure>();
    // The figure lives on the heap, so this reference and the pointers handed to the section and
    // rows stay good when the unique_ptr is moved to the caller.
    CGeometryFigure& f = *figure;
    f.SetId(id);
    f.Width.SetValue(100.0 + id);
    f.Height.SetValue(50.0);
    f.Height.SetFormula("Width*0.5");
    f.OriginX.SetValue(10.0 * id);
    f.OriginY.SetValue(20.0);
    f.Angle.SetValue(0.25);
    f.FlipY.SetValue(1);
    f.LocPinX.SetValue(50.0);
    f.LocPinY.SetValue(25.0);
    // Keeps the layer within 0 to 8: figure 5 lands on layer 5, figure 9 on layer 0.
    f.SetLayer(id % 9);
    f.SetLockFlags(0x5);
    f.GetFillFormat().FillPattern = 7;
    f.GetFillFormat().FillForegnd.SetFormula("3");
    f.SetDblClickName("Figure " + std::to_string(id));
    f.SetDblClickPrompt("Prompt");

    auto section = std::make_unique<CGeometrySection>(&f);
    CGeometrySection& s = *section;
    s.m_Filled.SetValue(1);
    AddRow(f, s, 0, std::make_unique<CStartRow>(), RowKind::Start, {0, 0});
    AddRow(f, s, 0, std::make_unique<CPathRow>(), RowKind::LineTo, {100, 0});
    AddRow(f, s, 0, std::make_unique<CPathRow>(), RowKind::ArcTo, {100, 50}, {5, 0});
    AddRow(f, s, 0, std::make_unique<CPathRow>(), RowKind::EllipseTo, {0, 50}, {50, 60, 10, 0.5});
    AddRow(f, s, 0, std::make_unique<CSplineStartRow>(), RowKind::SplineStart, {0, 25}, {0.1, 3});
    AddRow(f, s, 0, std::make_unique<CSplineKnotRow>(), RowKind::SplineKnot, {0, 0},
           {0.2, 1, 2, 3});
    // Row 1 is the LineTo row, as Start took index 0. The section is still owned here and moves
    // into the figure on the next line.
    s.GetRow(1)->X.SetFormula("Width");
    f.AppendGeometrySection(std::move(section));

    CTextBlock& block = *f.GetTextBlock();
    block.SetText("Hello world");
    block.TextWidth.SetValue(100.0);
    block.TextPinX.SetFormula("TextWidth*0.5");
    // Run ends are cumulative text positions. The first run covers the 5 characters of "Hello",
    // the second the remaining 6 up to 11, the full length of the text. A change to the text needs
    // new ends here and in the paragraph run.
    auto first = std::make_unique<CharRun>();
    first->End = 5;
    first->Font.SetValue(0);
    auto second = std::make_unique<CharRun>();
    second->End = 11;
    // Gives font 1 for an even id and 2 for an odd one, so figure 5 uses font 2. Build must
    // therefore supply at least three fonts.
    second->Font.SetValue(1 + id % 2);
    second->Size.SetValue(14);
    second->Style.SetValue(CharRun::kBold | CharRun::kItalic);
    second->Color.SetFormula("2");
    block.GetCharRuns().push_back(std::move(first));
    block.GetCharRuns().push_back(std::move(second));
    auto para = std::make_unique<ParaRun>();
    para->End = 11;
    para->HAlign.SetValue(2);
    para->LeftInd.SetValue(1.5);
    block.GetParaRuns().push_back(std::move(para));

    auto point = std::make_unique<CConnectRow>();
    point->X.SetValue(50);
    point->Y.SetFormula("Height*0.5");
    f.AppendConnectionPoint(std::move(point));
    auto control = std::make_unique<CControlRow>();
    control->X.SetValue(1);
    control->XBehaviour.SetValue(2);
    control->m_Flag = 1;
    control->m_Comment = "Handle";
    f.AppendControl(std::move(control));
    auto user = std::make_unique<CVariableRow>();
    user->X.SetFormula("Width+1");
    f.AppendUserCell(std::move(user));
    auto action = std::make_unique<CActionRow>();
    action->Action.SetFormula("SETF(\"Width\",10)");
    action->Action.SetActionFlag();
    action->Menu.SetString("Make small");
    action->Checked.SetValue(1);
    f.AppendAction(std::move(action));

    // The link may be null, as it is for figure 9, which then carries no hyperlink.
    f.SetHyperlink(std::move(link));
    return figure;
}

// Passes the values on without checking them, so an odd pair such as kind -1 with the target
// "nowhere" can be built. The alias is a byte vector, not a string.
inline std::unique_ptr<CHyperlink> MakeLink(int kind, std::string target, std::vector<BYTE> alias,
                                            int flag)
{
    auto link = std::make_unique<CHyperlink>();
    link->SetKind(kind);
    link->SetTarget(std::move(target));
    link->SetAlias(std::move(alias));
    link->SetFlag(flag);
    return link;
}

// Copies the bytes into a new movable block and passes ownership of the handle to the caller. No
// terminator is added, so the block asks for exactly the size of the view.
inline HGLOBAL MakeBlock(std::string_view bytes)
{
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    // An empty view copies nothing, and the pointer test also covers a block that cannot be
    // locked.
    if (void* data = GlobalLock(block); data && !bytes.empty())
        std::memcpy(data, bytes.data(), bytes.size());
    GlobalUnlock(block);
    return block;
}

/// A packed DIB of 5 x 3 pixels at the bit count, with a palette below 16 bits.
inline HGLOBAL MakeDib(int bitCount)
{
    const int width = 5;
    const int height = 3;
    // One palette entry per possible pixel value: 2, 16 or 256 entries at 1, 4 or 8 bits, and none
    // above that.
    const std::size_t colours = bitCount <= 8 ? std::size_t{1} << bitCount : 0;
    // DIB rows are padded to whole 4-byte units. Five pixels at 24 bits are 120 bits, which round
    // up to 4 units or 16 bytes; at 1 bit a row still takes 4 bytes.
    const std::size_t stride = ((static_cast<std::size_t>(width) * bitCount + 31) / 32) * 4;
    // Header, palette and rows lie in one run. At 8 bits that is 40 + 1024 + 24 = 1088 bytes.
    const std::size_t size = sizeof(BITMAPINFOHEADER) + colours * 4 + stride * height;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
    auto* bytes = static_cast<BYTE*>(GlobalLock(block));
    BITMAPINFOHEADER header{};
    header.biSize = sizeof(BITMAPINFOHEADER);
    header.biWidth = width;
    header.biHeight = height;
    header.biPlanes = 1;
    header.biBitCount = static_cast<WORD>(bitCount);
    header.biSizeImage = static_cast<DWORD>(stride * height);
    std::memcpy(bytes, &header, sizeof(header));
    // The products wrap at 256, so entry 7 has 259 - 256 = 3 as its first byte. The fourth byte of
    // each entry is left at zero by GMEM_ZEROINIT.
    for (std::size_t i = 0; i < colours; ++i) {
        bytes[sizeof(header) + i * 4] = static_cast<BYTE>(i * 37);
        bytes[sizeof(header) + i * 4 + 1] = static_cast<BYTE>(255 - i);
        bytes[sizeof(header) + i * 4 + 2] = static_cast<BYTE>(i * 11);
    }
    BYTE* bits = bytes + sizeof(header) + colours * 4;
    // Padding bytes are filled as well. The largest image has 60 bytes, and as 29 is odd no two of
    // them get the same value, so a shifted or swapped byte shows up.
    for (std::size_t i = 0; i < stride * height; ++i)
        bits[i] = static_cast<BYTE>(i * 29 + 3);
    GlobalUnlock(block);
    return block;
}

inline std::unique_ptr<CPictureFigure> MakePicture(int id, int bitCount)
{
    auto picture = std::make_unique<CPictureFigure>();
    picture->SetId(id);
    picture->Width.SetValue(50);
    picture->Height.SetValue(30);
    HGLOBAL dib = MakeDib(bitCount);
    picture->SetPackedDib(dib);
    // The handle remains owned here after SetPackedDib and is released at once, so this relies on
    // the figure not keeping it.
    GlobalFree(dib);
    // Ties the pair to the bit count, so each picture carries its own: 8 bits give 8 and -8.
    picture->SetReserved({bitCount, -bitCount});
    return picture;
}

inline std::unique_ptr<CMetafileFigure> MakeMetafile(int id, bool withPicture)
{
    auto figure = std::make_unique<CMetafileFigure>();
    figure->SetId(id);
    figure->Width.SetValue(200);
    if (withPicture) {
        // Win32 measures this frame in hundredths of a millimetre, so it is 25.4 by 12.7 mm, or
        // one inch by half an inch.
        const RECT frame{0, 0, 2540, 1270};
        std::unique_ptr<CMetaFileDC> dc = CreateEnhMetaFile(nullptr, nullptr, &frame, nullptr);
        dc->FillSolidRect(0, 0, 40, 20, RGB(200, 10, 10));
        // Closing consumes the drawing context, so all drawing has to be done before this line.
        figure->AttachMetafile(CloseEnhMetaFile(std::move(dc)));
        std::array<BYTE, CMetafileFigure::kStoredPlaceableSize> header{};
        // Bytes 1 to 22 are counted up so that each position is recognisable; if the array is
        // longer, its tail stays zero from the initialiser.
        for (std::size_t i = 0; i < 22; ++i)
            header[i] = static_cast<BYTE>(i + 1);
        figure->SetStoredPlaceable(header);
    }
    return figure;
}

inline std::unique_ptr<CConnectorFigure> MakeConnector(int id, bool routed)
{
    auto connector = std::make_unique<CConnectorFigure>();
    connector->SetId(id);
    connector->Set2DFlag(FALSE);
    connector->BeginX().SetValue(10);
    connector->EndX().SetValue(300);
    // Refers to another figure by name; Build puts a figure with id 1 on the same page before it
    // adds the connectors.
    connector->EndY().SetFormula("Sheet.1!OriginY");
    connector->SetRoutedFlag(routed ? 1 : 0);
    if (routed) {
        // Only pins 0 and 2 are set, to different states; an unrouted connector has none set here.
        connector->SetPinState(0, 1);
        connector->SetPinState(2, 2);
    }
    return connector;
}

/// Every figure of the tree caches its negated pin, as a figure read from a file does.
inline void UpdatePins(CFigure& figure)
{
    figure.UpdateNegLocPin();
    // The type test is what makes the cast to CGroupFigure below valid. A group updates its own
    // pin first, then recurses, so nested groups are reached at any depth.
    if (figure.GetType() != FigureType::Group)
        return;
    for (const auto& child : static_cast<CGroupFigure&>(figure).GetChildren())
        UpdatePins(*child);
}

/// Fills an empty document.
inline void Build(CSchematDoc& document)
{
    CDrawing& drawing = document.GetDrawing();
    drawing.SetDefaultColors();
    // Must follow SetDefaultColors, which would otherwise replace this changed entry.
    drawing.SetColor(5, RGB(1, 2, 3));
    FontDescription font;
    // One object is refilled for each push. In a list that starts empty the order gives indices 0,
    // 1 and 2, which the text runs refer to, so reordering the fonts changes the look of the
    // texts.
    drawing.GetFonts().push_back(font.Set("Arial", 0, 0));
    drawing.GetFonts().push_back(font.Set("Courier New", 0, 0));
    drawing.GetFonts().push_back(font.Set("Symbol", 2, 0));
    drawing.GetDefaultChar().Font.SetValue(0);
    drawing.SetAuthor("Author");
    drawing.SetTitle("Plan");
    drawing.SetScaleNumerator("1");
    drawing.SetScaleDenominator("50");
    drawing.SetScaleFactor(50.0);
    drawing.GetLayer(3).name = "Walls";
    drawing.GetLayer(3).bLock = 1;
    drawing.SetCurrentLayer(3);
    drawing.GetUndoHistory().SetLimit(50);
    drawing.SetPrintFitMode(1);
    drawing.SetPrintSheets(4);
    document.SetPrintOrientation(2);
    document.SetPrintScale(75);
    document.SetUnits(8);

    CPage& first = AddPage(document, "First", 0, 20);
    CPage& second = AddPage(document, "Second", 1, 5);
    CPage& third = AddPage(document, "", 4, 0);

    CGroupFigure& root = *first.GetRoot();
    root.AddChild(MakeGeometry(1, MakeLink(CHyperlink::File, "/drawings/a.sgd", {'a', 'l'}, 4)));
    auto outer = std::make_unique<CGroupFigure>();
    outer->SetId(2);
    auto middle = std::make_unique<CGroupFigure>();
    middle->SetId(3);
    auto inner = std::make_unique<CGroupFigure>();
    inner->SetId(4);
    auto pageLink = MakeLink(CHyperlink::Page, "", {}, 0);
    // The link refers to the root of the third page directly and has no target text, which is why
    // that page must exist by now.
    pageLink->SetTargetPage(third.GetRoot());
    inner->AddChild(MakeGeometry(5, std::move(pageLink)));
    // The groups are filled from the inside out, because each local pointer is null once its group
    // has moved into the parent.
    middle->AddChild(std::move(inner));
    middle->AddChild(MakeGeometry(9, nullptr));
    outer->AddChild(std::move(middle));
    root.AddChild(std::move(outer));
    auto guide = std::make_unique<CGuideFigure>();
    guide->SetId(6);
    guide->SetHorizontal(TRUE);
    guide->OriginY.SetValue(300);
    root.AddChild(std::move(guide));
    auto ole = std::make_unique<COleFigure>();
    ole->SetId(7);
    // The record starts with a zero byte, so its length has to come from the vector and not from a
    // terminator.
    ole->SetObjectRecord({0, 1, 2, 3, 0xFE, 0xFF});
    root.AddChild(std::move(ole));
    auto line = MakeGeometry(8, MakeLink(-1, "nowhere", {}, 0));
    // Turns a figure that MakeGeometry built as usual into a 1-D one, so it has both a full set of
    // geometry and text and its own end points.
    line->Set2DFlag(FALSE);
    line->BeginX().SetValue(5);
    line->EndX().SetFormula("BeginX+100");
    line->SetBeginConnectKind(2);
    root.AddChild(std::move(line));

    root.AddChild(MakeConnector(10, false));
    root.AddChild(MakeConnector(11, true));
    // The ids become 21, 24, 28, 44 and 52, which clash with no other figure on this page.
    for (const int bits : {1, 4, 8, 24, 32})
        root.AddChild(MakePicture(20 + bits, bits));
    root.AddChild(MakeMetafile(60, true));
    root.AddChild(MakeMetafile(61, false));

    CGroupFigure& root2 = *second.GetRoot();
    // Ids start again at 1 here, so an id identifies a figure only together with its page.
    root2.AddChild(MakeGeometry(1, MakeLink(CHyperlink::Program, "\"a\" \"b\"", {'x'}, 4)));
    root2.AddChild(MakeGeometry(2, MakeLink(CHyperlink::Address, "mailto:a@b", {}, 0)));

    // Runs after the last AddChild, since it reaches only figures already in a tree. The third
    // page has just its root to update.
    for (int i = 0; i < document.GetDrawing().GetPageCount(); ++i)
        UpdatePins(*document.GetDrawing().GetPage(i)->GetRoot());
    // The handles go into the document's list and are not freed here. The second block is empty
    // and has a negative number beside it.
    document.GetDataBlocks().push_back({MakeBlock("first block"), 17});
    document.GetDataBlocks().push_back({MakeBlock(""), -3});
}

} // namespace rich_document
