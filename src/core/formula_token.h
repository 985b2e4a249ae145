#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <span>
#include <string>
#include <utility>
#include <vector>

class CCell;
class CFigure;
class CTokenArray;

/// The result of evaluating a formula or one of its tokens: a number or a text.
struct CellValue {
    double number = 0.0;
    std::string text;
    int isNumber = 1; // 1 when the value is the number, 0 when it is the text
};

enum class TokenKind : std::uint8_t {
    Comparison = 0,
    Arithmetic = 1,
    CellReference = 2,
    TextReference = 3, // the TheText cell of a text block
    FigureReference = 4,
    FunctionCall = 5,
    Number = 6,
    String = 7,
};

enum class CompareOp : std::uint8_t { Greater = 0, GreaterEqual, Less, LessEqual, Equal, NotEqual };

enum class ArithOp : std::uint8_t { Add = 0, Subtract, Multiply, Divide, Negate };

/// The literal of a token: the number of a Number (and a FigureReference's handle), or the
/// text of a String. The text lives apart, made only for a String: few tokens hold one.
class TokenValue {
public:
    TokenValue() = default;
    TokenValue(const TokenValue& other)
        : number(other.number),
          m_Text(other.m_Text ? std::make_unique<std::string>(*other.m_Text) : nullptr)
    {
    }
    TokenValue& operator=(const TokenValue& other)
    {
        if (this != &other) {
            number = other.number;
            m_Text = other.m_Text ? std::make_unique<std::string>(*other.m_Text) : nullptr;
        }
        return *this;
    }
    TokenValue(TokenValue&&) noexcept = default;
    TokenValue& operator=(TokenValue&&) noexcept = default;
    ~TokenValue() = default;

    /// The text; empty for a token without one.
    const std::string& Text() const;
    void SetText(std::string text);

    double number = 0.0;

private:
    std::unique_ptr<std::string> m_Text;
};

/// The argument arrays of a function call, one per argument, held apart in one block of the
/// heap with their number, and in a copy with their tokens too: most tokens are no call, and an
/// empty list is one null pointer.
class TokenArguments {
public:
    TokenArguments() = default;
    TokenArguments(const TokenArguments& other)
        : m_pList(other.m_pList ? CopyList(*other.m_pList) : nullptr)
    {
    }
    TokenArguments& operator=(const TokenArguments& other);
    TokenArguments(TokenArguments&& other) noexcept;
    TokenArguments& operator=(TokenArguments&& other) noexcept;
    ~TokenArguments();

    std::size_t size() const;
    bool empty() const { return size() == 0; }
    CTokenArray& operator[](std::size_t index);
    const CTokenArray& operator[](std::size_t index) const;
    CTokenArray* begin();
    CTokenArray* end();
    const CTokenArray* begin() const;
    const CTokenArray* end() const;
    void push_back(CTokenArray argument);
    void reserve(std::size_t capacity);

private:
    struct alignas(8) Header {
        std::uint32_t size = 0;
        std::uint32_t capacity = 0;
    };
    CTokenArray* Arrays() const;
    /// A block for `capacity` arrays holding none yet.
    static Header* Allocate(std::uint32_t capacity);
    /// Destroys the arrays and frees the block.
    static void Free(Header* list) noexcept;
    /// A copy of the list in one block: the header, the arrays, then the tokens of each array.
    static Header* CopyList(const Header& from);

    Header* m_pList = nullptr; // the header, then the arrays
};

/// One element of a compiled formula. Fields a kind does not use stay at their defaults. The
/// small fields come first, together, and the rare parts (a text, arguments) live apart:
/// formulas of large drawings hold millions of tokens.
struct FormulaToken {
    TokenKind kind = TokenKind::Number;
    ArithOp arithOp = ArithOp::Add;
    CompareOp compareOp = CompareOp::Greater;
    int functionIndex = 0;    // FunctionCall: index into the function table
    TokenValue value;         // Number and String literals
    CCell* cell = nullptr;    // CellReference and TextReference; not owned
    TokenArguments arguments; // FunctionCall: one compiled array per argument

