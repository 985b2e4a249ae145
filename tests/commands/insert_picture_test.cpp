// Inserting picture files: the kind of each extension, one figure of each kind at the window
// centre in one step, the connection a connection mode makes, and the failures reported; DXF
// drawings with their colours and set-up, Insert metafile, the quiet form, the corpus and the
// dialogs' previews.

#include "commands/commands_fixture.h"
#include "commands/picture_file_kind.h"
#include "document/drawing.h"
#include "exchange/dxf_palette.h"
#include "figures/group_figure.h"
#include "platform/dialogs/file_dialog.h"
#include "platform/dialogs/file_dialog_preview.h"
#include "platform/files/file_access.h"
#include "platform/framework/string_table.h"
#include "platform/gdi/bitmap.h"
#include "support/message_box_script.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// The same string serves two checks. A message-box script expects it by this id when the form with
// a message fails, and LoadString turns it into the reason the quiet form must return.
constexpr UINT IDS_INSERT_PICTURE_FAILED = 33171;

// The environment variable takes precedence over the build-time macro of the same name, and a
// variable set to an empty string counts as unset. Nothing checks that the path exists, and one
// test passes a name only for its extension.
std::string CorpusFile(const std::string& name)
{
    const char* root = std::getenv("SCHEMOGRAPH_CORPUS");
    return (std::filesystem::path(root && *root ? root : SCHEMOGRAPH_CORPUS) / name).string();
}

// Comes from the test data folder and not from CorpusFile, so pointing the corpus elsewhere does
// not change which picture the exact shape counts below are checked against.
std::string PictFixture()
{
    return (std::filesystem::path(SCHEMOGRAPH_TEST_DATA) / "exchange" / "fuzz" / "pict" /
            "shapes.pict")
        .string();
}

/// A folder of its own for the files one test writes, removed with it.
class ScratchFolder {
public:
    // The folder path depends only on the name, so two live objects with one name would share a
    // folder and wipe each other's files. Give each test a name of its own.
    explicit ScratchFolder(const std::string& name)
        : m_path(std::filesystem::temp_directory_path() / ("insert_picture_" + name))
    {
        // Clears what an interrupted earlier run may have left, since its destructor would not
        // have run. A stale file could otherwise stand where a test expects a missing one.
        std::filesystem::remove_all(m_path);
        std::filesystem::create_directories(m_path);
    }
    ~ScratchFolder() { std::filesystem::remove_all(m_path); }
    // A copy would hold the same path, and whichever object died first would delete the folder
    // under the other.
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    std::string Write(const std::string& name, const std::string& bytes) const
    {
        const std::filesystem::path path = m_path / name;
        // Binary mode keeps newlines and control bytes exactly as given. The stream is a
        // temporary, so it is flushed and closed at the end of this statement, and the file is
        // complete before its path is returned.
        std::ofstream(path, std::ios::binary) << bytes;
        return path.string();
    }
    // Only builds the path and creates nothing, which is how the tests name a file that is
    // missing.
    std::string File(const std::string& name) const { return (m_path / name).string(); }

private:
    std::filesystem::path m_path;
};

/// DXF text of group codes and values, one a line each.
std::string DxfText(std::initializer_list<std::pair<int, const char*>> pairs)
{
    // The pair {0, "LINE"} becomes "0\nLINE\n". Values are copied unchecked, so a test can also
    // write a malformed drawing, such as a coordinate with the text "one".
    std::string text;
    for (const auto& [code, value] : pairs)
        text += std::to_string(code) + "\n" + value + "\n";
    return text;
}

/// A header asking for A4 landscape paper (297 x 210 mm) in millimetres.
std::string DxfLandscapeHeader()
{
    // The section is closed with ENDSEC but the text has no EOF, so callers can append an ENTITIES
    // section or end the file themselves. On its own this asks for a page and draws nothing.
    return DxfText({{0, "SECTION"}, {2, "HEADER"},
                    {9, "$EXTMIN"}, {10, "0"}, {20, "0"},
                    {9, "$EXTMAX"}, {10, "297"}, {20, "210"},
                    {9, "$PLIMMAX"}, {10, "297"}, {20, "210"},
                    {9, "$MEASUREMENT"}, {70, "1"},
                    {0, "ENDSEC"}});
}

