/*
 * Builds the frame of an ASCII DXF file as pairs of lines, a group code and its value, all written
 * through Group to a temporary file that Close renames. The calls depend on state left by earlier
 * ones: MakeStyleName has to add the text styles before WriteTables lists them, and WriteHeader
 * comes before the tables and entities because it sets the dash scale, the sum that turns the y
 * axis and the colour map. Handles come from one rising counter, apart from the fixed ones in
 * OBJECTS. When the file could not be opened, the writes do nothing and Close returns FALSE.
 */
#include "exchange/dxf_writer.h"

#include "document/drawing.h"
#include "exchange/dxf_palette.h"

#include <cstdio>
#include <map>
#include <utility>

namespace {

// The header's fixed values, by variable: each value as its group code line and value line.
// Variables with computed values ($EXTMAX, $EXTMIN, $LIMMAX, $LIMMIN, $PEXTMAX, $PEXTMIN,
// $PLIMMAX, $PLIMMIN) are written by WriteHeader itself.
struct FixedHeaderValue {
    // Written as it stands, so the leading blanks are part of the data. The pointers are not
    // copied into strings and have to refer to literals.
    const char* codeLine;
    const char* value;
};

using HeaderGroups = std::vector<FixedHeaderValue>;

// Assignment replaces an entry that is already there, so for a name given twice the later call
// decides.
void AddAll(std::map<std::string, HeaderGroups>& table, std::initializer_list<const char*> names,
            const HeaderGroups& groups)
{
    for (const char* name : names)
        table[name] = groups;
}

// The map holds the values and, being ordered by key, also gives WriteHeader the alphabetical
// order. A variable with a constant value therefore needs only an entry here, wherever it is put.
std::map<std::string, HeaderGroups> FixedHeaderTable()
{
    std::map<std::string, HeaderGroups> t;
    AddAll(t, {"$ACADMAINTVER", "$ATTDIA",   "$ATTMODE",   "$ATTREQ",   "$AUNITS",    "$AUPREC",
               "$BLIPMODE",     "$DIMALT",   "$DIMALTTZ",  "$DIMALTZ",  "$DIMASO",    "$DIMAUNIT",
               "$DIMCLRD",      "$DIMCLRE",  "$DIMCLRT",   "$DIMJUST",  "$DIMLIM",    "$DIMSAH",
               "$DIMSD1",       "$DIMSD2",   "$DIMSE1",    "$DIMSE2",   "$DIMSHO",    "$DIMSOXD",
               "$DIMTIH",       "$DIMTIX",   "$DIMTOH",    "$DIMTOL",   "$DIMUPT",    "$DISPSILH",
               "$DRAGMODE",     "$LIMCHECK", "$ORTHOMODE", "$PDMODE",   "$PLIMCHECK", "$PLINEGEN",
               "$QTEXTMODE",    "$SKPOLY",   "$SPLFRAME",  "$UNITMODE", "$USERI1",    "$USERI2",
               "$USERI3",       "$USERI4",   "$USERI5"},
           {{"  70", "0"}});
    // These two names are also in the list above, so the assignments have to come after it. They
    // change only the blanks before the code; the value is still 0.
    t["$DIMASO"] = {{"   70", "0"}};
    t["$ORTHOMODE"] = {{" 70", "0"}};
    AddAll(t,
           {"$ANGDIR",   "$CMLJUST",   "$COORDS",        "$DELOBJ",    "$DIMALTU",   "$DIMTAD",
            "$DIMTOFL",  "$DIMTOLJ",   "$DIMTZIN",       "$DIMZIN",    "$FILLMODE",  "$MEASUREMENT",
            "$MIRRTEXT", "$PICKSTYLE", "$PROXYGRAPHICS", "$PSLTSCALE", "$REGENMODE", "$TILEMODE",
            "$USRTIMER", "$VISRETAIN", "$WORLDVIEW"},
           {{"  70", "1"}});
    AddAll(t, {"$DIMALTTD", "$DIMDEC", "$DIMTDEC", "$DIMUNIT", "$LUNITS"}, {{"  70", "2"}});
    AddAll(t, {"$DIMALTD", "$DIMFIT", "$SHADEDGE"}, {{"  70", "3"}});
    AddAll(t, {"$LUPREC"}, {{"  70", "4"}});
    AddAll(t, {"$SPLINETYPE", "$SURFTAB1", "$SURFTAB2", "$SURFTYPE", "$SURFU", "$SURFV"},
           {{"  70", "6"}});
    AddAll(t, {"$SPLINESEGS"}, {{"  70", "8"}});
    t["$OSMODE"] = {{"  70", "37"}};
    t["$MAXACTVP"] = {{"  70", "64"}};
    t["$SHADEDIF"] = {{"  70", "70"}};
    t["$TREEDEPTH"] = {{"  70", "3020"}};
    t["$HANDLING"] = {{"  70", "-16383"}};
    AddAll(t,
           {"$CHAMFERD", "$DIMDLE", "$DIMRND", "$DIMTM", "$DIMTP", "$DIMTSZ", "$DIMTVP",
            "$ELEVATION", "$PDSIZE", "$PELEVATION", "$PLINEWID", "$THICKNESS", "$USERR1", "$USERR2",
            "$USERR3", "$USERR4", "$USERR5"},
           {{"  40", "0.0"}});
    AddAll(t, {"$CHAMFERA", "$CHAMFERB"}, {{"  40", "0.5"}});
    AddAll(t, {"$DIMEXO", "$DIMGAP"}, {{"  40", "0.625"}});
    AddAll(t,
           {"$CELTSCALE", "$CHAMFERC", "$CMLSCALE", "$DIMLFAC", "$DIMSCALE", "$DIMTFAC", "$LTSCALE",
            "$SKETCHINC", "$TRACEWID"},
           {{"  40", "1.0"}});
    AddAll(t, {"$DIMASZ", "$DIMCEN", "$DIMTXT", "$TEXTSIZE"}, {{"  40", "2.5"}});
    t["$DIMALTF"] = {{"  40", "0.03937"}};
    t["$DIMEXE"] = {{"  40", "1.25"}};
    t["$DIMDLI"] = {{"  40", "3.75"}};
    t["$FILLETRAD"] = {{"  40", "10.0"}};
    t["$TDCREATE"] = {{"  40", "2452024.705176667"}};
    t["$TDINDWG"] = {{"  40", "0.0006788657"}};
    t["$TDUPDATE"] = {{"  40", "2452024.705850092"}};
    t["$TDUSRTIMER"] = {{"  40", "0.0006765509"}};
    t["$ACADVER"] = {{"  1", "AC1014"}};
    t["$MENU"] = {{"  1", "."}};
    AddAll(t, {"$DIMAPOST", "$DIMBLK", "$DIMBLK1", "$DIMBLK2", "$DIMPOST"}, {{"  1", ""}});
    t["$CMLSTYLE"] = {{"  2", "STANDARD"}};
    t["$DIMSTYLE"] = {{"  2", "ISO-25"}};
    AddAll(t, {"$PUCSNAME", "$UCSNAME"}, {{"  2", ""}});
    t["$DWGCODEPAGE"] = {{"  3", "ANSI_1251"}};
    t["$HANDSEED"] = {{"  5", "89"}};
    t["$CELTYPE"] = {{"  6", "BYLAYER"}};
    AddAll(t, {"$DIMTXSTY", "$TEXTSTYLE"}, {{"  7", "STANDARD"}});
    t["$CLAYER"] = {{"  8", "0"}};
    t["$ANGBASE"] = {{"  50", "0.0"}};
    t["$CECOLOR"] = {{"  62", "256"}};
    AddAll(t, {"$INSBASE", "$PINSBASE", "$PUCSORG", "$UCSORG"},
           {{"  10", "0.0"}, {"  20", "0.0"}, {"  30", "0.0"}});
    AddAll(t, {"$PUCSXDIR", "$UCSXDIR"}, {{"  10", "1.0"}, {"  20", "0.0"}, {"  30", "0.0"}});
    AddAll(t, {"$PUCSYDIR", "$UCSYDIR"}, {{"  10", "0.0"}, {"  20", "1.0"}, {"  30", "0.0"}});
    // Computed: placeholders that keep the names in the alphabetical walk.
    AddAll(t,
           {"$EXTMAX", "$EXTMIN", "$PEXTMAX", "$PEXTMIN", "$LIMMAX", "$LIMMIN", "$PLIMMAX",
            "$PLIMMIN"},
           {});
    return t;
}

// The dash elements of line styles 2 to 16 as multiples of the line-type unit, negative lengths
// being gaps, with the pattern's total length.
struct LineTypePattern {
    // Not computed from the elements: it has to equal the sum of their lengths without signs, as
    // in 4 + 3 + 1 + 3 = 11 for the second pattern.
    double total;
    std::vector<double> elements;
};

// Entry i belongs to line style i + 2, whose name is element i + 2 of m_lineTypeNames, so an
// insertion in one list has to be made in the other too.
const std::array<LineTypePattern, 15>& LineTypePatterns()
{
    static const std::array<LineTypePattern, 15> patterns = {{
        {11, {8, -3}},
        {11, {4, -3, 1, -3}},
        {9, {4, -1, 1, -1, 1, -1}},
        {2, {1, -1}},
        {12, {4, -1, 4, -1, 1, -1}},
        {10, {5, -5}},
        {2.5, {0.5, -2}},
        {20, {10, -2, 2, -2, 2, -2}},
        {1, {0.5, -0.5}},
        {5, {3, -2}},
        {9.5, {5, -2, 0.5, -2}},
        {9, {5, -1, 0.5, -1, 0.5, -1}},
        {11, {10, -1}},
        {4.5, {0.5, -4}},
        {14.5, {10, -2, 0.5, -2}},
    }};
    return patterns;
}

std::string Real(double value)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%f", value);
    return buffer;
}

