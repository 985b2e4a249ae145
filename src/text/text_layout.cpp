// The text layout: segments measured run by run, lines broken and placed in the text box, and
// what is built on it (measuring for TEXTWIDTH and TEXTHEIGHT, the caret position of a point).

#include "core/format_groups.h"
#include "core/numeric_conversion.h"
#include "document/drawing.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/font.h"
#include "platform/text/code_page.h"
#include "render/gdi_surface.h"
#include "text/kept_layouts.h"
#include "text/text_block.h"
#include "text/text_measurer.h"
#include "view/draw_context.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <list>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

constexpr double kTabStep = 127.0; // 0.1 mm of paper, at drawing scale 1

// A paper length or factor that is not a number counts as 0.
double Finite(double value)
{
    return std::isfinite(value) ? value : 0.0;
}

// Sets the context's pixels per unit for a screen-resolution measurement and puts the saved ones
// back when it goes.
class PixelsPerUnitSaver {
public:
    PixelsPerUnitSaver(CDrawContext* context, double x, double y) : m_pContext(context)
    {
        if (!m_pContext)
            return;
        m_SavedX = m_pContext->GetPixelsPerUnitX();
        m_SavedY = m_pContext->GetPixelsPerUnitY();
        m_pContext->SetPixelsPerUnitX(x);
        m_pContext->SetPixelsPerUnitY(y);
    }
    ~PixelsPerUnitSaver()
    {
        if (!m_pContext)
            return;
        m_pContext->SetPixelsPerUnitX(m_SavedX);
        m_pContext->SetPixelsPerUnitY(m_SavedY);
    }
    PixelsPerUnitSaver(const PixelsPerUnitSaver&) = delete;
    PixelsPerUnitSaver& operator=(const PixelsPerUnitSaver&) = delete;

private:
    CDrawContext* m_pContext = nullptr;
    double m_SavedX = 0.0;
    double m_SavedY = 0.0;
};

// A pending piece of the current line: its width and its tallest height with that height's
// ascent.
struct Pending {
    double width = 0.0;
    double height = 0.0;
    double ascent = 0.0;
    bool any = false;

    void Add(double w, double h, double a)
    {
        width += w;
        if (h > height) {
            height = h;
            ascent = a;
        }
        any = true;
    }
    void Clear() { *this = Pending{}; }
};

// The end of the last whole character at or before `length` bytes of the text (the first
// character whole when it is longer).
std::size_t CharacterBoundary(std::string_view text, std::size_t length, int codePage)
{
    if (!IsDbcsCodePage(codePage) || length >= text.size())
        return std::min(length, text.size());
    std::size_t pos = 0;
    for (;;) {
        const std::size_t next = NextCharPos(text, pos, codePage);
        if (next > length)
            return pos == 0 ? next : pos;
        pos = next;
    }
}

// The segments a layout measured, before its lines are broken: one list serves every layout,
// which then copies into the block's own list only what it keeps.
std::vector<TextSegment>& MeasuredSegments()
{
    thread_local std::vector<TextSegment> segments;
    return segments;
}

/// The measured segments a layout leaves for the next one; a list grown past it by a long text
/// is given back.
constexpr std::size_t kKeptMeasuredSegments = 1024;

// The runs of one kind a layout reads: the block's own list as it stands, or one run alone. A
// layout changes no run, so it reads the list in place rather than a copy of it.
template <class Run>
class LayoutRunList {
public:
    void Read(const RunList<Run>& runs)
    {
        m_pRuns = runs.data();
        m_Count = runs.size();
    }
    void ReadOne(const Run& run)
    {
        m_pRuns = nullptr;
        m_pOne = &run;
        m_Count = 1;
    }
    std::size_t size() const { return m_Count; }
    bool empty() const { return m_Count == 0; }
    const Run* operator[](std::size_t index) const
    {
        return m_pRuns ? m_pRuns[index].get() : m_pOne;
    }

private:
    const std::unique_ptr<Run>* m_pRuns = nullptr;
    const Run* m_pOne = nullptr;
    std::size_t m_Count = 0;
};

} // namespace

// The runs a layout works with: the block's own, or the drawing's defaults for a block that has
// none of a kind.
struct CTextBlock::LayoutRuns {
    LayoutRunList<CharRun> chars;
    LayoutRunList<ParaRun> paras;
    // The drawing's default runs, made only for a block without runs of a kind: a run is
    // thirteen cells to build and free, and most blocks have their own.
    std::optional<CharRun> defaultChar;
    std::optional<ParaRun> defaultPara;
    double scale = 1.0;
    double ppuY = 0.0;

    const ParaRun& Para(int index) const
    {
        return *paras[static_cast<std::size_t>(
            std::clamp(index, 0, static_cast<int>(paras.size()) - 1))];
    }
    double LineLeft(int para, bool firstLine) const
    {
        const ParaRun& run = Para(para);
        return Finite(run.LeftInd.GetValue()) + (firstLine ? Finite(run.FirstInd.GetValue()) : 0.0);
    }
    double RightInd(int para) const { return Finite(Para(para).RightInd.GetValue()); }
};

// ---- Fonts --------------------------------------------------------------------------------

void CTextBlock::InitLogFont(LOGFONT& logFont)
{
    logFont = LOGFONT{};
    logFont.lfWeight = 0; // every field 0, as a zero-filled LOGFONT
}

