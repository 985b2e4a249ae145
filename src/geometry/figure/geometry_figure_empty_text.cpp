// The default empty text of a geometry figure without its text block: the block is made when
// something first asks for it, and until then the figure keeps only what the block's stored
// form holds beyond what the figure's box gives.

#include "core/archive_ex.h"
#include "core/font_table.h"
#include "core/int_to_int_map.h"
#include "geometry/figure/empty_text_values.h"
#include "geometry/figure/geometry_figure.h"
#include "platform/files/mem_file.h"
#include "text/text_block.h"
#include "view/draw_context.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <utility>
#include <vector>

namespace {

/// Room for the stored form of a block of the default empty text, with space to spare: a
/// block whose form does not fit is not the default one.
constexpr std::size_t kStoredTextBytes = 1024;
constexpr int kArchiveBufferBytes = 256;
/// The first format whose stored text gives every value of the block that its stored form
/// shows (the laid-out extent came last): a read of it leaves nothing of the block before.
constexpr int kWholeTextFormat = 33;

struct StoredText {
    std::array<BYTE, kStoredTextBytes> bytes{};
    std::size_t size = 0;

    bool operator==(const StoredText& other) const
    {
        return size == other.size &&
               std::equal(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size),
                          other.bytes.begin());
    }
};

/// The block's stored form; FALSE when it does not fit.
bool Store(CTextBlock& block, int version, StoredText& out)
{
    CMemFile file;
    file.Attach(out.bytes.data(), out.bytes.size());
    std::array<BYTE, kArchiveBufferBytes> buffer{};
    try {
        CArchiveEx ar(&file, CArchiveEx::store, kArchiveBufferBytes, buffer.data());
        block.SerializeFile(ar, version);
        ar.Close();
    } catch (const CException&) {
        return false;
    }
    out.size = static_cast<std::size_t>(file.GetPosition());
    return true;
}

/// What the default empty text is made from: the fields of the figure's kept state, and the
/// format version it is stored in.
struct MadeTextKey {
    std::array<double, 9> numbers{}; // the box, the layout cache, the laid-out extent
    int font = 0;
    int version = 0;
    bool sizeless = false;
    std::uint8_t plainCells = 0;

    /// The numbers compared bit for bit: a -0 is stored as such, and a NaN matches itself.
    bool operator==(const MadeTextKey& other) const
    {
        for (std::size_t i = 0; i < numbers.size(); ++i) {
            if (std::bit_cast<std::uint64_t>(numbers[i]) !=
                std::bit_cast<std::uint64_t>(other.numbers[i]))
                return false;
        }
        return font == other.font && version == other.version && sizeless == other.sizeless &&
               plainCells == other.plainCells;
    }
};

/// What the figure's kept state is made from, in the format version.
template <class State>
MadeTextKey KeyOf(const State& state, int version)
{
    return {{state.box.x, state.box.y, state.layoutCache[0], state.layoutCache[1],
             state.layoutCache[2], state.boundsMin.x, state.boundsMin.y, state.boundsMax.x,
             state.boundsMax.y},
            state.font,
            version,
            state.sizeless,
            state.plainCells};
}

/// The figure's kept state made from the key: as read, neither compiled nor waiting for a
/// layout.
template <class State>
State StateOf(const MadeTextKey& key)
{
    State state;
    state.box = {key.numbers[0], key.numbers[1]};
    state.layoutCache = {key.numbers[2], key.numbers[3], key.numbers[4]};
    state.boundsMin = {key.numbers[5], key.numbers[6]};
    state.boundsMax = {key.numbers[7], key.numbers[8]};
    state.font = key.font;
    state.sizeless = key.sizeless;
    state.plainCells = key.plainCells;
    return state;
}

/// The stored forms of the default empty text made last, by what each was made from. The
/// form depends on that alone (the block is made without the drawing's defaults, and its
/// scaled cells store no formula text), and a drawing's figures share a few sizes: making a
/// block to store it cost more than reading the figure's own. Cells live on the
/// user-interface thread only.
class CMadeTextCache {
public:
    /// The stored form made for the key, or null when none is kept.
    const StoredText* Find(const MadeTextKey& key) const
    {
        for (const Entry& entry : m_Entries) {
            if (entry.filled && entry.key == key)
                return &entry.text;
        }
        return nullptr;
    }

