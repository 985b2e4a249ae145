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
#include <array>
#include <climits>
#include <cmath>
#include <span>
#include <string>

namespace {

// The string "Page", the name of an unnamed page before its number.
constexpr UINT kPageTextId = 33192;

// TAN fails where the cosine is smaller than this in magnitude, so its results stay within about a
// million either way.
constexpr double kTanTolerance = 0.000001;
// How far below a whole number a positive value may lie and still be floored up to it.
constexpr double kFloorTolerance = 0.000000001;
// ANG360 steps by whole turns; beyond this many the steps would take too long, and the
// remainder is taken at once.
constexpr double kMaxTurnSteps = 1000.0;

using Value = std::optional<CellValue>;
using Numbers = std::span<const double>;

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

// ---- Functions of numbers

// CUT and ROUND: the whole-number step is 32-bit, as stored files expect; a scaled value
// beyond that range is cut or rounded as a double instead of being clamped.
double CutWhole(double value)
{
    if (value >= INT_MIN && value <= INT_MAX)
        return TruncateToInt(value);
    // A NaN fails both comparisons above and ends here, where it becomes 0.
    return std::isnan(value) ? 0.0 : std::trunc(value);
}

double RoundWhole(double value)
{
    if (value >= INT_MIN && value <= INT_MAX)
        return RoundToInt(value);
    if (std::isnan(value))
        return 0.0;
    // Halves go away from zero: 3000000000.5 gives 3000000001, and -3000000000.5 gives
    // -3000000001.
    return std::trunc(value >= 0 ? value + 0.5000001 : value - 0.5000001);
}

// Moves the wanted decimal place to the units, lets CutWhole or RoundWhole work there and scales
// back. CUT(3.14159, 2) takes 314.159 to 314 and gives 3.14; ROUND(1234, -2) takes 12.34 to 12 and
// gives 1200. The number of places is itself cut to a whole number first.
double ToDecimals(double x, double places, double (*whole)(double))
{
    const int n = TruncateToInt(places);
    if (n == 0)
        return whole(x);
    if (n > 0) {
        const double scale = std::pow(10.0, n);
        return whole(x * scale) / scale;
    }
    // Negated as a double, because the negation of INT_MIN does not fit an int. Dividing by 100 is
    // also more exact than multiplying by 0.01, which no double holds exactly.
    const double scale = std::pow(10.0, -static_cast<double>(n));
    return whole(x / scale) * scale;
}

// Brings an angle in radians into the range from 0 up to, but not including, a whole turn: -pi/2
// gives 3pi/2 and 5pi gives pi. An infinity or a NaN gives a NaN as an ordinary result, not a
// failure.
double Ang360(double angle)
{
    if (!std::isfinite(angle))
        return std::nan("");
    // The remainder keeps the sign of the angle, so a negative one still needs the first loop
    // below.
    if (std::fabs(angle) > kMaxTurnSteps * kTwoPi)
        angle = std::fmod(angle, kTwoPi);
    while (angle < 0.0)
        angle += kTwoPi;
    // This loop must come second: a tiny negative angle such as -1e-20 rounds to exactly one whole
    // turn when it is lifted, and only this step brings it to 0.
    while (angle >= kTwoPi)
        angle -= kTwoPi;
    return angle;
}

// The tolerance applies to positive values alone: 2.9999999999 gives 3, but -1.0000000001 gives
// -2.
double Floor(double x)
{
    const double below = std::floor(x);
    // A value a hair below a whole number (from rounding) counts as that number.
    if (x > 0.0 && below + 1.0 - x <= kFloorTolerance)
        return below + 1.0;
    return below;
}

// The remainder of the two numbers cut to whole ones, with the sign of the dividend: -7.9 and 3
// give -1. A divisor such as 0.5 is cut to 0 and so fails.
std::optional<double> Modulo(double a, double b)
{
    const int divisor = TruncateToInt(b);
    if (divisor == 0)
        return std::nullopt;
    if (divisor == -1)
        return 0.0; // INT_MIN % -1 would overflow; every remainder by -1 is 0
    return TruncateToInt(a) % divisor;
}

// The value is computed before the test, so an argument outside the domain has already produced a
// NaN, an infinity or a huge number, which is dropped here. A NaN argument passes the range
// comparisons of ApplyOne and comes out as a NaN result.
std::optional<double> Checked(double value, bool fails)
{
    if (fails)
        return std::nullopt;
    return value;
}

std::optional<double> ApplyOne(int function, double x)
{
    switch (function) {
    case kFunctionAbs: return std::fabs(x);
    // Unlike ABS, this gives 1 for 0 and for a NaN, so the result is never 0.
    case kFunctionFabs: return x == 0.0 || std::isnan(x) ? 1.0 : std::fabs(x);
    case kFunctionAcos: return Checked(std::acos(x), x < -1.0 || x > 1.0);
    case kFunctionAsin: return Checked(std::asin(x), x < -1.0 || x > 1.0);
    case kFunctionAtan: return std::atan(x);
    case kFunctionAng360: return Ang360(x);
    case kFunctionCos: return std::cos(x);
    case kFunctionCosh: return std::cosh(x);
    case kFunctionSin: return std::sin(x);
    case kFunctionSinh: return std::sinh(x);
    case kFunctionTan: return Checked(std::tan(x), std::fabs(std::cos(x)) < kTanTolerance);
    case kFunctionTanh: return std::tanh(x);
    case kFunctionDeg: return x * 180.0 / kPi;
    case kFunctionRad: return x * kPi / 180.0;
    case kFunctionLn: return Checked(std::log(x), x <= 0.0);
    case kFunctionLg10: return Checked(std::log10(x), x <= 0.0);
    case kFunctionSqrt: return Checked(std::sqrt(x), x < 0.0);
    case kFunctionSign: return SignOf(x);
    case kFunctionFloor: return Floor(x);
    // A NaN counts as false, as in IsTrue, so its negation is 1.
    case kFunctionNot: return x == 0.0 || std::isnan(x) ? 1.0 : 0.0;
    default: return std::nullopt;
    }
}

std::optional<double> ApplyTwo(int function, double a, double b)
{
    switch (function) {
    case kFunctionAtan2: return std::atan2(a, b);
    // Comparisons with a NaN are false, so with a NaN on either side MAX gives its second argument
    // and MIN its first.
    case kFunctionMax: return a > b ? a : b;
    case kFunctionMin: return a >= b ? b : a;
    case kFunctionPow: {
        if (b == 2.0)
            return a * a; // the square, correctly rounded and without the general power
        const double power = std::pow(a, b);
        // Only a NaN fails; 0 to the power -1 gives an infinity, which is returned.
        return Checked(power, std::isnan(power)); // a negative base, a fractional exponent
    }
    case kFunctionHip:
    case kFunctionHyp: return std::hypot(a, b); // no overflow of the squares
    case kFunctionMod: return Modulo(a, b);
    // OR and XOR combine the bits of the cut numbers and are not mere truth tests: 5 OR 2 is 7, 5
    // XOR 1 is 4, and 0.5 takes part as 0.
    case kFunctionOr: return TruncateToInt(a) | TruncateToInt(b);
    case kFunctionXor: return TruncateToInt(a) ^ TruncateToInt(b);
    case kFunctionCut: return ToDecimals(a, b, CutWhole);
    case kFunctionRound: return ToDecimals(a, b, RoundWhole);
    default: return std::nullopt;
    }
}

// The numbers are read by fixed index, so the caller must pass as many as the function table
// states: three for GRAVITY, five for CIRCLES3RD and six for CIRCLE_CENTER.
std::optional<double> ApplyMore(int function, Numbers x)
{
    switch (function) {
    case kFunctionGravity: {
        // Gives 0 when the normalized angle lies strictly between the two limits and pi otherwise,
        // the limits themselves included. The limits are used as given, without being normalized.
        const double v = NormalizeAngle(x[0]);
        return x[1] < v && v < x[2] ? 0.0 : kPi;
    }
    case kFunctionCircleCenterX:
    case kFunctionCircleCenterY: {
        // The six numbers are three x, y pairs. The X and Y functions do the same work and differ
        // only in the coordinate they pick.
        const CDPoint centre = CircleCenter3({x[0], x[1]}, {x[2], x[3]}, {x[4], x[5]});
        return function == kFunctionCircleCenterX ? centre.x : centre.y;
    }
    case kFunctionCircles3rdX:
    case kFunctionCircles3rdY: {
        const CDPoint point = ArcMidPoint({x[0], x[1]}, {x[2], x[3]}, x[4]);
        return function == kFunctionCircles3rdX ? point.x : point.y;
    }
    default: return std::nullopt;
    }
}

// ---- The rules for texts of the functions that take numbers

// Both numbers are handled by ApplyNumericFunction; here one argument at least is a text.
CellValue WithTexts(int function, const CellValue& a, const CellValue& b)
{
    switch (function) {
    case kFunctionAbs:
    case kFunctionFabs: return a; // a text comes back unchanged
    case kFunctionNot: return Number(a.text.empty() ? 1.0 : 0.0);
    case kFunctionMod: {
        // A text b has the number 0 and leaves through the failing branch. Past it b is a number,
        // so the text must be a.
        const int divisor = TruncateToInt(b.number);
        if (divisor == 0)
            return FailedValue(); // a text divisor counts as 0
        return Number(divisor);   // a text dividend gives the divisor
    }
    case kFunctionMax:
    case kFunctionMin:
        if (IsText(a) && IsText(b)) {
            // Two texts are compared by length, not by content: MAX("ab", "abcd") gives 4.
            const double first = static_cast<double>(a.text.size());
            const double second = static_cast<double>(b.text.size());
            return Number(function == kFunctionMax ? std::max(first, second)
                                                   : std::min(first, second));
        }
        return Number(IsText(a) ? b.number : a.number); // the one number
    case kFunctionOr:
    case kFunctionXor:
        if (IsText(a) && IsText(b)) {
            // For two texts only emptiness matters, and the result is 0 or 1 instead of a
            // combination of bits.
            if (function == kFunctionOr)
                return Number(a.text.empty() && b.text.empty() ? 0.0 : 1.0);
            return Number(a.text.empty() != b.text.empty() ? 1.0 : 0.0);
        }
        // The one number is passed on whole, without the cut that two numbers get: "x" OR 5.5
        // gives 5.5.
        return Number(IsText(a) ? b.number : a.number);
    default: // POW, HIP, HYP
        if (IsText(a) && IsText(b))
            return Number(0.0);
        // The text drops out and the number is the result, whichever side it is on: POW("a", 3)
        // gives 3.
        return Number(IsText(a) ? b.number : a.number);
    }
}

// Evaluates the arguments in order and stops at the first that gives no value. For the Plain kind
// a text simply takes part as 0; for the AllNumbers kind a single text hands the whole call to
// WithTexts.
CellValue NumericCall(CFormulaCall& call, NumericKind kind)
{
    const int count =
        FormulaFunctionTable[static_cast<std::size_t>(call.GetFunction())].argumentCount;
    // Must have room for the largest argument count of a numeric function, which is the 6 of
    // CIRCLE_CENTERX and CIRCLE_CENTERY.
    std::array<double, kMaxNumericArguments> numbers{};
    bool allNumbers = true;
    for (int i = 0; i < count; ++i) {
        const Value argument = call.Argument(i);
        if (!argument)
            return {};
        numbers[static_cast<std::size_t>(i)] = argument->number; // a text's number is 0
        allNumbers = allNumbers && !IsText(*argument);
    }
    if (kind == NumericKind::AllNumbers && !allNumbers) {
        // The loop has already found a value at these indexes, so they are dereferenced untested;
        // this relies on Argument giving a value again. A function of one argument passes it
        // twice, since WithTexts takes two.
        const Value first = call.Argument(0);
        const Value second = count > 1 ? call.Argument(1) : first;
        return WithTexts(call.GetFunction(), *first, *second);
    }
    const std::optional<double> result = ApplyNumericFunction(
        call.GetFunction(), Numbers(numbers.data(), static_cast<std::size_t>(count)));
    // No result means an argument outside the function's domain, such as LN(0), or a function
    // without a case for this many arguments.
    if (!result)
        return FailedValue();
    return Number(*result);
}

// ---- Logic with lazy arguments

CellValue If(CFormulaCall& call)
{
    const Value condition = call.Argument(0);
    if (!condition)
        return {};
    // Only the chosen branch is evaluated, so a failure in the other does not matter: IF(1, 2,
    // LN(0)) gives 2.
    const Value chosen = call.Argument(IsTrue(*condition) ? 1 : 2);
    if (!chosen)
        return {};
    return *chosen;
}

// Two numbers are combined bit by bit after being cut, so 6 AND 3 is 2 and 1 AND 2 is 0. With one
// text the number is the result, and two texts give 1 only when neither is empty.
CellValue And(CFormulaCall& call)
{
    const Value a = call.Argument(0);
    if (!a)
        return {};
    if (!IsText(*a)) {
        // The cut comes before the test, so 0.5 counts as 0 and ends the call here.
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
    // An empty first text does not end the call early: the second argument is still evaluated, and
    // AND("", 5) gives 5.
    const Value b = call.Argument(1);
    if (!b)
        return {};
    if (!IsText(*b))
        return Number(b->number);
    return Number(!a->text.empty() && !b->text.empty() ? 1.0 : 0.0);
}

// ---- Texts

CellValue TextEnd(CFormulaCall& call, bool left)
{
    // Both arguments are evaluated before their types are looked at, so a failing count fails the
    // call even when the first argument is a number. Wrong types and counts below 1 give an empty
    // text, not a failure. TEXTRIGHT("formula", 3) gives "ula".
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
    // Taking the whole text here also keeps t.size() - size below from wrapping around.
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

// Gives the number the text begins with and applies no unit factor, so "12mm" gives 12 where
// ParseNumberWithUnit would give 120. An argument that is already a number gives 0, not itself.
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
    // Zeros may be dropped only after a decimal point. The search from the end stops at the point,
    // so "100.000000" becomes "100." and then "100", while "2.500000" becomes "2.5".
    if (text.find('.') != std::string::npos) {
        text.erase(text.find_last_not_of('0') + 1);
        if (!text.empty() && text.back() == '.')
            text.pop_back();
    }
    return TextValue(std::move(text));
}

// The display unit comes from the drawing of the global evaluation context, not from a figure:
// this function has no hidden operand in the function table.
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

// ---- The document and the page of the figure in scope

struct DocumentScope {
    // ScopeOf returns a scope only when both pointers are set, so the functions below use them
    // without a test.
    CDrawContext* context = nullptr;
    CDrawing* drawing = nullptr;
};

// The figure's context and drawing; none (and the call failed) when the figure is dead or not
// bound to a drawing.
std::optional<DocumentScope> ScopeOf(CFormulaCall& call)
{
    // The first hidden operand is the figure that the compiler adds for the functions marked
    // kFigure in the function table.
    CFigure* figure = call.HiddenFigure(0);
    if (!figure)
        return std::nullopt;
    CDrawContext* context = figure->GetContext();
    CDrawing* drawing = context ? context->GetDrawing() : nullptr;
    if (!drawing) {
        // Called for its effect alone; the callers see no scope and return an empty value.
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
    // The page's own number counts from 0, so an unnamed page with number 2 is shown as "Page-3".
    return TextValue(FormatWin("%s-%d", LoadString(kPageTextId).c_str(), page->GetNumber() + 1));
}

// The number is the 1-based position in the drawing's page list, not the page's own number.
// Without a page, or with one that is not in the list, the result is 0, whereas PageName fails
// without a page.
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
    // May be null; only the two file-name functions need it, and they fail without it.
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
        // A document with an empty path gives its title in place of the path.
        return TextValue(document->GetPathName().empty() ? document->GetTitle()
                                                         : document->GetPathName());
    case kFunctionPageName: return PageName(*scope);
    case kFunctionPageNumber: return PageNumber(*scope);
    case kFunctionPagesCount: return Number(drawing.GetPageCount());
    case kFunctionScale:
        return TextValue(drawing.GetScaleNumerator() + " : " + drawing.GetScaleDenominator());
    case kFunctionPageWidth:
        // The page size is multiplied by the scale of the figure's context, so a width of 2100 at
        // a scale of 50 gives 105000.
        return Number(drawing.GetPageWidth() * scope->context->GetDrawingScale());
    case kFunctionPageHeight:
        return Number(drawing.GetPageHeight() * scope->context->GetDrawingScale());
    case kFunctionMeasure: {
        const int unit = drawing.GetUnits();
        // The test must precede the lookup, as the unit is an index into UnitTable. An unknown
        // unit gives an empty text, not a failure.
        if (!IsValidUnit(unit))
            return TextValue({});
        return TextValue(std::string(UnitTable[static_cast<std::size_t>(unit)].abbreviation));
    }
    default: return FailedValue();
    }
}

} // namespace

