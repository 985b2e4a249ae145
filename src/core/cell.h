#pragma once

#include "core/formula_token.h"
#include "platform/win_types.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class CArchive;
class CArchiveEx;
class CFigure;

/// Bits of a cell's kind byte. Formula, Scaled and PlainValue are the mode and replace each
/// other; ParentRelative and EllipseFormula are added to a formula; Referenced, GlueFormula and
/// ActionFormula are markers that survive a change of mode.
struct CellKind {
    static constexpr BYTE Formula = 0x01;        // the formula text is compiled and evaluated
    static constexpr BYTE Scaled = 0x02;         // another cell times a factor; no formula text
    static constexpr BYTE PlainValue = 0x04;     // no formula
    static constexpr BYTE ParentRelative = 0x08; // generated relative to the parent group
    static constexpr BYTE Referenced = 0x10;     // some registered formula reads this cell
    static constexpr BYTE GlueFormula = 0x20;    // generated to follow a glue target
    static constexpr BYTE ActionFormula = 0x40;  // an Action cell: evaluated on demand only
    static constexpr BYTE EllipseFormula = 0x80; // generated for an EllipseTo row
    static constexpr BYTE Markers = Referenced | GlueFormula | ActionFormula;
};

/// Bits of a cell's state byte; not stored.
struct CellState {
    static constexpr BYTE Visited = 1;   // reached by the current recalculation
    static constexpr BYTE Guarded = 2;   // the formula began with "=": typed setters keep out
    static constexpr BYTE Valid = 4;     // the last evaluation succeeded
    static constexpr BYTE HasHandle = 8; // registered in the cell handles; released on delete
    static constexpr BYTE FullBlock = 16; // the formula block holds a text or tokens (see CCell)
    static constexpr BYTE RestoredFormula = 32; // an edit record put the formula back
};

/// One typed value of a drawing: a plain value, a formula compiled into tokens and
/// recalculated, or a scaled reference (another cell's value times a factor).
///
/// A new cell is a plain value, visited and valid. Copies (Clone, CopyFrom) carry the formula
/// text but no tokens: the copy is compiled for its own figure.
class CCell {
public:
    CCell() = default;
    CCell(const CCell&) = delete;
    CCell& operator=(const CCell&) = delete;
    virtual ~CCell();

    /// A new cell of the same class with the same value and formula text, and no tokens.
    [[nodiscard]] virtual std::unique_ptr<CCell> Clone() const = 0;
    /// Takes the source's kind (without the Referenced marker), formula text and state, sets
    /// Visited and drops the compiled formula.
    void CopyBase(const CCell& source);

    /// The stored form through the framework archive: the typed value, the kind byte and, when
    /// the kind has the Formula bit, the formula text. A loaded cell has no tokens.
    void Serialize(CArchive& ar);
    /// The same stored form through the program's own archive: a double as 8 bytes, an int as 4,
    /// a string as a 32-bit length and its bytes. Damaged or cut data throws CArchiveException;
    /// readers load into a fresh figure, so a half-read cell is never kept.
    void SerializeFile(CArchiveEx& ar);

    /// Recalculation by the link registry's pass: a visited cell is left alone.
    BOOL Recalc();
    /// Recalculation without the visited test.
    BOOL ForceRecalc();
    /// Recalculation of a cell that a formula being evaluated reads. A failure inside leaves
    /// g_bEvalOk clear, so the reading formula fails too.
    void RecalcNested();

    /// The display text of the value; "#ERROR!" when the last evaluation failed.
    std::string GetValueText() const;
    /// The value written as a formula literal, whatever the valid bit says.
    virtual std::string GetLiteralText() const = 0;
    /// The text shown for a scaled cell: the reference name and the factor ("Width*0.500000").
    virtual std::string FormatScaledFormula(const std::string& referenceName) const;

    virtual double GetValue() const = 0;
    /// Sets the value without the guard test, the way a recalculation stores its result.
    virtual void SetValue(double value) = 0;
    virtual std::string GetText() const { return {}; }
    virtual void SetText(const std::string& /*text*/) {}

