/*
 * Checks how the importer turns PowerPoint text records into formatted text blocks. The
 * PptTextStylesTest cases feed hand-built master style bodies straight to the style tables, with
 * no file involved. The PptTextTest cases assemble records with the small builders below, put them
 * into a one- or two-slide presentation, write that as a compound file and import it through
 * ImportedText. They then compare the text, the ends of its character and paragraph runs and the
 * resolved colours with literal values. ImportedText keeps document and importer alive together,
 * because some tests go on to question the importer after the import.
 */
#include "document/page.h"
#include "document/schemat_doc.h"
#include "figures/group_figure.h"
#include "ppt/import/ppt_import_fuzz.h"
#include "ppt/import/ppt_importer.h"
#include "ppt/import/ppt_text_styles.h"
#include "ppt_fixture.h"
#include "ppt_test_support.h"
#include "storage/stream/temp_file.h"
#include "support/test_paths.h"
#include "text/text_block.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>

using namespace ppt_fixture;

namespace {

namespace fs = std::filesystem;

using FieldBytes = ppt_test::Bytes;

// Writes one 16-bit unit per char16_t, so a character beyond the basic plane takes two units. The
// run counts in the style atoms count these units, not visible characters.
ByteVec TextCharsAtom(const std::u16string& text)
{
    ByteVec body;
    for (const char16_t c : text)
        Put16(body, c);
    return Atom(4000, body);
}

// The type selects the master style (0 to 8) for the characters that follow, so this record has to
// stand in front of them in the textbox or list.
ByteVec TextHeaderAtom(std::uint32_t type)
{
    return Atom(3999, U32s({type}));
}

// Stands in a shape's textbox in place of characters. The index counts the texts within the
// slide's own list, from 0.
ByteVec OutlineRefAtom(std::uint32_t index)
{
    return Atom(3998, U32s({index}));
}

// Takes the body as loose fields, which lets a test cut it off in the middle of a run; the
// overload below joins whole runs. Paragraph runs must come first, then character runs.
ByteVec StyleAtom(const FieldBytes& runs)
{
    return Atom(4001, runs.data);
}

ByteVec StyleAtom(std::initializer_list<ByteVec> runs)
{
    return Atom(4001, Cat(runs));
}

/// A paragraph run of a StyleTextPropAtom: characters, indent level, mask, 16-bit fields.
ByteVec ParagraphRun(std::uint32_t count, std::uint16_t level, std::uint32_t mask,
                     std::initializer_list<std::uint16_t> fields = {})
{
    // Nothing checks the fields against the mask. The caller lists exactly one value per mask bit
    // that has a field, in the order the importer reads them; a missing or extra value shifts
    // whatever follows.
    FieldBytes bytes = FieldBytes().U32(count).U16(level).U32(mask);
    for (const std::uint16_t field : fields)
        bytes.U16(field);
    return bytes.data;
}

/// A character run: characters, mask, 16-bit fields (a colour as two, low half first).
ByteVec CharacterRun(std::uint16_t count, std::uint32_t mask,
                     std::initializer_list<std::uint16_t> fields = {})
{
    // The zero word after the count makes the fixed part of a run eight bytes long. As with
    // paragraph runs, the fields must match the mask bits in number and order.
    FieldBytes bytes = FieldBytes().U16(count).U16(0).U32(mask);
    for (const std::uint16_t field : fields)
        bytes.U16(field);
    return bytes.data;
}

// The text type travels in the record header, as the instance, and not in the body. That is how
// one master can hold an atom for each type.
ByteVec MasterStyleAtom(std::uint16_t type, const FieldBytes& body)
{
    return Atom(4003, body.data, type);
}

/// A shape of the given anchor (master units) whose ClientTextbox holds the records.
ByteVec TextShape(std::uint32_t id, const ByteVec& textbox, std::int16_t right = 1152,
                  std::int16_t bottom = 576)
{
    // The first two anchor values are zero, so right and bottom are also the shape's size in
    // master units: 1152 by 576 unless the test asks for another.
    ByteVec anchor;
    for (const std::int16_t value : {std::int16_t{0}, std::int16_t{0}, right, bottom})
        Put16(anchor, static_cast<std::uint16_t>(value));
    return Container(0xF004, {Record(0xF00A, 0, 2, U32s({id, 0})), Atom(0xF010, anchor),
                              ContainerOf(0xF00D, textbox)});
}

/// A presentation imported into a document whose fonts are Arial and Courier New; the file's
/// font collection names Courier New, then Arial.
struct ImportedText {
    // Does the whole round trip, from presentation to imported document. Checks here are EXPECT,
    // since gtest's ASSERT macros return from the function and cannot be used in a constructor;
    // tests look at the imported flag themselves.
    explicit ImportedText(Presentation presentation)
    {
        // The font collection goes in front of whatever the test put into documentExtra, so both
        // reach the file.
        presentation.documentExtra = Cat(
            {Container(1010,
                       {Container(2005, {FontEntity(u"Courier New", 0), FontEntity(u"Arial", 0)})}),
             presentation.documentExtra});
        path = CreateTempName("ppttext");
        EXPECT_TRUE(WriteCompoundFile(path, presentation.Build()));
        document.InitNewContents();
        auto& fonts = document.GetDrawing().GetFonts();
        // The document's own fonts go first, which fixes the indices at 0 for Arial and 1 for
        // Courier New. The file lists them the other way round, so a font index copied without
        // mapping shows up as the wrong font.
        fonts.clear();
        fonts.emplace_back().Set("Arial", 0, 0);
        fonts.emplace_back().Set("Courier New", 0, 0);
        // The importer is a member rather than a local, because tests call GetOutlineText and
        // ApplyLevelStyle on it after Import has returned.
        importer = std::make_unique<CPptImporter>(&document, path);
        imported = importer->Import();
    }
    ~ImportedText()
    {
        // The importer ends before its file is removed, and before the document it was given a
        // pointer to.
        importer.reset();
        fs::remove(path);
    }
    CGroupFigure* Root(int page = 0) { return document.GetDrawing().GetPage(page)->GetRoot(); }
    // Returns null when the page has no figure at that index, so a test can assert on it; the page
    // itself must exist.
    CTextBlock* Text(int page = 0, std::size_t figure = 0)
    {
        CGroupFigure* root = Root(page);
        return figure < root->GetChildCount() ? root->GetChild(figure)->GetTextBlock(0) : nullptr;
    }
    // A run holds an index into the drawing's colours. Resolving it lets the tests compare real
    // colours without depending on the order in which the import filled that table.
    COLORREF ColorOf(const CharRun& run)
    {
        return document.GetDrawing().GetColor(run.Color.GetByte());
    }

