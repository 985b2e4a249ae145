/*
 * Drives the PowerPoint exporter with drawings built in memory and checks what it writes. A
 * typical test places figures on pages through the fixture, exports them into a scratch folder,
 * and examines the result through a Python walker that prints the record tree as lines, by
 * searching the raw records of the document stream, or by importing the file into a second
 * document. The search helpers share one view of a record: an eight-byte header with version and
 * instance, type and body length, where containers hold further records. Figures need their
 * parent, placement and parent transform before their outline, and their size before their text.
 */
#include "app/hyperlink.h"
#include "core/format_groups.h"
#include "document/drawing.h"
#include "document/page.h"
#include "document/schemat_doc.h"
#include "figure/figure_fixtures.h"
#include "figures/group_figure.h"
#include "figures/picture_figure.h"
#include "geometry/figure_draw_fixtures.h"
#include "geometry/geometry_row.h"
#include "geometry/geometry_section.h"
#include "library/library.h"
#include "page_placement.h"
#include "platform/gdi/bitmap.h"
#include "platform/text/code_page.h"
#include "ppt/export/escher_writer.h"
#include "ppt/export/ppt_text_model.h"
#include "ppt/export/ppt_writer.h"
#include "ppt/import/ppt_importer.h"
#include "ppt/library/ppt_objects_table.h"
#include "ppt_test_support.h"
#include "storage/api/sv_storage.h"
#include "storage/object/ref_object.h"
#include "storage/stream/memory_stream.h"
#include "support/message_box_script.h"
#include "support/scratch_folder.h"
#include "text/text_block.h"
#include "view/draw_context.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

using namespace ppt_test;

namespace {

/// A document of pages, each with a root group shown through a drawing context, whose figures
/// the tests place; exported into a scratch folder.
class PptExportTest : public ::testing::Test {
protected:
    // The page of 2540 by 1905 units gives a slide of 5760 by 4320. Tests that leave the page
    // alone share this size, and the importer test compares the page it reads back with these same
    // two numbers.
    PptExportTest()
    {
        m_Document.GetDrawing().SetPageWidth(2540);
        m_Document.GetDrawing().SetPageHeight(1905);
    }

    // Returns the root group of a new page, which the drawing owns from here on. The root is given
    // a bare pointer to its drawing context, so the context itself is kept in m_Contexts for the
    // life of the fixture; a context local to this method would leave the root pointing at freed
    // memory.
    CGroupFigure& AddPage()
    {
        auto page = std::make_unique<CPage>();
        page->SetRoot(std::make_unique<CGroupFigure>());
        CPage& added = m_Document.GetDrawing().AddPage(std::move(page));
        m_Document.RenumberPages();
        auto context = std::make_unique<CDrawContext>();
        context->SetDrawing(&m_Document.GetDrawing());
        context->SetPage(&added);
        context->RecalcScale();
        added.GetRoot()->SetContext(context.get());
        m_Contexts.push_back(std::move(context));
        return *added.GetRoot();
    }

    // Builds a figure whose one section is a rectangle over its whole box. The parent's child
    // transform is read at the moment of the call, so a group must be placed before members are
    // added to it. The returned reference stays usable because the parent takes over the object
    // itself, not a copy.
    CProbeGeometryFigure& AddRectangle(CGroupFigure& parent, const Placement& placement)
    {
        auto owned = std::make_unique<CProbeGeometryFigure>(&parent, CDPoint());
        CProbeGeometryFigure& figure = *owned;
        parent.AddChild(std::move(owned));
        // Clears whatever outline the figure was constructed with, so that the rectangle added
        // below is its single section and the geometry checks can count rows exactly.
        figure.ClearSections();
        Place(figure, placement);
        figure.SetParentTransform(parent.GetChildTransform());
        figure.SetTrackMode(-1);
        figure.AddRectangle(0, 0, placement.width, placement.height);
        figure.Refresh();
        return figure;
    }

    // Gives the figure a text under one character run and one paragraph run. The text area takes
    // the figure's current size, so the figure has to be placed first. Tests that want more runs
    // change or copy run 0 afterwards, which must already exist in the block.
    static void SetText(CFigure& figure, const std::string& text)
    {
        CTextBlock& block = *figure.GetTextBlock(0);
        block.SetText(text);
        // Run ends are offsets into the text and count line ends too: "a\nb" gives both runs an
        // end of 3.
        block.GetCharRuns()[0]->End = static_cast<int>(text.size());
        block.GetParaRuns()[0]->End = static_cast<int>(text.size());
        // The formulas go before the values are set, so that the text area stands at plain numbers
        // equal to the figure's width and height.
        block.TextWidth.ClearFormula();
        block.TextHeight.ClearFormula();
        block.TextWidth.SetValue(figure.Width.GetValue());
        block.TextHeight.SetValue(figure.Height.GetValue());
    }

    // Returns the path whatever the outcome and leaves the outcome in m_Exported, so a call can be
    // nested directly in Walk or SlideOf and the result checked separately.
    std::string Export(const std::string& name = "deck.ppt")
    {
        const std::string path = m_Folder.File(name);
        m_Exported = ExportPowerPoint(path.c_str(), &m_Document);
        return path;
    }

    /// The walker's lines for the file.
    std::string Walk(const std::string& path)
    {
        const std::string output = RunCommand(std::string(kPython) + " \"" + ToolsFolder() +
                                              "/walk_ppt.py\" \"" + path + "\"");
        // The command's output carries its exit status as text, so a walker that fails to run is
        // caught here, and one that runs but finds a broken record tree is caught by its own error
        // count on the next line. The whole output is printed with either failure.
        EXPECT_NE(output.find("exit=0"), std::string::npos) << output;
        EXPECT_EQ(LineValue(output, "errors"), "0") << output;
        return output;
    }

    CSchematDoc m_Document;
    // Owns the contexts that page roots refer to by bare pointer. The round trip tests also put
    // the contexts of imported documents here.
    std::vector<std::unique_ptr<CDrawContext>> m_Contexts;
    CScratchFolder m_Folder;
    // The result of the latest call to Export. It starts as FALSE, so a test that checks it
    // without exporting fails.
    BOOL m_Exported = FALSE;
};

/// The records of the document stream of a file written by the exporter.
std::vector<std::uint8_t> DocumentStream(const std::string& path)
{
    CRefHolder<SvStorage> storage(new SvStorage(path, 0x803, 0));
    auto stream = storage->OpenStream("PowerPoint Document", 0x803, 0);
    std::vector<std::uint8_t> bytes;
    std::uint8_t byte = 0;
    // Reads one byte at a time from the start until a read delivers something other than one byte,
    // so the stream's length need not be known beforehand.
    stream->Seek(0);
    while (stream->Read(&byte, 1) == 1)
        bytes.push_back(byte);
    return bytes;
}

/// Offsets of the records of the type anywhere in the bytes, entering containers.
std::vector<std::size_t> FindRecords(const std::vector<std::uint8_t>& bytes, std::uint16_t type,
                                     std::size_t start = 0, std::size_t end = SIZE_MAX)
{
    // Walks the records in stream order and lists a container before the matches inside it. The
    // start must lie on a record header, since each step relies on the length found there. An end
    // beyond the bytes, such as the default, is cut to their size, and a tail shorter than the
    // eight header bytes is not read as a record.
    std::vector<std::size_t> found;
    end = std::min(end, bytes.size());
    for (std::size_t at = start; at + 8 <= end;) {
        const std::uint16_t word = U16At(bytes, at);
        const std::uint32_t length = U32At(bytes, at + 4);
        if (U16At(bytes, at + 2) == type)
            found.push_back(at);
        // A low nibble of 0xF marks a container. Its children begin right after the header, so a
        // container at offset 100 with length 40 is searched from 108 to 148; other records are
        // passed over without looking into their bodies.
        if ((word & 0xF) == 0xF) {
            for (std::size_t inner : FindRecords(bytes, type, at + 8, at + 8 + length))
                found.push_back(inner);
        }
        // The length leaves out the header, so the next sibling lies 8 + length further on,
        // whether or not this record was entered.
        at += 8 + length;
    }
    return found;
}

/// The property values of the FOPT at the offset, by id (flags masked off).
std::map<std::uint16_t, std::uint32_t> Properties(const std::vector<std::uint8_t>& bytes,
                                                  std::size_t at)
{
    std::map<std::uint16_t, std::uint32_t> properties;
    // The upper twelve bits of the header's first word, the instance, hold the number of
    // properties. A word of 0x0053 would mean five entries.
    const std::size_t count = U16At(bytes, at) >> 4;
    // Entries are six bytes, a two-byte id and a four-byte value, starting after the eight header
    // bytes. Entry 0 has its id at offset 8 and its value at 10, entry 1 at 14 and 16. The mask
    // drops the two top bits of the id, so tests look properties up by plain number.
    for (std::size_t i = 0; i < count; ++i)
        properties[U16At(bytes, at + 8 + 6 * i) & 0x3FFF] = U32At(bytes, at + 10 + 6 * i);
    return properties;
}

} // namespace

TEST_F(PptExportTest, ThreePagesGiveStreamsPersistIdsAndARecordTreeOtherReadersAccept)
{
    // Three equal pages are enough to show ids and lists that grow with the page count, while
    // everything written once for the document keeps its single entry.
    for (int i = 0; i < 3; ++i)
        AddRectangle(AddPage(), {.width = 200, .height = 100, .originX = 300, .originY = 200});
    const std::string path = Export();
    EXPECT_TRUE(m_Exported);
    const std::string output = Walk(path);
    EXPECT_EQ(LineValue(output, "streams"),
              "\\001CompObj|\\001Ole|\\005DocumentSummaryInformation|Current User|Pictures|"
              "PowerPoint Document")
        << output;
    EXPECT_EQ(LineValue(output, "clsid"), "64818D10-4F9B-11CF-86EA-00AA00B929E8");
    EXPECT_EQ(LineValue(output, "usertype"), "MS PowerPoint 97");
    EXPECT_EQ(LineValue(output, "currentuser.size"), "44");
    EXPECT_EQ(LineValue(output, "useredit.type"), "4085");
    EXPECT_EQ(LineValue(output, "useredit.at_end"), "1");
    EXPECT_EQ(LineValue(output, "useredit"), "256,03000dbc,0,1,1");
    EXPECT_EQ(LineValue(output, "persistdir.type"), "6002");
    EXPECT_EQ(LineValue(output, "persistdir.entries"), "00900001"); // 9 << 20 | 1
    EXPECT_EQ(LineValue(output, "persistIdSeed"), "9");
    // Ids are handed out in order: the document, the main master, the notes master, then the three
    // slides as 4 to 6 and their notes pages as 7 to 9. That makes nine objects, the number in the
    // directory entry and in the seed.
    EXPECT_EQ(LineValue(output, "persist.types"),
              "1:1000,2:1016,3:1008,4:1006,5:1006,6:1006,7:1008,8:1008,9:1008");
    // The top-level records follow the same order as the persist ids, with the persist directory
    // and the user edit behind them.
    EXPECT_EQ(LineValue(output, "toplevel"),
              "1000,1016,1008,1006,1006,1006,1008,1008,1008,6002,4085");
    // Environment inserted right behind the DocumentAtom, no ExObjList without links.
    EXPECT_EQ(LineValue(output, "document"),
              "1001/0,1010/0,1035/0,4080/1,2000/0,4080/0,4080/2,1025/0,1002/0");
    EXPECT_EQ(LineValue(output, "notesMasterPersistIdRef"), "3");
    // Slides are numbered from 256 in page order. The notes list below uses the same numbers for
    // its own pages, and that is how a slide finds its notes.
    EXPECT_EQ(LineValue(output, "slidelist0"), "256>1006,257>1006,258>1006");
    EXPECT_EQ(LineValue(output, "slidelist2"), "256>1008,257>1008,258>1008");
    EXPECT_EQ(LineValue(output, "slidelist1"), "2147483648>1016");
    // A font adds 76 bytes to a fixed part of 164. One font is listed here; the font test lists
    // three and expects 164 + 228.
    EXPECT_EQ(LineValue(output, "environment.length"), std::to_string(164 + 76));
    EXPECT_EQ(LineValue(output, "environment.style"), "1");
    EXPECT_EQ(LineValue(output, "masterstyles"), "1");
    EXPECT_EQ(LineValue(output, "master.schemes"), "8");
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(LineValue(output, "slide" + std::to_string(i) + ".notesIdRef"),
                  std::to_string(256 + i));
    // The seed line has no value because nothing on these pages carries a link. The link test
    // expects 2 in its place.
    EXPECT_EQ(LineValue(output, "objectIdSeed"), "");

    // The summary information: _PID_GUID always, no _PID_HLINKS without links.
    const std::string properties =
        RunCommand(std::string(kPython) + " \"" + ToolsFolder() + "/read_property_set.py\" \"" +
                   path + "\" \"\005DocumentSummaryInformation\"");
    EXPECT_EQ(LineValue(properties, "sections"), "2") << properties;
    EXPECT_EQ(LineValue(properties, "section1.dictionary"), "2:_PID_GUID") << properties;
    EXPECT_EQ(LineValue(properties, "section1.1"), "i2:1252") << properties;
}

