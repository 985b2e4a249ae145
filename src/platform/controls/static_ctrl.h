#pragma once

#include "platform/controls/bar_control.h"

#include <string_view>

inline constexpr DWORD SS_SIMPLE = 0x0000000B;

/// A label: one line of text on the face colour.
class CStatic : public CBarControl {
public:
    const char* GetRuntimeClassName() const override { return "CStatic"; }
    BOOL Create(std::string_view text, DWORD style, const RECT& rect, CWnd* parent, UINT id);
};
