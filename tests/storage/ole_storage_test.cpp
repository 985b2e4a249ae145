// The platform's structured storage on the compound-file engine: files made and opened through
// the interfaces, sharing, transactions, class information, conversion, memory byte arrays,
// and files written by other programs.
#include "platform/files/archive.h"
#include "support/test_paths.h"
#include "platform/ole/ole_stream_file.h"
#include "platform/ole/structured_storage.h"
#include "storage/api/compound_storage_provider.h"
#include "storage/compound/compound_storage.h"
#include "storage/stream/crc32.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The tests build files in a scratch folder through the Stg functions, fill them through IStorage
// and IStream, release the interfaces and open the files again to compare what was kept. Releasing
// is part of the path: a root or element opened exclusively refuses a second opening until it is
// let go, which is why many steps stand in blocks or end with Reset. The helpers below share these
// modes; kCreate replaces what is already there.
constexpr DWORD kCreate = STGM_READWRITE | STGM_SHARE_EXCLUSIVE | STGM_CREATE;
// Elements inside a storage are opened exclusively; the flag test below shows another share mode
// refused with STG_E_INVALIDFLAG.
constexpr DWORD kElementWrite = STGM_READWRITE | STGM_SHARE_EXCLUSIVE;
constexpr DWORD kElementRead = STGM_READ | STGM_SHARE_EXCLUSIVE;
constexpr const char* kPython = "/usr/bin/python3";

// The olefile test spells this id out as text, so the two have to change together.
const CLSID kDrawingClass{
    0x64818D10, 0x4F9B, 0x11CF, {0x86, 0xEA, 0x00, 0xAA, 0x00, 0xB9, 0x29, 0xE8}};

class OleStorageTest : public ::testing::Test {
protected:
    void SetUp() override { RegisterCompoundStorageProvider(); }

    std::string Path(const char* name) const { return m_Folder.File(name); }

    // GoogleTest makes a new fixture for each test, so each has a folder of its own and file names
    // may repeat between tests.
    CScratchFolder m_Folder;
};

// STGM_CREATE replaces a stream of the same name, so this also serves to overwrite. The stream is
// released on return, which hands its bytes to the storage; whether they reach the file is then up
// to the storage's own commit or release.
HRESULT WriteStream(IStorage& storage, const char* name, const std::string& bytes)
{
    CInterfacePtr<IStream> stream;
    HRESULT result = storage.CreateStream(name, kElementWrite | STGM_CREATE, &stream);
    if (FAILED(result))
        return result;
    ULONG written = 0;
    result = stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written);
    return result;
}

// A stream that does not open gives "<missing>", which keeps it apart from one that exists and is
// empty. The size comes from Stat, and the result is cut to what Read delivered, so a short read
// shows as a short string. The opening is exclusive: it fails while the caller still has the
// stream open.
std::string ReadStream(IStorage& storage, const char* name)
{
    CInterfacePtr<IStream> stream;
    if (FAILED(storage.OpenStream(name, kElementRead, &stream)))
        return "<missing>";
    STATSTG stat;
    stream->Stat(&stat, STATFLAG_NONAME);
    std::string bytes(static_cast<std::size_t>(stat.cbSize), '\0');
    ULONG read = 0;
    stream->Read(bytes.data(), static_cast<ULONG>(bytes.size()), &read);
    bytes.resize(read);
    return bytes;
}

// Marks storages with a trailing slash, so a stream A and a storage A compare as different. Names
// come in the order of the enumeration, and callers that do not test that order sort them. A
// failed enumeration looks like an empty storage.
std::vector<std::string> ElementNames(IStorage& storage)
{
    std::vector<std::string> names;
    CInterfacePtr<IEnumSTATSTG> elements;
    if (FAILED(storage.EnumElements(&elements)))
        return names;
    STATSTG stat;
    ULONG fetched = 0;
    while (elements->Next(1, &stat, &fetched) == S_OK)
        names.push_back(stat.name + (stat.type == STGTY_STORAGE ? "/" : ""));
    return names;
}

/// The corpus of files written by other programs; SCHEMOGRAPH_CORPUS in the environment may
/// point elsewhere than the build's default.
std::string CorpusFolder()
{
    const char* root = std::getenv("SCHEMOGRAPH_CORPUS");
    // An empty variable counts as unset. The closing slash lets callers append a file name
    // directly.
    return std::string(root != nullptr && *root != '\0' ? root : SCHEMOGRAPH_CORPUS) + "/compound/";
}

// Returns only what the command wrote to standard output; its exit status is dropped, and a pipe
// that cannot be opened gives an empty string. Callers therefore redirect the error output
// themselves, to hide it or to have it in the result.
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

bool HasOlefile()
{
    if (!std::filesystem::exists(kPython))
        return false;
    // print adds the line break, so a working import gives exactly these two characters; an error
    // goes to /dev/null and leaves the output empty.
    return RunShell(std::string(kPython) + " -c 'import olefile; print(1)' 2>/dev/null") == "1\n";
}

