/*
 * Splits DXF text into tokens, one line after another, as a caller keeps calling DxfLex. The
 * scanner alternates between two steps: LexInitial reads a group code or a type name, and a group
 * code sets m_condition, which tells LexValue how to read the line after it. Both get their lines
 * from ReadLine, which draws on the buffered GetChar, and leave a token's payload in m_value until
 * the next call replaces it. Names are looked up in fixed lists whose positions are added to a
 * base token, so the order of a list and the token numbering belong together.
 */
#include "exchange/dxf_scanner.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace {

// A name's position here is added to tKEYWORD in LexInitial: SECTION gives tKEYWORD + 0, TABLE
// gives tKEYWORD + 2. Inserting or moving a name therefore shifts the tokens of those behind it. A
// name too many does not compile, but one too few merely leaves an empty entry at the end.
constexpr std::array<std::string_view, kwCount> kKeywordNames = {"SECTION",
                                                                 "ENDSEC",
                                                                 "TABLE",
                                                                 "ENDTAB",
                                                                 "APPID",
                                                                 "BLOCK_RECORD",
                                                                 "DIMSTYLE",
                                                                 "LAYER",
                                                                 "LTYPE",
                                                                 "STYLE",
                                                                 "UCS",
                                                                 "VIEW",
                                                                 "VPORT",
                                                                 "BLOCK",
                                                                 "ENDBLK",
                                                                 "CLASS",
                                                                 "3DFACE",
                                                                 "3DSOLID",
                                                                 "ACAD_PROXY_ENTITY",
                                                                 "ARC",
                                                                 "ATTDEF",
                                                                 "ATTRIB",
                                                                 "BODY",
                                                                 "CIRCLE",
                                                                 "DIMENSION",
                                                                 "ELLIPSE",
                                                                 "HATCH",
                                                                 "IMAGE",
                                                                 "INSERT",
                                                                 "LEADER",
                                                                 "LINE",
                                                                 "LWPOLYLINE",
                                                                 "MLINE",
                                                                 "MTEXT",
                                                                 "OLEFRAME",
                                                                 "OLE2FRAME",
                                                                 "POINT",
                                                                 "POLYLINE",
                                                                 "RAY",
                                                                 "REGION",
                                                                 "SEQEND",
                                                                 "SHAPE",
                                                                 "SOLID",
                                                                 "SPLINE",
                                                                 "TEXT",
                                                                 "TOLERANCE",
                                                                 "TRACE",
                                                                 "VERTEX",
                                                                 "VIEWPORT",
                                                                 "XLINE",
                                                                 "ACAD_PROXY_OBJECT",
                                                                 "DICTIONARY",
                                                                 "DICTIONARYVAR",
                                                                 "GROUP",
                                                                 "IDBUFFER",
                                                                 "IMAGEDEF",
                                                                 "IMAGEDEF_REACTOR",
                                                                 "LAYER_INDEX",
                                                                 "MLINESTYLE",
                                                                 "OBJECT_PTR",
                                                                 "RASTERVARIABLES",
                                                                 "SPATIAL_INDEX",
                                                                 "SPATIAL_FILTER",
                                                                 "SORTENTSTABLE",
                                                                 "XRECORD"};

