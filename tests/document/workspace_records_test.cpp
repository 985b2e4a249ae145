// Workspace and template files: the placement records byte by byte, the workspace of the open
// documents, the short variant, the template tail between body and data blocks, and damaged
// workspaces refused without a crash.

#include "core/archive_ex.h"
#include "document/flat_file_fixtures.h"
#include "document/open_documents.h"
#include "document/recording_view.h"
#include "document/rich_document.h"
#include "document/template_file.h"
#include "document/workspace_records.h"
#include "platform/files/file_exception.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// The values are picked to expose mistakes: four different rectangle sides reveal a swap, the
// negative points test the sign, and 70000 does not fit into 16 bits.
WINDOWPLACEMENT MakePlacement()
{
    WINDOWPLACEMENT placement;
    placement.flags = WPF_RESTORETOMAXIMIZED;
    placement.showCmd = SW_SHOWMAXIMIZED;
    placement.ptMinPosition = POINT{-1, -1};
    placement.ptMaxPosition = POINT{-4, 70000};
    placement.rcNormalPosition = RECT{10, 20, 300, 400};
    return placement;
}

// The normal form is eleven integers: length, flags, show command, both points, then the rectangle
// as left, right, top, bottom. That is why 300 comes before 20. Reading must undo the same order;
// a round trip alone would not notice if writer and reader both changed, so the bytes are compared
// as well.
TEST(WindowPlacementRecordTest, RightIsStoredBeforeTopAndReadIntoItsMember)
{
    WINDOWPLACEMENT placement = MakePlacement();
    const std::string bytes =
        WriteRecord([&](CArchiveEx& ar) { SerializeWindowPlacement(ar, placement); });
    const std::string expected = CByteWriter()
                                     .Int(44)
                                     .Int(2)
                                     .Int(3)
                                     .Int(-1)
                                     .Int(-1)
                                     .Int(-4)
                                     .Int(70000)
                                     .Int(10)
                                     .Int(300)
                                     .Int(20)
                                     .Int(400)
                                     .Get();
    EXPECT_EQ(bytes, expected);

    WINDOWPLACEMENT read;
    EXPECT_EQ(ReadRecord(bytes, [&](CArchiveEx& ar) { SerializeWindowPlacement(ar, read); }), 0u);
    EXPECT_EQ(read.rcNormalPosition.right, 300);
    EXPECT_EQ(read.rcNormalPosition.top, 20);
    EXPECT_EQ(read.rcNormalPosition, placement.rcNormalPosition);
    EXPECT_EQ(read.ptMaxPosition, placement.ptMaxPosition);
    EXPECT_EQ(read.showCmd, placement.showCmd);
}

// The short form stores the points as 16-bit words, which makes 3 * 4 + 4 * 2 + 4 * 4 = 36 bytes.
// The value -4 becomes 0xFFFC, and 70000 keeps only its low half, 4464.
TEST(WindowPlacementRecordTest, TheShortFormKeepsTheRectangleOnly)
{
    WINDOWPLACEMENT placement = MakePlacement();
    const std::string bytes =
        WriteRecord([&](CArchiveEx& ar) { SerializeWindowPlacement16(ar, placement); });
    const std::string expected = CByteWriter()
                                     .Int(44)
                                     .Int(2)
                                     .Int(3)
                                     .Word(0xFFFF)
                                     .Word(0xFFFF)
                                     .Word(0xFFFC)
                                     .Word(70000 & 0xFFFF)
                                     .Int(10)
                                     .Int(300)
                                     .Int(20)
                                     .Int(400)
                                     .Get();
    EXPECT_EQ(bytes, expected);
    ASSERT_EQ(bytes.size(), 36u);

    WINDOWPLACEMENT read;
    // A value other than the default shows that reading really resets the flags. The stored flags
    // 2, show command 3 and both points are read past and replaced by fixed values; only the
    // rectangle is taken from the bytes.
    read.flags = 7;
    EXPECT_EQ(ReadRecord(bytes, [&](CArchiveEx& ar) { SerializeWindowPlacement16(ar, read); }), 0u);
    EXPECT_EQ(read.length, 44u);
    EXPECT_EQ(read.flags, 0u);
    EXPECT_EQ(read.showCmd, static_cast<UINT>(SW_SHOWNORMAL));
    EXPECT_EQ(read.ptMinPosition, (POINT{-1, -1}));
    EXPECT_EQ(read.ptMaxPosition, (POINT{-1, -1}));
    EXPECT_EQ(read.rcNormalPosition, placement.rcNormalPosition);
}