void CTextBlock::FillLogFont(LOGFONT& logFont, const CharRun& run) const
{
    const BYTE style = run.Style.GetByte();
    logFont.lfWeight = (style & CharRun::kBold) ? 700 : 400;
    logFont.lfItalic = (style & CharRun::kItalic) ? 1 : 0;
    logFont.lfUnderline = (style & CharRun::kUnderline) ? 1 : 0;
    logFont.lfStrikeOut = (style & CharRun::kStrikeout) ? 1 : 0;
    const CDrawContext* context = GetContext();
    const FontDescription* font =
        context ? &context->GetFontDescription(run.Font.GetInt()) : &g_DefaultFontDescription;
    if (font->missing)
        font = &g_DefaultFontDescription;
    std::memset(logFont.lfFaceName, 0, sizeof logFont.lfFaceName);
    const std::string_view name = font->GetName();
    std::memcpy(logFont.lfFaceName, name.data(),
                std::min<std::size_t>(name.size(), LF_FACESIZE - 1));
    logFont.lfCharSet = font->charset;
}

LONG CTextBlock::LayoutFontHeight(double pixelsPerUnitY, double points)
{
    const double device = std::floor(pixelsPerUnitY * points * 254.0 / 72.0 + 0.5);
    if (!(device > 0.0)) // not positive, or not a number
        return -1;
    return -static_cast<LONG>(std::min(device, static_cast<double>(kMaxLayoutFontHeight)));
}

CFont* CTextBlock::SelectRunFont(CGdiSurface* surface, CFont& font, CFont* previous,
                                 const LOGFONT& logFont)
{
    if (!surface)
        return nullptr;
    if (previous)
        surface->SelectFont(previous);
    font.DeleteObject();
    font.CreateFontIndirect(&logFont);
    return surface->SelectFont(&font);
}

int CTextBlock::CharRunIndexAt(int position) const
{
    const int count = static_cast<int>(m_Character.size());
    if (count == 0)
        return -1;
    for (int i = 0; i < count; ++i) {
        if (m_Character[static_cast<std::size_t>(i)]->End > position)
            return i;
    }
    return count - 1;
}

// ---- Tab stops and measuring ---------------------------------------------------------------

double CTextBlock::NextTabStop(double x) const
{
    const double step = kTabStep * GetScale();
    if (!(step > 0.0) || !std::isfinite(x))
        return x;
    return std::floor(x / step) * step + step;
}

double CTextBlock::MeasureTextWidth(const std::string& text, double width, int wrap)
{
    CDPoint min;
    CDPoint max;
    Layout(text, width, static_cast<CGdiSurface*>(nullptr), &min, &max, wrap != 0);
    return max.x - min.x + GetScale() * (LeftMargin.GetValue() + RightMargin.GetValue());
}

double CTextBlock::MeasureTextHeight(const std::string& text, double width)
{
    CDPoint min;
    CDPoint max;
    Layout(text, width, static_cast<CGdiSurface*>(nullptr), &min, &max, TRUE);
    return max.y - min.y + GetScale() * (TopMargin.GetValue() + BottomMargin.GetValue());
}

CDPoint CTextBlock::MeasureText(BOOL wrapAndAlign)
{
    Layout(TheText.GetText(), TextWidth.GetValue(), static_cast<CGdiSurface*>(nullptr),
           &m_BoundsMin, &m_BoundsMax, wrapAndAlign);
    const double scale = GetScale();
    return {
        m_BoundsMax.x - m_BoundsMin.x + scale * (LeftMargin.GetValue() + RightMargin.GetValue()),
        m_BoundsMax.y - m_BoundsMin.y + scale * (TopMargin.GetValue() + BottomMargin.GetValue())};
}

CDPoint CTextBlock::MeasureText(BOOL wrapAndAlign, CTextMeasurer& measurer)
{
    Layout(TheText.GetText(), TextWidth.GetValue(), measurer, &m_BoundsMin, &m_BoundsMax,
           wrapAndAlign);
    const double scale = GetScale();
    return {
        m_BoundsMax.x - m_BoundsMin.x + scale * (LeftMargin.GetValue() + RightMargin.GetValue()),
        m_BoundsMax.y - m_BoundsMin.y + scale * (TopMargin.GetValue() + BottomMargin.GetValue())};
}

void CTextBlock::RecalcLayout(CGdiSurface* surface)
{
    if (CDCTextMeasurer::CanMeasureOn(surface)) {
        CDCTextMeasurer measurer(*surface);
        KeepOrLayOut(measurer, 0);
        return;
    }
    CScreenTextMeasurer& screen = CScreenTextMeasurer::Shared();
    if (TheText.GetText().empty()) {
        // A text without characters is one line break high in its first run's font, whose
        // measures the screen measurer remembers: laying it out again costs less than keeping
        // the layout and comparing what it was made from.
        if (m_pKeptLayout) {
            m_pKeptLayout.reset();
            ForgetKeptLayout(*this);
        }
        m_LayoutState = 1;
        Layout(std::string(), TextWidth.GetValue(), screen, &m_BoundsMin, &m_BoundsMax, TRUE);
        return;
    }
    KeepOrLayOut(screen, 1);
}

void CTextBlock::RecalcLayoutAs(CFigure* owner)
{
    struct OwnerLent {
        CFigure*& owner;
        CFigure* const kept;
        ~OwnerLent() { owner = kept; }
    } lent{m_pOwner, m_pOwner};
    m_pOwner = owner;
    RecalcLayout();
}