// The header variables the reader knows, alphabetically, with the group codes of their values.
constexpr std::array<DxfHeaderVariable, 164> kHeaderVariables = {{
    {"$ACADMAINTVER", {70, -1, -1}},  {"$ACADVER", {1, -1, -1}},
    {"$ANGBASE", {50, -1, -1}},       {"$ANGDIR", {70, -1, -1}},
    {"$ATTDIA", {70, -1, -1}},        {"$ATTMODE", {70, -1, -1}},
    {"$ATTREQ", {70, -1, -1}},        {"$AUNITS", {70, -1, -1}},
    {"$AUPREC", {70, -1, -1}},        {"$BLIPMODE", {70, -1, -1}},
    {"$CECOLOR", {62, -1, -1}},       {"$CELTSCALE", {40, -1, -1}},
    {"$CELTYPE", {6, -1, -1}},        {"$CHAMFERA", {40, -1, -1}},
    {"$CHAMFERB", {40, -1, -1}},      {"$CHAMFERC", {40, -1, -1}},
    {"$CHAMFERD", {40, -1, -1}},      {"$CLAYER", {8, -1, -1}},
    {"$CMLJUST", {70, -1, -1}},       {"$CMLSCALE", {40, -1, -1}},
    {"$CMLSTYLE", {2, -1, -1}},       {"$COORDS", {70, -1, -1}},
    {"$DELOBJ", {70, -1, -1}},        {"$DIMALT", {70, -1, -1}},
    {"$DIMALTD", {70, -1, -1}},       {"$DIMALTF", {40, -1, -1}},
    {"$DIMALTTD", {70, -1, -1}},      {"$DIMALTTZ", {70, -1, -1}},
    {"$DIMALTU", {70, -1, -1}},       {"$DIMALTZ", {70, -1, -1}},
    {"$DIMAPOST", {1, -1, -1}},       {"$DIMASO", {70, -1, -1}},
    {"$DIMASZ", {40, -1, -1}},        {"$DIMAUNIT", {70, -1, -1}},
    {"$DIMBLK", {1, -1, -1}},         {"$DIMBLK1", {1, -1, -1}},
    {"$DIMBLK2", {1, -1, -1}},        {"$DIMCEN", {40, -1, -1}},
    {"$DIMCLRD", {70, -1, -1}},       {"$DIMCLRE", {70, -1, -1}},
    {"$DIMCLRT", {70, -1, -1}},       {"$DIMDEC", {70, -1, -1}},
    {"$DIMDLE", {40, -1, -1}},        {"$DIMDLI", {40, -1, -1}},
    {"$DIMEXE", {40, -1, -1}},        {"$DIMEXO", {40, -1, -1}},
    {"$DIMFIT", {70, -1, -1}},        {"$DIMGAP", {40, -1, -1}},
    {"$DIMJUST", {70, -1, -1}},       {"$DIMLFAC", {40, -1, -1}},
    {"$DIMLIM", {70, -1, -1}},        {"$DIMPOST", {1, -1, -1}},
    {"$DIMRND", {40, -1, -1}},        {"$DIMSAH", {70, -1, -1}},
    {"$DIMSCALE", {40, -1, -1}},      {"$DIMSD1", {70, -1, -1}},
    {"$DIMSD2", {70, -1, -1}},        {"$DIMSE1", {70, -1, -1}},
    {"$DIMSE2", {70, -1, -1}},        {"$DIMSHO", {70, -1, -1}},
    {"$DIMSOXD", {70, -1, -1}},       {"$DIMSTYLE", {2, -1, -1}},
    {"$DIMTAD", {70, -1, -1}},        {"$DIMTDEC", {70, -1, -1}},
    {"$DIMTFAC", {40, -1, -1}},       {"$DIMTIH", {70, -1, -1}},
    {"$DIMTIX", {70, -1, -1}},        {"$DIMTM", {40, -1, -1}},
    {"$DIMTOFL", {70, -1, -1}},       {"$DIMTOH", {70, -1, -1}},
    {"$DIMTOL", {70, -1, -1}},        {"$DIMTOLJ", {70, -1, -1}},
    {"$DIMTP", {40, -1, -1}},         {"$DIMTSZ", {40, -1, -1}},
    {"$DIMTVP", {40, -1, -1}},        {"$DIMTXSTY", {7, -1, -1}},
    {"$DIMTXT", {40, -1, -1}},        {"$DIMTZIN", {70, -1, -1}},
    {"$DIMUNIT", {70, -1, -1}},       {"$DIMUPT", {70, -1, -1}},
    {"$DIMZIN", {70, -1, -1}},        {"$DISPSILH", {70, -1, -1}},
    {"$DRAGMODE", {70, -1, -1}},      {"$DWGCODEPAGE", {3, -1, -1}},
    {"$ELEVATION", {40, -1, -1}},     {"$EXTMAX", {10, 20, 30}},
    {"$EXTMIN", {10, 20, 30}},        {"$FILLETRAD", {40, -1, -1}},
    {"$FILLMODE", {70, -1, -1}},      {"$HANDLING", {70, -1, -1}},
    {"$HANDSEED", {5, -1, -1}},       {"$INSBASE", {10, 20, 30}},
    {"$LIMCHECK", {70, -1, -1}},      {"$LIMMAX", {10, 20, -1}},
    {"$LIMMIN", {10, 20, -1}},        {"$LTSCALE", {40, -1, -1}},
    {"$LUNITS", {70, -1, -1}},        {"$LUPREC", {70, -1, -1}},
    {"$MAXACTVP", {70, -1, -1}},      {"$MEASUREMENT", {70, -1, -1}},
    {"$MENU", {1, -1, -1}},           {"$MIRRTEXT", {70, -1, -1}},
    {"$ORTHOMODE", {70, -1, -1}},     {"$OSMODE", {70, -1, -1}},
    {"$PDMODE", {70, -1, -1}},        {"$PDSIZE", {40, -1, -1}},
    {"$PELEVATION", {40, -1, -1}},    {"$PEXTMAX", {10, 20, 30}},
    {"$PEXTMIN", {10, 20, 30}},       {"$PICKSTYLE", {70, -1, -1}},
    {"$PINSBASE", {10, 20, 30}},      {"$PLIMCHECK", {70, -1, -1}},
    {"$PLIMMAX", {10, 20, -1}},       {"$PLIMMIN", {10, 20, -1}},
    {"$PLINEGEN", {70, -1, -1}},      {"$PLINEWID", {40, -1, -1}},
    {"$PROXYGRAPHICS", {70, -1, -1}}, {"$PSLTSCALE", {70, -1, -1}},
    {"$PUCSNAME", {2, -1, -1}},       {"$PUCSORG", {10, 20, 30}},
    {"$PUCSXDIR", {10, 20, 30}},      {"$PUCSYDIR", {10, 20, 30}},
    {"$QTEXTMODE", {70, -1, -1}},     {"$REGENMODE", {70, -1, -1}},
    {"$SHADEDGE", {70, -1, -1}},      {"$SHADEDIF", {70, -1, -1}},
    {"$SKETCHINC", {40, -1, -1}},     {"$SKPOLY", {70, -1, -1}},
    {"$SPLFRAME", {70, -1, -1}},      {"$SPLINESEGS", {70, -1, -1}},
    {"$SPLINETYPE", {70, -1, -1}},    {"$SURFTAB1", {70, -1, -1}},
    {"$SURFTAB2", {70, -1, -1}},      {"$SURFTYPE", {70, -1, -1}},
    {"$SURFU", {70, -1, -1}},         {"$SURFV", {70, -1, -1}},
    {"$TDCREATE", {40, -1, -1}},      {"$TDINDWG", {40, -1, -1}},
    {"$TDUPDATE", {40, -1, -1}},      {"$TDUSRTIMER", {40, -1, -1}},
    {"$TEXTSIZE", {40, -1, -1}},      {"$TEXTSTYLE", {7, -1, -1}},
    {"$THICKNESS", {40, -1, -1}},     {"$TILEMODE", {70, -1, -1}},
    {"$TRACEWID", {40, -1, -1}},      {"$TREEDEPTH", {70, -1, -1}},
    {"$UCSNAME", {2, -1, -1}},        {"$UCSORG", {10, 20, 30}},
    {"$UCSXDIR", {10, 20, 30}},       {"$UCSYDIR", {10, 20, 30}},
    {"$UNITMODE", {70, -1, -1}},      {"$USERI1", {70, -1, -1}},
    {"$USERI2", {70, -1, -1}},        {"$USERI3", {70, -1, -1}},
    {"$USERI4", {70, -1, -1}},        {"$USERI5", {70, -1, -1}},
    {"$USERR1", {40, -1, -1}},        {"$USERR2", {40, -1, -1}},
    {"$USERR3", {40, -1, -1}},        {"$USERR4", {40, -1, -1}},
    {"$USERR5", {40, -1, -1}},        {"$USRTIMER", {70, -1, -1}},
    {"$VISRETAIN", {70, -1, -1}},     {"$WORLDVIEW", {70, -1, -1}},
}};

