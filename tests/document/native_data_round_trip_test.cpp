// Our own clipboard data and "Contents" streams read back: records whose rows hold strings
// (which take one length byte in the compound form), and font lists that hold fonts nothing
// uses.

#include "core/font_table.h"
#include "document/clipboard_fuzz.h"
#include "document/contents_fuzz.h"
#include "document/page.h"
#include "document/rich_document.h"
#include "document/schemat_doc.h"
#include "document/server_item.h"
#include "figures/group_figure.h"
#include "platform/files/mem_file.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

std::string WriteNative(CSchematDoc& document, std::unique_ptr<CFigure> figure)
{
    CSchmSrvrItem item(&document, figure.release(), TRUE);
    return clipboard_fuzz::NativeBytes(item);
}

NativeClipboardData ReadNative(CSchematDoc& document, const std::string& bytes)
{
    const HGLOBAL block = clipboard_fuzz::MakeBlock(std::span<const std::uint8_t>(
        reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    NativeClipboardData data = CSchmSrvrItem::ReadNativeData(block, &document);
    GlobalFree(block);
    return data;
}

TEST(NativeDataRoundTrip, RowsWithEmptyStringsReadBackFromClipboardData)
{
    // Each row is smaller in the compound form than the same row with 32-bit string lengths;
    // enough of them once made the reader take its own data for a damaged count.
    struct Case {
        const char* what;
        int actions;
        int controls;
    };
    const Case cases[] = {
        {"one action row", 1, 0},
        {"four action rows", 4, 0},
        {"forty action rows", 40, 0},
        {"three hundred control rows", 0, 300},
        {"both", 25, 250},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CSchematDoc document;
        auto group = std::make_unique<CGroupFigure>();
        for (int i = 0; i < c.actions; ++i) {
            auto row = std::make_unique<CActionRow>();
            row->Action.SetActionFlag(); // as every action row has once read
            group->AppendAction(std::move(row));
        }
        for (int i = 0; i < c.controls; ++i)
            group->AppendControl(std::make_unique<CControlRow>());
        const std::string written = WriteNative(document, std::move(group));

        NativeClipboardData data;
        ASSERT_NO_THROW(data = ReadNative(document, written));
        ASSERT_TRUE(data.figure);
        EXPECT_EQ(data.figure->GetActions().size(), static_cast<std::size_t>(c.actions));
        EXPECT_EQ(data.figure->GetControls().size(), static_cast<std::size_t>(c.controls));
        EXPECT_TRUE(WriteNative(document, std::move(data.figure)) == written);
    }
}

TEST(NativeDataRoundTrip, RunsThatEndAtZeroAreAllDroppedInOnePass)
{
    // Character and paragraph runs ending at 0 format nothing; writing drops them, and the
    // data written once reads back and writes to the same bytes.
    struct Case {
        const char* what;
        std::vector<int> charEnds; // each run's end; runs differ in size
        std::vector<int> paraEnds;
    };
    const Case cases[] = {
        {"one leading empty run", {0, 5}, {0, 5}},
        {"three leading empty runs", {0, 0, 0, 5}, {0, 0, 0, 5}},
        {"only empty runs", {0, 0}, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CSchematDoc document;
        auto figure = rich_document::MakeGeometry(1, nullptr);
        CTextBlock& block = *figure->GetTextBlock();
        block.SetText("Hello");
        block.GetCharRuns().clear();
        block.GetParaRuns().clear();
        int size = 8;
        for (const int end : c.charEnds) {
            auto run = std::make_unique<CharRun>();
            run->End = end;
            run->Size.SetValue(size++);
            block.GetCharRuns().push_back(std::move(run));
        }
        double indent = 1.0;
        for (const int end : c.paraEnds) {
            auto run = std::make_unique<ParaRun>();
            run->End = end;
            run->LeftInd.SetValue(indent++);
            block.GetParaRuns().push_back(std::move(run));
        }
        auto group = std::make_unique<CGroupFigure>();
        group->AddChild(std::move(figure));
        // What was read once writes what a second read writes.
        NativeClipboardData data = ReadNative(document, WriteNative(document, std::move(group)));
        ASSERT_TRUE(data.figure);
        ASSERT_EQ(data.figure->GetChildCount(), 1u);
        const std::string once = WriteNative(document, std::move(data.figure));
        NativeClipboardData again = ReadNative(document, once);
        ASSERT_TRUE(again.figure);
        ASSERT_EQ(again.figure->GetChildCount(), 1u);
        CTextBlock& settled =
            *static_cast<CGeometryFigure*>(again.figure->GetChild(0))->GetTextBlock();
        for (const auto& run : settled.GetCharRuns())
            EXPECT_GT(run->End, 0);
        for (const auto& run : settled.GetParaRuns())
            EXPECT_GT(run->End, 0);
        EXPECT_TRUE(WriteNative(document, std::move(again.figure)) == once);
    }
}

std::vector<BYTE> ReadAndWrite(const std::vector<BYTE>& contents)
{
    CMemFile file;
    file.Write(contents.data(), static_cast<UINT>(contents.size()));
    CSchematDoc document;
    EXPECT_EQ(contents_fuzz::ReadContents(document, file), TRUE);
    return contents_fuzz::WriteContents(document);
}

FontDescription Font(const char* name)
{
    FontDescription font;
    font.Set(name, 0, 0);
    return font;
}

TEST(NativeDataRoundTrip, AFontTableWithUnusedFontsSettlesAfterOneRead)
{
    // A table read from a file may hold fonts that nothing uses before the ones in use; the
    // written table holds only the fonts in use, under their indexes in the font list.
    struct Case {
        const char* what;
        std::vector<int> ids; // the table read, fonts "F<id>"
        int defaultFont;      // the default character format's id in the file
        int runFont;          // a text run's id in the file, or -1
        const char* expected; // the default font's name afterwards
    };
    const Case cases[] = {
        {"unused font first", {0, 4}, 4, -1, "F4"},
        {"used fonts apart", {0, 3, 7, 9}, 9, 3, "F9"},
        {"all in use", {0, 1}, 1, 0, "F1"},
        {"nothing in use", {2, 5}, 40, -1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CSchematDoc document;
        CPage& page = rich_document::AddPage(document, "P", 0, 1);
        if (c.runFont >= 0) {
            auto figure = rich_document::MakeGeometry(1, nullptr);
            for (const auto& run : figure->GetTextBlock()->GetCharRuns())
                run->Font.SetValue(c.runFont);
            page.GetRoot()->AddChild(std::move(figure));
        }
        document.GetDrawing().GetDefaultChar().Font.SetValue(c.defaultFont);
        CFontTable table;
        for (const int id : c.ids)
            table.Add(static_cast<WORD>(id), Font(("F" + std::to_string(id)).c_str()));
        document.RebuildFontCombo(table);

        const int font = document.GetDrawing().GetDefaultChar().Font.GetInt();
        const auto& fonts = document.GetDrawing().GetFonts();
        if (c.expected) {
            ASSERT_GE(font, 0);
            ASSERT_LT(font, static_cast<int>(fonts.size()));
            EXPECT_EQ(fonts[static_cast<std::size_t>(font)].GetName(), c.expected);
        }
        EXPECT_EQ(fonts.size(), c.ids.size()); // no font is lost

        const std::vector<BYTE> first = contents_fuzz::WriteContents(document);
        const std::vector<BYTE> second = ReadAndWrite(first);
        EXPECT_TRUE(second == first);
        EXPECT_TRUE(ReadAndWrite(second) == second);
    }
}

} // namespace
