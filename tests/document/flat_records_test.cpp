// The smallest records of the program's own files, checked against bytes written by hand from
// the layouts: cells, font descriptions and tables, text blocks, the figure base with its old
// forms, groups, guides, geometry sections and rows, and OLE objects.

#include "core/cell.h"
#include "core/font_table.h"
#include "document/flat_file_fixtures.h"
#include "figure/figure_types.h"
#include "figures/connector_figure.h"
#include "figures/group_figure.h"
#include "figures/guide_figure.h"
#include "figures/metafile_figure.h"
#include "figures/ole_figure.h"
#include "figures/picture_figure.h"
#include "geometry/figure/geometry_figure.h"
#include "geometry/geometry_section.h"
#include "geometry/path_row.h"
#include "platform/files/file_exception.h"
#include "text/text_block.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// ---- Cells

struct CellCase {
    const char* name;
    // Called twice per case, once for the cell that is written and once for the cell that is read
    // into, so both have the same class without the table having to name it.
    std::function<std::unique_ptr<CCell>()> make;
    std::string bytes;
};

TEST(FlatCellRecordTest, EachClassStoresItsValueKindAndFormulaWhenBitOneIsSet)
{
    // In the expected bytes the value comes first, then a kind byte, then a string if the kind has
    // its lowest bit set. A plain cell ends with kind 4; a formula gives kind 1 and its text. A
    // reference cell has no value, so its record begins at the kind byte.
    const std::vector<CellCase> cases = {
        {"double plain",
         [] {
             auto cell = std::make_unique<CDoubleCell>();
             cell->SetValue(1.5);
             return cell;
         },
         CByteWriter().Double(1.5).Byte(4).Get()},
        {"double formula",
         [] {
             auto cell = std::make_unique<CDoubleCell>();
             cell->SetValue(2.0);
             cell->SetFormula("Width*2");
             return cell;
         },
         CByteWriter().Double(2.0).Byte(1).String("Width*2").Get()},
        {"int",
         [] {
             auto cell = std::make_unique<CIntCell>();
             cell->SetValue(-7);
             return cell;
         },
         CByteWriter().Int(-7).Byte(4).Get()},
        {"byte with formula",
         [] {
             auto cell = std::make_unique<CByteCell>();
             cell->SetValue(200);
             cell->SetFormula("3");
             return cell;
         },
         CByteWriter().Byte(200).Byte(1).String("3").Get()},
        {"bool",
         [] {
             auto cell = std::make_unique<CBoolCell>();
             cell->SetValue(1);
             return cell;
         },
         CByteWriter().Byte(1).Byte(4).Get()},
        {"string",
         [] {
             auto cell = std::make_unique<CStringCell>();
             cell->SetString("menu");
             return cell;
         },
         CByteWriter().String("menu").Byte(4).Get()},
        {"reference plain", [] { return std::make_unique<CRefCell>(); },
         CByteWriter().Byte(4).Get()},
        {"reference with formula",
         [] {
             auto cell = std::make_unique<CRefCell>();
             cell->SetFormula("Sheet.1!Width");
             return cell;
         },
         CByteWriter().Byte(1).String("Sheet.1!Width").Get()},
    };
    for (const CellCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<CCell> written = c.make();
        EXPECT_EQ(WriteRecord([&](CArchiveEx& ar) { written->SerializeFile(ar); }), c.bytes);

        std::unique_ptr<CCell> read = c.make();
        // The factory may have set the same formula that the record holds. Clearing it first means
        // that the formula compared below can come only from the bytes read.
        read->ClearFormula();
        EXPECT_EQ(ReadRecord(c.bytes, [&](CArchiveEx& ar) { read->SerializeFile(ar); }), 0u);
        EXPECT_EQ(read->GetKindByte(), written->GetKindByte());
        EXPECT_EQ(read->GetFormula(), written->GetFormula());
        EXPECT_EQ(read->GetValue(), written->GetValue());
        EXPECT_EQ(read->GetText(), written->GetText());
    }
}

// ---- Fonts

TEST(FlatFontRecordTest, NamesTakeTheirLengthBytesAndCharset)
{
    // 31 characters is the longest name a description keeps, as the test of the 40-byte name below
    // shows, so this one is written whole.
    const std::string name31(31, 'N');
    FontDescription font;
    font.Set(name31, 204, 1);
    const std::string bytes = WriteRecord([&](CArchiveEx& ar) { font.SerializeFile(ar); });
    // Four bytes of length, 31 of name and one of charset make 36. The third argument given to Set
    // has no place in the record.
    EXPECT_EQ(bytes.size(), 4u + 31u + 1u);
    EXPECT_EQ(bytes, CByteWriter().String(name31).Byte(204).Get());

    // A table without fonts is still a valid record: its count of zero and nothing after it.
    CFontTable empty;
    EXPECT_EQ(WriteRecord([&](CArchiveEx& ar) { empty.SerializeFile(ar); }),
              CByteWriter().Int(0).Get());
}

TEST(FlatFontRecordTest, ALongerStoredNameKeeps31BytesAndSkipsTheRest)
{
    // Two entries: the first name is 40 bytes long; the second must still be read in place.
    const std::string name40 = std::string(31, 'A') + std::string(9, 'Z');
    // Each entry is a two-byte id, the name with its length, and a charset byte. If the reader
    // stopped after 31 of the 40 name bytes, the nine Z bytes left would be taken for the charset
    // and the next id.
    const std::string bytes =
        CByteWriter().Int(2).Word(3).String(name40).Byte(0).Word(9).String("Symbol").Byte(2).Get();
    CFontTable table;
    EXPECT_EQ(ReadRecord(bytes, [&](CArchiveEx& ar) { table.SerializeFile(ar); }), 0u);
    ASSERT_EQ(table.GetSize(), 2);
    EXPECT_EQ(table.GetAt(0).id, 3);
    EXPECT_EQ(table.GetAt(0).font.GetName(), std::string(31, 'A'));
    EXPECT_EQ(table.GetAt(1).id, 9);
    EXPECT_EQ(table.GetAt(1).font.GetName(), "Symbol");
    EXPECT_EQ(table.GetAt(1).font.charset, 2);
    // The highest id comes from the entries just read, here the larger of 3 and 9, and not from
    // their count of 2.
    EXPECT_EQ(table.GetHighestId(), 9);
}