    /// Keeps the stored form, in place of the one kept longest.
    const StoredText& Keep(const MadeTextKey& key, const StoredText& text)
    {
        Entry& entry = m_Entries[m_Next];
        m_Next = (m_Next + 1) % m_Entries.size();
        entry = {key, text, true, false, {}};
        return entry.text;
    }

    /// Notes that a figure read the bytes and dropped its block for the kept form: a read of
    /// the same bytes into a fresh block gives the same block. A plain read is noted when it
    /// read the form's own bytes; a framework-form read, whose strings are stored otherwise,
    /// keeps the bytes it read (the last ones seen).
    void NoteRead(const StoredText& text, std::span<const BYTE> readBytes, bool framework)
    {
        for (Entry& entry : m_Entries) {
            if (&entry.text != &text)
                continue;
            if (!framework) {
                if (readBytes.size() == text.size &&
                    std::equal(readBytes.begin(), readBytes.end(), text.bytes.begin()))
                    entry.read = true;
            } else if (!readBytes.empty() && readBytes.size() <= entry.frameworkRead.bytes.size()) {
                std::copy(readBytes.begin(), readBytes.end(), entry.frameworkRead.bytes.begin());
                entry.frameworkRead.size = readBytes.size();
            }
        }
    }

    /// What a read of the bytes ahead gives a figure of the size: the key of a kept form that
    /// a figure was seen to read from the same bytes in the same form of archive, and the
    /// length of those bytes; null when no such bytes open the bytes ahead. A form with a size
    /// is only read by a box of that size, as the read drops a block with another size.
    const MadeTextKey* FindRead(std::span<const BYTE> ahead, int version, bool framework,
                                double width, double height, std::size_t& size) const
    {
        const bool boxed =
            width != 0.0 && height != 0.0 && std::isfinite(width) && std::isfinite(height);
        for (const Entry& entry : m_Entries) {
            const StoredText& read = framework ? entry.frameworkRead : entry.text;
            if ((framework ? read.size == 0 : !entry.read) || entry.key.version != version ||
                read.size > ahead.size())
                continue;
            if (!entry.key.sizeless &&
                (!boxed || entry.key.numbers[0] != width || entry.key.numbers[1] != height))
                continue;
            if (!std::equal(read.bytes.begin(),
                            read.bytes.begin() + static_cast<std::ptrdiff_t>(read.size),
                            ahead.begin()))
                continue;
            size = read.size;
            return &entry.key;
        }
        return nullptr;
    }

private:
    struct Entry {
        MadeTextKey key;
        StoredText text;
        bool filled = false;
        bool read = false;        // a figure read these very bytes and dropped its block for them
        StoredText frameworkRead; // the same, read in the framework form; none when empty
    };
    std::array<Entry, 4> m_Entries{};
    std::size_t m_Next = 0;
};

CMadeTextCache& MadeTexts()
{
    static CMadeTextCache cache;
    return cache;
}

/// The block's placement cells, each with the cell it follows when scaled; the bits of
/// EmptyTextState::plainCells go in this order.
std::array<std::pair<CCell*, CCell*>, 6> EmptyTextCells(CTextBlock& block, CCell& width,
                                                        CCell& height)
{
    return {{{&block.TextOriginX, &width},
             {&block.TextOriginY, &height},
             {&block.TextWidth, &width},
             {&block.TextHeight, &height},
             {&block.TextPinX, &block.TextWidth},
             {&block.TextPinY, &block.TextHeight}}};
}

/// Sizeless text's cells that compiling makes plain over this reference value: none over a
/// positive one, the two that follow it over 0; -1 for a reference of another value, which
/// the state does not follow.
int PlainOver(double base, int bits)
{
    if (base == 0.0)
        return bits;
    return base > 0.0 && std::isfinite(base) ? 0 : -1;
}

/// The blocks of the default empty text that the figures stored within the outermost
/// CEmptyTextStoreScope share, one for each form of the text there is besides the values: text
/// with a size, and text of no size by which of its cells are scaled and whether they were
/// compiled. Each was made by the first figure that needed it and refers to that figure's box
/// cells, which its stored form does not show; they go when the scope ends, while the figures
/// stored are all still there.
struct EmptyTextStore {
    int depth = 0;
    std::vector<std::pair<unsigned, std::unique_ptr<CTextBlock>>> blocks;
};
thread_local EmptyTextStore g_EmptyTextStore;

/// The depth of CKeepReadTextBlocksScope.
thread_local int g_KeepReadTextBlocks = 0;