/// A landscape drawing of a red line and a circle.
std::string DxfDrawing()
{
    // Both shapes lie inside the 297 x 210 frame of the header: the line runs from (10, 10) to
    // (200, 150), and the circle about (150, 100) with radius 30 spans 120 to 180 across and 70 to
    // 130 up. Only the line has a colour number of its own.
    return DxfLandscapeHeader() +
           DxfText({{0, "SECTION"}, {2, "ENTITIES"},
                    {0, "LINE"}, {8, "0"}, {62, "1"}, {10, "10"}, {20, "10"}, {11, "200"}, {21, "150"},
                    {0, "CIRCLE"}, {8, "0"}, {10, "150"}, {20, "100"}, {40, "30"},
                    {0, "ENDSEC"}, {0, "EOF"}});
}

// The middle of the bounding box, which need not be the pin of a figure. Groups are therefore
// compared by OriginX and OriginY in the test of the kinds.
CDPoint BoundsCentre(CFigure* figure)
{
    return {(figure->GetBoundsMin().x + figure->GetBoundsMax().x) / 2,
            (figure->GetBoundsMin().y + figure->GetBoundsMax().y) / 2};
}

} // namespace

TEST(InsertPicture, ExtensionsGiveTheirKindsInAnyLetterCase)
{
    // The two numbers are the results with FALSE and with TRUE as the second argument, and 0 means
    // that the extension has no kind. Extensions are given without their dot.
    struct Case {
        const char* extension;
        int full;
        int limited;
    };
    // WMF, EMF and TGA have a kind only in the full set. DXF has none in either, although
    // InsertPictureFile accepts PictureFileKind::Dxf from a caller that names the kind itself.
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
    // The caller states the kind beside the path. Pixel formats must come in as Picture, both
    // metafile formats as Metafile and PICT as a group of shapes; JPEG and GIF share one kind.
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
        // A new window for each file keeps the figures, selection and steps of one kind out of the
        // checks on the next.
        CommandsWindow window;
        // An existing, selected box shows two things at once: the new figure goes after it in the
        // order, and the selection moves to the new figure instead of growing.
        CFigure* box = window.Box({100, 100});
        window.Select({box});
        // Scrolled off the page origin: the middle of the window, not of the page.
        window.view.ScrollToPosition(120, 80, TRUE);
        const auto before = window.Model();
        const int steps = window.History().GetStepCount();
        window.view.InsertPictureFile(c.path, c.kind);
        EXPECT_EQ(window.History().GetStepCount(), steps + 1);
        const std::vector<CFigure*> order = window.Order();
        // Has to be an ASSERT, because the next line indexes the second figure.
        ASSERT_EQ(order.size(), 2u);
        CFigure* inserted = order[1];
        EXPECT_EQ(inserted->GetType(), c.type);
        ASSERT_EQ(window.view.GetSelection().size(), 1u);
        EXPECT_EQ(window.view.GetSelection()[0]->pFigure, inserted);
        // Read after the insertion, while the view is still scrolled. The tolerance of 1.0 below
        // leaves room for rounding in the conversion between window and document positions.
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
    // A positive width is needed for the next check to mean anything: with a width of 0 a pin left
    // at 0 would pass as well. That check has no tolerance, as halving a double loses nothing
    // here.
    EXPECT_GT(group->Width.GetValue(), 0.0);
    EXPECT_EQ(group->LocPinX.GetValue(), group->Width.GetValue() / 2);
}

TEST(InsertPicture, SmartConnectionJoinsTheSelectedRectangleInTheSameStep)
{
    CommandsWindow window;
    CFigure* box = window.Box({100, 100});
    CFigure* guide = window.Guide(900);
    window.Run(command_ids::kSmartConnection);
    // The guide is selected ahead of the box on purpose. The connector must still begin at the
    // box, so taking simply the first selected figure would fail this test.
    window.Select({guide, box});
    const auto before = window.Model();
    const int steps = window.History().GetStepCount();
    window.view.InsertPictureFile(CorpusFile("png/basn2c08.png"), PictureFileKind::Png);
    EXPECT_EQ(window.History().GetStepCount(), steps + 1);
    const std::vector<CFigure*> order = window.Order();
    // The guide was made before the picture yet is expected last, so the picture and its connector
    // are found at indexes 1 and 2 and not at the end of the order.
    ASSERT_EQ(order.size(), 4u); // box, picture, connector, guide
    // Direction matters: the connector begins at the figure that was selected before and ends at
    // the new picture.
    EXPECT_EQ(order[2]->GetBeginConnect(), box);
    EXPECT_EQ(order[2]->GetEndConnect(), order[1]);
    window.ExpectUndoRedo(before, window.Model());

    // Only a guide selected: nothing is connected.
    CommandsWindow alone;
    CFigure* onlyGuide = alone.Guide(900);
    alone.Run(command_ids::kSmartConnection);
    alone.Select({onlyGuide});
    alone.view.InsertPictureFile(CorpusFile("png/basn2c08.png"), PictureFileKind::Png);
    // The two figures are the guide and the picture. A connector would make three.
    EXPECT_EQ(alone.Order().size(), 2u);
}

