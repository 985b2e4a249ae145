/*
 * Checks the program's cursor pictures from three sides: a table of hot spots, golden text files
 * in the test data, and a comparison of four pictures with one another. The first two tests are
 * tied to the list from GetProgramCursorIds, so a new cursor needs both a row in the table and a
 * golden file before they pass. The golden test turns each image into text with FormatCursorImage
 * and compares that with the file GoldenPath names, or writes the file instead when an environment
 * variable is set.
 */
#include "platform/framework/cursor_images.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace {

// Size 16 alone gets a suffix: 144 at 16 gives cursor_144_16.txt, while any other size gives
// cursor_144.txt and would share the file of the 32 picture.
std::string GoldenPath(UINT id, int size)
{
    return std::string(SCHEMOGRAPH_TEST_DATA) + "/view/cursors/cursor_" + std::to_string(id) +
           (size == 16 ? "_16" : "") + ".txt";
}

// A file that can't be opened reads as an empty string, so a missing golden picture shows up as a
// failed comparison. Binary mode keeps the line endings as stored, matching how the pictures are
// written.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

TEST(CursorImages, EveryCursorHasItsHotSpot)
{
    const std::map<UINT, POINT> hotSpots = {
        {103, {0, 0}},   {105, {0, 0}},   {107, {0, 0}},  {130, {5, 5}},   {131, {6, 8}},
        {138, {4, 4}},   {142, {5, 5}},   {143, {6, 4}},  {144, {16, 15}}, {146, {16, 15}},
        {147, {11, 13}}, {148, {15, 19}}, {149, {10, 8}}, {153, {0, 0}},   {154, {0, 0}},
        {155, {0, 0}},   {156, {0, 0}},   {157, {0, 0}},  {158, {0, 0}},   {190, {5, 5}},
        {191, {5, 5}},   {192, {5, 5}},   {193, {5, 5}},  {194, {5, 5}},   {195, {5, 5}},
        {214, {5, 5}},   {215, {9, 6}},   {246, {6, 4}},  {253, {0, 0}},   {254, {5, 0}},
        {255, {5, 5}},   {264, {0, 0}},   {268, {3, 6}},  {314, {6, 6}},   {315, {6, 6}},
        {335, {10, 10}}, {374, {6, 6}},   {379, {0, 0}},  {1191, {0, 0}},  {1193, {0, 0}},
        {1194, {0, 0}},  {1195, {0, 0}},  {1196, {0, 0}},
    };
    // The loop visits just the ids of the table, so the count is what catches a cursor added to
    // the program without a row here.
    ASSERT_EQ(GetProgramCursorIds().size(), hotSpots.size());
    for (const auto& [id, hot] : hotSpots) {
        ASSERT_TRUE(IsProgramCursor(id)) << id;
        const CursorImage* image = GetProgramCursorImage(id);
        ASSERT_NE(image, nullptr) << id;
        EXPECT_EQ(image->width, 32) << id;
        EXPECT_EQ(image->height, 32) << id;
        EXPECT_EQ(image->hotSpot.x, hot.x) << id;
        EXPECT_EQ(image->hotSpot.y, hot.y) << id;
        EXPECT_NE(image->pixels.find('#'), std::string::npos) << id << " draws nothing";
        // The same picture comes back: it is made once.
        EXPECT_EQ(GetProgramCursorImage(id), image) << id;
    }
    // Only the four-headed arrow has a small picture.
    const CursorImage* small = GetProgramCursorImage(144, 16);
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(small->width, 16);
    EXPECT_EQ(GetProgramCursorImage(146, 16), nullptr);
    EXPECT_EQ(GetProgramCursorImage(500), nullptr);
    EXPECT_FALSE(IsProgramCursor(IDC_ARROW));
}

TEST(CursorImages, EveryPictureEqualsItsGoldenPicture)
{
    // SCHEMOGRAPH_WRITE_GOLDEN=1 writes the pictures once, for checking in.
    const bool write = std::getenv("SCHEMOGRAPH_WRITE_GOLDEN") != nullptr;
    std::vector<std::pair<UINT, int>> pictures;
    for (UINT id : GetProgramCursorIds())
        pictures.emplace_back(id, 32);
    pictures.emplace_back(144, 16);
    for (const auto& [id, size] : pictures) {
        const CursorImage* image = GetProgramCursorImage(id, size);
        ASSERT_NE(image, nullptr) << id;
        const std::string text = FormatCursorImage(*image);
        // Any value of the variable, even 0, selects writing, and such a run compares nothing.
        if (write) {
            std::ofstream(GoldenPath(id, size), std::ios::binary) << text;
            continue;
        }
        EXPECT_EQ(text, ReadFile(GoldenPath(id, size))) << id;
    }
}

TEST(CursorImages, TheShapeTablesFourCursorsAreDistinct)
{
    const UINT ids[] = {253, 1191, 1193, 1194}; // default, entry, collapse, expand
    for (UINT a : ids) {
        for (UINT b : ids) {
            // Takes each pair once and skips a cursor against itself: four ids give six
            // comparisons.
            if (a >= b)
                continue;
            ASSERT_NE(GetProgramCursorImage(a), nullptr) << a;
            ASSERT_NE(GetProgramCursorImage(b), nullptr) << b;
            EXPECT_NE(GetProgramCursorImage(a)->pixels, GetProgramCursorImage(b)->pixels)
                << a << " and " << b;
        }
    }
}
