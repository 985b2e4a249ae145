/*
 * Tests how pictures are stored in the Escher part of a PowerPoint file. CEscherBlipStore appends
 * each picture as a record to a pictures stream, remembers its offset and size, and later writes a
 * container with one 44-byte FBSE entry per picture. The entries either point into the pictures
 * stream or are followed by a copy of the record. Two tests save a record to a scratch file and
 * have a Python script read it, so the result is also checked by code that shares nothing with the
 * writer. The last test has CEscherWriter put the store into a drawing stream that is already
 * written.
 */
#include "figures/metafile_figure.h"
#include "figures/picture_figure.h"
#include "platform/gdi/bitmap.h"
#include "platform/metafile/enh_metafile.h"
#include "platform/metafile/metafile_dc.h"
#include "ppt/export/escher_blip_store.h"
#include "ppt/export/escher_properties.h"
#include "ppt/export/escher_writer.h"
#include "ppt_test_support.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <vector>

using namespace ppt_test;

namespace {

void SaveBytes(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    // Opened as binary so that no byte is changed. The stream closes at the end of this function,
    // so the data is in the file before a script is started on it.
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

/// A 32 x 16 bitmap: red and green on top, blue and white below.
HBITMAP MakeQuarters()
{
    constexpr int kWidth = 32;
    constexpr int kHeight = 16;
    std::vector<DWORD> pixels;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            // A pixel is 0x00RRGGBB, with red in the high part, the reverse of what RGB() builds.
            // The four quarters differ in colour, so a picture that is flipped, mirrored or has
            // red and blue swapped shows up in the tests.
            const bool right = x >= kWidth / 2;
            const bool bottom = y >= kHeight / 2;
            pixels.push_back(!bottom ? (right ? 0x0000FF00 : 0x00FF0000)
                                     : (right ? 0x00FFFFFF : 0x000000FF));
        }
    return CreateBitmap(kWidth, kHeight, 1, 32, pixels.data());
}

/// An enhanced metafile whose frame is filled red.
HENHMETAFILE MakeRedEmf()
{
    // The frame is in hundredths of a millimetre: 2540 by 1270 is 1 by 0.5 inch, which at 96 dots
    // per inch is the 96 by 48 filled below.
    const RECT frame{0, 0, 2540, 1270};
    std::unique_ptr<CMetaFileDC> dc = CreateEnhMetaFile(nullptr, nullptr, &frame, nullptr);
    dc->FillSolidRect(0, 0, 96, 48, RGB(220, 0, 0));
    return CloseEnhMetaFile(std::move(dc));
}

// Reads a line with three numbers from the script's output. The colours may be off by 40 because
// JPEG does not keep them exactly. The ASSERT leaves only this helper, and the calling test goes
// on.
void ExpectBlipNear(const std::string& output, const std::string& name, int r, int g, int b)
{
    const std::string value = LineValue(output, name);
    int got[3] = {-1, -1, -1};
    ASSERT_EQ(std::sscanf(value.c_str(), "%d,%d,%d", &got[0], &got[1], &got[2]), 3) << output;
    EXPECT_NEAR(got[0], r, 40) << name;
    EXPECT_NEAR(got[1], g, 40) << name;
    EXPECT_NEAR(got[2], b, 40) << name;
}

} // namespace

TEST(EscherBlipStoreTest, PictureBecomesAJpegBlipThatPillowDecodes)
{
    CPictureFigure picture;
    picture.SetBitmap(MakeQuarters(), 0, 0, 0);
    CEscherBlipStore store(2);
    CMemoryStream pictures(0, 4096);
    // Moves the blip away from 0, so that an offset that was never filled in would be noticed.
    pictures.WriteUInt32(0x01020304); // the blip starts at offset 4
    const CLongRect rect(0, 0, 31, 15);
    ASSERT_EQ(store.WriteBlip(pictures, &picture, &rect), 1);
    const EscherBlip* blip = store.GetBlip(1);
    ASSERT_NE(blip, nullptr);
    EXPECT_EQ(blip->m_Offset, 4u);
    EXPECT_EQ(blip->m_Kind, EscherBlipKind::Jpeg);
    // The header is 8 bytes of record header, 16 of id and one more byte. The record's length
    // field leaves out its own 8 bytes, hence the m_DataSize + 17 further down.
    EXPECT_EQ(blip->m_HeaderSize, 25u);
    std::vector<std::uint8_t> bytes = StreamBytes(pictures);
    // With the marker gone, the positions below count from the start of the record.
    bytes.erase(bytes.begin(), bytes.begin() + 4);
    ASSERT_EQ(bytes.size(), 25u + blip->m_DataSize);
    EXPECT_EQ(U32At(bytes, 8), 1u); // the id's counter
    // The last of the 25 header bytes; the JPEG data starts right after it.
    EXPECT_EQ(bytes[24], 0xFF);

    CScratchFolder folder;
    const std::string path = folder.File("blip.jpg.record");
    SaveBytes(path, bytes);
    // The paths are quoted because a folder name may contain spaces.
    const std::string output = RunCommand(std::string(kPython) + " \"" + ToolsFolder() +
                                          "/check_blips.py\" jpeg \"" + path + "\" 32 16");
    // Checked first and with an ASSERT, since the lines below mean nothing if the script failed.
    // The full output is shown in that case.
    ASSERT_NE(output.find("exit=0"), std::string::npos) << output;
    EXPECT_EQ(LineValue(output, "word"), "f01d46a0");
    EXPECT_EQ(LineValue(output, "length"), std::to_string(blip->m_DataSize + 17));
    EXPECT_EQ(LineValue(output, "size"), "32x16");
    ExpectBlipNear(output, "topleft", 255, 0, 0);
    ExpectBlipNear(output, "topright", 0, 255, 0);
    ExpectBlipNear(output, "bottomleft", 0, 0, 255);
    ExpectBlipNear(output, "bottomright", 255, 255, 255);
}

