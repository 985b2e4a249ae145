#include "core/cell.h"

#include "core/archive_ex.h"
#include "core/formula_engine.h"
#include "core/kept_formulas.h"
#include "core/numeric_conversion.h"
#include "core/parent_product.h"
#include "platform/files/archive.h"
#include "platform/framework/handle_registry.h"
#include "platform/framework/string_table.h"
#include "platform/text/win_format.h"

#include <sanitizer/asan_interface.h>

#include <array>
#include <bit>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>
#include <vector>

namespace {

// The string of the value text of a cell whose last evaluation failed ("#ERROR!").
constexpr UINT kErrorTextId = 33254;
constexpr const char* kNoDataText = "NO DATA";

constexpr double kLiteralExponentAbove = 100000.0;

// The three tokens of a scaled cell: "*", the referenced cell, the factor.
constexpr int kScaledTokenCount = 3;

// The formula that ties a member to its group's side, "Parent.Width*f" or "Parent.Height*f",
// is kept as the product of the parent's side and the factor, in the scaled part alone as a
// scaled cell keeps its product, while its text is exactly what FormatParentProduct writes for
// the factor: grouping and Ungroup give every member four of them, and the text and tokens
// would take most of a kilobyte. These state bits, which belong to the block as FullBlock does,
// say that the part stands for such a formula and which side it names. Asking for the text or
// the tokens makes the whole block, as compiling the text would have made it.
constexpr BYTE kParentFormState = 64;        // the scaled part is a group side formula
constexpr BYTE kParentFormHeightState = 128; // of the parent's Height (else its Width)
constexpr BYTE kParentFormStates = kParentFormState | kParentFormHeightState;

// The factors of the inline product forms, from ProductOfZero on.
constexpr std::array<double, 4> kInlineFactors = {0.0, 0.25, 0.5, 1.0};

// The tokens of a scaled formula: "*", the referenced cell and the factor for a product, else
// the number alone.
std::unique_ptr<CTokenArray> ScaledTokens(bool product, CCell* referencedCell, double number)
{
    auto tokens = std::make_unique<CTokenArray>();
    if (product) {
        tokens->Add(FormulaToken::MakeArithmetic(ArithOp::Multiply));
        tokens->Add(FormulaToken::MakeCellReference(referencedCell));
    }
    tokens->Add(FormulaToken::MakeNumber(number));
    CFormulaEngine::BuildNumericForm(*tokens);
    return tokens;
}

CHandleRegistry<CCell>& GetCellHandles()
{
    // Built in static storage and never destroyed: cells that die during exit must still find
    // it. The storage stays reachable, so leak checkers see no leak.
    alignas(CHandleRegistry<CCell>) static unsigned char storage[sizeof(CHandleRegistry<CCell>)];
    static auto* const registry = new (storage) CHandleRegistry<CCell>(HandleKind::Cell);
    return *registry;
}

// The scaled parts of cells, taken from slabs: drawings hold tens of scaled cells per figure,
// and taking each part from the heap cost more than everything else of making a cell scaled.
// Each slab keeps a bit per slot that is free, and a part is taken from the lowest free slot
// of the slab in use: the parts of a drawing opened after another was closed lie together, in
// address order, and taking one reads a word of bits instead of following a list through the
// scattered slots the closed drawing gave back. Slabs are kept for the next parts, never given
// back. Free slots are poisoned for the address sanitizer, so a part used after its cell let
// it go is still caught. Cells live on the user-interface thread only.
template <std::size_t Size, std::size_t Align>
class CPartPool {
public:
    constexpr CPartPool() = default;

    void* Take()
    {
        Slab* current = m_pCurrent;
        if (!current || current->freeCount == 0) [[unlikely]]
            current = NextSlab();
        Slab& slab = *current;
        std::size_t word = slab.cursor;
        while (slab.free[word] == 0)
            word = (word + 1) % kWords;
        slab.cursor = word;
        const auto bit = static_cast<std::size_t>(std::countr_zero(slab.free[word]));
        slab.free[word] &= slab.free[word] - 1;
        --slab.freeCount;
        void* part = SlotAt(slab, word * 64 + bit);
        ASAN_UNPOISON_MEMORY_REGION(part, Size);
        return part;
    }

