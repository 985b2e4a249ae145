/*
 * These tests drive CPostScriptSurface through its drawing calls and compare the EPS text it
 * leaves on disk, mostly byte for byte. The fixture points the settings file into a scratch
 * folder, gives the surface a screen device context for measuring text, and keeps both alive until
 * the surface is gone. A fixture test draws, then calls Finish, which closes the file and hands
 * back its text without the end marker. The tests under PostScriptFileTest build their own
 * surfaces to see what happens to the target file when opening or writing fails, and when it
 * succeeds.
 */
#include "document/page.h"
#include "platform/gdi/brush.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/font.h"
#include "platform/gdi/pen.h"
#include "platform/settings/profile.h"
#include "render/postscript_surface.h"
#include "support/eps_checks.h"
#include "support/gdi_test_surface.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

namespace {

constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);

// Reads in binary so that the comparison sees the bytes exactly as written. A file that cannot be
// opened gives an empty string rather than an error.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A negative height asks for a character height and a positive one for a cell height, as in
// Windows. The structure starts out zeroed and at most LF_FACESIZE - 1 characters are copied, so a
// longer face name is cut but stays terminated.
LOGFONT MakeLogFont(const char* face, int height = -100, int weight = 400, bool italic = false)
{
    LOGFONT font{};
    font.lfHeight = height;
    font.lfWeight = weight;
    font.lfItalic = italic ? 1 : 0;
    std::strncpy(font.lfFaceName, face, LF_FACESIZE - 1);
    return font;
}

/// A surface writing into a scratch folder, measuring text on the screen, with a settings file
/// of the test's own.
class PostScriptSurfaceTest : public ::testing::Test {
protected:
    PostScriptSurfaceTest()
    {
        // The settings path is set before the surface exists, so nothing the surface looks up can
        // come from settings outside the scratch folder.
        SetSettingsFilePath(m_Folder.File("settings.ini"));
        m_Screen.CreateIC("DISPLAY", nullptr, nullptr, nullptr);
        m_Surface = std::make_unique<CPostScriptSurface>(Path());
        m_Surface->SetDC(&m_Screen);
    }
    ~PostScriptSurfaceTest() override
    {
        // The surface goes first: it holds a pointer to m_Screen, and its destructor closes the
        // file, which needs the scratch folder to be there still. The settings path is
        // process-wide, so it is put back for the tests that follow.
        m_Surface.reset();
        SetSettingsFilePath({});
    }

    std::string Path() const { return m_Folder.File("out.eps"); }

    /// Closes the file and answers its text without the closing "%%EOF" line.
    std::string Finish()
    {
        EXPECT_TRUE(m_Surface->Close());
        const std::string text = ReadFile(Path());
        const std::string eof = "%%EOF \n";
        // This check does not stop the test, so the text may be shorter than the seven characters
        // of the marker. The std::min below then keeps the length from wrapping round, and the
        // result is an empty string.
        EXPECT_TRUE(text.size() >= eof.size() && text.substr(text.size() - eof.size()) == eof);
        return text.substr(0, text.size() - std::min(text.size(), eof.size()));
    }

    void SelectPen(int style, int width, COLORREF color)
    {
        // The fixture owns the pen so that it outlives this call; SelectPen gets no more than a
        // raw pointer.
        m_Pen = std::make_unique<CPen>(style, width, color);
        m_Surface->SelectPen(m_Pen.get());
    }

    // Records a closed path by returning to the first corner, which makes five points. Nothing
    // reaches the file until a later StrokePath, FillPath or GradientFill writes the path out.
    void Rectangle(int left, int top, int right, int bottom)
    {
        m_Surface->BeginPath();
        m_Surface->MoveTo(left, top);
        m_Surface->LineTo(right, top);
        m_Surface->LineTo(right, bottom);
        m_Surface->LineTo(left, bottom);
        m_Surface->LineTo(left, top);
        m_Surface->EndPath();
    }

    // Members are destroyed in reverse order of declaration, so the folder and the screen context
    // must stay above the surface that uses them.
    CScratchFolder m_Folder;
    CDC m_Screen;
    std::unique_ptr<CPostScriptSurface> m_Surface;
    std::unique_ptr<CPen> m_Pen;
};