void CTextBlock::KeepOrLayOut(CTextMeasurer& measurer, int layoutState)
{
    TextLayoutInputs inputs = GatherLayoutInputs(measurer, layoutState);
    if (m_pKeptLayout && *m_pKeptLayout == inputs) {
        NoteKeptLayout(*this, GetKeptLayoutSize());
        return;
    }
    m_LayoutState = layoutState;
    if (Layout(inputs.Text, TextWidth.GetValue(), measurer, &m_BoundsMin, &m_BoundsMax, TRUE)) {
        m_pKeptLayout = std::make_unique<TextLayoutInputs>(std::move(inputs));
        NoteKeptLayout(*this, GetKeptLayoutSize());
    } else {
        ForgetKeptLayout(*this);
    }
}

// ---- The memory of kept layouts

void CTextBlock::DropKeptLayout()
{
    m_pKeptLayout.reset();
    std::vector<TextSegment>().swap(m_Lines);
    ForgetKeptLayout(*this);
}

std::size_t CTextBlock::GetKeptLayoutSize() const
{
    if (!m_pKeptLayout)
        return 0;
    const TextLayoutInputs& inputs = *m_pKeptLayout;
    std::size_t bytes = sizeof(TextLayoutInputs) + m_Lines.capacity() * sizeof(TextSegment) +
                        inputs.Chars.capacity() * sizeof(TextLayoutCharInputs) +
                        inputs.Paras.capacity() * sizeof(TextLayoutParaInputs);
    if (inputs.Text.capacity() > std::string().capacity()) // longer texts live on the heap
        bytes += inputs.Text.capacity() + 1;
    return bytes;
}

namespace {

/// The blocks keeping a layout, most recently used first, with the bytes each layout took when
/// it was noted.
class CKeptLayouts {
public:
    void Note(CTextBlock& block, std::size_t bytes)
    {
        auto [where, added] = m_Where.try_emplace(&block);
        if (added) {
            m_Order.push_front({&block, bytes});
            where->second = m_Order.begin();
        } else {
            m_Bytes -= where->second->bytes;
            where->second->bytes = bytes;
            m_Order.splice(m_Order.begin(), m_Order, where->second);
        }
        m_Bytes += bytes;
        Trim();
    }

    void Forget(const CTextBlock& block)
    {
        const auto where = m_Where.find(&block);
        if (where == m_Where.end())
            return;
        m_Bytes -= where->second->bytes;
        m_Order.erase(where->second);
        m_Where.erase(where);
    }

    void SetLimit(std::size_t bytes)
    {
        m_Limit = bytes;
        Trim();
    }
    std::size_t GetLimit() const { return m_Limit; }
    std::size_t GetBytes() const { return m_Bytes; }
    std::size_t GetCount() const { return m_Order.size(); }

private:
    struct Entry {
        CTextBlock* block;
        std::size_t bytes;
    };

    // Drops the least recently used layouts above the limit; the most recent stays.
    void Trim()
    {
        while (m_Bytes > m_Limit && m_Order.size() > 1) {
            CTextBlock* block = m_Order.back().block;
            Forget(*block);
            // A block whose layout was set otherwise since keeps what it has now.
            if (block->HasKeptLayout())
                block->DropKeptLayout();
        }
    }

    std::list<Entry> m_Order;
    std::unordered_map<const CTextBlock*, std::list<Entry>::iterator> m_Where;
    std::size_t m_Bytes = 0;
    std::size_t m_Limit = kDefaultKeptLayoutLimit;
};

// Never destroyed: blocks of static objects may go after it.
CKeptLayouts& KeptLayouts()
{
    static CKeptLayouts* const kept = new CKeptLayouts;
    return *kept;
}

} // namespace

void SetKeptLayoutLimit(std::size_t bytes)
{
    KeptLayouts().SetLimit(bytes);
}

std::size_t GetKeptLayoutLimit()
{
    return KeptLayouts().GetLimit();
}

std::size_t GetKeptLayoutBytes()
{
    return KeptLayouts().GetBytes();
}

std::size_t GetKeptLayoutCount()
{
    return KeptLayouts().GetCount();
}

void NoteKeptLayout(CTextBlock& block, std::size_t bytes)
{
    KeptLayouts().Note(block, bytes);
}

void ForgetKeptLayout(const CTextBlock& block)
{
    KeptLayouts().Forget(block);
}

