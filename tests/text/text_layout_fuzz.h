/*
 * Turns a byte string into one complete block setup and layout. Run reads the bytes in a fixed
 * order through CByteReader, writes the settings into the text block of a single static CFuzzPage,
 * then lays the text out and passes the results to Check and CheckLines. The block is shared by
 * successive calls, so Run replaces its runs and text each time and drops its lines at the end.
 * Changing the order or number of reads changes what every stored seed means.
 */
#pragma once

// The body of the text layout fuzz target, shared by the libFuzzer program under fuzz/ and the
// test that replays its seeds. The bytes choose a drawing scale, the block's format, a width,
// character runs (empty ones, sizes 0, negative and huge, fonts of single- and double-byte
// character sets, or none at all) and paragraph runs; the rest is the text. The text is laid
// out with the fixed measurer with and without wrapping, and caret positions are asked for a
// few points. A broken rule (a bound that is not finite, a caret outside the text, segments out
// of order) aborts.

#include "document/page.h"
#include "document/schemat_doc.h"
#include "figure/figure.h"
#include "figures/group_figure.h"
#include "fixed_text_measurer.h"
#include "text/text_block.h"
#include "view/draw_context.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>
#include <string>

namespace text_layout_fuzz {

class CTextOwner : public CFigure {
public:
    CTextOwner(CFigure* parent, CDPoint pagePoint) : CFigure(parent, pagePoint) {}
    std::unique_ptr<CFigure> Clone() override { return nullptr; }
    CTextBlock* GetTextBlock(int /*index*/) override { return &m_Block; }

    CTextBlock m_Block{this, TRUE};
};

class CFuzzPage {
public:
    CFuzzPage()
    {
        auto page = std::make_unique<CPage>();
        page->SetRoot(std::make_unique<CGroupFigure>());
        m_Page = &m_Document.GetDrawing().AddPage(std::move(page));
        m_Document.RenumberPages();
        m_Context.SetDrawing(&m_Document.GetDrawing());
        m_Context.SetPage(m_Page);
        m_Context.RecalcScale();
        m_Page->GetRoot()->SetContext(&m_Context);
        auto owner = std::make_unique<CTextOwner>(m_Page->GetRoot(), CDPoint(100, 100));
        // Taken before the move, which leaves owner empty; the root group holds the figure from
        // then on.
        m_Owner = owner.get();
        m_Page->GetRoot()->AddChild(std::move(owner));
        std::vector<FontDescription>& fonts = m_Document.GetDrawing().GetFonts();
        // Emptied first so that the list is exactly these six fonts, at the indices 0 to 5 that
        // Run's font values are built around.
        fonts.clear();
        for (const auto& [name, charset] :
             {std::pair{"Arial", 0}, std::pair{"MS Gothic", 128}, std::pair{"Gulim", 129},
              std::pair{"SimSun", 134}, std::pair{"MingLiU", 136}, std::pair{"Symbol", 2}}) {
            FontDescription font;
            font.Set(name, static_cast<BYTE>(charset), 0);
            fonts.push_back(font);
        }
    }