TEST_F(PptExportTest, ImporterReadsTheExportBackWithItsPagesAndBoxes)
{
    const Placement placements[] = {
        {.width = 200, .height = 100, .originX = 300, .originY = 200},
        {.width = 400, .height = 300, .originX = 1000, .originY = 800},
    };
    // The two placements alternate over four pages, so a page read back in the wrong order, or a
    // box taken from its neighbour, shows up as a wrong position and size.
    for (int i = 0; i < 4; ++i)
        AddRectangle(AddPage(), placements[i % 2]);
    const std::string path = Export();
    ASSERT_TRUE(m_Exported);
    CSchematDoc imported;
    CPptImporter importer(&imported, path);
    ASSERT_TRUE(importer.Import());
    ASSERT_EQ(imported.GetDrawing().GetPageCount(), 4);
    EXPECT_NEAR(imported.GetDrawing().GetPageWidth(), 2540, 1);
    EXPECT_NEAR(imported.GetDrawing().GetPageHeight(), 1905, 1);
    for (int i = 0; i < 4; ++i) {
        CGroupFigure* root = imported.GetDrawing().GetPage(i)->GetRoot();
        ASSERT_EQ(root->GetChildCount(), 1u) << i;
        CFigure* figure = root->GetChild(0);
        const Placement& p = placements[i % 2];
        // The origin says where the pin lies on the page, so taking off the local pin gives the
        // corner of an unturned box wherever the reader has put the pin. Two units of slack cover
        // the rounding to whole master units.
        EXPECT_NEAR(figure->OriginX.GetValue() - figure->LocPinX.GetValue(), p.originX, 2) << i;
        EXPECT_NEAR(figure->OriginY.GetValue() - figure->LocPinY.GetValue(), p.originY, 2) << i;
        EXPECT_NEAR(figure->Width.GetValue(), p.width, 2) << i;
        EXPECT_NEAR(figure->Height.GetValue(), p.height, 2) << i;
    }
}

// The written vertex length leaves out the array's header: the importer still takes every
// corner, so a rectangle comes back with all four and not as a triangle.
TEST_F(PptExportTest, ImporterTakesEveryCornerOfAnExportedRectangle)
{
    AddRectangle(AddPage(), {.width = 400, .height = 200, .originX = 300, .originY = 500});
    const std::string path = Export();
    ASSERT_TRUE(m_Exported);
    CSchematDoc imported;
    CPptImporter importer(&imported, path);
    ASSERT_TRUE(importer.Import());
    CGroupFigure* root = imported.GetDrawing().GetPage(0)->GetRoot();
    ASSERT_EQ(root->GetChildCount(), 1u);
    CFigure* figure = root->GetChild(0);
    ASSERT_GT(figure->GetGeometrySectionCount(), 0);
    const CGeometrySection* section =
        figure->GetGeometrySection(figure->GetGeometrySectionCount() - 1);
    // A rectangle has five rows: the starting corner and four lines, the last of which returns to
    // the start.
    ASSERT_EQ(section->GetRowCount(), 5);
    const double corners[5][2] = {{0, 0}, {400, 0}, {400, 200}, {0, 200}, {0, 0}};
    for (int i = 0; i < 5; ++i) {
        EXPECT_NEAR(section->GetRow(i)->X.GetValue(), corners[i][0], 2) << i;
        EXPECT_NEAR(section->GetRow(i)->Y.GetValue(), corners[i][1], 2) << i;
    }
}

TEST_F(PptExportTest, SlideSizeAndSizeTypeFollowThePage)
{
    const struct {
        double width;
        double height;
        LONG slideWidth;
        LONG slideHeight;
        int type;
    } cases[] = {
        {2540, 1905, 5760, 4320, 0},     {2970, 2100, 6735, 4762, 6},
        {2032, 254, 4608, 576, 5},       {2857.5, 1905, 6480, 4320, 3},
        {2751.666, 1905, 6239, 4320, 2}, {2751.9, 1905, 6240, 4320, 2},
        {2752.3, 1905, 6241, 4320, 6},
    };
    // Both sides scale by 5760 / 2540 and lose their fraction: 2970 becomes 6735.1 and is written
    // as 6735. The last three cases lie close around one limit of the size type: widths of 6239
    // and 6240 still give type 2, while 6241 falls to type 6.
    for (const auto& c : cases) {
        const CLongSize size = CPptWriter::SlideSizeOf(c.width, c.height);
        EXPECT_EQ(size.width, c.slideWidth) << c.width;
        EXPECT_EQ(size.height, c.slideHeight) << c.width;
        EXPECT_EQ(CPptWriter::SlideSizeTypeOf(c.width, c.height), c.type) << c.width;
    }
    // The same 2970 by 2100 page goes through a real export, which shows that the size and type
    // from the static functions reach the file.
    m_Document.GetDrawing().SetPageWidth(2970);
    m_Document.GetDrawing().SetPageHeight(2100);
    AddPage();
    const std::string output = Walk(Export());
    EXPECT_EQ(LineValue(output, "slidesize"), "6735,4762");
    EXPECT_EQ(LineValue(output, "slidesizetype"), "6");
}

TEST_F(PptExportTest, MasterStyleTestComparesWithTheTables)
{
    const PptTextStyleTables tables;
    const struct {
        int type;
        int level;
        int kind;
        std::uint32_t value;
        BOOL different;
    } cases[] = {
        {1, 0, 0, 5, FALSE}, // has bullet, as a truth value
        {0, 0, 0, 1, TRUE},        {1, 1, 1, 0x2013, FALSE}, {1, 4, 1, 0x00BB, FALSE},
        {2, 0, 7, 30, FALSE},      {1, 0, 9, 216, FALSE},    {0, 0, 9, 0, FALSE},
        {0, 3, 10, 864, FALSE},    {0, 0, 15, 0, FALSE},     {0, 0, 15, 1, TRUE},
        {0, 0, 22, 0xFFFF, FALSE}, {0, 0, 23, 0, TRUE},      {0, 0, 24, 44, FALSE},
        {1, 2, 24, 24, FALSE},     {1, 2, 24, 28, TRUE},     {0, 0, 25, 0xFE000000, FALSE},
        {3, 0, 24, 24, TRUE}, // type 3 has no tables
    };
    // Each case looks up type, level and kind in the tables and asks whether the value departs
    // from them. Type 1 at level 2 holds 24 for kind 24, so 24 is no difference and 28 is one. A
    // type without tables differs whatever the value.
    for (const auto& c : cases)
        EXPECT_EQ(tables.IsDifferentFromMaster(c.type, c.level, c.kind, c.value), c.different)
            << c.type << "/" << c.level << "/" << c.kind;
}

TEST_F(PptExportTest, MainMasterTextStylesHoldEveryLevelAndTypesFiveToEightNumberThem)
{
    AddPage();
    const std::vector<std::uint8_t> bytes = DocumentStream(Export());
    ASSERT_TRUE(m_Exported);
    std::size_t master = 0;
    std::size_t masterEnd = 0;
    // Steps over the top-level records without entering them and stops at the first main master,
    // since masterEnd is then no longer 0.
    for (std::size_t at = 0; at + 8 <= bytes.size() && masterEnd == 0;
         at += 8 + U32At(bytes, at + 4)) {
        if (U16At(bytes, at + 2) == 1016) {
            master = at;
            masterEnd = at + 8 + U32At(bytes, at + 4);
        }
    }
    ASSERT_NE(masterEnd, 0u) << "no main master";
    // The search begins behind the master's own header and ends with its body, so style atoms
    // elsewhere in the stream do not get into the count.
    const std::vector<std::size_t> atoms = FindRecords(bytes, 4003, master + 8, masterEnd);

    // Each atom: the level count 5, then per level (after its number for types 5 to 8) the
    // paragraph and the character exception; level 0 of types below 5 has the longer ones.
    const PptTextStyleTables tables;
    // The lengths add up from the fields below. A level has 28 bytes of paragraph data and 22 of
    // character data, 50 together, and the full level 0 has 10 more. A numbered level has 2 + 28 +
    // 14 = 44. With the two-byte level count the atoms are 262 and 222 bytes long.
    const struct {
        int type;
        bool levelNumbers;
        std::uint32_t length;
    } cases[] = {
        {0, false, 2 + 60 + 4 * 50}, {1, false, 2 + 60 + 4 * 50}, {2, false, 2 + 60 + 4 * 50},
        {4, false, 2 + 60 + 4 * 50}, {5, true, 2 + 5 * 44},       {6, true, 2 + 5 * 44},
        {7, true, 2 + 5 * 44},       {8, true, 2 + 5 * 44},
    };
    // The order of the table is the order in the stream, so atom i is compared with case i. Type 3
    // has no atom, which is why the list goes from 2 to 4.
    ASSERT_EQ(atoms.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        Bytes expected;
        // The style type goes into the instance, the upper twelve bits of the first word, with the
        // version bits at 0. Type 5 thus gives 0x0050.
        expected.U16(static_cast<std::uint32_t>(c.type) << 4).U16(4003).U32(c.length).U16(5);
        for (int l = 0; l < PptTextStyleTables::kLevelCount; ++l) {
            const PptTextParaLevel& para =
                tables.GetPara(c.type).levels[static_cast<std::size_t>(l)];
            const PptTextCharLevel& character =
                tables.GetChar(c.type).levels[static_cast<std::size_t>(l)];
            // The five extra paragraph fields belong to the first level of the unnumbered types
            // alone. The wider mask, the extra fields and the entry's length have to change
            // together.
            const bool full = l == 0 && !c.levelNumbers;
            if (c.levelNumbers)
                expected.U16(static_cast<std::uint32_t>(l));
            // The mask in front says which fields follow, so a field added or dropped here needs
            // its mask bit changed too. The bullet flags keep their upper three bits set, and the
            // lowest one tells whether the level has a bullet: 15 with, 14 without.
            expected.U32(full ? 0x003FFDFF : 0x00007DFF)
                .U16(para.hasBullet != 0 ? 15 : 14)
                .U16(para.bulletChar)
                .U16(para.bulletFont)
                .U16(para.bulletSize)
                .U32(para.bulletColor)
                .U16(para.alignment)
                .U16(para.lineSpacing)
                .U16(para.spaceBefore)
                .U16(para.spaceAfter)
                .U16(para.leftMargin)
                .U16(para.indent);
            if (full)
                expected.U16(para.defaultTabSize).U16(0).U16(0).U16(2).U16(0);
            if (c.levelNumbers)
                expected.U32(0x0007FFFF)
                    .U16(character.style)
                    .U16(0)
                    .U16(character.size)
                    .U32(character.color);
            else
                expected.U32(0x00EFFFFF)
                    .U16(character.style)
                    .U16(0)
                    .U16(0xFFFF)
                    .U16(0xFFFF)
                    .U16(0xFFFF)
                    .U16(character.size)
                    .U32(character.color)
                    .U16(character.position);
        }
        const auto from = bytes.begin() + static_cast<std::ptrdiff_t>(atoms[i]);
        // Cuts the compared piece to what the stream still holds, so a stream that ends early
        // gives a readable difference between two hex strings and not a read past its end.
        const std::size_t available =
            std::min<std::size_t>(bytes.size() - atoms[i], expected.data.size());
        EXPECT_EQ(
            Hex(std::vector<std::uint8_t>(from, from + static_cast<std::ptrdiff_t>(available))),
            Hex(expected.data))
            << "type " << c.type;
    }
}

namespace {

/// A free form that says it is a connector.
class CProbeConnector : public CProbeGeometryFigure {
public:
    using CProbeGeometryFigure::CProbeGeometryFigure;
    // The type is what this class changes, so a connector in these tests differs from other probe
    // figures by its answer here and not by any geometry of its own.
    FigureType GetType() override { return FigureType::Connector; }
};

/// The records of the slide container of the page, by offset.
struct SlideRecords {
    std::vector<std::uint8_t> bytes;
    std::size_t start = 0;
    std::size_t end = 0;