    std::string path;
    CSchematDoc document;
    std::unique_ptr<CPptImporter> importer;
    BOOL imported = FALSE;
};

/// One slide whose one shape holds the textbox records; the main master holds masterExtra.
Presentation OneTextSlide(const ByteVec& textbox, const ByteVec& masterExtra = {})
{
    // The master's records and the slide's textbox are the only things that vary between callers,
    // so a difference in the result comes from one of the two.
    Presentation presentation;
    presentation.masterExtra = masterExtra;
    presentation.slides.push_back(
        Page{256, 0x80000000u, 0, std::nullopt, true, 2, TextShape(1025, textbox), {}});
    return presentation;
}

// A plain copy of the run values the tests check. The defaulted comparison covers each field, so
// comparing two vectors also checks the number of runs and where they end.
struct CharSeen {
    int end;
    int size;
    int style;
    COLORREF color;
    int font;
    friend bool operator==(const CharSeen&, const CharSeen&) = default;
};

struct ParaSeen {
    int end;
    int align;
    friend bool operator==(const ParaSeen&, const ParaSeen&) = default;
};

// gtest uses this to print runs when a comparison fails. The colour appears in hex as a COLORREF,
// red in the lowest byte: RGB(0x11, 0x22, 0x33) prints as 332211. The switch back to decimal keeps
// the font index readable.
std::ostream& operator<<(std::ostream& out, const CharSeen& run)
{
    return out << "{end " << run.end << " size " << run.size << " style " << run.style << " colour "
               << std::hex << run.color << std::dec << " font " << run.font << "}";
}

std::ostream& operator<<(std::ostream& out, const ParaSeen& run)
{
    return out << "{end " << run.end << " align " << run.align << "}";
}

// The end of a run is the position just behind its last character, counted in the finished text,
// with paragraph breaks and inserted tabs included.
std::vector<CharSeen> CharRunsOf(ImportedText& file, CTextBlock& block)
{
    std::vector<CharSeen> runs;
    for (const auto& run : block.GetCharRuns())
        runs.push_back({run->End, run->Size.GetInt(), run->Style.GetByte(), file.ColorOf(*run),
                        run->Font.GetInt()});
    return runs;
}

std::vector<ParaSeen> ParaRunsOf(CTextBlock& block)
{
    std::vector<ParaSeen> runs;
    for (const auto& run : block.GetParaRuns())
        runs.push_back({run->End, run->HAlign.GetByte()});
    return runs;
}

// The presentations built here bring no colour scheme of their own to these tests, so scheme
// colours are expected from the default one.
COLORREF SchemeColor(int index)
{
    return DefaultColorScheme().GetColor(index);
}

constexpr int kCourier = 1; // the drawing's index of the file's font 0
constexpr int kArial = 0;   // the drawing's index of the file's font 1

} // namespace

// These values are what a text gets when no master atom says otherwise, and the later tests rely
// on them: 32 for body text, 44 for titles, 24 for other text.
TEST(PptTextStylesTest, BuiltInStylesOfEveryType)
{
    const struct {
        int type;
        std::uint16_t size;
        // A value with 8 in its top byte names a scheme colour by its low byte: the title's
        // 0x08000003 appears after an import as scheme colour 3.
        std::uint32_t color;
        std::uint32_t bulletOn;
        std::uint32_t bulletColor;
        std::uint16_t spaceBefore;
    } cases[] = {
        {0, 44, 0x08000003, 0, 0x08000003, 0},  {1, 32, 0x08000001, 1, 0x08000000, 20},
        {2, 12, 0x08000001, 0, 0x08000000, 30}, {3, 24, 0x08000001, 0, 0x08000000, 0},
        {4, 24, 0x08000001, 0, 0x08000000, 0},  {5, 32, 0x08000001, 1, 0x08000000, 20},
        {6, 44, 0x08000003, 0, 0x08000003, 0},  {7, 32, 0x08000001, 1, 0x08000000, 20},
        {8, 32, 0x08000001, 1, 0x08000000, 20},
    };
    const PptTextStyles styles;
    for (const auto& c : cases) {
        // All levels of a type start out alike; only a master atom makes them differ.
        for (int level = 0; level < PptTextStyles::kLevelCount; ++level) {
            const PptCharLevel& character = styles.types[c.type].chars[level];
            const PptParaLevel& paragraph = styles.types[c.type].paras[level];
            EXPECT_EQ(character.size, c.size) << c.type;
            EXPECT_EQ(character.color, c.color) << c.type;
            EXPECT_EQ(character.style, 0) << c.type;
            EXPECT_EQ(character.font, 0) << c.type;
            EXPECT_EQ(character.secondFont, 0xFFFF) << c.type;
            EXPECT_EQ(character.position, 0) << c.type;
            EXPECT_EQ(paragraph.bulletOn, c.bulletOn) << c.type;
            EXPECT_EQ(paragraph.bulletChar, 0x2022) << c.type;
            EXPECT_EQ(paragraph.bulletSize, 100) << c.type;
            EXPECT_EQ(paragraph.bulletColor, c.bulletColor) << c.type;
            EXPECT_EQ(paragraph.alignment, 0) << c.type;
            EXPECT_EQ(paragraph.lineSpacing, 100) << c.type;
            EXPECT_EQ(paragraph.spaceBefore, c.spaceBefore) << c.type;
            EXPECT_EQ(paragraph.spaceAfter, 0) << c.type;
            EXPECT_EQ(paragraph.further, (std::array<std::uint16_t, 3>{0, 0, 576})) << c.type;
        }
    }
}

