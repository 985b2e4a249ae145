// The built-in formula functions that need no figure, and those that read the document and the
// page through the figure in scope. A text where a number is expected counts as 0 (its number)
// unless a function says otherwise.

#include "core/decimal_number.h"
#include "core/formula_call.h"
#include "core/formula_engine.h"
#include "core/formula_names.h"
#include "core/length_text.h"
#include "core/numeric_conversion.h"
#include "core/numeric_functions.h"
#include "document/drawing.h"
#include "document/page.h"
#include "document/schemat_doc.h"
#include "figure/figure.h"
#include "platform/framework/string_table.h"
#include "platform/text/win_format.h"
#include "view/draw_context.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>

namespace {

// The string "Page", the name of an unnamed page before its number.
constexpr UINT kPageTextId = 33192;

constexpr double kTanTolerance = 0.000001;
constexpr double kFloorTolerance = 0.000000001;
// ANG360 steps by whole turns; beyond this many the steps would take too long, and the
// remainder is taken at once.
constexpr double kMaxTurnSteps = 1000.0;

using Value = std::optional<CellValue>;

bool IsText(const CellValue& value)
{
    return value.isNumber == 0;
}

// The truth of a condition: a number other than 0 (a NaN is false), a non-empty text.
bool IsTrue(const CellValue& value)
{
    if (IsText(value))
        return !value.text.empty();
    return value.number != 0.0 && !std::isnan(value.number);
}

CellValue Number(double number)
{
    return NumberValue(number);
}

// ---- Numbers

CellValue Unary(CFormulaCall& call, double (*function)(double))
{
    const Value x = call.Argument(0);
    if (!x)
        return {};
    return Number(function(x->number));
}

CellValue Absolute(CFormulaCall& call, bool zeroIsOne)
{
    const Value x = call.Argument(0);
    if (!x)
        return {};
    if (IsText(*x))
        return *x;
    if (zeroIsOne && (x->number == 0.0 || std::isnan(x->number)))
        return Number(1.0); // a connector whose ends share an x is 1 wide, not 0
    return Number(std::fabs(x->number));
}

CellValue ArcFunction(CFormulaCall& call, double (*function)(double))
{
    const Value x = call.Argument(0);
    if (!x)
        return {};
    if (x->number < -1.0 || x->number > 1.0)
        return FailedValue();
    return Number(function(x->number));
}

CellValue Logarithm(CFormulaCall& call, double (*function)(double))
{
    const Value x = call.Argument(0);
    if (!x)
        return {};
    if (x->number <= 0.0)
        return FailedValue();
    return Number(function(x->number));
}

CellValue SquareRoot(CFormulaCall& call)
{
    const Value x = call.Argument(0);
    if (!x)
        return {};
    if (x->number < 0.0)
        return FailedValue();
    return Number(std::sqrt(x->number));
}

CellValue Atan2(CFormulaCall& call)
{
    const Value y = call.Argument(0);
    if (!y)
        return {};
    const Value x = call.Argument(1);
    if (!x)
        return {};
    return Number(std::atan2(y->number, x->number));
}

CellValue Tangent(CFormulaCall& call)
{
    const Value x = call.Argument(0);
    if (!x)
        return {};
    if (std::fabs(std::cos(x->number)) < kTanTolerance)
        return FailedValue();
    return Number(std::tan(x->number));
}

// Both arguments numbers: the function of the two; only one a number: that number.
template <class Both>
CellValue NumbersOrEither(CFormulaCall& call, Both both, double neither)
{
    const Value a = call.Argument(0);
    if (!a)
        return {};
    const Value b = call.Argument(1);
    if (!b)
        return {};
    if (!IsText(*a) && !IsText(*b))
        return both(a->number, b->number);
    if (!IsText(*a))
        return Number(a->number);
    if (!IsText(*b))
        return Number(b->number);
    return Number(neither);
}

CellValue Extreme(CFormulaCall& call, bool maximum)
{
    const Value a = call.Argument(0);
    if (!a)
        return {};
    const Value b = call.Argument(1);
    if (!b)
        return {};
    if (!IsText(*a) && !IsText(*b)) {
        if (maximum)
            return Number(a->number > b->number ? a->number : b->number);
        return Number(a->number >= b->number ? b->number : a->number);
    }
    if (!IsText(*a))
        return Number(a->number);
    if (!IsText(*b))
        return Number(b->number);
    const double first = static_cast<double>(a->text.size());
    const double second = static_cast<double>(b->text.size());
    return Number(maximum ? std::max(first, second) : std::min(first, second));
}

CellValue Power(CFormulaCall& call)
{
    return NumbersOrEither(
        call,
        [](double a, double b) {
            const double result = std::pow(a, b);
            if (std::isnan(result))
                return FailedValue(); // a negative base with a fractional exponent
            return Number(result);
        },
        0.0);
}

CellValue Hypotenuse(CFormulaCall& call)
{
    return NumbersOrEither(
        call, [](double a, double b) { return Number(std::hypot(a, b)); }, 0.0);
}

CellValue Modulo(CFormulaCall& call)
{
    const Value a = call.Argument(0);
    if (!a)
        return {};
    const Value b = call.Argument(1);
    if (!b)
        return {};
    const int divisor = TruncateToInt(b->number);
    if (divisor == 0)
        return FailedValue();
    if (IsText(*a))
        return Number(divisor);
    const int dividend = TruncateToInt(a->number);
    if (divisor == -1)
        return Number(0.0); // INT_MIN % -1 would overflow; every remainder by -1 is 0
    return Number(dividend % divisor);
}

CellValue Floor(CFormulaCall& call)
{
    const Value x = call.Argument(0);
    if (!x)
        return {};
    const double below = std::floor(x->number);
    // A value a hair below a whole number (from rounding) counts as that number.
    if (x->number > 0.0 && below + 1.0 - x->number <= kFloorTolerance)
        return Number(below + 1.0);
    return Number(below);
}

// CUT and ROUND: the whole-number step is 32-bit, as stored files expect; a scaled value
// beyond that range is cut or rounded as a double instead of being clamped.
double CutWhole(double value)
{
    if (value >= INT_MIN && value <= INT_MAX)
        return TruncateToInt(value);
    return std::isnan(value) ? 0.0 : std::trunc(value);
}

double RoundWhole(double value)
{
    if (value >= INT_MIN && value <= INT_MAX)
        return RoundToInt(value);
    if (std::isnan(value))
        return 0.0;
    return std::trunc(value >= 0 ? value + 0.5000001 : value - 0.5000001);
}

CellValue ToDecimals(CFormulaCall& call, double (*whole)(double))
{
    const Value x = call.Argument(0);
    if (!x)
        return {};
    const Value places = call.Argument(1);
    if (!places)
        return {};
    const int n = TruncateToInt(places->number);
    if (n == 0)
        return Number(whole(x->number));
    if (n > 0) {
        const double scale = std::pow(10.0, n);
        return Number(whole(x->number * scale) / scale);
    }
    const double scale = std::pow(10.0, -static_cast<double>(n));
    return Number(whole(x->number / scale) * scale);
}

double Ang360(double angle)
{
    if (!std::isfinite(angle))
        return std::nan("");
    if (std::fabs(angle) > kMaxTurnSteps * kTwoPi)
        angle = std::fmod(angle, kTwoPi);
    while (angle < 0.0)
        angle += kTwoPi;
    while (angle >= kTwoPi)
        angle -= kTwoPi;
    return angle;
}

CellValue Gravity(CFormulaCall& call)
{
    const Value angle = call.Argument(0);
    if (!angle)
        return {};
    const Value low = call.Argument(1);
    if (!low)
        return {};
    const Value high = call.Argument(2);
    if (!high)
        return {};
    const double v = NormalizeAngle(angle->number);
    return Number(low->number < v && v < high->number ? 0.0 : kPi);
}

// ---- Logic: bitwise on 32-bit integers, logical on texts

CellValue If(CFormulaCall& call)
{
    const Value condition = call.Argument(0);
    if (!condition)
        return {};
    const Value chosen = call.Argument(IsTrue(*condition) ? 1 : 2);
    if (!chosen)
        return {};
    return *chosen;
}

CellValue Not(CFormulaCall& call)
{
    const Value x = call.Argument(0);
    if (!x)
        return {};
    return Number(IsTrue(*x) ? 0.0 : 1.0);
}

CellValue And(CFormulaCall& call)
{
    const Value a = call.Argument(0);
    if (!a)
        return {};
    if (!IsText(*a)) {
        const int first = TruncateToInt(a->number);
        if (first == 0)
            return Number(0.0); // the second argument is not evaluated
        const Value b = call.Argument(1);
        if (!b)
            return {};
        if (IsText(*b))
            return Number(a->number);
        return Number(first & TruncateToInt(b->number));
    }
    const Value b = call.Argument(1);
    if (!b)
        return {};
    if (!IsText(*b))
        return Number(b->number);
    return Number(!a->text.empty() && !b->text.empty() ? 1.0 : 0.0);
}

CellValue Or(CFormulaCall& call)
{
    const Value a = call.Argument(0);
    if (!a)
        return {};
    const Value b = call.Argument(1);
    if (!b)
        return {};
    if (!IsText(*a) && !IsText(*b))
        return Number(TruncateToInt(a->number) | TruncateToInt(b->number));
    if (!IsText(*a))
        return Number(a->number);
    if (!IsText(*b))
        return Number(b->number);
    return Number(a->text.empty() && b->text.empty() ? 0.0 : 1.0);
}

CellValue Xor(CFormulaCall& call)
{
    const Value a = call.Argument(0);
    if (!a)
        return {};
    const Value b = call.Argument(1);
    if (!b)
        return {};
    if (!IsText(*a) && !IsText(*b))
        return Number(TruncateToInt(a->number) ^ TruncateToInt(b->number));
    if (!IsText(*a))
        return Number(a->number);
    if (!IsText(*b))
        return Number(b->number);
    return Number(a->text.empty() != b->text.empty() ? 1.0 : 0.0);
}

// ---- Texts

CellValue TextEnd(CFormulaCall& call, bool left)
{
    const Value text = call.Argument(0);
    if (!text)
        return {};
    const Value count = call.Argument(1);
    if (!count)
        return {};
    if (!IsText(*text) || IsText(*count))
        return TextValue({});
    const int n = TruncateToInt(count->number);
    if (n <= 0)
        return TextValue({});
    const std::string& t = text->text;
    if (static_cast<std::size_t>(n) >= t.size())
        return TextValue(t);
    const auto size = static_cast<std::size_t>(n);
    return TextValue(left ? t.substr(0, size) : t.substr(t.size() - size));
}

CellValue TextLength(CFormulaCall& call)
{
    const Value text = call.Argument(0);
    if (!text)
        return {};
    return Number(IsText(*text) ? static_cast<double>(text->text.size()) : 0.0);
}

CellValue EvalText(CFormulaCall& call)
{
    const Value text = call.Argument(0);
    if (!text)
        return {};
    return Number(IsText(*text) ? ReadLeadingNumber(text->text).value : 0.0);
}

CellValue ValToText(CFormulaCall& call)
{
    const Value x = call.Argument(0);
    if (!x)
        return {};
    if (IsText(*x))
        return TextValue({});
    std::string text = FormatWin("%f", x->number);
    if (text.find('.') != std::string::npos) {
        text.erase(text.find_last_not_of('0') + 1);
        if (!text.empty() && text.back() == '.')
            text.pop_back();
    }
    return TextValue(std::move(text));
}

CellValue ValToTextMes(CFormulaCall& call)
{
    const Value x = call.Argument(0);
    if (!x)
        return {};
    const CDrawing* drawing = g_pEvalContext ? g_pEvalContext->GetDrawing() : nullptr;
    if (!drawing)
        return FailedValue(); // no current context to take the display unit from
    return TextValue(FormatLengthValue(x->number, drawing->GetUnits()));
}

// ---- Plane geometry without a figure

CellValue CircleCenter(CFormulaCall& call, bool wantX)
{
    double v[6] = {};
    for (int i = 0; i < 6; ++i) {
        const Value argument = call.Argument(i);
        if (!argument)
            return {};
        v[i] = argument->number;
    }
    const CDPoint centre = CircleCenter3({v[0], v[1]}, {v[2], v[3]}, {v[4], v[5]});
    return Number(wantX ? centre.x : centre.y);
}

CellValue ArcThirdPoint(CFormulaCall& call, bool wantX)
{
    double v[5] = {};
    for (int i = 0; i < 5; ++i) {
        const Value argument = call.Argument(i);
        if (!argument)
            return {};
        v[i] = argument->number;
    }
    const CDPoint point = ArcMidPoint({v[0], v[1]}, {v[2], v[3]}, v[4]);
    return Number(wantX ? point.x : point.y);
}

// ---- The document and the page of the figure in scope

struct DocumentScope {
    CDrawContext* context = nullptr;
    CDrawing* drawing = nullptr;
};

// The figure's context and drawing; none (and the call failed) when the figure is dead or not
// bound to a drawing.
std::optional<DocumentScope> ScopeOf(CFormulaCall& call)
{
    CFigure* figure = call.HiddenFigure(0);
    if (!figure)
        return std::nullopt;
    CDrawContext* context = figure->GetContext();
    CDrawing* drawing = context ? context->GetDrawing() : nullptr;
    if (!drawing) {
        FailedValue();
        return std::nullopt;
    }
    return DocumentScope{context, drawing};
}

CellValue PageName(const DocumentScope& scope)
{
    const CPage* page = scope.context->GetPage();
    if (!page)
        return FailedValue();
    if (!page->GetName().empty())
        return TextValue(page->GetName());
    return TextValue(FormatWin("%s-%d", LoadString(kPageTextId).c_str(), page->GetNumber() + 1));
}

CellValue PageNumber(const DocumentScope& scope)
{
    const CPage* page = scope.context->GetPage();
    for (int i = 0; page && i < scope.drawing->GetPageCount(); ++i) {
        if (scope.drawing->GetPage(i) == page)
            return Number(i + 1);
    }
    return Number(0.0);
}

CellValue DocumentText(CFormulaCall& call)
{
    const std::optional<DocumentScope> scope = ScopeOf(call);
    if (!scope)
        return {};
    const CDrawing& drawing = *scope->drawing;
    const CSchematDoc* document = drawing.GetDocument();
    switch (call.GetFunction()) {
    case kFunctionAutorName:
    case kFunctionAuthorName: return TextValue(drawing.GetAuthor());
    case kFunctionCompanyName: return TextValue(drawing.GetCompany());
    case kFunctionTitle: return TextValue(drawing.GetTitle());
    case kFunctionFileName:
        if (!document)
            return FailedValue();
        return TextValue(document->GetTitle());
    case kFunctionFullFileName:
        if (!document)
            return FailedValue();
        return TextValue(document->GetPathName().empty() ? document->GetTitle()
                                                         : document->GetPathName());
    case kFunctionPageName: return PageName(*scope);
    case kFunctionPageNumber: return PageNumber(*scope);
    case kFunctionPagesCount: return Number(drawing.GetPageCount());
    case kFunctionScale:
        return TextValue(drawing.GetScaleNumerator() + " : " + drawing.GetScaleDenominator());
    case kFunctionPageWidth:
        return Number(drawing.GetPageWidth() * scope->context->GetDrawingScale());
    case kFunctionPageHeight:
        return Number(drawing.GetPageHeight() * scope->context->GetDrawingScale());
    case kFunctionMeasure: {
        const int unit = drawing.GetUnits();
        if (!IsValidUnit(unit))
            return TextValue({});
        return TextValue(std::string(UnitTable[static_cast<std::size_t>(unit)].abbreviation));
    }
    default: return FailedValue();
    }
}

} // namespace

