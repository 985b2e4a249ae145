#pragma once

#include "platform/win_types.h"

#include <span>
#include <string>

// Accelerator flags.
inline constexpr BYTE FVIRTKEY = 0x01;
inline constexpr BYTE FNOINVERT = 0x02;
inline constexpr BYTE FSHIFT = 0x04;
inline constexpr BYTE FCONTROL = 0x08;
inline constexpr BYTE FALT = 0x10;

/// One accelerator: a virtual key (FVIRTKEY) or a character, its modifiers and the command it
/// sends.
struct ACCEL {
    BYTE fVirt = FVIRTKEY;
    WORD key = 0;
    WORD cmd = 0;
};

/// A table of accelerators, made known by resource number (RegisterAcceleratorResource).
class CAcceleratorTable {
public:
    CAcceleratorTable() = default;
    explicit CAcceleratorTable(std::span<const ACCEL> entries) : m_Entries(entries) {}

    std::span<const ACCEL> GetEntries() const { return m_Entries; }
    /// The command of a key press with these modifiers; 0 when none. `key` is a virtual key.
    UINT Find(int virtualKey, BOOL shift, BOOL control, BOOL alt) const;
    /// The key's name as menus show it after a tab ("Ctrl+F4"); empty for none.
    std::string GetKeyText(UINT command) const;

private:
    std::span<const ACCEL> m_Entries;
};

/// Makes an accelerator table known by its number; the entries must outlive every lookup (a
/// static table).
void RegisterAcceleratorResource(UINT id, std::span<const ACCEL> entries);
/// The table of that number; none when it is not known.
const CAcceleratorTable* LoadAccelerators(UINT id);

/// A key message against the table: a WM_KEYDOWN or WM_SYSKEYDOWN whose key and the current
/// state of Shift, Ctrl and Alt (GetKeyState) match an entry sends its command to the window
/// (OnCommand, which does not run a disabled command). TRUE when an entry matched.
BOOL TranslateAccelerator(class CWnd* window, const CAcceleratorTable* table,
                          const struct MSG* message);
