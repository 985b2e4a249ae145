// The compound form of documents: the "Contents" stream and the records through the framework
// archive, compared with the flat form; damaged and foreign input.

#include "core/compound_archive.h"
#include "document/document_snapshot.h"
#include "document/flat_file_fixtures.h"
#include "document/open_documents.h"
#include "document/rich_document.h"
#include "platform/files/archive.h"
#include "platform/files/mem_file.h"
#include "platform/framework/document.h"
#include "platform/ole/ole_stream_file.h"
#include "storage/api/compound_storage_provider.h"
#include "support/message_box_script.h"
#include "support/scratch_folder.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

/// The document record and the library list, as the "Contents" stream holds them.
std::string WriteContents(CSchematDoc& document)
{
    CMemFile file;
    {
        // The archive buffers what it is given, so it is closed within this block, before the
        // bytes are detached from the file.
        CArchive ar(&file, CArchive::store);
        // The framework sets this pointer when it saves a document itself. An archive built by
        // hand needs it set before Serialize runs.
        ar.m_pDocument = &document;
        document.Serialize(ar);
        document.SerializeLibraryList(ar);
        ar.Close();
    }
    std::vector<BYTE> bytes = file.Detach();
    return std::string(bytes.begin(), bytes.end());
}

/// Reads the stream's bytes into the document; FALSE when the read threw.
BOOL ReadContents(CSchematDoc& document, const std::string& bytes)
{
    CMemFile file;
    if (!bytes.empty())
        file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
    // Writing left the position at the end; without the rewind the archive would find nothing to
    // read.
    file.Seek(0, CFile::begin);
    CArchive ar(&file, CArchive::load);
    ar.m_pDocument = &document;
    try {
        // The record comes first and the library list second, the same order as in WriteContents;
        // the stream has to be read in the order it was written.
        document.Serialize(ar);
        document.SerializeLibraryList(ar);
        ar.Close();
        return TRUE;
    } catch (const CException&) {
        // Abort closes the archive without throwing, so a failed read ends here with FALSE and no
        // second exception.
        ar.Abort();
        return FALSE;
    }
}

// The same document through the flat form, which the tests take as the yardstick for what the
// compound form must give.
std::string WriteFlat(CSchematDoc& document)
{
    return WriteRecord([&](CArchiveEx& ar) {
        ar.m_pDocument = &document;
        document.SerializeFile(ar);
    });
}

/// The model of a document without the addresses, which differ between two models.
std::vector<FigureSnapshot> Model(CSchematDoc& document)
{
    // A field is dropped when its text is all digits, is not "0", and its number is 0. A text
    // "94021" with number 0 goes, while "12" with number 12 and a plain "0" stay in the
    // comparison.
    std::vector<FigureSnapshot> model = TakeDocumentSnapshot(document);
    for (FigureSnapshot& snapshot : model)
        std::erase_if(snapshot.fields, [](const FigureSnapshot::Field& field) {
            // Addresses: a number 0 shown as the digits of the address.
            const bool digits = !field.text.empty() && field.text != "0" &&
                                std::all_of(field.text.begin(), field.text.end(),
                                            [](unsigned char c) { return std::isdigit(c) != 0; });
            return digits && field.number == 0.0;
        });
    return model;
}

// The library list belongs to the application and outlives any one document, so it is emptied
// before and after each test; otherwise one test's paths would show up in the next. The storage
// provider is registered here because the tests that save or open compound files depend on it.
class CompoundDocumentTest : public ::testing::Test {
protected:
    CompoundDocumentTest()
    {
        RegisterCompoundStorageProvider();
        GetOpenDocuments().m_LibraryFiles.clear();
    }
    ~CompoundDocumentTest() override { GetOpenDocuments().m_LibraryFiles.clear(); }
    CScratchFolder m_Folder;
};

