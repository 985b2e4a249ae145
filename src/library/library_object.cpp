#include "library/library_object.h"

#include "figure/figure.h"

CLibraryItem::CLibraryItem() = default;

CLibraryItem::~CLibraryItem() = default;
