/*
 * Lists font families paired with Windows character sets, taken from Qt's font database or from a
 * scripted list, and passes change notices to listeners. The system is asked again on each
 * GetFonts call, so no cached list can go stale. Scripting or resetting the list tells no
 * listener; NotifyChanged has to be called for that.
 */
#include "platform/gdi/installed_fonts.h"

#include <QtGui/QFontDatabase>
#include <QtGui/QGuiApplication>

#include <algorithm>
#include <utility>

namespace {

/// The Windows character set of a writing system; none for one that Windows has no set for.
std::optional<BYTE> CharsetOf(QFontDatabase::WritingSystem system)
{
    switch (system) {
    case QFontDatabase::Latin: return BYTE{0};
    case QFontDatabase::Symbol: return BYTE{2};
    case QFontDatabase::Japanese: return BYTE{128};
    case QFontDatabase::Korean: return BYTE{129};
    case QFontDatabase::SimplifiedChinese: return BYTE{134};
    case QFontDatabase::TraditionalChinese: return BYTE{136};
    case QFontDatabase::Greek: return BYTE{161};
    case QFontDatabase::Hebrew: return BYTE{177};
    case QFontDatabase::Arabic: return BYTE{178};
    case QFontDatabase::Vietnamese: return BYTE{163};
    case QFontDatabase::Thai: return BYTE{222};
    case QFontDatabase::Cyrillic: return BYTE{204};
    // A family whose writing systems all end here does not appear in the list.
    default: return std::nullopt;
    }
}

} // namespace

std::string FamilyNameOf(const std::string& listed)
{
    // The toolkit names a family that several makers supply "Family [maker]".
    if (listed.size() < 4 || listed.back() != ']')
        return listed;
    // Only the last bracket is cut: "A [b] [c]" becomes "A [b]". A name that would end up empty
    // stays whole.
    const std::size_t open = listed.rfind(" [");
    if (open == std::string::npos || open == 0 ||
        listed.find(']', open) != listed.size() - 1)
        return listed;
    return listed.substr(0, open);
}

namespace {

std::vector<InstalledFont> EnumerateSystemFonts()
{
    std::vector<InstalledFont> fonts;
    if (!QGuiApplication::instance())
        return fonts; // the font database needs the application object
    for (const QString& family : QFontDatabase::families()) {
        const std::string name = FamilyNameOf(family.toStdString());
        for (const QFontDatabase::WritingSystem system : QFontDatabase::writingSystems(family)) {
            if (const std::optional<BYTE> charset = CharsetOf(system))
                fonts.push_back({name, *charset});
        }
    }
    // Puts equal entries side by side, which std::unique needs: "C059 [urw]" and a second maker's
    // "C059" both give C059 with set 0, and one remains.
    std::sort(fonts.begin(), fonts.end(), [](const InstalledFont& a, const InstalledFont& b) {
        return a.name != b.name ? a.name < b.name : a.charset < b.charset;
    });
    fonts.erase(std::unique(fonts.begin(), fonts.end()), fonts.end());
    return fonts;
}

} // namespace

CInstalledFonts& CInstalledFonts::Get()
{
    static CInstalledFonts fonts;
    return fonts;
}

std::vector<InstalledFont> CInstalledFonts::GetFonts() const
{
    // An empty scripted list still counts as scripted and is returned as no fonts.
    if (m_Scripted)
        return *m_Scripted;
    return EnumerateSystemFonts();
}

void CInstalledFonts::ScriptFonts(std::vector<InstalledFont> fonts)
{
    m_Scripted = std::move(fonts);
}

void CInstalledFonts::Reset()
{
    m_Scripted.reset();
}

std::size_t CInstalledFonts::AddListener(CListener listener)
{
    // Numbers count up from 1 and are not handed out again after a removal, so an old number does
    // not remove a newer listener.
    m_Listeners.emplace_back(m_NextListener, std::move(listener));
    return m_NextListener++;
}

void CInstalledFonts::RemoveListener(std::size_t number)
{
    std::erase_if(m_Listeners, [number](const auto& entry) { return entry.first == number; });
}

void CInstalledFonts::NotifyChanged()
{
    const auto listeners = m_Listeners; // a listener may remove itself
    // Runs over the copy, so a listener removed during the round is still called in it, and one
    // added waits for the next.
    for (const auto& [number, listener] : listeners)
        listener();
}