// Upper-case hexadecimal without prefix or leading zeros. The counter starts at 256 and is raised
// before use, so the first handle is 257, written as 101.
std::string HexHandle(int handle)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%X", handle);
    return buffer;
}

} // namespace

CDxfWriter::CDxfWriter(const std::string& path)
    : m_lineTypeNames{"",
                      "CONTINUOUS",
                      "SCHM_DASH",
                      "SCHM_DASHDOT_L",
                      "SCHM_DASHDOTDOT_L",
                      "SCHM_DASH_SP",
                      "SCHM_DASHDASHDOT",
                      "SCHM_DASH_L",
                      "SCHM_DASH_T",
                      "SCHM_DASHDOTDOT_M",
                      "SCHM_DOT_T",
                      "SCHM_DASH_M",
                      "SCHM_DASHDOT",
                      "SCHM_DASHDOTDOT",
                      "SCHM_DASH_W",
                      "SCHM_DOT",
                      "SCHM_DASHDOT_M"},
      m_path(path), m_tempPath(path + ".part")
{
    FillAciPalette();
    // STANDARD has to stay the first style, because SetFont begins its search at index 1 and
    // passes over it.
    m_styles.push_back({"STANDARD", "txt", -1});
    m_file = std::fopen(m_tempPath.c_str(), "wb");
}