    void Give(void* part)
    {
        ASAN_POISON_MEMORY_REGION(part, Size);
        Slab& slab = SlabOf(part);
        const auto index =
            static_cast<std::size_t>(static_cast<unsigned char*>(part) - SlotAt(slab, 0)) / Size;
        const std::uint64_t mask = std::uint64_t{1} << (index % 64);
        assert((slab.free[index / 64] & mask) == 0 && "a part given back twice");
        slab.free[index / 64] |= mask;
        ++slab.freeCount;
        if (&slab != m_pCurrent && !slab.listed) {
            slab.listed = true;
            m_Open.push_back(&slab); // room for every slab was made when it was made
        }
    }

private:
    // A slab is one aligned block: its header, then the slots. A part's slab is found from
    // the part's address.
    static constexpr std::size_t kSlabBytes = 32 * 1024;
    static constexpr std::size_t kWords = kSlabBytes / Size / 64;
    struct Slab {
        std::array<std::uint64_t, kWords> free{}; // a bit per free slot
        std::size_t freeCount = 0;
        std::size_t cursor = 0; // the word the last part came from
        bool listed = false;    // in m_Open
    };
    static constexpr std::size_t kSlotsAt = (sizeof(Slab) + Align - 1) / Align * Align;
    static constexpr std::size_t kSlots = (kSlabBytes - kSlotsAt) / Size;
    static_assert(std::has_single_bit(kSlabBytes) && kSlots <= kWords * 64);

    static unsigned char* SlotAt(Slab& slab, std::size_t index)
    {
        return reinterpret_cast<unsigned char*>(&slab) + kSlotsAt + index * Size;
    }
    static Slab& SlabOf(void* part)
    {
        return *reinterpret_cast<Slab*>(reinterpret_cast<std::uintptr_t>(part) &
                                        ~(std::uintptr_t{kSlabBytes} - 1));
    }

    /// Moves to a slab with free slots, the last one that got a part back or a new one, and
    /// returns it. Kept out of Take, which then stays a few instructions long.
    [[gnu::noinline]] Slab* NextSlab()
    {
        if (m_pCurrent && m_pCurrent->freeCount > 0)
            return m_pCurrent;
        while (!m_Open.empty()) {
            Slab* slab = m_Open.back();
            m_Open.pop_back();
            slab->listed = false;
            if (slab->freeCount > 0) {
                m_pCurrent = slab;
                return slab;
            }
        }
        m_Open.reserve(m_Slabs.size() + 1);
        m_Slabs.reserve(m_Slabs.size() + 1);
        void* memory = ::operator new (kSlabBytes, std::align_val_t{kSlabBytes});
        auto* slab = new (memory) Slab;
        // Every slot free: whole words of bits, then the slots of the last part word.
        for (std::size_t word = 0; word < kSlots / 64; ++word)
            slab->free[word] = ~std::uint64_t{0};
        if constexpr (kSlots % 64 != 0)
            slab->free[kSlots / 64] = (std::uint64_t{1} << (kSlots % 64)) - 1;
        slab->freeCount = kSlots;
        ASAN_POISON_MEMORY_REGION(SlotAt(*slab, 0), kSlots * Size);
        m_Slabs.push_back(slab);
        m_pCurrent = slab;
        return slab;
    }

    Slab* m_pCurrent = nullptr;
    std::vector<Slab*> m_Open; // slabs besides the current one that have free slots
    std::vector<Slab*> m_Slabs;
};

constexpr std::size_t kScaledPartSize = 16;
constexpr std::size_t kScaledPartAlign = 8;
using CScaledPartPool = CPartPool<kScaledPartSize, kScaledPartAlign>;

// Made before any code runs and never destroyed, as the cell handles: cells that die during
// exit still give parts back, and taking a part tests no guard of a first use.
union ScaledPartHolder {
    constexpr ScaledPartHolder() : pool() {}
    ~ScaledPartHolder() {}
    CScaledPartPool pool;
};
constinit ScaledPartHolder g_ScaledParts;

CScaledPartPool& ScaledParts()
{
    return g_ScaledParts.pool;
}

} // namespace

void* CCell::ScaledBlock::operator new(std::size_t size)
{
    static_assert(sizeof(ScaledBlock) == kScaledPartSize && alignof(ScaledBlock) <= kScaledPartAlign);
    if (size != sizeof(ScaledBlock))
        return ::operator new(size);
    return ScaledParts().Take();
}

void CCell::ScaledBlock::operator delete(void* block, std::size_t size)
{
    if (size != sizeof(ScaledBlock)) {
        ::operator delete(block); // clang before 19 has no sized delete by default
        return;
    }
    ScaledParts().Give(block);
}

// Rows and figures embed many cells: a double cell stays within half a cache line.
static_assert(sizeof(CDoubleCell) <= 32);
static_assert(sizeof(CByteCell) <= 24);

DWORD GetCellHandle(CCell* cell)
{
    if (!cell)
        return 0;
    const DWORD handle = GetCellHandles().Register(*cell);
    if (handle)
        cell->SetState(CellState::HasHandle, TRUE);
    return handle;
}

CCell* LookupCellHandle(DWORD handle)
{
    return GetCellHandles().Lookup(handle);
}

CCell::~CCell()
{
    FreeFormula();
    if (!HasState(CellState::HasHandle))
        return;
    CHandleRegistry<CCell>& handles = GetCellHandles();
    if (const DWORD handle = handles.GetHandle(*this))
        handles.Release(handle);
}