TEST(EscherBlipStoreTest, MetafileBecomesADeflatedEmfBlip)
{
    CMetafileFigure figure;
    ASSERT_TRUE(figure.SetMetafile(MakeRedEmf()));
    // The first call, without a buffer, only asks for the size, and the second one fills the
    // buffer.
    const UINT size = GetEnhMetaFileBits(figure.GetMetafile(), 0, nullptr);
    std::vector<std::uint8_t> emf(size);
    ASSERT_EQ(GetEnhMetaFileBits(figure.GetMetafile(), size, emf.data()), size);

    CEscherBlipStore store(2);
    CMemoryStream pictures(0, 4096);
    // Both edges belong to the rectangle, so 0 to 999 is 1000 wide. At 360 per unit this is the
    // 360000 expected in the header below, and the 500 of the height become 180000.
    const CLongRect rect(0, 0, 999, 499);
    ASSERT_EQ(store.WriteBlip(pictures, &figure, &rect), 1);
    const EscherBlip* blip = store.GetBlip(1);
    EXPECT_EQ(blip->m_Kind, EscherBlipKind::Emf);
    // 8 bytes of record header, 16 of id and 34 of metafile header. The length field counts 50 of
    // them, all but the first 8.
    EXPECT_EQ(blip->m_HeaderSize, 58u);

    CScratchFolder folder;
    const std::string record = folder.File("blip.emf.record");
    const std::string original = folder.File("figure.emf");
    SaveBytes(record, StreamBytes(pictures));
    SaveBytes(original, emf);
    const std::string output =
        RunCommand(std::string(kPython) + " \"" + ToolsFolder() + "/check_blips.py\" emf \"" +
                   record + "\" \"" + original + "\"");
    ASSERT_NE(output.find("exit=0"), std::string::npos) << output;
    EXPECT_EQ(LineValue(output, "word"), "f01a3d40");
    EXPECT_EQ(LineValue(output, "length"), std::to_string(blip->m_DataSize + 50));
    // The header holds two sizes: the first is that of the whole metafile, the later one that of
    // the deflated data that is really stored.
    EXPECT_EQ(LineValue(output, "header"), std::to_string(size) + ",0,0,102,51,360000,180000," +
                                               std::to_string(blip->m_DataSize) + ",0,254");
    EXPECT_EQ(LineValue(output, "same"), "1");
}

TEST(EscherBlipStoreTest, PictureWithoutBytesAddsNoBlip)
{
    CPictureFigure empty; // no bitmap: no JPEG
    CEscherBlipStore store(2);
    CMemoryStream pictures(0, 256);
    const CLongRect rect(0, 0, 9, 9);
    // Blip numbers start at 1, so 0 can stand for no blip. A refused picture must also leave the
    // stream untouched, or the bytes in it would belong to no entry.
    EXPECT_EQ(store.WriteBlip(pictures, &empty, &rect), 0);
    EXPECT_EQ(store.GetCount(), 0);
    EXPECT_EQ(pictures.GetEndOfData(), 0u);
    CEscherPropertyList list(&store, &pictures, rect);
    EXPECT_FALSE(list.AddPictureBlip(&empty));
    // The property that names the blip must be missing too, since it would point to an entry that
    // does not exist.
    EXPECT_FALSE(list.Find(0x0104, nullptr));
    // The next picture is blip 1, where its FBSE points.
    CPictureFigure picture;
    picture.SetBitmap(MakeQuarters(), 0, 0, 0);
    EXPECT_TRUE(list.AddPictureBlip(&picture));
    std::uint32_t pib = 0;
    EXPECT_TRUE(list.Find(0x0104, &pib));
    EXPECT_EQ(pib, 1u);
}