TEST(InsertPicture, UnreadableFilesAreReportedWithoutAStep)
{
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "insert_picture_test";
    std::filesystem::create_directories(folder);
    // Four kinds of failure are prepared here: a file that is absent, one cut short, one of the
    // wrong content and one too short for its format. The missing files are only named and never
    // written.
    const std::string truncated = (folder / "truncated.png").string();
    {
        std::ifstream in(CorpusFile("png/basn2c08.png"), std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Keeping the first half leaves a file that still begins as a real PNG, so it is the
        // incomplete data and not the signature that has to be noticed.
        std::ofstream(truncated, std::ios::binary) << bytes.substr(0, bytes.size() / 2);
    }
    const std::string corrupt = (folder / "corrupt.emf").string();
    std::ofstream(corrupt, std::ios::binary) << std::string(200, 'x');
    const std::string shortPict = (folder / "short.pct").string();
    // A PICT file starts with a 512-byte header, so 100 bytes end before any picture data could
    // begin.
    std::ofstream(shortPict, std::ios::binary) << std::string(100, '\0');
    struct Case {
        std::string path;
        int kind;
    };
    // The same corrupt file is tried as EMF and as WMF, because the kind passed in decides the
    // reader and the .emf extension does not protect the other one.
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
            // The script lives just for the call that raises the message, and names the string it
            // expects as well as the button to press.
            CMessageBoxScript script;
            script.Answer(IDOK, IDS_INSERT_PICTURE_FAILED);
            window.view.InsertPictureFile(c.path, c.kind);
        }
        // A failure must leave the step count, the figures and the selection alone. An empty step
        // would leave the user an Undo that changes nothing.
        EXPECT_EQ(window.History().GetStepCount(), steps);
        EXPECT_EQ(window.Order().size(), 1u);
        ASSERT_EQ(window.view.GetSelection().size(), 1u);
        EXPECT_EQ(window.view.GetSelection()[0]->pFigure, box);
    }
    // A kind without reader changes nothing and says nothing.
    CommandsWindow window;
    // No answer is scripted here, since a kind without a reader is passed over in silence, unlike
    // the failures above.
    window.view.InsertPictureFile(PictFixture(), PictureFileKind::Vsd);
    EXPECT_TRUE(window.Order().empty());
    std::filesystem::remove_all(folder);
}