double CCell::InlineFactor() const
{
    return kInlineFactors[static_cast<std::size_t>(m_Scaled) -
                          static_cast<std::size_t>(ScaledForm::ProductOfZero)];
}

CCell::ScaledForm CCell::InlineFormFor(double factor)
{
    // Bit for bit: -0.0 keeps its sign in a part.
    const auto bits = std::bit_cast<std::uint64_t>(factor);
    for (std::size_t i = 0; i < kInlineFactors.size(); ++i) {
        if (bits == std::bit_cast<std::uint64_t>(kInlineFactors[i]))
            return static_cast<ScaledForm>(static_cast<std::size_t>(ScaledForm::ProductOfZero) + i);
    }
    return ScaledForm::None;
}

void CCell::SpillInlineProduct()
{
    if (IsInlineProduct())
        SetScaledForm(ScaledForm::Product, m_pInlineReference, InlineFactor());
}

CCell::FormulaBlock& CCell::Formula()
{
    if (FormulaBlock* full = Full())
        return *full;
    auto block = std::make_unique<FormulaBlock>();
    ScaledForm form = m_Scaled;
    if (HasState(kParentFormState)) {
        // A group side formula: its text, and the tokens compiling the text gives.
        const bool height = HasState(kParentFormHeightState);
        block->text = FormatParentProduct(height, m_pFormula->number);
        block->tokens = ScaledTokens(true, m_pFormula->reference, m_pFormula->number);
        form = ScaledForm::None;
    } else if (IsInlineProduct()) {
        block->reference = m_pInlineReference;
        block->number = InlineFactor();
        form = ScaledForm::Product;
    } else if (m_pFormula) {
        static_cast<ScaledBlock&>(*block) = *m_pFormula;
    }
    FreeFormula();
    m_pFormula = block.release();
    m_Scaled = form;
    SetState(CellState::FullBlock, TRUE);
    return *static_cast<FormulaBlock*>(m_pFormula);
}

void CCell::FreeFormula()
{
    if (FormulaBlock* full = Full())
        delete full;
    else if (!IsInlineProduct())
        delete m_pFormula;
    m_pFormula = nullptr;
    m_Scaled = ScaledForm::None;
    m_State &= static_cast<BYTE>(~(CellState::FullBlock | kParentFormStates));
}

void CCell::TrimFormula()
{
    if (!m_pFormula)
        return;
    const FormulaBlock* full = Full();
    if (full && (!full->text.empty() || full->tokens))
        return;
    if (m_Scaled == ScaledForm::None) {
        FreeFormula();
    } else if (full && m_Scaled == ScaledForm::Product && full->reference &&
               InlineFormFor(full->number) != ScaledForm::None) {
        // A product of a factor the form can name is all that is left: no part at all.
        CCell* const reference = full->reference;
        const ScaledForm form = InlineFormFor(full->number);
        FreeFormula();
        m_pInlineReference = reference;
        m_Scaled = form;
    } else if (full) {
        // The scaled part is all that is left: keep that alone.
        auto part = std::make_unique<ScaledBlock>(static_cast<const ScaledBlock&>(*full));
        const ScaledForm form = m_Scaled;
        FreeFormula();
        m_pFormula = part.release();
        m_Scaled = form;
    }
}

void CCell::StoreFormulaText(std::string text)
{
    if (HasState(kParentFormState))
        Formula(); // the text replaces the one the factor writes; the tokens stay
    if (text.empty()) {
        if (FormulaBlock* full = Full())
            full->text.clear();
        TrimFormula();
        return;
    }
    Formula().text = std::move(text);
}

void CCell::SetFormulaText(const std::string& text)
{
    StoreFormulaText(text);
}

const std::string& CCell::GetFormula() const
{
    static const std::string empty;
    if (HasState(kParentFormState))
        const_cast<CCell*>(this)->Formula();
    const FormulaBlock* full = Full();
    return full ? full->text : empty;
}

void CCell::ReplaceTokens(std::unique_ptr<CTokenArray> tokens)
{
    if (!m_pFormula && !tokens)
        return;
    if (HasState(kParentFormState))
        Formula(); // the text stays when the compiled formula goes
    if (!tokens && !Full()) {
        FreeFormula(); // the scaled part alone, now dropped
        return;
    }
    FormulaBlock& formula = Formula();
    if (formula.tokens && g_FormulaEngine.IsEvaluating())
        g_FormulaEngine.RetireTokens(std::move(formula.tokens));
    formula.tokens = std::move(tokens);
    m_Scaled = ScaledForm::None;
    TrimFormula();
}

