/*
 * Checks that loading a bitmap resource calls the factory registered for its number, and that a
 * missing or failing factory loads nothing. The registry outlives each test, so the fixture
 * registers its factory before the body and restores the earlier one afterwards.
 */
#include "platform/framework/resource_bitmap.h"
#include "platform/gdi/bitmap.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr UINT kTestBitmapId = 60001;

HBITMAP MakeTwoByThree()
{
    // Rows of two pixels, so index 5 is the right pixel of the third row; six pixels of 4 bytes
    // make the 24 bytes read back below.
    const DWORD pixels[6] = {0x00FF0000, 0x0000FF00, 0x000000FF, 0, 0x00FFFFFF, 0x00123456};
    return CreateBitmap(2, 3, 1, 32, pixels);
}

HBITMAP MakeNothing()
{
    return 0;
}

/// Registers a factory for the test's id and puts back what was there.
class ResourceBitmapTest : public ::testing::Test {
protected:
    // Runs even after a failed ASSERT, whatever factory the body left registered.
    ~ResourceBitmapTest() override { RegisterBitmapResource(kTestBitmapId, m_Previous); }

    CBitmapResourceFactory m_Previous = RegisterBitmapResource(kTestBitmapId, &MakeTwoByThree);
};

TEST_F(ResourceBitmapTest, LoadsANewBitmapOfTheResourceEachTime)
{
    CBitmap first;
    ASSERT_TRUE(first.LoadBitmap(kTestBitmapId));
    EXPECT_FALSE(first.LoadBitmap(kTestBitmapId)); // already holds one
    CBitmap second;
    ASSERT_TRUE(second.LoadBitmap(kTestBitmapId));
    EXPECT_NE(first.GetSafeHandle(), second.GetSafeHandle());

    BITMAP info{};
    ASSERT_NE(first.GetBitmap(&info), 0);
    EXPECT_EQ(info.bmWidth, 2);
    EXPECT_EQ(info.bmHeight, 3);
    std::vector<DWORD> pixels(6);
    EXPECT_EQ(first.GetBitmapBits(24, pixels.data()), 24);
    EXPECT_EQ(pixels[1], 0x0000FF00u);
    EXPECT_EQ(pixels[5], 0x00123456u);
}

TEST_F(ResourceBitmapTest, UnknownOrFailingResourcesLoadNothing)
{
    CBitmap bitmap;
    EXPECT_FALSE(bitmap.LoadBitmap(kTestBitmapId + 1));
    EXPECT_EQ(LoadBitmapResource(kTestBitmapId + 1), HBITMAP{0});

    EXPECT_EQ(RegisterBitmapResource(kTestBitmapId, &MakeNothing), &MakeTwoByThree);
    EXPECT_FALSE(bitmap.LoadBitmap(kTestBitmapId));
    EXPECT_EQ(bitmap.GetSafeHandle(), HGDIOBJ{0});

    // Registering returns the factory it replaces, and null clears the entry: the first call gives
    // back MakeNothing, the second finds nothing.
    EXPECT_EQ(RegisterBitmapResource(kTestBitmapId, nullptr), &MakeNothing);
    EXPECT_EQ(RegisterBitmapResource(kTestBitmapId, nullptr), nullptr);
}

} // namespace
