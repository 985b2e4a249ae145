#pragma once

#include "core/geometric_types.h"
#include "platform/win_types.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

class CEscherBlipStore;
class CFigure;
class CGeometrySection;
class CStream;
struct FillFormat;
struct LineFormat;

/// The property table (FOPT record) of one shape under construction: one entry per property
/// id, written sorted by id with the complex data after the fixed part.
class CEscherPropertyList {
public:
    static constexpr std::uint16_t kBlipFlag = 0x4000;
    static constexpr std::uint16_t kComplexFlag = 0x8000;
    static constexpr std::uint16_t kIdMask = 0x3FFF;

    /// A list that cannot write pictures.
    CEscherPropertyList();
    /// A list that writes pictures and fill patterns into the store and the pictures stream.
    CEscherPropertyList(CEscherBlipStore* store, CStream* pictures, const CLongRect& anchor);
    CEscherPropertyList(const CEscherPropertyList&) = delete;
    CEscherPropertyList& operator=(const CEscherPropertyList&) = delete;
    ~CEscherPropertyList();

    /// Empties the list for another shape and keeps its memory, so that a writer reusing one
    /// list allocates nothing per shape. With a store, a pictures stream and an anchor the
    /// list then writes pictures as the second constructor's does; without, it writes none.
    void Reset(CEscherBlipStore* store = nullptr, CStream* pictures = nullptr,
               const CLongRect* anchor = nullptr);

    /// Sets a property, replacing any entry of the same id; the list owns the complex data.
    void AddProperty(std::uint16_t id, BOOL blip, std::uint32_t value,
                     std::vector<BYTE> complex = {});
    void AddSimple(std::uint16_t id, std::uint32_t value, BOOL blip = FALSE)
    {
        // Most ids are new to the list, which has room: appended without a search or a call,
        // as every shape adds a few dozen.
        const std::uint64_t bit = IdBit(id);
        if (!blip && (m_IdBits & bit) == 0 && m_Entries.size() < m_Entries.capacity()) {
            m_IdBits |= bit;
            m_BodyLength += 6;
            m_Entries.push_back(Entry{id, value, 0, 0});
            return;
        }
        AddComplexRoom(id, blip, value, 0);
    }
    /// The FOPT record: header (count << 4 | version, 0xF00B, body length), the entries by id,
    /// then their complex data in that order.
    void Write(CStream& stream, std::uint16_t version) const;
    BOOL Find(std::uint16_t id, std::uint32_t* value) const;
    void Clear();

    int GetCount() const { return static_cast<int>(m_Entries.size()); }
    std::uint32_t GetBodyLength() const { return m_BodyLength; }
    BOOL HasComplexData() const { return m_HasComplex; }

    /// Rotation in 1/100 degree as whole degrees in 16.16 fixed point; nothing for 0.
    void AddRotation(LONG angle);
    /// The fill of the format; pattern fills become pattern blips when the list writes pictures.
    /// anyFilled tells whether some geometry section is both filled and visible.
    void AddFillProperties(const FillFormat& fill, std::span<const COLORREF> colors,
                           BOOL anyFilled);
    /// The figure's fill, line and shadow.
    void AddFillProperties(CFigure* figure, std::span<const COLORREF> colors,
                           CGeometrySection* section = nullptr);
    /// The line; openPath tells that the section exists, is not closed and not filled.
    void AddLineProperties(const LineFormat& line, std::span<const COLORREF> colors, BOOL openPath);
    void AddLineProperties(CFigure* figure, std::span<const COLORREF> colors,
                           CGeometrySection* section = nullptr);
    void AddShadowProperties(const FillFormat& fill, std::span<const COLORREF> colors);
    void AddShadowProperties(CFigure* figure, std::span<const COLORREF> colors);
    /// The vertices and segments of the visible geometry sections in the figure's local
    /// coordinates × 2.26 plus the offsets, with geoRight and geoBottom from the anchor.
    void AddGeometry(CFigure* figure, const CLongRect& anchor, double xOffset, double yOffset);
    /// Vertices and segments of point lists (sections of local points, each open), with the
    /// points scaled by 576 / 254 and shifted by the offsets.
    void AddPolylineGeometry(std::span<const std::vector<CDPoint>> sections, const CLongRect& rect,
                             double xOffset, double yOffset);
    /// Vertices and segments from sections of already scaled points; geoRight and geoBottom
    /// exchanged when swapBox.
    void AddGeometryPoints(std::span<const std::vector<CDPoint>> sections, BOOL closeSections,
                           const CLongRect& anchor, BOOL swapBox);
    /// The pib of the figure's picture; FALSE when the list writes no pictures or the picture
    /// gave no blip (the shape then stays an empty frame).
    BOOL AddPictureBlip(CFigure* figure);

private:
    /// Write's form for byte-swapped streams and long lists, one field at a time.
    void WriteFieldByField(CStream& stream, std::uint16_t header) const;
    /// Sets a property whose complex data is `length` bytes, replacing any entry of the same
    /// id, and answers where those bytes go; the room stays valid until the next complex
    /// property is added.
    BYTE* AddComplexRoom(std::uint16_t id, BOOL blip, std::uint32_t value, std::uint32_t length);
    /// Vertices and segments of the sections in m_SectionSizes over the points in m_Points.
    void AddOutline(BOOL closeSections, const CLongRect& anchor, BOOL swapBox);

    /// A property; its complex data are the `length` bytes at `offset` in m_Complex.
    struct Entry {
        std::uint16_t id = 0;
        std::uint32_t value = 0;
        std::uint32_t offset = 0;
        std::uint32_t length = 0;
    };
    const BYTE* ComplexOf(const Entry& entry) const { return m_Complex.data() + entry.offset; }
    /// The bit of m_IdBits standing for the id: the ids of one shape's list mostly differ.
    static std::uint64_t IdBit(std::uint16_t id)
    {
        const unsigned key = id & kIdMask;
        return std::uint64_t{1} << ((key ^ (key >> 3)) & 63);
    }

    std::vector<Entry> m_Entries;
    /// The complex data of every entry, one after another (a replaced entry's stay unused).
    std::vector<BYTE> m_Complex;
    /// The points of an outline being added, its sections' point counts in order.
    std::vector<CDPoint> m_Points;
    std::vector<std::uint32_t> m_SectionSizes;
    /// The IdBit of every id in the list: a new id whose bit is clear needs no search.
    std::uint64_t m_IdBits = 0;
    std::uint32_t m_BodyLength = 0;
    BOOL m_HasComplex = FALSE;
    CEscherBlipStore* m_Store = nullptr;
    CStream* m_Pictures = nullptr;
    CLongRect m_Anchor;
    BOOL m_HasAnchor = FALSE;
};

/// The connector rules of one drawing: its shapes by tag, and rules naming three of them.
class CConnectorRuleList {
public:
    void AddShape(BYTE tag, std::uint32_t shapeId);
    void AddRule(BYTE tagA, BYTE tagB, BYTE tagC, std::int32_t siteA, std::int32_t siteB);
    int GetShapeCount() const { return static_cast<int>(m_Shapes.size()); }
    /// A SolverContainer of FConnectorRule records; nothing without rules.
    void Write(CStream& stream) const;

private:
    struct Shape {
        BYTE tag = 0;
        std::uint32_t id = 0;
    };
    struct Rule {
        BYTE tags[3] = {};
        std::int32_t sites[2] = {};
    };
    std::uint32_t FindShapeId(BYTE tag) const;

    std::vector<Shape> m_Shapes;
    std::vector<Rule> m_Rules;
};
