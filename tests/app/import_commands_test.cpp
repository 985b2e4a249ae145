// File > Import: pictures as new drawings (the dialog's files in order, the folder it showed,
// one message for the files that give none), the Open command's pictures, and the corpus.

#include "app/app_settings.h"
#include "app/document_windows_fixture.h"
#include "core/formula_names.h"
#include "core/length_text.h"
#include "platform/dialogs/import_outline_dlg.h"
#include "support/framework_driver.h"
#include "figures/group_figure.h"
#include "library/library.h"
#include "platform/dialogs/open_file_dialog.h"
#include "platform/files/file_access.h"
#include "platform/framework/string_table.h"
#include "support/message_box_script.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string Corpus(const std::string& relative)
{
    return std::string(SCHEMOGRAPH_CORPUS) + "/" + relative;
}

/// The figures of the drawing's shown group, by type.
std::vector<FigureType> FigureTypesOf(CSchematView* view)
{
    std::vector<FigureType> types;
    if (!view || !view->GetShownFigure())
        return types;
    for (const auto& child : view->GetShownFigure()->GetChildren())
        types.push_back(child->GetType());
    return types;
}

/// The first few files of a corpus folder, by name.
std::vector<std::string> FirstFiles(const std::string& folder, std::size_t count)
{
    std::vector<std::string> files;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(Corpus(folder), error)) {
        const std::string name = entry.path().filename().string();
        if (entry.is_regular_file() && name.find("LICENSE") == std::string::npos &&
            name.find("README") == std::string::npos)
            files.push_back(entry.path().string());
    }
    std::sort(files.begin(), files.end());
    files.resize(std::min(files.size(), count));
    return files;
}

} // namespace

TEST_F(DocumentWindowsTest, GraphicFileMakesOneDrawingPerPictureFromTheStartTemplate)
{
    ASSERT_TRUE(Start("ShowStartDlg=0\n", {"--dde"})); // StartUsingTemplate on by default
    const std::size_t before = LiveDocuments().size();
    // A ".tiff" is imported like a ".tif"; the dialog's files are taken in its order.
    fs::copy_file(Corpus("tiff/minisblack-1c-8b.tiff"), m_Folder.File("scan.tiff"));
    const std::vector<std::string> paths = {Corpus("bmp/basi0g01.bmp"),
                                            Corpus("png/basi0g01.png"),
                                            m_Folder.File("scan.tiff")};
    for (const std::string& path : paths)
        ASSERT_TRUE(fs::exists(path)) << path;
    CFileDialogHook::Get().ScriptAnswer(CFileDialogAnswer{paths, m_Folder.GetPath()});
    {
        CMessageBoxScript boxes; // none expected
        EXPECT_TRUE(FrameworkDriver::SendCommand(&Main(), 33064));
        EXPECT_TRUE(boxes.GetAnsweredBoxes().empty());
    }
    const std::vector<CSchematDoc*> documents = LiveDocuments();
    ASSERT_EQ(documents.size(), before + paths.size());
    for (std::size_t i = before; i < documents.size(); ++i) {
        SCOPED_TRACE(paths[i - before]);
        EXPECT_EQ(documents[i]->GetPathName(), "");
        EXPECT_EQ(FigureTypesOf(ViewOf(documents[i])), std::vector{FigureType::Picture});
    }
    // The folder the dialog showed becomes current.
    EXPECT_EQ(fs::path(GetCurrentFolder()), fs::path(m_Folder.GetPath()));
}