/// The open documents' list holds the document while the test runs.
class RegisteredDocument {
public:
    // Keeps a reference only, so the document has to be declared before this object. Locals are
    // destroyed in reverse order, which takes the document off the list while it still exists.
    explicit RegisteredDocument(CSchematDoc& document) : m_Document(document)
    {
        GetOpenDocuments().RegisterDocument(&document);
    }
    ~RegisteredDocument() { GetOpenDocuments().UnregisterDocument(&m_Document); }
    // A copy would unregister the same document a second time.
    RegisteredDocument(const RegisteredDocument&) = delete;
    RegisteredDocument& operator=(const RegisteredDocument&) = delete;

private:
    CSchematDoc& m_Document;
};

TEST(WorkspaceFileTest, WithoutLibrariesTheFileEndsAfterTheCountZero)
{
    CSchematDoc document;
    rich_document::Build(document);
    document.SetPathName("/drawings/plan.sgd", FALSE);
    RegisteredDocument registered(document);
    // The view is what gives the document a window to collect; its page index 1 reappears in the
    // window record.
    CRecordingView view(document, 1);
    // The library list is shared by the whole process, so entries left by another test would
    // change the count at the end of the file.
    GetOpenDocuments().m_LibraryFiles.clear();

    // The folder in the record comes from the path of the workspace file, "/work spaces", and not
    // from the folder of the document.
    WorkspaceContent content = CollectWorkspace("/work spaces/all.sgw");
    const std::string bytes = WriteRecord([&](CArchiveEx& ar) { SerializeWorkspace(ar, content); });
    // The view's frame gives no placement: byte 0 and no placement, then its position.
    const std::string expected = CByteWriter()
                                     .Int(1)
                                     .Byte(0)
                                     .String("/work spaces")
                                     .Int(1)
                                     .String("/drawings/plan.sgd")
                                     .Int(1)
                                     .Int(1) // a drawing window
                                     .Int(1) // page 1
                                     .Int(0) // its root group
                                     .Int(0) // the tool
                                     .Byte(0)
                                     .Int(0)
                                     .Int(0) // no library: nothing follows
                                     .Get();
    EXPECT_EQ(bytes, expected);
}

// Fields get distinct values where possible, so that two fields swapped in the file or one left
// unread shows up in the comparison. The drawing window relies on the default kind, whereas the
// table window is identified by its figure id.
TEST(WorkspaceFileTest, EveryFieldReadsBackFromTheNormalVariant)
{
    WorkspaceContent content;
    content.folder = "C:\\Work";
    WorkspaceWindowRecord drawing;
    drawing.pageIndex = 2;
    drawing.tool = 5;
    drawing.hasPlacement = TRUE;
    drawing.placement = MakePlacement();
    drawing.zOrder = 3;
    WorkspaceWindowRecord table;
    table.kind = WorkspaceWindowRecord::kShapeTableWindow;
    table.figureId = 17;
    content.documents.push_back({"a.sgd", {drawing, table}});
    // A document without windows must survive too: its window count is 0 and the next entry
    // follows directly.
    content.documents.push_back({"b.sgd", {}});
    content.libraries = {"Basic.sgl", "Flow.sgl"};
    LibraryBarState bar;
    bar.placement = MakePlacement();
    bar.sizes = {1, 2, 3, 4, 5, 6};
    bar.floating = 1;
    bar.lastFloatingPosition = POINT{40, 50};
    bar.lastDockRect = RECT{1, 2, 3, 4};
    bar.dockBarId = 59420;
    bar.last = 9;
    // The bar is written only when there are libraries. With an empty library list the file would
    // end at the count and the bar would not come back.
    content.libraryBar = bar;

    const std::string bytes = WriteRecord([&](CArchiveEx& ar) { SerializeWorkspace(ar, content); });
    WorkspaceContent read;
    EXPECT_EQ(ReadRecord(bytes, [&](CArchiveEx& ar) { SerializeWorkspace(ar, read); }), 0u);
    EXPECT_EQ(read.folder, content.folder);
    EXPECT_EQ(read.documents, content.documents);
    EXPECT_EQ(read.libraries, content.libraries);
    ASSERT_TRUE(read.libraryBar.has_value());
    EXPECT_EQ(*read.libraryBar, bar);
}