// Device units are 600 to the inch here, so a unit is 72 / 600 = 0.12 points. The title is plain
// enough to be written without parentheses, and a page without a name is called Page-1.
TEST_F(PostScriptSurfaceTest, HeaderIsAConformingEpsPrologue)
{
    m_Surface->WriteHeader(0, 0, 2401, 1200, "Plant layout");
    CPage page;
    m_Surface->BeginPage(1.0f, -1.0f, 1200, page, 0);
    m_Surface->ShowPage();
    // Finish has taken the end marker off, but the conformance check needs the complete file, so
    // it is added again.
    const std::string text = Finish() + "%%EOF \n";

    EXPECT_EQ(FindEpsProblems(text), std::vector<std::string>{});
    // Searching backwards from position 0 can match nowhere but at the start, which makes this a
    // test for a prefix.
    EXPECT_EQ(text.rfind("%!PS-Adobe-3.0 EPSF-3.0 \n%%Creator: Schemograph 1.5 \n"
                         "%%Title: Plant layout \n",
                         0),
              0u);
    // 2401 device units are 288.12 points: the box rounds outwards, the exact one follows.
    EXPECT_NE(text.find("\n%%BoundingBox: 0 0 289 144 \n%%HiResBoundingBox: 0 0 288.1200 "
                        "144.0000 \n%%CreationDate: ("),
              std::string::npos);
    EXPECT_NE(text.find("\n%%EndComments \n/psl { lineto } bind def \n"), std::string::npos);
    EXPECT_NE(text.find("\n\t\t\t0 0 8 8  \n"), std::string::npos);
    // The matrix turns the y axis over: y 0 lands at 144 points, the top of the page, and y 1200
    // at 144 - 1200 * 0.12 = 0.
    EXPECT_NE(text.find("\n} bind def \n%%Page: Page-1 1 \n[0.1200 0 0 -0.1200 0 144.0000] "
                        "concat \nshowpage \n"),
              std::string::npos);
}

// A line that starts with %% is a structuring comment to a reader of the file, so a line break
// inside a title or page name must not survive as one. Such text becomes a parenthesised string
// with octal escapes: the line break turns into \012 and the byte E9 into \351, while parentheses
// and backslashes get a backslash.
TEST_F(PostScriptSurfaceTest, TitleAndPageNamesCannotBreakOutOfTheirComments)
{
    m_Surface->WriteHeader(0, 0, 600, 600, "a)\n%%BoundingBox: 0 0 1 1\nquit \\ \xE9");
    CPage page;
    page.SetName("Main floor\nshowpage");
    m_Surface->BeginPage(1.0f, -1.0f, 600, page, 0);
    m_Surface->ShowPage();
    const std::string text = Finish() + "%%EOF \n";

    EXPECT_EQ(FindEpsProblems(text), std::vector<std::string>{});
    EXPECT_NE(text.find("\n%%Title: (a\\)\\012%%BoundingBox: 0 0 1 1\\012quit \\\\ \\351) \n"),
              std::string::npos);
    EXPECT_NE(text.find("\n%%Page: (Main floor\\012showpage) 1 \n"), std::string::npos);
    // The box is the one given to WriteHeader, 600 * 0.12 = 72 points a side, and not the 0 0 1 1
    // carried in the title.
    EXPECT_EQ(ReadBoundingBox(text), (std::vector<int>{0, 0, 72, 72}));
}

// Each LineTo is a stroke of its own, written with its end point before its start point, and it
// leaves the current point at its end for the next one. Polygon fills with the brush, repeats the
// first corner to close the shape and draws no outline, although a solid pen is selected.
TEST_F(PostScriptSurfaceTest, LinesPolygonsAndPaths)
{
    SelectPen(PS_SOLID, 12, RGB(1, 2, 3));
    m_Surface->MoveTo(10, 20);
    m_Surface->LineTo(30, 40);
    m_Surface->LineTo(50, 60);
    const POINT triangle[] = {{0, 0}, {100, 0}, {50, 80}};
    CBrush brush(kBlue);
    m_Surface->SelectBrush(&brush);
    m_Surface->Polygon(triangle, 3);
    EXPECT_EQ(Finish(), "1 2 3 rgb\n12 slw\n"
                        "30 40 10 20 psmls\n50 60 30 40 psmls\n"
                        "0 0 255 rgb\nnp \n0 0 psm\n0 0 psl\n100 0 psl\n50 80 psl\n0 0 psl\n"
                        "eofill \n");
}

