/*
 * Writes an Encapsulated PostScript file from GDI-style drawing calls. Output goes to a temporary
 * file beside the target, which takes the target's name only when Close finds that no write
 * failed. WriteHeader must come first, as it defines the procedures the rest uses; BeginPage then
 * sets the scale for device units, and the drawing calls follow. Points between BeginPath and
 * EndPath gather in m_Path, which FillPath, StrokePath and GradientFill write without clearing, so
 * one path can be filled and then stroked. Pen colour and width are written on selection, fonts
 * only when text needs them.
 */
#include "render/postscript_surface.h"

#include "core/fill_patterns.h"
#include "core/length_text.h"
#include "core/numeric_conversion.h"
#include "core/numeric_functions.h"
#include "core/program_info.h"
#include "document/page.h"
#include "platform/framework/string_table.h"
#include "platform/gdi/bitmap.h"
#include "platform/gdi/brush.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/font.h"
#include "platform/gdi/pen.h"
#include "platform/settings/profile.h"
#include "platform/text/win_format.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>

namespace {

// PostScript has 72 points to the inch, and 72 / 600 is 0.12.
constexpr double kPointsPerDeviceUnit = 0.12; // a device unit is 1/600 inch
constexpr UINT kPageTextId = 33192; // "Page"
constexpr int kBoldWeight = 700;
constexpr int kImagePixelsPerLine = 32; // keeps the data lines under 255 characters

// The prologue after the header comments: the short procedures every page uses, and
// "setsgpattern", which takes an 8 x 8 one-bit pattern as a hex string, the foreground and the
// background colour as arrays of three fractions, and sets a tiling pattern that paints the
// background and the pattern's 1 bits in the foreground colour.
constexpr const char* kProcedures[] = {
    "%%EndComments",
    "/psl { lineto } bind def",
    "/psm { moveto } bind def",
    "/psmls { moveto lineto stroke } bind def",
    "/rgb {255 div 3 1 roll 255 div 3 1 roll 255 div 3 1 roll setrgbcolor} bind def",
    "/slw {setlinewidth} bind def",
    "/np {newpath} bind def",
    "/eoc {eoclip} bind def",
    "/cpf {closepath fill} bind def",
    "/rC {np 4 2 roll moveto 1 index 0 rlineto 0 exch rlineto neg 0 rlineto closepath clip} bind "
    "def",
    // The text of figures is Windows-1252; the standard fonts get that encoding under a name of
    // their own ("/Helvetica-Win /Helvetica sgfont"), so that accented letters, quotes and
    // dashes show as they do on screen.
    "/sgencoding ISOLatin1Encoding 256 array copy def",
    "/sgrecode { aload length 2 idiv { sgencoding 3 1 roll put } repeat } bind def",
    "[39 /quotesingle 45 /hyphen 96 /grave 128 /Euro 130 /quotesinglbase 131 /florin",
    "132 /quotedblbase 133 /ellipsis 134 /dagger 135 /daggerdbl 136 /circumflex] sgrecode",
    "[137 /perthousand 138 /Scaron 139 /guilsinglleft 140 /OE 142 /Zcaron 145 /quoteleft",
    "146 /quoteright 147 /quotedblleft 148 /quotedblright 149 /bullet 150 /endash] sgrecode",
    "[151 /emdash 152 /tilde 153 /trademark 154 /scaron 155 /guilsinglright 156 /oe",
    "158 /zcaron 159 /Ydieresis] sgrecode",
    "/sgfont { findfont dup length dict begin { 1 index /FID ne { def } { pop pop } ifelse } "
    "forall /Encoding sgencoding def currentdict end definefont pop } bind def",
    "/setsgpattern",
    "{",
    "14 dict begin",
    "\t/BGnd exch def",
    "\t/FGnd exch def",
    "\t/PaintData exch def",
    "\t/PatternType 1 def",
    "\t/PaintType 1 def",
    "\t/BBox\t[ 0 0 8 8 ]def",
    "\t/TilingType 1 def",
    "\t/XStep 8 def",
    "\t/YStep 8 def",
    "\t/PatternMtx[8 0 0 -8 0 8]def",
    "\t/PaintProc",
    "\t\tBGnd null ne",
    "\t\t{",
    "\t\t\t{",
    "\t\t\tbegin",
    "\t\t\t0 0 translate",
    "\t\t\t8 8 scale",
    "\t\t\tBGnd aload pop setrgbcolor",
    "\t\t\t0 0 8 8 ",
    "\t\t\tgsave",
    "\t\t\tnewpath 4 2 roll moveto 1 index 0 rlineto 0 exch rlineto neg 0 rlineto fill",
    "\t\t\tgrestore",
    "\t\t\tFGnd aload pop setrgbcolor",
    "\t\t\t8 8 true PatternMtx PaintData imagemask",
    "\t\t\tend",
    "\t\t\t}",
    "\t\t}{",
    "\t\t\t{",
    "\t\t\tbegin",
    "\t\t\t0 0 translate",
    "\t\t\t8 8 scale",
    "\t\t\tFGnd aload pop setrgbcolor",
    "\t\t\t8 8 true PatternMtx PaintData imagemask",
    "\t\t\tend",
    "\t\t\t}",
    "\t\t}ifelse",
    "\tdef",
    "\tcurrentdict",
    "\tPatternMtx",
    "end",
    "/DeviceRGB setcolorspace",
    "gsave",
    "\t[1 0 0 1 0 0] setmatrix makepattern",
    "grestore",
    "setpattern",
    "} bind def",
};

bool IsPrintableAscii(unsigned char c)
{
    return c >= 0x20 && c <= 0x7E;
}

// A byte that may stand in a PostScript name: printable, not blank, not a delimiter.
bool IsNameCharacter(unsigned char c)
{
    // The lower bound also keeps out the zero byte, which strchr would find as the terminator of
    // the list.
    return c > 0x20 && c <= 0x7E && std::strchr("()<>[]{}/%", c) == nullptr;
}

// Text that may stand between parentheses unchanged: printable ASCII without the characters
// a PostScript string treats specially.
bool IsPlainStringText(std::string_view text)
{
    // Empty text passes, so a caller that needs at least one character tests for that itself.
    return std::all_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return IsPrintableAscii(byte) && c != '(' && c != ')' && c != '\\';
    });
}

