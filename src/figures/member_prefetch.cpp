#include "figures/member_prefetch.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

namespace {

constexpr std::ptrdiff_t kPrefetchLine = 64;
// More addresses than a figure's walked parts take: the list is cut there.
constexpr std::size_t kMaxPrefetchAddresses = 24;

/// Where a part lies in a figure, in bytes from the figure's start.
struct FigurePartSpan {
    std::ptrdiff_t begin = 0;
    std::ptrdiff_t end = 0;
};

template <class Part>
FigurePartSpan SpanOfPart(const CFigure& figure, Part CFigure::*part)
{
    const auto* base = reinterpret_cast<const char*>(&figure);
    const auto* at = reinterpret_cast<const char*>(&(figure.*part));
    return {at - base, at - base + static_cast<std::ptrdiff_t>(sizeof(Part))};
}

/// The offsets to ask for so that every byte of the spans is brought in, whatever the
/// figure's alignment: one a line apart through each run of spans, and the run's last byte.
struct FigurePrefetchOffsets {
    std::array<std::ptrdiff_t, kMaxPrefetchAddresses> offsets{};
    std::size_t count = 0;

    void Add(std::ptrdiff_t offset)
    {
        if (count < offsets.size())
            offsets[count++] = offset;
    }
};

template <std::size_t N>
FigurePrefetchOffsets OffsetsCovering(std::array<FigurePartSpan, N> spans)
{
    std::sort(spans.begin(), spans.end(),
              [](const FigurePartSpan& a, const FigurePartSpan& b) { return a.begin < b.begin; });
    FigurePrefetchOffsets result;
    std::size_t i = 0;
    while (i < spans.size()) {
        // Spans less than a line apart share lines: they are taken as one run.
        FigurePartSpan run = spans[i++];
        while (i < spans.size() && spans[i].begin < run.end + kPrefetchLine)
            run.end = std::max(run.end, spans[i++].end);
        for (std::ptrdiff_t at = run.begin; at < run.end; at += kPrefetchLine)
            result.Add(at);
        result.Add(run.end - 1);
    }
    return result;
}

} // namespace

void CMemberPrefetch::PrefetchPlacement(const CFigure& figure)
{
    // Data members sit at the same offsets in every figure: the list is made once.
    static const FigurePrefetchOffsets offsets = OffsetsCovering(std::array{
        FigurePartSpan{0, static_cast<std::ptrdiff_t>(sizeof(void*))}, // the function table
        SpanOfPart(figure, &CMemberPrefetch::Width),
        SpanOfPart(figure, &CMemberPrefetch::Height),
        SpanOfPart(figure, &CMemberPrefetch::Angle),
        SpanOfPart(figure, &CMemberPrefetch::OriginX),
        SpanOfPart(figure, &CMemberPrefetch::OriginY),
        SpanOfPart(figure, &CMemberPrefetch::FlipX),
        SpanOfPart(figure, &CMemberPrefetch::FlipY),
        SpanOfPart(figure, &CMemberPrefetch::m_DisplayRect),
        SpanOfPart(figure, &CMemberPrefetch::m_MiscFlags),
        SpanOfPart(figure, &CMemberPrefetch::m_NegLocPin),
        SpanOfPart(figure, &CMemberPrefetch::m_ParentTransform),
        SpanOfPart(figure, &CMemberPrefetch::m_pParent),
        SpanOfPart(figure, &CMemberPrefetch::m_pContext),
        SpanOfPart(figure, &CMemberPrefetch::m_HandleSize),
        SpanOfPart(figure, &CMemberPrefetch::m_ConnectionPoints),
        SpanOfPart(figure, &CMemberPrefetch::m_BoundsAnswer),
        SpanOfPart(figure, &CMemberPrefetch::m_BoundsMin),
        SpanOfPart(figure, &CMemberPrefetch::m_BoundsMax),
        SpanOfPart(figure, &CMemberPrefetch::m_ChangeFlags),
    });
    const auto* base = reinterpret_cast<const char*>(&figure);
    for (std::size_t i = 0; i < offsets.count; ++i)
        __builtin_prefetch(base + offsets.offsets[i]);
}
