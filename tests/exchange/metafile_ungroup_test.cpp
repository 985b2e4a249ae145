// Ungroup of a metafile picture and Convert of figures to metafile files.

#include "commands/commands_fixture.h"
#include "core/cell.h"
#include "document/drawing.h"
#include "document/page.h"
#include "document/undo_history.h"
#include "exchange/emf_fixture.h"
#include "exchange/emf_ungroup_fuzz.h"
#include "exchange/vector_importer.h"
#include "export/figure_description.h"
#include "figure/link_registry.h"
#include "figures/metafile_figure.h"
#include "support/golden_bytes.h"
#include "support/message_box_script.h"
#include "support/scratch_folder.h"
#include "view/draw_context.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

// Run with this command id writes each selected figure that qualifies as an .emf file into the
// current directory. That is why the tests using it move into a scratch folder first and go back
// at the end.
constexpr UINT kConvert = 33044;

// Adds metafile pictures and the one-step ungroup to the command window. The document owns what is
// inserted, so the raw pointers handed out are for looking at and selecting the figures, not for
// deleting them.
struct MetafileWindow : CommandsWindow {
    /// A metafile picture of a filled polygon and a line, its pin at the point.
    CMetafileFigure* Picture(CDPoint pin)
    {
        // The picture becomes a box of 100 x 100 page units with its pin in the middle, so a
        // record coordinate c lands at pin - 50 + c. With the pin at 300, 10 lands at 260 and 90
        // at 340.
        CEmfBytes bytes(1000, 1000);
        // Slot 1 of the object table takes a solid brush of colour 0x0000DC, whose low byte is the
        // red part. Slot 0 stands for the metafile itself, so objects are numbered from 1, and a
        // brush has to be created before the record that selects it.
        bytes.Record(EMR_CREATEBRUSHINDIRECT, {1, 0, 0x0000DC, 0})
            .Record(EMR_SELECTOBJECT, {1})
            .Points16(EMR_POLYGON16, {{10, 10}, {90, 10}, {90, 60}, {10, 60}})
            .Points16(EMR_POLYLINE16, {{10, 80}, {90, 95}});
        return Add(bytes.Handle(), pin);
    }
    CMetafileFigure* Add(HENHMETAFILE handle, CDPoint pin)
    {
        auto made = std::make_unique<CMetafileFigure>();
        // The raw pointer is taken before the move below, because made is null once the document
        // has the figure.
        CMetafileFigure* figure = made.get();
        made->SetContext(&Context());
        made->SetMetafile(handle);
        made->SetPinPosition(pin.x, pin.y);
        // Index -1 puts the figure on top of what the root already holds. The stacking test relies
        // on this to get its picture above the first box and below the second.
        document.InsertFigure(std::move(made), Root(), -1);
        figure->ResetHandleRecords();
        return figure;
    }
    /// Breaks the picture into a group of shapes as one undo step, as Ungroup does.
    CGroupFigure* UngroupInStep(CMetafileFigure* picture)
    {
        // BeginEdit and EndEdit bracket the conversion so that removing the picture and inserting
        // the group become a single undo step. When the picture can't be converted, the result is
        // null and no step is recorded.
        document.BeginEdit();
        CGroupFigure* group = view.MetafileToGroup(picture);
        document.EndEdit();
        return group;
    }
};

/// emf2svg-conv turns the file into an SVG document.
void ExpectConverterReads(const std::string& emf)
{
    constexpr const char* kConverter = "/usr/bin/emf2svg-conv";
    // A fatal assertion ends this helper only, not the test that called it, so the caller's own
    // checks still run after a failure here.
    ASSERT_TRUE(std::filesystem::exists(kConverter))
        << "emf2svg-conv (package emf2svg) is not installed (scripts/deps installs it)";
    const std::string svg = emf + ".svg";
    // Both names are put in single quotes so that the shell takes each as one word. Error output
    // is joined to standard output, so the converter's complaints appear in the failure messages
    // below.
    const std::string command = std::string(kConverter) + " -i '" + emf + "' -o '" + svg + "' 2>&1";
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        // The pipe is read to its end before it is closed. Otherwise a converter with much to say
        // could block or be stopped halfway through writing its file.
        while (std::fgets(buffer, sizeof buffer, pipe))
            output += buffer;
        // pclose gives the wait status, which is 0 only when the converter ended normally with
        // exit code 0. If popen itself fails, this check is skipped and the search for the closing
        // tag reports the failure instead.
        EXPECT_EQ(pclose(pipe), 0) << output;
    }
    std::ifstream file(svg);
    const std::string text((std::istreambuf_iterator<char>(file)),
                           std::istreambuf_iterator<char>());
    // The closing tag comes last in an SVG document, so finding it shows that the file was written
    // to its end. A file that is missing gives an empty text and fails here too.
    EXPECT_NE(text.find("</svg>"), std::string::npos) << output;
}