    std::vector<std::size_t> Find(std::uint16_t type) const
    {
        // Starts behind the header of the slide container, so the results are records within this
        // slide and not the container itself.
        return FindRecords(bytes, type, start + 8, end);
    }
    /// (instance, flags) of every FSP in order.
    std::vector<std::pair<int, std::uint32_t>> Shapes() const
    {
        // The instance from the header tells the kind of shape. The body holds two four-byte
        // values, and the flags are the second of them, twelve bytes from the record's start.
        std::vector<std::pair<int, std::uint32_t>> shapes;
        for (const std::size_t at : Find(0xF00A))
            shapes.emplace_back(U16At(bytes, at) >> 4, U32At(bytes, at + 12));
        return shapes;
    }
    // Reads signed four-byte values from the start of the record's body. For anchors and group
    // rectangles the order is left, top, right, bottom.
    std::vector<LONG> Longs(std::size_t at, int count) const
    {
        std::vector<LONG> values;
        for (int i = 0; i < count; ++i)
            values.push_back(
                static_cast<LONG>(U32At(bytes, at + 8 + 4 * static_cast<std::size_t>(i))));
        return values;
    }
};

/// The rectangle's values, each within one unit (truncated products of 2.26) or the given
/// tolerance.
void ExpectRectNear(const std::vector<LONG>& actual, const std::vector<LONG>& expected,
                    LONG tolerance = 1)
{
    // A size mismatch ends this helper before the loop can index past the shorter list, but the
    // calling test carries on.
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i)
        EXPECT_NEAR(actual[i], expected[i], tolerance) << "value " << i;
}

SlideRecords SlideOf(const std::string& path, int index)
{
    SlideRecords slide;
    slide.bytes = DocumentStream(path);
    int seen = 0;
    // Counts slide containers at the top level in stream order. The counter moves only when the
    // type matches, because the second half of the condition is not evaluated otherwise. A page
    // without a root has no container, so it does not take up an index.
    for (std::size_t at = 0; at + 8 <= slide.bytes.size(); at += 8 + U32At(slide.bytes, at + 4)) {
        if (U16At(slide.bytes, at + 2) == 1006 && seen++ == index) {
            slide.start = at;
            slide.end = at + 8 + U32At(slide.bytes, at + 4);
        }
    }
    // A missing slide leaves the end at 0. The failure is recorded here, and the searches that
    // follow then find nothing in an empty range.
    EXPECT_NE(slide.end, 0u) << "no slide " << index;
    return slide;
}

} // namespace

TEST_F(PptExportTest, GuidesOleObjectsAndHiddenLayersAreLeftOut)
{
    CGroupFigure& root = AddPage();
    // The two boxes are alike except for the type they report, so leaving them out can rest on
    // nothing but that type.
    for (const FigureType type : {FigureType::Guide, FigureType::OleObject}) {
        auto box = std::make_unique<CBoxFigure>(&root, CDPoint());
        box->m_Type = type;
        root.AddChild(std::move(box));
    }
    AddRectangle(root, {.width = 200, .height = 100, .originX = 300, .originY = 200});
    CProbeGeometryFigure& hidden =
        AddRectangle(root, {.width = 50, .height = 50, .originX = 10, .originY = 10});
    // The figure itself is left as the others are; it is the layer's visibility that must keep it
    // out of the slide.
    hidden.SetLayer(1);
    m_Document.GetDrawing().GetLayer(1).bVisible = 0;
    const SlideRecords slide = SlideOf(Export(), 0);
    // Every slide begins with the root shape, instance 0 and flags 5. The single shape behind it
    // is the visible rectangle.
    const std::vector<std::pair<int, std::uint32_t>> expected = {{0, 5}, {0, 0xA00}};
    EXPECT_EQ(slide.Shapes(), expected);
}

TEST_F(PptExportTest, ABareRectangleIsOneFreeFormWithAChildAnchor)
{
    AddRectangle(AddPage(), {.width = 200, .height = 100, .originX = 300, .originY = 200});
    const SlideRecords slide = SlideOf(Export(), 0);
    ASSERT_EQ(slide.Shapes().size(), 2u);
    EXPECT_EQ(slide.Shapes()[1], (std::pair<int, std::uint32_t>{0, 0xA00}));
    const std::vector<std::size_t> anchors = slide.Find(0xF00F);
    ASSERT_EQ(anchors.size(), 1u);
    // The sides are page units times 2.26: 300 gives 678, 200 gives 452, the right side at 500
    // gives 1130 and the bottom at 300 gives 678.
    ExpectRectNear(slide.Longs(anchors[0], 4), {678, 452, 1130, 678});
    // A figure with neither a link nor a text has no client data record and no text box record.
    EXPECT_TRUE(slide.Find(0xF011).empty());
    EXPECT_TRUE(slide.Find(0xF00D).empty());
    const std::vector<std::size_t> tables = slide.Find(0xF00B);
    ASSERT_EQ(tables.size(), 1u);
    const auto properties = Properties(slide.bytes, tables[0]);
    EXPECT_EQ(properties.count(0x0004), 0u); // no rotation
    // geoRight and geoBottom: the anchor's size, both ends counted.
    EXPECT_EQ(properties.at(0x0142), 453u);
    // The anchor runs from 678 to 1130 and from 452 to 678, so counting both ends gives 452 + 1 =
    // 453 across and 226 + 1 = 227 down.
    EXPECT_EQ(properties.at(0x0143), 227u);
}

TEST_F(PptExportTest, ARectangleWithTextIsAGroupOfTheFreeFormAndATextBox)
{
    CProbeGeometryFigure& figure =
        AddRectangle(AddPage(), {.width = 200, .height = 100, .originX = 300, .originY = 200});
    SetText(figure, "a\nb");
    figure.GetTextBlock(0)->VerticalAlign.SetByte(1);
    const SlideRecords slide = SlideOf(Export(), 0);
    // The order is the slide's root shape, the group, the free form and the text box of instance
    // 202. The members have 0xA02 where a shape directly on the page has 0xA00, so the bit of
    // value 2 marks a shape inside a group.
    const std::vector<std::pair<int, std::uint32_t>> expected = {
        {0, 5}, {0, 0x201}, {0, 0xA02}, {202, 0xA02}};
    EXPECT_EQ(slide.Shapes(), expected);
    const std::vector<std::size_t> tables = slide.Find(0xF00B);
    ASSERT_EQ(tables.size(), 2u);
    // The tables come in shape order, and the group has none here: the first belongs to the free
    // form and the second to the text box.
    const auto text = Properties(slide.bytes, tables[1]);
    EXPECT_EQ(text.at(0x0080), 0x007A2F64u + 0x60u);
    // The block's vertical alignment of 1, set above, arrives unchanged as this property.
    EXPECT_EQ(text.at(0x0087), 1u);
    EXPECT_EQ(text.at(0x00BF), 0x00020002u);
    EXPECT_EQ(text.at(0x01FF), 0x00090000u);
    EXPECT_EQ(text.at(0x01BF), 0x00100000u);
    // The group's rectangle and anchor are the figure's box; the text box covers the text.
    const std::vector<std::size_t> groups = slide.Find(0xF009);
    // The root shape has a group rectangle of its own, so the figure's group is the second of the
    // two.
    ASSERT_EQ(groups.size(), 2u);
    ExpectRectNear(slide.Longs(groups[1], 4), {678, 452, 1130, 678});
    const std::vector<std::size_t> anchors = slide.Find(0xF00F);
    ASSERT_EQ(anchors.size(), 2u);
    ExpectRectNear(slide.Longs(anchors[1], 4), {678, 452, 1130, 678});
}

TEST_F(PptExportTest, TextBecomesUnitsWithACarriageReturnAndRunsOfTheTextsLength)
{
    CProbeGeometryFigure& figure =
        AddRectangle(AddPage(), {.width = 200, .height = 100, .originX = 300, .originY = 200});
    SetText(figure, "a\nb");
    CharRun& run = *figure.GetTextBlock(0)->GetCharRuns()[0];
    run.Size.SetValue(24);
    run.Color.SetByte(static_cast<BYTE>(m_Document.GetDrawing().FindColor(RGB(0, 0, 0))));
    run.Style.SetByte(CharRun::kBold);
    // FindFont can give a negative index for a name it does not know; the lower bound of 0 falls
    // back to the first font.
    run.Font.SetValue(std::max(m_Document.GetDrawing().FindFont("Arial", 0), 0));
    figure.GetTextBlock(0)->GetParaRuns()[0]->HAlign.SetByte(1);
    const SlideRecords slide = SlideOf(Export(), 0);
    const std::vector<std::size_t> chars = slide.Find(4000);
    ASSERT_EQ(chars.size(), 1u);
    // Three units of two bytes make a length of 6, with the line end written as 13. The closing
    // return is counted by the runs but is not among these characters.
    const std::vector<std::uint8_t> expectedChars =
        Bytes().U16(0x00 << 4).U16(4000).U32(6).U16('a').U16(13).U16('b').data;
    EXPECT_EQ(
        std::vector<std::uint8_t>(slide.bytes.begin() + static_cast<std::ptrdiff_t>(chars[0]),
                                  slide.bytes.begin() + static_cast<std::ptrdiff_t>(chars[0] + 14)),
        expectedChars);
    const std::vector<std::size_t> styles = slide.Find(4001);
    ASSERT_EQ(styles.size(), 1u);
    // One centred paragraph run and one character run of 4: bold only, the default font (the
    // first of the environment), no size, no colour.
    const std::vector<std::uint8_t> expectedStyle = Bytes()
                                                        .U16(0)
                                                        .U16(4001)
                                                        .U32(12 + 12)
                                                        .U32(4)
                                                        .U16(0)
                                                        .U32(0x800)
                                                        .U16(1)
                                                        .U32(4)
                                                        .U32(0x10001)
                                                        .U16(1)
                                                        .U16(0)
                                                        .data;
    EXPECT_EQ(std::vector<std::uint8_t>(
                  slide.bytes.begin() + static_cast<std::ptrdiff_t>(styles[0]),
                  slide.bytes.begin() + static_cast<std::ptrdiff_t>(styles[0] + 32)),
              expectedStyle);
    const std::vector<std::size_t> header = slide.Find(3999);
    ASSERT_EQ(header.size(), 1u);
    // The text header holds the type of the text, here 4, one of the types for which the main
    // master carries a style atom.
    EXPECT_EQ(U32At(slide.bytes, header[0] + 8), 4u);
}

TEST_F(PptExportTest, RunsOfATextLongerThan32767CharactersKeepTheirFullCounts)
{
    CProbeGeometryFigure& figure =
        AddRectangle(AddPage(), {.width = 200, .height = 100, .originX = 300, .originY = 200});
    // The length goes well past 65536, so a count kept in sixteen bits, signed or not, would come
    // out too small somewhere in the atom.
    const std::size_t length = 100000;
    SetText(figure, std::string(length, 'x'));
    // Runs ending on either side of 32768 and 65536; the last takes the closing return.
    const struct {
        int end;
        BYTE style;
        std::uint32_t count;
    } runs[] = {
        {100, 0, 100},
        {32768, CharRun::kBold, 32668},
        {32800, CharRun::kItalic, 32},
        {99000, CharRun::kBold, 66200},
        {100000, 0, 1001},
    };
    CTextBlock& block = *figure.GetTextBlock(0);
    CharRun& first = *block.GetCharRuns()[0];
    first.Size.SetValue(24);
    first.Color.SetByte(static_cast<BYTE>(m_Document.GetDrawing().FindColor(RGB(0, 0, 0))));
    first.Font.SetValue(std::max(m_Document.GetDrawing().FindFont("Arial", 0), 0));
    // The block is cut to one run, and that run is copied after its size, colour and font are set,
    // so the later runs share them. The reference to the first run outlives the growth of the list
    // because the list holds pointers.
    block.GetCharRuns().resize(1);
    for (std::size_t i = 1; i < std::size(runs); ++i)
        block.GetCharRuns().push_back(std::make_unique<CharRun>(first));
    block.GetParaRuns()[0]->HAlign.SetByte(1);
    Bytes expected;
    // One centred paragraph run over the whole text and its return.
    expected.U32(length + 1).U16(0).U32(0x800).U16(1);
    for (std::size_t i = 0; i < std::size(runs); ++i) {
        CharRun& run = *block.GetCharRuns()[i];
        run.End = runs[i].end;
        run.Style.SetByte(runs[i].style);
        // The mask names the font and the style bits that are on. A run without style has no style
        // field, so it takes 10 bytes and a bold or italic one takes 12.
        expected.U32(runs[i].count).U32(0x10000 | runs[i].style);
        if (runs[i].style != 0)
            expected.U16(runs[i].style);
        expected.U16(0);
    }
    const SlideRecords slide = SlideOf(Export(), 0);
    ASSERT_TRUE(m_Exported);
    const std::vector<std::size_t> chars = slide.Find(4000);
    ASSERT_EQ(chars.size(), 1u);
    // Two bytes for each of the 100000 characters; the closing return is left out here too.
    EXPECT_EQ(U32At(slide.bytes, chars[0] + 4), 2 * length);
    const std::vector<std::size_t> styles = slide.Find(4001);
    ASSERT_EQ(styles.size(), 1u);
    // The lengths are asserted equal before the body is copied out, so the copy cannot run past
    // the atom.
    ASSERT_EQ(U32At(slide.bytes, styles[0] + 4), expected.data.size());
    const auto body = slide.bytes.begin() + static_cast<std::ptrdiff_t>(styles[0] + 8);
    EXPECT_EQ(Hex(std::vector<std::uint8_t>(
                  body, body + static_cast<std::ptrdiff_t>(expected.data.size()))),
              Hex(expected.data));
}