// The same mask bit means different things in the two layouts. Bit 0x0100 carries the alignment at
// the first level of type 0, but the first of the further values at the second level of type 1,
// where 0x0800 carries the alignment. Filler values such as 0x7777 and 0x1818 belong to fields
// that are read past; if one were not skipped, it would turn up in a value checked below.
TEST(PptTextStylesTest, MasterAtomsReadBothLevelLayoutsAndCharacterBitOrders)
{
    // Type 0, first level: every paragraph field of the long layout, then a character level
    // whose fonts and size come in the order 16, 21, 17.
    const FieldBytes title = FieldBytes()
                                 .U16(1)
                                 .U32(0x0100 | 0x1000 | 0x2000 | 0x4000 | 0x8000 | 0x10000 |
                                      0x20000 | 0x200000 | 0x40000 | 1u << 22 | 1u << 23 | 1u << 25)
                                 .U16(6) // alignment 6 & 3
                                 .U16(90)
                                 .U16(10)
                                 .U16(5)
                                 .U16(1)
                                 .U16(2)
                                 .U16(3)
                                 .U16(1) // one tab stop and its 32 bits
                                 .U32(0xDEADBEEF)
                                 .U16(0x7777) // 0x40000
                                 .U16(0x2222) // bit 22
                                 .U16(0x2323) // bit 23; bit 25 lies past the clear bit 24
                                 .U32(0x00230001)
                                 .U16(0x0001)
                                 .U16(3)
                                 .U16(7)
                                 .U16(40);
    // Type 1, two levels: the second copies the first and reads the short layout.
    const FieldBytes body =
        FieldBytes()
            .U16(2)
            .U32(0)
            .U32(0x20000)
            .U16(40)
            .U32(0x0800 | 0x8000 | 0x0100 | 0x0200 | 0x0400 | 1u << 18 | 1u << 20)
            .U16(1)
            .U16(0x8888)
            .U16(11)
            .U16(0x0202)
            .U16(12)
            .U16(0x1818)
            .U16(0x2020)
            .U32(0x40000)
            .U32(0);
    // Type 5: starts from type 1, a level number first, bit 18 only, characters in order.
    const FieldBytes centreBody = FieldBytes()
                                      .U16(1)
                                      .U16(0)
                                      .U32(0x0800 | 1u << 18 | 1u << 19)
                                      .U16(2)
                                      .U16(0x1818)
                                      .U32(0x00230000)
                                      .U16(3)
                                      .U16(28)
                                      .U16(9);
    PptTextStyles styles;
    styles.ReadMasterStyle(0, title.data);
    // Type 1 has to be read before type 5, which starts as a copy of it; in the other order type 5
    // would begin with the built-in body sizes.
    styles.ReadMasterStyle(1, body.data);
    styles.ReadMasterStyle(5, centreBody.data);

    const PptParaLevel& titlePara = styles.types[0].paras[0];
    // Only the low two bits count: 6 & 3 = 2.
    EXPECT_EQ(titlePara.alignment, 2);
    EXPECT_EQ(titlePara.lineSpacing, 90);
    EXPECT_EQ(titlePara.spaceBefore, 10);
    EXPECT_EQ(titlePara.spaceAfter, 5);
    EXPECT_EQ(titlePara.further, (std::array<std::uint16_t, 3>{1, 2, 3}));
    const PptCharLevel& titleChar = styles.types[0].chars[0];
    EXPECT_EQ(titleChar.style, 1);
    // The order of the fields is 16, 21, 17, hence 3, 7, 40 become font, second font and size.
    // Read in plain bit order, the size would come out as 7.
    EXPECT_EQ(titleChar.font, 3);
    EXPECT_EQ(titleChar.secondFont, 7);
    EXPECT_EQ(titleChar.size, 40);
    EXPECT_EQ(styles.types[0].chars[1].size, 44); // one level given

    EXPECT_EQ(styles.types[1].chars[0].size, 40);
    const PptParaLevel& second = styles.types[1].paras[1];
    EXPECT_EQ(styles.types[1].chars[1].size, 40); // copied from the level before
    // The atom gives this colour as 0, and the style holds it as 0x08000000.
    EXPECT_EQ(styles.types[1].chars[1].color, 0x08000000u);
    EXPECT_EQ(second.alignment, 1);
    // Bits 0x0100 and 0x0400 give 11 and 12; the 0x0202 of bit 0x0200 between them is dropped. The
    // third value has no field here and stays at 576.
    EXPECT_EQ(second.further, (std::array<std::uint16_t, 3>{11, 12, 576}));
    EXPECT_EQ(second.spaceBefore, 20); // the copy keeps what the level has not
    // The atom gives two levels, so the third keeps its built-in size and does not inherit the 40.
    EXPECT_EQ(styles.types[1].chars[2].size, 32);

    const PptCharLevel& centre = styles.types[5].chars[0];
    EXPECT_EQ(styles.types[5].paras[0].alignment, 2);
    EXPECT_EQ(centre.font, 3);
    // Type 5 has its character fields in bit order, 16, 17, 21, so 3, 28, 9 are font, size and
    // second font. In type 0's order the size would be 9.
    EXPECT_EQ(centre.size, 28);
    EXPECT_EQ(centre.secondFont, 9);
    EXPECT_EQ(styles.types[5].chars[1].size, 40); // type 1's second level

    // Types no atom gave follow the types they copy.
    styles.CompleteCopies();
    // Type 7 now has the 40 that type 1 was given, and type 6 the 40 and the alignment of type 0.
    // Without this step they would still show the built-in 32 and 44.
    EXPECT_EQ(styles.types[7].chars[0].size, 40);
    EXPECT_EQ(styles.types[6].chars[0].size, 40);
    EXPECT_EQ(styles.types[6].paras[0].alignment, 2);
    EXPECT_EQ(styles.types[5].chars[0].size, 28); // given: kept
}

