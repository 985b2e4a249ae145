// The Graphic File export: the file dialog, the format by extension, the options dialog's
// members per format, the read-only loop and Cancel.

#include "app/app_settings.h"
#include "export/export_fixture.h"
#include "platform/dialogs/file_dialog.h"
#include "platform/dialogs/image_prompt.h"
#include "platform/framework/message_box.h"
#include "resources/command_ids.h"
#include "support/framework_driver.h"
#include "support/message_box_script.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <sys/stat.h>

namespace {

/// What the options dialog was given.
struct PromptMembers {
    // The values are copied while the dialog is being answered, so a test can still check them
    // after the export call has returned. The preview source is kept only as a yes or no, since
    // nothing calls it through this copy.
    explicit PromptMembers(const CImagePrompt& prompt)
        : width(prompt.m_Width), height(prompt.m_Height), bitCount(prompt.m_BitCount),
          useZoom(prompt.m_UseZoom), range(prompt.m_Range), useViewZoom(prompt.m_UseViewZoom),
          formatKind(prompt.m_FormatKind), jpegQuality(prompt.m_JpegQuality),
          extraOption(prompt.m_ExtraOption), page(prompt.m_pPage), viewZoom(prompt.m_ViewZoom),
          hasPreview(prompt.m_pPreviewSource != nullptr)
    {
    }
    int width, height, bitCount, useZoom, range, useViewZoom, formatKind, jpegQuality,
        extraOption;
    // Compared by address with the document's first page and not followed.
    CPage* page;
    double viewZoom;
    bool hasPreview;
};

// A dot in a folder name does not count: "/home/me/my.files/noextension" has no format, while
// "/home/me/my.files/a.png" is Png. Case is ignored, and of two extensions the last decides, so
// "a.b.bmp" is Bmp.
TEST(ExportFormatTest, TheFormatIsTheFileNamesLastExtension)
{
    struct Case {
        const char* path;
        // Empty when the name stands for no export format, which includes a missing extension, an
        // empty one as in "a." and the drawing's own ".sgd".
        std::optional<ExportFormat> format;
    };
    const Case cases[] = {
        {"a.bmp", ExportFormat::Bmp},
        {"A.BMP", ExportFormat::Bmp},
        {"picture.jpg", ExportFormat::Jpeg},
        {"picture.jpeg", std::nullopt},
        {"a.gif", ExportFormat::Gif},
        {"a.emf", ExportFormat::Emf},
        {"a.eps", ExportFormat::Eps},
        {"page.htm", ExportFormat::Html},
        {"page.html", ExportFormat::Html},
        {"a.dxf", ExportFormat::Dxf},
        {"scan.tif", ExportFormat::Tiff},
        {"scan.tiff", ExportFormat::Tiff},
        {"a.png", ExportFormat::Png},
        {"a.tga", ExportFormat::Tga},
        {"/home/me/my.files/a.png", ExportFormat::Png},
        {"a.b.bmp", ExportFormat::Bmp},
        {"/home/me/my.files/noextension", std::nullopt},
        {"noextension", std::nullopt},
        {"a.", std::nullopt},
        {"a.sgd", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ExportFormatFromPath(c.path), c.format) << c.path;
}

// The cut is at the first ".sgd" in either case, not at the last: "/home/me/a.sgd.b.SGD" gives
// "/home/me/a". A path without that extension comes back whole, and an empty path stays empty.
TEST(ExportFormatTest, TheDefaultNameIsThePathWithoutItsDrawingExtension)
{
    struct Case {
        const char* path;
        const char* name;
    };
    const Case cases[] = {
        {"/home/me/Drawing.sgd", "/home/me/Drawing"},
        {"/home/me/Drawing.SGD", "/home/me/Drawing"},
        {"/home/me/a.sgd.b.SGD", "/home/me/a"},
        {"", ""},
        {"/home/me/Drawing.txt", "/home/me/Drawing.txt"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DefaultExportName(c.path), c.name) << c.path;
    // The title is what follows the last separator, and a drive colon counts as one even with no
    // slash after it.
    EXPECT_EQ(ExportFileTitle("/home/me/out.eps"), "out.eps");
    EXPECT_EQ(ExportFileTitle("C:out.eps"), "out.eps");
}

// The position in this list, counted from 1, is the filter index that the export commands
// preselect and the settings keep. Moving an entry therefore changes what a stored index means.
// HTML has a format but no line here.
TEST(ExportFormatTest, TheTypeListIsTheNineFormatsInOrder)
{
    EXPECT_EQ(BuildExportFilter(),
              "Windows Bitmap (*.bmp)|*.bmp|JPEG Files (*.jpg)|*.jpg|GIF Files (*.gif)|*.gif|"
              "Enhanced Metafiles (*.emf)|*.emf|Encapsulated PostScript file (*.eps)|*.eps|"
              "AutoCAD DXF Document  (*.dxf)|*.dxf|TIFF Files (*.tif, *.tiff)|*.tif; *tiff|"
              "PNG Files (*.png)|*.png|TARGA Files (*.tga)|*.tga||");
}

/// Scripts the file dialogs of one test; every scripted answer must be used.
class CExportFileScript {
public:
    // The hook is one shared object, so only one of these scripts may be alive at a time.
    CExportFileScript() { CFileDialogHook::Get().BeginScript(); }
    ~CExportFileScript()
    {
        // The counts have to be read before Reset. A leftover answer means that a dialog did not
        // come, an unexpected count that one came too often. Tests read the asked names and
        // dialogs while the script is still in scope.
        EXPECT_EQ(CFileDialogHook::Get().GetScriptedAnswerCount(), 0u);
        EXPECT_EQ(CFileDialogHook::Get().GetUnexpectedCount(), 0);
        CFileDialogHook::Get().Reset();
    }
    // A copy would check and reset the shared hook a second time when it is destroyed.
    CExportFileScript(const CExportFileScript&) = delete;
    CExportFileScript& operator=(const CExportFileScript&) = delete;

    // An empty path stands for Cancel, because the answer then carries no file. Calls can be
    // chained to script several dialogs in the order in which they will open.
    CExportFileScript& Answer(std::optional<std::string> path, int filterIndex = 0)
    {
        CFileDialogAnswer answer;
        if (path)
            answer.paths.push_back(std::move(*path));
        answer.filterIndex = filterIndex;
        CFileDialogHook::Get().ScriptAnswer(std::move(answer));
        return *this;
    }
};

class GraphicExportTest : public ::testing::Test {
protected:
    // The settings are shared by the whole test program and exports write to them, so they are
    // saved here and put back by the destructor.
    GraphicExportTest() { m_Settings = GetAppSettings(); }
    ~GraphicExportTest() override { GetAppSettings() = m_Settings; }

    /// The options dialog is answered with OK, keeping what the program put in, which is noted.
    void AcceptOptions(CDialogScript& script)
    {
        // The answer is tied to the dialog's class name, which is what makes the downcast valid. A
        // later dialog replaces the members noted from an earlier one.
        script.Answer("CImagePrompt", [this](CWnd& dialog) {
            m_Prompt.emplace(static_cast<CImagePrompt&>(dialog));
            return IDOK;
        });
    }

    ExportWindow m_Window;
    CScratchFolder m_Folder;
    CAppSettings m_Settings;
    std::optional<PromptMembers> m_Prompt;
};

// A null path makes the export ask for a file. The dialog is cancelled, so the test sees what was
// offered and that nothing was written.
TEST_F(GraphicExportTest, TheFileDialogOffersTheTypesTheNameAndTheSaveTitle)
{
    m_Window.document.SetPathName(m_Folder.File("Drawing.sgd"));
    GetAppSettings().m_ExportFilterIndex = 1;
    CExportFileScript files;
    files.Answer(std::nullopt);
    m_Window.document.ExportGraphicFile(nullptr);
    // Asserted, not just expected, because the next lines index into the list.
    ASSERT_EQ(CFileDialogHook::Get().GetAskedNames().size(), 1u);
    EXPECT_EQ(CFileDialogHook::Get().GetAskedNames()[0], m_Folder.File("Drawing"));
    const auto& asked = CFileDialogHook::Get().GetAskedDialogs().at(0);
    EXPECT_EQ(asked.filter, BuildExportFilter());
    EXPECT_EQ(asked.defaultExtension, "BMP");
    EXPECT_EQ(asked.title, "Save As");
    EXPECT_EQ(asked.filterIndex, 1);
    EXPECT_TRUE(m_Folder.List().empty());
}

TEST_F(GraphicExportTest, EachTypedCommandPreselectsItsLineButTheNameDecides)
{
    struct Case {
        UINT command;
        int line;
    };
    const Case cases[] = {
        {ID_EXPORT_BMP, 1},  {ID_EXPORT_JPEG, 2}, {ID_EXPORT_GIF, 3},
        {ID_EXPORT_EMF, 4},  {ID_EXPORT_EPS, 5},  {ID_EXPORT_DXF, 6},
        {ID_EXPORT_TIFF, 7}, {ID_EXPORT_PNG, 8},  {ID_EXPORT_TGA, 9},
    };
    for (const Case& c : cases) {
        // A new script in each round, reset at its end, makes dialog 0 the one of this round's
        // command.
        CExportFileScript files;
        files.Answer(std::nullopt);
        EXPECT_TRUE(m_Window.document.OnCmdMsg(c.command));
        EXPECT_EQ(CFileDialogHook::Get().GetAskedDialogs().at(0).filterIndex, c.line);
    }
    // The EMF line chosen, a.gif typed: a GIF file, and the line last chosen is kept.
    CDialogScript dialogs;
    AcceptOptions(dialogs);
    CExportFileScript files;
    files.Answer(m_Folder.File("a.gif"), 3);
    EXPECT_TRUE(m_Window.document.OnCmdMsg(ID_EXPORT_EMF));
    // The command's own line was preselected, but the settings keep the line the dialog was closed
    // with, 3.
    EXPECT_EQ(CFileDialogHook::Get().GetAskedDialogs().at(0).filterIndex, 4);
    EXPECT_EQ(GetAppSettings().m_ExportFilterIndex, 3);
    // Four characters hold the format word and its space; the size and colours are left open here.
    EXPECT_EQ(PillowDescription(m_Folder.File("a.gif")).substr(0, 4), "GIF ");
}

// The extension added is the dialog's default one in capitals, so the file to look for is
// "picture.BMP".
TEST_F(GraphicExportTest, ANameWithoutExtensionIsWrittenAsBmp)
{
    CDialogScript dialogs;
    AcceptOptions(dialogs);
    CExportFileScript files;
    files.Answer(m_Folder.File("picture"));
    m_Window.document.OnExportGraphicFile();
    EXPECT_EQ(PillowDescription(m_Folder.File("picture.BMP")).substr(0, 4), "BMP ");
}

// Both names give no format in ExportFormatFromPath, so the export must end before an options
// dialog opens.
TEST_F(GraphicExportTest, ANameOfNoFormatWritesNothingAndAsksNoOptions)
{
    for (const char* name : {"picture.jpeg", "picture.sgd"}) {
        CDialogScript dialogs; // no options dialog may come
        CExportFileScript files;
        files.Answer(m_Folder.File(name));
        m_Window.document.OnExportGraphicFile();
    }
    EXPECT_TRUE(m_Folder.List().empty());
}

// The file name has been accepted by then, so the empty folder shows that no file is created ahead
// of the options.
TEST_F(GraphicExportTest, CancelInTheOptionsWritesNothing)
{
    CDialogScript dialogs;
    dialogs.Answer("CImagePrompt", [](CWnd&) { return IDCANCEL; });
    CExportFileScript files;
    files.Answer(m_Folder.File("a.png"));
    m_Window.document.OnExportGraphicFile();
    EXPECT_TRUE(m_Folder.List().empty());
}

// The first answer names a write-protected file and the second cancels, which is what ends the
// loop of asking. With one answer fewer, the second dialog would count as unexpected.
TEST_F(GraphicExportTest, AReadOnlyFileIsRefusedAndTheDialogAsksAgain)
{
    const std::string locked = m_Folder.File("locked.png");
    // The file starts empty, so its size of 0 at the end proves that it was left alone.
    m_Folder.WriteFile("locked.png", "");
    ASSERT_EQ(chmod(locked.c_str(), 0444), 0);
    CMessageBoxScript boxes;
    boxes.Answer(IDOK, "The File " + locked + " is read only.");
    CExportFileScript files;
    files.Answer(locked).Answer(std::nullopt);
    m_Window.document.OnExportGraphicFile();
    ASSERT_EQ(boxes.GetAnsweredBoxes().size(), 1u);
    EXPECT_EQ(boxes.GetAnsweredBoxes()[0].request.caption, "Save As");
    EXPECT_EQ(std::filesystem::file_size(locked), 0u);
}

// The settings get values that differ from each other where possible, so a member filled from the
// wrong setting shows up. Every round cancels, since only the dialog's input matters here.
TEST_F(GraphicExportTest, TheOptionsDialogGetsTheMembersOfItsFormat)
{
    CAppSettings& settings = GetAppSettings();
    settings.m_ExportWidth = 321;
    settings.m_ExportHeight = 123;
    settings.m_ExportBitCount = 8;
    settings.m_ExportUseZoom = 0;
    settings.m_ExportUseViewZoom = 1;
    settings.m_ExportJpegQuality = 42;
    settings.m_ExportExtraOption = 7;
    struct Case {
        const char* name;
        int bitCount;
        int formatKind;
        int jpegQuality;
    };
    // Taken from an untouched prompt, so the table can say "left at its default" without repeating
    // the number.
    const int unset = CImagePrompt().m_JpegQuality;
    const int defaultKind = CImagePrompt().m_FormatKind;
    // The stored bit count of 8 reaches the dialog for bmp, tif and png; jpg, gif and tga get 0
    // instead. The stored quality of 42 is passed on for jpg alone.
    const Case cases[] = {
        {"a.bmp", 8, defaultKind, unset}, {"a.tif", 8, 8, unset}, {"a.jpg", 0, 1, 42},
        {"a.gif", 0, 2, unset},           {"a.tga", 0, 2, unset}, {"a.png", 8, 0, unset},
    };
    for (const Case& c : cases) {
        // Set anew in each round, so no range can carry over from the round before.
        settings.m_ExportRange = ExportRangePage;
        CDialogScript dialogs;
        dialogs.Answer("CImagePrompt", [this](CWnd& dialog) {
            m_Prompt.emplace(static_cast<CImagePrompt&>(dialog));
            return IDCANCEL;
        });
        CExportFileScript files;
        files.Answer(m_Folder.File(c.name));
        m_Window.document.OnExportGraphicFile();
        // The value is read through m_Prompt below, so the test has to stop if no dialog came.
        ASSERT_TRUE(m_Prompt) << c.name;
        EXPECT_EQ(m_Prompt->width, 321) << c.name;
        EXPECT_EQ(m_Prompt->height, 123) << c.name;
        EXPECT_EQ(m_Prompt->bitCount, c.bitCount) << c.name;
        EXPECT_EQ(m_Prompt->useZoom, 0) << c.name;
        EXPECT_EQ(m_Prompt->useViewZoom, 1) << c.name;
        EXPECT_EQ(m_Prompt->range, ExportRangePage) << c.name;
        EXPECT_EQ(m_Prompt->formatKind, c.formatKind) << c.name;
        EXPECT_EQ(m_Prompt->jpegQuality, c.jpegQuality) << c.name;
        EXPECT_EQ(m_Prompt->extraOption, 7) << c.name;
        EXPECT_EQ(m_Prompt->page, m_Window.document.GetDrawing().GetPage(0)) << c.name;
        EXPECT_DOUBLE_EQ(m_Prompt->viewZoom, m_Window.Context().GetZoom()) << c.name;
        EXPECT_TRUE(m_Prompt->hasPreview) << c.name;
        // Emptied so that a round whose dialog fails to open cannot pass on the members of the
        // previous one.
        m_Prompt.reset();
    }
}

// The order of the rounds matters, as the selection made in the second one stays. The setting is
// made once before the loop: the second round still gets the selection range, so the replacement
// used in the first was not stored.
TEST_F(GraphicExportTest, TheSelectionRangeBecomesTheFiguresWhenNothingIsSelected)
{
    GetAppSettings().m_ExportRange = ExportRangeSelection;
    for (bool select : {false, true}) {
        if (select)
            m_Window.view.SelectFigure(m_Window.m_pRed);
        CDialogScript dialogs;
        dialogs.Answer("CImagePrompt", [this](CWnd& dialog) {
            m_Prompt.emplace(static_cast<CImagePrompt&>(dialog));
            return IDCANCEL;
        });
        CExportFileScript files;
        files.Answer(m_Folder.File("a.png"));
        m_Window.document.OnExportGraphicFile();
        ASSERT_TRUE(m_Prompt);
        EXPECT_EQ(m_Prompt->range, select ? ExportRangeSelection : ExportRangeFigures);
        m_Prompt.reset();
    }
}

// The preview source is called from inside the scripted dialog, as the dialog's own code would do.
// The choices left in the prompt at OK then decide the file, which lets the test compare the
// preview with the file.
TEST_F(GraphicExportTest, ThePreviewOfTheDialogIsTheRenderingOfItsChoices)
{
    CDialogScript dialogs;
    std::optional<BitmapPicture> preview;
    dialogs.Answer("CImagePrompt", [&preview](CWnd& dialog) {
        auto& prompt = static_cast<CImagePrompt&>(dialog);
        prompt.m_Range = ExportRangePage;
        prompt.m_UseZoom = 1;
        prompt.m_UseViewZoom = 0;
        prompt.m_BitCount = 1;
        // Starts at zero, so the sizes checked below must have been filled in by the call.
        SIZE size{0, 0};
        // If no bitmap is made, the preview stays empty and the assertion after the export reports
        // it.
        if (std::unique_ptr<CBitmap> bitmap = prompt.m_pPreviewSource->MakeImagePreview(prompt, size))
            preview = ReadPicture(*bitmap);
        EXPECT_EQ(size.cx, 101);
        EXPECT_EQ(size.cy, 51);
        // A picture of 2^24 pixels is previewed reduced, its size told in full.
        prompt.m_UseZoom = 0;
        // With the zoom switched off, width and height decide the size. 4096 reduced to at most
        // 1024 is a quarter or less of the full width, while the size reported stays 4096.
        prompt.m_Width = 4096;
        prompt.m_Height = 4096;
        std::unique_ptr<CBitmap> large = prompt.m_pPreviewSource->MakeImagePreview(prompt, size);
        EXPECT_EQ(size.cx, 4096);
        EXPECT_EQ(size.cy, 4096);
        EXPECT_TRUE(large && ReadPicture(*large).width <= 1024);
        // With the zoom switched on again these 200 x 200 pixels do not count: the file still
        // comes out at 101 x 51.
        prompt.m_Width = 200;
        prompt.m_Height = 200;
        prompt.m_UseZoom = 1;
        return IDOK;
    });
    CExportFileScript files;
    files.Answer(m_Folder.File("out.png"));
    m_Window.document.OnExportGraphicFile();
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->width, 101);
    EXPECT_EQ(preview->height, 51);
    // One bit per pixel leaves black and white, so the red and blue figures must have been reduced
    // to these two.
    EXPECT_EQ(preview->Colors(), (std::set<DWORD>{0, 0xFFFFFF}));
    // The file has the size the preview showed, at one bit.
    EXPECT_EQ(PillowDescription(m_Folder.File("out.png")), "PNG 1 101 51 2\n");
    // The choices are kept for the next export.
    EXPECT_EQ(GetAppSettings().m_ExportBitCount, 1);
    EXPECT_EQ(GetAppSettings().m_ExportRange, ExportRangePage);
}

// A path that is passed in replaces the file dialog, which is why no file script is set up. The
// options dialog still comes.
TEST_F(GraphicExportTest, SaveAsHandsAPicturePathToTheExportWithoutTheFileDialog)
{
    CDialogScript dialogs;
    AcceptOptions(dialogs);
    const std::string path = m_Folder.File("saved.tga");
    m_Window.document.ExportGraphicFile(path.c_str());
    EXPECT_EQ(PillowDescription(path).substr(0, 8), "TGA RGB ");
}

// No options dialog is scripted, because DXF goes straight from the file name to the writer.
TEST_F(GraphicExportTest, AChosenDxfFileIsWrittenByTheDxfWriter)
{
    CExportFileScript files;
    files.Answer(m_Folder.File("a.dxf"));
    m_Window.document.OnExportGraphicFile();
    // The list is asserted to hold one entry before that entry is read, which also shows that no
    // second file was left beside it.
    const std::vector<std::string> written = m_Folder.List();
    ASSERT_EQ(written.size(), 1u);
    EXPECT_NE(written[0].find("a.dxf"), std::string::npos);
}

// Each script answers one dialog class, so a name that opened another dialog would not get its
// answer. EMF shares the picture dialog, while both spellings of the HTML extension lead to the
// HTML one. All are cancelled, so the folder stays empty.
TEST_F(GraphicExportTest, VectorAndHtmlNamesOpenTheirOwnOptionsDialogs)
{
    struct Case {
        const char* name;
        const char* dialog;
    };
    const Case cases[] = {
        {"a.emf", "CImagePrompt"},
        {"a.eps", "CEPSProp"},
        {"a.htm", "CHTMLProp"},
        {"a.html", "CHTMLProp"},
    };
    for (const Case& c : cases) {
        CDialogScript dialogs;
        dialogs.Answer(c.dialog, [](CWnd&) { return IDCANCEL; });
        CExportFileScript files;
        files.Answer(m_Folder.File(c.name));
        m_Window.document.OnExportGraphicFile();
    }
    EXPECT_TRUE(m_Folder.List().empty());
}

} // namespace

namespace {

// The document is made without the window that the other tests use. The path is passed in, so the
// message box is the one thing that comes up before the export gives up.
TEST(GraphicExportWithoutViewTest, ADocumentWithoutDrawingWindowSaysSoAndWritesNothing)
{
    CSchematDoc document;
    ASSERT_TRUE(document.OnNewDocument());
    CScratchFolder folder;
    CMessageBoxScript boxes;
    boxes.Answer(IDOK, "There is no drawing window whose page could be exported.");
    const std::string path = folder.File("a.png");
    document.ExportGraphicFile(path.c_str());
    EXPECT_TRUE(folder.List().empty());
}

} // namespace
