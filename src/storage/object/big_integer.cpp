/*
 * Does integer arithmetic beyond 32 bits and, on top of it, fractions with 32-bit terms. An
 * integer is held either plain in m_Value or as a sign with 16-bit digits, lowest first; Normalize
 * returns to the plain form for magnitudes below 2^31. Sums, differences and products of small
 * plain operands are computed directly; others pass through ExpandToDigits, a magnitude routine
 * and Take, which records an overflow instead of storing a result. CRational multiplies its terms
 * in CBigInteger, cancels common factors and lets Store make the fraction invalid when a term
 * outgrows 32 bits.
 */
#include "storage/object/big_integer.h"

#include "storage/stream/stream.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <numeric>
#include <utility>

namespace {

// Two plain values within this limit add up to at most 2^31 - 2, so the result stays in 32 bits.
constexpr std::int32_t kPlainAddLimit = (1 << 30) - 1;
// 32767 * 32767 is 1073676289, which still fits a signed 32-bit value.
constexpr std::int32_t kPlainMultiplyLimit = 32767;
constexpr double kDigitBase = 65536.0;

std::uint32_t Magnitude(std::int32_t value)
{
    // Negating in unsigned arithmetic gives 2147483648 for -2^31, where a signed negation would
    // overflow.
    return value < 0 ? 0U - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
}

} // namespace

// CBigInteger

CBigInteger::CBigInteger(std::int32_t value) : m_Value(value), m_IsSet(true)
{
    Normalize();
}

CBigInteger::CBigInteger(std::uint32_t value) : m_IsSet(true)
{
    // From 2^31 on the value has no signed 32-bit form: 3000000000 becomes the digits 24064 and
    // 45776, lowest first.
    if (value >= 0x80000000U) {
        m_Digits[0] = static_cast<std::uint16_t>(value & 0xFFFF);
        m_Digits[1] = static_cast<std::uint16_t>(value >> 16);
        m_DigitCount = 2;
        m_UsesDigits = true;
    } else {
        m_Value = static_cast<std::int32_t>(value);
        Normalize();
    }
}

CBigInteger::CBigInteger(double value) : m_IsSet(true)
{
    const bool negative = value < 0;
    double v = std::fabs(value);
    if (!(v >= 1.0)) { // below 1, or not a number
        Normalize();
        return;
    }
    std::uint32_t count = 0;
    // Takes the lowest digit off in each turn: 70000.5 gives 4464 and leaves just over 1, which
    // becomes the second digit. The fraction is dropped, so the result is 70000.
    while (v >= kDigitBase && count < kMaxDigits) {
        const double digit = std::trunc(std::fmod(v, kDigitBase));
        m_Digits[count++] = static_cast<std::uint16_t>(digit);
        v = (v - digit) / kDigitBase;
    }
    if (count < kMaxDigits)
        m_Digits[count++] = static_cast<std::uint16_t>(std::trunc(v));
    m_DigitCount = static_cast<std::uint8_t>(count);
    m_IsNegative = negative;
    m_UsesDigits = true;
    Normalize();
}

CBigInteger::CBigInteger(std::string_view text) : m_IsSet(true)
{
    std::size_t index = 0;
    const bool negative = !text.empty() && text[0] == '-';
    if (negative)
        index = 1;
    const CBigInteger ten(10);
    // Each digit multiplies what was read so far by ten: "123" runs through 1, 12 and 123. The
    // first character that is not a digit ends the number without an error.
    for (; index < text.size() && text[index] >= '0' && text[index] <= '9'; ++index) {
        *this *= ten;
        *this += CBigInteger(static_cast<std::int32_t>(text[index] - '0'));
        if (m_Overflowed)
            break;
    }
    // The sign is applied last, so the loop adds only to non-negative values. "-2147483648"
    // therefore ends in the digit form, as 2^31 was reached before the sign was set.
    if (negative) {
        if (m_UsesDigits)
            m_IsNegative = true;
        else
            m_Value = -m_Value;
    }
}

std::uint32_t CBigInteger::GetULong() const
{
    // A negative plain value wraps: -1 answers 4294967295.
    if (!m_UsesDigits)
        return static_cast<std::uint32_t>(m_Value);
    if (m_DigitCount == 2)
        return static_cast<std::uint32_t>(m_Digits[1]) << 16 | m_Digits[0];
    return 0;
}

double CBigInteger::GetDouble() const
{
    if (!m_UsesDigits)
        return m_Value;
    double sum = 0;
    // Works from the highest digit down: the digits 4464 and 1 give 1, then 4464 + 65536 = 70000.
    for (std::uint32_t i = m_DigitCount; i-- > 0;)
        sum = m_Digits[i] + kDigitBase * sum;
    return m_IsNegative ? -sum : sum;
}

void CBigInteger::Abs()
{
    if (m_UsesDigits) {
        m_IsNegative = false;
    } else if (m_Value < 0) {
        if (m_Value == std::numeric_limits<std::int32_t>::min()) {
            *this = ExpandToDigits(*this); // 2^31 needs the digit form
            m_IsNegative = false;
        } else {
            m_Value = -m_Value;
        }
    }
}