// A field that is only partly there must not be taken: one byte of a 16-bit line spacing, or two
// bytes of a 32-bit colour, leaves the former value standing.
TEST(PptTextStylesTest, ShortAndOverlongAtomsKeepWhatTheyCouldNotRead)
{
    const struct {
        const char* what;
        int type;
        FieldBytes body;
    } cases[] = {
        {"empty", 0, FieldBytes()},
        {"cut inside a paragraph field", 0, FieldBytes().U16(3).U32(0x1000).U8(7)},
        {"cut inside a character colour", 1, FieldBytes().U16(1).U32(0).U32(0x40000).U16(0x1234)},
        {"every bit set and nothing behind", 2, FieldBytes().U16(0xFFFF).U32(0xFFFFFFFF)},
        {"type beyond the types", 9, FieldBytes().U16(1).U32(0).U32(0x20000).U16(99)},
    };
    for (const auto& c : cases) {
        PptTextStyles styles;
        styles.ReadMasterStyle(c.type, c.body.data);
        // A fresh set of styles is the yardstick, and all types are compared, so a bad atom may
        // not spill into a neighbouring type either.
        const PptTextStyles defaults;
        for (int type = 0; type < PptTextStyles::kTypeCount; ++type)
            for (int level = 0; level < PptTextStyles::kLevelCount; ++level) {
                EXPECT_EQ(styles.types[type].chars[level].size,
                          defaults.types[type].chars[level].size)
                    << c.what;
                EXPECT_EQ(styles.types[type].chars[level].color,
                          defaults.types[type].chars[level].color)
                    << c.what;
                EXPECT_EQ(styles.types[type].paras[level].lineSpacing,
                          defaults.types[type].paras[level].lineSpacing)
                    << c.what;
            }
    }
    // Five levels at most, however many the atom claims.
    FieldBytes six = FieldBytes().U16(6);
    // The levels get the sizes 50 to 55. Type 3 has no level number in front of each level, so a
    // level is two masks and a size. The sixth, 55, has no place in the table.
    for (int level = 0; level < 6; ++level)
        six.U32(0).U32(0x20000).U16(static_cast<std::uint32_t>(50 + level));
    PptTextStyles styles;
    styles.ReadMasterStyle(3, six.data);
    for (int level = 0; level < PptTextStyles::kLevelCount; ++level)
        EXPECT_EQ(styles.types[3].chars[level].size, 50 + level);
}

TEST(PptTextTest, TextsWithoutRunsTakeTheirTypesMasterStyle)
{
    // One level: alignment 2 through bit 0x0100, which is where the first level of this type has
    // it, then size 40.
    const ByteVec bodySize40 =
        MasterStyleAtom(1, FieldBytes().U16(1).U32(0x0100).U16(2).U32(0x20000).U16(40));
    const ByteVec titleBold = MasterStyleAtom(0, FieldBytes().U16(1).U32(0).U32(0x3).U16(0x13));
    const struct {
        const char* what;
        int type;
        ByteVec master;
        int size;
        COLORREF color;
        int style;
        int align;
    } cases[] = {
        {"body", 1, {}, 32, SchemeColor(1), 0, 0},
        {"title", 0, {}, 44, SchemeColor(3), 0, 0},
        {"notes", 2, {}, 12, SchemeColor(1), 0, 0},
        {"other", 4, {}, 24, SchemeColor(1), 0, 0},
        {"centre title follows the title", 6, {}, 44, SchemeColor(3), 0, 0},
        {"body of a master that changes level 0", 1, bodySize40, 40, SchemeColor(1), 0, 2},
        {"half body of that master", 7, bodySize40, 40, SchemeColor(1), 0, 2},
        // Shadow (0x10) has no place in the style byte.
        {"title of a master with bold and italic", 0, titleBold, 44, SchemeColor(3), 3, 0},
    };
    for (const auto& c : cases) {
        ImportedText file(OneTextSlide(Cat({TextHeaderAtom(static_cast<std::uint32_t>(c.type)),
                                            TextCharsAtom(u"ABCDEFGH\rIJKLMNOP")}),
                                       c.master));
        ASSERT_TRUE(file.imported) << c.what;
        CTextBlock* block = file.Text();
        ASSERT_NE(block, nullptr) << c.what;
        EXPECT_EQ(block->GetText(), "ABCDEFGH\nIJKLMNOP") << c.what;
        // One run covers both paragraphs: 8 + 1 + 8 = 17, the break counting as a character. The
        // font is Courier New because the built-in styles name font 0 of the file, which is index
        // 1 in the drawing.
        EXPECT_EQ(CharRunsOf(file, *block),
                  (std::vector<CharSeen>{{17, c.size, c.style, c.color, kCourier}}))
            << c.what;
        EXPECT_EQ(ParaRunsOf(*block), (std::vector<ParaSeen>{{17, c.align}})) << c.what;
    }

    // A type outside 0 to 8 keeps the format the shape had.
    ImportedText plain(OneTextSlide(Cat({TextHeaderAtom(9), TextCharsAtom(u"abc")})));
    ImportedText untyped(OneTextSlide(TextCharsAtom(u"abc")));
    for (ImportedText* file : {&plain, &untyped}) {
        CTextBlock* block = file->Text();
        ASSERT_NE(block, nullptr);
        const CharRun& run = *block->GetCharRun(0);
        // No type means no master style, so the size is the document's default and not the 24 or
        // 32 of a built-in type.
        EXPECT_EQ(run.Size.GetInt(), file->document.GetDrawing().GetDefaultChar().Size.GetInt());
        EXPECT_EQ(run.End, 3);
    }
}