TEST_F(PptExportTest, FontsOfTheTextsFollowTheDefaultFontInTheEnvironment)
{
    // The font table is rebuilt so that the indices used below are known: 0 is Arial, 1 Courier
    // New and 2 Times New Roman.
    auto& fonts = m_Document.GetDrawing().GetFonts();
    fonts.clear();
    for (const char* name : {"Arial", "Courier New", "Times New Roman"})
        fonts.emplace_back().Set(name, 0, 0);
    CProbeGeometryFigure& figure =
        AddRectangle(AddPage(), {.width = 200, .height = 100, .originX = 300, .originY = 200});
    SetText(figure, "abcd");
    CTextBlock& block = *figure.GetTextBlock(0);
    // Splits "abcd" into two runs of two characters. Neither of them uses font 0, which must still
    // head the list as the default font.
    block.GetCharRuns()[0]->End = 2;
    block.GetCharRuns()[0]->Font.SetValue(1);
    block.GetCharRuns().push_back(std::make_unique<CharRun>(*block.GetCharRuns()[0]));
    block.GetCharRuns()[1]->End = 4;
    block.GetCharRuns()[1]->Font.SetValue(2);
    const std::string output = Walk(Export());
    EXPECT_EQ(LineValue(output, "fonts"), "Arial|Courier New|Times New Roman");
    // Three fonts of 76 bytes make the 228 added to the fixed part of 164.
    EXPECT_EQ(LineValue(output, "environment.length"), std::to_string(164 + 228));
}

TEST_F(PptExportTest, TurnedFiguresStandOnTheirSideBetween45And135Degrees)
{
    const struct {
        double degrees;
        std::vector<LONG> anchor;
    } cases[] = {
        // Box 452 x 226 about (904, 565); standing it is 226 x 452 about the same middle,
        // give or take the two units that let a reader, halving each side, turn it back
        // onto the flat box.
        {60, {791, 339, 1017, 791}},
        {30, {678, 452, 1130, 678}},
    };
    // The pin sits in the middle of the 200 by 100 box, so turning leaves the middle in place and
    // the two cases differ in nothing but the angle. Case i becomes page i.
    for (const auto& c : cases)
        AddRectangle(AddPage(), {.width = 200,
                                 .height = 100,
                                 .originX = 400,
                                 .originY = 250,
                                 .angleDegrees = c.degrees,
                                 .pinX = 100,
                                 .pinY = 50});
    const std::string path = Export();
    for (int i = 0; i < 2; ++i) {
        const SlideRecords slide = SlideOf(path, i);
        const std::vector<std::size_t> anchors = slide.Find(0xF00F);
        ASSERT_EQ(anchors.size(), 1u) << cases[i].degrees;
        // At 60 degrees the sides change places about (904, 565): 904 less and plus 113 gives 791
        // and 1017, and 565 less and plus 226 gives 339 and 791. At 30 degrees the box lies flat
        // as it would unturned.
        ExpectRectNear(slide.Longs(anchors[0], 4), cases[i].anchor, 2);
        const auto properties = Properties(slide.bytes, slide.Find(0xF00B).at(0));
        // The rotation has whole degrees in its upper sixteen bits, so 60 is written as
        // 0x003C0000. Standing the box on its side does not change this angle.
        EXPECT_EQ(properties.at(0x0004), static_cast<std::uint32_t>(cases[i].degrees) << 16);
    }
}

