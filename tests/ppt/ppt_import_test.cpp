/*
 * Builds PowerPoint record streams in memory, wraps them in compound files and checks what the
 * importer reads from them and makes of them in a drawing. Most tests describe a Presentation,
 * turn it into bytes with Build, sometimes append or overwrite records, and pass it to Imported,
 * which writes the file and constructs a CPptImporter over it. Construction already reads the
 * persist directory and the slide lists, so the directory tests look at the importer before Import
 * runs, while the import tests call Import and then inspect the pages, colours and fonts. Further
 * tests compare two ways of walking the same records, hold memory use under a bound and compare
 * saved documents byte by byte.
 */
#include "document/page.h"
#include "document/schemat_doc.h"
#include "figures/group_figure.h"
#include "ppt/import/ppt_document_stream.h"
#include "ppt/import/ppt_import_fuzz.h"
#include "ppt/import/ppt_importer.h"
#include "ppt_fixture.h"
#include "ppt_test_support.h"
#include "storage/api/sv_storage.h"
#include "storage/stream/memory_stream.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string_view>

using namespace ppt_fixture;

namespace {

namespace fs = std::filesystem;

/// A folder of its own for the test's files, removed afterwards.
class ScratchFolder {
public:
    ScratchFolder()
    {
        // The process id keeps test programs running side by side apart, and the counter keeps
        // folders within one process apart, as when a test holds two Imported objects at once.
        m_Path = fs::temp_directory_path() /
                 ("ppt_import_" + std::to_string(::getpid()) + "_" + std::to_string(s_Next++));
        fs::create_directories(m_Path);
    }
    ~ScratchFolder()
    {
        // The calls taking an error code report failure through it instead of throwing, which a
        // destructor must not do. Owner permissions are added back to the folder first, because
        // removing its entries needs write and search permission on the folder itself.
        std::error_code ignored;
        fs::permissions(m_Path, fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(m_Path, ignored);
    }
    std::string File(const std::string& name) const { return (m_Path / name).string(); }

private:
    // One counter for the whole process. It is a plain int, so folders have to be made from one
    // thread at a time.
    inline static int s_Next = 0;
    fs::path m_Path;
};

// Returns the file's bytes. A file that cannot be opened gives an empty vector and no error, so
// tests that depend on real content check for emptiness or compare with known bytes.
ByteVec ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return ByteVec(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

/// A new document with its first page, as the import command makes it.
struct NewDocument {
    // The importer places the first slide on an existing page, so the contents must be set up
    // before an importer is given the document.
    NewDocument() { document.InitNewContents(); }
    CSchematDoc document;
};

/// The presentation written as a compound file and read by an importer.
struct Imported {
    explicit Imported(const Presentation& presentation,
                      const std::optional<ByteVec>& pictures = std::nullopt)
        : Imported(presentation.Build(), pictures)
    {
    }
    // Writes the file and constructs the importer but does not call Import, which is left to the
    // test. The result of the write is kept in a member, since a fatal googletest assertion
    // returns from its function and cannot be used in a constructor.
    explicit Imported(const ByteVec& stream, const std::optional<ByteVec>& pictures = std::nullopt)
    {
        path = scratch.File("deck.ppt");
        written = WriteCompoundFile(path, stream, pictures);
        importer = std::make_unique<CPptImporter>(&target.document, path);
    }
    CDrawing& Drawing() { return target.document.GetDrawing(); }

    // Member order matters: members are destroyed in reverse, so the importer goes first, while
    // the document it points to still exists, and the folder with the file goes last. Moving the
    // importer above the target would leave it with a dangling document pointer during
    // destruction.
    ScratchFolder scratch;
    std::string path;
    bool written = false;
    NewDocument target;
    std::unique_ptr<CPptImporter> importer;
};

// Slide ids count from 256 and drawing ids from 2, since the master's drawing has id 1. The slides
// refer to the master by 0x80000000. For two slides the second has slide id 257 and drawing id 3.
// In the built stream persist id 1 is the document, 2 the master and 3 the first slide.
Presentation SlidesOf(int count)
{
    Presentation presentation;
    for (int i = 0; i < count; ++i)
        presentation.slides.push_back(Page{static_cast<std::uint32_t>(256 + i), 0x80000000u, 0,
                                           std::nullopt, true,
                                           static_cast<std::uint16_t>(2 + i), {}, std::nullopt});
    return presentation;
}

/// Appends a persist directory of one id and a user edit to a built stream.
ByteVec AppendEdit(ByteVec stream, std::uint32_t id, std::uint32_t offset, std::uint32_t seed)
{
    // The directory atom will start where the stream now ends, so its offset has to be taken
    // before anything is appended. The edit written afterwards points back to it.
    const auto directory = static_cast<std::uint32_t>(stream.size());
    // A directory word holds the first id in its low 20 bits and the number of ids above them.
    // Here the count is 1, so id 3 gives 0x00100003, followed by that id's offset.
    stream = Cat({stream, Atom(6002, U32s({id | 1u << 20, offset}))});
    // The fourth word is the directory's offset, the fifth the persist id of the document, which
    // is 1, and the sixth the seed. Six words and two 16-bit values make a body of 28 bytes, 36
    // with the record header.
    ByteVec edit = U32s({0, 0x03000000, 0, directory, 1, seed});
    Put16(edit, 1);
    Put16(edit, 0);
    return Cat({stream, Atom(4085, edit)});
}

} // namespace

// ---- Record reading.

TEST(PptRecordTest, FindRecordSkipsAndFindsAtTheStart)
{
    // With 8-byte headers the five records start at 0, 9, 17, 26 and 35, and the stream is 44
    // bytes long. The records of type 7 are the first, third, fourth and fifth.
    const ByteVec bytes = Cat({Atom(7, {1}), Atom(9, {}), Atom(7, {2}), Atom(7, {3}), Atom(7, {4})});
    ByteVec copy = bytes;
    CMemoryStream stream(copy.data(), static_cast<std::uint32_t>(copy.size()), kStreamRead);
    PptRecordHeader header;
    // The last argument is the number of matches to pass over, so 2 skips the records at 0 and 17
    // and answers the one at 26. As a header is asked for, the stream is left at the body, at 34.
    ASSERT_TRUE(CPptImporter::FindRecord(stream, 7, static_cast<std::uint32_t>(bytes.size()),
                                         &header, 2));
    EXPECT_EQ(header.position, 9u + 8 + 9); // the third of type 7
    EXPECT_EQ(stream.Tell(), header.GetBodyStart());
    // Without a header out the stream stands at the found header.
    stream.Seek(0);
    // The end of 100 lies past the 44 bytes of the stream, which does not keep a record inside
    // them from being found.
    ASSERT_TRUE(CPptImporter::FindRecord(stream, 9, 100, nullptr, 0));
    EXPECT_EQ(stream.Tell(), 9u);
    // A match at the start is found even with an end not beyond the start.
    stream.Seek(9);
    EXPECT_TRUE(CPptImporter::FindRecord(stream, 9, 9, &header, 0));
    // Nothing found: back at the start.
    stream.Seek(9);
    EXPECT_FALSE(CPptImporter::FindRecord(stream, 11, static_cast<std::uint32_t>(bytes.size()),
                                          &header, 0));
    EXPECT_EQ(stream.Tell(), 9u);
}

// In little-endian order the bytes give word 0x012F, so version 15 and instance 0x12, type 0x03EE
// and length 0x12345678. Byte-swapped they give word 0x2F01, so version 1 and instance 0x2F0, type
// 0xEE03 and length 0x78563412.
TEST(PptRecordTest, HeadersReadInOnePieceMatchTheirFieldsReadOneByOne)
{
    // Whole headers and headers cut short at every byte, little-endian and byte-swapped: the
    // fields, the position after and the end-of-file flag are those of field-by-field reads.
    const ByteVec bytes = {0x2F, 0x01, 0xEE, 0x03, 0x78, 0x56, 0x34, 0x12, 0xAA};
    // Sizes 0 to 7 cut the header short, 8 is a whole header, and 9 leaves one byte after it that
    // neither way of reading may consume.
    for (const BOOL swap : {FALSE, TRUE})
        for (std::size_t size = 0; size <= bytes.size(); ++size) {
            ByteVec first(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size));
            ByteVec second = first;
            CMemoryStream whole(first.data(), static_cast<std::uint32_t>(size), kStreamRead);
            CMemoryStream fields(second.data(), static_cast<std::uint32_t>(size), kStreamRead);
            whole.SetByteSwap(swap);
            fields.SetByteSwap(swap);
            PptRecordHeader header;
            ReadPptRecordHeader(whole, header);
            // The fields start at zero so that one the cut leaves without data is compared as a
            // defined value.
            std::uint16_t word = 0;
            std::uint16_t type = 0;
            std::uint32_t length = 0;
            fields.ReadUInt16(word);
            fields.ReadUInt16(type);
            fields.ReadUInt32(length);
            SCOPED_TRACE(testing::Message() << size << " bytes, swap " << swap);
            EXPECT_EQ(header.word, word);
            EXPECT_EQ(header.version, word & 0xF);
            EXPECT_EQ(header.instance, word >> 4);
            EXPECT_EQ(header.type, type);
            EXPECT_EQ(header.length, length);
            EXPECT_EQ(header.position, 0u);
            EXPECT_EQ(whole.Tell(), fields.Tell());
            EXPECT_EQ(whole.IsEof(), fields.IsEof());
        }
}

TEST(PptRecordTest, ListsRunAcrossBlocksBothWays)
{
    ByteVec bytes;
    // Empty atoms are 8 bytes long, so record i stands at 8 * i. Type 5 goes to the indexes
    // divisible by 3 and type 6 to the rest, so the last record of type 5 is number 147 and the
    // last two records are of type 6.
    for (int i = 0; i < 150; ++i)
        bytes = Cat({bytes, Atom(static_cast<std::uint16_t>(i % 3 == 0 ? 5 : 6), {})});
    CMemoryStream stream(bytes.data(), static_cast<std::uint32_t>(bytes.size()), kStreamRead);
    PptRecordList list(stream, static_cast<std::uint32_t>(bytes.size()));
    // Building a list reads headers through the stream but puts it back where it stood, so a
    // caller can go on reading from the same place.
    EXPECT_EQ(stream.Tell(), 0u);
    ASSERT_EQ(list.GetCount(), 150u);
    int forward = 0;
    for (PptRecordHeader* header = list.First(); header; header = list.Next())
        EXPECT_EQ(header->position, 8u * static_cast<std::uint32_t>(forward++));
    EXPECT_EQ(forward, 150);
    int backward = 0;
    for (PptRecordHeader* header = list.Last(); header; header = list.Previous())
        EXPECT_EQ(header->position, 8u * static_cast<std::uint32_t>(149 - backward++));
    EXPECT_EQ(backward, 150);

    // Find: mode 0 from the first, 1 after the cursor, 2 round to where it began.
    EXPECT_EQ(list.Find(5, 0)->position, 0u);
    // From the last record, 149, nothing follows, so mode 1 finds no type 5 and leaves the cursor
    // alone. Mode 2 goes on from the beginning and meets record 0.
    list.Last();
    EXPECT_EQ(list.Find(5, 1), nullptr);
    EXPECT_EQ(list.GetCurrent()->position, 149u * 8); // the cursor stayed
    EXPECT_EQ(list.Find(5, 2)->position, 0u);
    PptRecordHeader found;
    list.Last();
    list.Previous(); // 148 = 3 * 49 + 1: of type 6
    EXPECT_TRUE(list.FindHeader(6, 1, found));
    EXPECT_EQ(found.position, 149u * 8);

    // A list of a container's children; an atom lists nothing.
    ByteVec nested = Cat({Container(1, {Atom(2, {}), Atom(3, {9, 9})}), Atom(4, {})});
    CMemoryStream inner(nested.data(), static_cast<std::uint32_t>(nested.size()), kStreamRead);
    // An end of 0 makes Load take the record at the stream's position as the parent and list its
    // direct children. The container holds types 2 and 3, and the atom of type 4 behind it must
    // not appear.
    list.Load(inner, FALSE, 0);
    ASSERT_EQ(list.GetCount(), 2u);
    EXPECT_EQ(list.Last()->type, 3);
    // The nested bytes are 8 for the container's header, 8 and 10 for its children and 8 for the
    // last atom, 34 in all. Position 26 is therefore that atom, which has no children to list.
    inner.Seek(static_cast<std::uint32_t>(nested.size()) - 8);
    list.Load(inner, FALSE, 0);
    EXPECT_EQ(list.GetCount(), 0u);
}

TEST(PptRecordTest, SchemeColoursAreColorrefs)
{
    // Each colour takes four bytes: red, green, blue and one that is left out of the result.
    // Colour 1 starts at byte 4, so 0x11, 0x22, 0x33 become 0x332211 and the 0x44 is dropped. An
    // index past the eight colours answers 0.
    PptColorScheme scheme;
    scheme.bytes[4] = 0x11;
    scheme.bytes[5] = 0x22;
    scheme.bytes[6] = 0x33;
    scheme.bytes[7] = 0x44;
    EXPECT_EQ(scheme.GetColor(1), 0x332211u);
    EXPECT_EQ(scheme.GetColor(8), 0u);
    EXPECT_EQ(DefaultColorScheme().GetColor(4), RGB(0x00, 0xCC, 0x99));
    EXPECT_EQ(DefaultColorScheme().GetColor(7), RGB(0xB2, 0xB2, 0xB2));
}

// Pages are found again by their stream position: in any order of positions, the map answers
// as a tree would, keeping the first value stored for each position.
TEST(PptRecordTest, PositionMapKeepsTheFirstValueInAnyOrder)
{
    const struct {
        const char* name;
        std::vector<std::uint32_t> positions;
    } cases[] = {
        {"rising", {8, 100, 260, 4000}},
        {"falling", {4000, 260, 100, 8, 0}},
        {"repeated at the end", {8, 100, 100, 100}},
        {"repeated below the end", {8, 100, 260, 100, 8, 260}},
        {"below, then above, then below again",
         {500, 20, 700, 30, 20, 600, 700, 30, 0xFFFFFFFF, 0}},
        {"zero first", {0, 0, 1, 0}},
    };
    for (const auto& c : cases) {
        PptPositionMap<int> map;
        // The standard map serves as the model, because emplace has the same contract: a position
        // already present keeps its value and the insert reports false.
        std::map<std::uint32_t, int> model;
        for (std::size_t i = 0; i < c.positions.size(); ++i) {
            const std::uint32_t position = c.positions[i];
            // The value stored is the index of the insert, so a later one replacing the first
            // would show. In "repeated at the end" position 100 must keep value 1, not 2 or 3.
            const bool stored = map.Insert(position, static_cast<int>(i));
            EXPECT_EQ(stored, model.emplace(position, static_cast<int>(i)).second)
                << c.name << " at " << i;
        }
        // The probes mix positions present in some cases with neighbours present in none: 7 and 99
        // lie just below the stored 8 and 100, where a search off by one would answer wrongly.
        for (std::uint32_t probe :
             {0u, 7u, 8u, 20u, 30u, 99u, 100u, 260u, 500u, 600u, 700u, 4000u, 0xFFFFFFFFu}) {
            const int* found = map.Find(probe);
            const auto expected = model.find(probe);
            ASSERT_EQ(found != nullptr, expected != model.end()) << c.name << " " << probe;
            if (found != nullptr) {
                EXPECT_EQ(*found, expected->second) << c.name << " " << probe;
            }
        }
    }
}

// The walks over a document stream decode headers from its bytes; through any other stream they
// read each header. Over the same bytes both give the same records, answers, stream position
// and end-of-data flag: for a table of record runs and for runs of random records.
namespace {

/// Records of a few types, some of them containers of more, with lengths true, short, long or
/// near 2^32, and the run cut anywhere.
ByteVec RandomRecords(std::mt19937& random, int depth)
{
    ByteVec bytes;
    // An empty run is possible too, as the count goes from 0 to 4.
    const int count = static_cast<int>(random() % 5);
    for (int i = 0; i < count; ++i) {
        const std::uint16_t type = static_cast<std::uint16_t>(random() % 4 + 1);
        // Containers appear at depths 0 to 2 only, so at depth 3 there are just atoms and the
        // recursion ends.
        const bool container = depth < 3 && random() % 3 == 0;
        ByteVec body = container ? RandomRecords(random, depth + 1)
                                 : ByteVec(random() % 6, static_cast<std::uint8_t>(random()));
        std::optional<std::uint32_t> length;
        // Five draws of eight keep the true length. The others claim up to 11 bytes more, half the
        // body, or a value from 0xFFFFFFF8 to 0xFFFFFFFF. With the last kind 32-bit sums wrap: a
        // body at 16 plus 0xFFFFFFF8 comes to 8, which would send a walk backwards.
        switch (random() % 8) {
        case 0: length = static_cast<std::uint32_t>(body.size()) + random() % 12; break;
        case 1: length = static_cast<std::uint32_t>(body.size() / 2); break;
        case 2: length = 0xFFFFFFF8u + random() % 8; break;
        default: break;
        }
        bytes = Cat({bytes, Record(type, static_cast<std::uint16_t>(random() % 3),
                                   container ? 0xF : 0, body, length)});
    }
    // Only the outermost run is cut, since cutting an inner one would merely give its container a
    // shorter body. The new size is below the old one, so at least a byte goes.
    if (depth == 0 && !bytes.empty() && random() % 2 == 0)
        bytes.resize(random() % bytes.size());
    return bytes;
}

/// What an operation over one of the two streams showed.
struct WalkTrace {
    std::vector<std::uint64_t> seen;
    std::uint32_t tell = 0;
    BOOL eof = FALSE;
    StreamError error = kStreamNoError;
    // The defaulted comparison covers all four members, so a member added to the trace is compared
    // without further work.
    bool operator==(const WalkTrace&) const = default;
};

void NoteHeader(WalkTrace& trace, const PptRecordHeader& header)
{
    // Both values are 32 bits wide, so position and length share one number without overlapping.
    // The widening comes before the shift, which would otherwise push the position out of a 32-bit
    // value.
    trace.seen.push_back(std::uint64_t{header.position} << 32 | header.length);
    trace.seen.push_back(std::uint64_t{header.word} << 16 | header.type);
}

void NoteStream(WalkTrace& trace, const CStream& stream)
{
    // The stream's state after an operation counts as part of its answer: callers go on reading
    // from there, so a faster walk that left another position or flag would change what they read
    // next.
    trace.tell = stream.Tell();
    trace.eof = stream.IsEof();
    trace.error = stream.GetError();
}

/// Every operation from every start (one of them after a read that ran short) over the stream.
std::vector<WalkTrace> TraceWalks(CStream& stream, std::uint32_t size)
{
    std::vector<WalkTrace> traces;
    // Besides the beginning and the end, the starts include one that often falls inside a record,
    // and one three bytes before the end, where no whole header fits. For runs of three bytes or
    // fewer that last one becomes 0.
    const std::vector<std::uint32_t> starts = {0, 8, size / 2, size > 3 ? size - 3 : 0, size};
    // The ends are the true size, 20 bytes beyond the data, a third of the way in, and the largest
    // 32-bit value, so walks are stopped by the given end as well as by running out of bytes.
    const std::vector<std::uint64_t> ends = {size, std::uint64_t{size} + 20, size / 3,
                                             0xFFFFFFFFull};
    // The error state is cleared first so that one operation's failure does not reach the next
    // trace. With a short read asked for, up to 16 bytes are read after the seek, and the
    // operation then begins from the position and the end-of-file flag this leaves.
    const auto startAt = [&](std::uint32_t start, bool shortRead) {
        stream.ClearError();
        stream.Seek(start);
        if (shortRead) {
            BYTE scratch[16];
            stream.Read(scratch, sizeof scratch);
        }
    };
    for (const std::uint32_t start : starts)
        for (const bool shortRead : {false, true})
            for (const std::uint64_t end : ends) {
                // Walks that read a little of each body and stop after a few records.
                for (const int stopAfter : {1, 3, 1000}) {
                    startAt(start, shortRead);
                    WalkTrace trace;
                    int visits = 0;
                    WalkPptRecords(stream, end, [&](const PptRecordHeader& header) {
                        NoteHeader(trace, header);
                        // The position seen inside the visit is noted as well, because a visitor
                        // reads the body straight from where the walk left the stream.
                        trace.seen.push_back(stream.Tell());
                        BYTE body[3] = {};
                        // The type modulo 4 gives 0 to 3 bytes, which fits the buffer. The visit
                        // thereby moves the stream by an amount unrelated to the record's length,
                        // and the walk still has to find the next header.
                        trace.seen.push_back(stream.Read(body, header.type % 4));
                        return ++visits < stopAfter;
                    });
                    NoteStream(trace, stream);
                    traces.push_back(trace);
                }
                const auto end32 =
                    static_cast<std::uint32_t>(std::min<std::uint64_t>(end, 0xFFFFFFFF));
                // Neither the generator nor the tables give a record type 9, so it stands for
                // searches that run through without a match.
                for (const std::uint16_t type : {1, 3, 4, 9})
                    for (const int skip : {0, 1, 2})
                        for (const bool withHeader : {false, true}) {
                            startAt(start, shortRead);
                            WalkTrace trace;
                            PptRecordHeader header;
                            // Searches with and without a header are both traced because they
                            // leave the stream in different places, at the body or at the header.
                            // When no header is passed, the default one is noted for both streams
                            // alike.
                            trace.seen.push_back(CPptImporter::FindRecord(
                                stream, type, end32, withHeader ? &header : nullptr, skip));
                            NoteHeader(trace, header);
                            NoteStream(trace, stream);
                            traces.push_back(trace);
                        }
                // The end of 0 lists the children of the record at the start position, while the
                // other lists the records from there up to the given end.
                for (const std::uint32_t listEnd : {0u, end32}) {
                    startAt(start, shortRead);
                    WalkTrace trace;
                    PptRecordList list;
                    list.Load(stream, FALSE, listEnd);
                    for (PptRecordHeader* header = list.First(); header; header = list.Next())
                        NoteHeader(trace, *header);
                    NoteStream(trace, stream);
                    traces.push_back(trace);
                }
            }
    return traces;
}

/// Reads a first field of (type % 5) bytes and a 16-bit second one from the stream's position
/// and adds the header and both fields to the trace.
void TraceTwoFields(CStream& stream, const PptRecordHeader& header,
                    std::vector<std::uint64_t>& trace)
{
    // The type modulo 5 gives 0 to 4 bytes. The buffer starts at zero, so bytes not read count as
    // zero, and they are joined below with the first as the lowest, as a little-endian field of
    // that width.
    BYTE first[4] = {};
    stream.Read(first, header.type % 5u);
    std::uint16_t second = 0;
    stream.ReadUInt16(second);
    trace.insert(trace.end(), {std::uint64_t{header.position} << 32 | header.length,
                               std::uint64_t{header.word} << 16 | header.type,
                               std::uint64_t{first[0]} | std::uint64_t{first[1]} << 8 |
                                   std::uint64_t{first[2]} << 16 | std::uint64_t{first[3]} << 24,
                               second});
}

void ExpectSameWalks(const ByteVec& bytes, const std::string& name)
{
    ByteVec copy = bytes;
    CMemoryStream plain(copy.data(), static_cast<std::uint32_t>(copy.size()), kStreamRead);
    CPptDocumentStream document(bytes);
    // These two checks make sure the comparison has two sides: the plain stream is not recognised,
    // so it is read header by header, while the document stream is, so its bytes are decoded
    // directly.
    ASSERT_EQ(CPptDocumentStream::From(plain), nullptr);
    ASSERT_EQ(CPptDocumentStream::From(document), &document);
    const auto size = static_cast<std::uint32_t>(bytes.size());
    const std::vector<WalkTrace> expected = TraceWalks(plain, size);
    const std::vector<WalkTrace> actual = TraceWalks(document, size);
    ASSERT_EQ(actual.size(), expected.size());
    // The number in a failure can be worked back. Each start, short-read and end combination makes
    // 3 walks, 24 searches and 2 lists, 29 traces, and there are 40 combinations. Operation 30 is
    // 29 + 1: the second combination, which is start 0, no short read and end size + 20, and its
    // second walk, stopping after three records.
    for (std::size_t i = 0; i < expected.size(); ++i)
        ASSERT_TRUE(actual[i] == expected[i]) << name << ", operation " << i;

    // Walks that read two fields of each body in turn (some of them past the bytes' end): from
    // the bytes alone, as through the plain stream.
    for (const std::uint32_t start : {0u, 8u, size / 2, size > 3 ? size - 3 : 0u, size})
        for (const std::uint64_t end : {std::uint64_t{size}, std::uint64_t{size} + 20,
                                        std::uint64_t{size / 3}, std::uint64_t{0xFFFFFFFF}})
            for (const int stopAfter : {1, 3, 1000}) {
                std::vector<std::uint64_t> throughStream;
                int visits = 0;
                plain.ClearError();
                plain.Seek(start);
                WalkPptRecords(plain, end, [&](const PptRecordHeader& header) {
                    TraceTwoFields(plain, header, throughStream);
                    return ++visits < stopAfter;
                });
                std::vector<std::uint64_t> fromBytes;
                // The visits variable is shared by the walks below through their captures, so it
                // goes back to zero before each of them. Without that a later walk would stop too
                // early.
                visits = 0;
                // This walk takes its start as an argument and touches no stream, so the fields
                // are taken from the bytes at computed offsets. The body offset is 64-bit, because
                // a header near the end can place the second field past the data.
                WalkPptRecordsInBytes(bytes, start, end, [&](const PptRecordHeader& header) {
                    const std::uint32_t count = header.type % 5u;
                    const std::uint64_t body = header.GetBodyStart();
                    fromBytes.insert(fromBytes.end(),
                                     {std::uint64_t{header.position} << 32 | header.length,
                                      std::uint64_t{header.word} << 16 | header.type,
                                      PptFieldAt(bytes, body, count),
                                      PptFieldAt(bytes, body + count, 2)});
                    return ++visits < stopAfter;
                });
                ASSERT_EQ(fromBytes, throughStream)
                    << name << ", from " << start << " to " << end << ", " << stopAfter;
                // Lazy walks whose visits go to the body to read it, over either stream: from
                // the stream's position, and from a start given with the stream elsewhere.
                for (CStream* stream :
                     {static_cast<CStream*>(&document), static_cast<CStream*>(&plain)})
                    for (const bool startGiven : {false, true}) {
                        std::vector<std::uint64_t> lazily;
                        visits = 0;
                        stream->ClearError();
                        stream->Seek(startGiven ? size - start : start);
                        const auto visit = [&](const PptRecordHeader& header) {
                            // The lazy walks do not promise a stream standing at the body, unlike
                            // the walk through the plain stream above, so a visit that wants the
                            // body has to go there itself before it reads.
                            header.SeekToBody(*stream);
                            TraceTwoFields(*stream, header, lazily);
                            return ++visits < stopAfter;
                        };
                        if (startGiven)
                            WalkPptRecordsFrom(*stream, start, end, visit);
                        else
                            WalkPptRecordsLazily(*stream, end, visit);
                        ASSERT_EQ(lazily, throughStream)
                            << name << (startGiven ? ", from a start given " : ", lazily from ")
                            << start << " to " << end << ", " << stopAfter;
                    }
            }
}

} // namespace

TEST(PptRecordTest, WalksOverTheDocumentBytesMatchWalksThroughTheStream)
{
    // The last case gives a container a length of 9 while its child takes 8 + 3 = 11 bytes. A walk
    // at the top level goes on after those 9 bytes, inside the child's data, and both ways have to
    // misread the rest alike.
    const struct {
        const char* name;
        ByteVec bytes;
    } cases[] = {
        {"empty", {}},
        {"atoms", Cat({Atom(1, {1, 2}), Atom(3, {}), Atom(1, {5, 6, 7}), Atom(4, {9})})},
        {"nested", Cat({Container(2, {Atom(1, {1}), Container(4, {Atom(3, {})})}), Atom(1, {})})},
        {"a header cut short", Cat({Atom(1, {1}), ByteVec{0x0F, 0x00, 0x03}})},
        {"a length past the end", Cat({Atom(1, {}), Record(3, 0, 0, {1, 2}, 40)})},
        {"a length near 2^32", Cat({Atom(3, {}), Record(1, 0, 0xF, {}, 0xFFFFFFF8u)})},
        {"a child past its container",
         Cat({Record(2, 0, 0xF, Atom(3, {1, 2, 3}), 9), Atom(1, {})})},
    };
    for (const auto& c : cases)
        ExpectSameWalks(c.bytes, c.name);
    // The seed is fixed, so a failing random run comes up again under the same number.
    std::mt19937 random(20261217);
    for (int i = 0; i < 150; ++i)
        ExpectSameWalks(RandomRecords(random, 0), "random run " + std::to_string(i));

    // Byte-swapped, a document stream is read header by header.
    ByteVec bytes = Atom(1, {});
    CPptDocumentStream swapped(bytes);
    swapped.SetByteSwap(TRUE);
    EXPECT_EQ(CPptDocumentStream::From(swapped), nullptr);
}

// ---- The directory.

TEST(PptDirectoryTest, ListsMastersSlidesAndTheirAtoms)
{
    Presentation presentation = SlidesOf(2);
    // The fixture's colours are written as 0xRRGGBB, so 0x102030 is read back as RGB(0x10, 0x20,
    // 0x30). The seven values not listed are zero.
    presentation.masters[0].scheme = std::array<std::uint32_t, 8>{0x102030};
    // The second slide loses its drawing and gets flags of its own, so that the checks below can
    // tell its entry from the defaults the first slide keeps.
    presentation.slides[1].drawing = false;
    presentation.slides[1].flags = 7;
    Imported file(presentation);
    ASSERT_TRUE(file.written);
    const CPptImporter& importer = *file.importer;
    ASSERT_TRUE(importer.IsDirectoryValid());
    EXPECT_EQ(importer.GetDocumentOffset(), 0u);
    ASSERT_EQ(importer.GetSlideList(0).GetCount(), 1);
    ASSERT_EQ(importer.GetSlideList(1).GetCount(), 2);
    EXPECT_EQ(importer.GetSlideList(2).GetCount(), 0); // two slide lists: no notes
    const PptSlideEntry& master = *importer.GetSlideList(0).GetAt(0);
    EXPECT_EQ(master.persistId, 2u);
    EXPECT_EQ(master.drawingId, 1);
    ASSERT_TRUE(master.scheme.has_value());
    EXPECT_EQ(master.scheme->GetColor(0), RGB(0x10, 0x20, 0x30));
    const PptSlideEntry& second = *importer.GetSlideList(1).GetAt(1);
    EXPECT_EQ(second.slideId, 257u);
    EXPECT_EQ(second.masterId, 0x80000000u);
    EXPECT_EQ(second.slideFlags, 7);
    EXPECT_EQ(second.drawingId, -1); // no drawing
    EXPECT_FALSE(second.scheme.has_value());
    EXPECT_EQ(second.listIndex, 1);
    EXPECT_EQ(importer.GetSlideList(1).FindBySlideId(257), 1);
    EXPECT_EQ(importer.GetSlideList(1).FindBySlideId(999), PptSlideList::kNone);
}

TEST(PptDirectoryTest, TakesTheFirstSchemeAfterTheDrawing)
{
    Presentation presentation = SlidesOf(1);
    // The schemes stand before, directly after and further after the drawing. The colours have
    // equal red, green and blue parts, so the result does not depend on their byte order and shows
    // only which record was chosen.
    presentation.slides[0].body =
        Cat({SlideAtom(0x80000000u, 0), SchemeAtom({0x111111}), Drawing(5),
             SchemeAtom({0x222222}), SchemeAtom({0x333333})});
    Imported file(presentation);
    const PptSlideEntry& slide = *file.importer->GetSlideList(1).GetAt(0);
    EXPECT_EQ(slide.drawingId, 5);
    ASSERT_TRUE(slide.scheme.has_value());
    EXPECT_EQ(slide.scheme->GetColor(0), 0x222222u);
}

TEST(PptDirectoryTest, TheLastEditAndTheLaterDirectoryWin)
{
    const Presentation presentation = SlidesOf(1);
    ByteVec stream = presentation.Build();
    // A second copy of the slide, given to persist id 3 by a later directory with a larger seed.
    const auto copyOffset = static_cast<std::uint32_t>(stream.size());
    // The copy goes to the end of the stream, at the size noted just before. Nothing that was
    // there moves, so the offsets in the first directory stay right and only id 3 is redirected.
    stream = Cat({stream, ContainerOf(1006, Presentation::PageBody(presentation.slides[0], false,
                                                                   {}))});
    stream = AppendEdit(stream, 3, copyOffset, 40);
    Imported file(stream);
    ASSERT_TRUE(file.importer->IsDirectoryValid());
    EXPECT_EQ(file.importer->GetPersistIdSeed(), 40u);
    EXPECT_EQ(file.importer->GetPersistTable().at(3), copyOffset);
}

// The table takes each run of a directory atom whole; a run that fails leaves the ids before the
// failing one in the table, and the table no longer than they make it.
TEST(PptDirectoryTest, PersistRunsFillTheTableUpToTheIdThatFails)
{
    const ByteVec stream = SlidesOf(1).Build();
    // The importer here is a temporary, so the table is copied into a vector of its own before the
    // importer is destroyed. It is the starting point for the expected tables below.
    const std::vector<std::uint32_t> first = Imported(stream).importer->GetPersistTable();
    ASSERT_EQ(first.size(), 4u); // ids 1 to 3: the document, the master, the slide
    const auto size = static_cast<std::uint32_t>(stream.size());
    // Packs a run as a directory stores it: run(5, 3) is 0x00300005 and is to be followed by the
    // offsets of ids 5, 6 and 7.
    const auto run = [](std::uint32_t id, std::uint32_t count) { return id | count << 20; };
    // In "a run past the table" ids 5 to 7 are stored and the table grows from 4 entries to 8,
    // with id 4 left at zero. In "a run past the seed" the seed is 6, so 5 and 6 are stored, 7
    // fails and the table ends at 7 entries. An empty run for id 9 stores nothing and does not
    // lengthen the table.
    const struct {
        const char* name;
        std::vector<std::uint32_t> words; // the directory atom's body
        std::uint32_t seed;
        bool valid;
        std::vector<std::pair<std::uint32_t, std::uint32_t>> set; // ids given new offsets
        std::size_t tableSize;
    } cases[] = {
        {"a run past the table", {run(5, 3), 40, 50, 60}, 10, true, {{5, 40}, {6, 50}, {7, 60}}, 8},
        {"a run over ids given before", {run(2, 2), 40, 50}, 3, true, {{2, 40}, {3, 50}}, 4},
        {"two runs, the higher first",
         {run(6, 1), 70, run(4, 2), 40, 50},
         6,
         true,
         {{6, 70}, {4, 40}, {5, 50}},
         7},
        {"an empty run", {run(9, 0), run(5, 1), 40}, 9, true, {{5, 40}}, 6},
        {"a run past the seed", {run(5, 3), 40, 50, 60}, 6, false, {{5, 40}, {6, 50}}, 7},
        {"a run past the record", {run(5, 3), 40, 50}, 10, false, {{5, 40}, {6, 50}}, 7},
        {"an offset past the stream", {run(5, 2), 40, size + 900}, 10, false, {{5, 40}}, 6},
        {"the first offset past the stream", {run(5, 2), size + 900, 40}, 10, false, {}, 4},
        {"a failing run over ids given before",
         {run(1, 2), 40, size + 900},
         10,
         false,
         {{1, 40}},
         4},
    };
    for (const auto& c : cases) {
        ByteVec directory;
        for (const std::uint32_t word : c.words)
            Put32(directory, word);
        const auto directoryOffset = static_cast<std::uint32_t>(stream.size());
        // Laid out as in AppendEdit, which cannot be used here because it writes a directory of a
        // single id.
        ByteVec edit = U32s({0, 0x03000000, 0, directoryOffset, 1, c.seed});
        Put16(edit, 1);
        Put16(edit, 0);
        Imported file(Cat({stream, Atom(6002, directory), Atom(4085, edit)}));
        std::vector<std::uint32_t> expected = first;
        // Growing the table fills with zeros, which is what an id passed over by the runs reads
        // as. A case that sets no new id keeps its size of 4 and so equals the first table.
        expected.resize(c.tableSize, 0);
        for (const auto& [id, offset] : c.set)
            expected[id] = offset;
        EXPECT_EQ(file.importer->IsDirectoryValid(), c.valid ? TRUE : FALSE) << c.name;
        EXPECT_EQ(file.importer->GetPersistTable(), expected) << c.name;
    }
}

TEST(PptDirectoryTest, PersistOffsetsUpToTheStreamSize)
{
    const ByteVec stream = SlidesOf(1).Build();
    // The appended directory atom is 16 bytes, the user edit 36.
    const auto size = static_cast<std::uint32_t>(stream.size() + 16 + 36);
    // The limits are inclusive: an offset equal to the stream's size and an id equal to the seed
    // both pass, while one more of either fails. Id 4 is named by no slide entry here, as the
    // single slide has id 3, so its odd offset does no harm to the rest.
    const struct {
        std::uint32_t offset;
        std::uint32_t id;
        std::uint32_t seed;
        bool valid;
    } cases[] = {
        {size, 4, 4, true},       // an offset equal to the stream size is accepted
        {size + 1, 4, 4, false},  // one beyond it fails
        {100, 5, 4, false},       // an id beyond the table fails
        {100, 2, 0xFFFFFFFF, true}, // a seed of 2^32 - 1 sizes nothing beyond the ids given
    };
    for (const auto& c : cases) {
        Imported file(AppendEdit(stream, c.id, c.offset, c.seed));
        EXPECT_EQ(file.importer->IsDirectoryValid(), c.valid ? TRUE : FALSE) << c.offset;
        if (!c.valid) {
            // A directory that fails also leaves the slide list empty, so nothing is imported from
            // a table filled halfway.
            EXPECT_EQ(file.importer->GetSlideList(1).GetCount(), 0);
        }
    }
}

TEST(PptDirectoryTest, KeepsTheDocumentStreamAsAReadPieceByPieceKeepsIt)
{
    // What reading the stream in pieces of 64 KiB keeps: up to a short read, or up to a piece's
    // end at or past the file's size.
    const auto readInPieces = [](const ByteVec& file) {
        // The file is copied because the memory stream is given a pointer to writable bytes, while
        // the caller's file is const.
        ByteVec copy = file;
        CMemoryStream medium(copy.data(), static_cast<std::uint32_t>(copy.size()), kStreamRead);
        SvStorage storage(medium);
        ByteVec kept;
        std::unique_ptr<SvStorageStream> stream =
            storage.OpenStream("PowerPoint Document", kStreamRead | kStreamDenyWrite, 0);
        constexpr std::size_t kPiece = 0x10000;
        // The loop stops at a short read, at a missing stream, or once the bytes kept reach the
        // file's size. The last condition bounds the result when the entry claims far more than
        // exists: less than the file's size plus one piece of 65,536 bytes.
        for (std::size_t got = kPiece; stream && got == kPiece && kept.size() < file.size();) {
            const std::size_t at = kept.size();
            // Room for a whole piece is made first, and the vector is then cut back to what the
            // read delivered, so no filler bytes stay at the end.
            kept.resize(at + kPiece);
            got = stream->Read(kept.data() + at, static_cast<std::uint32_t>(kPiece));
            kept.resize(at + got);
        }
        return kept;
    };
    // Streams of sizes about the small-stream limit and the piece, whole, with the size their
    // directory entry gives changed, or in a file cut short.
    constexpr std::int64_t kWhole = 0;
    // Streams below 4096 bytes are stored in a compound file's small sectors, so 4095 and 4096
    // take different routes, and 65535 to 65537 surround one piece. Claimed sizes are sums: 200000
    // with -1000 gives 199000, and 70000 with 4000000000 gives 4000070000, which still fits in 32
    // bits.
    const struct {
        std::size_t size;
        std::int64_t claimed; // added to the entry's size; kWhole for the size written
        double kept;          // the share of the file's bytes kept
    } cases[] = {{0, kWhole, 1},         {1, kWhole, 1},
                 {4095, kWhole, 1},      {4096, kWhole, 1},
                 {65535, kWhole, 1},     {65536, kWhole, 1},
                 {65537, kWhole, 1},     {2 * 65536 + 5, kWhole, 1},
                 {200000, 1, 1},         {200000, 300000, 1},
                 {200000, -1000, 1},     {65536, 0xFFFFFFF, 1},
                 {70000, 4000000000, 1}, {5000, 60000, 1},
                 {200000, kWhole, 0.5}};
    ScratchFolder scratch;
    int shortened = 0;
    const std::u16string name = u"PowerPoint Document";
    for (const auto& c : cases) {
        ByteVec stream(c.size);
        // The first term repeats every 256 bytes, so by itself it would make all blocks of 512
        // alike. The second adds one per block: byte 0 is 0 but byte 512 is 1, so blocks that were
        // swapped or read twice show up in the comparison.
        for (std::size_t i = 0; i < stream.size(); ++i)
            stream[i] = static_cast<std::uint8_t>(i * 7 + (i >> 9));
        const std::string path = scratch.File("stream.ppt");
        ASSERT_TRUE(WriteCompoundFile(path, stream));
        std::ifstream in(path, std::ios::binary);
        ByteVec file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (c.claimed != kWhole) {
            // The directory entry of the stream: its name in UTF-16, its size at byte 120.
            ByteVec pattern;
            for (const char16_t unit : name)
                Put16(pattern, static_cast<std::uint16_t>(unit));
            const auto entry =
                std::search(file.begin(), file.end(), pattern.begin(), pattern.end());
            ASSERT_NE(entry, file.end());
            const auto at = static_cast<std::size_t>(entry - file.begin()) + 120;
            // The sum is made in 64-bit signed numbers, as the added part may be negative or above
            // the range of a 32-bit int, and is narrowed only at the end to the four bytes written
            // below, lowest first.
            const auto size =
                static_cast<std::uint32_t>(static_cast<std::int64_t>(c.size) + c.claimed);
            for (int k = 0; k < 4; ++k)
                file[at + static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(size >> (8 * k));
        }
        file.resize(static_cast<std::size_t>(static_cast<double>(file.size()) * c.kept));
        const ByteVec expected = readInPieces(file);
        // Only for an untouched file is the answer known beforehand, namely the stream as written.
        // For the others the piecewise reading itself sets the standard, and those that give a
        // non-empty stream of another size are counted.
        if (c.claimed == kWhole && c.kept == 1) {
            EXPECT_EQ(expected, stream) << c.size;
        } else if (!expected.empty() && expected.size() != stream.size()) {
            ++shortened;
        }
        ByteVec copy = file;
        CMemoryStream medium(copy.data(), static_cast<std::uint32_t>(copy.size()), kStreamRead);
        NewDocument target;
        CPptImporter importer(&target.document, medium);
        // The span does not own its bytes, so it is used while the importer is still in scope.
        const std::span<const BYTE> kept = importer.GetDocumentBytes();
        EXPECT_EQ(ByteVec(kept.begin(), kept.end()), expected)
            << c.size << " " << c.claimed << " " << c.kept;
    }
    // Some entries' sizes give a stream other than the one written, yet bytes are read.
    EXPECT_GT(shortened, 0);
}

TEST(PptDirectoryTest, APersistIdOfZeroLeavesTheEntryIncomplete)
{
    Presentation presentation = SlidesOf(1);
    ByteVec stream = presentation.Build();
    // The slide list's SlidePersistAtom names persist id 0 instead of 3.
    const ByteVec good = SlidePersistAtom(3, 256);
    const ByteVec bad = SlidePersistAtom(0, 256);
    // The atom is overwritten in place with one of the same length, so no record moves and the
    // offsets in the persist directory stay right.
    const auto at = std::search(stream.begin(), stream.end(), good.begin(), good.end());
    ASSERT_NE(at, stream.end());
    std::copy(bad.begin(), bad.end(), at);
    Imported file(stream);
    ASSERT_EQ(file.importer->GetSlideList(1).GetCount(), 1);
    const PptSlideEntry& slide = *file.importer->GetSlideList(1).GetAt(0);
    // The slide id comes from the slide list's own atom and is therefore known. The master and
    // drawing ids stand in the slide container, which id 0 does not lead to, so they keep their
    // values for "none". The import still succeeds and leaves one page.
    EXPECT_EQ(slide.slideId, 256u);
    EXPECT_EQ(slide.masterId, 0u);
    EXPECT_EQ(slide.drawingId, -1);
    ASSERT_TRUE(file.importer->Import());
    EXPECT_EQ(file.Drawing().GetPageCount(), 1);
}

TEST(PptDirectoryTest, NotesAndHandoutMastersJoinTheMasterList)
{
    // The handout master goes to the front of the list and the notes master to the end. With one
    // ordinary master and both present the order is handout 0, master 1, notes 2. A position of -1
    // means there is none.
    const struct {
        std::uint32_t notes;
        std::uint32_t handout;
        bool emptyMasters;
        int notesAt;
        int handoutAt;
        int count;
    } cases[] = {
        {7, 0, false, 1, -1, 2},
        {7, 8, false, 2, 0, 3},
        {7, 0, true, 0, -1, 1},
        {0, 8, true, -1, 0, 1},
    };
    for (const auto& c : cases) {
        Presentation presentation = SlidesOf(1);
        presentation.notesMasterPersistId = c.notes;
        presentation.handoutMasterPersistId = c.handout;
        if (c.emptyMasters) {
            // With no master left in the presentation the slide must not go on naming one, so its
            // master id is cleared too.
            presentation.masters.clear();
            presentation.slides[0].masterId = 0;
        }
        Imported file(presentation);
        const CPptImporter& importer = *file.importer;
        EXPECT_EQ(importer.GetSlideList(0).GetCount(), c.count);
        EXPECT_EQ(importer.GetNotesMasterPosition(), c.notesAt);
        EXPECT_EQ(importer.GetHandoutMasterPosition(), c.handoutAt);
        if (c.notesAt >= 0) {
            EXPECT_TRUE(importer.GetSlideList(0).GetAt(c.notesAt)->isNotesMaster);
        }
        if (c.handoutAt >= 0) {
            EXPECT_TRUE(importer.GetSlideList(0).GetAt(c.handoutAt)->isHandoutMaster);
        }
    }
}

// ---- The import.

TEST(PptImportTest, EverySlideBecomesAPageTheFirstOnTheExistingPage)
{
    Imported file(SlidesOf(3));
    // The address of the page is kept from before the import, so that the test can tell a page
    // that was filled from one that was replaced by another.
    CPage* first = file.Drawing().GetPage(0);
    ASSERT_EQ(file.Drawing().GetPageCount(), 1);
    ASSERT_TRUE(file.importer->Import());
    ASSERT_EQ(file.Drawing().GetPageCount(), 3);
    EXPECT_EQ(file.Drawing().GetPage(0), first);
    // A set drops duplicates, so three entries prove the three page numbers distinct without
    // fixing their values.
    std::set<int> numbers;
    for (int i = 0; i < 3; ++i) {
        ASSERT_NE(file.Drawing().GetPage(i)->GetRoot(), nullptr);
        numbers.insert(file.Drawing().GetPage(i)->GetNumber());
    }
    EXPECT_EQ(numbers.size(), 3u);
    // The master read into a page of the importer, mapped by its slide id.
    EXPECT_NE(file.importer->GetMainMasterPage(), nullptr);
    EXPECT_EQ(file.importer->GetMasterPage(0x80000000u), file.importer->GetMainMasterPage());
}

TEST(PptImportTest, PageSizeFollowsTheSlideSizeType)
{
    // Slide sizes are in 1/576 inch and page sizes in tenths of a millimetre: 5760 / 576 = 10
    // inches = 2540, and 4320 / 576 = 7.5 inches = 1905. Types 2, 3 and 5 give fixed sizes
    // instead, so 5760 wide becomes 2857.5 for type 3. For type 2 the slide's proportions still
    // choose between landscape and portrait.
    const struct {
        std::int16_t type;
        std::int32_t width;
        std::int32_t height;
        double pageWidth;
        double pageHeight;
    } cases[] = {
        {2, 6000, 4000, 2970, 2100}, {2, 4000, 6000, 2100, 2970}, {0, 5760, 4320, 2540, 1905},
        {3, 5760, 4320, 2857.5, 1905}, {5, 100, 200, 254, 2032},  {6, 5760, 4320, 2540, 1905},
        {-1, 576, 1152, 254, 508},
    };
    for (const auto& c : cases) {
        Presentation presentation = SlidesOf(1);
        presentation.sizeType = c.type;
        presentation.slideWidth = c.width;
        presentation.slideHeight = c.height;
        Imported file(presentation);
        ASSERT_TRUE(file.importer->Import());
        EXPECT_EQ(file.Drawing().GetPageWidth(), c.pageWidth) << c.type;
        EXPECT_EQ(file.Drawing().GetPageHeight(), c.pageHeight) << c.type;
    }
}

TEST(PptImportTest, ColourTableStartsWithTheFirstMasterScheme)
{
    Presentation presentation = SlidesOf(1);
    presentation.masters[0].scheme = std::array<std::uint32_t, 8>{
        0xFFFFFF, 0x000000, 0x808080, 0x102030, 0x00CC99, 0x3333CC, 0xCCCCFF, 0xB2B2B2};
    Imported file(presentation);
    ASSERT_TRUE(file.importer->Import());
    EXPECT_EQ(file.importer->GetFilledColorCount(), 8);
    EXPECT_EQ(file.Drawing().GetColor(3), RGB(0x10, 0x20, 0x30));
    // A colour met again maps to its entry, a new one to the next.
    EXPECT_EQ(file.importer->MapColor(RGB(0x10, 0x20, 0x30)), 3);
    EXPECT_EQ(file.importer->MapColor(RGB(1, 2, 3)), 8);
    EXPECT_EQ(file.Drawing().GetColor(8), RGB(1, 2, 3));
}

TEST(PptImportTest, FirstSchemeIsTheFirstOfTheTopLevelOrInATopLevelMainMaster)
{
    // Seven of the eight colours are the same zero, yet the tests below expect eight filled
    // entries. A scheme therefore fills the entries by position, without merging equal colours as
    // MapColor does.
    const std::array<std::uint32_t, 8> own{0x010203, 0, 0, 0, 0, 0, 0, 0};
    const std::array<std::uint32_t, 8> top{0x404142, 0, 0, 0, 0, 0, 0, 0};
    const std::array<std::uint32_t, 8> later{0x707172, 0, 0, 0, 0, 0, 0, 0};
    // Records after the newest edit, at the stream's top level with the slides and masters.
    const ByteVec nestedMaster = ContainerOf(1016, Container(1016, {SchemeAtom(top, 1)}));
    // The last case starts with a bare header of type 0x03EA and length 0x03E8, which is 1000,
    // more than the 40 bytes of the scheme atom behind it. The scheme thus counts as part of that
    // record's body and is not seen at the top level.
    const struct {
        const char* name;
        bool masterScheme; // the first master has a scheme of its own
        ByteVec appended;
        int colors;          // the colours filled from the scheme found
        COLORREF firstColor; // colour 0 when one was found
    } cases[] = {
        {"master's own", true, {}, 8, RGB(1, 2, 3)},
        {"master's before a top one", true, SchemeAtom(top, 1), 8, RGB(1, 2, 3)},
        {"none", false, {}, 0, 0},
        {"top-level scheme", false, SchemeAtom(top, 1), 8, RGB(0x40, 0x41, 0x42)},
        {"top-level of instance 0", false, SchemeAtom(top, 0), 0, 0},
        {"first of two", false, Cat({SchemeAtom(top, 1), SchemeAtom(later, 1)}), 8,
         RGB(0x40, 0x41, 0x42)},
        {"in a later main master", false, ContainerOf(1016, SchemeAtom(top, 1)), 8,
         RGB(0x40, 0x41, 0x42)},
        {"master in a master passed over", false, Cat({nestedMaster, SchemeAtom(later, 1)}), 8,
         RGB(0x70, 0x71, 0x72)},
        {"after another record", false, Cat({Atom(1002, ByteVec(4)), SchemeAtom(top, 1)}), 8,
         RGB(0x40, 0x41, 0x42)},
        {"inside a record running past the end", false,
         Cat({ByteVec{0, 0, 0xEA, 0x03, 0xE8, 0x03, 0, 0}, SchemeAtom(top, 1)}), 0, 0},
    };
    for (const auto& c : cases) {
        Presentation presentation = SlidesOf(1);
        if (c.masterScheme)
            presentation.masters[0].scheme = own;
        Imported file(Cat({presentation.Build(), c.appended}));
        ASSERT_TRUE(file.importer->Import()) << c.name;
        EXPECT_EQ(file.importer->GetFilledColorCount(), c.colors) << c.name;
        if (c.colors > 0) {
            EXPECT_EQ(file.Drawing().GetColor(0), c.firstColor) << c.name;
        }
    }
}

TEST(PptImportTest, The257thColourTakesTheNearestEntry)
{
    Imported file(SlidesOf(1));
    // Import has not run, so the table starts empty and each new colour takes the next index. This
    // loop fills all 256 entries.
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(file.importer->MapColor(RGB(i, 0, 7)), i);
    // The colour differs from entry 100 by 1 in green alone, whereas entries 99 and 101 also
    // differ by 1 in red, so 100 is the nearest.
    EXPECT_EQ(file.importer->MapColor(RGB(100, 1, 7)), 100);
    EXPECT_EQ(file.importer->GetFilledColorCount(), 256);
}

TEST(PptImportTest, FontsMapByNameOrByNameLessFiveCharacters)
{
    Presentation presentation = SlidesOf(1);
    // "Arial" matches by its full name. "Tahoma Bold" has no match until its last five characters,
    // the space and "Bold", are dropped. "Nowhere Sans" fails both ways, and the second "Arial",
    // made with 2 in place of 0, is not mapped although its name is in the list.
    presentation.documentExtra = Container(
        1010, {Container(2005, {FontEntity(u"Arial", 0), FontEntity(u"Tahoma Bold", 0),
                                FontEntity(u"Nowhere Sans", 0), FontEntity(u"Arial", 2)})});
    Imported file(presentation);
    auto& fonts = file.Drawing().GetFonts();
    // The document's own fonts are removed first, so that the indexes expected below, Tahoma 0 and
    // Arial 1, depend on this test alone.
    fonts.clear();
    fonts.push_back(FontDescription().Set("Tahoma", 0, 0));
    fonts.push_back(FontDescription().Set("Arial", 0, 0));
    ASSERT_TRUE(file.importer->Import());
    EXPECT_EQ(file.importer->GetFontMap(), (std::vector<int>{1, 0, -1, -1}));
    EXPECT_EQ(file.Drawing().GetFonts().size(), 2u); // fonts not found are not added
}

TEST(PptImportTest, BackgroundShapeIsPassedOver)
{
    const auto background = [](std::uint32_t fillColor) {
        const std::pair<std::uint16_t, std::uint32_t> properties[] = {
            {384, 0},   {385, fillColor}, {387, 0},          {403, 5},
            {404, 6},   {447, 0x00120012}, {511, 0x00080000}, {831, 0x00010001}};
        ByteVec table;
        // Each property takes six bytes, an id of 16 bits and a value of 32. Eight of them make
        // 48, and with the two record headers and the 8-byte shape atom the body comes to 16 + 56
        // = 72 bytes.
        for (const auto& [id, value] : properties) {
            Put16(table, id);
            Put32(table, value);
        }
        return Cat({Atom(0xF00A, U32s({1024, 0xA00})), Record(0xF00B, 8, 3, table)});
    };
    // A shape made of just these two records is passed over when its fill colour is 0x00FFFFFF or
    // 0x08000000, and imported when it is 0x00FF0000. The last two cases keep the first fill
    // colour but add an anchor record, even an empty one, and are imported.
    const struct {
        ByteVec body;
        BOOL imported;
    } cases[] = {
        {background(0x00FFFFFF), FALSE},
        {background(0x08000000), FALSE},
        {background(0x00FF0000), TRUE},
        {Cat({background(0x00FFFFFF), Atom(0xF010, {1, 2, 3, 4, 5, 6})}), TRUE}, // 78 bytes
        {Cat({background(0x00FFFFFF), Atom(0xF010, {})}), TRUE},                // 80 bytes
    };
    for (const auto& c : cases) {
        // The shape's body stands at the start of the document stream.
        Imported file(c.body);
        EXPECT_EQ(file.importer->ShouldImportShape(static_cast<std::uint32_t>(c.body.size())),
                  c.imported)
            << c.body.size();
    }
    EXPECT_EQ(background(0).size(), 72u);
}

TEST(PptImportTest, PlaceholderFoundDirectlyOrInClientData)
{
    const ByteVec placeholder = Atom(3011, U32s({0, 0}));
    // In the second case the placeholder is the second child of the client data, behind an
    // unrelated atom, so the search must not stop at the first child. The third has client data
    // without one.
    const struct {
        ByteVec body;
        BOOL found;
    } cases[] = {
        {Cat({Atom(0xF00A, U32s({1, 2})), placeholder}), TRUE},
        {Cat({Atom(0xF00A, U32s({1, 2})), Container(0xF011, {Atom(5, {}), placeholder})}), TRUE},
        {Cat({Atom(0xF00A, U32s({1, 2})), Container(0xF011, {Atom(5, {})})}), FALSE},
    };
    for (const auto& c : cases) {
        Imported file(c.body);
        EXPECT_EQ(file.importer->HasPlaceholder(static_cast<std::uint32_t>(c.body.size())),
                  c.found);
    }
}

TEST(PptImportTest, NoPresentationAnswersFalseAndLeavesTheFirstPage)
{
    // The last stream does have a user edit, but it names persist id 9 as the document with a seed
    // of 3, and its directory offset of 0 leads to a record of another type.
    const ByteVec cases[] = {
        {},                            // an empty document stream
        Atom(1000, {}),                // no user edit
        Cat({Atom(1, {}), Atom(4085, U32s({0, 0, 0, 0, 9, 3, 0}))}), // no document there
    };
    for (const ByteVec& stream : cases) {
        Imported file(stream);
        EXPECT_FALSE(file.importer->Import());
        EXPECT_EQ(file.Drawing().GetPageCount(), 1);
    }
    // No document at all.
    ScratchFolder scratch;
    const std::string path = scratch.File("x.ppt");
    ASSERT_TRUE(WriteCompoundFile(path, SlidesOf(1).Build()));
    CPptImporter importer(nullptr, path);
    EXPECT_FALSE(importer.Import());
}

// A zip package named ".ppt" opens as a package whose two streams are empty: no presentation,
// nothing written beside it.
TEST(PptImportTest, AZipPackageNamedPptEndsAsANonPresentation)
{
    ScratchFolder scratch;
    const std::string path = scratch.File("package.ppt");
    // The four bytes are the signature that opens a local file header in a zip archive. The zeros
    // after them hold no usable entry, so the file has the look of a package without any content.
    ByteVec bytes{0x50, 0x4B, 0x03, 0x04};
    bytes.resize(64, 0);
    {
        // The block ends the output stream, which writes the bytes out before the importer opens
        // the file.
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
    }
    {
        // The importer and document are destroyed at the end of the block, so the checks after it
        // also cover anything written on closing.
        NewDocument target;
        CPptImporter importer(&target.document, path);
        EXPECT_FALSE(importer.Import());
        EXPECT_EQ(target.document.GetDrawing().GetPageCount(), 1);
    }
    EXPECT_EQ(ReadAll(path), bytes);
    const fs::path folder = fs::path(path).parent_path();
    // The folder belongs to this test alone, so a count of one means the package itself is its
    // only entry.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1)
        << "nothing written beside the file";
}

TEST(PptImportTest, TheFileStaysUntouched)
{
    ScratchFolder scratch;
    const std::string deck = scratch.File("deck.ppt");
    ASSERT_TRUE(WriteCompoundFile(deck, SlidesOf(2).Build()));
    const std::string empty = scratch.File("empty.ppt");
    std::ofstream(empty).close();
    const std::string locked = scratch.File("locked.ppt");
    fs::copy_file(deck, locked);
    // The copy may be read but not written, so an attempt to open it for writing would fail for an
    // ordinary user. It can still be deleted afterwards, since that depends on the folder's
    // permissions.
    fs::permissions(locked, fs::perms::owner_read | fs::perms::group_read);
    for (const std::string& path : {deck, empty, locked}) {
        const ByteVec before = ReadAll(path);
        const auto time = fs::last_write_time(path);
        {
            NewDocument target;
            CPptImporter importer(&target.document, path);
            // The result is left aside on purpose: the empty file holds no presentation, and the
            // promise checked here is about the file, whether or not the import succeeds.
            importer.Import();
        }
        EXPECT_EQ(ReadAll(path), before) << path;
        EXPECT_EQ(fs::last_write_time(path), time) << path;
    }
}

// ---- Sounds.

TEST(PptImportTest, SoundDataGoesToANewTemporaryFileNotToItsName)
{
    const auto text = [](const std::u16string& value) {
        ByteVec body;
        for (const char16_t unit : value)
            Put16(body, unit);
        return Atom(4026, body);
    };
    // The strings are told apart by order: the checks below find the first as the name and the
    // third as the id. The data atom of type 2023 carries the bytes that are to land in the file.
    const ByteVec body = Container(
        2022, {text(u"../../evil.wav"), text(u"x"), text(u"12"), Atom(2023, {1, 2, 3, 4, 5})});
    Imported file(body);
    file.importer->ReadSounds(static_cast<std::uint32_t>(body.size()));
    ASSERT_EQ(file.importer->GetSounds().size(), 1u);
    const PptSound& sound = file.importer->GetSounds()[0];
    EXPECT_EQ(sound.name, "../../evil.wav");
    EXPECT_EQ(sound.id, "12");
    EXPECT_EQ(ReadAll(sound.path), (ByteVec{1, 2, 3, 4, 5}));
    // The name comes from the presentation and contains "../", so it may be kept as a label but
    // must have no part in choosing the path written to.
    EXPECT_EQ(sound.path.find("evil"), std::string::npos);
    fs::remove(sound.path);
}

// ---- Outside files.

TEST(PptImportTest, EveryCorpusFileImportsOrIsRefused)
{
    int imported = 0;
    int refused = 0;
    const fs::path folder = fs::path(SCHEMOGRAPH_CORPUS) / "ppt";
    ASSERT_TRUE(fs::is_directory(folder));
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.path().extension() != ".ppt")
            continue;
        const std::string path = entry.path().string();
        const std::string walked = ppt_test::RunCommand(
            std::string(ppt_test::kPython) + " \"" + ppt_test::ToolsFolder() +
            "/count_slides.py\" \"" + path + "\"");
        // An empty value means that the script printed no slide count, which stands for a file it
        // does not accept as a presentation.
        const std::string slides = ppt_test::LineValue(walked, "slides");
        NewDocument target;
        CPptImporter importer(&target.document, path);
        const BOOL done = importer.Import();
        const int pages = target.document.GetDrawing().GetPageCount();
        if (slides.empty()) {
            // The independent walker refuses it: so does the importer, leaving the first page.
            EXPECT_FALSE(done) << path << "\n" << walked;
            EXPECT_EQ(pages, 1) << path;
            ++refused;
        } else {
            EXPECT_TRUE(done) << path;
            // A presentation without slides still leaves the document's first page, so zero slides
            // are expected as one page.
            EXPECT_EQ(pages, std::max(1, std::stoi(slides))) << path;
            ++imported;
        }
    }
    // The lower limits keep the test from passing on a folder that is empty or has lost one of its
    // two kinds of file.
    EXPECT_GE(imported, 15);
    EXPECT_GE(refused, 4); // encrypted, PowerPoint 95, fuzzer-made
}

