#pragma once

#include "core/geometric_types.h"
#include "exchange/dxf_records.h"
#include "exchange/vector_importer.h"
#include "platform/win_types.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class CDrawing;
class CDxfTrace;

/// A DXF file that could not be read: the message and the line the reader stopped at (-1 when
/// the file could not be opened).
class CDxfFormatError : public std::runtime_error {
public:
    CDxfFormatError(const std::string& message, int line)
        : std::runtime_error(message), m_line(line)
    {
    }
    int GetLine() const { return m_line; }

private:
    int m_line;
};

/// The entity types the reader knows, in the order of their keywords.
enum class DxfEntityType {
    Face3d,
    Solid3d,
    AcadProxyEntity,
    Arc,
    AttDef,
    Attrib,
    Body,
    Circle,
    Dimension,
    Ellipse,
    Hatch,
    Image,
    Insert,
    Leader,
    Line,
    LwPolyline,
    Mline,
    Mtext,
    OleFrame,
    Ole2Frame,
    Point,
    Polyline,
    Ray,
    Region,
    SeqEnd,
    Shape,
    Solid,
    Spline,
    Text,
    Tolerance,
    Trace,
    Vertex,
    Viewport,
    Xline,
};

/// The group-code values of the entity being read, one slot per code a conversion reads.
struct CDxfEntityRecord {
    std::string layerName = "0";          // 8
    int paperSpace = 0;                   // 67
    int colorNumber = 256;                // 62; 256 is BYLAYER
    int invisible = 0;                    // 60
    std::string lineTypeName = "BYLAYER"; // 6
    std::string primaryText;              // 1
    std::string additionalText;           // 3; the last one counts
    std::string name;                     // 2
    std::string textStyleName;            // 7
    DxfPoint3D points[4];                 // 10/20/30 to 13/23/33
    double reals[3] = {};                 // 40, 41, 42
    double angles[2] = {};                // 50, 51
    int integers70[5] = {};               // 70 to 74
    int integers90[3] = {};               // 90, 92, 93
};

/// A text of a block definition, kept to be placed by each insert of the block.
class CDxfTextEntity : public CVectorItem {
public:
    CDxfTextEntity() : CVectorItem(VectorItemKind::DxfTextEntity) {}

    CDPoint m_position;
    std::string m_text;
    double m_angle = 0.0; // degrees
    BYTE m_style = 0;
    int m_size = 12;
    COLORREF m_color = 0;
    std::string m_faceName;
    int m_align = -1;
    double m_height = 0.0;
};

class CDxfImporter;

/// A block definition: the lines, arcs and texts of its entities in document units, and its
/// base point, which an insert puts at the insertion point.
class CDxfBlock {
public:
    void AddLine(const CVectorLine& line);
    void AddArc(const CVectorArc& arc);
    /// Keeps the text's format and text; the item's text is released.
    void AddText(CVectorText& text);
    /// Emits the block's items into the reader's list as one path, moved from the base point to
    /// the insertion point, scaled by (sx, sy) about it and turned by `rotation` (radians) about
    /// it; texts only take the turn into their angle. Throws std::length_error when the list
    /// would exceed the reader's item limit.
    void Insert(CDxfImporter& reader, CDPoint insertion, double sx, double sy,
                double rotation) const;

    std::vector<std::unique_ptr<CVectorItem>> m_items;
    CDPoint m_base;
};

/// Paper, scale and units that a DXF file's HEADER section asks of the drawing. The reader keeps
/// them; the drawing takes them only after the whole file was read (ApplyPageSetup).
struct CDxfPageSetup {
    bool fromHeader = false; // a HEADER section was read
    int paperKind = 2;       // 1 inch sizes, 2 metric sizes
    int paperIndex = 2;
    int orientation = 1; // 1 portrait, 2 landscape
    int units = 8;       // the drawing's unit index: 4 inches, 8 millimetres
    int scaleMode = 1;   // 1 preset
    int scalePreset = 11;
};

/// Reads an ASCII DXF drawing: its header values, its layer, line-type and text-style tables and
/// its entities, one record at a time, from the actions of the DXF grammar, and turns each entity
/// into the items of the imported-vector list: one path per run of chained entities of one
/// colour and line style, one of its own for each filled or turned entity.
class CDxfImporter : public CVectorImporter {
public:
    /// How a DXF line type's pattern stands against the program's dashed line styles.
    struct DashPattern {
        int elementCount;
        int lineStyle;
        double firstRatio;
    };
    explicit CDxfImporter(CDrawing* drawing);
    CDxfImporter(const CDxfImporter&) = delete;
    CDxfImporter& operator=(const CDxfImporter&) = delete;
    ~CDxfImporter() override = default;

    /// Reads the DXF file at the path. Trace files path + ".out" and path + ".err" are written
    /// beside it while it is read (when the folder is writable), removed after success and after
    /// any failure but a syntax error, which leaves them with the report. Throws CDxfFormatError
    /// when the file cannot be opened or does not parse.
    void Import(const std::string& path);
    /// The centre of the target drawing's page in document units at its scale.
    void GetPageCentre(CDPoint& centre) const;
    /// Gives the target drawing the paper, scale and units of the file's header.
    void ApplyPageSetup() const;

    static void FillAciPalette();

    // ---- Grammar actions: header, tables and sections.
    void AddLayer(const std::string& name, int flags, int colorNumber, const std::string& lineType);
    void AddLineType(const std::string& name, int elementCount, double patternLength);
    void AddLineTypeElement(double length, int flags);
    void AddTextStyle(const std::string& name, int flags, double height, double widthFactor,
                      double obliqueAngle, int generationFlags, double lastHeight,
                      const std::string& fontFile);
    void MapLineType();
    void SetupUnits();
    void BeginEntities();
    void BeginBlock(const std::string& name, double x, double y);
    void EndBlock();

