#pragma once

#include "core/geometric_types.h"
#include "platform/win_types.h"
#include "ppt/export/escher_blip_store.h"

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

class CConnectorRuleList;
class CEscherPropertyList;
class CEscherWriter;
class CMemoryStream;
class CRgbColor;
class CStream;

/// Named stream positions to come back to: 32-bit keys with 32-bit values.
class CEscherOffsetTable {
public:
    virtual ~CEscherOffsetTable() = default;

    /// Appends without looking for the key.
    void Add(std::uint32_t key, std::uint32_t value);
    /// Replaces the value of the first mark with the key, or appends.
    void Set(std::uint32_t key, std::uint32_t value);
    /// The value of the first mark with the key, 0 when none.
    std::uint32_t Lookup(std::uint32_t key) const;
    BOOL Contains(std::uint32_t key) const;
    /// Deletes every mark with the key.
    void Remove(std::uint32_t key);
    /// Sets the value and answers the old one (0 when the key was new).
    std::uint32_t Replace(std::uint32_t key, std::uint32_t value);

protected:
    /// Every mark at the position or after it moves by the amount.
    void MoveMarksFrom(std::uint32_t position, std::uint32_t amount);

private:
    std::vector<std::pair<std::uint32_t, std::uint32_t>> m_Marks;
};

/// Writes the shape's client anchor for CEscherWriter::BeginGroup.
class IEscherClientAnchorWriter {
public:
    virtual ~IEscherClientAnchorWriter() = default;
    virtual void WriteClientAnchor(CEscherWriter& writer, const CLongRect& anchor) = 0;
};

/// Writes the shape's client data for CEscherWriter::BeginGroup.
class IEscherClientDataWriter {
public:
    virtual ~IEscherClientDataWriter() = default;
    virtual void WriteClientData(CEscherWriter& writer) = 0;
};

/// What the writer keeps beside the records of a drawing: the connector rules, written as a
/// SolverContainer into the writer's stream when the extras go.
class CEscherWriterExtras {
public:
    explicit CEscherWriterExtras(CEscherWriter& writer) : m_Writer(writer) {}
    CEscherWriterExtras(const CEscherWriterExtras&) = delete;
    CEscherWriterExtras& operator=(const CEscherWriterExtras&) = delete;
    virtual ~CEscherWriterExtras();

    /// The rule list, made on first use.
    CConnectorRuleList& GetRuleList();
    IEscherClientAnchorWriter* m_AnchorWriter = nullptr;
    IEscherClientDataWriter* m_DataWriter = nullptr;

private:
    CEscherWriter& m_Writer;
    std::unique_ptr<CConnectorRuleList> m_Rules;
};

/// A shape's rotation (1/100 degree) and rectangle, as CEscherWriter::GetRotatedRect moves them.
struct EscherShapeRecord {
    LONG rotation = 0;
    CLongRect rect;
};

/// Writes Office drawing records into a stream: containers whose lengths are patched when they
/// close, shape ids counted per drawing in clusters of 1024, groups, named marks, and gaps
/// opened in what was written. The picture store of the drawings is written at Finish.
class CEscherWriter : public CEscherOffsetTable {
public:
    static constexpr std::uint32_t kMarkDrawingGroup = 0x10000;
    static constexpr std::uint32_t kMarkNextCluster = 0x10001;
    static constexpr std::uint32_t kMarkDrawing = 0x20000;
    static constexpr std::uint32_t kMarkBlipStore = 0x30000;
    static constexpr std::uint32_t kMarkEnd = 0x40000;
    static constexpr std::uint32_t kMarkGroupRect = 0x50000;
    static constexpr std::uint32_t kMarkGroupAnchor = 0x60000;
    static constexpr std::uint32_t kPptMark = 0x80000000;

    static constexpr std::uint16_t kDggContainer = 0xF000;
    static constexpr std::uint16_t kBStoreContainer = 0xF001;
    static constexpr std::uint16_t kDgContainer = 0xF002;
    static constexpr std::uint16_t kSpgrContainer = 0xF003;
    static constexpr std::uint16_t kSpContainer = 0xF004;

    CEscherWriter(CStream& stream, int drawingCount);
    ~CEscherWriter() override;

    CStream& GetStream() const { return m_Stream; }
    CEscherBlipStore& GetBlipStore() { return m_BlipStore; }
    CEscherWriterExtras& GetExtras() { return *m_Extras; }

    void WriteAtomHeader(std::uint32_t length, std::uint16_t type, std::uint16_t version,
                         std::uint16_t instance);
    /// Opens n bytes of room at the position (see the definition).
    virtual void InsertSpace(std::uint32_t size, BOOL inclusive);
    virtual void OpenContainer(std::uint16_t type, std::uint16_t instance);
    virtual void CloseContainer();

    void BeginRecord();
    void EndRecord(std::uint16_t type, std::uint16_t version, std::uint16_t instance);
    void AddPptMark(std::uint32_t key, std::uint32_t value) { Add(key | kPptMark, value); }
    BOOL SeekToMark(std::uint32_t key);
    BOOL SeekToPptMark(std::uint32_t key) { return SeekToMark(key | kPptMark); }
    BOOL PatchPptMark(std::uint32_t key, std::uint32_t value);

    std::uint32_t NewShapeId();
    void WriteShapeAtom(std::uint16_t shapeType, std::uint32_t flags, std::uint32_t id);
    void WriteClientAnchor(const CLongRect& rect);
    void WriteChildAnchor(const CLongRect& rect);
    void AddGroupShape(const CLongRect* rect, LONG rotation, CStream* clientData,
                       const CLongRect* anchor, BOOL flipX, BOOL flipY);
    void EndGroup();
    void SetGroupRect(int depth, const CLongRect& rect);
    void SetGroupAnchor(int depth, const CLongRect& rect);
    /// Completes the drawing group: the FDGG's totals and the picture store after it.
    void Finish(CStream* blipStream);

