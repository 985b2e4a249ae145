// Pages written as DXF files: the fixed layout, the figures' entities and the text sink.

#include "commands/commands_fixture.h"
#include "document/drawing.h"
#include "dxf_test_support.h"
#include "exchange/dxf_grammar.h"
#include "exchange/dxf_importer.h"
#include "exchange/dxf_palette.h"
#include "exchange/dxf_writer.h"
#include "figure/figure.h"
#include "geometry/figure/geometry_figure.h"
#include "geometry/geometry_section.h"
#include "platform/dialogs/file_dialog.h"
#include "platform/framework/message_box.h"
#include "resources/command_ids.h"
#include "text/text_block.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& path)
{
    // Binary mode keeps line ends as they are in the file, since the tests compare exact bytes. A
    // file that cannot be opened gives an empty string.
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

/// The file's groups as (code line, value line) pairs.
std::vector<std::pair<std::string, std::string>> GroupsOf(const std::string& text)
{
    std::vector<std::pair<std::string, std::string>> groups;
    std::istringstream in(text);
    std::string code;
    std::string value;
    // Lines are paired strictly by turns, so one line too many or too few shifts every pair after
    // it. The blanks of the code line are kept, which makes "  70" and " 70" different codes for
    // the helpers below.
    while (std::getline(in, code) && std::getline(in, value))
        groups.emplace_back(code, value);
    return groups;
}

/// The values that follow the first group with the code and value, up to the next group with
/// code 0.
std::vector<std::pair<std::string, std::string>> RecordAfter(const std::string& text,
                                                             const std::string& value, int skip = 0)
{
    const auto groups = GroupsOf(text);
    for (std::size_t i = 0; i < groups.size(); ++i) {
        // The value alone is compared, whatever its code. A skip of 1 passes over the first match
        // and takes the second; groups with other values do not use it up.
        if (groups[i].second != value || skip-- > 0)
            continue;
        std::vector<std::pair<std::string, std::string>> record;
        // The record starts after the matching group, so groups before it in the same entity are
        // not in the result.
        for (std::size_t j = i + 1; j < groups.size() && groups[j].first != "  0"; ++j)
            record.push_back(groups[j]);
        return record;
    }
    return {};
}

std::string ValueOf(const std::vector<std::pair<std::string, std::string>>& record,
                    const std::string& code, int skip = 0)
{
    // The skip is counted down just for groups with the wanted code, so skip = 1 gives the second
    // value of that code. The code must match with its blanks.
    for (const auto& [groupCode, value] : record)
        if (groupCode == code && skip-- == 0)
            return value;
    // Differs from an empty string, which is a legal value, so a missing group and an empty one
    // can be told apart.
    return "<none>";
}

class DxfWriterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The test's name gives each test its own folder, so files of one test are not found by
        // another.
        folder =
            fs::temp_directory_path() /
            ("dxf_writer_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
             "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what a run that was broken off may have left under the same name.
        fs::remove_all(folder);
        fs::create_directories(folder);
        path = (folder / "page.dxf").string();
    }
    void TearDown() override { fs::remove_all(folder); }

    /// Writes the page as the export does: fonts, header over the root's extents, tables,
    /// blocks with the entities, end.
    std::string Export(CFigure* root, CDPoint min, CDPoint max, std::vector<int> fonts = {})
    {
        {
            // The inner block destroys the writer before the file is read back.
            CDxfWriter writer(path);
            // Fonts are registered before WriteTables, which writes a STYLE record for each of
            // them.
            for (int font : fonts)
                writer.MakeStyleName(font, "Face" + std::to_string(font));
            writer.WriteHeader(window.document.GetDrawing(), min, max);
            writer.WriteTables();
            writer.WriteBlocksAndObjects(root);
            // An ASSERT cannot stand in a function that returns a value, so a failed close is
            // noted and the file is read all the same.
            EXPECT_TRUE(writer.Close());
        }
        return ReadAll(path);
    }

    std::vector<std::string> EntityTypes(const std::string& text)
    {
        std::vector<std::string> types;
        // Collects between the ENTITIES name and the next ENDSEC, so records of the header, tables
        // and blocks are left out. The section name is matched with its code 2, so a text that
        // reads ENTITIES does not open the section.
        bool inEntities = false;
        for (const auto& [code, value] : GroupsOf(text)) {
            if (code == "  2" && value == "ENTITIES")
                inEntities = true;
            else if (code == "  0" && value == "ENDSEC")
                inEntities = false;
            else if (inEntities && code == "  0")
                types.push_back(value);
        }
        return types;
    }

    fs::path folder;
    std::string path;
    CommandsWindow window;
};