TEST_F(CompoundDocumentTest, ContentsReadBackGivesTheModelTheFlatFormGives)
{
    CSchematDoc original;
    rich_document::Build(original);
    // The second path has 300 characters, too long for a one-byte length, so the list is also
    // tested with the longer string prefix.
    const std::vector<std::string> libraries = {"/libs/basic.sgl", std::string(300, 'p')};
    GetOpenDocuments().m_LibraryFiles = libraries;
    const std::string contents = WriteContents(original);
    // A different list is put in place before reading, so that the comparison further down can
    // tell a replaced list from one that was kept or added to.
    GetOpenDocuments().m_LibraryFiles = {"/libs/left over.sgl"};

    CSchematDoc fromContents;
    ASSERT_TRUE(ReadContents(fromContents, contents));
    CSchematDoc fromFlat;
    ASSERT_EQ(ReadRecord(WriteFlat(original),
                         [&](CArchiveEx& ar) {
                             ar.m_pDocument = &fromFlat;
                             ASSERT_TRUE(fromFlat.SerializeFile(ar));
                         }),
              0u);
    const std::vector<FigureSnapshot> a = Model(fromContents);
    const std::vector<FigureSnapshot> b = Model(fromFlat);
    // The sizes have to agree before the loop, which uses one index for both models.
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        SCOPED_TRACE(i);
        ExpectSameSnapshot(a[i], b[i]);
    }
    EXPECT_EQ(fromContents.GetDrawing().GetAuthor(), "Author");
    EXPECT_EQ(fromContents.GetDrawing().GetColor(5), RGB(1, 2, 3));
    EXPECT_EQ(fromContents.GetDrawing().GetUndoHistory().GetLimit(), 50);
    EXPECT_EQ(fromContents.GetDrawing().GetFonts().size(), fromFlat.GetDrawing().GetFonts().size());
    EXPECT_EQ(fromContents.GetUnits(), 8);
    EXPECT_EQ(fromContents.GetPrintScale(), 75);
    // The list behind the record is the application's: reading replaces it.
    EXPECT_EQ(GetOpenDocuments().m_LibraryFiles, libraries);
    EXPECT_TRUE(fromContents.IsContentLoaded());
    EXPECT_FALSE(fromContents.IsKeepItemExtent());
    // Written again, the stream is the same.
    EXPECT_EQ(WriteContents(fromContents), contents);
}

TEST_F(CompoundDocumentTest, PageNamesOfEveryLengthRoundTripInTheFrameworkStringForm)
{
    struct Case {
        std::size_t length;
        std::string prefix; // the length prefix the framework archive writes
    };
    // Lengths up to 254 take one byte. From 255 on, an FF byte is followed by a little-endian
    // word: 1000 is 0x03E8, giving FF E8 03. When the word is too small it is FFFF and four more
    // bytes follow: 70000 is 0x00011170, giving 70 11 01 00. The explicit sizes keep the zero
    // bytes, at which a plain literal would end.
    const Case cases[] = {
        {0, std::string("\x00", 1)},
        {254, std::string("\xFE", 1)},
        {255, std::string("\xFF\xFF\x00", 3)},
        {1000, std::string("\xFF\xE8\x03", 3)},
        {70000, std::string("\xFF\xFF\xFF\x70\x11\x01\x00", 7)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        CSchematDoc document;
        const std::string name(c.length, 'n');
        rich_document::AddPage(document, name, 0, 1);
        const std::string contents = WriteContents(document);
        // Header words, then the page's id, then its name.
        EXPECT_EQ(contents.substr(28, c.prefix.size()), c.prefix);
        CSchematDoc read;
        ASSERT_TRUE(ReadContents(read, contents));
        ASSERT_EQ(read.GetDrawing().GetPageCount(), 1);
        EXPECT_EQ(read.GetDrawing().GetPage(0)->GetName(), name);
    }
}

TEST_F(CompoundDocumentTest, AFileHyperlinkLosesOnlyItsAlias)
{
    CSchematDoc original;
    CPage& page = rich_document::AddPage(original, "P", 0, 3);
    // The link gets a two-byte alias and the flag 4, so the checks can tell the one field that is
    // lost from those that must survive.
    page.GetRoot()->AddChild(rich_document::MakeGeometry(
        1, rich_document::MakeLink(CHyperlink::File, "/drawings/a.sgd", {'a', 'l'}, 4)));
    CSchematDoc read;
    ASSERT_TRUE(ReadContents(read, WriteContents(original)));
    const CHyperlink* link = read.GetDrawing().GetPage(0)->GetRoot()->GetChild(0)->GetHyperlink();
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->GetKind(), CHyperlink::File);
    EXPECT_EQ(link->GetTarget(), "/drawings/a.sgd");
    EXPECT_EQ(link->GetPageIndex(), -1); // no target page, as written
    EXPECT_EQ(link->GetFlag(), 4);
    EXPECT_TRUE(link->GetAlias().empty());
}