// Positions count from tFIRSTSUBCLASS, so AcDbEntity, the fifth name, gives tFIRSTSUBCLASS + 4.
// The size must equal the number of names: a spare entry would be empty, and an empty marker line
// after code 100 would then match it.
constexpr std::array<std::string_view, 60> kSubclassNames = {"AcDbSymbolTable",
                                                             "AcDbSymbolTableRecord",
                                                             "AcDbLayerTableRecord",
                                                             "AcDbTextStyleTableRecord",
                                                             "AcDbEntity",
                                                             "AcDbFace",
                                                             "AcDbModelerGeometry",
                                                             "AcDbProxyEntity",
                                                             "AcDbCircle",
                                                             "AcDbArc",
                                                             "AcDbText",
                                                             "AcDbAttributeDefinition",
                                                             "AcDbAttribute",
                                                             "AcDbDimension",
                                                             "AcDbAlignedDimension",
                                                             "AcDbRotatedDimension",
                                                             "AcDbRadialDimension",
                                                             "AcDbDiametricDimension",
                                                             "AcDb3PointAngularDimension",
                                                             "AcDbOrdinateDimension",
                                                             "AcDbEllipse",
                                                             "AcDbHatch",
                                                             "AcDbRasterImage",
                                                             "AcDbBlockReference",
                                                             "AcDbLeader",
                                                             "AcDbLine",
                                                             "AcDbPolyline",
                                                             "AcDbMline",
                                                             "AcDbMText",
                                                             "AcDbOleFrame",
                                                             "AcDbOle2Frame",
                                                             "AcDbPoint",
                                                             "AcDb2dPolyline",
                                                             "AcDb3dPolyline",
                                                             "AcDbRay",
                                                             "AcDbShape",
                                                             "AcDbTrace",
                                                             "AcDbSpline",
                                                             "AcDbFcf",
                                                             "AcDbVertex",
                                                             "AcDb2dVertex",
                                                             "AcDb3dPolylineVertex",
                                                             "AcDbViewport",
                                                             "AcDbXline",
                                                             "AcDbProxyObject",
                                                             "AcDbDictionary",
                                                             "DictionaryVariables",
                                                             "AcDbGroup",
                                                             "AcDbIdBuffer",
                                                             "AcDbRasterImageDef",
                                                             "AcDbRasterImageDefReactor",
                                                             "AcDbIndex",
                                                             "AcDbLayerIndex",
                                                             "AcDbMlineStyle",
                                                             "AcDbRasterVariables",
                                                             "AcDbSpatialIndex",
                                                             "AcDbFilter",
                                                             "AcDbSpatialFilter",
                                                             "AcDbSortentsTable",
                                                             "AcDbXrecord"};

