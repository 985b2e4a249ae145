/*
 * Checks how the DXF scanner cuts text into tokens, what values the tokens carry and how it
 * refuses lines it cannot read. LexAll runs a scanner over a temporary file and copies each token
 * with its value into a Lexed, up to and including the tEND or tINVALID that stops it. The cases
 * then compare token numbers, values, trace output or line counts. In well-formed text the tokens
 * alternate between group code and value, so in these lists even indexes are codes and odd ones
 * are values.
 */
#include "dxf_test_support.h"
#include "exchange/dxf_scanner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using dxftest::CCapturedTrace;
using dxftest::CInputFile;

/// A token and the parts of its value a case checks.
struct Lexed {
    int token = tEND;
    int groupCode = -1;
    std::string text;
    long integer = 0;
    double real = 0.0;
};

std::vector<Lexed> LexAll(std::string_view text, CDxfTrace& trace, int* lastLine = nullptr)
{
    CInputFile input(text);
    CDxfScanner scanner(input.Get(), trace);
    std::vector<Lexed> tokens;
    // The bound keeps a scanner that makes no progress from hanging the test. An input with more
    // than 1000 tokens would be cut here without its closing token.
    for (int guard = 0; guard < 1000; ++guard) {
        const int token = scanner.DxfLex();
        const CDxfTokenValue& value = scanner.GetValue();
        // The order must follow the members of Lexed. The text is copied out of the scanner before
        // the next DxfLex call.
        tokens.push_back({token, value.groupCode, value.text, value.integer, value.real});
        if (token == tEND || token == tINVALID)
            break;
    }
    if (lastLine != nullptr)
        *lastLine = scanner.GetLine();
    return tokens;
}

// Keyword tokens lie in the order of DxfKeyword from tKEYWORD on, so the enum value is the offset.
int Keyword(DxfKeyword keyword)
{
    return tKEYWORD + static_cast<int>(keyword);
}

// A variable's token is its place in the reader's table: the fourth entry is tFIRSTVARIABLE + 3. A
// name not in the table gives -1.
int Variable(std::string_view name)
{
    const auto variables = DxfHeaderVariables();
    for (std::size_t i = 0; i < variables.size(); ++i) {
        if (variables[i].name == name)
            return tFIRSTVARIABLE + static_cast<int>(i);
    }
    return -1;
}

struct ScanCase {
    const char* what;
    std::string text;
    std::vector<int> tokens; // up to and without tEND
    std::string trace;
};

