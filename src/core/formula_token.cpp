/*
 * Stores a formula's tokens, the numeric steps built from them and lists of argument arrays,
 * joining what it can into single heap blocks. A token block may have spare room behind its
 * tokens, and SetProgram puts the numeric form there when it fits. Steps can point at tokens and
 * constants inside that block, so code that moves the tokens has to drop the form or shift its
 * pointers with PlaceFollowing. Lent tokens lie in a block that the array must not free by itself,
 * which m_TokensLent records.
 */
#include "core/formula_token.h"

#include <memory>
#include <new>
#include <type_traits>
#include <utility>

// The steps are copied into the block's tail as plain bytes would be, and the block is freed
// without running destructors.
static_assert(std::is_trivially_copyable_v<NumericOp> && std::is_trivially_destructible_v<NumericOp>);
static_assert(std::is_trivially_destructible_v<QuickStep>);
static_assert(std::is_trivially_copyable_v<QuickStep>);
// Form, optional quick step and steps lie back to back without padding, so each part has to end
// where the next may begin.
static_assert(sizeof(NumericForm) == 8 && alignof(NumericForm) >= alignof(QuickStep) &&
              alignof(NumericForm) >= alignof(NumericOp) &&
              sizeof(QuickStep) % alignof(NumericOp) == 0);

namespace {

// SizeOf and Make both take the offset from here; if they disagreed, the steps would run past the
// block.
std::size_t StepsOffset(bool hasQuick)
{
    return sizeof(NumericForm) + (hasQuick ? sizeof(QuickStep) : 0);
}

// A pointer into [from, from + bytes) moves by the same offset into `to`; others stay.
template <class T>
void Follow(const T*& pointer, const void* from, std::size_t bytes, void* to)
{
    const auto address = reinterpret_cast<std::uintptr_t>(pointer);
    const auto first = reinterpret_cast<std::uintptr_t>(from);
    // The subtraction is unsigned, so one comparison checks both ends. With a block at 1000 of 80
    // bytes, 1040 gives 40 and moves, 1080 gives 80 and stays, and 990 or null wraps to a huge
    // value and stays.
    if (address - first < bytes)
        pointer = reinterpret_cast<const T*>(static_cast<char*>(to) + (address - first));
}

} // namespace

std::size_t NumericForm::SizeOf(std::size_t steps, bool hasQuick)
{
    return StepsOffset(hasQuick) + steps * sizeof(NumericOp);
}

// A given room must hold SizeOf bytes and remains the caller's; without one the form allocates its
// own block. The form remembers which, for Free.
NumericForm* NumericForm::Make(std::span<const NumericOp> steps, const QuickStep& quick,
                               void* room)
{
    const bool hasQuick = quick.form != NumericOp::NotQuick;
    const std::size_t offset = StepsOffset(hasQuick);
    void* block = room ? room : ::operator new(SizeOf(steps.size(), hasQuick));
    auto* form = new (block) NumericForm(static_cast<std::uint32_t>(steps.size()), hasQuick,
                                         static_cast<std::uint8_t>(offset), room == nullptr);
    if (hasQuick)
        new (form + 1) QuickStep(quick);
    std::uninitialized_copy(steps.begin(), steps.end(),
                            reinterpret_cast<NumericOp*>(static_cast<char*>(block) + offset));
    return form;
}

void NumericForm::Free(NumericForm* form) noexcept
{
    if (!form)
        return;
    // Read before the destructor runs, because the member may not be read afterwards.
    const bool ownBlock = form->m_OwnBlock;
    form->~NumericForm();
    if (ownBlock)
        ::operator delete(static_cast<void*>(form));
}

// ---- CTokenArray

void CTokenArray::Release() noexcept
{
    // The form may lie in the token block, so it goes before that block is freed.
    DropProgram();
    std::destroy_n(m_pTokens, m_Size);
    if (!m_TokensLent)
        ::operator delete(static_cast<void*>(m_pTokens));
    m_pTokens = nullptr;
    m_Size = m_Capacity = m_Room = 0;
    m_TokensLent = false;
}

// The array must hold no tokens yet, as nothing is released here. Its members change only after
// the copy has succeeded, so a throw leaves it empty; CopyList relies on this. The numeric form is
// not copied.
void CTokenArray::LendTokens(const CTokenArray& other, FormulaToken* place)
{
    std::uninitialized_copy_n(other.m_pTokens, other.m_Size, place);
    m_pTokens = place;
    m_Size = m_Capacity = other.m_Size;
    m_TokensLent = true;
}

