/*
 * Allocates connection and variable rows from the row pool and makes copies of all four row kinds.
 * The make_unique calls in the Copy methods go through a class's own operator new, so copied
 * connection and variable rows also lie in the pool, while control and action rows use the global
 * one. A copy starts as a default row and takes its fields over one by one.
 */
#include "figure/figure_rows.h"

#include "geometry/row_pool.h"

void* CConnectRow::operator new(std::size_t size)
{
    return TakeRowMemory(size);
}

void CConnectRow::operator delete(void* pointer, std::size_t size) noexcept
{
    GiveRowMemory(pointer, size);
}

void* CVariableRow::operator new(std::size_t size)
{
    return TakeRowMemory(size);
}

void CVariableRow::operator delete(void* pointer, std::size_t size) noexcept
{
    GiveRowMemory(pointer, size);
}

std::unique_ptr<CConnectRow> CConnectRow::Copy() const
{
    auto copy = std::make_unique<CConnectRow>();
    copy->X.CopyFrom(X);
    copy->Y.CopyFrom(Y);
    return copy;
}

// A field added to the row must be copied here by hand, or the copy keeps its default, such as 1
// for m_ShowHandle.
std::unique_ptr<CControlRow> CControlRow::Copy() const
{
    auto copy = std::make_unique<CControlRow>();
    copy->X.CopyFrom(X);
    copy->Y.CopyFrom(Y);
    copy->XDyn.CopyFrom(XDyn);
    copy->YDyn.CopyFrom(YDyn);
    copy->XBehaviour.CopyFrom(XBehaviour);
    copy->YBehaviour.CopyFrom(YBehaviour);
    copy->m_Flag = m_Flag;
    copy->m_ShowHandle = m_ShowHandle;
    copy->m_Comment = m_Comment;
    return copy;
}

std::unique_ptr<CVariableRow> CVariableRow::Copy() const
{
    auto copy = std::make_unique<CVariableRow>();
    copy->X.CopyFrom(X);
    copy->Y.CopyFrom(Y);
    return copy;
}

std::unique_ptr<CActionRow> CActionRow::Copy() const
{
    auto copy = std::make_unique<CActionRow>();
    copy->Action.CopyFrom(Action);
    copy->Menu.CopyFrom(Menu);
    copy->Prompt.CopyFrom(Prompt);
    copy->Checked.CopyFrom(Checked);
    copy->Disabled.CopyFrom(Disabled);
    return copy;
}