TEST(PptImportTest, HostileRecordsEndTheImportCleanly)
{
    ByteVec nested;
    {
        // 100,000 groups inside each other in the slide's drawing.
        constexpr std::uint32_t kDepth = 100000;
        nested.reserve(kDepth * 8);
        for (std::uint32_t i = 0; i < kDepth; ++i) {
            ByteVec header;
            Put16(header, 0xF);
            Put16(header, 0xF003);
            // Each group's length covers the headers still to come: 99,999 * 8 = 799,992 for the
            // outermost and 0 for the innermost. The whole nest is 800,000 bytes, so a reader that
            // recursed once per level would need 100,000 stack frames.
            Put32(header, (kDepth - i - 1) * 8);
            nested.insert(nested.end(), header.begin(), header.end());
        }
    }
    Presentation deep = SlidesOf(1);
    deep.slides[0].shapes = nested;
    Presentation beyond = SlidesOf(2);
    beyond.slides[0].body = Cat({SlideAtom(0x80000000u, 0),
                                 Record(1036, 0, 0xF, Drawing(3), 0x7FFFFFF0)});
    // 100,000 MainMasters inside each other at the top level.
    ByteVec masters = SlidesOf(1).Build();
    {
        constexpr std::uint32_t kDepth = 100000;
        for (std::uint32_t i = 0; i < kDepth; ++i) {
            Put16(masters, 0xF);
            Put16(masters, 1016);
            Put32(masters, (kDepth - i - 1) * 8);
        }
    }
    // The new edit has to come after the nested masters to be the newest in the stream. It gives
    // id 1, the document, the offset 0 again, where Build puts it.
    masters = AppendEdit(masters, 1, 0, 3);
    // Two slide entries naming one slide container.
    ByteVec twice = SlidesOf(2).Build();
    {
        // The second slide's list atom is replaced by one of equal length that names persist id 3,
        // the first slide's container, but keeps slide id 257. The container is imported once, so
        // one page is expected from two entries.
        const ByteVec second = SlidePersistAtom(4, 257);
        const ByteVec first = SlidePersistAtom(3, 257);
        const auto at = std::search(twice.begin(), twice.end(), second.begin(), second.end());
        std::copy(first.begin(), first.end(), at);
    }
    Presentation wide = SlidesOf(1);
    wide.documentExtra = Record(1010, 0, 0xF, Atom(2005, {}), 0xFFFFFFF8);
    // Damage inside the presentation is survivable here and the slides are still counted. The one
    // refusal is the record in front of it all, whose length of 0xFFFFFFF8 takes in the whole
    // stream behind it, so that no presentation is found at the top level.
    const struct {
        const char* name;
        ByteVec stream;
        BOOL imported;
        int pages;
    } cases[] = {
        {"nested groups", deep.Build(), TRUE, 1},
        {"a child beyond its container", beyond.Build(), TRUE, 2},
        {"a length of 0xFFFFFFF8", wide.Build(), TRUE, 1},
        {"a top-level length of 0xFFFFFFF8",
         Cat({Record(1000, 0, 0xF, {}, 0xFFFFFFF8), SlidesOf(1).Build()}), FALSE, 1},
        {"nested main masters", masters, TRUE, 1},
        {"two entries naming one slide", twice, TRUE, 1},
        {"a persist seed of 2^32 - 1", AppendEdit(SlidesOf(1).Build(), 2, 0, 0xFFFFFFFF), TRUE, 1},
    };
    for (const auto& c : cases) {
        Imported file(c.stream);
        EXPECT_EQ(file.importer->Import(), c.imported) << c.name;
        EXPECT_EQ(file.Drawing().GetPageCount(), c.pages) << c.name;
    }
}

