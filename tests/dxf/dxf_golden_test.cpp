// A reference page exported as DXF equals, byte for byte, the file that a separate writer of the
// file layout (tests/data/dxf/write_reference_dxf.py) makes from what the page holds.

#include "commands/commands_fixture.h"
#include "core/font_table.h"
#include "document/drawing.h"
#include "exchange/text_export_sink.h"
#include "figure/figure.h"
#include "geometry/geometry_row.h"
#include "geometry/geometry_section.h"
#include "support/test_paths.h"
#include "text/text_block.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// Binary mode keeps line ends as they are, which a comparison by bytes needs. A file that cannot
// be opened gives an empty string, so callers have to check for that.
std::string ReadBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::string JsonNumber(double value)
{
    char buffer[40];
    // Seventeen significant digits bring back the same double when read, so the script computes
    // with the page's exact values: 0.1 is written as 0.10000000000000001.
    std::snprintf(buffer, sizeof buffer, "%.17g", value);
    return buffer;
}

std::string JsonPoint(CDPoint point)
{
    return "[" + JsonNumber(point.x) + "," + JsonNumber(point.y) + "]";
}

std::string JsonText(const std::string& text)
{
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\')
            out += '\\';
        if (static_cast<unsigned char>(c) < 0x20) {
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
            out += buffer;
            continue;
        }
        out += c;
    }
    return out + "\"";
}

/// What a text block hands to a text sink, as the description's list of operations.
class CRecordingSink : public CTextExportSink {
public:
    void PutText(double x, double y, const char* text, double angle) override
    {
        Add("[\"text\"," + JsonNumber(x) + "," + JsonNumber(y) + "," + JsonText(text) + "," +
            JsonNumber(angle) + "]");
    }
    void SetColorIndex(int colorIndex) override
    {
        Add("[\"color\"," + std::to_string(colorIndex) + "]");
    }
    // The style is left out of the description, so the reference writer cannot depend on it.
    void SetFont(int fontId, int size, BYTE /*style*/) override
    {
        Add("[\"font\"," + std::to_string(fontId) + "," + std::to_string(size) + "]");
    }
    std::string Json() const { return "[" + m_Ops + "]"; }

private:
    // Operations stay in the order of the calls, since a colour or font holds for the texts that
    // come after it. Json closes the list, and without any call it gives "[]".
    void Add(const std::string& op) { m_Ops += (m_Ops.empty() ? "" : ",") + op; }
    std::string m_Ops;
};

/// A figure as the description gives it: its kind, formats, sections with their rows' end
/// points and flattened points on the page, and its text's operations.
std::string DescribeFigure(CFigure& figure)
{
    // A group is described by its children alone, to any depth; sections, formats and text of the
    // group itself do not appear. The type check is what makes the cast valid.
    if (figure.GetType() == FigureType::Group) {
        std::string children;
        for (const auto& child : static_cast<CGroupFigure&>(figure).GetChildren())
            children += (children.empty() ? "" : ",") + DescribeFigure(*child);
        return "{\"type\":\"group\",\"children\":[" + children + "]}";
    }
    const char* type = figure.GetType() == FigureType::Geometry    ? "geometry"
                       : figure.GetType() == FigureType::Connector ? "connector"
                                                                   : "other";
    std::string sections;
    for (int index = 0; index < figure.GetGeometrySectionCount(); ++index) {
        const CGeometrySection& section = *figure.GetGeometrySection(index);
        std::string rows;
        for (const auto& row : section.m_Rows) {
            // The numbers are an agreement with the script: 0 starts a path, 1 is a straight line,
            // and 2 stands for all other rows.
            const int kind = row->GetKind() == RowKind::Start    ? 0
                             : row->GetKind() == RowKind::LineTo ? 1
                                                                 : 2;
            std::string points;
            for (const CDPoint& point : row->GetPoints())
                points += (points.empty() ? "" : ",") + JsonPoint(point);
            rows += std::string(rows.empty() ? "" : ",") + "{\"kind\":" + std::to_string(kind) +
                    ",\"end\":" + JsonPoint(figure.LocalToPage(row->GetEndPoint())) +
                    ",\"points\":[" + points + "]}";
        }
        sections += std::string(sections.empty() ? "" : ",") + "{\"visible\":" +
                    (section.m_Visible.GetValue() != 0.0 ? "true" : "false") + ",\"filled\":" +
                    (section.m_Filled.GetValue() != 0.0 ? "true" : "false") + ",\"rows\":[" +
                    rows + "]}";
    }
    CRecordingSink text;
    // A figure without a text block keeps the empty list of operations.
    if (CTextBlock* block = figure.GetTextBlock(0))
        block->ExportText(text);
    return std::string("{\"type\":\"") + type + "\",\"lineStyle\":" +
           std::to_string(figure.GetLineStyle()) +
           ",\"lineColor\":" + std::to_string(figure.GetLineColor()) +
           ",\"fillPattern\":" + std::to_string(figure.GetFillPattern()) +
           ",\"fillColor\":" + std::to_string(figure.GetFillColorIndex()) + ",\"sections\":[" +
           sections + "],\"text\":" + text.Json() + "}";
}

class DxfGoldenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = fs::temp_directory_path() /
                 ("dxf_golden_" +
                  std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    /// An open path from the page point a to b, not filled.
    CFigure* AddLine(CDPoint a, CDPoint b)
    {
        // The rectangle serves for its place and size only; its sections are then replaced by one
        // path in the figure's own coordinates. From (100, 600) to (500, 900) the path runs from
        // (0, 0) to (400, 300). The window keeps the figure, so the returned pointer is not to be
        // deleted.
        CProbeGeometryFigure& line =
            window.AddRectangle(a, {b.x - a.x, b.y - a.y}, display_colors::kBlue);
        line.ClearSections();
        line.AddPath({CDPoint(0, 0), CDPoint(b.x - a.x, b.y - a.y)});
        line.SetFillPattern(0);
        line.Refresh();
        return &line;
    }

    /// The page's description for the reference writer.
    std::string DescribePage()
    {
        CDrawing& drawing = window.document.GetDrawing();
        CDPoint min;
        CDPoint max;
        BOOL first = TRUE;
        window.Root().GetBoundsIfVisible(min, max, first);
        // Collected anew on each call, so a font added between two descriptions appears in the
        // second.
        CFontTable fonts;
        window.document.CollectUsedFonts(fonts);
        // The ids may have gaps, for which Find gives null; each entry therefore carries its id
        // instead of relying on its position.
        std::string fontList;
        for (int id = 0; id <= fonts.GetHighestId(); ++id)
            if (const FontTableEntry* entry = fonts.Find(static_cast<WORD>(id)))
                fontList += std::string(fontList.empty() ? "" : ",") + "[" + std::to_string(id) +
                            "," + JsonText(entry->font.name.data()) + "]";
        std::string colors;
        // The whole palette is written, so the script can look up any colour index a figure has.
        // The counter is an int because a BYTE would never reach 256.
        for (int i = 0; i < 256; ++i) {
            const COLORREF color = drawing.GetColor(static_cast<BYTE>(i));
            colors += std::string(i ? "," : "") + "[" + std::to_string(GetRValue(color)) + "," +
                      std::to_string(GetGValue(color)) + "," + std::to_string(GetBValue(color)) +
                      "]";
        }
        return "{\"scale\":" + JsonNumber(drawing.GetScaleFactor()) +
               ",\"pageWidth\":" + JsonNumber(drawing.GetPageWidth()) +
               ",\"pageHeight\":" + JsonNumber(drawing.GetPageHeight()) +
               ",\"min\":" + JsonPoint(min) + ",\"max\":" + JsonPoint(max) + ",\"fonts\":[" +
               fontList + "],\"colors\":[" + colors + "],\"root\":" +
               DescribeFigure(window.Root()) + "}";
    }

    /// The reference writer's file for the page.
    std::string ReferenceFile()
    {
        const fs::path json = folder / "page.json";
        const fs::path expected = folder / "expected.dxf";
        {
            // The inner block closes the stream, so the description is completely on disk before
            // the script opens it.
            std::ofstream out(json, std::ios::binary);
            out << DescribePage();
        }
        const std::string script =
            std::string(SCHEMOGRAPH_TEST_DATA) + "/dxf/write_reference_dxf.py";
        const std::string command = "/usr/bin/python3 '" + script + "' '" + json.string() +
                                    "' '" + expected.string() + "' 2>&1";
        // If the script fails, the result may be empty, or the file of an earlier call in the same
        // test; this check is what reports it.
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return ReadBytes(expected);
    }

    fs::path folder;
    CommandsWindow window;
};

