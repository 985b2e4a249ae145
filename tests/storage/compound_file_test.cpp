#include "compound_test_support.h"
#include "storage/compound/little_endian.h"

#include <gtest/gtest.h>

TEST(CompoundFileTest, NewEmptyFileHasTheStandardLayout)
{
    CMemoryCompoundFile target;
    ASSERT_TRUE(target.file.Init());
    const std::vector<std::uint8_t> bytes = target.GetBytes();
    ASSERT_EQ(bytes.size(), 1536u);
    const std::uint8_t* b = bytes.data();
    EXPECT_EQ(GetLe32(b + 24), 0x0003003Bu);
    EXPECT_EQ(GetLe16(b + 28), 0xFFFE);
    EXPECT_EQ(GetLe16(b + 30), 9);
    EXPECT_EQ(GetLe16(b + 32), 6);
    EXPECT_EQ(GetLe32(b + 44), 1u);   // one FAT sector
    EXPECT_EQ(GetLeInt32(b + 48), 1); // the directory in sector 1
    EXPECT_EQ(GetLe32(b + 56), 4096u);
    EXPECT_EQ(GetLeInt32(b + 60), -2);
    EXPECT_EQ(GetLeInt32(b + 68), -2);
    EXPECT_EQ(GetLeInt32(b + 76), 0); // DIFAT slot 0: sector 0
    EXPECT_EQ(GetLeInt32(b + 80), -1);
    EXPECT_EQ(GetLeInt32(b + 512), -3); // FAT: its own sector
    EXPECT_EQ(GetLeInt32(b + 516), -2); // the directory's one sector
    EXPECT_EQ(GetLeInt32(b + 520), -1);
    EXPECT_EQ(GetLe16(b + 1024 + 64), 22); // "Root Entry"
    EXPECT_EQ(b[1024 + 66], 5);
}
