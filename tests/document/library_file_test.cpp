// The library file in its flat and compound forms: fixtures built from the layout, round trips
// of every item kind, the master names taken from the file, and damaged files refused whole.

#include "document/clipboard_fuzz.h"
#include "document/flat_file_fixtures.h"
#include "document/rich_document.h"
#include "figure/figure.h"
#include "library/library.h"
#include "library/library_object.h"
#include "platform/files/archive.h"
#include "platform/files/file_exception.h"
#include "platform/files/mem_file.h"
#include "platform/ole/ole_stream_file.h"
#include "platform/ole/structured_storage.h"
#include "storage/api/compound_storage_provider.h"
#include "support/message_box_script.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

// The damaged-file test expects Open's message box by this string id; the missing-file test
// matches the text instead.
constexpr UINT IDS_CANT_LOAD_LIBRARY = 33201;

// The bytes are copied out while the block is locked, because the pointer means nothing after
// GlobalUnlock and GlobalFree. The caller gets a plain vector to compare with an icon strip or to
// splice into a file built by hand.
std::vector<BYTE> DibBytes(int bitCount)
{
    HGLOBAL block = rich_document::MakeDib(bitCount);
    const auto* bytes = static_cast<const BYTE*>(GlobalLock(block));
    std::vector<BYTE> dib(bytes, bytes + GlobalSize(block));
    GlobalUnlock(block);
    GlobalFree(block);
    return dib;
}

void AddItem(CShapeLibrary& library, std::string name, std::unique_ptr<CFigure> figure)
{
    auto item = std::make_unique<CLibraryItem>();
    item->m_Name = std::move(name);
    // Built from m_Name, since name was moved from on the line above. "Box" gives "Drag Box onto
    // the page".
    item->m_Prompt = "Drag " + item->m_Name + " onto the page";
    item->m_Figure = std::move(figure);
    library.InsertItemRecord(std::move(item));
}

/// A library with an item of every kind a library holds, texts in two fonts and an icon strip.
void FillLibrary(CShapeLibrary& library)
{
    library.SetName("Basic shapes");
    // Headers count from 1, not 0. The numbered texts let a test tell that header 4 came back in
    // its own place.
    for (int i = 1; i <= CShapeLibrary::kHeaderCount; ++i)
        library.SetHeader(i, "header " + std::to_string(i));
    auto group = std::make_unique<CGroupFigure>();
    group->AddChild(rich_document::MakeGeometry(2, nullptr));
    // The order is part of the fixture: the round trips look items up by index, so Box has to stay
    // at 0 and Photo at 2. A new kind goes at the end, with an entry in names and types and a
    // higher expected count.
    AddItem(library, "Box", rich_document::MakeGeometry(1, nullptr));
    AddItem(library, "Pair", std::move(group));
    AddItem(library, "Photo", rich_document::MakePicture(3, 8));
    AddItem(library, "Link", rich_document::MakeConnector(4, true));
    AddItem(library, "Clip", rich_document::MakeMetafile(5, true));
    FontDescription font;
    library.GetFontTable().Add(0, font.Set("Arial", 0, 0));
    library.GetFontTable().Add(1, font.Set("Courier New", 0, 0));
    library.GetFontTable().Add(2, font.Set("Symbol", 2, 0));
    library.SetIconStrip(DibBytes(8));
}

// SerializeFile serves both directions and follows the archive: the one from WriteRecord makes it
// write, the one from ReadRecord makes it read.
std::string WriteLibrary(CShapeLibrary& library)
{
    return WriteRecord([&](CArchiveEx& ar) { library.SerializeFile(ar); });
}

