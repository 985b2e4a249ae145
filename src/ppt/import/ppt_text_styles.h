#pragma once

#include "platform/win_types.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

/// Little-endian fields of a record body held in memory. A read past the end fails, leaves its
/// target as it was, and makes every later read fail too.
class CPptFieldReader {
public:
    explicit CPptFieldReader(std::span<const BYTE> bytes) : m_Bytes(bytes) {}

    bool Read16(std::uint16_t& value);
    bool Read32(std::uint32_t& value);
    /// Passes over a 16-bit field.
    bool Skip16();

    bool IsOk() const { return m_bOk; }
    std::size_t GetBytesLeft() const { return m_bOk ? m_Bytes.size() - m_Pos : 0; }

private:
    bool Take(std::size_t count);

    std::span<const BYTE> m_Bytes;
    std::size_t m_Pos = 0;
    bool m_bOk = true;
};

/// What a master level or a character run sets in the text runs it covers; -1 leaves a
/// property as it is.
struct PptRunFormat {
    int font = -1;      // the drawing's font
    int size = -1;      // points
    int color = -1;     // index of the drawing's colour table
    int style = -1;     // the whole style byte
    int styleBits = -1; // the bits 0x0F only
};

/// The character format of one indent level of a master text style.
struct PptCharLevel {
    std::uint32_t defaultColor = 0;
    std::uint32_t color = 0; // a colour value of the file
    std::uint16_t style = 0;
    std::uint16_t font = 0; // index into the file's font collection
    std::uint16_t secondFont = 0xFFFF;
    std::uint16_t size = 0; // points
    std::uint16_t position = 0;
};

/// The paragraph format of one indent level of a master text style.
struct PptParaLevel {
    std::uint32_t bulletOn = 0;
    std::uint16_t bulletChar = 0x2022;
    std::uint16_t bulletFont = 0;
    std::uint16_t bulletSize = 100;
    std::uint32_t bulletColor = 0;
    std::uint16_t alignment = 0; // 0 left, 1 centre, 2 right, 3 justified
    std::uint16_t lineSpacing = 100;
    std::uint16_t spaceBefore = 0;
    std::uint16_t spaceAfter = 0;
    std::array<std::uint16_t, 3> further{0, 0, 576};
};

/// The master's text styles: for each text type (0 title, 1 body, 2 notes, 3 unused, 4 other,
/// 5 centre body, 6 centre title, 7 half body, 8 quarter body) five indent levels of character
/// and paragraph format. Made with the defaults; the main master's TextMasterStyleAtoms change
/// them.
struct PptTextStyles {
    static constexpr int kTypeCount = 9;
    static constexpr int kLevelCount = 5;

    struct TypeStyle {
        std::array<PptCharLevel, kLevelCount> chars{};
        std::array<PptParaLevel, kLevelCount> paras{};
    };

    PptTextStyles();

    /// The built-in style of types 0 to 4; the others take the style of the type they copy.
    static TypeStyle DefaultStyle(int type);
    /// The type whose style types 5 to 8 start from: 1 for 5, 7 and 8, 0 for 6; the type itself
    /// for the others.
    static int CopiedType(int type);
    /// Reads the body of a TextMasterStyleAtom for the type (0 to 8) into its levels.
    void ReadMasterStyle(int type, std::span<const BYTE> body);
    /// Types 5 to 8 that no atom gave become copies of the type they follow.
    void CompleteCopies();

    std::array<TypeStyle, kTypeCount> types{};
    std::array<bool, kTypeCount> given{};

private:
    static void ReadParaLevel(CPptFieldReader& reader, PptParaLevel& level, int type,
                              bool firstLevel);
    static void ReadCharLevel(CPptFieldReader& reader, PptCharLevel& level, int type);
};
