/*
 * Holds three kinds of small value: gradients whose copies share one counted record, lists of name
 * and value texts, and conversions between inclusive and exclusive rectangles. Copying a gradient
 * only raises the record's count; the setters and the stream read call MakeUnique first, so a
 * change stays in the value it was made on. The count is a plain integer, so gradients that share
 * a record need outside locking when threads use them. A pair list owns its entries one by one and
 * copies them deeply.
 */
#include "storage/object/small_values.h"

#include "storage/stream/stream.h"

#include <algorithm>

namespace {

/// The list stream form refuses counts beyond this: every entry costs memory, and the stream
/// carries nothing else of them.
constexpr std::uint32_t kMaxStreamedPairs = 1U << 16;

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

/// One word at the position: a text in double quotes (without them), or the characters up to a
/// blank, '=' or the end. The position moves past it.
std::string ReadValueWord(std::string_view text, std::size_t& position)
{
    // A quote counts only as the first character, so ab"c" keeps its quotes while "a b" gives a b.
    // Without a closing quote the word runs to the end of the text, and a quoted word cannot
    // itself hold a quote.
    std::string word;
    if (position < text.size() && text[position] == '"') {
        ++position;
        while (position < text.size() && text[position] != '"')
            word += text[position++];
        if (position < text.size())
            ++position; // the closing quote
        return word;
    }
    // This word may be empty when the position already stands at '=', a blank or the end. Parse
    // relies on that for items such as =x and x=.
    while (position < text.size() && !IsBlank(text[position]) && text[position] != '=')
        word += text[position++];
    return word;
}

} // namespace

// CGradient

CGradient::CGradient() : m_Data(new GradientData) {}

CGradient::CGradient(std::uint32_t style) : m_Data(new GradientData)
{
    m_Data->m_Style = style;
}

CGradient::CGradient(std::uint32_t style, const CRgbColor& start, const CRgbColor& end)
    : m_Data(new GradientData)
{
    m_Data->m_Style = style;
    m_Data->m_StartColor = start;
    m_Data->m_EndColor = end;
}

CGradient::CGradient(const CGradient& other) : m_Data(other.m_Data)
{
    ++m_Data->m_RefCount;
}

CGradient& CGradient::operator=(const CGradient& other)
{
    ++other.m_Data->m_RefCount; // first, so that assigning a value to itself keeps its record
    // Assigning a value to itself with a count of 1 goes to 2 above and back to 1 here.
    Release();
    m_Data = other.m_Data;
    return *this;
}

CGradient::~CGradient()
{
    Release();
}

// The last holder deletes the record, and any other holder only lowers the count. m_Data keeps its
// old address, which may now be freed, so the caller must set it anew at once or be at the end of
// its life.
void CGradient::Release()
{
    if (m_Data->m_RefCount == 1)
        delete m_Data;
    else
        --m_Data->m_RefCount;
}

void CGradient::MakeUnique()
{
    if (m_Data->m_RefCount == 1)
        return;
    // With three holders the old record drops to 2 and stays with the other two. The copy takes
    // that 2 along with the fields, so its count must then be set to 1 for its single holder.
    --m_Data->m_RefCount;
    m_Data = new GradientData(*m_Data);
    m_Data->m_RefCount = 1;
}

void CGradient::SetStyle(std::uint32_t style)
{
    MakeUnique();
    m_Data->m_Style = style;
}

void CGradient::SetStartColor(const CRgbColor& color)
{
    MakeUnique();
    m_Data->m_StartColor = color;
}

void CGradient::SetEndColor(const CRgbColor& color)
{
    MakeUnique();
    m_Data->m_EndColor = color;
}

void CGradient::SetAngle(std::int16_t angle)
{
    MakeUnique();
    m_Data->m_Angle = angle;
}

void CGradient::SetBorder(std::int16_t border)
{
    MakeUnique();
    m_Data->m_Border = border;
}

void CGradient::SetOffsetX(std::int16_t offset)
{
    MakeUnique();
    m_Data->m_OffsetX = offset;
}

void CGradient::SetOffsetY(std::int16_t offset)
{
    MakeUnique();
    m_Data->m_OffsetY = offset;
}

void CGradient::SetStartIntensity(std::int16_t intensity)
{
    MakeUnique();
    m_Data->m_StartIntensity = intensity;
}

void CGradient::SetEndIntensity(std::int16_t intensity)
{
    MakeUnique();
    m_Data->m_EndIntensity = intensity;
}

void CGradient::SetStepCount(std::int16_t count)
{
    MakeUnique();
    m_Data->m_StepCount = count;
}

bool operator==(const CGradient& a, const CGradient& b)
{
    if (a.m_Data == b.m_Data)
        return true;
    const GradientData& x = *a.m_Data;
    const GradientData& y = *b.m_Data;
    // m_RefCount is left out: it tells how many values hold the record, not what the gradient is.
    return x.m_Style == y.m_Style && x.m_StartColor == y.m_StartColor &&
           x.m_EndColor == y.m_EndColor && x.m_Angle == y.m_Angle && x.m_Border == y.m_Border &&
           x.m_OffsetX == y.m_OffsetX && x.m_OffsetY == y.m_OffsetY &&
           x.m_StartIntensity == y.m_StartIntensity && x.m_EndIntensity == y.m_EndIntensity &&
           x.m_StepCount == y.m_StepCount;
}