    /// A new factor for a scaled cell. When the referenced cell reads 0 the cell becomes a
    /// single number of its current value instead. A cell without tokens is not changed.
    virtual void SetScaleFactor(double factor);
    /// Makes the cell the referenced cell times the factor. A cell that is already scaled and
    /// compiled is left as it is. The reference is not registered here.
    virtual void MakeScaled(CCell* referencedCell, double factor);
    /// DeleteTokens and then MakeScaled, in one: the same cell results, but a cell that holds
    /// exactly this scaled form already (a figure bound again as it was) keeps its block.
    void RescaleTo(CCell* referencedCell, double factor);
    /// The cell a scaled cell follows; none for a cell that is not scaled.
    CCell* GetScaledReference() const
    {
        if (!IsScaled() || !m_pFormula)
            return nullptr;
        return IsInlineProduct() ? m_pInlineReference : m_pFormula->reference;
    }

    /// Compiles the formula in the scope of the owner figure. TRUE when the cell needs no
    /// compiling or compiled; FALSE when the text does not compile (the cell keeps its tokens).
    BOOL Compile(CFigure* owner);
    /// Makes the cell the generated formula `text` that ties it to its parent group: the
    /// parent's Height (or Width) times `factor`, the number the text reads. The cell, its
    /// tokens and registered reads are what SetFormula, SetKind(ParentRelative) and Compile
    /// give for the text, without parsing it; a cell that holds that formula compiled already
    /// keeps its text and tokens. FALSE, the cell untouched, when the owner has no group.
    BOOL SetParentProduct(const std::string& text, bool height, double factor, CFigure* owner);
    /// Makes the cell a formula with this text, not compiled yet.
    void SetFormula(const std::string& text);
    /// Makes the cell a plain value.
    void ClearFormula();
    void SetFormulaText(const std::string& text);
    const std::string& GetFormula() const;
    /// The text the shape table shows: the literal for a plain value, the scaled form for a
    /// scaled cell, else the formula text.
    std::string GetFormulaText(const std::string& referenceName) const;

    /// ParentRelative and EllipseFormula are added; any other kind replaces the kind byte
    /// except for the markers.
    void SetKind(BYTE kind);
    /// The kind byte without the markers.
    BYTE GetKind() const { return m_Kind & 0x8F; }
    /// The whole kind byte, markers included.
    BYTE GetKindByte() const { return m_Kind; }

    BOOL IsFormula() const { return HasKind(CellKind::Formula); }
    BOOL IsScaled() const { return HasKind(CellKind::Scaled); }
    BOOL IsPlainValue() const { return HasKind(CellKind::PlainValue); }
    BOOL IsParentRelative() const { return HasKind(CellKind::ParentRelative); }
    BOOL IsReferenced() const { return HasKind(CellKind::Referenced); }
    BOOL IsActionFormula() const { return HasKind(CellKind::ActionFormula); }
    BOOL IsEllipseFormula() const { return HasKind(CellKind::EllipseFormula); }
    /// A formula carrying the glue marker.
    BOOL IsGlueFormula() const { return IsFormula() && HasKind(CellKind::GlueFormula); }
    void SetReferenced() { m_Kind |= CellKind::Referenced; }
    void ClearReferenced() { m_Kind &= static_cast<BYTE>(~CellKind::Referenced); }
    void SetGlueFlag() { m_Kind |= CellKind::GlueFormula; }
    void ClearGlueFlag() { m_Kind &= static_cast<BYTE>(~CellKind::GlueFormula); }
    void SetActionFlag() { m_Kind |= CellKind::ActionFormula; }

    BOOL IsVisited() const { return HasState(CellState::Visited); }
    void SetVisited(BOOL flag) { SetState(CellState::Visited, flag); }
    BOOL IsGuarded() const { return HasState(CellState::Guarded); }
    void SetGuarded(BOOL flag) { SetState(CellState::Guarded, flag); }
    BOOL IsValid() const { return HasState(CellState::Valid); }
    void SetValid(BOOL flag) { SetState(CellState::Valid, flag); }
    /// A formula that an edit record (an undo or a redo) put back; any new formula or value
    /// clears the mark.
    BOOL IsRestoredFormula() const
    {
        return IsFormula() && HasState(CellState::RestoredFormula);
    }
    void SetRestoredFormula(BOOL flag) { SetState(CellState::RestoredFormula, flag); }