// Each text is of type 1, so whatever a run's mask leaves out comes from the body style: size 32,
// scheme colour 1, font 0. An expected run that differs from this shows exactly what the atom set.
TEST(PptTextTest, StyleTextPropRunsFormatParagraphsAndCharacters)
{
    const std::u16string twoLines = u"ABCDEFGH\rIJKLMNOP";
    const COLORREF body = SchemeColor(1);
    const COLORREF rgb = RGB(0x11, 0x22, 0x33);
    const struct {
        const char* what;
        std::u16string text;
        // Counts refer to the text as stored, before tabs go in. Paragraph counts usually add up
        // to one more than the text has, for the closing break: 9 + 9 = 18 against 17 units, and
        // the last run is cut to the text's end.
        ByteVec runs;
        std::string seen;
        // Tabs push the ends back. With runs of 10 and 7 over 16 units, the two tabs of level 2
        // make the text 18 long, so the ends are 10 and 18.
        std::vector<ParaSeen> paragraphs;
        // Characters behind the last run keep the type's style and still form a run: in "AB\rCD" a
        // bold run of 2 ends at 2, and the rest, four tabs included, runs on to 9.
        std::vector<CharSeen> characters;
    } cases[] = {
        {"own alignment, bold and italic, a size, a colour beyond the text",
         twoLines,
         StyleAtom({ParagraphRun(9, 0, 0x800, {2}), ParagraphRun(9, 0, 0),
                    CharacterRun(4, 0x3, {0x3}), CharacterRun(5, 0x20000, {20}),
                    CharacterRun(100, 0x40000, {0x2211, 0x0033})}),
         "ABCDEFGH\nIJKLMNOP",
         {{9, 2}, {17, 0}},
         {{4, 32, 3, body, kCourier}, {9, 20, 0, body, kCourier}, {17, 32, 0, rgb, kCourier}}},
        {"level 2 at 10 puts two tabs there",
         u"ABCDEFGHI\rJKLMNO",
         StyleAtom({ParagraphRun(10, 0, 0), ParagraphRun(7, 2, 0)}),
         "ABCDEFGHI\n\t\tJKLMNO",
         {{10, 0}, {18, 0}},
         {{18, 32, 0, body, kCourier}}},
        {"a level beyond four gives four tabs",
         u"AB\rCD",
         StyleAtom({ParagraphRun(3, 0, 0), ParagraphRun(3, 0xFFFF, 0), CharacterRun(2, 0x1, {1})}),
         "AB\n\t\t\t\tCD",
         {{3, 0}, {9, 0}},
         {{2, 32, 1, body, kCourier}, {9, 32, 0, body, kCourier}}},
        {"font index 0 keeps the type's font, 1 maps, beyond the map none",
         twoLines,
         StyleAtom({ParagraphRun(17, 0, 0), CharacterRun(4, 0x10000, {0}),
                    CharacterRun(4, 0x10000, {1}), CharacterRun(9, 0x10000, {7})}),
         "ABCDEFGH\nIJKLMNOP",
         {{17, 0}},
         {{4, 32, 0, body, kCourier}, {8, 32, 0, body, kArial}, {17, 32, 0, body, kCourier}}},
        {"mask bit 0x100 strikes out, shadow has no place",
         twoLines,
         StyleAtom({ParagraphRun(17, 0, 0), CharacterRun(17, 0x111, {0x11})}),
         "ABCDEFGH\nIJKLMNOP",
         {{17, 0}},
         {{17, 32, 9, body, kCourier}}},
        // Tab stops: a count of two, then position and kind of each; then the direction.
        {"tab stops and the text direction are passed over",
         twoLines,
         StyleAtom({ParagraphRun(9, 0, 0x300800, {2, 2, 100, 0, 200, 1, 0}),
                    ParagraphRun(9, 0, 0x800, {1})}),
         "ABCDEFGH\nIJKLMNOP",
         {{9, 2}, {17, 1}},
         {{17, 32, 0, body, kCourier}}},
        {"characters outside code page 1252, a surrogate pair counting two",
         u"a\U0001F600b\u0436c",
         StyleAtom({ParagraphRun(7, 0, 0), CharacterRun(3, 0x1, {1}), CharacterRun(3, 0x2, {2})}),
         "a??b?c",
         {{6, 0}},
         {{3, 32, 1, body, kCourier}, {6, 32, 2, body, kCourier}}},
        {"a run longer than the text stops at its end",
         twoLines,
         StyleAtom({ParagraphRun(0xFFFFFFFF, 0, 0), CharacterRun(0xFFFF, 0x20000, {18}),
                    CharacterRun(5, 0x20000, {99})}),
         "ABCDEFGH\nIJKLMNOP",
         {{17, 0}},
         {{17, 18, 0, body, kCourier}}},
    };
    for (const auto& c : cases) {
        ImportedText file(OneTextSlide(Cat({TextHeaderAtom(1), TextCharsAtom(c.text), c.runs})));
        ASSERT_TRUE(file.imported) << c.what;
        CTextBlock* block = file.Text();
        ASSERT_NE(block, nullptr) << c.what;
        EXPECT_EQ(block->GetText(), c.seen) << c.what;
        EXPECT_EQ(ParaRunsOf(*block), c.paragraphs) << c.what;
        EXPECT_EQ(CharRunsOf(file, *block), c.characters) << c.what;
    }
}