TEST_F(DocumentWindowsTest, GraphicFileNamesTheFilesThatGaveNoDrawingInOneMessage)
{
    StartEmpty();
    m_Folder.WriteFile("noise.png", std::string(300, '\x5a'));
    m_Folder.WriteFile("plan.dxf", "0\nEOF\n");
    const std::vector<std::string> paths = {m_Folder.File("noise.png"),
                                            Corpus("gif/255-codes.gif"), m_Folder.File("plan.dxf"),
                                            m_Folder.File("notes.xyz")};
    m_Folder.WriteFile("notes.xyz", "x");
    CFileDialogHook::Get().ScriptAnswer(CFileDialogAnswer{paths, m_Folder.GetPath()});
    CMessageBoxScript boxes;
    boxes.Answer(IDOK); // its text is checked below
    FrameworkDriver::SendCommand(&Main(), 33064);
    ASSERT_EQ(boxes.GetAnsweredBoxes().size(), 1u);
    const std::string& text = boxes.GetAnsweredBoxes()[0].request.text;
    EXPECT_EQ(text.rfind("These files were not imported:", 0), 0u) << text;
    EXPECT_NE(text.find(paths[0]), std::string::npos);
    EXPECT_NE(text.find(paths[2]), std::string::npos);
    EXPECT_NE(text.find(paths[3]), std::string::npos);
    EXPECT_EQ(text.find(paths[1]), std::string::npos);
    EXPECT_EQ(boxes.GetAnsweredBoxes()[0].request.type, MB_OK | MB_ICONEXCLAMATION);
    // Only the readable picture left a drawing.
    ASSERT_EQ(LiveDocuments().size(), 1u);
    EXPECT_EQ(FigureTypesOf(ViewOf(LiveDocuments()[0])), std::vector{FigureType::Picture});
}

TEST_F(DocumentWindowsTest, CancellingGraphicFileStillMakesTheShownFolderCurrent)
{
    StartEmpty();
    SetCurrentFolder("/");
    CFileDialogHook::Get().ScriptAnswer(CFileDialogAnswer{{}, m_Folder.GetPath()});
    m_App->OnImportGraphicFile();
    EXPECT_EQ(fs::path(GetCurrentFolder()), fs::path(m_Folder.GetPath()));
    EXPECT_TRUE(LiveDocuments().empty());
    EXPECT_NE(CSchematApp::BuildGraphicFileFilter().find("(*.tif, *.tiff)|*.tif;*.tiff|"),
              std::string::npos);
}

// Every picture kind of the corpus gives a drawing holding the picture or a reason, and
// never leaves an empty drawing behind.
TEST_F(DocumentWindowsTest, CorpusPicturesGiveADrawingOrAReason)
{
    StartEmpty();
    for (const char* folder : {"bmp", "png", "gif", "jpeg", "tiff", "tga", "emf", "wmf"}) {
        for (const std::string& path : FirstFiles(folder, 3)) {
            SCOPED_TRACE(path);
            const std::size_t before = LiveDocuments().size();
            std::string reason;
            CMessageBoxScript boxes;
            CSchematDoc* document = m_App->ImportPictureAsDrawing(path, reason);
            FrameworkDriver::RunIdle();
            if (document) {
                EXPECT_EQ(LiveDocuments().size(), before + 1);
                EXPECT_EQ(FigureTypesOf(ViewOf(document)).size(), 1u);
                document->OnCloseDocument();
                FrameworkDriver::RunIdle();
            } else {
                EXPECT_FALSE(reason.empty());
                EXPECT_EQ(LiveDocuments().size(), before);
            }
        }
    }
}

// The Open command and the command line open a readable picture as a new drawing holding it.
TEST_F(DocumentWindowsTest, OpeningAPictureMakesADrawingHoldingIt)
{
    StartEmpty();
    fs::copy_file(Corpus("bmp/basi0g01.bmp"), m_Folder.File("photo.BMP"));
    EXPECT_TRUE(m_App->OpenFileFromCommandLine(m_Folder.File("photo.BMP").c_str()));
    ASSERT_EQ(LiveDocuments().size(), 1u);
    EXPECT_EQ(FigureTypesOf(ViewOf(LiveDocuments()[0])), std::vector{FigureType::Picture});
}

