/*
 * Checks pen descriptions, brings them to one stored form and reads them back. CreatePen goes
 * through CreatePenIndirect, while ExtCreatePen fills a CPenObject itself because it also carries
 * type, end cap and join; both paths end in AddPenObject. The CPen members attach the resulting
 * handle or look up the object behind the one they hold.
 */
#include "platform/gdi/pen.h"

#include "platform/gdi/gdi_object_store.h"

namespace {

bool IsCosmeticStyle(UINT style)
{
    // The style is unsigned, so a negative `int` given to CreatePen arrives as a huge value and is
    // refused by this single bound.
    return style <= PS_INSIDEFRAME;
}

} // namespace

HPEN CreatePen(int style, int width, COLORREF color)
{
    const LOGPEN logPen{static_cast<UINT>(style), {width, 0}, color};
    return CreatePenIndirect(&logPen);
}

HPEN CreatePenIndirect(const LOGPEN* logPen)
{
    if (!logPen || !IsCosmeticStyle(logPen->lopnStyle))
        return 0;
    CPenObject pen;
    pen.logPen = *logPen;
    pen.logPen.lopnWidth.x = logPen->lopnWidth.x < 0 ? 0 : logPen->lopnWidth.x;
    pen.logPen.lopnWidth.y = 0;
    return AddPenObject(pen);
}

HPEN ExtCreatePen(DWORD penStyle, DWORD width, const LOGBRUSH* brush, DWORD styleCount,
                  const DWORD* styles)
{
    (void)styles;
    const UINT style = penStyle & PS_STYLE_MASK;
    // The width limit keeps the later cast to LONG from turning negative.
    if (!brush || styleCount != 0 || !IsCosmeticStyle(style) || width > 0x7FFFFFFF)
        return 0;
    CPenObject pen;
    pen.geometric = (penStyle & PS_TYPE_MASK) == PS_GEOMETRIC;
    pen.endCap = penStyle & PS_ENDCAP_MASK;
    pen.join = penStyle & PS_JOIN_MASK;
    // A null brush paints nothing, so the pen becomes PS_NULL whatever style was asked for;
    // GetExtLogPen turns that back into BS_NULL.
    pen.logPen.lopnStyle = brush->lbStyle == BS_NULL ? PS_NULL : style;
    // Cosmetic pens ignore the given width: 5 is stored as 1, while a geometric pen keeps 5.
    pen.logPen.lopnWidth = {pen.geometric ? static_cast<LONG>(width) : 1, 0};
    pen.logPen.lopnColor = brush->lbColor;
    return AddPenObject(pen);
}

CPen* CPen::FromHandle(HPEN pen)
{
    return dynamic_cast<CPen*>(CGdiObject::FromHandle(pen));
}

BOOL CPen::CreatePen(int style, int width, COLORREF color)
{
    return Attach(::CreatePen(style, width, color));
}

BOOL CPen::CreatePen(int style, int width, const LOGBRUSH* brush, int styleCount,
                     const DWORD* styles)
{
    // Refused before the casts below, which would make a width of -1 into 4294967295.
    if (width < 0 || styleCount < 0)
        return FALSE;
    return Attach(::ExtCreatePen(static_cast<DWORD>(style), static_cast<DWORD>(width), brush,
                                 static_cast<DWORD>(styleCount), styles));
}

BOOL CPen::CreatePenIndirect(const LOGPEN* logPen)
{
    return Attach(::CreatePenIndirect(logPen));
}

BOOL CPen::GetLogPen(LOGPEN* logPen) const
{
    const CPenObject* pen = FindPenObject(m_hObject);
    if (!pen || !logPen)
        return FALSE;
    *logPen = pen->logPen;
    return TRUE;
}

BOOL CPen::GetExtLogPen(EXTLOGPEN* logPen) const
{
    const CPenObject* pen = FindPenObject(m_hObject);
    if (!pen || !logPen)
        return FALSE;
    *logPen = {.elpPenStyle = pen->logPen.lopnStyle | pen->endCap | pen->join |
                              (pen->geometric ? PS_GEOMETRIC : PS_COSMETIC),
               .elpWidth = static_cast<DWORD>(pen->logPen.lopnWidth.x),
               .elpBrushStyle = pen->logPen.lopnStyle == PS_NULL ? BS_NULL : BS_SOLID,
               .elpColor = pen->logPen.lopnColor};
    return TRUE;
}
