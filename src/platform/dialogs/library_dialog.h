#pragma once

#include "platform/dialogs/dialog.h"
#include "platform/framework/message_box.h"

#include <memory>
#include <new>
#include <utility>

/// What a command says when its dialog cannot be made: "There is not enough memory to
/// complete current operation.", or nothing (the colour picker).
enum class DialogFailureNotice { NotEnoughMemory, Silent };

/// The string shown when a dialog cannot be made.
inline constexpr UINT kDialogNoMemoryPrompt = 33197;

/// Runs one property dialog the way every command uses one: makes it on the heap, lets `fill`
/// give it the current values, runs it modally, lets `apply` read the chosen values back only
/// when the user pressed OK, and deletes it in every case. A dialog that cannot be made ends
/// the command with nothing changed and, unless told to stay silent, a message. Answers the
/// dialog's result, or -1 when there was no dialog.
template <class Dialog, class Make, class Fill, class Apply>
INT_PTR RunLibraryDialog(Make&& make, Fill&& fill, Apply&& apply,
                         DialogFailureNotice notice = DialogFailureNotice::NotEnoughMemory)
{
    std::unique_ptr<Dialog> dialog;
    try {
        dialog = std::forward<Make>(make)();
    } catch (const std::bad_alloc&) {
        dialog.reset();
    }
    if (!dialog) {
        if (notice == DialogFailureNotice::NotEnoughMemory)
            AfxMessageBox(kDialogNoMemoryPrompt);
        return -1;
    }
    std::forward<Fill>(fill)(*dialog);
    const INT_PTR result = dialog->DoModal();
    if (result == IDOK)
        std::forward<Apply>(apply)(*dialog);
    return result;
}

/// The same with a dialog made from the constructor arguments.
template <class Dialog, class Fill, class Apply, class... Args>
INT_PTR RunLibraryDialogOf(Fill&& fill, Apply&& apply, DialogFailureNotice notice, Args&&... args)
{
    return RunLibraryDialog<Dialog>(
        [&] { return std::make_unique<Dialog>(std::forward<Args>(args)...); },
        std::forward<Fill>(fill), std::forward<Apply>(apply), notice);
}
