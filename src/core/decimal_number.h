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
