// The package storage behind files that begin with the ZIP signature: its elements, errors,
// reverts and copies, compound files kept in its elements, and that the package itself is never
// touched.
#include "storage/api/sv_storage.h"
#include "storage/compound/compound_storage.h"
#include "storage/package/package_fuzz.h"
#include "storage/package/package_storage.h"
#include "storage/package/zip_signature.h"
#include "storage/stream/file_stream.h"
#include "storage/stream/memory_stream.h"
#include "support/scratch_folder.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

// The low bits of the modes add up: 1 reads, 2 writes and 4 forbids creating, on top of 0x800 for
// deny all. So 0x803 is 0x800 + 2 + 1 and 0x805 is 0x800 + 4 + 1. The bare 0x801 used further down
// reads and may create.
constexpr StreamOpenMode kElement = 0x803;      // read, write, deny all
constexpr StreamOpenMode kMissingRead = 0x805;  // read, do not create, deny all
constexpr StreamOpenMode kMissingWrite = 0x806; // write, do not create, deny all
// 64 bytes in all: the four signature bytes and 60 of filler. It is no valid archive, so these
// tests rest on the signature alone.
const std::string kZipBytes = std::string("PK\x03\x04", 4) + std::string(60, 'z');

// Rewinds first, so the result doesn't depend on where the last write left the position. The
// string is sized from GetSize and then cut to what Read delivered, so a short read gives a
// shorter text and not trailing NULs.
std::string ReadAll(CStorageStreamBase& stream)
{
    stream.Seek(0);
    std::string text(stream.GetSize(), '\0');
    text.resize(stream.Read(text.data(), static_cast<std::uint32_t>(text.size())));
    return text;
}

// Writes at the current position and drops the count Write returns; a test that cares reads the
// text back with ReadAll.
void WriteText(CStorageStreamBase& stream, std::string_view text)
{
    stream.Write(text.data(), static_cast<std::uint32_t>(text.size()));
}

/// A package storage on a memory stream holding the given bytes.
struct PackageOnMemory {
    explicit PackageOnMemory(const std::string& bytes = kZipBytes)
        : data(bytes), memory(data.data(), static_cast<std::uint32_t>(data.size()), 3),
          storage(memory, FALSE)
    {
    }
    // The order of these three members matters: they are constructed top down, memory takes a
    // pointer to the bytes of data, and storage takes memory. Destruction runs the other way, so
    // storage goes first.
    std::string data;
    CMemoryStream memory;
    CPackageStorage storage;
};

/// Points TMPDIR at a folder of the test's own for as long as it lives.
class CTempFolderOverride {
public:
    // The environment belongs to the whole process, so the change also reaches code that looks up
    // TMPDIR while this object lives.
    explicit CTempFolderOverride(const std::string& folder)
    {
        // The old value is copied before setenv runs, because the pointer from getenv may no
        // longer be valid once the variable changes.
        if (const char* old = std::getenv("TMPDIR"))
            m_Old = old;
        setenv("TMPDIR", folder.c_str(), 1);
    }
    ~CTempFolderOverride()
    {
        // An empty m_Old stands for "there was no value", so the variable is removed again instead
        // of being set to an empty string.
        if (m_Old.empty())
            unsetenv("TMPDIR");
        else
            setenv("TMPDIR", m_Old.c_str(), 1);
    }
    // A copy would restore the variable a second time, at the end of its own life.
    CTempFolderOverride(const CTempFolderOverride&) = delete;
    CTempFolderOverride& operator=(const CTempFolderOverride&) = delete;

private:
    std::string m_Old;
};

// Returns what the command wrote to its standard output. The exit status is dropped, and a pipe
// that can't be opened gives an empty string, so callers judge by the text; one that wants error
// messages too must add 2>&1 to the command.
std::string RunShell(const std::string& command)
{
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return output;
    char buffer[4096];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, got);
    pclose(pipe);
    return output;
}

// Stream buffer iterators take every byte as it is, white space included. A file that can't be
// opened gives an empty vector, not an error.
std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in),
                                     std::istreambuf_iterator<char>());
}

} // namespace

