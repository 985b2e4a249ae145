#pragma once

#include "core/formula_token.h"
#include "platform/win_types.h"

#include <memory>
#include <string>

class CCell;
class CDrawContext;
class CFigure;

/// The one formula engine of the program: it compiles formula texts into token arrays and
/// evaluates token arrays. Compiling and evaluating share its state, so one such operation runs
/// at a time, on the user-interface thread.
///
/// FIXME: the formula compiler and the built-in functions are not here yet. Until they are,
/// Compile answers that no text compiles, and evaluation fails on function calls and figure
/// references. Literals, cell references and the operators evaluate fully, which is what the
/// scaled cells (built without the compiler) need.
class CFormulaEngine {
public:
    /// A new token array for the formula text of the cell, compiled in the scope of the owner
    /// figure, or none when the text does not compile.
    std::unique_ptr<CTokenArray> Compile(const std::string& text, CCell* cell, CFigure* owner);

    /// Evaluates a whole token array from its first token. Success is read from g_bEvalOk
    /// afterwards; the result of a failed evaluation is to be ignored.
    CellValue Evaluate(const CTokenArray& tokens);
    /// Evaluates the expression that begins at the cursor and leaves the cursor after it.
    CellValue EvaluateNext(const CTokenArray& tokens);

    /// The index of the next token to read; saved and restored around nested evaluations.
    int GetCursor() const { return m_Cursor; }
    void SetCursor(int cursor) { m_Cursor = cursor; }

private:
    CellValue EvaluateComparison(const FormulaToken& token, const CTokenArray& tokens);
    CellValue EvaluateArithmetic(const FormulaToken& token, const CTokenArray& tokens);

    int m_Cursor = 0;
};

/// The program's formula engine.
extern CFormulaEngine g_FormulaEngine;

/// TRUE while no step of the evaluation in progress has failed.
extern BOOL g_bEvalOk;
/// While off, compiling keeps a cell's earlier registrations in the link registry (the first
/// layout of a page turns it off).
extern BOOL g_bRemoveOldLinks;
/// The drawing context that formula functions take as the current one.
extern CDrawContext* g_pEvalContext;
/// TRUE only while an Action cell is being recalculated on the user's request.
extern BOOL g_bActionRunning;
