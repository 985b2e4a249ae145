// Inserting picture files: the kind of each extension, one figure of each kind at the window
// centre in one step, the connection a connection mode makes, and the failures reported.

#include "commands/commands_fixture.h"
#include "commands/picture_file_kind.h"
#include "figures/group_figure.h"
#include "platform/dialogs/file_dialog.h"
#include "platform/files/file_access.h"
#include "support/message_box_script.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr UINT IDS_INSERT_PICTURE_FAILED = 33171;

std::string CorpusFile(const std::string& name)
{
    const char* root = std::getenv("SCHEMOGRAPH_CORPUS");
    return (std::filesystem::path(root && *root ? root : SCHEMOGRAPH_CORPUS) / name).string();
}

std::string PictFixture()
{
    return (std::filesystem::path(SCHEMOGRAPH_TEST_DATA) / "exchange" / "fuzz" / "pict" /
            "shapes.pict")
        .string();
}

CDPoint BoundsCentre(CFigure* figure)
{
    return {(figure->GetBoundsMin().x + figure->GetBoundsMax().x) / 2,
            (figure->GetBoundsMin().y + figure->GetBoundsMax().y) / 2};
}

} // namespace

TEST(InsertPicture, ExtensionsGiveTheirKindsInAnyLetterCase)
{
    struct Case {
        const char* extension;
        int full;
        int limited;
    };
    const Case cases[] = {
        {"bmp", 1, 1}, {"JpG", 4, 4}, {"gif", 4, 4}, {"WMF", 2, 0}, {"emf", 3, 0},
        {"pct", 5, 5}, {"tif", 8, 8}, {"tiff", 8, 8}, {"png", 9, 9}, {"TGA", 10, 0},
        {"xyz", 0, 0}, {"", 0, 0},     {"dxf", 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CSchematView::PictureFileKindOf(c.extension, FALSE), c.full) << c.extension;
        EXPECT_EQ(CSchematView::PictureFileKindOf(c.extension, TRUE), c.limited) << c.extension;
    }
}

TEST(InsertPicture, EachKindMakesOneSelectedFigureAtTheWindowCentreInOneStep)
{
    struct Case {
        std::string path;
        int kind;
        FigureType type;
    };
    const Case cases[] = {
        {CorpusFile("bmp/basn2c08.bmp"), PictureFileKind::Bmp, FigureType::Picture},
        {CorpusFile("wmf/ImageMagick/clock.wmf"), PictureFileKind::Wmf, FigureType::Metafile},
        {CorpusFile("emf/pyemf3/test-drawing1.emf"), PictureFileKind::Emf, FigureType::Metafile},
        {CorpusFile("gif/255-codes.gif"), PictureFileKind::JpegGif, FigureType::Picture},
        {CorpusFile("jpeg/blank_800x280.jpg"), PictureFileKind::JpegGif, FigureType::Picture},
        {PictFixture(), PictureFileKind::Pict, FigureType::Group},
        {CorpusFile("tiff/extra_bits_rgb_8b.tiff"), PictureFileKind::Tiff, FigureType::Picture},
        {CorpusFile("png/basn2c08.png"), PictureFileKind::Png, FigureType::Picture},
        {CorpusFile("tga/b5-cmap.tga"), PictureFileKind::Tga, FigureType::Picture},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        CommandsWindow window;
        CFigure* box = window.Box({100, 100});
        window.Select({box});
        // Scrolled off the page origin: the middle of the window, not of the page.
        window.view.ScrollToPosition(120, 80, TRUE);
        const auto before = window.Model();
        const int steps = window.History().GetStepCount();
        window.view.InsertPictureFile(c.path, c.kind);
        EXPECT_EQ(window.History().GetStepCount(), steps + 1);
        const std::vector<CFigure*> order = window.Order();
        ASSERT_EQ(order.size(), 2u);
        CFigure* inserted = order[1];
        EXPECT_EQ(inserted->GetType(), c.type);
        ASSERT_EQ(window.view.GetSelection().size(), 1u);
        EXPECT_EQ(window.view.GetSelection()[0]->pFigure, inserted);
        const CDPoint centre = window.view.CenterInDocument();
        // A group of shapes has its pin, the middle of the picture's frame, there.
        const CDPoint placed = c.type == FigureType::Group
                                   ? CDPoint(inserted->OriginX.GetValue(), inserted->OriginY.GetValue())
                                   : BoundsCentre(inserted);
        EXPECT_NEAR(placed.x, centre.x, 1.0);
        EXPECT_NEAR(placed.y, centre.y, 1.0);
        window.ExpectUndoRedo(before, window.Model());
    }
}

