#pragma once

#include "core/geometric_types.h"
#include "document/edit_record.h"
#include "platform/win_types.h"

#include <memory>
#include <vector>

class CFigure;
class CGeometryRow;
class CGeometrySection;

/// The edit kinds that a geometry figure runs.
struct GeometryEditKind {
    static constexpr int MoveVertices = 15;    // PointBytesPayload
    static constexpr int SetRowKind = 16;      // RowKindRecord
    static constexpr int OffsetControl = 17;   // RowOffsetRecord
    static constexpr int DeleteVertex = 20;    // RowRefPayload
    static constexpr int RestoreRow = 21;      // PointsPayload5
    static constexpr int RestoreRows = 22;     // TruncationUndoPayload
    static constexpr int Truncate = 23;        // TruncatePayload
    static constexpr int DetachLastRow = 24;   // the section index as the value
    static constexpr int ReattachRow = 25;     // GeometryRowPayload
    static constexpr int ReattachSection = 26; // SectionStateRecord
    static constexpr int DetachSection = 27;   // the section index as the value

    static constexpr bool IsGeometryKind(int kind)
    {
        return (kind >= MoveVertices && kind <= OffsetControl) ||
               (kind >= DeleteVertex && kind <= DetachSection);
    }
};

/// One editable point of a geometry figure: part 0 the row's end point (X, Y), part 1 its first
/// control point (A, B), 2 or more its second (C, D).
struct VertexRef {
    int section = 0;
    int row = 0;
    int part = 0;

    friend bool operator==(const VertexRef&, const VertexRef&) = default;
};

using VertexList = std::vector<VertexRef>;

/// Kind 16: the row takes the kind.
class RowKindRecord : public CEditPayload {
public:
    RowKindRecord(int sectionIndex, int rowIndex, int rowKind)
        : section(sectionIndex), row(rowIndex), kind(rowKind)
    {
    }

    int section = 0;
    int row = 0;
    int kind = 0;
};

/// Kind 17: dA and dB are added to the row's A and B.
class RowOffsetRecord : public CEditPayload {
public:
    RowOffsetRecord(int sectionIndex, int rowIndex, double a, double b)
        : section(sectionIndex), row(rowIndex), dA(a), dB(b)
    {
    }

    int section = 0;
    int row = 0;
    double dA = 0.0;
    double dB = 0.0;
};

/// A row detached from its section (kind 25, and kind 24 once it has run). The row keeps its
/// section and row index; the payload owns it until it goes back.
class GeometryRowPayload : public CEditPayload {
public:
    GeometryRowPayload() = default;
    explicit GeometryRowPayload(std::unique_ptr<CGeometryRow> detached);
    ~GeometryRowPayload() override;

    std::unique_ptr<CGeometryRow> row;
};

/// A section detached from a figure with the figure's box before the change (kind 26, and
/// kind 27 once it has run). The payload owns the section and its rows until it goes back.
class SectionStateRecord : public CEditPayload {
public:
    SectionStateRecord();
    ~SectionStateRecord() override;

    std::unique_ptr<CGeometrySection> section;
    int index = 0;
    CDPoint size;           // Width, Height
    CDPoint origin;         // OriginX, OriginY
    CDPoint negatedPin;     // the figure's negated local pin
    CDPoint oldLocalOrigin; // local (0, 0) in the parent's units
};

/// Kind 20: the row to remove. Once the record has run, `removed` holds what went (a
/// PointsPayload5, or a SectionStateRecord when the whole section went) for the inverse.
class RowRefPayload : public CEditPayload {
public:
    RowRefPayload(int sectionIndex, int rowIndex) : section(sectionIndex), row(rowIndex) {}
    ~RowRefPayload() override;

    int section = 0;
    int row = 0;
    std::unique_ptr<CEditPayload> removed;
};

/// A removed row with what putting it back must restore (kind 21, and an element of kind 22).
class PointsPayload5 : public CEditPayload {
public:
    PointsPayload5();
    ~PointsPayload5() override;

    std::unique_ptr<CGeometryRow> row;
    std::unique_ptr<CGeometryRow> second; // a SplineStart removed with its knot
    CDPoint size;
    CDPoint origin;
    CDPoint negatedPin;
    CDPoint localOrigin;
    CDPoint savedPoint;   // the old X and Y of row `overwritten`
    int overwritten = -1; // a row whose X and Y the removal overwrote
    int closedBy = -1;    // a row that received the closing formulas
    int reclose = -1;     // a row whose closing formulas go back on restore
    BYTE closed = 0;
    BYTE filled = 0;
    int rowIndex = 0;
    int requestedRow = -1; // the row the deletion was asked for, which redo asks for again
};

/// Kind 22: the rows a truncation took, in row order, and its start value.
class TruncationUndoPayload : public CEditPayload {
public:
    std::vector<std::unique_ptr<PointsPayload5>> records;
    int start = 0;
};

/// Kind 23: section `section` keeps `count` rows; start 1 takes them after the Start row.
class TruncatePayload : public CEditPayload {
public:
    TruncatePayload(int sectionIndex, int startValue, int rowCount);
    ~TruncatePayload() override;

    int section = 0;
    int start = 0;
    int count = 0;
    std::vector<std::unique_ptr<CGeometryRow>> removed; // once run, for the inverse, row order
};

/// Kind 15: a vertex move in page units, the vertices, and the closed flag each section is to
/// have (empty: leave them).
class PointBytesPayload : public CEditPayload {
public:
    CDPoint vector;
    VertexList vertices;
    std::vector<BYTE> closed;
};

/// Runs a geometry kind on a geometry figure. FALSE for a figure that is not one.
BOOL RunGeometryEditRecord(CFigure& figure, CEditRecord& record);
/// The record that undoes a geometry record, from the figure as it is before the record runs;
/// none for a figure that is not a geometry figure.
[[nodiscard]] std::unique_ptr<CEditRecord> MakeGeometryInverseRecord(const CEditRecord& record,
                                                                     CFigure& figure);
/// Hands a row or section that running a record detached over to its inverse, which puts the
/// very object back. FALSE when neither record carries one.
bool HandOverGeometryCarried(CEditRecord& run, CEditRecord& inverse);