void CBigInteger::SetLong(std::int64_t value)
{
    if (value >= std::numeric_limits<std::int32_t>::min() &&
        value <= std::numeric_limits<std::int32_t>::max()) {
        m_Value = static_cast<std::int32_t>(value);
        m_UsesDigits = false;
        m_IsSet = true;
        Normalize();
        return;
    }
    // Unsigned negation also holds for the lowest 64-bit value, whose magnitude is 2^63.
    const std::uint64_t magnitude =
        value < 0 ? 0ULL - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    m_Digits = {};
    for (std::uint32_t i = 0; i < 4; ++i)
        m_Digits[i] = static_cast<std::uint16_t>(magnitude >> (16 * i));
    // May count leading zero digits; Normalize drops them. 2^31 shrinks from four digits to two
    // and stays in the digit form.
    m_DigitCount = 4;
    m_IsNegative = value < 0;
    m_UsesDigits = true;
    m_IsSet = true;
    Normalize();
}

// Restores the rule the operators rely on: no leading zero digits, and the plain form for
// magnitudes below 2^31. It must run after digits are changed in place.
void CBigInteger::Normalize()
{
    if (!m_UsesDigits) {
        // Counts by the upper half of the bit pattern, so a negative value such as -1 counts as
        // two digits.
        m_DigitCount = (static_cast<std::uint32_t>(m_Value) & 0xFFFF0000U) != 0 ? 2 : 1;
        return;
    }
    while (m_DigitCount > 1 && m_Digits[m_DigitCount - 1] == 0)
        --m_DigitCount;
    // Digits 0xFFFF and 0x7FFF join to 2147483647 and become plain; digits 0 and 0x8000 are 2^31
    // and stay. The joined value is below 2^31, so negating it cannot overflow.
    if (m_DigitCount == 1 || (m_DigitCount == 2 && m_Digits[1] < 0x8000)) {
        const std::uint32_t joined =
            m_DigitCount == 1 ? m_Digits[0]
                              : (static_cast<std::uint32_t>(m_Digits[1]) << 16 | m_Digits[0]);
        const auto value = static_cast<std::int32_t>(joined);
        m_Value = m_IsNegative ? -value : value;
        m_UsesDigits = false;
        // The plain value now carries the sign itself, so the separate sign is cleared.
        m_IsNegative = false;
        m_Digits = {};
        m_DigitCount = (static_cast<std::uint32_t>(m_Value) & 0xFFFF0000U) != 0 ? 2 : 1;
    }
}

// Gives the magnitude routines the only form they read: a sign and digits without leading zeros.
// The result is deliberately not normalized, so even 7 comes back as one digit; results built from
// it go through Normalize later.
CBigInteger CBigInteger::ExpandToDigits(const CBigInteger& value)
{
    CBigInteger result = value;
    if (value.m_UsesDigits) {
        while (result.m_DigitCount > 1 && result.m_Digits[result.m_DigitCount - 1] == 0)
            --result.m_DigitCount;
        return result;
    }
    const std::uint32_t magnitude = Magnitude(value.m_Value);
    result.m_Digits = {};
    result.m_Digits[0] = static_cast<std::uint16_t>(magnitude & 0xFFFF);
    result.m_Digits[1] = static_cast<std::uint16_t>(magnitude >> 16);
    result.m_DigitCount = magnitude <= 0xFFFF ? 1 : 2;
    result.m_IsNegative = value.m_Value < 0;
    result.m_UsesDigits = true;
    return result;
}

bool CBigInteger::AddMagnitudes(const CBigInteger& a, const CBigInteger& b, CBigInteger& result)
{
    // Opposite signs make the sum a difference: -5 + 3 becomes 3 - 5. Both operands are passed on
    // with equal signs, so SubtractMagnitudes does not hand them back here.
    if (a.m_IsNegative != b.m_IsNegative) {
        CBigInteger positive = a.m_IsNegative ? b : a;
        CBigInteger negative = a.m_IsNegative ? a : b;
        negative.m_IsNegative = false;
        return SubtractMagnitudes(positive, negative, result);
    }
    const std::uint32_t n = std::max(a.m_DigitCount, b.m_DigitCount);
    CBigInteger sum = a;
    std::uint32_t carry = 0;
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::uint32_t x = i < a.m_DigitCount ? a.m_Digits[i] : 0;
        const std::uint32_t y = i < b.m_DigitCount ? b.m_Digits[i] : 0;
        const std::uint32_t t = x + y + carry;
        sum.m_Digits[i] = static_cast<std::uint16_t>(t & 0xFFFF);
        // The carry is at most 1, since 65535 + 65535 + 1 is 131071; that is why the extra digit
        // below is simply 1.
        carry = t >> 16;
    }
    std::uint32_t count = n;
    if (carry != 0) {
        if (n == kMaxDigits)
            return false; // a ninth digit has no room
        sum.m_Digits[count++] = 1;
    }
    sum.m_DigitCount = static_cast<std::uint8_t>(count);
    sum.m_IsNegative = a.m_IsNegative;
    sum.m_UsesDigits = true;
    result = sum;
    return true;
}

