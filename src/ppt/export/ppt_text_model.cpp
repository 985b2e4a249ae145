/*
 * Measures and writes text that is built as paragraphs of runs. CPptTextRun::GetLength decides how
 * many units of a run count, and both the position list and the text atom go through it, so the
 * positions agree with the characters written.
 */
#include "ppt/export/ppt_text_model.h"

#include "storage/stream/stream.h"

// The attached object is itself a run, so make_unique comes back here and clones the whole chain.
CPptTextRun::CPptTextRun(const CPptTextRun& other)
    : m_Units(other.m_Units), m_Tag(other.m_Tag), m_DropLast(other.m_DropLast),
      m_pAttached(other.m_pAttached ? std::make_unique<CPptTextRun>(*other.m_pAttached) : nullptr)
{
}

CPptTextRun& CPptTextRun::operator=(const CPptTextRun& other)
{
    if (this == &other)
        return *this;
    m_Units = other.m_Units;
    m_Tag = other.m_Tag;
    m_DropLast = other.m_DropLast;
    m_pAttached = other.m_pAttached ? std::make_unique<CPptTextRun>(*other.m_pAttached) : nullptr;
    return *this;
}

CPptTextRun::~CPptTextRun() = default;

std::uint32_t CPptTextRun::GetLength(BOOL paragraphDrops) const
{
    const auto size = static_cast<std::uint32_t>(m_Units.size());
    // A flagged run of 5 units counts 4; the size test keeps an empty run from wrapping below 0.
    return paragraphDrops && m_DropLast && size > 0 ? size - 1 : size;
}

std::vector<std::uint32_t> CPptTextModel::GetRunPositions() const
{
    std::vector<std::uint32_t> positions;
    std::uint32_t position = 0;
    for (const PptTextParagraph& paragraph : m_Paragraphs)
        for (const CPptTextRun& run : paragraph.runs) {
            // Runs of 3 and 4 units give 3 and 7: ends, not starts.
            position += run.GetLength(paragraph.dropLastUnits);
            positions.push_back(position);
        }
    return positions;
}

void CPptTextModel::WriteTextChars(CStream& stream) const
{
    const std::uint32_t start = stream.Tell();
    stream.WriteUInt16(0);
    stream.WriteUInt16(4000);
    stream.WriteUInt32(0);
    for (const PptTextParagraph& paragraph : m_Paragraphs)
        for (const CPptTextRun& run : paragraph.runs) {
            const std::uint32_t length = run.GetLength(paragraph.dropLastUnits);
            for (std::uint32_t i = 0; i < length; ++i)
                stream.WriteUInt16(run.GetUnits()[i]);
        }
    const std::uint32_t end = stream.Tell();
    stream.Seek(start + 4);
    // The 8 header bytes are not counted: 10 units give 20.
    stream.WriteUInt32(end - start - 8);
    stream.Seek(end);
}
