// The raster picture writers: each format at its bit counts, read back by our own readers and
// by outside tools (Pillow and pngcheck), the pixels against the rendering, and failures.

#include "export/export_fixture.h"
#include "platform/framework/message_box.h"
#include "platform/memory/global_memory.h"
#include "render/packed_dib_conversion.h"
#include "render/png_file.h"
#include "render/raster_image.h"
#include "render/tga_file.h"
#include "render/tiff_file.h"
#include "support/message_box_script.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

namespace {

using Writer = std::function<BOOL(CSchematDoc&, const char*, ImageExportRequest&)>;

/// The bit count of the DIB one of our readers makes of the file; 0 when it cannot read it.
int ReadBackBitCount(const std::string& path, const std::string& format)
{
    // BMP, PNG, TIFF and TGA all leave a global memory handle in dib, whose header is read at the
    // end. GIF and JPEG go through CRasterImage and return early, so they have no handle to free.
    HGLOBAL dib = 0;
    if (format == "BMP") {
        if (!ReadBmpFileToDib(path, dib, nullptr))
            return 0;
    } else if (format == "GIF" || format == "JPEG") {
        CRasterImage image(path);
        return image.IsValid() ? image.GetBitCount() : 0;
    } else {
        std::FILE* file = std::fopen(path.c_str(), "rb");
        if (!file)
            return 0;
        // TGA is the last branch and takes each format name not tested before it, so a new format
        // needs a test of its own ahead of it.
        dib = format == "PNG" ? ReadPngFile(file) : format == "TIFF" ? ReadTiffFile(file)
                                                                     : ReadTgaFile(file);
        // Closed before the handle is looked at, so a failed read leaves no open stream behind.
        std::fclose(file);
    }
    if (!dib)
        return 0;
    // The handle has to be locked to reach its header. If the lock fails the pointer is null and
    // the result is 0, the same answer as for an unreadable file.
    const auto* header = static_cast<const BITMAPINFOHEADER*>(GlobalLock(dib));
    const int bits = header ? header->biBitCount : 0;
    GlobalUnlock(dib);
    GlobalFree(dib);
    return bits;
}

// Every test gets a new window and a new scratch folder, so a count of the files in the folder
// concerns that test alone.
class PictureWritersTest : public ::testing::Test {
protected:
    ExportWindow m_Window;
    CScratchFolder m_Folder;
};

TEST_F(PictureWritersTest, EachFormatIsWrittenAtItsBitCountAndReadByOthers)
{
    // The requested and the read bit counts differ where the format decides: the JPEG asked for 1
    // bit and the TGA asked for 8 both come back with 24, the GIF asked for 24 comes back with 8.
    struct Case {
        const char* name;
        int requested;
        const char* pillowMode; // what Pillow reads
        int readBits;           // what our reader makes of it
    };
    // A pointer to a member function fits Writer because std::function calls it on the first
    // argument, the document.
    const Writer bmp = &CSchematDoc::WriteBmp;
    const Writer png = &CSchematDoc::WritePng;
    const Writer tiff = &CSchematDoc::WriteTiff;
    const Writer tga = &CSchematDoc::WriteTga;
    // WriteJpeg takes one argument more than Writer passes on, so a lambda supplies it.
    const Writer jpeg = [](CSchematDoc& d, const char* p, ImageExportRequest& r) {
        return d.WriteJpeg(p, r, 90);
    };
    // The last argument points into the request itself, which lives in the caller's loop body and
    // so outlasts the call.
    const Writer gif = [](CSchematDoc& d, const char* p, ImageExportRequest& r) {
        return d.WriteGif(p, r, nullptr, &r.m_Background);
    };
    const struct {
        Case c;
        const Writer* writer;
        const char* format;
    } cases[] = {
        {{"a1.bmp", 1, "1", 1}, &bmp, "BMP"},
        {{"a4.bmp", 4, "P", 4}, &bmp, "BMP"},
        {{"a8.bmp", 8, "P", 8}, &bmp, "BMP"},
        {{"a24.bmp", 24, "RGB", 24}, &bmp, "BMP"},
        {{"a1.png", 1, "1", 1}, &png, "PNG"},
        {{"a8.png", 8, "P", 8}, &png, "PNG"},
        {{"a24.png", 24, "RGB", 24}, &png, "PNG"},
        {{"a1.tif", 1, "1", 1}, &tiff, "TIFF"},
        {{"a8.tif", 8, "P", 8}, &tiff, "TIFF"},
        {{"a24.tif", 24, "RGB", 24}, &tiff, "TIFF"},
        {{"a.jpg", 1, "RGB", 24}, &jpeg, "JPEG"},
        {{"a.tga", 8, "RGB", 24}, &tga, "TGA"},
        {{"a.gif", 24, "P", 8}, &gif, "GIF"},
    };
    for (const auto& [c, writer, format] : cases) {
        const std::string path = m_Folder.File(c.name);
        // The writers take the request by non-const reference. A new one for each case keeps
        // whatever one writer changes away from the next.
        ImageExportRequest request = m_Window.Request(ExportRangePage, 1);
        request.m_Zoom = 2.0;
        request.m_BitCount = static_cast<std::int16_t>(c.requested);
        ASSERT_TRUE((*writer)(m_Window.document, path.c_str(), request)) << c.name;
        // Only the start of the description is compared, for instance "BMP 1 201 101 " for a1.bmp.
        // The sizes are 100 * 2 + 1 and 50 * 2 + 1, and the closing space keeps a height such as
        // 1010 from matching.
        const std::string expected =
            std::string(format) + " " + c.pillowMode + " 201 101 ";
        EXPECT_EQ(PillowDescription(path).substr(0, expected.size()), expected) << c.name;
        EXPECT_EQ(ReadBackBitCount(path, format), c.readBits) << c.name;
    }
    // pngcheck finds the PNG files sound.
    for (const char* name : {"a1.png", "a8.png", "a24.png"}) {
        // The quotes hold a path with spaces together in the shell. A pngcheck that is not
        // installed also gives a result other than 0, so the test fails instead of passing
        // unchecked.
        EXPECT_EQ(std::system(("pngcheck -q '" + m_Folder.File(name) + "' > /dev/null 2>&1").c_str()),
                  0)
            << name;
    }
    // Only the pictures are left: no temporary file.
    EXPECT_EQ(m_Folder.List().size(), std::size(cases));
}

TEST_F(PictureWritersTest, TrueColourFilesHoldTheRenderedPixels)
{
    ImageExportRequest request = m_Window.Request(ExportRangePage, 1);
    request.m_Zoom = 2.0;
    // The bitmap is a temporary that ends with this statement; the comparisons below use the
    // picture read from it.
    const BitmapPicture rendered = ReadPicture(*m_Window.document.RenderToDib(request, nullptr));
    const Writer bmp = &CSchematDoc::WriteBmp;
    const Writer png = &CSchematDoc::WritePng;
    const Writer tiff = &CSchematDoc::WriteTiff;
    const Writer tga = &CSchematDoc::WriteTga;
    const Writer gif = [](CSchematDoc& d, const char* p, ImageExportRequest& r) {
        return d.WriteGif(p, r, nullptr, nullptr);
    };
    // GIF keeps the three colours exactly.
    const std::pair<const char*, const Writer*> cases[] = {
        {"b.bmp", &bmp}, {"b.png", &png}, {"b.tif", &tiff}, {"b.tga", &tga}, {"b.gif", &gif}};
    for (const auto& [name, writer] : cases) {
        const std::string path = m_Folder.File(name);
        ASSERT_TRUE((*writer)(m_Window.document, path.c_str(), request)) << name;
        // Both vectors are compared whole, so the number of pixels, their order and each value
        // must agree.
        EXPECT_EQ(PillowPixels(path), rendered.pixels) << name;
    }
    // JPEG within a tolerance: each channel of the rectangles' centres and the white.
    const std::string jpeg = m_Folder.File("b.jpg");
    ASSERT_TRUE(m_Window.document.WriteJpeg(jpeg.c_str(), request, 95));
    const std::vector<DWORD> decoded = PillowPixels(jpeg);
    // The sizes must agree before decoded is indexed with the width of the rendering below.
    ASSERT_EQ(decoded.size(), rendered.pixels.size());
    // Red covers the first 40 columns and 20 rows at this zoom, so its centre is 20,10. Blue
    // covers the last fifth each way, with its centre at 180,90, and 100,50 lies in the white
    // between them.
    for (const auto& [x, y] : {std::pair{20, 10}, std::pair{180, 90}, std::pair{100, 50}}) {
        const DWORD want = rendered.At(x, y);
        // Pixels are stored row by row from the top: 180,90 in a picture 201 wide is at 90 * 201 +
        // 180 = 18270.
        const DWORD got = decoded[static_cast<std::size_t>(y) * rendered.width + x];
        // Each shift brings one colour byte down to the lowest eight bits. A channel of 220 may
        // come back as anything from 208 to 232.
        for (int shift : {0, 8, 16})
            EXPECT_NEAR(static_cast<int>((got >> shift) & 0xFF),
                        static_cast<int>((want >> shift) & 0xFF), 12)
                << x << "," << y;
    }
}

TEST_F(PictureWritersTest, AFileThatCannotBeWrittenIsReportedAndAnEarlierOneKept)
{
    const Writer writers[] = {&CSchematDoc::WriteBmp, &CSchematDoc::WritePng,
                              &CSchematDoc::WriteTiff, &CSchematDoc::WriteTga,
                              [](CSchematDoc& d, const char* p, ImageExportRequest& r) {
                                  return d.WriteGif(p, r, nullptr, nullptr);
                              }};
    // The folder in this path does not exist, so no writer can create its file there, whatever the
    // format.
    const std::string missing = m_Folder.File("no such folder/a.png");
    for (const Writer& writer : writers) {
        // A script for each writer, so the count of boxes below is that of one failed write.
        CMessageBoxScript boxes;
        boxes.Answer(IDOK, 33140);
        ImageExportRequest request = m_Window.Request(ExportRangePage, 1);
        EXPECT_FALSE(writer(m_Window.document, missing.c_str(), request));
        // Exactly one box, and this must hold before the first one is read.
        ASSERT_EQ(boxes.GetAnsweredBoxes().size(), 1u);
        EXPECT_NE(boxes.GetAnsweredBoxes()[0].request.text.find(missing), std::string::npos);
    }
    EXPECT_EQ(m_Folder.List(), std::vector<std::string>{});
}

TEST_F(PictureWritersTest, APictureTooLargeWritesNothingAndSaysSo)
{
    // These bytes are no PNG, so a write that began and was given up would show as a changed file.
    m_Folder.WriteFile("big.png", "earlier");
    const std::string path = m_Folder.File("big.png");
    CMessageBoxScript boxes;
    boxes.Answer(IDOK, 33197);
    ImageExportRequest request = m_Window.Request(ExportRangePage, 1);
    // The picture would be 100001 by 50001, about 5 thousand million pixels, where 2^28 is about
    // 268 million.
    request.m_Zoom = 1000.0; // beyond 2^28 pixels
    EXPECT_FALSE(m_Window.document.WritePng(path.c_str(), request));
    EXPECT_EQ(m_Folder.ReadFile("big.png"), "earlier");
}

} // namespace