void CCell::SetScaledForm(ScaledForm form, CCell* referencedCell, double number)
{
    if (FormulaBlock* full = Full()) {
        if (full->tokens && g_FormulaEngine.IsEvaluating())
            g_FormulaEngine.RetireTokens(std::move(full->tokens));
        full->tokens.reset();
    } else if (!m_pFormula || IsInlineProduct()) {
        m_pFormula = new ScaledBlock; // an inline product owns nothing
    }
    m_pFormula->reference = referencedCell;
    m_pFormula->number = number;
    m_Scaled = form;
    SetState(kParentFormStates, FALSE);
}

const CTokenArray* CCell::GetTokens() const
{
    if (!m_pFormula)
        return nullptr;
    if (CTokenArray* tokens = Tokens())
        return tokens;
    if (m_Scaled == ScaledForm::None)
        return nullptr;
    // Built once and kept: SetScaleFactor changes the factor in both forms. A group side
    // formula comes out of the whole block compiled.
    FormulaBlock& formula = const_cast<CCell*>(this)->Formula();
    if (!formula.tokens)
        formula.tokens =
            ScaledTokens(m_Scaled == ScaledForm::Product, formula.reference, formula.number);
    return formula.tokens.get();
}

void CCell::CopyBase(const CCell& source)
{
    const BYTE before = m_Kind;
    m_Kind = source.m_Kind & static_cast<BYTE>(~CellKind::Referenced); // nothing reads a copy yet
    NoteKindChange(before);
    if (source.HasState(kParentFormState))
        StoreFormulaText(FormatParentProduct(source.HasState(kParentFormHeightState),
                                             source.m_pFormula->number));
    else
        StoreFormulaText(source.GetFormula());
    // The handle belongs to the cell, not to its contents, and the form of the block to the
    // block.
    constexpr BYTE kOwn = CellState::HasHandle | CellState::FullBlock | kParentFormStates;
    const BYTE own = m_State & kOwn;
    m_State = static_cast<BYTE>((source.m_State & ~kOwn) | CellState::Visited | own);
    ReplaceTokens(nullptr);
}

void CCell::Serialize(CArchive& ar)
{
    SerializeValue(ar);
    if (ar.IsStoring()) {
        ar << m_Kind;
        if ((m_Kind & CellKind::Formula) && HasState(kParentFormState))
            ar << FormatParentProduct(HasState(kParentFormHeightState), m_pFormula->number);
        else if (m_Kind & CellKind::Formula)
            ar << GetFormula();
        return;
    }
    BYTE kind = 0;
    ar >> kind;
    std::string formula;
    if (kind & CellKind::Formula)
        ar >> formula;
    const BYTE before = m_Kind;
    m_Kind = kind;
    NoteKindChange(before);
    ReplaceTokens(nullptr); // the figure compiles its cells after loading
    StoreFormulaText(std::move(formula));
}

void CCell::SerializeFile(CArchiveEx& ar)
{
    // Writing a formula lies in a function of its own, as reading one does (ReadStoredFormula):
    // reading a plain value, as most cells of a file hold, then saves and restores only what
    // the value's read needs.
    struct Parts {
        [[gnu::noinline]] static void StoreFormula(CCell& cell, CArchiveEx& ar)
        {
            if (cell.HasState(kParentFormState))
                ar.WriteString(FormatParentProduct(cell.HasState(kParentFormHeightState),
                                                   cell.m_pFormula->number));
            else
                ar.WriteString(cell.GetFormula());
        }
    };

    SerializeFileValue(ar);
    if (ar.IsStoring()) [[unlikely]] {
        ar.WriteByte(m_Kind);
        if (m_Kind & CellKind::Formula)
            Parts::StoreFormula(*this, ar);
        return;
    }
    BYTE kind = 0;
    ar.ReadByte(kind);
    TakeStoredKind(ar, kind);
}

[[gnu::noinline]] void CCell::ReadStoredFormula(CArchiveEx& ar, BYTE kind)
{
    static_assert(kParentFormStateBit == kParentFormState);
    std::string formula;
    if (kind & CellKind::Formula)
        ar.ReadString(formula);
    m_Kind = kind; // not counted: the owners that count read their cells themselves
    if (HasState(kParentFormState))
        FreeFormula();
    SpillInlineProduct(); // the scaled part is what the text is stored beside
    // The figure compiles its cells after loading.
    if (m_pFormula) {
        if (FormulaBlock* full = Full())
            full->tokens.reset();
        m_Scaled = ScaledForm::None;
    }
    StoreFormulaText(std::move(formula));
}

BOOL CCell::Recalc()
{
    if (IsVisited())
        return TRUE;
    return ForceRecalc();
}

BOOL CCell::ForceRecalc()
{
    // Written only when not yet set: a walk over every text of a long page then leaves the
    // cells clean in the cache, with nothing to write back.
    if (!IsVisited())
        SetVisited(TRUE);
    if (IsPlainValue())
        return TRUE;
    g_bEvalOk = TRUE;
    EvaluateTokens();
    g_bEvalOk = TRUE;
    return TRUE;
}

