// The library bar's drag data against an independent writer in Python (struct only, written from
// the data's layout): the bytes the bar offers for an item equal the script's, the script's
// bytes read back here and drop onto the bar as the item, and the record's packed DIB with a
// file header is a BMP that ImageMagick reads.

#include "commands/transfer_support.h"
#include "document/server_item.h"
#include "figures/group_figure.h"
#include "library/library.h"
#include "library/library_bar.h"
#include "library/library_object.h"
#include "platform/framework/frame_wnd.h"
#include "platform/gdi/bitmap.h"
#include "platform/memory/global_memory.h"
#include "platform/ole/data_object.h"
#include "platform/ole/data_source.h"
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

// Runs a command through the shell and returns what it printed on standard output. The exit status
// is dropped, so callers judge success by the text alone; a command that cannot be started gives
// an empty string.
std::string RunTransferShell(const std::string& command)
{
    // pclose is the deleter, so the pipe is closed on the way out of the function; a null pipe
    // never reaches it.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe)
        return {};
    std::string output;
    std::array<char, 4096> buffer{};
    // fread returns 0 at the end of the output, which ends the loop. A short read appends just the
    // bytes that came.
    while (const std::size_t read = std::fread(buffer.data(), 1, buffer.size(), pipe.get()))
        output.append(buffer.data(), read);
    return output;
}

// Standard error is merged into the result, so a Python traceback makes the string non-empty. The
// tests compare it with "" and thus print the traceback when the script fails. Callers put the
// quotes round their own paths.
std::string RunTransferTool(const std::string& arguments)
{
    return RunTransferShell(std::string("python3 \"") + SCHEMOGRAPH_TEST_DATA +
                            "/../library/tools/transfer_data.py\" " + arguments + " 2>&1");
}

// A file that cannot be opened gives an empty vector, not an error, so the tests that use the
// script's bytes first assert that there are some.
std::vector<BYTE> ReadFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Copies the bytes into a new movable global block and leaves the handle to the caller.
HGLOBAL BlockOfBytes(const std::vector<BYTE>& bytes)
{
    // At least one byte is asked for, because a movable block of size 0 has no memory to lock.
    const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, std::max<std::size_t>(bytes.size(), 1));
    if (!bytes.empty())
        std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
    GlobalUnlock(block);
    return block;
}

// Sets up a bar with one library whose single item carries the same values as the item the script
// writes. OurBytes and ScriptBytes then give the two sides of the comparison, so a change to a
// value in SetUp must be matched in the script.
class LibraryTransferGoldenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_Frame.CreateFrame(RECT{0, 0, 800, 600}, nullptr, false));
        ASSERT_TRUE(m_Bar.Create("Libraries", &m_Frame, CLibraryBar::kBarId,
                                 WS_CHILD | WS_VISIBLE | CBRS_ALIGN_LEFT));
        m_Bar.MoveWindow(0, 0, 200, 400);
        // The script's item: an empty group 120 x 60, its pin at its centre.
        auto library = std::make_unique<CShapeLibrary>();
        // Indexes 0 and 2 are filled and 1 is left out; the read-back test expects a font table of
        // size 2.
        FontDescription font;
        library->GetFontTable().Add(0, font.Set("Arial", 0, 0));
        library->GetFontTable().Add(2, font.Set("Symbol", 2, 0));
        auto figure = std::make_unique<CGroupFigure>();
        figure->Width.SetValue(120.0);
        figure->Height.SetValue(60.0);
        figure->LocPinX.SetValue(60.0);
        figure->LocPinY.SetValue(30.0);
        // One colour fills all 841 pixels, so the drop test can recognise the icon from a single
        // pixel.
        std::vector<DWORD> pixels(29 * 29, 0x336699);
        CBitmap icon;
        icon.CreateBitmap(29, 29, 1, 32, pixels.data());
        // The library takes over the figure here, and figure is null afterwards. The first item
        // gets index 0, which the next two calls rely on.
        library->AddItem(std::move(figure), -1, &icon);
        library->SetItemName(0, "Valve");
        library->SetItemPrompt(0, "Opens the line");
        m_Bar.AddLibrary(std::move(library));
        // BuildItemTransferData is called without an index, so the item has to be selected
        // beforehand.
        m_Bar.SelectItem(0);
    }
    // Runs before m_Bar is destroyed, so the library goes with its modified flag cleared, even
    // after a drop has added an item.
    void TearDown() override { m_Bar.GetLibrary(0)->SetModified(FALSE); }

    // Copies the bar's block into a vector and frees the block, as it belongs to the caller. When
    // the bar builds nothing the vector is empty.
    std::vector<BYTE> OurBytes()
    {
        const HGLOBAL block = m_Bar.BuildItemTransferData();
        std::vector<BYTE> bytes;
        if (!block)
            return bytes;
        bytes.resize(GlobalSize(block));
        std::memcpy(bytes.data(), GlobalLock(block), bytes.size());
        GlobalUnlock(block);
        GlobalFree(block);
        return bytes;
    }

    // Uses EXPECT_EQ because a fatal ASSERT cannot be used in a function that returns a value.
    // After a failure the result may be empty, which the callers check.
    std::vector<BYTE> ScriptBytes()
    {
        const std::string path = m_Folder.File("golden.bin");
        EXPECT_EQ(RunTransferTool("write \"" + path + "\""), "");
        return ReadFileBytes(path);
    }

    CScratchFolder m_Folder;
    // The frame is declared before the bar, its child window, so the bar is destroyed first.
    CFrameWnd m_Frame;
    CLibraryBar m_Bar;
};

