/*
 * Runs a table of patterns and texts through MatchWildcard and compares each result with 1 or 0. A
 * match has to cover the whole text: "*.tmp" takes "a.tmp" but not "a.tmpx".
 */
#include "storage/stream/wildcard.h"

#include <gtest/gtest.h>

TEST(MatchWildcardTest, MatchesStarsQuestionMarksAndEscapes)
{
    struct Case {
        const char* pattern;
        const char* text;
        int match;
    };
    // A doubled backslash in the source is one in the pattern, so "a\\*" matches a literal star
    // only. "*ab" on "aab" fails for a matcher that never retries its star.
    const Case cases[] = {
        {"*.tmp", "a.tmp", 1},
        {"*.tmp", "a.tmpx", 0},
        {"*.tmp", ".tmp", 1},
        {"a?c", "abc", 1},
        {"a?c", "ac", 0},
        {"a?c", "abbc", 0},
        {"a\\*", "a*", 1},
        {"a\\*", "ab", 0},
        {"a\\?", "a?", 1},
        {"a\\?", "ab", 0},
        {"*", "", 1},
        {"*", "anything", 1},
        {"", "", 1},
        {"", "x", 0},
        {"abc", "abc", 1},
        {"abc", "abd", 0},
        {"abc", "ab", 0},
        {"*ab", "aab", 1},
        {"*b*d", "abcd", 1},
        {"*b*d", "abce", 0},
        {"a*?", "ab", 1},
        {"a*?", "a", 0},
        {"**c", "abc", 1},
        {"?", "", 0},
        {"Sot*Stream", "SotStorageStream", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pattern << " / " << c.text);
        EXPECT_EQ(MatchWildcard(c.pattern, c.text), c.match);
    }
}