// The result is lost here, so a caller that must know whether the file was written has to call
// Close itself; this call then does nothing.
CDxfWriter::~CDxfWriter()
{
    Close();
}

BOOL CDxfWriter::Close()
{
    // A second call returns FALSE even when the first succeeded, so only the first result counts.
    if (m_closed)
        return FALSE;
    m_closed = TRUE;
    if (m_file == nullptr)
        return FALSE;
    std::fputs("  0\nEOF\n", m_file);
    // The stream keeps its error flag once a write has failed, which is why Group need not test
    // each write. It has to be read before fclose, which can fail too while flushing the last
    // buffered bytes.
    const bool failed = std::ferror(m_file) != 0;
    const bool closeFailed = std::fclose(m_file) != 0;
    m_file = nullptr;
    // The tests stop at the first failure, so the rename is tried only on a complete, closed file.
    // The temporary file is removed after a failed rename as well as after a failed write.
    if (failed || closeFailed || std::rename(m_tempPath.c_str(), m_path.c_str()) != 0) {
        std::remove(m_tempPath.c_str());
        return FALSE;
    }
    return TRUE;
}

// The id is padded to at least four digits, so 7 gives SchematStyle0007. An id already present is
// not looked for: adding it again gives a second STYLE record of the same name, so callers add
// each font once.
void CDxfWriter::MakeStyleName(int fontId, const std::string& faceName)
{
    char name[32];
    std::snprintf(name, sizeof name, "SchematStyle%04d", fontId);
    m_styles.push_back({name, faceName, fontId});
}