/// The frame is the figure's size in 0.01 mm with two pixels more; the description names the
/// program, the title and the id.
void ExpectFrameAndDescription(const std::string& emf, CFigure& figure,
                               const std::string& description)
{
    const HENHMETAFILE metafile = GetEnhMetaFile(emf.c_str());
    ASSERT_NE(metafile, 0u);
    ENHMETAHEADER header{};
    GetEnhMetaFileHeader(metafile, sizeof header, &header);
    // An inch is 2540 units of 0.01 mm, so at 96 pixels to the inch one pixel is about 26.46
    // units.
    const double pixel = 2540.0 / 96; // 0.01 mm
    EXPECT_EQ(header.rclFrame.left, 0);
    EXPECT_EQ(header.rclFrame.top, 0);
    // Figure sizes are in 0.1 mm, hence the factor of 10. A width of 120 gives 1200 plus two
    // pixels, about 1252.9, and the tolerance of two pixels accepts anything from 1200 to about
    // 1305.8.
    EXPECT_NEAR(header.rclFrame.right, figure.Width.GetValue() * 10 + 2 * pixel, 2 * pixel);
    EXPECT_NEAR(header.rclFrame.bottom, figure.Height.GetValue() * 10 + 2 * pixel, 2 * pixel);
    // Only the beginning is compared, so the description may go on after the expected text.
    EXPECT_EQ(GetEnhMetaFileDescription(metafile).substr(0, description.size()), description);
    DeleteEnhMetaFile(metafile);
}

} // namespace

TEST(MetafileUngroupTest, ShapesComeOutAsIfEveryFormulaWereCompiledAgain)
{
    // Ungroup keeps what the shapes compiled while they were made; compiling every formula of
    // the group again must change nothing: tokens, numeric forms, guards, values and the
    // registry's readers. Filled and open outlines, an ellipse, a curve and texts.
    MetafileWindow window;
    CEmfBytes bytes(1000, 1000);
    // The font in slot 2 stays selected when the brush in slot 1 is selected after it, since a
    // device context holds one object of each kind. The texts further down therefore still use
    // this font.
    bytes.Font(2, -12, u"Arial")
        .Record(EMR_SELECTOBJECT, {2})
        .Record(EMR_CREATEBRUSHINDIRECT, {1, 0, 0x0000DC, 0})
        .Record(EMR_SELECTOBJECT, {1})
        .Points16(EMR_POLYGON16, {{10, 10}, {90, 10}, {90, 60}, {10, 60}})
        .Points16(EMR_POLYLINE16, {{10, 80}, {50, 70}, {90, 95}})
        .Record(EMR_ELLIPSE, {20, 20, 60, 40})
        .Points16(EMR_POLYBEZIER16, {{5, 5}, {20, 40}, {40, 0}, {60, 30}})
        .TextW(30, 50, u"Label")
        .Record(EMR_SETTEXTALIGN, {24}) // baseline, left
        .TextW(40, 90, u"Base");
    CMetafileFigure* picture = window.Add(bytes.Handle(), {300, 300});
    CGroupFigure* group = window.UngroupInStep(picture);
    ASSERT_NE(group, nullptr);
    // Six records draw something: the polygon, the polyline, the ellipse, the curve and two texts.
    // The check asks for five shapes at least, enough to show that the comparison below has
    // something to compare.
    ASSERT_GE(group->GetChildCount(), 5u);
    CLinkRegistry& links = window.Context().GetPage()->GetLinkRegistry();

    // The descriptions are kept as text, one list for each shape, so that compiling again can't
    // alter what it is compared with.
    std::vector<std::vector<std::string>> kept;
    for (std::size_t i = 0; i < group->GetChildCount(); ++i)
        kept.push_back(figure_description::Describe(*group->GetChild(i), links, true));
    const std::vector<FigureSnapshot> before = window.Model();
    // From here on the cells hold freshly compiled formulas, so both the descriptions and the
    // model snapshot of the earlier state must be taken above this call.
    group->CompileFormulas();
    for (std::size_t i = 0; i < group->GetChildCount(); ++i) {
        SCOPED_TRACE(i);
        const std::vector<std::string> compiled =
            figure_description::Describe(*group->GetChild(i), links, true);
        // The sizes must agree before the lines are compared, as the loop below uses one index for
        // both lists.
        ASSERT_EQ(kept[i].size(), compiled.size());
        for (std::size_t c = 0; c < compiled.size(); ++c)
            EXPECT_EQ(kept[i][c], compiled[c]);
    }
    ExpectSameDocument(window.Model(), before, "after compiling again", 0.0);
}