TEST(FlatFontRecordTest, CountsAndLengthsBeyondTheBytesLeftAreRefused)
{
    // The first two records spoil the entry count, too large and then negative. The next two spoil
    // the length of a name in the same two ways, and the last one ends just before a byte that the
    // entry needs.
    const std::vector<std::string> damaged = {
        CByteWriter().Int(1000000).Get(),
        CByteWriter().Int(-1).Get(),
        CByteWriter().Int(1).Word(0).Int(0x7FFFFFFF).Get(),
        CByteWriter().Int(1).Word(0).Int(-5).Get(),
        CByteWriter().Int(1).Word(0).String("Arial").Get(), // no charset byte
    };
    // Each record gets a fresh table, so entries left by one failed read cannot affect the next.
    for (const std::string& bytes : damaged) {
        CFontTable table;
        EXPECT_THROW(ReadRecord(bytes, [&](CArchiveEx& ar) { table.SerializeFile(ar); }),
                     CArchiveException);
    }
}

// ---- Text blocks

/// A text block record of the format: cells, layout doubles, text, the runs given and, from
/// format 33, the text rectangle.
std::string TextBlockBytes(int version, const std::string& text,
                           const std::vector<std::pair<int, int>>& charRuns,
                           const std::vector<int>& paraEnds, int verticalAlign = 1, int hAlign = 1)
{
    // The version changes both the form of some fields and the presence of the last one, so the
    // same arguments give different bytes for different formats. The version must match the one
    // later passed to SerializeFile.
    CByteWriter w;
    // The values 10 to 16 differ so that a swapped cell shows up. The sixth and seventh, 15 and
    // 16, are the text pin that the first test reads back.
    for (int i = 0; i < 7; ++i)
        w.DoubleCell(10.0 + i);
    w.ByteCell(static_cast<std::uint8_t>(verticalAlign));
    for (int i = 0; i < 4; ++i)
        w.DoubleCell(1.0 + i);
    w.ByteCell(7);
    w.Double(0.25).Double(0.5).Double(0.75);
    // From format 24 the text is a cell, which adds a kind byte after the string; before that it
    // is the bare string.
    if (version >= 24)
        w.StringCell(text);
    else
        w.String(text);
    // A run begins with the offset where it ends, not where it starts; the start follows from the
    // run before. From format 29 the font and the four bytes after it are cells, while the size is
    // a cell in every format written here.
    w.Int(static_cast<std::int32_t>(charRuns.size()));
    for (const auto& [end, font] : charRuns) {
        w.Int(end);
        if (version >= 29)
            w.IntCell(font).ByteCell(3).ByteCell(1).ByteCell(0).ByteCell(0);
        else
            w.Int(font).Byte(3).Byte(1).Byte(0).Byte(0);
        w.IntCell(12);
    }
    w.Int(static_cast<std::int32_t>(paraEnds.size()));
    // Paragraph runs have one form in all formats: the end offset, three double cells, the
    // alignment byte cell and three more cells.
    for (const int end : paraEnds) {
        w.Int(end).DoubleCell(1).DoubleCell(2).DoubleCell(3).ByteCell(
            static_cast<std::uint8_t>(hAlign));
        w.DoubleCell(0).DoubleCell(0).IntCell(0);
    }
    if (version >= 33)
        w.Double(-1).Double(-2).Double(3).Double(4);
    return w.Get();
}

// The record is read, checked field by field and then written from the same block. Equal bytes at
// the end show that fields without a check of their own survive too.
TEST(FlatTextBlockRecordTest, ReadsBackWhatItWritesAndWritesWhatItRead)
{
    // The first run covers characters 0 and 1 and the second covers 2 to 4. Both lists end at 5,
    // the length of the text, so the reader has no end to move and the bytes can come back
    // unchanged.
    const std::string bytes = TextBlockBytes(37, "Hello", {{2, 0}, {5, 1}}, {5});
    CTextBlock block;
    EXPECT_EQ(ReadRecord(bytes, [&](CArchiveEx& ar) { block.SerializeFile(ar, 37); }), 0u);
    EXPECT_EQ(block.GetText(), "Hello");
    ASSERT_EQ(block.GetCharRunCount(), 2u);
    EXPECT_EQ(block.GetCharRun(1)->Font.GetInt(), 1);
    EXPECT_EQ(block.GetCharRun(1)->Size.GetInt(), 12);
    EXPECT_EQ(block.GetCharRun(0)->Color.GetByte(), 3);
    EXPECT_EQ(block.GetTextPinX(), 15.0);
    // The negated pin is derived from the pin cells, (15, 16) giving (-15, -16), and is not a
    // field of its own in the record.
    EXPECT_EQ(block.GetNegPin(), CDPoint(-15.0, -16.0));
    // The rectangle is stored as two corners, (-1, -2) and (3, 4); this is the second one.
    EXPECT_EQ(block.GetLaidOutMax(), CDPoint(3.0, 4.0));
    EXPECT_EQ(WriteRecord([&](CArchiveEx& ar) { block.SerializeFile(ar, 37); }), bytes);
}

TEST(FlatTextBlockRecordTest, ALastRunEndingBeforeTheEndOfTheTextIsCarriedToIt)
{
    // The text has ten characters but both lists stop at 7. The last run of each list is stretched
    // to 10, while the earlier character run keeps its end at 3.
    const std::string bytes = TextBlockBytes(37, "0123456789", {{3, 0}, {7, 0}}, {7});
    CTextBlock block;
    ReadRecord(bytes, [&](CArchiveEx& ar) { block.SerializeFile(ar, 37); });
    EXPECT_EQ(block.GetCharRun(0)->End, 3);
    EXPECT_EQ(block.GetCharRun(1)->End, 10);
    EXPECT_EQ(block.GetParaRun(0)->End, 10);
}