// A text's key is 100 times the number of its slide's list, counted from 1, plus its position
// there. Reference 2 on the second slide therefore finds key 202, and reference 7 on the first
// looks for 107.
TEST(PptTextTest, SlidesTakeTheirOutlineTextsByKey)
{
    Presentation presentation;
    presentation.slides.push_back(
        Page{256,
             0x80000000u,
             0,
             std::nullopt,
             true,
             2,
             Cat({TextShape(1025, OutlineRefAtom(0)), TextShape(1026, OutlineRefAtom(7))}),
             {}});
    presentation.slides.push_back(Page{257,
                                       0x80000000u,
                                       0,
                                       std::nullopt,
                                       true,
                                       3,
                                       TextShape(2049, OutlineRefAtom(2), 2304, 1152),
                                       {}});
    // The second list ends with a runs atom, which formats the text directly in front of it and
    // does not count as a text of its own.
    presentation.listTexts = {
        Cat({TextHeaderAtom(0), TextCharsAtom(u"Slide one"), TextHeaderAtom(1),
             TextCharsAtom(u"Body one")}),
        Cat({TextHeaderAtom(0), TextCharsAtom(u"Two title"), TextHeaderAtom(1),
             TextCharsAtom(u"Two body"), TextHeaderAtom(4), TextCharsAtom(u"Two\rthird"),
             StyleAtom({ParagraphRun(4, 0, 0x800, {2}), ParagraphRun(6, 0, 0),
                        CharacterRun(3, 0x1, {1})})}),
        // Texts in front of the first SlidePersistAtom count from key 0.
        Cat({TextHeaderAtom(4), TextCharsAtom(u"before")}),
    };
    ImportedText file(presentation);
    ASSERT_TRUE(file.imported);
    const struct {
        std::int64_t key;
        const char* text;
    } keys[] = {{0, "before"},      {100, "Slide one"}, {101, "Body one"},
                {200, "Two title"}, {201, "Two body"},  {202, "Two\nthird"}};
    // The exact count shows that the failed lookup of key 107 during the import added no entry.
    EXPECT_EQ(file.importer->GetOutlineTextCount(), std::size(keys));
    for (const auto& k : keys) {
        const CTextBlock* text = file.importer->GetOutlineText(k.key);
        ASSERT_NE(text, nullptr) << k.key;
        EXPECT_EQ(const_cast<CTextBlock*>(text)->GetText(), k.text) << k.key;
    }

    ASSERT_EQ(file.document.GetDrawing().GetPageCount(), 2);
    EXPECT_EQ(file.Text(0, 0)->GetText(), "Slide one");
    // A reference that finds nothing still leaves the shape a text block, only an empty one.
    EXPECT_EQ(file.Text(0, 1)->GetText(), ""); // key 107 is absent
    CTextBlock* third = file.Text(1, 0);
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(third->GetText(), "Two\nthird");
    // The paragraph runs claim 4 + 6 = 10 units of the 9 in "Two\rthird", so the second is cut at
    // 9. The formatting came along with the outline text, not just its characters.
    EXPECT_EQ(ParaRunsOf(*third), (std::vector<ParaSeen>{{4, 2}, {9, 0}}));
    EXPECT_EQ(CharRunsOf(file, *third),
              (std::vector<CharSeen>{{3, 24, 1, SchemeColor(1), kCourier},
                                     {9, 24, 0, SchemeColor(1), kCourier}}));
    EXPECT_EQ(third->GetVAlign(), 0);
    EXPECT_EQ(third->GetTextAngle(), 0.0);

    // The text box covers the shape and follows its size.
    CFigure* owner = file.Root(1)->GetChild(0);
    const double width = owner->Width.GetValue();
    const double height = owner->Height.GetValue();
    // The quotient is about 1019.47; the figure's width is the whole number below it.
    EXPECT_DOUBLE_EQ(width, 1019); // 2304 / 2.26
    EXPECT_DOUBLE_EQ(third->GetTextWidth(), width);
    EXPECT_DOUBLE_EQ(third->GetTextHeight(), height);
    EXPECT_DOUBLE_EQ(third->GetTextOriginX(), width / 2);
    EXPECT_DOUBLE_EQ(third->GetTextPinY(), height / 2);
    // These references tie the text box to the figure's own cells. Equal numbers alone would not
    // show that, since they would also match if the size had merely been copied once.
    EXPECT_EQ(third->TextWidth.GetScaledReference(), &owner->Width);
    EXPECT_EQ(third->TextOriginY.GetScaledReference(), &owner->Height);
    EXPECT_EQ(third->TextPinX.GetScaledReference(), &third->TextWidth);
    owner->Width.SetValue(2 * width);
    // The dependent cells are recalculated before they are read. With the figure twice as wide,
    // the origin at half the new width equals the old width.
    third->TextWidth.ForceRecalc();
    third->TextOriginX.ForceRecalc();
    EXPECT_DOUBLE_EQ(third->GetTextWidth(), 2 * width);
    EXPECT_DOUBLE_EQ(third->GetTextOriginX(), width);
}

