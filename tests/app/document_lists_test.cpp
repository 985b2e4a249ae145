// The application's document list with its start-up blank flag, and the library list behind a
// compound document's data.

#include "document/open_documents.h"
#include "document/schemat_doc.h"
#include "platform/files/archive.h"
#include "platform/files/mem_file.h"
#include "storage/api/compound_storage_provider.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// The tests work on the single COpenDocuments object that GetOpenDocuments returns, so each case
// first sets the state it relies on. The first test runs documents through new, open, modify,
// rename and unregister, then compares the blank flag and the document list with what the case
// expects. The second sends the library list through an archive in memory: Bytes captures what a
// storing archive writes, and ReadList feeds chosen bytes back through the same
// SerializeLibraryList call.
std::vector<BYTE> Bytes(const std::function<void(CArchive&)>& write)
{
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        write(ar);
        // Closing flushes what the archive still buffers into the file, so it has to come before
        // Detach takes the bytes.
        ar.Close();
    }
    return file.Detach();
}

/// Reads the library list from the bytes into the application's list.
BOOL ReadList(const std::vector<BYTE>& bytes)
{
    CMemFile file;
    file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
    // Writing leaves the position at the end. Without the seek the archive would find no bytes,
    // which counts as a valid missing list, and ReadList would answer TRUE with nothing read.
    file.Seek(0, CFile::begin);
    CArchive ar(&file, CArchive::load);
    return GetOpenDocuments().SerializeLibraryList(ar);
}

} // namespace

TEST(DocumentLists, TheStartupBlankGivesWayOnlyToAFileOpenedIntoTheUntouchedBlank)
{
    RegisterCompoundStorageProvider();
    const CScratchFolder folder;
    const std::string path = folder.File("plan.sgd");
    {
        // The inner block destroys this document before the cases start, so it cannot appear in
        // the document lists compared below.
        CSchematDoc saved;
        ASSERT_TRUE(saved.OnNewDocument());
        ASSERT_TRUE(saved.OnSaveDocument(path.c_str()));
    }
    struct Case {
        const char* name;
        // The action puts the documents it creates into others, which keeps them alive until the
        // checks are done.
        std::function<void(CSchematDoc& blank, std::vector<std::unique_ptr<CSchematDoc>>& others)>
            action;
        int expectedFlag;
    };
    // A failed ASSERT returns from this lambda alone; the case still goes on to its flag check.
    const auto openFile = [&path](std::vector<std::unique_ptr<CSchematDoc>>& others) {
        others.push_back(std::make_unique<CSchematDoc>());
        ASSERT_TRUE(others.back()->OnOpenDocument(path.c_str()));
    };
    const std::vector<Case> cases = {
        {"a file read into the program", [&](CSchematDoc&, auto& others) { openFile(others); }, 1},
        {"New after the blank",
         [&](CSchematDoc&, auto& others) {
             others.push_back(std::make_unique<CSchematDoc>());
             ASSERT_TRUE(others.back()->OnNewDocument());
             openFile(others); // the flag does not come back
         },
         0},
        {"typing into the blank",
         [&](CSchematDoc& blank, auto& others) {
             blank.SetModifiedFlag(TRUE);
             openFile(others);
         },
         0},
        {"the blank saved under a name",
         [&](CSchematDoc& blank, auto& others) {
             blank.SetPathName(folder.File("named.sgd"), FALSE);
             openFile(others);
         },
         0},
        {"closing the blank by hand",
         [&](CSchematDoc& blank, auto&) { GetOpenDocuments().UnregisterDocument(&blank); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::unique_ptr<CSchematDoc>> others;
        auto blank = std::make_unique<CSchematDoc>();
        ASSERT_TRUE(blank->OnNewDocument());
        // Raised after the blank's own OnNewDocument, because a New while the flag is up lowers
        // it, as the second case shows.
        GetOpenDocuments().m_nStartupBlank = 1;
        c.action(*blank, others);
        EXPECT_EQ(GetOpenDocuments().m_nStartupBlank, c.expectedFlag);
        // Every live document that registered is listed once, in order.
        const auto& documents = GetOpenDocuments().GetDocuments();
        // The blank is expected only while it is still registered, since the last case takes it
        // out by hand and then both lists are empty. After "New after the blank" the order is
        // blank, new document, opened file.
        std::vector<CSchematDoc*> expected;
        if (std::find(documents.begin(), documents.end(), blank.get()) != documents.end())
            expected.push_back(blank.get());
        for (const auto& other : others)
            expected.push_back(other.get());
        EXPECT_EQ(documents, expected);
        others.clear();
        blank.reset();
        EXPECT_TRUE(GetOpenDocuments().GetDocuments().empty());
        EXPECT_EQ(GetOpenDocuments().m_nStartupBlank, 0); // a destroyed document clears it
    }
}

TEST(DocumentLists, TheLibraryListRoundTripsAndEveryBadTailLeavesItEmpty)
{
    COpenDocuments& lists = GetOpenDocuments();
    lists.m_LibraryFiles = {"/lib/a.sgl", "/lib/Flow charts.sgl"};
    const std::vector<BYTE> stored = Bytes([&](CArchive& ar) { lists.SerializeLibraryList(ar); });
    // The count 2 as four bytes, low byte first, then the length byte 10 and the ten characters of
    // "/lib/a.sgl": 4 + 1 + 10 = 15 bytes. The second path is checked by reading it back.
    const std::vector<BYTE> expected = {2,   0,   0,   0,   10,  '/', 'l', 'i',
                                        'b', '/', 'a', '.', 's', 'g', 'l'};
    // Stops the test here if the output is too short, because the range of 15 bytes below would
    // run past its end.
    ASSERT_GE(stored.size(), expected.size());
    EXPECT_EQ(std::vector<BYTE>(stored.begin(), stored.begin() + 15), expected);

    // The old entry must vanish, which shows that reading replaces the list and does not append to
    // it.
    lists.m_LibraryFiles = {"left over"};
    EXPECT_TRUE(ReadList(stored));
    EXPECT_EQ(lists.m_LibraryFiles,
              (std::vector<std::string>{"/lib/a.sgl", "/lib/Flow charts.sgl"}));

    struct Case {
        const char* name;
        std::vector<BYTE> bytes;
        BOOL result;
    };
    // Fewer than four bytes of count pass as no list and give TRUE. A count of -1 or 2147483647,
    // or a count or length that promises more than follows, gives FALSE. In "fewer paths than
    // counted" two of three paths are readable, yet neither may stay in the list.
    const std::vector<Case> cases = {
        {"no list behind the data", {}, TRUE},
        {"a count cut short", {1, 0}, TRUE},
        {"an empty list", {0, 0, 0, 0}, TRUE},
        {"a negative count", {0xFF, 0xFF, 0xFF, 0xFF, 1, 'a'}, FALSE},
        {"a huge count", {0xFF, 0xFF, 0xFF, 0x7F, 1, 'a'}, FALSE},
        {"fewer paths than counted", {3, 0, 0, 0, 1, 'a', 1, 'b'}, FALSE},
        {"a path cut short", {1, 0, 0, 0, 9, 'a', 'b'}, FALSE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Filled again for each case, so an empty list afterwards is the work of this read and not
        // left from the case before.
        lists.m_LibraryFiles = {"left over"};
        EXPECT_EQ(ReadList(c.bytes), c.result);
        EXPECT_TRUE(lists.m_LibraryFiles.empty());
    }
}