/// An empty group's record in an old format: its member count, then the base record without
/// rows, hyperlink or actions.
std::string OldEmptyGroup(int version)
{
    // The reader goes by position, so each version test has to stand where the reader makes the
    // same choice; one field too many shifts everything behind it. The tests pass 14, 25, 26 and
    // 37. Format 14, for example, gets the extra int cell, the user cells, the plain byte, both
    // strings and the int after them, but nothing from the tests for 18, 19 and 36.
    CByteWriter w;
    w.Int(0);
    for (int i = 0; i < 9; ++i) {
        if (i == 5 || i == 6)
            w.ByteCell(0);
        else
            w.DoubleCell(i == 0 || i == 1 ? 10.0 : 0.0);
    }
    // One more cell that formats up to 31 have: 14, 25 and 26 get it, 37 does not.
    if (version <= 31)
        w.IntCell(0);
    w.Int(7).Double(0).Double(0).Double(10).Double(10).Int(-1);
    w.Int(0).Int(0); // connection points, controls
    if (version >= 2)
        w.Int(0); // user cells
    w.Int(0).Int(0).Int(0).Byte(0);
    // From format 20 on this value is a cell, before that a bare byte. Format 14 takes the second
    // branch, the other tested formats the first.
    if (version >= 20)
        w.ByteCell(0);
    else
        w.Byte(0);
    w.Int(0).Byte(0).Byte(0).Int(0);
    w.Int(0).Int(0).Byte(0).Int(0).Int(0).Int(0);
    w.Int(0).Int(-1);
    if (version >= 7)
        w.String("").String("");
    if (version >= 8)
        w.Int(0);
    if (version >= 18)
        w.Int(0);
    if (version >= 19)
        w.Byte(1);
    // Of the formats tested, only 37 reaches this pair.
    if (version >= 36)
        w.Int(-1).Int(0);
    return w.Get();
}

/// A library file of the format with one group item, the icon strip and, given, a font table.
std::string OldLibrary(int version, bool itemWord, bool negativeCount, bool fonts)
{
    CByteWriter w;
    // The five strings are the name and the four headers.
    w.Int(version).String("Old").String("").String("").String("").String("");
    // A negative count announces one more word before the items. The older-format test expects one
    // item from -1 just as from 1, and nothing it checks depends on 12345.
    if (negativeCount)
        w.Int(-1).Int(12345);
    else
        w.Int(1);
    if (itemWord)
        w.Int(777);
    // The 1 is the item's kind and announces the group record behind it; the guide case further
    // down writes 4 in the same place.
    w.String("Frame").String("A frame").Int(1).Bytes(OldEmptyGroup(version));
    const std::vector<BYTE> dib = DibBytes(24);
    // The size in bytes goes in front of the strip, so a reader knows where the font table begins.
    w.Int(static_cast<std::int32_t>(dib.size()))
        .Bytes(std::string_view(reinterpret_cast<const char*>(dib.data()), dib.size()));
    // Without fonts the file ends with the strip, as format 14 does. This entry makes up the 16
    // bytes that the damaged strip case counts back over.
    if (fonts)
        w.Int(1).Word(4).String("Arial").Byte(0);
    return w.Get();
}

class LibraryFileTest : public ::testing::Test {
protected:
    CScratchFolder m_Folder;
};

TEST_F(LibraryFileTest, AnEmptyLibraryWritesFormatTextsCountAndFontTableWithoutBitmap)
{
    CShapeLibrary library;
    library.SetName("Empty");
    library.SetHeader(2, "second");
    // The name comes first and headers 1 to 4 follow, so header 2 lands as the third string. A
    // missing strip leaves no trace, not even a size of zero: the font count directly follows the
    // item count.
    const std::string expected = CByteWriter()
                                     .Int(37)
                                     .String("Empty")
                                     .String("")
                                     .String("second")
                                     .String("")
                                     .String("")
                                     .Int(0)
                                     .Int(0) // the font table: no entry
                                     .Get();
    EXPECT_EQ(WriteLibrary(library), expected);
}

TEST_F(LibraryFileTest, EveryItemKindReadsBackAndWritesTheSameBytes)
{
    CShapeLibrary library;
    FillLibrary(library);
    const std::string written = WriteLibrary(library);

    CShapeLibrary reread;
    // Only reread has a path, so the equal bytes at the end also show that the path does not reach
    // the file.
    reread.SetPath("/somewhere/Basic.sgl");
    EXPECT_EQ(ReadRecord(written, [&](CArchiveEx& ar) { reread.SerializeFile(ar); }), 0u);
    // An assertion rather than an expectation, because the loop below would index past the end of
    // a shorter list.
    ASSERT_EQ(reread.GetItemCount(), 5);
    const char* names[] = {"Box", "Pair", "Photo", "Link", "Clip"};
    const FigureType types[] = {FigureType::Geometry, FigureType::Group, FigureType::Picture,
                                FigureType::Connector, FigureType::Metafile};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(reread.GetItem(i)->m_Name, names[i]);
        EXPECT_EQ(reread.GetItem(i)->m_Figure->GetType(), types[i]);
    }
    EXPECT_EQ(reread.GetHeader(4), "header 4");
    EXPECT_EQ(reread.GetIconStrip(), DibBytes(8));
    EXPECT_EQ(reread.GetFontTable().GetSize(), 3);
    // Writing again catches what the checks above do not look at, such as prompts, figure contents
    // and font names.
    EXPECT_EQ(WriteLibrary(reread), written);
}