    /// A count that moves on whenever a cell that held no formula (neither the Formula nor the
    /// ParentRelative bit) is given one, by any path but a load from the program's own file
    /// (SerializeFile). An owner that finds none of some cells holding a formula notes the
    /// count; while it has not moved the cells still hold none, and compiling them would do
    /// nothing, so the owner need not touch them. An owner that notes the count reads its own
    /// cells from a file itself and notes them afresh after the read (CTextBlock). The count
    /// stops at its largest value, which vouches for nothing.
    static std::uint32_t GetFormulaEpoch() { return s_FormulaEpoch; }
    /// Whether no cell has been given a formula since the count read `epoch` (0: never read).
    static bool IsFormulaEpochCurrent(std::uint32_t epoch)
    {
        return epoch != 0 && epoch == s_FormulaEpoch && epoch != kLastFormulaEpoch;
    }
    /// The count now when none of the cells holds a formula, else 0.
    template <std::size_t N>
    static std::uint32_t FormulaEpochIfPlain(const std::array<CCell*, N>& cells)
    {
        for (const CCell* cell : cells) {
            if (cell->HoldsFormula())
                return 0;
        }
        return s_FormulaEpoch;
    }
    /// Whether the kind has the Formula or the ParentRelative bit: a cell that compiling
    /// would touch.
    bool HoldsFormula() const
    {
        return (m_Kind & (CellKind::Formula | CellKind::ParentRelative)) != 0;
    }

    BOOL IsUncompiled() const
    {
        return !m_pFormula || (!Tokens() && m_Scaled == ScaledForm::None);
    }
    void DeleteTokens() { ReplaceTokens(nullptr); }
    /// The compiled formula, or none. A scaled cell's tokens are built on the first asking.
    const CTokenArray* GetTokens() const;

protected:
    /// The value text of a valid cell.
    virtual std::string FormatValueText() const = 0;
    /// Stores an evaluation result: numeric cells take the number, text cells the text.
    virtual void StoreResult(const CellValue& result) { SetValue(result.number); }
    /// Stores the number of a numeric result.
    virtual void StoreNumber(double number) { SetValue(number); }
    /// Reads or writes the typed value, the first part of the stored form.
    virtual void SerializeValue(CArchive& ar) = 0;
    /// The typed value through the program's own archive.
    virtual void SerializeFileValue(CArchiveEx& ar) = 0;

private:
    BOOL HasKind(BYTE bit) const { return (m_Kind & bit) != 0; }
    BOOL HasState(BYTE bit) const { return (m_State & bit) != 0; }
    void SetState(BYTE bit, BOOL flag);
    void EvaluateTokens();
    /// Every change of the compiled formula goes through here: the array dropped may be the
    /// one an evaluation is reading (a formula that sets formulas), so the engine keeps it
    /// until the evaluation ends.
    void ReplaceTokens(std::unique_ptr<CTokenArray> tokens);

    // The text and tokens live apart from the cell, in one block that only cells with a
    // formula or a scaled reference have: most cells are plain values, and keeping the cell at
    // a quarter of a cache line keeps the rows and figures that embed them compact.
    //
    // A scaled cell keeps its compiled formula as the referenced cell and the factor (or, over
    // a reference of 0, the one number) rather than as tokens: drawings hold many scaled cells,
    // and a token array costs several allocations and most of a kilobyte. Such a cell, without
    // a text and until its tokens are asked for, has the scaled part alone: a third of the
    // block. The FullBlock state bit tells the two apart.
    //
    // The factors of nearly every scaled cell of a drawing are 0, 1/4, 1/2 or 1 (a row's
    // corner, a pin at the centre). Such a product needs no part at all: the form names the
    // factor and the cell keeps the referenced cell where the part's address would be.
    enum class ScaledForm : BYTE {
        None,    // the tokens, if any, are the compiled formula
        Product, // the referenced cell times `number`
        Number,  // `number` alone
        // The referenced cell (m_pInlineReference, never none) times the factor the form
        // names, kInlineFactors[form - ProductOfZero]; no part.
        ProductOfZero,
        ProductOfQuarter,
        ProductOfHalf,
        ProductOfOne,
    };
    bool IsInlineProduct() const { return m_Scaled >= ScaledForm::ProductOfZero; }
    /// The factor an inline product form names.
    double InlineFactor() const;
    /// The inline product form of the factor, or None for a factor that has none.
    static ScaledForm InlineFormFor(double factor);
    /// Turns an inline product into the same product in a scaled part.
    void SpillInlineProduct();
    // The form itself is the cell's m_Scaled: a byte the cell has room for, where the part
    // would round up to a third more.
    struct ScaledBlock {
        CCell* reference = nullptr;
        double number = 0.0;

        // Scaled parts alone come from slabs (cell.cpp); larger blocks from the heap.
        static void* operator new(std::size_t size);
        static void operator delete(void* block, std::size_t size);
    };
    struct FormulaBlock : ScaledBlock {
        std::string text;
        std::unique_ptr<CTokenArray> tokens; // with a scaled form: the same formula, once asked
    };