// Two upper-case hex digits; pictures write millions of them.
void AppendHexByte(std::string& text, BYTE value)
{
    constexpr char kDigits[] = "0123456789ABCDEF";
    text += kDigits[value >> 4];
    text += kDigits[value & 0x0F];
}

// Each byte becomes two digits between angle brackets: "A(" gives <4128>.
std::string ToHexString(std::string_view text)
{
    std::string hex = "<";
    for (const char c : text)
        AppendHexByte(hex, static_cast<BYTE>(c));
    return hex + ">";
}

// Without a brush, or when its data cannot be had, the colour is 0, which is black.
COLORREF GetBrushColor(CBrush* brush)
{
    LOGBRUSH logBrush{};
    if (!brush || !brush->GetLogBrush(&logBrush))
        return 0;
    return logBrush.lbColor;
}

// "a/b.eps" gives "a", "/b.eps" gives "/", and a bare "b.eps" gives ".", the current folder.
std::string GetFolderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string GetFileNameOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The style names of the standard PostScript families, which do not follow the "-Bold",
// "-Italic" pattern: {family, plain, bold, italic, bold italic}.
struct CStandardFamily {
    // The names are indexed by 1 for bold plus 2 for italic, so their order must stay plain, bold,
    // italic, bold italic.
    const char* family;
    const char* names[4];
};

constexpr CStandardFamily kStandardFamilies[] = {
    {"Helvetica", {"Helvetica", "Helvetica-Bold", "Helvetica-Oblique", "Helvetica-BoldOblique"}},
    {"Times-Roman", {"Times-Roman", "Times-Bold", "Times-Italic", "Times-BoldItalic"}},
    {"Times", {"Times-Roman", "Times-Bold", "Times-Italic", "Times-BoldItalic"}},
    {"Courier", {"Courier", "Courier-Bold", "Courier-Oblique", "Courier-BoldOblique"}},
};

} // namespace

