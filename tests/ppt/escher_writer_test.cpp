/*
 * Checks the records, lengths, shape ids and marks that the escher writers produce, largely by
 * comparing numbers at worked-out byte offsets. Containers are opened, filled and closed innermost
 * first, and their lengths are read after closing. CPptEscherWriter keeps its clusters in a stream
 * of their own and writes the drawing group separately, while CEscherWriter holds the group and
 * the drawing in one stream. One test compares a whole small drawing with bytes from a Python
 * script.
 */
#include "ppt/export/escher_properties.h"
#include "ppt/export/escher_writer.h"
#include "ppt_test_support.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

using namespace ppt_test;

namespace {

using Clusters = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

/// A drawing whose group container holds `shapes` FSPs, each with a new id.
void WriteDrawingWithShapes(CEscherWriter& writer, int shapes)
{
    // Each CloseContainer ends the innermost open container, so the two closes at the end match
    // these two opens and complete both lengths.
    writer.OpenContainer(CEscherWriter::kDgContainer, 0);
    writer.OpenContainer(CEscherWriter::kSpgrContainer, 0);
    for (int i = 0; i < shapes; ++i)
        writer.WriteShapeAtom(1, 0xA00, 0);
    writer.CloseContainer();
    writer.CloseContainer();
}

Clusters ClustersOf(const std::vector<std::uint8_t>& bytes, std::size_t at, std::size_t count)
{
    Clusters clusters;
    // An entry takes 8 bytes and has the number of ids used in its second word. The start is a
    // byte offset, so the same helper reads a separate cluster stream and a table inside a drawing
    // group.
    for (std::size_t i = 0; i < count; ++i)
        clusters.emplace_back(U32At(bytes, at + 8 * i), U32At(bytes, at + 8 * i + 4));
    return clusters;
}

} // namespace

