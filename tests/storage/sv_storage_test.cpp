// The storage API objects and their persistent forms: opens, truncation, errors, stream copies
// and the two ways the PowerPoint filters use them.
#include "storage/api/sv_storage.h"
#include "storage/object/object_factory.h"
#include "storage/stream/file_stream.h"
#include "storage/stream/memory_stream.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

constexpr StreamOpenMode kWriterFile = 0x80A; // write, truncate, deny all
constexpr StreamOpenMode kElement = 0x803;    // read, write, deny all

// Seeking to the end returns the size. The string is then cut to the count that Read reports, so a
// short read shows up as a shorter text and not as trailing zero bytes. The position is left
// behind the bytes read.
std::string ReadAll(CStream& stream)
{
    stream.Seek(0);
    const std::uint32_t size = stream.Seek(kStreamEnd);
    stream.Seek(0);
    std::string text(size, '\0');
    text.resize(stream.Read(text.data(), size));
    return text;
}

void WriteText(CStream& stream, std::string_view text)
{
    stream.Write(text.data(), static_cast<std::uint32_t>(text.size()));
}

} // namespace

TEST(SvStorageTest, WriterAndImporterPathsMeetInTheFile)
{
    CScratchFolder folder;
    folder.WriteFile("deck.ppt", std::string(2000, 'z')); // replaced: the writer truncates
    const std::string path = folder.File("deck.ppt");
    const CClassId pptClass(0x64818D10, 0x4F9B, 0x11CF, 0x86, 0xEA, 0x00, 0xAA, 0x00, 0xB9, 0x29,
                            0xE8);
    {
        // The storage is declared before its streams, so it is destroyed after them. Nothing here
        // calls Commit: letting go of the streams and then of the storage has to bring everything
        // into the file.
        CRefHolder<SvStorage> storage(new SvStorage(path, kWriterFile, 0));
        ASSERT_EQ(storage->GetError(), kStreamNoError);
        ASSERT_TRUE(storage->SetClass(pptClass, 0, "MS PowerPoint 97"));
        auto document = storage->OpenStream("PowerPoint Document", kElement, 0);
        WriteText(*document, "records"); // still in the buffer when the stream goes
        auto pictures = storage->OpenStream("Pictures", kElement, 0);
        // Compound files keep streams under 4096 bytes in the mini stream and larger ones in
        // ordinary sectors. The 7 bytes of "records" and these 5000 cover both ways of storing.
        WriteText(*pictures, std::string(5000, 'p'));
        EXPECT_EQ(document->GetKind(), SvStorageStream::kKind);
    }
    // The storage below works on this stream through a pointer, so the stream has to outlive it.
    // Its error is checked only after the storage is gone, which also catches failures while
    // closing.
    CFileStream file(path, 3);
    {
        SvStorage storage(&file, 0);
        ASSERT_EQ(storage.GetError(), kStreamNoError);
        EXPECT_EQ(storage.GetInfoClassId(), pptClass);
        EXPECT_EQ(storage.GetUserTypeName(), "MS PowerPoint 97");
        auto document = storage.OpenStream("PowerPoint Document", kElement, 0);
        EXPECT_EQ(ReadAll(*document), "records");
        auto pictures = storage.OpenStream("Pictures", kElement, 0);
        EXPECT_EQ(ReadAll(*pictures), std::string(5000, 'p'));
        // Opening with kElement creates an element that does not exist, so a missing stream cannot
        // be told from an empty one by its error code. Only kStreamNoCreate makes a missing name
        // an error.
        auto missing = storage.OpenStream("Current User", kElement, 0); // made empty
        EXPECT_EQ(missing->GetError(), kStreamNoError);
        EXPECT_EQ(ReadAll(*missing), "");
        EXPECT_EQ(storage.GetError(), kStreamNoError);
    }
    EXPECT_EQ(file.GetError(), kStreamNoError);
}