TEST_F(CompoundDocumentTest, TheTwoDFlagIsFourBytesHereAndOneInTheFlatForm)
{
    for (const BOOL twoD : {TRUE, FALSE}) {
        SCOPED_TRACE(twoD);
        auto figure = rich_document::MakeGeometry(1, nullptr);
        figure->Set2DFlag(twoD);
        const std::string flat =
            WriteRecord([&](CArchiveEx& ar) { figure->CFigure::SerializeFile(ar, 37); });
        // The framework form is a setting of the archive and not part of the bytes, so the writer
        // here and the reader below must both switch it on. Otherwise one side would use four
        // bytes for the flag and the other one.
        const std::string compound = WriteRecord([&](CArchiveEx& ar) {
            ar.SetFrameworkForm(TRUE);
            figure->CFigure::SerializeFile(ar, 37);
        });
        // The figure words close both records; before them the ends of a 1-D figure.
        const std::size_t tail = 8 + (twoD ? 0 : 4 * 9 + 8);
        // The flag stands directly before the tail, which is 8 bytes for a 2-D figure and 8 + 36 +
        // 8 = 52 for a 1-D one. Counting back from the end avoids depending on the length of what
        // comes before.
        EXPECT_EQ(flat.substr(flat.size() - tail - 1, 1), std::string(1, twoD ? '\1' : '\0'));
        EXPECT_EQ(compound.substr(compound.size() - tail - 4, 4),
                  twoD ? std::string("\1\0\0\0", 4) : std::string(4, '\0'));
        auto read = rich_document::MakeGeometry(2, nullptr);
        CMemFile file;
        file.Write(compound.data(), static_cast<UINT>(compound.size()));
        file.Seek(0, CFile::begin);
        CArchiveEx ar(&file, CArchiveEx::load);
        ar.SetFrameworkForm(TRUE);
        read->CFigure::SerializeFile(ar, 37);
        EXPECT_EQ(read->Is2D(), twoD);
        // Nothing may be left over: a reader that took the flag as one byte would be three bytes
        // out of step.
        EXPECT_EQ(ar.GetBytesLeft(), 0u);
    }
}

TEST_F(CompoundDocumentTest, TheReaderChecksNeitherFormatNorMagic)
{
    CSchematDoc original;
    rich_document::AddPage(original, "Only", 0, 1);
    std::string contents = WriteContents(original);
    contents[0] = 99; // the format of embedding data
    // The replacement has the same eight characters' length as the magic, so the page count at
    // offset 20 and all that follows stay in place.
    contents.replace(12, 8, "NOTMAGIC");
    CSchematDoc read;
    // The target already holds a page, so the test also shows that reading replaces the pages and
    // does not append to them.
    rich_document::AddPage(read, "Old", 0, 1);
    ASSERT_TRUE(ReadContents(read, contents));
    ASSERT_EQ(read.GetDrawing().GetPageCount(), 1); // the pages held before are gone
    EXPECT_EQ(read.GetDrawing().GetPage(0)->GetName(), "Only");
}