    /// The whole block, or none when the cell has the scaled part alone or no block.
    FormulaBlock* Full() const
    {
        return HasState(CellState::FullBlock) ? static_cast<FormulaBlock*>(m_pFormula) : nullptr;
    }
    /// The compiled tokens, or none.
    CTokenArray* Tokens() const
    {
        const FormulaBlock* full = Full();
        return full ? full->tokens.get() : nullptr;
    }
    /// The whole formula block, made on first use (from the scaled part, if the cell has one).
    FormulaBlock& Formula();
    void FreeFormula();
    /// Sets the text; an empty text without tokens frees the block.
    void StoreFormulaText(std::string text);
    /// Frees the block when it holds neither text, nor tokens, nor a scaled form.
    void TrimFormula();
    /// Makes the compiled formula a scaled form; the tokens go as ReplaceTokens lets them go.
    void SetScaledForm(ScaledForm form, CCell* referencedCell, double number);

    friend DWORD GetCellHandle(CCell* cell);

    // Readers that name the cell's class read its value themselves and hand the stored kind
    // here (core/cell_store.h), as SerializeFile does after its virtual value read.
    friend struct CellFileReader;
    /// Takes the kind byte stored after the value, and the formula text that follows it if the
    /// kind has one. Most cells of a file hold a plain value, read into a cell with no formula
    /// part: the kind is all there is to take.
    void TakeStoredKind(CArchiveEx& ar, BYTE kind)
    {
        if (!(kind & CellKind::Formula) && !m_pFormula && !(m_State & kParentFormStateBit))
            [[likely]] {
            m_Kind = kind; // not counted: the owners that count read their cells themselves
            return;
        }
        ReadStoredFormula(ar, kind);
    }
    /// TakeStoredKind for a stored formula or a cell with a formula part.
    void ReadStoredFormula(CArchiveEx& ar, BYTE kind);
    // The state bit of a group side formula in the scaled part (cell.cpp).
    static constexpr BYTE kParentFormStateBit = 64;

    static constexpr std::uint32_t kLastFormulaEpoch = 0xFFFFFFFF;
    /// Moves the formula count on when the kind byte that was `before` gained a formula.
    void NoteKindChange(BYTE before) const
    {
        constexpr BYTE kFormulaBits = CellKind::Formula | CellKind::ParentRelative;
        if ((m_Kind & kFormulaBits) && !(before & kFormulaBits) &&
            s_FormulaEpoch != kLastFormulaEpoch)
            ++s_FormulaEpoch;
    }
    // Cells live on the user-interface thread only.
    static inline std::uint32_t s_FormulaEpoch = 1;

    union {
        // A ScaledBlock, or a FormulaBlock with the FullBlock state; owned. Mutable: asking a
        // scaled cell for its tokens makes the whole block.
        mutable ScaledBlock* m_pFormula = nullptr;
        // With an inline product form: the referenced cell, not owned.
        CCell* m_pInlineReference;
    };
    BYTE m_Kind = CellKind::PlainValue;
    mutable BYTE m_State = CellState::Visited | CellState::Valid;

    // The number a link registry gave the cell, plus one (0: none), kept by the registry that
    // numbered the cell first so that it finds the cell's number without a look-up. Three bytes
    // fit beside the kind and state without growing the cell.
    friend class CLinkRegistry;
    BYTE m_RegistryNode[3] = {};
    // The scaled form of the compiled formula; None without a block or an inline product.
    ScaledForm m_Scaled = ScaledForm::None;
};

/// The cell's handle, for a number token or a 32-bit field, registering it on first use; 0 for
/// no cell. The handle dies with the cell.
DWORD GetCellHandle(CCell* cell);
/// The live cell of a handle; nullptr for 0 and for a cell that is gone.
CCell* LookupCellHandle(DWORD handle);

/// A double: lengths in 0.1 mm, angles in radians, factors.
class CDoubleCell : public CCell {
public:
    [[nodiscard]] std::unique_ptr<CCell> Clone() const override;
    void CopyFrom(const CDoubleCell& source);

    /// Stores the value unless the cell is guarded.
    void SetDouble(double value);
    double GetValue() const override { return m_Value; }
    void SetValue(double value) override { m_Value = value; }
    /// "%e" above 100000, else "%lf".
    std::string GetLiteralText() const override;

protected:
    std::string FormatValueText() const override;
    void SerializeValue(CArchive& ar) override;
    void SerializeFileValue(CArchiveEx& ar) override;

private:
    friend struct CellFileReader; // reads the value without the virtual call
    double m_Value = 0.0;
};