TEST(DxfScannerTest, SplitsLinesIntoGroupCodeAndValueTokens)
{
    // The group code decides how the next line is read: 70 makes it an integer, 40 a real, 2 a
    // name. Blanks before a code and an empty line in a code's place are echoed to the trace,
    // while blanks before an integer value are not.
    const ScanCase cases[] = {
        {"blanks before a code, keyword in lower case",
         "  0\nsection\n",
         {tENTITYTYPE, Keyword(kwSection)},
         "  "},
        {"empty text value", "8\n\n", {tLAYERNAME, tSTRING}, ""},
        {"integer after blanks", "70\n     1\n", {tGROUPCODE, tLONG}, ""},
        {"letters for a real", "40\nabc\n", {tGROUPCODE, tDOUBLE}, ""},
        {"section name", "2\nENTITIES\n", {tNAME, tENTITIES}, ""},
        {"other name", "2\nMYBLOCK\n", {tNAME, tANYNAME}, ""},
        {"handle", "5\n1A2f\n", {tENTYTIHANDLE, tHANDLEVALUE}, ""},
        {"unknown entity type",
         "0\nMULTILEADER\n",
         {tENTITYTYPE, tANYENTYTIE},
         "\n\n MULTILEADER 2 \n\n"},
        {"code without a kind", "19\nanything at all\n", {tANYGROUPCODE, tSTRING}, ""},
        {"CR LF ends lines",
         "0\r\nLINE\r\n10\r\n1.5\r\n",
         {tENTITYTYPE, Keyword(kwLine), tGROUPCODE, tDOUBLE},
         ""},
        {"known marker", "100\nAcDbLine\n", {tSUBCLASSDATAMARKER, tFIRSTSUBCLASS + 25}, ""},
        {"unknown marker", "100\nAcDbBlockBegin\n", {tSUBCLASSDATAMARKER, tANYCLASS}, ""},
        {"known variable", "9\n$EXTMAX\n", {tVARNAMEIDENT, Variable("$EXTMAX")}, ""},
        {"unknown variable", "9\n$INSUNITS\n", {tVARNAMEIDENT, tANYVARIABLE}, ""},
        {"application group",
         "102\n{ACAD_REACTORS\n102\n}\n",
         {tCONTROLSTRING, tSTARTAPPDEFGROUP, tCONTROLSTRING, tENDAPPDEFGROUP},
         ""},
        {"end of file without newline", "0\nEOF", {tENTITYTYPE, tEOF}, ""},
        {"empty line where a code stands", "\n0\nLINE\n", {tENTITYTYPE, Keyword(kwLine)}, "\n"},
        {"text where a handle stands",
         "5\n\n5\nDIMBLK\n",
         {tENTYTIHANDLE, tSTRING, tENTYTIHANDLE, tSTRING},
         ""},
        {"text where a variable stands", "9\nZIG\n", {tVARNAMEIDENT, tSTRING}, ""},
    };
    for (const ScanCase& c : cases) {
        SCOPED_TRACE(c.what);
        CCapturedTrace trace;
        const std::vector<Lexed> tokens = LexAll(c.text, trace.Get());
        std::vector<int> numbers;
        for (const Lexed& token : tokens) {
            // Just tEND is left out, so a tINVALID stays in the list and shows up as a difference.
            if (token.token != tEND)
                numbers.push_back(token.token);
        }
        EXPECT_EQ(numbers, c.tokens);
        EXPECT_EQ(trace.Out(), c.trace);
    }
}

TEST(DxfScannerTest, ValueTokensCarryTheirValues)
{
    CCapturedTrace trace;
    // Nine code and value pairs give 18 tokens, and the closing tEND makes 19.
    const std::vector<Lexed> tokens =
        LexAll("70\n     1\n40\nabc\n40\n-2.5e1\n2\nA-WALL\n5\nFF\n8\n\n90\n99999999999\n"
               "40\nnan\n40\n1e999\n",
               trace.Get());
    // Stops the test here on a wrong count, since the checks below index into the list.
    ASSERT_EQ(tokens.size(), 19u);
    EXPECT_EQ(tokens[0].groupCode, 70);
    EXPECT_EQ(tokens[1].integer, 1);
    EXPECT_EQ(tokens[3].real, 0.0);
    EXPECT_EQ(tokens[5].real, -25.0);
    EXPECT_EQ(tokens[7].text, "A-WALL"); // the whole line is the name
    EXPECT_EQ(tokens[9].text, "");       // handles are not kept
    EXPECT_EQ(tokens[11].text, "");
    EXPECT_EQ(tokens[13].integer, 2147483647); // held to 32 bits
    EXPECT_EQ(tokens[15].real, 0.0);           // no NaN reaches the reader
    // 1e999 is beyond the range of a double and must come out as zero, not as infinity.
    EXPECT_EQ(tokens[17].real, 0.0);
}

TEST(DxfScannerTest, AnEmptyNameIsEmptyAndTheNextLineStaysACode)
{
    CCapturedTrace trace;
    // If the scanner skipped the empty line, 70 would be taken as the name and 1 as a code, and
    // all later pairs would be out of step.
    const std::vector<Lexed> tokens = LexAll("2\n\n70\n1\n", trace.Get());
    ASSERT_EQ(tokens.size(), 5u);
    EXPECT_EQ(tokens[1].token, tANYNAME);
    EXPECT_EQ(tokens[1].text, "");
    EXPECT_EQ(tokens[2].groupCode, 70);
    EXPECT_EQ(tokens[3].integer, 1);
}

