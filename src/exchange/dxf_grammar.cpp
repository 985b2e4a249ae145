/*
 * Parses a DXF stream by recursive descent over pairs of group code and value, handing what it
 * reads to the importer as it goes. DxfParse builds a CDxfGrammar, whose ParseFile passes sections
 * to their own loops; these draw pairs from Next. A parser for a record, block or entity reads one
 * pair too far, the 0 pair that ends its item, and returns it for the caller to continue with
 * instead of calling Next again. Unexpected codes are noted in the trace and skipped, while broken
 * structure throws DxfSyntaxStop, which DxfParse turns into the result 1.
 */
#include "exchange/dxf_grammar.h"

#include "exchange/dxf_importer.h"
#include "exchange/dxf_scanner.h"

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

/// A group code and its value.
struct DxfPair {
    // Loops that run while the code is above 0 stop on the next 0 pair and on -1 alike, so the
    // code after them, or the caller given the pair, has to test for -1.
    int code = -1; // -1: the input ended
    int token = tEND;
    CDxfTokenValue value;
    int line = 0; // the line counter after the value
};

/// Unwinds the parse at the first token that no construct continues with.
struct DxfSyntaxStop {
    std::string message;
    int line = 0;
};

// Both bounds are included.
bool InRange(int code, int first, int last)
{
    return code >= first && code <= last;
}

bool IsOneOf(int code, std::initializer_list<int> codes)
{
    return std::find(codes.begin(), codes.end(), code) != codes.end();
}

bool IsHandleCode(int code)
{
    return code == 5 || code == 105 || InRange(code, 320, 369);
}

// The gaps between the ranges are deliberate limits of what is accepted: 1005 passes, while 1006
// is treated as an unexpected code.
bool IsXdataCode(int code)
{
    return InRange(code, 1000, 1005) || InRange(code, 1010, 1013) || InRange(code, 1020, 1023) ||
           InRange(code, 1030, 1033) || code == 1040 || code == 1041 || code == 1070 ||
           code == 1071;
}

bool IsRealCode(int code)
{
    return InRange(code, 10, 18) || InRange(code, 20, 28) || InRange(code, 30, 37) ||
           InRange(code, 40, 49) || InRange(code, 140, 148) || InRange(code, 50, 58);
}

/// The items a table accepts besides its record heads.
bool IsTableCode(const DxfPair& pair)
{
    // A pair whose value came as tANYGROUPCODE passes whatever its code. Acceptance here only
    // keeps the pair out of the trace; ParseTableRecord decides separately which values it keeps.
    const int code = pair.code;
    return pair.token == tANYGROUPCODE || IsHandleCode(code) || code == 102 || code == 100 ||
           code == 2 || IsOneOf(code, {1, 3, 4, 6, 7, 8}) || code == 62 || InRange(code, 70, 79) ||
           InRange(code, 170, 178) || InRange(code, 270, 278) || InRange(code, 280, 288) ||
           IsRealCode(code) || IsXdataCode(code);
}

/// The items an object accepts.
bool IsObjectCode(const DxfPair& pair)
{
    const int code = pair.code;
    // Code 9 depends on the token as well: it passes as a variable name or a string, not as
    // another kind of value.
    if (code == 9)
        return pair.token == tANYVARIABLE || pair.token == tSTRING;
    return code == 100 || IsOneOf(code, {1, 2, 3, 4, 6, 7, 8}) || code == 5 || IsRealCode(code) ||
           code == 62 || InRange(code, 70, 79) || code == 90 || InRange(code, 170, 178) ||
           InRange(code, 270, 278) || InRange(code, 280, 288) || code == 102 ||
           InRange(code, 320, 369) || InRange(code, 300, 309) || IsXdataCode(code);
}

// Takes the highest x code of the points an entity has; the y codes lie 10 above the x codes and
// the z codes 20 above. With last 13 it accepts 10 to 13, 20 to 23 and 30 to 33.
bool IsPointCode(int code, int last)
{
    return InRange(code, 10, last) || InRange(code, 20, last + 10) || InRange(code, 30, last + 20);
}

// These codes are accepted so that they are not traced, but StoreEntityValue has no place for them
// and drops the value.
bool IsExtrusionCode(int code)
{
    return code == 210 || code == 220 || code == 230;
}