/// The values the scaled placement cells took when they last followed a box of the size.
void SetEmptyTextPlacement(CTextBlock& block, CDPoint size)
{
    block.TextWidth.SetValue(size.x * 1.0);
    block.TextHeight.SetValue(size.y * 1.0);
    block.TextOriginX.SetValue(size.x * 0.5);
    block.TextOriginY.SetValue(size.y * 0.5);
    block.TextPinX.SetValue(block.TextWidth.GetValue() * 0.5);
    block.TextPinY.SetValue(block.TextHeight.GetValue() * 0.5);
}

} // namespace

void SetEmptyTextValues(CTextBlock& block, CDPoint size, int font)
{
    SetEmptyTextPlacement(block, size);
    // The formats a new drawing gives the text of new figures: centred both ways.
    auto run = std::make_unique<CharRun>();
    run->Font.SetValue(font);
    block.GetCharRuns().push_back(std::move(run));
    auto paragraph = std::make_unique<ParaRun>();
    paragraph->HAlign.SetByte(1);
    block.GetParaRuns().push_back(std::move(paragraph));
    block.VerticalAlign.SetByte(1);
}

void ResetEmptyTextValues(CTextBlock& block, CDPoint size, int font)
{
    SetEmptyTextPlacement(block, size);
    block.GetCharRun(0)->Font.SetValue(font);
}

void CGeometryFigure::CompileEmptyText()
{
    EmptyTextState& state = *m_pEmptyText;
    if (!state.sizeless || state.compiled)
        return;
    const int overWidth = PlainOver(Width.GetValue(), 0b000101);
    const int overHeight = PlainOver(Height.GetValue(), 0b001010);
    if (overWidth < 0 || overHeight < 0) {
        OwnText().RecompileCells();
        return;
    }
    // The pins follow the text size, which reads 0.
    state.plainCells |= static_cast<std::uint8_t>(overWidth | overHeight | 0b110000);
    state.compiled = true;
}

CTextBlock& CGeometryFigure::OwnText() const
{
    if (m_bTextUnread) {
        // The block CGeometryFigure() makes.
        m_bTextUnread = false;
        m_TextBlock = std::make_unique<CTextBlock>(const_cast<CGeometryFigure*>(this), FALSE);
        m_TextBlock->SetOwnerPlacement(m_ParentTransform);
    }
    if (!m_TextBlock) {
        const EmptyTextState state = m_pEmptyText ? *m_pEmptyText : EmptyTextState{};
        m_TextBlock = MakeEmptyTextBlock(state);
        // The work a block would have waiting after its box changed size.
        if (state.relayout)
            m_TextBlock->AddChangeFlags(TextChange::Layout | TextChange::Bounds |
                                        TextChange::Invalidate | TextChange::Handles |
                                        TextChange::NegPin);
        m_pEmptyText.reset();
    }
    return *m_TextBlock;
}

void CGeometryFigure::RelayoutEmptyText()
{
    m_pEmptyText->relayout = false;
    // The flush's early repaint comes next and asks for the area the figure covers now when
    // nothing before it moves the figure (the ends' glue and parent formulas may). With its
    // geometry update and late repaint pending too, the flush measures the bounds again and
    // asks for the area they cover: the layout leaves all three to it, and the area it covers
    // with the bounds measured before the geometry is not asked for.
    constexpr DWORD kMovedBeforeEarlyRepaint =
        ChangeBit::BeginMoved | ChangeBit::EndMoved | ChangeBit::DynamicEnds;
    constexpr DWORD kFlushRepaints =
        ChangeBit::RepaintEarly | ChangeBit::Geometry | ChangeBit::Repaint;
    const bool moved = (m_ChangeFlags & kMovedBeforeEarlyRepaint) != 0;
    if (!moved && (m_ChangeFlags & kFlushRepaints) == kFlushRepaints) {
        RecalcTextLayout();
        if (m_pContext)
            m_pContext->SetPageModified(TRUE);
        return;
    }
    Invalidate();
    RecalcTextLayout();
    UpdateBounds();
    if (m_pContext)
        m_pContext->SetPageModified(TRUE);
    // The early repaint asks for this same area when nothing moves the figure first: it is not
    // asked for twice.
    if ((m_ChangeFlags & ChangeBit::RepaintEarly) == 0 || moved)
        Invalidate();
}