// The text-data options travel between the settings and the dialog in the decimal variant of
// the measurement unit; a distance that cannot be read keeps its value.
TEST(ImportOutlineOptions, DistancesGoThroughTheDecimalUnitAndUnreadableTextKeepsTheOld)
{
    OutlineImportSettings settings;
    settings.format = 1;
    settings.fieldSeparator = '\t';
    const double foot = ParseLength("1", kUnitFeetDecimal);
    ASSERT_GT(foot, 3000.0);
    settings.distanceX = 1.5 * foot;
    settings.distanceY = 254.0; // 1 in
    settings.connectType = 1;
    settings.arrange = 1;
    CImportOutline dialog;
    CSchematApp::FillImportOutline(dialog, settings, kUnitFeetDecimalInches);
    EXPECT_EQ(dialog.m_nFormat, 1);
    EXPECT_EQ(dialog.m_cFieldSeparator, '\t');
    EXPECT_EQ(dialog.m_nConnectType, 1);
    EXPECT_EQ(dialog.m_nArrange, 1);
    // Feet with inches show as decimal feet.
    EXPECT_EQ(dialog.m_strDistanceX.rfind("1.5", 0), 0u) << dialog.m_strDistanceX;
    EXPECT_EQ(dialog.m_strDistanceX.find('"'), std::string::npos) << dialog.m_strDistanceX;

    struct Case {
        const char* typed;
        double expected;
    };
    const Case cases[] = {
        {"2", 2 * foot}, {"0.5", 0.5 * foot}, {"wide", 1.5 * foot}, {"", 1.5 * foot}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        OutlineImportSettings read = settings;
        CImportOutline typed;
        CSchematApp::FillImportOutline(typed, settings, kUnitFeetDecimalInches);
        typed.m_strDistanceX = c.typed;
        typed.m_cCommentChar = '#';
        CSchematApp::ReadImportOutline(typed, read, kUnitFeetDecimalInches);
        EXPECT_NEAR(read.distanceX, c.expected, 1e-6);
        // Shown with four decimals of a foot, the other distance reads back that close.
        EXPECT_NEAR(read.distanceY, 254.0, 0.0001 * foot);
        EXPECT_EQ(read.commentChar, '#');
    }
}

TEST_F(DocumentWindowsTest, ATextDataFileGivesADrawingTitledAfterItAndAHugeOneIsRefused)
{
    StartEmpty();
    m_Folder.WriteFile("plant.list.txt", "Pump,Valve\n");
    {
        // Without a Template line the drawing starts empty and the errors are reported.
        CMessageBoxScript boxes;
        boxes.Answer(IDOK, 33371);
        EXPECT_TRUE(m_App->ImportTextDataFile(m_Folder.File("plant.list.txt")));
    }
    ASSERT_EQ(LiveDocuments().size(), 1u);
    EXPECT_EQ(LiveDocuments()[0]->GetTitle(), "plant");
    EXPECT_TRUE(LiveDocuments()[0]->IsModified());

    // Over 64 MiB: refused before anything is read (the file is sparse).
    const std::string huge = m_Folder.File("huge.txt");
    m_Folder.WriteFile("huge.txt", "");
    fs::resize_file(huge, (std::uintmax_t{64} << 20) + 1);
    {
        CMessageBoxScript boxes;
        boxes.Answer(IDOK, "The text file is too large to import (more than 64 MB).\n" + huge);
        EXPECT_FALSE(m_App->ImportTextDataFile(huge));
    }
    // A file that gives fewer bytes than its size says (a kernel attribute file claims a page)
    // is reported and makes no drawing.
    const std::string claimsMore = "/sys/devices/system/cpu/online";
    ASSERT_TRUE(fs::exists(claimsMore)) << "the test needs sysfs";
    ASSERT_GT(fs::file_size(claimsMore), 100u);
    const std::string shortFile = m_Folder.File("short.txt");
    fs::create_symlink(claimsMore, shortFile);
    {
        CMessageBoxScript boxes;
        boxes.Answer(IDOK, "The text file could not be read whole.\n" + shortFile);
        EXPECT_FALSE(m_App->ImportTextDataFile(shortFile));
    }
    EXPECT_EQ(LiveDocuments().size(), 1u);
    // Cancelling the options imports nothing and leaves the settings alone.
    const double distance = GetAppSettings().m_OutlineImport.distanceX;
    CDialogScript dialogs;
    dialogs.Answer("CImportOutline", [](CWnd& window) {
        dynamic_cast<CImportOutline&>(window).m_strDistanceX = "9";
        return IDCANCEL;
    });
    m_App->ImportTextData(m_Folder.File("plant.list.txt").c_str());
    EXPECT_EQ(GetAppSettings().m_OutlineImport.distanceX, distance);
    EXPECT_EQ(LiveDocuments().size(), 1u);
}

