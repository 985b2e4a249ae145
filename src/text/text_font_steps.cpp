// Larger and smaller font for a figure's whole text: every character run steps to the next
// size of the font size table, with undo.

#include "core/length_text.h"
#include "figure/figure.h"
#include "text/text_block.h"
#include "text/text_records.h"

void CFigure::StepFontSize(BOOL larger)
{
    CTextBlock* block = GetTextBlock(0);
    if (!block)
        return;
    // The new sizes are taken first: applying one splits and merges no runs, but the list is
    // walked by position to stay independent of that.
    struct Step {
        int start;
        int end;
        int size;
    };
    std::vector<Step> steps;
    int start = 0;
    for (const auto& run : block->GetCharRuns()) {
        const int end = run->End;
        const int size = run->Size.GetInt();
        const int stepped = larger ? NextFontSize(size) : PrevFontSize(size);
        if (!run->Size.IsGuarded() && stepped != size)
            steps.push_back({start, end, stepped});
        start = end;
    }
    for (const Step& step : steps)
        block->ApplyCharFormat(
            CharFormatChange(step.size, CharChangeMask::Size, step.start, step.end, nullptr), TRUE,
            TRUE);
}
