#pragma once

#include "core/geometric_types.h"
#include "figure/figure_rows.h"
#include "figure/figure_types.h"
#include "platform/win_types.h"

#include <memory>
#include <string>
#include <vector>

class CCell;
class CFigure;
class CGroupFigure;
class CHyperlink;
class CPage;

/// The kinds of edit records. A figure's property ids are kinds as well: the record that
/// restores a property has the property's id as its kind.
struct EditKind : FigurePropertyId {
    static constexpr int Regroup = 2; // makes the recorded figures a group again
    static constexpr int Ungroup = 3; // dissolves a group
    static constexpr int Nothing = 4;
    static constexpr int RemovePage = 5;
    static constexpr int RestorePage = 6;
    static constexpr int MarkUnchanged = 7; // names figures an alignment left in place
    static constexpr int RotateObject = 11;
    static constexpr int RestoreBox = 13;
    static constexpr int SetEndpoint = 18;
    static constexpr int MoveConnectionPoint = 19;
    static constexpr int InsertConnectionRow = 28;
    static constexpr int RemoveConnectionRow = 29;
    static constexpr int InsertControlRow = 30;
    static constexpr int RemoveControlRow = 31;
    static constexpr int InsertVariableRow = 32;
    static constexpr int RemoveVariableRow = 33;
    static constexpr int InsertActionRow = 34;
    static constexpr int RemoveActionRow = 35;
    static constexpr int RunAction = 36;
    static constexpr int SetPin = 37;
    static constexpr int FlipHorizontal = 38;
    static constexpr int FlipVertical = 39;
    static constexpr int MoveObject = 42;
    static constexpr int SetRouted = 45;
    static constexpr int SetRouteStyle = 46;
    static constexpr int RestoreFigure = 47; // puts a figure back into its parent
    static constexpr int RemoveFigure = 48;  // takes a figure out of its parent
    static constexpr int SuspendTextEditor = 87;
    static constexpr int RestoreTextSelection = 88;
    static constexpr int CellEdit = 104;
    static constexpr int ControlXBehaviour = 106;
    static constexpr int ControlYBehaviour = 107;
    static constexpr int ControlShown = 108;
    static constexpr int ControlComment = 109;
    static constexpr int MoveControl = 110;
    static constexpr int RestoreBeginGlue = 111;
    static constexpr int RestoreEndGlue = 112;
    static constexpr int UnglueBegin = 113;
    static constexpr int UnglueEnd = 114;
    static constexpr int ToggleGlueKind = 115;
    static constexpr int SendToFront = 116; // 116 to 119: a place in the parent's list
    static constexpr int SendToBack = 117;
    static constexpr int SendToStepFront = 118;
    static constexpr int SendToStepBack = 119;
    static constexpr int SetLayer = 121;
    static constexpr int RemoveHyperlink = 122;
    static constexpr int EditHyperlink = 123;
    static constexpr int ReverseLink = 124;
    static constexpr int MakeSameStyle = 125;
    static constexpr int SetInformation = 126;
    static constexpr int Combine = 127;
    static constexpr int Join = 128;
    static constexpr int Scatter = 129;
    static constexpr int NamedStep = 130; // the value is the string id of the step's name
    static constexpr int RestoreSetup = 131; // the drawing's paper, scale, units and colours
    static constexpr int First = 2;       // the kinds the executor knows lie from First to Last
    static constexpr int Last = 131;
};

/// Whether the value names an edit kind. A record of any other value (1, 41, 44, 64, 80, 81,
/// 103, 105 and everything outside 2 to 131) changes nothing when run and has no inverse.
constexpr bool IsEditKind(int kind)
{
    if (kind < EditKind::First || kind > EditKind::Last)
        return false;
    switch (kind) {
    case 41:
    case 44:
    case 64:
    case 80:
    case 81:
    case 103:
    case 105: return false;
    default: return true;
    }
}

/// Reports a record that undo cannot take back: its kind has no runner or no inverse, or it
/// names no kind. The document and its history would disagree, so the test build stops at
/// once; a release build says so on the error stream and goes on without the record.
void ReportKindFault(int kind, const char* fault);

/// The state that an edit record carries besides a plain value. The record owns it; whatever
/// a payload owns (a removed row) goes with it unless running the record handed it back to
/// the model first.
class CEditPayload {
public:
    CEditPayload() = default;
    CEditPayload(const CEditPayload&) = delete;
    CEditPayload& operator=(const CEditPayload&) = delete;
    virtual ~CEditPayload() = default;
};

/// A point, an angle and the figures that take part in the same move or rotation: kind 11
/// (centre and angle), kind 42 (move vector, angle 0). Glued ends whose target is listed stay
/// glued.
class PointListPayload : public CEditPayload {
public:
    CDPoint point;
    double angle = 0.0;
    std::vector<CFigure*> figures;
    /// The list the records of one step share instead of `figures` (a move of N figures
    /// would otherwise keep N copies of it).
    std::shared_ptr<const std::vector<CFigure*>> shared;
    const std::vector<CFigure*>& GetFigures() const { return shared ? *shared : figures; }
};