void CCell::RecalcNested()
{
    if (IsVisited())
        return; // also what ends a reference cycle: the reader takes the stored value
    SetVisited(TRUE);
    if (IsPlainValue() || !g_bEvalOk)
        return;
    const int cursor = g_FormulaEngine.GetCursor();
    g_FormulaEngine.SetCursor(0);
    EvaluateTokens();
    g_FormulaEngine.SetCursor(cursor);
}

void CCell::EvaluateTokens()
{
    if (IsInlineProduct()) {
        const double number = g_FormulaEngine.EvaluateScaled(m_pInlineReference, InlineFactor());
        if (g_bEvalOk)
            StoreNumber(number);
        SetValid(g_bEvalOk);
        return;
    }
    const ScaledBlock* formula = m_pFormula;
    if (formula && (m_Scaled == ScaledForm::Number ||
                    (m_Scaled == ScaledForm::Product && formula->reference))) {
        // The referenced cell's recalculation may change this cell: the engine takes copies.
        const double number = g_FormulaEngine.EvaluateScaled(
            m_Scaled == ScaledForm::Product ? formula->reference : nullptr, formula->number);
        if (g_bEvalOk)
            StoreNumber(number);
        SetValid(g_bEvalOk);
        return;
    }
    const CTokenArray* tokens = GetTokens();
    if (!tokens)
        return;
    if (!tokens->GetProgram().empty()) {
        // A numeric formula: its number is stored without building a result.
        const double number = g_FormulaEngine.EvaluateNumber(*tokens);
        if (g_bEvalOk)
            StoreNumber(number);
        SetValid(g_bEvalOk);
        return;
    }
    const CellValue result = g_FormulaEngine.Evaluate(*tokens);
    if (g_bEvalOk)
        StoreResult(result);
    SetValid(g_bEvalOk);
}

std::string CCell::GetValueText() const
{
    if (!IsValid())
        return LoadString(kErrorTextId);
    return FormatValueText();
}

std::string CCell::FormatScaledFormula(const std::string& referenceName) const
{
    if (IsInlineProduct())
        return referenceName + FormatWin("%lf", InlineFactor());
    if (m_pFormula && m_Scaled == ScaledForm::Product)
        return referenceName + FormatWin("%lf", m_pFormula->number);
    if (m_pFormula && m_Scaled == ScaledForm::Number)
        return FormatWin("%lf", m_pFormula->number);
    const CTokenArray* tokens = Tokens();
    if (tokens && tokens->GetSize() == kScaledTokenCount)
        return referenceName + FormatWin("%lf", tokens->GetAt(2).value.number);
    if (tokens && !tokens->IsEmpty())
        return FormatWin("%lf", tokens->GetAt(0).value.number);
    return FormatWin("%lf", GetValue()); // not bound yet: the value stands for the product
}

void CCell::SetScaleFactor(double factor)
{
    if (IsInlineProduct() && IsScaled()) {
        if (m_pInlineReference->GetValue() != 0.0) {
            const ScaledForm form = InlineFormFor(factor);
            if (form != ScaledForm::None)
                m_Scaled = form;
            else
                SetScaledForm(ScaledForm::Product, m_pInlineReference, factor);
            return;
        }
        // No factor can reproduce the value from a reference of 0: keep the value itself.
        SetScaledForm(ScaledForm::Number, nullptr, GetValue());
        return;
    }
    if (m_pFormula && m_Scaled != ScaledForm::None && IsScaled()) {
        ScaledBlock& formula = *m_pFormula;
        CTokenArray* tokens = Tokens(); // the same formula, when it was asked for
        if (m_Scaled == ScaledForm::Number) {
            formula.number = factor;
            if (tokens)
                tokens->GetAt(0).value.number = factor;
            return;
        }
        if (formula.reference && formula.reference->GetValue() != 0.0) {
            formula.number = factor;
            if (tokens)
                tokens->GetAt(2).value.number = factor;
            return;
        }
        // No factor can reproduce the value from a reference of 0: keep the value itself.
        SetScaledForm(ScaledForm::Number, nullptr, GetValue());
        return;
    }
    CTokenArray* tokens = Tokens();
    if (!tokens || tokens->IsEmpty() || !IsScaled())
        return;
    if (tokens->GetSize() != kScaledTokenCount) {
        tokens->GetAt(0).value.number = factor;
        return;
    }
    const CCell* referenced = tokens->GetAt(1).cell;
    if (referenced && referenced->GetValue() != 0.0) {
        tokens->GetAt(2).value.number = factor;
        return;
    }
    // No factor can reproduce the value from a reference of 0: keep the value itself.
    ReplaceTokens(ScaledTokens(false, nullptr, GetValue()));
}