// Reads what Layout reads, the same way: the runs or the drawing's defaults, the fonts through
// the context's font table, the resolution the measurer stands for, and the sizes.
TextLayoutInputs CTextBlock::GatherLayoutInputs(const CTextMeasurer& measurer,
                                                int layoutState) const
{
    TextLayoutInputs inputs;
    inputs.Text = TheText.GetText();
    inputs.LayoutState = layoutState;
    inputs.ScreenResolution = measurer.IsScreenResolution();
    CDrawContext* context = GetContext();
    double ppuX = 0.0;
    double ppuY = 0.0;
    if (measurer.IsScreenResolution() || !context) {
        ppuX = CDrawContext::PixelsPerUnitFor(measurer.GetLogPixelsX());
        ppuY = CDrawContext::PixelsPerUnitFor(measurer.GetLogPixelsY());
    } else {
        ppuX = context->GetPixelsPerUnitX();
        ppuY = context->GetPixelsPerUnitY();
    }
    inputs.Values = {std::bit_cast<std::uint64_t>(GetScale()),
                     std::bit_cast<std::uint64_t>(ppuX),
                     std::bit_cast<std::uint64_t>(ppuY),
                     std::bit_cast<std::uint64_t>(TextWidth.GetValue()),
                     std::bit_cast<std::uint64_t>(TextHeight.GetValue()),
                     std::bit_cast<std::uint64_t>(LeftMargin.GetValue()),
                     std::bit_cast<std::uint64_t>(RightMargin.GetValue()),
                     std::bit_cast<std::uint64_t>(TopMargin.GetValue()),
                     std::bit_cast<std::uint64_t>(BottomMargin.GetValue())};
    inputs.VerticalAlign = VerticalAlign.GetByte();

    CDrawing* drawing = context ? context->GetDrawing() : nullptr;
    auto addChar = [&](const CharRun& run, int end) {
        LOGFONT logFont;
        InitLogFont(logFont);
        FillLogFont(logFont, run);
        TextLayoutCharInputs& entry = inputs.Chars.emplace_back();
        entry.End = end;
        entry.Height = LayoutFontHeight(ppuY, run.Size.GetInt());
        entry.Weight = logFont.lfWeight;
        entry.Italic = logFont.lfItalic;
        entry.Underline = logFont.lfUnderline;
        entry.StrikeOut = logFont.lfStrikeOut;
        entry.CharSet = logFont.lfCharSet;
        std::memcpy(entry.Face.data(), logFont.lfFaceName, entry.Face.size());
    };
    inputs.Chars.reserve(std::max<std::size_t>(m_Character.size(), 1));
    for (const auto& run : m_Character)
        addChar(*run, run->End);
    if (m_Character.empty()) {
        CharRun defaultChar;
        if (drawing)
            defaultChar.CopyFormat(drawing->GetDefaultChar());
        addChar(defaultChar, 0);
    }
    auto addPara = [&](const ParaRun& run, int end) {
        inputs.Paras.push_back(TextLayoutParaInputs{
            end, std::bit_cast<std::uint64_t>(run.LeftInd.GetValue()),
            std::bit_cast<std::uint64_t>(run.FirstInd.GetValue()),
            std::bit_cast<std::uint64_t>(run.RightInd.GetValue()), run.HAlign.GetByte()});
    };
    inputs.Paras.reserve(std::max<std::size_t>(m_Paragraf.size(), 1));
    for (const auto& run : m_Paragraf)
        addPara(*run, run->End);
    if (m_Paragraf.empty()) {
        ParaRun defaultPara;
        if (drawing)
            defaultPara.CopyFormat(drawing->GetDefaultPara());
        addPara(defaultPara, 0);
    }
    return inputs;
}

void CTextBlock::RecalcLayout(CTextMeasurer& measurer)
{
    Layout(TheText.GetText(), TextWidth.GetValue(), measurer, &m_BoundsMin, &m_BoundsMax, TRUE);
}

// ---- Layout --------------------------------------------------------------------------------

BOOL CTextBlock::Layout(const std::string& text, double width, CGdiSurface* surface,
                        CDPoint* outMin, CDPoint* outMax, BOOL wrapAndAlign)
{
    if (CDCTextMeasurer::CanMeasureOn(surface)) {
        CDCTextMeasurer measurer(*surface);
        m_LayoutState = 0;
        return Layout(text, width, measurer, outMin, outMax, wrapAndAlign);
    }
    m_LayoutState = 1;
    return Layout(text, width, CScreenTextMeasurer::Shared(), outMin, outMax, wrapAndAlign);
}

BOOL CTextBlock::Layout(const std::string& text, double width, CTextMeasurer& measurer,
                        CDPoint* outMin, CDPoint* outMax, BOOL wrapAndAlign)
{
    double scale = GetScale();
    if (!(scale > 0.0) || !std::isfinite(scale))
        scale = 1.0;
    const double avail = std::max(
        Finite(width) - scale * (Finite(LeftMargin.GetValue()) + Finite(RightMargin.GetValue())),
        0.0);
    const double textHeight = Finite(TextHeight.GetValue());
    DeleteLines();

    // The runs; a block without runs of a kind takes the drawing's default run.
    LayoutRuns runs;
    runs.scale = scale;
    CDrawContext* context = GetContext();
    CDrawing* drawing = context ? context->GetDrawing() : nullptr;
    runs.chars.Read(m_Character);
    runs.paras.Read(m_Paragraf);
    if (runs.chars.empty()) {
        CharRun& run = runs.defaultChar.emplace();
        if (drawing)
            run.CopyFormat(drawing->GetDefaultChar());
        run.End = 0;
        runs.chars.ReadOne(run);
    }
    if (runs.paras.empty()) {
        ParaRun& run = runs.defaultPara.emplace();
        if (drawing)
            run.CopyFormat(drawing->GetDefaultPara());
        run.End = 0;
        runs.paras.ReadOne(run);
    }

    // The measuring resolution: the screen's own, set in the context for the time of the
    // measurement, or the context's current one.
    double ppuX = 0.0;
    double ppuY = 0.0;
    if (measurer.IsScreenResolution() || !context) {
        ppuX = CDrawContext::PixelsPerUnitFor(measurer.GetLogPixelsX());
        ppuY = CDrawContext::PixelsPerUnitFor(measurer.GetLogPixelsY());
    } else {
        ppuX = context->GetPixelsPerUnitX();
        ppuY = context->GetPixelsPerUnitY();
    }
    if (!(ppuX > 0.0) || !(ppuY > 0.0) || !std::isfinite(ppuX) || !std::isfinite(ppuY))
        return FALSE;
    const PixelsPerUnitSaver saver(measurer.IsScreenResolution() ? context : nullptr, ppuX, ppuY);
    runs.ppuY = ppuY;
    const double sx = ppuX / scale;
    const double sy = ppuY / scale;
    BuildSegments(text, runs, measurer, sx, sy);
    BreakLines(text, avail, runs, measurer, sx, wrapAndAlign);
    measurer.RestoreFont();
    if (MeasuredSegments().capacity() > kKeptMeasuredSegments)
        std::vector<TextSegment>().swap(MeasuredSegments());

    // Placing the lines.
    double total = 0.0;
    int para = -1;
    bool firstLine = true;
    bool anyLine = false;
    CDPoint min;
    CDPoint max;
    const bool wantExtent = outMin && outMax;
    for (TextSegment& head : m_Lines) {
        if (!head.IsLineHead())
            continue;
        total += head.Height;
        if (head.IsParaStart()) {
            if (para < 0 || para + 1 < static_cast<int>(runs.paras.size()))
                ++para;
            firstLine = true;
        } else {
            firstLine = false;
        }
        const ParaRun& paraRun = runs.Para(para);
        const double lineLeft = runs.LineLeft(para, firstLine);
        const double room = std::max(avail - (scale * runs.RightInd(para) + scale * lineLeft), 0.0);
        const double w = head.Width;
        double x = scale * Finite(LeftMargin.GetValue()) + scale * lineLeft;
        double extent = w;
        if (wrapAndAlign) {
            const BYTE align = paraRun.HAlign.GetByte();
            if (align == 1)
                x += std::max(room - w, 0.0) / 2;
            else if (align == 2)
                x += std::max(room - w, 0.0);
        } else {
            extent = w + scale * (runs.LineLeft(para, true) + runs.RightInd(para));
        }
        head.Width = x;
        if (!anyLine) {
            min.x = x;
            max.x = x + extent;
        } else {
            min.x = std::min(min.x, x);
            max.x = std::max(max.x, x + extent);
        }
        anyLine = true;
    }
    if (wantExtent) {
        const double top = Finite(TopMargin.GetValue());
        const double bottom = Finite(BottomMargin.GetValue());
        switch (VerticalAlign.GetByte()) {
        case 1: min.y = ((textHeight - total) + scale * (top - bottom)) / 2; break;
        case 2: min.y = (textHeight - total) - scale * bottom; break;
        default: min.y = scale * top; break;
        }
        max.y = min.y + total;
        *outMin = min;
        *outMax = max;
    }
    return TRUE;
}

