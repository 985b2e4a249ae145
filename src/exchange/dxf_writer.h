#pragma once

#include "core/geometric_types.h"
#include "exchange/text_export_sink.h"
#include "platform/win_types.h"

#include <array>
#include <cstdio>
#include <string>
#include <vector>

class CDrawing;
class CFigure;
class CGeometrySection;

/// One text style of the written file: its name, the font's face name and the drawing's font
/// id (-1 for the STANDARD style).
struct DxfTextStyle {
    std::string name;
    std::string faceName;
    int fontId = -1;
};

/// Writes one page as an ASCII DXF file (AutoCAD release 14 layout, with handles): the header
/// and classes, the tables, then the blocks, the entities of the page's figures and the objects.
/// The file is written beside the target under a temporary name and takes the target's name
/// only when everything was written, so a failed export leaves a former file whole.
class CDxfWriter : public CTextExportSink {
public:
    static constexpr int kLineTypeCount = 17;
    static constexpr int kMaxTextLength = 250;

    /// Fills the DXF palette and opens the temporary file beside the path.
    explicit CDxfWriter(const std::string& path);
    /// Finishes the file (Close) when that has not been done.
    ~CDxfWriter() override;

    /// Whether the file could be opened and nothing failed so far.
    BOOL IsOpen() const { return m_file != nullptr; }
    /// Appends the text style "SchematStyle%04d" of the font id.
    void MakeStyleName(int fontId, const std::string& faceName);
    /// The HEADER and CLASSES sections for the figures spanning min to max (document units);
    /// fills the colour map from the drawing's colours.
    void WriteHeader(const CDrawing& drawing, CDPoint min, CDPoint max);
    /// The TABLES section.
    void WriteTables();
    /// The BLOCKS section, the ENTITIES section with the root figure's entities, the OBJECTS
    /// section.
    void WriteBlocksAndObjects(CFigure* root);
    /// The line type name of a line style; styles outside 1 to 16 count as 1.
    const std::string& GetLineTypeName(int lineStyle) const;

    /// The entities of a figure and, for a group, of its members.
    void WriteFigure(CFigure* figure);
    /// One LINE entity between two points in millimetres.
    void WriteLine(double x1, double y1, double x2, double y2, int color, int lineStyle);
    /// One TEXT entity.
    void WriteText(float x, float y, float height, float angle, const std::string& text,
                   const std::string& styleName, int color, int handle);

    // The text sink through which a text block writes its laid-out text.
    void PutText(double x, double y, const char* text, double angle) override;
    void SetColorIndex(int colorIndex) override;
    void SetFont(int fontId, int size, BYTE style) override;

    /// Ends the file with EOF and gives it the target's name. FALSE when the file could not be
    /// opened or a write failed; the temporary file is then removed and the target untouched.
    BOOL Close();

    const std::vector<DxfTextStyle>& GetStyles() const { return m_styles; }
    int GetColorMapEntry(int index) const { return m_colorMap[static_cast<std::size_t>(index)]; }
    const std::string& GetStyleName() const { return m_styleName; }
    int GetTextHeight() const { return m_textHeight; }
    int GetColorIndex() const { return m_colorIndex; }

private:
    int NextHandle() { return ++m_handle; }
    void Group(const char* codeLine, const std::string& value);
    void Group(int code, const std::string& value);
    void GroupHandle(int code);
    void GroupReal(int code, double value);
    void GroupInt(int code, int value);
    void WriteHatch(const CGeometrySection& section, int fillColor);
    void WriteOutline(CFigure* figure, const CGeometrySection& section, int lineColor,
                      int lineStyle);
    double ToX(double docX) const { return docX * m_unitScale; }
    double ToY(double docY) const { return m_flipSum - docY * m_unitScale; }

    std::string m_styleName = "STANDARD"; // a text whose font has no style of its own
    int m_colorIndex = 0;
    int m_textHeight = 0;
    std::vector<DxfTextStyle> m_styles;
    double m_unitScale = 0.1;
    double m_scaleFactor = 1.0;
    double m_flipSum = 0.0;
    std::vector<std::string> m_lineTypeNames;
    std::array<int, 256> m_colorMap{};
    int m_handle = 256;
    std::FILE* m_file = nullptr;
    std::string m_path;
    std::string m_tempPath;
    BOOL m_closed = FALSE;
};

/// The DXF colour number nearest to a colour in the palette's first count entries: an exact
/// match, else the nearest entry of about the same brightness; 0 when none is near enough.
int NearestAciIndex(COLORREF color, const COLORREF* palette, int count);