TEST(PackageStorageTest, ZipSignatureIsRecognisedAndThePositionKept)
{
    struct Case {
        std::string bytes;
        BOOL zip;
    };
    // The first four bytes decide: exactly four are enough, three are too few, and the other ZIP
    // record mark PK 05 06 doesn't count. The last row is the start of a compound file's
    // signature.
    const Case cases[] = {
        {"", FALSE},
        {std::string("PK\x03\x04", 4), TRUE},
        {std::string("PK\x03\x04rest", 8), TRUE},
        {std::string("PK\x05\x06rest", 8), FALSE},
        {std::string("PK\x03", 3), FALSE},
        {"P", FALSE},
        {std::string("\xD0\xCF\x11\xE0", 4), FALSE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes.size());
        std::string data = c.bytes;
        CMemoryStream memory(data.data(), static_cast<std::uint32_t>(data.size()), 1);
        // Starting in the middle shows both that the check looks at the start of the stream and
        // that it puts the position back: with 8 bytes it starts at 4 and must end at 4.
        memory.Seek(data.size() / 2);
        EXPECT_EQ(IsZipStream(&memory), c.zip);
        EXPECT_EQ(memory.Tell(), data.size() / 2);
    }
    EXPECT_FALSE(IsZipStream(nullptr));
}

TEST(PackageStorageTest, OpensEmptyAndNeverCommitsTheRoot)
{
    std::string data = kZipBytes;
    CMemoryStream memory(data.data(), static_cast<std::uint32_t>(data.size()), 3);
    SotStorage storage(memory);
    // SotStorage chooses the kind of inner storage from the bytes, so the cast proves that the
    // signature led to a package storage.
    auto* package = dynamic_cast<CPackageStorage*>(storage.GetInnerStorage());
    ASSERT_NE(package, nullptr);
    EXPECT_EQ(storage.GetError(), kStreamNoError);
    CStorageInfoList list;
    storage.ListElements(list);
    EXPECT_EQ(list.GetCount(), 0U);
    EXPECT_TRUE(package->IsRoot());
    // The root's Commit returns FALSE but records no error, and the outer Commit on the next line
    // goes by the error, so it succeeds.
    EXPECT_FALSE(package->Commit());
    EXPECT_TRUE(storage.Commit()); // no error recorded
    // The root keeps a copy of the package's bytes, and the package stays as it was.
    CStream* copy = package->GetBaseStream();
    ASSERT_NE(copy, nullptr);
    // Seek returns the new position, so seeking to the end gives the size for the buffer; the
    // stream must then be rewound before the read.
    std::string copied(copy->Seek(kStreamEnd), '\0');
    copy->Seek(0);
    copy->Read(copied.data(), static_cast<std::uint32_t>(copied.size()));
    EXPECT_EQ(copied, kZipBytes);
    EXPECT_EQ(data, kZipBytes);
}

TEST(PackageStorageTest, StreamElementsOpenOnceAndStartEmpty)
{
    PackageOnMemory package;
    CPackageStorage& storage = package.storage;
    auto stream = storage.OpenStream("Data", kElement, TRUE);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->GetSize(), 0U);
    EXPECT_EQ(stream->PeekError(), kStreamNoError);
    WriteText(*stream, "written");
    EXPECT_EQ(ReadAll(*stream), "written");

    EXPECT_EQ(storage.OpenStream("Data", kElement, TRUE), nullptr); // in use
    EXPECT_EQ(storage.GetError(), kStreamAccessDenied);
    EXPECT_EQ(storage.OpenStream("", kElement, TRUE), nullptr);

    CStorageInfoList list;
    storage.ListElements(list);
    ASSERT_EQ(list.GetCount(), 1U);
    EXPECT_EQ(list[0].name, "Data");
    // The listing shows the 7 bytes of "written" while the stream is still open and without a
    // Commit.
    EXPECT_EQ(list[0].size, 7U);
    EXPECT_TRUE(list[0].IsStream());

    // Destroying the stream is what frees the element for another open; the data stays with the
    // element.
    stream.reset();
    auto again = storage.OpenStream("Data", kElement, TRUE); // free again: the same data
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(ReadAll(*again), "written");
}