// Parentheses and backslashes get a backslash; other bytes outside printable ASCII become octal.
// The three digits are fixed so that a digit following in the text is not taken into the escape:
// byte 0xE9 is written as \351.
std::string ToPostScriptString(std::string_view text)
{
    std::string result = "(";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '(' || c == ')' || c == '\\') {
            result += '\\';
            result += c;
        } else if (IsPrintableAscii(byte)) {
            result += c;
        } else {
            result += FormatWin("\\%03o", static_cast<unsigned>(byte));
        }
    }
    return result + ")";
}

// Plain text stays bare. A leading parenthesis would be read as the start of a string, so such
// text is written as an escaped string too.
std::string ToDscText(std::string_view text)
{
    const bool plain = std::all_of(text.begin(), text.end(), [](char c) {
        return IsPrintableAscii(static_cast<unsigned char>(c));
    });
    if (plain && (text.empty() || text.front() != '('))
        return std::string(text);
    return ToPostScriptString(text);
}

// ---- The file

CPostScriptSurface::CPostScriptSurface(const std::string& path) : m_TargetPath(path)
{
    SetDeviceKind(SurfaceKind::PostScript);
    // A hidden name beside the target, short enough for any file system.
    const std::string prefix = "." + GetFileNameOf(path).substr(0, 100) + ".";
    // Created in the target's folder because rename works only within one file system.
    m_TempFile = CTemporaryFile::Create(prefix, ".tmp", GetFolderOf(path));
    // Without a file the object remains usable: Write does nothing and Close returns FALSE.
    if (!m_TempFile)
        return;
    m_pFile.reset(std::fopen(m_TempFile->GetPath().c_str(), "w"));
    if (!m_pFile)
        m_TempFile.reset();
}

CPostScriptSurface::~CPostScriptSurface()
{
    if (!m_bClosed)
        static_cast<void>(Close()); // a caller that wants the outcome calls Close itself
}

// Only the first call finishes the file and reports its outcome; a later call returns FALSE even
// if the first one succeeded.
BOOL CPostScriptSurface::Close()
{
    if (m_bClosed)
        return FALSE;
    WriteLine("%%EOF");
    m_Path.clear();
    m_bClosed = TRUE;
    return Finish();
}

// Flushing, closing and renaming each have to succeed, in this order, before the target changes.
BOOL CPostScriptSurface::Finish()
{
    if (!m_pFile)
        return FALSE;
    if (std::fflush(m_pFile.get()) != 0 || std::ferror(m_pFile.get()))
        m_bWriteError = TRUE;
    // release() hands the stream over to fclose, so m_pFile will not close it a second time.
    // fclose can itself report a write that failed late.
    if (std::fclose(m_pFile.release()) != 0)
        m_bWriteError = TRUE;
    if (m_bWriteError)
        return FALSE; // the temporary file goes with m_TempFile
    // The temporary file is private to the user; the export gets the usual permissions.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::chmod(m_TempFile->GetPath().c_str(), 0666 & ~mask);
    // rename replaces an existing target in one step, so until this point an older export is
    // untouched. The mode set before it is 0666 without the umask bits, for example 0644 with a
    // umask of 022.
    if (std::rename(m_TempFile->GetPath().c_str(), m_TargetPath.c_str()) != 0) {
        m_bWriteError = TRUE;
        return FALSE;
    }
    // The file now has its final name, so m_TempFile must give it up.
    m_TempFile->Release();
    return TRUE;
}

// The first failed write sets m_bWriteError, and everything after it is skipped. Drawing methods
// therefore need not check their writes: Finish turns the flag into a FALSE result.
void CPostScriptSurface::Write(std::string_view text)
{
    if (!m_pFile || m_bWriteError)
        return;
    if (std::fwrite(text.data(), 1, text.size(), m_pFile.get()) != text.size())
        m_bWriteError = TRUE;
}