TEST(MetafileUngroupTest, UngroupedShapesDescribeAndSaveAsKept)
{
    // The shapes of a picture, their cells (formulas, values, kinds, compiled tokens, readers)
    // and the drawing saved with them, against files kept from a build known to be right:
    // however the shapes hold their formulas, what they are and what is saved stays the same.
    // Filled, open and closed outlines, an ellipse, a curve, texts level, turned and on their
    // baseline; saved once made, and again after Undo and Redo put the group back.
    MetafileWindow window;
    CEmfBytes bytes(1000, 1000);
    bytes.Font(2, -12, u"Arial")
        .Record(EMR_SELECTOBJECT, {2})
        .Record(EMR_CREATEBRUSHINDIRECT, {1, 0, 0x0000DC, 0})
        .Record(EMR_SELECTOBJECT, {1})
        .Points16(EMR_POLYGON16, {{10, 10}, {90, 10}, {90, 60}, {10, 60}})
        .Points16(EMR_POLYGON16, {{12, 70}, {30, 64}, {41, 88}, {17, 93}, {12, 70}})
        .Record(EMR_DELETEOBJECT, {1})
        .Points16(EMR_POLYLINE16, {{10, 80}, {50, 70}, {90, 95}})
        .Record(EMR_ELLIPSE, {20, 20, 60, 40})
        .Record(EMR_RECTANGLE, {3, 5, 97, 9})
        .Points16(EMR_POLYBEZIER16, {{5, 5}, {20, 40}, {40, 0}, {60, 30}})
        .TextW(30, 50, u"Label")
        .Font(3, -16, u"Arial", 300)
        .Record(EMR_SELECTOBJECT, {3})
        .TextW(55, 30, u"Turned")
        .Record(EMR_SETTEXTALIGN, {24}) // baseline, left
        .TextW(40, 90, u"Base");
    CMetafileFigure* picture = window.Add(bytes.Handle(), {300, 300});
    CGroupFigure* group = window.UngroupInStep(picture);
    ASSERT_NE(group, nullptr);
    // Nine records draw something: two polygons, a polyline, an ellipse, a rectangle, a curve and
    // three texts. Eight shapes are the least the test accepts before it goes on to the kept
    // files, which pin down the exact result.
    ASSERT_GE(group->GetChildCount(), 8u);

    CScratchFolder folder;
    // Saves the document and returns the file's bytes. The same path is used each time, so the
    // second save replaces the first. The file is read in binary mode so that no byte is changed
    // on the way.
    const auto save = [&window, &folder] {
        const std::string path = folder.File("ungrouped.sgd");
        // This has to be EXPECT and not ASSERT: the lambda returns a value, and a fatal assertion
        // needs a function that returns nothing.
        EXPECT_TRUE(window.document.WriteDocumentFile(path.c_str()));
        std::ifstream saved(path, std::ios::binary);
        return std::vector<unsigned char>{std::istreambuf_iterator<char>(saved),
                                          std::istreambuf_iterator<char>()};
    };
    ExpectSameBytesAsKept(save(), "ungrouped_shapes.sgd", "exchange");
    // Undo brings the picture back and Redo the group, so the second save covers shapes that have
    // left the page and returned. It is held against the same kept file as the first.
    window.document.Undo();
    window.document.Redo();
    {
        SCOPED_TRACE("after Undo and Redo");
        ExpectSameBytesAsKept(save(), "ungrouped_shapes.sgd", "exchange");
    }
    // Redo must put back the very same group object and not a copy. The loop below depends on it,
    // as it goes on using the pointer from before the Undo.
    ASSERT_EQ(window.Order(), std::vector<CFigure*>{group});

    CLinkRegistry& links = window.Context().GetPage()->GetLinkRegistry();
    std::string described;
    for (std::size_t i = 0; i < group->GetChildCount(); ++i) {
        // A heading with the shape's index separates the shapes, so a difference in the kept text
        // can be traced to one of them.
        described += "shape " + std::to_string(i) + "\n";
        for (const std::string& line :
             figure_description::Describe(*group->GetChild(i), links, true))
            described += line + "\n";
    }
    ExpectSameBytesAsKept(std::vector<unsigned char>(described.begin(), described.end()),
                          "ungrouped_shapes.txt", "exchange");
}