/// The items an entity of the type lists besides the common ones.
bool IsEntityCode(DxfEntityType type, int code)
{
    using enum DxfEntityType;
    // Returning true sends the pair to StoreEntityValue, which need not keep it. A DIMENSION's 14,
    // for example, is accepted here, yet only the points of codes 10 to 13 have a slot in the
    // record. A code added here therefore also needs a case there if its value matters.
    switch (type) {
    case Face3d: return IsPointCode(code, 13) || code == 70;
    case Solid3d:
    case Body:
    case Region: return IsOneOf(code, {1, 3, 70});
    case AcadProxyEntity: return InRange(code, 90, 94);
    case Arc:
        return IsPointCode(code, 10) || IsOneOf(code, {39, 40, 50, 51}) || IsExtrusionCode(code);
    case AttDef:
    case Attrib:
        return IsOneOf(code, {1, 2, 7, 39, 40, 41, 50, 51}) || (type == AttDef && code == 3) ||
               IsPointCode(code, 11) || InRange(code, 70, 74) || IsExtrusionCode(code);
    case Circle: return IsPointCode(code, 10) || IsOneOf(code, {39, 40}) || IsExtrusionCode(code);
    case Dimension:
        return IsOneOf(code, {1, 2, 3, 40, 70}) || IsPointCode(code, 16) || InRange(code, 50, 53) ||
               IsExtrusionCode(code);
    case Ellipse: return IsPointCode(code, 11) || InRange(code, 40, 42) || IsExtrusionCode(code);
    case Hatch:
        return IsOneOf(code, {10, 20, 11, 21, 30, 2, 70, 71, 91, 92, 72, 73, 93, 42, 40, 41, 49}) ||
               InRange(code, 43, 47) || InRange(code, 50, 53) || InRange(code, 74, 79) ||
               InRange(code, 94, 98) || IsExtrusionCode(code);
    case Image:
        return IsPointCode(code, 12) || IsOneOf(code, {13, 23, 14, 24, 70, 71, 90, 91}) ||
               InRange(code, 280, 283);
    case Insert:
        return IsOneOf(code, {2, 50, 66, 70, 71}) || IsPointCode(code, 10) ||
               InRange(code, 41, 45) || IsExtrusionCode(code);
    case Leader:
        return IsOneOf(code, {3, 40, 41}) || IsPointCode(code, 10) || InRange(code, 71, 77) ||
               InRange(code, 210, 213) || InRange(code, 220, 223) || InRange(code, 230, 233);
    case Line: return IsPointCode(code, 11) || code == 39 || IsExtrusionCode(code);
    case LwPolyline:
        return IsOneOf(code, {10, 20, 38, 39, 70, 90}) || InRange(code, 40, 43) ||
               IsExtrusionCode(code);
    case Mline:
        return code == 2 || IsPointCode(code, 13) || InRange(code, 40, 42) ||
               InRange(code, 70, 75) || IsExtrusionCode(code);
    case Mtext:
        return IsOneOf(code, {1, 3, 7, 50, 71, 72}) || IsPointCode(code, 11) ||
               InRange(code, 40, 43) || IsExtrusionCode(code);
    case OleFrame: return IsOneOf(code, {1, 70, 90}) || InRange(code, 310, 319);
    case Ole2Frame:
        return IsOneOf(code, {1, 3, 70, 71, 72, 90}) || IsPointCode(code, 11) ||
               InRange(code, 310, 319);
    case Point: return IsPointCode(code, 10) || IsOneOf(code, {39, 50}) || IsExtrusionCode(code);
    case Polyline:
        return IsPointCode(code, 10) || IsOneOf(code, {39, 40, 41, 66}) || InRange(code, 70, 75) ||
               IsExtrusionCode(code);
    case Ray: return IsPointCode(code, 11);
    // SEQEND has no items of its own; the common ones are still accepted through
    // IsCommonEntityCode.
    case SeqEnd: return false;
    case Shape:
        return IsOneOf(code, {2, 39, 40, 41, 50, 51}) || IsPointCode(code, 10) ||
               IsExtrusionCode(code);
    case Solid:
    case Trace: return IsPointCode(code, 13) || code == 39 || IsExtrusionCode(code);
    case Spline:
        return IsPointCode(code, 13) || InRange(code, 40, 44) || InRange(code, 70, 74) ||
               IsExtrusionCode(code);
    case Text:
        return IsOneOf(code, {1, 7, 39, 40, 41, 50, 51, 71, 72, 73}) || IsPointCode(code, 11) ||
               IsExtrusionCode(code);
    case Tolerance: return code == 3 || IsPointCode(code, 11) || IsExtrusionCode(code);
    case Vertex:
        return IsPointCode(code, 10) || InRange(code, 40, 42) || code == 50 ||
               InRange(code, 70, 74);
    case Viewport: return IsPointCode(code, 10) || IsOneOf(code, {40, 41, 68, 69});
    case Xline: return IsPointCode(code, 11);
    }
    return false;
}

/// The items every entity accepts: handles, groups, subclass markers, layer, line type, colour,
/// line-type scale, visibility and (except XLINE) extended data.
bool IsCommonEntityCode(DxfEntityType type, int code)
{
    return IsHandleCode(code) || IsOneOf(code, {102, 100, 67, 8, 6, 62, 48, 60}) ||
           (type != DxfEntityType::Xline && IsXdataCode(code));
}