// Overwrites the members without releasing them, so this array must be empty. When the other array
// owns its block, the block keeps its address and the pointers in the form stay right.
void CTokenArray::Take(CTokenArray& other) noexcept
{
    if (!other.m_TokensLent) {
        m_pTokens = std::exchange(other.m_pTokens, nullptr);
        m_pNumeric = std::exchange(other.m_pNumeric, nullptr);
        m_Size = std::exchange(other.m_Size, 0);
        m_Capacity = std::exchange(other.m_Capacity, 0);
        m_Room = std::exchange(other.m_Room, 0);
        return;
    }
    // The block is not the other array's: the tokens move out, to one of exactly their number
    // with room for the form.
    const NumericForm* form = other.m_pNumeric;
    const std::size_t room =
        form ? NumericForm::SizeOf(form->Steps().size(),
                                   form->Quick().form != NumericOp::NotQuick)
             : 0;
    auto* tokens =
        static_cast<FormulaToken*>(::operator new(other.m_Size * sizeof(FormulaToken) + room));
    std::uninitialized_move_n(other.m_pTokens, other.m_Size, tokens);
    m_pTokens = tokens;
    m_Size = m_Capacity = other.m_Size;
    m_Room = static_cast<std::uint32_t>(room);
    // The form being read may still lie in the other array's block, so Release has to come last. A
    // step that pointed at the third token there now points at the third token here.
    if (form)
        PlaceFollowing(form->Steps(), form->Quick(), other.m_pTokens,
                       other.m_Size * sizeof(FormulaToken));
    other.Release();
}

// Lays out the array, its tokens and the room in one block. Only the tokens of `from` are copied;
// the room stays unfilled until a program is set.
std::unique_ptr<CTokenArray> CTokenArray::MakeWithRoom(const CTokenArray& from, std::size_t room)
{
    static_assert(sizeof(CTokenArray) % alignof(FormulaToken) == 0);
    void* block = ::operator new(sizeof(CTokenArray) + from.m_Size * sizeof(FormulaToken) + room);
    auto* array = ::new (block) CTokenArray();
    auto* tokens = reinterpret_cast<FormulaToken*>(array + 1);
    try {
        std::uninitialized_copy_n(from.m_pTokens, from.m_Size, tokens);
    } catch (...) {
        // The failed copy has already destroyed the tokens it made, and the array does not point
        // at them yet.
        array->~CTokenArray();
        ::operator delete(block);
        throw;
    }
    array->m_pTokens = tokens;
    array->m_Size = array->m_Capacity = from.m_Size;
    array->m_Room = static_cast<std::uint32_t>(room);
    // The tokens start in the middle of the block, so Release must not free them on their own.
    array->m_TokensLent = true;
    return std::unique_ptr<CTokenArray>(array);
}

// `from` and `bytes` serve only as an address range; the tokens there may already be moved away or
// freed. The caller must have left enough room behind the new tokens, as no size is checked here.
void CTokenArray::PlaceFollowing(std::span<const NumericOp> program, const QuickStep& quick,
                                 const FormulaToken* from, std::size_t bytes)
{
    QuickStep moved = quick;
    Follow(moved.constant, from, bytes, m_pTokens);
    Follow(moved.constant2, from, bytes, m_pTokens);
    Follow(moved.constant3, from, bytes, m_pTokens);
    m_pNumeric = NumericForm::Make(program, moved, Room());
    // The copy is this array's own, made just now.
    const std::span<const NumericOp> placed = m_pNumeric->Steps();
    for (NumericOp& op : std::span(const_cast<NumericOp*>(placed.data()), placed.size())) {
        Follow(op.token, from, bytes, m_pTokens);
        Follow(op.constant, from, bytes, m_pTokens);
        Follow(op.constant2, from, bytes, m_pTokens);
        // constant3 is followed for this code alone, so a new code that keeps a pointer there has
        // to be added here.
        if (op.code == NumericOp::CellCompareSelect)
            Follow(op.shared.constant3, from, bytes, m_pTokens);
    }
}