TEST(PackageStorageTest, MissingElementsUnderDoNotCreate)
{
    struct Case {
        StreamOpenMode mode;
        StreamError storageError;
        StreamError streamError;
    };
    // A read-only open also carries the missing backing data (770); a writable one starts an
    // empty working copy.
    const Case cases[] = {
        {kMissingRead, kStreamNotFound, kStreamNotFound},
        {kMissingWrite, kStreamCannotCreate, kStreamNoError},
        {0x801, kStreamNoError, kStreamNotFound},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        PackageOnMemory package;
        auto stream = package.storage.OpenStream("Missing", c.mode, TRUE);
        ASSERT_NE(stream, nullptr); // the open goes on all the same
        EXPECT_EQ(package.storage.GetError(), c.storageError);
        EXPECT_EQ(stream->GetError(), c.streamError);
        char byte = 0;
        EXPECT_EQ(stream->Read(&byte, 1), 0U);
        // The element is entered in the storage even when the mode said not to create it and an
        // error was recorded.
        EXPECT_TRUE(package.storage.Contains("Missing"));
    }
    // A read-only element refuses writes; a writable open gives it a working copy.
    PackageOnMemory package;
    auto readOnly = package.storage.OpenStream("Late", 0x801, TRUE);
    // GetError hands the error over and clears it, so the check after the write sees the write's
    // own error and not this one. PeekError leaves it in place.
    EXPECT_EQ(readOnly->GetError(), kStreamNotFound); // taken
    EXPECT_EQ(readOnly->Write("x", 1), 0U);
    EXPECT_EQ(readOnly->GetError(), kStreamAccessDenied);
    // The element must be released before the writable open, which would otherwise be refused as
    // in use.
    readOnly.reset();
    auto writable = package.storage.OpenStream("Late", kElement, TRUE);
    ASSERT_NE(writable, nullptr);
    EXPECT_EQ(writable->Write("xy", 2), 2U);
    EXPECT_EQ(ReadAll(*writable), "xy");
}

TEST(PackageStorageTest, RemoveRenameMoveAndRevert)
{
    PackageOnMemory package;
    CPackageStorage& storage = package.storage;
    // The returned streams are dropped at once, which leaves both elements in the storage and not
    // in use.
    storage.OpenStream("One", kElement, TRUE);
    storage.OpenStream("Two", kElement, TRUE);

    EXPECT_TRUE(storage.Remove("One"));
    EXPECT_FALSE(storage.Contains("One"));
    EXPECT_FALSE(storage.Remove("One"));
    EXPECT_EQ(storage.GetError(), kStreamNotFound);

    EXPECT_FALSE(storage.Rename("Two", "Two")); // the new name is taken
    EXPECT_EQ(storage.GetError(), kStreamAccessDenied);
    EXPECT_FALSE(storage.Rename("None", "Other"));
    EXPECT_EQ(storage.GetError(), kStreamNotFound);

    // A move inside one storage to a free name only renames.
    EXPECT_TRUE(storage.MoveElementTo("Two", storage, "Three"));
    EXPECT_FALSE(storage.Contains("Two"));
    EXPECT_TRUE(storage.IsStream("Three"));
    EXPECT_EQ(storage.GetError(), kStreamNoError);

    // Every element was made after the package opened: Revert takes them all away.
    EXPECT_TRUE(storage.Revert());
    CStorageInfoList list;
    storage.ListElements(list);
    EXPECT_EQ(list.GetCount(), 0U);
    EXPECT_FALSE(storage.Contains("Three"));
}

TEST(PackageStorageTest, FoldersKeepTheirElementsBetweenOpens)
{
    PackageOnMemory package;
    CPackageStorage& storage = package.storage;
    {
        // The folder itself is opened for reading, yet a stream inside it can be opened for
        // writing and filled.
        auto folder = storage.OpenPackageStorage("Folder", 0x801, TRUE);
        ASSERT_NE(folder, nullptr);
        EXPECT_EQ(folder->GetName(), "Folder");
        EXPECT_FALSE(folder->IsRoot());
        // Unlike the root, a folder commits with success.
        EXPECT_TRUE(folder->Commit());
        auto inner = folder->OpenStream("Inner", kElement, TRUE);
        WriteText(*inner, "kept");
        EXPECT_EQ(storage.OpenPackageStorage("Folder", kElement, TRUE), nullptr); // in use
        EXPECT_EQ(storage.GetError(), kStreamAccessDenied);
        EXPECT_EQ(storage.OpenStream("Folder", kElement, TRUE), nullptr); // a folder
    }
    EXPECT_TRUE(storage.IsStorage("Folder"));
    // Opened again with write: the same folder, its element still there.
    auto folder = storage.OpenStorage("Folder", kElement, TRUE);
    ASSERT_NE(folder, nullptr);
    EXPECT_TRUE(folder->CheckAccess(TRUE));
    auto inner = folder->OpenStream("Inner", kElement, TRUE);
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(ReadAll(*inner), "kept");
}