TEST(InsertPicture, APictPictureBecomesEditableShapesOfItsFrame)
{
    CommandsWindow window;
    window.view.InsertPictureFile(PictFixture(), PictureFileKind::Pict);
    ASSERT_EQ(window.Order().size(), 1u);
    auto* group = dynamic_cast<CGroupFigure*>(window.Order()[0]);
    ASSERT_NE(group, nullptr);
    // Rectangle twice, oval twice, arc twice.
    EXPECT_EQ(group->GetChildCount(), 6u);
    EXPECT_GT(group->Width.GetValue(), 0.0);
    EXPECT_EQ(group->LocPinX.GetValue(), group->Width.GetValue() / 2);
}

TEST(InsertPicture, SmartConnectionJoinsTheSelectedRectangleInTheSameStep)
{
    CommandsWindow window;
    CFigure* box = window.Box({100, 100});
    CFigure* guide = window.Guide(900);
    window.Run(command_ids::kSmartConnection);
    window.Select({guide, box});
    const auto before = window.Model();
    const int steps = window.History().GetStepCount();
    window.view.InsertPictureFile(CorpusFile("png/basn2c08.png"), PictureFileKind::Png);
    EXPECT_EQ(window.History().GetStepCount(), steps + 1);
    const std::vector<CFigure*> order = window.Order();
    ASSERT_EQ(order.size(), 4u); // box, picture, connector, guide
    EXPECT_EQ(order[2]->GetBeginConnect(), box);
    EXPECT_EQ(order[2]->GetEndConnect(), order[1]);
    window.ExpectUndoRedo(before, window.Model());

    // Only a guide selected: nothing is connected.
    CommandsWindow alone;
    CFigure* onlyGuide = alone.Guide(900);
    alone.Run(command_ids::kSmartConnection);
    alone.Select({onlyGuide});
    alone.view.InsertPictureFile(CorpusFile("png/basn2c08.png"), PictureFileKind::Png);
    EXPECT_EQ(alone.Order().size(), 2u);
}