TEST(FlatTextBlockRecordTest, ABlockWithoutRunsGetsOneDefaultRunOfEachKind)
{
    // Both run counts are zero here, which the reader accepts, and it then supplies the runs
    // itself.
    const std::string bytes = TextBlockBytes(37, "", {}, {});
    CTextBlock block;
    ReadRecord(bytes, [&](CArchiveEx& ar) { block.SerializeFile(ar, 37); });
    EXPECT_EQ(block.GetCharRunCount(), 1u);
    EXPECT_EQ(block.GetParaRunCount(), 1u);

    // The same rule has to hold for a block that lost its runs in memory: writing it and reading
    // the result must again give one run of each kind.
    block.DeleteCharRuns();
    block.DeleteParaRuns();
    const std::string written = WriteRecord([&](CArchiveEx& ar) { block.SerializeFile(ar, 37); });
    CTextBlock again;
    ReadRecord(written, [&](CArchiveEx& ar) { again.SerializeFile(ar, 37); });
    EXPECT_EQ(again.GetCharRunCount(), 1u);
    EXPECT_EQ(again.GetParaRunCount(), 1u);
}

// The formats chosen lie on both sides of the changes in the layout: 21 and 22 for the alignment
// values, 28 before the run cells of 29, and 32 before the rectangle of 33.
TEST(FlatTextBlockRecordTest, OldFormatsAreRead)
{
    struct Case {
        int version;
        int verticalAlign, hAlign;
        int expectedVertical, expectedH;
    };
    // Up to format 21 the alignments are stored as single bits and read back as positions: 1, 2
    // and 4 become 0, 1 and 2. So the vertical 2 of format 13 reads as 1, while the same 2 in
    // format 22 stays 2.
    for (const Case& c : {Case{13, 2, 4, 1, 2}, Case{21, 4, 1, 2, 0}, Case{22, 2, 2, 2, 2},
                          Case{28, 1, 1, 1, 1}, Case{32, 0, 0, 0, 0}}) {
        SCOPED_TRACE(c.version);
        const std::string bytes =
            TextBlockBytes(c.version, "abc", {{3, 2}}, {3}, c.verticalAlign, c.hAlign);
        CTextBlock block;
        EXPECT_EQ(ReadRecord(bytes, [&](CArchiveEx& ar) { block.SerializeFile(ar, c.version); }),
                  0u);
        EXPECT_EQ(block.GetText(), "abc");
        EXPECT_EQ(block.GetCharRun(0)->Font.GetInt(), 2);
        EXPECT_EQ(block.GetCharRun(0)->Color.GetByte(), 3);
        EXPECT_EQ(block.GetCharRun(0)->Size.GetInt(), 12);
        EXPECT_EQ(block.GetVAlign(), c.expectedVertical);
        EXPECT_EQ(block.GetParaRun(0)->HAlign.GetByte(), c.expectedH);
    }
}

// ---- The figure base

/// The fields of a hand-made figure base record.
struct BaseSpec {
    // Decides which blocks BaseBytes writes and whether some fields are cells. It has to equal the
    // version given to SerializeFile, or the reader loses its place.
    int version = 37;
    std::int32_t id = 7;
    std::int32_t layer = 2;
    std::int32_t fillPattern = 3;
    bool is2D = true;
    // Zero means no hyperlink: the flags are still written from format 8 on, but nothing of the
    // link follows them.
    std::int32_t hyperlinkFlags = 0;
    // Kinds 1 to 3 put the target in the string slot of that number and leave the other two empty.
    // Any other kind repeats it in all three.
    std::int32_t hyperlinkKind = 3;
    std::string target = "http://example.org/";
    std::string alias; // the first alias block; empty: none
    std::int32_t hyperlinkPage = 2;
    bool action = false;
    // The kind byte of the action cell. A test that reads 1 and then writes has to expect 0x41
    // here, since reading sets a mark in it.
    std::uint8_t actionKind = 1;
};

/// A spec with the changes the function makes to the defaults.
template <class Change>
BaseSpec Spec(Change change)
{
    BaseSpec spec;
    change(spec);
    return spec;
}

std::string BaseBytes(const BaseSpec& s)
{
    CByteWriter w;
    // The order is that of the record. Width is 100, the origin X is 30, the angle is 0.5, and the
    // last two are the local pin (50, 25), the middle of a box 100 by 50.
    const double transform[9] = {100, 50, 30, 40, 0.5, 1, 0, 50, 25};
    for (int i = 0; i < 9; ++i) {
        // These two slots are one-byte cells between double cells. Writing them as doubles would
        // shift everything behind them by seven bytes each.
        if (i == 5 || i == 6)
            w.ByteCell(static_cast<std::uint8_t>(transform[i]));
        else
            w.DoubleCell(transform[i]);
    }
    if (s.version <= 31)
        w.IntCell(99); // read and dropped
    w.Int(s.id).Double(-1).Double(-2).Double(101).Double(52).Int(s.layer);
    w.Int(1).DoubleCell(0).DoubleCell(25);                            // a connection point
    w.Int(1).DoubleCell(1).DoubleCell(2).DoubleCell(3).DoubleCell(4); // a control
    // The two behaviour bytes of the control gain a kind byte from format 20, as does the fill
    // foreground further down.
    if (s.version >= 20)
        w.ByteCell(5).ByteCell(6);
    else
        w.Byte(5).Byte(6);
    w.Byte(1).String("ctl");
    // Format 1 has no user rows at all, not even a count, so nothing may be written in their
    // place.
    if (s.version >= 2)
        w.Int(1).DoubleCell(8).DoubleCell(9); // a user row
    w.Int(0x11).Int(0x7).Int(1);              // lock, misc, resize behaviour
    w.Byte(4);                                // FillBackgnd
    if (s.version >= 20)
        w.ByteCell(12);
    else
        w.Byte(12);
    w.Int(s.fillPattern).Byte(15).Byte(8).Int(2); // pattern, shadow colours and pattern
    w.Int(1).Int(3).Byte(9).Int(4).Int(5).Int(2); // line
    w.Int(9).Int(1);                              // double-click action and page
    if (s.version >= 7)
        w.String("Box").String("Master");
    // The link block grew in steps: the flags, kind and three strings from format 8, two alias
    // blocks from 16, and a page number from 25, which goes before the aliases.
    if (s.version >= 8) {
        w.Int(s.hyperlinkFlags);
        if (s.hyperlinkFlags != 0) {
            w.Int(s.hyperlinkKind);
            // With kind 3 the strings are empty, empty and target. With kind 4 or -1 the test for
            // an own slot holds every time, so the target is written three times.
            for (int slot = 1; slot <= 3; ++slot) {
                const bool own =
                    s.hyperlinkKind < 1 || s.hyperlinkKind > 3 || s.hyperlinkKind == slot;
                w.String(own ? s.target : "");
            }
            if (s.version >= 25)
                w.Int(s.hyperlinkPage);
            // There are two alias blocks. A length of -1 means that a block is absent, which
            // differs from a string of length zero. The spec fills the first block at most.
            if (s.version >= 16) {
                if (s.alias.empty())
                    w.Int(-1);
                else
                    w.String(s.alias);
                w.Int(-1);
            }
        }
    }
    // The count is written even when there is no action. The action itself starts as a cell whose
    // value is a double, followed by the kind byte and a formula.
    if (s.version >= 18) {
        w.Int(s.action ? 1 : 0);
        if (s.action)
            w.Double(0)
                .Byte(s.actionKind)
                .String("SETF(\"Width\",1)")
                .StringCell("Grow")
                .StringCell("")
                .ByteCell(0)
                .ByteCell(1);
    }
    if (s.version >= 19) {
        // A one-dimensional figure adds its two ends as four cells and then two connection kinds.
        // For a two-dimensional figure the flag is the last byte of this block.
        w.Byte(s.is2D ? 1 : 0);
        if (!s.is2D)
            w.DoubleCell(1).DoubleCell(2).DoubleCell(3).DoubleCell(4).Int(1).Int(2);
    }
    if (s.version >= 36)
        w.Int(-1).Int(0);
    return w.Get();
}

