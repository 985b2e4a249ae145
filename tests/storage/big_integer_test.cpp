// Exact big-integer arithmetic against a 128-bit reference, and the reduced fractions built on it.
#include "storage/object/big_integer.h"
#include "storage/stream/memory_stream.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

// The marker keeps pedantic builds from warning about a type outside ISO C++.
__extension__ typedef __int128 Int128;
__extension__ typedef unsigned __int128 UInt128;

/// The exact value of a big integer.
Int128 ValueOf(const CBigInteger& value)
{
    // The long form is read directly; the digit loop below is for the other form.
    if (value.IsLong())
        return value.GetLong();
    Int128 sum = 0;
    // Digits are base 65536 with the lowest first, so the sum is built from the top down: {0, 0,
    // 1} gives 1, then 65536, then 2^32. The result must stay below 2^127, which eight digits can
    // exceed; such values are compared by their digits instead.
    for (std::uint32_t i = value.GetDigitCount(); i-- > 0;)
        sum = sum * 65536 + value.GetDigit(i);
    return value.IsNegative() ? -sum : sum;
}

/// A big integer of the value, built from its decimal text.
CBigInteger FromValue(Int128 value)
{
    const bool negative = value < 0;
    // Negating the smallest Int128 would overflow, so one is added before the negation and again
    // after it in unsigned arithmetic: -5 becomes -4, then 4, then 5.
    UInt128 magnitude = negative ? static_cast<UInt128>(-(value + 1)) + 1 : value;
    std::string digits;
    // The body runs at least once, so zero yields "0" and not an empty string.
    do {
        digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(magnitude % 10)));
        magnitude /= 10;
    } while (magnitude != 0);
    // The joined string is a temporary that lives until the end of this expression, long enough
    // for the constructor to parse it.
    return CBigInteger(std::string_view((negative ? "-" : "") + digits));
}

// Decimal text for the trace messages, needed because std::to_string has no 128-bit overload. Zero
// is handled first, as the loop would leave it empty.
std::string Text(Int128 value)
{
    if (value == 0)
        return "0";
    const bool negative = value < 0;
    UInt128 magnitude = negative ? static_cast<UInt128>(-(value + 1)) + 1 : value;
    std::string digits;
    while (magnitude != 0) {
        digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(magnitude % 10)));
        magnitude /= 10;
    }
    return negative ? "-" + digits : digits;
}

/// The invariant every operation keeps: magnitudes below 2^31 in the long form, no leading
/// zero digit otherwise.
void ExpectNormalised(const CBigInteger& value)
{
    if (value.IsLong())
        return;
    // A single digit is below 65536 and so belongs in the long form.
    EXPECT_GE(value.GetDigitCount(), 2U);
    EXPECT_NE(value.GetDigit(value.GetDigitCount() - 1), 0);
    if (value.GetDigitCount() == 2) {
        // Two digits with a top digit under 0x8000 stay below 2^31: {0xFFFF, 0x7FFF} is 2147483647
        // and has to be a long.
        EXPECT_GE(value.GetDigit(1), 0x8000);
    }
}

// Lowest digit first, so expected lists read backwards from the usual notation: 2^32 is {0, 0, 1}.
std::vector<std::uint16_t> DigitsOf(const CBigInteger& value)
{
    std::vector<std::uint16_t> digits;
    for (std::uint32_t i = 0; i < value.GetDigitCount(); ++i)
        digits.push_back(value.GetDigit(i));
    return digits;
}

} // namespace