/// A 32-bit signed integer: font index, font size, layer, ids.
class CIntCell : public CCell {
public:
    [[nodiscard]] std::unique_ptr<CCell> Clone() const override;
    void CopyFrom(const CIntCell& source);

    /// Stores the value unless the cell is guarded.
    void SetInt(int value);
    int GetInt() const { return m_Value; }
    double GetValue() const override { return m_Value; }
    /// Rounds half away from zero (RoundToInt).
    void SetValue(double value) override;
    std::string GetLiteralText() const override;

protected:
    std::string FormatValueText() const override;
    void SerializeValue(CArchive& ar) override;
    void SerializeFileValue(CArchiveEx& ar) override;

private:
    friend struct CellFileReader; // reads the value without the virtual call
    int m_Value = 0;
};

/// An unsigned byte shown as a number: colour indexes, style bits, alignment.
class CByteCell : public CCell {
public:
    [[nodiscard]] std::unique_ptr<CCell> Clone() const override;
    void CopyFrom(const CByteCell& source);

    /// Stores the value unless the cell is guarded.
    void SetByte(BYTE value);
    BYTE GetByte() const { return m_Value; }
    double GetValue() const override { return m_Value; }
    /// Truncates toward zero and keeps the low 8 bits: 300.7 gives 44, -1.5 gives 255.
    void SetValue(double value) override;
    std::string GetLiteralText() const override;

protected:
    std::string FormatValueText() const override;
    void SerializeValue(CArchive& ar) override;
    void SerializeFileValue(CArchiveEx& ar) override;

private:
    friend struct CellFileReader; // reads the value without the virtual call
    BYTE m_Value = 0;
};

/// A byte shown as TRUE (any nonzero value) or FALSE: flips, Visible, Filled, ShowText.
class CBoolCell : public CByteCell {
public:
    [[nodiscard]] std::unique_ptr<CCell> Clone() const override;
    void CopyFrom(const CBoolCell& source);

    std::string GetLiteralText() const override;

protected:
    std::string FormatValueText() const override;
};

/// A string: a text block's TheText, the Menu and Prompt of an Actions row.
class CStringCell : public CCell {
public:
    [[nodiscard]] std::unique_ptr<CCell> Clone() const override;
    void CopyFrom(const CStringCell& source);

    /// Stores the text unless the cell is guarded.
    void SetString(const std::string& text);
    std::string GetText() const override { return m_Text; }
    void SetText(const std::string& text) override { m_Text = text; }
    double GetValue() const override { return 0.0; }
    void SetValue(double /*value*/) override {}
    /// The text between double quotes.
    std::string GetLiteralText() const override;

    /// Text cells are never scaled.
    std::string FormatScaledFormula(const std::string& referenceName) const override;
    void SetScaleFactor(double factor) override;
    void MakeScaled(CCell* referencedCell, double factor) override;

protected:
    std::string FormatValueText() const override { return m_Text; }
    void StoreResult(const CellValue& result) override { SetText(result.text); }
    void StoreNumber(double /*number*/) override { SetText({}); } // a number has no text
    void SerializeValue(CArchive& ar) override;
    void SerializeFileValue(CArchiveEx& ar) override;

private:
    std::string m_Text;
};

/// A reference to another cell: the glue-target cells of a 1-D figure's ends. The target is
/// not owned and not stored; the owner figure finds it again after loading.
class CRefCell : public CCell {
public:
    [[nodiscard]] std::unique_ptr<CCell> Clone() const override;
    void CopyFrom(const CRefCell& source);

    CCell* GetTarget() const { return m_pTarget; }
    void SetTarget(CCell* target) { m_pTarget = target; }
    double GetValue() const override { return -1.0; }
    /// A number never names a cell: the target is left as it is.
    void SetValue(double /*value*/) override {}
    std::string GetLiteralText() const override;

protected:
    std::string FormatValueText() const override;
    void SerializeValue(CArchive& ar) override;
    void SerializeFileValue(CArchiveEx& ar) override;

private:
    CCell* m_pTarget = nullptr;
};

/// A cell without a value.
class CNoDataCell : public CCell {
public:
    [[nodiscard]] std::unique_ptr<CCell> Clone() const override;

    double GetValue() const override { return -1.0; }
    void SetValue(double /*value*/) override {}
    std::string GetLiteralText() const override;

protected:
    std::string FormatValueText() const override;
    void SerializeValue(CArchive& ar) override;
    void SerializeFileValue(CArchiveEx& ar) override;
};