void CCell::MakeScaled(CCell* referencedCell, double factor)
{
    if (!m_pFormula) {
        // No block (as every scaled cell read from a file, until it is bound): the scaled part
        // alone is made, with nothing to retire, free or trim.
        m_State &= static_cast<BYTE>(~(CellState::RestoredFormula | CellState::Guarded |
                                       kParentFormStates));
        ClearGlueFlag();
        const ScaledForm form = referencedCell ? InlineFormFor(factor) : ScaledForm::None;
        if (form != ScaledForm::None) {
            m_pInlineReference = referencedCell;
            m_Scaled = form;
        } else {
            m_pFormula = new ScaledBlock;
            m_pFormula->reference = referencedCell;
            m_pFormula->number = factor;
            m_Scaled = ScaledForm::Product;
        }
        SetKind(CellKind::Scaled);
        return;
    }
    SetState(CellState::RestoredFormula, FALSE);
    ClearGlueFlag();
    SetGuarded(FALSE);
    if (IsScaled() && !IsUncompiled())
        return;
    SetScaledForm(ScaledForm::Product, referencedCell, factor);
    SetKind(CellKind::Scaled);
    StoreFormulaText({});
}

void CCell::RescaleTo(CCell* referencedCell, double factor)
{
    if (!m_pFormula) {
        MakeScaled(referencedCell, factor); // no tokens to delete, no form to keep
        return;
    }
    const auto bits = std::bit_cast<std::uint64_t>(factor);
    const bool kept =
        IsScaled() &&
        (IsInlineProduct() ? m_pInlineReference == referencedCell &&
                                 std::bit_cast<std::uint64_t>(InlineFactor()) == bits
                           : !Full() && m_Scaled == ScaledForm::Product &&
                                 m_pFormula->reference == referencedCell &&
                                 std::bit_cast<std::uint64_t>(m_pFormula->number) == bits);
    if (!kept) {
        DeleteTokens();
        MakeScaled(referencedCell, factor);
        return;
    }
    // What MakeScaled does to a cell besides building the block.
    SetState(CellState::RestoredFormula, FALSE);
    ClearGlueFlag();
    SetGuarded(FALSE);
    SetKind(CellKind::Scaled);
}

BOOL CCell::Compile(CFigure* owner)
{
    if (!(m_Kind & (CellKind::Formula | CellKind::ParentRelative)))
        return TRUE;
    // A group side formula in the scaled part reads the side of the owner's group now (a
    // figure just made keeps what it read); with no group to read, it is compiled from its
    // text as any formula.
    if (HasState(kParentFormState)) {
        if (!CKeptFigureFormulas::Keeps(owner)) {
            CCell* read = BindParentProduct(HasState(kParentFormHeightState), this, owner);
            if (read)
                m_pFormula->reference = read;
            else
                Formula();
        }
        if (HasState(kParentFormState)) {
            SetGuarded(FALSE);
            return TRUE;
        }
    }
    // A figure just made keeps what its constructor compiled; the guard comes out as a
    // compile leaves it.
    if (Tokens() && CKeptFigureFormulas::Keeps(owner)) {
        const std::string& text = GetFormula();
        SetGuarded(!text.empty() && text.front() == '=');
        return TRUE;
    }
    // The formulas that tie a member to its group are built without the parser, and compiled
    // again unchanged (grouping compiles them twice) they keep their tokens.
    if (m_pFormula && m_Scaled == ScaledForm::None && Tokens() &&
        g_FormulaEngine.KeepParentProduct(GetFormula(), this, owner, *Tokens())) {
        SetGuarded(FALSE);
        return TRUE;
    }
    // The cell's own text, not a copy: the two quick forms only read it, and the engine copies
    // it before it may rewrite it.
    const std::string& text = GetFormula();
    std::unique_ptr<CTokenArray> tokens = g_FormulaEngine.CompileParentProduct(text, this, owner);
    if (!tokens)
        tokens = g_FormulaEngine.CompileSectionStart(text, this, owner);
    if (!tokens)
        tokens = g_FormulaEngine.Compile(text, this, owner);
    if (!tokens)
        return FALSE;
    SetGuarded(FALSE);
    ReplaceTokens(std::move(tokens));
    if (!GetFormula().empty() && GetFormula().front() == '=')
        SetGuarded(TRUE);
    return TRUE;
}