TEST(BigIntegerTest, ConstructionFromDoublesAndText)
{
    EXPECT_TRUE(CBigInteger(65536.0).IsLong());
    EXPECT_EQ(CBigInteger(65536.0).GetLong(), 65536);
    const CBigInteger twoTo32(4294967296.0);
    EXPECT_FALSE(twoTo32.IsLong());
    EXPECT_EQ(DigitsOf(twoTo32), (std::vector<std::uint16_t>{0, 0, 1}));
    // Doubles lose their fraction toward zero, so -3.9 gives -3 where rounding down would give -4.
    // NaN becomes zero.
    EXPECT_EQ(CBigInteger(0.75).GetLong(), 0);
    EXPECT_EQ(CBigInteger(-3.9).GetLong(), -3);
    EXPECT_EQ(CBigInteger(std::nan("")).GetLong(), 0);

    struct TextCase {
        const char* text;
        Int128 value;
    };
    // Parsing stops at the first character that is no digit and keeps what came before, so "12a"
    // is 12. A leading minus is the one sign accepted; a plus or a space stops the parse at once
    // and leaves zero.
    const TextCase cases[] = {
        {"-123", -123}, {"12a", 12}, {"", 0}, {"+5", 0}, {" 5", 0}, {"4294967296", Int128{1} << 32},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ValueOf(CBigInteger(std::string_view(c.text))), c.value);
    }
    EXPECT_EQ(DigitsOf(CBigInteger(std::string_view("4294967296"))),
              (std::vector<std::uint16_t>{0, 0, 1}));
    // A default-constructed value differs from zero: it counts as not set.
    EXPECT_FALSE(CBigInteger().IsSet());
    EXPECT_TRUE(CBigInteger(0).IsSet());
    // As a signed 32-bit number this pattern would be -2^31; the unsigned constructor has to keep
    // it positive.
    EXPECT_EQ(CBigInteger(0x80000000U).GetULong(), 0x80000000U);
    EXPECT_FALSE(CBigInteger(0x80000000U).IsNegative());
}

TEST(BigIntegerTest, FormsSwitchAtTwoToThe31)
{
    // Crosses the boundary in both directions, since subtraction has to bring a value back into
    // the long form as soon as it fits again.
    CBigInteger value(2147483647);
    value += CBigInteger(1);
    EXPECT_FALSE(value.IsLong());
    EXPECT_EQ(DigitsOf(value), (std::vector<std::uint16_t>{0, 0x8000}));
    EXPECT_EQ(value.GetLong(), 0); // the digit form has no long value
    EXPECT_EQ(value.GetULong(), 0x80000000U);
    EXPECT_DOUBLE_EQ(value.GetDouble(), 2147483648.0);
    // Digit-form values have no decimal text here either, so callers cannot rely on GetText for
    // large numbers.
    EXPECT_EQ(value.GetText(), "");
    value -= CBigInteger(1);
    EXPECT_TRUE(value.IsLong());
    EXPECT_EQ(value.GetLong(), 2147483647);

    // The product is 1073676289, below 2^31, so it has a long value. The next pair starts from
    // 32768, one past the signed 16-bit range, and its product must end up in the long form as
    // well.
    CBigInteger square(32767);
    square *= CBigInteger(32767);
    EXPECT_EQ(square.GetLong(), 32767 * 32767);
    CBigInteger doubled(32768);
    doubled *= CBigInteger(2);
    EXPECT_TRUE(doubled.IsLong());
    EXPECT_EQ(doubled.GetLong(), 65536);
}

TEST(BigIntegerTest, DivisionEdgeCases)
{
    const CBigInteger big = FromValue(Int128{1} << 40);
    // One dividend in the long form and one in the digit form, because a zero divisor must change
    // nothing in either. DivMod also leaves its remainder argument as it was, so a caller still
    // sees the old 99.
    for (const CBigInteger& value : {CBigInteger(7), big}) {
        CBigInteger quotient = value;
        quotient /= CBigInteger(0);
        EXPECT_EQ(ValueOf(quotient), ValueOf(value));
        CBigInteger remainder = value;
        remainder %= CBigInteger(0);
        EXPECT_EQ(ValueOf(remainder), ValueOf(value));
        CBigInteger untouched(99);
        quotient.DivMod(CBigInteger(0), untouched);
        EXPECT_EQ(ValueOf(untouched), 99);
    }
    // Division truncates toward zero: -3.5 becomes -3, not -4.
    EXPECT_EQ((CBigInteger(7) / CBigInteger(-2)).GetLong(), -3);
    EXPECT_EQ(ValueOf(big / CBigInteger(-1)), -(Int128{1} << 40));
    // -2^31 / -1 does not fit in 32 bits: it takes the digit form.
    const CBigInteger lowest(static_cast<std::int32_t>(INT32_MIN));
    EXPECT_EQ(ValueOf(lowest / CBigInteger(-1)), Int128{1} << 31);
    // The remainder needs the same care as the quotient: INT32_MIN % -1 is undefined for native
    // 32-bit integers although the exact answer is zero.
    EXPECT_EQ(ValueOf(lowest % CBigInteger(-1)), 0);
}