    CDrawContext& Context() { return m_Context; }
    CTextBlock& Block() { return m_Owner->m_Block; }

private:
    // Declared before m_Context, which is given pointers into it: members are destroyed in reverse
    // order, so the document outlives the context.
    CSchematDoc m_Document;
    CDrawContext m_Context;
    CPage* m_Page = nullptr;
    CTextOwner* m_Owner = nullptr;
};

class CByteReader {
public:
    explicit CByteReader(std::span<const std::uint8_t> bytes) : m_Bytes(bytes) {}
    // Past the end it yields 0 without advancing, so an input of any length, even an empty one,
    // gives a full setup.
    int Next() { return m_Position < m_Bytes.size() ? m_Bytes[m_Position++] : 0; }
    std::string Rest() const
    {
        const auto rest = m_Bytes.subspan(std::min(m_Position, m_Bytes.size()));
        return std::string(reinterpret_cast<const char*>(rest.data()), rest.size());
    }

private:
    std::span<const std::uint8_t> m_Bytes;
    std::size_t m_Position = 0;
};

inline void Check(bool rule)
{
    // Aborts directly because an assert would vanish in builds with NDEBUG.
    if (!rule)
        std::abort();
}

inline void CheckLines(const CTextBlock& block, int length)
{
    const std::vector<TextSegment>& lines = block.GetLines();
    Check(!lines.empty() && lines.front().IsLineHead());
    int previous = 0;
    for (const TextSegment& s : lines) {
        Check(std::isfinite(s.Width) && std::isfinite(s.Height) && std::isfinite(s.Ascent));
        // Ends may repeat but not go back: "ab-cd" broken after the hyphen gives 0, 2, 3, 3, 5,
        // where the second 3 is the head of the new line. Starting from 0 also rejects a negative
        // first end.
        Check(s.End >= previous && s.End <= length);
        previous = s.End;
    }
}

inline int Run(std::span<const std::uint8_t> bytes)
{
    static CFuzzPage page;
    CTextBlock& block = page.Block();
    CByteReader in(bytes);

    // One byte feeds three settings. With 0x25, the shift by 4 gives 2 and so scale 0.5, the shift
    // by 1 gives 18 and so alignment 0, and the set low bit turns m_bScreen off.
    const int flags = in.Next();
    static constexpr double kScales[] = {1, 2, 0.5, 10, 1e-3, 1e6};
    page.Context().SetDrawingScale(kScales[(flags >> 4) % 6]);
    block.VerticalAlign.SetValue((flags >> 1) % 3);
    static constexpr double kLengths[] = {0, 10, 127, -20, 1e7, 1e300};
    block.LeftMargin.SetValue(kLengths[in.Next() % 6]);
    block.RightMargin.SetValue(kLengths[in.Next() % 6]);
    block.TopMargin.SetValue(kLengths[in.Next() % 6]);
    static constexpr double kWidths[] = {0, 1, 50, 300, 1e4, 1e9, -10, 1e300};
    const double width = kWidths[in.Next() % 8];
    block.TextWidth.ClearFormula();
    block.TextWidth.SetValue(width);
    block.TextHeight.ClearFormula();
    block.TextHeight.SetValue(kWidths[in.Next() % 8]);

    block.DeleteCharRuns();
    const int charRuns = in.Next() % 7; // 6: none at all
    static constexpr int kSizes[] = {10, 0, -5, 72, INT_MAX, 1000000, 1, INT_MIN};
    // The second condition turns 6 into no runs, the same outcome as 0.
    for (int i = 0; i < charRuns && charRuns < 6; ++i) {
        auto run = std::make_unique<CharRun>();
        // Ends range from -8 to 247 and are not sorted, so a run may end before the text starts,
        // before the previous run, or past the text.
        run->End = in.Next() - 8;
        run->Size.SetValue(kSizes[in.Next() % 8]);
        run->Style.SetValue(in.Next());
        run->Font.SetValue(in.Next() % 8 - 1); // -1 and 6 lie outside the list
        block.GetCharRuns().push_back(std::move(run));
    }
    block.DeleteParaRuns();
    const int paraRuns = in.Next() % 5; // 4: none at all
    for (int i = 0; i < paraRuns && paraRuns < 4; ++i) {
        auto run = std::make_unique<ParaRun>();
        run->End = in.Next() - 8;
        run->LeftInd.SetValue(kLengths[in.Next() % 6]);
        run->FirstInd.SetValue(kLengths[in.Next() % 6]);
        run->RightInd.SetValue(kLengths[in.Next() % 6]);
        run->HAlign.SetValue(in.Next() % 4);
        block.GetParaRuns().push_back(std::move(run));
    }
    // The cap bounds the layout work per input and keeps the length well within int.
    const std::string text = in.Rest().substr(0, 4096);
    const int length = static_cast<int>(text.size());
    block.SetText(text);

    CFixedTextMeasurer measurer;
    measurer.m_bScreen = (flags & 1) == 0;
    CDPoint min;
    CDPoint max;
    for (const BOOL wrap : {TRUE, FALSE}) {
        block.Layout(text, width, measurer, &min, &max, wrap);
        CheckLines(block, length);
        Check(std::isfinite(min.x) && std::isfinite(min.y) && std::isfinite(max.x) &&
              std::isfinite(max.y));
    }
    // Takes neither text nor width, so it depends on the SetText and TextWidth values stored
    // above.
    block.RecalcLayout(measurer);
    const CDPoint low = block.GetLaidOutMin();
    const CDPoint high = block.GetLaidOutMax();
    Check(std::isfinite(low.x) && std::isfinite(high.y));
    for (const CDPoint p : {low, high, CDPoint((low.x + high.x) / 2, (low.y + high.y) / 2),
                            CDPoint(-1e9, low.y + 1), CDPoint(1e9, high.y - 1)}) {
        const int index = block.CharIndexFromPoint(p, measurer);
        // An index equal to length is valid: it is the caret after the last character, and the
        // only one an empty text has.
        Check(index >= 0 && index <= length);
    }
    block.DeleteLines();
    return 0;
}

} // namespace text_layout_fuzz
