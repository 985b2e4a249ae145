// Substitute (command 1280) in the running program with the master taken from the library bar's
// selected item: the copy takes the replaced figure's place, the library's fonts are mapped onto
// the drawing's, the library item stays as it was, and the change is one undo step.

#include "app/document_windows_fixture.h"

#include "core/font_table.h"
#include "document/document_snapshot.h"
#include "document/rich_document.h"
#include "document/undo_history.h"
#include "figure/figure_fixtures.h"
#include "figures/picture_figure.h"
#include "library/library.h"
#include "library/library_bar.h"
#include "platform/framework/cmd_ui.h"
#include "text/text_block.h"

namespace {

constexpr UINT kSubstituteObject = 1280;
constexpr UINT kNewLibrary = 32969;

class SubstituteLibraryTest : public DocumentWindowsTest {
protected:
    void SetUp() override
    {
        DocumentWindowsTest::SetUp();
        StartEmpty();
        m_App->OnFileNew();
        FrameworkDriver::RunIdle();
        ASSERT_EQ(LiveDocuments().size(), 1u);
        m_Document = LiveDocuments().front();
        m_View = ViewOf(m_Document);
        ASSERT_NE(m_View, nullptr);

        // A library shown in the bar with one item: a figure with a text of two runs, the
        // second in the library's font 2.
        ASSERT_TRUE(FrameworkDriver::SendCommand(&Main(), kNewLibrary));
        Main().RecalcLayout();
        FrameworkDriver::RunIdle();
        Bar().Relayout();
        ASSERT_TRUE(Bar().IsVisible());
        CShapeLibrary& library = *Bar().GetLibrary(Bar().GetCurrentLibrary());
        library.AddItem(rich_document::MakeGeometry(1, nullptr), -1, nullptr);
        library.SetItemName(0, "Master");
        library.SetModified(FALSE);
        Bar().Relayout();
    }

    void TearDown() override
    {
        if (m_App && Main().GetLibraryBar()) {
            for (int i = 0; i < Bar().GetLibraryCount(); ++i)
                Bar().GetLibrary(i)->SetModified(FALSE);
        }
        if (m_Document)
            m_Document->SetModifiedFlag(FALSE);
        DocumentWindowsTest::TearDown();
    }

    CLibraryBar& Bar() { return *Main().GetLibraryBar(); }
    CShapeLibrary& Library() { return *Bar().GetLibrary(Bar().GetCurrentLibrary()); }
    CGroupFigure& Root() { return *m_View->GetShownFigure(); }
    CUndoHistory& History() { return m_Document->GetDrawing().GetUndoHistory(); }

    /// A picture figure (no text of its own) of 80 × 60 centred at the point.
    CFigure& AddPicture(CDPoint centre)
    {
        CFigure* added = m_View->AddFigureToShownGroup(std::make_unique<CPictureFigure>(), FALSE);
        EXPECT_NE(added, nullptr);
        Place(*added, {.width = 80,
                       .height = 60,
                       .originX = centre.x,
                       .originY = centre.y,
                       .pinX = 40,
                       .pinY = 30});
        added->SetParentTransform(Root().GetChildTransform());
        return *added;
    }

    bool SubstituteEnabled()
    {
        CCmdUI state(kSubstituteObject);
        state.DoUpdate(&Main(), TRUE);
        return state.IsEnabled() != 0;
    }

    CSchematDoc* m_Document = nullptr;
    CSchematView* m_View = nullptr;
};

int RunFont(CFigure& figure, int run)
{
    const CTextBlock* block = figure.GetTextBlock(0);
    const CharRun* found = block ? block->GetCharRun(run) : nullptr;
    return found ? found->Font.GetInt() : -1;
}

} // namespace

TEST_F(SubstituteLibraryTest, TheLibraryItemReplacesTheSelectedFigureInOneStep)
{
    const std::vector<FontDescription>& fonts = m_Document->GetDrawing().GetFonts();
    ASSERT_FALSE(fonts.empty());
    // The library's font 2 is the drawing's first font.
    Library().GetFontTable().Add(2, fonts.front());
    CFigure& master = *Library().GetItemFigure(0);
    ASSERT_EQ(RunFont(master, 1), 2);

    CFigure& old = AddPicture({1000, 1000});
    const int index = Root().IndexOf(&old);
    m_View->DeselectByLayer(-1);
    m_View->SelectFigure(&old, FALSE);

    // One figure selected: only an item selected in the bar makes a master.
    Bar().SelectItem(-1);
    EXPECT_FALSE(SubstituteEnabled());
    Bar().SelectItem(0);
    ASSERT_TRUE(SubstituteEnabled());

    const auto before = TakeDocumentSnapshot(*m_Document);
    const int steps = History().GetStepCount();
    EXPECT_TRUE(FrameworkDriver::SendCommand(&Main(), kSubstituteObject));
    ASSERT_EQ(History().GetStepCount(), steps + 1);
    std::string name;
    History().GetUndoText(name);
    EXPECT_NE(name.find("Change Object"), std::string::npos) << name;

    EXPECT_LT(Root().IndexOf(&old), 0);
    CFigure* copy = Root().GetChild(static_cast<std::size_t>(index));
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy, &master);
    EXPECT_EQ(copy->GetText(), "Hello world"); // the picture had no text to give
    EXPECT_NEAR(copy->OriginX.GetValue(), 1000, 1e-6);
    EXPECT_NEAR(copy->OriginY.GetValue(), 1000, 1e-6);
    EXPECT_EQ(RunFont(*copy, 0), 0);
    EXPECT_EQ(RunFont(*copy, 1), 0); // the library's font 2 is the drawing's font 0
    EXPECT_TRUE(m_View->IsFigureSelected(copy));
    // The library keeps its item as it was.
    EXPECT_EQ(Library().GetItemFigure(0), &master);
    EXPECT_EQ(RunFont(master, 1), 2);
    EXPECT_EQ(master.GetText(), "Hello world");

    const auto after = TakeDocumentSnapshot(*m_Document);
    m_View->OnEditUndo();
    ExpectSameDocument(TakeDocumentSnapshot(*m_Document), before, "after undo", 1e-6);
    m_View->OnEditRedo();
    ExpectSameDocument(TakeDocumentSnapshot(*m_Document), after, "after redo", 1e-6);
}