void CPostScriptSurface::WriteLine(std::string_view text)
{
    Write(text);
    Write(" \n");
}

// The components go out as 0 to 255; the prologue's rgb procedure divides them by 255 and sets the
// colour.
void CPostScriptSurface::WriteColor(COLORREF color)
{
    Write(FormatWin("%d %d %d rgb\n", GetRValue(color), GetGValue(color), GetBValue(color)));
}

// Writes only the points. The caller starts the path with np before this and paints or clips after
// it.
void CPostScriptSurface::WritePathPoints()
{
    for (const PathPoint& point : m_Path)
        Write(FormatWin(point.kind == 0 ? "%d %d psm\n" : "%d %d psl\n", point.x, point.y));
}

// ---- Header and pages

void CPostScriptSurface::WriteHeader(int left, int top, int width, int height,
                                     const std::string& title)
{
    m_BoundingRect = {left, top, width, height};
    WritePrologue(width, height, title);
}

void CPostScriptSurface::WritePrologue(int width, int height, const std::string& title)
{
    // A width of 5001 units is 600.12 points, which the integer bounding box rounds up to 601.
    const double right = width * kPointsPerDeviceUnit;
    const double top = height * kPointsPerDeviceUnit;
    WriteLine("%!PS-Adobe-3.0 EPSF-3.0");
    // FormatWin reads a doubled percent sign as one, so four of them give the two that a header
    // comment starts with.
    WriteLine(FormatWin("%%%%Creator: Schemograph %d.%d", GetVersionMajor(), GetVersionMinor()));
    WriteLine("%%Title: " + ToDscText(title));
    // The bounding box is integers, rounded outwards; the exact one follows for readers that
    // take it.
    WriteLine(FormatWin("%%%%BoundingBox: 0 0 %d %d", TruncateToInt(std::ceil(right)),
                        TruncateToInt(std::ceil(top))));
    WriteLine(FormatWin("%%%%HiResBoundingBox: 0 0 %.4f %.4f", right, top));
    WriteLine("%%CreationDate: (" + FormatCurrentDate() + ") (" + FormatCurrentTime() + ")");
    // The first entry of kProcedures closes the header comments, so every header line has to be
    // written before this loop.
    for (const char* line : kProcedures)
        WriteLine(line);
}

void CPostScriptSurface::BeginPage(float xScale, float yScale, int yOffset, const CPage& page,
                                   int pageIndex)
{
    std::string name = page.GetName();
    // An unnamed page gets the loaded word and its number counted from 1: index 0 ends in "-1".
    if (name.empty())
        name = LoadString(kPageTextId) + "-" + std::to_string(pageIndex + 1);
    // The ordinal counts the pages written to this file, not the page's index in the document, so
    // it runs 1, 2, 3 even when only some pages are exported.
    ++m_PageCount;
    // A label with blanks or other characters is written as a string, so that the ordinal
    // after it stays readable.
    const std::string label =
        IsPlainStringText(name) && name.find(' ') == std::string::npos && !name.empty()
            ? name
            : ToPostScriptString(name);
    WriteLine("%%Page: " + label + " " + std::to_string(m_PageCount));
    // Maps device units to points: at a scale of 1 and an offset of 0, x = 600 lands at 72 points,
    // one inch. Later coordinates can then be written as plain device units.
    WriteLine(FormatWin("[%.4f 0 0 %.4f 0 %.4f] concat", xScale * kPointsPerDeviceUnit,
                        yScale * kPointsPerDeviceUnit, yOffset * kPointsPerDeviceUnit));
}

// ---- Lines and paths

CPoint CPostScriptSurface::MoveTo(int x, int y)
{
    // In path mode the point joins m_Path and the current position stays as it was; outside it
    // nothing is written, since LineTo writes both ends of its line.
    const CPoint previous(m_X, m_Y);
    if (m_bPathMode) {
        m_Path.push_back({0, x, y});
        return previous;
    }
    m_X = x;
    m_Y = y;
    return previous;
}

