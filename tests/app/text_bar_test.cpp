// The text bar's boxes used as a person uses them in the running program: a font or a size
// chosen from the dropped list formats the selected text, and the box then shows it; the font
// list names each installed family once.

#include "app/blank_template.h"
#include "app/main_frm.h"
#include "app/schemat_app.h"
#include "document/drawing.h"
#include "document/open_documents.h"
#include "document/page.h"
#include "document/schemat_doc.h"
#include "figures/group_figure.h"
#include "platform/controls/combo_box.h"
#include "platform/dialogs/combo_ex.h"
#include "platform/dialogs/font_combo.h"
#include "platform/framework/wnd_host.h"
#include "platform/gdi/installed_fonts.h"
#include "platform/settings/profile.h"
#include "storage/api/compound_storage_provider.h"
#include "support/framework_driver.h"
#include "support/scratch_folder.h"
#include "text/text_block.h"
#include "view/schemat_view.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <filesystem>
#include <memory>
#include <string>

namespace {

// The tests start the whole program in a scratch folder with a scripted font list, draw a
// rectangle with synthetic mouse events and then work the main frame's font name and size boxes.
// Each result is read at both ends: in the character runs of the figure's text block and in the
// text the box shows. The boxes follow the selected text during idle processing, so the idle loop
// has to run between a change and the check of a box.
constexpr UINT kRectangleTool = 32790;

class TextBarTest : public ::testing::Test {
public:
    // The settings file, the blank template and the font list are all in place before
    // InitInstance, which starts the program on them. A failed ASSERT here ends the set-up early,
    // and the test body is then not run.
    void SetUp() override
    {
        RegisterCompoundStorageProvider();
        // Remembered before the program starts, so that TearDown can put the process back in this
        // folder for the next test.
        m_StartFolder = std::filesystem::current_path();
        SetSettingsFilePath(m_Folder.File("Schemograph.ini"));
        m_Folder.WriteFile("Schemograph.ini", "[Default values]\nShowStartDlg=0\n");
        // The settings cache is shared by the whole process; dropping it makes the values just
        // written count instead of those an earlier test left.
        ResetProfileCache();
        std::filesystem::create_directories(m_Folder.File("Libraries"));
        ASSERT_TRUE(WriteBlankTemplate(m_Folder.File("Libraries/Blank Drawing.sgt").c_str()));
        GetOpenDocuments().m_nStartupBlank = 0;
        InstallPreTranslateFilter();
        // Pairs of family and character set: 0 is ANSI, 204 is Cyrillic. Gamma Mono deliberately
        // has no Cyrillic entry; the character set test depends on that.
        CInstalledFonts::Get().ScriptFonts(
            {{"Alpha Sans", 0}, {"Alpha Sans", 204}, {"Beta Serif", 0}, {"Beta Serif", 204},
             {"Gamma Mono", 0}});
        m_App = std::make_unique<CSchematApp>();
        m_App->SetCommandLine(m_Folder.File("schemograph"), {});
        ASSERT_TRUE(m_App->InitInstance());
        FrameworkDriver::RunIdle();
        ASSERT_NE(Frame()->MDIGetActive(), nullptr);
        m_pView = dynamic_cast<CSchematView*>(Frame()->MDIGetActive()->GetActiveView());
        ASSERT_NE(m_pView, nullptr);
    }

    void TearDown() override
    {
        // The program goes first, while its settings file and the scripted fonts still stand; the
        // process-wide state is reset only afterwards.
        m_App.reset();
        FrameworkDriver::ProcessEvents();
        CInstalledFonts::Get().Reset();
        SetSettingsFilePath({});
        ResetProfileCache();
        std::filesystem::current_path(m_StartFolder);
    }

    CMainFrame* Frame() const { return m_App->GetMainFrame(); }
    CSchematDoc& Document() const { return *static_cast<CSchematDoc*>(m_pView->GetDocument()); }

    // As in Qt, button is the one that changed and held is the state after the event: a press
    // passes left and left, a release left and none, a move none and whatever is down. The ASSERT
    // leaves only this helper, so the calling test runs on with a failure recorded.
    static void SendMouse(CWnd* window, QEvent::Type type, QPoint at, Qt::MouseButton button,
                          Qt::MouseButtons held)
    {
        QWidget* widget = window->GetHost();
        ASSERT_NE(widget, nullptr);
        QMouseEvent event(type, QPointF(at), QPointF(widget->mapToGlobal(at)), button, held,
                          Qt::NoModifier);
        QApplication::sendEvent(widget, &event);
    }