// The byte after the leading integer selects the variant, and 1 means short placements throughout.
// The bytes are put together by hand, so the reader is tested independently of the writer.
TEST(WorkspaceFileTest, TheShortVariantReadsShortPlacementsAndABarOfItsPlacementAlone)
{
    const std::string placement16 = CByteWriter()
                                        .Int(44)
                                        .Int(2)
                                        .Int(3)
                                        .Word(1)
                                        .Word(2)
                                        .Word(3)
                                        .Word(4)
                                        .Int(10)
                                        .Int(300)
                                        .Int(20)
                                        .Int(400)
                                        .Get();
    const std::string bytes = CByteWriter()
                                  .Int(1)
                                  .Byte(1)
                                  .String("/w")
                                  .Int(1)
                                  .String("/w/a.sgd")
                                  .Int(1)
                                  .Int(1)
                                  .Int(0)
                                  .Int(0)
                                  .Int(0)
                                  .Byte(1)
                                  .Bytes(placement16)
                                  .Int(2)
                                  .Int(1)
                                  .String("/w/Basic.sgl")
                                  .Byte(1)
                                  .Bytes(placement16)
                                  .Get();
    WorkspaceContent read;
    EXPECT_EQ(ReadRecord(bytes, [&](CArchiveEx& ar) { SerializeWorkspace(ar, read); }), 0u);
    EXPECT_EQ(read.variant, 1);
    ASSERT_EQ(read.documents.size(), 1u);
    ASSERT_EQ(read.documents[0].views.size(), 1u);
    const WorkspaceWindowRecord& view = read.documents[0].views[0];
    EXPECT_TRUE(view.hasPlacement);
    EXPECT_EQ(view.placement.rcNormalPosition, (RECT{10, 20, 300, 400}));
    // The stored words 1 to 4 are read past; the short form sets the points to -1.
    EXPECT_EQ(view.placement.ptMinPosition, (POINT{-1, -1}));
    EXPECT_EQ(view.zOrder, 2);
    ASSERT_TRUE(read.libraryBar.has_value());
    EXPECT_EQ(read.libraryBar->placement.rcNormalPosition, (RECT{10, 20, 300, 400}));
    // In this variant the bar consists of a byte 1 and a short placement. Its sizes are not in the
    // file and stay zero.
    EXPECT_EQ(read.libraryBar->sizes, (std::array<DWORD, 6>{}));
}

// Cuts the file at every length from 0 to one byte short of complete. Each cut must raise
// CArchiveException, so no part of the record may be treated as an optional ending.
TEST(WorkspaceFileTest, DamagedWorkspacesAreRefusedWherevertheyEnd)
{
    WorkspaceContent content;
    WorkspaceWindowRecord view;
    view.hasPlacement = TRUE;
    content.documents.push_back({"a.sgd", {view, view}});
    content.libraries = {"Basic.sgl"};
    // Because a library is listed, the bar is a required part of the file, and cuts inside it have
    // to fail as well.
    content.libraryBar = LibraryBarState{};
    const std::string bytes = WriteRecord([&](CArchiveEx& ar) { SerializeWorkspace(ar, content); });
    for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
        SCOPED_TRACE(cut);
        WorkspaceContent read;
        EXPECT_THROW(
            ReadRecord(bytes.substr(0, cut), [&](CArchiveEx& ar) { SerializeWorkspace(ar, read); }),
            CArchiveException);
    }
    // Here the document count is 0x7FFFFFFF with nothing behind it. The reader must run into the
    // end of the data and not reserve room for the count first, since an allocation failure would
    // be a different exception from the one expected.
    const std::string huge = CByteWriter().Int(1).Byte(0).String("").Int(0x7FFFFFFF).Get();
    WorkspaceContent read;
    EXPECT_THROW(ReadRecord(huge, [&](CArchiveEx& ar) { SerializeWorkspace(ar, read); }),
                 CArchiveException);
}