/// A point: the pin's page position of kind 37.
class PointPayload : public CEditPayload {
public:
    explicit PointPayload(CDPoint value) : point(value) {}

    CDPoint point;
};

/// The glue of one end of a 1-D figure: the target, the cells its X and Y references held
/// and the glue mode. Kinds 111 and 112 glue the end again; 113 and 114 let it go.
class GlueRecordPayload : public CEditPayload {
public:
    CFigure* target = nullptr;
    CCell* xRef = nullptr;
    CCell* yRef = nullptr;
    int mode = 0;
};

/// An end of a 1-D figure put at a point in parent units (kind 18); end FALSE names the begin.
class EndpointPayload : public CEditPayload {
public:
    CDPoint point;
    BOOL end = FALSE;
};

/// A point in page units and a row index: the connection point of kind 19, the control of
/// kind 110.
class PointIndexPayload : public CEditPayload {
public:
    PointIndexPayload(CDPoint value, int position) : point(value), index(position) {}

    CDPoint point;
    int index = 0;
};

/// The layer of kind 121 for a group: the group's layer and, in the order in which a walk of
/// the group meets them (a member, then its own members), the layers of all its members, which
/// setting the group's layer overwrites.
class LayerPayload : public CEditPayload {
public:
    int layer = -1;
    std::vector<int> memberLayers;
};

/// The double-click action and target page of kind 66.
class DblClickPayload : public CEditPayload {
public:
    int action = 1;
    int targetPage = -1;
};

/// The position of a mirror axis: x for kind 38, y for kind 39.
class FlipPayload : public CEditPayload {
public:
    explicit FlipPayload(double value) : axis(value) {}

    double axis = 0.0;
};

/// A figure's box for kind 13: the pin in the parent, the size and the figure's negated local
/// pin.
class BoxPayload : public CEditPayload {
public:
    CDPoint origin;
    CDPoint size;
    CDPoint reference;
};

/// A row taken out of a figure with the index it goes back to: kinds 28, 30, 32 and 34. The
/// row belongs to the payload until running the record inserts it again.
template <class Row>
class RowPayload : public CEditPayload {
public:
    RowPayload(std::unique_ptr<Row> value, int position) : row(std::move(value)), index(position) {}

    std::unique_ptr<Row> row;
    int index = 0;
};

using ConnectRowPayload = RowPayload<CConnectRow>;
using ControlRowPayload = RowPayload<CControlRow>;
using VariableRowPayload = RowPayload<CVariableRow>;
using ActionRowPayload = RowPayload<CActionRow>;

/// The state of one cell before an edit of its value or formula (kind 104).
class CellEditPayload : public CEditPayload {
public:
    CCell* cell = nullptr;
    double value = 0.0;
    std::string formula;
    std::string text;          // the text of a text cell
    BYTE kind = 0;             // the cell's kind without the markers
    BYTE relativeToHeight = 0; // a scaled cell's base: 0 Width, 1 Height
    CCell* scaleBase = nullptr; // the base a scaled cell followed, when it was another cell
    BYTE glueFormula = 0;      // the formula carried the glue marker
    BYTE state = 0;            // the cell's state byte as it was
    BYTE restoredFormula = 0;  // running the payload puts a formula back (an undo or a redo)
};

// ---- The figure tree and the pages. A record that takes an object out of the model keeps it
// in its payload's slot for the inverse, which puts the very object back, to take over; an
// object still in a payload when the record goes is deleted with it.

/// Kind 2: the members that make the group again, in their order in the parent, the parent,
/// the group's place there and its layer. The payload owns the group while it is out of the
/// model; the group is empty then, so deleting it never touches its former members.
class GroupPayload : public CEditPayload {
public:
    GroupPayload();
    ~GroupPayload() override;

    std::unique_ptr<CGroupFigure> group;
    std::vector<CFigure*> members;
    CGroupFigure* parent = nullptr;
    int index = 0;
    int layer = -1;
};

/// Kind 3: the group at the index of the parent is dissolved; member i goes back to
/// positions[i] of the parent. Running the record keeps the group it took out in `removed`.
class UngroupPayload : public CEditPayload {
public:
    UngroupPayload();
    ~UngroupPayload() override;

    CGroupFigure* parent = nullptr;
    int index = -1;
    std::vector<int> positions;
    std::unique_ptr<CGroupFigure> removed;
};

/// Kind 5: the page at the index leaves the drawing; with renumber the pages from the index on
/// take their positions as ids. Running the record keeps the page it took out in `removed`.
class PageRemovePayload : public CEditPayload {
public:
    PageRemovePayload();
    ~PageRemovePayload() override;

    int index = 0;
    BOOL renumber = FALSE;
    std::unique_ptr<CPage> removed;
};