// Positions count from tHEADER: TABLES gives tHEADER + 2 and OBJECTS gives tHEADER + 5.
constexpr std::array<std::string_view, 6> kSectionNames = {"HEADER", "CLASSES",  "TABLES",
                                                           "BLOCKS", "ENTITIES", "OBJECTS"};

// Compares byte by byte through toupper, so which letters count as equal beyond ASCII depends on
// the C locale.
bool EqualsIgnoringCase(std::string_view a, std::string_view b)
{
    // The sizes must be compared first: std::equal takes its length from a alone and would run
    // past the end of a shorter b.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // toupper is undefined for negative values other than EOF, which a plain char above
               // 0x7F can be, hence the casts.
               return std::toupper(static_cast<unsigned char>(x)) ==
                      std::toupper(static_cast<unsigned char>(y));
           });
}

/// The index of the name in the list, ignoring case, or -1.
int FindIgnoringCase(std::span<const std::string_view> names, std::string_view text)
{
    // The first match wins, so a name listed twice would be found at its lower position.
    for (std::size_t index = 0; index < names.size(); ++index) {
        if (EqualsIgnoringCase(names[index], text))
            return static_cast<int>(index);
    }
    // Callers must test for -1 before adding the result to a base token, or an unknown name would
    // turn into the token just below the base.
    return -1;
}

// Space and tab only. A carriage return is not a blank here; ReadLine takes off the one that ends
// a line.
bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// A plain range test, so the result does not depend on the locale.
bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Decides in LexInitial whether a line is a group code. A sign is not a digit, so "-5" is no group
// code and goes on to be read as a type name.
bool IsAllDigits(std::string_view text)
{
    // all_of holds for an empty range, so empty text has to be refused separately.
    return !text.empty() && std::all_of(text.begin(), text.end(), IsDigit);
}

// Upper and lower case digits both count. Empty text is refused, which makes LexValue read an
// empty handle line as text.
bool IsHexDigits(std::string_view text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        return std::isxdigit(static_cast<unsigned char>(c)) != 0;
    });
}

/// A type name after code 0: printable characters without blanks.
bool IsTypeName(std::string_view text)
{
    // Bytes 0x21 to 0x7E pass. The cast matters where char is signed: a byte above 0x7F would
    // otherwise be negative and be compared as such.
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte > ' ' && byte < 0x7F;
    });
}

// Recognises the opening of an application-defined group: a brace followed by letters and
// underscores up to the end. "{ACAD_REACTORS" passes, and so does a lone "{", while "{A1" fails
// because of its digit.
bool IsAppGroupStart(std::string_view text)
{
    if (text.empty() || text.front() != '{')
        return false;
    // Starting at begin() + 1 is valid because the test above has made sure that there is a first
    // character.
    return std::all_of(text.begin() + 1, text.end(), [](char c) {
        return std::isalpha(static_cast<unsigned char>(c)) != 0 || c == '_';
    });
}

// The characters allowed after the "$" of a header variable. The set is wider than the known
// variables need, so that an unknown name can still be told from plain text and become
// tANYVARIABLE.
bool IsNameCharacter(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '*' || c == '"' ||
           c == '{' || c == '}';
}