// Falls back instead of failing: 0, 17 or a negative style gives CONTINUOUS. WriteTables writes a
// record for each name that can be returned here.
const std::string& CDxfWriter::GetLineTypeName(int lineStyle) const
{
    if (lineStyle < 1 || lineStyle > 16)
        lineStyle = 1;
    return m_lineTypeNames[static_cast<std::size_t>(lineStyle)];
}

// The value must hold no line break, since a reader takes the lines in pairs and would read the
// rest of the value as a group code.
void CDxfWriter::Group(const char* codeLine, const std::string& value)
{
    if (m_file == nullptr)
        return;
    std::fputs(codeLine, m_file);
    std::fputc('\n', m_file);
    std::fputs(value.c_str(), m_file);
    std::fputc('\n', m_file);
}

// Puts two blanks before the code, whatever its width; codes with other spacing go to the string
// overload. A literal 0 selects this one, as int matches it exactly and a pointer needs a
// conversion.
void CDxfWriter::Group(int code, const std::string& value)
{
    char codeLine[16];
    std::snprintf(codeLine, sizeof codeLine, "  %d", code);
    Group(codeLine, value);
}

void CDxfWriter::GroupHandle(int code)
{
    Group(code, HexHandle(NextHandle()));
}

void CDxfWriter::GroupReal(int code, double value)
{
    Group(code, Real(value));
}

void CDxfWriter::GroupInt(int code, int value)
{
    Group(code, std::to_string(value));
}

void CDxfWriter::WriteHeader(const CDrawing& drawing, CDPoint min, CDPoint max)
{
    m_scaleFactor = drawing.GetScaleFactor();
    // ToX and ToY apply this factor to the entities. The 0.1 in the lines below has to stay equal
    // to it, or the extents would no longer fit the entities.
    m_unitScale = 0.1;
    const double minX = min.x * 0.1;
    const double minY = min.y * 0.1;
    const double maxX = max.x * 0.1;
    const double maxY = max.y * 0.1;
    // ToY subtracts the scaled y from this sum, which mirrors the drawing within its own extents.
    // With y from 20 to 100 the sum is 120, so 20 becomes 100 and 100 becomes 20; the extents stay
    // as they are and can be written unturned.
    m_flipSum = maxY + minY;
    const double pageWidth = drawing.GetPageWidth() / 10.0;
    const double pageHeight = drawing.GetPageHeight() / 10.0;

    Group(0, "SECTION");
    Group(2, "HEADER");
    static const std::map<std::string, HeaderGroups> fixed = FixedHeaderTable();
    for (const auto& [name, groups] : fixed) {
        Group(9, name);
        // The list is empty for the computed variables, which get their groups from the branches
        // below. A name missing from the table would not reach its branch.
        for (const FixedHeaderValue& group : groups)
            Group(group.codeLine, group.value);
        auto point3 = [this](double x, double y) {
            GroupReal(10, x);
            GroupReal(20, y);
            GroupReal(30, 0.0);
        };
        auto point2 = [this](double x, double y) {
            GroupReal(10, x);
            GroupReal(20, y);
        };
        // $LIMMAX is the size of the drawing and not its upper corner, as $LIMMIN is 0: with x
        // from 20 to 100 it gets 80. The paper extents reach one unit beyond the page on each
        // side.
        if (name == "$EXTMAX")
            point3(maxX, maxY);
        else if (name == "$EXTMIN")
            point3(minX, minY);
        else if (name == "$PEXTMAX")
            point3(pageWidth + 1.0, pageHeight + 1.0);
        else if (name == "$PEXTMIN")
            point3(-1.0, -1.0);
        else if (name == "$LIMMAX")
            point2(maxX - minX, maxY - minY);
        else if (name == "$LIMMIN")
            point2(0.0, 0.0);
        else if (name == "$PLIMMAX")
            point2(pageWidth, pageHeight);
        else if (name == "$PLIMMIN")
            point2(0.0, 0.0);
    }
    Group(0, "ENDSEC");

    Group(0, "SECTION");
    Group(2, "CLASSES");
    struct DxfClass {
        const char* record;
        const char* name;
        const char* application;
        int flags;
    };
    static constexpr DxfClass classes[] = {
        {"LWPOLYLINE", "AcDbPolyline", "\"AutoCAD\"", 0},
        {"IMAGE", "AcDbRasterImage", "ISM", 127},
        {"OLE2FRAME", "AcDbOle2Frame", "\"\"", 0},
    };
    for (const DxfClass& dxfClass : classes) {
        Group(0, "CLASS");
        Group(1, dxfClass.record);
        Group(2, dxfClass.name);
        Group(3, dxfClass.application);
        GroupInt(90, dxfClass.flags);
        Group(280, "0");
        Group(281, "1");
    }
    Group(0, "ENDSEC");

    const auto& colors = drawing.GetColors();
    // Covers the 256 entries of the map, so the drawing has to supply at least that many colours.
    // An entry becomes 0 when no palette colour is near enough.
    for (std::size_t i = 0; i < m_colorMap.size(); ++i)
        m_colorMap[i] = NearestAciIndex(colors[i], AciPalette.data(), 256);
}

