#pragma once

#include "platform/win_types.h"

/// A handle of any drawing object (region, pen, brush, font, bitmap, palette). It comes from
/// the registry of live objects: 0 is none, and a deleted object's handle stays dead.
using HGDIOBJ = DWORD;

// Object types, as GetObjectType answers them.
inline constexpr DWORD OBJ_PEN = 1;
inline constexpr DWORD OBJ_BRUSH = 2;
inline constexpr DWORD OBJ_PAL = 5;
inline constexpr DWORD OBJ_FONT = 6;
inline constexpr DWORD OBJ_BITMAP = 7;
inline constexpr DWORD OBJ_REGION = 8;

/// Destroys a drawing object; FALSE for 0 and for a handle that is not live.
BOOL DeleteObject(HGDIOBJ object);

/// The OBJ_ type of a live object; 0 for anything else.
DWORD GetObjectType(HGDIOBJ object);

/// Owns one drawing object by its handle and deletes it with itself, as the framework's
/// drawing-object classes do. Not copyable.
class CGdiObject {
public:
    CGdiObject() = default;
    CGdiObject(const CGdiObject&) = delete;
    CGdiObject& operator=(const CGdiObject&) = delete;
    virtual ~CGdiObject() { DeleteObject(); }

    /// Takes ownership of a handle; FALSE when the object already holds one or the handle is 0.
    BOOL Attach(HGDIOBJ object);
    /// Gives the handle up without deleting it.
    HGDIOBJ Detach();
    /// Deletes the held object; FALSE when there is none.
    BOOL DeleteObject();

    HGDIOBJ GetSafeHandle() const { return m_hObject; }

    HGDIOBJ m_hObject = 0;
};