// Plain functions take a text as 0; AllNumbers functions have rules of their own for texts in
// WithTexts, which handles one or two arguments only. A function listed here also needs a case in
// ApplyNumericFunction, or its calls fail. AND is left out because it may skip its second
// argument, and RAND because it draws its number from the call.
NumericKind GetNumericKind(int function)
{
    switch (function) {
    case kFunctionAcos:
    case kFunctionAng360:
    case kFunctionAsin:
    case kFunctionAtan:
    case kFunctionAtan2:
    case kFunctionCos:
    case kFunctionCosh:
    case kFunctionDeg:
    case kFunctionLn:
    case kFunctionLg10:
    case kFunctionPi:
    case kFunctionRad:
    case kFunctionSign:
    case kFunctionSin:
    case kFunctionSinh:
    case kFunctionSqrt:
    case kFunctionTan:
    case kFunctionTanh:
    case kFunctionFloor:
    case kFunctionGravity:
    case kFunctionCircleCenterX:
    case kFunctionCircleCenterY:
    case kFunctionCircles3rdX:
    case kFunctionCircles3rdY:
    case kFunctionCut:
    case kFunctionRound: return NumericKind::Plain;
    case kFunctionAbs:
    case kFunctionFabs:
    case kFunctionNot:
    case kFunctionMax:
    case kFunctionMin:
    case kFunctionPow:
    case kFunctionHip:
    case kFunctionHyp:
    case kFunctionMod:
    case kFunctionOr:
    case kFunctionXor: return NumericKind::AllNumbers;
    default: return NumericKind::None;
    }
}