void CDxfWriter::WriteTables()
{
    // Dashes grow with the drawing's scale factor: the 8 of line style 2 becomes 10.4 at factor 1
    // and 20.8 at factor 2.
    const double unit = m_scaleFactor * 1.3;
    Group(0, "SECTION");
    Group(2, "TABLES");

    Group(0, "TABLE");
    Group(2, "APPID");
    GroupHandle(5);
    GroupHandle(330);
    Group(100, "AcDbSymbolTable");
    Group(70, "1");
    Group(0, "APPID");
    GroupHandle(5);
    GroupHandle(330);
    Group(100, "AcDbSymbolTableRecord");
    Group(100, "AcDbRegAppTableRecord");
    Group(2, "ACAD");
    Group(70, "0");
    Group(0, "ENDTAB");

    Group(0, "TABLE");
    Group(2, "BLOCK_RECORD");
    GroupHandle(5);
    GroupHandle(330);
    Group(100, "AcDbSymbolTable");
    Group(70, "1");
    for (const char* name : {"*MODEL_SPACE", "*PAPER_SPACE"}) {
        Group(0, "BLOCK_RECORD");
        GroupHandle(5);
        GroupHandle(330);
        Group(100, "AcDbSymbolTableRecord");
        Group(100, "AcDbBlockTableRecord");
        Group(2, name);
    }
    Group(0, "ENDTAB");

    Group(0, "TABLE");
    Group(2, "DIMSTYLE");
    GroupHandle(5);
    Group(100, "AcDbSymbolTable");
    Group(70, "1");
    Group(0, "DIMSTYLE");
    // In this kind of record code 5 is one of the text values, written empty below, so the handle
    // goes under 105.
    GroupHandle(105);
    Group(100, "AcDbSymbolTableRecord");
    Group(100, "AcDbDimStyleTableRecord");
    Group(2, "ISO-25");
    Group(70, "0");
    for (int code : {3, 4, 5, 6, 7})
        Group(code, "");
    // These repeat $DIM values of the header, for instance 2.5 under 41 for $DIMASZ and 3.75 under
    // 43 for $DIMDLI, so a change has to be made in both places.
    static constexpr std::pair<int, const char*> dimReals[] = {
        {40, "1.0"},      {41, "2.5"},  {42, "0.625"}, {43, "3.75"}, {44, "1.25"},   {45, "0.0"},
        {46, "0.0"},      {47, "0.0"},  {48, "0.0"},   {140, "2.5"}, {141, "2.5"},   {142, "0.0"},
        {143, "0.03937"}, {144, "1.0"}, {145, "0.0"},  {146, "1.0"}, {147, "0.625"},
    };
    for (const auto& [code, value] : dimReals)
        Group(code, value);
    static constexpr std::pair<int, const char*> dimInts[] = {
        {71, "0"},  {72, "0"},  {73, "0"},  {74, "0"},  {75, "0"},  {76, "0"},
        {77, "1"},  {78, "8"},  {170, "0"}, {171, "3"}, {172, "1"}, {173, "0"},
        {174, "0"}, {175, "0"}, {176, "0"}, {177, "0"},
    };
    for (const auto& [code, value] : dimInts)
        Group(code, value);
    Group(" 178", "0");
    for (int code : {270, 271, 272, 273})
        Group(code, "2");
    Group(274, "3");
    GroupHandle(340);
    for (int code : {275, 280, 281, 282, 283})
        Group(code, "0");
    Group(284, "8");
    Group(285, "0");
    Group(" 286", "0");
    Group(287, "3");
    Group(288, "0");
    Group(0, "ENDTAB");

    Group(0, "TABLE");
    Group(2, "LAYER");
    GroupHandle(5);
    Group(100, "AcDbSymbolTable");
    Group(70, " 1");
    Group(0, "LAYER");
    Group(" 5", HexHandle(NextHandle()));
    Group(" 100", "AcDbSymbolTableRecord");
    Group(100, "AcDbLayerTableRecord");
    Group(2, "0");
    Group(70, "0");
    Group(62, "7");
    Group("   6", "CONTINUOUS");
    Group(0, "ENDTAB");

    Group(0, "TABLE");
    Group(" 2", "LTYPE");
    GroupHandle(5);
    Group(100, "AcDbSymbolTable");
    Group(70, " 1");
    struct FixedLineType {
        const char* name;
        const char* description;
        const char* flagsCode;
        const char* countCode;
        const char* lengthCode;
    };
    static constexpr FixedLineType fixedTypes[] = {
        {"BYBLOCK", "Solid by layer", "  70", "  73", "  40"},
        {"BYLAYER", "Solid by block", " 70", "  73", "  40"},
        {"CONTINUOUS", "Solid line", "  70", " 73", " 40"},
    };
    for (const FixedLineType& type : fixedTypes) {
        Group(0, "LTYPE");
        GroupHandle(5);
        Group(100, "AcDbSymbolTableRecord");
        Group(100, "AcDbLinetypeTableRecord");
        Group(2, type.name);
        Group(type.flagsCode, "0");
        Group(3, type.description);
        Group(72, "65");
        Group(type.countCode, "0");
        Group(type.lengthCode, "0.0");
    }
    // Begins at 2 because style 1 is CONTINUOUS, whose record is already written with the fixed
    // types.
    for (int style = 2; style <= 16; ++style) {
        const LineTypePattern& pattern = LineTypePatterns()[static_cast<std::size_t>(style - 2)];
        Group(0, "LTYPE");
        GroupHandle(5);
        Group(100, "AcDbSymbolTableRecord");
        Group(100, "AcDbLinetypeTableRecord");
        Group(2, GetLineTypeName(style));
        Group(70, "0");
        Group(3, "Skemo Graph line style");
        Group(72, "65");
        // The count has to match the number of 49 groups that follow. Style 2 at factor 1 gives
        // the count 2, the total 14.3 and the elements 10.4 and -3.9.
        GroupInt(73, static_cast<int>(pattern.elements.size()));
        Group(" 40", Real(pattern.total * unit));
        for (double element : pattern.elements) {
            GroupReal(49, element * unit);
            Group(74, "0");
        }
    }
    Group(0, "ENDTAB");

    Group(0, "TABLE");
    Group(2, "STYLE");
    GroupHandle(5);
    Group(100, "AcDbSymbolTable");
    Group(70, " 1");
    for (const DxfTextStyle& style : m_styles) {
        Group(0, "STYLE");
        GroupHandle(5);
        Group(100, "AcDbSymbolTableRecord");
        Group(100, "AcDbTextStyleTableRecord");
        Group(2, style.name);
        Group(70, "0");
        // A height of 0 leaves the size open, so each TEXT entity gives its own under code 40.
        Group(40, "0.000000");
        Group(41, "1.000000");
        Group(50, "0.000000");
        Group(71, "0");
        Group(42, "7.000000");
        Group(3, style.faceName);
        Group(4, "");
    }
    Group(0, "ENDTAB");

    for (const char* table : {"VIEW", "UCS", "VPORT"}) {
        Group(0, "TABLE");
        Group(2, table);
        GroupHandle(5);
        GroupHandle(330);
        Group(100, "AcDbSymbolTable");
        Group(70, "0");
        Group(0, "ENDTAB");
    }
    Group(0, "ENDSEC");
}

