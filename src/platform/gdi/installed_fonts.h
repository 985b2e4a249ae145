#pragma once

#include "platform/win_types.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

/// One installed font face in one Windows character set.
struct InstalledFont {
    std::string name;
    BYTE charset = 0; // 0 ANSI, 2 symbol, 161 Greek, 162 Turkish, 204 Cyrillic, ...

    friend bool operator==(const InstalledFont&, const InstalledFont&) = default;
};

/// The family's own name of a name the toolkit lists: "C059 [urw]" (a family that several
/// makers supply) is "C059"; other names stay as they are.
std::string FamilyNameOf(const std::string& listed);

/// The fonts installed on the system, each family once per character set it covers (whatever
/// makers supply it), sorted by name, and the notice that they changed.
///
/// Tests script the list (ScriptFonts) instead of asking the system; a scripted list stays
/// until Reset.
class CInstalledFonts {
public:
    using CListener = std::function<void()>;

    static CInstalledFonts& Get();

    std::vector<InstalledFont> GetFonts() const;

    void ScriptFonts(std::vector<InstalledFont> fonts);
    void Reset();

    /// Registers a function run when the installed fonts change; answers its number for
    /// RemoveListener.
    std::size_t AddListener(CListener listener);
    void RemoveListener(std::size_t number);
    /// Tells every listener that the fonts changed (the system's notice, or a test).
    void NotifyChanged();

private:
    CInstalledFonts() = default;

    std::optional<std::vector<InstalledFont>> m_Scripted;
    std::vector<std::pair<std::size_t, CListener>> m_Listeners;
    std::size_t m_NextListener = 1;
};