TEST(DxfScannerTest, CountsLinesPastEachToken)
{
    CCapturedTrace trace;
    int line = 0;
    LexAll("0\nSECTION\n2\nHEADER\n", trace.Get(), &line);
    // Four line ends give 5: the count starts at 1 and already stands on the line after the last
    // value.
    EXPECT_EQ(line, 5);
}

TEST(DxfScannerTest, CutsLongTextValuesAndStaysInStep)
{
    CCapturedTrace trace;
    const std::string text =
        "1\n" + std::string(10000, 'x') + "\n2\n" + std::string(5000, 'n') + "\n70\n3\n";
    const std::vector<Lexed> tokens = LexAll(text, trace.Get());
    ASSERT_EQ(tokens.size(), 7u);
    EXPECT_EQ(tokens[1].token, tSTRING);
    EXPECT_EQ(tokens[1].text, std::string(CDxfScanner::kMaxStringLength, 'x'));
    EXPECT_EQ(tokens[3].text, std::string(CDxfScanner::kMaxNameLength, 'n'));
    // Reading 3 here shows that the rest of each cut line was dropped and not scanned as new
    // lines.
    EXPECT_EQ(tokens[5].integer, 3);
}

TEST(DxfScannerTest, RefusesLinesThatNoRuleReads)
{
    struct BadCase {
        const char* what;
        std::string text;
        std::string reason;
    };
    // Text over its limit is cut, but a number or code over 8191 characters is refused. The binary
    // header and the control bytes are given with explicit lengths, 22 and 4, so that the header's
    // final NUL is part of the input.
    const BadCase cases[] = {
        {"a number over 8191 characters", "70\n" + std::string(9000, '1') + "\n",
         "line longer than 8191 characters"},
        {"a code over 8191 characters", std::string(9000, '7') + "\n1\n",
         "line longer than 8191 characters"},
        {"a code line with blanks inside", "1 0\n1\n", "parse error"},
        {"control bytes", std::string("\x01\x02\x03\n", 4), "parse error"},
        {"binary DXF", std::string("AutoCAD Binary DXF\r\n\x1a\x00", 22), "binary DXF is not read"},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.what);
        CCapturedTrace trace;
        const std::vector<Lexed> tokens = LexAll(c.text, trace.Get());
        ASSERT_FALSE(tokens.empty());
        EXPECT_EQ(tokens.back().token, tINVALID);
        // The scanner hands over its reason as the text of the tINVALID token.
        EXPECT_EQ(tokens.back().text, c.reason);
    }
}

TEST(DxfScannerTest, ErrorReportsNameTheLine)
{
    CCapturedTrace trace;
    DxfError(trace.Get(), "parse error", 42);
    // A line of -1 leaves the line number out of the report.
    DxfError(trace.Get(), "no file", -1);
    EXPECT_EQ(trace.Err(), "\nERROR in line: 42 -> parse error\n\nERROR : no file\n");
}

TEST(DxfScannerTest, RestartDropsWhatIsBuffered)
{
    CCapturedTrace trace;
    CInputFile input("0\nLINE\n10\n1.0\n");
    CDxfScanner scanner(input.Get(), trace.Get());
    EXPECT_EQ(scanner.DxfLex(), tENTITYTYPE);
    EXPECT_EQ(scanner.DxfLex(), Keyword(kwLine));
    EXPECT_EQ(scanner.DxfLex(), tGROUPCODE); // now a real would follow
    // The restart does not rewind the file. The pending 1.0 was already read into the buffer, so
    // it is lost together with the expectation of a real.
    scanner.DxfRestart();
    EXPECT_EQ(scanner.DxfLex(), tEND); // the whole small file was in the buffer
}

} // namespace