    /// Draws a rectangle with a real drag and gives it the text; answers the figure.
    CFigure* DrawRectangleWithText(const std::string& text, int down = 0)
    {
        EXPECT_TRUE(FrameworkDriver::SendCommand(Frame(), kRectangleTool));
        FrameworkDriver::ProcessEvents();
        CGroupFigure* root = Document().GetDrawing().GetPage(m_pView->GetPageIndex())->GetRoot();
        const std::size_t before = root->GetChildCount();
        // The offset moves the whole drag down: with down = 200 the rectangle runs from y 300 to
        // 380 instead of 100 to 180, clear of the first one.
        const auto drag = [&](QEvent::Type type, int x, int y, Qt::MouseButton button,
                              Qt::MouseButtons held) {
            SendMouse(m_pView, type, QPoint(x, y + down), button, held);
        };
        drag(QEvent::MouseMove, 100, 100, Qt::NoButton, Qt::NoButton);
        drag(QEvent::MouseButtonPress, 100, 100, Qt::LeftButton, Qt::LeftButton);
        drag(QEvent::MouseMove, 200, 140, Qt::NoButton, Qt::LeftButton);
        drag(QEvent::MouseMove, 300, 180, Qt::NoButton, Qt::LeftButton);
        drag(QEvent::MouseButtonRelease, 300, 180, Qt::LeftButton, Qt::NoButton);
        FrameworkDriver::ProcessEvents();
        // Anything but exactly one new child means the drag drew no rectangle. Callers must check
        // for null before they use the figure.
        if (root->GetChildCount() != before + 1)
            return nullptr;
        CFigure* figure = root->GetChildren().back().get();
        m_pView->SetFigureText(figure->GetTextBlock(0), text, 0);
        FrameworkDriver::RunIdle();
        return figure;
    }

    /// Chooses the entry of the box's dropped list as a click on it does.
    static void Choose(CComboBox* box, int index)
    {
        // The press drops the list, and the entry is chosen only once it is open. The index is a
        // position in the list, not a font or size value.
        box->OnLButtonDown(0, CPoint(3, 3));
        ASSERT_TRUE(box->GetDroppedState());
        box->ChooseEntry(index);
        FrameworkDriver::ProcessEvents();
        FrameworkDriver::RunIdle();
    }

    CScratchFolder m_Folder;
    std::filesystem::path m_StartFolder;
    std::unique_ptr<CSchematApp> m_App;
    // Borrowed from the active window of the program; not valid once m_App is reset.
    CSchematView* m_pView = nullptr;
};

} // namespace

TEST_F(TextBarTest, FontAndSizeChosenFromTheListsFormatTheSelectedTextAndShowInTheBoxes)
{
    struct Case {
        const char* name;
        bool editing; // the editor open on "Hello", else the figure selected
        const char* font;
        const char* size;
    };
    const Case cases[] = {
        {"figure selected", false, "Beta Serif", "14"},
        {"editor open on the first word", true, "Gamma Mono", "18"},
    };
    int down = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CFigure* figure = DrawRectangleWithText("Hello world", down);
        down += 200;
        ASSERT_NE(figure, nullptr);
        CTextBlock* block = figure->GetTextBlock(0);
        // The size before any choice, compared later with the run outside the edited word.
        const int before = block->GetCharRuns().front()->Size.GetInt();
        if (c.editing) {
            ASSERT_TRUE(m_pView->BeginTextEdit(figure));
            m_pView->SetTextEditSelection(0, 5);
            FrameworkDriver::RunIdle();
        }
        CDrawing& drawing = Document().GetDrawing();
        // Looks the run up anew at each call, because formatting part of the text changes the list
        // of runs.
        const auto runFont = [&](std::size_t run) {
            return std::string(
                drawing.GetFontRecord(block->GetCharRuns()[run]->Font.GetInt()).GetName());
        };

        CComboBox* names = Frame()->GetFontNameBox();
        const int font = Frame()->GetFontNameCombo()->FindFontName(c.font, 0);
        ASSERT_GE(font, 0);
        Choose(names, font);
        // "Hello world" has 11 characters. Formatting all of it leaves one run ending at 11;
        // formatting only characters 0 to 5 splits it into a run ending at 5 and a second for the
        // rest.
        ASSERT_EQ(block->GetCharRuns().size(), c.editing ? 2u : 1u);
        EXPECT_EQ(block->GetCharRuns()[0]->End, c.editing ? 5 : 11);
        EXPECT_EQ(runFont(0), c.font);
        EXPECT_EQ(names->GetShownText(), c.font);

        CComboBox* sizes = Frame()->GetFontSizeBox();
        const int size = sizes->FindStringExact(c.size);
        ASSERT_GE(size, 0);
        Choose(sizes, size);
        EXPECT_EQ(block->GetCharRuns()[0]->Size.GetInt(), std::stoi(c.size));
        EXPECT_EQ(sizes->GetShownText(), c.size);
        // Choosing a size must not disturb the font chosen just before.
        EXPECT_EQ(names->GetShownText(), c.font);
        if (c.editing) {
            // The rest of the text keeps its format, and the editor stays open on the word.
            EXPECT_NE(runFont(1), c.font);
            EXPECT_EQ(block->GetCharRuns()[1]->Size.GetInt(), before);
            EXPECT_TRUE(m_pView->IsEditingText());
            int start = -1;
            int end = -1;
            m_pView->GetTextEditSelection(start, end);
            EXPECT_EQ(start, 0);
            EXPECT_EQ(end, 5);
            m_pView->EndTextEdit(FALSE);
        }
    }
}