    static FormulaToken MakeNumber(double number);
    static FormulaToken MakeString(std::string text);
    static FormulaToken MakeArithmetic(ArithOp op);
    static FormulaToken MakeComparison(CompareOp op);
    static FormulaToken MakeCellReference(CCell* referencedCell);
    /// A reference to the text of a text cell.
    static FormulaToken MakeTextReference(CCell* referencedCell);
    /// A figure reference evaluates to the figure's handle (0 for none), kept in the number:
    /// the figure may be gone by the time the formula is evaluated, so the token keeps no
    /// pointer to it.
    static FormulaToken MakeFigureReference(double handle);
    /// A call of the function with this index; its argument arrays are added by the caller.
    static FormulaToken MakeFunctionCall(int functionIndex);
};

/// One step of the numeric form of a formula: a stack machine over doubles.
struct NumericOp {
    enum Code : std::uint8_t {
        Constant, // push the token's number
        Cell,     // bring the token's cell up to date and push its value
        Add,
        Subtract,
        Multiply,
        Divide,      // fails on a divisor of 0
        Negate,      // never gives -0
        Compare,     // `aux` is the CompareOp
        Call,        // `aux` is the function, `count` its arguments
        JumpIfFalse, // pops a condition; to `target` when it is 0 or NaN
        Jump,
        // The operators with the token's number as their right operand: `aux` the ArithOp
        // or the CompareOp.
        ArithmeticConstant,
        CompareConstant,
        // A cell and then an operator with a number: `aux` the ArithOp or the CompareOp.
        CellArithmeticConstant,
        CellCompareConstant,
        // The same with a second operator (`aux2`) and number after the first.
        CellArithmeticTwoConstants,
        // The arithmetic operator `aux` with the token's cell as its right operand.
        ArithmeticCell,
        // The token's cell and the operator `aux` with the cell of `constant` ("Width*Width").
        CellArithmeticCell,
        // Pops a condition and pushes the token's number when it holds (not 0, not NaN),
        // else the number of `constant`: an IF of two numbers.
        Select,
        // The cell compared (`aux`) with `constant`, choosing `constant2` or `shared.constant3`.
        CellCompareSelect,
        // The power with the number of `constant` as the exponent, of the value on top or
        // (CellPowerConstant) of the token's cell.
        PowerConstant,
        CellPowerConstant,
        SquareRoot, // fails below 0
    };
    // The form of a program of this one step on such a cell, run without the machine.
    enum Quick : std::uint8_t {
        NotQuick,
        QuickConstant,
        QuickCell,
        QuickCellAdd,           // the cell plus `constant`
        QuickCellSubtract,      // minus
        QuickCellMultiply,      // times
        QuickCellMultiplyAdd,   // times `constant`, plus `constant2`
        QuickCellTwoOperators,  // any other CellArithmeticTwoConstants without a division
        QuickCellCompare,       // CellCompareConstant
        QuickCellCompareSelect, // CellCompareSelect
        QuickCellPower,         // CellPowerConstant
    };
    // The small fields first, together: every compiled formula keeps its steps.
    Code code = Constant;
    std::uint8_t count = 0;
    Quick quick = NotQuick;
    // The token's cell is exactly a CDoubleCell: its value is read without a virtual call.
    bool plainDouble = false;
    // CellArithmeticCell: whether the cell of `constant` is exactly a CDoubleCell.
    bool plainDouble2 = false;
    // CellArithmeticTwoConstants: the second operator, an ArithOp (its number is `constant2`).
    std::uint8_t aux2 = 0;
    int aux = 0;
    int target = 0;
    const FormulaToken* token = nullptr;    // the number or the cell; read when the step runs
    const FormulaToken* constant = nullptr; // the number of the Cell...Constant steps
    const FormulaToken* constant2 = nullptr;
    // No step uses both: every compiled formula keeps its steps, so they share a place.
    union Shared {
        const FormulaToken* constant3 = nullptr; // CellCompareSelect
        CCell* cell2;                            // CellArithmeticCell: the cell of `constant`
    };
    Shared shared{};
    // The token's cell, copied from it: one load less on every read.
    CCell* cell = nullptr;
};

/// The quick form of a formula whose numeric form is one step on a cell of exactly CDoubleCell
/// (or a lone number), kept in the token array itself: the common formula runs from the array
/// and the cell without reaching the program. It points into the tokens like the program.
struct QuickStep {
    NumericOp::Quick form = NumericOp::NotQuick;
    std::uint8_t aux = 0;  // the CompareOp or the first ArithOp
    std::uint8_t aux2 = 0; // the second ArithOp
    int end = 0;           // the number of tokens, where the cursor goes
    const CCell* cell = nullptr;
    const double* constant = nullptr;
    const double* constant2 = nullptr;
    const double* constant3 = nullptr;
};