// The parser for one file. It holds references, so scanner, importer and trace must outlive it,
// and it carries state between pairs, namely the codes already traced and the halves of HATCH
// points.
class CDxfGrammar {
public:
    CDxfGrammar(CDxfScanner& scanner, CDxfImporter& importer, CDxfTrace& trace)
        : m_scanner(scanner), m_importer(importer), m_trace(trace)
    {
    }

    void ParseFile();

private:
    DxfPair Next();
    [[noreturn]] void Stop(int line, std::string message = "parse error") const;
    void Skip(const DxfPair& pair);
    static bool IsKeyword(const DxfPair& pair, DxfKeyword keyword);
    static int KeywordOf(const DxfPair& pair);

    void ParseSection();
    void ParseHeader();
    void RecordHeaderValue(std::string_view variable, const DxfPair& pair);
    void ParseClasses();
    void ParseTables();
    void ParseTable();
    DxfPair ParseTableRecord(int keyword);
    void ParseBlocks();
    DxfPair ParseBlock();
    void ParseEntities();
    DxfPair ParseEntity(const DxfPair& head);
    void StoreEntityValue(DxfEntityType type, const DxfPair& pair);
    void StoreCommonValue(const DxfPair& pair);
    void ParseObjects();
    void SkipSection();
    DxfPair SkipToNextType();

    CDxfScanner& m_scanner;
    CDxfImporter& m_importer;
    CDxfTrace& m_trace;
    // Group codes already noted, kept for the whole parse and not per section, so a code met
    // thousands of times gives one trace line.
    std::set<int> m_tracedCodes;
    std::optional<double> m_hatchX; // a HATCH 10 waiting for its 20
    // The same for an 11 waiting for its 21, held apart so that a 21 cannot complete a point begun
    // by a 10.
    std::optional<double> m_hatchX11;
};

// Reads a code and its value with two scanner calls. Input that ends before a code gives a pair
// with code -1, which callers judge for themselves; input that ends between code and value stops
// the parse here.
DxfPair CDxfGrammar::Next()
{
    DxfPair pair;
    const int codeToken = m_scanner.DxfLex();
    pair.line = m_scanner.GetLine();
    if (codeToken == tEND)
        return pair;
    if (codeToken == tINVALID)
        Stop(pair.line, m_scanner.GetValue().text);
    if (m_scanner.GetValue().groupCode < 0)
        Stop(pair.line); // a keyword or name where a group code belongs
    // The code must be copied before the second DxfLex call, because GetValue describes the latest
    // token and afterwards gives the pair's value.
    pair.code = m_scanner.GetValue().groupCode;
    pair.token = m_scanner.DxfLex();
    pair.line = m_scanner.GetLine();
    pair.value = m_scanner.GetValue();
    if (pair.token == tINVALID)
        Stop(pair.line, pair.value.text);
    if (pair.token == tEND)
        Stop(pair.line); // the input ends inside a pair
    // After this check a pair with code 0 holds the end-of-file mark, a type name unknown to the
    // scanner (tANYENTYTIE) or a keyword, so the section loops need not handle other tokens under
    // code 0.
    if (pair.code == 0 && pair.token != tEOF && pair.token != tANYENTYTIE && KeywordOf(pair) < 0)
        Stop(pair.line);
    return pair;
}

// Throwing lets the nested parse methods give up without passing a status through each return.
// What the importer received before the stop is not taken back here.
void CDxfGrammar::Stop(int line, std::string message) const
{
    throw DxfSyntaxStop{std::move(message), line};
}

// The insertion reports whether the code was new, so the note carries the line of its first
// appearance only.
void CDxfGrammar::Skip(const DxfPair& pair)
{
    if (m_tracedCodes.insert(pair.code).second)
        m_trace.Note("skipped group code " + std::to_string(pair.code), pair.line);
}

// Keyword tokens are numbered from tKEYWORD in the order of DxfKeyword, so the difference is the
// enumerator. Other tokens give -1, which lies below the keyword ranges tested by the callers and
// so fails them.
int CDxfGrammar::KeywordOf(const DxfPair& pair)
{
    if (pair.token < tKEYWORD || pair.token >= tKEYWORD + static_cast<int>(kwCount))
        return -1;
    return pair.token - tKEYWORD;
}

// The test of the code matters: a keyword token standing as the value of another group code does
// not mark structure.
bool CDxfGrammar::IsKeyword(const DxfPair& pair, DxfKeyword keyword)
{
    return pair.code == 0 && KeywordOf(pair) == keyword;
}