/// A guide reads the base record followed by its orientation.
std::string GuideBytes(const BaseSpec& s)
{
    // The base has no class of its own in these tests, so the guide carries it: it adds just one
    // integer, and 1 there reads back as horizontal.
    return CByteWriter().Bytes(BaseBytes(s)).Int(1).Get();
}

TEST(FlatFigureRecordTest, TheBaseRecordOfFormat37ReadsAndWritesEveryField)
{
    // The lowest bit makes the link present and the 4 is what GetFlag returns later. With the
    // action added, the record has each of its optional parts except the ends of a 1-D figure.
    const BaseSpec spec = Spec([](BaseSpec& s) {
        s.hyperlinkFlags = 1 | 4;
        s.action = true;
    });
    const std::string bytes = GuideBytes(spec);
    CGuideFigure guide;
    EXPECT_EQ(ReadRecord(bytes, [&](CArchiveEx& ar) { guide.SerializeFile(ar, 37); }), 0u);
    EXPECT_EQ(guide.GetId(), 7);
    EXPECT_EQ(guide.GetLayer(), 2);
    EXPECT_EQ(guide.Width.GetValue(), 100);
    EXPECT_EQ(guide.Angle.GetValue(), 0.5);
    EXPECT_EQ(guide.OriginX.GetValue(), 30);
    EXPECT_EQ(guide.FlipX.GetByte(), 1);
    // Taken from the last two transform cells, 50 and 25, with their signs turned.
    EXPECT_EQ(guide.GetNegLocPin(), CDPoint(-50, -25));
    ASSERT_EQ(guide.GetControls().size(), 1u);
    EXPECT_EQ(guide.GetControls()[0]->YBehaviour.GetByte(), 6);
    EXPECT_EQ(guide.GetControls()[0]->m_Comment, "ctl");
    EXPECT_EQ(guide.GetUserCells().size(), 1u);
    EXPECT_EQ(guide.GetLockFlags(), 0x11u);
    EXPECT_EQ(guide.GetFillFormat().FillForegnd.GetByte(), 12);
    EXPECT_EQ(guide.GetLineFormat().ArrowSize, 2);
    EXPECT_EQ(guide.GetDblClickSettings().action, 9);
    EXPECT_EQ(guide.GetDblClickName(), "Box");
    EXPECT_EQ(guide.GetDblClickPrompt(), "Master");
    ASSERT_NE(guide.GetHyperlink(), nullptr);
    EXPECT_EQ(guide.GetHyperlink()->GetKind(), 3);
    EXPECT_EQ(guide.GetHyperlink()->GetTarget(), spec.target);
    EXPECT_EQ(guide.GetHyperlink()->GetPageIndex(), 2);
    EXPECT_EQ(guide.GetHyperlink()->GetFlag(), 4);
    ASSERT_EQ(guide.GetActions().size(), 1u);
    EXPECT_TRUE(guide.GetActions()[0]->Action.IsActionFormula()); // marked: registered later
    EXPECT_TRUE(guide.IsHorizontal());
    EXPECT_TRUE(guide.Is2D());

    // The read marker goes out with the kind byte: the written action cell carries 0x41.
    BaseSpec marked = spec;
    marked.actionKind = 0x41;
    // The guide goes out as it came in except for one byte: the action's kind was read as 1 and
    // leaves as 0x41, which is 1 with the 0x40 mark added.
    EXPECT_EQ(WriteRecord([&](CArchiveEx& ar) { guide.SerializeFile(ar, 37); }),
              GuideBytes(marked));
}

TEST(FlatFigureRecordTest, HyperlinkKindsUseTheirSlotsAndAliasBlocks)
{
    // The cases cover a kind with its own slot, with and without an alias, and two kinds outside 1
    // to 3, where the target stands in all slots.
    struct Case {
        std::int32_t flags, kind;
        std::string alias;
        int expectedKind, expectedFlag;
    };
    // Bit 4 comes back through GetFlag. The 2 that stands beside kind -1 does not, so that case
    // expects flag 0, yet the comparison of bytes below shows that the 2 is written again.
    for (const Case& c : {Case{1, 1, "ALIAS-1", 1, 0}, Case{1 | 4, 2, "", 2, 4},
                          Case{1 | 2, -1, "", -1, 0}, Case{1, 4, "", 4, 0}}) {
        SCOPED_TRACE(c.kind);
        const BaseSpec spec = Spec([&c](BaseSpec& s) {
            s.hyperlinkFlags = c.flags;
            s.hyperlinkKind = c.kind;
            s.alias = c.alias;
        });
        const std::string bytes = GuideBytes(spec);
        CGuideFigure guide;
        EXPECT_EQ(ReadRecord(bytes, [&](CArchiveEx& ar) { guide.SerializeFile(ar, 37); }), 0u);
        ASSERT_NE(guide.GetHyperlink(), nullptr);
        EXPECT_EQ(guide.GetHyperlink()->GetKind(), c.expectedKind);
        EXPECT_EQ(guide.GetHyperlink()->GetFlag(), c.expectedFlag);
        EXPECT_EQ(guide.GetHyperlink()->GetTarget(), spec.target);
        EXPECT_EQ(std::string(guide.GetHyperlink()->GetAlias().begin(),
                              guide.GetHyperlink()->GetAlias().end()),
                  c.alias);
        // This also proves the unchecked parts of the link, such as the empty slots and the absent
        // alias blocks, which must be written in the form they were read.
        EXPECT_EQ(WriteRecord([&](CArchiveEx& ar) { guide.SerializeFile(ar, 37); }), bytes);
    }
}