bool CBigInteger::SubtractMagnitudes(const CBigInteger& a, const CBigInteger& b,
                                     CBigInteger& result)
{
    if (a.m_IsNegative != b.m_IsNegative) {
        // -|a| - |b| or |a| + |b|: a sum of the magnitudes with a's sign.
        CBigInteger other = b;
        other.m_IsNegative = a.m_IsNegative;
        return AddMagnitudes(a, other, result);
    }
    // The smaller magnitude is taken from the larger, so no borrow is left after the top digit.
    const bool aGreater = IsMagnitudeGreater(a, b);
    const CBigInteger& x = aGreater ? a : b;
    const CBigInteger& y = aGreater ? b : a;
    const std::uint32_t n = std::max(a.m_DigitCount, b.m_DigitCount);
    CBigInteger difference = a;
    std::int32_t borrow = 0;
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::int32_t xd = i < x.m_DigitCount ? x.m_Digits[i] : 0;
        const std::int32_t yd = i < y.m_DigitCount ? y.m_Digits[i] : 0;
        const std::int32_t d = xd - borrow - yd;
        difference.m_Digits[i] = static_cast<std::uint16_t>(d & 0xFFFF);
        // For 65536 - 1 the low digits give -1, stored as 65535 with a borrow of 1; the high
        // digits then give 0.
        borrow = d < 0 ? 1 : 0;
    }
    for (std::uint32_t i = n; i < kMaxDigits; ++i)
        difference.m_Digits[i] = 0;
    // May include leading zeros, which the caller's Normalize removes.
    difference.m_DigitCount = static_cast<std::uint8_t>(n);
    // The operands were swapped if a is not the larger, so the sign turns: 3 - 5 gives magnitude 2
    // and the sign negative. Equal magnitudes may leave a negative zero, which Normalize turns
    // into a plain 0.
    difference.m_IsNegative = aGreater ? a.m_IsNegative : !a.m_IsNegative;
    difference.m_UsesDigits = true;
    result = difference;
    return true;
}

// Needs both operands in digit form without leading zeros; otherwise the digit counts would not
// rank them.
bool CBigInteger::IsMagnitudeGreater(const CBigInteger& a, const CBigInteger& b)
{
    if (a.m_DigitCount != b.m_DigitCount)
        return a.m_DigitCount > b.m_DigitCount;
    for (std::uint32_t i = a.m_DigitCount; i-- > 0;) {
        if (a.m_Digits[i] != b.m_Digits[i])
            return a.m_Digits[i] > b.m_Digits[i];
    }
    return false;
}

bool CBigInteger::IsMagnitudeLess(const CBigInteger& a, const CBigInteger& b)
{
    if (!a.m_UsesDigits && !b.m_UsesDigits) {
        const std::int32_t x = a.m_Value;
        const std::int32_t y = b.m_Value;
        // |x| < |y| without forming the absolute value of -2^31.
        if (x < 0)
            return y < 0 ? y < x : -static_cast<std::int64_t>(y) < x;
        return y < 0 ? x < -static_cast<std::int64_t>(y) : x < y;
    }
    // |a| < |b| is asked as |b| > |a|, with both brought to the digit form first.
    return IsMagnitudeGreater(ExpandToDigits(b), ExpandToDigits(a));
}

// Long multiplication, one row for each digit of b. On a product of more than kMaxDigits digits it
// answers false and leaves result untouched.
bool CBigInteger::MultiplyMagnitudes(const CBigInteger& a, const CBigInteger& b,
                                     CBigInteger& result)
{
    Digits product{};
    for (std::uint32_t i = 0; i < b.m_DigitCount; ++i) {
        std::uint32_t carry = 0;
        for (std::uint32_t j = 0; j < a.m_DigitCount; ++j) {
            // Cannot wrap: the largest case, 65535 + 65535 * 65535 + 65535, is exactly 4294967295.
            const std::uint32_t t =
                product[i + j] + static_cast<std::uint32_t>(a.m_Digits[j]) * b.m_Digits[i] + carry;
            product[i + j] = static_cast<std::uint16_t>(t & 0xFFFF);
            carry = t >> 16;
        }
        // The earlier rows have not reached this place yet, so the carry is stored, not added.
        product[i + a.m_DigitCount] = static_cast<std::uint16_t>(carry);
    }
    std::uint32_t count = a.m_DigitCount + b.m_DigitCount;
    while (count > 1 && product[count - 1] == 0)
        --count;
    if (count > kMaxDigits)
        return false;
    CBigInteger out = a;
    std::copy_n(product.begin(), kMaxDigits, out.m_Digits.begin());
    out.m_DigitCount = static_cast<std::uint8_t>(count);
    out.m_IsNegative = a.m_IsNegative != b.m_IsNegative;
    out.m_UsesDigits = true;
    result = out;
    return true;
}