TEST(BigIntegerTest, OverflowLeavesTheValueAndMarksIt)
{
    CBigInteger value(std::string_view("340282366920938463463374607431768211450")); // 2^128 - 6
    const std::vector<std::uint16_t> digits = DigitsOf(value);
    ASSERT_EQ(digits.size(), 8U);
    // The lowest digit is 0x10000 - 6. The whole value lies beyond Int128, so this test compares
    // digits and not ValueOf.
    EXPECT_EQ(digits[0], 0xFFFA);
    EXPECT_FALSE(value.IsOverflowed());
    value += CBigInteger(100); // would need a ninth digit
    EXPECT_TRUE(value.IsOverflowed());
    EXPECT_EQ(DigitsOf(value), digits);
    CBigInteger product = FromValue(Int128{1} << 80);
    // The exact product, 2^140, needs nine digits, so the left operand keeps its 2^80.
    product *= FromValue(Int128{1} << 60);
    EXPECT_TRUE(product.IsOverflowed());
    EXPECT_EQ(ValueOf(product), Int128{1} << 80);
    // A product whose digit counts add up to more than eight but whose value fits is exact.
    CBigInteger fits = FromValue((Int128{1} << 64) + 1); // five digits
    fits *= FromValue((Int128{1} << 48) + 1);            // four digits
    EXPECT_FALSE(fits.IsOverflowed());
    EXPECT_EQ(ValueOf(fits), ((Int128{1} << 64) + 1) * ((Int128{1} << 48) + 1));
}

TEST(BigIntegerTest, EveryOperatorAgreesWithA128BitReference)
{
    // The fixed seed makes a failing pair come up again on the next run.
    std::mt19937_64 random(90);
    auto operand = [&random]() {
        // Up to eight digits in all, mostly far fewer, either sign; sometimes round values.
        const int digits = static_cast<int>(random() % 4) + 1;
        Int128 value = 0;
        for (int i = 0; i < digits; ++i)
            value = value << 16 | static_cast<Int128>(random() & 0xFFFF);
        // Powers of two bring in runs of zero digits, which uniform random digits seldom do: 2^40
        // is {0, 0, 256}.
        if (random() % 5 == 0)
            value = Int128{1} << (random() % 62);
        return random() % 2 == 0 ? -value : value;
    };
    for (int round = 0; round < 4000; ++round) {
        const Int128 x = operand();
        const Int128 y = operand();
        SCOPED_TRACE(Text(x) + " " + Text(y));
        const CBigInteger a = FromValue(x);
        const CBigInteger b = FromValue(y);
        // Stops early if the helpers do not round-trip, because the comparisons after it would
        // mean nothing.
        ASSERT_EQ(ValueOf(a), x);
        ExpectNormalised(a);
        const CBigInteger sum = a + b;
        const CBigInteger difference = a - b;
        const CBigInteger product = a * b;
        EXPECT_EQ(ValueOf(sum), x + y);
        EXPECT_EQ(ValueOf(difference), x - y);
        EXPECT_EQ(ValueOf(product), x * y);
        ExpectNormalised(sum);
        ExpectNormalised(difference);
        ExpectNormalised(product);
        EXPECT_EQ(a == b, x == y);
        EXPECT_EQ(a != b, x != y);
        EXPECT_EQ(a < b, x < y);
        EXPECT_EQ(a > b, x > y);
        // Native division by zero is undefined, so there is no reference; DivisionEdgeCases covers
        // that divisor.
        if (y == 0)
            continue;
        const CBigInteger quotient = a / b;
        const CBigInteger remainder = a % b;
        EXPECT_EQ(ValueOf(quotient), x / y); // truncating toward zero
        // The remainder takes the sign of the dividend, as in C++: -7 divided by 2 gives -3 and
        // -1.
        EXPECT_EQ(ValueOf(remainder), x % y);
        ExpectNormalised(quotient);
        ExpectNormalised(remainder);
        CBigInteger divided = a;
        CBigInteger rest;
        // DivMod leaves the quotient in the object and puts the remainder in its second argument;
        // both have to match the separate operators.
        divided.DivMod(b, rest);
        EXPECT_EQ(ValueOf(divided), x / y);
        EXPECT_EQ(ValueOf(rest), x % y);
    }
}

