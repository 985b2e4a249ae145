// Storage and stream elements of compound files: share modes, class information, copying and
// moving, commit and revert, and read-only opens that never change the file.
#include "storage/compound/compound_file.h"
#include "storage/compound/compound_storage.h"
#include "storage/compound/compound_stream.h"
#include "storage/compound/dir_entry.h"
#include "storage/compound/directory_stream.h"
#include "storage/stream/memory_stream.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

// Bit 0x4 demands that the element exists. The two modes below lack it, so opening a missing name
// with them creates the element; tests add "| 4" to them when they reopen one made earlier.
constexpr StreamOpenMode kReadShared = 0x405;     // read, must exist, deny write
constexpr StreamOpenMode kWriteExclusive = 0x802; // write, deny all
constexpr StreamOpenMode kReadWriteExclusive = 0x803;

// Reads from the start whatever the position was, and leaves the stream at its end, so a test that
// wants to overwrite afterwards has to seek first.
std::string Text(CStorageStreamBase& stream)
{
    std::string text(stream.GetSize(), '\0');
    stream.Seek(0);
    // Cut to the count delivered: a short read gives a shorter string and fails the comparison
    // instead of passing with zero bytes behind it.
    text.resize(stream.Read(text.data(), static_cast<std::uint32_t>(text.size())));
    return text;
}

// Writes at the current position and does not truncate: "XX" put at 0 over "stored" leaves
// "XXored". The count written is dropped, so a failed write shows only when the text is read back.
void Put(CStorageStreamBase& stream, std::string_view text)
{
    stream.Write(text.data(), static_cast<std::uint32_t>(text.size()));
}

/// A storage over a growable memory stream, made anew.
struct CMemoryStorage {
    // Declared before the storage, so it is made first and destroyed last: the storage works on
    // this very stream and may still write to it when it goes.
    CMemoryStream memory{0, 4096};
    std::unique_ptr<CCompoundStorage> storage;

    // FALSE makes a transacted root, whose changes wait for Commit; a direct one also writes when
    // it is destroyed.
    explicit CMemoryStorage(BOOL direct = TRUE)
    {
        storage = std::make_unique<CCompoundStorage>(memory, direct);
    }
};

std::string Bytes(const CScratchFolder& folder, const char* name)
{
    return folder.ReadFile(name);
}

} // namespace

TEST(CompoundStorageTest, EmptyWritableStreamBecomesAnEmptyCompoundFileAtOnce)
{
    CMemoryStorage m;
    ASSERT_EQ(m.storage->PeekError(), kStreamNoError);
    // Three sectors of 512 bytes: the header, one table sector and one directory sector. No Commit
    // is called, so the constructor alone has written them.
    EXPECT_EQ(m.memory.GetEndOfData(), 1536u);
    EXPECT_TRUE(m.storage->IsRoot());
}

