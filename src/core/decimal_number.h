#pragma once

#include <cstddef>
#include <string_view>

/// A number read from the front of a text.
struct LeadingNumber {
    double value = 0.0;
    std::size_t length = 0; // characters consumed; 0 when the text holds no number
};

/// Reads the longest leading decimal number as the C runtime's string-to-double conversion
/// does, in the "C" locale: leading white space, an optional sign, digits with an optional
/// fraction, and an optional exponent. Hexadecimal forms, "inf" and "nan" are not numbers. A
/// value beyond the double range gives +/-HUGE_VAL.
LeadingNumber ReadLeadingNumber(std::string_view text);

/// The value of digits with at most one point among them ("12", "0.125000", "12."), as
/// ReadLeadingNumber reads them, bit for bit; `text` must hold nothing else. Up to 15
/// significant digits it divides the digits' integer by a power of ten, both exact, so the
/// one rounding is the one the conversion makes; longer numbers go through the conversion.
double ReadPlainDecimal(std::string_view text);