// This link is built in memory and not read, so it shows what the writer chooses by itself. Unlike
// the alias in the table above, the alias of this kind goes into the second block.
TEST(FlatFigureRecordTest, AProgramLinkKeepsItsTargetAndAliasInTheSecondPlaces)
{
    CGuideFigure guide;
    auto link = std::make_unique<CHyperlink>();
    link->SetKind(CHyperlink::Program);
    link->SetTarget("\"edit\" \"a.txt\"");
    link->SetAlias({'A', 'L'});
    link->SetFlag(0);
    guide.SetHyperlink(std::move(link));
    const std::string bytes = WriteRecord([&](CArchiveEx& ar) { guide.SerializeFile(ar, 37); });
    // Present flag 1 and kind 2 come first, then the target in the middle slot of three. The first
    // -1 is the page of a link that was given none, the second is the absent first alias, and the
    // alias follows.
    const std::string block = CByteWriter()
                                  .Int(1)
                                  .Int(2)
                                  .String("")
                                  .String("\"edit\" \"a.txt\"")
                                  .String("")
                                  .Int(-1)
                                  .Int(-1)
                                  .String("AL")
                                  .Get();
    // The block is searched for inside the whole record, because the rest of an otherwise empty
    // guide does not matter here.
    EXPECT_NE(bytes.find(block), std::string::npos);
}

TEST(FlatFigureRecordTest, OneDimensionalFiguresStoreTheirEndsAfterTheFlag)
{
    const BaseSpec flat = Spec([](BaseSpec& s) { s.is2D = false; });
    CGuideFigure guide;
    EXPECT_EQ(ReadRecord(GuideBytes(flat), [&](CArchiveEx& ar) { guide.SerializeFile(ar, 37); }),
              0u);
    EXPECT_FALSE(guide.Is2D());
    // The ends are stored as begin X, begin Y, end X and end Y with the values 1 to 4, so the last
    // one is 4.
    EXPECT_EQ(guide.EndY().GetValue(), 4);
    EXPECT_EQ(guide.GetBeginConnectKind(), 1);
    EXPECT_EQ(guide.GetEndConnectKind(), 2);
    EXPECT_EQ(WriteRecord([&](CArchiveEx& ar) { guide.SerializeFile(ar, 37); }), GuideBytes(flat));

    CGuideFigure plain;
    ReadRecord(GuideBytes({}), [&](CArchiveEx& ar) { plain.SerializeFile(ar, 37); });
    EXPECT_TRUE(plain.Is2D());
    // The flag is in both records, so the difference is the ends alone: four cells of nine bytes,
    // eight for the double and one for the kind, and two integers of four bytes, 44 in all.
    EXPECT_EQ(GuideBytes({}).size() + 4 * 9 + 8, GuideBytes(flat).size());
}

// One loop reads records from format 1 to 35 and checks for each block that it is read where the
// format has it and gets its default where it does not.
TEST(FlatFigureRecordTest, OldFormatsFillWhatTheyLack)
{
    struct Case {
        int version;
        std::int32_t pattern, expectedPattern;
    };
    // Before format 4 the patterns 36 to 49 move up by 14, so 36 becomes 50 and 49 becomes 63. The
    // values 35 and 50 next to that range stay, and format 4 leaves 40 as it is.
    for (const Case& c : {Case{3, 40, 54}, Case{3, 35, 35}, Case{3, 50, 50}, Case{3, 36, 50},
                          Case{3, 49, 63}, Case{4, 40, 40}, Case{1, 40, 54}, Case{7, 40, 40},
                          Case{17, 1, 1}, Case{24, 1, 1}, Case{31, 1, 1}, Case{35, 1, 1}}) {
        SCOPED_TRACE(c.version);
        const BaseSpec spec = Spec([&c](BaseSpec& s) {
            s.version = c.version;
            s.fillPattern = c.pattern;
            // Set in every case, but BaseBytes writes it only from format 8, so older records must
            // end up without a link.
            s.hyperlinkFlags = 1;
        });
        CGuideFigure guide;
        EXPECT_EQ(ReadRecord(GuideBytes(spec),
                             [&](CArchiveEx& ar) { guide.SerializeFile(ar, c.version); }),
                  0u);
        EXPECT_EQ(guide.GetFillFormat().FillPattern, c.expectedPattern);
        EXPECT_EQ(guide.GetFillFormat().FillForegnd.GetByte(), 12);
        EXPECT_EQ(guide.GetControls()[0]->XBehaviour.GetByte(), 5);
        EXPECT_TRUE(guide.Is2D()); // before 19 every figure reads as 2-D
        EXPECT_EQ(guide.GetUserCells().size(), c.version >= 2 ? 1u : 0u);
        EXPECT_EQ(guide.GetDblClickName(), c.version >= 7 ? "Box" : "");
        EXPECT_EQ(guide.GetHyperlink() != nullptr, c.version >= 8);
        if (guide.GetHyperlink()) {
            // Before format 25 the record has no page number and the link gets 0, although the
            // spec asks for 2.
            EXPECT_EQ(guide.GetHyperlink()->GetPageIndex(), c.version >= 25 ? 2 : 0);
            EXPECT_EQ(guide.GetHyperlink()->GetFlag(), 1);
        }
        if (c.version < 5) {
            EXPECT_EQ(guide.LocPinX.GetValue(), 50.0); // the middle of the box
        }
    }
}