/// Kind 6: the page goes back into the drawing at the index. The payload owns the page until
/// running the record inserts it.
class PageRestorePayload : public CEditPayload {
public:
    PageRestorePayload();
    ~PageRestorePayload() override;

    std::unique_ptr<CPage> page;
    int index = 0;
    BYTE renumber = 0;
};

/// Kind 47: the figure goes back into the parent at the index. The payload owns the figure
/// until running the record inserts it.
class FigureRestorePayload : public CEditPayload {
public:
    FigureRestorePayload();
    ~FigureRestorePayload() override;

    std::unique_ptr<CFigure> figure;
    int index = -1;
    CGroupFigure* parent = nullptr;
};

/// Kind 48: the figure leaves its parent, which the payload names and never owns. Running the
/// record keeps the figure it took out in `removed`.
class FigureRemovePayload : public CEditPayload {
public:
    FigureRemovePayload();
    explicit FigureRemovePayload(CGroupFigure* from);
    ~FigureRemovePayload() override;

    CGroupFigure* parent = nullptr;
    std::unique_ptr<CFigure> removed;
};

// ---- Other figure kinds.

/// Kinds 122 and 123: the hyperlink the figure gets, or none. Running the record keeps the
/// hyperlink the figure had in its place, for the inverse to take over.
class HyperlinkPayload : public CEditPayload {
public:
    HyperlinkPayload();
    explicit HyperlinkPayload(std::unique_ptr<CHyperlink> value);
    ~HyperlinkPayload() override;

    std::unique_ptr<CHyperlink> link;
};

/// Kind 126: the figure's name and information text.
class InformationPayload : public CEditPayload {
public:
    std::string name;
    std::string info;
};

/// Kinds 106 to 109: a control's index and its X behaviour, Y behaviour or shown flag (106 to
/// 108) or its Comment text (109).
class ControlValuePayload : public CEditPayload {
public:
    ControlValuePayload(int position, int newValue, std::string newText = {})
        : index(position), value(newValue), text(std::move(newText))
    {
    }

    int index = 0;
    int value = 0;
    std::string text;
};

/// Kinds 87 and 88: the in-place editor's selection (with applyFormats, an end below 0 is the
/// caret at -end), whether the character runs of the range are applied to the editor again,
/// the page the view showed and the view whose editor shows the figure's text.
class TextSelectionPayload : public CEditPayload {
public:
    int start = 0;
    int end = 0;
    WORD applyFormats = 0;
    WORD pageIndex = 0;
    void* view = nullptr; // the CDrawingViewLink of the view, or none
};

/// The layer of the figure, and of every member when it is a group, as a record of kind 121
/// holds it: running it puts each back on its own layer.
[[nodiscard]] std::unique_ptr<LayerPayload> MakeLayerPayload(CFigure& figure);
/// Puts the figure, and each member of a group, on the layer that the payload holds for it.
/// Members beyond the payload's list keep the group's layer.
void RestoreLayers(CFigure& figure, const LayerPayload& payload);

/// The present state of a cell, as a cell edit record (kind 104) holds it. A scaled cell keeps
/// the cell it follows.
[[nodiscard]] std::unique_ptr<CellEditPayload> MakeCellEditPayload(CCell& cell);

/// One undoable edit: a kind, the object it acts on (as a rule a figure) and the state that
/// running it establishes, as a plain value or a payload. Undo records hold the state before a
/// change; the undo history keeps them in edit steps.
class CEditRecord {
public:
    CEditRecord(int kind, CFigure* object) : m_Kind(kind), m_pObject(object) {}
    CEditRecord(int kind, CFigure* object, int value)
        : m_Kind(kind), m_pObject(object), m_Value(value)
    {
    }
    CEditRecord(int kind, CFigure* object, std::unique_ptr<CEditPayload> payload)
        : m_Kind(kind), m_pObject(object), m_pPayload(std::move(payload))
    {
    }
    CEditRecord(const CEditRecord&) = delete;
    CEditRecord& operator=(const CEditRecord&) = delete;
    ~CEditRecord() = default;

    int GetKind() const { return m_Kind; }
    CFigure* GetObject() const { return m_pObject; }
    int GetValue() const { return m_Value; }
    void SetValue(int value) { m_Value = value; }
    CEditPayload* GetPayload() const { return m_pPayload.get(); }
    /// The payload when it is of the type asked for, else none.
    template <class Payload>
    Payload* GetPayloadAs() const
    {
        return dynamic_cast<Payload*>(m_pPayload.get());
    }
    void SetPayload(std::unique_ptr<CEditPayload> payload) { m_pPayload = std::move(payload); }
    [[nodiscard]] std::unique_ptr<CEditPayload> TakePayload() { return std::move(m_pPayload); }

    /// Marks that running the record handed what it carried to the model: the record no
    /// longer names its object. What the model took is already out of the payload.
    void Detach() { m_pObject = nullptr; }

private:
    int m_Kind;
    CFigure* m_pObject;
    int m_Value = 0;
    std::unique_ptr<CEditPayload> m_pPayload;
};