TEST_F(DxfGoldenTest, TheReferencePageIsWrittenByteForByteAsTheLayoutDescribesIt)
{
    // A filled red rectangle with a solid line.
    CFigure* box = window.Box({100, 100}, {400, 200});
    box->SetLineStyle(1);
    box->SetFillPattern(1);
    box->SetFillForegnd(2);
    box->GetGeometrySection(0)->m_Filled.SetValue(1.0);
    // An ellipse with dashed line style 7, not filled.
    std::unique_ptr<CFigure> drawn = window.view.CreateEllipseFromDrag({700, 100}, {1100, 400});
    CFigure* ellipse = drawn.get();
    window.document.InsertFigure(std::move(drawn), window.Root(), -1);
    ellipse->SetLineStyle(7);
    ellipse->SetFillPattern(0);
    // A group of two lines.
    CFigure* first = AddLine({100, 600}, {500, 900});
    CFigure* second = AddLine({600, 600}, {900, 650});
    second->SetLineColor(3);
    // The group command works on the selection, so both lines have to be selected first.
    window.Select({first, second});
    window.Run(command_ids::kGroup);
    // A figure of two sections, the second not filled.
    CFigure* twice = window.Box({1200, 600}, {300, 300});
    int index = -1;
    // The clone becomes section 1 of the same figure. The two have the same outline, and the
    // filled flags set below are what tells them apart.
    ASSERT_NE(twice->GetGeometrySection(0)->CloneForFigure(twice, &index), nullptr);
    twice->GetGeometrySection(0)->m_Filled.SetValue(1.0);
    twice->GetGeometrySection(1)->m_Filled.SetValue(0.0);
    twice->SetFillPattern(5);
    twice->SetFillBackgnd(4);
    // "Plan" in 10 points.
    CFigure* label = window.Box({100, 1100}, {400, 100});
    label->GetTextBlock(0)->SetText("Plan");

    // Comes after the last change and before the first export, so that the export and the
    // description read the same settled page.
    window.Root().Refresh();

    // Without fonts of the drawing's own the texts take the STANDARD style; with one, its
    // style SchematStyle0000.
    for (const bool withFont : {false, true}) {
        SCOPED_TRACE(withFont ? "with a font" : "without fonts");
        if (withFont)
            window.document.GetDrawing().GetFonts().emplace_back().Set("Arial", 0, 0);
        const fs::path path = folder / "page.dxf";
        ASSERT_TRUE(window.document.ExportDxf(path.string().c_str()));
        const std::string ours = ReadBytes(path);
        const std::string expected = ReferenceFile();
        // Without this, two empty files would be equal to the byte.
        ASSERT_FALSE(expected.empty());
        // The reference page holds every entity kind.
        for (const char* entity :
             {"\nHATCH\n", "\nLINE\n", "\nTEXT\n", "\nPlan\n", "\nSCHM_DASH_L\n"})
            EXPECT_NE(expected.find(entity), std::string::npos) << entity;
        // Checks both directions: the style has to be absent without a font and present with one.
        EXPECT_EQ(expected.find("\nSchematStyle0000\n") != std::string::npos, withFont);
        if (ours != expected) {
            // The first differing line, to say where the layouts part.
            std::istringstream a(ours);
            std::istringstream b(expected);
            std::string lineA;
            std::string lineB;
            int number = 1;
            // Stops at the first pair of lines that differ or where either file ends, with the
            // number of that line. Comparing the whole strings in an EXPECT_EQ would print both
            // files instead.
            while (std::getline(a, lineA) && std::getline(b, lineB) && lineA == lineB)
                ++number;
            ADD_FAILURE() << "line " << number << ": ours \"" << lineA << "\", expected \""
                          << lineB << "\"";
        }
        // Adds both lengths to the report when the files differ, which shows whether one of them
        // has more than the other.
        EXPECT_EQ(ours.size(), expected.size());
    }
}

} // namespace