TEST(InsertPicture, TheDialogsFilterAndTheChosenFileIsInserted)
{
    // The whole text is pinned, including order and spacing. Labels and patterns alternate between
    // bars, and a double bar closes the list.
    EXPECT_EQ(CSchematView::BuildPictureFilter(FALSE),
              "All supported formats|*.bmp;*.jpg;*.gif;*.wmf;*.emf;*.pct;*.tif;*.tiff;*.png;*.tga|"
              "Windows Bitmap (*.bmp)|*.bmp|Windows Metafiles (*.wmf)|*.wmf|"
              "Enhanced Metafiles (*.emf)|*.emf|JPEG Files (*.jpg)|*.jpg|GIF Files (*.gif)|*.gif|"
              "Macintosh PICT Files (*.pct)|*.pct|TIFF Files (*.tif, *.tiff)|*.tif; *tiff|"
              "PNG Files (*.png)|*.png|TARGA Files (*.tga)|*.tga||");
    // The limited list lacks the WMF, EMF and TARGA entries, the same kinds for which
    // PictureFileKindOf gives 0 when its second argument is TRUE.
    EXPECT_EQ(CSchematView::BuildPictureFilter(TRUE),
              "All supported formats|*.bmp;*.jpg;*.gif;*.pct;*.tif;*.png|"
              "Windows Bitmap (*.bmp)|*.bmp|JPEG Files (*.jpg)|*.jpg|GIF Files (*.gif)|*.gif|"
              "Macintosh PICT Files (*.pct)|*.pct|TIFF Files (*.tif, *.tiff)|*.tif; *tiff|"
              "PNG Files (*.png)|*.png||");

    CommandsWindow window;
    // Both commands are available in a window with no figures and no selection. 33060 opens the
    // full dialog and 32794 the limited one.
    EXPECT_TRUE(window.IsEnabled(33060));
    EXPECT_TRUE(window.IsEnabled(32794));
    // The hook is one shared object, so it is reset before use and again at the end; an answer
    // left over would otherwise reach a dialog of another test.
    CFileDialogHook& hook = CFileDialogHook::Get();
    hook.Reset();
    hook.BeginScript();
    // A chosen PNG comes in; an extension of no kind is reported; Cancel moves the current
    // folder to where the dialog was.
    hook.ScriptAnswer(CorpusFile("png/basn2c08.png"));
    window.Run(33060);
    EXPECT_EQ(window.Order().size(), 1u);
    // The extension alone decides here. The message is the one that names the path, not the
    // general failure string used when a reader rejects a file.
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
    // The current folder outlives the window, so it is kept here and put back after the check;
    // later tests would otherwise start in the temporary folder.
    const std::string kept = GetCurrentFolder();
    const std::string elsewhere = std::filesystem::temp_directory_path().string();
    // An answer without a file name stands for Cancel, and its second part is the folder the
    // dialog was showing at that moment.
    hook.ScriptAnswer(CFileDialogAnswer{{}, elsewhere});
    window.Run(33060);
    EXPECT_EQ(std::filesystem::path(GetCurrentFolder()), std::filesystem::path(elsewhere));
    SetCurrentFolder(kept);
    EXPECT_EQ(window.Order().size(), 1u);
    hook.Reset();
}

TEST(InsertPicture, ImportingIntoAViewReplacesItsFiguresAndRecordsOnlyTheInsertion)
{
    const ScratchFolder folder("dxf-import");
    const std::string path = folder.Write("plan.dxf", DxfDrawing());
    CommandsWindow window;
    window.Box({100, 100});
    window.Box({300, 100});
    ASSERT_EQ(window.Order().size(), 2u);
    const int steps = window.History().GetStepCount();
    std::string reason;
    {
        // A script without answers marks a stretch in which no message box is expected. The import
        // reports through its return value and the reason instead.
        CMessageBoxScript none;
        EXPECT_TRUE(window.document.ImportFileToView(path, PictureFileKind::Dxf, reason))
            << reason;
    }
    const std::vector<CFigure*> order = window.Order();
    ASSERT_EQ(order.size(), 1u);
    EXPECT_EQ(order[0]->GetType(), FigureType::Group);
    // Two boxes go and one group comes, yet the count rises by one. Undo therefore has a step for
    // the insertion and none for the lost boxes.
    EXPECT_EQ(window.History().GetStepCount(), steps + 1); // the deletions are not recorded

    // A file that gives nothing: the reason, and the view is left empty.
    const std::string noise = folder.Write("noise.dxf", std::string(64, 'x'));
    {
        CMessageBoxScript none;
        // The group from the first import is still in the view at this point and is gone
        // afterwards. This differs from InsertPictureFile, where a failure keeps the figures that
        // were there.
        EXPECT_FALSE(window.document.ImportFileToView(noise, PictureFileKind::Dxf, reason));
    }
    EXPECT_FALSE(reason.empty());
    EXPECT_TRUE(window.Order().empty());
}