// The result is a view into the caller's characters and copies nothing, so it must not outlive
// them or a change to them. Views of m_lineText end with the next ReadLine.
std::string_view TrimBlanks(std::string_view text)
{
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

/// The integer at the start of the text, as C's "%ld" reads it into a 32-bit value: leading
/// blanks skipped, 0 when no digits follow, held to the 32-bit range.
std::int32_t ReadDxfLong(std::string_view text)
{
    // from_chars skips no white space and accepts no plus sign, so both have to go before it is
    // called.
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())) != 0)
        text.remove_prefix(1);
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    // Read in a wider type than the result, so that a value just beyond 32 bits can be seen and
    // held to the limit: "3000000000" gives 2147483647. Reading stops at the first character that
    // does not fit, so "12.7" gives 12.
    long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Beyond the range of long long, from_chars leaves value at 0, so the sign has to come from
    // the text itself.
    if (error == std::errc::result_out_of_range) {
        const bool negative = !text.empty() && text.front() == '-';
        return negative ? std::numeric_limits<std::int32_t>::min()
                        : std::numeric_limits<std::int32_t>::max();
    }
    // The remaining error is that no digits were found, as in "abc" or an empty line; that counts
    // as 0 and not as a failure.
    if (error != std::errc{})
        return 0;
    (void)end;
    if (value > std::numeric_limits<std::int32_t>::max())
        return std::numeric_limits<std::int32_t>::max();
    if (value < std::numeric_limits<std::int32_t>::min())
        return std::numeric_limits<std::int32_t>::min();
    // Cannot lose anything: the two tests above have brought the value into range.
    return static_cast<std::int32_t>(value);
}

/// The real at the start of the text, as C's "%lg" reads it: 0 when nothing can be read.
/// Infinities and NaN, and values beyond the double range, read as 0 too, so no reader
/// downstream sees a non-finite coordinate.
double ReadDxfDouble(std::string_view text)
{
    // As in ReadDxfLong, from_chars would stop at white space or a plus sign.
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())) != 0)
        text.remove_prefix(1);
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    // from_chars takes a point as the decimal sign whatever the locale, which is what DXF writes;
    // strtod would follow the locale.
    double value = 0.0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    (void)end;
    // Both tests are needed. "1e999" is reported as an error, but "inf" and "nan" are read without
    // one and are caught by isfinite alone.
    if (error != std::errc{} || !std::isfinite(value))
        return 0.0;
    return value;
}

} // namespace

// The span refers to a constant array with static storage, so it stays valid while the program
// runs. The index of a name is its token less tKEYWORD.
std::span<const std::string_view> DxfKeywordNames()
{
    return kKeywordNames;
}

// The index of an entry is its token less tFIRSTVARIABLE, so a caller holding a variable token can
// look up here which group codes its values carry. For example tFIRSTVARIABLE + 1 leads to
// $ACADVER and group code 1; -1 fills the places of values a variable does not have.
std::span<const DxfHeaderVariable> DxfHeaderVariables()
{
    return kHeaderVariables;
}

// The index of a name is its token less tFIRSTSUBCLASS.
std::span<const std::string_view> DxfSubclassNames()
{
    return kSubclassNames;
}

// Writes the bytes as they are, with no newline added; without an output stream it does nothing.
// Write errors are not reported.
void CDxfTrace::Write(std::string_view text)
{
    if (m_out != nullptr && !text.empty())
        std::fwrite(text.data(), 1, text.size(), m_out);
}

// Puts a text and its line number between blank lines in the trace; LexInitial uses it to make
// type names it does not know stand out.
void CDxfTrace::Note(std::string_view text, int line)
{
    if (m_out == nullptr)
        return;
    // A string_view need not end in a zero byte, so the length goes along as the precision, which
    // printf takes as an int.
    std::fprintf(m_out, "\n\n %.*s %d \n\n", static_cast<int>(text.size()), text.data(), line);
}

// Reports to m_err, separately from the trace in m_out; either stream may be null, which silences
// that part alone.
void CDxfTrace::Error(std::string_view message, int line)
{
    if (m_err == nullptr)
        return;
    // A negative line number means that no line is known, and the message then goes out without
    // one.
    if (line < 0) {
        std::fprintf(m_err, "\nERROR : %.*s\n", static_cast<int>(message.size()), message.data());
        return;
    }
    std::fprintf(m_err, "\nERROR in line: %d -> %.*s\n", line, static_cast<int>(message.size()),
                 message.data());
}

// A free function in front of CDxfTrace::Error, with the same handling of a negative line.
void DxfError(CDxfTrace& trace, std::string_view message, int line)
{
    trace.Error(message, line);
}