TEST(EscherBlipStoreTest, StoreListsEveryKindAsAnFbse)
{
    CEscherBlipStore store(2);
    CMemoryStream empty(0, 64);
    // A store without blips takes no room at all; not even an empty container is written.
    EXPECT_EQ(store.GetSize(nullptr), 0u);
    store.Write(empty, nullptr);
    EXPECT_EQ(empty.GetEndOfData(), 0u);

    CMemoryStream pictures(0, 4096);
    const std::uint8_t rows[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // Neither this nor the EMF data is a complete picture. The two calls below only wrap the bytes
    // they are given and do not decode them.
    const std::vector<std::uint8_t> jpeg = {0xFF, 0xD8, 0xFF, 0xD9};
    const std::vector<std::uint8_t> emf(200, 0x41);
    EXPECT_EQ(store.WriteJpegBlip(pictures, jpeg), 1);
    EXPECT_EQ(store.WriteEmfBlip(pictures, emf, nullptr), 2);
    EXPECT_EQ(store.AddPatternBlip(pictures, rows), 3);
    // kind and mac are the first two bytes of an entry's body, and they differ only for the EMF.
    // type is the record type expected in the pictures stream.
    const struct {
        std::uint32_t kind;
        std::uint32_t mac;
        std::uint16_t type;
    } kinds[] = {{5, 5, 0xF01D}, {2, 4, 0xF01A}, {7, 7, 0xF01F}};

    CMemoryStream delayed(0, 1024);
    // Without a pictures stream the entries stand alone, and each one gives the offset of its
    // record.
    store.Write(delayed, nullptr);
    std::vector<std::uint8_t> bytes = StreamBytes(delayed);
    const std::vector<std::uint8_t> picturesBytes = StreamBytes(pictures);
    // 8 bytes of container header and three entries of 44, each with a header of 8 and a body of
    // 36.
    ASSERT_EQ(bytes.size(), 8u + 3 * 44);
    EXPECT_EQ(store.GetSize(nullptr), bytes.size());
    EXPECT_EQ(U32At(bytes, 0), 0xF001001Fu); // BStoreContainer
    EXPECT_EQ(U32At(bytes, 4), 3u * 44);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const std::size_t at = 8 + 44 * static_cast<std::size_t>(i);
        // The shift is done before the OR: kind 5 gives 0x50, and with the version 2 the whole
        // value is 0xF0070052.
        EXPECT_EQ(U32At(bytes, at), 0xF0070000u | kinds[i].kind << 4 | 2);
        EXPECT_EQ(U32At(bytes, at + 4), 36u);
        EXPECT_EQ(bytes[at + 8], kinds[i].kind);
        EXPECT_EQ(bytes[at + 9], kinds[i].mac);
        EXPECT_EQ(U32At(bytes, at + 10), static_cast<std::uint32_t>(i + 1));
        std::uint32_t size = 0;
        EscherBlipKind kind{};
        ASSERT_TRUE(store.GetBlipInfo(i + 1, &size, &kind));
        EXPECT_EQ(static_cast<std::uint32_t>(kind), kinds[i].kind);
        EXPECT_EQ(U32At(bytes, at + 28), size);
        EXPECT_EQ(U32At(bytes, at + 32), 1u);
        // foDelay points at the blip's record in the pictures stream.
        const std::uint32_t offset = U32At(bytes, at + 36);
        EXPECT_EQ(U16At(picturesBytes, offset + 2), kinds[i].type);
        // The entry's size covers the whole record, while the record's own length leaves out its 8
        // header bytes.
        EXPECT_EQ(U32At(picturesBytes, offset + 4) + 8, size);
        EXPECT_EQ(U32At(bytes, at + 40), 0u);
    }
    // There are three blips, so number 4 is refused.
    EXPECT_FALSE(store.GetBlipInfo(4, nullptr, nullptr));

    // With the blip stream each FBSE is followed by its record.
    CMemoryStream inline_(0, 4096);
    // A position that is neither the start nor the end. Write has to read the records through this
    // stream and must then put the position back.
    pictures.Seek(7);
    store.Write(inline_, &pictures);
    EXPECT_EQ(pictures.Tell(), 7u);
    bytes = StreamBytes(inline_);
    EXPECT_EQ(bytes.size(), store.GetSize(&pictures));
    EXPECT_EQ(bytes.size(), 8u + 3 * 44 + picturesBytes.size());
    std::size_t at = 8;
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const std::uint32_t size = U32At(bytes, at + 28);
        // The record now belongs to the entry, so the entry's length grows by its size and the
        // offset is 0.
        EXPECT_EQ(U32At(bytes, at + 4), 36u + size);
        EXPECT_EQ(U32At(bytes, at + 36), 0u);
        const std::uint32_t offset = store.GetBlip(i + 1)->m_Offset;
        const std::vector<std::uint8_t> record(bytes.begin() + static_cast<std::ptrdiff_t>(at + 44),
                                               bytes.begin() +
                                                   static_cast<std::ptrdiff_t>(at + 44 + size));
        std::vector<std::uint8_t> original(picturesBytes.begin() + offset,
                                           picturesBytes.begin() + offset + size);
        // Bytes 2 and 3 hold the record type, low byte first. An inline record has 0xF018 plus the
        // kind, so kind 5 gives 0xF01D, stored as 1D F0. For the three kinds used here this is the
        // same type as in the pictures stream.
        original[2] = static_cast<std::uint8_t>((0xF018 + kinds[i].kind) & 0xFF);
        original[3] = 0xF0;
        EXPECT_EQ(record, original);
        // The entries differ in length here, so each one is found by stepping over the one before
        // it.
        at += 44 + size;
    }
}