// Selecting a null pen still writes its colour, with width 0 in place of the 5 asked for. Stroking
// with it counts as success though nothing is written, whereas filling with pattern 0 answers
// FALSE.
TEST_F(PostScriptSurfaceTest, NullPenAndNoFillWriteNothing)
{
    SelectPen(PS_NULL, 5, kRed);
    const std::string selected = "255 0 0 rgb\n0 slw\n";
    m_Surface->MoveTo(0, 0);
    m_Surface->LineTo(100, 100);
    Rectangle(0, 0, 100, 100);
    EXPECT_TRUE(m_Surface->StrokePath());
    m_Surface->SetFillPattern(0);
    EXPECT_FALSE(m_Surface->FillPath());

    // The invisible line still moved the current point.
    SelectPen(PS_SOLID, 1, kRed);
    // The start point 100 100 in the expected line can come from nowhere but the invisible LineTo
    // above.
    m_Surface->LineTo(200, 300);
    EXPECT_EQ(Finish(), selected + "255 0 0 rgb\n1 slw\n200 300 100 100 psmls\n");
}

// FillPath does not use the path up, so StrokePath can write the same five points again. The two
// steps set their own colours, brush red and then pen blue; without the second rgb line the
// outline would come out in the fill colour.
TEST_F(PostScriptSurfaceTest, FillAndStrokeTheSamePath)
{
    CBrush brush(kRed);
    m_Surface->SelectBrush(&brush);
    SelectPen(PS_SOLID, 3, kBlue);
    Rectangle(10, 10, 20, 30);
    m_Surface->SetFillPattern(1);
    EXPECT_TRUE(m_Surface->FillPath());
    EXPECT_TRUE(m_Surface->StrokePath());
    const std::string path = "10 10 psm\n20 10 psl\n20 30 psl\n10 30 psl\n10 10 psl\n";
    EXPECT_EQ(Finish(), "0 0 255 rgb\n3 slw\n"
                        "255 0 0 rgb\nnp \n" +
                            path + "eofill \n0 0 255 rgb\nnp \n" + path + "stroke \n");
}

// The pattern bytes are written inverted: a row of FF becomes 00, and the single 00 row, the
// fourth, becomes FF. The text colour comes first and the background second, as fractions of 255,
// so 51 is written as 0.20.
TEST_F(PostScriptSurfaceTest, PatternFillsPaintTheZeroBitsInTheTextColour)
{
    m_Surface->SetTextColor(RGB(255, 0, 0));
    m_Surface->SetBkColor(RGB(0, 0, 51));
    Rectangle(0, 0, 8, 8);
    m_Surface->SetFillPattern(2); // rows FF FF FF 00 FF FF FF FF: one line in the text colour
    m_Surface->FillPath();
    EXPECT_EQ(Finish(), "<000000FF00000000>\r[1.00 0.00 0.00]\r[0.00 0.00 0.20]\r \n"
                        "setsgpattern \nnp \n0 0 psm\n8 0 psl\n8 8 psl\n0 8 psl\n0 0 psl\n"
                        "eofill \n");
}