// Returns only at a 0 EOF that follows at least one section; input that simply runs out is an
// error.
void CDxfGrammar::ParseFile()
{
    bool anySection = false;
    for (;;) {
        const DxfPair pair = Next();
        if (pair.code == -1)
            Stop(pair.line); // no 0 EOF
        if (pair.code != 0) {
            Skip(pair);
            continue;
        }
        // An EOF mark before the first section is not accepted here and falls through to the
        // SECTION test below, which stops the parse.
        if (pair.token == tEOF && anySection) {
            m_trace.Note("end of file found. rewing ...", pair.line);
            return; // what follows 0 EOF is not read
        }
        if (IsKeyword(pair, kwEndSection)) {
            // Some writers end a section twice: the second end closes nothing.
            m_trace.Note("skipped ENDSEC", pair.line);
            continue;
        }
        if (!IsKeyword(pair, kwSection))
            Stop(pair.line);
        ParseSection();
        anySection = true;
    }
}

// Finds the section's name, code 2, and picks the parser for it. The chosen method consumes the
// section up to and including its ENDSEC, so ParseFile continues with a fresh pair.
void CDxfGrammar::ParseSection()
{
    DxfPair pair = Next();
    while (pair.code != 2) {
        // Both a 0 pair and the end of the input mean that the section has no name.
        if (pair.code <= 0)
            Stop(pair.line);
        Skip(pair);
        pair = Next();
    }
    switch (pair.token) {
    case tHEADER: ParseHeader(); return;
    case tCLASSES: ParseClasses(); return;
    case tTABLES: ParseTables(); return;
    case tBLOCKS: ParseBlocks(); return;
    case tENTITIES: ParseEntities(); return;
    case tOBJECTS: ParseObjects(); return;
    default:
        m_trace.Note("skipped section " + pair.value.text, pair.line);
        SkipSection();
        return;
    }
}

// Works through variables, each a 9 pair with the name followed by its value pairs. The variable
// pointer remembers whose values are being read; with anyVariable set and the pointer null, the
// current variable is one the reader does not know.
void CDxfGrammar::ParseHeader()
{
    bool anyVariable = false;
    const DxfHeaderVariable* variable = nullptr;
    for (;;) {
        const DxfPair pair = Next();
        if (pair.code == -1)
            Stop(pair.line);
        if (pair.code == 0) {
            if (!IsKeyword(pair, kwEndSection))
                Stop(pair.line);
            // Called at the section's end, when the header values have been recorded in the
            // importer, because they may come in any order.
            m_importer.SetupUnits();
            return;
        }
        if (pair.code == 9) {
            anyVariable = true;
            const auto known = DxfHeaderVariables();
            // The token's distance from tFIRSTVARIABLE is the index into the table, so the table
            // must keep the order of the variable tokens. The pointer is used for the following
            // pairs and needs a table that outlives this iteration.
            const int index = pair.token - tFIRSTVARIABLE;
            variable = index >= 0 && index < static_cast<int>(known.size())
                           ? &known[static_cast<std::size_t>(index)]
                           : nullptr;
            continue;
        }
        if (!anyVariable) {
            Skip(pair);
            continue;
        }
        if (variable != nullptr) {
            // A known variable takes only the codes its table entry lists; another code is skipped
            // without ending the variable.
            if (std::find(std::begin(variable->codes), std::end(variable->codes), pair.code) ==
                std::end(variable->codes)) {
                Skip(pair);
                continue;
            }
            RecordHeaderValue(variable->name, pair);
            continue;
        }
        // A variable the reader does not know takes one value of a common kind.
        if (pair.token != tANYGROUPCODE && !IsOneOf(pair.code, {70, 40, 1, 2, 280, 90, 10, 20, 30}))
            Skip(pair);
    }
}

// Called once per value pair, so a point arrives in separate calls. A known variable without a
// branch here is read and dropped without a trace.
void CDxfGrammar::RecordHeaderValue(std::string_view variable, const DxfPair& pair)
{
    const double real = pair.value.real;
    // Keeps x and y; a 30 pair leaves the point as it is.
    const auto recordPoint = [&pair, real](CDPoint& point) {
        if (pair.code == 10)
            point.x = real;
        if (pair.code == 20)
            point.y = real;
    };
    if (variable == "$EXTMAX")
        recordPoint(m_importer.m_extMax);
    else if (variable == "$EXTMIN")
        recordPoint(m_importer.m_extMin);
    else if (variable == "$PLIMMAX")
        recordPoint(m_importer.m_pLimMax);
    else if (variable == "$PLIMMIN")
        recordPoint(m_importer.m_pLimMin);
    else if (variable == "$LTSCALE")
        m_importer.m_ltScale = real;
    else if (variable == "$MEASUREMENT")
        m_importer.m_measurement = pair.value.integer;
}