// Writes count digits, or count + 1 when a carry is left, and answers how many. The destination
// needs room for the extra digit.
std::uint32_t CBigInteger::MultiplyByDigit(const std::uint16_t* source, std::uint32_t count,
                                           std::uint16_t k, std::uint16_t* destination)
{
    std::uint32_t carry = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t t = carry + static_cast<std::uint32_t>(k) * source[i];
        destination[i] = static_cast<std::uint16_t>(t & 0xFFFF);
        carry = t >> 16;
    }
    if (carry == 0)
        return count;
    destination[count] = static_cast<std::uint16_t>(carry);
    return count + 1;
}

// Divides the magnitude in place and answers the remainder; the sign is left alone and d must not
// be 0. For 70000 / 7 the top digit 1 gives 0 with 1 left over, then 65536 + 4464 gives 10000 and
// remainder 0.
std::uint16_t CBigInteger::DivideByDigit(std::uint16_t d)
{
    std::uint32_t remainder = 0;
    for (std::uint32_t i = m_DigitCount; i-- > 0;) {
        const std::uint32_t t = remainder << 16 | m_Digits[i];
        // The remainder is below d, so t / d stays below 65536 and fits one digit.
        m_Digits[i] = static_cast<std::uint16_t>(t / d);
        remainder = t % d;
    }
    if (m_DigitCount > 1 && m_Digits[m_DigitCount - 1] == 0)
        --m_DigitCount;
    return static_cast<std::uint16_t>(remainder);
}

// Long division in base 65536, estimating each quotient digit from the leading digits. Both
// operands must be in digit form, b with at least two digits and a no smaller than b; DivMod
// settles the other cases beforehand. Either output may be null.
void CBigInteger::DivideMagnitudes(const CBigInteger& a, const CBigInteger& b,
                                   CBigInteger* quotient, CBigInteger* remainder)
{
    const std::uint32_t n = b.m_DigitCount;
    const std::uint32_t m = a.m_DigitCount;
    // Scaling both operands by k lifts the divisor's top digit to at least 0x8000, which keeps the
    // estimates close, and adds no digit to b. For 2^32 / 65537 the top digit is 1, k is 65536 / 2
    // = 32768 and the scaled top digit is 32768.
    const auto k = static_cast<std::uint16_t>(65536U / (b.m_Digits[n - 1] + 1U));
    Digits A{};
    Digits B{};
    if (MultiplyByDigit(a.m_Digits.data(), m, k, A.data()) == m)
        A[m] = 0; // A always has one digit more than a
    MultiplyByDigit(b.m_Digits.data(), n, k, B.data());
    Digits Q{};
    for (std::uint32_t j = m; j >= n; --j) {
        const std::uint32_t t = static_cast<std::uint32_t>(A[j]) << 16 | A[j - 1];
        // With equal top digits the division would give 65536 or more, which is no digit, so the
        // estimate starts at the largest one.
        std::uint32_t q = A[j] == B[n - 1] ? 0xFFFF : t / B[n - 1];
        // One correction of the estimate by the second divisor digit (in 64 bits, so that a
        // large partial remainder cannot wrap and take a correct estimate down).
        const std::uint64_t rest = t - static_cast<std::uint64_t>(B[n - 1]) * q;
        if (static_cast<std::uint64_t>(B[n - 2]) * q > (rest << 16) + A[j - 2])
            --q;
        // Multiply and subtract.
        std::int64_t borrow = 0;
        for (std::uint32_t i = 0; i < n; ++i) {
            const std::int64_t s = static_cast<std::int64_t>(A[j - n + i]) -
                                   static_cast<std::int64_t>(B[i]) * q - borrow;
            // With s = -1 this stores 65535 and the next digit is charged 1.
            A[j - n + i] = static_cast<std::uint16_t>(s & 0xFFFF);
            borrow = -(s >> 16); // the units of 65536 by which s lies below zero
        }
        // A right estimate leaves 0 here. One that is too large takes the digit below zero, where
        // it wraps to a nonzero value that the next test catches.
        A[j] = static_cast<std::uint16_t>(A[j] - borrow);
        if (A[j] != 0) {
            // The estimate was one too large: add the divisor back.
            --q;
            std::uint32_t carry = 0;
            for (std::uint32_t i = 0; i < n; ++i) {
                const std::uint32_t s = static_cast<std::uint32_t>(A[j - n + i]) + B[i] + carry;
                A[j - n + i] = static_cast<std::uint16_t>(s & 0xFFFF);
                carry = s >> 16;
            }
            A[j] = static_cast<std::uint16_t>(A[j] + carry); // back to 0
        }
        Q[j - n] = static_cast<std::uint16_t>(q);
        if (j == n)
            break;
    }
    if (quotient != nullptr) {
        CBigInteger out = a;
        std::copy_n(Q.begin(), kMaxDigits, out.m_Digits.begin());
        // The loop produced one digit for each j from m down to n; the top one may be 0 until
        // Normalize drops it.
        out.m_DigitCount = static_cast<std::uint8_t>(m - n + 1);
        out.m_IsNegative = a.m_IsNegative != b.m_IsNegative;
        out.m_UsesDigits = true;
        out.Normalize();
        *quotient = out;
    }
    if (remainder != nullptr) {
        // Copying a brings its sign along, so the remainder follows the dividend.
        CBigInteger out = a;
        std::copy_n(A.begin(), kMaxDigits, out.m_Digits.begin());
        out.m_DigitCount = static_cast<std::uint8_t>(n);
        out.m_UsesDigits = true;
        // The remainder is still scaled by k. In 2^32 / 65537 it stands at 32768 and becomes 1,
        // beside the quotient 65535.
        out.DivideByDigit(k);
        out.Normalize();
        *remainder = out;
    }
}