TEST(PptImportTest, FuzzSeedsReplay)
{
    // The fuzz program's own seeds (besides the corpus presentations).
    const struct {
        const char* name;
        int pages; // -1: no presentation
    } cases[] = {
        {"three-slides.ppt", 3},
        {"pictures.ppt", 1},
        {"notes-handout.ppt", 1},
        {"text-styles.ppt", 2},
    };
    const std::string folder = std::string(SCHEMOGRAPH_TEST_DATA) + "/ppt/fuzz/ppt/";
    for (const auto& c : cases) {
        const ByteVec bytes = ReadAll(folder + c.name);
        ASSERT_FALSE(bytes.empty()) << c.name;
        EXPECT_EQ(FuzzImportPresentation(bytes), c.pages) << c.name;
        // Cut short, the same bytes end cleanly too.
        const int cut = FuzzImportPresentation(std::span(bytes).first(bytes.size() / 2));
        // Half a file may or may not still hold a presentation, so both answers are accepted: -1
        // for none, or at least the one page a document starts with. A count of 0 would mean the
        // first page was lost.
        EXPECT_TRUE(cut == -1 || cut >= 1) << c.name;
    }
    EXPECT_EQ(FuzzImportPresentation({}), -1);
}

namespace {

#if defined(__SANITIZE_ADDRESS__)
extern "C" {
// Declared by hand with the signature of the address sanitizer's runtime, which supplies the
// definition at link time. The hooks are called for the allocations of the whole process.
int __sanitizer_install_malloc_and_free_hooks(void (*mallocHook)(const volatile void*,
                                                                 std::size_t),
                                              void (*freeHook)(const volatile void*));
std::size_t __sanitizer_get_current_allocated_bytes();
}

// The hook runs on whichever thread allocates, hence the atomics. The flag limits the measuring to
// the action, so allocations by the test framework before and after it do not count.
std::atomic<bool> g_TrackHeap{false};
std::atomic<std::size_t> g_HeapPeak{0};

// Runs inside an allocation, so it must not allocate itself, as that would call the hook again.
void TrackHeapPeak(const volatile void*, std::size_t)
{
    if (!g_TrackHeap.load(std::memory_order_relaxed))
        return;
    const std::size_t now = __sanitizer_get_current_allocated_bytes();
    std::size_t peak = g_HeapPeak.load(std::memory_order_relaxed);
    // A failed exchange loads the current peak into the local variable, so the loop ends either
    // when this value is stored or when another thread has stored one at least as large.
    while (now > peak && !g_HeapPeak.compare_exchange_weak(peak, now)) {
    }
}

// Freeing memory cannot raise the peak, so there is nothing to record.
void IgnoreHeapFree(const volatile void*) {}

/// The most heap in use at once while the action ran, beyond what was in use before it.
std::size_t HeapPeakOf(const std::function<void()>& action)
{
    // Being static, the installation happens on the first call alone. The hooks stay in place
    // afterwards and are silenced through the flag. The result is 0 when the installation failed.
    static const int installed =
        __sanitizer_install_malloc_and_free_hooks(TrackHeapPeak, IgnoreHeapFree);
    EXPECT_NE(installed, 0);
    const std::size_t before = __sanitizer_get_current_allocated_bytes();
    // The peak starts at the present use rather than at zero, so what was allocated earlier is
    // subtracted and an action that allocates nothing answers 0.
    g_HeapPeak = before;
    g_TrackHeap = true;
    action();
    g_TrackHeap = false;
    return g_HeapPeak > before ? g_HeapPeak - before : 0;
}
#else
/// Without the address sanitizer's counters the action runs in a child process whose data
/// segment may grow by at most the bound: it answers the bound when the child failed.
std::size_t HeapPeakWithin(const std::function<void()>& action, std::size_t bound)
{
    // The limit set below holds for a whole process and cannot be confined to one call, so it is
    // set in a child and the test program itself stays unlimited.
    const pid_t child = fork();
    if (child == 0) {
        std::ifstream status("/proc/self/status");
        std::size_t dataKiB = 0;
        for (std::string line; std::getline(status, line);)
            if (line.rfind("VmData:", 0) == 0)
                dataKiB = std::stoul(line.substr(7));
        // The child begins with the parent's data, so the bound is added to what is in use. With
        // 5120 KiB in use and a bound of 64 MiB the limit is 5,242,880 + 67,108,864 = 72,351,744
        // bytes.
        const rlimit limit{dataKiB * 1024 + bound, RLIM_INFINITY};
        setrlimit(RLIMIT_DATA, &limit);
        action();
        // Leaves without running the exit handlers and static destructors inherited from the test
        // program, and without flushing its copied output buffers a second time.
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // The measure is yes or no: 0 when the action finished within the limit, the bound itself when
    // the child crashed or was stopped. A caller therefore has to compare with "less than the
    // bound".
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : bound;
}
#endif

/// A picture store of the blips in a presentation of one slide, as the compound file's bytes.
ByteVec HostilePictureFile(const ScratchFolder& scratch, const std::vector<ByteVec>& blips)
{
    ByteVec store;
    ByteVec pictures;
    // The store gets one entry per blip with its size, and the blips follow one another in the
    // pictures stream in the same order, so entries and data must be built in step.
    for (const ByteVec& blip : blips) {
        store = Cat({store, Fbse(static_cast<std::uint32_t>(blip.size()))});
        pictures = Cat({pictures, blip});
    }
    Presentation presentation = SlidesOf(1);
    presentation.documentExtra =
        Container(1035, {Container(0xF000, {ContainerOf(0xF001, store)})});
    const std::string path = scratch.File("pictures.ppt");
    // A non-fatal check is used because a fatal one would return without a value, which a function
    // returning bytes does not allow.
    EXPECT_TRUE(WriteCompoundFile(path, presentation.Build(), pictures));
    return ReadAll(path);
}

/// A DIB blip of the size and bit depth whose header claims the colours, with `bytes` of data.
ByteVec HostileDibBlip(std::uint32_t width, std::uint32_t height, std::uint16_t bits,
                       std::uint32_t colours, std::size_t bytes)
{
    // Together with the lines below this makes the 40-byte header that its first field announces:
    // three words, two 16-bit values and six more words, 12 + 4 + 24. The colour count is the
    // fifth of the last six.
    ByteVec dib = U32s({40, width, height});
    Put16(dib, 1);
    Put16(dib, bits);
    dib = Cat({dib, U32s({0, 0, 0, 0, colours, 0})});
    dib.insert(dib.end(), bytes, 0x40);
    // In front of the bitmap the blip holds a 16-byte identifier and one further byte, so the
    // bitmap header starts at byte 17 of the body.
    return Record(0xF01F, 0x7A8, 0, Cat({ByteVec(16, 0x5A), ByteVec{0xFF}, dib}));
}

/// An EMF blip whose header claims the sizes, with a few stored bytes.
ByteVec HostileMetafileBlip(std::uint32_t size, std::uint32_t cbSave, BYTE compression)
{
    // Eight words and the two bytes after them make a header of 34 bytes. The first word claims
    // the size of the unpacked metafile and the eighth the size stored, while only 64 bytes really
    // follow.
    ByteVec header = U32s({size, 0, 0, 1000, 1000, 1000, 1000, cbSave});
    header.push_back(compression);
    header.push_back(0xFE);
    return Record(0xF01A, 0x3D4, 0, Cat({ByteVec(16, 0x5A), header, ByteVec(64, 0x78)}));
}

} // namespace

TEST(PptImportTest, HostileFilesStayWithinSixtyFourMebibytes)
{
    constexpr std::size_t kBound = 64u << 20;
    ScratchFolder scratch;
    const auto fileOf = [&scratch](const ByteVec& stream) {
        // The same path is written again for each stream. That works because the bytes are read
        // back before the next call replaces the file.
        const std::string path = scratch.File("hostile.ppt");
        EXPECT_TRUE(WriteCompoundFile(path, stream));
        return ReadAll(path);
    };
    ByteVec nested;
    constexpr std::uint32_t kDepth = 100000;
    for (std::uint32_t i = 0; i < kDepth; ++i) {
        Put16(nested, 0xF);
        Put16(nested, 0xF003);
        Put32(nested, (kDepth - i - 1) * 8);
    }
    Presentation deep = SlidesOf(1);
    deep.slides[0].shapes = nested;
    Presentation wide = SlidesOf(1);
    wide.documentExtra = Record(1010, 0, 0xF, Atom(2005, {}), 0xFFFFFFF8);
    Presentation beyond = SlidesOf(2);
    beyond.slides[0].body =
        Cat({SlideAtom(0x80000000u, 0), Record(1036, 0, 0xF, Drawing(3), 0x7FFFFFF0)});
    // The directory entry of the document stream claims almost 4 GiB.
    ByteVec claimed = fileOf(SlidesOf(3).Build());
    {
        ByteVec name;
        for (const char c : std::string_view("PowerPoint Document"))
            Put16(name, static_cast<std::uint8_t>(c));
        const auto at = std::search(claimed.begin(), claimed.end(), name.begin(), name.end());
        EXPECT_NE(at, claimed.end());
        // The size field stands at byte 0x78 of the 128-byte directory entry, lowest byte first,
        // so the bytes 00 FF FF FF claim 4,294,967,040. The length check before it is needed
        // because the check above does not end the test.
        if (at != claimed.end() && claimed.end() - at >= 128)
            for (std::size_t i = 0; i < 4; ++i)
                at[static_cast<std::ptrdiff_t>(0x78 + i)] = i == 0 ? 0x00 : 0xFF;
    }
    // The claims are far above the bound if taken at their word. The large bitmap would need 30000
    // * 30000 * 3 = 2.7 billion bytes but brings 300, and 2^31 colours of four bytes would be 8
    // GiB. Memory must therefore follow the bytes present and not the sizes claimed.
    const struct {
        const char* name;
        ByteVec file;
    } cases[] = {
        {"a document stream claiming 4 GiB", claimed},
        {"a length of 0xFFFFFFF8", fileOf(wide.Build())},
        {"a persist seed of 2^32 - 1", fileOf(AppendEdit(SlidesOf(1).Build(), 2, 0, 0xFFFFFFFF))},
        {"a child beyond its container", fileOf(beyond.Build())},
        {"100,000 nested groups", fileOf(deep.Build())},
        {"a DIB of 30000 x 30000 short of its rows",
         HostilePictureFile(scratch, {HostileDibBlip(30000, 30000, 24, 0, 300)})},
        {"a DIB claiming 2^31 colours",
         HostilePictureFile(scratch, {HostileDibBlip(4, 2, 8, 0x80000000u, 1024)})},
        {"cbSave and the metafile size beyond the record",
         HostilePictureFile(scratch, {HostileMetafileBlip(0x7FFFFFFF, 0x7FFFFFFF, 0),
                                      HostileMetafileBlip(0x7FFFFFFF, 64, 0xFE)})},
    };
    for (const auto& c : cases) {
        ASSERT_FALSE(c.file.empty()) << c.name;
        // The file's bytes are held by the table already, so what is measured is the importer's
        // own use and not the input.
        const auto import = [&c] { FuzzImportPresentation(c.file); };
#if defined(__SANITIZE_ADDRESS__)
        const std::size_t peak = HeapPeakOf(import);
        EXPECT_GT(peak, 0u) << c.name; // the counting works
        EXPECT_LT(peak, kBound) << c.name;
#else
        EXPECT_LT(HeapPeakWithin(import, kBound), kBound) << c.name;
#endif
    }
}

// ---- Pages whose roots are made on demand.

namespace {

/// A shape container: the FSP of the id and flags, then the records given.
ByteVec ShapeOf(std::uint32_t id, std::uint32_t flags, const ByteVec& records = {})
{
    return ContainerOf(0xF004, Cat({Record(0xF00A, 0, 2, U32s({id, flags})), records}));
}

/// A ClientAnchor (top, left, right, bottom) or a ChildAnchor (left, top, right, bottom).
ByteVec AnchorOf(bool child, std::int32_t left, std::int32_t top)
{
    // Both kinds describe a box 400 wide and 300 high at the given corner, but they differ in
    // width and order of the fields: four 32-bit values starting with left, or four 16-bit values
    // starting with top.
    if (child)
        return Atom(0xF00F, U32s({static_cast<std::uint32_t>(left), static_cast<std::uint32_t>(top),
                                  static_cast<std::uint32_t>(left + 400),
                                  static_cast<std::uint32_t>(top + 300)}));
    ByteVec body;
    for (const std::int32_t value : {top, left, left + 400, top + 300})
        Put16(body, static_cast<std::uint16_t>(value));
    return Atom(0xF010, body);
}

/// A shape of no library type: a geometry figure at the anchor.
ByteVec FigureShape(std::uint32_t id, bool child, std::int32_t left)
{
    return ShapeOf(id, 0x200, AnchorOf(child, left, 100));
}

/// A deleted shape: no figure.
ByteVec DeletedShape(std::uint32_t id)
{
    // The flags are those of FigureShape plus 0x008, which marks the shape as deleted. The anchor
    // is kept, so the missing figure is due to that flag and not to a missing position.
    return ShapeOf(id, 0x208, AnchorOf(false, 0, 0));
}

/// A group container: its group shape (the patriarch or a group at the box), then the members.
ByteVec GroupOf(std::uint32_t id, bool patriarch, const ByteVec& members)
{
    // The box from 0 to 2000 is the coordinate space the members' child anchors refer to. The
    // patriarch stands for the whole drawing and gets no anchor of its own, while an inner group
    // is placed by a client anchor.
    const ByteVec box = Record(0xF009, 0, 1, U32s({0, 0, 2000, 2000}));
    const ByteVec shape = patriarch ? ShapeOf(id, 0x005, box)
                                    : ShapeOf(id, 0x201, Cat({box, AnchorOf(false, 50, 50)}));
    return ContainerOf(0xF003, Cat({shape, members}));
}

/// Slides of every kind of drawing in turn: none, empty, shapes that make no figure, figures
/// at the top and inside nested groups.
Presentation MixedSlides(int count)
{
    Presentation presentation = SlidesOf(count);
    for (int i = 0; i < count; ++i) {
        Page& slide = presentation.slides[static_cast<std::size_t>(i)];
        // Every slide takes its shape ids from a block of 1024 that matches its drawing id, i + 2.
        // Slide 5 starts at 7168 and uses 7169 to 7171, so ids do not clash between slides.
        const auto id = static_cast<std::uint32_t>(1024 * (i + 2));
        // For 14 slides the kinds come round as follows: figures are placed by slides 3 and 9 and,
        // inside groups, by slides 5 and 11. The other ten have no drawing, an empty one or
        // deleted shapes only.
        switch (i % 6) {
        case 0: slide.drawing = false; break;
        case 1: break;
        case 2: slide.shapes = Cat({DeletedShape(id + 1), DeletedShape(id + 2)}); break;
        case 3:
            slide.shapes = Cat({FigureShape(id + 1, false, 30 * i), DeletedShape(id + 2)});
            break;
        case 4: slide.shapes = GroupOf(id, true, DeletedShape(id + 1)); break;
        default:
            slide.shapes =
                GroupOf(id, true,
                        Cat({DeletedShape(id + 1),
                             GroupOf(id + 2, false, FigureShape(id + 3, true, 10 * i))}));
            break;
        }
    }
    return presentation;
}

/// The bytes the document saves.
ByteVec SavedBytes(CSchematDoc& document, const std::string& path)
{
    // An empty result stands for a failed save. The caller checks the expected bytes for
    // emptiness, as two failed saves would otherwise compare equal.
    if (!document.WriteDocumentFile(path.c_str()))
        return {};
    return ReadAll(path);
}

} // namespace

// A page given its root on demand saves, loaded, the same bytes as a page given an empty root at
// once, whichever slides make figures; pages whose slides place none make no root until asked.
TEST(PptImportTest, PagesWithRootsOnDemandSaveAsPagesWithRootsMadeAtOnce)
{
    Presentation withMasterFigures = MixedSlides(14);
    withMasterFigures.masters[0].shapes = FigureShape(1025, false, 700);
    // In the first case 4 of 14 slides place something, and of the other ten the first slide sits
    // on the page that existed already, which leaves 9 pages without a root. With a figure on the
    // master, the 13 new pages get a copy each and the 4 placing slides add one more, giving 17
    // members.
    const struct {
        const char* name;
        Presentation presentation;
        int unmadeAfterImport; // pages with no root made when the import ends
        int members;           // of the page roots, together
    } cases[] = {
        {"slides of every kind", MixedSlides(14), 9, 4},
        {"many empty slides", SlidesOf(120), 119, 0},
        // Every new page starts from a copy of the master's figures.
        {"a master with a figure", withMasterFigures, 0, 13 + 4},
    };
    for (const auto& c : cases) {
        // The same presentation is imported twice into separate documents. One keeps its pages as
        // the import left them, the other is given its missing roots by hand, and the saved bytes
        // are then compared.
        Imported onDemand(c.presentation);
        Imported atOnce(c.presentation);
        ASSERT_TRUE(onDemand.written) << c.name;
        ASSERT_TRUE(onDemand.importer->Import()) << c.name;
        ASSERT_TRUE(atOnce.importer->Import()) << c.name;
        const int pages = onDemand.Drawing().GetPageCount();
        ASSERT_EQ(pages, static_cast<int>(c.presentation.slides.size())) << c.name;
        ASSERT_EQ(atOnce.Drawing().GetPageCount(), pages) << c.name;
        int unmade = 0;
        for (int i = 0; i < pages; ++i) {
            CPage* page = atOnce.Drawing().GetPage(i);
            ASSERT_TRUE(page->HasRoot()) << c.name << ", page " << i;
            // FindRoot answers null when no root has been made, whereas GetRoot would make one and
            // so hide the very thing being counted. HasRoot is true in both situations.
            if (page->FindRoot() == nullptr) {
                // The empty root the plain page creation made.
                ++unmade;
                page->SetRoot(std::make_unique<CGroupFigure>());
            }
        }
        EXPECT_EQ(unmade, c.unmadeAfterImport) << c.name;
        // Both documents go through the same step before saving, so a difference in the bytes can
        // only come from how the roots were made.
        onDemand.target.document.OnDocumentLoaded();
        atOnce.target.document.OnDocumentLoaded();
        const ByteVec expected =
            SavedBytes(atOnce.target.document, atOnce.scratch.File("at-once.sgd"));
        ASSERT_FALSE(expected.empty()) << c.name;
        EXPECT_TRUE(SavedBytes(onDemand.target.document, onDemand.scratch.File("on-demand.sgd")) ==
                    expected)
            << c.name;
        std::size_t members = 0;
        for (int i = 0; i < pages; ++i) {
            // Looked up without making a root, and after the save on purpose: a root found here
            // for a page that had none shows that saving made it. Asking through GetRoot, or
            // before the save, would prove nothing.
            const CGroupFigure* made = onDemand.Drawing().GetPage(i)->FindRoot();
            const CGroupFigure* plain = atOnce.Drawing().GetPage(i)->GetRoot();
            ASSERT_NE(made, nullptr) << c.name << ", page " << i << ": stored without a root";
            EXPECT_EQ(made->GetChildCount(), plain->GetChildCount()) << c.name << ", page " << i;
            members += made->GetChildCount();
        }
        EXPECT_EQ(members, static_cast<std::size_t>(c.members)) << c.name;
    }
}