void CTextBlock::BuildSegments(const std::string& text, const LayoutRuns& runs,
                               CTextMeasurer& measurer, double sx, double sy)
{
    std::vector<TextSegment>& segments = MeasuredSegments();
    segments.clear();
    segments.push_back(TextSegment{0, 0.0, 0.0, 0.0, SegmentFlag::SegParaStart});
    const int length = static_cast<int>(text.size());
    const int runCount = static_cast<int>(runs.chars.size());
    const std::string_view all(text);
    int i = 0;
    int para = 0;
    LOGFONT logFont;
    InitLogFont(logFont);
    for (int r = 0; r < runCount; ++r) {
        const CharRun& run = *runs.chars[static_cast<std::size_t>(r)];
        FillLogFont(logFont, run);
        logFont.lfHeight = LayoutFontHeight(runs.ppuY, run.Size.GetInt());
        measurer.SelectFont(logFont);
        const TEXTMETRIC metrics = measurer.GetTextMetrics();
        const double extLead = metrics.tmExternalLeading / sy;
        const double ascent = metrics.tmAscent / sy;
        const double newlineHeight = measurer.GetTextExtent("\n").cy / sy;
        TextSegment& first = segments.front();
        first.Width = 0.0;
        first.Height = newlineHeight + extLead;
        first.Ascent = ascent;
        if (length == 0)
            break;

        // The breaks of this font, measured once.
        const CSize tab = measurer.GetTextExtent("\t");
        const CSize space = measurer.GetTextExtent(" ");
        const CSize hyphen = measurer.GetTextExtent("-");
        const double tabWidth = (tab.cx - metrics.tmOverhang) / sx;
        const double spaceWidth = (space.cx - metrics.tmOverhang) / sx;
        const double hyphenWidth = (hyphen.cx - metrics.tmOverhang) / sx;

        std::uint16_t pending = SegmentFlag::SegRunStart;
        // The last run reaches to the end of the text, so that a text measured with a block's
        // runs is laid out whole whatever their ends.
        const int runEnd = r + 1 == runCount ? length : std::clamp(run.End, i, length);
        int start = i;
        bool previousWasBreak = false;
        double lastBreakWidth = 0.0;
        auto makeWord = [&](int end) {
            const CSize extent = measurer.GetTextExtent(
                all.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start)));
            segments.push_back(
                TextSegment{end, (extent.cx - metrics.tmOverhang) / sx, extent.cy / sy + extLead,
                            ascent, static_cast<std::uint16_t>(pending | SegmentFlag::SegWord)});
            pending = 0;
        };
        while (i < runEnd) {
            const char c = text[static_cast<std::size_t>(i)];
            std::uint16_t kind = 0;
            double w = 0.0;
            double h = 0.0;
            bool joined = false;
            switch (c) {
            case '\t':
                kind = SegmentFlag::SegTab;
                w = tabWidth;
                h = tab.cy / sy;
                break;
            case '\n': {
                const ParaRun& paraRun = runs.Para(para);
                if (i + 1 >= paraRun.End && para + 1 < static_cast<int>(runs.paras.size())) {
                    kind = SegmentFlag::SegNewline | SegmentFlag::SegParaStart;
                    ++para;
                } else {
                    kind = SegmentFlag::SegNewline | SegmentFlag::SegLineStart;
                }
                h = newlineHeight;
                break;
            }
            case ' ':
                if (previousWasBreak && segments.back().IsSpace()) {
                    TextSegment& spaces = segments.back();
                    spaces.Width += lastBreakWidth;
                    spaces.End += 1;
                    start += 1;
                    joined = true;
                    break;
                }
                kind = SegmentFlag::SegSpace;
                w = spaceWidth;
                h = space.cy / sy;
                break;
            case '-':
                kind = SegmentFlag::SegBreakAfter | SegmentFlag::SegWord;
                w = hyphenWidth;
                h = hyphen.cy / sy;
                break;
            default: break;
            }
            if (joined) {
                ++i;
                continue;
            }
            if (kind != 0 && start != i)
                makeWord(i);
            ++i;
            previousWasBreak = kind != 0;
            if (kind == 0)
                continue;
            lastBreakWidth = w;
            segments.push_back(
                TextSegment{i, w, h + extLead, ascent, static_cast<std::uint16_t>(kind | pending)});
            start = i;
            pending = 0;
        }
        if (start != i)
            makeWord(i);
    }
}

