#include "core/cell.h"

#include "core/archive_ex.h"
#include "core/formula_engine.h"
#include "core/numeric_conversion.h"
#include "platform/files/archive.h"
#include "platform/framework/handle_registry.h"
#include "platform/framework/string_table.h"
#include "platform/text/win_format.h"

#include <new>
#include <utility>

namespace {

// The string of the value text of a cell whose last evaluation failed ("#ERROR!").
constexpr UINT kErrorTextId = 33254;
constexpr const char* kNoDataText = "NO DATA";

constexpr double kLiteralExponentAbove = 100000.0;

// The three tokens of a scaled cell: "*", the referenced cell, the factor.
constexpr int kScaledTokenCount = 3;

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

} // namespace

// Rows and figures embed many cells: a double cell stays within half a cache line.
static_assert(sizeof(CDoubleCell) <= 32);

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
    if (!HasState(CellState::HasHandle))
        return;
    CHandleRegistry<CCell>& handles = GetCellHandles();
    if (const DWORD handle = handles.GetHandle(*this))
        handles.Release(handle);
}

CCell::FormulaBlock& CCell::Formula()
{
    if (!m_pFormula)
        m_pFormula = std::make_unique<FormulaBlock>();
    return *m_pFormula;
}

void CCell::TrimFormula()
{
    if (m_pFormula && m_pFormula->text.empty() && !m_pFormula->tokens &&
        m_pFormula->scaled == ScaledForm::None)
        m_pFormula.reset();
}

void CCell::StoreFormulaText(std::string text)
{
    if (text.empty() && !m_pFormula)
        return;
    Formula().text = std::move(text);
    TrimFormula();
}

void CCell::SetFormulaText(const std::string& text)
{
    StoreFormulaText(text);
}

const std::string& CCell::GetFormula() const
{
    static const std::string empty;
    return m_pFormula ? m_pFormula->text : empty;
}

void CCell::ReplaceTokens(std::unique_ptr<CTokenArray> tokens)
{
    if (!m_pFormula && !tokens)
        return;
    FormulaBlock& formula = Formula();
    if (formula.tokens && g_FormulaEngine.IsEvaluating())
        g_FormulaEngine.RetireTokens(std::move(formula.tokens));
    formula.tokens = std::move(tokens);
    formula.scaled = ScaledForm::None;
    TrimFormula();
}

void CCell::SetScaledForm(ScaledForm form, CCell* referencedCell, double number)
{
    FormulaBlock& formula = Formula();
    if (formula.tokens && g_FormulaEngine.IsEvaluating())
        g_FormulaEngine.RetireTokens(std::move(formula.tokens));
    formula.tokens.reset();
    formula.reference = referencedCell;
    formula.number = number;
    formula.scaled = form;
}

const CTokenArray* CCell::GetTokens() const
{
    if (!m_pFormula)
        return nullptr;
    FormulaBlock& formula = *m_pFormula;
    // Built once and kept: SetScaleFactor changes the factor in both forms.
    if (!formula.tokens && formula.scaled != ScaledForm::None)
        formula.tokens =
            ScaledTokens(formula.scaled == ScaledForm::Product, formula.reference, formula.number);
    return formula.tokens.get();
}

void CCell::CopyBase(const CCell& source)
{
    m_Kind = source.m_Kind & static_cast<BYTE>(~CellKind::Referenced); // nothing reads a copy yet
    StoreFormulaText(source.GetFormula());
    // The handle belongs to the cell, not to its contents.
    const BYTE handle = m_State & CellState::HasHandle;
    m_State =
        static_cast<BYTE>((source.m_State & ~CellState::HasHandle) | CellState::Visited | handle);
    ReplaceTokens(nullptr);
}

void CCell::Serialize(CArchive& ar)
{
    SerializeValue(ar);
    if (ar.IsStoring()) {
        ar << m_Kind;
        if (m_Kind & CellKind::Formula)
            ar << GetFormula();
        return;
    }
    BYTE kind = 0;
    ar >> kind;
    std::string formula;
    if (kind & CellKind::Formula)
        ar >> formula;
    m_Kind = kind;
    ReplaceTokens(nullptr); // the figure compiles its cells after loading
    StoreFormulaText(std::move(formula));
}

void CCell::SerializeFile(CArchiveEx& ar)
{
    SerializeFileValue(ar);
    if (ar.IsStoring()) {
        ar.WriteByte(m_Kind);
        if (m_Kind & CellKind::Formula)
            ar.WriteString(GetFormula());
        return;
    }
    BYTE kind = 0;
    ar.ReadByte(kind);
    std::string formula;
    if (kind & CellKind::Formula)
        ar.ReadString(formula);
    m_Kind = kind;
    if (m_pFormula) { // the figure compiles its cells after loading
        m_pFormula->tokens.reset();
        m_pFormula->scaled = ScaledForm::None;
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
    const FormulaBlock* formula = m_pFormula.get();
    if (formula && (formula->scaled == ScaledForm::Number ||
                    (formula->scaled == ScaledForm::Product && formula->reference))) {
        // The referenced cell's recalculation may change this cell: the engine takes copies.
        const double number = g_FormulaEngine.EvaluateScaled(
            formula->scaled == ScaledForm::Product ? formula->reference : nullptr, formula->number);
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
    if (m_pFormula && m_pFormula->scaled == ScaledForm::Product)
        return referenceName + FormatWin("%lf", m_pFormula->number);
    if (m_pFormula && m_pFormula->scaled == ScaledForm::Number)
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
    if (m_pFormula && m_pFormula->scaled != ScaledForm::None && IsScaled()) {
        FormulaBlock& formula = *m_pFormula;
        CTokenArray* tokens = formula.tokens.get(); // the same formula, when it was asked for
        if (formula.scaled == ScaledForm::Number) {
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
    ClearGlueFlag();
    SetGuarded(FALSE);
    if (IsScaled() && !IsUncompiled())
        return;
    SetScaledForm(ScaledForm::Product, referencedCell, factor);
    SetKind(CellKind::Scaled);
    StoreFormulaText({});
}

BOOL CCell::Compile(CFigure* owner)
{
    if (!(m_Kind & (CellKind::Formula | CellKind::ParentRelative)))
        return TRUE;
    // A copy: the engine may rewrite the cell's formula text while it compiles.
    const std::string text = GetFormula();
    // The formulas that tie a member to its group are built without the parser, and compiled
    // again unchanged (grouping compiles them twice) they keep their tokens.
    if (m_pFormula && m_pFormula->tokens && m_pFormula->scaled == ScaledForm::None &&
        g_FormulaEngine.KeepParentProduct(text, this, owner, *m_pFormula->tokens)) {
        SetGuarded(FALSE);
        return TRUE;
    }
    std::unique_ptr<CTokenArray> tokens = g_FormulaEngine.CompileParentProduct(text, this, owner);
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

void CCell::SetFormula(const std::string& text)
{
    ReplaceTokens(nullptr);
    ClearGlueFlag();
    SetGuarded(FALSE);
    SetKind(CellKind::Formula);
    SetValid(TRUE);
    StoreFormulaText(text);
}

void CCell::ClearFormula()
{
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
    if (kind == CellKind::ParentRelative || kind == CellKind::EllipseFormula) {
        m_Kind |= kind;
        return;
    }
    m_Kind = static_cast<BYTE>((m_Kind & CellKind::Markers) | kind);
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