TEST(SvStorageTest, OnlyTheSotOpenTruncates)
{
    CMemoryStream memory(0, 4096);
    SotStorage storage(memory);
    {
        // The block lets go of the stream before the next open, because kElement denies all other
        // access to the element while it is held.
        auto stream = storage.OpenSotStream("Data", kElement, 0);
        WriteText(*stream, "0123456789");
    }
    {
        auto stream = storage.OpenSotStream("Data", kElement, 0);
        // Finding 10 bytes after a plain reopen shows that the 0 below comes from the truncate
        // flag alone.
        EXPECT_EQ(stream->GetSize(), 10u);
    }
    auto emptied = storage.OpenSotStream("Data", kElement | kStreamTruncate, 0);
    EXPECT_EQ(emptied->GetSize(), 0u);
}

TEST(SvStorageTest, SvOpenWithTruncateKeepsTheBytes)
{
    CMemoryStream memory(0, 4096);
    SvStorage storage(memory);
    {
        auto stream = storage.OpenStream("Data", kElement, 0);
        WriteText(*stream, "kept");
    }
    // OpenStream does not act on the truncate flag, unlike OpenSotStream. Code that relies on the
    // flag to get an empty stream would find the old bytes here, so the two calls cannot be
    // swapped for each other.
    auto stream = storage.OpenStream("Data", kElement | kStreamTruncate, 0);
    EXPECT_EQ(ReadAll(*stream), "kept");
}

TEST(SvStorageTest, NamesOfStoragesByNameAndOnElements)
{
    CScratchFolder folder;
    SotStorage root(folder.File("named.cfs"), kWriterFile, 0);
    EXPECT_EQ(root.GetName(), folder.File("named.cfs"));
    auto sub = root.OpenSotStorage("Sub", kElement, 0);
    EXPECT_EQ(sub->GetName(), "Sub");
    EXPECT_EQ(root.GetError(), kStreamNoError);
    // A failed open still returns an object, and the error is found on that object, not on the
    // parent. Callers have to ask the child for its error; testing the pointer or the parent would
    // miss the failure.
    auto missing = root.OpenSotStorage("Missing", kStreamRead | kStreamNoCreate, 0);
    EXPECT_EQ(root.GetError(), kStreamNoError); // the failed open leaves the parent clean
    EXPECT_NE(missing->GetError(), kStreamNoError);
}

TEST(SvStorageTest, ErrorCodesWithTheTopBitCountAsNone)
{
    SotStorage storage;
    // The code is stored although GetError reports none for it. Since the first code stays, the
    // kStreamNotFound set next is lost and GetError still answers with no error.
    storage.SetError(0x80000001u);
    EXPECT_EQ(storage.GetError(), kStreamNoError);
    storage.SetError(kStreamNotFound);
    EXPECT_EQ(storage.GetError(), kStreamNoError); // blocked by the first code
    // A storage opened on nothing refuses Commit and records a general error. Opening a stream on
    // it gives a null pointer, so here the pointer does have to be tested.
    SotStorage empty;
    EXPECT_FALSE(empty.Commit());
    EXPECT_EQ(empty.GetError(), kStreamGeneralError);
    EXPECT_EQ(empty.OpenSotStream("x", kElement, 0), nullptr);
}

TEST(SvStorageTest, ResizingBelowThePositionMovesIt)
{
    CMemoryStream memory(0, 4096);
    SotStorage storage(memory);
    auto stream = storage.OpenSotStream("Data", kElement, 0);
    WriteText(*stream, std::string(30, 'x'));
    // Position 20 lies behind the new end at 10 and is pulled back to it. In the second round
    // position 5 is inside the 8 remaining bytes and stays.
    stream->Seek(20);
    stream->SetStreamSize(10);
    EXPECT_EQ(stream->Tell(), 10u);
    stream->Seek(5);
    stream->SetStreamSize(8);
    EXPECT_EQ(stream->Tell(), 5u);
}