TEST(InsertPicture, ADxfDrawingTakesThePageCentreItsColoursAndSetupAndUndoGivesThemBack)
{
    const ScratchFolder folder("dxf");
    const std::string path = folder.Write("plan.dxf", DxfDrawing());
    CommandsWindow window;
    CDrawing& drawing = window.document.GetDrawing();
    CFigure* box = window.Box({100, 100});
    window.Select({box});
    // With the view scrolled, its centre is no guide to where the drawing should go. The position
    // checks below use the page middle, unlike those for the other kinds.
    window.view.ScrollToPosition(120, 80, TRUE);
    const auto before = window.Model();
    const DrawingSetup setupBefore = drawing.GetSetup();
    // The test relies on starting at orientation 1, as the header's landscape page must make a
    // visible change to 2.
    ASSERT_EQ(setupBefore.orientation, 1);
    const int steps = window.History().GetStepCount();
    {
        CMessageBoxScript none;
        window.view.InsertPictureFile(path, PictureFileKind::Dxf);
    }
    EXPECT_EQ(window.History().GetStepCount(), steps + 1);
    const std::vector<CFigure*> order = window.Order();
    ASSERT_EQ(order.size(), 2u);
    CFigure* inserted = order[1];
    EXPECT_EQ(inserted->GetType(), FigureType::Group);
    ASSERT_EQ(window.view.GetSelection().size(), 1u);
    EXPECT_EQ(window.view.GetSelection()[0]->pFigure, inserted);
    // The page became A4 landscape; the drawing sits on its middle at the drawing scale.
    const DrawingSetup setupAfter = drawing.GetSetup();
    EXPECT_EQ(setupAfter.orientation, 2);
    EXPECT_GT(drawing.GetPageWidth(), drawing.GetPageHeight());
    const double scale = drawing.GetScaleFactor();
    // The page size is multiplied by the scale factor to reach document coordinates: a page 10
    // wide at a factor of 2 would put the pin at 10 / 2 * 2 = 10. The factor is read after the
    // insertion because the drawing may have changed it.
    EXPECT_NEAR(inserted->OriginX.GetValue(), drawing.GetPageWidth() / 2 * scale, 1e-6);
    EXPECT_NEAR(inserted->OriginY.GetValue(), drawing.GetPageHeight() / 2 * scale, 1e-6);
    // Colour indices are DXF colour numbers now.
    for (int i = 0; i < CDrawing::kColorCount; ++i)
        ASSERT_EQ(drawing.GetColor(i), AciPalette[static_cast<std::size_t>(i)]) << i;
    EXPECT_EQ(window.view.GetZoomMode(), 8); // Whole Page
    const auto after = window.Model();

    // Undo gives back the figures, the colours and the paper, scale and units; Redo the new.
    for (int round = 0; round < 2; ++round) {
        window.Run(command_ids::kUndo);
        ExpectSameDocument(window.Model(), before, "after Undo", 1e-6);
        EXPECT_TRUE(drawing.GetSetup() == setupBefore);
        window.Run(command_ids::kRedo);
        ExpectSameDocument(window.Model(), after, "after Redo", 1e-6);
        EXPECT_TRUE(drawing.GetSetup() == setupAfter);
    }
}