TEST(WorkspaceFileTest, ReadingAFileAddsItsEntriesAndChangesNothingWhenDamaged)
{
    CScratchFolder folder;
    WorkspaceContent content;
    content.variant = 0;
    content.folder = "/f";
    content.documents.push_back({"/f/a.sgd", {}});
    content.libraries = {"/f/Basic.sgl"};
    folder.WriteFile("w.sgw",
                     WriteRecord([&](CArchiveEx& ar) { SerializeWorkspace(ar, content); }));
    // This file ends inside the leading four-byte integer, so reading fails before any entry is
    // complete.
    folder.WriteFile("bad.sgw", "\x01\x00\x00");

    // The state is a reference to an object shared by the process. It is reset here and again at
    // the end, together with the library list, so that no test sees another's entries.
    WorkspaceState& state = GetWorkspaceState();
    state = WorkspaceState{};
    GetOpenDocuments().m_LibraryFiles.clear();
    GetOpenDocuments().m_strBaseFolder.clear();
    // The damaged file is read first, while everything is empty. Anything found in the lists
    // afterwards could only come from a partly applied read.
    EXPECT_FALSE(ReadWorkspaceFile(folder.File("bad.sgw")));
    EXPECT_TRUE(state.documents.empty());
    EXPECT_TRUE(GetOpenDocuments().m_LibraryFiles.empty());

    EXPECT_TRUE(ReadWorkspaceFile(folder.File("w.sgw")));
    // A successful read spreads the content over two places: folder and libraries go to the open
    // documents, the document entries to the workspace state.
    EXPECT_EQ(GetOpenDocuments().m_strBaseFolder, "/f");
    ASSERT_EQ(state.documents.size(), 1u);
    EXPECT_EQ(state.documents[0].path, "/f/a.sgd");
    EXPECT_EQ(GetOpenDocuments().m_LibraryFiles, std::vector<std::string>{"/f/Basic.sgl"});
    state = WorkspaceState{};
    GetOpenDocuments().m_LibraryFiles.clear();
}

// ---- Template files.

TEST(TemplateFileTest, TheTailIsReservedVariantFolderAndLibraryPaths)
{
    TemplateTail tail{0, "/templates", {"a.sgl", "b.sgl"}};
    const std::string bytes = WriteRecord([&](CArchiveEx& ar) { SerializeTemplateTail(ar, tail); });
    EXPECT_EQ(bytes, CByteWriter()
                         .Int(0)
                         .Byte(0)
                         .String("/templates")
                         .Int(2)
                         .String("a.sgl")
                         .String("b.sgl")
                         .Get());
    // The target is filled beforehand to show what reading does to each field. Variant and folder
    // are replaced, the library paths are appended after "kept.sgl", and the reserved 99 is
    // skipped without effect.
    TemplateTail read{1, "", {"kept.sgl"}};
    const std::string stored =
        CByteWriter().Int(99).Byte(1).String("/t").Int(1).String("c.sgl").Get();
    EXPECT_EQ(ReadRecord(stored, [&](CArchiveEx& ar) { SerializeTemplateTail(ar, read); }), 0u);
    EXPECT_EQ(read.variant, 1);
    EXPECT_EQ(read.folder, "/t");
    EXPECT_EQ(read.libraries, (std::vector<std::string>{"kept.sgl", "c.sgl"}));
}

TEST(TemplateFileTest, BodyTailAndDataBlocksRoundTripByteForByte)
{
    CScratchFolder folder;
    CSchematDoc document;
    rich_document::Build(document);
    // The tail takes its library paths from this shared list, not from the document.
    GetOpenDocuments().m_LibraryFiles = {"/lib/Basic.sgl"};
    GetOpenDocuments().m_strBaseFolder.clear();
    const std::string path = folder.File("plan.sgt");
    ASSERT_TRUE(WriteTemplateFile(document, path));
    // Writing also moves the base folder to the folder of the written file, and that folder is the
    // one stored in the tail.
    EXPECT_EQ(GetOpenDocuments().m_strBaseFolder, folder.GetPath());

    // The three parts are serialized separately and joined, which pins down their order: body,
    // tail, data blocks. The body needs the archive's document pointer set before SerializeFile
    // runs.
    const std::string body = WriteRecord([&](CArchiveEx& ar) {
        ar.m_pDocument = &document;
        document.SerializeFile(ar);
    });
    TemplateTail tail{0, folder.GetPath(), {"/lib/Basic.sgl"}};
    const std::string tailBytes =
        WriteRecord([&](CArchiveEx& ar) { SerializeTemplateTail(ar, tail); });
    const std::string blocks =
        WriteRecord([&](CArchiveEx& ar) { document.SerializeDataBlocks(ar); });
    const std::string written = folder.ReadFile("plan.sgt");
    EXPECT_TRUE(written == body + tailBytes + blocks); // no dump of the whole file

    // Clearing both values makes sure that what is found after the read came from the file and was
    // not left over from the write.
    GetOpenDocuments().m_LibraryFiles.clear();
    GetOpenDocuments().m_strBaseFolder.clear();
    CSchematDoc reread;
    ASSERT_TRUE(ReadTemplateFile(reread, path));
    EXPECT_EQ(GetOpenDocuments().m_LibraryFiles, std::vector<std::string>{"/lib/Basic.sgl"});
    EXPECT_EQ(GetOpenDocuments().m_strBaseFolder, folder.GetPath());
    EXPECT_EQ(reread.GetDataBlocks().size(), 2u);
    // The second file goes into the same folder on purpose. The tail contains the folder's path,
    // so another folder would give different bytes even for an identical document.
    const std::string again = folder.File("again.sgt");
    ASSERT_TRUE(WriteTemplateFile(reread, again));
    EXPECT_TRUE(folder.ReadFile("again.sgt") == written);
    GetOpenDocuments().m_LibraryFiles.clear();
    GetOpenDocuments().m_strBaseFolder.clear();
}

