// The stored form of a group in the program's own files: its member list, then its own base.

#include "core/file_records.h"
#include "figures/figure_factory.h"
#include "figures/group_figure.h"
#include "geometry/figure/geometry_figure.h"
#include "geometry/geometry_row.h"
#include "geometry/geometry_section.h"
#include "text/text_block.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

/// The fewest bytes a stored member takes: its type code and more than a figure base's cells.
constexpr ULONGLONG kMinMemberBytes = 4 + 64;

/// The depth of the group being read, so that a file cannot nest groups beyond the stack.
int g_ReadDepth = 0;

class CReadDepthGuard {
public:
    CReadDepthGuard()
    {
        if (g_ReadDepth >= CGroupFigure::kMaxNesting)
            throw CArchiveException(CArchiveException::badSchema);
        ++g_ReadDepth;
    }
    ~CReadDepthGuard() { --g_ReadDepth; }
    CReadDepthGuard(const CReadDepthGuard&) = delete;
    CReadDepthGuard& operator=(const CReadDepthGuard&) = delete;
};

// ---- Reading ahead of the members written
//
// Writing a large page is mostly waiting for memory: each member's cells, sections, rows and
// text runs lie in their own heap blocks. While one member is written, the members after it
// are asked for, one level of pointers nearer each time, so that their blocks are in the cache
// when their turn comes. The bytes written do not depend on it.

/// The levels of a member's stored data, each reached through pointers the one before holds:
/// the figure, its section list and text block, the sections and run lists, the row lists and
/// runs, the rows.
constexpr std::size_t kStoreAheadLevels = 5;
constexpr std::size_t kStoreAheadSections = 4;
constexpr std::size_t kStoreAheadRows = 16;
constexpr std::size_t kStoreAheadRuns = 4;
constexpr std::uintptr_t kStoreCacheLine = 64;

[[gnu::always_inline]] inline void StorePrefetch(const void* address)
{
    __builtin_prefetch(address, 0, 3);
}

[[gnu::always_inline]] inline void StorePrefetchBytes(const void* begin, std::size_t size)
{
    const auto start = reinterpret_cast<std::uintptr_t>(begin);
    for (std::uintptr_t line = start & ~(kStoreCacheLine - 1); line < start + size;
         line += kStoreCacheLine)
        StorePrefetch(reinterpret_cast<const void*>(line));
}

/// The member as a geometry figure when its record walks geometry sections.
const CGeometryFigure* StoredGeometry(CFigure& figure)
{
    switch (figure.GetType()) {
    case FigureType::Geometry:
    case FigureType::Connector: return static_cast<const CGeometryFigure*>(&figure);
    default: return nullptr;
    }
}

/// Asks for one level of the member's data; the levels before it were asked for while the
/// members before were written.
void StorePrefetchLevel(CFigure& figure, std::size_t level)
{
    if (level == 0) {
        StorePrefetchBytes(&figure, sizeof(CGeometryFigure));
        return;
    }
    const CGeometryFigure* geometry = StoredGeometry(figure);
    if (!geometry)
        return;
    const auto& sections = geometry->GetSections();
    CTextBlock* text = geometry->PeekTextBlock();
    if (level == 1) {
        StorePrefetch(sections.data());
        if (text)
            StorePrefetchBytes(text, sizeof(CTextBlock));
        return;
    }
    const std::size_t sectionCount = std::min(sections.size(), kStoreAheadSections);
    if (text && level <= 3) {
        auto& runs = text->GetCharRuns();
        auto& paragraphs = text->GetParaRuns();
        if (runs.IsStored() || paragraphs.IsStored()) {
            // A run kept as its stored bytes is written from them: asking for it would make it.
            if (level == 2 && runs.IsStored())
                StorePrefetch(runs.StoredBytes());
            if (level == 2 && paragraphs.IsStored())
                StorePrefetch(paragraphs.StoredBytes());
        } else if (level == 2) {
            StorePrefetch(runs.data());
            StorePrefetch(paragraphs.data());
        } else {
            for (std::size_t r = 0; r < std::min(runs.size(), kStoreAheadRuns); ++r)
                StorePrefetchBytes(runs[r].get(), sizeof(CharRun));
            for (std::size_t r = 0; r < std::min(paragraphs.size(), kStoreAheadRuns); ++r)
                StorePrefetchBytes(paragraphs[r].get(), sizeof(ParaRun));
        }
    }
    for (std::size_t s = 0; s < sectionCount; ++s) {
        const CGeometrySection* section = sections[s].get();
        if (!section)
            continue;
        if (level == 2) {
            StorePrefetchBytes(section, sizeof(CGeometrySection));
            continue;
        }
        if (level == 3) {
            StorePrefetch(section->m_Rows.data());
            continue;
        }
        const std::size_t rowCount = std::min(section->m_Rows.size(), kStoreAheadRows);
        for (std::size_t r = 0; r < rowCount; ++r)
            StorePrefetchBytes(section->m_Rows[r].get(), sizeof(CGeometryRow));
    }
}

} // namespace

void CGroupFigure::StoreMembers(CArchiveEx& ar, int version, CFontTable* table,
                                const std::vector<FontDescription>* fonts)
{
    const CEmptyTextStoreScope emptyText; // the members' default empty texts share one block
    ar.WriteLong(static_cast<LONG>(m_Children.size()));
    const std::size_t count = m_Children.size();
    for (std::size_t k = 0; k < count; ++k) {
        // The deepest level first: the member written next needs it soonest.
        for (std::size_t level = kStoreAheadLevels; level-- > 0;) {
            const std::size_t ahead = k + kStoreAheadLevels - level;
            if (ahead < count && m_Children[ahead])
                StorePrefetchLevel(*m_Children[ahead], level);
        }
        CFigure& child = *m_Children[k];
        // Before the member is written: writing merges its runs, or adds one to a text
        // without, and the table is that of the runs as they were.
        if (table && fonts)
            child.CollectFonts(*table, *fonts);
        ar.WriteLong(static_cast<LONG>(child.GetType()));
        child.SerializeFile(ar, version);
    }
    CFigure::SerializeFile(ar, version);
}

void CGroupFigure::StoreCollectingFonts(CArchiveEx& ar, int version, CFontTable& table,
                                        const std::vector<FontDescription>& fonts)
{
    StoreMembers(ar, version, &table, &fonts);
}

void CGroupFigure::SerializeFile(CArchiveEx& ar, int version)
{
    if (ar.IsStoring()) {
        StoreMembers(ar, version, nullptr, nullptr);
        return;
    }

    CReadDepthGuard depth;
    const LONG count = ReadRecordCount(ar, kMinMemberBytes);
    for (LONG i = 0; i < count; ++i) {
        LONG typeCode = 0;
        ar.ReadLong(typeCode);
        std::unique_ptr<CFigure> member = CreateFigureOfType(typeCode);
        if (!member)
            throw CArchiveException(CArchiveException::badSchema);
        member->SerializeFile(ar, version);
        InsertChild(m_Children.size(), std::move(member)); // file order, guides included
    }
    CFigure::SerializeFile(ar, version);
}