// The path becomes a clip between gsave and grestore, so it does not affect later drawing. The 640
// units are cut into 64 bands of 10, from the exact first colour to the exact second one, and
// every band is a closed shape ended by cpf.
TEST_F(PostScriptSurfaceTest, GradientBandsAreClippedToThePath)
{
    Rectangle(0, 0, 640, 10);
    RECT rect{0, 0, 640, 10};
    m_Surface->GradientFill(&rect, RGB(0, 0, 0), RGB(255, 255, 255), 1);
    const std::string text = Finish();
    EXPECT_EQ(text.rfind("gsave\nnp\n0 0 psm\n640 0 psl\n640 10 psl\n0 10 psl\n0 0 psl\neoc \n"
                         "0 0 0 rgb\nnp\n0 0 psm\n10 0 psl\n10 10 psl\n0 10 psl\n0 0 psl\ncpf\n"
                         "7 7 7 rgb\nnp\n10 0 psm\n20 0 psl\n",
                         0),
              0u);
    const std::string lastBand = "255 255 255 rgb\nnp\n630 0 psm\n640 0 psl\n640 10 psl\n"
                                 "630 10 psl\n630 0 psl\ncpf\ngrestore\n";
    // Checked with an ASSERT because the subtraction in the next line would wrap round for a
    // shorter text.
    ASSERT_GT(text.size(), lastBand.size());
    EXPECT_EQ(text.substr(text.size() - lastBand.size()), lastBand);
    std::size_t bands = 0;
    for (std::size_t at = text.find("cpf\n"); at != std::string::npos;
         at = text.find("cpf\n", at + 1))
        ++bands;
    EXPECT_EQ(bands, 64u);

    // Another direction clips and draws nothing.
    m_Surface = std::make_unique<CPostScriptSurface>(Path());
    // Finish closed the first surface, so this part starts on a new one at the same path. It has
    // neither pen nor measuring context, and the gradient needs neither.
    Rectangle(0, 0, 1, 1);
    m_Surface->GradientFill(&rect, 0, 0, 7);
    EXPECT_EQ(Finish(), "gsave\nnp\n0 0 psm\n1 0 psl\n1 1 psl\n0 1 psl\n0 0 psl\neoc \ngrestore\n");
}

// The font is written at the first TextOut, not at SelectFont, and a change of colour alone does
// not repeat it. Colour and position stand inside gsave and grestore, so the two texts carry their
// own rgb lines. The font matrix has a negative y size because the page's y axis points down;
// otherwise the letters would be upside down.
TEST_F(PostScriptSurfaceTest, TextWritesItsFontOnlyWhenTheFontChanges)
{
    CFont font;
    LOGFONT logFont = MakeLogFont("Arial");
    font.CreateFontIndirect(&logFont);
    m_Surface->SelectFont(&font);
    TEXTMETRIC metrics{};
    m_Surface->GetTextMetrics(&metrics);
    // TextOut is given the top of the text but PostScript shows it from the baseline, so the
    // ascent is added to y. It is read from the metrics instead of being a fixed number, and it
    // must be positive for the expected positions to prove that the shift happened.
    const int ascent = metrics.tmAscent;
    ASSERT_GT(ascent, 0);

    m_Surface->TextOut(100, 200, "Pump");
    m_Surface->SetTextColor(kRed);
    m_Surface->TextOut(100, 300, "Valve");
    const std::string y1 = std::to_string(200 + ascent);
    const std::string y2 = std::to_string(300 + ascent);
    EXPECT_EQ(Finish(), "/Helvetica-Win /Helvetica sgfont\n"
                        "/Helvetica-Win findfont [100 0 0 -100 0 0] makefont setfont\n"
                        "gsave \n0 0 0 rgb\n100 " +
                            y1 + " psm\n(Pump) show\ngrestore \n" + "gsave \n255 0 0 rgb\n100 " +
                            y2 + " psm\n(Valve) show\ngrestore \n");
}

