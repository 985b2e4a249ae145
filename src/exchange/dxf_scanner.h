#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>

/// The tokens of an ASCII DXF file. A group code line gives one token, the line after it
/// another, read as the code's kind of value says.
enum DxfToken : int {
    tEND = 0, // no more input
    tSTRING = 258,
    tHANDLEVALUE,
    tANYNAME,
    tLONG,
    tDOUBLE,
    tEOF,
    tCLASS,
    tANYGROUPCODE, // a group code the scanner knows no kind for; its value is read as text
    tANYENTYTIE,   // a line after code 0 that is no keyword: an unknown entity or object type
    tENTITYTYPE,   // group code 0
    tPRIMARYTEXTVAL,
    tNAME,
    tSTRING3,
    tSTRING4,
    tENTYTIHANDLE,
    tLINETYPENAME,
    tTEXTSTYLENAME,
    tLAYERNAME,
    tVARNAMEIDENT,        // group code 9
    tFIRSTVARIABLE = 277, // the known header variables, alphabetically, up to 440
    tANYVARIABLE = 441,
    tGROUPCODE = 442, // any other group code the scanner knows; the code is in the token
    tSUBCLASSDATAMARKER = 515,
    tFIRSTSUBCLASS = 516, // the known subclass markers, up to 575
    tANYCLASS = 576,
    tCONTROLSTRING,
    tSTARTAPPDEFGROUP,
    tENDAPPDEFGROUP,
    tKEYWORD = 633, // 633 + the keyword's index in DxfKeywordNames()
    tHEADER = 710,
    tCLASSES,
    tTABLES,
    tBLOCKS,
    tENTITIES,
    tOBJECTS,
    tINVALID = 800, // a line that no rule reads; the scanner's failure says why
};

/// Indices of the keywords that follow group code 0, in the order of DxfKeywordNames().
enum DxfKeyword : int {
    kwSection,
    kwEndSection,
    kwTable,
    kwEndTable,
    kwAppId,
    kwBlockRecord,
    kwDimStyle,
    kwLayer,
    kwLineType,
    kwStyle,
    kwUcs,
    kwView,
    kwViewport,
    kwBlock,
    kwEndBlock,
    kwClass,
    kw3dFace, // first entity type
    kw3dSolid,
    kwAcadProxyEntity,
    kwArc,
    kwAttDef,
    kwAttrib,
    kwBody,
    kwCircle,
    kwDimension,
    kwEllipse,
    kwHatch,
    kwImage,
    kwInsert,
    kwLeader,
    kwLine,
    kwLwPolyline,
    kwMline,
    kwMtext,
    kwOleFrame,
    kwOle2Frame,
    kwPoint,
    kwPolyline,
    kwRay,
    kwRegion,
    kwSeqEnd,
    kwShape,
    kwSolid,
    kwSpline,
    kwText,
    kwTolerance,
    kwTrace,
    kwVertex,
    kwViewportEntity,
    kwXline,           // last entity type
    kwAcadProxyObject, // first object type
    kwXrecord = kwAcadProxyObject + 14,
    kwCount
};

/// The keyword texts (upper case) by DxfKeyword index.
std::span<const std::string_view> DxfKeywordNames();
/// A header variable the reader knows: "$" and its name, and the group codes of its value
/// items (-1 for none).
struct DxfHeaderVariable {
    std::string_view name;
    int codes[3];
};
/// The known header variables, alphabetically; variable i is the token tFIRSTVARIABLE + i.
std::span<const DxfHeaderVariable> DxfHeaderVariables();
/// The known subclass markers; marker i is the token tFIRSTSUBCLASS + i.
std::span<const std::string_view> DxfSubclassNames();

/// Where the reader writes what it passes over (the ".out" trace) and its error reports (the
/// ".err" trace). Either stream may be missing; nothing is written there then.
class CDxfTrace {
public:
    CDxfTrace() = default;
    CDxfTrace(std::FILE* out, std::FILE* err) : m_out(out), m_err(err) {}

    void Write(std::string_view text);
    /// A note line: "\n\n <text> <line> \n\n".
    void Note(std::string_view text, int line);
    /// The error report: "\nERROR in line: <line> -> <message>\n", without the line part when
    /// the line is negative.
    void Error(std::string_view message, int line);

private:
    std::FILE* m_out = nullptr;
    std::FILE* m_err = nullptr;
};

/// Writes an error report of the DXF reader to the trace's error stream.
void DxfError(CDxfTrace& trace, std::string_view message, int line);

/// The value a token carries. Texts are copied, so a token stays valid after the next one.
struct CDxfTokenValue {
    int groupCode = -1;       // for group code tokens
    std::int32_t integer = 0; // tLONG
    double real = 0.0;        // tDOUBLE
    std::string text;         // strings, names, markers, variable names, unknown types, failures
};

/// Splits an ASCII DXF file into tokens: each group code line, then its value line read as the
/// code says (text, integer, real, handle, name, subclass marker, header variable, or a keyword
/// after code 0). Reads the file in bounded pieces; a value line longer than the value buffers
/// is cut, any other line longer than kMaxLineLength is refused (tINVALID), so any bytes end in
/// tokens or a clear failure.
class CDxfScanner {
public:
    static constexpr std::size_t kMaxLineLength = 8191;
    static constexpr std::size_t kMaxStringLength = 767;
    static constexpr std::size_t kMaxNameLength = 639;
    static constexpr std::size_t kReadSize = 8192;

    CDxfScanner(std::FILE* input, CDxfTrace& trace) : m_input(input), m_trace(trace) {}
    CDxfScanner(const CDxfScanner&) = delete;
    CDxfScanner& operator=(const CDxfScanner&) = delete;

    /// The next token (tEND at the end of the input); its value is GetValue().
    int DxfLex();
    /// Drops what is buffered and starts again in the group-code state on the same input.
    void DxfRestart();

    const CDxfTokenValue& GetValue() const { return m_value; }
    /// Lines read so far plus one: the number of the line after the last token.
    int GetLine() const { return m_line; }

private:
    enum class Condition {
        Initial,
        VarName,
        String,
        Long,
        Double,
        Handle,
        Name,
        ClassName,
        Control
    };
    enum class LineEnd { Newline, EndOfInput, Nothing };
    enum class LeadingBlanks { Keep, PassOver };

    int GetChar();
    LineEnd ReadLine(std::size_t keep, LeadingBlanks blanks = LeadingBlanks::Keep);
    int LexInitial();
    int LexGroupCode(std::string_view digits);
    int LexValue();
    int Fail(std::string message);
    Condition ConditionOfCode(int code, int& token) const;

    std::FILE* m_input;
    CDxfTrace& m_trace;
    char m_buffer[kReadSize] = {};
    std::size_t m_bufferLength = 0;
    std::size_t m_bufferPos = 0;
    bool m_inputEnded = false;
    Condition m_condition = Condition::Initial;
    std::string m_lineText;
    bool m_lineTooLong = false; // the line read last had more characters than were kept
    int m_line = 1;
    int m_lineStart = 1; // the number of the line read last
    CDxfTokenValue m_value;
};