void CTextBlock::BreakLines(const std::string& text, double width, const LayoutRuns& runs,
                            CTextMeasurer& measurer, double sx, BOOL wrap)
{
    const std::vector<TextSegment>& input = MeasuredSegments();
    m_Lines.clear();
    // Most texts keep every segment on the line it was measured for: the list has room for the
    // segments as they are, and is given room for the heads of added lines when a line breaks.
    // A list kept from an earlier layout is used again while it has room and no more than that.
    const std::size_t roomWithBreaks = input.size() + input.size() / 8 + 4;
    if (m_Lines.capacity() < input.size() || m_Lines.capacity() > roomWithBreaks) {
        std::vector<TextSegment>().swap(m_Lines);
        m_Lines.reserve(input.size());
    }
    if (input.size() < 2) {
        m_Lines.assign(input.begin(), input.end());
        return;
    }
    auto append = [&](const TextSegment& segment) {
        if (m_Lines.size() == m_Lines.capacity())
            m_Lines.reserve(m_Lines.capacity() < roomWithBreaks ? roomWithBreaks
                                                                : m_Lines.capacity() * 2);
        m_Lines.push_back(segment);
    };
    std::vector<TextSegment> again; // segments to walk again, the next one last
    std::size_t next = 0;

    const double scale = runs.scale;
    const std::string_view all(text);
    const int length = static_cast<int>(text.size());
    std::size_t lineHead = 0;
    std::size_t lastBreak = 0;
    Pending word;
    Pending spaces;
    double lineLeft = 0.0;
    double avail = 0.0;
    double tol = 0.0;
    int para = -1;
    int currentRun = -1;
    int selectedRun = -1;
    TEXTMETRIC metrics{};
    int codePage = CP_ACP;
    std::vector<int> extents;

    // A word boundary: pending spaces join a word that follows them (or a line that has nothing
    // else yet), then the word widens the line.
    auto boundary = [&] {
        TextSegment& head = m_Lines[lineHead];
        if (spaces.width > 0.0 && (word.any || head.Width == 0.0)) {
            word.Add(spaces.width, spaces.height, spaces.ascent);
            spaces.Clear();
        }
        if (word.any) {
            head.Width += word.width;
            if (word.height > head.Height) {
                head.Height = word.height;
                head.Ascent = word.ascent;
            }
            word.Clear();
        }
    };
    // Whether the line ending at the current head starts with a tab wider than the room that
    // makes up its whole width.
    auto startsWithWideTab = [&] {
        const TextSegment& head = m_Lines[lineHead];
        if (lineHead + 1 >= m_Lines.size())
            return false;
        const TextSegment& tab = m_Lines[lineHead + 1];
        return tab.IsTab() && !tab.IsLineHead() && tab.Width == head.Width && tab.Width > avail;
    };
    auto startLine = [&](std::size_t index) {
        TextSegment& head = m_Lines[index];
        if (head.IsParaStart()) {
            ++para;
            lineLeft = runs.LineLeft(para, true);
        } else {
            lineLeft = runs.LineLeft(para, false);
        }
        avail = std::max(width - scale * (runs.RightInd(para) + lineLeft), 0.0);
        tol = avail * 0.001;
        lineHead = index;
        lastBreak = 0;
        spaces.Clear();
    };
    auto insertHead = [&](int end) {
        boundary();
        if (startsWithWideTab())
            m_Lines[lineHead].Width = 0.0;
        append(TextSegment{end, 0.0, 0.0, 0.0, SegmentFlag::SegLineStart});
        startLine(m_Lines.size() - 1);
    };
    auto selectRunFont = [&] {
        if (currentRun == selectedRun || currentRun < 0)
            return;
        LOGFONT logFont;
        InitLogFont(logFont);
        const CharRun& run = *runs.chars[static_cast<std::size_t>(currentRun)];
        FillLogFont(logFont, run);
        logFont.lfHeight = LayoutFontHeight(runs.ppuY, run.Size.GetInt());
        measurer.SelectFont(logFont);
        metrics = measurer.GetTextMetrics();
        codePage = TextCodePageOfCharset(logFont.lfCharSet);
        selectedRun = currentRun;
    };
    // The run holding a text position; runs come in text order, so the search goes forward.
    int runCursor = 0;
    auto runAt = [&](int position) {
        const int count = static_cast<int>(runs.chars.size());
        if (runCursor > 0 && runs.chars[static_cast<std::size_t>(runCursor - 1)]->End > position)
            runCursor = 0;
        while (runCursor + 1 < count &&
               runs.chars[static_cast<std::size_t>(runCursor)]->End <= position)
            ++runCursor;
        return runCursor;
    };

    while (!again.empty() || next < input.size()) {
        TextSegment seg;
        if (!again.empty()) {
            seg = again.back();
            again.pop_back();
        } else {
            seg = input[next++];
        }
        if (seg.IsLineHead()) {
            if (!m_Lines.empty())
                boundary();
            if (!m_Lines.empty() && startsWithWideTab())
                m_Lines[lineHead].Width = 0.0;
            append(seg);
            startLine(m_Lines.size() - 1);
            continue;
        }
        if (seg.IsSpace())
            boundary();
        if (seg.IsRunStart())
            currentRun = runAt(seg.End - 1);
        if (lineHead + 1 == m_Lines.size()) {
            m_Lines[lineHead].Width = 0.0;
            m_Lines[lineHead].Height = 0.0;
        }
        if (seg.IsSpace()) {
            if (m_Lines[lineHead].Width > 0.0)
                lastBreak = m_Lines.size();
            spaces.Add(seg.Width, seg.Height, seg.Ascent);
            append(seg);
            continue;
        }
        const double x = spaces.width + m_Lines[lineHead].Width + word.width;
        if (seg.IsTab()) {
            const double t = scale * lineLeft + x;
            seg.Width = NextTabStop(t) - t;
        }
        if (wrap && x + seg.Width - avail > tol) {
            if (lastBreak > 0) {
                word.Clear();
                spaces.Clear();
                // The pieces after the break start the next line and are walked again.
                const int end = m_Lines[lastBreak].End;
                again.push_back(seg);
                for (std::size_t k = m_Lines.size(); k > lastBreak + 1; --k)
                    again.push_back(m_Lines[k - 1]);
                m_Lines.resize(lastBreak + 1);
                append(TextSegment{end, 0.0, 0.0, 0.0, SegmentFlag::SegLineStart});
                if (startsWithWideTab())
                    m_Lines[lineHead].Width = 0.0;
                startLine(m_Lines.size() - 1);
                continue;
            }
            if (seg.IsTab()) {
                if (x > 0.0) {
                    again.push_back(seg);
                    insertHead(m_Lines.back().End);
                    continue;
                }
            } else {
                const int s = std::clamp(m_Lines.back().End, 0, length);
                const int e = std::clamp(seg.End, s, length);
                if (e <= s)
                    continue; // nothing to split: the segment is left out
                selectRunFont();
                const std::string_view piece =
                    all.substr(static_cast<std::size_t>(s), static_cast<std::size_t>(e - s));
                const double room = std::max(avail - x, 0.0);
                const int maxExtent = room * sx >= 2.0e9 ? 2000000000 : TruncateToInt(room * sx);
                // Only a prefix can fit when every character is a pixel wide; a longer prefix is
                // measured only when all of it fits.
                std::size_t prefixLength =
                    std::min(piece.size(), static_cast<std::size_t>(maxExtent) + 1);
                int fit = 0;
                SIZE whole{};
                for (;;) {
                    prefixLength = CharacterBoundary(piece, prefixLength, codePage);
                    fit = measurer.GetTextExtentExPoint(piece.substr(0, prefixLength), maxExtent,
                                                        extents, whole);
                    if (fit < static_cast<int>(prefixLength) || prefixLength == piece.size())
                        break;
                    // Past the next character at least, a double-byte one included.
                    prefixLength =
                        std::min(piece.size(), std::max(prefixLength * 2, prefixLength + 2));
                }
                double fitWidth = fit > 0 ? extents[static_cast<std::size_t>(fit) - 1] / sx : 0.0;
                if (fit == 0 && x <= 0.0) {
                    // One character is placed on an empty line, whatever its width. A
                    // double-byte character is not split.
                    fit = static_cast<int>(NextCharPos(piece, 0, codePage));
                    fitWidth =
                        (measurer.GetTextExtent(piece.substr(0, static_cast<std::size_t>(fit))).cx -
                         metrics.tmOverhang) /
                        sx;
                }
                const int pieceLength = e - s;
                if (fit > 0 && fit < pieceLength) {
                    TextSegment part = seg;
                    part.End = s + fit;
                    part.Width = fitWidth;
                    seg.Flags = static_cast<std::uint16_t>(seg.Flags & ~SegmentFlag::SegRunStart);
                    seg.Width -= fitWidth;
                    word.Add(part.Width, part.Height, part.Ascent);
                    append(part);
                    again.push_back(seg);
                    insertHead(s + fit);
                    continue;
                }
                const bool nextIsSpace = !again.empty()
                                             ? again.back().IsSpace()
                                             : (next < input.size() && input[next].IsSpace());
                const bool hasNext = !again.empty() || next < input.size();
                if (fit == 0) {
                    again.push_back(seg);
                    insertHead(s);
                    continue;
                }
                if (!(hasNext && nextIsSpace)) {
                    // The whole piece stays on this line and ends it.
                    if (seg.IsBreakAfter())
                        lastBreak = m_Lines.size();
                    word.Add(seg.Width, seg.Height, seg.Ascent);
                    append(seg);
                    insertHead(e);
                    continue;
                }
            }
        }
        if (seg.IsBreakAfter())
            lastBreak = m_Lines.size();
        word.Add(seg.Width, seg.Height, seg.Ascent);
        append(seg);
        if (seg.IsBreakAfter())
            boundary();
    }

    // The last line. When it starts with a tab wider than the room and has no width yet, the
    // pending word adds its height only.
    const TextSegment& head = m_Lines[lineHead];
    const bool wideTab = head.Width == 0.0 && lineHead + 1 < m_Lines.size() &&
                         m_Lines[lineHead + 1].IsTab() && m_Lines[lineHead + 1].Width > avail;
    if (wideTab) {
        if (spaces.width > 0.0) {
            word.Add(spaces.width, spaces.height, spaces.ascent);
            spaces.Clear();
        }
        word.width = 0.0;
    }
    boundary();
}