// The sgfont line makes the re-encoded copy of a font, named with -Win, and appears once per name
// in a file. A new size or a return to an earlier font needs just a findfont line. A face with
// SYMBOL_CHARSET is used under its own name, since its characters do not follow the Windows
// encoding.
TEST_F(PostScriptSurfaceTest, FontsGetTheWindowsEncodingOnceAndSymbolFontsKeepTheirs)
{
    CFont arial;
    LOGFONT arialFont = MakeLogFont("Arial");
    arial.CreateFontIndirect(&arialFont);
    CFont larger;
    LOGFONT largerFont = MakeLogFont("Arial", -200);
    larger.CreateFontIndirect(&largerFont);
    CFont symbol;
    LOGFONT symbolFont = MakeLogFont("Symbol");
    symbolFont.lfCharSet = SYMBOL_CHARSET;
    symbol.CreateFontIndirect(&symbolFont);
    for (CFont* font : {&arial, &larger, &symbol, &arial}) {
        m_Surface->SelectFont(font);
        m_Surface->TextOut(0, 0, "a");
    }
    std::string fontLines;
    std::istringstream lines(Finish());
    // Keeps the definition and selection lines, which contain "font", and drops the drawing lines,
    // which do not.
    for (std::string line; std::getline(lines, line);) {
        if (line.find("font") != std::string::npos)
            fontLines += line + "\n";
    }
    EXPECT_EQ(fontLines, "/Helvetica-Win /Helvetica sgfont\n"
                         "/Helvetica-Win findfont [100 0 0 -100 0 0] makefont setfont\n"
                         "/Helvetica-Win findfont [200 0 0 -200 0 0] makefont setfont\n"
                         "/Symbol findfont [100 0 0 -100 0 0] makefont setfont\n"
                         "/Helvetica-Win findfont [100 0 0 -100 0 0] makefont setfont\n");
}

// Parentheses, backslashes, control characters and bytes above 127 switch the whole text to hex,
// so "a(b)" becomes 61 28 62 29. A percent sign starts no comment inside a string and may stay as
// it is.
TEST_F(PostScriptSurfaceTest, TextThatCouldLeaveItsStringIsWrittenAsHex)
{
    CFont font;
    LOGFONT logFont = MakeLogFont("Arial");
    font.CreateFontIndirect(&logFont);
    m_Surface->SelectFont(&font);
    struct Case {
        const char* text;
        const char* written;
    };
    const Case cases[] = {
        {"a(b)", "<61286229> show\n"},
        {"a\\b", "<615C62> show\n"},
        {"a\nb", "<610A62> show\n"},
        {"\xE9t\xE9", "<E974E9> show\n"},
        {"plain text 1/2 %", "(plain text 1/2 %) show\n"},
    };
    for (const Case& c : cases)
        m_Surface->TextOut(0, 0, c.text);
    const std::string text = Finish();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written);
        // With "psm\n" in front, a match must directly follow a text position, so it cannot be the
        // tail of some other line.
        EXPECT_NE(text.find(std::string("psm\n") + c.written), std::string::npos);
    }
}

// Angles are in tenths of a degree, so 900 is a quarter turn. The ascent then moves the start
// along x instead of y, and the angle is written as -90 because the page's y axis is turned over.
TEST_F(PostScriptSurfaceTest, TurnedTextStartsOnItsTurnedBaseline)
{
    CFont font;
    LOGFONT logFont = MakeLogFont("Times New Roman", 120, 700, true);
    logFont.lfOrientation = 900;
    logFont.lfEscapement = 900;
    font.CreateFontIndirect(&logFont);
    m_Surface->SelectFont(&font);
    TEXTMETRIC metrics{};
    m_Surface->GetTextMetrics(&metrics);
    m_Surface->TextOut(1000, 2000, "Up");
    const std::string size = std::to_string(metrics.tmHeight - metrics.tmInternalLeading);
    // A positive height is a cell height: the size is the character height, never mirrored.
    EXPECT_EQ(Finish(),
              "/Times-BoldItalic-Win /Times-BoldItalic sgfont\n/Times-BoldItalic-Win findfont [" +
                  size + " 0 0 -" + size + " 0 0] makefont setfont\ngsave \n0 0 0 rgb\n" +
                  std::to_string(1000 + metrics.tmAscent) +
                  " 2000 psm\n-90 rotate\n(Up) show\ngrestore \n");
}