CellValue EvaluateBuiltInFunction(CFormulaCall& call)
{
    switch (call.GetFunction()) {
    case kFunctionAbs: return Absolute(call, false);
    case kFunctionFabs: return Absolute(call, true);
    case kFunctionAcos: return ArcFunction(call, [](double x) { return std::acos(x); });
    case kFunctionAsin: return ArcFunction(call, [](double x) { return std::asin(x); });
    case kFunctionAtan: return Unary(call, [](double x) { return std::atan(x); });
    case kFunctionAtan2: return Atan2(call);
    case kFunctionAnd: return And(call);
    case kFunctionOr: return Or(call);
    case kFunctionXor: return Xor(call);
    case kFunctionNot: return Not(call);
    case kFunctionIf: return If(call);
    case kFunctionAng360: return Unary(call, Ang360);
    case kFunctionCos: return Unary(call, [](double x) { return std::cos(x); });
    case kFunctionCosh: return Unary(call, [](double x) { return std::cosh(x); });
    case kFunctionSin: return Unary(call, [](double x) { return std::sin(x); });
    case kFunctionSinh: return Unary(call, [](double x) { return std::sinh(x); });
    case kFunctionTan: return Tangent(call);
    case kFunctionTanh: return Unary(call, [](double x) { return std::tanh(x); });
    case kFunctionDeg: return Unary(call, [](double x) { return x * 180.0 / kPi; });
    case kFunctionRad: return Unary(call, [](double x) { return x * kPi / 180.0; });
    case kFunctionLn: return Logarithm(call, [](double x) { return std::log(x); });
    case kFunctionLg10: return Logarithm(call, [](double x) { return std::log10(x); });
    case kFunctionSqrt: return SquareRoot(call);
    case kFunctionMax: return Extreme(call, true);
    case kFunctionMin: return Extreme(call, false);
    case kFunctionPi: return Number(kPi);
    case kFunctionPow: return Power(call);
    case kFunctionRand: return Number(call.NextRandom());
    case kFunctionSign: return Unary(call, [](double x) { return double(SignOf(x)); });
    case kFunctionHip:
    case kFunctionHyp: return Hypotenuse(call);
    case kFunctionMod: return Modulo(call);
    case kFunctionFloor: return Floor(call);
    case kFunctionCut: return ToDecimals(call, CutWhole);
    case kFunctionRound: return ToDecimals(call, RoundWhole);
    case kFunctionGravity: return Gravity(call);
    case kFunctionEvalText: return EvalText(call);
    case kFunctionValToText: return ValToText(call);
    case kFunctionValToTextMes: return ValToTextMes(call);
    case kFunctionTime: return TextValue(FormatCurrentTime());
    case kFunctionDate: return TextValue(FormatCurrentDate());
    case kFunctionTextLeft: return TextEnd(call, true);
    case kFunctionTextRight: return TextEnd(call, false);
    case kFunctionTextLength: return TextLength(call);
    case kFunctionCircleCenterX: return CircleCenter(call, true);
    case kFunctionCircleCenterY: return CircleCenter(call, false);
    case kFunctionCircles3rdX: return ArcThirdPoint(call, true);
    case kFunctionCircles3rdY: return ArcThirdPoint(call, false);
    case kFunctionAutorName:
    case kFunctionAuthorName:
    case kFunctionCompanyName:
    case kFunctionTitle:
    case kFunctionFileName:
    case kFunctionFullFileName:
    case kFunctionPageName:
    case kFunctionPageNumber:
    case kFunctionPagesCount:
    case kFunctionScale:
    case kFunctionPageWidth:
    case kFunctionPageHeight:
    case kFunctionMeasure: return DocumentText(call);
    default: return EvaluateFigureFunction(call);
    }
}
