/*
 * Copies links and reaches the target page through a figure handle, looked up at each call,
 * instead of keeping a pointer to the page.
 */
#include "app/hyperlink.h"

#include "figure/figure_handles.h"

void CHyperlink::CopyFrom(const CHyperlink& other)
{
    m_Kind = other.m_Kind;
    m_Target = other.m_Target;
    m_hTargetPage = other.m_hTargetPage;
    m_nPageIndex = other.m_nPageIndex;
    m_Flag = other.m_Flag;
}

CFigure* CHyperlink::GetTargetPage() const
{
    return LookupFigureHandle(m_hTargetPage);
}

void CHyperlink::SetTargetPage(CFigure* pageRoot)
{
    m_hTargetPage = GetFigureHandle(pageRoot);
}