// Stores a result that fits and keeps the old value when it does not. An overflow recorded earlier
// survives later results that fit, so a whole chain of operations can be checked once at its end.
void CBigInteger::Take(bool fits, const CBigInteger& result)
{
    if (!fits) {
        m_Overflowed = true;
        return;
    }
    const bool overflowed = m_Overflowed;
    *this = result;
    m_Overflowed = overflowed;
    m_IsSet = true;
    Normalize();
}

CBigInteger& CBigInteger::operator+=(const CBigInteger& other)
{
    if (!m_UsesDigits && !other.m_UsesDigits) {
        const std::int32_t x = m_Value;
        const std::int32_t y = other.m_Value;
        const bool small = x >= -kPlainAddLimit && x <= kPlainAddLimit && y >= -kPlainAddLimit &&
                           y <= kPlainAddLimit;
        // Values of opposite sign cannot leave the 32-bit range when added. 2147483647 + 1 fails
        // both tests and goes through the digits.
        if (small || (x < 0) != (y < 0)) {
            SetLong(static_cast<std::int64_t>(x) + y);
            return *this;
        }
    }
    CBigInteger result;
    // The result is built apart from both operands, so other may be this same object.
    Take(AddMagnitudes(ExpandToDigits(*this), ExpandToDigits(other), result), result);
    return *this;
}

CBigInteger& CBigInteger::operator-=(const CBigInteger& other)
{
    if (!m_UsesDigits && !other.m_UsesDigits) {
        const std::int32_t x = m_Value;
        const std::int32_t y = other.m_Value;
        const bool small = x >= -kPlainAddLimit && x <= kPlainAddLimit && y >= -kPlainAddLimit &&
                           y <= kPlainAddLimit;
        // Here equal signs are the case that cannot leave the 32-bit range.
        if (small || (x < 0) == (y < 0)) {
            SetLong(static_cast<std::int64_t>(x) - y);
            return *this;
        }
    }
    CBigInteger result;
    Take(SubtractMagnitudes(ExpandToDigits(*this), ExpandToDigits(other), result), result);
    return *this;
}

CBigInteger& CBigInteger::operator*=(const CBigInteger& other)
{
    if (!m_UsesDigits && !other.m_UsesDigits && m_Value >= -kPlainMultiplyLimit &&
        m_Value <= kPlainMultiplyLimit && other.m_Value >= -kPlainMultiplyLimit &&
        other.m_Value <= kPlainMultiplyLimit) {
        SetLong(static_cast<std::int64_t>(m_Value) * other.m_Value);
        return *this;
    }
    CBigInteger result;
    Take(MultiplyMagnitudes(ExpandToDigits(*this), ExpandToDigits(other), result), result);
    return *this;
}

CBigInteger& CBigInteger::operator/=(const CBigInteger& other)
{
    CBigInteger remainder;
    DivMod(other, remainder);
    return *this;
}

CBigInteger& CBigInteger::operator%=(const CBigInteger& other)
{
    if (!other.m_UsesDigits && other.m_Value == 0)
        return *this;
    CBigInteger remainder = *this;
    CBigInteger quotient = *this;
    // Divides a copy, so *this, which may also be other, stays intact until the remainder is
    // ready.
    quotient.DivMod(other, remainder);
    const bool overflowed = m_Overflowed;
    *this = remainder;
    m_Overflowed = overflowed;
    return *this;
}

