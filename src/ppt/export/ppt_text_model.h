#pragma once

#include "platform/win_types.h"

#include <cstdint>
#include <memory>
#include <vector>

class CStream;

/// A run of the writer's paragraph text model: its characters as 16-bit units, a tag byte, a
/// flag that leaves out its last unit when its paragraph asks for it, and an optional attached
/// text object. Copies are deep.
class CPptTextRun {
public:
    CPptTextRun() = default;
    CPptTextRun(std::vector<std::uint16_t> units, BYTE tag) : m_Units(std::move(units)), m_Tag(tag)
    {
    }
    CPptTextRun(const CPptTextRun& other);
    CPptTextRun& operator=(const CPptTextRun& other);
    ~CPptTextRun();

    void SetDropLast(BOOL drop) { m_DropLast = drop; }
    void Attach(std::unique_ptr<CPptTextRun> object) { m_pAttached = std::move(object); }

    /// The units written: all, or all but the last when the paragraph drops it.
    std::uint32_t GetLength(BOOL paragraphDrops) const;
    const std::vector<std::uint16_t>& GetUnits() const { return m_Units; }
    BYTE GetTag() const { return m_Tag; }
    const CPptTextRun* GetAttached() const { return m_pAttached.get(); }

private:
    std::vector<std::uint16_t> m_Units;
    BYTE m_Tag = 0;
    BOOL m_DropLast = FALSE;
    std::unique_ptr<CPptTextRun> m_pAttached;
};

/// A paragraph of runs.
struct PptTextParagraph {
    std::vector<CPptTextRun> runs;
    BOOL dropLastUnits = FALSE;
};

/// The writer's second text model: paragraphs of runs. The export writes texts from the text
/// blocks instead; this model is kept for texts built run by run.
class CPptTextModel {
public:
    std::vector<PptTextParagraph>& GetParagraphs() { return m_Paragraphs; }
    /// The running character position after every run, in order.
    std::vector<std::uint32_t> GetRunPositions() const;
    /// One TextCharsAtom with the units of every run of every paragraph; the header's length
    /// is patched to the bytes written after it.
    void WriteTextChars(CStream& stream) const;

private:
    std::vector<PptTextParagraph> m_Paragraphs;
};