// Blanks and characters with a meaning in PostScript are dropped from a face name, and a face with
// nothing left, such as "()", falls back to Helvetica. Of the weights tried here 700 alone adds
// Bold; 600 and 800 stay plain. Helvetica and Courier call their slanted style Oblique, the other
// faces Italic.
TEST_F(PostScriptSurfaceTest, FontNamesFollowTheSubstitutions)
{
    struct Case {
        const char* face;
        int weight;
        bool italic;
        const char* name;
    };
    const Case cases[] = {
        {"Arial", 400, false, "Helvetica"},
        {"Arial", 700, false, "Helvetica-Bold"},
        {"Arial", 400, true, "Helvetica-Oblique"},
        {"Times New Roman", 400, false, "Times-Roman"},
        {"Times New Roman", 700, true, "Times-BoldItalic"},
        {"Courier New", 400, true, "Courier-Oblique"},
        {"Garamond", 400, true, "Garamond-Italic"},
        {"Book Antiqua", 700, true, "BookAntiqua-BoldItalic"},
        {"Comic Sans MS", 600, false, "ComicSansMS"},
        {"Comic Sans MS", 800, false, "ComicSansMS"},
        {"X(1)/y{z}% def", 400, false, "X1yzdef"},
        {"()", 700, false, "Helvetica-Bold"},
        {"Lucida Console", 700, false, "LucidaSansTypewriter-Bold"},
    };
    // The surface was already constructed by the fixture, so this case also depends on the
    // substitutions being read no earlier than the name lookup.
    m_Folder.WriteFile("settings.ini", "[Pscript TrueType Substitutions]\n"
                                       "Lucida Console=Lucida Sans Typewriter\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.face);
        EXPECT_EQ(m_Surface->GetPostScriptFontName(MakeLogFont(c.face, -100, c.weight, c.italic)),
                  c.name);
    }
}

// The style suffix goes with the substituted name: Courier New mapped to itself takes -Italic,
// while the shipped substitution gives Courier-Oblique.
TEST_F(PostScriptSurfaceTest, SettingsOverrideTheShippedSubstitutions)
{
    m_Folder.WriteFile("settings.ini", "[Pscript TrueType Substitutions]\nArial=ArialMT\n"
                                       "Courier New=Courier New\n");
    EXPECT_EQ(m_Surface->GetPostScriptFontName(MakeLogFont("Arial", -100, 700)), "ArialMT-Bold");
    // A face that stands for itself keeps its name without blanks.
    EXPECT_EQ(m_Surface->GetPostScriptFontName(MakeLogFont("Courier New", -100, 400, true)),
              "CourierNew-Italic");
}

// Two pixels give twelve hex digits, red component first: FF0000 and then 0000FF. The %ADOeod line
// is the marker at which SubFileDecode stops, so the interpreter takes up the program again at
// grestore.
TEST_F(PostScriptSurfaceTest, BitmapsAreWrittenRowByRowAsHex)
{
    CTestSurface image(2, 1, kRed);
    image.GetDC().SetPixel(1, 0, kBlue);
    EXPECT_TRUE(m_Surface->DrawBitmap(10, 20, 0.0, 0, 300, 150, &image.GetDC()));
    EXPECT_EQ(Finish(), "gsave\n10 20 translate\n300 150 scale\n2 1 8[2 0 0 1 0 0]\n"
                        "currentfile 0(%ADOeod)/SubFileDecode filter/ASCIIHexDecode filter\n"
                        "false 3\ncolorimage\nFF00000000FF\n%ADOeod\ngrestore\n");
}

// A line holds at most 32 pixels, 192 characters, which stays below the 255 that the structuring
// conventions allow. A row of 70 pixels is therefore split 32 + 32 + 6, and the next row starts on
// a new line. A quarter turn in radians is written as -90 degrees, after the mirroring.
TEST_F(PostScriptSurfaceTest, WideBitmapsKeepTheirLinesShortAndTurnsAreWritten)
{
    CTestSurface image(70, 2, RGB(0x12, 0x34, 0x56));
    EXPECT_TRUE(m_Surface->DrawBitmap(0, 0, 3.1415926535 / 2, 1, 70, 2, &image.GetDC()));
    const std::string text = Finish();
    EXPECT_NE(text.find("\n-1 1 scale\n-90 rotate\n70 2 scale\n"), std::string::npos);
    std::string row;
    for (int i = 0; i < 32; ++i)
        row += "123456";
    std::string tail;
    for (int i = 0; i < 6; ++i)
        tail += "123456";
    const std::string rowText = row + "\n" + row + "\n" + tail + "\n";
    EXPECT_NE(text.find("colorimage\n" + rowText + rowText + "%ADOeod\n"), std::string::npos);

    // A context that was never created has no picture to read, and is refused just like a null
    // pointer.
    CDC empty;
    EXPECT_FALSE(m_Surface->DrawBitmap(0, 0, 0.0, 0, 1, 1, &empty));
    EXPECT_FALSE(m_Surface->DrawBitmap(0, 0, 0.0, 0, 1, 1, nullptr));
}