void CDxfGrammar::ParseClasses()
{
    DxfPair pair = Next();
    for (;;) {
        if (pair.code == -1)
            Stop(pair.line);
        if (pair.code != 0) {
            Skip(pair);
            pair = Next();
            continue;
        }
        if (IsKeyword(pair, kwEndSection))
            return;
        if (!IsKeyword(pair, kwClass))
            Stop(pair.line);
        // Checks a class's codes but stores nothing. The loop leaves the next 0 pair, or the end
        // of the input, in pair, and the outer loop examines it without reading again.
        for (pair = Next(); pair.code > 0; pair = Next()) {
            if (!IsOneOf(pair.code, {1, 2, 3, 90, 280, 281}))
                Skip(pair);
        }
    }
}

void CDxfGrammar::ParseTables()
{
    for (;;) {
        const DxfPair pair = Next();
        if (pair.code == -1)
            Stop(pair.line);
        if (pair.code != 0) {
            Skip(pair);
            continue;
        }
        if (IsKeyword(pair, kwEndSection)) {
            // Waits for the section's end because layers name their line types and the tables may
            // come in either order: by now the layers and line types have been added.
            m_importer.MapLineType();
            return;
        }
        if (!IsKeyword(pair, kwTable))
            Stop(pair.line);
        ParseTable();
    }
}

// The table's own head pairs and its records go through one loop; the head's values are checked
// but not kept.
void CDxfGrammar::ParseTable()
{
    DxfPair pair = Next();
    for (;;) {
        if (pair.code == -1)
            Stop(pair.line);
        if (pair.code != 0) {
            if (!IsTableCode(pair))
                Skip(pair);
            pair = Next();
            continue;
        }
        const int keyword = KeywordOf(pair);
        if (keyword == kwEndTable)
            return;
        // A record type the scanner does not know is passed over up to the next 0 pair.
        if (pair.token == tANYENTYTIE) {
            pair = SkipToNextType();
            continue;
        }
        // Relies on the record keywords standing together in DxfKeyword from kwAppId to
        // kwViewport. An EOF mark also ends here, since its keyword is -1.
        if (keyword < kwAppId || keyword > kwViewport)
            Stop(pair.line); // no table record type
        pair = ParseTableRecord(keyword);
    }
}

// Gathers a record's values first and hands them over once the record has ended, because the codes
// may come in any order and missing ones need defaults. Layers, line types and text styles reach
// the importer; other record types are read and dropped.
DxfPair CDxfGrammar::ParseTableRecord(int keyword)
{
    std::optional<std::string> name;
    std::optional<int> flags, color, count, generationFlags;
    std::optional<std::string> lineType, fontFile;
    // The variable length serves two record types: code 40 of a line type and code 40 of a text
    // style.
    std::optional<double> length, widthFactor, obliqueAngle, lastHeight;
    std::optional<double> pendingDash;
    std::vector<std::pair<double, int>> dashes;
    DxfPair pair = Next();
    for (; pair.code > 0; pair = Next()) {
        // The waiting dash is taken out and cleared at each pair, so a 74 counts only directly
        // after its 49. The pairs 49 = 0.5 and 74 = 0 add (0.5, 0); with another pair between them
        // nothing is added.
        const std::optional<double> dash = pendingDash;
        pendingDash.reset();
        if (!IsTableCode(pair)) {
            Skip(pair);
            continue;
        }
        // The first value of a repeated code wins; later ones are ignored.
        const auto setFirst = [](auto& slot, const auto& value) {
            if (!slot)
                slot = value;
        };
        const int code = pair.code;
        if (code == 2)
            setFirst(name, pair.value.text);
        else if (code == 70)
            setFirst(flags, pair.value.integer);
        if (keyword == kwLayer) {
            if (code == 62)
                setFirst(color, pair.value.integer);
            else if (code == 6)
                setFirst(lineType, pair.value.text);
        } else if (keyword == kwLineType) {
            if (code == 73)
                setFirst(count, pair.value.integer);
            else if (code == 40)
                setFirst(length, pair.value.real);
            else if (code == 49)
                pendingDash = pair.value.real;
            else if (code == 74 && dash)
                dashes.emplace_back(*dash, pair.value.integer);
        } else if (keyword == kwStyle) {
            if (code == 40)
                setFirst(length, pair.value.real);
            else if (code == 41)
                setFirst(widthFactor, pair.value.real);
            else if (code == 50)
                setFirst(obliqueAngle, pair.value.real);
            else if (code == 71)
                setFirst(generationFlags, pair.value.integer);
            else if (code == 42)
                setFirst(lastHeight, pair.value.real);
            else if (code == 3)
                setFirst(fontFile, pair.value.text);
        }
    }
    if (!name)
        return pair; // a record without a name names nothing
    if (keyword == kwLayer) {
        // A layer without a colour gets 7, and one without a line type gets CONTINUOUS.
        m_importer.AddLayer(*name, flags.value_or(0), color.value_or(7),
                            lineType.value_or("CONTINUOUS"));
    } else if (keyword == kwLineType) {
        // The count passed is the value of code 73, not the number of dashes gathered, and the two
        // may differ. The elements carry no line type name, so they have to follow their
        // AddLineType call directly, in file order.
        m_importer.AddLineType(*name, count.value_or(0), length.value_or(0.0));
        for (const auto& [dashLength, dashFlags] : dashes)
            m_importer.AddLineTypeElement(dashLength, dashFlags);
    } else if (keyword == kwStyle) {
        m_importer.AddTextStyle(*name, flags.value_or(0), length.value_or(0.0),
                                widthFactor.value_or(0.0), obliqueAngle.value_or(0.0),
                                generationFlags.value_or(0), lastHeight.value_or(0.0),
                                fontFile.value_or(""));
    }
    return pair;
}

