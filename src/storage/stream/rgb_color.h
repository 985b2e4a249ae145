#pragma once

#include "platform/win_types.h"

class CStream;

/// How a colour travels through a stream.
enum class ColorForm {
    Record, ///< the colour record: a flags word, then the components (compressed or plain)
    Value,  ///< the 32-bit value
};

/// A colour as one 32-bit value: red in bits 0-7, green in 8-15, blue in 16-23, bits 24-31 0.
class CRgbColor {
public:
    /// The number of predefined colours that a colour record's flags word can select.
    static constexpr WORD kPredefinedCount = 31;

    CRgbColor() = default;
    explicit CRgbColor(DWORD value) : m_Value(value & 0x00FFFFFF) {}
    CRgbColor(BYTE red, BYTE green, BYTE blue) : m_Value(RGB(red, green, blue)) {}

    DWORD GetValue() const { return m_Value; }
    BYTE GetRed() const { return static_cast<BYTE>(m_Value & 0xFF); }
    BYTE GetGreen() const { return static_cast<BYTE>((m_Value >> 8) & 0xFF); }
    BYTE GetBlue() const { return static_cast<BYTE>((m_Value >> 16) & 0xFF); }
    void SetRed(BYTE red);
    void SetGreen(BYTE green);
    void SetBlue(BYTE blue);

    /// The sum of the absolute component differences divided by three, to the nearest whole.
    LONG GetColorError(const CRgbColor& other) const;
    /// Adds the amount to each component, at most 255.
    void IncreaseLuminance(BYTE amount);
    /// Subtracts the amount from each component, at least 0.
    void DecreaseLuminance(BYTE amount);
    /// Stretches the components away from the middle grey 128; amount 0 changes nothing.
    void IncreaseContrast(BYTE amount);
    /// Pulls the components towards the middle grey 128; amount 0 changes nothing.
    void DecreaseContrast(BYTE amount);
    void Invert();

    /// The value selected by a colour record's flags word without its components: one of the
    /// predefined colours, or 0 for an index beyond them.
    static DWORD GetPredefinedColor(WORD index);

    CStream& Write(CStream& stream, ColorForm form) const;
    CStream& Read(CStream& stream, ColorForm form);
    /// The colour record, compressed when the stream's compress mode is 0xFFFF.
    CStream& WriteRecord(CStream& stream) const;
    CStream& ReadRecord(CStream& stream);

    friend bool operator==(const CRgbColor&, const CRgbColor&) = default;

private:
    void ApplyContrast(double factor);

    DWORD m_Value = 0;
};

/// Rounds to the nearest whole number, halves away from zero; NaN gives 0 and values beyond the
/// range of a long give its nearest end.
LONG NearestLong(double value);