// Metafiles, PICT pictures and DXF drawings become drawings through the view's picture
// insertion: a metafile figure or a group of shapes; a DXF brings its colours and paper.
TEST_F(DocumentWindowsTest, MetafilesPictPicturesAndDxfDrawingsBecomeDrawings)
{
    StartEmpty();
    m_Folder.WriteFile("plan.dxf", "0\nSECTION\n2\nENTITIES\n0\nLINE\n8\n0\n10\n0\n20\n0\n11\n100\n"
                                   "21\n50\n0\nCIRCLE\n8\n0\n10\n50\n20\n50\n40\n20\n0\nENDSEC\n"
                                   "0\nEOF\n");
    fs::copy_file(std::string(SCHEMOGRAPH_TEST_DATA) + "/exchange/fuzz/pict/shapes.pict",
                  m_Folder.File("shapes.pct"));
    struct Case {
        std::string path;
        FigureType type;
    };
    const Case cases[] = {
        {Corpus("wmf/ImageMagick/clock.wmf"), FigureType::Metafile},
        {m_Folder.File("shapes.pct"), FigureType::Group},
        {m_Folder.File("plan.dxf"), FigureType::Group},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const std::size_t before = LiveDocuments().size();
        std::string reason;
        CMessageBoxScript none;
        CSchematDoc* document = m_App->ImportPictureAsDrawing(c.path, reason);
        ASSERT_NE(document, nullptr) << reason;
        EXPECT_TRUE(reason.empty());
        EXPECT_EQ(LiveDocuments().size(), before + 1);
        EXPECT_EQ(FigureTypesOf(ViewOf(document)), std::vector{c.type});
    }
    // The DXF's drawing took the DXF colours: colour 1 is red.
    EXPECT_EQ(LiveDocuments().back()->GetDrawing().GetColor(1), RGB(255, 0, 0));
    // The trace files of a read drawing are gone.
    EXPECT_FALSE(fs::exists(m_Folder.File("plan.dxf.out")));
    EXPECT_FALSE(fs::exists(m_Folder.File("plan.dxf.err")));
}

// File Open of a DXF drawing and of a metafile gives drawings; one that cannot be read leaves
// none and says why.
TEST_F(DocumentWindowsTest, OpeningADxfOrAMetafileMakesADrawingAndAnUnreadableOneNone)
{
    StartEmpty();
    m_Folder.WriteFile("site.DXF", "0\nSECTION\n2\nENTITIES\n0\nLINE\n8\n0\n10\n0\n20\n0\n11\n10\n"
                                   "21\n10\n0\nENDSEC\n0\nEOF\n");
    fs::copy_file(Corpus("wmf/ImageMagick/clock.wmf"), m_Folder.File("clock.wmf"));
    EXPECT_TRUE(m_App->OpenFileFromCommandLine(m_Folder.File("site.DXF").c_str()));
    EXPECT_TRUE(m_App->OpenFileFromCommandLine(m_Folder.File("clock.wmf").c_str()));
    ASSERT_EQ(LiveDocuments().size(), 2u);
    EXPECT_EQ(FigureTypesOf(ViewOf(LiveDocuments()[0])), std::vector{FigureType::Group});
    EXPECT_EQ(FigureTypesOf(ViewOf(LiveDocuments()[1])), std::vector{FigureType::Metafile});

    m_Folder.WriteFile("broken.wmf", std::string(100, '\x07'));
    std::string reason;
    CMessageBoxScript none;
    EXPECT_EQ(m_App->ImportPictureAsDrawing(m_Folder.File("broken.wmf"), reason), nullptr);
    EXPECT_EQ(reason, LoadString(33171));
    FrameworkDriver::RunIdle();
    EXPECT_EQ(LiveDocuments().size(), 2u);
}