TEST(InsertPicture, AFailedDxfLeavesColoursSetupAndSelectionAsTheyWere)
{
    const ScratchFolder folder("dxf_failures");
    // The length 3 is needed because the text starts with a zero byte; without it the string would
    // end there and be empty. The file has 503 bytes in all.
    const std::string garbage = std::string("\0\xff\x01", 3) + std::string(500, '\x80');
    const struct Case {
        const char* name;
        std::string path;
    } cases[] = {
        // The header asks for another paper; the entity after it cannot be read.
        {"broken after the header",
         folder.Write("broken.dxf",
                      DxfLandscapeHeader() + DxfText({{0, "SECTION"}, {2, "ENTITIES"},
                                                      {0, "LINE"}, {10, "one"}, {20, "x"}}))},
        {"nothing to draw",
         folder.Write("empty.dxf", DxfLandscapeHeader() + DxfText({{0, "EOF"}}))},
        {"not a drawing", folder.Write("noise.dxf", garbage)},
        {"missing", folder.File("missing.dxf")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CommandsWindow window;
        CDrawing& drawing = window.document.GetDrawing();
        // Set before the model is taken, so the palette that must survive is one this test has
        // altered and not simply the one a new document starts with.
        drawing.SetColor(5, RGB(1, 2, 3));
        CFigure* box = window.Box({100, 100});
        window.Select({box});
        const auto before = window.Model();
        const DrawingSetup setup = drawing.GetSetup();
        const int steps = window.History().GetStepCount();
        {
            CMessageBoxScript script;
            script.Answer(IDOK, IDS_INSERT_PICTURE_FAILED);
            window.view.InsertPictureFile(c.path, PictureFileKind::Dxf);
        }
        EXPECT_EQ(window.History().GetStepCount(), steps);
        // The tolerance is 0 because a refused file should not touch the figures at all. The Undo
        // checks of the previous test allow 1e-6, as values there are put back.
        ExpectSameDocument(window.Model(), before, "after the failure", 0.0);
        EXPECT_TRUE(drawing.GetSetup() == setup);
        ASSERT_EQ(window.view.GetSelection().size(), 1u);
        EXPECT_EQ(window.view.GetSelection()[0]->pFigure, box);
    }
}

// The quiet form answers with a reason and shows nothing, for the commands that gather the
// files that gave no picture into one message.
TEST(InsertPicture, TheQuietFormAnswersWithAReasonInsteadOfAMessage)
{
    const ScratchFolder folder("quiet");
    const std::string corrupt = folder.Write("corrupt.wmf", std::string(300, 'x'));
    const struct Case {
        std::string path;
        int kind;
        BOOL inserted;
        std::string reason; // "*": any text but none
    } cases[] = {
        {CorpusFile("wmf/ImageMagick/clock.wmf"), PictureFileKind::Wmf, TRUE, ""},
        {PictFixture(), PictureFileKind::Pict, TRUE, ""},
        {folder.File("missing.pct"), PictureFileKind::Pict, FALSE, "The file cannot be opened."},
        {corrupt, PictureFileKind::Wmf, FALSE, LoadString(IDS_INSERT_PICTURE_FAILED)},
        {corrupt, PictureFileKind::Dxf, FALSE, LoadString(IDS_INSERT_PICTURE_FAILED)},
        // No reader for the kind: nothing to say.
        {PictFixture(), PictureFileKind::Vsd, FALSE, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path + " as " + std::to_string(c.kind));
        CommandsWindow window;
        const int steps = window.History().GetStepCount();
        // Starting from a non-empty text proves that the call sets the reason itself. It must come
        // back empty after a success, and also for a kind without a reader, where the result is
        // FALSE all the same.
        std::string reason = "stale";
        CMessageBoxScript none;
        EXPECT_EQ(window.view.InsertPictureFile(c.path, c.kind, reason), c.inserted);
        // An exact comparison, so a missing file and an unreadable one must give their different
        // texts. Callers cannot take an empty reason as success and have to look at the result.
        EXPECT_EQ(reason, c.reason);
        EXPECT_EQ(window.Order().size(), c.inserted ? 1u : 0u);
        EXPECT_EQ(window.History().GetStepCount(), steps + (c.inserted ? 1 : 0));
    }
}

TEST(InsertPicture, InsertMetafileTakesAWindowsMetafileAndNothingElse)
{
    constexpr UINT kInsertMetafile = 33043;
    const ScratchFolder folder("metafile");
    const std::string notMetafile = folder.Write("picture.wmf", std::string(400, '\x11'));
    CommandsWindow window;
    CFigure* box = window.Box({100, 100});
    // Smart connection is on and a box is selected, the setting in which InsertPictureFile adds a
    // connector. The order of exactly two figures below shows that this command adds none.
    window.Run(command_ids::kSmartConnection);
    window.Select({box});
    window.view.ScrollToPosition(120, 80, TRUE);
    CFileDialogHook& hook = CFileDialogHook::Get();
    hook.Reset();
    hook.BeginScript();

    // A metafile comes in at the window centre, selected, in one step and never connected.
    const auto before = window.Model();
    const int steps = window.History().GetStepCount();
    hook.ScriptAnswer(CorpusFile("wmf/ImageMagick/clock.wmf"));
    window.Run(kInsertMetafile);
    ASSERT_EQ(hook.GetAskedDialogs().size(), 1u);
    EXPECT_EQ(hook.GetAskedDialogs()[0].filter, "Windows Metafiles (*.wmf)|*.wmf|");
    EXPECT_EQ(hook.GetAskedDialogs()[0].defaultExtension, "wmf");
    EXPECT_EQ(hook.GetAskedNames().back(), "*.wmf");
    EXPECT_EQ(window.History().GetStepCount(), steps + 1);
    const std::vector<CFigure*> order = window.Order();
    ASSERT_EQ(order.size(), 2u);
    EXPECT_EQ(order[1]->GetType(), FigureType::Metafile);
    ASSERT_EQ(window.view.GetSelection().size(), 1u);
    EXPECT_EQ(window.view.GetSelection()[0]->pFigure, order[1]);
    const CDPoint centre = window.view.CenterInDocument();
    EXPECT_NEAR(BoundsCentre(order[1]).x, centre.x, 1.0);
    EXPECT_NEAR(BoundsCentre(order[1]).y, centre.y, 1.0);
    window.ExpectUndoRedo(before, window.Model());

    // A file that is no metafile is reported and inserts nothing.
    const auto unchanged = window.Model();
    const int stepsNow = window.History().GetStepCount();
    hook.ScriptAnswer(notMetafile);
    {
        CMessageBoxScript script;
        script.Answer(IDOK, IDS_INSERT_PICTURE_FAILED);
        window.Run(kInsertMetafile);
    }
    EXPECT_EQ(window.History().GetStepCount(), stepsNow);
    ExpectSameDocument(window.Model(), unchanged, "after a file that is no metafile", 0.0);

    // Cancel makes the folder the dialog showed current.
    const std::string kept = GetCurrentFolder();
    const std::string elsewhere = std::filesystem::temp_directory_path().string();
    hook.ScriptAnswer(CFileDialogAnswer{{}, elsewhere});
    window.Run(kInsertMetafile);
    EXPECT_EQ(std::filesystem::path(GetCurrentFolder()), std::filesystem::path(elsewhere));
    SetCurrentFolder(kept);
    EXPECT_EQ(window.History().GetStepCount(), stepsNow);
    hook.Reset();
}

// Every metafile, PICT picture and DXF drawing of other programs is inserted or refused with
// a reason, and a refusal leaves nothing behind.
TEST(InsertPicture, CorpusMetafilesPictPicturesAndDxfDrawingsInsertOrAreRefusedCleanly)
{
    const struct Folder {
        const char* name;
        // The extensions carry their dot and are in lower case, matching what path::extension
        // returns once it has been lowered below.
        std::vector<std::string> extensions;
        int kind;
    } folders[] = {
        {"wmf", {".wmf"}, PictureFileKind::Wmf},
        {"pict", {".pict", ".pct"}, PictureFileKind::Pict},
        {"dxf", {".dxf"}, PictureFileKind::Dxf},
    };
    for (const Folder& f : folders) {
        std::vector<std::filesystem::path> files;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(CorpusFile(f.name))) {
            std::string extension = entry.path().extension().string();
            // The parameter is an unsigned char because std::tolower is undefined for negative
            // values other than EOF, which a plain char above 127 may become.
            std::transform(extension.begin(), extension.end(), extension.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            if (entry.is_regular_file() &&
                std::find(f.extensions.begin(), f.extensions.end(), extension) != f.extensions.end())
                files.push_back(entry.path());
        }
        // Directory iteration has no fixed order. Sorting makes each run visit the files in the
        // same sequence, so failures are easy to compare.
        std::sort(files.begin(), files.end());
        ASSERT_FALSE(files.empty()) << f.name;
        int inserted = 0;
        for (const std::filesystem::path& file : files) {
            SCOPED_TRACE(file.string());
            // With a new window for each file the step count can be checked as exactly 1 or 0, and
            // a refusal cannot hide behind figures from an earlier file.
            CommandsWindow window;
            const DrawingSetup setup = window.document.GetDrawing().GetSetup();
            std::string reason;
            CMessageBoxScript none;
            if (window.view.InsertPictureFile(file.string(), f.kind, reason)) {
                ++inserted;
                EXPECT_EQ(window.Order().size(), 1u);
                EXPECT_EQ(window.History().GetStepCount(), 1);
            } else {
                EXPECT_FALSE(reason.empty());
                EXPECT_TRUE(window.Order().empty());
                EXPECT_EQ(window.History().GetStepCount(), 0);
                // A DXF header can ask for another paper before a later part of the file fails, so
                // the setup is checked as well as the figures.
                EXPECT_TRUE(window.document.GetDrawing().GetSetup() == setup);
            }
        }
        // Most files of each kind are pictures this program reads.
        EXPECT_GT(inserted * 2, static_cast<int>(files.size())) << f.name;
    }
}

// The picture dialogs preview the kinds they offer: the full one (its constructor's kinds and
// 0xE0) every kind, the limited one (0x67) all but TARGA and metafiles. Metafiles show drawn
// on white, PICT pictures their first pixel image.
TEST(InsertPicture, TheDialogsPreviewTheKindsTheyOffer)
{
    CommandsWindow window;
    CFileDialogHook& hook = CFileDialogHook::Get();
    hook.Reset();
    hook.BeginScript();
    for (UINT id : {33060u, 32794u}) {
        // Cancelling with the folder that is already current lets each dialog record what it was
        // asked for without inserting a picture or moving the folder.
        hook.ScriptAnswer(CFileDialogAnswer{{}, GetCurrentFolder()});
        window.Run(id);
    }
    ASSERT_EQ(hook.GetAskedDialogs().size(), 2u);
    // The two values differ only in the bit 0x80. The TARGA and WMF files below are tried with
    // both, and give a preview only where that bit is set.
    EXPECT_EQ(hook.GetAskedDialogs()[0].previewKinds, 0xE7);
    EXPECT_EQ(hook.GetAskedDialogs()[1].previewKinds, 0x67);
    hook.Reset();

    struct Case {
        std::string path;
        int kinds;
        BOOL show;
        // A positive number is the exact width expected, and -1 accepts any width as long as a
        // bitmap is made.
        int width; // 0: no preview
    };
    const Case cases[] = {
        {CorpusFile("png/basn2c08.png"), 0x67, TRUE, 32},
        {CorpusFile("bmp/basn2c08.bmp"), 0x67, TRUE, 32},
        {CorpusFile("gif/255-codes.gif"), 0x67, TRUE, -1},
        {CorpusFile("tga/b5-cmap.tga"), 0xE7, TRUE, -1},
        {CorpusFile("tga/b5-cmap.tga"), 0x67, TRUE, 0},
        {CorpusFile("png/basn2c08.png"), 0x67, FALSE, 0},
        {CorpusFile("wmf/ImageMagick/clock.wmf"), 0xE7, TRUE, -1},
        {CorpusFile("wmf/ImageMagick/clock.wmf"), 0x67, TRUE, 0},
        {CorpusFile("emf/pyemf3/test-drawing1.emf"), 0xE7, TRUE, -1},
        {CorpusFile("pict/TwelveMonkeys/imageio/imageio-pict/src/test/resources/pict/VENUS.PCT"),
         0x67, TRUE, 300},
        {PictFixture(), 0xE7, TRUE, 0}, // shapes only: no picture to show
        {CorpusFile("png/xcrn0g04.png"), 0x67, TRUE, 0}, // damaged on purpose
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path + " with " + std::to_string(c.kinds));
        // The dialog is never opened. The test fills in the members that steer the preview and
        // calls MakePreview directly, so no window or chosen file is involved.
        CFileDialogWithPreview dialog(TRUE, "", "", 0x1004, "", nullptr);
        dialog.m_nPreviewKinds = c.kinds;
        dialog.m_bShowPreview = c.show;
        dialog.m_previewMaker = &CSchematView::MakePicturePreview;
        const HBITMAP preview = dialog.MakePreview(c.path);
        BITMAP info{};
        if (c.width == 0) {
            EXPECT_EQ(preview, HBITMAP{0});
        } else {
            ASSERT_NE(preview, HBITMAP{0});
            ASSERT_TRUE(CBitmap::FromHandle(preview)->GetBitmap(&info));
            if (c.width > 0) {
                EXPECT_EQ(info.bmWidth, c.width);
            }
            EXPECT_GT(info.bmWidth, 0);
            // Something is drawn: not every pixel is white.
            std::vector<DWORD> pixels(static_cast<std::size_t>(info.bmWidth) * info.bmHeight);
            GetBitmapBits(preview, static_cast<LONG>(pixels.size() * 4), pixels.data());
            // The mask drops the top byte, which holds no colour. 0x00FFFFFF and 0xFFFFFFFF both
            // count as white, while 0x00FFFFFE counts as drawn.
            EXPECT_TRUE(std::any_of(pixels.begin(), pixels.end(),
                                    [](DWORD p) { return (p & 0xFFFFFF) != 0xFFFFFF; }));
        }
        // The caller owns the bitmap that MakePreview returns, so it is deleted here for each case
        // that made one.
        if (preview)
            DeleteObject(preview);
    }
}