TEST_F(CompoundDocumentTest, StreamsCutAtEveryOffsetFailCleanlyOrReadWhole)
{
    CSchematDoc original;
    rich_document::Build(original);
    GetOpenDocuments().m_LibraryFiles = {"/a.sgl"};
    const std::string contents = WriteContents(original);
    // The library list closes the stream: an int count and the path "/a.sgl".
    const std::size_t recordEnd = contents.size() - (4 + 1 + 6);
    // Each offset is tried up to 3000 and each fifth one after that, so in a longer stream the
    // cuts near the end are a sample.
    for (std::size_t cut = 0; cut < contents.size(); cut += (cut < 3000 ? 1 : 5)) {
        CSchematDoc document;
        // Filled again for each cut, so an empty list afterwards must be the work of this read.
        GetOpenDocuments().m_LibraryFiles = {"/left over.sgl"};
        const BOOL read = ReadContents(document, contents.substr(0, cut));
        // A stream that ends with the record, or before its list's count is whole, holds no
        // list: it reads, and the application's list is empty. Any other cut is refused.
        const bool noList = cut >= recordEnd && cut < recordEnd + 4;
        // The list takes 4 + 1 + 6 = 11 bytes. Cuts at recordEnd to recordEnd + 3 leave no whole
        // count and are read as no list. At recordEnd + 4 the count promises one path that is not
        // there, and the read fails.
        ASSERT_EQ(read, noList ? TRUE : FALSE) << cut;
        // From the end of the record on, the old list must be gone whether the read succeeds or
        // not. For earlier cuts the list is not checked.
        if (noList || cut > recordEnd) {
            ASSERT_TRUE(GetOpenDocuments().m_LibraryFiles.empty()) << cut;
        }
        // A record cut short leaves no page; the document's storage load drops the pages of
        // a stream whose library list is cut.
        if (cut < recordEnd) {
            ASSERT_EQ(document.GetDrawing().GetPageCount(), 0) << cut;
        }
    }
    CSchematDoc whole;
    EXPECT_TRUE(ReadContents(whole, contents));
    EXPECT_EQ(GetOpenDocuments().m_LibraryFiles, std::vector<std::string>{"/a.sgl"});
}

TEST_F(CompoundDocumentTest, HugeCountsAndLengthsAreRefusedBeforeAnythingIsMade)
{
    CSchematDoc original;
    rich_document::AddPage(original, "P", 0, 1);
    const std::string contents = WriteContents(original);
    struct Case {
        const char* what;
        std::size_t offset;
        std::string bytes;
    };
    // The offsets follow the header: the page count at 20, the page's id at 24, and the name's
    // length prefix at 28. The numbers are little-endian, so the first case is 0x7FFFFFFF and the
    // second is -1. The last uses the long prefix to claim a name of 0x7FFFFFFF characters.
    const Case cases[] = {
        {"page count", 20, std::string("\xFF\xFF\xFF\x7F", 4)},
        {"negative page count", 20, std::string("\xFF\xFF\xFF\xFF", 4)},
        {"page name length", 28, std::string("\xFF\xFF\xFF\xFF\xFF\xFF\x7F", 7)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string damaged = contents;
        // As many bytes are overwritten as are put in, so the stream keeps its length and the
        // claimed sizes cannot be met by the bytes present.
        damaged.replace(c.offset, c.bytes.size(), c.bytes);
        CSchematDoc document;
        EXPECT_FALSE(ReadContents(document, damaged));
        EXPECT_EQ(document.GetDrawing().GetPageCount(), 0);
    }
}

TEST_F(CompoundDocumentTest, ACompoundFileSavedAndOpenedGivesTheSameModel)
{
    CSchematDoc original;
    rich_document::Build(original);
    const std::string path = m_Folder.File("doc.sgd");
    original.SaveAsStorageFile(path.c_str());
    ASSERT_EQ(StgIsStorageFile(path.c_str()), S_OK);

    CSchematDoc opened;
    ASSERT_TRUE(opened.OnOpenDocument(path.c_str()));
    const std::vector<FigureSnapshot> a = Model(opened);
    CSchematDoc direct;
    // The same contents are read without a storage file in between, so a difference between the
    // models points to the storage layer and not to the record.
    ASSERT_TRUE(ReadContents(direct, WriteContents(original)));
    const std::vector<FigureSnapshot> b = Model(direct);
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i)
        ExpectSameSnapshot(a[i], b[i]);
    // The document no longer holds the file: it can be replaced at once.
    EXPECT_TRUE(std::filesystem::remove(path));
    // The root storage is still there after its source file was deleted, so it does not depend on
    // that file.
    EXPECT_NE(opened.GetRootStorage(), nullptr);

    CSchematDoc converted;
    const std::string copy = m_Folder.File("copy.sgd");
    original.SaveAsStorageFile(copy.c_str());
    // This opens the storage directly instead of through OnOpenDocument; a document read this way
    // must not count as modified.
    converted.OpenStorageFile(copy.c_str());
    EXPECT_EQ(converted.GetDrawing().GetPageCount(), 3);
    EXPECT_FALSE(converted.IsModified());
}