// ---- Groups, geometry, OLE objects

TEST(FlatFigureRecordTest, AnEmptyGroupIsCountZeroThenItsBase)
{
    CGroupFigure group;
    const std::string bytes = WriteRecord([&](CArchiveEx& ar) { group.SerializeFile(ar, 37); });
    // The qualified name calls the base version directly and not the group's override, which gives
    // the bytes of the base part alone to compare with.
    const std::string base =
        WriteRecord([&](CArchiveEx& ar) { group.CFigure::SerializeFile(ar, 37); });
    EXPECT_EQ(bytes, CByteWriter().Int(0).Bytes(base).Get());
}

TEST(FlatFigureRecordTest, AMemberTypeCodeOutsideOneToSevenFailsTheRead)
{
    // Codes 0 and 8 lie directly beside the valid range; -1 and 1000 check that negative and large
    // values do not slip through.
    for (const std::int32_t code : {0, 8, -1, 1000}) {
        SCOPED_TRACE(code);
        // A whole member and the group's own base follow the code. The read therefore cannot fail
        // for want of bytes, and the exception must come from the code.
        const std::string bytes =
            CByteWriter().Int(1).Int(code).Bytes(GuideBytes({})).Bytes(BaseBytes({})).Get();
        CGroupFigure group;
        EXPECT_THROW(ReadRecord(bytes, [&](CArchiveEx& ar) { group.SerializeFile(ar, 37); }),
                     CArchiveException);
    }
}

TEST(FlatFigureRecordTest, DeeplyNestedGroupsAreRefusedWithoutExhaustingTheStack)
{
    // 100,000 groups each holding the next: only the member counts and type codes are needed
    // before the depth limit is met.
    CByteWriter w;
    // Each pair is a member count of 1 and the type code of a group, so every level opens another
    // one. Reading them by plain recursion would need 100,000 nested calls.
    for (int i = 0; i < 100000; ++i)
        w.Int(1).Int(1);
    w.Bytes(std::string(64, '\0'));
    CGroupFigure group;
    EXPECT_THROW(ReadRecord(w.Get(), [&](CArchiveEx& ar) { group.SerializeFile(ar, 37); }),
                 CArchiveException);
    // The failed read leaves no half-built child in the outer group.
    EXPECT_EQ(group.GetChildCount(), 0u);
}

TEST(FlatFigureRecordTest, AnOleObjectKeepsItsRecordBytes)
{
    COleFigure figure;
    // The zero in the middle and the 255 check that the record is handled as raw bytes with a
    // length, not as text that ends at a zero.
    figure.SetObjectRecord({1, 2, 3, 0, 255});
    const std::string bytes = WriteRecord([&](CArchiveEx& ar) { figure.SerializeFile(ar, 37); });
    const std::string base =
        WriteRecord([&](CArchiveEx& ar) { figure.CFigure::SerializeFile(ar, 37); });
    // The length 5 is passed to the string because its fourth byte is zero; without it the literal
    // would be cut to three bytes.
    EXPECT_EQ(bytes, CByteWriter().Bytes(base).Int(5).Bytes(std::string("\1\2\3\0\xFF", 5)).Get());
    COleFigure read;
    EXPECT_EQ(ReadRecord(bytes, [&](CArchiveEx& ar) { read.SerializeFile(ar, 37); }), 0u);
    EXPECT_EQ(read.GetObjectRecord(), figure.GetObjectRecord());

    // A negative length must be refused before it is used as a size, where it would turn into a
    // huge unsigned number.
    const std::string huge = CByteWriter().Bytes(base).Int(-2).Get();
    EXPECT_THROW(ReadRecord(huge, [&](CArchiveEx& ar) { read.SerializeFile(ar, 37); }),
                 CArchiveException);
}

/// A geometry figure of format 13: a section with only its Filled byte, rows with their old
/// numbers, no ShowText, an old text block.
std::string OldGeometryBytes()
{
    CByteWriter w;
    w.Bytes(BaseBytes(Spec([](BaseSpec& s) { s.version = 13; })));
    // One section, then its Filled byte without a kind byte, as this format has no cell there,
    // then the number of rows.
    w.Int(1).Byte(1).Int(3);                                    // Filled 1, three rows
    // A row is its kind, a second code, the point as two cells, and two integers that the rows of
    // format 37 lack. The last of them counts the rows: 0, 1, 2.
    w.Int(0).Int(1).DoubleCell(0).DoubleCell(0).Int(0).Int(0);  // Start
    w.Int(1).Int(2).DoubleCell(10).DoubleCell(0).Int(0).Int(1); // LineTo
    // An arc has two more cells than a line, and in this format they come after the two integers.
    // The 4 is read back as part B.
    w.Int(2).Int(2).DoubleCell(10).DoubleCell(10).Int(0).Int(2).DoubleCell(3).DoubleCell(4);
    w.Bytes(TextBlockBytes(13, "x", {{1, 0}}, {1}));
    return w.Get();
}

TEST(FlatFigureRecordTest, AFormat13GeometryFigureHasVisibleSectionsAndFilledAsStored)
{
    CGeometryFigure figure;
    EXPECT_EQ(ReadRecord(OldGeometryBytes(), [&](CArchiveEx& ar) { figure.SerializeFile(ar, 13); }),
              0u);
    ASSERT_EQ(figure.GetGeometrySectionCount(), 1);
    const CGeometrySection& section = *figure.GetSections()[0];
    // The record has no Visible value in this format, so the 1 is supplied by the reader; a
    // section left at 0 would be hidden.
    EXPECT_EQ(section.m_Visible.GetByte(), 1);
    EXPECT_EQ(section.m_Filled.GetByte(), 1);
    ASSERT_EQ(section.GetRowCount(), 3);
    EXPECT_EQ(section.GetRow(2)->GetKind(), RowKind::ArcTo);
    EXPECT_EQ(section.GetRow(2)->GetCell(RowPart::B)->GetValue(), 4);
    EXPECT_EQ(section.GetRow(2)->GetRowIndex(), 2);
    // Rows point back to their section. The link is not in the record and has to be made while the
    // rows are read.
    EXPECT_EQ(section.GetRow(2)->GetSection(), &section);
    // Also absent from this format: the figure must show its text although nothing in the record
    // says so.
    EXPECT_TRUE(figure.GetShowText());
    EXPECT_EQ(figure.GetTextBlock()->GetText(), "x");
}

