// The flat document file as a whole: round trips, the header and its refusals, old formats,
// the page setup number, the saved view state, data blocks and damaged files.

#include "document/drawing_view_link.h"
#include "document/figure_snapshot.h"
#include "document/flat_file_fixtures.h"
#include "document/flat_file_format.h"
#include "document/rich_document.h"
#include "platform/files/file.h"
#include "platform/framework/document.h"
#include "platform/framework/message_box.h"
#include "storage/api/compound_storage_provider.h"
#include "support/message_box_script.h"
#include "support/scratch_folder.h"
#include "view/draw_context.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

/// A drawing view that shows a figure and keeps grid, snap and glue settings of its own.
class CStateView : public CDrawingViewLink {
public:
    // Registers the view with the document, which is how a save can find it and ask for its state.
    // The destructor takes it out again, so the document has to outlive the view; the tests ensure
    // this by declaring the document first.
    explicit CStateView(CSchematDoc& document) : m_Document(document)
    {
        m_Document.AddDrawingView(this);
    }
    ~CStateView() override { m_Document.RemoveDrawingView(this); }
    // A copy would not be registered by the constructor above, yet its destructor would still try
    // to unregister it.
    CStateView(const CStateView&) = delete;
    CStateView& operator=(const CStateView&) = delete;

    CDrawContext* GetDrawContext() override { return &m_Context; }
    void BindToDrawing() override {}
    void SetActivePage(int) override {}
    void GoToPage(int) override {}
    void SetShownFigure(CGroupFigure* figure) override { m_pShown = figure; }
    CGroupFigure* GetShownFigure() const override { return m_pShown; }
    // Hands over the whole of m_State, which a test fills directly before saving. The pageSetup in
    // it does not reach the file: the document's own packed number is expected there.
    void SaveViewState(CSavedViewState& state) const override { state = m_State; }
    void DeselectByLayer(int) override {}
    int GetTool() const override { return 0; }
    void SetTool(int) override {}
    void Redraw() override {}
    std::string_view GetFrameClassName() const override { return "CChildFrame"; }
    void AddPageTab(std::string_view, int) override {}
    void SelectPageTab(int) override {}
    std::vector<FontDescription> GetFontComboEntries() override { return {}; }
    int GetCurrentPageIndex() const override { return 0; }
    BOOL IsFigureSelected(const CFigure*) const override { return FALSE; }
    void SelectFigure(CFigure*) override {}
    void DeselectFigure(CFigure*) override {}
    void MarkFigurePoint(CFigure*, int, int, int) override {}
    void ClearSelectionCopy() override {}
    void RemovePageTab(int) override {}
    void RenamePageTab(int, std::string_view) override {}
    void CloseFrame() override {}
    void SuspendTextEditor() override {}
    void RestoreTextSelection(CFigure*, int, int, BOOL, int) override {}
    void MirrorCharFormat(const CharFormatChange&) override {}
    void MirrorParagraphFormat(int, const ParaFormatChange&) override {}
    void MirrorTextBlockFormat(int, double) override {}
    void ReplayTextReplace(const TextRangeChange&) override {}

    CSchematDoc& m_Document;
    CDrawContext m_Context;
    CGroupFigure* m_pShown = nullptr;
    CSavedViewState m_State;
};

/// The figures of a page in tree order.
void CollectFigures(CFigure& figure, std::vector<CFigure*>& out)
{
    // The parent goes in before its children, so two trees of the same shape give lists whose
    // entries pair up by index. The figure passed in, usually a page root, is itself the first
    // entry.
    out.push_back(&figure);
    // The cast below is valid only for groups, so other figures end the recursion here.
    if (figure.GetType() != FigureType::Group)
        return;
    for (const auto& child : static_cast<CGroupFigure&>(figure).GetChildren())
        CollectFigures(*child, out);
}

/// A snapshot without the fields that hold addresses, which differ between two models.
FigureSnapshot WithoutAddresses(FigureSnapshot snapshot)
{
    // A field is dropped when its text is all digits, its number is zero and its name has no dot.
    // Text "94210" with number 0 goes, while "94a" stays. The test for empty text is needed
    // because all_of is true for an empty range, which would drop blank fields too.
    std::erase_if(snapshot.fields, [](const FigureSnapshot::Field& field) {
        const bool digits = !field.text.empty() &&
                            std::all_of(field.text.begin(), field.text.end(),
                                        [](unsigned char c) { return std::isdigit(c) != 0; });
        return digits && field.number == 0.0 && field.name.find('.') == std::string::npos;
    });
    return snapshot;
}