TEST_F(LibraryFileTest, MasterNamesTakeTheNameOfTheFileTheLibraryWasOpenedFrom)
{
    CShapeLibrary library;
    FillLibrary(library);
    const std::string basic = m_Folder.File("Basic.sgl");
    ASSERT_TRUE(library.SaveToFile(basic));
    EXPECT_FALSE(library.IsModified());
    const std::string other = m_Folder.File("Renamed.sgl");
    // The copy has the same bytes, so only the path can account for a different master name.
    std::filesystem::copy_file(basic, other);

    struct NameCase {
        std::string path;
        const char* master;
    };
    const NameCase cases[] = {{basic, "Box [Basic.sgl]"}, {other, "Box [Renamed.sgl]"}};
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.path);
        CShapeLibrary opened;
        ASSERT_TRUE(opened.Open(c.path));
        EXPECT_EQ(opened.GetPath(), c.path);
        EXPECT_EQ(opened.GetName(), "Basic shapes");
        ASSERT_NE(opened.FindItemFigure("Box"), nullptr);
        EXPECT_EQ(opened.FindItemFigure("Box")->GetInfoText(), c.master);
        EXPECT_EQ(opened.FindItemFigure("box"), nullptr); // names are compared exactly
    }
}

TEST_F(LibraryFileTest, OlderFormatsReadTheirOwnLayout)
{
    struct FormatCase {
        const char* what;
        int version;
        bool itemWord;
        bool negativeCount;
        bool fonts;
    };
    // Formats 25 and 26 stand on either side of a boundary: the word before an item is there in 25
    // and gone in 26. The negative count is tried with 26, so that its extra word is not mixed up
    // with the item's word.
    const FormatCase cases[] = {
        {"format 14: no font table", 14, true, false, false},
        {"format 25: a word before each item", 25, true, false, true},
        {"format 26: no word", 26, false, false, true},
        {"a negative count and its extra word", 26, false, true, true},
    };
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string bytes = OldLibrary(c.version, c.itemWord, c.negativeCount, c.fonts);
        CShapeLibrary library;
        FontDescription font;
        library.GetFontTable().Add(9, font.Set("Stale", 0, 0)); // emptied by every read
        // SerializeFile sees only bytes, so the path is set by hand before the read. The
        // backslashes matter: the master name has to be cut after the last one, giving "Old.sgl"
        // and not the whole path.
        library.SetPath("C:\\Shapes\\Old.sgl");
        EXPECT_EQ(ReadRecord(bytes, [&](CArchiveEx& ar) { library.SerializeFile(ar); }), 0u);
        ASSERT_EQ(library.GetItemCount(), 1);
        EXPECT_EQ(library.GetItem(0)->m_Name, "Frame");
        EXPECT_EQ(library.GetItem(0)->m_Prompt, "A frame");
        EXPECT_EQ(library.GetItem(0)->m_Figure->GetInfoText(), "Frame [Old.sgl]");
        // Format 14 expects 0, which holds only if "Stale" is removed even though no new table
        // replaces it.
        EXPECT_EQ(library.GetFontTable().GetSize(), c.fonts ? 1 : 0);
        EXPECT_EQ(library.GetIconStrip(), DibBytes(24));
    }
}