// The number of arguments picks the group and the function is looked up only within it, so a
// function given the wrong count finds no case and yields none.
std::optional<double> ApplyNumericFunction(int function, std::span<const double> arguments)
{
    switch (arguments.size()) {
    case 0: return function == kFunctionPi ? std::optional<double>(kPi) : std::nullopt;
    case 1: return ApplyOne(function, arguments[0]);
    case 2: return ApplyTwo(function, arguments[0], arguments[1]);
    default: return ApplyMore(function, arguments);
    }
}

// Numeric functions are split off first, because they share one way of evaluating arguments. The
// rest receive the call itself and fetch what they need, which is what lets IF and AND leave an
// argument unevaluated.
CellValue EvaluateBuiltInFunction(CFormulaCall& call)
{
    const NumericKind kind = GetNumericKind(call.GetFunction());
    if (kind != NumericKind::None)
        return NumericCall(call, kind);
    switch (call.GetFunction()) {
    case kFunctionIf: return If(call);
    case kFunctionAnd: return And(call);
    case kFunctionRand: return Number(call.NextRandom());
    case kFunctionEvalText: return EvalText(call);
    case kFunctionValToText: return ValToText(call);
    case kFunctionValToTextMes: return ValToTextMes(call);
    case kFunctionTime: return TextValue(FormatCurrentTime());
    case kFunctionDate: return TextValue(FormatCurrentDate());
    case kFunctionTextLeft: return TextEnd(call, true);
    case kFunctionTextRight: return TextEnd(call, false);
    case kFunctionTextLength: return TextLength(call);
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
    // Takes the remaining functions, such as WORLDX, CENTERX and SETF, along with any index not
    // handled above.
    default: return EvaluateFigureFunction(call);
    }
}
