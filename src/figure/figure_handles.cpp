#include "figure/figure_handles.h"

#include <new>

CHandleRegistry<CFigure>& GetFigureHandles()
{
    // Built in static storage and never destroyed: figures that die during exit must still
    // find it. The storage stays reachable, so leak checkers see no leak.
    alignas(
        CHandleRegistry<CFigure>) static unsigned char storage[sizeof(CHandleRegistry<CFigure>)];
    static auto* const registry = new (storage) CHandleRegistry<CFigure>(HandleKind::Object);
    return *registry;
}

DWORD GetFigureHandle(CFigure* figure)
{
    if (!figure)
        return 0;
    return GetFigureHandles().Register(*figure);
}

CFigure* LookupFigureHandle(DWORD handle)
{
    return GetFigureHandles().Lookup(handle);
}