// ---- The caret position of a point -------------------------------------------------------

int CTextBlock::CharIndexFromPoint(CDPoint point)
{
    CDCTextMeasurer screen;
    return CharIndexFromPoint(point, screen);
}

int CTextBlock::CharIndexFromPoint(CDPoint point, CTextMeasurer& measurer)
{
    const std::string text = TheText.GetText();
    const int length = static_cast<int>(text.size());
    if (length == 0 || point.y < m_BoundsMin.y)
        return 0;
    if (point.y > m_BoundsMax.y)
        return length;
    Layout(text, TextWidth.GetValue(), measurer, nullptr, nullptr, TRUE);
    const int result = CharIndexInLines(text, point, measurer);
    measurer.RestoreFont();
    DeleteLines();
    return result;
}

int CTextBlock::CharIndexInLines(const std::string& text, CDPoint point, CTextMeasurer& measurer)
{
    const int length = static_cast<int>(text.size());
    // The line: the first whose bottom lies below the point.
    std::size_t head = m_Lines.size();
    double bottom = m_BoundsMin.y;
    for (std::size_t i = 0; i < m_Lines.size(); ++i) {
        if (!m_Lines[i].IsLineHead())
            continue;
        bottom += m_Lines[i].Height;
        if (bottom > point.y) {
            head = i;
            break;
        }
    }
    if (head == m_Lines.size())
        return 0;
    const int lineStart = std::clamp(m_Lines[head].End, 0, length);
    double x = m_Lines[head].Width;
    if (point.x < x)
        return lineStart;

    // The piece under the point.
    int previousEnd = lineStart;
    std::size_t i = head + 1;
    for (; i < m_Lines.size() && !m_Lines[i].IsLineHead(); ++i) {
        const TextSegment& seg = m_Lines[i];
        const double right = x + seg.Width;
        if (point.x < right)
            break;
        x = right;
        previousEnd = std::clamp(seg.End, 0, length);
    }
    if (i == m_Lines.size() || m_Lines[i].IsLineHead())
        return previousEnd; // beyond the line's end
    const TextSegment& seg = m_Lines[i];
    const int end = std::clamp(seg.End, previousEnd, length);
    if (end <= previousEnd)
        return previousEnd;
    if (seg.IsTab()) {
        const double left = x;
        return end - 1 + (point.x >= left + seg.Width / 2 ? 1 : 0);
    }

    // Text: the characters' extents in the run's font, from the piece's start.
    const int runIndex = std::max(CharRunIndexAt(end - 1), 0);
    LOGFONT logFont;
    InitLogFont(logFont);
    CharRun fallback;
    const CharRun* run = GetCharRun(runIndex);
    if (!run) {
        if (CDrawContext* context = GetContext(); context && context->GetDrawing())
            fallback.CopyFormat(context->GetDrawing()->GetDefaultChar());
        run = &fallback;
    }
    FillLogFont(logFont, *run);
    CDrawContext* context = GetContext();
    double scale = GetScale();
    if (!(scale > 0.0) || !std::isfinite(scale))
        scale = 1.0;
    const double ppuX = CDrawContext::PixelsPerUnitFor(measurer.GetLogPixelsX());
    const double ppuY = measurer.IsScreenResolution() || !context
                            ? CDrawContext::PixelsPerUnitFor(measurer.GetLogPixelsY())
                            : context->GetPixelsPerUnitY();
    const double sx =
        (measurer.IsScreenResolution() || !context ? ppuX : context->GetPixelsPerUnitX()) / scale;
    logFont.lfHeight = LayoutFontHeight(ppuY, run->Size.GetInt());
    measurer.SelectFont(logFont);
    const TEXTMETRIC metrics = measurer.GetTextMetrics();
    const std::string_view piece = std::string_view(text).substr(
        static_cast<std::size_t>(previousEnd), static_cast<std::size_t>(end - previousEnd));
    std::vector<int> extents;
    SIZE whole{};
    measurer.GetTextExtentExPoint(piece, INT_MAX, extents, whole);
    // Back from the piece's last character until a character's left edge is at or left of
    // the point; the piece's right end is where the layout put it.
    const double right = x + seg.Width;
    const double pieceWidth = (whole.cx - metrics.tmOverhang) / sx;
    const int codePage = TextCodePageOfCharset(logFont.lfCharSet);
    std::size_t start = 0;
    double left = right - pieceWidth;
    double charWidth = piece.empty() ? 0.0 : extents.front() / sx;
    // Character starts from the front; the layout's right end anchors them.
    for (std::size_t pos = 0; pos < piece.size();) {
        const std::size_t next = NextCharPos(piece, pos, codePage);
        const double before = pos == 0 ? 0.0 : extents[pos - 1] / sx;
        const double after = extents[next - 1] / sx;
        const double edge = right - (pieceWidth - before);
        if (edge > point.x)
            break;
        start = pos;
        left = edge;
        charWidth = after - before;
        pos = next;
    }
    const int index = previousEnd + static_cast<int>(start);
    return index + (point.x >= left + charWidth / 2 ? 1 : 0);
}