void CDxfGrammar::ParseBlocks()
{
    DxfPair pair = Next();
    for (;;) {
        if (pair.code == -1)
            Stop(pair.line);
        if (pair.code != 0) {
            Skip(pair);
            pair = Next();
            continue;
        }
        if (IsKeyword(pair, kwEndSection))
            return;
        if (!IsKeyword(pair, kwBlock))
            Stop(pair.line);
        pair = ParseBlock();
    }
}

// Reads the block's head, its entities and the pairs of its ENDBLK, then returns the pair after
// them. The entities go through ParseEntity as in the ENTITIES section.
DxfPair CDxfGrammar::ParseBlock()
{
    std::optional<std::string> name;
    std::optional<double> x, y;
    DxfPair pair = Next();
    for (; pair.code > 0; pair = Next()) {
        const int code = pair.code;
        if (!(IsHandleCode(code) ||
              IsOneOf(code, {102, 100, 67, 8, 62, 2, 70, 10, 20, 30, 3, 1}))) {
            Skip(pair);
            continue;
        }
        // As in a table record, the first name and base point coordinates win. The other accepted
        // codes are not stored.
        if (code == 2 && !name)
            name = pair.value.text;
        else if (code == 10 && !x)
            x = pair.value.real;
        else if (code == 20 && !y)
            y = pair.value.real;
    }
    // Has to come before the first entity, as BeginBlock and EndBlock bracket the block's content.
    // A missing name becomes an empty string and a missing coordinate 0.
    m_importer.BeginBlock(name.value_or(""), x.value_or(0.0), y.value_or(0.0));
    while (pair.code == 0 && !IsKeyword(pair, kwEndBlock))
        pair = ParseEntity(pair);
    // The input can end in the block's head or inside an entity of unknown type, which ParseEntity
    // skips without an error of its own; both cases arrive here.
    if (pair.code == -1)
        Stop(pair.line);
    m_importer.EndBlock();
    // If the input ends after ENDBLK, the -1 pair goes back to ParseBlocks, which stops on it.
    for (pair = Next(); pair.code > 0; pair = Next()) {
        if (!(IsHandleCode(pair.code) || IsOneOf(pair.code, {102, 100, 67, 8, 62})))
            Skip(pair);
    }
    return pair;
}

void CDxfGrammar::ParseEntities()
{
    m_importer.BeginEntities();
    DxfPair pair = Next();
    // A drawing with an ENTITIES section and nothing in it has nothing to import: refused as a
    // syntax error. Other sections may be empty; many writers leave them so.
    if (IsKeyword(pair, kwEndSection))
        Stop(pair.line);
    for (;;) {
        if (pair.code == -1)
            Stop(pair.line);
        if (pair.code != 0) {
            Skip(pair);
            pair = Next();
            continue;
        }
        if (IsKeyword(pair, kwEndSection)) {
            // Called at the ENDSEC of this section only; a block finishes with EndBlock instead.
            m_importer.EndOpenPath();
            return;
        }
        pair = ParseEntity(pair);
    }
}

// Drops the pairs of an unknown item without tracing them, unlike Skip. The result may be the end
// of the input, which the caller must check.
DxfPair CDxfGrammar::SkipToNextType()
{
    DxfPair pair = Next();
    while (pair.code > 0)
        pair = Next();
    return pair;
}