// psmls takes its moveto pair from the top of the stack, so the end point is written first and the
// start last: a line from (0, 0) to (10, 20) is "10 20 0 0 psmls". Colour and width are those
// SelectPen wrote.
BOOL CPostScriptSurface::LineTo(int x, int y)
{
    if (m_bPathMode) {
        m_Path.push_back({1, x, y});
        return TRUE;
    }
    // The current point moves on also where nothing is drawn, as on a device context.
    if (!IsPenNull())
        Write(FormatWin("%d %d %d %d psmls\n", x, y, m_X, m_Y));
    m_X = x;
    m_Y = y;
    return TRUE;
}

// Fills in the brush's colour by the even-odd rule and draws no outline; m_FillPattern plays no
// part here. The first point is written again at the end to close the shape.
BOOL CPostScriptSurface::Polygon(const POINT* points, int count)
{
    if (!points || count <= 0)
        return FALSE;
    WriteColor(GetBrushColor(m_pBrush));
    WriteLine("np");
    Write(FormatWin("%d %d psm\n", points[0].x, points[0].y));
    for (int i = 0; i < count; ++i)
        Write(FormatWin("%d %d psl\n", points[i].x, points[i].y));
    Write(FormatWin("%d %d psl\n", points[0].x, points[0].y));
    WriteLine("eofill");
    return TRUE;
}

// With no pen selected the answer is FALSE, so lines are still drawn.
BOOL CPostScriptSurface::IsPenNull() const
{
    LOGPEN logPen{};
    return m_pCurrentPen && m_pCurrentPen->GetLogPen(&logPen) && logPen.lopnStyle == PS_NULL;
}

// Reports failure for any mode and writes nothing; GradientFill writes a clip of its own.
BOOL CPostScriptSurface::SelectClipPath(int /*mode*/)
{
    return 0;
}

// Drops the points of the previous path, which had been kept for painting until now.
BOOL CPostScriptSurface::BeginPath()
{
    m_bPathMode = TRUE;
    m_Path.clear();
    return 1;
}

// Ends the collecting but keeps the points for the painting calls that follow.
BOOL CPostScriptSurface::EndPath()
{
    m_bPathMode = FALSE;
    return 1;
}

BOOL CPostScriptSurface::FillPath()
{
    // Pattern 0 means no fill, and the 0 returned tells the caller that nothing was painted.
    if (!m_pFile || m_FillPattern == 0)
        return 0;
    if (m_FillPattern == 1) {
        WriteColor(GetBrushColor(m_pBrush));
    } else if (m_FillPattern >= kFirstTablePattern && m_FillPattern <= kLastFillPattern) {
        // GDI paints a pattern's 0 bits in the text colour: inverted, they are the 1 bits
        // that setsgpattern paints in the foreground colour.
        std::string text = "<";
        // ~row is computed as an int, so the cast back to BYTE is needed to leave two digits: row
        // F0 becomes 0F instead of FFFFFF0F.
        for (const BYTE row :
             FillPatternTable[static_cast<std::size_t>(m_FillPattern - kFirstTablePattern)])
            text += FormatWin("%02X", static_cast<unsigned>(static_cast<BYTE>(~row)));
        text += ">\r";
        // setsgpattern takes the background from the top of the stack, so the text colour, its
        // foreground, goes first. Components are fractions here: 255 gives 1.00 and 128 gives
        // 0.50.
        for (const COLORREF color : {m_TextColor, m_BkColor})
            text += FormatWin("[%.2f %.2f %.2f]\r", GetRValue(color) / 255.0,
                              GetGValue(color) / 255.0, GetBValue(color) / 255.0);
        WriteLine(text);
        WriteLine("setsgpattern");
    }
    WriteLine("np");
    WritePathPoints();
    WriteLine("eofill");
    return 1;
}