// Leaves the quotient in *this, cut toward zero, and gives the remainder the dividend's sign: -7
// by 2 is -3 with -1 left. The simple cases come first, and only a dividend at least as large as a
// divisor above 65535 reaches the long division.
void CBigInteger::DivMod(const CBigInteger& divisor, CBigInteger& remainder)
{
    if (!divisor.m_UsesDigits && divisor.m_Value == 0)
        return; // division by zero changes nothing
    if (!m_UsesDigits && !divisor.m_UsesDigits) {
        // -2^31 / -1 takes the digit form.
        const std::int64_t x = m_Value;
        const std::int64_t y = divisor.m_Value;
        remainder = CBigInteger(static_cast<std::int32_t>(x % y));
        SetLong(x / y);
        return;
    }
    if (!divisor.m_UsesDigits && divisor.m_Value == 1) {
        remainder = CBigInteger(0);
        return;
    }
    if (!divisor.m_UsesDigits && divisor.m_Value == -1) {
        m_IsNegative = !m_IsNegative;
        remainder = CBigInteger(0);
        Normalize();
        return;
    }
    // Read before the divisor's sign is worked in below. *this is in digit form here, since two
    // plain values were handled above, so m_IsNegative is its real sign.
    const bool negative = m_IsNegative;
    if (!divisor.m_UsesDigits && Magnitude(divisor.m_Value) <= 0xFFFF) {
        *this = ExpandToDigits(*this);
        if (divisor.m_Value < 0)
            m_IsNegative = !m_IsNegative;
        // 3000000000 by -7 gives the magnitude 428571428 with 4 left, hence -428571428 and
        // remainder 4.
        const std::uint16_t rest =
            DivideByDigit(static_cast<std::uint16_t>(Magnitude(divisor.m_Value)));
        // The remainder takes the dividend's sign, as the 32-bit remainder does.
        remainder = CBigInteger(negative ? -static_cast<std::int32_t>(rest)
                                         : static_cast<std::int32_t>(rest));
        Normalize();
        return;
    }
    if (IsMagnitudeLess(*this, divisor)) {
        // The whole dividend is the remainder; it must be copied before the value becomes 0.
        remainder = *this;
        SetLong(0);
        return;
    }
    CBigInteger quotient;
    CBigInteger rest;
    const CBigInteger dividend = ExpandToDigits(*this);
    const CBigInteger by = ExpandToDigits(divisor);
    DivideMagnitudes(dividend, by, &quotient, nullptr);
    RemainderMagnitudes(dividend, by, rest);
    // The assignment would replace the overflow flag along with the value, so it is carried
    // across.
    const bool overflowed = m_Overflowed;
    *this = quotient;
    m_Overflowed = overflowed;
    m_IsSet = true;
    remainder = rest;
}

bool operator==(const CBigInteger& a, const CBigInteger& b)
{
    if (!a.m_UsesDigits && !b.m_UsesDigits)
        return a.m_Value == b.m_Value;
    // Both are expanded because -2^31 can stand in either form: plain when made from an integer,
    // digits when read from text.
    const CBigInteger x = CBigInteger::ExpandToDigits(a);
    const CBigInteger y = CBigInteger::ExpandToDigits(b);
    if (x.m_IsNegative != y.m_IsNegative || x.m_DigitCount != y.m_DigitCount)
        return false;
    return std::equal(x.m_Digits.begin(), x.m_Digits.begin() + x.m_DigitCount, y.m_Digits.begin());
}

bool operator<(const CBigInteger& a, const CBigInteger& b)
{
    if (!a.m_UsesDigits && !b.m_UsesDigits)
        return a.m_Value < b.m_Value;
    const CBigInteger x = CBigInteger::ExpandToDigits(a);
    const CBigInteger y = CBigInteger::ExpandToDigits(b);
    if (x.m_IsNegative != y.m_IsNegative)
        return !y.m_IsNegative;
    // More digits mean a larger magnitude, and so the smaller value when both are negative.
    if (x.m_DigitCount != y.m_DigitCount)
        return x.m_IsNegative ? x.m_DigitCount > y.m_DigitCount : x.m_DigitCount < y.m_DigitCount;
    for (std::uint32_t i = x.m_DigitCount; i-- > 0;) {
        if (x.m_Digits[i] != y.m_Digits[i])
            return x.m_IsNegative ? x.m_Digits[i] > y.m_Digits[i] : x.m_Digits[i] < y.m_Digits[i];
    }
    return false;
}

bool operator>(const CBigInteger& a, const CBigInteger& b)
{
    return b < a;
}

// CRational

std::int32_t CRational::GreatestCommonDivisor(std::int32_t a, std::int32_t b)
{
    std::uint32_t x = Magnitude(a);
    std::uint32_t y = Magnitude(b);
    // With 0 or 1 there is nothing to cancel; answering 1 also lets callers divide by the result
    // without a test.
    if (x < 2 || y < 2)
        return 1;
    // Replaces the larger by its remainder until one divides the other: 12 and 18 become 12 and 6,
    // then 0 and 6, giving 6.
    while (x != y) {
        if (x > y) {
            x %= y;
            if (x == 0)
                return static_cast<std::int32_t>(y);
        } else {
            y %= x;
            if (y == 0)
                return static_cast<std::int32_t>(x);
        }
    }
    return static_cast<std::int32_t>(x);
}

void CRational::ReduceBig(CBigInteger& n, CBigInteger& d)
{
    // The divisor is sought on copies without sign, so n and d keep their own signs.
    CBigInteger a = n;
    CBigInteger b = d;
    a.Abs();
    b.Abs();
    if (a.IsZero() || a.IsOne() || b.IsZero() || b.IsOne())
        return;
    while (a != b) {
        if (a > b) {
            a %= b;
            if (a.IsZero()) {
                a = b;
                break;
            }
        } else {
            b %= a;
            if (b.IsZero())
                break;
        }
    }
    // a holds the common divisor however the loop ended: 9 and 18 leave 9, and 9/18 becomes 1/2.
    n /= a;
    d /= a;
}

