#pragma once

#include "core/int_to_int_map.h"
#include "platform/framework/registered_names.h"
#include "view/draw_context.h"

#include <cstddef>

/// The name of the clipboard and drag format of a library item's figure.
inline constexpr const char* kLibraryObjectFormatName = "Schemograph Library Object";

/// The number of the library object format, registered once per process by the first call.
inline UINT LibraryObjectClipboardFormat()
{
    static const UINT format = RegisterClipboardFormat(kLibraryObjectFormatName);
    return format;
}

class COleDataObject;

/// The bitmap made of the data's CF_BITMAP bytes (at most `limit` of them), read through the DIB
/// reader, which checks every size against the bytes and decodes the compressed and bit-field
/// forms; none when the data has no bitmap or it is too large or damaged.
HBITMAP ReadDataBitmap(COleDataObject& data, std::size_t limit);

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