// Hands out the input byte by byte from m_buffer and refills it when used up. The bytes from
// m_bufferPos up to m_bufferLength are those read but not yet handed out.
int CDxfScanner::GetChar()
{
    if (m_bufferPos == m_bufferLength) {
        // Once the end has been seen the file is not read again until DxfRestart clears the flag,
        // so callers may go on asking and keep getting EOF.
        if (m_inputEnded || m_input == nullptr)
            return EOF;
        m_bufferLength = std::fread(m_buffer, 1, sizeof m_buffer, m_input);
        m_bufferPos = 0;
        if (m_bufferLength == 0) {
            m_inputEnded = true; // end of file or a failing read: the input ends here
            return EOF;
        }
    }
    // The cast keeps byte 0xFF apart from EOF: as a signed char it would come out as -1 and could
    // end the input early.
    return static_cast<unsigned char>(m_buffer[m_bufferPos++]);
}

/// Reads one line into m_lineText, keeping at most `keep` characters and passing over the rest;
/// a carriage return before the newline is dropped. With LeadingBlanks::PassOver, blanks before the
/// first other character go to the trace and count against no limit.
CDxfScanner::LineEnd CDxfScanner::ReadLine(std::size_t keep, LeadingBlanks blanks)
{
    m_lineText.clear();
    m_lineTooLong = false;
    // m_line moves on as soon as the newline is read, so the number of the line being read is kept
    // here for messages about it.
    m_lineStart = m_line;
    // Tells a last line without a newline from no line at all. Blanks passed over count as well,
    // so a final line of blanks alone gives EndOfInput with empty text, and the next call gives
    // Nothing.
    bool any = false;
    for (;;) {
        const int c = GetChar();
        if (c == EOF)
            break;
        any = true;
        if (c == '\n') {
            // The count stops at the largest int, as signed overflow would be undefined.
            if (m_line < std::numeric_limits<int>::max())
                ++m_line;
            // In a line that was cut, the last character kept is not the last one read, so a
            // carriage return there belongs to the contents and stays.
            if (!m_lineText.empty() && m_lineText.back() == '\r' && !m_lineTooLong)
                m_lineText.pop_back();
            return LineEnd::Newline;
        }
        // m_lineText is empty until the first other character has been kept, so blanks inside a
        // line are not affected.
        if (blanks == LeadingBlanks::PassOver && m_lineText.empty() && (c == ' ' || c == '\t')) {
            const char blank = static_cast<char>(c);
            m_trace.Write(std::string_view(&blank, 1)); // passed over, whatever their number
            continue;
        }
        // Characters beyond the limit are still read but not stored, so the next call starts at
        // the next line and not in the middle of this one.
        if (m_lineText.size() < keep)
            m_lineText.push_back(static_cast<char>(c));
        else
            m_lineTooLong = true;
    }
    if (!any)
        return LineEnd::Nothing;
    if (!m_lineText.empty() && m_lineText.back() == '\r' && !m_lineTooLong)
        m_lineText.pop_back();
    return LineEnd::EndOfInput; // a last line without its newline
}

// Drops the bytes still buffered and expects a group code or type next. Without the emptied
// buffer, characters read earlier would come out ahead of those at the present file position. The
// position of m_input and the line count are left as they are.
void CDxfScanner::DxfRestart()
{
    m_bufferLength = 0;
    m_bufferPos = 0;
    m_inputEnded = false;
    m_condition = Condition::Initial;
}

// Makes the message the payload of a tINVALID token. The state goes back to Initial, so if the
// caller carries on, the next line is read as a group code or type, whatever was expected before.
int CDxfScanner::Fail(std::string message)
{
    m_value = {};
    m_value.text = std::move(message);
    m_condition = Condition::Initial;
    return tINVALID;
}

int CDxfScanner::DxfLex()
{
    if (m_condition == Condition::Initial)
        return LexInitial();
    return LexValue();
}

// Reads a line that holds a group code or what follows code 0. The tests run from the special to
// the general: keywords and "}" would pass IsTypeName too, so they have to be tried before it.
int CDxfScanner::LexInitial()
{
    for (;;) {
        // One character more than the limit is kept, so that the size test below can tell a line
        // of exactly the limit from a longer one. The end of input gives tEND, which is not the
        // same as tEOF for the word EOF in the file.
        if (ReadLine(kMaxLineLength + 1, LeadingBlanks::PassOver) == LineEnd::Nothing) {
            m_value = {};
            return tEND;
        }
        if (m_lineText.size() > kMaxLineLength)
            return Fail("line longer than 8191 characters");
        const std::string_view text = TrimBlanks(m_lineText);
        if (text.empty()) {
            m_trace.Write("\n"); // an empty line where a code or type stands is passed over
            continue;
        }
        // Cleared before the tests, so that tokens without a payload, such as tEOF, do not carry
        // one over from the line before.
        m_value = {};
        if (IsAllDigits(text))
            return LexGroupCode(text);
        // EOF is not in the keyword list and would otherwise come out as an unknown type name.
        if (EqualsIgnoringCase(text, "EOF"))
            return tEOF;
        if (const int keyword = FindIgnoringCase(kKeywordNames, text); keyword >= 0) {
            // The text is the spelling from the list and not that of the file: "section" gives
            // "SECTION".
            m_value.text = kKeywordNames[static_cast<std::size_t>(keyword)];
            return tKEYWORD + keyword;
        }
        if (IsAppGroupStart(text)) {
            m_value.text = text;
            return tSTARTAPPDEFGROUP;
        }
        if (text == "}")
            return tENDAPPDEFGROUP;
        // The signature contains blanks and would fail IsTypeName anyway; testing for it first
        // gives the user the real cause instead of "parse error".
        if (text.starts_with("AutoCAD Binary DXF"))
            return Fail("binary DXF is not read");
        if (!IsTypeName(text))
            return Fail("parse error");
        m_value.text = text.substr(0, kMaxStringLength);
        // The line's newline has already been counted, so m_line may be one too far and
        // m_lineStart is given.
        m_trace.Note(m_value.text, m_lineStart);
        return tANYENTYTIE;
    }
}

