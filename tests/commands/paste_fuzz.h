#pragma once

// The body of the paste fuzz target, shared by the libFuzzer program under fuzz/ and the test
// that replays the clipboard seeds. The bytes are put on the clipboard as the program's own
// data and pasted by Paste and, at drawing scale 4, by Paste in Place into a drawing view.
// Whatever they hold, the view either inserts figures or shows its one message, and no undo
// step is left open.

#include "document/schemat_doc.h"
#include "document/server_item.h"
#include "document/undo_history.h"
#include "platform/framework/frame_wnd.h"
#include "platform/framework/message_box.h"
#include "platform/gdi/gui_application.h"
#include "platform/memory/global_memory.h"
#include "platform/ole/clipboard.h"
#include "view/draw_context.h"
#include "view/schemat_view.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>

namespace paste_fuzz {

inline void Require(bool condition)
{
    if (!condition)
        std::abort();
}

/// A drawing view on a new document, made once per process.
struct CPasteWindow {
    CPasteWindow()
    {
        EnsureGuiApplication();
        Require(document.OnNewDocument());
        Require(frame.CreateFrame(RECT{0, 0, 420, 320}, nullptr, true));
        Require(view.Create(0, RECT{0, 0, 400, 300}, &frame, 1, &document));
        view.OnInitialUpdate();
    }
    CSchematDoc document;
    CFrameWnd frame;
    CSchematView view; // destroyed before its frame and document
};

inline CPasteWindow& Window()
{
    static CPasteWindow* const window = new CPasteWindow(); // kept: Qt ends with the process
    return *window;
}

inline int Run(std::span<const std::uint8_t> bytes)
{
    CPasteWindow& window = Window();
    const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    if (!block)
        return 0;
    if (!bytes.empty()) {
        std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
        GlobalUnlock(block);
    }
    Require(OpenClipboard(0));
    EmptyClipboard();
    SetClipboardData(NativeClipboardFormat(), block);
    CloseClipboard();
    // The message for unreadable data is answered at once.
    CMessageBoxHook& boxes = CMessageBoxHook::Get();
    const auto previous =
        boxes.SetProblemHandler([](const CMessageBoxRequest&, std::string_view) { return IDOK; });
    window.view.OnEditPaste();
    // Paste in Place into a drawing at another scale, where the figures are scaled as well.
    CDrawContext& context = *window.view.GetContext();
    context.SetDrawingScale(4.0);
    context.RecalcScale();
    window.view.OnEditPasteInPlace();
    context.SetDrawingScale(1.0);
    context.RecalcScale();
    boxes.SetProblemHandler(previous);
    boxes.Reset();
    CUndoHistory& history = window.document.GetDrawing().GetUndoHistory();
    Require(history.GetRecordingStep() == nullptr);
    // The pasted figures go again, so that the page does not grow from one input to the next.
    for (int i = 0; i < 8 && window.document.CanUndo(); ++i)
        window.document.Undo();
    return 0;
}

} // namespace paste_fuzz