TEST_F(TextBarTest, ASizeTypedIntoTheBoxAppliesWhenTheBoxLosesTheFocus)
{
    CFigure* figure = DrawRectangleWithText("Hello world");
    ASSERT_NE(figure, nullptr);
    CComboBox* sizes = Frame()->GetFontSizeBox();
    sizes->SetFocus();
    // Two backspaces empty the box only if the size shown has two characters; the check for "25"
    // below catches any other start.
    sizes->OnKeyDown(VK_BACK, 1, 0);
    sizes->OnKeyDown(VK_BACK, 1, 0);
    sizes->OnChar('2', 1, 0);
    sizes->OnChar('5', 1, 0);
    ASSERT_EQ(sizes->GetShownText(), "25");
    // Moving the focus to the drawing is what applies the typed size; no Enter is sent.
    m_pView->SetFocus();
    FrameworkDriver::RunIdle();
    EXPECT_EQ(figure->GetTextBlock(0)->GetCharRuns().front()->Size.GetInt(), 25);
    EXPECT_EQ(sizes->GetShownText(), "25");
}

TEST_F(TextBarTest, TheFontListShowsAFamilyOnceAndAChosenFamilyKeepsTheTextsCharacterSet)
{
    CComboBox* names = Frame()->GetFontNameBox();
    CFontCombo* model = Frame()->GetFontNameCombo();
    ASSERT_EQ(model->GetCount(), 3); // Alpha Sans, Beta Serif, Gamma Mono

    // A Cyrillic text in Alpha Sans: the box shows the family.
    CFigure* figure = DrawRectangleWithText("Privet");
    ASSERT_NE(figure, nullptr);
    CDrawing& drawing = Document().GetDrawing();
    // The new record goes to the end of the font table, so its index is the new size minus one.
    // The run is pointed at it directly, without a command, and the box learns of it in the idle
    // loop.
    drawing.GetFonts().push_back(FontDescription().Set("Alpha Sans", 204, 0));
    CharRun& run = *figure->GetTextBlock(0)->GetCharRuns().front();
    run.Font.SetValue(static_cast<int>(drawing.GetFonts().size()) - 1);
    FrameworkDriver::RunIdle();
    EXPECT_EQ(names->GetShownText(), "Alpha Sans");

    // Beta Serif has Cyrillic too: the text stays Cyrillic; Gamma Mono has only ANSI.
    struct Case {
        const char* family;
        BYTE charset;
    };
    // The order matters: Beta Serif is chosen while the text is still Cyrillic and must keep 204,
    // then Gamma Mono brings it down to 0. The other way round, the text would already be ANSI
    // when Beta Serif is chosen.
    for (const Case& c : {Case{"Beta Serif", 204}, Case{"Gamma Mono", 0}}) {
        Choose(names, model->FindFontName(c.family, 0));
        const FontDescription& font = drawing.GetFontRecord(run.Font.GetInt());
        EXPECT_EQ(font.GetName(), c.family);
        EXPECT_EQ(font.charset, c.charset) << c.family;
        EXPECT_EQ(names->GetShownText(), c.family);
    }
}