// The template a text-data file names is looked for below the templates folder; a name that is
// no template gives a plain drawing and the message of errors in the data.
TEST_F(DocumentWindowsTest, TextDataTakesTheTemplateItNamesFromASubFolderOfTheTemplates)
{
    StartEmpty();
    fs::create_directories(m_Folder.File("Templates/Plants"));
    GetAppSettings().m_strPathTemplate = m_Folder.File("Templates");
    {
        // A drawing file serves as a template as well; this one has its own page width.
        CSchematDoc source;
        ASSERT_TRUE(source.OnNewDocument());
        source.GetDrawing().SetPageWidth(1234.0);
        ASSERT_TRUE(source.OnSaveDocument(m_Folder.File("Templates/Plants/Pumps.sgt").c_str()));
    }
    struct Case {
        const char* name;
        double pageWidth;
        bool errors;
    };
    const Case cases[] = {
        {"Pumps.sgt", 1234.0, false},
        {"Pumps.sgd", 2100.0, true},
        {"Missing.sgt", 2100.0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_Folder.WriteFile("plant.txt", std::string("Template,\"") + c.name + "\"\r\n");
        const std::string kept = GetCurrentFolder();
        const std::size_t before = LiveDocuments().size();
        {
            CMessageBoxScript boxes;
            if (c.errors)
                boxes.Answer(IDOK, 33371);
            EXPECT_TRUE(m_App->ImportTextDataFile(m_Folder.File("plant.txt")));
            EXPECT_EQ(boxes.GetAnsweredBoxes().size(), c.errors ? 1u : 0u);
        }
        ASSERT_EQ(LiveDocuments().size(), before + 1);
        CSchematDoc* made = LiveDocuments().back();
        EXPECT_EQ(made->GetDrawing().GetPageWidth(), c.pageWidth);
        EXPECT_EQ(made->GetTitle(), "plant");
        EXPECT_EQ(GetCurrentFolder(), kept);
    }
}

TEST_F(DocumentWindowsTest, PowerPointImportEndsWhenTheObjectsLibraryCannotBeLoaded)
{
    StartEmpty();
    FreePptObjectsLibrary(); // the program folder here has no Data/PptObjs.sgl
    const std::string kept = GetCurrentFolder();
    {
        CMessageBoxScript boxes;
        boxes.Answer(IDOK, "Can't load library PptObjs.sgl.");
        EXPECT_TRUE(FrameworkDriver::SendCommand(&Main(), 33367));
        EXPECT_EQ(boxes.GetAnsweredBoxes().size(), 1u);
    }
    EXPECT_TRUE(CFileDialogHook::Get().GetAskedDialogs().empty());
    EXPECT_EQ(GetCurrentFolder(), kept);
    EXPECT_TRUE(LiveDocuments().empty());
}

TEST_F(DocumentWindowsTest, TheGraphicFileDialogIsThePreviewDialogWithTheOpenTitle)
{
    StartEmpty();
    CFileDialogHook::Get().ScriptAnswer(CFileDialogAnswer{{}, m_Folder.GetPath()});
    EXPECT_TRUE(FrameworkDriver::SendCommand(&Main(), 33064));
    ASSERT_EQ(CFileDialogHook::Get().GetAskedDialogs().size(), 1u);
    const auto& asked = CFileDialogHook::Get().GetAskedDialogs()[0];
    EXPECT_EQ(asked.title, LoadString(61440));
    EXPECT_EQ(asked.previewKinds, 0x07 | 0xE0);
    EXPECT_EQ(asked.filter, CSchematApp::BuildGraphicFileFilter());
}