CStream& operator<<(CStream& stream, const CGradient& gradient)
{
    const GradientData& data = *gradient.m_Data;
    // Only the low 16 bits of the style travel, so 0x10002 is read back as 2.
    stream.WriteUInt16(static_cast<std::uint16_t>(data.m_Style));
    data.m_StartColor.WriteRecord(stream);
    data.m_EndColor.WriteRecord(stream);
    for (const std::int16_t value : {data.m_Angle, data.m_Border, data.m_OffsetX, data.m_OffsetY,
                                     data.m_StartIntensity, data.m_EndIntensity, data.m_StepCount})
        stream.WriteShort(value);
    return stream;
}

CStream& operator>>(CStream& stream, CGradient& gradient)
{
    // The fields are overwritten in place below, so a shared record has to be split off first, or
    // all its other holders would change too.
    gradient.MakeUnique();
    GradientData& data = *gradient.m_Data;
    std::uint16_t style = 0;
    stream.ReadUInt16(style);
    data.m_Style = style;
    data.m_StartColor.ReadRecord(stream);
    data.m_EndColor.ReadRecord(stream);
    // The order must match the list in operator<<, since the stream carries no field names.
    for (std::int16_t* field : {&data.m_Angle, &data.m_Border, &data.m_OffsetX, &data.m_OffsetY,
                                &data.m_StartIntensity, &data.m_EndIntensity, &data.m_StepCount})
        stream.ReadShort(*field);
    return stream;
}

// CStringPairList

CStringPairList::CStringPairList(const CStringPairList& other)
{
    *this = other;
}

CStringPairList& CStringPairList::operator=(const CStringPairList& other)
{
    // Clear would destroy the entries of the source if both were the same list.
    if (this == &other)
        return *this;
    Clear();
    for (const auto& pair : other.m_Pairs)
        Append(*pair);
    return *this;
}

void CStringPairList::Insert(std::size_t position, const StringPair& pair)
{
    // A position of 9 in a list of 2 becomes 2, the end. The entry is copied before the vector
    // shifts, so pair may itself be an entry of this list.
    const std::size_t at = std::min(position, m_Pairs.size());
    m_Pairs.insert(m_Pairs.begin() + static_cast<std::ptrdiff_t>(at),
                   std::make_unique<StringPair>(pair));
}

void CStringPairList::Append(std::string_view name, std::string_view value)
{
    Append(StringPair{std::string(name), std::string(value)});
}

std::string CStringPairList::Join() const
{
    std::string text;
    for (std::size_t i = 0; i < m_Pairs.size(); ++i) {
        if (i > 0)
            text += ' ';
        text += m_Pairs[i]->m_Name;
        text += m_Pairs[i]->m_Value;
    }
    return text;
}

std::size_t CStringPairList::Parse(std::string_view text)
{
    std::size_t count = 0;
    std::size_t position = 0;
    for (;;) {
        while (position < text.size() && IsBlank(text[position]))
            ++position;
        if (position >= text.size())
            break;
        const std::size_t start = position;
        // The text a=1 "b c"="d=e" x gives (a, 1), (b c, d=e) and x with an empty value. Blanks
        // around '=' split an item: a = 1 gives three, namely a, one with both texts empty, and 1.
        StringPair pair;
        pair.m_Name = ReadValueWord(text, position);
        if (position < text.size() && text[position] == '=') {
            ++position;
            pair.m_Value = ReadValueWord(text, position);
        }
        if (position == start)
            ++position; // a stray character: skipped, so that reading always goes on
        Append(pair);
        ++count;
    }
    return count;
}

CStream& operator<<(CStream& stream, const CStringPairList& list)
{
    stream.WriteUInt(static_cast<std::uint32_t>(list.m_Pairs.size()));
    return stream;
}

CStream& operator>>(CStream& stream, CStringPairList& list)
{
    std::uint32_t count = 0;
    stream.ReadUInt(count);
    if (stream.GetError() != kStreamNoError || stream.IsEof())
        return stream;
    // A count of 65536 still passes, and 65537 is refused before any entry is made, so the list
    // stays as it was.
    if (count > kMaxStreamedPairs) {
        stream.SetError(kStreamWrongFormat);
        return stream;
    }
    // The entries go behind those the list already holds, as reading does not clear it.
    for (std::uint32_t i = 0; i < count; ++i)
        list.Append(StringPair{});
    return stream;
}

// Rectangles

RECT LongRectToRect(const CLongRect& rect)
{
    RECT result;
    result.left = rect.left;
    result.top = rect.top;
    // The inclusive right side 19 with left 10 becomes 20, a width of 10. The empty marker has to
    // be tested first, because it is no coordinate to add 1 to.
    result.right = rect.right == CLongRect::kEmpty ? rect.left : rect.right + 1;
    result.bottom = rect.bottom == CLongRect::kEmpty ? rect.top : rect.bottom + 1;
    return result;
}

CLongRect RectToLongRect(const RECT& rect)
{
    CLongRect result;
    result.left = rect.left;
    result.top = rect.top;
    // Right 20 with left 10 becomes 19. With right equal to left, result.right keeps the value the
    // constructor gave it, since left - 1 would not mark an empty side.
    if (rect.right != rect.left)
        result.right = rect.right - 1;
    if (rect.bottom != rect.top)
        result.bottom = rect.bottom - 1;
    return result;
}
