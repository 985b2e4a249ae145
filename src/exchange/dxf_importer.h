#pragma once

#include "core/geometric_types.h"
#include "exchange/dxf_records.h"
#include "platform/win_types.h"

#include <cstdint>
#include <cstdio>
#include <map>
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
/// its entities, one record at a time, from the actions of the DXF grammar.
class CDxfImporter {
public:
    /// How a DXF line type's pattern stands against the program's dashed line styles.
    struct DashPattern {
        int elementCount;
        int lineStyle;
        double firstRatio;
    };
    /// The style the next converted items are drawn with.
    struct WorkStyle {
        COLORREF m_fillColor = 0;
        COLORREF m_fillBackColor = 0;
        COLORREF m_lineColor = 0;
        int m_fillPattern = 0;
        int m_lineWidth = 1;
        int m_lineStyle = 1;
    };

    explicit CDxfImporter(CDrawing* drawing);
    CDxfImporter(const CDxfImporter&) = delete;
    CDxfImporter& operator=(const CDxfImporter&) = delete;
    virtual ~CDxfImporter() = default;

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

    // ---- Table lookups: an absent name gets a default record.
    CDxfLayer& GetLayer(const std::string& name) { return m_layerTable[name]; }
    CDxfLineType& GetLineType(const std::string& name) { return m_lineTypeTable[name]; }
    CDxfTextStyle& GetTextStyle(const std::string& name) { return m_textStyleTable[name]; }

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
    CDRect m_frame;   // the extents in document units
    CDPoint m_offset; // moves the extents' top-left corner to (0, 0)
    CDxfPageSetup m_pageSetup;
    CDxfEntityRecord m_entity;
    std::int16_t m_polylineOpen = 0;
    std::int16_t m_inBlock = 0;
    CDrawing* m_targetDrawing = nullptr;
    WorkStyle m_workStyle;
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

private:
    void EmitPathBegin();
    void EmitStyle();
    void EmitPathEnd();
};

/// The reference patterns the line-type mapping compares a DXF pattern's first dash with.
extern const CDxfImporter::DashPattern DxfDashPatternTable[12];
/// The line-type names the DXF writer gives the program's dashed line styles.
std::span<const std::pair<std::string_view, int>> FixedLineTypeNames();