/// The numeric form of a formula: its quick form and its steps. Most token arrays (texts,
/// calls' arguments, formulas that are not numeric) have none, so an array keeps one pointer to
/// it. It lives in the room behind the array's tokens where the array has that room (a compiled
/// formula does), else in a block of the heap of its own. It holds the quick form only where
/// there is one (a program of one step): the formulas of longer programs, most of a large
/// drawing's, keep an eight-byte header and their steps.
class alignas(8) NumericForm {
public:
    NumericForm(const NumericForm&) = delete;
    NumericForm& operator=(const NumericForm&) = delete;

    /// The bytes a form of so many steps takes, with or without the quick form.
    static std::size_t SizeOf(std::size_t steps, bool hasQuick);
    /// A form holding a copy of the steps (not empty) and the quick form, unless it is
    /// NotQuick: at `room` (SizeOf bytes, not freed with the form) or, without room, in a block
    /// of its own.
    [[nodiscard]] static NumericForm* Make(std::span<const NumericOp> steps, const QuickStep& quick,
                                           void* room = nullptr);
    static void Free(NumericForm* form) noexcept;

    /// The quick form; NotQuick without one.
    const QuickStep& Quick() const
    {
        static constexpr QuickStep kNone{};
        return m_HasQuick ? *std::launder(reinterpret_cast<const QuickStep*>(this + 1)) : kNone;
    }
    std::span<const NumericOp> Steps() const
    {
        const char* steps = reinterpret_cast<const char*>(this) + m_StepsOffset;
        return {std::launder(reinterpret_cast<const NumericOp*>(steps)), m_Count};
    }

private:
    NumericForm(std::uint32_t count, bool hasQuick, std::uint8_t stepsOffset, bool ownBlock)
        : m_Count(count), m_HasQuick(hasQuick), m_StepsOffset(stepsOffset), m_OwnBlock(ownBlock)
    {
    }
    ~NumericForm() = default;

    // The quick form follows the header where there is one, and then the steps, from
    // m_StepsOffset bytes into the form.
    std::uint32_t m_Count = 0;
    bool m_HasQuick = false;
    std::uint8_t m_StepsOffset = 0;
    bool m_OwnBlock = false; // the form is a block of the heap of its own
};

/// A compiled formula: one expression in prefix order. An operator token is followed by its
/// left and then its right operand (unary minus by its one operand); a function token by its
/// hidden operands, its arguments living in the token's own arrays.
///
/// A formula that involves no text may also carry a numeric form, which the engine evaluates
/// without walking the tokens. The numeric form points into the tokens and reads their numbers
/// when it runs (so a factor changed in place is seen); adding a token drops it, and a copy
/// of the array comes without it.
///
/// The tokens lie in one block of the heap, followed by room for the numeric form where the
/// array was made with room (see CopyWithRoom) or its form was set: the form of a compiled
/// formula lies right behind the tokens it reads.
class CTokenArray {
public:
    CTokenArray() = default;
    CTokenArray(const CTokenArray& other) { CopyTokens(other, 0); }
    CTokenArray& operator=(const CTokenArray& other)
    {
        if (this != &other) {
            CTokenArray copy(other);
            *this = std::move(copy);
        }
        return *this;
    }
    // The tokens keep their block, so the numeric form moves with them. Tokens in a block the
    // array does not own are moved to a block of their own, the numeric form with them.
    CTokenArray(CTokenArray&& other) noexcept { Take(other); }
    CTokenArray& operator=(CTokenArray&& other) noexcept
    {
        if (this != &other) {
            Release();
            Take(other);
        }
        return *this;
    }
    ~CTokenArray() { Release(); }

    static void* operator new(std::size_t size) { return ::operator new(size); }
    static void operator delete(void* block) noexcept { ::operator delete(block); }

    /// A copy of the tokens (without the numeric form) in a block with `room` bytes behind them
    /// for the numeric form the copy is to get.
    static void CopyWithRoom(const CTokenArray& from, std::size_t room, CTokenArray& to)
    {
        to.Release();
        to.CopyTokens(from, room);
    }
    /// The same as a new array given CopyWithRoom, made in one block with its tokens: the
    /// array first, then its tokens and the room.
    static std::unique_ptr<CTokenArray> MakeWithRoom(const CTokenArray& from, std::size_t room);