// Only a dot after the last separator starts an extension, and both slash and backslash count as
// separators. "drawings/a.b/plan" therefore stays whole, and "plan.final.sgd" loses just ".sgd".
// An empty path stays empty.
TEST(TemplateFileTest, TheProposedNameLosesOnlyTheFileNamesExtension)
{
    struct NameCase {
        const char* path;
        const char* proposed;
    };
    const NameCase cases[] = {
        {"drawings/a.b/plan.sgd", "drawings/a.b/plan"},
        {"C:\\a.b\\plan.final.sgd", "C:\\a.b\\plan.final"},
        {"drawings/a.b/plan", "drawings/a.b/plan"},
        {"plan.sgd", "plan"},
        {"", ""},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(ProposedTemplateName(c.path), c.proposed);
    }
}

} // namespace

namespace {

// ---- Restoring a document's windows.

WorkspaceWindowRecord PageRecord(int page, int tool)
{
    // The rectangle is the same in every record, 400 wide and 300 high, so a check on it does not
    // tell which record was applied last.
    WorkspaceWindowRecord record;
    record.pageIndex = page;
    record.tool = tool;
    record.placement.flags = 0;
    record.placement.rcNormalPosition = RECT{5, 6, 405, 306};
    return record;
}

// The document has pages 0 to 2. The first record moves the existing window to page 1, page 7 ends
// the loop, and the valid third record is no longer tried. The window already moved is not put
// back.
TEST(RestoreWorkspaceWindowsTest, APageTheDocumentLacksEndsTheRestoreAndKeepsTheEarlierWindows)
{
    CSchematDoc document;
    rich_document::Build(document); // three pages
    CRecordingView view(document, 0);
    WorkspaceDocumentRecord entry;
    entry.views = {PageRecord(1, 0), PageRecord(7, 0), PageRecord(2, 0)};
    EXPECT_FALSE(document.RestoreWorkspaceWindows(entry));
    EXPECT_EQ(view.GetCurrentPageIndex(), 1); // the first record reused the window
    // The recorded calls show that page 2 was never requested; the current page alone would not
    // rule out a visit in between.
    EXPECT_EQ(std::count(view.m_Calls.begin(), view.m_Calls.end(), "GoToPage 2"), 0);
    EXPECT_EQ(GetOpenDocuments().m_PendingNormalRect, (RECT{5, 6, 405, 306}));
}

TEST(RestoreWorkspaceWindowsTest, AWindowThatCannotBeOpenedIsSkippedAndReported)
{
    CSchematDoc document;
    rich_document::Build(document);
    CRecordingView view(document, 0);
    WorkspaceWindowRecord missing;
    missing.figureId = 9999; // no such figure on page 0
    WorkspaceWindowRecord outside;
    // This page does not exist either, but the record names a figure. Such a record is skipped,
    // whereas a plain page record with a bad page ends the restore.
    outside.pageIndex = 5;
    outside.figureId = 3;
    WorkspaceDocumentRecord entry;
    entry.views = {missing, outside, PageRecord(2, 0)};
    // One skipped window is enough for a FALSE result, even though the last record was restored.
    EXPECT_FALSE(document.RestoreWorkspaceWindows(entry));
    EXPECT_EQ(view.GetCurrentPageIndex(), 2); // the records after them were restored

    // The same document and window now get a record that can be restored. The result is TRUE, so
    // the earlier failure is not carried over.
    WorkspaceDocumentRecord good;
    good.views = {PageRecord(1, 0)};
    EXPECT_TRUE(document.RestoreWorkspaceWindows(good));
    EXPECT_EQ(view.GetCurrentPageIndex(), 1);
}

// Page 0 exists, so the record itself is valid. The restore fails because the document has no view
// to start from.
TEST(RestoreWorkspaceWindowsTest, WithoutAWindowOnAPageNothingIsRestored)
{
    CSchematDoc document;
    rich_document::Build(document);
    WorkspaceDocumentRecord entry;
    entry.views = {PageRecord(0, 0)};
    EXPECT_FALSE(document.RestoreWorkspaceWindows(entry));
}

} // namespace