TEST(FlatFigureRecordTest, RowsOutsideTheFormatFailTheRead)
{
    // Each pair spoils one thing. Codes 3, 9 and -4 are unknown, kind 7 is unknown, and the pair
    // of kind 0 and code 2 joins two valid numbers that do not belong together, since a start row
    // has code 1.
    for (const auto& [kind, code] :
         std::vector<std::pair<int, int>>{{1, 3}, {0, 9}, {7, 2}, {0, 2}, {1, -4}}) {
        SCOPED_TRACE(code);
        CByteWriter w;
        w.Bytes(BaseBytes({})).Int(1).ByteCell(1).ByteCell(0).Int(1);
        w.Int(kind).Int(code).DoubleCell(0).DoubleCell(0);
        // The record is completed after the bad row, so the exception is due to the row and not to
        // a record that ends early.
        w.ByteCell(1).Bytes(TextBlockBytes(37, "", {}, {}));
        CGeometryFigure figure;
        EXPECT_THROW(ReadRecord(w.Get(), [&](CArchiveEx& ar) { figure.SerializeFile(ar, 37); }),
                     CArchiveException);
    }
}

TEST(FlatFigureRecordTest, EllipseCellsMarkedForGroupingBecomeEllipseFormulas)
{
    CByteWriter w;
    w.Bytes(BaseBytes({})).Int(1).ByteCell(1).ByteCell(1).Int(1);
    // An ellipse row has kind 3 and code 2. Its point is (1, 2), parts A and B are 3 and 4, and C
    // and D follow by hand because their kind bytes are what is checked.
    w.Int(3).Int(2).DoubleCell(1).DoubleCell(2).DoubleCell(3).DoubleCell(4);
    w.Double(5).Byte(0x09).String("Parent.Width*0.5"); // C: a formula made by grouping
    w.Double(6).Byte(0x04);                            // D: a plain value
    w.ByteCell(1).Bytes(TextBlockBytes(37, "", {}, {}));
    CGeometryFigure figure;
    EXPECT_EQ(ReadRecord(w.Get(), [&](CArchiveEx& ar) { figure.SerializeFile(ar, 37); }), 0u);
    const CGeometryRow& row = *figure.GetSections()[0]->GetRow(0);
    // The stored 0x09 is the formula bit 1 with the mark 8. Reading takes the 8 away and sets 0x80
    // in its place, giving 0x81, while the plain D cell keeps its 4.
    EXPECT_EQ(const_cast<CGeometryRow&>(row).GetCell(RowPart::C)->GetKindByte(), 0x81);
    EXPECT_EQ(const_cast<CGeometryRow&>(row).GetCell(RowPart::D)->GetKindByte(), 0x04);
}

TEST(FlatFigureRecordTest, AConnectorWritesItsRoutedFlagAndPinsAfterTheGeometry)
{
    for (const bool routed : {false, true}) {
        SCOPED_TRACE(routed);
        CConnectorFigure connector;
        connector.Set2DFlag(FALSE);
        connector.SetRoutedFlag(routed ? 1 : 0);
        // Pin 1 is given state 2 in both rounds, so the unrouted round shows that the state is
        // dropped when the flag is 0.
        connector.SetPinState(1, 2);
        const std::string geometry =
            WriteRecord([&](CArchiveEx& ar) { connector.CGeometryFigure::SerializeFile(ar, 37); });
        const std::string bytes =
            WriteRecord([&](CArchiveEx& ar) { connector.SerializeFile(ar, 37); });
        // Unrouted, the tail is the flag byte 0 and nothing more. Routed, it is the flag 1 and
        // three bytes of pins, 0, 2 and 0, of which the second is pin 1.
        const std::string tail = routed ? std::string("\1\0\2\0", 4) : std::string(1, '\0');
        EXPECT_EQ(bytes, geometry + tail);

        CConnectorFigure read;
        EXPECT_EQ(ReadRecord(bytes, [&](CArchiveEx& ar) { read.SerializeFile(ar, 37); }), 0u);
        EXPECT_EQ(read.GetRoutedFlag(), routed ? 1 : 0);
        EXPECT_EQ(read.GetPinState(1), routed ? 2 : 0);
        EXPECT_FALSE(read.Is2D());
    }
}

TEST(FlatFigureRecordTest, AnOldConnectorReadsItsEndsAndGlueKindsAfterTheFlag)
{
    struct Case {
        int version;
        int expectedKind;
    };
    // Format 5 ends after the flag and the glue kinds stay 0. From 6 on two integers follow.
    // Format 18 is the last one whose base record has no flag and ends of its own.
    for (const Case& c : {Case{5, 0}, Case{6, 2}, Case{18, 2}}) {
        SCOPED_TRACE(c.version);
        CByteWriter w;
        w.Bytes(BaseBytes(Spec([&c](BaseSpec& s) { s.version = c.version; })))
            .Int(0); // no sections
        w.Bytes(TextBlockBytes(c.version, "", {}, {}));
        w.DoubleCell(1).DoubleCell(2).DoubleCell(3).DoubleCell(4).Byte(1); // ends, routed
        if (c.version >= 6)
            w.Int(2).Int(2);
        CConnectorFigure read;
        EXPECT_EQ(ReadRecord(w.Get(), [&](CArchiveEx& ar) { read.SerializeFile(ar, c.version); }),
                  0u);
        // No 2-D flag is stored in these formats and the base alone would read as 2-D, so the
        // connector must make itself one-dimensional.
        EXPECT_FALSE(read.Is2D());
        EXPECT_EQ(read.EndX().GetValue(), 3);
        EXPECT_EQ(read.GetRoutedFlag(), 1);
        EXPECT_EQ(read.GetBeginConnectKind(), c.expectedKind);
    }
}