TEST(SvStorageTest, CopyBetweenStandAloneStreamsStartsAtThePosition)
{
    SotStorageStream source("", kStreamRead | kStreamWrite);
    SotStorageStream target("", kStreamRead | kStreamWrite);
    WriteText(source, "abcdef");
    WriteText(target, "old contents");
    source.Seek(2);
    // Only the bytes from the source's position onwards are copied, and they replace the whole
    // target from its start: the 12 old bytes give way to the 4 of "cdef". Both streams end up at
    // position 2, where the source stood.
    ASSERT_TRUE(source.CopyTo(target));
    EXPECT_EQ(source.Tell(), 2u);
    EXPECT_EQ(target.Tell(), 2u);
    EXPECT_EQ(ReadAll(target), "cdef");
    EXPECT_TRUE(source.Revert()); // nothing to revert without an element
}

TEST(SvStorageTest, CopyToMemoryStreamHoldsTheWholeStorage)
{
    CMemoryStream memory(0, 4096);
    SotStorage storage(memory);
    {
        auto stream = storage.OpenSotStream("Data", kElement, 0);
        WriteText(*stream, "copied");
    }
    std::unique_ptr<CStream> copy = storage.CopyToMemoryStream();
    ASSERT_NE(copy, nullptr);
    copy->Seek(0);
    // The storage reads from the copy by reference, so the copy is declared first and destroyed
    // last. kStreamNoCreate below makes sure that "Data" is found in the copy and not made anew.
    SotStorage reread(*copy);
    auto stream = reread.OpenSotStream("Data", kStreamRead | kStreamNoCreate, 0);
    EXPECT_EQ(ReadAll(*stream), "copied");
}

TEST(SvStorageTest, ClassFactoriesKnowTheirBases)
{
    EXPECT_EQ(SvStorage::ClassFactory()->GetClassName(), "SvStorage");
    EXPECT_TRUE(SvStorage::ClassFactory()->IsDerivedFrom(*SotStorage::ClassFactory()));
    EXPECT_TRUE(SvStorageStream::ClassFactory()->IsDerivedFrom(*SvObject::ClassFactory()));
    SvStorage storage;
    EXPECT_EQ(SotCast<SotStorage>(&storage), &storage);
    // SotCast checks the object's class at run time and gives null for an unrelated one, so its
    // result has to be tested before use.
    EXPECT_EQ(SotCast<SvStorageStream>(&storage), nullptr);
}

TEST(SotStorageTest, IsStorageFileKnowsPackagesAndCompoundFiles)
{
    // A compound file made on a memory stream.
    CMemoryStream compound(0, 4096);
    {
        SvStorage storage(compound);
        ASSERT_EQ(storage.GetError(), kStreamNoError);
        storage.Commit();
    }
    struct Case {
        const char* what;
        std::string bytes;
        BOOL expected;
    };
    const std::string header(reinterpret_cast<const char*>(compound.GetData()), 512);
    // The four bytes of a local header signature are enough for TRUE, and three are not. An end
    // record alone, 22 bytes long, is what an empty ZIP archive consists of, and it is answered
    // with FALSE.
    const Case cases[] = {
        {"a ZIP local header", std::string("PK\x03\x04", 4) + std::string(60, 'z'), TRUE},
        {"only the signature", std::string("PK\x03\x04", 4), TRUE},
        {"a ZIP end record", std::string("PK\x05\x06", 4) + std::string(18, '\0'), FALSE},
        {"three bytes of the signature", std::string("PK\x03", 3), FALSE},
        {"empty", std::string(), FALSE},
        {"plain text", "plain text, no storage at all", FALSE},
        {"a compound file header", header, TRUE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CMemoryStream stream(0, 4096);
        WriteText(stream, c.bytes);
        // Position 2 lies inside the signature, so the answer is right only if the check looks
        // from byte 0 and then puts the position back. Empty input has no byte 2 and stays at 0.
        const std::uint32_t position = c.bytes.empty() ? 0 : 2;
        stream.Seek(position);
        EXPECT_EQ(SotStorage::IsStorageFile(&stream), c.expected);
        EXPECT_EQ(stream.Tell(), position);
    }
    EXPECT_FALSE(SotStorage::IsStorageFile(static_cast<CStream*>(nullptr)));
}
