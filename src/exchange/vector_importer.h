#pragma once

#include "core/geometric_types.h"
#include "platform/win_types.h"

#include <array>
#include <memory>
#include <string_view>
#include <vector>

class CGroupFigure;
class CWnd;

// The imported-vector model: every vector reader (enhanced metafiles, DXF drawings, PICT
// pictures) translates its file into one flat, ordered list of simple items in document units,
// and CVectorImporter::BuildFigures turns the list into figures inside a group.
//
// The list's grammar:
// - a style item may stand anywhere; it applies to the figure closed by the next path end;
// - a path begin, one or more drawing items (lines, arcs, Bezier segments), a path end make one
//   figure; the drawing items are joined end to start, and an item whose start lies more than
//   0.00001 from the previous item's end starts a new geometry section of the same figure;
// - text and bitmap items stand alone and become figures of their own wherever they stand;
// - drawing items after a path end and before the next path begin are dropped.
//
// Item points are document units of 0.1 mm, x to the right and y downwards, after the adder's
// transform. Arc angles are radians, the text angle degrees.

/// The kinds of items, as the readers and the builder agree on them.
struct VectorItemKind {
    static constexpr int Line = 0;
    static constexpr int Arc = 1;
    static constexpr int PathBegin = 2;
    static constexpr int PathEnd = 3;
    static constexpr int Text = 4;
    static constexpr int Bitmap = 5;
    static constexpr int Style = 6;
    static constexpr int Bezier = 7;
    static constexpr int DxfTextEntity = 8; // a text of a DXF block, never in an item list
};

/// An item of the list: its kind and, for texts, the payload it owns.
class CVectorItem {
public:
    explicit CVectorItem(int kind) : m_kind(kind) {}
    CVectorItem(const CVectorItem&) = default;
    CVectorItem& operator=(const CVectorItem&) = default;
    virtual ~CVectorItem() = default;

    /// Releases the item's owned payload (only a text owns one).
    virtual void FreeData() {}

    int m_kind;
};

/// A straight segment.
class CVectorLine : public CVectorItem {
public:
    CVectorLine() : CVectorItem(VectorItemKind::Line) {}
    CVectorLine(CDPoint start, CDPoint end)
        : CVectorItem(VectorItemKind::Line), m_start(start), m_end(end)
    {
    }

    CDPoint m_start;
    CDPoint m_end;
};

/// An elliptical arc of the ellipse bounded by the axis-parallel rectangle of the two corners,
/// from the point at m_startAngle through the point at the mean angle to the point at
/// m_endAngle; the point at angle a is (cx + rx cos a, cy + ry sin a).
class CVectorArc : public CVectorItem {
public:
    CVectorArc() : CVectorItem(VectorItemKind::Arc) {}

    CDPoint m_corner1;
    CDPoint m_corner2;
    double m_startAngle = 0.0;
    double m_endAngle = 0.0;
};

/// The next drawing item starts a new figure.
class CVectorPathBegin : public CVectorItem {
public:
    CVectorPathBegin() : CVectorItem(VectorItemKind::PathBegin) {}
};

/// The current figure is complete: turned by m_angle (radians, 0 none) about m_centre, and a
/// closed, fillable outline when m_bClosed is not 0.
class CVectorPathEnd : public CVectorItem {
public:
    explicit CVectorPathEnd(int closed = 0) : CVectorItem(VectorItemKind::PathEnd), m_bClosed(closed)
    {
    }

    double m_angle = 0.0;
    CDPoint m_centre;
    int m_bClosed = 0;
};

/// One line of text. The item owns its text; AddText moves it into the list's item.
class CVectorText : public CVectorItem {
public:
    CVectorText() : CVectorItem(VectorItemKind::Text) { m_faceName.fill('\0'); }
    /// A copy of the format without the text, which has one owner only.
    CVectorText(const CVectorText& other);
    CVectorText& operator=(const CVectorText&) = delete;
    ~CVectorText() override = default;

    void FreeData() override { m_pText.reset(); }
    /// The first n bytes of the string as the text; n = 0 leaves no text.
    void SetText(const char* text, int n);
    /// The n UTF-16 characters converted to the drawing's code page; n = 0 leaves no text.
    void SetTextWide(const char16_t* text, int n);
    /// The face name, cut to 255 bytes.
    void SetFaceName(std::string_view name);
    const char* GetText() const { return m_pText.get(); }

