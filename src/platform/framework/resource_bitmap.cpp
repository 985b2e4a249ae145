/*
 * Keeps a process-wide list of bitmap ids with the factories that make them. Loading looks the id
 * up and calls its factory, and CBitmap::LoadBitmap attaches the resulting handle to the object.
 */
#include "platform/framework/resource_bitmap.h"

#include "platform/gdi/bitmap.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace {

std::vector<std::pair<UINT, CBitmapResourceFactory>>& Factories()
{
    // Built on first use, so a static initialiser in another source file can already register a
    // factory.
    static std::vector<std::pair<UINT, CBitmapResourceFactory>> s_Factories;
    return s_Factories;
}

} // namespace

CBitmapResourceFactory RegisterBitmapResource(UINT id, CBitmapResourceFactory factory)
{
    auto& factories = Factories();
    const auto it = std::find_if(factories.begin(), factories.end(),
                                 [id](const auto& entry) { return entry.first == id; });
    if (it == factories.end()) {
        if (factory)
            factories.emplace_back(id, factory);
        return nullptr;
    }
    const CBitmapResourceFactory previous = it->second;
    if (factory)
        it->second = factory;
    else
        factories.erase(it);
    return previous;
}

HBITMAP LoadBitmapResource(UINT id)
{
    const auto& factories = Factories();
    const auto it = std::find_if(factories.begin(), factories.end(),
                                 [id](const auto& entry) { return entry.first == id; });
    return it == factories.end() ? HBITMAP{0} : it->second();
}

BOOL CBitmap::LoadBitmap(UINT id)
{
    // Refused before the factory runs, so no bitmap is made that would be left without an owner.
    if (m_hObject)
        return FALSE;
    const HBITMAP bitmap = LoadBitmapResource(id);
    return bitmap ? Attach(bitmap) : FALSE;
}