// Expects an array without tokens and leaves the numeric form behind. With no tokens and no room
// asked for, no block is made.
void CTokenArray::CopyTokens(const CTokenArray& other, std::size_t room)
{
    if (other.m_Size == 0 && room == 0)
        return;
    void* block = ::operator new(other.m_Size * sizeof(FormulaToken) + room);
    auto* tokens = static_cast<FormulaToken*>(block);
    try {
        std::uninitialized_copy_n(other.m_pTokens, other.m_Size, tokens);
    } catch (...) {
        ::operator delete(block);
        throw;
    }
    m_pTokens = tokens;
    m_Size = m_Capacity = other.m_Size;
    m_Room = static_cast<std::uint32_t>(room);
}

// The capacity must be at least m_Size. The form is dropped because its pointers would keep the
// old addresses. Afterwards the tokens are the array's own, even if they were lent before.
void CTokenArray::MoveTokens(std::uint32_t capacity, std::size_t room)
{
    DropProgram();
    auto* tokens =
        static_cast<FormulaToken*>(::operator new(capacity * sizeof(FormulaToken) + room));
    std::uninitialized_move_n(m_pTokens, m_Size, tokens);
    std::destroy_n(m_pTokens, m_Size);
    if (!m_TokensLent)
        ::operator delete(static_cast<void*>(m_pTokens));
    m_pTokens = tokens;
    m_Capacity = capacity;
    m_Room = static_cast<std::uint32_t>(room);
    m_TokensLent = false;
}

void CTokenArray::Add(FormulaToken token)
{
    DropProgram();
    // Capacities run 1, 2, 4, 8, so the fifth token moves the first four. An array from
    // MakeWithRoom starts full: its first Add takes the tokens out of the shared block and gives
    // up the room.
    if (m_Size == m_Capacity)
        MoveTokens(m_Capacity == 0 ? 1 : 2 * m_Capacity, 0);
    new (m_pTokens + m_Size) FormulaToken(std::move(token));
    ++m_Size;
}

// The program and quick step must not come from this array's own form, which is dropped before
// they are read. An empty program just leaves the array without a form.
void CTokenArray::SetProgram(std::span<const NumericOp> program, const QuickStep& quick,
                             bool moveTokens)
{
    DropProgram();
    if (program.empty())
        return;
    const bool hasQuick = quick.form != NumericOp::NotQuick;
    const std::size_t size = NumericForm::SizeOf(program.size(), hasQuick);
    if (size <= m_Room) {
        m_pNumeric = NumericForm::Make(program, quick, Room());
        return;
    }
    // The form gets a block of its own and the tokens keep their addresses, for callers that still
    // hold pointers to them.
    if (!moveTokens) {
        m_pNumeric = NumericForm::Make(program, quick);
        return;
    }
    // The tokens move to a block of exactly their number with the room; the steps made for
    // them, copied there, follow them.
    const FormulaToken* const from = m_pTokens;
    // This frees or abandons the old block, so `from` may be compared with afterwards but not read
    // through.
    MoveTokens(m_Size, size);
    PlaceFollowing(program, quick, from, m_Size * sizeof(FormulaToken));
}

// ---- TokenArguments

static_assert(sizeof(CTokenArray) % alignof(CTokenArray) == 0 && alignof(CTokenArray) <= 8);

// The arrays behind the header are raw memory at first. `size` counts those constructed, and Free
// destroys exactly that many.
TokenArguments::Header* TokenArguments::Allocate(std::uint32_t capacity)
{
    void* block = ::operator new(sizeof(Header) + capacity * sizeof(CTokenArray));
    return new (block) Header{0, capacity};
}

void TokenArguments::Free(Header* list) noexcept
{
    if (!list)
        return;
    std::destroy_n(reinterpret_cast<CTokenArray*>(list + 1), list->size);
    ::operator delete(static_cast<void*>(list));
}

// Puts all arrays and their tokens in one block, hence the counting pass first. Arguments of 2, 1
// and 3 tokens need six places, and their tokens begin at places 0, 2 and 3.
TokenArguments::Header* TokenArguments::CopyList(const Header& from)
{
    const auto* arrays = reinterpret_cast<const CTokenArray*>(&from + 1);
    std::size_t tokens = 0;
    for (std::uint32_t i = 0; i < from.size; ++i)
        tokens += arrays[i].m_Size;
    void* block = ::operator new(sizeof(Header) + from.size * sizeof(CTokenArray) +
                                 tokens * sizeof(FormulaToken));
    Header* list = new (block) Header{0, from.size};
    auto* to = reinterpret_cast<CTokenArray*>(list + 1);
    auto* place = reinterpret_cast<FormulaToken*>(to + from.size);
    try {
        // The size goes up only once an array has its tokens, so after a throw Free destroys just
        // the finished ones.
        for (; list->size < from.size; ++list->size) {
            CTokenArray* array = ::new (to + list->size) CTokenArray();
            array->LendTokens(arrays[list->size], place);
            place += arrays[list->size].m_Size;
        }
    } catch (...) {
        Free(list);
        throw;
    }
    return list;
}