BOOL CPostScriptSurface::StrokePath()
{
    if (!m_pFile)
        return 0;
    // A null pen counts as success: there is nothing to stroke.
    if (IsPenNull())
        return 1;
    // Without a pen the zeroed structure gives black. The width is not written here, as SelectPen
    // has already done so.
    LOGPEN logPen{};
    if (m_pCurrentPen)
        m_pCurrentPen->GetLogPen(&logPen);
    WriteColor(logPen.lopnColor);
    WriteLine("np");
    WritePathPoints();
    WriteLine("stroke");
    return 1;
}

// Makes the collected path the clip and paints colour bands over the rectangle, so only the parts
// inside the path show. PostScript clips can only shrink, which is why gsave and grestore enclose
// the whole. With no rectangle, nothing is painted.
void CPostScriptSurface::GradientFill(RECT* rect, COLORREF first, COLORREF second, int direction)
{
    if (!m_pFile)
        return;
    Write("gsave\nnp\n");
    WritePathPoints();
    WriteLine("eoc");
    if (rect) {
        // Each band is a closed rectangle filled in a single colour.
        ForEachGradientBand(*rect, first, second, direction,
                            [this](const RECT& band, COLORREF color) {
                                WriteColor(color);
                                Write("np\n");
                                Write(FormatWin("%d %d psm\n", band.left, band.top));
                                Write(FormatWin("%d %d psl\n", band.right, band.top));
                                Write(FormatWin("%d %d psl\n", band.right, band.bottom));
                                Write(FormatWin("%d %d psl\n", band.left, band.bottom));
                                Write(FormatWin("%d %d psl\n", band.left, band.top));
                                Write("cpf\n");
                            });
    }
    Write("grestore\n");
}

// ---- Drawing objects

COLORREF CPostScriptSurface::SetBkColor(COLORREF color)
{
    m_BkColor = color;
    return CGdiSurface::SetBkColor(color);
}

// The copy serves TextOut and also the foreground of patterns in FillPath.
COLORREF CPostScriptSurface::SetTextColor(COLORREF color)
{
    m_TextColor = color;
    return CGdiSurface::SetTextColor(color);
}

// Nothing is written yet: TextOut sends the font when text is drawn, so selections without text
// leave no trace in the file.
CFont* CPostScriptSurface::SelectFont(CFont* font)
{
    m_pFont = font;
    return CGdiSurface::SelectFont(font);
}

CBrush* CPostScriptSurface::SelectBrush(CBrush* brush)
{
    m_pBrush = brush;
    return CGdiSurface::SelectBrush(brush);
}

// Writes colour and width at once, as LineTo writes neither. Without a pen the zeroed structure
// gives black and width 0, the thinnest line the device can draw.
CPen* CPostScriptSurface::SelectPen(CPen* pen)
{
    CPen* previous = CGdiSurface::SelectPen(pen);
    m_pCurrentPen = pen;
    LOGPEN logPen{};
    if (pen)
        pen->GetLogPen(&logPen);
    const bool isNull = logPen.lopnStyle == PS_NULL;
    WriteColor(logPen.lopnColor);
    Write(FormatWin("%d slw\n", isNull ? 0 : static_cast<int>(logPen.lopnWidth.x)));
    return previous;
}

// ---- Text

