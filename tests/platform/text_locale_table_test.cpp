/*
 * Checks the tables that tie together three ways of naming a language's text: a Windows locale
 * number, its ANSI charset and its ANSI code page. Fixed rows test the way from locale to code
 * page, then a round trip starts from each charset and must end where it began. A locale with no
 * ANSI code page gives 0 as its code page, and a charset or locale without a partner gives an
 * empty optional.
 */
#include "platform/text/code_page.h"
#include "platform/text/locale_table.h"

#include <gtest/gtest.h>

TEST(LocaleTableTest, TheUserLocaleIsEnglishWithTheAnsiCharset)
{
    EXPECT_EQ(GetUserDefaultLCID(), 0x0409u);
    EXPECT_EQ(CharsetOfLocale(GetUserDefaultLCID()), BYTE{0});
}

TEST(LocaleTableTest, LocalesGiveTheirAnsiCodePage)
{
    struct Case {
        LCID locale;
        int codePage;
    };
    const Case cases[] = {
        {0x0409, 1252},    {0x0407, 1252}, {0x0419, 1251}, {0x0402, 1251},
        {0x0405, 1250},    {0x0408, 1253}, {0x041F, 1254}, {0x040D, 1255},
        {0x0401, 1256},    {0x0C01, 1256}, {0x0427, 1257}, {0x042A, 1258},
        {0x041E, 874},     {0x0411, 932},  {0x0804, 936},  {0x1004, 936},
        {0x0412, 949},     {0x0404, 950},  {0x0C04, 950},  {0x1404, 950},
        {0x081A, 1250},    {0x0C1A, 1251}, {0x042C, 1254}, {0x082C, 1251},
        {0x00020411, 932}, // a sort order in the high bits does not matter
        {0x0400, 1252},    // the user default
        {0x0800, 1252},    // the system default
        {0x0439, 0},       // Hindi: Unicode only
        {0x042B, 0},       // Armenian: Unicode only
        {0x03FF, 0},       // no such language
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        EXPECT_EQ(AnsiCodePageOfLocale(c.locale), c.codePage);
    }
}

TEST(LocaleTableTest, EachCharsetHasALocaleThatLeadsBackToIt)
{
    for (const int charset : {0, 238, 204, 161, 162, 177, 178, 186, 163, 222, 128, 134, 129, 136}) {
        SCOPED_TRACE(charset);
        const std::optional<LCID> locale = LocaleOfCharset(charset);
        // An ASSERT, because the next lines dereference the optional and must not run when it is
        // empty.
        ASSERT_TRUE(locale.has_value());
        EXPECT_EQ(AnsiCodePageOfLocale(*locale), CodePageOfCharset(charset));
        // Charset 204, for example, gives locale 0x0419, whose row above has code page 1251, and
        // the way back must end at 204 again.
        EXPECT_EQ(CharsetOfLocale(*locale), BYTE(charset));
    }
    EXPECT_EQ(LocaleOfCharset(0), kLocaleEnglishUs);
    EXPECT_EQ(LocaleOfCharset(204), LCID{0x0419});
}

TEST(LocaleTableTest, CharsetsWithoutACodePageHaveNoLocale)
{
    for (const int charset : {kSymbolCharset, 1, 77, 255}) {
        SCOPED_TRACE(charset);
        EXPECT_FALSE(LocaleOfCharset(charset).has_value());
    }
    EXPECT_FALSE(CharsetOfLocale(0x0439).has_value());
}