// ---- The file

TEST(PostScriptFileTest, AFileThatCannotBeMadeWritesNothingAndSaysSo)
{
    CScratchFolder folder;
    CPostScriptSurface surface(folder.File("missing/out.eps"));
    EXPECT_FALSE(surface.IsOpen());
    surface.WriteHeader(0, 0, 100, 100, "x");
    surface.LineTo(1, 1);
    EXPECT_FALSE(surface.Close());
    EXPECT_EQ(folder.List(), std::vector<std::string>{});
}

// A failed export must leave the target as it was and no partial file beside it.
TEST(PostScriptFileTest, AFailedWriteIsReportedAndKeepsTheEarlierFile)
{
    CScratchFolder folder;
    folder.WriteFile("out.eps", "earlier");

    // Files may not grow beyond 4 KB for the duration of the export; the signal that would
    // otherwise end the process is ignored, so the write fails instead.
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // The hard limit stays as it is, so the process may raise the soft limit again afterwards
    // without special rights.
    rlimit limited = saved;
    limited.rlim_cur = 4096;
    // The signal is ignored before the limit is lowered, because its default action would end the
    // test program at the first oversized write.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    // Both start with the opposite of the expected answer, so the checks below cannot pass on the
    // initial values.
    BOOL closed = TRUE;
    BOOL failed = FALSE;
    {
        CPostScriptSurface surface(folder.File("out.eps"));
        // 2000 lines of 26 characters come to at least 52,000 bytes, far beyond the limit, however
        // the output is buffered.
        for (int i = 0; i < 2000; ++i)
            surface.WriteLine("0 0 psm 100 100 psl stroke");
        closed = surface.Close();
        failed = surface.HasWriteError();
    }
    // Limit and signal handler belong to the whole process, so they are restored before any check
    // that could write output of its own. Nothing in between may leave the test early.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_FALSE(closed);
    EXPECT_TRUE(failed);
    EXPECT_EQ(ReadFile(folder.File("out.eps")), "earlier");
    EXPECT_EQ(folder.List(), std::vector<std::string>{"out.eps"});
}

// The name is 244 bytes long, close to the 255 that common file systems allow, so a working name
// made by adding more than 11 bytes to it could not be created.
TEST(PostScriptFileTest, ALongFileNameIsWrittenToo)
{
    CScratchFolder folder;
    const std::string name = std::string(240, 'n') + ".eps";
    {
        CPostScriptSurface surface(folder.File(name));
        EXPECT_TRUE(surface.IsOpen());
        EXPECT_TRUE(surface.Close());
    }
    EXPECT_EQ(folder.List(), std::vector<std::string>{name});
}

// Relies on the destructor alone to finish the file, without a call to Close. The permissions must
// be those of an ordinarily created file, for instance 0644 under a mask of 022.
TEST(PostScriptFileTest, ASuccessfulExportReplacesTheTargetReadableByOthers)
{
    CScratchFolder folder;
    folder.WriteFile("out.eps", "earlier");
    {
        CPostScriptSurface surface(folder.File("out.eps"));
        EXPECT_EQ(surface.GetDeviceKind(), SurfaceKind::PostScript);
        surface.ShowPage();
    } // the destructor closes the file
    EXPECT_EQ(ReadFile(folder.File("out.eps")), "showpage \n%%EOF \n");
    EXPECT_EQ(folder.List(), std::vector<std::string>{"out.eps"});
    struct stat info {};
    ASSERT_EQ(stat(folder.File("out.eps").c_str(), &info), 0);
    // The mask can be read only by setting it, so it is set to 0 and put back at once.
    const mode_t mask = umask(0);
    umask(mask);
    EXPECT_EQ(info.st_mode & 0777, 0666 & ~mask);
}

} // namespace