// Fills the importer's entity record from one entity's pairs, between BeginEntity and EndEntity,
// and returns the pair that starts the next item.
DxfPair CDxfGrammar::ParseEntity(const DxfPair& head)
{
    const int keyword = KeywordOf(head);
    if (head.token == tANYENTYTIE || keyword >= kwAcadProxyObject)
        return SkipToNextType(); // a type the reader does not know
    if (keyword < kw3dFace || keyword > kwXline)
        Stop(head.line); // no entity type: the section or block is not closed
    // The cast requires DxfEntityType to list the types in the same order as the keywords from
    // kw3dFace to kwXline; kw3dFace itself gives 0. A type inserted in one list must go to the
    // same place in the other.
    const auto type = static_cast<DxfEntityType>(keyword - kw3dFace);
    m_importer.BeginEntity(type);
    m_hatchX.reset();
    m_hatchX11.reset();
    DxfPair pair = Next();
    for (; pair.code > 0; pair = Next()) {
        if (IsEntityCode(type, pair.code)) {
            StoreEntityValue(type, pair);
            continue;
        }
        // A common or unexpected code breaks up a HATCH point, so a half point is forgotten;
        // StoreEntityValue does the same for HATCH's own codes.
        m_hatchX.reset();
        m_hatchX11.reset();
        if (IsCommonEntityCode(type, pair.code)) {
            StoreCommonValue(pair);
            continue;
        }
        Skip(pair);
    }
    // Stops before EndEntity, so an entity cut off by the end of the input is not completed in the
    // importer.
    if (pair.code == -1)
        Stop(pair.line);
    m_importer.EndEntity(type);
    return pair;
}

// Each value overwrites the one before, so the last of a repeated code wins, unlike in table
// records. Accepted codes without a case, such as handles and extended data, are dropped.
void CDxfGrammar::StoreCommonValue(const DxfPair& pair)
{
    CDxfEntityRecord& record = m_importer.m_entity;
    switch (pair.code) {
    case 8: record.layerName = pair.value.text; return;
    case 6: record.lineTypeName = pair.value.text; return;
    case 62: record.colorNumber = pair.value.integer; return;
    case 67: record.paperSpace = pair.value.integer; return;
    case 60: record.invisible = pair.value.integer; return;
    default: return;
    }
}

// Puts a value in the importer's entity record. HATCH is handled wholly in its own switch; for
// other types the general switch stores the value, and some types then derive vertices or corners
// from the record.
void CDxfGrammar::StoreEntityValue(DxfEntityType type, const DxfPair& pair)
{
    CDxfEntityRecord& record = m_importer.m_entity;
    const int code = pair.code;
    const double real = pair.value.real;
    if (type == DxfEntityType::Hatch) {
        // A y completes a point only when its x was the pair just before. 10 = 3 and 20 = 4 add
        // (3, 4), but 10 = 3, 40 = 1, 20 = 4 add nothing, because the 40 has cleared the waiting
        // x.
        const std::optional<double> x = m_hatchX;
        const std::optional<double> x11 = m_hatchX11;
        m_hatchX.reset();
        m_hatchX11.reset();
        switch (code) {
        case 10: m_hatchX = real; return;
        case 11: m_hatchX11 = real; return;
        case 20:
            if (x)
                m_importer.AddHatchPoint(*x, real);
            return;
        case 21:
            if (x11)
                m_importer.AddHatchPoint(*x11, real);
            return;
        case 2: record.name = pair.value.text; return;
        case 70: record.integers70[0] = pair.value.integer; return;
        case 72: record.integers70[2] = pair.value.integer; return;
        case 73: record.integers70[3] = pair.value.integer; return;
        case 92: record.integers90[1] = pair.value.integer; return;
        case 93: record.integers90[2] = pair.value.integer; return;
        case 42: m_importer.AddHatchBulge(real); return;
        // The flag stands at 1 from a 91 until the next 75, which tells the importer which of the
        // points and bulges it is given arrive between the two.
        case 91: m_importer.m_inHatchBoundary = 1; return;
        case 75: m_importer.m_inHatchBoundary = 0; return;
        default: return;
        }
    }
    // A vertex records its point and bulge only: its flags (70) must not replace the POLYLINE's
    // closed flag, which stays in the record until the SEQEND.
    if (type == DxfEntityType::Vertex && code != 10 && code != 20 && code != 30 && code != 42)
        return;
    if (type == DxfEntityType::LwPolyline) {
        // The y completes a vertex with the x that the last 10 left in the record, so x must come
        // first. Each vertex brings a bulge of 0, which keeps the two lists in step. For 10 = 1,
        // 20 = 2, 42 = 0.5, 10 = 3, 20 = 4 the vertices are (1, 2) and (3, 4) and the bulges 0.5
        // and 0.
        if (code == 20) {
            record.points[0].y = real;
            m_importer.m_vertices.emplace_back(record.points[0].x, real);
            m_importer.m_bulges.push_back(0.0);
            return;
        }
        if (code == 42) {
            // A bulge belongs to the vertex before it; without one there is nothing to set, and
            // back() on an empty list would be undefined.
            if (!m_importer.m_bulges.empty())
                m_importer.m_bulges.back() = real;
            return;
        }
    }
    switch (code) {
    case 1: record.primaryText = pair.value.text; break;
    case 2: record.name = pair.value.text; break;
    case 3: record.additionalText = pair.value.text; break;
    case 7: record.textStyleName = pair.value.text; break;
    case 40:
    case 41:
    // The code's offset is the index: 40 to 42 fill slots 0 to 2. The angles, integers and points
    // below work the same way, so the ranges tested must not exceed the arrays.
    case 42: record.reals[code - 40] = real; break;
    case 50:
    case 51: record.angles[code - 50] = real; break;
    // The 90 group is not indexed by offset: 90, 92 and 93 use slots 0, 1 and 2, and 91 has none.
    case 90: record.integers90[0] = pair.value.integer; break;
    case 92: record.integers90[1] = pair.value.integer; break;
    case 93: record.integers90[2] = pair.value.integer; break;
    default:
        if (InRange(code, 70, 74))
            record.integers70[code - 70] = pair.value.integer;
        else if (InRange(code, 10, 13))
            record.points[code - 10].x = real;
        else if (InRange(code, 20, 23))
            record.points[code - 20].y = real;
        else if (InRange(code, 30, 33))
            record.points[code - 30].z = real;
        break;
    }
    if (type == DxfEntityType::Face3d) {
        // A face of three corners repeats its third: each coordinate of corner 12 is also
        // corner 13's until 13 itself comes.
        if (code == 12)
            record.points[3].x = real;
        else if (code == 22)
            record.points[3].y = real;
        else if (code == 32)
            record.points[3].z = real;
        return;
    }
    // The z code closes a point, whose x and y must already be in the record. The sequence 11, 21,
    // 31, 12, 22, 32, 13, 23, 33 thus adds three entries, in that order; the point of 10, 20, 30
    // stays in the record only.
    if (type == DxfEntityType::Mline && IsOneOf(code, {31, 32, 33})) {
        const DxfPoint3D& point = record.points[code - 30];
        m_importer.m_vertices.emplace_back(point.x, point.y);
        return;
    }
    // Points of the 10 and 11 groups share one list, each added when its z arrives: 10 = 1, 20 =
    // 2, 30 = 0 adds (1, 2). Those of the 12 and 13 groups stay in the record only.
    if (type == DxfEntityType::Spline && (code == 30 || code == 31)) {
        const DxfPoint3D& point = record.points[code - 30];
        m_importer.m_vertices.emplace_back(point.x, point.y);
    }
}