// Maps a group code to the way its value line is read, and sets token to what the code itself is
// reported as. The ranges do not overlap, so the order of the tests does not matter.
CDxfScanner::Condition CDxfScanner::ConditionOfCode(int code, int& token) const
{
    token = tGROUPCODE;
    // These ten codes have a token each; the two tables run in parallel and are indexed by the
    // code. Code 5, for example, gives tENTYTIHANDLE and a value read as a handle.
    if (code >= 0 && code <= 9) {
        static constexpr int kTokens[] = {
            tENTITYTYPE,   tPRIMARYTEXTVAL, tNAME,          tSTRING3,   tSTRING4,
            tENTYTIHANDLE, tLINETYPENAME,   tTEXTSTYLENAME, tLAYERNAME, tVARNAMEIDENT};
        static constexpr Condition kConditions[] = {
            Condition::Initial, Condition::String, Condition::Name,   Condition::String,
            Condition::String,  Condition::Handle, Condition::String, Condition::String,
            Condition::String,  Condition::VarName};
        token = kTokens[code];
        return kConditions[code];
    }
    // Both ends belong to the range. Codes in a gap, such as 19 or 59, match nothing and end up as
    // tANYGROUPCODE.
    const auto in = [code](int first, int last) { return code >= first && code <= last; };
    if (in(10, 18) || in(20, 28) || in(30, 39) || in(40, 58) || in(140, 148) || in(210, 213) ||
        in(220, 223) || in(230, 233) || in(1010, 1013) || in(1020, 1023) || in(1030, 1033) ||
        code == 1040 || code == 1041)
        return Condition::Double;
    if (code == 60 || code == 62 || in(67, 79) || in(90, 99) || in(170, 178) || in(270, 278) ||
        in(280, 288) || code == 1070 || code == 1071)
        return Condition::Long;
    // Code 66 is read as text, unlike its neighbours 62 and 67, which are integers.
    if (code == 66 || in(300, 319) || code == 999 || code == 1000 || code == 1001 || in(1003, 1005))
        return Condition::String;
    if (code == 100) {
        token = tSUBCLASSDATAMARKER;
        return Condition::ClassName;
    }
    // Both codes may open or close a group with braces, so their values are read alike, but 102
    // alone has a token of its own.
    if (code == 102 || code == 1002) {
        token = code == 102 ? tCONTROLSTRING : tGROUPCODE;
        return Condition::Control;
    }
    if (code == 105 || in(320, 369))
        return Condition::Handle;
    // A code not listed still has its value line read, as text; leaving the line unread would make
    // the scanner take the value for the next group code.
    token = tANYGROUPCODE;
    return Condition::String;
}

// Turns a line of digits into a group code token and sets the state for the value after it.
// Leading zeros do no harm: "010" is code 10.
int CDxfScanner::LexGroupCode(std::string_view digits)
{
    int code = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), code);
    (void)end;
    // As the caller passes nothing but digits, the one possible error is a number too large for
    // int.
    if (error != std::errc{} || code > 99999)
        code = 99999; // no such code: its value is read as text and passed over
    int token = tGROUPCODE;
    m_condition = ConditionOfCode(code, token);
    // LexValue clears m_value, so the code has to be taken from here before the next call of
    // DxfLex.
    m_value.groupCode = code;
    return token;
}

