#pragma once

// The body of the metafile-ungroup fuzz target, shared by the libFuzzer program under fuzz/ and
// the test that replays its seeds. The bytes become a metafile picture on a drawing view's page
// and the picture is ungrouped as the Ungroup command does it, in one undo step. Whatever the
// bytes hold, either the picture stays where it was and nothing is recorded, or a group takes
// its place; Undo gives the picture back, Redo the group.

#include "document/page.h"
#include "document/schemat_doc.h"
#include "document/undo_history.h"
#include "figures/group_figure.h"
#include "figures/metafile_figure.h"
#include "platform/framework/frame_wnd.h"
#include "platform/gdi/gui_application.h"
#include "platform/metafile/enh_metafile.h"
#include "view/draw_context.h"
#include "view/schemat_view.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>

namespace emf_ungroup_fuzz {

inline void Require(bool condition)
{
    if (!condition)
        std::abort();
}

/// A drawing view on a new document, made once per process.
struct CUngroupWindow {
    CUngroupWindow()
    {
        EnsureGuiApplication();
        Require(document.OnNewDocument());
        Require(frame.CreateFrame(RECT{0, 0, 420, 320}, nullptr, true));
        Require(view.Create(0, RECT{0, 0, 400, 300}, &frame, 1, &document));
        view.OnInitialUpdate();
    }
    CGroupFigure& Root() { return *view.GetContext()->GetPage()->GetRoot(); }

    CSchematDoc document;
    CFrameWnd frame;
    CSchematView view; // destroyed before its frame and document
};

inline CUngroupWindow& Window()
{
    static CUngroupWindow* const window = new CUngroupWindow(); // kept: Qt ends with the process
    return *window;
}

/// The figure at the index of the root, or none.
inline CFigure* ChildAt(CGroupFigure& root, int index)
{
    return index >= 0 && static_cast<std::size_t>(index) < root.GetChildCount()
               ? root.GetChild(static_cast<std::size_t>(index))
               : nullptr;
}

inline int Run(std::span<const std::uint8_t> bytes)
{
    const HENHMETAFILE metafile = SetEnhMetaFileBits(static_cast<UINT>(bytes.size()), bytes.data());
    if (!metafile)
        return 0;
    CUngroupWindow& window = Window();
    CSchematDoc& document = window.document;
    CGroupFigure& root = window.Root();
    CUndoHistory& history = document.GetDrawing().GetUndoHistory();
    const std::size_t children = root.GetChildCount();

    auto made = std::make_unique<CMetafileFigure>();
    CMetafileFigure* picture = made.get();
    made->SetContext(window.view.GetContext());
    made->SetMetafile(metafile);
    made->SetPinPosition(1000, 1000);
    document.InsertFigure(std::move(made), root, -1);
    const int index = root.IndexOf(picture);
    Require(index >= 0);

    document.BeginEdit();
    CGroupFigure* group = window.view.MetafileToGroup(picture);
    document.EndEdit();
    Require(history.GetRecordingStep() == nullptr);
    Require(root.GetChildCount() == children + 1);
    if (!group) {
        Require(ChildAt(root, index) == picture);
        Require(!document.CanUndo());
    } else {
        Require(ChildAt(root, index) == group);
        Require(root.IndexOf(picture) < 0);
        Require(document.CanUndo());
        document.Undo();
        Require(ChildAt(root, index) == picture);
        document.Redo();
        Require(root.GetChildCount() == children + 1);
        Require(ChildAt(root, index) != picture);
        document.Undo();
        Require(ChildAt(root, index) == picture);
    }
    // The picture goes again, so that the page does not grow from one input to the next.
    window.view.DeselectByLayer(-1);
    history.Clear();
    const std::unique_ptr<CFigure> removed = document.RemoveFigure(*picture, root);
    Require(removed != nullptr && root.GetChildCount() == children);
    return 0;
}

} // namespace emf_ungroup_fuzz
