#include "document/drawing.h"
#include "text_fixtures.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

namespace {

/// A block whose drawing lists Arial (index 0) and Times New Roman (index 1) and whose runs are
/// given as (End, Size, Style, Color).
class TextWritersTest : public TextBlockTest {
protected:
    TextWritersTest()
    {
        Drawing().GetFonts().clear();
        Drawing().GetFonts().push_back(FontDescription().Set("Arial", 0, 0));
        Drawing().GetFonts().push_back(FontDescription().Set("Times New Roman", 0, 0));
    }

    struct Run {
        int end;
        int size;
        int style;
        int color;
        int font = 0;
    };

    void SetRuns(const std::string& text, const std::vector<Run>& runs)
    {
        Block().SetText(text);
        Block().DeleteCharRuns();
        for (const Run& r : runs) {
            auto run = std::make_unique<CharRun>();
            run->End = r.end;
            run->Size.SetValue(r.size);
            run->Style.SetValue(r.style);
            run->Color.SetValue(r.color);
            run->Font.SetValue(r.font);
            Block().GetCharRuns().push_back(std::move(run));
        }
    }

    std::string Html()
    {
        std::string out;
        Block().BuildHtml(out);
        return out;
    }

    std::string Rtf(const std::vector<COLORREF>& colors)
    {
        std::string out;
        Block().BuildRtf(out, colors);
        return out;
    }
};

TEST_F(TextWritersTest, HtmlWritesOneFontElementPerRun)
{
    const std::string face = "Arial,Arial,Helvetica,Tahoma,Verdana,Geneva";
    struct Case {
        std::string text;
        std::vector<Run> runs;
        std::string html;
    };
    const Case cases[] = {
        {"ab\nc",
         {{4, 10, 0, 0}},
         "<font size=3 face=\"" + face + "\" color=\"#000000\">ab<BR>c</font>\n"},
        // Styles open in the order b, i, u, s and close the other way round; sizes map to
        // the HTML scale.
        {"xy",
         {{1, 6, 15, 0}, {2, 30, 2, 0, 1}},
         "<font size=1 face=\"" + face + "\" color=\"#000000\"><b><i><u><s>x</s></u></i></b>" +
             "</font>\n<font size=7 face=\"Times New Roman,Arial,Helvetica,Tahoma,Verdana,"
             "Geneva\" color=\"#000000\"><i>y</i></font>\n"},
        // The characters HTML reserves are escaped.
        {"<a href=\"x\">&",
         {{13, 12, 0, 0}},
         "<font size=4 face=\"" + face +
             "\" color=\"#000000\">&lt;a href=&quot;x&quot;&gt;&amp;</font>\n"},
        // An empty text writes an empty element per run.
        {"",
         {{0, 10, 0, 0}, {0, 10, 0, 0}},
         "<font size=3 face=\"" + face + "\" color=\"#000000\"></font>\n<font size=3 face=\"" +
             face + "\" color=\"#000000\"></font>\n"},
    };
    for (const Case& c : cases) {
        SetRuns(c.text, c.runs);
        EXPECT_EQ(Html(), c.html) << c.text;
    }
}

TEST_F(TextWritersTest, HtmlEscapesFaceNamesAndTakesRunColours)
{
    Drawing().GetFonts()[1].Set("A&B\"", 0, 0);
    Drawing().SetColor(5, RGB(0x12, 0x34, 0x56));
    SetRuns("z", {{1, 10, 0, 5, 1}});
    EXPECT_EQ(Html(), "<font size=3 face=\"A&amp;B&quot;,Arial,Helvetica,Tahoma,Verdana,Geneva\" "
                      "color=\"#123456\">z</font>\n");
}

TEST_F(TextWritersTest, RtfWritesTheGroupByteForByte)
{
    Drawing().SetColor(0, RGB(0, 0, 0));
    Drawing().SetColor(3, RGB(255, 0, 0));
    Drawing().SetColor(7, RGB(0, 0, 255));
    const std::vector<COLORREF> table = {RGB(0, 0, 0), RGB(0, 255, 0), RGB(255, 0, 0)};
    struct Case {
        std::string text;
        std::vector<Run> runs;
        int background;
        std::string rtf;
    };
    const Case cases[] = {
        {"ab\nc", {{4, 10, 0, 0}}, 0, "{\\f0\\fs20\\cf0 ab\\par \\sb0 c}\\par\\sb0"},
        // Only the first line feed adds the spacing word; a digit or letter after a line feed
        // stays text.
        {"a\nd\n5", {{5, 10, 0, 0}}, 0, "{\\f0\\fs20\\cf0 a\\par \\sb0 d\\par 5}\\par\\sb0"},
        // A colour missing from the table keeps the index of the run before (1 at first).
        {"xyz",
         {{1, 12, 1, 7}, {2, 8, 0, 3, 1}, {3, 8, 10, 7}},
         0,
         "{\\b\\f0\\fs24\\cf1 x\\b0\\f1\\fs16\\cf2 y\\i\\strike\\f0\\fs16\\cf2 z\\strike0\\i0}"
         "\\par\\sb0"},
        // The background is highlighted with its place in the table; RTF's reserved characters
        // are escaped.
        {"{\\}", {{3, 10, 0, 0}}, 4, "{\\highlight2\\f0\\fs20\\cf0 \\{\\\\\\}}\\par\\sb0"},
        {"", {{0, 10, 0, 0}}, 0, ""},
    };
    for (const Case& c : cases) {
        SetRuns(c.text, c.runs);
        Block().TextBkgnd.SetValue(c.background);
        EXPECT_EQ(Rtf(table), c.rtf) << c.text;
    }
}

TEST_F(TextWritersTest, WritersPutTheirTextIntoTheFile)
{
    SetRuns("q", {{1, 10, 0, 0}});
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    Block().WriteHtml(file);
    Block().WriteRtf(file, nullptr, {RGB(0, 0, 0)});
    std::rewind(file);
    std::string written;
    for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file))
        written += static_cast<char>(c);
    std::fclose(file);
    std::string expected;
    Block().BuildHtml(expected);
    Block().BuildRtf(expected, {RGB(0, 0, 0)});
    EXPECT_EQ(written, expected);
}