// The import has to succeed each time and leave a text whose length is known and whose runs fit
// it, whatever the counts, masks and lengths in the records claim.
TEST(PptTextTest, HostileTextRecordsEndCleanly)
{
    // One proper paragraph run, then ten thousand character runs of length 0. They never advance
    // through the text, so a loop that waits only for the text to be used up would not be stopped
    // by them.
    FieldBytes zeroRuns = FieldBytes().U32(3).U16(0).U32(0);
    for (int i = 0; i < 10000; ++i)
        zeroRuns.U16(0).U16(0).U32(0);
    // 20,000 one-character paragraphs, each at level 1.
    std::u16string many;
    FieldBytes manyRuns;
    for (int i = 0; i < 20000; ++i) {
        many += u"a\r";
        manyRuns.U32(2).U16(1).U32(0);
    }
    // Dropping the last break leaves 39,999 units, while the last paragraph run still claims 2
    // where only 1 remains.
    many.pop_back();
    // These 20,000 runs of one character reach only about halfway through the text. Neighbours
    // differ, bold against size 12, so they cannot be merged into one.
    for (int i = 0; i < 20000; ++i)
        manyRuns.U16(1).U16(0).U32(i % 2 ? 0x1 : 0x20000).U16(i % 2 ? 1 : 12);
    const struct {
        const char* what;
        ByteVec textbox;
        ByteVec master;
        // Counts the inserted tabs as well. A level of 0xFFFF gives four tabs, so "abc" becomes 7;
        // the large case is 39,999 units plus one tab for each of 20,000 paragraphs, 59,999.
        std::size_t length; // of the text seen
    } cases[] = {
        {"paragraph counts, levels and masks at their extremes, cut short",
         Cat({TextHeaderAtom(1), TextCharsAtom(u"abc"),
              StyleAtom(FieldBytes().U32(0xFFFFFFFF).U16(0xFFFF).U32(0xFFFFFFFF).U16(1))}),
         {},
         7},
        {"every character mask bit, cut short",
         Cat({TextHeaderAtom(1), TextCharsAtom(u"abc"),
              StyleAtom(FieldBytes().U32(3).U16(0).U32(0).U16(3).U16(0).U32(0xFFFFFFFF).U16(1))}),
         {},
         3},
        {"ten thousand empty character runs",
         Cat({TextHeaderAtom(1), TextCharsAtom(u"abc"), StyleAtom(zeroRuns)}),
         {},
         3},
        {"runs before any text",
         Cat({TextHeaderAtom(1), StyleAtom(FieldBytes().U32(3).U16(1).U32(0))}),
         {},
         0},
        {"a second runs atom finds no text",
         Cat({TextHeaderAtom(1), TextCharsAtom(u"abc"),
              StyleAtom(FieldBytes().U32(3).U16(1).U32(0)),
              StyleAtom(FieldBytes().U32(3).U16(2).U32(0))}),
         {},
         4},
        {"outline references out of range and short",
         Cat({OutlineRefAtom(0xFFFFFFFF), Atom(3998, {1, 2}), Atom(3999, {1})}),
         {},
         0},
        {"text type beyond the types",
         Cat({TextHeaderAtom(0x80000000u), TextCharsAtom(u"abc")}),
         {},
         3},
        {"master atoms claiming many levels, every bit, an instance beyond the types",
         TextCharsAtom(u"abc"),
         Cat({MasterStyleAtom(0, FieldBytes().U16(0xFFFF).U32(0xFFFFFFFF).U16(1)),
              MasterStyleAtom(6, FieldBytes().U16(0xFFFF).U16(0).U32(0xFFFFFFFF)),
              MasterStyleAtom(15, FieldBytes().U16(1)), Record(4003, 1, 0, {}, 0x7FFFFFF0)}),
         3},
        {"20,000 paragraphs at level 1, runs alternating",
         Cat({TextHeaderAtom(1), TextCharsAtom(many), StyleAtom(manyRuns)}),
         {},
         59999},
    };
    for (const auto& c : cases) {
        ImportedText file(OneTextSlide(c.textbox, c.master));
        ASSERT_TRUE(file.imported) << c.what;
        CTextBlock* block = file.Text();
        ASSERT_NE(block, nullptr) << c.what;
        EXPECT_EQ(block->GetTextLength(), static_cast<int>(c.length)) << c.what;
        // An empty text has no character for a run to cover, so the run checks are left out.
        if (c.length == 0)
            continue;
        // The runs stay in step with the text.
        ASSERT_GT(block->GetCharRunCount(), 0u) << c.what;
        ASSERT_GT(block->GetParaRunCount(), 0u) << c.what;
        // The last run of either kind ends exactly at the text's length; tabs inserted without
        // moving the run ends would break this.
        EXPECT_EQ(block->GetCharRuns().back()->End, block->GetTextLength()) << c.what;
        EXPECT_EQ(block->GetParaRuns().back()->End, block->GetTextLength()) << c.what;
        int previous = 0;
        for (const auto& run : block->GetCharRuns()) {
            // Ends may repeat but must not go back, so empty runs are tolerated here and
            // overlapping ones are not.
            EXPECT_GE(run->End, previous) << c.what;
            previous = run->End;
        }
    }
}

