#pragma once

#include "core/geometric_types.h"
#include "platform/win_types.h"
#include "storage/stream/rgb_color.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class CStream;

/// The shared record of a gradient. The count of holders is 32-bit, so that any number of
/// copies share one record and it is freed exactly once.
struct GradientData {
    std::uint32_t m_RefCount = 1;
    std::uint32_t m_Style = 0;
    CRgbColor m_StartColor{0};
    CRgbColor m_EndColor{0xFFFFFF};
    std::int16_t m_Angle = 0;
    std::int16_t m_Border = 0;
    std::int16_t m_OffsetX = 50;
    std::int16_t m_OffsetY = 50;
    std::int16_t m_StartIntensity = 100;
    std::int16_t m_EndIntensity = 100;
    std::int16_t m_StepCount = 0;
};

/// A gradient value: copies share one record until one of them changes (copy on write).
class CGradient {
public:
    CGradient();
    explicit CGradient(std::uint32_t style);
    CGradient(std::uint32_t style, const CRgbColor& start, const CRgbColor& end);
    CGradient(const CGradient& other);
    CGradient& operator=(const CGradient& other);
    ~CGradient();

    /// Gives this value a record of its own when the record is shared.
    void MakeUnique();
    /// True when both share one record.
    bool SharesRecordWith(const CGradient& other) const { return m_Data == other.m_Data; }
    std::uint32_t GetRefCount() const { return m_Data->m_RefCount; }

    std::uint32_t GetStyle() const { return m_Data->m_Style; }
    CRgbColor GetStartColor() const { return m_Data->m_StartColor; }
    CRgbColor GetEndColor() const { return m_Data->m_EndColor; }
    std::int16_t GetAngle() const { return m_Data->m_Angle; }
    std::int16_t GetBorder() const { return m_Data->m_Border; }
    std::int16_t GetOffsetX() const { return m_Data->m_OffsetX; }
    std::int16_t GetOffsetY() const { return m_Data->m_OffsetY; }
    std::int16_t GetStartIntensity() const { return m_Data->m_StartIntensity; }
    std::int16_t GetEndIntensity() const { return m_Data->m_EndIntensity; }
    std::int16_t GetStepCount() const { return m_Data->m_StepCount; }

    void SetStyle(std::uint32_t style);
    void SetStartColor(const CRgbColor& color);
    void SetEndColor(const CRgbColor& color);
    void SetAngle(std::int16_t angle);
    void SetBorder(std::int16_t border);
    void SetOffsetX(std::int16_t offset);
    void SetOffsetY(std::int16_t offset);
    void SetStartIntensity(std::int16_t intensity);
    void SetEndIntensity(std::int16_t intensity);
    void SetStepCount(std::int16_t count);

    /// Equal when every field is equal (or the record is shared).
    friend bool operator==(const CGradient& a, const CGradient& b);

    /// The style as 16 bits, both colours as colour records, then the seven 16-bit fields.
    friend CStream& operator<<(CStream& stream, const CGradient& gradient);
    friend CStream& operator>>(CStream& stream, CGradient& gradient);

private:
    void Release();

    GradientData* m_Data;
};

/// A name and a value text.
struct StringPair {
    std::string m_Name;
    std::string m_Value;
};

/// A list of name and value texts.
class CStringPairList {
public:
    CStringPairList() = default;
    CStringPairList(const CStringPairList& other);
    CStringPairList& operator=(const CStringPairList& other);

    void Clear() { m_Pairs.clear(); }
    std::size_t GetCount() const { return m_Pairs.size(); }
    const StringPair& operator[](std::size_t index) const { return *m_Pairs.at(index); }
    const std::string& GetName(std::size_t index) const { return m_Pairs.at(index)->m_Name; }
    const std::string& GetValue(std::size_t index) const { return m_Pairs.at(index)->m_Value; }
    /// A copy of the entry at the position (at the end when beyond it).
    void Insert(std::size_t position, const StringPair& pair);
    void Append(const StringPair& pair) { Insert(m_Pairs.size(), pair); }
    void Append(std::string_view name, std::string_view value);
    /// The entries in order, one blank between them; each is its name followed directly by its
    /// value.
    std::string Join() const;
    /// Appends the items of a text of blank-separated "name" and "name=value" items; a name or
    /// a value in double quotes may hold blanks and '='. Answers the number of items read.
    std::size_t Parse(std::string_view text);

    /// Only the 32-bit count travels; read entries are empty.
    friend CStream& operator<<(CStream& stream, const CStringPairList& list);
    friend CStream& operator>>(CStream& stream, CStringPairList& list);

private:
    std::vector<std::unique_ptr<StringPair>> m_Pairs;
};

/// An inclusive long rectangle as an exclusive rectangle: an empty side ends where it starts.
RECT LongRectToRect(const CLongRect& rect);
/// An exclusive rectangle as an inclusive long rectangle: a side of no extent is empty.
CLongRect RectToLongRect(const RECT& rect);

/// A 32-bit value that may be absent.
struct COptionalLong {
    std::int32_t m_Value = 0;
    std::int32_t m_IsSet = 0;

    /// Equal when both are absent, or both present with equal values.
    friend bool operator==(const COptionalLong& a, const COptionalLong& b)
    {
        return a.m_IsSet == b.m_IsSet && (a.m_IsSet == 0 || a.m_Value == b.m_Value);
    }
};