    // ---- Entities.
    void ResetEntity();
    /// The begin operation of the type: the common reset and the type's defaults.
    void BeginEntity(DxfEntityType type);
    /// The end of an entity of the type.
    void EndEntity(DxfEntityType type);
    void AddHatchPoint(double x, double y);
    void AddHatchBulge(double bulge);
    void AddPolylineVertex();
    void EndPolyline();

    // ---- Style and paths.
    [[nodiscard]] bool IsSkipped();
    void ResolveStyle();
    void BeginPathIfNeeded();
    void EndPathIfStyleChanged();
    void EndOpenPath();

    // ---- Conversions: each turns the entity record into items.
    void ConvertLine();
    void ConvertArc();
    void ConvertCircle();
    void ConvertOle2Frame();
    void ConvertShape();
    void ConvertTrace();
    void ConvertXline();
    /// The vertices of a LWPOLYLINE or of a POLYLINE's VERTEX entities, 90 of them (those read
    /// when 90 counts more).
    void ConvertPolyline();
    void ConvertSpline();
    void Convert3dFace();
    void ConvertSolid();
    void ConvertPoint();
    void ConvertEllipse();
    void ConvertMline();
    void ConvertHatch();

    /// The TEXT (mtext false) or MTEXT (mtext true) of the record as one text item.
    void ConvertText(bool mtext);
    /// The block the INSERT names, placed at its insertion point.
    void ConvertInsert();

    // ---- Emitters. While a block definition is read, paths and styles are not emitted and
    // lines, arcs and texts go to the block.
    /// The items of one segment from p1 to p2 (document points) with the bulge b: a line, or
    /// the arc whose tangent of a quarter of its angle is b. The hatch form keeps the arc's
    /// angles within one turn and splits an arc crossing angle 0.
    void EmitBulgeSegment(CDPoint p1, CDPoint p2, double bulge, bool hatch);
    void EmitPathBegin();
    void EmitStyle();
    void EmitPathEnd();
    void EmitLine(CDPoint start, CDPoint end);
    void EmitArc(const CVectorArc& arc);
    /// Moves the text into the list's item.
    void EmitText(CVectorText& text);

    // ---- Table lookups: an absent name gets a default record.
    CDxfLayer& GetLayer(const std::string& name) { return m_layerTable[name]; }
    CDxfLineType& GetLineType(const std::string& name) { return m_lineTypeTable[name]; }
    CDxfTextStyle& GetTextStyle(const std::string& name) { return m_textStyleTable[name]; }
    CDxfBlock& GetBlock(const std::string& name) { return m_blockTable[name]; }

    /// The document point of a DXF point: scaled to document units, y turned over.
    [[nodiscard]] CDPoint ToDocument(double x, double y) const;

    // ---- Reading state, public for the grammar's data items.
    double m_ltScale = 1.0;
    double m_unitFactor = 10.0;
    double m_paperScale = 10.0;
    int m_measurement = 1;
    CDPoint m_extMax{420.0, 297.0};
    CDPoint m_extMin{0.0, 0.0};
    CDPoint m_pLimMax{0.0, 0.0};
    CDPoint m_pLimMin{0.0, 0.0};
    CDRect m_extents;
    double m_flipSum = 297.0;
    CDPoint m_paperSize{420.0, 297.0};
    CDxfPageSetup m_pageSetup;
    CDxfEntityRecord m_entity;
    std::int16_t m_polylineOpen = 0;
    std::int16_t m_inBlock = 0;
    CDrawing* m_targetDrawing = nullptr;
    CVectorPathBegin m_pathBegin;
    CVectorPathEnd m_pathEnd{1}; // every path of a drawing is a closed outline
    CVectorStyle m_workStyle;
    int m_pathColor = 256;
    int m_pathLineStyle = 1;
    BYTE m_firstEntity = 1;
    BYTE m_inHatchBoundary = 0;
    BYTE m_needPathBegin = 1;
    BYTE m_styleChanged = 0;
    std::string m_lineTypeName;
    std::string m_blockName;
    std::vector<CDPoint> m_vertices;
    std::vector<double> m_bulges;
    std::map<std::string, CDxfLayer> m_layerTable;
    std::map<std::string, CDxfLineType> m_lineTypeTable;
    std::map<std::string, CDxfTextStyle> m_textStyleTable;
    std::map<std::string, CDxfBlock> m_blockTable;
    /// The most items the list may hold: inserts copy blocks, so a small file could ask for
    /// more items than memory holds.
    std::size_t m_itemLimit = std::size_t{1} << 22;

private:
    /// The first steps of a chained conversion: false when the entity is skipped.
    bool BeginChained();
    /// The document point of the entity's point slot (0 for 10 … 3 for 13).
    CDPoint EntityPoint(int slot) const;
    /// The outline of the four corners 10 to 13: a SOLID's order, or a face's (10, 11, 12, 13,
    /// three corners when 13 repeats 12).
    void EmitCorners(bool solidOrder);
    /// The quadratic segment as lines of its pieces after `depth` halvings.
    void EmitQuadratic(CDPoint p0, CDPoint p1, CDPoint p2, int depth);
};

/// The DXF hatch pattern names by fill pattern number; reading looks up entries 2 to 37.
extern const std::array<std::string_view, 38> HatchPatternNames;
/// The reference patterns the line-type mapping compares a DXF pattern's first dash with.
extern const CDxfImporter::DashPattern DxfDashPatternTable[12];
/// The line-type names the DXF writer gives the program's dashed line styles.
std::span<const std::pair<std::string_view, int>> FixedLineTypeNames();