CRational::CRational(std::int32_t numerator, std::int32_t denominator)
{
    std::int64_t n = numerator;
    std::int64_t d = denominator;
    // Moves the sign into the numerator: 3/-6 becomes -3/6 and, reduced below, -1/2. The 64-bit
    // copies keep the negation of -2^31 from overflowing.
    if (d < 0) {
        n = -n;
        d = -d;
    }
    if (n > std::numeric_limits<std::int32_t>::max() ||
        d > std::numeric_limits<std::int32_t>::max()) {
        MakeInvalid(); // -(-2^31) has no 32-bit form
        return;
    }
    m_Numerator = static_cast<std::int32_t>(n);
    m_Denominator = static_cast<std::int32_t>(d);
    const std::int32_t g = GreatestCommonDivisor(m_Numerator, m_Denominator);
    m_Numerator /= g;
    m_Denominator /= g;
}

// Forms p * q / (r * s), working on magnitudes and counting the signs separately.
CRational::CRational(std::int32_t p, std::int32_t q, std::int32_t r, std::int32_t s)
{
    const int negatives = (p < 0 ? 1 : 0) + (q < 0 ? 1 : 0) + (r < 0 ? 1 : 0) + (s < 0 ? 1 : 0);
    const bool negative = negatives % 2 != 0;
    std::uint32_t factors[4] = {Magnitude(p), Magnitude(q), Magnitude(r), Magnitude(s)};
    // Each upper factor is cancelled against each lower one before multiplying, which keeps the
    // products small: 100000 * 30000 / (50000 * 3) shrinks to 2 * 10000 / (1 * 1).
    const std::pair<int, int> pairs[] = {{0, 2}, {0, 3}, {1, 2}, {1, 3}};
    for (const auto& [top, bottom] : pairs) {
        if (factors[top] >= 2 && factors[bottom] >= 2) {
            const std::uint32_t g = std::gcd(factors[top], factors[bottom]);
            factors[top] /= g;
            factors[bottom] /= g;
        }
    }
    CBigInteger n(factors[0]);
    n *= CBigInteger(factors[1]);
    CBigInteger d(factors[2]);
    d *= CBigInteger(factors[3]);
    // Gives up precision for range: both terms are halved until they fit. Adding 1 first rounds
    // up, so a nonzero term cannot fall to 0.
    while (!n.IsLong() || !d.IsLong()) {
        n += CBigInteger(1);
        n /= CBigInteger(2);
        d += CBigInteger(1);
        d /= CBigInteger(2);
        ReduceBig(n, d);
    }
    m_Numerator = negative ? -n.GetLong() : n.GetLong();
    m_Denominator = d.GetLong();
}

CRational::CRational(double value)
{
    // Written as a negated range test so that a value that is not a number fails it too.
    if (!(value <= 2147483647.0 && value >= -2147483648.0)) {
        MakeInvalid();
        return;
    }
    constexpr double kLimit = 214748364.0;
    double x = value;
    std::int32_t denominator = 1;
    // Shifts decimals into the numerator while one more factor of ten still fits 32 bits in both
    // terms. 0.25 ends as 250000000/1000000000, which reduces to 1/4.
    while (std::fabs(std::trunc(x)) < kLimit && denominator < 214748364) {
        x *= 10;
        denominator *= 10;
    }
    m_Numerator = static_cast<std::int32_t>(std::trunc(x));
    m_Denominator = denominator;
    const std::int32_t g = GreatestCommonDivisor(m_Numerator, m_Denominator);
    m_Numerator /= g;
    m_Denominator /= g;
}

double CRational::GetDouble() const
{
    if (!IsValid())
        return 0;
    return static_cast<double>(m_Numerator) / m_Denominator;
}

// Accepts the terms as they are, without reducing them, so callers cancel common factors first.
void CRational::Store(const CBigInteger& n, const CBigInteger& d)
{
    if (!n.IsLong() || !d.IsLong() || n.IsOverflowed() || d.IsOverflowed()) {
        MakeInvalid();
        return;
    }
    m_Numerator = n.GetLong();
    m_Denominator = d.GetLong();
}

void CRational::AddOrSubtract(const CRational& other, bool subtract)
{
    if (!IsValid())
        return;
    if (!other.IsValid()) {
        MakeInvalid();
        return;
    }
    CBigInteger n = CBigInteger(m_Numerator) * CBigInteger(other.m_Denominator);
    const CBigInteger cross = CBigInteger(m_Denominator) * CBigInteger(other.m_Numerator);
    if (subtract)
        n -= cross;
    else
        n += cross;
    CBigInteger d = CBigInteger(m_Denominator) * CBigInteger(other.m_Denominator);
    // Reduced before Store, so a sum whose raw terms are too large can still be kept. 1/6 + 1/3
    // gives 9/18 and then 1/2.
    ReduceBig(n, d);
    Store(n, d);
}

CRational& CRational::operator+=(const CRational& other)
{
    AddOrSubtract(other, false);
    return *this;
}

CRational& CRational::operator-=(const CRational& other)
{
    AddOrSubtract(other, true);
    return *this;
}

