// The stored form of a group in the program's own files: its member list, then its own base.

#include "core/file_records.h"
#include "figures/figure_factory.h"
#include "figures/group_figure.h"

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

} // namespace

void CGroupFigure::SerializeFile(CArchiveEx& ar, int version)
{
    if (ar.IsStoring()) {
        ar.WriteLong(static_cast<LONG>(m_Children.size()));
        for (const auto& child : m_Children) {
            ar.WriteLong(static_cast<LONG>(child->GetType()));
            child->SerializeFile(ar, version);
        }
        CFigure::SerializeFile(ar, version);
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