TEST_F(LibraryFileTest, ADamagedFileShowsCantLoadLibraryAndChangesNothing)
{
    CShapeLibrary good;
    FillLibrary(good);
    const std::string written = WriteLibrary(good);
    // The strip is found from the end, because only the font table follows it. The byte changed is
    // the low half of biBitCount and turns 24 into 7, a depth no DIB has, while the size in front
    // of the strip still fits.
    std::string notADib = OldLibrary(37, false, false, true);
    // The bit count of the DIB (offset 14 of its header), which the font table's 16 bytes follow.
    notADib[notADib.size() - 16 - DibBytes(24).size() + 14] = '\x07';
    struct BadCase {
        const char* what;
        std::string bytes;
    };
    // The cases spoil different places. The guide has kind 4 where a group has 1. A million items
    // are promised by a file that ends right after the count. INT_MIN has no positive counterpart
    // in an int, so changing its sign cannot give a number of items. The first cut keeps 200
    // bytes; the second lacks only the last three, so the loss shows only after the items and the
    // strip have been read.
    std::vector<BadCase> cases = {
        {"a guide item", CByteWriter()
                             .Int(37)
                             .String("x")
                             .String("")
                             .String("")
                             .String("")
                             .String("")
                             .Int(1)
                             .String("g")
                             .String("")
                             .Int(4)
                             .Bytes(OldEmptyGroup(37))
                             .Get()},
        {"a count the file cannot hold", CByteWriter()
                                             .Int(37)
                                             .String("")
                                             .String("")
                                             .String("")
                                             .String("")
                                             .String("")
                                             .Int(1000000)
                                             .Get()},
        {"the lowest count", CByteWriter()
                                 .Int(37)
                                 .String("")
                                 .String("")
                                 .String("")
                                 .String("")
                                 .String("")
                                 .Int(INT_MIN)
                                 .Int(0)
                                 .Get()},
        {"an icon strip that is no picture", notADib},
        {"cut inside the first item", written.substr(0, 200)},
        {"cut before the font table", written.substr(0, written.size() - 3)},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.what);
        m_Folder.WriteFile("bad.sgl", c.bytes);
        CShapeLibrary library;
        // None of the bad files carries this name, so a read that was applied in part would show.
        library.SetName("Before");
        const std::string path = m_Folder.File("bad.sgl");
        {
            CMessageBoxScript boxes;
            // The answer is queued before Open, which puts the box up while it runs.
            boxes.Answer(IDOK, IDS_CANT_LOAD_LIBRARY);
            EXPECT_FALSE(library.Open(path));
            // Asserted, because the next line takes element 0.
            ASSERT_EQ(boxes.GetAnsweredBoxes().size(), 1u);
            EXPECT_NE(boxes.GetAnsweredBoxes()[0].request.text.find(path), std::string::npos);
        }
        EXPECT_EQ(library.GetName(), "Before");
        EXPECT_EQ(library.GetItemCount(), 0);
    }
}

TEST_F(LibraryFileTest, AMissingFileGivesNoLibraryAndSaysSo)
{
    CShapeLibrary library;
    {
        // A file that cannot be opened at all is reported as a damaged one is.
        CMessageBoxScript script;
        script.Answer(IDOK, "Can't load library\n" + m_Folder.File("missing.sgl"));
        EXPECT_FALSE(library.Open(m_Folder.File("missing.sgl")));
    }
    CShapeLibrary empty;
    m_Folder.WriteFile("empty.sgl", "");
    // A file of no bytes counts as a new library, not a damaged one: Open succeeds without a
    // scripted box and the name falls back to kUnnamed.
    EXPECT_TRUE(empty.Open(m_Folder.File("empty.sgl")));
    EXPECT_EQ(empty.GetName(), CShapeLibrary::kUnnamed);
}

// An empty result stands both for a pipe that could not be opened and for a command that printed
// nothing. The exit status is not passed on, so a caller has to judge by the output.
std::string RunShell(const std::string& command)
{
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return output;
    char buffer[4096];
    std::size_t got = 0;
    // The count goes to append because fread puts no terminating zero behind the bytes.
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, got);
    pclose(pipe);
    return output;
}

TEST_F(LibraryFileTest, TheCompoundFormIsReadBackByUsAndByOlefile)
{
    RegisterCompoundStorageProvider();
    CShapeLibrary library;
    FillLibrary(library);
    // The compound form is written to memory first, to learn how many bytes the Contents stream
    // must hold.
    CMemFile memory;
    {
        CArchive ar(&memory, CArchive::store);
        library.Serialize(ar);
        ar.Close();
    }
    const std::vector<BYTE> expected = memory.Detach();

    const std::string path = m_Folder.File("compound.sgl");
    CInterfacePtr<IStorage> storage;
    ASSERT_EQ(StgCreateDocfile(path.c_str(), STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0,
                               &storage),
              S_OK);
    {
        // The order of closing matters. The archive buffers, so it closes before the stream; the
        // stream closes before the commit; and the storage, opened for exclusive use, is released
        // before another process opens the file.
        COleStreamFile stream;
        ASSERT_TRUE(
            stream.CreateStream(storage.Get(), "Contents",
                                CFile::modeReadWrite | CFile::shareExclusive | CFile::modeCreate));
        CArchive ar(&stream, CArchive::store);
        library.Serialize(ar);
        ar.Close();
        stream.Close();
    }
    ASSERT_EQ(storage->Commit(STGC_DEFAULT), S_OK);
    storage.Reset();

    // The stream holds format 37, the name as a framework string and the item count.
    const std::string script =
        "import olefile,struct,sys; d=olefile.OleFileIO(sys.argv[1]).openstream('Contents').read();"
        " n=d[4]; print(struct.unpack('<i',d[:4])[0], d[5:5+n].decode(), len(d))";
    // In the script, d[4] is the length byte of the name, 12 for "Basic shapes", so the name is
    // d[5:17]; a single length byte serves only names shorter than 255. The script uses only
    // single quotes because the command wraps it in double ones. With 2>&1 a Python error lands in
    // output and shows in the failed comparison.
    const std::string output =
        RunShell("/usr/bin/python3 -c \"" + script + "\" '" + path + "' 2>&1");
    EXPECT_EQ(output, "37 Basic shapes " + std::to_string(expected.size()) + "\n");

    CShapeLibrary reread;
    // Detach took the bytes out of the memory file, so they are written back. Writing leaves the
    // position at the end, hence the seek before loading.
    memory.Write(expected.data(), static_cast<UINT>(expected.size()));
    memory.Seek(0, CFile::begin);
    {
        CArchive ar(&memory, CArchive::load);
        reread.Serialize(ar);
        ar.Close();
    }
    ASSERT_EQ(reread.GetItemCount(), 5);
    EXPECT_EQ(reread.GetItem(2)->m_Name, "Photo");
    EXPECT_TRUE(reread.GetIconStrip().empty()); // the compound form has no icons
    EXPECT_EQ(reread.GetFontTable().GetSize(), 3);
}

} // namespace

