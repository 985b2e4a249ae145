#pragma once

#include "platform/win_types.h"

/// A handle of any drawing object (region, pen, brush, font, bitmap, palette). It comes from
/// the registry of live objects: 0 is none, and a deleted object's handle stays dead.
using HGDIOBJ = DWORD;

// Object types, as GetObjectType answers them.
inline constexpr DWORD OBJ_PEN = 1;
inline constexpr DWORD OBJ_BRUSH = 2;
inline constexpr DWORD OBJ_DC = 3;
inline constexpr DWORD OBJ_PAL = 5;
inline constexpr DWORD OBJ_FONT = 6;
inline constexpr DWORD OBJ_BITMAP = 7;
inline constexpr DWORD OBJ_REGION = 8;
inline constexpr DWORD OBJ_MEMDC = 10;
inline constexpr DWORD OBJ_EXTPEN = 11;

/// Destroys a drawing object; FALSE for 0, for a handle that is not live and for an object
/// still selected into a device context. Stock objects are never destroyed (the answer is TRUE).
BOOL DeleteObject(HGDIOBJ object);

/// The OBJ_ type of a live object; 0 for anything else.
DWORD GetObjectType(HGDIOBJ object);

/// One of the predefined objects (WHITE_BRUSH ... DEFAULT_GUI_FONT); 0 for an unknown index.
HGDIOBJ GetStockObject(int index);

/// Copies the object's description (LOGPEN or EXTLOGPEN, LOGBRUSH, LOGFONT, BITMAP, or the
/// WORD entry count of a palette) into the buffer, at most byteCount bytes. Without a buffer,
/// answers the size of the description. 0 for a dead handle.
int GetObject(HGDIOBJ object, int byteCount, void* buffer);

/// Owns one drawing object by its handle and deletes it with itself, as the framework's
/// drawing-object classes do. Not copyable.
///
/// Objects that hold a handle are known by it: FromHandle finds the object that owns a handle,
/// or a stand-in that does not own it (kept until the handle is deleted), so that calls which
/// answer "the object selected before" can answer with an object.
class CGdiObject {
public:
    CGdiObject() = default;
    CGdiObject(const CGdiObject&) = delete;
    CGdiObject& operator=(const CGdiObject&) = delete;
    virtual ~CGdiObject();

    /// The object owning the handle, else a stand-in of the handle's kind; nullptr for 0 and
    /// dead handles.
    static CGdiObject* FromHandle(HGDIOBJ object);

    /// Takes ownership of a handle; FALSE when the object already holds one or the handle is 0.
    BOOL Attach(HGDIOBJ object);
    /// Gives the handle up without deleting it.
    HGDIOBJ Detach();
    /// Deletes the held object; FALSE when there is none.
    BOOL DeleteObject();
    /// Holds one of the stock objects (deleting it later does nothing).
    BOOL CreateStockObject(int index);
    /// A patterned brush keeps the brush origin of the selection that realised it; after this
    /// call its next selection takes the device context's brush origin of that moment.
    BOOL UnrealizeObject();

    HGDIOBJ GetSafeHandle() const { return m_hObject; }
    int GetObject(int byteCount, void* buffer) const
    {
        return ::GetObject(m_hObject, byteCount, buffer);
    }
    UINT GetObjectType() const { return ::GetObjectType(m_hObject); }

    HGDIOBJ m_hObject = 0;
};