TEST_F(LibraryTransferGoldenTest, TheBarsBytesForAnItemAreTheScriptsBytes)
{
    const std::vector<BYTE> ours = OurBytes();
    const std::vector<BYTE> golden = ScriptBytes();
    // Without this check, two empty results would compare as equal and the test would pass.
    ASSERT_FALSE(golden.empty()) << "the script wrote nothing";
    // Counts the equal leading bytes. If ours has 10 bytes and the script's 12 with the first 10
    // alike, differs ends at 10, the shorter length, and only the size check fails; a mismatch at
    // index 5 stops it at 5.
    std::size_t differs = 0;
    while (differs < ours.size() && differs < golden.size() && ours[differs] == golden[differs])
        ++differs;
    EXPECT_EQ(ours.size(), golden.size());
    EXPECT_EQ(differs, std::min(ours.size(), golden.size())) << "first difference at " << differs;
}

TEST_F(LibraryTransferGoldenTest, TheScriptsBytesReadBackAndDropOntoTheBarAsTheItem)
{
    const std::vector<BYTE> golden = ScriptBytes();
    ASSERT_FALSE(golden.empty());
    NativeClipboardData read = CSchmSrvrItem::ReadNativeData(BlockOfBytes(golden), nullptr);
    EXPECT_EQ(read.flags, 0);
    ASSERT_NE(read.figure, nullptr);
    ASSERT_EQ(read.figure->GetChildCount(), 1);
    const CFigure& item = *read.figure->GetChildren()[0];
    EXPECT_NE(dynamic_cast<const CGroupFigure*>(&item), nullptr);
    EXPECT_DOUBLE_EQ(item.Width.GetValue(), 120.0);
    EXPECT_DOUBLE_EQ(item.LocPinY.GetValue(), 30.0);
    ASSERT_NE(read.fonts, nullptr);
    EXPECT_EQ(read.fonts->GetSize(), 2);
    ASSERT_NE(read.libraryObject, nullptr);
    EXPECT_EQ(read.libraryObject->m_Name, "Valve");
    EXPECT_EQ(read.libraryObject->m_Prompt, "Opens the line");
    // A 40-byte header and 29 x 29 pixels of 4 bytes make 3404 bytes. A row is 116 bytes, already
    // a multiple of 4, so there is no padding to add.
    EXPECT_EQ(read.libraryObject->m_Picture.size(), 40u + 29 * 29 * 4);

    // Dropped with Ctrl onto the left half of the item: a copy before it, with its icon.
    COleDataSource source;
    source.CacheGlobalData(LibraryObjectClipboardFormat(), BlockOfBytes(golden));
    COleDataObject data;
    data.Attach(&source);
    const CRect cell = m_Bar.GetItemRect(0);
    const CPoint left(cell.left + 2, cell.CenterPoint().y);
    ASSERT_EQ(m_Bar.OnBarDragEnter(&data, MK_CONTROL, left), CLibraryBar::kEffectCopyItem);
    ASSERT_TRUE(m_Bar.OnBarDrop(&data, CLibraryBar::kEffectCopyItem, left));
    CShapeLibrary& library = *m_Bar.GetLibrary(0);
    // Both items now have the same name and prompt, so it is the count that shows a copy was made
    // and not a move.
    ASSERT_EQ(library.GetItemCount(), 2);
    EXPECT_EQ(library.GetItemName(0), "Valve");
    EXPECT_EQ(library.GetItemPrompt(0), "Opens the line");
    // Index 14 * 29 + 14 = 420 is the centre pixel, the same whether rows run from the top or the
    // bottom. The mask leaves out the high byte, which is not part of the colour.
    EXPECT_EQ(library.GetItemIcon(0)->pixels[14 * 29 + 14] & 0xFFFFFF, 0x336699u);
}

TEST_F(LibraryTransferGoldenTest, TheRecordsPictureWithAFileHeaderIsABmpThatImageMagickReads)
{
    // Checked first, so that a machine without the tool reports that and not a picture mismatch.
    ASSERT_EQ(std::system("command -v identify >/dev/null 2>&1"), 0)
        << "ImageMagick's identify is missing (Debian package imagemagick)";
    const std::string data = m_Folder.File("ours.bin");
    {
        const std::vector<BYTE> ours = OurBytes();
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before the script opens it.
        std::ofstream(data, std::ios::binary)
            .write(reinterpret_cast<const char*>(ours.data()), static_cast<long>(ours.size()));
    }
    const std::string bmp = m_Folder.File("icon.bmp");
    ASSERT_EQ(RunTransferTool("bmp \"" + data + "\" \"" + bmp + "\""), "");
    // With standard error merged in, a warning from identify would also break the exact match.
    EXPECT_EQ(RunTransferShell("identify -format '%m %w x %h' \"" + bmp + "\" 2>&1"),
              "BMP3 29 x 29");
}

} // namespace