void CDxfWriter::WriteBlocksAndObjects(CFigure* root)
{
    Group(0, "SECTION");
    Group(2, "BLOCKS");
    // Both blocks hold only their begin and end records, as the figures go to the ENTITIES
    // section. Code 67 with 1 marks the paper space.
    for (const bool paper : {false, true}) {
        const char* name = paper ? "*PAPER_SPACE" : "*MODEL_SPACE";
        Group(0, "BLOCK");
        GroupHandle(5);
        Group(100, "AcDbEntity");
        if (paper)
            Group(67, "1");
        Group(8, "0");
        Group(100, "AcDbBlockBegin");
        Group(2, name);
        Group(70, "0");
        Group(10, "0.0");
        Group(20, "0.0");
        Group(30, "0.0");
        Group(3, name);
        Group(1, "");
        Group(0, "ENDBLK");
        GroupHandle(5);
        Group(100, "AcDbEntity");
        if (paper)
            Group(67, "1");
        Group(8, "0");
        Group(100, "AcDbBlockEnd");
    }
    Group(0, "ENDSEC");

    Group(0, "SECTION");
    Group(2, "ENTITIES");
    if (root != nullptr)
        WriteFigure(root);
    Group(0, "ENDSEC");

    Group(0, "SECTION");
    Group(2, "OBJECTS");
    Group(0, "DICTIONARY");
    // These objects refer to each other by handle, so the handles are fixed. They cannot meet a
    // counted one: the highest here is 1C, which is 28, and the counter gives 257 and up.
    Group(5, "C");
    Group(100, "AcDbDictionary");
    Group(3, "ACAD_GROUP");
    Group(350, "D");
    Group(3, "ACAD_LAYOUT");
    Group(350, "E");
    Group(3, "ACAD_MLINESTYLE");
    Group(350, "1B");
    for (const char* handle : {"D", "E", "1B"}) {
        Group(0, "DICTIONARY");
        Group(5, handle);
        // Each of the three points back to its owner C, which lists it under 350 above; a changed
        // handle has to be changed in both places.
        Group(102, "{ACAD_REACTORS");
        Group(330, "C");
        Group(102, "}");
        Group(100, "AcDbDictionary");
        // The conversion to std::string makes this a comparison of texts; two character pointers
        // would be compared by address. D and E stay without entries.
        if (std::string(handle) == "1B") {
            Group(3, "STANDARD");
            Group(350, "1C");
        }
    }
    Group(0, "MLINESTYLE");
    Group(5, "1C");
    Group(102, "{ACAD_REACTORS");
    Group(330, "1B");
    Group(102, "}");
    Group(100, "AcDbMlineStyle");
    Group(2, "STANDARD");
    Group(70, "0");
    Group(3, "");
    Group(62, "256");
    Group(51, "90.0");
    Group(52, "90.0");
    Group(71, "2");
    Group(49, "0.5");
    Group(62, "256");
    Group(6, "BYLAYER");
    Group(49, "-0.5");
    Group(62, "256");
    Group(6, "BYLAYER");
    Group(0, "ENDSEC");
}