TEST(MetafileUngroupTest, MetafileBecomesAGroupAtItsStackingPlace)
{
    MetafileWindow window;
    CFigure* below = window.Box({0, 0});
    CMetafileFigure* picture = window.Picture({300, 300});
    CFigure* above = window.Box({500, 500});
    const std::vector<FigureSnapshot> before = window.Model();
    CGroupFigure* group = window.UngroupInStep(picture);
    ASSERT_NE(group, nullptr);
    // The group must take the picture's own place between the two boxes, not the top of the page
    // where new figures go.
    EXPECT_EQ(window.Order(), (std::vector<CFigure*>{below, group, above}));
    // One child comes from the polygon and one from the polyline; the records that create and
    // select the brush make no shapes.
    EXPECT_EQ(group->GetChildCount(), 2u);
    const std::vector<FigureSnapshot> after = window.Model();
    window.ExpectUndoRedo(before, after);
}

TEST(MetafileUngroupTest, TheStepOfAnUngroupHoldsThePictureAndTheGroupNotEachShape)
{
    // Pictures of one and of many shapes, filled, outlined and text: the step records the
    // picture's removal and the group's insertion however many shapes the group holds, and
    // Undo and Redo give back every shape as it was.
    std::vector<std::size_t> sizes;
    // Each round of the loop below draws a polygon, a polyline and a text, so the two pictures
    // give groups of 3 and 120 shapes.
    for (const int shapes : {1, 40}) {
        SCOPED_TRACE(shapes);
        MetafileWindow window;
        CEmfBytes bytes(1000, 1000);
        bytes.Font(2, -12, u"Arial").Record(EMR_SELECTOBJECT, {2});
        for (int i = 0; i < shapes; ++i) {
            const auto x = static_cast<short>(10 + i * 2);
            // Slot 1 is used anew in each round, which works because the brush is deleted after
            // its polygon. The colour grows by 0x10 each time, so no two polygons share one: black
            // for the first, 0x270 for the last.
            bytes.Record(EMR_CREATEBRUSHINDIRECT, {1, 0, static_cast<int>(0x10 * i), 0})
                .Record(EMR_SELECTOBJECT, {1})
                .Points16(EMR_POLYGON16, {{x, 10}, {static_cast<short>(x + 30), 10},
                                          {static_cast<short>(x + 30), 40}, {x, 40}})
                .Record(EMR_DELETEOBJECT, {1})
                .Points16(EMR_POLYLINE16, {{x, 80}, {static_cast<short>(x + 20), 95}})
                .TextW(x, 60, u"T");
        }
        CMetafileFigure* picture = window.Add(bytes.Handle(), {300, 300});
        const std::vector<FigureSnapshot> before = window.Model();
        CGroupFigure* group = window.UngroupInStep(picture);
        ASSERT_NE(group, nullptr);
        EXPECT_EQ(group->GetChildCount(), static_cast<std::size_t>(shapes) * 3);
        // The step is looked at right after the ungroup, before ExpectUndoRedo moves through the
        // history, so the current step is the one that the ungroup recorded.
        const CEditStep* step = window.document.GetDrawing().GetUndoHistory().GetCurrentStep();
        ASSERT_NE(step, nullptr);
        sizes.push_back(step->GetSize());
        const std::vector<FigureSnapshot> after = window.Model();
        window.ExpectUndoRedo(before, after);
    }
    // Equal sizes for 3 and 120 shapes show that the step doesn't grow with the group. Recording
    // each shape separately would make the second larger.
    EXPECT_EQ(sizes[0], sizes[1]);
}