TEST(BigIntegerTest, LongDivisionCorrectsItsEstimate)
{
    // Dividends and divisors chosen so that the first estimate of a quotient digit is too large:
    // the first needs the one-step correction and the add-back, the fourth and seventh the
    // add-back.
    struct Case {
        Int128 dividend;
        Int128 divisor;
    };
    // In the second case the leading parts suggest 2^95 / 2^63 = 2^32. The divisor's extra 1 lifts
    // that product to 2^95 + 2^32, beyond the dividend, so the true quotient is 2^32 - 1.
    const Case cases[] = {
        {(Int128{0x7FFF8000} << 64) | 0x0000000000000001, (Int128{0x8000FFFF} << 32) | 0xFFFFFFFF},
        {(Int128{0x80000000} << 64) - 1, (Int128{0x80000000} << 32) + 1},
        {Int128{0xFFFF} << 80, (Int128{0x8000} << 48) + 0xFFFFFFFF},
        {(Int128{0x7FFF} << 96) | 0xFFFF, (Int128{0x8000} << 32) | 0x0001},
        {(Int128{1} << 112) + 5, (Int128{0xFFFF} << 48) | 0xFFFFFFFFFFFF},
        {(Int128{0x4000} << 80), (Int128{0x8000} << 32) | 0xFFFFFFFF},
        {(Int128{0x7C969920} << 64) | 0xD8FE4338E66743DC, 0x9721C6E5},
        // A partial remainder of 16 bits or more: the correction must not wrap in 32 bits.
        {(Int128{0xB42D9982} << 64) | 0x10C67EC3D3B5F7E9, 0xB42DE358930A},
        {(Int128{0xB041} << 64) | 0xD8742317CB8C4257, 0xB041F3CDDFA232E1},
        {(Int128{0x90EF} << 64) | 0xA61610CEF4D5041B, 0x4877E6CF4CC7},
        // An add-back whose carry must reach the top digit, or the remainder is wrong.
        {(Int128{0x7215} << 64) | 0xE4C11AB2FEC3F6B3, 0x8384FFA9B9F1},
        {Int128{0xEB2B5693BABB7FBB}, 0x867CFDCB},
        {(Int128{0x9F1CA0DB} << 64) | 0xD66F82158B6CF34A, 0x9E96FD6639FB},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Text(c.dividend) + " / " + Text(c.divisor));
        EXPECT_EQ(ValueOf(FromValue(c.dividend) / FromValue(c.divisor)), c.dividend / c.divisor);
        // The remainder is checked on its own because a carry lost in the add-back can leave the
        // quotient right.
        EXPECT_EQ(ValueOf(FromValue(c.dividend) % FromValue(c.divisor)), c.dividend % c.divisor);
    }
    // A search over many near-boundary pairs: the estimate is too large for some of them.
    std::mt19937_64 random(16120);
    for (int round = 0; round < 3000; ++round) {
        // The top digit is 0x8000 to 0x8002, barely at the point where its high bit is set, with
        // 48 random bits below that an estimate from the leading digit overlooks.
        const Int128 divisor = (Int128{0x8000 + static_cast<int>(random() % 3)} << 48) |
                               static_cast<Int128>(random() & 0xFFFFFFFFFFFF);
        // The remainder is built to lie within seven of the divisor, its largest possible value,
        // so the quotient plus one almost fits and an estimate easily lands on it.
        const Int128 dividend =
            (divisor * static_cast<Int128>(random() & 0xFFFFFFFF)) + (divisor - 1 - round % 7);
        SCOPED_TRACE(Text(dividend) + " / " + Text(divisor));
        ASSERT_EQ(ValueOf(FromValue(dividend) / FromValue(divisor)), dividend / divisor);
        ASSERT_EQ(ValueOf(FromValue(dividend) % FromValue(divisor)), dividend % divisor);
    }
}