// A figure's name, information text and the rows of its controls, variables and actions
// sections live apart from it, made when first set: a figure that had one and lost it writes
// what a figure that never had one writes, a copy writes what its original writes, and a figure
// read from the record has the rows the record holds.
TEST(FlatFigureRecordTest, PartsMadeOnDemandChangeNothingOfTheRecordOrTheCopy)
{
    struct Case {
        const char* name;
        // Where this is false, the part lives in memory only: a copy has it, but a figure read
        // from the record does not.
        bool stored; // whether the record holds the part
        std::function<void(CFigure&)> add;
        std::function<void(CFigure&)> remove;
    };
    const Case cases[] = {
        {"name", false, [](CFigure& f) { f.SetName("Pump"); },
         [](CFigure& f) { f.SetName({}); }},
        {"information", false, [](CFigure& f) { f.SetInfoText("Rated 5 kW"); },
         [](CFigure& f) { f.SetInfoText({}); }},
        {"control", true, [](CFigure& f) { f.AppendControl(f.NewControlRow()).X.SetValue(12); },
         [](CFigure& f) { f.DeleteControlRows(); }},
        {"variable", true,
         [](CFigure& f) { f.AppendUserCell(std::make_unique<CVariableRow>()).Y.SetValue(3); },
         [](CFigure& f) { f.RemoveUserSections(); }},
        {"action", true,
         [](CFigure& f) { f.AppendAction(std::make_unique<CActionRow>()).Menu.SetString("Run"); },
         [](CFigure& f) { f.RemoveUserSections(); }},
    };
    const auto write = [](CFigure& figure) {
        return WriteRecord([&](CArchiveEx& ar) { figure.SerializeFile(ar, 37); });
    };
    // The state as a list of strings, so that one comparison covers all five parts and also
    // catches a change in a part that the case did not touch.
    const auto parts = [](const CFigure& figure) {
        return std::vector<std::string>{figure.GetName(), figure.GetInfoText(),
                                        std::to_string(figure.GetControlCount()),
                                        std::to_string(figure.GetVariableCount()),
                                        std::to_string(figure.GetActionCount())};
    };
    CGeometryFigure untouched;
    // The record of a figure that never had any of the parts is the reference for everything
    // below.
    const std::string plain = write(untouched);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CGeometryFigure figure;
        c.add(figure);
        const std::string with = write(figure);
        // Adding the part has to change the record exactly when the record holds it: a control
        // does, a name does not.
        EXPECT_EQ(with != plain, c.stored);
        EXPECT_NE(parts(figure), parts(untouched));

        CGeometryFigure copy;
        copy.CopyFrom(figure);
        // Equal bytes alone would not show that a name was copied, since no name is in them; the
        // comparison of the parts after this covers it.
        EXPECT_EQ(write(copy), with);
        EXPECT_EQ(parts(copy), parts(figure));

        CGeometryFigure read;
        EXPECT_EQ(ReadRecord(with, [&](CArchiveEx& ar) { read.SerializeFile(ar, 37); }), 0u);
        EXPECT_EQ(parts(read), c.stored ? parts(figure) : parts(untouched));

        c.remove(figure);
        // After the removal the figure must write as if the part had never been made, with no
        // empty leftover in the record.
        EXPECT_EQ(write(figure), plain);
        EXPECT_EQ(parts(figure), parts(untouched));
        // A copy of the figure without the part has none either.
        CGeometryFigure later;
        later.CopyFrom(figure);
        EXPECT_EQ(write(later), plain);
        EXPECT_EQ(parts(later), parts(untouched));
    }
}

TEST(FlatFigureRecordTest, AMetafileFigureWithoutMetafileWritesTheHeaderAndSizeZero)
{
    CMetafileFigure figure;
    const std::string base =
        WriteRecord([&](CArchiveEx& ar) { figure.CFigure::SerializeFile(ar, 37); });
    const std::string bytes = WriteRecord([&](CArchiveEx& ar) { figure.SerializeFile(ar, 37); });
    // The 24 bytes are the header and the 4 are the size. This check stops the test on failure
    // because the substr below needs at least that many bytes.
    ASSERT_EQ(bytes.size(), base.size() + 24 + 4);
    EXPECT_EQ(bytes.substr(base.size() + 24), CByteWriter().Int(0).Get());

    // Bytes that are no metafile leave the figure without one; a size beyond the file fails.
    CMetafileFigure read;
    // The length that String writes, 4, stands where the metafile size is expected and the four
    // letters are its data. The size is thus right and only the content is wrong, which is no
    // error.
    const std::string junk =
        CByteWriter().Bytes(base).Bytes(std::string(24, '\7')).String("junk").Get();
    EXPECT_EQ(ReadRecord(junk, [&](CArchiveEx& ar) { read.SerializeFile(ar, 37); }), 0u);
    EXPECT_EQ(read.GetMetafile(), HENHMETAFILE{});
    // Here the size says 1000 and no byte follows. Unlike bad content this has to fail, because
    // the reader could not find the end of the record.
    const std::string cut = CByteWriter().Bytes(base).Bytes(std::string(24, '\0')).Int(1000).Get();
    EXPECT_THROW(ReadRecord(cut, [&](CArchiveEx& ar) { read.SerializeFile(ar, 37); }),
                 CArchiveException);
}

TEST(FlatFigureRecordTest, APictureIsAPackedDibBlockAndTwoWords)
{
    CPictureFigure figure;
    figure.SetReserved({5, -6});
    const std::string base =
        WriteRecord([&](CArchiveEx& ar) { figure.CFigure::SerializeFile(ar, 37); });
    // Without a bitmap the block is a single -1, and the two reserved integers follow it directly
    // with their signs kept.
    EXPECT_EQ(WriteRecord([&](CArchiveEx& ar) { figure.SerializeFile(ar, 37); }),
              CByteWriter().Bytes(base).Int(-1).Int(5).Int(-6).Get());

    // Format 10 holds a string in the picture's place.
    const std::string old = CByteWriter()
                                .Bytes(BaseBytes(Spec([](BaseSpec& s) { s.version = 10; })))
                                .String("C:\\pictures\\old.bmp")
                                .Int(1)
                                .Int(2)
                                .Get();
    CPictureFigure read;
    EXPECT_EQ(ReadRecord(old, [&](CArchiveEx& ar) { read.SerializeFile(ar, 10); }), 0u);
    EXPECT_EQ(read.GetReserved()[1], 2);
    // The path is not used to load anything: the picture is left without a bitmap.
    EXPECT_EQ(read.GetBitmap(), HBITMAP{});
}

} // namespace
