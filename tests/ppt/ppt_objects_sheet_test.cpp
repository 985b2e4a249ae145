// A sheet of every item of the PowerPoint objects' library as a slide shows them: a presentation
// of one slide holding a shape of each Office shape type, 1 to 202, in rows of fifteen, imported
// and painted by a drawing view off the screen, compared with the picture reviewed when the
// items were drawn (tests/data/ppt/objects_sheet.png; SCHEMOGRAPH_UPDATE_GOLDEN=1 rewrites it).

#include "document/page.h"
#include "document/schemat_doc.h"
#include "geometry/golden_image.h"
#include "library/library.h"
#include "ppt/import/ppt_importer.h"
#include "ppt/library/ppt_objects_table.h"
#include "ppt_fixture.h"
#include "ppt_import_fixture.h"
#include "storage/stream/temp_file.h"
#include "support/x_screen.h"
#include "view/schemat_view.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace ppt_fixture;

namespace {

namespace fs = std::filesystem;

/// A shape of the type in the box (master units), filled and lined by the slide's defaults.
ByteVec SheetShape(std::uint32_t id, std::uint16_t type, int left, int top, int right, int bottom)
{
    ByteVec anchor;
    for (const int value : {top, left, right, bottom})
        Put16(anchor, static_cast<std::uint16_t>(value));
    return Container(0xF004, {Record(0xF00A, type, 2, U32s({id, 0xA00})), Atom(0xF010, anchor)});
}

TEST(PptObjectsSheetTest, EveryItemAsASlideShowsIt)
{
    const fs::path kept = fs::current_path();
    const fs::path folder =
        fs::temp_directory_path() / ("ppt_objects_sheet_" + std::to_string(::getpid()));
    fs::create_directories(folder / "Data");
    ASSERT_TRUE(WritePptObjectsLibrary((folder / "Data" / "PptObjs.sgl").string()));
    fs::current_path(folder);
    FreePptObjectsLibrary();
    ASSERT_TRUE(LoadPowerPointObjectsLibrary());

    // Cells of 384 x 308 master units on the 5760 x 4320 slide; each shape the middle of its
    // cell, room left and below for the callouts' lines.
    ByteVec shapes;
    for (int type = 1; type <= kPptObjectsItemCount; ++type) {
        const int column = (type - 1) % 15;
        const int row = (type - 1) / 15;
        const int left = column * 384 + 130;
        const int top = row * 308 + 70;
        const ByteVec shape = SheetShape(static_cast<std::uint32_t>(2048 + type),
                                         static_cast<std::uint16_t>(type), left, top, left + 220,
                                         top + 170);
        shapes.insert(shapes.end(), shape.begin(), shape.end());
    }
    Presentation presentation;
    presentation.sizeType = 6;
    presentation.slides.push_back(Page{256, 0x80000000u, 0, std::nullopt, true, 2, shapes, {}});
    CSchematDoc document;
    ASSERT_TRUE(ImportPresentation(document, presentation));

    // The page as a drawing window shows it, zoomed to all its figures.
    const CScreenImage painted =
        PaintedDocument(document, [](CSchematView& view) { view.OnZoomAllObjects(); });
    FreePptObjectsLibrary();
    fs::current_path(kept);
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    ASSERT_GT(painted.width, 0);
    std::vector<DWORD> pixels(painted.pixels.begin(), painted.pixels.end());
    CTestSurface surface(painted.width, painted.height, RGB(255, 255, 255));
    surface.GetBitmap().SetBitmapBits(static_cast<DWORD>(pixels.size() * sizeof(DWORD)),
                                      pixels.data());
    golden::ExpectMatchesGolden(surface, "objects_sheet.png", "ppt");
}

} // namespace