TEST(RationalTest, ConstructionReduces)
{
    struct Case {
        std::int32_t numerator;
        std::int32_t denominator;
        std::int32_t wantNumerator;
        std::int32_t wantDenominator;
    };
    // The sign moves to the numerator, so 2/-4 becomes -1/2. A zero on either side is left as
    // given: 5/0 stays and is invalid, and 0/7 does not become 0/1.
    const Case cases[] = {
        {1, 576, 1, 576}, {2, -4, -1, 2}, {6, 4, 3, 2}, {4, 4, 1, 1}, {5, 0, 5, 0}, {0, 7, 0, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.numerator) + "/" + std::to_string(c.denominator));
        const CRational value(c.numerator, c.denominator);
        EXPECT_EQ(value.GetNumerator(), c.wantNumerator);
        EXPECT_EQ(value.GetDenominator(), c.wantDenominator);
    }
    EXPECT_FALSE(CRational(5, 0).IsValid());
    const CRational half(0.5);
    EXPECT_EQ(half.GetNumerator(), 1);
    EXPECT_EQ(half.GetDenominator(), 2);
    // 3e9 is above 2147483647, and the result is the invalid pair 0/-1, which reads as zero.
    const CRational tooBig(3e9);
    EXPECT_EQ(tooBig.GetNumerator(), 0);
    EXPECT_EQ(tooBig.GetDenominator(), -1);
    EXPECT_EQ(tooBig.GetDouble(), 0);
    EXPECT_DOUBLE_EQ(CRational(3, 4).GetDouble(), 0.75);
    // Four factors: (p q) / (r s), approximated when it does not fit.
    const CRational product(6, 10, 4, 15);
    EXPECT_EQ(product.GetNumerator(), 1);
    EXPECT_EQ(product.GetDenominator(), 1);
    const CRational negative(-3, 7, 2, 5);
    EXPECT_EQ(negative.GetNumerator(), -21);
    EXPECT_EQ(negative.GetDenominator(), 10);
    // 65537 * 65539 passes 2^31: both parts are halved until they fit.
    const CRational approximated(65537, 65539, 65521, 3);
    EXPECT_TRUE(approximated.IsValid());
    EXPECT_NEAR(approximated.GetDouble(), 65537.0 * 65539.0 / (65521.0 * 3.0), 0.5);
}

TEST(RationalTest, ArithmeticAndComparison)
{
    CRational sum(1, 3);
    sum += CRational(1, 6);
    EXPECT_EQ(sum, CRational(1, 2));
    CRational difference(1, 2);
    difference -= CRational(3, 4);
    EXPECT_EQ(difference, CRational(-1, 4));
    // Unlike the four-factor constructor, multiplication does not approximate: a product that does
    // not fit makes the value invalid.
    CRational big(1 << 20, 1);
    big *= CRational(1 << 20, 1); // 2^40 does not fit
    EXPECT_FALSE(big.IsValid());
    CRational product(2, 3);
    product *= CRational(9, 4);
    EXPECT_EQ(product, CRational(3, 2));
    CRational quotient(2, 3);
    quotient /= CRational(-4, 9);
    EXPECT_EQ(quotient, CRational(-3, 2));
    CRational byZero(2, 3);
    byZero /= CRational(0, 5);
    EXPECT_FALSE(byZero.IsValid());
    // An invalid operand spoils the result, so one check at the end of a calculation is enough to
    // notice it.
    CRational invalidRight(1, 2);
    invalidRight += CRational(1, 0);
    EXPECT_FALSE(invalidRight.IsValid());

    EXPECT_TRUE(CRational(1, 3) < CRational(1, 2));
    // Cross-multiplying gives 6000000000 on one side, so a comparison done in 32 bits would go
    // wrong.
    EXPECT_TRUE(CRational(2000000000, 3) > CRational(1999999999, 3));
    // With an invalid side, less-than and equality both come out false, so a false result does not
    // imply the opposite order.
    EXPECT_FALSE(CRational(1, 0) < CRational(1, 2));
    EXPECT_FALSE(CRational(1, 2) == CRational(1, 0));

    // The two parts share no factor, so exact reduction cannot shrink them and precision has to be
    // given up.
    CRational rough(1000001, 3000001);
    rough.ReduceInaccurate(8);
    EXPECT_NEAR(rough.GetDouble(), 1.0 / 3, 0.01);
    EXPECT_LT(rough.GetDenominator(), 1024);
}

TEST(RationalTest, StreamFormIsTwoLongs)
{
    // The numerator comes first, then the denominator. Writing leaves the position behind both, so
    // the stream goes back to 0 before each of the two readings: once as plain longs to pin the
    // layout, once through the operator.
    CMemoryStream memory(0, 64);
    memory << CRational(-1, 576);
    memory.Seek(0);
    std::int32_t numerator = 0;
    std::int32_t denominator = 0;
    memory.ReadLong(numerator).ReadLong(denominator);
    EXPECT_EQ(numerator, -1);
    EXPECT_EQ(denominator, 576);
    memory.Seek(0);
    CRational read;
    memory >> read;
    EXPECT_EQ(read, CRational(-1, 576));
}