TEST(PptWebAddressTest, HttpGoesOnlyBeforeAddressesWithoutAScheme)
{
    const struct {
        const char* target;
        const char* written;
    } cases[] = {
        {"example.org", "http://example.org"},
        {"http://example.org", "http://example.org"},
        {"HTTP://example.org", "HTTP://example.org"},
        {"https://example.org/a?b", "https://example.org/a?b"},
        {"ftp://files.example.org", "ftp://files.example.org"},
        {"mailto:someone@example.org", "mailto:someone@example.org"},
        {"MAILTO:someone@example.org", "MAILTO:someone@example.org"},
        {"www.example.org/x://y", "http://www.example.org/x://y"},
        {"", "http://"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CPptWriter::WebAddressOf(c.target), c.written) << c.target;
}

TEST_F(PptExportTest, LinksBecomeInteractiveInfoExHyperlinksAndHlinks)
{
    CGroupFigure& root = AddPage();
    AddPage();
    AddPage();
    // Builds a link from its three parts. Web and file links go by the target and pass -1 as the
    // page; a page link goes by the page index, counted from 0, with an empty target.
    auto link = [](int kind, const std::string& target, int page) {
        auto made = std::make_unique<CHyperlink>();
        made->SetKind(kind);
        made->SetTarget(target);
        made->SetPageIndex(page);
        return made;
    };
    AddRectangle(root, {.width = 100, .height = 50, .originX = 10, .originY = 10})
        .SetHyperlink(link(CHyperlink::Address, "ab", -1));
    AddRectangle(root, {.width = 100, .height = 50, .originX = 200, .originY = 10})
        .SetHyperlink(link(CHyperlink::Page, "", 2));
    AddRectangle(root, {.width = 100, .height = 50, .originX = 400, .originY = 10})
        .SetHyperlink(link(CHyperlink::File, "\"c:\\x.txt\"", -1));
    const std::string path = Export();
    const std::string output = Walk(path);
    // Two hyperlink objects are written, for the web link and the page link. The file link gets
    // none, so its interactive info below carries the id 0.
    EXPECT_EQ(LineValue(output, "objectIdSeed"), "2");
    EXPECT_EQ(LineValue(output, "exhyperlinks"), "1,2");

    const SlideRecords slide = SlideOf(path, 0);
    const std::vector<std::size_t> data = slide.Find(0xF011);
    ASSERT_EQ(data.size(), 3u);
    // Interactive info: the atom's id, action and type; then the second, empty one.
    const struct {
        std::uint32_t id;
        BYTE action;
        BYTE type;
    } infos[] = {{1, 4, 8}, {2, 4, 7}, {0, 2, 0}};
    for (std::size_t i = 0; i < 3; ++i) {
        // The client data header and the header of the interactive info container take eight bytes
        // each, so the atom starts 16 bytes in. Its id is at offset 12, its action at 16 and its
        // type at 20, counted from the atom's own start.
        const std::size_t atom = data[i] + 8 + 8;
        EXPECT_EQ(U16At(slide.bytes, atom + 2), 4083) << i;
        EXPECT_EQ(U32At(slide.bytes, atom + 12), infos[i].id) << i;
        EXPECT_EQ(slide.bytes[atom + 16], infos[i].action) << i;
        EXPECT_EQ(slide.bytes[atom + 20], infos[i].type) << i;
    }
    // The file link carries its target without the quotes as a CString of instance 2.
    const std::size_t file = data[2] + 8 + 8 + 24;
    EXPECT_EQ(U16At(slide.bytes, file), 2 << 4);
    EXPECT_EQ(U16At(slide.bytes, file + 2), 4026);
    // The target without its quotes, c:\x.txt, has eight characters, which makes 16 bytes. No
    // closing zero is written.
    EXPECT_EQ(U32At(slide.bytes, file + 4), 16u);
    // The parts in order are the atom with 24 bytes, the string with 8 + 16, the first container's
    // header with 8, and the second container with its atom of 24 and header of 8. Together they
    // make 88.
    EXPECT_EQ(U32At(slide.bytes, data[2] + 4), 24u + 8 + 16 + 8 + 24 + 8);

    // The stream's name begins with the control character 5. The octal escape ends after three
    // digits, so the D that follows stays a letter; a hexadecimal escape would take the D in as a
    // digit.
    const std::string properties =
        RunCommand(std::string(kPython) + " \"" + ToolsFolder() + "/read_property_set.py\" \"" +
                   path + "\" \"\005DocumentSummaryInformation\"");
    EXPECT_EQ(LineValue(properties, "section1.dictionary"), "2:_PID_GUID;3:_PID_HLINKS");
    // Two links of six elements; hlink1 "http://ab" of the web link, hlink2 of the page link.
    auto text = [](const std::string& value) {
        Bytes bytes;
        bytes.U32(31).U32(static_cast<std::uint32_t>(value.size() + 1));
        for (const char c : value)
            bytes.U16(static_cast<unsigned char>(c));
        bytes.U16(0);
        // Strings are padded to a multiple of four bytes. Ten units take 20 bytes and need
        // nothing, while an empty string has just its closing zero and gets a second one.
        if ((value.size() + 1) % 2 != 0)
            bytes.U16(0);
        return bytes.data;
    };
    Bytes blob;
    // The page link is written as slide id, slide number and title. Page index 2 has the id 256 +
    // 2 = 258 and, counted from 1, the number 3.
    const std::string addresses[2][2] = {{"http://ab", ""}, {"", "258,3,Slide 3"}};
    for (const auto& pair : addresses) {
        // Four numbers with their type in front and then two strings make the six elements of a
        // link, so two links give the 12 that heads the blob.
        for (const std::uint32_t value : {7u, 6u, 0u, 7u})
            blob.U32(3).U32(value);
        blob.Raw(text(pair[0])).Raw(text(pair[1]));
    }
    // The reader shows the blob after its type and size: the element count first.
    const std::vector<std::uint8_t> expected = Bytes().U32(12).Raw(blob.data).data;
    EXPECT_EQ(LineValue(properties, "section1.3"), "blob:" + Hex(expected)) << properties;
}

TEST_F(PptExportTest, ConnectorsAreWrittenOnPagesButNotInsideGroups)
{
    CGroupFigure& root = AddPage();
    auto owned = std::make_unique<CGroupFigure>(&root, CDPoint());
    CGroupFigure& group = *owned;
    root.AddChild(std::move(owned));
    // The group gets its place and its parent's transform before any member is added, because a
    // member copies nothing later: its own parent transform is taken from the group as it stands
    // at that moment.
    Place(group, {.width = 400, .height = 200, .originX = 100, .originY = 100});
    group.SetParentTransform(root.GetChildTransform());
    AddRectangle(group, {.width = 100, .height = 50, .originX = 10, .originY = 10});
    // The same connector goes into either parent with the same placement and path, so the parent
    // is the sole difference between the one that is written and the one that is not.
    auto addConnector = [](CGroupFigure& parent) {
        auto connector = std::make_unique<CProbeConnector>(&parent, CDPoint());
        CProbeConnector& added = *connector;
        parent.AddChild(std::move(connector));
        added.ClearSections();
        Place(added, {.width = 100, .height = 20, .originX = 150, .originY = 150});
        added.SetParentTransform(parent.GetChildTransform());
        added.AddPath({{0, 10}, {100, 10}});
    };
    addConnector(group);
    addConnector(root);
    const SlideRecords slide = SlideOf(Export(), 0);
    // The 0xA02 is the rectangle in the group, with no second member behind it. The 0xA00 at the
    // end is the connector placed directly on the page.
    const std::vector<std::pair<int, std::uint32_t>> expected = {
        {0, 5}, {0, 0x201}, {0, 0xA02}, {0, 0xA00}};
    EXPECT_EQ(slide.Shapes(), expected);
    // The group's own box: (100, 100) x 2.26 with its size; the member's anchor is in it.
    const std::vector<std::size_t> groups = slide.Find(0xF009);
    ASSERT_EQ(groups.size(), 2u);
    ExpectRectNear(slide.Longs(groups[1], 4), {226, 226, 1130, 678});
    const std::vector<std::size_t> anchors = slide.Find(0xF00F);
    ASSERT_EQ(anchors.size(), 2u);
    // The member's corner on the page is 100 + 10 = 110 both ways. Times 2.26, cut to whole
    // numbers, 110 gives 248, the right side at 210 gives 474 and the bottom at 160 gives 361.
    ExpectRectNear(slide.Longs(anchors[0], 4), {248, 248, 474, 361});
}

TEST_F(PptExportTest, ATurnedPictureIsAnUnturnedFrameOverItsBoundsAndATenthLarger)
{
    CGroupFigure& root = AddPage();
    auto owned = std::make_unique<CPictureFigure>();
    CPictureFigure& picture = *owned;
    root.AddChild(std::move(owned));
    std::vector<DWORD> pixels(32 * 16, 0x00FF0000);
    picture.SetBitmap(CreateBitmap(32, 16, 1, 32, pixels.data()), 0, 0, 0);
    Place(picture, {.width = 200,
                    .height = 100,
                    .originX = 400,
                    .originY = 300,
                    .angleDegrees = 30,
                    .pinX = 100,
                    .pinY = 50});
    picture.SetParentTransform(root.GetChildTransform());
    CDPoint min;
    CDPoint max;
    // The expected frame comes from the picture's own bounds. At 30 degrees a box of 200 by 100 is
    // about 223 wide and 187 high.
    picture.GetRotatedBounds(FigureTransform(), min, max, 0);
    const SlideRecords slide = SlideOf(Export(), 0);
    EXPECT_EQ(slide.Shapes().back(), (std::pair<int, std::uint32_t>{75, 0xA00}));
    // A picture on the page has the short anchor of four sixteen-bit values, unlike the free
    // forms, which have four-byte ones. Their order is top, left, right, bottom.
    const std::vector<std::size_t> anchors = slide.Find(0xF010);
    ASSERT_EQ(anchors.size(), 1u);
    // The frame at 2.26 master units to the unit, as every box: each side a reader divides
    // by 2.26 comes back on the bounds a unit out, rounded to whole units.
    const std::vector<double> expected = {min.y - 1, min.x - 1, max.x + 1, max.y + 1};
    for (int i = 0; i < 4; ++i) {
        // The values are signed, so the sixteen bits pass through a signed type before they are
        // widened; a frame reaching left of or above the page would otherwise read as a large
        // positive number.
        const LONG written = static_cast<std::int16_t>(
            U16At(slide.bytes, anchors[0] + 8 + 2 * static_cast<std::size_t>(i)));
        EXPECT_NEAR(written, expected[static_cast<std::size_t>(i)] * 2.26, 2.3) << i;
        // Dividing by 2.26 and dropping the fraction has to give the rounded side back. For a side
        // of 287 units, 649 / 2.26 = 287.2 works, whereas 648 / 2.26 = 286.7 would come back as
        // 286.
        EXPECT_EQ(static_cast<LONG>(written / 2.26),
                  static_cast<LONG>(std::floor(expected[static_cast<std::size_t>(i)] + 0.5)))
            << i;
    }
    // The bounds of a turned picture are wider than the picture.
    EXPECT_GT(max.x - min.x, 200.5);
    const auto properties = Properties(slide.bytes, slide.Find(0xF00B).at(0));
    // The frame already covers the turned bounds, so no rotation is written; with one, a reader
    // would turn the frame a second time.
    EXPECT_EQ(properties.count(0x0004), 0u);
    // Pictures are referred to by a number that starts at 1.
    EXPECT_EQ(properties.at(0x0104), 1u);
    EXPECT_EQ(properties.at(0x007F), 0x00800080u);
}

TEST_F(PptExportTest, AFreeFormNarrowerThanItsBoxIsWrittenFromAFittedCopy)
{
    CGroupFigure& root = AddPage();
    auto owned = std::make_unique<CProbeGeometryFigure>(&root, CDPoint());
    CProbeGeometryFigure& line = *owned;
    root.AddChild(std::move(owned));
    line.ClearSections();
    Place(line, {.width = 100, .height = 50, .originX = 200, .originY = 100});
    line.SetParentTransform(root.GetChildTransform());
    // The outline stops at 60 in a box 100 wide, so the box and the outline disagree about the
    // right side.
    line.AddPath({{0, 0}, {60, 50}});
    // The size and pin are noted before the export, so that the last two checks can tell whether
    // fitting touched the figure of the document and not just the copy.
    const double width = line.Width.GetValue();
    const double pinX = line.LocPinX.GetValue();
    const SlideRecords slide = SlideOf(Export(), 0);
    const std::vector<std::size_t> anchors = slide.Find(0xF00F);
    ASSERT_EQ(anchors.size(), 1u);
    // The right side follows the outline: 200 + 60 = 260 units give 587, which is 452 + 135. The
    // full box would have ended at 300 units, or 678.
    ExpectRectNear(slide.Longs(anchors[0], 4), {452, 226, 452 + 135, 226 + 113});
    EXPECT_EQ(line.Width.GetValue(), width);
    EXPECT_EQ(line.LocPinX.GetValue(), pinX);
}

TEST_F(PptExportTest, MorePersistObjectsThanOneEntryHoldAreSplitIntoEntries)
{
    for (int i = 0; i < 2100; ++i)
        AddPage();
    const std::string output = Walk(Export());
    // 1 + 2 masters + 2 x 2100 pages = 4203 ids: 4095 in the first entry, 108 in the second.
    EXPECT_EQ(LineValue(output, "persistdir.entries"), "fff00001,06c01000");
    // An entry packs its count into the upper twelve bits and its first id into the lower twenty,
    // so it can hold 0xFFF = 4095 objects. The second entry, 0x06C01000, has a count of 108 and
    // goes on at id 4096.
    EXPECT_EQ(LineValue(output, "persistIdSeed"), "4203");
    EXPECT_EQ(LineValue(output, "persist.count"), "4203");
}

TEST_F(PptExportTest, EveryTextOfEveryPageIsInItsSlideAndCatpptReadsTheFile)
{
    const char* texts[3][2] = {
        {"First page", "Left box"}, {"Second page", "Right box"}, {"Third", "Last one"}};
    // Each page gets two texts found nowhere else in the file, so a text that lands on another
    // slide or swaps places with its neighbour changes the joined line.
    for (const auto& page : texts) {
        CGroupFigure& root = AddPage();
        SetText(AddRectangle(root, {.width = 300, .height = 100, .originX = 100, .originY = 100}),
                page[0]);
        SetText(AddRectangle(root, {.width = 300, .height = 100, .originX = 600, .originY = 400}),
                page[1]);
    }
    const std::string path = Export();
    const std::string output = Walk(path);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(LineValue(output, "slide" + std::to_string(i) + ".texts"),
                  std::string(texts[i][0]) + "|" + texts[i][1]);
    // catppt prints only the outline texts of the slide lists, which shapes do not use; it
    // must read the file without complaint.
    EXPECT_EQ(RunCommand("catppt \"" + path + "\""), "exit=0\n");
}

TEST_F(PptExportTest, AnEmptyPageSlotIsLeftOutOfTheListsAndThePersistDirectory)
{
    AddRectangle(AddPage(), {.width = 200, .height = 100, .originX = 300, .originY = 200});
    // This page goes straight into the drawing, past the fixture's helper, because the helper
    // would give it a root.
    m_Document.GetDrawing().AddPage(std::make_unique<CPage>()); // no root group
    AddRectangle(AddPage(), {.width = 200, .height = 100, .originX = 300, .originY = 200});
    const std::string path = Export();
    EXPECT_TRUE(m_Exported);
    const std::string output = Walk(path);
    // The slot without a root still uses up its number: the third page stays 258 and 257 appears
    // in neither list.
    EXPECT_EQ(LineValue(output, "slidelist0"), "256>1006,258>1006");
    EXPECT_EQ(LineValue(output, "slidelist2"), "256>1008,258>1008");
    // The count covers what is written: one document, two masters, and a slide and a notes page
    // for each of two pages make 7.
    EXPECT_EQ(LineValue(output, "persistIdSeed"), "7");
    EXPECT_EQ(LineValue(output, "slide1.notesIdRef"), "258");
}

TEST_F(PptExportTest, ImporterReadsTheTextsBack)
{
    SetText(AddRectangle(AddPage(), {.width = 300, .height = 100, .originX = 100, .originY = 100}),
            "Hello\nthere");
    const std::string path = Export();
    // The importer builds text boxes from the typed-shapes library beside the program.
    const std::filesystem::path kept = std::filesystem::current_path();
    std::filesystem::create_directories(m_Folder.File("Data"));
    ASSERT_TRUE(WritePptObjectsLibrary(m_Folder.File("Data/PptObjs.sgl")));
    // The library is looked for under the current directory, so the test moves into the scratch
    // folder that holds its Data folder. An already loaded library is released first; otherwise
    // the load could be answered from the earlier one.
    std::filesystem::current_path(m_Folder.GetPath());
    FreePptObjectsLibrary();
    ASSERT_TRUE(LoadPowerPointObjectsLibrary());
    CSchematDoc imported;
    CPptImporter importer(&imported, path);
    ASSERT_TRUE(importer.Import());
    std::string texts;
    // The function calls itself for the members of groups, which is why it is held in a
    // std::function and captured by reference. A text on a shape comes back inside a group, so
    // looking at the page's own children would not find it.
    std::function<void(CFigure*)> collect = [&](CFigure* figure) {
        if (CTextBlock* block = figure->GetTextBlock(0))
            texts += block->GetText() + "|";
        if (figure->GetType() == FigureType::Group)
            for (const auto& child : static_cast<CGroupFigure*>(figure)->GetChildren())
                collect(child.get());
    };
    for (const auto& child : imported.GetDrawing().GetPage(0)->GetRoot()->GetChildren())
        collect(child.get());
    // The library and the current directory are process-wide, so both are put back before the text
    // is checked and before later tests run.
    FreePptObjectsLibrary();
    std::filesystem::current_path(kept);
    EXPECT_NE(texts.find("Hello\nthere|"), std::string::npos) << texts;
}

TEST_F(PptExportTest, ImporterReadsTheRunsAndAlignmentsBack)
{
    CProbeGeometryFigure& figure =
        AddRectangle(AddPage(), {.width = 300, .height = 100, .originX = 100, .originY = 100});
    SetText(figure, "Hello\nthere");
    CTextBlock& block = *figure.GetTextBlock(0);
    const CDrawing& drawing = m_Document.GetDrawing();
    const struct {
        int end;
        int size;
        BYTE style;
        COLORREF color;
    } runs[] = {{5, 20, CharRun::kBold, RGB(255, 0, 0)},
                {11, 30, CharRun::kItalic, RGB(0, 0, 255)}};
    // Run 0 is kept as the pattern and copied once. The loop then sets end, size, style and colour
    // in both, so what they still share is what the copy brought along, such as the font.
    block.GetCharRuns().resize(1);
    block.GetCharRuns().push_back(std::make_unique<CharRun>(*block.GetCharRuns()[0]));
    for (std::size_t i = 0; i < 2; ++i) {
        CharRun& run = *block.GetCharRuns()[i];
        run.End = runs[i].end;
        run.Size.SetValue(runs[i].size);
        run.Style.SetByte(runs[i].style);
        run.Color.SetByte(static_cast<BYTE>(drawing.FindColor(runs[i].color)));
    }
    block.GetParaRuns().resize(1);
    block.GetParaRuns().push_back(std::make_unique<ParaRun>(*block.GetParaRuns()[0]));
    // "Hello" with its line end is six characters, so the first paragraph run ends at 6 while the
    // first character run ends at 5, before the line end. The two kinds of run are therefore
    // checked with different boundaries.
    block.GetParaRuns()[0]->End = 6;
    block.GetParaRuns()[0]->HAlign.SetByte(2);
    block.GetParaRuns()[1]->End = 11;
    block.GetParaRuns()[1]->HAlign.SetByte(1);
    const std::string path = Export();

    const std::filesystem::path kept = std::filesystem::current_path();
    std::filesystem::create_directories(m_Folder.File("Data"));
    ASSERT_TRUE(WritePptObjectsLibrary(m_Folder.File("Data/PptObjs.sgl")));
    std::filesystem::current_path(m_Folder.GetPath());
    FreePptObjectsLibrary();
    ASSERT_TRUE(LoadPowerPointObjectsLibrary());
    CSchematDoc imported;
    {
        // The importer lives in a block of its own, so it is gone before the library it uses is
        // freed.
        CPptImporter importer(&imported, path);
        // A failed import is recorded without leaving the test, so the library is still freed and
        // the current directory restored.
        EXPECT_TRUE(importer.Import());
    }
    FreePptObjectsLibrary();
    std::filesystem::current_path(kept);

    CTextBlock* read = nullptr;
    std::function<void(CFigure*)> find = [&](CFigure* found) {
        // Picks the block by its text, since the importer decides how deep in groups the text
        // lies.
        if (CTextBlock* text = found->GetTextBlock(0); text && text->GetText() == "Hello\nthere")
            read = text;
        if (found->GetType() == FigureType::Group)
            for (const auto& child : static_cast<CGroupFigure*>(found)->GetChildren())
                find(child.get());
    };
    for (const auto& child : imported.GetDrawing().GetPage(0)->GetRoot()->GetChildren())
        find(child.get());
    ASSERT_NE(read, nullptr);
    ASSERT_EQ(read->GetCharRunCount(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        const CharRun& run = *read->GetCharRuns()[i];
        EXPECT_EQ(run.End, runs[i].end) << i;
        EXPECT_EQ(run.Size.GetInt(), runs[i].size) << i;
        EXPECT_EQ(run.Style.GetByte(), runs[i].style) << i;
        // Colours are compared by value and not by index, because each document has its own colour
        // table and the same colour may sit in different places.
        EXPECT_EQ(imported.GetDrawing().GetColor(run.Color.GetByte()),
                  drawing.GetColor(drawing.FindColor(runs[i].color)))
            << i;
    }
    ASSERT_EQ(read->GetParaRunCount(), 2u);
    EXPECT_EQ(read->GetParaRuns()[0]->End, 6);
    EXPECT_EQ(read->GetParaRuns()[0]->HAlign.GetByte(), 2);
    EXPECT_EQ(read->GetParaRuns()[1]->End, 11);
    EXPECT_EQ(read->GetParaRuns()[1]->HAlign.GetByte(), 1);
}

TEST(PptTextModelTest, RunsAddUpTheirUnitsAndAreWrittenAsOneAtom)
{
    CPptTextModel model;
    // The first paragraph asks for the drop and its last run allows it, so the 13 behind "c" is
    // not written and that run counts one unit.
    PptTextParagraph first;
    first.runs.emplace_back(std::vector<std::uint16_t>{'a', 'b'}, 1);
    first.runs.emplace_back(std::vector<std::uint16_t>{'c', 13}, 2);
    first.runs.back().SetDropLast(TRUE);
    first.dropLastUnits = TRUE;
    PptTextParagraph second;
    second.runs.emplace_back(std::vector<std::uint16_t>{'d', 13}, 3);
    second.runs.back().SetDropLast(TRUE); // kept: the paragraph does not ask for it
    // The attached run must take no part in positions or characters; its "x" is absent from both
    // results below.
    second.runs.back().Attach(std::make_unique<CPptTextRun>(std::vector<std::uint16_t>{'x'}, 4));
    model.GetParagraphs().push_back(first);
    model.GetParagraphs().push_back(second);
    // Deep copies: the attached run is the copy's own.
    const CPptTextRun copy = model.GetParagraphs()[1].runs[0];
    ASSERT_NE(copy.GetAttached(), nullptr);
    EXPECT_NE(copy.GetAttached(), model.GetParagraphs()[1].runs[0].GetAttached());
    // The positions are running ends, not lengths: 2 for "ab", 3 after the shortened "c", and 5
    // after "d" with the return it keeps.
    EXPECT_EQ(model.GetRunPositions(), (std::vector<std::uint32_t>{2, 3, 5}));
    CMemoryStream stream(0, 64);
    model.WriteTextChars(stream);
    // Five units of two bytes give the length of 10. The paragraphs follow one another inside a
    // single atom.
    EXPECT_EQ(StreamBytes(stream),
              Bytes().U16(0).U16(4000).U32(10).U16('a').U16('b').U16('c').U16('d').U16(13).data);
}

TEST_F(PptExportTest, AWriteFailingHalfWayIsReportedAndTheOldFileStays)
{
    CGroupFigure& root = AddPage();
    // Four hundred figures with texts make a presentation larger than the file limit, so the
    // limited export breaks off in the middle of writing and not at the first byte.
    for (int i = 0; i < 400; ++i) {
        CProbeGeometryFigure& figure = AddRectangle(
            root, {.width = 100, .height = 50, .originX = 10.0 * (i % 20), .originY = 5.0 * i});
        SetText(figure, "Figure number " + std::to_string(i));
    }
    constexpr rlim_t kFileLimit = 16 * 1024;
    const std::string target = m_Folder.File("deck.ppt");
    // The export command in a child process whose files cannot grow beyond the limit when it is
    // given: each write past it fails. 0 when the command went as expected.
    const auto exportInChild = [&](bool limited) {
        // The limit is set in a child process because it holds for the whole process, and a
        // lowered hard limit cannot be raised again without privileges. The child works on its own
        // copy of the document.
        const pid_t child = fork();
        if (child == 0) {
            if (limited) {
                // By default the system ends a process that writes past its limit with this
                // signal. Ignored, the write call returns an error instead, and that is the path
                // under test.
                std::signal(SIGXFSZ, SIG_IGN);
                const rlimit limit{kFileLimit, kFileLimit};
                setrlimit(RLIMIT_FSIZE, &limit);
            }
            {
                // The script lives in an inner block and ends before HasFailure is read, because
                // _exit runs no destructors.
                CMessageBoxScript boxes;
                if (limited)
                    boxes.Answer(IDOK, "Cannot open the file " + target);
                m_Document.ExportPowerPointFile(target.c_str());
            }
            // Leaves without destructors or exit handlers, so the child does not tear down its
            // copy of the fixture and the test program. A failed check in the child becomes status
            // 2.
            _exit(::testing::Test::HasFailure() ? 2 : 0);
        }
        int status = 0;
        waitpid(child, &status, 0);
        // A child ended by a signal gives 128 plus the signal's number, which cannot be taken for
        // the 0 of a good run.
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    };
    // Unlimited, the presentation is larger than the limit.
    ASSERT_EQ(exportInChild(false), 0);
    // Confirms that the limit really cuts this presentation short; with a smaller file the limited
    // run would prove nothing.
    ASSERT_GT(std::filesystem::file_size(target), kFileLimit);
    // Limited: a message, the old file untouched, nothing else left in the folder.
    m_Folder.WriteFile("deck.ppt", "old");
    EXPECT_EQ(exportInChild(true), 0);
    EXPECT_EQ(m_Folder.ReadFile("deck.ppt"), "old");
    // The folder holding just the old file shows that no temporary file of the broken write stays
    // behind.
    EXPECT_EQ(m_Folder.List(), std::vector<std::string>{"deck.ppt"});
}

namespace {

/// FNV-1a of the bytes: one number that changes with any byte.
std::uint64_t StreamDigest(const std::vector<std::uint8_t>& bytes)
{
    // The byte is mixed in before the multiplication, so its place in the stream matters as well
    // as its value. The product wraps at 64 bits, which is well defined for unsigned numbers, and
    // no bytes at all give the starting value.
    std::uint64_t hash = 0xCBF29CE484222325u;
    for (const std::uint8_t byte : bytes) {
        hash ^= byte;
        hash *= 0x100000001B3u;
    }
    return hash;
}

} // namespace

// A drawing of every kind of shape the writer handles keeps the document stream's bytes:
// texts in and beyond ASCII with returns, several paragraph and character runs, turned,
// upright, flipped and narrowed free forms, a group with members, a picture.
TEST_F(PptExportTest, AFixedDrawingKeepsItsDocumentStreamByteForByte)
{
    // The order in which figures are added is part of the expected bytes, as are their sizes,
    // texts and colours. Any change to the drawing below needs a new length and digest at the end.
    CGroupFigure& root = AddPage();
    const CDrawing& drawing = m_Document.GetDrawing();
    SetText(AddRectangle(root, {.width = 200, .height = 100, .originX = 50, .originY = 40}),
            "Plain text");
    CProbeGeometryFigure& styled =
        AddRectangle(root, {.width = 300, .height = 120, .originX = 300, .originY = 60});
    // Windows-1252: e acute, the euro sign, a bullet; returns end the paragraphs.
    SetText(styled, "Caf\xE9 \x80 \x95\nsecond line\nthird");
    CTextBlock& block = *styled.GetTextBlock(0);
    const struct {
        int end;
        int size;
        BYTE style;
        COLORREF color;
    } runs[] = {{5, 20, CharRun::kBold, RGB(255, 0, 0)},
                {12, 24, CharRun::kItalic | CharRun::kUnderline, RGB(0, 0, 0)},
                {29, 36, CharRun::kStrikeout, RGB(0, 0, 255)}};
    // One run is kept as the pattern and copied twice, so the three runs agree in all that the
    // loop does not set.
    block.GetCharRuns().resize(1);
    for (int i = 0; i < 2; ++i)
        block.GetCharRuns().push_back(std::make_unique<CharRun>(*block.GetCharRuns()[0]));
    for (std::size_t i = 0; i < 3; ++i) {
        CharRun& run = *block.GetCharRuns()[i];
        run.End = runs[i].end;
        run.Size.SetValue(runs[i].size);
        run.Style.SetByte(runs[i].style);
        run.Color.SetByte(static_cast<BYTE>(drawing.FindColor(runs[i].color)));
    }
    block.GetParaRuns().resize(1);
    for (int i = 0; i < 2; ++i)
        block.GetParaRuns().push_back(std::make_unique<ParaRun>(*block.GetParaRuns()[0]));
    for (std::size_t i = 0; i < 3; ++i) {
        block.GetParaRuns()[i]->End = std::array{10, 22, 29}[i];
        block.GetParaRuns()[i]->HAlign.SetByte(static_cast<BYTE>(i));
    }
    SetText(AddRectangle(root, {.width = 150,
                                .height = 60,
                                .originX = 700,
                                .originY = 300,
                                .angleDegrees = 30,
                                .flipX = true,
                                .pinX = 75,
                                .pinY = 30}),
            "turned");
    AddRectangle(root, {.width = 80,
                        .height = 40,
                        .originX = 100,
                        .originY = 400,
                        .angleDegrees = 90,
                        .flipY = true,
                        .pinX = 40,
                        .pinY = 20});
    auto owned = std::make_unique<CProbeGeometryFigure>(&root, CDPoint());
    CProbeGeometryFigure& line = *owned;
    root.AddChild(std::move(owned));
    line.ClearSections();
    // The outline covers 60 of the 100 units of width, so this line is written from a fitted copy,
    // here combined with a turn.
    Place(line, {.width = 100, .height = 50, .originX = 500, .originY = 500, .angleDegrees = 20});
    line.SetParentTransform(root.GetChildTransform());
    line.AddPath({{0, 0}, {60, 50}});
    auto ownedGroup = std::make_unique<CGroupFigure>(&root, CDPoint());
    CGroupFigure& group = *ownedGroup;
    root.AddChild(std::move(ownedGroup));
    Place(group, {.width = 400, .height = 200, .originX = 900, .originY = 100});
    group.SetParentTransform(root.GetChildTransform());
    SetText(AddRectangle(group, {.width = 100, .height = 50, .originX = 10, .originY = 10}),
            "member");
    AddRectangle(group, {.width = 60, .height = 30, .originX = 200, .originY = 100});
    auto ownedPicture = std::make_unique<CPictureFigure>();
    CPictureFigure& picture = *ownedPicture;
    root.AddChild(std::move(ownedPicture));
    std::vector<DWORD> pixels(16 * 8, 0x00336699);
    picture.SetBitmap(CreateBitmap(16, 8, 1, 32, pixels.data()), 0, 0, 0);
    Place(picture, {.width = 160, .height = 80, .originX = 1200, .originY = 500});
    picture.SetParentTransform(root.GetChildTransform());
    SetText(AddRectangle(AddPage(), {.width = 250, .height = 90, .originX = 120, .originY = 80}),
            "Second page\n\xC4\xD6\xDC");

    const std::vector<std::uint8_t> bytes = DocumentStream(Export());
    ASSERT_TRUE(m_Exported);
    // The length is checked apart from the digest: a wrong length points to a record added, lost
    // or resized, while a right length with a wrong digest points to a changed value.
    EXPECT_EQ(bytes.size(), 7732u);
    EXPECT_EQ(StreamDigest(bytes), 0x2ABAE23EE8A3A7C5u) << std::hex << StreamDigest(bytes);
}

namespace {

/// The bytes of a named stream of a file written by the exporter.
std::vector<std::uint8_t> NamedStream(const std::string& path, const char* name)
{
    CRefHolder<SvStorage> storage(new SvStorage(path, 0x803, 0));
    auto stream = storage->OpenStream(name, 0x803, 0);
    std::vector<std::uint8_t> bytes;
    // A stream that cannot be opened gives an empty result, so the test fails on the size and
    // prints it.
    if (!stream)
        return bytes;
    std::uint8_t piece[4096];
    stream->Seek(0);
    // Appends just as many bytes as the read delivered, so the last, partly filled piece adds
    // nothing stale. A read of 0 bytes ends the loop.
    for (std::uint32_t got = 0; (got = stream->Read(piece, sizeof piece)) != 0;)
        bytes.insert(bytes.end(), piece, piece + got);
    return bytes;
}

/// Appends a section through the points (local units): a start row, then straight lines.
CGeometrySection& AddOutline(CProbeGeometryFigure& figure, const std::vector<CDPoint>& points)
{
    // The first point opens the section, so the list must not be empty. The new section is the
    // figure's last one, and its index is what the rows below are made with.
    CGeometrySection& section = figure.AddPath({points.front()});
    const int index = figure.GetGeometrySectionCount() - 1;
    for (std::size_t i = 1; i < points.size(); ++i) {
        CGeometryRow& row =
            section.AppendRow(MakeGeometryRow(figure, section, index, RowKind::LineTo, points[i]));
        // A row appended by hand needs its helper cells and points worked out here, one row after
        // another.
        row.UpdateAuxCells();
        row.RecalcPoints();
    }
    return section;
}

} // namespace

// Outlines of many points and of several sections, fill patterns, shadows, dashed lines with
// arrows, links of each kind and pictures of several sizes keep the bytes of the document and
// picture streams.
TEST_F(PptExportTest, OutlinesLinksAndPicturesKeepTheirStreamsByteForByte)
{
    CGroupFigure& root = AddPage();
    const auto link = [](int kind, const std::string& target, int page) {
        auto made = std::make_unique<CHyperlink>();
        made->SetKind(kind);
        made->SetTarget(target);
        made->SetPageIndex(page);
        return made;
    };
    const auto zigzag = [](int count, double width, double height) {
        std::vector<CDPoint> points;
        // Divides by count - 1 so that the first point is at 0 and the last at the full width; the
        // count must therefore be at least 2. With a height of 80 the points alternate between 16
        // and 72. The width is a double, so the division keeps its fraction.
        for (int i = 0; i < count; ++i)
            points.emplace_back(width * i / (count - 1), (i % 2 == 0 ? 0.2 : 0.9) * height);
        return points;
    };
    const auto outlineFigure = [&](CGroupFigure& parent,
                                   const Placement& placement) -> CProbeGeometryFigure& {
        // Borrows the placing and parent work of AddRectangle and then drops the rectangle, which
        // leaves a figure without an outline. Callers draw their own sections and refresh the
        // figure afterwards.
        CProbeGeometryFigure& figure = AddRectangle(parent, placement);
        figure.ClearSections();
        return figure;
    };
    // An open zigzag of 120 points, dashed, wide, with arrows and a web link; no text.
    CProbeGeometryFigure& zig =
        outlineFigure(root, {.width = 600, .height = 80, .originX = 30, .originY = 30});
    AddOutline(zig, zigzag(120, 600, 80)).m_Filled.SetValue(0);
    zig.SetLineStyle(3);
    zig.SetLineWidth(4);
    zig.SetBeginArrow(2);
    zig.SetEndArrow(13);
    zig.SetArrowSize(4);
    zig.SetHyperlink(link(CHyperlink::Address, "example.org/a", -1));
    zig.Refresh();
    // Three sections, one hidden, a fill pattern and a shadow, turned upright, with text and a
    // link to the second page.
    CProbeGeometryFigure& sections = outlineFigure(root, {.width = 300,
                                                          .height = 200,
                                                          .originX = 800,
                                                          .originY = 300,
                                                          .angleDegrees = 60,
                                                          .pinX = 150,
                                                          .pinY = 100});
    sections.AddRectangle(0, 0, 300, 200);
    sections.AddRectangle(50, 50, 120, 150);
    // The hidden section stays in the figure, so the writer has to pass over it while it writes
    // the two rectangles.
    sections.AddPath({{200, 20}, {280, 180}}).m_Visible.SetValue(0);
    sections.SetFillPattern(7);
    sections.SetShadowPattern(1);
    sections.SetHyperlink(link(CHyperlink::Page, "", 1));
    sections.Refresh();
    SetText(sections, "three sections\none hidden");
    // A closed outline of 400 points whose box is wider than the outline, at 20 degrees.
    std::vector<CDPoint> ring;
    // The ring is an ellipse about (100, 100) with radii 90 and 60. It reaches from 10 to 190
    // across and from 40 to 160 down in a box of 200 by 200, so it falls short of the box on all
    // four sides.
    for (int i = 0; i < 400; ++i) {
        const double a = 2 * std::numbers::pi * i / 400;
        ring.emplace_back(100 + 90 * std::cos(a), 100 + 60 * std::sin(a));
    }
    // Repeating the first point closes the outline exactly; computing it again at a full turn
    // could differ in the last bits. The ring has 401 points with it.
    ring.push_back(ring.front());
    CProbeGeometryFigure& round = outlineFigure(
        root, {.width = 200, .height = 200, .originX = 1500, .originY = 900, .angleDegrees = 20});
    AddOutline(round, ring).m_Filled.SetValue(1);
    round.Refresh();
    SetText(round, std::string(300, 'x') + "\n" + std::string(200, 'y'));
    // A group whose link its members inherit, one member a picture.
    auto ownedGroup = std::make_unique<CGroupFigure>(&root, CDPoint());
    CGroupFigure& group = *ownedGroup;
    root.AddChild(std::move(ownedGroup));
    Place(group, {.width = 500, .height = 300, .originX = 100, .originY = 1000});
    group.SetParentTransform(root.GetChildTransform());
    group.SetHyperlink(link(CHyperlink::File, "\"c:\\notes.txt\"", -1));
    SetText(AddRectangle(group, {.width = 100, .height = 50, .originX = 10, .originY = 10}),
            "in the group");
    // Pictures: an even and an odd size of varied pixels, one turned, one in the group.
    const auto addPicture = [&](CGroupFigure& parent, int width, int height,
                                const Placement& placement) {
        auto owned = std::make_unique<CPictureFigure>();
        CPictureFigure& picture = *owned;
        parent.AddChild(std::move(owned));
        std::vector<DWORD> pixels;
        // The product is unsigned and wraps, which spreads neighbouring pixels over the colours
        // but gives the same picture in every run. The mask clears the top byte and leaves 24 bits
        // of colour: pixel 1 is 0x003779B1.
        for (int i = 0; i < width * height; ++i)
            pixels.push_back(static_cast<DWORD>(i * 2654435761u) & 0x00FFFFFF);
        picture.SetBitmap(CreateBitmap(width, height, 1, 32, pixels.data()), 0, 0, 0);
        Place(picture, placement);
        picture.SetParentTransform(parent.GetChildTransform());
    };
    addPicture(root, 64, 64, {.width = 200, .height = 200, .originX = 1900, .originY = 100});
    // An odd width and height, and a turn as well, exercise row and frame sizes that the even 64
    // by 64 picture does not.
    addPicture(root, 33, 17,
               {.width = 160, .height = 90, .originX = 1900, .originY = 600, .angleDegrees = 30});
    addPicture(group, 20, 10, {.width = 100, .height = 50, .originX = 300, .originY = 200});
    SetText(AddRectangle(AddPage(), {.width = 250, .height = 90, .originX = 120, .originY = 80}),
            "Second page");

    const std::string path = Export();
    ASSERT_TRUE(m_Exported);
    const std::vector<std::uint8_t> document = NamedStream(path, "PowerPoint Document");
    const std::vector<std::uint8_t> pictures = NamedStream(path, "Pictures");
    EXPECT_EQ(document.size(), 12852u);
    EXPECT_EQ(StreamDigest(document), 0xAF0E3C4789406692u) << std::hex << StreamDigest(document);
    // The pictures have a stream of their own, so it is pinned separately; a failure then tells
    // whether the records or the picture data changed.
    EXPECT_EQ(pictures.size(), 6298u);
    EXPECT_EQ(StreamDigest(pictures), 0xAA854DFC54EA2876u) << std::hex << StreamDigest(pictures);
}

// The characters atom holds the units the code page's conversion gives for the text with its
// line ends as returns, whether every byte is ASCII or not.
TEST_F(PptExportTest, TextUnitsAreTheCodePagesConversionForEveryByte)
{
    std::string ascii;
    // Starts at 1, so the text holds no zero byte. The range includes 10, the line end, and 13,
    // the return.
    for (int byte = 1; byte < 0x80; ++byte)
        ascii.push_back(static_cast<char>(byte));
    std::string beyond = ascii;
    for (int byte = 0x80; byte < 0x100; ++byte)
        beyond.push_back(static_cast<char>(byte));
    // The first text stays within ASCII with 127 bytes, the second has all 255 values from 1 up,
    // and the third ends in a line end, which must be kept: its ten units give 20 bytes.
    for (const std::string& text : {ascii, beyond, std::string("two\nlines\n")}) {
        SetText(
            AddRectangle(AddPage(), {.width = 200, .height = 100, .originX = 50, .originY = 40}),
            text);
    }
    const std::string path = Export();
    for (int page = 0; page < 3; ++page) {
        const std::string text = page == 0 ? ascii : page == 1 ? beyond : "two\nlines\n";
        std::string returns = text;
        // Line ends become returns before the conversion, in the order the expected units need. A
        // return that was in the text already stays as it is, so the two can no longer be told
        // apart in the file.
        std::replace(returns.begin(), returns.end(), '\n', '\r');
        const std::u16string units = CodePageToUtf16(returns, 1252);
        const SlideRecords slide = SlideOf(path, page);
        const std::vector<std::size_t> chars = slide.Find(4000);
        ASSERT_EQ(chars.size(), 1u) << page;
        // The length is asserted before the units are read, so the loop below stays inside this
        // atom.
        ASSERT_EQ(U32At(slide.bytes, chars[0] + 4), 2 * units.size()) << page;
        std::u16string written;
        for (std::size_t i = 0; i < units.size(); ++i)
            written.push_back(static_cast<char16_t>(U16At(slide.bytes, chars[0] + 8 + 2 * i)));
        EXPECT_TRUE(written == units) << page;
    }
}

namespace {

/// The page box (bounds of the turned corners) of every figure of the page, members after
/// their group, in the page's order. A shape with text opens as a group of one shape: one box.
void CollectPageBoxes(CFigure& figure, std::vector<std::array<double, 4>>& boxes)
{
    // The corners shrink and widen an inside-out box, so the first one sets all four sides. The
    // starting values work as long as coordinates stay within a thousand million units.
    double box[4] = {1e9, 1e9, -1e9, -1e9};
    for (const CDPoint& corner : page_placement::PageCorners(figure)) {
        box[0] = std::min(box[0], corner.x);
        box[1] = std::min(box[1], corner.y);
        box[2] = std::max(box[2], corner.x);
        box[3] = std::max(box[3], corner.y);
    }
    boxes.push_back({box[0], box[1], box[2], box[3]});
    // A group with exactly one member counts as one box, so a shape with text gives one entry
    // before the export and one after the import. Groups built by these tests therefore have at
    // least two members; with one, the member would not be compared.
    if (figure.GetType() == FigureType::Group &&
        static_cast<CGroupFigure&>(figure).GetChildCount() > 1)
        for (const auto& member : static_cast<CGroupFigure&>(figure).GetChildren())
            CollectPageBoxes(*member, boxes);
}

std::vector<std::array<double, 4>> PageBoxes(CSchematDoc& document)
{
    std::vector<std::array<double, 4>> boxes;
    // Looks at the first page only. Boxes are later compared by position in the list, so the
    // comparison relies on the import keeping the order of the figures.
    for (const auto& child : document.GetDrawing().GetPage(0)->GetRoot()->GetChildren())
        CollectPageBoxes(*child, boxes);
    return boxes;
}

} // namespace

// Saving a drawing and opening the presentation again keeps every box: nothing grows or
// creeps, trip after trip, members of groups in groups and pictures included.
TEST_F(PptExportTest, BoxesKeepTheirPlaceAndSizeOverRepeatedRoundTrips)
{
    CGroupFigure& root = AddPage();
    const Placement rectangles[] = {
        {.width = 200, .height = 100, .originX = 300, .originY = 200},
        {.width = 333, .height = 77, .originX = 1001, .originY = 611},
        {.width = 3, .height = 3, .originX = 2537, .originY = 1902},
        {.width = 50, .height = 113, .originX = 0, .originY = 0},
        {.width = 2000, .height = 1500, .originX = 0, .originY = 0},
        // Turned boxes: kept within the format's rounding, then unchanged.
        {.width = 180,
         .height = 60,
         .originX = 500,
         .originY = 700,
         .angleDegrees = 90,
         .pinX = 90,
         .pinY = 30},
        {.width = 181,
         .height = 61,
         .originX = 900,
         .originY = 300,
         .angleDegrees = 30,
         .pinX = 90,
         .pinY = 30},
        // The page's size, of odd height: the reader pins it half a unit above the page, and
        // the next save writes a copy fitted to its outline, which must keep its rows' points.
        {.width = 2540, .height = 1905, .originX = 0, .originY = 0},
    };
    // Positions of the turned figures in the list of boxes. Rectangles take 0 to 7, the text
    // figure 8, and the group, its member, the inner group and its two members 9 to 13. The
    // pictures follow from 14, so the turned third one is 8 + 1 + 5 + 2 = 16. A figure added above
    // shifts these numbers.
    const std::size_t turned[] = {5, 6, std::size(rectangles) + 1 + 5 + 2};
    for (const Placement& placement : rectangles)
        AddRectangle(root, placement);
    SetText(AddRectangle(root, {.width = 251, .height = 97, .originX = 713, .originY = 1301}),
            "with text");
    auto ownedGroup = std::make_unique<CGroupFigure>(&root, CDPoint());
    CGroupFigure& group = *ownedGroup;
    root.AddChild(std::move(ownedGroup));
    Place(group, {.width = 601, .height = 403, .originX = 1501, .originY = 907});
    group.SetParentTransform(root.GetChildTransform());
    AddRectangle(group, {.width = 101, .height = 53, .originX = 11, .originY = 17});
    auto ownedInner = std::make_unique<CGroupFigure>(&group, CDPoint());
    CGroupFigure& inner = *ownedInner;
    group.AddChild(std::move(ownedInner));
    // The inner group has odd sizes at an odd place within a group that is odd itself, so rounding
    // at one level could add to rounding at the next.
    Place(inner, {.width = 301, .height = 203, .originX = 203, .originY = 101});
    inner.SetParentTransform(group.GetChildTransform());
    AddRectangle(inner, {.width = 77, .height = 39, .originX = 7, .originY = 9});
    AddRectangle(inner, {.width = 201, .height = 103, .originX = 99, .originY = 99});
    const auto addPicture = [&root](const Placement& placement) {
        auto owned = std::make_unique<CPictureFigure>();
        CPictureFigure& picture = *owned;
        root.AddChild(std::move(owned));
        std::vector<DWORD> pixels(16 * 8, 0x00336699);
        picture.SetBitmap(CreateBitmap(16, 8, 1, 32, pixels.data()), 0, 0, 0);
        Place(picture, placement);
        picture.SetParentTransform(root.GetChildTransform());
    };
    addPicture({.width = 250, .height = 120, .originX = 321, .originY = 1203});
    addPicture({.width = 1900, .height = 1400, .originX = 3, .originY = 5});
    addPicture({.width = 200,
                .height = 100,
                .originX = 2000,
                .originY = 300,
                .angleDegrees = 30,
                .pinX = 100,
                .pinY = 50});

    const std::vector<std::array<double, 4>> original = PageBoxes(m_Document);
    std::vector<std::array<double, 4>> first;
    CSchematDoc* source = &m_Document;
    // Keeps every imported document alive, because the next trip exports from the one before it
    // through the bare pointer in source.
    std::vector<std::unique_ptr<CSchematDoc>> trips;
    for (int trip = 1; trip <= 3; ++trip) {
        const std::string path = m_Folder.File("trip" + std::to_string(trip) + ".ppt");
        ASSERT_TRUE(ExportPowerPoint(path.c_str(), source)) << trip;
        trips.push_back(std::make_unique<CSchematDoc>());
        CPptImporter importer(trips.back().get(), path);
        ASSERT_TRUE(importer.Import()) << trip;
        source = trips.back().get();
        // Laid out as the export command does before the next save.
        auto context = std::make_unique<CDrawContext>();
        context->SetDrawing(&source->GetDrawing());
        // An imported page has no context yet. It must be bound before its boxes are measured and
        // before it is exported again.
        source->BindPageToContext(*source->GetDrawing().GetPage(0), *context);
        m_Contexts.push_back(std::move(context));
        const std::vector<std::array<double, 4>> boxes = PageBoxes(*source);
        // Asserts the count before the loop, which indexes the original and the first trip's boxes
        // with the same number.
        ASSERT_EQ(boxes.size(), original.size()) << trip;
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            // The first trip may round: a turned box is rounded, a turned picture framed over
            // its bounds. Later trips keep exactly what the first gave.
            const bool isTurned =
                std::find(std::begin(turned), std::end(turned), i) != std::end(turned);
            for (int side = 0; side < 4; ++side) {
                // The first trip is measured against the drawing with some slack. Later ones must
                // equal the first exactly, since a drift of a fraction at each save would pass any
                // tolerance for a few trips and still add up.
                if (trip == 1)
                    EXPECT_NEAR(boxes[i][side], original[i][side], isTurned ? 2.0 : 1.5)
                        << "figure " << i << ", side " << side;
                else
                    EXPECT_EQ(boxes[i][side], first[i][side])
                        << "trip " << trip << ", figure " << i << ", side " << side;
            }
        }
        // Stored after the comparison, so trips 2 and 3 are measured against one fixed result and
        // not against the trip just before.
        if (trip == 1)
            first = boxes;
    }
}

// Boxes of whole units come back from one trip exactly where they were, whether their sizes
// and places are odd or even: on the page, as members of groups of odd or even size, and as
// the group a text makes of its shape and text box.
TEST_F(PptExportTest, BoxesOfOddAndEvenSizesComeBackWhereTheyWere)
{
    CGroupFigure& root = AddPage();
    const Placement boxes[] = {
        {.width = 200, .height = 100, .originX = 300, .originY = 200},
        {.width = 201, .height = 100, .originX = 300, .originY = 400},
        {.width = 200, .height = 101, .originX = 600, .originY = 200},
        {.width = 201, .height = 101, .originX = 601, .originY = 401},
        {.width = 1, .height = 1, .originX = 7, .originY = 9},
        {.width = 3, .height = 2, .originX = 2537, .originY = 1902},
        {.width = 999, .height = 777, .originX = 1, .originY = 1},
        {.width = 2540, .height = 1905, .originX = 0, .originY = 0},
    };
    for (const Placement& placement : boxes)
        AddRectangle(root, placement);
    // Places two of the odd widths a second time with a text, 1000 to the right and 500 down. The
    // 201 by 100 box at (300, 400) comes to (1300, 900), clear of the first one.
    for (const Placement& placement : {boxes[1], boxes[3]})
        SetText(AddRectangle(root, {.width = placement.width,
                                    .height = placement.height,
                                    .originX = placement.originX + 1000,
                                    .originY = placement.originY + 500}),
                "odd");
    const Placement groups[] = {
        {.width = 600, .height = 400, .originX = 1500, .originY = 900},
        {.width = 601, .height = 403, .originX = 1501, .originY = 907},
    };
    for (const Placement& placement : groups) {
        auto owned = std::make_unique<CGroupFigure>(&root, CDPoint());
        CGroupFigure& group = *owned;
        root.AddChild(std::move(owned));
        Place(group, placement);
        group.SetParentTransform(root.GetChildTransform());
        // The same three members go into the even and the odd group, one of them at the group's
        // own corner, so a difference between the groups comes from the group's size and place.
        AddRectangle(group, {.width = 101, .height = 53, .originX = 11, .originY = 17});
        AddRectangle(group, {.width = 100, .height = 52, .originX = 200, .originY = 100});
        AddRectangle(group, {.width = 77, .height = 38, .originX = 0, .originY = 0});
    }

    const std::vector<std::array<double, 4>> original = PageBoxes(m_Document);
    const std::string path = Export();
    ASSERT_TRUE(m_Exported);
    CSchematDoc imported;
    CPptImporter importer(&imported, path);
    ASSERT_TRUE(importer.Import());
    auto context = std::make_unique<CDrawContext>();
    context->SetDrawing(&imported.GetDrawing());
    // Binding lays the imported page out, which the measurement below needs; the fixture keeps the
    // context while the imported document uses it.
    imported.BindPageToContext(*imported.GetDrawing().GetPage(0), *context);
    m_Contexts.push_back(std::move(context));
    const std::vector<std::array<double, 4>> back = PageBoxes(imported);
    ASSERT_EQ(back.size(), original.size());
    for (std::size_t i = 0; i < back.size(); ++i)
        for (int side = 0; side < 4; ++side)
            EXPECT_EQ(back[i][side], original[i][side]) << "figure " << i << ", side " << side;
}

// The outline's extents taken from the rows' end points give what the full measurement of the
// rotated bounds gives, to the last bit, for every figure the short way takes; others are
// left to the full measurement.
TEST_F(PptExportTest, StraightOutlineExtentsEqualTheRotatedBounds)
{
    CGroupFigure& root = AddPage();
    using Build = std::function<void(CProbeGeometryFigure&)>;
    // Each case has a placement, a function that draws the outline into the placed figure, and
    // whether the short way is expected to take it. The drawing function runs after the sections
    // are cleared.
    const struct {
        Placement placement;
        Build paths;
        bool straight;
    } cases[] = {
        {{.width = 200, .height = 100, .originX = 300, .originY = 200},
         [](CProbeGeometryFigure& f) { f.AddRectangle(0, 0, 200, 100); }, true},
        {{.width = 100.3, .height = 50.7, .originX = 1234.56, .originY = 0.1, .pinX = 7.7},
         [](CProbeGeometryFigure& f) {
             f.AddPath({{0, 0}, {60.1, 50.7}});
             f.AddPath({{100.3, 0}, {3.3, 20.2}});
         },
         true},
        {{.width = 100, .height = 50, .originX = 10.25, .originY = 20.5, .flipX = true},
         [](CProbeGeometryFigure& f) { f.AddPath({{0.5, 0}, {77.25, 49.5}, {10, 3}}); }, true},
        {{.width = 100,
          .height = 50,
          .originX = 10.25,
          .originY = 20.5,
          .flipY = true,
          .pinY = 25},
         [](CProbeGeometryFigure& f) { f.AddPath({{0, 0}, {100, 50}}); }, true},
        // A hidden section does not count.
        {{.width = 100, .height = 50, .originX = 400, .originY = 300},
         [](CProbeGeometryFigure& f) {
             // Counted by mistake, this section would stretch the extents to 540 each way; the
             // visible line gives 100 by 50.
             f.AddPath({{-40, -40}, {500, 500}}).m_Visible.SetByte(0);
             f.AddPath({{0, 0}, {100, 50}});
         },
         true},
        // Turned, or with a curve: measured in full.
        {{.width = 100, .height = 50, .originX = 400, .originY = 300, .angleDegrees = 30},
         [](CProbeGeometryFigure& f) { f.AddPath({{0, 0}, {100, 50}}); }, false},
        {{.width = 100, .height = 50, .originX = 400, .originY = 300},
         [](CProbeGeometryFigure& f) { f.AddPath({{0, 0}, {100, 50}}, RowKind::ArcTo); }, false},
    };
    for (const auto& c : cases) {
        auto owned = std::make_unique<CProbeGeometryFigure>(&root, CDPoint());
        CProbeGeometryFigure& figure = *owned;
        root.AddChild(std::move(owned));
        figure.ClearSections();
        Place(figure, c.placement);
        figure.SetParentTransform(root.GetChildTransform());
        c.paths(figure);
        figure.Refresh();
        CDPoint extent;
        // For a figure the short way declines, the returned extents mean nothing, so the loop goes
        // on without comparing them.
        ASSERT_EQ(StraightOutlineExtents(&figure, extent), c.straight) << c.placement.originX;
        if (!c.straight)
            continue;
        CDPoint min;
        CDPoint max;
        figure.GetRotatedBounds(FigureTransform(), min, max, 1);
        // Compares exactly and not within a tolerance, so the short way can stand in for the full
        // measurement without changing a written byte. The fractional sizes, pins and flips in the
        // cases are there to bring out a different order of rounding.
        EXPECT_EQ(extent.x, max.x - min.x) << c.placement.originX;
        EXPECT_EQ(extent.y, max.y - min.y) << c.placement.originX;
    }
}