TEST(EscherBlipStoreTest, BlipIdsCountFromOneInEveryStore)
{
    const std::vector<std::uint8_t> jpeg = {0xFF, 0xD8, 0xFF, 0xD9};
    // The second round must start at 1 again, which shows that the counter belongs to the store
    // and not to the process.
    for (int run = 0; run < 2; ++run) {
        CEscherBlipStore store(2);
        CMemoryStream pictures(0, 256);
        for (std::uint32_t id = 1; id <= 3; ++id) {
            // The same bytes are added three times and must still give three blips, each with its
            // own id.
            store.WriteJpegBlip(pictures, jpeg);
            EXPECT_EQ(
                U32At(std::vector<std::uint8_t>(store.GetBlip(static_cast<int>(id))->m_Id,
                                                store.GetBlip(static_cast<int>(id))->m_Id + 16),
                      0),
                id);
        }
    }
    std::uint32_t a[3] = {1, 2, 3};
    std::uint32_t b[3] = {1, 2, 3};
    EXPECT_TRUE(EqualTriples(a, b));
    // Only the last element differs now, so a comparison that stops early would fail here.
    b[2] = 4;
    EXPECT_FALSE(EqualTriples(a, b));
}

TEST(EscherBlipStoreTest, FinishInsertsTheStoreAfterTheDrawingGroupAtom)
{
    CMemoryStream stream(0, 1024);
    CMemoryStream pictures(0, 1024);
    CEscherWriter writer(stream, 1);
    writer.OpenContainer(CEscherWriter::kDggContainer, 0);
    writer.OpenContainer(CEscherWriter::kDgContainer, 0);
    writer.AddGroupShape(nullptr, 0, nullptr, nullptr, FALSE, FALSE);
    writer.EndGroup();
    writer.CloseContainer();
    const std::uint8_t rows[8] = {};
    // The blip is added when the drawing is already closed, so its entry has to be put in front of
    // bytes that are in the stream by then.
    writer.GetBlipStore().AddPatternBlip(pictures, rows);
    writer.CloseContainer();
    // Taken after the outer container is closed, so any growth from here on comes from Finish: one
    // container header of 8 bytes and one entry of 44.
    const std::uint32_t before = stream.GetEndOfData();
    writer.Finish(nullptr);
    const std::vector<std::uint8_t> bytes = StreamBytes(stream);
    ASSERT_EQ(bytes.size(), before + 8u + 44);
    EXPECT_EQ(U32At(bytes, 4), bytes.size() - 8); // the DggContainer grew
    // 8 bytes for the header of the outer container, 8 for that of the FDGG, 16 for its fixed
    // fields and 8 for its single entry make 40.
    const std::size_t store = 8 + 8 + 16 + 8;     // after the FDGG with one FIDCL entry
    EXPECT_EQ(U32At(bytes, store), 0xF001001Fu);
    // The pattern is kind 7, which gives 0x70, and the version 2 makes it 0x72.
    EXPECT_EQ(U32At(bytes, store + 8), 0xF0070072u);
    // 8 + 44 is 52, the length of the inserted store, so the drawing begins directly after it.
    EXPECT_EQ(U32At(bytes, store + 52), 0xF002000Fu); // the drawing follows
    EXPECT_EQ(U32At(bytes, 16), 1025u);               // spidMax
    EXPECT_EQ(U32At(bytes, 20), 2u);                  // cidcl
    EXPECT_EQ(U32At(bytes, 24), 1u);                  // cspSaved
}
