/*
 * Searches an element list by exact name and supplies the base element's behaviour: both checks
 * refuse, and errors are kept first come, first held.
 */
#include "storage/compound/storage_element.h"

const CStorageInfo* CStorageInfoList::Find(std::string_view name) const
{
    for (const CStorageInfo& info : m_Infos) {
        if (info.name == name)
            return &info;
    }
    return nullptr;
}

BOOL CStorageElement::CheckAccess(BOOL /*forWrite*/)
{
    SetError(kStreamAccessDenied); // the base element has no data to reach
    return FALSE;
}

BOOL CStorageElement::CheckOpenMode(StreamOpenMode /*mode*/)
{
    SetError(kStreamAccessDenied);
    return FALSE;
}

StreamError CStorageElement::GetError()
{
    const StreamError error = m_Error;
    m_Error = kStreamNoError;
    return error;
}

void CStorageElement::SetError(StreamError error)
{
    // A later failure must not hide the one that caused it.
    if (m_Error == kStreamNoError)
        m_Error = error;
}