CRational& CRational::operator*=(const CRational& other)
{
    if (!IsValid())
        return *this;
    if (!other.IsValid()) {
        MakeInvalid();
        return *this;
    }
    // Cancels crosswise before multiplying: for 2/3 * 9/4, g1 is 2 and g2 is 3, leaving 3/2.
    // Fractions already in lowest terms thus give a product in lowest terms.
    const std::int32_t g1 = GreatestCommonDivisor(m_Numerator, other.m_Denominator);
    const std::int32_t g2 = GreatestCommonDivisor(other.m_Numerator, m_Denominator);
    const CBigInteger n = CBigInteger(m_Numerator / g1) * CBigInteger(other.m_Numerator / g2);
    const CBigInteger d = CBigInteger(m_Denominator / g2) * CBigInteger(other.m_Denominator / g1);
    Store(n, d);
    return *this;
}

CRational& CRational::operator/=(const CRational& other)
{
    if (!IsValid())
        return *this;
    if (!other.IsValid()) {
        MakeInvalid();
        return *this;
    }
    // Dividing multiplies by the reciprocal, so numerator is cancelled against numerator and
    // denominator against denominator: 2/3 by 4/9 gives 3/2.
    const std::int32_t g1 = GreatestCommonDivisor(m_Numerator, other.m_Numerator);
    const std::int32_t g2 = GreatestCommonDivisor(other.m_Denominator, m_Denominator);
    CBigInteger n = CBigInteger(m_Numerator / g1) * CBigInteger(other.m_Denominator / g2);
    CBigInteger d = CBigInteger(m_Denominator / g2) * CBigInteger(other.m_Numerator / g1);
    // A negative divisor brings its sign into the denominator; turning both signs makes 3/-2 into
    // -3/2.
    if (d.IsNegative()) {
        n = CBigInteger(0) - n;
        d = CBigInteger(0) - d;
    }
    Store(n, d);
    return *this;
}

bool operator==(const CRational& a, const CRational& b)
{
    // Compares the stored terms without cross-multiplying, so equal values must be in the same
    // reduced form. An invalid fraction equals nothing, itself included.
    return a.IsValid() && b.IsValid() && a.m_Numerator == b.m_Numerator &&
           a.m_Denominator == b.m_Denominator;
}

bool operator<(const CRational& a, const CRational& b)
{
    if (!a.IsValid() || !b.IsValid())
        return false;
    // Cross-multiplying avoids rounding, and the products may exceed 32 bits. The order holds only
    // for positive denominators, which is why the constructors move the sign to the numerator.
    return CBigInteger(a.m_Numerator) * CBigInteger(b.m_Denominator) <
           CBigInteger(a.m_Denominator) * CBigInteger(b.m_Numerator);
}

bool operator>(const CRational& a, const CRational& b)
{
    if (!a.IsValid() || !b.IsValid())
        return false;
    return CBigInteger(a.m_Numerator) * CBigInteger(b.m_Denominator) >
           CBigInteger(a.m_Denominator) * CBigInteger(b.m_Numerator);
}

// Shortens both terms by the same number of bits and cancels again. With 8 bits, 1001/3001 has
// terms of 10 and 12 bits, is shifted by 2 to 250/750 and ends as 1/3.
void CRational::ReduceInaccurate(std::uint32_t significantBits)
{
    if (m_Numerator == 0 || m_Denominator == 0)
        return;
    std::uint32_t m = Magnitude(m_Numerator);
    auto d = static_cast<std::uint32_t>(m_Denominator);
    const auto bits = static_cast<std::int32_t>(std::min<std::uint32_t>(significantBits, 32));
    const std::int32_t sm = std::max(0, 32 - std::countl_zero(m) - bits);
    const std::int32_t sd = std::max(0, 32 - std::countl_zero(d) - bits);
    // The smaller excess decides, so neither term is cut below the requested number of bits.
    const std::int32_t shift = std::min(sm, sd);
    m >>= shift;
    d >>= shift;
    // Happens when 0 bits are asked for and a term is shifted away entirely; the fraction then
    // stays as it was.
    if (m == 0 || d == 0)
        return;
    const std::uint32_t g = std::gcd(m, d);
    m /= g;
    d /= g;
    // The magnitude of -2^31 can still be 2^31 here, which has no positive 32-bit form.
    if (m > 0x7FFFFFFFU || d > 0x7FFFFFFFU)
        return;
    m_Numerator = m_Numerator < 0 ? -static_cast<std::int32_t>(m) : static_cast<std::int32_t>(m);
    m_Denominator = static_cast<std::int32_t>(d);
}

CStream& operator>>(CStream& stream, CRational& value)
{
    // Numerator first, then denominator, matching the order in which operator<< writes them.
    stream.ReadLong(value.m_Numerator);
    stream.ReadLong(value.m_Denominator);
    return stream;
}

CStream& operator<<(CStream& stream, const CRational& value)
{
    stream.WriteLong(value.m_Numerator);
    stream.WriteLong(value.m_Denominator);
    return stream;
}
