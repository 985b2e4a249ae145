#pragma once

#include "platform/win_types.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

class CStream;

/// A signed integer that stays a plain 32-bit value while it fits (the long form) and holds up
/// to eight 16-bit digits otherwise (the digit form, magnitudes of 2^31 up to 2^128 - 1).
/// Every operation ends normalised: magnitudes below 2^31 are in the long form. A result that
/// would need more than eight digits leaves the value unchanged and marks it overflowed.
/// Division or remainder by zero leaves the value unchanged.
class CBigInteger {
public:
    static constexpr std::uint32_t kMaxDigits = 8;

    CBigInteger() = default;
    CBigInteger(std::int32_t value);
    CBigInteger(std::uint32_t value);
    explicit CBigInteger(double value);
    /// Decimal digits after an optional '-'; the first other character ends the number.
    explicit CBigInteger(std::string_view text);

    std::int32_t GetLong() const { return m_UsesDigits ? 0 : m_Value; }
    /// The long value's 32 bits, or a two-digit magnitude; 0 for larger values.
    std::uint32_t GetULong() const;
    double GetDouble() const;
    /// Always the empty text: the value has no text form.
    std::string GetText() const { return {}; }
    BOOL IsZero() const { return !m_UsesDigits && m_Value == 0 ? TRUE : FALSE; }
    BOOL IsOne() const { return !m_UsesDigits && m_Value == 1 ? TRUE : FALSE; }
    BOOL IsLong() const { return m_UsesDigits ? FALSE : TRUE; }
    BOOL IsSet() const { return m_IsSet ? TRUE : FALSE; }
    BOOL IsNegative() const { return m_UsesDigits ? m_IsNegative : m_Value < 0; }
    /// True after an operation whose result needed more than eight digits.
    BOOL IsOverflowed() const { return m_Overflowed ? TRUE : FALSE; }
    std::uint32_t GetDigitCount() const { return m_DigitCount; }
    /// A digit of the magnitude, least significant first (digit form).
    std::uint16_t GetDigit(std::uint32_t index) const
    {
        return index < kMaxDigits ? m_Digits[index] : 0;
    }
    void Abs();

    CBigInteger& operator+=(const CBigInteger& other);
    CBigInteger& operator-=(const CBigInteger& other);
    CBigInteger& operator*=(const CBigInteger& other);
    CBigInteger& operator/=(const CBigInteger& other);
    CBigInteger& operator%=(const CBigInteger& other);
    /// The quotient replaces the value; the remainder goes to the second argument.
    void DivMod(const CBigInteger& divisor, CBigInteger& remainder);

    friend bool operator==(const CBigInteger& a, const CBigInteger& b);
    friend bool operator!=(const CBigInteger& a, const CBigInteger& b) { return !(a == b); }
    friend bool operator<(const CBigInteger& a, const CBigInteger& b);
    friend bool operator>(const CBigInteger& a, const CBigInteger& b);

    friend CBigInteger operator+(CBigInteger a, const CBigInteger& b) { return a += b; }
    friend CBigInteger operator-(CBigInteger a, const CBigInteger& b) { return a -= b; }
    friend CBigInteger operator*(CBigInteger a, const CBigInteger& b) { return a *= b; }
    friend CBigInteger operator/(CBigInteger a, const CBigInteger& b) { return a /= b; }
    friend CBigInteger operator%(CBigInteger a, const CBigInteger& b) { return a %= b; }

private:
    using Digits = std::array<std::uint16_t, 2 * kMaxDigits + 2>;

    void Normalize();
    /// The value as digits of its magnitude without leading zeros (one digit at least).
    static CBigInteger ExpandToDigits(const CBigInteger& value);
    /// Signed sum and difference of two expanded values; false when the result has no room.
    static bool AddMagnitudes(const CBigInteger& a, const CBigInteger& b, CBigInteger& result);
    static bool SubtractMagnitudes(const CBigInteger& a, const CBigInteger& b, CBigInteger& result);
    static bool IsMagnitudeGreater(const CBigInteger& a, const CBigInteger& b);
    static bool IsMagnitudeLess(const CBigInteger& a, const CBigInteger& b);
    static bool MultiplyMagnitudes(const CBigInteger& a, const CBigInteger& b, CBigInteger& result);
    /// destination = source * k over count digits; answers the digits written.
    static std::uint32_t MultiplyByDigit(const std::uint16_t* source, std::uint32_t count,
                                         std::uint16_t k, std::uint16_t* destination);
    /// Divides this digit form by d in place; answers the remainder.
    std::uint16_t DivideByDigit(std::uint16_t d);
    /// The normalised long division of |a| >= |b|, b of two digits or more. The quotient and
    /// the remainder (with a's sign) are written where asked.
    static void DivideMagnitudes(const CBigInteger& a, const CBigInteger& b, CBigInteger* quotient,
                                 CBigInteger* remainder);
    /// The remainder alone of the same division.
    static void RemainderMagnitudes(const CBigInteger& a, const CBigInteger& b,
                                    CBigInteger& remainder)
    {
        DivideMagnitudes(a, b, nullptr, &remainder);
    }
    /// Stores a result of an operation, or marks the value overflowed.
    void Take(bool fits, const CBigInteger& result);
    void SetLong(std::int64_t value);

    std::int32_t m_Value = 0;
    std::array<std::uint16_t, kMaxDigits> m_Digits{};
    std::uint8_t m_DigitCount = 1;
    bool m_IsNegative = false;
    bool m_UsesDigits = false;
    bool m_IsSet = false;
    bool m_Overflowed = false;
};

/// A fraction of two 32-bit values kept reduced; valid while the denominator is above 0. An
/// operation whose exact result does not fit in 32 bits leaves the invalid fraction 0/-1.
class CRational {
public:
    CRational() = default;
    CRational(std::int32_t numerator, std::int32_t denominator);
    /// (p * q) / (r * s), approximated when it does not fit.
    CRational(std::int32_t p, std::int32_t q, std::int32_t r, std::int32_t s);
    explicit CRational(double value);

    std::int32_t GetNumerator() const { return m_Numerator; }
    std::int32_t GetDenominator() const { return m_Denominator; }
    BOOL IsValid() const { return m_Denominator > 0 ? TRUE : FALSE; }
    double GetDouble() const;
    /// Drops low bits of both parts so that the larger keeps about significantBits bits.
    void ReduceInaccurate(std::uint32_t significantBits);

    CRational& operator+=(const CRational& other);
    CRational& operator-=(const CRational& other);
    CRational& operator*=(const CRational& other);
    CRational& operator/=(const CRational& other);
    friend bool operator==(const CRational& a, const CRational& b);
    friend bool operator<(const CRational& a, const CRational& b);
    friend bool operator>(const CRational& a, const CRational& b);

    /// The greatest common divisor of the absolute values; 1 when either is below 2.
    static std::int32_t GreatestCommonDivisor(std::int32_t a, std::int32_t b);
    /// Divides both by their greatest common divisor.
    static void ReduceBig(CBigInteger& n, CBigInteger& d);

    /// Numerator then denominator, 32 bits each in the stream's byte order.
    friend CStream& operator>>(CStream& stream, CRational& value);
    friend CStream& operator<<(CStream& stream, const CRational& value);

private:
    void MakeInvalid()
    {
        m_Numerator = 0;
        m_Denominator = -1;
    }
    /// Stores n/d when both fit the long form; otherwise the fraction becomes invalid.
    void Store(const CBigInteger& n, const CBigInteger& d);
    void AddOrSubtract(const CRational& other, bool subtract);

    std::int32_t m_Numerator = 0;
    std::int32_t m_Denominator = 1;
};