TEST(PackageStorageTest, CompoundFileInAStreamElementRoundTrips)
{
    PackageOnMemory package;
    CPackageStorage& storage = package.storage;
    {
        // OpenStorage on a new name makes a stream element with a compound file inside, where
        // OpenPackageStorage makes a folder of the package.
        std::unique_ptr<CStorageBase> embedded = storage.OpenStorage("Embedded", kElement, TRUE);
        ASSERT_NE(embedded, nullptr);
        ASSERT_NE(dynamic_cast<CCompoundStorage*>(embedded.get()), nullptr);
        EXPECT_EQ(embedded->PeekError(), kStreamNoError);
        auto inner = embedded->OpenStream("Inner", kElement, TRUE);
        ASSERT_NE(inner, nullptr);
        WriteText(*inner, std::string(5000, 'c'));
        // The commits go from the inside out: first the inner stream into the compound storage,
        // then, after it is closed, the compound storage into its element. The reopen below
        // depends on both.
        inner->Commit();
        inner.reset();
        // The element is in use while the compound storage lives.
        EXPECT_EQ(storage.OpenStream("Embedded", kElement, TRUE), nullptr);
        EXPECT_TRUE(embedded->Commit());
    }
    // The element holds a stream, but one with a compound file in it counts as a storage.
    EXPECT_TRUE(storage.IsStorage("Embedded"));
    CStorageInfoList list;
    storage.ListElements(list);
    ASSERT_EQ(list.GetCount(), 1U);
    EXPECT_GE(list[0].size, 512U); // a compound file with its header
    std::unique_ptr<CStorageBase> embedded = storage.OpenStorage("Embedded", kElement, TRUE);
    ASSERT_NE(embedded, nullptr);
    EXPECT_EQ(embedded->PeekError(), kStreamNoError);
    auto inner = embedded->OpenStream("Inner", 0x801, TRUE);
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(ReadAll(*inner), std::string(5000, 'c'));
}

// Both pointers are declared outside the block, so they outlive the root storage, its memory
// stream and the bytes beneath. Writing and committing afterwards must still work.
TEST(PackageStorageTest, ElementsLiveOnAfterTheRootGoes)
{
    std::unique_ptr<CStorageStreamBase> stream;
    std::unique_ptr<CStorageBase> embedded;
    {
        PackageOnMemory package;
        stream = package.storage.OpenStream("Data", kElement, TRUE);
        embedded = package.storage.OpenStorage("Embedded", kElement, TRUE);
    }
    WriteText(*stream, "still here");
    EXPECT_EQ(ReadAll(*stream), "still here");
    auto inner = embedded->OpenStream("Inner", kElement, TRUE);
    ASSERT_NE(inner, nullptr);
    WriteText(*inner, "inner");
    inner.reset();
    EXPECT_TRUE(embedded->Commit());
}

TEST(PackageStorageTest, CopyAllToACompoundFileThatOlefileLists)
{
    constexpr const char* kPython = "/usr/bin/python3";
    // The probe prints 1 only if the interpreter runs and the module loads. Anything else fails
    // the test instead of skipping it, so a missing tool can't pass unnoticed.
    if (RunShell(std::string(kPython) + " -c 'import olefile; print(1)' 2>/dev/null") != "1\n")
        GTEST_FAIL() << "python3-olefile is not installed (scripts/deps installs it)";
    CScratchFolder scratch;
    PackageOnMemory package;
    CPackageStorage& storage = package.storage;
    // The temporary stream is destroyed at the end of the statement, so the element is free again
    // before the copy.
    WriteText(*storage.OpenStream("Alpha", kElement, TRUE), "alpha");
    WriteText(*storage.OpenStream("Gone", kElement, TRUE), "gone");
    // A removed element must not turn up in the copy; the expected listing below has no line for
    // it.
    storage.Remove("Gone");
    {
        auto folder = storage.OpenPackageStorage("Folder", kElement, TRUE);
        WriteText(*folder->OpenStream("Beta", kElement, TRUE), std::string(5000, 'b'));
    }
    const CClassId classId(0x11223344, 0x5566, 0x7788, 1, 2, 3, 4, 5, 6, 7, 8);
    storage.SetClassId(classId);
    const std::string path = scratch.File("copy.cfs");
    {
        // The block closes the target before the script opens the same file by its path.
        CCompoundStorage target(path, 0x1012, TRUE); // read, write, truncate, deny write
        ASSERT_EQ(target.PeekError(), kStreamNoError);
        EXPECT_TRUE(storage.CopyAllTo(target));
        EXPECT_TRUE(target.Commit());
    }
    // Copying a storage onto itself is refused.
    EXPECT_FALSE(storage.CopyAllTo(storage));
    const std::string script = std::string(SCHEMOGRAPH_TEST_DATA) + "/storage/list_storage_tree.py";
    const std::string listing =
        RunShell(std::string(kPython) + " '" + script + "' '" + path + "' 2>&1");
    // CRC-32 of "alpha" and of 5000 times "b".
    EXPECT_EQ(listing, "storage\t\t11223344-5566-7788-0102-030405060708\n"
                       "storage\tFolder\t\n"
                       "stream\tAlpha\t5\tD0E0396A\n"
                       "stream\tFolder/Beta\t5000\tD09108FC\n");
}