std::unique_ptr<CTextBlock> CGeometryFigure::MakeEmptyTextBlock(const EmptyTextState& state) const
{
    auto block = std::make_unique<CTextBlock>(const_cast<CGeometryFigure*>(this), FALSE);
    block->SetDefaultFormulas();
    SetEmptyTextValues(*block, state.box, state.font);
    if (state.sizeless) {
        int bit = 1;
        for (const auto& [cell, reference] :
             EmptyTextCells(*block, const_cast<CGeometryFigure*>(this)->Width,
                            const_cast<CGeometryFigure*>(this)->Height)) {
            cell->ClearFormula();
            cell->SetValue(0.0);
            if ((state.plainCells & bit) == 0) {
                if (state.compiled)
                    cell->MakeScaled(reference, 0.0);
                else
                    cell->SetKind(CellKind::Scaled); // as read: compiling ties it
            }
            bit <<= 1;
        }
    }
    block->SetLayoutCache(state.layoutCache);
    block->SetLaidOutBounds(state.boundsMin, state.boundsMax);
    block->UpdateNegPin(); // and the handles
    block->SetOwnerPlacement(GetChildTransform());
    return block;
}

void CGeometryFigure::GiveEmptyTextValues(CTextBlock& block, const EmptyTextState& state)
{
    // Text of no size reads 0 in every placement cell.
    SetEmptyTextPlacement(block, state.sizeless ? CDPoint() : state.box);
    block.GetCharRun(0)->Font.SetValue(state.font);
    block.SetLayoutCache(state.layoutCache);
    block.SetLaidOutBounds(state.boundsMin, state.boundsMax);
}

void CGeometryFigure::StoreEmptyText(CArchiveEx& ar, int version) const
{
    const EmptyTextState& state = *m_pEmptyText;
    if (g_EmptyTextStore.depth == 0) {
        MakeEmptyTextBlock(state)->SerializeFile(ar, version);
        return;
    }
    const unsigned form =
        state.sizeless ? 0x100u | (state.compiled ? 0x80u : 0u) | state.plainCells : 0u;
    auto& blocks = g_EmptyTextStore.blocks;
    auto kept = std::find_if(blocks.begin(), blocks.end(),
                             [form](const auto& entry) { return entry.first == form; });
    if (kept == blocks.end()) {
        blocks.emplace_back(form, MakeEmptyTextBlock(state));
        kept = blocks.end() - 1;
    } else {
        GiveEmptyTextValues(*kept->second, state);
    }
    // Storing leaves the block as it was: its one run of each kind merges with nothing.
    kept->second->SerializeFile(ar, version);
}

CEmptyTextStoreScope::CEmptyTextStoreScope()
{
    ++g_EmptyTextStore.depth;
}

CEmptyTextStoreScope::~CEmptyTextStoreScope()
{
    if (--g_EmptyTextStore.depth == 0)
        g_EmptyTextStore.blocks.clear();
}

CKeepReadTextBlocksScope::CKeepReadTextBlocksScope()
{
    ++g_KeepReadTextBlocks;
}

CKeepReadTextBlocksScope::~CKeepReadTextBlocksScope()
{
    --g_KeepReadTextBlocks;
}

void CGeometryFigure::ReadText(CArchiveEx& ar, int version)
{
    if (g_KeepReadTextBlocks > 0) {
        OwnText().SerializeFile(ar, version);
        return;
    }
    // Only a block with nothing waiting, read from a format that sets everything its stored
    // form holds, reads as the kept forms were seen to read. The framework form stores strings
    // otherwise: its reads are compared with the bytes such reads took.
    const bool framework = ar.IsFrameworkForm() != FALSE;
    const bool fresh = (m_bTextUnread || (m_TextBlock && m_TextBlock->GetChangeFlags() == 0)) &&
                       version >= kWholeTextFormat;
    if (fresh) {
        std::size_t size = 0;
        const std::span<const BYTE> ahead = ar.PeekBuffered();
        if (const MadeTextKey* key = MadeTexts().FindRead(
                ahead, version, framework, Width.GetValue(), Height.GetValue(), size)) {
            ar.SkipBuffered(size);
            m_TextBlock.reset();
            m_bTextUnread = false;
            m_pEmptyText = std::make_unique<EmptyTextState>(StateOf<EmptyTextState>(*key));
            return;
        }
    }
    // The bytes the read takes, when the buffer held them all before it: a read of bytes
    // waiting in the buffer leaves them in place.
    const ULONGLONG before = fresh ? ar.GetBytesLeft() : 0;
    const std::span<const BYTE> ahead = fresh ? ar.PeekBuffered() : std::span<const BYTE>();
    OwnText().SerializeFile(ar, version);
    const ULONGLONG taken = fresh ? before - ar.GetBytesLeft() : 0;
    const std::span<const BYTE> readBytes = taken <= ahead.size()
                                                ? ahead.first(static_cast<std::size_t>(taken))
                                                : std::span<const BYTE>();
    DropEmptyTextBlock(version, framework ? std::span<const BYTE>() : readBytes);
    // A block dropped was stored as the kept form of its state: the bytes read give that state.
    if (framework && !readBytes.empty() && !m_TextBlock && m_pEmptyText) {
        CMadeTextCache& cache = MadeTexts();
        if (const StoredText* made = cache.Find(KeyOf(*m_pEmptyText, version)))
            cache.NoteRead(*made, readBytes, true);
    }
}

