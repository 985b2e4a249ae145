#include "platform/gdi/gdi_object.h"

#include "platform/framework/handle_registry.h"
#include "platform/gdi/rgn.h"

#include <utility>

BOOL DeleteObject(HGDIOBJ object)
{
    switch (CHandleSlots::GetKindOf(object)) {
    case HandleKind::Region: return DestroyRegionObject(object);
    default: return FALSE;
    }
}

DWORD GetObjectType(HGDIOBJ object)
{
    switch (CHandleSlots::GetKindOf(object)) {
    case HandleKind::Region: return GetRegionObject(object) ? OBJ_REGION : 0;
    default: return 0;
    }
}

BOOL CGdiObject::Attach(HGDIOBJ object)
{
    if (m_hObject != 0 || object == 0)
        return FALSE;
    m_hObject = object;
    return TRUE;
}

HGDIOBJ CGdiObject::Detach()
{
    return std::exchange(m_hObject, 0);
}

BOOL CGdiObject::DeleteObject()
{
    if (m_hObject == 0)
        return FALSE;
    return ::DeleteObject(std::exchange(m_hObject, 0));
}