TEST(PackageStorageTest, ThePackageFileIsNeverTouched)
{
    CScratchFolder scratch;
    CScratchFolder temporary;
    const std::string path = scratch.File("deck.ppt");
    {
        std::ofstream out(path, std::ios::binary);
        out << kZipBytes;
    }
    struct stat before {};
    ASSERT_EQ(stat(path.c_str(), &before), 0);
    {
        // Declared first in the block and so destroyed last: TMPDIR still points at the test's
        // folder while the storage and its streams are closed.
        CTempFolderOverride tmp(temporary.GetPath());
        // The storage gets a pointer to this stream, so the stream is declared before it and
        // outlives it.
        CFileStream file(path, 3);
        SvStorage storage(&file, 0);
        EXPECT_EQ(storage.GetError(), kStreamNoError);
        ASSERT_NE(dynamic_cast<CPackageStorage*>(storage.GetInnerStorage()), nullptr);
        // As the PowerPoint importer asks: both streams come back empty, without an error.
        auto document = storage.OpenSotStream("PowerPoint Document", kElement, 0);
        auto pictures = storage.OpenSotStream("Pictures", kElement, 0);
        EXPECT_EQ(document->GetError(), kStreamNoError);
        EXPECT_EQ(pictures->GetError(), kStreamNoError);
        EXPECT_EQ(document->GetSize(), 0U);
        document->WriteCString("changed");
        document->Commit();
        auto stored = storage.OpenSotStorage("Embedded", kElement, 0);
        EXPECT_EQ(stored->GetError(), kStreamNoError);
        EXPECT_FALSE(temporary.List().empty()); // the working copies
        EXPECT_TRUE(storage.Commit());
        EXPECT_EQ(storage.GetError(), kStreamNoError);
    }
    struct stat after {};
    ASSERT_EQ(stat(path.c_str(), &after), 0);
    // The time is compared as well as the bytes, since rewriting the same content would leave the
    // bytes equal but move the time.
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    const std::vector<std::uint8_t> bytes = ReadBytes(path);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), kZipBytes);
    // The working copies seen inside the block must be gone once the storage and its streams are
    // destroyed.
    EXPECT_TRUE(temporary.List().empty());
    EXPECT_EQ(scratch.List(), std::vector<std::string>{"deck.ppt"}); // no backing file made
}

TEST(PackageStorageTest, ARefusedOpenGivesAnElementThatCarriesTheError)
{
    std::string data = kZipBytes;
    CMemoryStream memory(data.data(), static_cast<std::uint32_t>(data.size()), 3);
    SotStorage storage(memory);
    auto first = storage.OpenSotStream("Data", kElement, 0);
    // The first stream is still open, so this open is refused. Where the inner storage's
    // OpenStream returns null, OpenSotStream returns an object that holds the error and reads
    // nothing.
    auto second = storage.OpenSotStream("Data", kElement, 0);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GetError(), kStreamAccessDenied);
    char byte = 0;
    EXPECT_EQ(second->Read(&byte, 1), 0U);
}

TEST(PackageStorageTest, FuzzSeedsReplay)
{
    const std::filesystem::path folder =
        std::filesystem::path(SCHEMOGRAPH_TEST_DATA) / "storage/fuzz/package_storage";
    std::size_t seeds = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        SCOPED_TRACE(entry.path().string());
        const std::vector<std::uint8_t> bytes = ReadBytes(entry.path());
        // Replays each seed through the fuzz entry point; a negative result fails the test, and
        // the trace names the seed file.
        EXPECT_GE(FuzzPackageStorage(bytes), 0);
        ++seeds;
    }
    // Without this count an empty seed folder would let the test pass with nothing replayed.
    EXPECT_GT(seeds, 0U);
    // Bytes without the signature open as a package all the same (it is put in front).
    const std::vector<std::uint8_t> plain{0x00, 0x01, 0x40, 0x07, 0x11, 0x09};
    EXPECT_GE(FuzzPackageStorage(plain), 0);
}