namespace {

TEST(LibraryObjectTest, TravelsAfterTheFontTableOfTheNativeData)
{
    CSchematDoc document;
    auto group = std::make_unique<CGroupFigure>();
    group->AddChild(rich_document::MakeGeometry(1, nullptr));
    // release() gives the group up, so the unique_ptr no longer deletes it.
    CSchmSrvrItem item(&document, group.release(), TRUE);
    item.SetLibraryObject(std::make_unique<CLibraryObject>("Box", "A box", DibBytes(24)));
    const std::string native = clipboard_fuzz::NativeBytes(item);

    const HGLOBAL block = clipboard_fuzz::MakeBlock(
        std::span(reinterpret_cast<const std::uint8_t*>(native.data()), native.size()));
    NativeClipboardData data = CSchmSrvrItem::ReadNativeData(block, &document);
    // The block is freed before the checks, so what they read has to live in data and not in the
    // block.
    GlobalFree(block);
    ASSERT_NE(data.libraryObject, nullptr);
    EXPECT_EQ(data.libraryObject->m_Name, "Box");
    EXPECT_EQ(data.libraryObject->m_Prompt, "A box");
    EXPECT_EQ(data.libraryObject->m_Picture, DibBytes(24));
    EXPECT_EQ(data.fonts->GetSize(), 0); // a library item brings its own fonts
    EXPECT_EQ(clipboard_fuzz::Run(
                  std::span(reinterpret_cast<const std::uint8_t*>(native.data()), native.size())),
              0);
}

TEST(LibraryObjectTest, TheRecordIsTwoStringsAndAPictureOfItsSize)
{
    const CLibraryObject none("Box", "", {});
    // One length byte, three letters, the zero length of the empty prompt and four bytes of size
    // make nine. The count is passed because the literal contains zero bytes, and the literal is
    // split because B is a hex digit: "\x03Box" would be read as the escape \x03B.
    EXPECT_EQ(WriteRecord([&](CArchiveEx& ar) {
                  ar.SetFrameworkForm(TRUE);
                  none.Save(ar);
              }),
              std::string("\x03"
                          "Box"
                          "\x00"
                          "\x00\x00\x00\x00",
                          9));

    struct BadCase {
        const char* what;
        std::string bytes;
    };
    std::string notADib(40, '\0');
    // The size is stored low byte first. FF FF 00 00 promises 65535 bytes and none follow. 28 00
    // 00 00 is 40, exactly the length of notADib, so there the size is right and only the content,
    // a header whose own size field is zero, can be refused.
    const BadCase cases[] = {
        {"a size beyond the bytes", std::string("\x01"
                                                "a"
                                                "\x00"
                                                "\xFF\xFF\x00\x00",
                                                8)},
        {"a picture that is no DIB", std::string("\x01"
                                                 "a"
                                                 "\x00"
                                                 "\x28\x00\x00\x00",
                                                 8) +
                                         notADib},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.what);
        CLibraryObject object;
        EXPECT_THROW(ReadRecord(c.bytes,
                                [&](CArchiveEx& ar) {
                                    ar.SetFrameworkForm(TRUE);
                                    object.Load(ar);
                                }),
                     CArchiveException);
    }
}

} // namespace