    void Add(FormulaToken token);
    int GetSize() const { return static_cast<int>(m_Size); }
    bool IsEmpty() const { return m_Size == 0; }
    FormulaToken& GetAt(int index) { return m_pTokens[index]; }
    const FormulaToken& GetAt(int index) const { return m_pTokens[index]; }

    /// The steps of the numeric form; empty without one.
    std::span<const NumericOp> GetProgram() const
    {
        return m_pNumeric ? m_pNumeric->Steps() : std::span<const NumericOp>();
    }
    /// The quick form; NotQuick without one.
    const QuickStep& GetQuickStep() const
    {
        static constexpr QuickStep kNone{};
        return m_pNumeric ? m_pNumeric->Quick() : kNone;
    }
    /// Keeps a copy of the steps and the quick form; no steps drop the numeric form. The form
    /// goes into the room behind the tokens where it fits. Otherwise it takes a block of its
    /// own, or with `moveTokens` the tokens first move to a block of exactly their number with
    /// that room: the steps' and the quick form's pointers into the tokens then follow them
    /// (the tokens' argument arrays stay where they are), so no other numeric form may point
    /// into these tokens.
    void SetProgram(std::span<const NumericOp> program, const QuickStep& quick = {},
                    bool moveTokens = false);

private:
    friend class TokenArguments;

    void DropProgram() noexcept { NumericForm::Free(std::exchange(m_pNumeric, nullptr)); }
    /// Destroys the tokens and frees the block; leaves the array empty.
    void Release() noexcept;
    /// Copies the tokens of `other` into a new block of exactly their number and `room` bytes
    /// behind them; the array holds nothing before.
    void CopyTokens(const CTokenArray& other, std::size_t room);
    /// Moves the tokens to a new block of `capacity` tokens and `room` bytes; drops the form.
    void MoveTokens(std::uint32_t capacity, std::size_t room);
    void* Room() const { return m_pTokens + m_Capacity; }
    /// Copies the tokens of `other` to `place`, room for them in a block that another owns;
    /// the array holds nothing before.
    void LendTokens(const CTokenArray& other, FormulaToken* place);
    /// Takes the tokens and the form of `other`, leaving it empty; this array holds nothing.
    void Take(CTokenArray& other) noexcept;
    /// Makes the form in the room (large enough) from steps and a quick form that point into
    /// the `bytes` of tokens at `from`, now moved to this array's tokens.
    void PlaceFollowing(std::span<const NumericOp> program, const QuickStep& quick,
                        const FormulaToken* from, std::size_t bytes);

    FormulaToken* m_pTokens = nullptr; // the block: m_Capacity tokens, then m_Room bytes
    NumericForm* m_pNumeric = nullptr; // owned; in the room or a block of its own; none without
    std::uint32_t m_Size = 0;
    std::uint32_t m_Capacity = 0;
    std::uint32_t m_Room = 0;
    // The tokens lie in a block that the array does not own and is not freed with them: its
    // own (see MakeWithRoom), or the block of the argument list that holds it.
    bool m_TokensLent = false;
};

// ---- TokenArguments, now that CTokenArray is complete.

inline CTokenArray* TokenArguments::Arrays() const
{
    return m_pList ? std::launder(reinterpret_cast<CTokenArray*>(m_pList + 1)) : nullptr;
}

inline TokenArguments::TokenArguments(TokenArguments&& other) noexcept
    : m_pList(std::exchange(other.m_pList, nullptr))
{
}

inline TokenArguments& TokenArguments::operator=(TokenArguments&& other) noexcept
{
    if (this != &other)
        Free(std::exchange(m_pList, std::exchange(other.m_pList, nullptr)));
    return *this;
}

inline TokenArguments::~TokenArguments()
{
    Free(m_pList);
}

inline std::size_t TokenArguments::size() const
{
    return m_pList ? m_pList->size : 0;
}

inline CTokenArray& TokenArguments::operator[](std::size_t index)
{
    return Arrays()[index];
}

inline const CTokenArray& TokenArguments::operator[](std::size_t index) const
{
    return Arrays()[index];
}

inline CTokenArray* TokenArguments::begin()
{
    return Arrays();
}

inline CTokenArray* TokenArguments::end()
{
    return m_pList ? Arrays() + m_pList->size : nullptr;
}

inline const CTokenArray* TokenArguments::begin() const
{
    return Arrays();
}

inline const CTokenArray* TokenArguments::end() const
{
    return m_pList ? Arrays() + m_pList->size : nullptr;
}