// Reads the value line of the group code just seen, in the way m_condition asks for.
int CDxfScanner::LexValue()
{
    const Condition condition = m_condition;
    const bool isText = condition == Condition::String || condition == Condition::Name ||
                        condition == Condition::ClassName || condition == Condition::Control;
    // Text and names are cut at their limit without complaint. Numbers, handles and variable names
    // get the line limit plus one instead, so that an overlong line can be seen below and refused,
    // as a cut number would be a different number.
    const std::size_t keep = condition == Condition::Name ? kMaxNameLength
                             : isText                     ? kMaxStringLength
                                                          : kMaxLineLength + 1;
    // Reset before anything can return, so that every way out leaves the scanner ready for a group
    // code. The switch below works on the copy taken above.
    m_condition = Condition::Initial;
    m_value = {};
    // The input ended right after a group code; the caller gets tEND in place of a value.
    if (ReadLine(keep) == LineEnd::Nothing)
        return tEND;
    if (!isText && m_lineText.size() > kMaxLineLength)
        return Fail("line longer than 8191 characters");
    const std::string_view line = m_lineText;
    switch (condition) {
    case Condition::String:
        // ReadLine removes a carriage return at the end of a line; this removes one at its start.
        // An empty line is a valid value and gives an empty text.
        m_value.text = line.starts_with('\r') ? line.substr(1) : line;
        return tSTRING;
    // A line without a number still gives tLONG, with the value 0, so the alternation of code and
    // value goes on.
    case Condition::Long: m_value.integer = ReadDxfLong(line); return tLONG;
    case Condition::Double: m_value.real = ReadDxfDouble(line); return tDOUBLE;
    case Condition::Handle:
        // "1F" gives tHANDLEVALUE with nothing in m_value, while a name such as "_OBLIQUE" goes on
        // to be read as text.
        if (IsHexDigits(TrimBlanks(line)))
            return tHANDLEVALUE; // handles are not kept
        // Older files give some of these codes text (dimension styles name their arrow blocks
        // with 5, 6 and 7), and damaged ones empty handles: read as text, which no handle is.
        m_value.text = line.substr(0, kMaxStringLength);
        return tSTRING;
    case Condition::Name: {
        // The name is stored with its blanks and trimmed for the comparison alone.
        m_value.text = line;
        const int section = FindIgnoringCase(kSectionNames, TrimBlanks(line));
        // Code 2 names other things than sections too. A block called "Tables" gives tHEADER + 2
        // as well, so where any name may stand a caller has to accept the section tokens and take
        // the name from m_value.text.
        return section >= 0 ? tHEADER + section : tANYNAME;
    }
    case Condition::ClassName: {
        const std::string_view marker = TrimBlanks(line);
        // The marker is stored as the file spells it, known or not, so the caller can still see
        // the name behind tANYCLASS.
        m_value.text = marker;
        const int known = FindIgnoringCase(kSubclassNames, marker);
        return known >= 0 ? tFIRSTSUBCLASS + known : tANYCLASS;
    }
    case Condition::Control: {
        const std::string_view control = TrimBlanks(line);
        m_value.text = control;
        // "{ACAD_REACTORS" opens a group and "}" closes one. Anything else is ordinary text,
        // including an opening brace followed by characters IsAppGroupStart refuses. The text is
        // stored in all three cases.
        if (IsAppGroupStart(control))
            return tSTARTAPPDEFGROUP;
        return control == "}" ? tENDAPPDEFGROUP : tSTRING;
    }
    case Condition::VarName: {
        const std::string_view name = TrimBlanks(line);
        m_value.text = name.substr(0, kMaxStringLength);
        // A lone "$" is too short to be a variable. The size test also comes first because front()
        // and begin() + 1 need a character to be there.
        if (name.size() < 2 || name.front() != '$' ||
            !std::all_of(name.begin() + 1, name.end(), IsNameCharacter))
            return tSTRING; // code 9 outside the header (complex line types) holds text
        // The search uses the whole trimmed name and not the cut copy in m_value.text. It goes
        // from the front and does not rely on the alphabetical order; what counts is the position.
        const auto found = std::find_if(kHeaderVariables.begin(), kHeaderVariables.end(),
                                        [name](const DxfHeaderVariable& known) {
                                            return EqualsIgnoringCase(known.name, name);
                                        });
        const auto known = found == kHeaderVariables.end()
                               ? -1
                               : static_cast<int>(found - kHeaderVariables.begin());
        // "$acadver" is found at position 1 and gives tFIRSTVARIABLE + 1. A well-formed name that
        // is not listed gives tANYVARIABLE, with the name in m_value.text.
        return known >= 0 ? tFIRSTVARIABLE + known : tANYVARIABLE;
    }
    // DxfLex sends this state to LexInitial, so it does not arrive here from there. The case
    // completes the switch and ends in the error below.
    case Condition::Initial: break;
    }
    return Fail("parse error");
}
