// Moving stored paths between base folders, the places a workspace's documents and libraries
// are looked for, the extensions the save dialogs add, and the stacking order restored.

#include "app/workspace.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(RebasePathTest, TheStoredPathMovesWithTheFoldersBothBasesShare)
{
    struct Case {
        const char* stored;
        const char* oldBase;
        const char* newBase;
        const char* moved;
    };
    const Case cases[] = {
        {"C:\\Work\\Proj\\Libs\\a.sgl", "C:\\Work\\Proj", "D:\\Proj", "D:\\Proj\\Libs\\a.sgl"},
        {"C:\\Work\\Drawings\\a.sgd", "C:\\Work\\Proj", "D:\\Backup\\Proj",
         "D:\\Backup\\Drawings\\a.sgd"},
        {"/work/proj/libs/a.sgl", "/work/proj", "/mnt/proj", "/mnt/proj/libs/a.sgl"},
        {"/work/drawings/a.sgd", "/work/proj", "/backup/proj", "/backup/drawings/a.sgd"},
        // A path stored on Windows, moved into a folder of ours.
        {"C:\\Work\\Proj\\Libs\\a.sgl", "C:\\Work\\Proj", "/home/u/Proj",
         "/home/u/Proj/Libs/a.sgl"},
        // Trailing separators on the bases change nothing.
        {"/work/proj/libs/a.sgl", "/work/proj/", "/mnt/proj/", "/mnt/proj/libs/a.sgl"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        std::string out = "unchanged";
        EXPECT_TRUE(RebasePath(out, c.stored, c.oldBase, c.newBase));
        EXPECT_EQ(out, c.moved);
    }
}

TEST(RebasePathTest, PathsThatCannotMoveAreRefused)
{
    struct Case {
        const char* stored;
        const char* oldBase;
        const char* newBase;
    };
    const Case cases[] = {
        {"C:\\Work\\a.sgl", "C:\\Work", "C:\\Work"}, // equal bases
        {"/w/a.sgl", "/w", "/w"},
        {"", "C:\\Work", "D:\\Work"},
        {"C:\\Work\\a.sgl", "", "D:\\Work"},
        {"C:\\Work\\a.sgl", "C:\\Work", ""},
        {"a.sgl", "C:\\Work", "D:\\Work"}, // no folder in common
        {"x/a.sgl", "/w", "/v"},
        {"c:\\work\\a.sgl", "C:\\Work", "D:\\Work"}, // letter case counts
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.stored) + " | " + c.oldBase + " | " + c.newBase);
        std::string out = "unchanged";
        EXPECT_FALSE(RebasePath(out, c.stored, c.oldBase, c.newBase));
        EXPECT_EQ(out, "unchanged");
    }
}

TEST(WorkspaceSearchTest, DocumentsAreTriedAtTheStoredPathTheWorkspaceFolderThenMoved)
{
    EXPECT_EQ(WorkspaceDocumentCandidates("C:\\Work\\Proj\\Docs\\a.sgd", "/home/u/Proj",
                                          "C:\\Work\\Proj"),
              (std::vector<std::string>{"C:\\Work\\Proj\\Docs\\a.sgd", "/home/u/Proj/a.sgd",
                                        "/home/u/Proj/Docs/a.sgd"}));
    // Without a base folder there is nothing to move; without a name nothing to join.
    EXPECT_EQ(WorkspaceDocumentCandidates("/w/a.sgd", "/v", ""),
              (std::vector<std::string>{"/w/a.sgd", "/v/a.sgd"}));
    EXPECT_EQ(WorkspaceDocumentCandidates("", "/v", "/w"), std::vector<std::string>{});
}

TEST(WorkspaceSearchTest, LibrariesAreTriedInFivePlacesInOrder)
{
    const LibrarySearchPlaces places{"/moved", "/program", "/libs", "/old"};
    EXPECT_EQ(LibraryFileCandidates("/old/sub/Flow.sgl", places),
              (std::vector<std::string>{"/moved/Flow.sgl", "/old/sub/Flow.sgl",
                                        "/program/Libraries/Flow.sgl", "/libs/Flow.sgl",
                                        "/moved/sub/Flow.sgl"}));
    // A Windows path names its file after the last backslash.
    EXPECT_EQ(LibraryFileCandidates("\\\\Server\\Share\\Net.sgl", {"/w", "", "", ""}),
              (std::vector<std::string>{"/w/Net.sgl", "\\\\Server\\Share\\Net.sgl"}));
}

TEST(WorkspaceSearchTest, OnlyTheLastThreeLettersDecideTheExtension)
{
    struct Case {
        const char* typed;
        const char* extension;
        const char* saved;
    };
    const Case cases[] = {
        {"plan.txt", "sgt", "plan.txt.sgt"},   {"PLAN.SGT", "sgt", "PLAN.SGT"},
        {"plansgt", "sgt", "plansgt"},         {"work", "sgw", "work.sgw"},
        {"/d/work.Sgw", "sgw", "/d/work.Sgw"}, {"w", "sgw", "w.sgw"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WithFileExtension(c.typed, c.extension), c.saved) << c.typed;
}

} // namespace