TokenArguments& TokenArguments::operator=(const TokenArguments& other)
{
    if (this != &other) {
        // Copying first means that a throw leaves the present list as it was.
        TokenArguments copy(other);
        *this = std::move(copy);
    }
    return *this;
}

void TokenArguments::reserve(std::size_t capacity)
{
    if (capacity <= (m_pList ? m_pList->capacity : 0))
        return;
    const std::uint32_t size = m_pList ? m_pList->size : 0;
    Header* list = Allocate(static_cast<std::uint32_t>(capacity));
    auto* arrays = reinterpret_cast<CTokenArray*>(list + 1);
    // Arrays from CopyList have their tokens in the old list's block, which is freed below; the
    // move gives such tokens a block of their own. The old size stays, so Free still destroys the
    // emptied arrays.
    for (; list->size < size; ++list->size)
        ::new (arrays + list->size) CTokenArray(std::move(Arrays()[list->size]));
    Free(std::exchange(m_pList, list));
}

void TokenArguments::push_back(CTokenArray argument)
{
    // A copied list has no spare capacity, so its first push_back moves it: three arguments go to
    // a list with room for six.
    if (!m_pList || m_pList->size == m_pList->capacity)
        reserve(m_pList && m_pList->size > 0 ? 2 * m_pList->size : 1);
    ::new (Arrays() + m_pList->size) CTokenArray(std::move(argument));
    ++m_pList->size;
}

// A value without text reads as empty, through one shared string that lives as long as the
// program.
const std::string& TokenValue::Text() const
{
    static const std::string empty;
    return m_Text ? *m_Text : empty;
}

void TokenValue::SetText(std::string text)
{
    if (m_Text)
        *m_Text = std::move(text);
    else
        m_Text = std::make_unique<std::string>(std::move(text));
}

FormulaToken FormulaToken::MakeNumber(double number)
{
    FormulaToken token;
    token.kind = TokenKind::Number;
    token.value.number = number;
    return token;
}

FormulaToken FormulaToken::MakeString(std::string text)
{
    FormulaToken token;
    token.kind = TokenKind::String;
    token.value.SetText(std::move(text));
    return token;
}

FormulaToken FormulaToken::MakeArithmetic(ArithOp op)
{
    FormulaToken token;
    token.kind = TokenKind::Arithmetic;
    token.arithOp = op;
    return token;
}

FormulaToken FormulaToken::MakeComparison(CompareOp op)
{
    FormulaToken token;
    token.kind = TokenKind::Comparison;
    token.compareOp = op;
    return token;
}

// The cell may be null and filled in later, as CompileSectionStart does with its pattern.
FormulaToken FormulaToken::MakeCellReference(CCell* referencedCell)
{
    FormulaToken token;
    token.kind = TokenKind::CellReference;
    token.cell = referencedCell;
    return token;
}

FormulaToken FormulaToken::MakeTextReference(CCell* referencedCell)
{
    FormulaToken token;
    token.kind = TokenKind::TextReference;
    token.cell = referencedCell;
    return token;
}

// The handle travels in the same field as a plain number, so the kind must be checked before the
// value is read.
FormulaToken FormulaToken::MakeFigureReference(double handle)
{
    FormulaToken token;
    token.kind = TokenKind::FigureReference;
    token.value.number = handle;
    return token;
}

FormulaToken FormulaToken::MakeFunctionCall(int functionIndex)
{
    FormulaToken token;
    token.kind = TokenKind::FunctionCall;
    token.functionIndex = functionIndex;
    return token;
}

// The small fields share the first eight bytes; the rare parts are a pointer each.
static_assert(sizeof(FormulaToken) <= 40);
// The step size multiplies in SizeOf: ten steps without a quick step take at most 8 + 10 * 56 =
// 568 bytes.
static_assert(sizeof(NumericOp) <= 56);