TEST_F(DxfWriterTest, AnEmptyPageHasTheFixedLayoutAndEndsTheFile)
{
    const std::string text = Export(nullptr, {0, 0}, {2000, 1000});
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.substr(0, 23), "  0\nSECTION\n  2\nHEADER\n");
    EXPECT_EQ(text.substr(text.size() - 8), "  0\nEOF\n");
    // The pieces are compared with the blanks of their code lines, which differ from place to
    // place: 70 has three blanks before it under $DIMASO and one under $ORTHOMODE.
    EXPECT_NE(text.find("  9\n$ACADVER\n  1\nAC1014\n"), std::string::npos);
    EXPECT_NE(text.find("  9\n$DIMASO\n   70\n0\n"), std::string::npos);
    EXPECT_NE(text.find("  9\n$ORTHOMODE\n 70\n0\n"), std::string::npos);
    EXPECT_NE(text.find("  9\n$HANDSEED\n  5\n89\n"), std::string::npos);
    EXPECT_NE(text.find("  9\n$DWGCODEPAGE\n  3\nANSI_1251\n"), std::string::npos);
    EXPECT_NE(text.find("  9\n$UCSNAME\n  2\n\n"), std::string::npos);

    // Every variable the reader knows, once each, in alphabetical order.
    std::vector<std::string> names;
    for (const auto& [code, value] : GroupsOf(text))
        if (code == "  9")
            names.push_back(value);
    EXPECT_EQ(names.size(), 164u);
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
    // Finds equal neighbours only, which is enough for all duplicates once the list is sorted.
    EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end());

    // Extents over (0, 0) to (2000, 1000) document units.
    const auto extMin = RecordAfter(text, "$EXTMIN");
    const auto extMax = RecordAfter(text, "$EXTMAX");
    const auto limMax = RecordAfter(text, "$LIMMAX");
    // Ten document units make one DXF unit, so 2000 by 1000 is written as 200 by 100.
    EXPECT_EQ(ValueOf(extMin, "  10") + " " + ValueOf(extMin, "  20"), "0.000000 0.000000");
    EXPECT_EQ(ValueOf(extMax, "  10") + " " + ValueOf(extMax, "  20"), "200.000000 100.000000");
    EXPECT_EQ(ValueOf(limMax, "  10") + " " + ValueOf(limMax, "  20"), "200.000000 100.000000");

    // The first handles, in the APPID table.
    const auto appid = RecordAfter(text, "APPID");
    EXPECT_EQ(ValueOf(appid, "  5"), "101");
    EXPECT_EQ(ValueOf(appid, "  330"), "102");

    // The odd code lines of the tables.
    for (const char* line : {"\n 178\n0\n", "\n 286\n0\n", "\n   6\nCONTINUOUS\n", "\n 2\nLTYPE\n",
                             "\n 100\nAcDbSymbolTableRecord\n", "\n  70\n 1\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line;
    EXPECT_NE(text.find("  0\nMLINESTYLE\n  5\n1C\n"), std::string::npos);
    // Whole fixed pieces, as the layout gives them.
    const std::string fixedPieces[] = {
        "  0\nSECTION\n  2\nCLASSES\n"
        "  0\nCLASS\n  1\nLWPOLYLINE\n  2\nAcDbPolyline\n  3\n\"AutoCAD\"\n  90\n0\n"
        "  280\n0\n  281\n1\n"
        "  0\nCLASS\n  1\nIMAGE\n  2\nAcDbRasterImage\n  3\nISM\n  90\n127\n"
        "  280\n0\n  281\n1\n"
        "  0\nCLASS\n  1\nOLE2FRAME\n  2\nAcDbOle2Frame\n  3\n\"\"\n  90\n0\n"
        "  280\n0\n  281\n1\n  0\nENDSEC\n",
        "\n 100\nAcDbSymbolTableRecord\n  100\nAcDbLayerTableRecord\n  2\n0\n  70\n0\n"
        "  62\n7\n   6\nCONTINUOUS\n  0\nENDTAB\n",
        "  2\nCONTINUOUS\n  70\n0\n  3\nSolid line\n  72\n65\n 73\n0\n 40\n0.0\n",
        "  2\nBYLAYER\n 70\n0\n  3\nSolid by block\n  72\n65\n  73\n0\n  40\n0.0\n",
        "  0\nDICTIONARY\n  5\n1B\n  102\n{ACAD_REACTORS\n  330\nC\n  102\n}\n"
        "  100\nAcDbDictionary\n  3\nSTANDARD\n  350\n1C\n",
        "  9\n$PEXTMIN\n  10\n-1.000000\n  20\n-1.000000\n  30\n0.000000\n",
        "  9\n$TDCREATE\n  40\n2452024.705176667\n",
        "  9\n$HANDLING\n  70\n-16383\n",
    };
    for (const std::string& piece : fixedPieces)
        EXPECT_NE(text.find(piece), std::string::npos) << piece;
    // A null root is allowed and writes an ENTITIES section without entities.
    EXPECT_TRUE(EntityTypes(text).empty());
}

TEST_F(DxfWriterTest, TextStylesFollowTheRegisteredFonts)
{
    struct Case {
        std::vector<int> fonts;
        std::vector<std::string> styles;
    };
    const Case cases[] = {
        {{}, {"STANDARD"}},
        {{0, 1}, {"STANDARD", "SchematStyle0000", "SchematStyle0001"}},
    };
    for (const Case& c : cases) {
        const std::string text = Export(nullptr, {0, 0}, {100, 100}, c.fonts);
        std::vector<std::string> names;
        std::vector<int> handles;
        // Looks one record past the expected styles, so that a style too many lengthens the list
        // and fails the comparison.
        for (std::size_t i = 0; i < c.styles.size() + 1; ++i) {
            // The first STYLE in the file is the name of the table itself, so the records are
            // counted from the second match on.
            const auto record = RecordAfter(text, "STYLE", static_cast<int>(i) + 1);
            if (ValueOf(record, "  100") != "AcDbSymbolTableRecord")
                break;
            names.push_back(ValueOf(record, "  2"));
            // Handles are written in hexadecimal: after 1F the next one is 20, which the check
            // below sees as 31 and 32.
            handles.push_back(std::stoi(ValueOf(record, "  5"), nullptr, 16));
            if (names.size() == 1) {
                EXPECT_EQ(ValueOf(record, "  3"), "txt");
            }
        }
        EXPECT_EQ(names, c.styles);
        for (std::size_t i = 1; i < handles.size(); ++i)
            EXPECT_EQ(handles[i], handles[i - 1] + 1);
    }
}

TEST_F(DxfWriterTest, LineTypesScaleWithTheDrawing)
{
    const std::string text = Export(nullptr, {0, 0}, {100, 100});
    const auto groups = GroupsOf(text);
    // Searches for code and value together, where RecordAfter would take any group with this
    // value.
    const auto it = std::find(groups.begin(), groups.end(),
                              std::pair<std::string, std::string>{"  2", "SCHM_DASH_L"});
    ASSERT_NE(it, groups.end());
    std::vector<std::string> values;
    for (auto g = it + 1; g != groups.end() && g->first != "  0"; ++g)
        values.push_back(g->first + "=" + g->second);
    // The pattern length 13 is the dash of 6.5 plus the gap of 6.5, which is written as a negative
    // number. The blanks of the codes are part of the comparison.
    EXPECT_EQ(values, (std::vector<std::string>{"  70=0", "  3=Skemo Graph line style", "  72=65",
                                                "  73=2", " 40=13.000000", "  49=6.500000",
                                                "  74=0", "  49=-6.500000", "  74=0"}));
    CDxfWriter writer((folder / "other.dxf").string());
    EXPECT_EQ(writer.GetLineTypeName(0), "CONTINUOUS");
    // Past the last style, 16, the name falls back to that of a solid line.
    EXPECT_EQ(writer.GetLineTypeName(17), "CONTINUOUS");
    EXPECT_EQ(writer.GetLineTypeName(16), "SCHM_DASHDOT_M");
}

TEST_F(DxfWriterTest, ColoursMapToTheNearestDxfColour)
{
    FillAciPalette();
    // Red and white have exact entries, 1 and 7. For the others the expected number fixes which
    // entry counts as nearest, so black must give 250 and not 0.
    const std::pair<COLORREF, int> cases[] = {
        {RGB(0, 0, 0), 250},     {RGB(255, 255, 255), 7}, {RGB(255, 0, 0), 1},
        {RGB(128, 128, 128), 8}, {RGB(0, 0, 128), 174},   {RGB(255, 128, 0), 30},
    };
    for (const auto& [colour, index] : cases)
        EXPECT_EQ(NearestAciIndex(colour, AciPalette.data(), 256), index) << std::hex << colour;
}

TEST_F(DxfWriterTest, TheTextSinkWritesTextEntities)
{
    std::string text;
    {
        CDxfWriter writer(path);
        writer.MakeStyleName(3, "Arial");
        writer.WriteHeader(window.document.GetDrawing(), {0, 0}, {1000, 1000});
        writer.SetFont(3, 10, 0);
        EXPECT_EQ(writer.GetTextHeight(), 2);
        EXPECT_EQ(writer.GetStyleName(), "SchematStyle0003");
        // The texts below are written after this call, which is why they carry height 5 together
        // with the style of font 3.
        writer.SetFont(9, 24, 0); // not registered: the style stays, the height changes
        EXPECT_EQ(writer.GetTextHeight(), 5);
        EXPECT_EQ(writer.GetStyleName(), "SchematStyle0003");
        writer.PutText(100, 200, "flat", 0.0);
        // The angle is given in radians. With y turned upwards, a quarter turn of 90 degrees is
        // written as 360 - 90 = 270.
        writer.PutText(100, 200, "up", 1.5707963);
        writer.PutText(100, 200, std::string(300, 'x').c_str(), 0.0);
        EXPECT_TRUE(writer.Close());
    }
    text = ReadAll(path);
    // This record begins after the text itself and so holds the style and the angle. The position
    // and the height stand before the text and are looked up from the TEXT group below.
    const auto flat = RecordAfter(text, "flat");
    // An angle of zero is not written at all.
    EXPECT_EQ(ValueOf(flat, "  50"), "<none>");
    EXPECT_EQ(ValueOf(flat, "  7"), "SchematStyle0003");
    const auto flatEntity = RecordAfter(text, "TEXT");
    // x is 100 / 10 and y is (0 + 1000 - 200) / 10 = 80, turned over within the extents given to
    // WriteHeader.
    EXPECT_EQ(ValueOf(flatEntity, "  10") + " " + ValueOf(flatEntity, "  20"),
              "10.000000 80.000000");
    EXPECT_EQ(ValueOf(flatEntity, "  40"), "5.000000");
    EXPECT_EQ(ValueOf(RecordAfter(text, "up"), "  50").substr(0, 6), "270.00");
    // Of the 300 characters 250 must remain: a line of exactly that length is found, and no run of
    // 251.
    EXPECT_NE(text.find("\n" + std::string(250, 'x') + "\n"), std::string::npos);
    EXPECT_EQ(text.find(std::string(251, 'x')), std::string::npos);
}

TEST_F(DxfWriterTest, AFilledRectangleIsAHatchThenItsOutline)
{
    CFigure* box = window.Box({100, 100}, {400, 200});
    ASSERT_NE(box, nullptr);
    ASSERT_GT(box->GetGeometrySectionCount(), 0);
    // The fill pattern alone is not the whole condition; the section is marked as filled here, and
    // the cases then vary the pattern.
    box->GetGeometrySection(0)->m_Filled.SetValue(1.0);
    struct Case {
        const char* name;
        int lineStyle;
        int fillPattern;
        std::vector<std::string> entities;
    };
    // The HATCH comes before the LINEs. Line style 0 drops the outline and fill pattern 0 drops
    // the hatch, each without touching the other.
    const Case cases[] = {
        {"filled and outlined", 1, 1, {"HATCH", "LINE", "LINE", "LINE", "LINE"}},
        {"no fill", 1, 0, {"LINE", "LINE", "LINE", "LINE"}},
        {"no line", 0, 1, {"HATCH"}},
    };
    for (const Case& c : cases) {
        box->SetLineStyle(c.lineStyle);
        box->SetFillPattern(c.fillPattern);
        const std::string text = Export(&window.Root(), {100, 100}, {500, 300});
        EXPECT_EQ(EntityTypes(text), c.entities) << c.name;
        if (c.fillPattern != 0) {
            const auto hatch = RecordAfter(text, "HATCH");
            // A row may give more than one point, so the points are summed over the rows to match
            // the vertex count in group 93.
            std::size_t points = 0;
            for (const auto& row : box->GetGeometrySection(0)->m_Rows)
                points += row->GetPoints().size();
            EXPECT_EQ(ValueOf(hatch, "  93"), std::to_string(points)) << c.name;
            EXPECT_EQ(ValueOf(hatch, "  2"), "SOLID") << c.name;
        }
        if (c.lineStyle != 0) {
            // The first edge runs along the top from the left corner, y turned upwards.
            const auto line = RecordAfter(text, "AcDbLine");
            // The corner (100, 100) lies in extents from y 100 to 300: (100 + 300 - 100) / 10 =
            // 30. x is not moved to the origin and stays 100 / 10 = 10.
            EXPECT_EQ(ValueOf(line, "  10") + " " + ValueOf(line, "  20"), "10.000000 30.000000")
                << c.name;
        }
    }
}

TEST_F(DxfWriterTest, AFailedWriteLeavesTheFormerFileWhole)
{
    {
        std::ofstream former(path);
        former << "former";
    }
    {
        // The temporary file's place is taken by a folder: the file cannot be opened.
        fs::create_directories(path + ".part");
        CDxfWriter writer(path);
        EXPECT_FALSE(writer.IsOpen());
        // Calls on a writer without a file must do no harm; the failure is told by IsOpen and
        // again by Close.
        writer.WriteHeader(window.document.GetDrawing(), {0, 0}, {10, 10});
        writer.WriteTables();
        EXPECT_FALSE(writer.Close());
    }
    EXPECT_EQ(ReadAll(path), "former");
    {
        CDxfWriter writer((folder / "missing" / "page.dxf").string());
        EXPECT_FALSE(writer.Close());
    }
    // The writer must not create missing folders on its own.
    EXPECT_FALSE(fs::exists(folder / "missing"));
}

/// A page of boxes of every line style, filled and not, some without a line or a fill.
void AddBoxes(CommandsWindow& window, int count)
{
    for (int i = 0; i < count; ++i) {
        // Twenty figures to a row, 90 apart across and 70 down. At 70 by 50 each, neighbours do
        // not overlap.
        const CDPoint at(50.0 + (i % 20) * 90.0, 40.0 + (i / 20) * 70.0);
        CFigure* box = nullptr;
        if (i % 5 == 1) {
            // Every fifth figure an ellipse, written as chains of short lines.
            std::unique_ptr<CFigure> drawn =
                window.view.CreateEllipseFromDrag(at, CDPoint(at.x + 70, at.y + 50));
            // The plain pointer is taken before the move, since the unique_ptr is empty once the
            // document has the figure.
            box = drawn.get();
            window.document.InsertFigure(std::move(drawn), window.Root(), -1);
        } else {
            box = window.Box(at, {70, 50});
        }
        // Runs through the styles 0 to 16, of which 0 draws no line. The cycles of 17, 3 and 16
        // are out of step, so line, fill and colour meet in many combinations.
        box->SetLineStyle(i % 17);
        box->SetFillPattern(i % 3 == 0 ? 0 : 1);
        box->SetLineColor(static_cast<BYTE>(i % 16));
        box->SetFillForegnd(static_cast<BYTE>((i * 7) % 16));
        if (box->GetGeometrySectionCount() > 0)
            box->GetGeometrySection(0)->m_Filled.SetValue(1.0);
        if (i % 4 == 0 && box->GetTextBlock(0) != nullptr)
            box->GetTextBlock(0)->SetText("Box " + std::to_string(i));
    }
}

/// The system Python with ezdxf (the Debian package python3-ezdxf that scripts/deps installs).
std::string PythonWithEzdxfModule()
{
    // Tries the system's Python first and takes the first one that can import the module. The
    // probe's output is thrown away, as its exit code is all that counts.
    for (const char* python : {"/usr/bin/python3", "python3"}) {
        const std::string probe = std::string(python) + " -c 'import ezdxf' >/dev/null 2>&1";
        if (std::system(probe.c_str()) == 0)
            return python;
    }
    return "";
}

/// ezdxf reads the exported pages with no audit error, and finds the same entities at the same
/// coordinates as the file holds.
TEST_F(DxfWriterTest, EzdxfReadsTheExportWithoutAuditErrors)
{
    const std::string python = PythonWithEzdxfModule();
    // A missing module fails the test and does not skip it, so the check cannot drop out
    // unnoticed.
    ASSERT_FALSE(python.empty()) << "ezdxf is missing: install python3-ezdxf (scripts/deps)";
    AddBoxes(window, 200);
    CDPoint min;
    CDPoint max;
    ASSERT_TRUE(window.Root().GetBounds(min, max));
    const std::string text = Export(&window.Root(), min, max);
    const auto types = EntityTypes(text);
    const auto lines = std::count(types.begin(), types.end(), "LINE");
    const auto hatches = std::count(types.begin(), types.end(), "HATCH");
    // Lower bounds that make sure the page holds enough of both kinds for the comparison to mean
    // something.
    ASSERT_GT(lines, 400);
    ASSERT_GT(hatches, 100);
    // Our own sum of the lines' end coordinates, to compare with what ezdxf reads.
    double sum = 0.0;
    // Holds the value of the last code 0 group, which tells whose coordinates the following groups
    // are.
    std::string entity;
    for (const auto& [code, value] : GroupsOf(text)) {
        if (code == "  0")
            entity = value;
        else if (entity == "LINE" &&
                 (code == "  10" || code == "  20" || code == "  11" || code == "  21"))
            sum += std::stod(value);
    }

    const fs::path script = folder / "read.py";
    {
        std::ofstream out(script);
        // The script prints five values in one line: errors, lines, hatches, texts and the sum.
        // The reads below take them in the same order.
        out << "import sys, ezdxf\n"
               "doc = ezdxf.readfile(sys.argv[1])\n"
               "auditor = doc.audit()\n"
               "msp = doc.modelspace()\n"
               "lines = msp.query('LINE')\n"
               "hatches = msp.query('HATCH')\n"
               "s = 0.0\n"
               "for e in lines:\n"
               "    s += e.dxf.start.x + e.dxf.start.y + e.dxf.end.x + e.dxf.end.y\n"
               "print(len(auditor.errors), len(lines), len(hatches), len(msp.query('TEXT')),"
               " '%.6f' % s)\n";
    }
    const fs::path output = folder / "read.txt";
    // Errors go into the same file as the results, so a failing script shows its message in the
    // assertion.
    const std::string command =
        python + " '" + script.string() + "' '" + path + "' > '" + output.string() + "' 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << ReadAll(output);
    std::istringstream read(ReadAll(output));
    // Starting from -1 keeps an empty output from passing as a count of zero.
    int errors = -1;
    long readLines = -1;
    long readHatches = -1;
    long readTexts = -1;
    double readSum = 0.0;
    read >> errors >> readLines >> readHatches >> readTexts >> readSum;
    EXPECT_EQ(errors, 0) << ReadAll(output);
    EXPECT_EQ(readLines, lines);
    EXPECT_EQ(readHatches, hatches);
    EXPECT_EQ(readTexts, std::count(types.begin(), types.end(), "TEXT"));
    // AddBoxes gives text to the figures with i % 4 == 0, which are at most 50 of the 200.
    EXPECT_GE(readTexts, 50);
    EXPECT_NEAR(readSum, sum, 1e-3);
}

/// Our own reader reads the export back to the figures' outline points, relative to the
/// extents' lower-left corner.
TEST_F(DxfWriterTest, OurReaderReadsTheExportBackToTheOutlines)
{
    CFigure* box = window.Box({120, 80}, {400, 200});
    // Without a fill the box is written as its outline alone, so each line read back is an edge.
    box->SetFillPattern(0);
    CDPoint min;
    CDPoint max;
    ASSERT_TRUE(window.Root().GetBounds(min, max));
    Export(&window.Root(), min, max);

    // Declared before the scanner that reads from it, so the file is closed after the scanner is
    // gone.
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> input(std::fopen(path.c_str(), "rb"),
                                                                &std::fclose);
    ASSERT_TRUE(input);
    dxftest::CCapturedTrace trace;
    CDxfImporter importer(nullptr);
    CDxfScanner scanner(input.get(), trace.Get());
    ASSERT_EQ(DxfParse(scanner, importer, trace.Get()), 0) << trace.Err();

    std::vector<CDPoint> corners;
    // The end points are taken in page coordinates, as the export writes them. The first row gives
    // the starting corner, so there is one corner more than there are edges.
    for (const auto& row : box->GetGeometrySection(0)->m_Rows)
        corners.push_back(box->LocalToPage(row->GetEndPoint()));
    std::vector<const CVectorLine*> read;
    // The list also holds items of other kinds, such as styles and path marks; the cast is good
    // only for lines.
    for (const auto& item : importer.GetItems())
        if (item->m_kind == VectorItemKind::Line)
            read.push_back(static_cast<const CVectorLine*>(item.get()));
    ASSERT_EQ(read.size(), corners.size() - 1);
    for (std::size_t i = 0; i < read.size(); ++i) {
        SCOPED_TRACE(i);
        // The reader moves the extents to the origin, so the corner is taken relative to the
        // minimum. y needs no turning here, since the writer turns it over and the reader turns it
        // back.
        const CDPoint start(corners[i].x - min.x, corners[i].y - min.y);
        const CDPoint end(corners[i + 1].x - min.x, corners[i + 1].y - min.y);
        EXPECT_NEAR(read[i]->m_start.x, start.x, 0.1);
        EXPECT_NEAR(read[i]->m_start.y, start.y, 0.1);
        EXPECT_NEAR(read[i]->m_end.x, end.x, 0.1);
        EXPECT_NEAR(read[i]->m_end.y, end.y, 0.1);
    }
}

/// The document's export writes the shown page with a figure's text as TEXT entities in the
/// style of the text's font, after the figure's outline.
TEST_F(DxfWriterTest, TheDocumentExportWritesThePageWithItsTexts)
{
    CFigure* box = window.Box({100, 100}, {400, 200});
    CTextBlock* block = box->GetTextBlock(0);
    ASSERT_NE(block, nullptr);
    block->SetText("Plan");
    // Unlike the Export helper, this call is given no extents or fonts; the document finds them
    // itself.
    ASSERT_TRUE(window.document.ExportDxf(path.c_str()));
    const std::string text = ReadAll(path);
    const auto types = EntityTypes(text);
    ASSERT_FALSE(types.empty());
    EXPECT_EQ(types.back(), "TEXT");
    const auto entity = RecordAfter(text, "TEXT");
    EXPECT_EQ(ValueOf(entity, "  1"), "Plan");
    // The style of the text's font; STANDARD when the font list has none of its own.
    const std::string style = ValueOf(entity, "  7");
    EXPECT_TRUE(style == "STANDARD" || style.starts_with("SchematStyle")) << style;
    const auto extMax = RecordAfter(text, "$EXTMAX");
    // The box reaches from (100, 100) to (500, 300), which is 50 by 30 at ten document units to
    // one.
    EXPECT_EQ(ValueOf(extMax, "  10") + " " + ValueOf(extMax, "  20"), "50.000000 30.000000");
}

/// The DXF export command asks for the file and writes the page; a file it cannot write is
/// reported, and a former file stays whole.
TEST_F(DxfWriterTest, TheExportCommandWritesTheChosenFileOrSaysItCannot)
{
    window.Box({100, 100}, {400, 200});
    // The hooks are shared by the whole process, so they are cleared before use and again at the
    // end; answers left over would reach other tests.
    CFileDialogHook& dialogs = CFileDialogHook::Get();
    CMessageBoxHook& boxes = CMessageBoxHook::Get();
    dialogs.Reset();
    boxes.Reset();
    dialogs.BeginScript();

    dialogs.ScriptAnswer(path);
    EXPECT_TRUE(window.document.OnCmdMsg(ID_EXPORT_DXF, CN_COMMAND, nullptr, nullptr));
    const std::string text = ReadAll(path);
    EXPECT_EQ(EntityTypes(text).size(), 5u);
    EXPECT_EQ(boxes.GetAnsweredBoxes().size(), 0u);

    const std::string blocked = (folder / "blocked.dxf").string();
    {
        std::ofstream former(blocked);
        former << "former";
    }
    // A folder in the place of the temporary file makes the write fail, as in the test of the
    // writer itself.
    fs::create_directories(blocked + ".part");
    dialogs.ScriptAnswer(blocked);
    boxes.ScriptAnswer(IDOK, "The file " + blocked + " could not be written.");
    // The command counts as handled even when the write fails; the failure shows in the message
    // box.
    EXPECT_TRUE(window.document.OnCmdMsg(ID_EXPORT_DXF, CN_COMMAND, nullptr, nullptr));
    // Nothing left over means that the message scripted above was really asked for.
    EXPECT_EQ(boxes.GetScriptedAnswerCount(), 0u);
    EXPECT_EQ(ReadAll(blocked), "former");

    dialogs.ScriptAnswer(std::nullopt); // cancelled: nothing written, nothing said
    EXPECT_TRUE(window.document.OnCmdMsg(ID_EXPORT_DXF, CN_COMMAND, nullptr, nullptr));
    EXPECT_EQ(dialogs.GetUnexpectedCount(), 0);
    EXPECT_EQ(dialogs.GetScriptedAnswerCount(), 0u);
    dialogs.Reset();
    boxes.Reset();
}

/// A group's members are written in the group's order, each with its own colours.
TEST_F(DxfWriterTest, AGroupWritesItsMembersInOrder)
{
    CFigure* first = window.Box({100, 100}, {100, 60});
    CFigure* second = window.Box({300, 100}, {100, 60});
    first->SetLineColor(2);
    second->SetLineColor(3);
    // Without fills each box gives four LINEs and nothing else, so the list of colours shows the
    // order of the members.
    for (CFigure* box : {first, second})
        box->SetFillPattern(0);
    window.Select({first, second});
    window.Run(command_ids::kGroup);
    // Makes sure that both boxes now sit below one group, so the export has to go down into it to
    // find them.
    ASSERT_EQ(window.Root().GetChildCount(), 1u);
    ASSERT_EQ(window.Root().GetChild(0)->GetType(), FigureType::Group);
    const std::string text = Export(&window.Root(), {100, 100}, {400, 160});
    std::vector<std::string> colours;
    std::string entity;
    for (const auto& [code, value] : GroupsOf(text)) {
        if (code == "  0")
            entity = value;
        else if (entity == "LINE" && code == "  62")
            colours.push_back(value);
    }
    FillAciPalette();
    // The figure stores an index into the drawing's colours. It is turned into an RGB value and
    // then into the nearest DXF number, which is what group 62 should hold.
    const std::string a = std::to_string(
        NearestAciIndex(window.document.GetDrawing().GetColor(2), AciPalette.data(), 256));
    const std::string b = std::to_string(
        NearestAciIndex(window.document.GetDrawing().GetColor(3), AciPalette.data(), 256));
    // If both colours fell on the same DXF number, the order could not be seen.
    ASSERT_NE(a, b);
    EXPECT_EQ(colours, (std::vector<std::string>{a, a, a, a, b, b, b, b}));
}

/// A figure's sections are written from the last to the first.
TEST_F(DxfWriterTest, TheLastSectionIsWrittenFirst)
{
    CFigure* box = window.Box({100, 100}, {400, 200});
    int index = -1;
    // Adds a copy as section 1 of the same box.
    ASSERT_NE(box->GetGeometrySection(0)->CloneForFigure(box, &index), nullptr);
    ASSERT_EQ(index, 1);
    // Just section 0 is filled, so the HATCH marks its place: four LINEs of section 1 come first,
    // then the HATCH and the four LINEs of section 0.
    box->GetGeometrySection(0)->m_Filled.SetValue(1.0);
    box->GetGeometrySection(1)->m_Filled.SetValue(0.0);
    const std::string text = Export(&window.Root(), {100, 100}, {500, 300});
    EXPECT_EQ(EntityTypes(text), (std::vector<std::string>{"LINE", "LINE", "LINE", "LINE", "HATCH",
                                                           "LINE", "LINE", "LINE", "LINE"}));
}

} // namespace
