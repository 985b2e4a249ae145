/*
 * Checks Crc32Update against known CRC-32 results and shows that its first argument carries the
 * sum from call to call, starting at 0.
 */
#include "storage/stream/crc32.h"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

TEST(Crc32Test, GivesTheStandardCheckValues)
{
    struct Case {
        std::string_view text;
        DWORD crc;
    };
    const Case cases[] = {
        {"", 0x00000000},
        {"a", 0xE8B7BE43},
        {"abc", 0x352441C2},
        {"123456789", 0xCBF43926},
        {"The quick brown fox jumps over the lazy dog", 0x414FA339},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Crc32Update(0, c.text.data(), c.text.size()), c.crc);
    }

    const std::vector<BYTE> zeros(32, 0x00);
    EXPECT_EQ(Crc32Update(0, zeros.data(), zeros.size()), 0x190A55ADu);
    const std::vector<BYTE> ones(32, 0xFF);
    EXPECT_EQ(Crc32Update(0, ones.data(), ones.size()), 0xFF6CAB0Bu);
}

TEST(Crc32Test, ContinuesAcrossPieces)
{
    constexpr std::string_view text = "123456789";
    // The sum over "1234" goes back in for "56789"; the two calls together must give the same
    // 0xCBF43926 as one call over all nine bytes.
    const DWORD first = Crc32Update(0, text.data(), 4);
    EXPECT_EQ(Crc32Update(first, text.data() + 4, text.size() - 4), 0xCBF43926u);
}

TEST(Crc32Test, NoBytesOrANullPointerAnswerTheGivenValue)
{
    // The pointer is valid here but the length is zero; the next call has a length of 10 and no
    // buffer.
    EXPECT_EQ(Crc32Update(0x12345678, "x", 0), 0x12345678u);
    EXPECT_EQ(Crc32Update(0x12345678, nullptr, 10), 0x12345678u);
}