std::string CPostScriptSurface::GetPostScriptFontName(const LOGFONT& font)
{
    // A face name may fill the array without a terminator, so its length is bounded.
    const std::string face(font.lfFaceName, strnlen(font.lfFaceName, LF_FACESIZE));
    auto found = m_Substitutions.find(face);
    if (found == m_Substitutions.end()) {
        // The profile is asked once per face name and the answer kept; a face without an entry
        // stands for itself.
        found = m_Substitutions
                    .emplace(face, GetProfileString("Pscript TrueType Substitutions", face.c_str(),
                                                    face.c_str(), 256))
                    .first;
    }
    std::string name;
    // A blank or delimiter would end the PostScript name early, so they are dropped: "Courier New"
    // becomes "CourierNew".
    for (const char c : found->second) {
        if (IsNameCharacter(static_cast<unsigned char>(c)))
            name += c;
    }
    // Only a weight of exactly 700 counts as bold; other weights get the plain name.
    const bool bold = font.lfWeight == kBoldWeight;
    const bool italic = font.lfItalic != 0;
    for (const CStandardFamily& family : kStandardFamilies) {
        // Bold italic "Times" picks index 3, "Times-BoldItalic"; the same style of "CourierNew"
        // matches no family and becomes "CourierNew-BoldItalic".
        if (name == family.family)
            return family.names[(bold ? 1 : 0) + (italic ? 2 : 0)];
    }
    if (name.empty())
        name = "Helvetica"; // nothing usable was left of the face name
    if (bold || italic)
        name += "-";
    if (bold)
        name += "Bold";
    if (italic)
        name += "Italic";
    return name;
}

// Compares with the font of the last text drawn, which TextOut records. Orientation is left out
// because TextOut writes a rotation with each text.
void CPostScriptSurface::WriteFontIfChanged(const LOGFONT& font)
{
    const bool same = m_bHasLastFont &&
                      std::strncmp(font.lfFaceName, m_LastFont.lfFaceName, LF_FACESIZE) == 0 &&
                      font.lfHeight == m_LastFont.lfHeight &&
                      font.lfWeight == m_LastFont.lfWeight && font.lfItalic == m_LastFont.lfItalic;
    if (same)
        return;
    // The size is the character height whichever way it is given; the negative y scale
    // turns the glyphs upright under the page's flipped y axis.
    constexpr std::int64_t kLargestSize = 1000000;
    // The absolute value is taken in 64 bits, as the smallest 32-bit height has no positive
    // counterpart; the cap keeps the result within an int.
    int size = static_cast<int>(std::min(std::abs(std::int64_t{font.lfHeight}), kLargestSize));
    TEXTMETRIC metrics{};
    // A positive height is that of the whole cell, so the internal leading comes off: a cell of
    // 120 with a leading of 20 gives size 100.
    if (font.lfHeight > 0 && GetTextMetrics(&metrics))
        size = metrics.tmHeight - metrics.tmInternalLeading;
    // Height 0 asks for a default size, which is taken from the metrics.
    if (size == 0)
        size = GetTextMetrics(&metrics) ? metrics.tmHeight - metrics.tmInternalLeading : 0;
    std::string name = GetPostScriptFontName(font);
    if (font.lfCharSet != SYMBOL_CHARSET) { // symbol fonts keep their own encoding
        const std::string encoded = name + "-Win";
        // The insert succeeds only the first time, so each re-encoded font is defined once per
        // file and then found by name.
        if (m_EncodedFonts.insert(encoded).second)
            Write("/" + encoded + " /" + name + " sgfont\n");
        name = encoded;
    }
    Write(FormatWin("/%s findfont [%d 0 0 %d 0 0] makefont setfont\n", name.c_str(), size, -size));
}

// Takes the top left corner of the text, as GDI does by default, and works out the baseline point
// that PostScript's show starts from.
BOOL CPostScriptSurface::TextOut(int x, int y, const std::string& text)
{
    if (!m_pFile)
        return FALSE;
    LOGFONT font{};
    if (m_pFont)
        m_pFont->GetLogFont(&font);
    // Written before gsave, so the font outlives the grestore below and the next text in the same
    // font need not set it again.
    WriteFontIfChanged(font);
    // Keeps the text colour and the rotation from reaching later drawing, which counts on the pen
    // colour and page scale still being in force.
    WriteLine("gsave");
    WriteColor(m_TextColor);
    TEXTMETRIC metrics{};
    GetTextMetrics(&metrics);
    const int ascent = metrics.tmAscent;
    const int orientation = font.lfOrientation;
    POINT start{x, y + ascent};
    if (orientation != 0) {
        // The orientation is in tenths of a degree. At 900 the angle is a quarter turn and the
        // start becomes (x + ascent, y), since the ascent then points sideways.
        const double radians = -orientation / 1800.0 * kPi;
        start = {x + TruncateToInt(std::sin(radians) * -ascent),
                 y + TruncateToInt(std::cos(radians) * ascent)};
    }
    Write(FormatWin("%d %d psm\n", start.x, start.y));
    // The page's y axis is flipped, so the sign is too. Integer division keeps whole degrees: 455
    // gives -45.
    if (orientation != 0)
        Write(FormatWin("%d rotate\n", -orientation / 10));
    // Text that could end or escape the string literal goes as hex bytes.
    if (IsPlainStringText(text))
        Write("(" + text + ") show\n");
    else
        Write(ToHexString(text) + " show\n");
    WriteLine("grestore");
    // Recorded only once the font has been written, so that the next comparison matches what the
    // file has in force.
    m_LastFont = font;
    m_bHasLastFont = TRUE;
    return TRUE;
}