TEST(PptTextTest, OutlineTextsStayWithinTheirBound)
{
    ByteVec texts;
    const ByteVec header = TextHeaderAtom(4);
    // Each header starts a new outline text even when no characters follow, so headers alone are
    // enough to pass the bound by 100.
    for (std::size_t i = 0; i < CPptImporter::kMaxOutlineTexts + 100; ++i)
        texts.insert(texts.end(), header.begin(), header.end());
    Presentation presentation;
    presentation.slides.push_back(
        Page{256, 0x80000000u, 0, std::nullopt, true, 2, TextShape(1025, OutlineRefAtom(3)), {}});
    presentation.listTexts = {Cat({texts, TextCharsAtom(u"last")})};
    ImportedText file(presentation);
    ASSERT_TRUE(file.imported);
    EXPECT_EQ(file.importer->GetOutlineTextCount(), CPptImporter::kMaxOutlineTexts);
    EXPECT_NE(file.importer->GetOutlineText(103), nullptr);
    // With one list the keys start at 100, so the last text kept has the key 99 + kMaxOutlineTexts
    // and the next key is absent.
    EXPECT_NE(file.importer->GetOutlineText(99 + CPptImporter::kMaxOutlineTexts), nullptr);
    EXPECT_EQ(file.importer->GetOutlineText(100 + CPptImporter::kMaxOutlineTexts), nullptr);
    // The slide refers to key 103, one of the empty texts. The characters "last" follow a header
    // past the bound and must not end up in an earlier text.
    EXPECT_EQ(file.Text()->GetText(), "");
}

TEST(PptTextTest, LevelStylesApplyOverTheirRange)
{
    // Body levels: 0 as built in, 1 a size of 28, 2 a size of 20, right-aligned and bold.
    const ByteVec master = MasterStyleAtom(1, FieldBytes()
                                                  .U16(3)
                                                  .U32(0)
                                                  .U32(0)
                                                  .U32(0)
                                                  .U32(0x20000)
                                                  .U16(28)
                                                  .U32(0x0800)
                                                  .U16(2)
                                                  .U32(0x20001)
                                                  .U16(1)
                                                  .U16(20));
    // A paragraph at level 2 takes that level's style from the runs atom as well.
    ImportedText file(OneTextSlide(
        Cat({TextHeaderAtom(1), TextCharsAtom(u"abc\rdefg\rhij"),
             StyleAtom({ParagraphRun(4, 0, 0), ParagraphRun(5, 2, 0), ParagraphRun(4, 1, 0)})}),
        master));
    ASSERT_TRUE(file.imported);
    const COLORREF body = SchemeColor(1);
    EXPECT_EQ(file.Text()->GetText(), "abc\n\t\tdefg\n\thij");
    // The tabs take the style of their paragraph's level. The second run goes from 4 to 4 + 2 tabs
    // + 5 = 11, the third to 11 + 1 tab + 3 = 15.
    EXPECT_EQ(CharRunsOf(file, *file.Text()), (std::vector<CharSeen>{{4, 32, 0, body, kCourier},
                                                                     {11, 20, 1, body, kCourier},
                                                                     {15, 28, 0, body, kCourier}}));
    EXPECT_EQ(ParaRunsOf(*file.Text()), (std::vector<ParaSeen>{{4, 0}, {11, 2}, {15, 0}}));

    // The same style applied to a range of a free-standing text.
    CTextBlock block;
    block.SetText("abcdefghij");
    // Both runs are stretched by hand over the ten characters, so that there is a run to split
    // when a style is applied to part of the text.
    block.GetCharRuns().front()->End = 10;
    block.GetParaRuns().front()->End = 10;
    // Type 1, level 2, over the characters from 3 up to but not including 7. The importer still
    // holds the master's styles, so the size applied is 20.
    file.importer->ApplyLevelStyle(block, 1, 2, 3, 7);
    std::vector<std::pair<int, int>> sizes;
    for (const auto& run : block.GetCharRuns())
        sizes.emplace_back(run->End, run->Size.GetInt());
    // The run is split in three, and the parts outside the range keep the size of 10 they had.
    EXPECT_EQ(sizes, (std::vector<std::pair<int, int>>{{3, 10}, {7, 20}, {10, 10}}));
    EXPECT_EQ(block.GetCharRun(1)->Style.GetByte(), 1);
    // The alignment reaches the first paragraph run although the range only begins at 3, inside
    // the paragraph.
    EXPECT_EQ(block.GetParaRun(0)->HAlign.GetByte(), 2);
    // Levels beyond the five take the last; a type beyond the nine applies nothing.
    file.importer->ApplyLevelStyle(block, 1, 9, 0, 3);
    // The size 32 tells the last level from level 2, the last one the atom gave, which has 20.
    EXPECT_EQ(block.GetCharRun(0)->Size.GetInt(), 32);
    file.importer->ApplyLevelStyle(block, 9, 0, 7, 10);
    EXPECT_EQ(block.GetCharRuns().back()->Size.GetInt(), 10);
}