// Puts the text in single quotes for the shell. A quote inside cannot be escaped there, so it
// closes the string, adds an escaped quote and opens a new one: it's becomes 'it'\''s'.
std::string Quote(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// Eight upper-case hex digits with leading zeros, the spelling used in the listings it is compared
// with. With the ending zero that is nine characters, well inside the buffer.
std::string CrcText(const std::string& bytes)
{
    char text[16];
    std::snprintf(text, sizeof text, "%08X",
                  static_cast<unsigned>(Crc32Update(0, bytes.data(), bytes.size())));
    return text;
}

// Writes control characters and the backslash as hex, so byte 5 becomes \x05. A tab or line break
// in a name can then not split a line of the listing, and escaping the backslash keeps the result
// distinct from a name that really contains those four characters.
std::string EscapeName(const std::string& name)
{
    std::string out;
    // unsigned char matters: where char is signed, bytes from 0x80 up would be negative and pass
    // the test below 0x20.
    for (unsigned char c : name) {
        if (c < 0x20 || c == '\\') {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
            out += escaped;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

/// Every stream below the storage: "path<TAB>size<TAB>crc".
void ListOleStreams(IStorage& storage, const std::string& prefix, std::vector<std::string>& lines)
{
    CInterfacePtr<IEnumSTATSTG> elements;
    // ASSERT_EQ returns from the function on failure, which is why this one returns void and
    // collects its lines through a parameter. Inside the recursion it leaves only the current
    // level.
    ASSERT_EQ(storage.EnumElements(&elements), S_OK);
    STATSTG stat;
    ULONG fetched = 0;
    while (elements->Next(1, &stat, &fetched) == S_OK) {
        // The escaped name goes into the listing; opening the element needs the raw one.
        const std::string path = prefix + EscapeName(stat.name);
        if (stat.type == STGTY_STORAGE) {
            CInterfacePtr<IStorage> child;
            ASSERT_EQ(storage.OpenStorage(stat.name.c_str(), kElementRead, &child), S_OK) << path;
            ListOleStreams(*child.Get(), path + "/", lines);
            continue;
        }
        const std::string bytes = ReadStream(storage, stat.name.c_str());
        // Catches a stream that gave fewer bytes than its entry states, which the CRC alone would
        // show only as a different number.
        EXPECT_EQ(bytes.size(), stat.cbSize) << path;
        lines.push_back(path + "\t" + std::to_string(bytes.size()) + "\t" + CrcText(bytes));
    }
}

struct FileState {
    std::string bytes;
    timespec modified{};
};

// Records content and time, because a file rewritten with the same bytes differs only in its
// modification time.
FileState StateOf(const CScratchFolder& folder, const char* name)
{
    FileState state;
    state.bytes = folder.ReadFile(name);
    // The word struct is needed, since the function stat hides the type of the same name.
    struct stat info {};
    if (stat(folder.File(name).c_str(), &info) == 0)
        state.modified = info.st_mtim;
    return state;
}

void ExpectUnchanged(const FileState& before, const FileState& after)
{
    EXPECT_EQ(after.bytes, before.bytes);
    EXPECT_EQ(after.modified.tv_sec, before.modified.tv_sec);
    EXPECT_EQ(after.modified.tv_nsec, before.modified.tv_nsec);
}

} // namespace

TEST_F(OleStorageTest, DocfileRoundTripsItsTreeAndBytes)
{
    {
        CInterfacePtr<IStorage> root;
        ASSERT_EQ(StgCreateDocfile(Path("doc.sgd").c_str(), kCreate, 0, &root), S_OK);
        ASSERT_EQ(WriteStream(*root.Get(), "Contents", "document record"), S_OK);
        CInterfacePtr<IStorage> sub;
        ASSERT_EQ(root->CreateStorage("Item 1", kElementWrite, &sub), S_OK);
        // The format keeps streams below 4096 bytes in 64-byte mini sectors and longer ones in
        // ordinary sectors. The 15 bytes in Contents and the 9000 here cover both.
        ASSERT_EQ(WriteStream(*sub.Get(), "Native", std::string(9000, 'n')), S_OK);
        // From the inside out: the sub-storage hands its changes to the root, and the root then
        // writes the file.
        ASSERT_EQ(sub->Commit(STGC_DEFAULT), S_OK);
        ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
    }
    EXPECT_EQ(StgIsStorageFile(Path("doc.sgd").c_str()), S_OK);
    CInterfacePtr<IStorage> root;
    ASSERT_EQ(StgOpenStorage(Path("doc.sgd").c_str(), nullptr, STGM_READ | STGM_SHARE_DENY_WRITE,
                             nullptr, 0, &root),
              S_OK);
    EXPECT_EQ(ElementNames(*root.Get()), (std::vector<std::string>{"Contents", "Item 1/"}));
    EXPECT_EQ(ReadStream(*root.Get(), "CONTENTS"), "document record"); // any case
    CInterfacePtr<IStorage> sub;
    ASSERT_EQ(root->OpenStorage("item 1", kElementRead, &sub), S_OK);
    EXPECT_EQ(ReadStream(*sub.Get(), "Native"), std::string(9000, 'n'));
}

TEST_F(OleStorageTest, StgIsStorageFileTellsCompoundFilesFromOthers)
{
    // At 600 bytes the file is longer than a 512-byte header, so it is refused for its content and
    // not for being too short.
    m_Folder.WriteFile("flat.sgd", std::string(600, 'f'));
    // S_FALSE is a success code meaning no. A caller that tests with SUCCEEDED would take this
    // file for a compound file.
    EXPECT_EQ(StgIsStorageFile(Path("flat.sgd").c_str()), S_FALSE);
    EXPECT_EQ(StgIsStorageFile(Path("missing").c_str()), STG_E_FILENOTFOUND);
    CInterfacePtr<IStorage> root;
    EXPECT_EQ(StgOpenStorage(Path("flat.sgd").c_str(), nullptr, STGM_READ | STGM_SHARE_DENY_WRITE,
                             nullptr, 0, &root),
              STG_E_INVALIDHEADER);
    EXPECT_EQ(StgOpenStorage(Path("missing").c_str(), nullptr, STGM_READ | STGM_SHARE_DENY_WRITE,
                             nullptr, 0, &root),
              STG_E_FILENOTFOUND);
}

TEST_F(OleStorageTest, ElementNamesAndFlagsAreChecked)
{
    CInterfacePtr<IStorage> root;
    ASSERT_EQ(StgCreateDocfile(Path("names.cfs").c_str(), kCreate, 0, &root), S_OK);
    CInterfacePtr<IStream> stream;
    // 31 characters is the longest name: a directory entry has room for 32 UTF-16 units, and one
    // is the ending zero.
    EXPECT_EQ(root->CreateStream(std::string(31, 'a').c_str(), kElementWrite, &stream), S_OK);
    stream.Reset();
    EXPECT_EQ(root->CreateStream(std::string(32, 'a').c_str(), kElementWrite, &stream),
              STG_E_INVALIDNAME);
    EXPECT_EQ(root->CreateStream("", kElementWrite, &stream), STG_E_INVALIDNAME);
    EXPECT_EQ(root->CreateStream("a/b", kElementWrite, &stream), STG_E_INVALIDNAME);
    EXPECT_EQ(root->CreateStream("Shared", STGM_READWRITE | STGM_SHARE_DENY_WRITE, &stream),
              STG_E_INVALIDFLAG);
    ASSERT_EQ(root->CreateStream("Once", kElementWrite, &stream), S_OK);
    CInterfacePtr<IStream> again;
    EXPECT_EQ(root->OpenStream("ONCE", kElementRead, &again), STG_E_ACCESSDENIED); // open already
    stream.Reset();
    // Without STGM_CREATE an existing name is not replaced. The stream was released first, so the
    // refusal is about the name and not about an open element.
    EXPECT_EQ(root->CreateStream("once", kElementWrite, &again), STG_E_FILEALREADYEXISTS);
    EXPECT_EQ(root->OpenStream("Nothing", kElementRead, &again), STG_E_FILENOTFOUND);
}

TEST_F(OleStorageTest, ShareModesOfTwoOpensOfOneFile)
{
    {
        CInterfacePtr<IStorage> made;
        ASSERT_EQ(StgCreateDocfile(Path("shared.cfs").c_str(), kCreate, 0, &made), S_OK);
    }
    const std::string path = Path("shared.cfs");
    struct Case {
        const char* what;
        DWORD first;
        DWORD second;
        HRESULT expected;
    };
    const DWORD readDenyWrite = STGM_READ | STGM_SHARE_DENY_WRITE;
    const DWORD readWriteExclusive = STGM_READWRITE | STGM_SHARE_EXCLUSIVE | STGM_TRANSACTED;
    const DWORD readWriteDenyWrite = STGM_READWRITE | STGM_SHARE_DENY_WRITE | STGM_TRANSACTED;
    const DWORD readDenyNone = STGM_READ | STGM_SHARE_DENY_NONE;
    // The two openings are checked against each other in both directions: the access one asks for
    // must be allowed by the share mode of the other. A reader denying writes therefore stops a
    // later writer, while a writer denying writes fits beside a reader that denies nothing.
    const Case cases[] = {
        {"two readers denying writes", readDenyWrite, readDenyWrite, S_OK},
        {"exclusive, then a reader", readWriteExclusive, readDenyWrite, STG_E_SHAREVIOLATION},
        {"exclusive, then exclusive", readWriteExclusive, readWriteExclusive, STG_E_SHAREVIOLATION},
        {"a reader, then exclusive", readDenyWrite, readWriteExclusive, STG_E_SHAREVIOLATION},
        {"a reader, then a writer denying writes", readDenyWrite, readWriteDenyWrite,
         STG_E_SHAREVIOLATION},
        {"a writer denying writes, then a reader sharing all", readWriteDenyWrite, readDenyNone,
         S_OK},
        {"a reader sharing all, then a writer", readDenyNone, readWriteDenyWrite, S_OK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both holders belong to one pass of the loop, so the file is closed again before the next
        // row.
        CInterfacePtr<IStorage> first;
        ASSERT_EQ(StgOpenStorage(path.c_str(), nullptr, c.first, nullptr, 0, &first), S_OK);
        CInterfacePtr<IStorage> second;
        EXPECT_EQ(StgOpenStorage(path.c_str(), nullptr, c.second, nullptr, 0, &second), c.expected);
        EXPECT_EQ(static_cast<bool>(second), c.expected == S_OK);
    }
}

TEST_F(OleStorageTest, ExclusiveOpenFallsBackToDenyWriteBesideAReader)
{
    {
        CInterfacePtr<IStorage> made;
        ASSERT_EQ(StgCreateDocfile(Path("doc.cfs").c_str(), kCreate, 0, &made), S_OK);
        ASSERT_EQ(WriteStream(*made.Get(), "Contents", "x"), S_OK);
    }
    const std::string path = Path("doc.cfs");
    CInterfacePtr<IStorage> reader;
    ASSERT_EQ(StgOpenStorage(path.c_str(), nullptr, STGM_READ | STGM_SHARE_DENY_NONE, nullptr, 0,
                             &reader),
              S_OK);
    CInterfacePtr<IStorage> opened;
    const DWORD transacted = STGM_TRANSACTED | STGM_READWRITE;
    // The reader denies nothing itself, but exclusive sharing would deny the reading it is already
    // doing.
    EXPECT_EQ(StgOpenStorage(path.c_str(), nullptr, transacted | STGM_SHARE_EXCLUSIVE, nullptr, 0,
                             &opened),
              STG_E_SHAREVIOLATION);
    // Denying writes alone fits beside it, since the reader does not write. The failed call left
    // the holder empty, so it can be filled here.
    EXPECT_EQ(StgOpenStorage(path.c_str(), nullptr, transacted | STGM_SHARE_DENY_WRITE, nullptr, 0,
                             &opened),
              S_OK);
    EXPECT_EQ(ReadStream(*opened.Get(), "Contents"), "x");
}

TEST_F(OleStorageTest, TransactedChangesReachTheFileOnlyAtCommit)
{
    {
        CInterfacePtr<IStorage> made;
        ASSERT_EQ(StgCreateDocfile(Path("t.cfs").c_str(), kCreate, 0, &made), S_OK);
        ASSERT_EQ(WriteStream(*made.Get(), "Contents", "original"), S_OK);
    }
    // Taken after the block has released the file, so it is the state a dropped transaction must
    // leave behind.
    const FileState before = StateOf(m_Folder, "t.cfs");
    const DWORD mode = STGM_TRANSACTED | STGM_READWRITE | STGM_SHARE_EXCLUSIVE;
    {
        CInterfacePtr<IStorage> root;
        ASSERT_EQ(StgOpenStorage(Path("t.cfs").c_str(), nullptr, mode, nullptr, 0, &root), S_OK);
        // Grows from 8 to 70000 bytes, which would need many new sectors; none of them may appear
        // in the file.
        ASSERT_EQ(WriteStream(*root.Get(), "Contents", std::string(70000, 'c')), S_OK);
        ASSERT_EQ(WriteStream(*root.Get(), "Added", "new"), S_OK);
        CInterfacePtr<IStorage> sub;
        ASSERT_EQ(root->CreateStorage("Sub", kElementWrite, &sub), S_OK);
        ASSERT_EQ(root->DestroyElement("Added"), S_OK);
    }
    ExpectUnchanged(before, StateOf(m_Folder, "t.cfs")); // released without commit

    CInterfacePtr<IStorage> root;
    ASSERT_EQ(StgOpenStorage(Path("t.cfs").c_str(), nullptr, mode, nullptr, 0, &root), S_OK);
    ASSERT_EQ(WriteStream(*root.Get(), "Contents", "committed"), S_OK);
    // WriteStream has already closed its stream, and still the file is the same: in a transacted
    // root the new content waits for Commit.
    ExpectUnchanged(before, StateOf(m_Folder, "t.cfs"));
    ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
    EXPECT_NE(m_Folder.ReadFile("t.cfs"), before.bytes);
    root.Reset();
    ASSERT_EQ(StgOpenStorage(Path("t.cfs").c_str(), nullptr, STGM_READ | STGM_SHARE_DENY_WRITE,
                             nullptr, 0, &root),
              S_OK);
    EXPECT_EQ(ReadStream(*root.Get(), "Contents"), "committed");
}

TEST_F(OleStorageTest, RevertForgetsChangesAndRevertsOpenElements)
{
    const DWORD mode = STGM_TRANSACTED | kCreate;
    CInterfacePtr<IStorage> root;
    ASSERT_EQ(StgCreateDocfile(Path("r.cfs").c_str(), mode, 0, &root), S_OK);
    ASSERT_EQ(WriteStream(*root.Get(), "Kept", "kept"), S_OK);
    ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
    const std::string committed = m_Folder.ReadFile("r.cfs");

    CInterfacePtr<IStream> open;
    // A stream made since the commit and still open when the revert comes. The revert takes its
    // element away, so the interface lives on but answers STG_E_REVERTED.
    ASSERT_EQ(root->CreateStream("Dropped", kElementWrite, &open), S_OK);
    ASSERT_EQ(root->RenameElement("Kept", "Renamed"), S_OK);
    ASSERT_EQ(root->Revert(), S_OK);
    EXPECT_EQ(ElementNames(*root.Get()), std::vector<std::string>{"Kept"});
    EXPECT_EQ(ReadStream(*root.Get(), "Kept"), "kept");
    ULONG written = 0;
    EXPECT_EQ(open->Write("x", 1, &written), STG_E_REVERTED);
    open.Reset();
    // Releasing after a revert must write nothing: the bytes equal those of the last commit.
    root.Reset();
    EXPECT_EQ(m_Folder.ReadFile("r.cfs"), committed);
}

TEST_F(OleStorageTest, RevertOfASubStorageKeepsItsChangesOutOfTheFile)
{
    // The sub-storage is transacted in its own right. Its Commit passes changes up to the root,
    // its Revert returns to its own last Commit, and the file changes only when the root commits.
    const DWORD sub = STGM_TRANSACTED | kElementWrite;
    {
        CInterfacePtr<IStorage> root;
        ASSERT_EQ(StgCreateDocfile(Path("s.cfs").c_str(), STGM_TRANSACTED | kCreate, 0, &root),
                  S_OK);
        CInterfacePtr<IStorage> item;
        ASSERT_EQ(root->CreateStorage("Item", sub, &item), S_OK);
        ASSERT_EQ(WriteStream(*item.Get(), "Keep", "original"), S_OK);
        ASSERT_EQ(WriteStream(*item.Get(), "Old", "old bytes"), S_OK);
        ASSERT_EQ(item->Commit(STGC_DEFAULT), S_OK);
        item.Reset();
        ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
    }
    CInterfacePtr<IStorage> root;
    ASSERT_EQ(StgOpenStorage(Path("s.cfs").c_str(), nullptr, STGM_TRANSACTED | kElementWrite,
                             nullptr, 0, &root),
              S_OK);
    CInterfacePtr<IStorage> item;
    ASSERT_EQ(root->OpenStorage("Item", sub, &item), S_OK);

    // Changes of every kind, then thrown away: the streams were closed, so each was already
    // committed into its entry.
    ASSERT_EQ(WriteStream(*item.Get(), "Keep", std::string(6000, 'k')), S_OK);
    ASSERT_EQ(WriteStream(*item.Get(), "New", "new"), S_OK);
    ASSERT_EQ(item->DestroyElement("Old"), S_OK);
    CInterfacePtr<IStorage> inner;
    ASSERT_EQ(item->CreateStorage("Inner", sub, &inner), S_OK);
    ASSERT_EQ(WriteStream(*inner.Get(), "Deep", "deep"), S_OK);
    ASSERT_EQ(item->Revert(), S_OK);
    // The storage made since is gone, and its element with it.
    CInterfacePtr<IStream> late;
    EXPECT_EQ(inner->CreateStream("Late", kElementWrite, &late), STG_E_REVERTED);
    inner.Reset();
    std::vector<std::string> names = ElementNames(*item.Get());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Keep", "Old"}));
    EXPECT_EQ(ReadStream(*item.Get(), "Keep"), "original");
    EXPECT_EQ(ReadStream(*item.Get(), "Old"), "old bytes");

    // A commit of the sub-storage is what a later revert comes back to.
    ASSERT_EQ(WriteStream(*item.Get(), "Keep", "committed"), S_OK);
    ASSERT_EQ(item->Commit(STGC_DEFAULT), S_OK);
    ASSERT_EQ(WriteStream(*item.Get(), "Keep", "dropped again"), S_OK);
    CInterfacePtr<IStream> open;
    // Opened without STGM_CREATE, so the 9 old bytes stay and the 7 new ones go over their
    // beginning. The stream is still open at the revert, unlike those WriteStream used.
    ASSERT_EQ(item->OpenStream("Old", kElementWrite, &open), S_OK);
    ULONG written = 0;
    ASSERT_EQ(open->Write("changed", 7, &written), S_OK);
    ASSERT_EQ(item->Revert(), S_OK);
    EXPECT_EQ(ReadStream(*item.Get(), "Keep"), "committed");
    // The late release of this stream must not bring the write back; the last read of Old shows
    // the old bytes.
    open.Reset();
    item.Reset();
    // Carries the item's last commit into the file, with "committed" in Keep and nothing of what
    // was dropped.
    ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
    root.Reset();

    ASSERT_EQ(StgOpenStorage(Path("s.cfs").c_str(), nullptr, STGM_READ | STGM_SHARE_DENY_WRITE,
                             nullptr, 0, &root),
              S_OK);
    ASSERT_EQ(root->OpenStorage("Item", kElementRead, &item), S_OK);
    names = ElementNames(*item.Get());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Keep", "Old"}));
    EXPECT_EQ(ReadStream(*item.Get(), "Keep"), "committed");
    EXPECT_EQ(ReadStream(*item.Get(), "Old"), "old bytes");
    item.Reset();
    root.Reset();
    CCompoundStorage check(Path("s.cfs"), kStreamRead, TRUE);
    EXPECT_TRUE(check.CheckAllocation()); // the dropped bytes took no sectors
}

TEST_F(OleStorageTest, DirectStorageWritesAtItsLastRelease)
{
    const DWORD mode = STGM_READWRITE | STGM_SHARE_EXCLUSIVE;
    {
        CInterfacePtr<IStorage> made;
        ASSERT_EQ(StgCreateDocfile(Path("d.cfs").c_str(), kCreate, 0, &made), S_OK);
    }
    {
        CInterfacePtr<IStorage> root;
        // Without STGM_TRANSACTED no Commit is needed: the release at the end of the block writes
        // the changes. The same steps on a transacted root would have left the file as it was.
        ASSERT_EQ(StgOpenStorage(Path("d.cfs").c_str(), nullptr, mode, nullptr, 0, &root), S_OK);
        ASSERT_EQ(WriteStream(*root.Get(), "Contents", "direct"), S_OK);
    }
    CInterfacePtr<IStorage> root;
    ASSERT_EQ(StgOpenStorage(Path("d.cfs").c_str(), nullptr, STGM_READ | STGM_SHARE_DENY_WRITE,
                             nullptr, 0, &root),
              S_OK);
    EXPECT_EQ(ReadStream(*root.Get(), "Contents"), "direct");
}

TEST_F(OleStorageTest, ElementsLeftOpenAreRevertedWithTheRoot)
{
    // Declared outside the block, so it outlives the root that made it.
    CInterfacePtr<IStream> stream;
    {
        CInterfacePtr<IStorage> root;
        ASSERT_EQ(StgCreateDocfile(Path("left.cfs").c_str(), kCreate, 0, &root), S_OK);
        ASSERT_EQ(root->CreateStream("Contents", kElementWrite, &stream), S_OK);
    }
    ULONG written = 0;
    EXPECT_EQ(stream->Write("late", 4, &written), STG_E_REVERTED);
    stream.Reset();
    CInterfacePtr<IStorage> root;
    ASSERT_EQ(StgOpenStorage(Path("left.cfs").c_str(), nullptr, STGM_READ | STGM_SHARE_DENY_WRITE,
                             nullptr, 0, &root),
              S_OK);
    // Empty and not "<missing>": the creation of the element was kept, while the write after the
    // root's release was not.
    EXPECT_EQ(ReadStream(*root.Get(), "Contents"), "");
}

TEST_F(OleStorageTest, ReadOnlyOpenNeverWritesTheFile)
{
    {
        CInterfacePtr<IStorage> made;
        ASSERT_EQ(StgCreateDocfile(Path("ro.cfs").c_str(), kCreate, 0, &made), S_OK);
        ASSERT_EQ(WriteStream(*made.Get(), "Small", "small"), S_OK);
        // Above 4096 bytes, so the loop below meets both an ordinary stream and one in mini
        // sectors.
        ASSERT_EQ(WriteStream(*made.Get(), "Big", std::string(5000, 'b')), S_OK);
    }
    const FileState before = StateOf(m_Folder, "ro.cfs");
    {
        CInterfacePtr<IStorage> root;
        ASSERT_EQ(StgOpenStorage(Path("ro.cfs").c_str(), nullptr, STGM_READ | STGM_SHARE_DENY_WRITE,
                                 nullptr, 0, &root),
                  S_OK);
        for (const char* name : {"Small", "Big"}) {
            SCOPED_TRACE(name);
            CInterfacePtr<IStream> stream;
            ASSERT_EQ(root->OpenStream(name, kElementRead, &stream), S_OK);
            ULONGLONG position = 0;
            // Going past the end is allowed, and a read there succeeds with 0 bytes. Neither may
            // make the stream longer, which would mean a change to the file.
            EXPECT_EQ(stream->Seek(1 << 20, STREAM_SEEK_SET, &position), S_OK);
            EXPECT_EQ(position, 1u << 20);
            char byte = 0;
            ULONG count = 0;
            EXPECT_EQ(stream->Read(&byte, 1, &count), S_OK);
            EXPECT_EQ(count, 0u);
            EXPECT_EQ(stream->Write("x", 1, &count), STG_E_ACCESSDENIED);
            EXPECT_EQ(stream->SetSize(1 << 20), STG_E_ACCESSDENIED);
        }
        CInterfacePtr<IStream> stream;
        // An element cannot be opened for more than its root allows.
        EXPECT_EQ(root->OpenStream("Small", kElementWrite, &stream), STG_E_ACCESSDENIED);
        EXPECT_EQ(root->CreateStream("New", kElementWrite, &stream), STG_E_ACCESSDENIED);
        EXPECT_EQ(root->DestroyElement("Small"), STG_E_ACCESSDENIED);
        EXPECT_EQ(root->Commit(STGC_DEFAULT), STG_E_ACCESSDENIED);
    }
    ExpectUnchanged(before, StateOf(m_Folder, "ro.cfs"));
}

TEST_F(OleStorageTest, ReadOnlyOpenIgnoresStreamsThatClaimMoreThanTheyHold)
{
    {
        CInterfacePtr<IStorage> made;
        ASSERT_EQ(StgCreateDocfile(Path("claim.cfs").c_str(), kCreate, 0, &made), S_OK);
        ASSERT_EQ(WriteStream(*made.Get(), "Claims", std::string(5000, 'c')), S_OK);
        ASSERT_EQ(WriteStream(*made.Get(), "Little", std::string(100, 'l')), S_OK);
    }
    // Each stream's directory entry now claims more bytes than its chain holds.
    std::string bytes = m_Folder.ReadFile("claim.cfs");
    for (const char* name : {"Claims", "Little"}) {
        std::string unitName;
        // Names are stored as UTF-16 with the low byte first, so an ASCII letter is followed by a
        // zero byte: C becomes 43 00. The braces give a string of two characters, the zero
        // included.
        for (const char* c = name; *c != '\0'; ++c)
            unitName += std::string{*c, '\0'};
        const std::size_t at = bytes.find(unitName);
        ASSERT_NE(at, std::string::npos);
        // Directory entries are 128 bytes long and start with the name. A hit at any other offset
        // would be somewhere else in the file, and the patch below would damage something
        // different.
        ASSERT_EQ(at % 128, 0u);
        // 5000 bytes fill ten sectors of 512 and 6000 would need twelve; 100 bytes fill two mini
        // sectors of 64 and 600 would need ten. Both claims stay on the same side of 4096, so each
        // stream is still looked for in the same kind of sector.
        const std::uint32_t claimed = name[0] == 'C' ? 6000 : 600;
        // Writes the size field at offset 120 of the entry, low byte first: 6000 is 0x1770 and
        // gives 70 17 00 00.
        for (int i = 0; i < 4; ++i)
            bytes[at + 120 + i] = static_cast<char>((claimed >> (8 * i)) & 0xFF);
    }
    m_Folder.WriteFile("claim.cfs", bytes);
    const FileState before = StateOf(m_Folder, "claim.cfs");
    {
        CInterfacePtr<IStorage> root;
        ASSERT_EQ(StgOpenStorage(Path("claim.cfs").c_str(), nullptr,
                                 STGM_READ | STGM_SHARE_DENY_WRITE, nullptr, 0, &root),
                  S_OK);
        for (const char* name : {"Claims", "Little"}) {
            SCOPED_TRACE(name);
            CInterfacePtr<IStream> stream;
            if (FAILED(root->OpenStream(name, kElementRead, &stream)))
                continue; // refusing the stream is as good as reading what is there
            // More than either claim, so the read is asked to go through the real bytes, the
            // missing ones and the claimed end.
            std::string data(20000, '\0');
            ULONG read = 0;
            stream->Read(data.data(), static_cast<ULONG>(data.size()), &read);
            ULONGLONG position = 0;
            stream->Seek(1 << 24, STREAM_SEEK_SET, &position);
            stream->Read(data.data(), 1, &read);
        }
    }
    ExpectUnchanged(before, StateOf(m_Folder, "claim.cfs"));
}

TEST_F(OleStorageTest, ClassAndUserTypeAreRecorded)
{
    CInterfacePtr<IStorage> root;
    ASSERT_EQ(StgCreateDocfile(Path("class.cfs").c_str(), kCreate, 0, &root), S_OK);
    ASSERT_EQ(WriteClassStg(root.Get(), kDrawingClass), S_OK);
    ASSERT_EQ(WriteFmtUserTypeStg(root.Get(), 49161, "Schemograph Drawing"), S_OK);
    ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
    root.Reset();
    ASSERT_EQ(StgOpenStorage(Path("class.cfs").c_str(), nullptr, STGM_READ | STGM_SHARE_DENY_WRITE,
                             nullptr, 0, &root),
              S_OK);
    CLSID clsid;
    ASSERT_EQ(ReadClassStg(root.Get(), &clsid), S_OK);
    EXPECT_EQ(clsid, kDrawingClass);
    EXPECT_EQ(root->ReadUserType(), "Schemograph Drawing");
    STATSTG stat;
    ASSERT_EQ(root->Stat(&stat, STATFLAG_DEFAULT), S_OK);
    EXPECT_EQ(stat.type, STGTY_STORAGE);
    EXPECT_EQ(stat.clsid, kDrawingClass);
}

TEST_F(OleStorageTest, CopyAndMoveBetweenStoragesOfTwoFiles)
{
    CInterfacePtr<IStorage> source;
    ASSERT_EQ(StgCreateDocfile(Path("a.cfs").c_str(), kCreate, 0, &source), S_OK);
    ASSERT_EQ(WriteClassStg(source.Get(), kDrawingClass), S_OK);
    ASSERT_EQ(WriteStream(*source.Get(), "One", "1"), S_OK);
    ASSERT_EQ(WriteStream(*source.Get(), "Two", std::string(6000, '2')), S_OK);
    {
        CInterfacePtr<IStorage> sub;
        ASSERT_EQ(source->CreateStorage("Sub", kElementWrite, &sub), S_OK);
        ASSERT_EQ(WriteStream(*sub.Get(), "Three", "3"), S_OK);
    }
    CInterfacePtr<IStorage> target;
    ASSERT_EQ(StgCreateDocfile(Path("b.cfs").c_str(), kCreate, 0, &target), S_OK);
    ASSERT_EQ(source->CopyTo(target.Get()), S_OK);
    EXPECT_EQ(ElementNames(*target.Get()), (std::vector<std::string>{"One", "Two", "Sub/"}));
    CLSID clsid;
    ASSERT_EQ(ReadClassStg(target.Get(), &clsid), S_OK);
    EXPECT_EQ(clsid, kDrawingClass);

    CInterfacePtr<IStorage> other;
    ASSERT_EQ(StgCreateDocfile(Path("c.cfs").c_str(), kCreate, 0, &other), S_OK);
    // A move may rename on the way and removes the element from the source; a copy leaves it
    // there. The source then still lists Sub but not Two.
    ASSERT_EQ(source->MoveElementTo("Two", other.Get(), "Moved", STGMOVE_MOVE), S_OK);
    ASSERT_EQ(source->MoveElementTo("Sub", other.Get(), "Sub", STGMOVE_COPY), S_OK);
    EXPECT_EQ(ElementNames(*source.Get()), (std::vector<std::string>{"One", "Sub/"}));
    EXPECT_EQ(ReadStream(*other.Get(), "Moved"), std::string(6000, '2'));
    CInterfacePtr<IStorage> sub;
    ASSERT_EQ(other->OpenStorage("Sub", kElementRead, &sub), S_OK);
    EXPECT_EQ(ReadStream(*sub.Get(), "Three"), "3");
    EXPECT_EQ(source->MoveElementTo("Nothing", other.Get(), "X", STGMOVE_MOVE), STG_E_FILENOTFOUND);
}

TEST_F(OleStorageTest, StreamOperations)
{
    CInterfacePtr<IStorage> root;
    ASSERT_EQ(StgCreateDocfile(Path("s.cfs").c_str(), kCreate, 0, &root), S_OK);
    CInterfacePtr<IStream> stream;
    ASSERT_EQ(root->CreateStream("Data", kElementWrite, &stream), S_OK);
    ULONG count = 0;
    ASSERT_EQ(stream->Write("hello", 5, &count), S_OK);
    ULONGLONG position = 0;
    // Position 10 is 5 beyond the end of the 5 bytes. Only the write there makes the stream
    // longer: one byte at 10 gives a size of 11.
    ASSERT_EQ(stream->Seek(10, STREAM_SEEK_SET, &position), S_OK);
    STATSTG stat;
    ASSERT_EQ(stream->Stat(&stat, STATFLAG_DEFAULT), S_OK);
    EXPECT_EQ(stat.cbSize, 5u); // seeking alone does not grow
    EXPECT_EQ(stat.name, "Data");
    ASSERT_EQ(stream->Write("!", 1, &count), S_OK);
    ASSERT_EQ(stream->Stat(&stat, STATFLAG_NONAME), S_OK);
    EXPECT_EQ(stat.cbSize, 11u);
    // 12 back from the end at 11 would be position -1. The refusal leaves the position at 11, so
    // the next seek, 2 back, arrives at 9.
    EXPECT_EQ(stream->Seek(-12, STREAM_SEEK_END, &position), STG_E_INVALIDFUNCTION);
    ASSERT_EQ(stream->Seek(-2, STREAM_SEEK_CUR, &position), S_OK);
    EXPECT_EQ(position, 9u);
    // Cuts the stream to "hel". The position 9 is now beyond the end, so the copy below needs the
    // seek back to 0.
    ASSERT_EQ(stream->SetSize(3), S_OK);
    ASSERT_EQ(stream->Seek(0, STREAM_SEEK_SET, &position), S_OK);

    CInterfacePtr<IStream> copy;
    ASSERT_EQ(root->CreateStream("Copy", kElementWrite, &copy), S_OK);
    ULONGLONG read = 0;
    ULONGLONG written = 0;
    // Asks for 100 bytes and gets the 3 that are there; running out early is a success with the
    // real count.
    ASSERT_EQ(stream->CopyTo(copy.Get(), 100, &read, &written), S_OK);
    EXPECT_EQ(read, 3u);
    EXPECT_EQ(written, 3u);
    copy.Reset();
    stream.Reset();
    EXPECT_EQ(ReadStream(*root.Get(), "Copy"), "hel");
}

TEST_F(OleStorageTest, ConvertKeepsTheOldBytesInContents)
{
    const std::string old(3000, 'o');
    m_Folder.WriteFile("flat.sgd", old);
    const FileState before = StateOf(m_Folder, "flat.sgd");
    // With STGM_CONVERT an existing plain file becomes the CONTENTS stream of a new storage.
    // Because the mode is transacted, the file itself stays flat until Commit.
    const DWORD mode = STGM_TRANSACTED | STGM_READWRITE | STGM_SHARE_EXCLUSIVE | STGM_CONVERT;
    {
        CInterfacePtr<IStorage> root;
        // STG_S_CONVERTED is a success code other than S_OK, so a caller that compares with S_OK
        // would take it for a failure.
        ASSERT_EQ(StgCreateDocfile(Path("flat.sgd").c_str(), mode, 0, &root), STG_S_CONVERTED);
        EXPECT_EQ(ReadStream(*root.Get(), "CONTENTS"), old);
    }
    ExpectUnchanged(before, StateOf(m_Folder, "flat.sgd")); // transacted, never committed

    CInterfacePtr<IStorage> root;
    ASSERT_EQ(StgCreateDocfile(Path("flat.sgd").c_str(), mode, 0, &root), STG_S_CONVERTED);
    ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
    root.Reset();
    EXPECT_EQ(StgIsStorageFile(Path("flat.sgd").c_str()), S_OK);
    ASSERT_EQ(StgOpenStorage(Path("flat.sgd").c_str(), nullptr, STGM_READ | STGM_SHARE_DENY_WRITE,
                             nullptr, 0, &root),
              S_OK);
    EXPECT_EQ(ReadStream(*root.Get(), "CONTENTS"), old);
}

TEST_F(OleStorageTest, CreateRefusesAnExistingFileWithoutCreateOrConvert)
{
    m_Folder.WriteFile("there", "x");
    CInterfacePtr<IStorage> root;
    // With neither STGM_CREATE nor STGM_CONVERT nothing says what should become of an existing
    // file, so the call is refused and the file left as it is.
    EXPECT_EQ(
        StgCreateDocfile(Path("there").c_str(), STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, &root),
        STG_E_FILEALREADYEXISTS);
    EXPECT_EQ(m_Folder.ReadFile("there"), "x");
    // STGM_CREATE replaces the file even though it is not a storage.
    ASSERT_EQ(StgCreateDocfile(Path("there").c_str(), kCreate, 0, &root), S_OK);
}

TEST_F(OleStorageTest, UnnamedTemporaryDocfileGoesWithItsLastRelease)
{
    const std::set<std::filesystem::path> before = [] {
        std::set<std::filesystem::path> names;
        for (const auto& entry : std::filesystem::directory_iterator(GetTempFolder()))
            names.insert(entry.path());
        return names;
    }();
    CInterfacePtr<IStorage> root;
    const DWORD mode = STGM_TRANSACTED | kCreate | STGM_DELETEONRELEASE;
    ASSERT_EQ(StgCreateDocfile(nullptr, mode, 0, &root), S_OK);
    STATSTG stat;
    ASSERT_EQ(root->Stat(&stat, STATFLAG_DEFAULT), S_OK);
    ASSERT_FALSE(stat.name.empty());
    EXPECT_EQ(before.count(stat.name), 0u);
    EXPECT_TRUE(std::filesystem::exists(stat.name));
    ASSERT_EQ(WriteStream(*root.Get(), "Contents", "temporary"), S_OK);
    ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
    // The content was committed and the file goes all the same, because STGM_DELETEONRELEASE ties
    // it to the last release.
    root.Reset();
    EXPECT_FALSE(std::filesystem::exists(stat.name));
}

TEST_F(OleStorageTest, MemoryByteArrayHoldsAStorage)
{
    CInterfacePtr<ILockBytes> bytes;
    // TRUE ties the memory block to the byte array, which frees it at its last release. The handle
    // fetched below is therefore only looked at and not freed by the test.
    ASSERT_EQ(CreateILockBytesOnHGlobal(0, TRUE, &bytes), S_OK);
    {
        CInterfacePtr<IStorage> root;
        ASSERT_EQ(StgCreateDocfileOnILockBytes(bytes.Get(), kCreate, 0, &root), S_OK);
        ASSERT_EQ(WriteStream(*root.Get(), "Contents", "in memory"), S_OK);
        ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
    }
    EXPECT_EQ(StgIsStorageILockBytes(bytes.Get()), S_OK);
    HGLOBAL block = 0;
    ASSERT_EQ(GetHGlobalFromILockBytes(bytes.Get(), &block), S_OK);
    // Three sectors of 512: the header, an allocation table sector and a directory sector are the
    // least a compound file has.
    EXPECT_GE(GlobalSize(block), 1536u);
    CInterfacePtr<IStorage> root;
    ASSERT_EQ(StgOpenStorageOnILockBytes(bytes.Get(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE,
                                         nullptr, 0, &root),
              S_OK);
    EXPECT_EQ(ReadStream(*root.Get(), "Contents"), "in memory");
}

TEST_F(OleStorageTest, ArchiveRunsOverAStreamFile)
{
    CInterfacePtr<IStorage> root;
    ASSERT_EQ(StgCreateDocfile(Path("archive.cfs").c_str(), kCreate, 0, &root), S_OK);
    {
        // The block closes the file object and its stream, so that the same stream can be opened
        // again for reading.
        COleStreamFile file;
        CFileException error;
        ASSERT_TRUE(file.CreateStream(root.Get(), "Contents",
                                      CFile::modeReadWrite | CFile::shareExclusive, &error));
        CArchive archive(&file, CArchive::store);
        archive << std::int32_t{37} << 2.5;
        archive.Close();
    }
    COleStreamFile file;
    ASSERT_TRUE(file.OpenStream(root.Get(), "Contents", CFile::modeRead, nullptr));
    // 4 bytes for the integer and 8 for the double, with nothing in front or between.
    EXPECT_EQ(file.GetLength(), 12u);
    CArchive archive(&file, CArchive::load);
    std::int32_t format = 0;
    double value = 0;
    archive >> format >> value;
    EXPECT_EQ(format, 37);
    EXPECT_EQ(value, 2.5);
    // All 12 bytes are used up, so one more extraction meets the end and throws.
    EXPECT_THROW(archive >> format, CArchiveException);

    COleStreamFile missing;
    CFileException error;
    EXPECT_FALSE(missing.OpenStream(root.Get(), "Missing", CFile::modeRead, &error));
    EXPECT_EQ(error.m_cause, CFileException::fileNotFound);
}

TEST(StreamErrorToHResultTest, MapsEveryStorageError)
{
    const std::map<StreamError, HRESULT> expected = {
        {0, S_OK},
        {525, E_FAIL},
        {530, STG_E_SEEKERROR},
        {770, STG_E_FILENOTFOUND},
        {796, STG_E_PATHNOTFOUND},
        {1287, STG_E_ACCESSDENIED},
        {1800, STG_E_SHAREVIOLATION},
        {2074, STG_E_INVALIDPARAMETER},
        {2313, STG_E_MEDIUMFULL},
        {2318, STG_E_TOOMANYOPENFILES},
        {2321, E_OUTOFMEMORY},
        {2572, STG_E_UNIMPLEMENTEDFUNCTION},
        {2831, STG_E_READFAULT},
        {3088, STG_E_WRITEFAULT},
        {3861, STG_E_INVALIDHEADER},
        {4121, STG_E_CANTSAVE},
    };
    for (const auto& [error, result] : expected) {
        SCOPED_TRACE(error);
        EXPECT_EQ(StreamErrorToHResult(error), result);
    }
    // The same error has two results; the second argument chooses the one for a name that is
    // already taken.
    EXPECT_EQ(StreamErrorToHResult(4121, true), STG_E_FILEALREADYEXISTS);
}

TEST_F(OleStorageTest, OlefileReadsWhatTheFacadeWrote)
{
    ASSERT_TRUE(HasOlefile()) << "python3-olefile is not installed (scripts/deps installs it)";
    const std::string big(70000, 'B');
    {
        CInterfacePtr<IStorage> root;
        ASSERT_EQ(StgCreateDocfile(Path("out.cfs").c_str(), STGM_TRANSACTED | kCreate, 0, &root),
                  S_OK);
        ASSERT_EQ(WriteClassStg(root.Get(), kDrawingClass), S_OK);
        ASSERT_EQ(WriteStream(*root.Get(), "Contents", "contents"), S_OK);
        ASSERT_EQ(WriteStream(*root.Get(), "Big", big), S_OK);
        CInterfacePtr<IStorage> sub;
        ASSERT_EQ(root->CreateStorage("Item", kElementWrite, &sub), S_OK);
        ASSERT_EQ(WriteStream(*sub.Get(), "Native", "native"), S_OK);
        // The item's change must be passed to the root before the root commits. The end of the
        // block then releases the file for the Python process.
        ASSERT_EQ(sub->Commit(STGC_DEFAULT), S_OK);
        ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
    }
    const std::string script = std::string(SCHEMOGRAPH_TEST_DATA) + "/storage/list_storage_tree.py";
    const std::string listing = RunShell(std::string(kPython) + " " + Quote(script) + " " +
                                         Quote(Path("out.cfs")) + " 2>&1");
    // The script lists storages before streams, in order of path. Item was given no class, so its
    // line ends with the tab and an empty field.
    const std::string expected = "storage\t\t64818D10-4F9B-11CF-86EA-00AA00B929E8\n"
                                 "storage\tItem\t\n"
                                 "stream\tBig\t70000\t" +
                                 CrcText(big) +
                                 "\n"
                                 "stream\tContents\t8\t" +
                                 CrcText("contents") +
                                 "\n"
                                 "stream\tItem/Native\t6\t" +
                                 CrcText("native") + "\n";
    EXPECT_EQ(listing, expected);
}

TEST_F(OleStorageTest, FilesOfOtherProgramsReadAsOlefileReadsThem)
{
    // The listing holds olefile's reading of every corpus file: path, size and CRC of each
    // stream, or "refused".
    std::ifstream in(std::string(SCHEMOGRAPH_TEST_DATA) + "/storage/compound_listing.txt");
    ASSERT_TRUE(in.good());
    std::map<std::string, std::vector<std::string>> expected;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        const std::size_t tab = line.find('\t');
        const std::string file = line.substr(0, tab);
        const std::string rest = line.substr(tab + 1);
        // Marks the file with an empty list: naming the key in the map is enough to create it.
        if (rest == "refused")
            expected[file]; // opened below, only to see that nothing breaks
        else
            expected[file].push_back(rest);
    }
    ASSERT_FALSE(expected.empty());
    const std::string corpus = CorpusFolder();
    int compared = 0;
    for (auto& [file, streams] : expected) {
        SCOPED_TRACE(file);
        const std::string path = corpus + file;
        if (!std::filesystem::exists(path))
            continue;
        CInterfacePtr<IStorage> root;
        const HRESULT opened = StgOpenStorage(path.c_str(), nullptr,
                                              STGM_READ | STGM_SHARE_DENY_WRITE, nullptr, 0, &root);
        if (streams.empty())
            continue; // olefile refuses it; the engine may open or refuse it
        ASSERT_EQ(opened, S_OK);
        std::vector<std::string> listed;
        ListOleStreams(*root.Get(), "", listed);
        std::sort(listed.begin(), listed.end());
        std::sort(streams.begin(), streams.end());
        EXPECT_EQ(listed, streams);
        ++compared;
    }
    // If no file was there, the test reports itself as skipped and does not pass without having
    // compared anything.
    if (compared == 0)
        GTEST_SKIP() << "the compound corpus is not present";
}

TEST_F(OleStorageTest, DestroyedNameTakesAnElementOfTheOtherKind)
{
    CInterfacePtr<IStorage> root;
    ASSERT_EQ(StgCreateDocfile(Path("kinds.cfs").c_str(), kCreate, 0, &root), S_OK);
    {
        CInterfacePtr<IStorage> sub;
        ASSERT_EQ(root->CreateStorage("A", kElementWrite, &sub), S_OK);
        ASSERT_EQ(WriteStream(*sub.Get(), "Inner", "inner"), S_OK);
    }
    ASSERT_EQ(WriteStream(*root.Get(), "B", std::string(5000, 'b')), S_OK);
    ASSERT_EQ(root->DestroyElement("A"), S_OK);
    ASSERT_EQ(root->DestroyElement("B"), S_OK);
    ASSERT_EQ(WriteStream(*root.Get(), "A", "now a stream"), S_OK);
    CInterfacePtr<IStorage> b;
    // STGM_CREATE is not given, so this succeeds only because the name B is free again. The new
    // storage must also be empty.
    ASSERT_EQ(root->CreateStorage("B", kElementWrite, &b), S_OK);
    EXPECT_EQ(ElementNames(*b.Get()), std::vector<std::string>{});
    b.Reset();
    ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
    root.Reset();
    ASSERT_EQ(StgOpenStorage(Path("kinds.cfs").c_str(), nullptr, STGM_READ | STGM_SHARE_DENY_WRITE,
                             nullptr, 0, &root),
              S_OK);
    std::vector<std::string> names = ElementNames(*root.Get());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"A", "B/"}));
    EXPECT_EQ(ReadStream(*root.Get(), "A"), "now a stream");
    root.Reset();
    CCompoundStorage check(Path("kinds.cfs"), kStreamRead, TRUE);
    EXPECT_TRUE(check.CheckAllocation()); // the freed chains are free in the tables
}

namespace {

struct StreamRead {
    HRESULT result = S_OK;
    std::string bytes;
};

/// Opens and reads every stream below the storage in one read each; a storage that does not
/// open is passed over, a stream that does not open or read keeps its result.
void ReadEveryStream(IStorage& storage, const std::string& prefix,
                     std::map<std::string, StreamRead>& out)
{
    CInterfacePtr<IEnumSTATSTG> elements;
    if (FAILED(storage.EnumElements(&elements)))
        return;
    STATSTG stat;
    ULONG fetched = 0;
    while (elements->Next(1, &stat, &fetched) == S_OK) {
        const std::string path = prefix + stat.name;
        if (stat.type == STGTY_STORAGE) {
            CInterfacePtr<IStorage> child;
            if (SUCCEEDED(storage.OpenStorage(stat.name.c_str(), kElementRead, &child)))
                ReadEveryStream(*child.Get(), path + "/", out);
            continue;
        }
        StreamRead read;
        CInterfacePtr<IStream> stream;
        read.result = storage.OpenStream(stat.name.c_str(), kElementRead, &stream);
        if (SUCCEEDED(read.result)) {
            read.bytes.resize(static_cast<std::size_t>(stat.cbSize));
            ULONG got = 0;
            read.result =
                stream->Read(read.bytes.data(), static_cast<ULONG>(read.bytes.size()), &got);
            // Cut to what arrived even if the read failed, because the test compares the bytes
            // before a fault as well.
            read.bytes.resize(got);
        }
        out[path] = std::move(read);
    }
}

} // namespace

TEST_F(OleStorageTest, FilesCutShortGiveTheirRealBytesOrAFault)
{
    // Every corpus file up to 64 KiB that opens whole, cut at every sector boundary: a stream
    // read answers the bytes of the whole file, or fails; zero fill never reads as data.
    const std::string corpus = CorpusFolder();
    // This test needs the corpus and fails without it, where the listing test is skipped.
    ASSERT_TRUE(std::filesystem::is_directory(corpus));
    int files = 0;
    int faults = 0;
    for (const auto& item : std::filesystem::recursive_directory_iterator(corpus)) {
        // At most 64 KiB means at most 127 cuts per file, which bounds the running time.
        if (!item.is_regular_file() || item.file_size() > 65536)
            continue;
        const std::string path = item.path().string();
        CInterfacePtr<IStorage> whole;
        if (StgOpenStorage(path.c_str(), nullptr, STGM_READ | STGM_SHARE_DENY_WRITE, nullptr, 0,
                           &whole) != S_OK)
            continue;
        std::map<std::string, StreamRead> expected;
        ReadEveryStream(*whole.Get(), "", expected);
        whole.Reset();
        if (std::any_of(expected.begin(), expected.end(),
                        [](const auto& read) { return FAILED(read.second.result); }))
            continue; // a damaged file: its reads fail whole too
        ++files;
        std::ifstream in(path, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
        // Starts behind the header and stops before the full length: a file of 1536 bytes is cut
        // at 512 and at 1024.
        for (std::size_t cut = 512; cut < bytes.size(); cut += 512) {
            SCOPED_TRACE(item.path().filename().string() + " cut at " + std::to_string(cut));
            // Overwrites the same file for each cut; the root below belongs to one pass and is
            // released before the next.
            m_Folder.WriteFile("cut.cfs", std::string_view(bytes).substr(0, cut));
            CInterfacePtr<IStorage> root;
            if (StgOpenStorage(Path("cut.cfs").c_str(), nullptr, STGM_READ | STGM_SHARE_DENY_WRITE,
                               nullptr, 0, &root) != S_OK)
                continue;
            std::map<std::string, StreamRead> reads;
            ReadEveryStream(*root.Get(), "", reads);
            for (const auto& [name, read] : reads) {
                SCOPED_TRACE(EscapeName(name));
                const auto real = expected.find(name);
                // A name that the whole file lacks would have been made up from damaged directory
                // data.
                ASSERT_NE(real, expected.end());
                if (FAILED(read.result)) {
                    ++faults;
                    // What came before the fault are the real bytes.
                    EXPECT_EQ(real->second.bytes.compare(0, read.bytes.size(), read.bytes), 0);
                    continue;
                }
                // A read that reports success must have everything; a shorter result or zeros in
                // place of lost sectors fail here.
                EXPECT_EQ(read.bytes, real->second.bytes);
            }
        }
    }
    // Without these two limits the test would also pass if the corpus were almost empty or no cut
    // had hit a stream.
    EXPECT_GT(files, 20);
    EXPECT_GT(faults, 100); // cuts inside the streams' sectors were met
}
