#pragma once

#include <cstddef>
#include <string_view>

/// A number read from the front of a text.
struct LeadingNumber {
    double value = 0.0;
    std::size_t length = 0; // characters consumed; 0 when the text holds no number
};

/// Reads the longest leading decimal number the way the C runtime's string-to-double
/// conversion of the original platform does: leading white space, an optional sign, digits
/// with an optional fraction, and an optional exponent. Hexadecimal forms, "inf" and "nan" are
/// not numbers here. Independent of the locale. A value beyond the double range gives
/// +/-HUGE_VAL, one below the smallest gives 0.
LeadingNumber ReadLeadingNumber(std::string_view text);
