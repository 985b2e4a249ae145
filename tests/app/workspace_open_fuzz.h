#pragma once

// The body of the workspace-opening fuzz target, shared by the libFuzzer program under fuzz/
// and the test that replays its seeds. The bytes are a workspace file. They are read as the
// program reads them; every window record is checked against a small drawing (two pages, a
// group, a guide) as the restoring does; and the places where each document and library
// would be looked for are worked out and only recorded, so nothing is ever opened. What was
// read writes bytes that read back to the same content.

#include "app/schemat_app.h"
#include "app/workspace.h"
#include "core/archive_ex.h"
#include "document/drawing.h"
#include "document/page.h"
#include "document/schemat_doc.h"
#include "document/workspace_records.h"
#include "figure/figure.h"
#include "figure/figure_types.h"
#include "figures/group_figure.h"
#include "figures/guide_figure.h"
#include "platform/files/file_exception.h"
#include "platform/files/mem_file.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace workspace_open_fuzz {

inline void Require(bool condition)
{
    if (!condition)
        std::abort();
}

/// Reads the bytes as a workspace file; FALSE when they were refused.
inline BOOL Read(std::span<const std::uint8_t> bytes, WorkspaceContent& content)
{
    CMemFile file;
    if (!bytes.empty())
        file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
    file.Seek(0, CFile::begin);
    CArchiveEx ar(&file, CArchiveEx::load, 4096);
    try {
        SerializeWorkspace(ar, content);
        ar.Close();
        return TRUE;
    } catch (const CException&) {
        ar.Abort();
        return FALSE;
    }
}

inline std::vector<BYTE> Write(WorkspaceContent& content)
{
    CMemFile file;
    CArchiveEx ar(&file, CArchiveEx::store, 4096);
    SerializeWorkspace(ar, content);
    ar.Close();
    return file.Detach();
}

/// Two pages; the first holds a group (id 2) and a guide (id 3).
inline void BuildDrawing(CSchematDoc& document)
{
    for (int id = 0; id < 2; ++id) {
        auto page = std::make_unique<CPage>();
        page->SetRoot(std::make_unique<CGroupFigure>());
        page->SetId(id);
        page->SetIdCounter(10);
        document.GetDrawing().AddPage(std::move(page));
    }
    auto group = std::make_unique<CGroupFigure>();
    group->SetId(2);
    auto guide = std::make_unique<CGuideFigure>();
    guide->SetId(3);
    CGroupFigure* root = document.GetDrawing().GetPage(0)->GetRoot();
    root->AddChild(std::move(group));
    root->AddChild(std::move(guide));
}

/// The places a path would be looked for, recorded: each is a path of bounded length.
inline void RecordCandidates(const std::vector<std::string>& candidates, std::size_t most,
                             std::size_t longest, std::vector<std::string>& record)
{
    Require(candidates.size() <= most);
    for (const std::string& candidate : candidates) {
        Require(!candidate.empty());
        Require(candidate.size() <= longest);
        record.push_back(candidate);
    }
}

inline int Run(std::span<const std::uint8_t> bytes)
{
    WorkspaceContent content;
    if (!Read(bytes, content))
        return 0;

    // The same content writes bytes that read back to it.
    std::vector<BYTE> written = Write(content);
    WorkspaceContent reread;
    Require(Read(written, reread) == TRUE);
    Require(reread.folder == content.folder && reread.documents == content.documents &&
            reread.libraries == content.libraries);

    // The record checks of the restoring.
    CSchematDoc document;
    BuildDrawing(document);
    for (const WorkspaceDocumentRecord& entry : content.documents) {
        for (const WorkspaceWindowRecord& view : entry.views) {
            CFigure* figure = FindRecordFigure(document, view);
            if (!figure)
                continue;
            Require(view.kind == WorkspaceWindowRecord::kDrawingWindow ||
                    view.kind == WorkspaceWindowRecord::kShapeTableWindow);
            Require(view.kind != WorkspaceWindowRecord::kDrawingWindow ||
                    figure->GetType() == FigureType::Group);
            Require(figure->GetType() != FigureType::Guide);
        }
    }

    // The search steps, from a workspace that now lies elsewhere: recorded, never opened.
    std::string base = content.folder;
    if (content.variant != 0 && !CSchematApp::ConvertColonPath(base))
        base.clear();
    const std::string folder = "/fuzz/moved/workspace";
    std::vector<std::string> record;
    for (const WorkspaceDocumentRecord& entry : content.documents) {
        std::string stored = entry.path;
        if (content.variant != 0)
            CSchematApp::ConvertColonPath(stored);
        const std::size_t longest = 2 * (stored.size() + folder.size() + base.size()) + 16;
        RecordCandidates(WorkspaceDocumentCandidates(stored, folder, base), 3, longest, record);
    }
    const LibrarySearchPlaces places{folder, "/fuzz/program", "/fuzz/libraries", base};
    for (std::string stored : content.libraries) {
        if (content.variant != 0)
            CSchematApp::ConvertColonPath(stored);
        const std::size_t longest = 2 * (stored.size() + folder.size() + base.size()) + 32;
        RecordCandidates(LibraryFileCandidates(stored, places), 5, longest, record);
    }
    return 0;
}

} // namespace workspace_open_fuzz