// Common ground for tests that go through real files. GoogleTest builds a new fixture object for
// each test, so each one starts with its own scratch folder, and file names may repeat between
// tests.
class FlatFileTest : public ::testing::Test {
protected:
    FlatFileTest() { RegisterCompoundStorageProvider(); }

    /// Saves the document to the file and answers its bytes.
    std::string Save(CSchematDoc& document, const std::string& name)
    {
        // An EXPECT is used because the ASSERT macros return without a value and so cannot stand
        // in a function that returns a string. After a failed save the test therefore goes on.
        EXPECT_TRUE(document.OnSaveDocument(m_Folder.File(name).c_str()));
        return m_Folder.ReadFile(name);
    }

    CScratchFolder m_Folder;
};

// Checks the round trip in two ways. Equal bytes show that the reader loses nothing the writer
// stores; the comparison of the models also catches a value that is never written, since that
// would be absent from both files alike.
TEST_F(FlatFileTest, ADocumentOfEveryKindSavesOpensAndSavesAgainToTheSameBytes)
{
    CSchematDoc original;
    rich_document::Build(original);
    const std::string bytes = Save(original, "first.sgd");

    CSchematDoc reopened;
    ASSERT_TRUE(reopened.OnOpenDocument(m_Folder.File("first.sgd").c_str()));
    EXPECT_FALSE(reopened.IsModified());
    EXPECT_EQ(Save(reopened, "second.sgd"), bytes);

    // The model read equals the model written, figure by figure.
    const CDrawing& a = original.GetDrawing();
    const CDrawing& b = reopened.GetDrawing();
    // The loop runs over the pages of the original and indexes the reopened drawing with the same
    // number, so the counts must agree before it starts.
    ASSERT_EQ(b.GetPageCount(), 3);
    for (int i = 0; i < a.GetPageCount(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(b.GetPage(i)->GetName(), a.GetPage(i)->GetName());
        EXPECT_EQ(b.GetPage(i)->GetId(), a.GetPage(i)->GetId());
        EXPECT_EQ(b.GetPage(i)->GetIdCounter(), a.GetPage(i)->GetIdCounter());
        std::vector<CFigure*> written;
        std::vector<CFigure*> read;
        CollectFigures(*a.GetPage(i)->GetRoot(), written);
        CollectFigures(*b.GetPage(i)->GetRoot(), read);
        // Fatal on a mismatch, because the loop below uses one index for both lists.
        ASSERT_EQ(read.size(), written.size());
        for (std::size_t k = 0; k < read.size(); ++k) {
            SCOPED_TRACE(k);
            EXPECT_EQ(read[k]->GetType(), written[k]->GetType());
            EXPECT_EQ(read[k]->GetId(), written[k]->GetId());
            // Addresses are removed from both sides first, as two models in memory cannot share
            // them; what remains has to be equal.
            ExpectSameSnapshot(WithoutAddresses(TakeSnapshot(*read[k])),
                               WithoutAddresses(TakeSnapshot(*written[k])));
            // Both figures must have a link or both must lack one. Stopping here keeps the lines
            // below from following a null pointer on the written side.
            ASSERT_EQ(read[k]->GetHyperlink() != nullptr, written[k]->GetHyperlink() != nullptr);
            if (const CHyperlink* link = read[k]->GetHyperlink()) {
                EXPECT_EQ(link->GetKind(), written[k]->GetHyperlink()->GetKind());
                EXPECT_EQ(link->GetTarget(), written[k]->GetHyperlink()->GetTarget());
                EXPECT_EQ(link->GetAlias(), written[k]->GetHyperlink()->GetAlias());
                EXPECT_EQ(link->GetFlag(), written[k]->GetHyperlink()->GetFlag());
            }
        }
    }
    // The page link leads to the third page of the document read.
    const auto* outer = static_cast<CGroupFigure*>(b.GetPage(0)->GetRoot()->GetChild(1));
    const auto* middle = static_cast<CGroupFigure*>(outer->GetChild(0));
    const auto* inner = static_cast<CGroupFigure*>(middle->GetChild(0));
    // A link to a page is a pointer in memory, so it has to be resolved again on reading. It must
    // point at the root of the reopened document's own third page, not at the page of the
    // original.
    EXPECT_EQ(inner->GetChild(0)->GetHyperlink()->GetTargetPage(), b.GetPage(2)->GetRoot());

    EXPECT_EQ(b.GetAuthor(), "Author");
    EXPECT_EQ(b.GetColor(5), RGB(1, 2, 3));
    EXPECT_EQ(reopened.GetDrawing().GetLayer(3).name, "Walls");
    EXPECT_EQ(b.GetCurrentLayer(), 3);
    EXPECT_EQ(b.GetUndoHistory().GetLimit(), 50);
    EXPECT_EQ(b.GetScaleFactor(), 50.0);
    EXPECT_EQ(reopened.GetUnits(), 8);
    EXPECT_EQ(reopened.GetPrintScale(), 75);
    EXPECT_EQ(reopened.GetOrientation(), 2);
    EXPECT_EQ(b.GetPrintSheets(), 4);
    ASSERT_EQ(reopened.GetDataBlocks().size(), 2u);
    EXPECT_EQ(reopened.GetDataBlocks()[0].tag, 17);
    EXPECT_EQ(GlobalSize(reopened.GetDataBlocks()[0].block), 11u);
    // The second block has a negative tag and no bytes; neither may make the reader skip it.
    EXPECT_EQ(reopened.GetDataBlocks()[1].tag, -3);
    EXPECT_TRUE(reopened.IsContentLoaded());
    ASSERT_NE(reopened.GetSavedViewState(), nullptr);
    // No CStateView is attached in this test, so the saved snap options are those of a default
    // CSavedViewState.
    EXPECT_EQ(reopened.GetSavedViewState()->snapOptions, CSavedViewState{}.snapOptions);
}

TEST_F(FlatFileTest, ADocumentWithoutPagesWritesCountZeroAndTheDefaultViewState)
{
    CSchematDoc document;
    document.GetDrawing().SetDefaultColors();
    const std::string bytes = Save(document, "empty.sgd");
    // Spells out the leading bytes by hand, so a change of layout fails here even if reader and
    // writer change together. The strings holding zero bytes are given explicit lengths, as a
    // plain literal would end at the first zero; "SCHEMAT" thus takes eight bytes with its
    // terminator.
    const std::string head = CByteWriter()
                                 .Int(37)
                                 .Int(0)
                                 .Int(0)
                                 .Bytes(std::string("SCHEMAT\0", 8))
                                 .Int(0)
                                 .Int(document.GetUnits())
                                 .Double(document.PackPageSetup())
                                 .Double(0)
                                 .Double(0)
                                 .Double(0)
                                 .Double(0)
                                 .Double(0)
                                 .Int(1)
                                 .Int(1)
                                 .Int(1)
                                 .Int(0)
                                 .Bytes(std::string("\1\0\1\0\1\0\0\1", 8))
                                 .Bytes(std::string("\1\0\1\0\0\1", 6))
                                 .Byte(1) // grid shown
                                 .Byte(0) // page breaks
                                 .Int(0)  // no fonts used
                                 .Get();
    ASSERT_GE(bytes.size(), head.size());
    // The comparison stops after the font count; the drawing settings that follow are left to
    // other tests.
    EXPECT_EQ(bytes.substr(0, head.size()), head);

    CSchematDoc reopened;
    ASSERT_TRUE(reopened.OnOpenDocument(m_Folder.File("empty.sgd").c_str()));
    EXPECT_EQ(reopened.GetDrawing().GetPageCount(), 0);
}

TEST_F(FlatFileTest, TheViewStateComesFromTheViewThatShowsAPageElseFromTheLastView)
{
    CSchematDoc document;
    rich_document::Build(document);
    CStateView groupView(document);
    // This view shows a group inside the first page, not a page root. It is the only view added so
    // far, so its state is used through the fallback to the last view.
    groupView.m_pShown =
        static_cast<CGroupFigure*>(document.GetDrawing().GetPage(0)->GetRoot()->GetChild(1));
    groupView.m_State.gridLengths = {1, 2, 3, 4};
    groupView.m_State.glueOptions = {1, 1, 1, 1, 1};

    CSchematDoc reopened;
    Save(document, "group.sgd");
    ASSERT_TRUE(reopened.OnOpenDocument(m_Folder.File("group.sgd").c_str()));
    ASSERT_NE(reopened.GetSavedViewState(), nullptr);
    // Grid and glue come from the view, but the expected page setup is packed from the document,
    // so the view's value for it is replaced before comparing.
    EXPECT_EQ(*reopened.GetSavedViewState(), [&] {
        CSavedViewState expected = groupView.m_State;
        expected.pageSetup = document.PackPageSetup();
        return expected;
    }());

    CStateView pageView(document);
    // Now a view shows the root of a page, which makes its state the one to save although
    // groupView is still registered.
    pageView.m_pShown = document.GetDrawing().GetPage(1)->GetRoot();
    pageView.m_State.snapOn = 0;
    pageView.m_State.pageOffsetY = 12.5;
    Save(document, "page.sgd");
    CSchematDoc again;
    ASSERT_TRUE(again.OnOpenDocument(m_Folder.File("page.sgd").c_str()));
    EXPECT_EQ(again.GetSavedViewState()->snapOn, 0);
    EXPECT_EQ(again.GetSavedViewState()->pageOffsetY, 12.5);
    // The default glue options prove that nothing of groupView, which has all of them set to 1,
    // was mixed into the state.
    EXPECT_EQ(again.GetSavedViewState()->glueOptions, CSavedViewState{}.glueOptions);
}

// Reading the whole part from the right, the digits are print order, placement, orientation, fit
// mode and sheets; the fraction is the scale divided by 100000. Order 1, placement 2, orientation
// 2, fit mode 1, sheets 4 and scale 75 give 41221 and .00075, stored with a minus sign.
TEST(PageSetupNumberTest, SixValuesPackIntoOneNegativeNumberAndBack)
{
    CSchematDoc document;
    document.SetPrintOrder(1);
    document.SetPrintPlacement(2);
    document.SetPrintOrientation(2);
    document.GetDrawing().SetPrintFitMode(1);
    document.GetDrawing().SetPrintSheets(4);
    document.SetPrintScale(75);
    // The sum has no exact binary form, so the comparison allows a few units in the last place.
    EXPECT_DOUBLE_EQ(document.PackPageSetup(), -41221.00075);

    CSchematDoc read;
    read.UnpackPageSetup(-41221.00075);
    EXPECT_EQ(read.GetPrintOrder(), 1);
    EXPECT_EQ(read.GetPrintPlacement(), 2);
    EXPECT_EQ(read.GetOrientation(), 2);
    EXPECT_EQ(read.GetDrawing().GetPrintFitMode(), 1);
    EXPECT_EQ(read.GetDrawing().GetPrintSheets(), 4);
    EXPECT_EQ(read.GetPrintScale(), 75);

    struct Case {
        double stored;
        int order, placement, orientation, scale;
    };
    CSchematDoc huge;
    huge.UnpackPageSetup(-1e300); // beyond the five digits: read without overflow
    // Zero, a positive number and NaN carry no setup and give the defaults 1, 2, 1 and 100. -321
    // has no fraction, so its scale is also 100, while its digits give order 1, placement 2 and
    // orientation 3. In -111.5 the fraction reads as 50000, which wraps in a 16-bit short to
    // -15536.
    for (const Case& c :
         {Case{0.0, 1, 2, 1, 100}, Case{5.0, 1, 2, 1, 100}, Case{-321.0, 1, 2, 3, 100},
          Case{-111.5, 1, 1, 1, 50000 - 65536}, Case{std::nan(""), 1, 2, 1, 100}}) {
        SCOPED_TRACE(c.stored);
        CSchematDoc d;
        // A value set beforehand, so that the check at the end can tell "left alone" from "reset".
        // NaN compares false with >= 0 and is therefore not covered by that check.
        d.GetDrawing().SetPrintFitMode(2);
        d.UnpackPageSetup(c.stored);
        EXPECT_EQ(d.GetPrintOrder(), c.order);
        EXPECT_EQ(d.GetPrintPlacement(), c.placement);
        EXPECT_EQ(d.GetOrientation(), c.orientation);
        EXPECT_EQ(d.GetPrintScale(), c.scale);
        if (c.stored >= 0) {
            EXPECT_EQ(d.GetDrawing().GetPrintFitMode(), 2); // left as it was
        }
    }
}

TEST(PageSetupNumberTest, EveryScaleReadWritesBackTheSameDigitsAndScale)
{
    // Five fraction digits beyond a short wrap to a negative scale; the number written from it
    // reads back to the same settings, so a document saves what it read.
    struct Case {
        double stored;
        int scale;
    };
    // The cases sit around the limits of a short: 32767 stays, 32768 becomes -32768 and 65535
    // becomes -1. 99979 needs 65536 taken off twice, which gives -31093.
    for (const Case& c :
         {Case{-131071.99979, 99979 - 131072}, Case{-111.5, 50000 - 65536}, Case{-54321.65535, -1},
          Case{-12345.32768, -32768}, Case{-98765.32767, 32767}, Case{-11111.00001, 1}}) {
        SCOPED_TRACE(c.stored);
        CSchematDoc first;
        first.UnpackPageSetup(c.stored);
        ASSERT_EQ(first.GetPrintScale(), c.scale);
        const double written = first.PackPageSetup();
        CSchematDoc second;
        second.UnpackPageSetup(written);
        EXPECT_EQ(second.GetPrintOrder(), first.GetPrintOrder());
        EXPECT_EQ(second.GetPrintPlacement(), first.GetPrintPlacement());
        EXPECT_EQ(second.GetOrientation(), first.GetOrientation());
        EXPECT_EQ(second.GetDrawing().GetPrintFitMode(), first.GetDrawing().GetPrintFitMode());
        EXPECT_EQ(second.GetDrawing().GetPrintSheets(), first.GetDrawing().GetPrintSheets());
        EXPECT_EQ(second.GetPrintScale(), c.scale);
        // Compared exactly: packing what was just read must give the identical number, so repeated
        // opening and saving does not let the value drift. The reference is the first number
        // written, not c.stored.
        EXPECT_EQ(second.PackPageSetup(), written);
    }

    // An infinite number has no digits: read as carrying no page setup.
    CSchematDoc infinite;
    // Order and scale start away from their defaults, so the checks below show that they were
    // really reset. Negative infinity is below zero, so the sign alone does not mark it as
    // carrying no setup.
    infinite.SetPrintOrder(3);
    infinite.SetPrintScale(40);
    infinite.UnpackPageSetup(-std::numeric_limits<double>::infinity());
    EXPECT_EQ(infinite.GetPrintOrder(), 1);
    EXPECT_EQ(infinite.GetPrintPlacement(), 2);
    EXPECT_EQ(infinite.GetOrientation(), 1);
    EXPECT_EQ(infinite.GetPrintScale(), 100);
}

// ---- Whole files written by hand

/// The drawing settings of format 37 for a document of no fonts, with the default values of a
/// new drawing where it matters little.
std::string Settings37()
{
    // The calls follow the order in which the reader takes the fields, and nothing in the bytes
    // names a field, so one call added, dropped or widened shifts everything after it. The first
    // Int is the font count, the next the orientation, and "T" is the title.
    CByteWriter w;
    w.Int(0).Int(1).Double(20).Double(20).String("1").String("1").Double(1).Double(15);
    w.String("").Int(11).Int(1).String("").String("").String("").String("T").Int(2).Int(1);
    w.Double(2100).Double(2970).Int(0);
    // Nine layers, each with flags around an empty name, then 256 colours of one int each. A
    // colour equals its index, so a reader that is off by one entry is noticed.
    for (int i = 0; i < 9; ++i)
        w.Byte(1).Byte(0).String("").Byte(0).Int(0);
    for (int i = 0; i < 256; ++i)
        w.Int(i);
    w.Byte(0).ByteCell(0).Int(1).Byte(15).Byte(0).Int(0).Int(1).Int(1).Byte(0).Int(0).Int(0).Int(2);
    w.IntCell(0).ByteCell(0).ByteCell(0).ByteCell(0).ByteCell(0).IntCell(10);
    // The Int(30) is the undo limit. The two lines after it hold the paragraph and text block
    // cells, and the format 29 test cuts the string at these places by counting bytes from the
    // end, so changes here must be matched there.
    w.Byte(1).Byte(1).Int(30);
    w.DoubleCell(0).DoubleCell(0).DoubleCell(0).ByteCell(1).DoubleCell(0).DoubleCell(0).IntCell(0);
    w.ByteCell(1).DoubleCell(0).DoubleCell(0).DoubleCell(0).DoubleCell(0).ByteCell(0);
    return w.Get();
}

/// A format-37 file without pages, then the trailing bytes.
std::string File37(const std::string& trailing, std::int32_t format = 37,
                   std::string magic = std::string("SCHEMAT\0", 8))
{
    // After the magic come the page count 0, the units and a page setup of 0.0, which reads as the
    // defaults. The 14 bytes are 8 for snap and 6 for glue, followed by the grid and page break
    // flags. Format and magic are parameters so that the refusal test can spoil one of them at a
    // time.
    CByteWriter w;
    w.Int(format).Int(0).Int(0).Bytes(magic).Int(0).Int(7).Double(0.0);
    w.Double(0).Double(0).Double(0).Double(0).Double(0).Int(1).Int(1).Int(1).Int(0);
    w.Bytes(std::string(14, '\1')).Byte(1).Byte(0);
    return w.Bytes(Settings37()).Bytes(trailing).Get();
}

TEST_F(FlatFileTest, AHandWrittenFileOfFormat37Opens)
{
    m_Folder.WriteFile("hand.sgd", File37(""));
    CSchematDoc document;
    ASSERT_TRUE(document.OnOpenDocument(m_Folder.File("hand.sgd").c_str()));
    EXPECT_EQ(document.GetDrawing().GetTitle(), "T");
    EXPECT_EQ(document.GetDrawing().GetColor(200), static_cast<COLORREF>(200));
    // The stored page setup is 0.0, so the scale is the default of 100.
    EXPECT_EQ(document.GetPrintScale(), 100);
    EXPECT_TRUE(document.GetDataBlocks().empty());
}

TEST_F(FlatFileTest, TrailingBytesAreDataBlocksOnlyWhenAWholeBlockIsThere)
{
    struct Case {
        std::string trailing;
        std::size_t blocks;
    };
    // A block is its size, its tag and then the bytes. A size of 0 with a tag is a whole block.
    // Size 9 with 3 bytes left and size -1 give none, and the two bytes "ab" after a whole block
    // are too few for another header. The file opens in each case, so a bad tail does not cost the
    // drawing.
    const std::vector<Case> cases = {
        {"", 0},
        {"abc", 0},
        {CByteWriter().Int(0).Get(), 0}, // a size and no tag
        {CByteWriter().Int(0).Int(5).Get(), 1},
        {CByteWriter().Int(3).Int(5).Bytes("xyz").Get(), 1},
        {CByteWriter().Int(3).Int(5).Bytes("xyz").Bytes("ab").Get(), 1},
        {CByteWriter().Int(9).Int(5).Bytes("xyz").Get(), 0}, // beyond the end of the file
        {CByteWriter().Int(-1).Int(5).Bytes("xyz").Get(), 0},
        {CByteWriter().Int(1).Int(1).Bytes("a").Int(2).Int(2).Bytes("bc").Get(), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.trailing.size());
        m_Folder.WriteFile("blocks.sgd", File37(c.trailing));
        CSchematDoc document;
        ASSERT_TRUE(document.OnOpenDocument(m_Folder.File("blocks.sgd").c_str()));
        EXPECT_EQ(document.GetDataBlocks().size(), c.blocks);
    }
}

TEST_F(FlatFileTest, FormatsOutsideZeroTo37AndAWrongMagicAreRefusedLeavingTheDocument)
{
    struct Case {
        std::int32_t format;
        std::string magic;
    };
    // 38 and -1 lie just outside the accepted range. The other two have an accepted format and a
    // wrong magic; the last differs in letter case alone, so the comparison is exact.
    for (const Case& c :
         {Case{38, std::string("SCHEMAT\0", 8)}, Case{-1, std::string("SCHEMAT\0", 8)},
          Case{30, std::string("SCHEMAX\0", 8)}, Case{37, std::string("schemat\0", 8)}}) {
        SCOPED_TRACE(c.format);
        m_Folder.WriteFile("refused.sgd", File37("", c.format, c.magic));
        CSchematDoc document;
        rich_document::Build(document);
        // Cleared after Build so that the later check shows whether the failed open itself marked
        // the document as modified.
        document.SetModifiedFlag(FALSE);
        CMessageBoxScript boxes;
        // Supplies the answer to the failure message, so the test does not wait for a user, and
        // records its text for the check of the file name.
        boxes.Answer(IDOK, AFX_IDP_FAILED_TO_OPEN_DOC);
        EXPECT_FALSE(document.OnOpenDocument(m_Folder.File("refused.sgd").c_str()));
        EXPECT_EQ(document.GetDrawing().GetPageCount(), 3);
        EXPECT_EQ(document.GetDrawing().GetPage(0)->GetName(), "First");
        EXPECT_FALSE(document.IsModified());
        EXPECT_NE(boxes.GetAnsweredBoxes()[0].request.text.find("refused.sgd"), std::string::npos);
    }
}

TEST_F(FlatFileTest, AFormat29FileHasNoMagicAndIsRead)
{
    // Format 29 holds the default paragraph and text block formats (from 10) but no undo limit
    // (from 34): rebuild its settings from the format-37 ones.
    CByteWriter w;
    // After the format come the flags word, the page count and the units, with no magic between
    // them. -221.001 means order 1, placement 2, orientation 2 and scale 100.
    w.Int(29).Int(0).Int(0).Int(7).Double(-221.001);
    w.Double(0).Double(0).Double(0).Double(0).Double(0).Int(1).Int(1).Int(1).Int(0);
    w.Bytes(std::string(14, '\1')).Byte(0).Byte(1);
    const std::string settings = Settings37();
    // A cell is its value plus one kind byte, so a double takes 9 bytes, an int 5 and a byte 2.
    // That makes 52 bytes for the paragraph and 40 for the text block, 92 in all.
    const std::size_t tail = (3 * 9 + 2 + 2 * 9 + 5) + (2 + 4 * 9 + 2); // para + block cells
    // Everything up to the undo limit is kept, its 4 bytes are left out, and the last 92 bytes are
    // added by the next line.
    w.Bytes(settings.substr(0, settings.size() - tail - 4));            // without the undo limit
    w.Bytes(settings.substr(settings.size() - tail));
    m_Folder.WriteFile("f29.sgd", w.Get());
    CSchematDoc document;
    ASSERT_TRUE(document.OnOpenDocument(m_Folder.File("f29.sgd").c_str()));
    EXPECT_EQ(document.GetOrientation(), 2);
    EXPECT_EQ(document.GetPrintScale(), 100);
    EXPECT_TRUE(document.GetPageBreaksFlag()[0]);
    EXPECT_FALSE(document.IsGridShown());
    // With no limit in the file, the document has to end up with 30.
    EXPECT_EQ(document.GetDrawing().GetUndoHistory().GetLimit(), 30);
}

TEST_F(FlatFileTest, AFormat2FileHasNoFlagsWordAndOneDwordPerColour)
{
    CByteWriter w;
    w.Int(2).Int(0).Int(3).Double(0.0);                                // no flags word
    // Straight after the two grid options comes the font list: this format has no snap, glue, grid
    // or page break bytes in between.
    w.Double(0).Double(0).Double(0).Double(0).Double(0).Int(1).Int(1); // two grid options
    w.Int(1).String("Old Font").Byte(0);                               // the old font list
    w.Int(2).Double(20).Double(20).String("1").String("2").Double(2).Double(15);
    w.String("").Int(11).Int(1).String("").String("").String("").String("Old").Int(2).Int(1);
    w.Double(2100).Double(2970).Int(0);
    for (int i = 0; i < 9; ++i)
        w.Byte(1).Byte(0).String("").Byte(0).Int(0);
    for (int i = 0; i < 256; ++i)
        w.Int(0x00010203);
    // The file ends with the last colour, so an old format must not be asked for the settings that
    // later ones store behind it.
    m_Folder.WriteFile("f2.sgd", w.Get());
    CSchematDoc document;
    ASSERT_TRUE(document.OnOpenDocument(m_Folder.File("f2.sgd").c_str()));
    EXPECT_EQ(document.GetDrawing().GetColor(7), static_cast<COLORREF>(0x00010203));
    EXPECT_EQ(document.GetDrawing().GetOrientation(), 2);
    EXPECT_EQ(document.GetDrawing().GetTitle(), "Old");
    EXPECT_EQ(document.GetDrawing().FindFont("Old Font", 0), 0);
    // Only two grid options were in the file; the third and fourth have to come out as the
    // defaults 1 and 0.
    EXPECT_EQ(document.GetSavedViewState()->gridOptions[2], 1);
    EXPECT_EQ(document.GetSavedViewState()->gridOptions[3], 0);
}

TEST_F(FlatFileTest, AFlagsWordFromFormat3StoresColoursAsThreeInts)
{
    CByteWriter w;
    // The second int is the flags word. It is 1 here, whereas the format 37 files above have 0 and
    // one int per colour.
    w.Int(3).Int(1).Int(0).Int(3).Double(0.0);
    w.Double(0).Double(0).Double(0).Double(0).Double(0).Int(1).Int(1);
    w.Int(0);
    w.Int(1).Double(20).Double(20).String("1").String("1").Double(1).Double(15);
    w.String("").Int(11).Int(1).String("").String("").String("").String("").Int(2).Int(1);
    w.Double(2100).Double(2970).Int(0);
    for (int i = 0; i < 9; ++i)
        w.Byte(1).Byte(0).String("").Byte(0).Int(0);
    // The red part is 0x111, more than a byte holds, and must be cut to 0x11. An entry takes 12
    // bytes here instead of 4.
    for (int i = 0; i < 256; ++i)
        w.Int(0x110 + 1).Int(2).Int(3); // the low bytes count
    m_Folder.WriteFile("f3.sgd", w.Get());
    CSchematDoc document;
    ASSERT_TRUE(document.OnOpenDocument(m_Folder.File("f3.sgd").c_str()));
    EXPECT_EQ(document.GetDrawing().GetColor(0), RGB(0x11, 2, 3));
}

// ---- Damaged files

TEST_F(FlatFileTest, AFileCutAtEveryOffsetFailsCleanlyOrKeepsTheWholeBody)
{
    CSchematDoc original;
    rich_document::Build(original);
    // One page keeps the number of cuts small enough to try them all.
    const std::string bytes = Save(original, "whole.sgd");
    // The document ends in two data blocks: size, tag and 11 bytes, then size and tag of an empty
    // one, 27 bytes together. What lies before them is the body, without which the file cannot be
    // read.
    const std::size_t bodyEnd = bytes.size() - (4 + 4 + 11) - (4 + 4);
    // Each offset is tried in the first 2000 bytes, where the header and its checks lie; after
    // that one in seven is enough and keeps the test quick.
    for (std::size_t cut = 0; cut < bytes.size(); cut += (cut < 2000 ? 1 : 7)) {
        const std::string part = bytes.substr(0, cut);
        CSchematDoc document;
        BOOL read = FALSE;
        try {
            // Calls the document's reader directly instead of OnOpenDocument, so no message box
            // has to be answered for the many failures. The data blocks are read only after a
            // successful body, as they follow it in the file.
            ReadRecord(part, [&](CArchiveEx& ar) {
                ar.m_pDocument = &document;
                read = document.SerializeFile(ar);
                if (read)
                    document.SerializeDataBlocks(ar);
            });
        } catch (const CException&) {
            // A cut may surface as a FALSE result or as a CException, and both count as a refusal.
            // If the block reader threw on a cut tail, this would also turn read to FALSE and fail
            // the check for cuts past the body.
            read = FALSE;
        }
        if (cut < bodyEnd) {
            ASSERT_FALSE(read) << cut;
            // A failed read must not leave the pages it had already built in the document.
            ASSERT_EQ(document.GetDrawing().GetPageCount(), 0) << cut;
        } else {
            // A cut exactly at bodyEnd is a complete file without blocks, and a cut inside a block
            // loses blocks but not the drawing.
            ASSERT_TRUE(read) << cut;
        }
    }
}

TEST_F(FlatFileTest, AFileThatFailsToOpenIsReportedWithItsPathAndChangesNoOtherDocument)
{
    CSchematDoc other;
    rich_document::Build(other);
    // Serves twice: half of it becomes the damaged file, and the whole is the reference for the
    // check that the other document still saves the same bytes.
    const std::string before = Save(other, "other.sgd");

    m_Folder.WriteFile("cut.sgd", before.substr(0, before.size() / 2));
    CSchematDoc document;
    {
        CMessageBoxScript boxes;
        boxes.Answer(IDOK, AFX_IDP_FAILED_TO_OPEN_DOC);
        EXPECT_FALSE(document.OnOpenDocument(m_Folder.File("cut.sgd").c_str()));
        EXPECT_NE(boxes.GetAnsweredBoxes()[0].request.text.find(m_Folder.File("cut.sgd")),
                  std::string::npos);
    }
    EXPECT_EQ(document.GetDrawing().GetPageCount(), 0);
    // The view state stands near the start of the file, but what was read of it must not be kept
    // when the rest fails.
    EXPECT_EQ(document.GetSavedViewState(), nullptr);
    EXPECT_EQ(Save(other, "other-again.sgd"), before);
}

TEST_F(FlatFileTest, CountsBeyondTheBytesLeftAreRefusedBeforeAnythingIsMade)
{
    // A page count, a member count and a run count each far beyond the file.
    const std::vector<std::string> files = {
        CByteWriter()
            .Int(37)
            .Int(0)
            .Int(0)
            .Bytes(std::string("SCHEMAT\0", 8))
            .Int(0x7FFFFFFF)
            .Bytes(std::string(200, '\0'))
            .Get(),
        CByteWriter()
            .Int(37)
            .Int(0)
            .Int(0)
            .Bytes(std::string("SCHEMAT\0", 8))
            .Int(1)
            .Int(0)
            .String("")
            .Int(0)
            .Int(0x10000000)
            .Bytes(std::string(200, '\0'))
            .Get(),
        CByteWriter()
            .Int(37)
            .Int(0)
            .Int(0)
            .Bytes(std::string("SCHEMAT\0", 8))
            .Int(1)
            .Int(0)
            .String("")
            .Int(0)
            .Int(-2)
            .Bytes(std::string(200, '\0'))
            .Get(),
    };
    for (const std::string& bytes : files) {
        m_Folder.WriteFile("big.sgd", bytes);
        CSchematDoc document;
        CMessageBoxScript boxes;
        boxes.Answer(IDOK, AFX_IDP_FAILED_TO_OPEN_DOC);
        EXPECT_FALSE(document.OnOpenDocument(m_Folder.File("big.sgd").c_str()));
        // No page may be left over, not even in the files whose page count of 1 is itself
        // acceptable.
        EXPECT_EQ(document.GetDrawing().GetPageCount(), 0);
    }
}

} // namespace