// Returns what the command wrote to its standard output, or an empty string when the pipe could
// not be opened. The exit status is dropped, so callers have to judge success by the text.
std::string RunShell(const std::string& command)
{
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return output;
    char buffer[4096];
    std::size_t got = 0;
    // Appending by the count read keeps zero bytes, which the binary Contents stream may hold.
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, got);
    pclose(pipe);
    return output;
}

// Two independent readers, gsf and Python's olefile, must find the stream in a saved file and
// extract exactly the bytes that WriteContents gives. Both programs have to be installed for the
// test to pass.
TEST_F(CompoundDocumentTest, OtherReadersListOurFilesAndExtractTheContentsWeWrote)
{
    CSchematDoc original;
    rich_document::Build(original);
    const std::string path = m_Folder.File("listed.sgd");
    original.SaveAsStorageFile(path.c_str());
    const std::string contents = WriteContents(original);

    ASSERT_TRUE(std::filesystem::exists("/usr/bin/gsf")) << "gsf (package libgsf-bin) is missing";
    EXPECT_NE(RunShell("/usr/bin/gsf list '" + path + "'").find("Contents"), std::string::npos);
    EXPECT_EQ(RunShell("/usr/bin/gsf cat '" + path + "' Contents"), contents);

    // The script goes to the shell inside double quotes, so its own strings use single quotes. It
    // prints the listing but writes the stream to a file, which keeps binary data out of the
    // captured text.
    const std::string script = "import olefile,sys; f=olefile.OleFileIO(sys.argv[1]); "
                               "print(f.listdir()); sys.stdout.flush(); "
                               "open(sys.argv[2],'wb').write(f.openstream('Contents').read())";
    const std::string extracted = m_Folder.File("extracted");
    // Error output is joined to the listing, so a Python failure appears in the message of the
    // assertion below.
    const std::string listing =
        RunShell("/usr/bin/python3 -c \"" + script + "\" '" + path + "' '" + extracted + "' 2>&1");
    ASSERT_NE(listing.find("Contents"), std::string::npos) << listing;
    EXPECT_EQ(m_Folder.ReadFile("extracted"), contents);
}

TEST_F(CompoundDocumentTest, CompoundFilesOfOtherProgramsAreRefusedCleanly)
{
    const char* root = std::getenv("SCHEMOGRAPH_CORPUS");
    // The environment variable takes precedence over the path built into the test; an empty value
    // counts as not set.
    const std::filesystem::path corpus =
        std::filesystem::path(root != nullptr && *root != '\0' ? root : SCHEMOGRAPH_CORPUS) /
        "compound";
    ASSERT_TRUE(std::filesystem::is_directory(corpus)) << corpus;
    int opened = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(corpus)) {
        // Files that are not compound storages are passed over, since they would not test the
        // refusal of a valid storage with foreign contents.
        if (!entry.is_regular_file() || StgIsStorageFile(entry.path().c_str()) != S_OK)
            continue;
        SCOPED_TRACE(entry.path().string());
        CSchematDoc document;
        {
            // A refused file raises the framework's message box about a failed open. The script
            // answers it with OK, so the test does not wait for a user.
            CMessageBoxScript boxes;
            boxes.Answer(IDOK, AFX_IDP_FAILED_TO_OPEN_DOC);
            EXPECT_FALSE(document.OnOpenDocument(entry.path().c_str()));
        }
        EXPECT_EQ(document.GetDrawing().GetPageCount(), 0);
        // Stops after 40 files, which bounds the running time however large the corpus is.
        if (++opened == 40)
            break;
    }
    // Without this check a corpus holding no compound file would let the test pass with nothing
    // tried.
    EXPECT_GT(opened, 0);
}

} // namespace