TEST(InsertPicture, UnreadableFilesAreReportedWithoutAStep)
{
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "insert_picture_test";
    std::filesystem::create_directories(folder);
    const std::string truncated = (folder / "truncated.png").string();
    {
        std::ifstream in(CorpusFile("png/basn2c08.png"), std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::ofstream(truncated, std::ios::binary) << bytes.substr(0, bytes.size() / 2);
    }
    const std::string corrupt = (folder / "corrupt.emf").string();
    std::ofstream(corrupt, std::ios::binary) << std::string(200, 'x');
    const std::string shortPict = (folder / "short.pct").string();
    std::ofstream(shortPict, std::ios::binary) << std::string(100, '\0');
    struct Case {
        std::string path;
        int kind;
    };
    const Case cases[] = {
        {(folder / "missing.bmp").string(), PictureFileKind::Bmp},
        {truncated, PictureFileKind::Png},
        {corrupt, PictureFileKind::Emf},
        {corrupt, PictureFileKind::Wmf},
        {shortPict, PictureFileKind::Pict},
        {(folder / "missing.tga").string(), PictureFileKind::Tga},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        CommandsWindow window;
        CFigure* box = window.Box({100, 100});
        window.Select({box});
        const auto before = window.Model();
        const int steps = window.History().GetStepCount();
        {
            CMessageBoxScript script;
            script.Answer(IDOK, IDS_INSERT_PICTURE_FAILED);
            window.view.InsertPictureFile(c.path, c.kind);
        }
        EXPECT_EQ(window.History().GetStepCount(), steps);
        EXPECT_EQ(window.Order().size(), 1u);
        ASSERT_EQ(window.view.GetSelection().size(), 1u);
        EXPECT_EQ(window.view.GetSelection()[0]->pFigure, box);
    }
    // A kind without reader changes nothing and says nothing.
    CommandsWindow window;
    window.view.InsertPictureFile(PictFixture(), PictureFileKind::Vsd);
    EXPECT_TRUE(window.Order().empty());
    std::filesystem::remove_all(folder);
}

TEST(InsertPicture, TheDialogsFilterAndTheChosenFileIsInserted)
{
    EXPECT_EQ(CSchematView::BuildPictureFilter(FALSE),
              "All supported formats|*.bmp;*.jpg;*.gif;*.wmf;*.emf;*.pct;*.tif;*.tiff;*.png;*.tga|"
              "Windows Bitmap (*.bmp)|*.bmp|Windows Metafiles (*.wmf)|*.wmf|"
              "Enhanced Metafiles (*.emf)|*.emf|JPEG Files (*.jpg)|*.jpg|GIF Files (*.gif)|*.gif|"
              "Macintosh PICT Files (*.pct)|*.pct|TIFF Files (*.tif, *.tiff)|*.tif; *tiff|"
              "PNG Files (*.png)|*.png|TARGA Files (*.tga)|*.tga||");
    EXPECT_EQ(CSchematView::BuildPictureFilter(TRUE),
              "All supported formats|*.bmp;*.jpg;*.gif;*.pct;*.tif;*.png|"
              "Windows Bitmap (*.bmp)|*.bmp|JPEG Files (*.jpg)|*.jpg|GIF Files (*.gif)|*.gif|"
              "Macintosh PICT Files (*.pct)|*.pct|TIFF Files (*.tif, *.tiff)|*.tif; *tiff|"
              "PNG Files (*.png)|*.png||");

    CommandsWindow window;
    EXPECT_TRUE(window.IsEnabled(33060));
    EXPECT_TRUE(window.IsEnabled(32794));
    CFileDialogHook& hook = CFileDialogHook::Get();
    hook.Reset();
    hook.BeginScript();
    // A chosen PNG comes in; an extension of no kind is reported; Cancel moves the current
    // folder to where the dialog was.
    hook.ScriptAnswer(CorpusFile("png/basn2c08.png"));
    window.Run(33060);
    EXPECT_EQ(window.Order().size(), 1u);
    const std::string xyz = CorpusFile("png/picture.xyz");
    hook.ScriptAnswer(xyz);
    {
        CMessageBoxScript script;
        script.Answer(IDOK, "Cannot open the file " + xyz + ".");
        window.Run(33060);
    }
    EXPECT_EQ(window.Order().size(), 1u);
    // The limited dialog has no kind for a metafile.
    hook.ScriptAnswer(CorpusFile("emf/pyemf3/test-drawing1.emf"));
    {
        CMessageBoxScript script;
        script.Answer(IDOK, "Cannot open the file " + CorpusFile("emf/pyemf3/test-drawing1.emf") + ".");
        window.Run(32794);
    }
    const std::string kept = GetCurrentFolder();
    const std::string elsewhere = std::filesystem::temp_directory_path().string();
    hook.ScriptAnswer(CFileDialogAnswer{{}, elsewhere});
    window.Run(33060);
    EXPECT_EQ(std::filesystem::path(GetCurrentFolder()), std::filesystem::path(elsewhere));
    SetCurrentFolder(kept);
    EXPECT_EQ(window.Order().size(), 1u);
    hook.Reset();
}
