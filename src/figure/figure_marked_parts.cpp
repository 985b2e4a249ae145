// Deleting the parts of a figure that a selection marks, and binding a figure again after it
// was inserted or regrouped.

#include "figure/figure.h"

BOOL CFigure::DeleteMarkedParts(std::span<const int> marks, int state)
{
    return DeleteSelectedRows(marks, state);
}

void CFigure::OnAfterPaste()
{
    CompileFormulas();
}