/// What an RTF reader makes of a document: its text with "\par" as a line feed and the number
/// of groups opened. Control words end at the first character that is neither a letter nor part
/// of their number; a space ending one belongs to it.
struct RtfRead {
    std::string text;
    int groups = 0;
    bool balanced = true;
};

RtfRead ReadRtf(const std::string& rtf)
{
    RtfRead read;
    int depth = 0;
    std::size_t i = 0;
    while (i < rtf.size()) {
        const char c = rtf[i];
        if (c == '{') {
            ++depth;
            ++read.groups;
            ++i;
        } else if (c == '}') {
            if (--depth < 0)
                read.balanced = false;
            ++i;
        } else if (c == '\\') {
            ++i;
            if (i < rtf.size() && !std::isalpha(static_cast<unsigned char>(rtf[i]))) {
                read.text += rtf[i++]; // a control symbol: \\ \{ \}
                continue;
            }
            std::string word;
            while (i < rtf.size() && std::isalpha(static_cast<unsigned char>(rtf[i])))
                word += rtf[i++];
            if (i < rtf.size() && rtf[i] == '-')
                ++i;
            while (i < rtf.size() && std::isdigit(static_cast<unsigned char>(rtf[i])))
                ++i;
            if (i < rtf.size() && rtf[i] == ' ')
                ++i;
            if (word == "par")
                read.text += '\n';
        } else if (c == '\r' || c == '\n') {
            ++i;
        } else {
            read.text += c;
            ++i;
        }
    }
    if (depth != 0)
        read.balanced = false;
    return read;
}

TEST_F(TextWritersTest, WrappedRtfReadsBackWithEveryCharacterAndParagraph)
{
    const std::string texts[] = {"ab\nd5\n9x", "\n\n0\\{}\nparagraph", "bold\nd", "12\n34"};
    for (const std::string& text : texts) {
        const int length = static_cast<int>(text.size());
        SetRuns(text, {{length / 2, 10, 1, 0}, {length, 14, 6, 0, 1}});
        const std::string document = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}{\\f1 Times New Roman;}}"
                                     "{\\colortbl;\\red0\\green0\\blue0;}" +
                                     Rtf({RGB(0, 0, 0)}) + "}";
        const RtfRead read = ReadRtf(document);
        EXPECT_TRUE(read.balanced) << document;
        // The fragment's closing "\par" adds one line feed of its own.
        EXPECT_EQ(read.text, "Arial;Times New Roman;;;" + text + "\n") << document;
    }
}

} // namespace