// Each case is run twice, once with the temporary storage made right after opening and once with
// it left until something asks for it. The two saved files must be identical, so the moment at
// which the storage is made cannot show in the result.
TEST_F(CompoundDocumentTest, AFlatFileOpensWithoutStorageAndMakesItsTemporaryOneWhenAsked)
{
    CSchematDoc original;
    rich_document::Build(original);
    ASSERT_TRUE(original.WriteDocumentFile(m_Folder.File("flat.sgd").c_str()));
    const std::string temporary = m_Folder.File("temporary");
    std::filesystem::create_directory(temporary);
    // The folder is listed anew at each call, so the count is the number of entries at that
    // moment.
    const auto temporaryFiles = [&temporary] {
        return std::distance(std::filesystem::directory_iterator(temporary),
                             std::filesystem::directory_iterator());
    };

    struct Case {
        const char* what;
        bool askFirst; // the root storage is asked for before the save
        bool compound; // saved as a compound file, else flat
    };
    const Case cases[] = {
        {"saved as a compound file", false, true},
        {"storage asked for, then saved as a compound file", true, true},
        {"saved flat", false, false},
        {"storage asked for, then saved flat", true, false},
    };
    // Counts across all the cases and both passes, giving each of the eight runs its own source
    // and target file.
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string saved[2];
        for (const bool madeAtOpen : {true, false}) {
            const std::string name = std::to_string(n++);
            const std::string source = m_Folder.File("open" + name + ".sgd");
            std::filesystem::copy_file(m_Folder.File("flat.sgd"), source);
            // Temporary files go to the test's own folder while this object lives. Nothing else is
            // put there, so the counts below are those of the document.
            CTempDirOverride temp(temporary);
            {
                CSchematDoc document;
                ASSERT_TRUE(document.OnOpenDocument(source.c_str()));
                // Nothing asked for a storage while the file was read.
                EXPECT_EQ(temporaryFiles(), 0);
                if (madeAtOpen) {
                    ASSERT_TRUE(document.CreateTempStorage());
                }
                if (c.askFirst || madeAtOpen) {
                    // When the storage was already made at opening, asking for it must not make
                    // another: the count stays at 1.
                    ASSERT_NE(document.GetRootStorage(), nullptr);
                    EXPECT_EQ(temporaryFiles(), 1);
                }
                const std::string target = m_Folder.File("saved" + name + ".sgd");
                if (c.compound) {
                    document.SaveAsStorageFile(target.c_str());
                } else {
                    ASSERT_TRUE(document.OnSaveDocument(target.c_str()));
                }
                // Slot 0 holds the save with the storage made at opening, slot 1 the one without.
                saved[madeAtOpen ? 0 : 1] = m_Folder.ReadFile("saved" + name + ".sgd");
                // A save leaves the temporary storage as it found it.
                EXPECT_EQ(temporaryFiles(), c.askFirst || madeAtOpen ? 1 : 0);
                // Asked for after the save, the storage is made now if there was none, so both
                // passes end with one temporary file.
                ASSERT_NE(document.GetRootStorage(), nullptr);
                EXPECT_EQ(temporaryFiles(), 1);
            }
            // The temporary storage goes with the document.
            EXPECT_EQ(temporaryFiles(), 0);
        }
        // Two empty results would compare equal, so the first is checked for content before the
        // comparison.
        EXPECT_FALSE(saved[0].empty());
        EXPECT_EQ(saved[0], saved[1]);
    }
}