TEST(EscherWriterTest, ShapeIdsAreCountedInClustersOf1024)
{
    struct Case {
        int shapes;
        Clusters clusters;
    };
    // A cluster holds 1024 ids, and another is opened only when a shape needs it: 1024 shapes stay
    // in one, 1025 give 1024 and 1. Without shapes the table still has one entry, made of zeros.
    const Case cases[] = {
        {1500, {{1, 1024}, {1, 476}}},
        {1024, {{1, 1024}}},
        {1025, {{1, 1024}, {1, 1}}},
        {3, {{1, 3}}},
        {0, {{0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shapes);
        CMemoryStream stream(0, 4096);
        CPptEscherWriter writer(stream, 1);
        WriteDrawingWithShapes(writer, c.shapes);
        const std::vector<std::uint8_t> clusters = StreamBytes(writer.GetClusterStream());
        ASSERT_EQ(clusters.size(), 8 * c.clusters.size());
        EXPECT_EQ(ClustersOf(clusters, 0, c.clusters.size()), c.clusters);
        EXPECT_EQ(writer.GetClusterCount(), c.clusters.size());
        // The FDG holds the shapes counted and the last id handed out.
        const std::vector<std::uint8_t> bytes = StreamBytes(stream);
        EXPECT_EQ(U32At(bytes, 16), static_cast<std::uint32_t>(c.shapes));
        // Ids start at 1024, so the last of n is 1023 + n, or 2523 for 1500 shapes. A drawing
        // without shapes gives 0, not 1023. The offset 20 is two headers of 8 bytes and the 4 byte
        // count.
        EXPECT_EQ(U32At(bytes, 20), c.shapes == 0 ? 0u : 1023u + c.shapes);
    }
}

// The cluster table stands ahead of the drawing, yet its size is known only once the shapes are
// written. The drawing must therefore start at 48: 8 + 8 for the headers, 16 for the fixed fields
// and 2 * 8 for the entries.
TEST(EscherWriterTest, DrawingGroupOpensRoomForFurtherClusters)
{
    CMemoryStream stream(0, 4096);
    CEscherWriter writer(stream, 1);
    writer.OpenContainer(CEscherWriter::kDggContainer, 0);
    WriteDrawingWithShapes(writer, 1500);
    writer.CloseContainer();
    writer.Finish(nullptr);
    const std::vector<std::uint8_t> bytes = StreamBytes(stream);
    // DggContainer, FDGG with two FIDCL entries, then the drawing.
    EXPECT_EQ(U32At(bytes, 0), 0xF000000Fu);
    EXPECT_EQ(U32At(bytes, 4), bytes.size() - 8);
    EXPECT_EQ(U32At(bytes, 8), 0xF0060000u);
    EXPECT_EQ(U32At(bytes, 12), 16u + 2 * 8);
    // One past the last id, 1023 + 1500 = 2523. The next field, too, is one more than the number
    // of clusters: 3 for two entries.
    EXPECT_EQ(U32At(bytes, 16), 1024u + 1500); // spidMax
    EXPECT_EQ(U32At(bytes, 20), 3u);           // cidcl
    EXPECT_EQ(U32At(bytes, 24), 1500u);        // cspSaved
    EXPECT_EQ(U32At(bytes, 28), 1u);           // cdgSaved
    EXPECT_EQ(ClustersOf(bytes, 32, 2), (Clusters{{1, 1024}, {1, 476}}));
    EXPECT_EQ(U32At(bytes, 48), 0xF002000Fu);
    EXPECT_EQ(U32At(bytes, 52), bytes.size() - 56);
}

// A null rectangle stands for the outermost group. The inner length is 24 for the FSPGR plus 16
// for the FSP, and the outer adds the 8 byte header to give 48. No drawing container is open here,
// and the FSP has id 0.
TEST(EscherWriterTest, PatriarchGroupHasAnEmptyRectangleAndFlags5)
{
    CMemoryStream stream(0, 256);
    CEscherWriter writer(stream, 1);
    writer.AddGroupShape(nullptr, 0, nullptr, nullptr, FALSE, FALSE);
    EXPECT_EQ(writer.GetGroupDepth(), 1);
    writer.EndGroup();
    const std::vector<std::uint8_t> expected = Bytes()
                                                   .U32(0xF003000F)
                                                   .U32(48)
                                                   .U32(0xF004000F)
                                                   .U32(40)
                                                   .U32(0xF0090001)
                                                   .U32(16)
                                                   .U32(0)
                                                   .U32(0)
                                                   .U32(-32767)
                                                   .U32(-32767)
                                                   .U32(0xF00A0002)
                                                   .U32(8)
                                                   .U32(0)
                                                   .U32(5)
                                                   .data;
    EXPECT_EQ(StreamBytes(stream), expected);
}

TEST(EscherWriterTest, NestedGroupFlagsFollowTheFlipsAndDepth)
{
    struct Case {
        BOOL flipX;
        BOOL flipY;
        LONG rotation;
        std::uint32_t flags;
    };
    // The flags start from 0x201; flipX adds 0x40 and flipY 0x80, so both give 0x2C1. The rotation
    // leaves the flags alone and shows up as a property instead.
    const Case cases[] = {
        {FALSE, FALSE, 0, 0x201},
        {TRUE, FALSE, 0, 0x241},
        {FALSE, TRUE, 0, 0x281},
        {TRUE, TRUE, 9000, 0x2C1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        CMemoryStream stream(0, 256);
        CEscherWriter writer(stream, 1);
        writer.AddGroupShape(nullptr, 0, nullptr, nullptr, FALSE, FALSE);
        // Later offsets count from here, behind the records of the first group, so the size of
        // that group does not enter the sums.
        const std::uint32_t start = stream.Tell();
        const CLongRect rect(1, 2, 3, 4);
        writer.AddGroupShape(&rect, c.rotation, nullptr, nullptr, c.flipX, c.flipY);
        std::vector<std::uint8_t> bytes = StreamBytes(stream);
        // SpgrContainer, SpContainer, FSPGR (8 + 16), then the FSP.
        const std::size_t fsp = start + 16 + 24;
        EXPECT_EQ(U32At(bytes, fsp), 0xF00A0002u);
        EXPECT_EQ(U32At(bytes, fsp + 12), c.flags);
        const std::size_t next = fsp + 16;
        // Without a rotation the record after the FSP is 0xF010. With one, a property table of a
        // single entry comes there, 1 << 4 | 3 = 0x0013, and its value follows the 8 byte header
        // and the 2 byte id.
        if (c.rotation == 0) {
            EXPECT_EQ(U32At(bytes, next), 0xF0100000u);
        } else {
            EXPECT_EQ(U32At(bytes, next), 0xF00B0013u);
            EXPECT_EQ(U16At(bytes, next + 8), 0x0004);
            EXPECT_EQ(U32At(bytes, next + 10), 90u << 16);
        }
        // A group inside this one, at depth 2, carries the child flag; so does a shape there.
        const std::uint32_t inner = stream.Tell();
        writer.AddGroupShape(&rect, 0, nullptr, nullptr, FALSE, FALSE);
        const std::uint32_t shape = stream.Tell();
        writer.WriteShapeAtom(1, 0xA00, 0);
        bytes = StreamBytes(stream);
        // Two container headers and the FSPGR take 16 + 24 = 40 bytes, and the flags lie 12
        // further on, after the header and the id of the FSP. The child flag is 0x002, which turns
        // 0x201 into 0x203 and 0xA00 into 0xA02.
        EXPECT_EQ(U32At(bytes, inner + 40 + 12), 0x203u);
        EXPECT_EQ(U32At(bytes, shape + 12), 0xA02u);
    }
}

TEST(EscherWriterTest, ShapesAfterANestedGroupClosedAreNotCounted)
{
    CMemoryStream stream(0, 512);
    CPptEscherWriter writer(stream, 1);
    writer.OpenContainer(CEscherWriter::kDgContainer, 0);
    writer.AddGroupShape(nullptr, 0, nullptr, nullptr, FALSE, FALSE); // counted
    const CLongRect rect(0, 0, 10, 10);
    writer.AddGroupShape(&rect, 0, nullptr, nullptr, FALSE, FALSE); // counted
    writer.WriteShapeAtom(1, 0xA00, 0);                             // counted
    writer.EndGroup();
    writer.WriteShapeAtom(1, 0xA00, 0); // the group container closed: not counted
    EXPECT_EQ(writer.GetShapeCount(), 3u);
    writer.EndGroup();
    writer.CloseContainer();
    // The uncounted shape still uses up an id: the drawing reports 3 shapes, but the cluster holds
    // the four ids 1024 to 1027, and the last of them is the one the drawing records.
    const std::vector<std::uint8_t> bytes = StreamBytes(stream);
    EXPECT_EQ(U32At(bytes, 16), 3u);
    EXPECT_EQ(U32At(bytes, 20), 1027u);
    EXPECT_EQ(ClustersOf(StreamBytes(writer.GetClusterStream()), 0, 1), (Clusters{{1, 4}}));
}

TEST(EscherWriterTest, InsertedSpaceGrowsEnclosingContainersAndMovesMarks)
{
    for (const BOOL inclusive : {TRUE, FALSE}) {
        SCOPED_TRACE(inclusive);
        CMemoryStream stream(0, 256);
        CEscherWriter writer(stream, 1);
        writer.OpenContainer(0xF003, 0);
        writer.WriteAtomHeader(4, 0xF00D, 0, 0);
        stream.WriteUInt32(0x11111111);
        writer.OpenContainer(0xF004, 0);
        writer.WriteAtomHeader(4, 0xF00E, 0, 0);
        stream.WriteUInt32(0x22222222);
        // This is 8 + 12 + 8 + 12 = 40. The outer container starts at 0, the inner one at 20 and
        // its atom at 28, so their lengths are read at 4, 24 and 32 below.
        const std::uint32_t p = stream.Tell();
        // One mark lies at the gap and one just before it. The first has to move by 6 with the
        // bytes behind it, the second must stay.
        writer.AddPptMark(7, p);
        writer.AddPptMark(8, p - 1);
        // Written records inside the gap's containers, then the gap filled.
        writer.WriteAtomHeader(4, 0xF00F, 0, 0);
        stream.WriteUInt32(0x33333333);
        // InsertSpace opens the gap at the current position and leaves the stream there, so the
        // new bytes can be written straight into it.
        stream.Seek(p);
        writer.InsertSpace(6, inclusive);
        EXPECT_EQ(stream.Tell(), p);
        stream.Write("ABCDEF", 6);
        // The stream goes back to its end before the containers close, so that both lengths take
        // in the record moved behind the gap.
        stream.Seek(kStreamEnd);
        writer.CloseContainer();
        writer.CloseContainer();
        EXPECT_TRUE(writer.SeekToPptMark(7));
        EXPECT_EQ(stream.Tell(), p + 6);
        EXPECT_TRUE(writer.SeekToPptMark(8));
        EXPECT_EQ(stream.Tell(), p - 1);
        const std::vector<std::uint8_t> bytes = StreamBytes(stream);
        ASSERT_EQ(bytes.size(), 8u + 12 + 8 + 12 + 6 + 12);
        EXPECT_EQ(U32At(bytes, 4), bytes.size() - 8);
        EXPECT_EQ(U32At(bytes, 24), bytes.size() - 28);
        // A record that ends at the gap takes it only when the gap is not inclusive.
        EXPECT_EQ(U32At(bytes, 32), inclusive ? 4u : 10u);
        EXPECT_EQ(std::string(bytes.begin() + p, bytes.begin() + p + 6), "ABCDEF");
        EXPECT_EQ(U32At(bytes, p + 6), 0xF00F0000u);
        EXPECT_EQ(U32At(bytes, p + 14), 0x33333333u);
    }
}

// A memory stream without a buffer moves the bytes after the gap at once and patches lengths
// in place; with a buffer in front the writer seeks and writes piece by piece. Both leave the
// same bytes, gap included, the same lengths and marks, for gaps shorter and longer than what
// follows and for more than one piece to move.
TEST(EscherWriterTest, InsertedSpaceAndPatchesGiveTheSameBytesInPlaceAndPieceByPiece)
{
    const struct {
        std::uint32_t after;
        std::uint32_t gap;
        BOOL inclusive;
    } cases[] = {{40, 6, TRUE}, {40, 6, FALSE},       {5, 64, TRUE},
                 {0, 12, TRUE}, {300000, 100, FALSE}, {600000, 70000, TRUE}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.after << " after, gap " << c.gap);
        const auto write = [&c](CMemoryStream& stream) {
            CEscherWriter writer(stream, 1);
            writer.OpenContainer(0xF003, 0);
            writer.OpenContainer(0xF004, 0);
            writer.WriteAtomHeader(4, 0xF00D, 0, 0);
            stream.WriteUInt32(0x11111111);
            const std::uint32_t p = stream.Tell();
            writer.AddPptMark(7, p);
            // Here p is 8 + 8 + 12 = 28, so this mark is at 22. The 4 bytes patched there later
            // end at 26, ahead of the gap, and must land in the same place on both streams.
            writer.AddPptMark(8, p - 6);
            // A tail of fewer than 8 bytes cannot hold a record header, so it is written as bare
            // bytes.
            if (c.after >= 8) {
                writer.WriteAtomHeader(c.after - 8, 0xF00F, 0, 0);
                // The bytes i * 7 alone would repeat every 256. Adding i / 251 shifts the pattern
                // as it goes on, so a piece moved to a place 256 bytes off would still be noticed.
                for (std::uint32_t i = 8; i < c.after; ++i)
                    stream.WriteByte(static_cast<std::uint8_t>(i * 7 + i / 251));
            } else {
                for (std::uint32_t i = 0; i < c.after; ++i)
                    stream.WriteByte(static_cast<std::uint8_t>(0xA0 + i));
            }
            stream.Seek(p);
            writer.InsertSpace(c.gap, c.inclusive);
            EXPECT_EQ(stream.Tell(), p);
            writer.PatchPptMark(8, 0x55AA55AA);
            stream.Seek(kStreamEnd);
            writer.CloseContainer();
            writer.CloseContainer();
            // Ppt marks share the lookup with plain marks and are told apart by the kPptMark bit.
            // The mark at p moves even when nothing follows it: with a gap of 12 it becomes 40,
            // although the data end at 28.
            EXPECT_EQ(writer.Lookup(7 | CEscherWriter::kPptMark), p + c.gap);
            stream.Flush();
            return StreamBytes(stream);
        };
        CMemoryStream direct(0, 256);
        // Size 0 selects the path that works in place. The assertion on the other stream makes
        // sure it has a buffer, as otherwise both runs would take the same path and the comparison
        // would prove nothing.
        direct.SetBufferSize(0);
        CMemoryStream buffered(0, 256);
        ASSERT_NE(buffered.GetBufferSize(), 0);
        const std::vector<std::uint8_t> bytes = write(direct);
        // Nothing after the gap: nothing moves and the data ends where it did.
        EXPECT_EQ(bytes.size(), 8u + 8 + 12 + (c.after != 0 ? c.gap + c.after : 0));
        EXPECT_TRUE(bytes == write(buffered));
        EXPECT_EQ(U32At(bytes, 4), bytes.size() - 8);
    }
}

TEST(EscherWriterTest, FortyNestedContainersCloseWithTheirLengths)
{
    CMemoryStream stream(0, 1024);
    CEscherWriter writer(stream, 1);
    constexpr int kDepth = 40;
    for (int i = 0; i < kDepth; ++i)
        writer.OpenContainer(0xF003, 0);
    EXPECT_EQ(writer.GetDepth(), kDepth);
    writer.WriteAtomHeader(0, 0xF00A, 0, 0);
    for (int i = 0; i < kDepth; ++i)
        writer.CloseContainer();
    const std::vector<std::uint8_t> bytes = StreamBytes(stream);
    ASSERT_EQ(bytes.size(), 8u * (kDepth + 1));
    // Container i has its header at 8 * i and covers all headers after it. The outermost holds 39
    // containers and the atom, 40 * 8 = 320 bytes, and the innermost only the 8 bytes of the empty
    // atom.
    for (int i = 0; i < kDepth; ++i)
        EXPECT_EQ(U32At(bytes, 8 * i + 4), 8u * (kDepth - i)) << i;
}

TEST(EscherWriterTest, MarksRecordsAndColors)
{
    CMemoryStream stream(0, 256);
    CEscherWriter writer(stream, 1);
    // Add keeps the first value of a key, Set overwrites it and Replace also returns the old one.
    // Lookup gives 0 for a missing key, so Contains is needed to tell that from a stored 0.
    writer.Add(5, 10);
    writer.Add(5, 11);
    EXPECT_EQ(writer.Lookup(5), 10u);
    writer.Set(5, 12);
    EXPECT_EQ(writer.Lookup(5), 12u);
    EXPECT_EQ(writer.Replace(5, 13), 12u);
    writer.Remove(5);
    EXPECT_FALSE(writer.Contains(5));
    EXPECT_EQ(writer.Lookup(5), 0u);
    EXPECT_FALSE(writer.SeekToMark(5));

    // Type, version and instance are given only at EndRecord, which completes the header with 2 <<
    // 4 | 1 = 0x0021 and the length 8. The mark on the second number lets it be filled in after
    // the record is closed.
    writer.BeginRecord();
    stream.WriteUInt32(0xAABBCCDD);
    writer.AddPptMark(1, stream.Tell());
    stream.WriteUInt32(0);
    writer.EndRecord(0x03EE, 1, 2);
    EXPECT_TRUE(writer.PatchPptMark(1, 0x12345678));
    EXPECT_FALSE(writer.PatchPptMark(2, 1));
    EXPECT_EQ(StreamBytes(stream),
              Bytes().U16(0x0021).U16(0x03EE).U32(8).U32(0xAABBCCDD).U32(0x12345678).data);

    // FindRecordType stops at the header of a match and returns to where it began when there is
    // none, so the position is 0 in both cases.
    stream.Seek(0);
    EXPECT_TRUE(writer.FindRecordType(0x03EE));
    EXPECT_EQ(stream.Tell(), 0u);
    EXPECT_FALSE(writer.FindRecordType(0xF00A));
    EXPECT_EQ(stream.Tell(), 0u);

    // TRUE exchanges the lowest and the third byte, FALSE keeps the order. The top byte is dropped
    // either way.
    EXPECT_EQ(CEscherWriter::ToEscherColor(0xFF112233, TRUE), 0x00332211u);
    EXPECT_EQ(CEscherWriter::ToEscherColor(0xFF112233, FALSE), 0x00112233u);
}

TEST(EscherWriterTest, SmallDrawingEqualsTheGoldenBytes)
{
    // The script prints the expected bytes as hex on lines named drawing, pattern and group.
    // Without a successful run there is nothing to compare, so the test stops at the assertion.
    const std::string golden =
        RunCommand(std::string(kPython) + " \"" + ToolsFolder() + "/escher_golden.py\"");
    ASSERT_NE(golden.find("exit=0"), std::string::npos) << golden;

    CMemoryStream stream(0, 1024);
    CMemoryStream pictures(0, 1024);
    CPptEscherWriter writer(stream, 1);
    writer.OpenContainer(CEscherWriter::kDgContainer, 0);
    writer.AddGroupShape(nullptr, 0, nullptr, nullptr, FALSE, FALSE);
    const CLongRect groupRect(10, 20, 300, 400);
    writer.AddGroupShape(&groupRect, 0, nullptr, nullptr, FALSE, FALSE);
    const struct {
        std::uint32_t color;
        LONG rotation;
        CLongRect anchor;
    } shapes[] = {{0x0000FF, 0, CLongRect(40, 30, 100, 200)},
                  {0x00FF00, 9000, CLongRect(60, 50, 70, 80)}};
    for (const auto& shape : shapes) {
        writer.OpenContainer(CEscherWriter::kSpContainer, 0);
        writer.WriteShapeAtom(1, 0xA00, 0);
        // AddRotation adds nothing for 0, so the first shape writes a table of one entry and the
        // second a table of two.
        CEscherPropertyList properties;
        properties.AddSimple(0x0181, shape.color);
        properties.AddRotation(shape.rotation);
        properties.Write(stream, 3);
        writer.WriteClientAnchor(shape.anchor);
        writer.CloseContainer();
    }
    writer.EndGroup();
    // The inner group is closed by now, so this shape belongs to the outer one.
    writer.OpenContainer(CEscherWriter::kSpContainer, 0);
    writer.WriteShapeAtom(75, 0xA00, 0);
    CEscherPropertyList picture;
    picture.AddSimple(0x0104, 1, TRUE);
    picture.Write(stream, 3);
    writer.WriteClientAnchor(CLongRect(2, 1, 3, 4));
    writer.CloseContainer();
    writer.EndGroup();
    writer.CloseContainer();
    EXPECT_EQ(Hex(StreamBytes(stream)), LineValue(golden, "drawing"));

    const std::uint8_t rows[] = {0x7E, 0xBD, 0xDB, 0xE7, 0xE7, 0xDB, 0xBD, 0x7E};
    // The blip gets number 1, the value the picture shape already carries in 0x0104. It is added
    // before WriteDrawingGroup, so the group is compared with a blip in the store.
    EXPECT_EQ(writer.GetBlipStore().AddPatternBlip(pictures, rows), 1);
    EXPECT_EQ(Hex(StreamBytes(pictures)), LineValue(golden, "pattern"));

    CMemoryStream group(0, 1024);
    writer.WriteDrawingGroup(group);
    EXPECT_EQ(Hex(StreamBytes(group)), LineValue(golden, "group"));
    EXPECT_EQ(writer.GetDrawingGroupSize(), group.GetEndOfData());
}

TEST(EscherWriterTest, RotatedRectangleTurnsAboutItsCentre)
{
    const struct {
        LONG rotation;
        CLongRect moved;
        std::uint32_t property;
    } cases[] = {
        {9000, CLongRect(-25, -75, 74, -26), 270u << 16},
        {-9000, CLongRect(-74, 25, 25, 74), 90u << 16},
        {27000, CLongRect(-74, 25, 25, 74), 90u << 16},
        {0, CLongRect(0, 0, 99, 49), 360u << 16},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rotation);
        EscherShapeRecord record{c.rotation, CLongRect(0, 0, 99, 49)};
        CEscherPropertyList properties;
        CEscherWriter::GetRotatedRect(record, properties);
        EXPECT_EQ(record.rect, c.moved);
        // The call also rewrites the record's rotation, which goes in as hundredths of a degree
        // and comes out as the 16.16 property value. The same record must not be passed in again
        // as if its unit had not changed.
        EXPECT_EQ(record.rotation, static_cast<LONG>(c.property));
        std::uint32_t value = 0;
        EXPECT_TRUE(properties.Find(0x0004, &value));
        EXPECT_EQ(value, c.property);
    }
}
