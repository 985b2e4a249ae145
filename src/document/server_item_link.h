#pragma once

#include "platform/win_types.h"

/// What the document asks of its OLE server item, through which a container shows and opens
/// the document: the item's extent in HIMETRIC (0.01 mm). The server item implements it.
class CServerItemLink {
public:
    virtual ~CServerItemLink() = default;

    virtual SIZE GetExtent() const = 0;
    virtual void SetExtent(SIZE extent) = 0;
};