BOOL CCell::SetParentProduct(const std::string& text, bool height, double factor,
                             CFigure* owner)
{
    constexpr BYTE kUnchanged = CellKind::Formula | CellKind::ParentRelative;
    constexpr BYTE kKept = CellKind::Referenced | CellKind::ActionFormula;
    const bool sameKind = (m_Kind & static_cast<BYTE>(~kKept)) == kUnchanged && IsValid();
    const bool parentForm = HasState(kParentFormState);
    // The same formula held as a group side formula: it reads the owner's group again.
    if (sameKind && parentForm && HasState(kParentFormHeightState) == height &&
        std::bit_cast<std::uint64_t>(m_pFormula->number) == std::bit_cast<std::uint64_t>(factor)) {
        CCell* read = BindParentProduct(height, this, owner);
        if (!read)
            return FALSE;
        m_pFormula->reference = read;
        SetGuarded(FALSE);
        return TRUE;
    }
    const bool same = sameKind && !parentForm && !IsUncompiled() && GetFormula() == text;
    if (same && m_Scaled == ScaledForm::None && Tokens() &&
        g_FormulaEngine.KeepParentProduct(height, factor, this, owner, *Tokens())) {
        SetGuarded(FALSE);
        return TRUE;
    }
    // Another formula whose text the factor writes back exactly becomes a group side formula:
    // the cell SetFormula, SetKind(ParentRelative) and compiling would make, in the scaled
    // part alone.
    if (!same && IsParentProductText(text, height, factor)) {
        CCell* read = BindParentProduct(height, this, owner);
        if (!read)
            return FALSE;
        if (parentForm) {
            FreeFormula();
        } else {
            ReplaceTokens(nullptr);
            StoreFormulaText({});
        }
        SetState(CellState::RestoredFormula, FALSE);
        ClearGlueFlag();
        SetGuarded(FALSE);
        SetKind(CellKind::Formula);
        SetKind(CellKind::ParentRelative);
        SetValid(TRUE);
        SetScaledForm(ScaledForm::Product, read, factor);
        SetState(height ? kParentFormStates : kParentFormState, TRUE);
        return TRUE;
    }
    std::unique_ptr<CTokenArray> tokens =
        g_FormulaEngine.CompileParentProduct(height, factor, this, owner);
    if (!tokens)
        return FALSE;
    if (!same) {
        SetFormula(text);
        SetKind(CellKind::ParentRelative);
    }
    SetGuarded(FALSE);
    ReplaceTokens(std::move(tokens));
    return TRUE;
}

void CCell::SetFormula(const std::string& text)
{
    SetState(CellState::RestoredFormula, FALSE);
    ReplaceTokens(nullptr);
    ClearGlueFlag();
    SetGuarded(FALSE);
    SetKind(CellKind::Formula);
    SetValid(TRUE);
    StoreFormulaText(text);
}

void CCell::ClearFormula()
{
    SetState(CellState::RestoredFormula, FALSE);
    ReplaceTokens(nullptr);
    ClearGlueFlag();
    SetGuarded(FALSE);
    SetKind(CellKind::PlainValue);
    SetValid(TRUE);
    StoreFormulaText({});
}

std::string CCell::GetFormulaText(const std::string& referenceName) const
{
    if (IsPlainValue())
        return GetLiteralText();
    if (IsScaled())
        return FormatScaledFormula(referenceName);
    return GetFormula();
}

void CCell::SetKind(BYTE kind)
{
    const BYTE before = m_Kind;
    if (kind == CellKind::ParentRelative || kind == CellKind::EllipseFormula)
        m_Kind |= kind;
    else
        m_Kind = static_cast<BYTE>((m_Kind & CellKind::Markers) | kind);
    NoteKindChange(before);
}

void CCell::SetState(BYTE bit, BOOL flag)
{
    if (flag)
        m_State |= bit;
    else
        m_State &= static_cast<BYTE>(~bit);
}

// ---- CDoubleCell

std::unique_ptr<CCell> CDoubleCell::Clone() const
{
    auto copy = std::make_unique<CDoubleCell>();
    copy->CopyFrom(*this);
    return copy;
}

void CDoubleCell::CopyFrom(const CDoubleCell& source)
{
    CopyBase(source);
    m_Value = source.m_Value;
}

void CDoubleCell::SetDouble(double value)
{
    if (!IsGuarded())
        m_Value = value;
}

std::string CDoubleCell::GetLiteralText() const
{
    if (m_Value > kLiteralExponentAbove)
        return FormatWin("%e", m_Value);
    return FormatWin("%lf", m_Value);
}

std::string CDoubleCell::FormatValueText() const
{
    return FormatWin("%.3f", m_Value);
}

void CDoubleCell::SerializeValue(CArchive& ar)
{
    if (ar.IsStoring())
        ar << m_Value;
    else
        ar >> m_Value;
}

void CDoubleCell::SerializeFileValue(CArchiveEx& ar)
{
    if (ar.IsStoring())
        ar.WriteDouble(m_Value);
    else
        ar.ReadDouble(m_Value);
}

// ---- CIntCell

std::unique_ptr<CCell> CIntCell::Clone() const
{
    auto copy = std::make_unique<CIntCell>();
    copy->CopyFrom(*this);
    return copy;
}

void CIntCell::CopyFrom(const CIntCell& source)
{
    CopyBase(source);
    m_Value = source.m_Value;
}

void CIntCell::SetInt(int value)
{
    if (!IsGuarded())
        m_Value = value;
}

void CIntCell::SetValue(double value)
{
    m_Value = RoundToInt(value);
}

