#pragma once

#include "platform/files/temp_file.h"
#include "platform/gdi/gdi_types.h"
#include "render/gdi_surface.h"

#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

class CDC;
class CPage;

/// The surface of the EPS export: figures draw through it exactly as on screen (they see
/// SurfaceKind::PostScript and hand bitmaps to DrawBitmap) and it writes Encapsulated
/// PostScript: a prologue of procedures, one page per exported page, and for every drawing
/// operation its PostScript. Coordinates are the integer device units the figures pass (1/600
/// inch); the page matrix scales them by 0.12 to points and turns the y axis up.
///
/// The file is written beside the target under a temporary name and renamed over the target
/// when Close succeeds, so a failed export leaves any earlier file as it was. Operations write
/// nothing when the file could not be made. The device context given by SetDC measures text
/// and serves the operations inherited from CGdiSurface (clipping, ellipses, regions), which
/// write nothing.
class CPostScriptSurface : public CGdiSurface {
public:
    /// One point of a path: kind 0 moves, 1 draws a line.
    struct PathPoint {
        BYTE kind = 0;
        int x = 0;
        int y = 0;
    };

    explicit CPostScriptSurface(const std::string& path);
    /// Closes the file as Close does when that has not been done.
    ~CPostScriptSurface() override;

    /// Whether the file is open for writing.
    BOOL IsOpen() const { return m_pFile != nullptr; }
    /// Writes "%%EOF", closes the file and puts it in place. FALSE when the file could not be
    /// made or any write failed; the target is then left as it was. Nothing is written after.
    [[nodiscard]] BOOL Close();
    /// Whether a write has failed so far (the file system is full, say).
    BOOL HasWriteError() const { return m_bWriteError; }

    /// The prologue, once before the first page, with the first page's rectangle in device
    /// units and the document title.
    void WriteHeader(int left, int top, int width, int height, const std::string& title);
    /// The page comment (the page's name, or "Page-<index + 1>") and the page matrix.
    void BeginPage(float xScale, float yScale, int yOffset, const CPage& page, int pageIndex);
    void ShowPage() { WriteLine("showpage"); }
    /// Writes the text, a blank and a newline.
    void WriteLine(std::string_view text);
    /// The fill of the next FillPath: 0 none, 1 solid in the brush's colour, 2..38 a pattern
    /// in the text and background colours.
    void SetFillPattern(int pattern) { m_FillPattern = pattern; }
    /// The bitmap selected in the source device context as a colour image of width x height
    /// device units at (x, y), turned by the angle (radians) and mirrored (0 none, 1
    /// horizontally, 2 vertically). FALSE, writing nothing, without a bitmap.
    BOOL DrawBitmap(int x, int y, double angle, int mirror, int width, int height, CDC* source);
    /// The PostScript name of the font: the substitution of its face name in the settings'
    /// "Pscript TrueType Substitutions" (the face name itself without one), without blanks,
    /// with "-Bold" (weight 700), "-Italic" or "-BoldItalic". The standard families Helvetica,
    /// Times and Courier get their own style names (Helvetica-BoldOblique, Times-Bold).
    /// Characters that cannot stand in a PostScript name are left out.
    std::string GetPostScriptFontName(const LOGFONT& font);

    // The drawing operations.

    CPoint MoveTo(int x, int y) override;
    /// Lines are always solid: the surface's dash patterns are not applied.
    BOOL LineTo(int x, int y) override;
    /// Filled, not outlined, in the brush's colour.
    BOOL Polygon(const POINT* points, int count) override;
    COLORREF SetBkColor(COLORREF color) override;
    COLORREF SetTextColor(COLORREF color) override;
    CFont* SelectFont(CFont* font) override;
    CBrush* SelectBrush(CBrush* brush) override;
    CPen* SelectPen(CPen* pen) override;
    BOOL SelectClipPath(int mode) override;
    BOOL BeginPath() override;
    BOOL EndPath() override;
    /// Fills the path by the fill pattern; the path stays for a following StrokePath.
    BOOL FillPath() override;
    BOOL StrokePath() override;
    BOOL TextOut(int x, int y, const std::string& text) override;
    /// The bands of CGdiSurface::GradientFill, clipped to the path by the even-odd rule.
    void GradientFill(RECT* rect, COLORREF first, COLORREF second, int direction) override;

    const std::vector<PathPoint>& GetPath() const { return m_Path; }

private:
    struct CFileCloser {
        void operator()(std::FILE* file) const { std::fclose(file); }
    };

    void Write(std::string_view text);
    void WriteColor(COLORREF color);
    void WritePathPoints();
    void WriteFontIfChanged(const LOGFONT& font);
    void WritePrologue(int width, int height, const std::string& title);
    void WriteImageRows(int width, int height, CDC& source);
    BOOL IsPenNull() const;
    /// Closes the stream and renames or removes the temporary file.
    BOOL Finish();

    int m_FillPattern = 0;
    std::unique_ptr<std::FILE, CFileCloser> m_pFile;
    BOOL m_bPathMode = FALSE;
    int m_X = 0; // the current point of lines outside a path
    int m_Y = 0;
    COLORREF m_TextColor = 0;
    COLORREF m_BkColor = 0x00FFFFFF;
    RECT m_BoundingRect{};
    std::vector<PathPoint> m_Path;
    CFont* m_pFont = nullptr;
    CBrush* m_pBrush = nullptr;
    LOGFONT m_LastFont{};
    BOOL m_bHasLastFont = FALSE;
    std::string m_TargetPath;
    std::optional<CTemporaryFile> m_TempFile; // removed unless Close puts it in place
    BOOL m_bWriteError = FALSE;
    BOOL m_bClosed = FALSE;
    int m_PageCount = 0;
    std::map<std::string, std::string> m_Substitutions; // face name -> settings' answer
    std::set<std::string> m_EncodedFonts;               // fonts given the Windows encoding
};

/// The text as a PostScript string literal with its parentheses: printable ASCII as it is,
/// '(', ')' and '\' escaped, every other byte as a three-digit octal escape.
std::string ToPostScriptString(std::string_view text);
/// The text for a DSC comment: as it is when it is printable ASCII that does not start with
/// '(', else as a PostScript string; a newline can never end the comment early.
std::string ToDscText(std::string_view text);