// ---- Bitmaps

BOOL CPostScriptSurface::DrawBitmap(int x, int y, double angle, int mirror, int width, int height,
                                    CDC* source)
{
    CBitmap* bitmap = source ? source->GetCurrentBitmap() : nullptr;
    BITMAP info{};
    if (!m_pFile || !bitmap || !bitmap->GetBitmap(&info) || info.bmWidth <= 0 || info.bmHeight <= 0)
        return FALSE;
    Write("gsave\n");
    // The order matters: the origin moves to the anchor, then come mirroring and turning about it,
    // and last the scale that makes the unit square the picture's size.
    Write(FormatWin("%d %d translate\n", x, y));
    if (mirror == 1)
        Write("-1 1 scale\n");
    else if (mirror == 2)
        Write("1 -1 scale\n");
    if (angle != 0.0) {
        // Mirroring reverses the sense of rotation, so the angle is negated to keep the turn as
        // asked.
        const double turn = mirror != 0 ? -angle : angle;
        // The angle comes in radians and is cut to whole degrees: 1 radian gives 57.
        Write(FormatWin("%d rotate\n", TruncateToInt(turn * 180.0 / kPi)));
    }
    const int bw = info.bmWidth;
    const int bh = info.bmHeight;
    Write(FormatWin("%d %d scale\n", width, height));
    // Pixel width and height, 8 bits per component, and the matrix that maps the unit square onto
    // the pixel grid with row 0 at y = 0.
    Write(FormatWin("%d %d 8[%d 0 0 %d 0 0]\n", bw, bh, bw, bh));
    // The pixels follow in the program file itself. The filter ends at the %ADOeod marker, which
    // hex data cannot contain, and the interpreter then goes on with the commands behind it.
    Write("currentfile 0(%ADOeod)/SubFileDecode filter/ASCIIHexDecode filter\n");
    // False with 3 means one data source with red, green and blue interleaved, the order in which
    // WriteImageRows writes them.
    Write("false 3\n");
    Write("colorimage\n");
    WriteImageRows(bw, bh, *source);
    Write("%ADOeod\n");
    Write("grestore\n");
    return TRUE;
}

// Writes six hex digits per pixel, top row first, and stops after the row in which a write fails,
// as reading on would be wasted.
void CPostScriptSurface::WriteImageRows(int width, int height, CDC& source)
{
    std::string line;
    for (int row = 0; row < height && !m_bWriteError; ++row) {
        for (int column = 0; column < width; ++column) {
            const COLORREF pixel = source.GetPixel(column, row);
            AppendHexByte(line, GetRValue(pixel));
            AppendHexByte(line, GetGValue(pixel));
            AppendHexByte(line, GetBValue(pixel));
            // 32 pixels make a line of 192 digits. The second test avoids an empty line: at a
            // width of 64 the break comes after pixel 32, while pixel 64 is left to the write that
            // ends the row.
            if ((column + 1) % kImagePixelsPerLine == 0 && column + 1 < width) {
                Write(line + "\n");
                line.clear();
            }
        }
        Write(line + "\n");
        line.clear();
    }
}