std::string CIntCell::GetLiteralText() const
{
    return FormatWin("%d", m_Value);
}

std::string CIntCell::FormatValueText() const
{
    return FormatWin("%d", m_Value);
}

void CIntCell::SerializeValue(CArchive& ar)
{
    if (ar.IsStoring())
        ar << m_Value;
    else
        ar >> m_Value;
}

void CIntCell::SerializeFileValue(CArchiveEx& ar)
{
    if (ar.IsStoring())
        ar.WriteLong(static_cast<LONG>(m_Value));
    else
        ar.ReadLong(m_Value);
}

// ---- CByteCell

std::unique_ptr<CCell> CByteCell::Clone() const
{
    auto copy = std::make_unique<CByteCell>();
    copy->CopyFrom(*this);
    return copy;
}

void CByteCell::CopyFrom(const CByteCell& source)
{
    CopyBase(source);
    m_Value = source.m_Value;
}

void CByteCell::SetByte(BYTE value)
{
    if (!IsGuarded())
        m_Value = value;
}

void CByteCell::SetValue(double value)
{
    // A value within the byte's range, as nearly every one set is, truncates as the cast does;
    // the rest (negative, 256 and up, not finite) keep the low eight bits of the integer part.
    if (value >= 0.0 && value < 256.0) [[likely]]
        m_Value = static_cast<BYTE>(value);
    else
        m_Value = TruncateToByte(value);
}

std::string CByteCell::GetLiteralText() const
{
    return FormatWin("%d", m_Value);
}

std::string CByteCell::FormatValueText() const
{
    return FormatWin("%d", m_Value);
}

void CByteCell::SerializeValue(CArchive& ar)
{
    if (ar.IsStoring())
        ar << m_Value;
    else
        ar >> m_Value;
}

void CByteCell::SerializeFileValue(CArchiveEx& ar)
{
    if (ar.IsStoring())
        ar.WriteByte(m_Value);
    else
        ar.ReadByte(m_Value);
}

// ---- CBoolCell

std::unique_ptr<CCell> CBoolCell::Clone() const
{
    auto copy = std::make_unique<CBoolCell>();
    copy->CopyFrom(*this);
    return copy;
}

void CBoolCell::CopyFrom(const CBoolCell& source)
{
    CByteCell::CopyFrom(source);
}

std::string CBoolCell::GetLiteralText() const
{
    return GetByte() != 0 ? "TRUE" : "FALSE";
}

std::string CBoolCell::FormatValueText() const
{
    return GetLiteralText();
}

// ---- CStringCell

std::unique_ptr<CCell> CStringCell::Clone() const
{
    auto copy = std::make_unique<CStringCell>();
    copy->CopyFrom(*this);
    return copy;
}

void CStringCell::CopyFrom(const CStringCell& source)
{
    CopyBase(source);
    m_Text = source.m_Text;
}

void CStringCell::SetString(const std::string& text)
{
    if (!IsGuarded())
        m_Text = text;
}

std::string CStringCell::GetLiteralText() const
{
    return "\"" + m_Text + "\"";
}

std::string CStringCell::FormatScaledFormula(const std::string& /*referenceName*/) const
{
    return {};
}

void CStringCell::SetScaleFactor(double /*factor*/) {}

void CStringCell::MakeScaled(CCell* /*referencedCell*/, double /*factor*/) {}

void CStringCell::SerializeValue(CArchive& ar)
{
    if (ar.IsStoring())
        ar << m_Text;
    else
        ar >> m_Text;
}

void CStringCell::SerializeFileValue(CArchiveEx& ar)
{
    if (ar.IsStoring())
        ar.WriteString(m_Text);
    else
        ar.ReadString(m_Text);
}

// ---- CRefCell

std::unique_ptr<CCell> CRefCell::Clone() const
{
    auto copy = std::make_unique<CRefCell>();
    copy->CopyFrom(*this);
    return copy;
}

void CRefCell::CopyFrom(const CRefCell& source)
{
    CopyBase(source);
    m_pTarget = source.m_pTarget;
}

std::string CRefCell::GetLiteralText() const
{
    return kNoDataText;
}

std::string CRefCell::FormatValueText() const
{
    return kNoDataText;
}

void CRefCell::SerializeValue(CArchive& /*ar*/) {}

void CRefCell::SerializeFileValue(CArchiveEx& /*ar*/) {}

// ---- CNoDataCell

std::unique_ptr<CCell> CNoDataCell::Clone() const
{
    auto copy = std::make_unique<CNoDataCell>();
    copy->CopyBase(*this);
    return copy;
}

std::string CNoDataCell::GetLiteralText() const
{
    return kNoDataText;
}

std::string CNoDataCell::FormatValueText() const
{
    return kNoDataText;
}

void CNoDataCell::SerializeValue(CArchive& /*ar*/) {}

void CNoDataCell::SerializeFileValue(CArchiveEx& /*ar*/) {}