// Checks the section's codes and finds its end; no object reaches the importer.
void CDxfGrammar::ParseObjects()
{
    for (;;) {
        const DxfPair pair = Next();
        if (pair.code == -1)
            Stop(pair.line);
        if (pair.code == 0) {
            if (IsKeyword(pair, kwEndSection))
                return;
            const int keyword = KeywordOf(pair);
            // Relies on the structure keywords from kwSection to kwEndTable being neighbours in
            // DxfKeyword. Other names under code 0 start an object and are passed over.
            if (pair.token == tEOF || (keyword >= kwSection && keyword <= kwEndTable))
                Stop(pair.line); // the section is not closed
            continue;
        }
        if (!IsObjectCode(pair)) {
            Skip(pair);
            continue;
        }
        if (pair.code == 7)
            m_trace.Note(pair.value.text, pair.line);
    }
}

// Looks only for the section's end, but Next still checks the pairs, so an invalid token stops the
// parse even in a section that is skipped.
void CDxfGrammar::SkipSection()
{
    for (;;) {
        const DxfPair pair = Next();
        // A new SECTION before the ENDSEC means that this one was left open.
        if (pair.code == -1 || pair.token == tEOF || IsKeyword(pair, kwSection))
            Stop(pair.line);
        if (IsKeyword(pair, kwEndSection))
            return;
    }
}

} // namespace

// Returns 0 for a file read to its EOF mark and 1 for a syntax error. Only DxfSyntaxStop is
// caught; other exceptions pass to the caller. The error argument may be null and is left
// untouched on success.
int DxfParse(CDxfScanner& scanner, CDxfImporter& importer, CDxfTrace& trace, CDxfParseError* error)
{
    try {
        CDxfGrammar grammar(scanner, importer, trace);
        grammar.ParseFile();
        return 0;
    } catch (const DxfSyntaxStop& stop) {
        DxfError(trace, stop.message, stop.line);
        // The scanner is restarted on this path only, because the parse broke off before the end
        // of its input.
        scanner.DxfRestart();
        if (error != nullptr)
            *error = CDxfParseError{stop.message, stop.line};
        return 1;
    }
}
