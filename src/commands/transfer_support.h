#pragma once

#include "core/int_to_int_map.h"
#include "platform/framework/registered_names.h"
#include "view/draw_context.h"

/// The name of the clipboard and drag format of a library item's figure.
inline constexpr const char* kLibraryObjectFormatName = "Schemograph Library Object";

/// The number of the library object format, registered once per process by the first call.
inline UINT LibraryObjectClipboardFormat()
{
    static const UINT format = RegisterClipboardFormat(kLibraryObjectFormatName);
    return format;
}

/// The id map of a paste or a duplication: while it is installed on the context, every new id
/// is noted as (old, new), and formulas compiled meanwhile have their references to the copied
/// figures renumbered through it, so that copies refer to copies.
class CIdRenumbering {
public:
    explicit CIdRenumbering(CDrawContext& context) : m_Context(context)
    {
        m_Context.SetIdRenumberMap(&m_Map);
    }
    ~CIdRenumbering() { End(); }
    CIdRenumbering(const CIdRenumbering&) = delete;
    CIdRenumbering& operator=(const CIdRenumbering&) = delete;
    void End() { m_Context.SetIdRenumberMap(nullptr); }

private:
    CDrawContext& m_Context;
    CIntToIntMap m_Map;
};