TEST(MetafileUngroupTest, UngroupLeavesTheShapesWhereThePictureShowedThem)
{
    MetafileWindow window;
    window.Box({0, 0});
    CMetafileFigure* picture = window.Picture({300, 300});
    window.Select({picture});
    ASSERT_TRUE(window.IsEnabled(command_ids::kUngroup));
    const std::vector<FigureSnapshot> before = window.Model();
    // The command goes further than MetafileToGroup: it leaves the shapes directly on the page
    // with no group around them. The first box, the polygon and the line make the three figures
    // expected below.
    window.Run(command_ids::kUngroup);

    const std::vector<CFigure*> order = window.Order();
    ASSERT_EQ(order.size(), 3u);
    for (CFigure* figure : order)
        EXPECT_NE(figure->GetType(), FigureType::Metafile);
    // The polygon keeps its place: 10..90 x 10..60 of the picture's 100 x 100 box.
    CFigure* polygon = order[1];
    CDPoint min;
    CDPoint max;
    polygon->GetBounds(min, max);
    // With the pin at 300 the picture's box runs from 250 to 350, so the polygon spans 250 + 10 =
    // 260 to 250 + 90 = 340 across, and 260 to 250 + 60 = 310 down. A picture turned upside down
    // would give 290 to 340 there and fail.
    EXPECT_NEAR(min.x, 260, 2);
    EXPECT_NEAR(max.x, 340, 2);
    EXPECT_NEAR(min.y, 260, 2);
    EXPECT_NEAR(max.y, 310, 2);
    const std::vector<FigureSnapshot> after = window.Model();
    window.ExpectUndoRedo(before, after);
}

TEST(MetafileUngroupTest, UngroupIsEnabledByAMetafilePicture)
{
    MetafileWindow window;
    CFigure* box = window.Box({0, 0});
    window.Select({box});
    EXPECT_FALSE(window.IsEnabled(command_ids::kUngroup));
    window.Select({window.Picture({300, 300})});
    EXPECT_TRUE(window.IsEnabled(command_ids::kUngroup));
}

TEST(MetafileUngroupTest, EmptyMetafilePictureStays)
{
    MetafileWindow window;
    // The figure is built by hand because Add would give it a metafile, and this test needs one
    // without.
    auto made = std::make_unique<CMetafileFigure>();
    CMetafileFigure* empty = made.get();
    made->SetContext(&window.Context());
    window.document.InsertFigure(std::move(made), window.Root(), -1);
    window.Select({empty});
    // The call is tried directly first and then through the command, since both must leave the
    // picture as the only figure on the page.
    EXPECT_EQ(window.view.MetafileToGroup(empty), nullptr);
    window.Run(command_ids::kUngroup);
    ASSERT_EQ(window.Order().size(), 1u);
    EXPECT_EQ(window.Order().front(), empty);
}

TEST(MetafileUngroupTest, ConvertWritesEachWholeFigureOtherThanPictures)
{
    CScratchFolder folder;
    const std::filesystem::path previous = std::filesystem::current_path();
    // Convert writes to the current directory, so the test works inside the scratch folder. The
    // block below closes the window before the directory is set back.
    std::filesystem::current_path(folder.GetPath());
    {
        MetafileWindow window;
        window.document.SetTitle("Plan");
        CFigure* a = window.Box({0, 0});
        CFigure* b = window.Box({200, 0});
        CFigure* line = window.Box({400, 0}, {80, 40});
        window.Select({a, b});
        window.view.GroupSelection(TRUE);
        // The new group is the topmost figure at this point, as the picture is added only
        // afterwards.
        CFigure* group = window.Order().back();
        CMetafileFigure* picture = window.Picture({600, 600});
        window.Select({group, line, picture});
        // Convert must leave the drawing's scale factor as it found it, so the value is kept for
        // comparison after the run.
        const double scale = window.document.GetDrawing().GetScaleFactor();
        window.Run(kConvert);
        EXPECT_DOUBLE_EQ(window.document.GetDrawing().GetScaleFactor(), scale);
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder.GetPath()))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        // Two files are expected from three selected figures: the group gives one for all its
        // members, the line gives one, and the picture gives none.
        std::vector<std::string> expected = {"Plan_" + std::to_string(group->GetId()) + ".emf",
                                             "Plan_" + std::to_string(line->GetId()) + ".emf"};
        // Both lists are sorted because a directory is listed in no fixed order. The order is that
        // of text, so an id of 10 comes before 9.
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(names, expected);
        // A member selected inside the group writes nothing.
        for (const std::string& written : names)
            std::filesystem::remove(std::filesystem::path(folder.GetPath()) / written);
        // The folder was emptied just above, so any file found after the next run must have been
        // written for the active member.
        window.Select({group});
        ASSERT_TRUE(window.view.SetActiveMember(group, a));
        window.Run(kConvert);
        EXPECT_TRUE(std::filesystem::is_empty(folder.GetPath()));
        window.Select({group, line});
        window.Run(kConvert);
        const HENHMETAFILE written = GetEnhMetaFile(expected.front().c_str());
        ASSERT_NE(written, 0u);
        // The 13 characters are the length of "Schemat-Plan-". The id that follows is left out,
        // because the first name in the sorted list may belong to the group or to the line.
        EXPECT_EQ(GetEnhMetaFileDescription(written).substr(0, 13), "Schemat-Plan-");
        DeleteEnhMetaFile(written);
    }
    std::filesystem::current_path(previous);
}

