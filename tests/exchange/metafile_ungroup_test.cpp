// Ungroup of a metafile picture and Convert of figures to metafile files.

#include "commands/commands_fixture.h"
#include "exchange/emf_fixture.h"
#include "figures/metafile_figure.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr UINT kConvert = 33044;

struct MetafileWindow : CommandsWindow {
    /// A metafile picture of a filled polygon and a line, its pin at the point.
    CMetafileFigure* Picture(CDPoint pin)
    {
        CEmfBytes bytes(1000, 1000);
        bytes.Record(EMR_CREATEBRUSHINDIRECT, {1, 0, 0x0000DC, 0})
            .Record(EMR_SELECTOBJECT, {1})
            .Points16(EMR_POLYGON16, {{10, 10}, {90, 10}, {90, 60}, {10, 60}})
            .Points16(EMR_POLYLINE16, {{10, 80}, {90, 95}});
        return Add(bytes.Handle(), pin);
    }
    CMetafileFigure* Add(HENHMETAFILE handle, CDPoint pin)
    {
        auto made = std::make_unique<CMetafileFigure>();
        CMetafileFigure* figure = made.get();
        made->SetContext(&Context());
        made->SetMetafile(handle);
        made->SetPinPosition(pin.x, pin.y);
        document.InsertFigure(std::move(made), Root(), -1);
        figure->ResetHandleRecords();
        return figure;
    }
};

} // namespace

TEST(MetafileUngroupTest, MetafileBecomesAGroupAtItsStackingPlace)
{
    MetafileWindow window;
    CFigure* below = window.Box({0, 0});
    CMetafileFigure* picture = window.Picture({300, 300});
    CFigure* above = window.Box({500, 500});
    const std::vector<FigureSnapshot> before = window.Model();
    window.document.BeginEdit();
    CGroupFigure* group = window.view.MetafileToGroup(picture);
    window.document.EndEdit();
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(window.Order(), (std::vector<CFigure*>{below, group, above}));
    EXPECT_EQ(group->GetChildCount(), 2u);
    const std::vector<FigureSnapshot> after = window.Model();
    window.ExpectUndoRedo(before, after);
}

TEST(MetafileUngroupTest, UngroupLeavesTheShapesWhereThePictureShowedThem)
{
    MetafileWindow window;
    window.Box({0, 0});
    CMetafileFigure* picture = window.Picture({300, 300});
    window.Select({picture});
    ASSERT_TRUE(window.IsEnabled(command_ids::kUngroup));
    const std::vector<FigureSnapshot> before = window.Model();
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
    auto made = std::make_unique<CMetafileFigure>();
    CMetafileFigure* empty = made.get();
    made->SetContext(&window.Context());
    window.document.InsertFigure(std::move(made), window.Root(), -1);
    window.Select({empty});
    EXPECT_EQ(window.view.MetafileToGroup(empty), nullptr);
    window.Run(command_ids::kUngroup);
    ASSERT_EQ(window.Order().size(), 1u);
    EXPECT_EQ(window.Order().front(), empty);
}

TEST(MetafileUngroupTest, ConvertWritesEachWholeFigureOtherThanPictures)
{
    CScratchFolder folder;
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(folder.GetPath());
    {
        MetafileWindow window;
        window.document.SetTitle("Plan");
        CFigure* a = window.Box({0, 0});
        CFigure* b = window.Box({200, 0});
        CFigure* line = window.Box({400, 0}, {80, 40});
        window.Select({a, b});
        window.view.GroupSelection(TRUE);
        CFigure* group = window.Order().back();
        CMetafileFigure* picture = window.Picture({600, 600});
        window.Select({group, line, picture});
        const double scale = window.document.GetDrawing().GetScaleFactor();
        window.Run(kConvert);
        EXPECT_DOUBLE_EQ(window.document.GetDrawing().GetScaleFactor(), scale);
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder.GetPath()))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        std::vector<std::string> expected = {"Plan_" + std::to_string(group->GetId()) + ".emf",
                                             "Plan_" + std::to_string(line->GetId()) + ".emf"};
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(names, expected);
        const HENHMETAFILE written = GetEnhMetaFile(expected.front().c_str());
        ASSERT_NE(written, 0u);
        EXPECT_EQ(GetEnhMetaFileDescription(written).substr(0, 13), "Schemat-Plan-");
        DeleteEnhMetaFile(written);
    }
    std::filesystem::current_path(previous);
}