    CDPoint m_position;                     // reference point of the box, by m_align
    std::unique_ptr<char[]> m_pText;        // zero-terminated; none when empty
    double m_angle = 0.0;                   // degrees
    BYTE m_style = 0;                       // 1 bold, 2 italic, 4 underline, 8 strike-out
    int m_size = 12;                        // points
    COLORREF m_color = 0;
    std::array<char, 256> m_faceName{};     // zero-terminated
    int m_align = -1;                       // alignment code (TextBoxForAlignment)
    double m_height = 0.0;                  // wanted text height in mm; 0 keeps the size
};

/// A raster image placed in a rectangle: rows top first, each m_rowBytes long, and an optional
/// QuickDraw colour table (8-byte header with the entry count minus one, big-endian, at byte
/// 6; then 8-byte entries of index, red, green and blue, 16 bits each). The blocks pass to the
/// picture figure that BuildFigures makes of the item.
class CVectorBitmap : public CVectorItem {
public:
    CVectorBitmap() : CVectorItem(VectorItemKind::Bitmap) {}

    CDPoint m_corner1;
    CDPoint m_corner2;
    int m_dataSize = 0;
    std::vector<BYTE> m_pBits;
    std::vector<BYTE> m_pColorTable; // empty: none
    int m_rowBytes = 0;
    int m_width = 0;
    int m_height = 0;
    int m_bitsPerPixel = 0;
};

/// Line and fill state for the figure closed by the next path end. m_fillPattern: 0 no fill,
/// 1 solid, 2 and up a pattern of the drawing's table, negative the pattern with foreground and
/// background exchanged. m_lineWidth 0 draws no line, -1 means width 0.
class CVectorStyle : public CVectorItem {
public:
    CVectorStyle() : CVectorItem(VectorItemKind::Style) {}

    COLORREF m_fillColor = 0;
    COLORREF m_fillBackColor = 0;
    COLORREF m_lineColor = 0;
    int m_fillPattern = 0;
    int m_lineWidth = 1;
    int m_lineStyle = 1;
};

/// One cubic Bezier segment: start, two control points, end.
class CVectorBezier : public CVectorItem {
public:
    CVectorBezier() : CVectorItem(VectorItemKind::Bezier) {}

    std::array<CDPoint, 4> m_points{};
};

/// The text box of a text line of width w and height h at the position by its alignment code:
/// -1 and unknown codes x .. x + w, y .. y + h; 0 to 5 a horizontal alignment with the position
/// on the box's y-maximum edge; 6 + 3h + v a horizontal alignment h (left, centre, right) with
/// a vertical one v (position on the y-maximum edge, the middle, the y-minimum edge).
CDRect TextBoxForAlignment(CDPoint position, double w, double h, int align);

/// The base of the vector readers: the item list and the adders through which a reader
/// appends items while mapping its coordinates to document units, ((p + m_offset) x m_scale).
class CVectorImporter {
public:
    explicit CVectorImporter(double scale);
    CVectorImporter(const CVectorImporter&) = delete;
    CVectorImporter& operator=(const CVectorImporter&) = delete;
    virtual ~CVectorImporter();

    // Each adder appends a transformed copy of the item and answers its index. Only points
    // are transformed: angles, sizes, heights and widths are copied as they are.
    int AddLine(const CVectorLine& item);
    int AddArc(const CVectorArc& item);
    int AddPathBegin(const CVectorPathBegin& item);
    int AddPathEnd(const CVectorPathEnd& item);
    /// Moves the text into the new item: the working item is left without one.
    int AddText(CVectorText& item);
    /// Moves the pixel rows and the colour table into the new item.
    int AddBitmap(CVectorBitmap& item);
    int AddStyle(const CVectorStyle& item);
    int AddBezier(const CVectorBezier& item);

    /// Builds the figures of the item list as children of the group, which has its drawing
    /// context and page; `parent` is the parent of the progress window. 0 when every item was
    /// processed; 1 when a failure stopped the run (m_bFailed is then 1), the figures made
    /// before it staying in the group.
    int BuildFigures(CGroupFigure* group, CWnd* parent);

    const std::vector<std::unique_ptr<CVectorItem>>& GetItems() const { return m_items; }

    CDRect m_frame;  // extent of the picture in document units
    CDPoint m_offset; // added to every point before scaling
    std::vector<std::unique_ptr<CVectorItem>> m_items;
    double m_scale = 1.0;
    BYTE m_bFailed = 0;

protected:
    CDPoint Transform(CDPoint point) const;
    int Append(std::unique_ptr<CVectorItem> item);
};