    static DWORD ToEscherColor(DWORD color, BOOL swap);
    static DWORD FromRgbColor(const CRgbColor& color, BOOL keep = FALSE);
    /// Looks for a record of the type from the position on, entering containers; stays at its
    /// header when found, else returns to where it was.
    BOOL FindRecordType(std::uint16_t type);
    /// Moves the record's rectangle so that it turns about its centre and adds the rotation.
    static void GetRotatedRect(EscherShapeRecord& record, CEscherPropertyList& properties);
    /// An SpContainer with only an FSP of type 1.
    void WriteEmptyShape();
    /// Opens a group whose client anchor and data come from the extras' hooks.
    void BeginGroup(const CLongRect& rect, const CEscherPropertyList* properties,
                    const CLongRect& anchor);
    /// A shape inside a group: FSP with the child flag, its properties and a child anchor.
    void WriteShapeAsGroupChild(std::uint16_t shapeType, std::uint32_t flags,
                                const CEscherPropertyList* properties, const CLongRect& rect);

    int GetDepth() const { return static_cast<int>(m_Stack.size()); }
    int GetGroupDepth() const { return m_GroupDepth; }
    std::uint32_t GetClusterCount() const { return m_ClusterCount; }
    std::uint32_t GetNextShapeId() const { return m_NextShapeId; }
    std::uint32_t GetLastShapeId() const { return m_LastShapeId; }
    std::uint32_t GetShapeCount() const { return m_ShapeCount; }
    std::uint32_t GetTotalShapes() const { return m_TotalShapes; }

protected:
    struct OpenEntry {
        std::uint32_t lengthPosition;
        std::uint16_t type;
    };

    /// Overwrites bytes written before (little-endian fields) straight in a memory stream,
    /// leaving the position; FALSE when the stream is of another kind, swaps bytes, or does
    /// not take the patch in place: the caller then seeks and writes.
    BOOL PatchInPlace(std::uint32_t at, const BYTE* bytes, std::uint32_t count);
    /// Writes the 32-bit value at the position and comes back, in place when possible.
    void PatchUInt32(std::uint32_t at, std::uint32_t value);

    /// The rectangle's left, top, right and bottom as 32-bit values, in one write.
    void WriteLongs(const CLongRect& rect);
    /// Its top, left, right and bottom as 16-bit values, in one write.
    void WriteShorts(const CLongRect& rect);
    /// Pushes the container whose header was just written.
    void PushContainer(std::uint16_t type);
    /// Starts a drawing: FDG atom and its mark.
    void StartDrawing();
    /// Writes the drawing's shape count and last id into its FDG.
    void CompleteDrawing();

    CEscherBlipStore m_BlipStore{2};
    CStream& m_Stream;
    /// The stream when it is a memory stream, whose records are patched in place.
    CMemoryStream* m_Memory = nullptr;
    std::unique_ptr<CEscherWriterExtras> m_Extras;
    std::uint32_t m_StartPosition = 0;
    std::vector<OpenEntry> m_Stack;
    int m_DrawingCount = 0;
    std::uint32_t m_ClusterCount = 0;
    std::uint32_t m_DrawingsWritten = 0;
    std::uint32_t m_NextShapeId = 0;
    std::uint32_t m_LastShapeId = 0;
    std::uint32_t m_ShapeCount = 0;
    std::uint32_t m_IdsUsed = 0;
    std::uint32_t m_TotalShapes = 0;
    std::uint32_t m_RecordStart = 0;
    int m_GroupDepth = 0;
    BOOL m_InGroup = FALSE;
    BOOL m_InDrawingGroup = FALSE;
    BOOL m_InDrawing = FALSE;
    /// Where each open group's rectangle and client anchor were written, by depth: kept apart
    /// from the named marks, as every group sets and drops them; kNoMark when not written.
    static constexpr std::uint32_t kNoMark = 0xFFFFFFFF;
    std::vector<std::uint32_t> m_GroupRectMarks;
    std::vector<std::uint32_t> m_GroupAnchorMarks;
    static void SetGroupMark(std::vector<std::uint32_t>& marks, int depth, std::uint32_t at);
    static std::uint32_t GroupMark(const std::vector<std::uint32_t>& marks, int depth);
    /// A group inside a group is placed by a child anchor in its parent's frame, as readers
    /// of presentations expect of every shape in a group, rather than a client anchor.
    BOOL m_ChildAnchorsInGroups = FALSE;
};

/// The writer of the PowerPoint document stream: PowerPoint containers share the stack, the
/// drawings' cluster entries are collected apart and the drawing group is written at the end.
class CPptEscherWriter : public CEscherWriter {
public:
    CPptEscherWriter(CStream& stream, int drawingCount);
    ~CPptEscherWriter() override;

    void OpenContainer(std::uint16_t type, std::uint16_t instance) override;
    void CloseContainer() override;

    /// The PPDrawingGroup record's size with its header.
    std::uint32_t GetDrawingGroupSize() const;
    /// The PPDrawingGroup record: DggContainer with FDGG, picture store, the default property
    /// table and SplitMenuColors.
    void WriteDrawingGroup(CStream& stream);

    CMemoryStream& GetClusterStream() { return *m_Clusters; }

private:
    std::unique_ptr<CMemoryStream> m_Clusters;
};
