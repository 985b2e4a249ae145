// An independent reader and writer of library files, in Python with only struct, agrees with
// ours: it reads every field of a library we wrote, writes the same bytes back from the parts it
// found, and its own library (items in another order, another name) reads back here. ImageMagick
// reads the icon strip as a BMP.

#include "document/rich_document.h"
#include "library/library.h"
#include "platform/memory/global_memory.h"
#include "render/packed_dib_conversion.h"
#include "support/scratch_folder.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

/// What the command prints on its standard output; empty when it cannot be run.
std::string RunShell(const std::string& command)
{
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe)
        return {};
    std::string output;
    std::array<char, 4096> buffer{};
    while (const std::size_t read = std::fread(buffer.data(), 1, buffer.size(), pipe.get()))
        output.append(buffer.data(), read);
    return output;
}

std::string RunLibraryTool(const std::string& arguments)
{
    return RunShell(std::string("python3 \"") + SCHEMOGRAPH_TEST_DATA +
                    "/../library/tools/library_file.py\" " + arguments + " 2>&1");
}

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(LibraryPythonTest, ThePythonReaderAndWriterAgreeWithOurs)
{
    CScratchFolder folder;
    CShapeLibrary library;
    library.SetName("Three");
    library.SetHeader(3, "third");
    FontDescription font;
    library.GetFontTable().Add(0, font.Set("Arial", 0, 0));
    library.GetFontTable().Add(2, font.Set("Symbol", 2, 0));
    const char* names[] = {"Box", "Pair", "Odd"};
    for (int i = 0; i < 3; ++i) {
        library.AddItem(rich_document::MakeGeometry(i + 1, nullptr), -1, nullptr);
        library.SetItemName(i, names[i]);
        library.SetItemPrompt(i, std::string("Drag ") + names[i]);
    }
    const std::string path = folder.File("three.sgl");
    ASSERT_TRUE(library.SaveToFile(path));

    EXPECT_EQ(RunLibraryTool("read \"" + path + "\""),
              "format=37\n"
              "name=Three\n"
              "headers=||third|\n"
              "items=3\n"
              "item0=Box|Drag Box|2\n"
              "item1=Pair|Drag Pair|2\n"
              "item2=Odd|Drag Odd|2\n"
              "strip=87x29,8 bits\n"
              // Font 1, missing from the library's table, is written as the default font.
              "fonts=0:Arial:0,1:Arial:0,2:Symbol:2\n"
              "left=0\n");

    // Written again from its parts: the same bytes.
    const std::string same = folder.File("same.sgl");
    EXPECT_EQ(RunLibraryTool("write \"" + path + "\" \"" + same + "\""), "");
    EXPECT_EQ(ReadAll(same), ReadAll(path));

    // Its own library, items reversed and renamed, reads back here with the icons in step.
    const std::string theirs = folder.File("theirs.sgl");
    setenv("ORDER", "2,1,0", 1);
    setenv("NAME", "Python", 1);
    EXPECT_EQ(RunLibraryTool("write \"" + path + "\" \"" + theirs + "\""), "");
    unsetenv("ORDER");
    unsetenv("NAME");
    CShapeLibrary reread;
    ASSERT_TRUE(reread.Open(theirs));
    EXPECT_EQ(reread.GetName(), "Python");
    ASSERT_EQ(reread.GetItemCount(), 3);
    EXPECT_EQ(reread.GetItemName(0), "Odd");
    EXPECT_EQ(reread.GetItemPrompt(2), "Drag Box");
    EXPECT_EQ(reread.GetIcons().GetImageCount(), 3);
    EXPECT_EQ(reread.GetFontTable().GetSize(), 3);
}

TEST(LibraryPythonTest, TheIconStripWithAFileHeaderIsABmpThatImageMagickReads)
{
    ASSERT_EQ(std::system("command -v identify >/dev/null 2>&1"), 0)
        << "ImageMagick's identify is missing (Debian package imagemagick)";
    CScratchFolder folder;
    CShapeLibrary library;
    for (int i = 0; i < 3; ++i)
        library.AddItem(rich_document::MakeGeometry(i + 1, nullptr), -1, nullptr);
    const std::string path = folder.File("three.sgl");
    ASSERT_TRUE(library.SaveToFile(path));
    CShapeLibrary reread;
    ASSERT_TRUE(reread.Open(path));

    const std::vector<BYTE> strip = reread.GetIconStrip();
    ASSERT_FALSE(strip.empty());
    const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, strip.size());
    std::memcpy(GlobalLock(block), strip.data(), strip.size());
    GlobalUnlock(block);
    const std::string bmp = folder.File("strip.bmp");
    EXPECT_TRUE(WriteDibToBmpFile(bmp, block));
    GlobalFree(block);
    // BMP3: the Windows 3 header of 40 bytes.
    EXPECT_EQ(RunShell("identify -format '%m %w x %h' \"" + bmp + "\" 2>&1"), "BMP3 87 x 29");
}

} // namespace