TEST(MetafileUngroupTest, ConvertedFiguresComeBackWithinAPixel)
{
    // Each case names a shape and makes it on the window's page, returning a pointer to the figure
    // the document now owns.
    struct Case {
        const char* name;
        std::function<CFigure*(MetafileWindow&)> make;
    };
    const Case cases[] = {
        {"rectangle",
         [](MetafileWindow& w) {
             return w.Box({100, 100}, {120, 60});
         }},
        {"ellipse",
         [](MetafileWindow& w) {
             std::unique_ptr<CFigure> made = w.view.CreateEllipseFromDrag({100, 100}, {220, 180});
             CFigure* figure = made.get();
             w.document.InsertFigure(std::move(made), w.Root(), -1);
             figure->SetTrackMode(-1);
             return figure;
         }},
        {"line",
         [](MetafileWindow& w) {
             // The line is made the way an importer makes one, as a path with a beginning and an
             // end around it. A single path is built, so the new figure is the topmost one on the
             // page.
             CVectorImporter importer(1.0);
             importer.AddPathBegin({});
             importer.AddLine(CVectorLine(CDPoint(100, 100), CDPoint(260, 180)));
             importer.AddPathEnd(CVectorPathEnd(0));
             importer.BuildFigures(&w.Root(), nullptr);
             return w.Order().back();
         }},
        {"spline",
         [](MetafileWindow& w) {
             CVectorImporter importer(1.0);
             CVectorBezier bezier;
             // Four points make one cubic curve: the start, two control points and the end. The
             // curve doesn't reach its control points; at its middle y is 100 + 0.75 * 100 = 175,
             // not 200.
             bezier.m_points = {CDPoint(100, 100), CDPoint(140, 200), CDPoint(200, 200),
                                CDPoint(240, 100)};
             importer.AddPathBegin({});
             importer.AddBezier(bezier);
             importer.AddPathEnd(CVectorPathEnd(0));
             importer.BuildFigures(&w.Root(), nullptr);
             return w.Order().back();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own folder and window, so no file or figure is left over from the one
        // before.
        CScratchFolder folder;
        const std::filesystem::path previous = std::filesystem::current_path();
        std::filesystem::current_path(folder.GetPath());
        {
            MetafileWindow window;
            window.document.SetTitle("Trip");
            CFigure* source = c.make(window);
            window.Select({source});
            window.Run(kConvert);
            const std::string name = "Trip_" + std::to_string(source->GetId()) + ".emf";
            CDPoint min;
            CDPoint max;
            // The source's bounds are the reference for the whole round trip: the shapes that come
            // back are compared with them at the end.
            source->GetBounds(min, max);
            ExpectConverterReads(name);
            ExpectFrameAndDescription(name, *source,
                                      "Schemat-Trip-" + std::to_string(source->GetId()));

            auto made = std::make_unique<CMetafileFigure>();
            CMetafileFigure* picture = made.get();
            made->SetContext(&window.Context());
            // The size is read only after loading, because it comes from the file and includes the
            // two extra pixels of the frame.
            ASSERT_TRUE(made->LoadEnhancedFile(name.c_str()));
            const double w = made->Width.GetValue();
            const double h = made->Height.GetValue();
            // Convert draws the figure's box from its top-left corner on the page.
            const CDPoint a = source->LocalToPage(CDPoint(0, 0));
            const CDPoint b =
                source->LocalToPage(CDPoint(source->Width.GetValue(), source->Height.GetValue()));
            // The smaller coordinate is taken on each axis, so this finds the box's low corner
            // whichever way the figure's own axes run on the page.
            const CDPoint low(std::min(a.x, b.x), std::min(a.y, b.y));
            // The pin is the picture's middle, so half the size is added to the corner. A low edge
            // at 100 and a width of 125.3 put the pin at about 162.6.
            made->SetPinPosition(low.x + w / 2, low.y + h / 2);
            window.document.InsertFigure(std::move(made), window.Root(), -1);
            CGroupFigure* group = window.UngroupInStep(picture);
            ASSERT_NE(group, nullptr);
            ASSERT_GT(group->GetChildCount(), 0u);
            CDPoint backMin;
            CDPoint backMax;
            group->GetBounds(backMin, backMax);
            // The same pixel in page units of 0.1 mm, about 2.65, where the frame check above
            // counts in 0.01 mm.
            const double pixel = 254.0 / 96;
            EXPECT_NEAR(backMin.x, min.x, pixel);
            EXPECT_NEAR(backMin.y, min.y, pixel);
            EXPECT_NEAR(backMax.x, max.x, pixel);
            EXPECT_NEAR(backMax.y, max.y, pixel);
        }
        std::filesystem::current_path(previous);
    }
}

TEST(MetafileUngroupTest, ConvertNamesEveryFileItCouldNotWrite)
{
    // The title leads into a folder that does not exist: neither file can be written, and one
    // message names both.
    CScratchFolder folder;
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(folder.GetPath());
    {
        MetafileWindow window;
        // The slash in the title is kept in the file names, so each name points into a folder
        // called missing.
        window.document.SetTitle("missing/Plan");
        CFigure* a = window.Box({0, 0});
        CFigure* b = window.Box({200, 0});
        window.Select({a, b});
        CMessageBoxScript boxes;
        // The expected text has to be in place before the command runs, as the message comes up
        // during it. The names follow in the order a, then b, one to a line.
        boxes.Answer(IDOK, "These metafile files could not be written:\nmissing/Plan_" +
                               std::to_string(a->GetId()) + ".emf\nmissing/Plan_" +
                               std::to_string(b->GetId()) + ".emf");
        window.Run(kConvert);
        // Convert must not create the folder named in the title either, so nothing at all may be
        // left behind.
        EXPECT_TRUE(std::filesystem::is_empty(folder.GetPath()));
    }
    std::filesystem::current_path(previous);
}

TEST(MetafileUngroupTest, EveryCorpusAndSeedMetafileUngroupsOrStays)
{
    // Each picture becomes a group in one undo step, or stays and nothing is recorded; Undo and
    // Redo take the step back and forth (the fuzz body stops the program on anything else).
    const char* root = std::getenv("SCHEMOGRAPH_CORPUS");
    // The environment variable takes precedence over the path built into the program, but only
    // when it is set and not empty.
    const std::filesystem::path folders[] = {
        std::filesystem::path(root && *root ? root : SCHEMOGRAPH_CORPUS) / "emf",
        std::filesystem::path(SCHEMOGRAPH_TEST_DATA) / "exchange" / "fuzz" / "emf_shapes",
        std::filesystem::path(SCHEMOGRAPH_TEST_DATA) / "platform" / "fuzz" / "emf",
    };
    for (const std::filesystem::path& folder : folders) {
        SCOPED_TRACE(folder);
        // This stops the test with a clear failure before the directory iterator, which would
        // throw on a folder that isn't there.
        ASSERT_TRUE(std::filesystem::is_directory(folder));
        int files = 0;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
            if (!entry.is_regular_file())
                continue;
            std::ifstream in(entry.path(), std::ios::binary);
            // The extra parentheses around the first iterator keep the line from being read as the
            // declaration of a function.
            const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                                  std::istreambuf_iterator<char>());
            // The fuzz body returns 0 for refused and converted input alike, and all inputs share
            // one window. It takes its picture off the page and clears the history after each, so
            // one file doesn't affect the next.
            EXPECT_EQ(emf_ungroup_fuzz::Run(bytes), 0) << entry.path();
            ++files;
        }
        // Without this check a folder with no files in it would pass without testing anything.
        EXPECT_GT(files, 0);
    }
}