TEST(CompoundStorageTest, StreamOpensFollowTheShareRules)
{
    CMemoryStorage m;
    CCompoundStorage& s = *m.storage;
    {
        // The scope closes this exclusive open before the cases start; left open, it would make
        // the share test refuse their opens.
        auto stream = s.OpenStream("Data", kReadWriteExclusive, TRUE);
        Put(*stream, "bytes");
    }
    struct Case {
        const char* what;
        StreamOpenMode first;
        // 0 means that the first open must itself be refused; secondOpens is not looked at then.
        StreamOpenMode second;
        bool secondOpens;
    };
    const Case cases[] = {
        {"read and write without share bits", 3, 0, false},
        {"two readers that deny writing", kReadShared, kReadShared, true},
        {"a writer beside a reader", kReadShared, kWriteExclusive, false},
        {"a reader beside a writer", kWriteExclusive, kReadShared, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto first = s.OpenStream("Data", c.first, TRUE);
        // A refused open still returns an object, so success is read from its error and its
        // access, not from the pointer.
        const bool firstOpens = first->GetError() == kStreamNoError && first->CheckAccess(FALSE);
        if (c.second == 0) {
            EXPECT_FALSE(firstOpens);
            continue;
        }
        ASSERT_TRUE(firstOpens);
        // The first stream is still open here, and that is what the second mode is tested against.
        auto second = s.OpenStream("Data", c.second, TRUE);
        EXPECT_EQ(second->GetError() == kStreamNoError && second->CheckAccess(FALSE),
                  c.secondOpens);
        // Called for its effect, not its value: it takes the last refusal off the storage before
        // the next case.
        s.GetError();
    }
}

TEST(CompoundStorageTest, ClassInformationReadsBackWithoutTheClipboardFormat)
{
    CMemoryStorage m;
    const CClassId id(0x64818D10, 0x4F9B, 0x11CF, 0x86, 0xEA, 0x00, 0xAA, 0x00, 0xB9, 0x29, 0xE8);
    ASSERT_TRUE(m.storage->SetClass(id, 49161, "Schemograph Drawing"));
    // The class id is kept twice, in the class information and on the storage itself. SetClass has
    // to fill both, which is why GetClassId is asked as well.
    EXPECT_EQ(m.storage->GetInfoClassId(), id);
    EXPECT_EQ(m.storage->GetUserTypeName(), "Schemograph Drawing");
    EXPECT_EQ(m.storage->GetClipboardFormat(), 0u);
    EXPECT_EQ(m.storage->GetClassId(), id);
    EXPECT_FALSE(m.storage->NeedsConversion());
    ASSERT_TRUE(m.storage->SetConversionClass(id, 0, "Other"));
    EXPECT_TRUE(m.storage->NeedsConversion());
    // The literal is split because a hex escape takes every hex digit that follows: in one piece,
    // the C of CompObj would become part of the character code.
    EXPECT_TRUE(m.storage->IsStream("\x01"
                                    "CompObj"));
    EXPECT_TRUE(m.storage->IsStream("\x01"
                                    "ole")); // names compare without regard to case
}

TEST(CompoundStorageTest, MissingClassInformationAnswersEmptyValues)
{
    CMemoryStorage m;
    EXPECT_TRUE(m.storage->GetInfoClassId().IsEmpty());
    EXPECT_EQ(m.storage->GetUserTypeName(), "");
    EXPECT_FALSE(m.storage->NeedsConversion());
    // Class information that is missing counts as an ordinary answer, so the three queries must
    // leave no error behind.
    EXPECT_EQ(m.storage->GetError(), kStreamNoError);
}

TEST(CompoundStorageTest, MoveWithinOneFileKeepsTheEntryAndRenamingMoveCopies)
{
    CMemoryStorage m;
    CCompoundStorage& root = *m.storage;
    auto target = root.OpenCompoundStorage("Target", kReadWriteExclusive, TRUE);
    {
        auto a = root.OpenStream("A", kReadWriteExclusive, TRUE);
        Put(*a, "first");
        auto b = root.OpenStream("B", kReadWriteExclusive, TRUE);
        Put(*b, "second");
    }
    // Kept for its address alone: finding the same pointer under the target shows that the entry
    // itself was moved, with no new one made.
    const CDirEntry* before = root.GetFile().GetDirectory()->Find(*root.GetEntry(), "A");
    ASSERT_TRUE(root.MoveElementTo("A", *target, "A"));
    EXPECT_FALSE(root.Contains("A"));
    EXPECT_EQ(root.GetFile().GetDirectory()->Find(*target->GetEntry(), "A"), before);

    // A new name takes the copying way, so the test looks at the contents under the new name and
    // not at the entry's address.
    ASSERT_TRUE(root.MoveElementTo("B", *target, "C"));
    EXPECT_FALSE(root.Contains("B"));
    auto c = target->OpenStream("C", kReadShared, TRUE);
    EXPECT_EQ(Text(*c), "second");
}

TEST(CompoundStorageTest, MoveRefusesAStorageIntoItself)
{
    CMemoryStorage m;
    CCompoundStorage& root = *m.storage;
    auto outer = root.OpenCompoundStorage("Outer", kReadWriteExclusive, TRUE);
    // Both levels bear the same name, so the move below asks for no renaming and would take the
    // way that keeps the entry.
    auto inner = outer->OpenCompoundStorage("Outer", kReadWriteExclusive, TRUE);
    // Ends the exclusive open; otherwise the share test would refuse the next one.
    inner.reset();
    auto innerAgain = outer->OpenCompoundStorage("Outer", kReadWriteExclusive | 4, TRUE);
    // The target lies inside the element to be moved: hanging Outer below its own child would make
    // a loop cut off from the root.
    EXPECT_FALSE(root.MoveElementTo("Outer", *innerAgain, "Outer"));
    EXPECT_TRUE(root.Contains("Outer"));
}

TEST(CompoundStorageTest, CopyAllToCarriesTreeClassAndBytesToAnotherFile)
{
    CMemoryStorage source;
    CMemoryStorage target;
    const CClassId id(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11);
    {
        CCompoundStorage& s = *source.storage;
        s.SetClassId(id);
        auto sub = s.OpenCompoundStorage("Sub", kReadWriteExclusive, TRUE);
        sub->SetClassId(id);
        auto inner = sub->OpenStream("Inner", kReadWriteExclusive, TRUE);
        Put(*inner, std::string(5000, 'x')); // big sectors
        auto top = s.OpenStream("Top", kReadWriteExclusive, TRUE);
        // Five bytes stay under the 4096-byte cutoff and live in the mini stream, while the 5000
        // of Inner do not, so the copy covers both kinds of storage.
        Put(*top, "small");
    }
    ASSERT_TRUE(source.storage->CopyAllTo(*target.storage));
    ASSERT_TRUE(target.storage->Commit());
    // The first storage has to go before another one is opened on the same memory.
    target.storage.reset();

    target.memory.Seek(0);
    // A new storage knows nothing but the bytes, so what it finds was truly written and is not
    // left over from the entries in memory.
    CCompoundStorage reread(target.memory, TRUE);
    EXPECT_EQ(reread.GetClassId(), id);
    auto top = reread.OpenStream("Top", kReadShared, TRUE);
    EXPECT_EQ(Text(*top), "small");
    auto sub = reread.OpenCompoundStorage("Sub", kReadShared, TRUE);
    EXPECT_EQ(sub->GetClassId(), id);
    auto inner = sub->OpenStream("Inner", kReadShared, TRUE);
    EXPECT_EQ(Text(*inner), std::string(5000, 'x'));
}

TEST(CompoundStorageTest, CopyOfAnEmptyStreamEmptiesTheTarget)
{
    CMemoryStorage m;
    auto empty = m.storage->OpenStream("Empty", kReadWriteExclusive, TRUE);
    auto full = m.storage->OpenStream("Full", kReadWriteExclusive, TRUE);
    Put(*full, "leftover");
    // There are no bytes to write over the eight of "leftover", so the copy must set the target's
    // size as well.
    ASSERT_TRUE(empty->CopyTo(*full));
    EXPECT_EQ(full->GetSize(), 0u);
    EXPECT_FALSE(full->CopyTo(*full)); // onto itself
}

TEST(CompoundStorageTest, TransactedStreamRevertsToItsLastCommit)
{
    CMemoryStorage m(FALSE);
    auto stream = m.storage->OpenStream("Data", kReadWriteExclusive, FALSE);
    Put(*stream, "committed");
    ASSERT_TRUE(stream->Commit());
    stream->Seek(0);
    // Eleven characters over nine: Revert has to take back the growth as well as the changed
    // bytes.
    Put(*stream, "CHANGED!!!!");
    EXPECT_EQ(Text(*stream), "CHANGED!!!!");
    ASSERT_TRUE(stream->Revert());
    EXPECT_EQ(Text(*stream), "committed");
}

TEST(CompoundStorageTest, TransactedStreamNeverCommittedRevertsToTheFile)
{
    CMemoryStorage m(FALSE);
    {
        auto stream = m.storage->OpenStream("Data", kReadWriteExclusive, FALSE);
        // The stream goes without a Commit of its own, yet its text stays in the storage and
        // reaches the file with the storage's Commit.
        Put(*stream, "stored");
    }
    ASSERT_TRUE(m.storage->Commit());
    auto stream = m.storage->OpenStream("Data", kReadWriteExclusive | 4, FALSE);
    stream->Seek(0);
    Put(*stream, "XX");
    EXPECT_EQ(Text(*stream), "XXored");
    // This stream object has made no commit it could return to, so the six stored bytes must come
    // from the file.
    ASSERT_TRUE(stream->Revert());
    EXPECT_EQ(Text(*stream), "stored");
}

TEST(CompoundStorageTest, UnnamedStorageIsTemporary)
{
    CMemoryStorage m;
    {
        auto temp = m.storage->OpenCompoundStorage("", kReadWriteExclusive, TRUE);
        ASSERT_NE(temp->GetEntry(), nullptr);
        EXPECT_EQ(temp->GetName(), "Temp Stg ");
        EXPECT_TRUE(temp->GetEntry()->IsTemporary());
    }
    ASSERT_TRUE(m.storage->Commit());
    CStorageInfoList list;
    m.storage->ListElements(list);
    // The trailing space belongs to the name checked above; without it the search would find
    // nothing even if the entry were still there.
    EXPECT_EQ(list.Find("Temp Stg "), nullptr);
}

TEST(CompoundStorageTest, MissingAndWronglyTypedChildrenAreNotFound)
{
    CMemoryStorage m;
    auto sub = m.storage->OpenCompoundStorage("Sub", kReadWriteExclusive, TRUE);
    EXPECT_EQ(m.storage->GetError(), kStreamNoError);
    EXPECT_EQ(sub->GetError(), kStreamNoError);
    auto missing = m.storage->OpenStream("Missing", kReadShared, TRUE);
    EXPECT_EQ(m.storage->GetError(), kStreamNotFound);
    EXPECT_FALSE(missing->CheckAccess(FALSE));
    auto wrongTypeWhileOpen = m.storage->OpenStream("Sub", kReadShared, TRUE);
    EXPECT_EQ(m.storage->GetError(), kStreamAccessDenied); // the share test comes first
    // With Sub closed the share test passes, and the wrong type is what the next open meets.
    sub.reset();
    auto wrongType = m.storage->OpenStream("Sub", kReadShared, TRUE);
    EXPECT_EQ(m.storage->GetError(), kStreamNotFound);
    auto package = m.storage->OpenPackageStorage("Sub", kReadShared, TRUE);
    EXPECT_EQ(m.storage->GetError(), kStreamNotSupported);
    // A directory entry has room for 32 UTF-16 units including the closing zero, so 31 characters
    // is the longest name and 32 is one too many. The mode allows creating, so the name is what
    // fails.
    auto longName = m.storage->OpenStream(std::string(32, 'n'), kWriteExclusive, TRUE);
    EXPECT_EQ(m.storage->GetError(), kStreamCannotCreate);
}

TEST(CompoundStorageTest, ReadOnlyFileIsNeverWrittenWhateverItsStreamsClaim)
{
    CScratchFolder folder;
    const std::string path = folder.File("read.cfs");
    {
        CCompoundStorage made(path, kStreamRead | kStreamWrite | kStreamTruncate, TRUE);
        auto stream = made.OpenStream("Data", kReadWriteExclusive, TRUE);
        Put(*stream, "content");
    }
    const std::string before = Bytes(folder, "read.cfs");
    // More than a bare header, so that the comparison at the end has real content to compare.
    ASSERT_GT(before.size(), 512u);
    struct stat statBefore {};
    ASSERT_EQ(stat(path.c_str(), &statBefore), 0);
    {
        CCompoundStorage storage(path, kStreamRead | kStreamDenyWrite, TRUE);
        ASSERT_EQ(storage.PeekError(), kStreamNoError);
        auto stream = storage.OpenStream("Data", kReadWriteExclusive, TRUE); // write dropped
        // The position stops at 7, the length of "content", because the stream cannot grow to meet
        // it.
        EXPECT_EQ(stream->Seek(1000000), 7u);
        EXPECT_EQ(stream->Write("x", 1), 0u);
        EXPECT_FALSE(stream->SetSize(100000));
        EXPECT_EQ(Text(*stream), "content");
        auto created = storage.OpenStream("New", kReadWriteExclusive, TRUE);
        EXPECT_EQ(created->Write("y", 1), 0u);
        EXPECT_FALSE(storage.Commit());
    }
    // Compared after the storage is gone, since a direct root would do its writing on the way out.
    EXPECT_EQ(Bytes(folder, "read.cfs"), before);
    struct stat statAfter {};
    ASSERT_EQ(stat(path.c_str(), &statAfter), 0);
    // The time of change, down to nanoseconds, also catches a rewrite with the same bytes, which
    // the comparison above would miss.
    EXPECT_EQ(statAfter.st_mtim.tv_sec, statBefore.st_mtim.tv_sec);
    EXPECT_EQ(statAfter.st_mtim.tv_nsec, statBefore.st_mtim.tv_nsec);
}

TEST(CompoundStorageTest, FileThatIsNotCompoundIsRefusedUnlessMadeAnew)
{
    CScratchFolder folder;
    // 700 bytes are more than a 512-byte header, so the refusal comes from the content and not
    // from a file that is too short.
    folder.WriteFile("plain.txt", std::string(700, 'p'));
    {
        CCompoundStorage storage(folder.File("plain.txt"), kStreamRead | kStreamWrite, TRUE);
        EXPECT_EQ(storage.GetError(), kStreamWrongFormat);
        EXPECT_EQ(storage.GetEntry(), nullptr);
    }
    EXPECT_EQ(folder.ReadFile("plain.txt"), std::string(700, 'p'));
    folder.WriteFile("empty", "");
    {
        // An empty stream that can be written becomes a compound file at once; opened for reading
        // alone it has to be refused and stay empty.
        CCompoundStorage storage(folder.File("empty"), kStreamRead, TRUE);
        EXPECT_EQ(storage.GetError(), kStreamWrongFormat);
    }
    EXPECT_EQ(folder.ReadFile("empty"), "");
}

TEST(CompoundStorageTest, DirectRootWritesWhenItGoesAndTransactedOnlyAtCommit)
{
    CScratchFolder folder;
    const std::string path = folder.File("file.cfs");
    {
        CCompoundStorage made(path, kStreamRead | kStreamWrite | kStreamTruncate, TRUE);
    }
    const std::string empty = folder.ReadFile("file.cfs");
    {
        CCompoundStorage transacted(path, kStreamRead | kStreamWrite, FALSE);
        auto stream = transacted.OpenStream("Data", kReadWriteExclusive, FALSE);
        // The stream and then the root go without a Commit, so the file must still equal the copy
        // taken before.
        Put(*stream, "pending");
    }
    EXPECT_EQ(folder.ReadFile("file.cfs"), empty);
    {
        CCompoundStorage direct(path, kStreamRead | kStreamWrite, TRUE);
        // Declared after the root and so destroyed before it: the stream is closed by the time the
        // root writes the file.
        auto stream = direct.OpenStream("Data", kReadWriteExclusive, TRUE);
        Put(*stream, "written");
    }
    CCompoundStorage reread(path, kStreamRead, TRUE);
    auto stream = reread.OpenStream("Data", kReadShared, TRUE);
    EXPECT_EQ(Text(*stream), "written");
}