void CGeometryFigure::DropEmptyTextBlock(int version, std::span<const BYTE> readBytes)
{
    if (!m_TextBlock)
        return;
    CTextBlock& block = *m_TextBlock;
    // Compiling ties each scaled cell to its reference by the factor its value gives: the text
    // size must be the box's for the factors of the default text. Over a side of 0 the cells
    // would become plain numbers instead: such a block stays.
    const double width = Width.GetValue();
    const double height = Height.GetValue();
    // Text of no size keeps its cells' kinds instead; they are compared below.
    const bool sizeless = block.GetTextWidth() == 0.0 && block.GetTextHeight() == 0.0;
    if (!sizeless &&
        (width == 0.0 || height == 0.0 || !std::isfinite(width) || !std::isfinite(height) ||
         block.GetTextWidth() != width || block.GetTextHeight() != height))
        return;
    if (block.GetTextLength() != 0 || block.GetCharRunCount() != 1 ||
        block.GetParaRunCount() != 1 || block.GetChangeFlags() != 0)
        return;
    EmptyTextState state{{block.GetTextWidth(), block.GetTextHeight()},
                         block.GetLayoutCache(),
                         block.GetLaidOutMin(),
                         block.GetLaidOutMax(),
                         block.GetCharRun(0)->Font.GetInt()};
    if (sizeless) {
        state.box = CDPoint();
        state.sizeless = true;
        int bit = 1;
        for (const auto& [cell, reference] : EmptyTextCells(block, Width, Height)) {
            if (!cell->IsScaled())
                state.plainCells |= static_cast<std::uint8_t>(bit);
            bit <<= 1;
        }
    }
    StoredText read;
    if (!Store(block, version, read))
        return;
    // Only a state as read, neither compiled nor waiting for a layout, is made here.
    const MadeTextKey key = KeyOf(state, version);
    CMadeTextCache& cache = MadeTexts();
    const StoredText* made = cache.Find(key);
    if (made) {
        // Builds with assertions make the block anyway: the kept form must be what it stores.
        assert([&] {
            StoredText fresh;
            return Store(*MakeEmptyTextBlock(state), version, fresh) && fresh == *made;
        }());
    } else {
        StoredText fresh;
        if (!Store(*MakeEmptyTextBlock(state), version, fresh))
            return;
        made = &cache.Keep(key, fresh);
    }
    if (!(read == *made))
        return;
    cache.NoteRead(*made, readBytes, false);
    m_TextBlock.reset();
    m_pEmptyText = std::make_unique<EmptyTextState>(state);
}

void CGeometryFigure::CollectFonts(CFontTable& table, const std::vector<FontDescription>& fonts)
{
    if (m_TextBlock) {
        m_TextBlock->CollectFonts(table, fonts);
        return;
    }
    const int font = m_pEmptyText->font;
    if (font >= 0 && font < static_cast<int>(fonts.size()) && font <= 0xFFFF)
        table.Add(static_cast<WORD>(font), fonts[static_cast<std::size_t>(font)]);
}

void CGeometryFigure::RenumberFontIds(const CIntToIntMap& map)
{
    if (m_TextBlock) {
        m_TextBlock->RemapFonts(map);
        return;
    }
    int mapped = 0;
    if (map.Lookup(m_pEmptyText->font, &mapped))
        m_pEmptyText->font = mapped;
}
