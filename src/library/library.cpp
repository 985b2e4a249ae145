#include "library/library.h"

#include "figure/figure.h"
#include "library/library_object.h"

#include <utility>

namespace {

const std::string& EmptyText()
{
    static const std::string empty;
    return empty;
}

} // namespace

CShapeLibrary::CShapeLibrary() = default;

CShapeLibrary::~CShapeLibrary() = default;

void CShapeLibrary::SetName(std::string name)
{
    m_Name = std::move(name);
    m_Modified = TRUE;
}

const std::string& CShapeLibrary::GetHeader(int index) const
{
    if (index < 1 || index > kHeaderCount)
        return EmptyText();
    return m_Headers[static_cast<std::size_t>(index - 1)];
}

void CShapeLibrary::SetHeader(int index, std::string text)
{
    if (index < 1 || index > kHeaderCount)
        return;
    m_Headers[static_cast<std::size_t>(index - 1)] = std::move(text);
    m_Modified = TRUE;
}

CLibraryItem* CShapeLibrary::GetItem(int index) const
{
    if (index < 0 || index >= GetItemCount())
        return nullptr;
    return m_Items[static_cast<std::size_t>(index)].get();
}

int CShapeLibrary::InsertItemRecord(std::unique_ptr<CLibraryItem> item)
{
    m_Items.push_back(std::move(item));
    m_Modified = TRUE;
    return GetItemCount() - 1;
}

CFigure* CShapeLibrary::FindItemFigure(std::string_view name) const
{
    for (const auto& item : m_Items) {
        if (item->m_Name == name)
            return item->m_Figure.get();
    }
    return nullptr;
}

void CShapeLibrary::CollectItemFonts(CFontTable& target) const
{
    for (const auto& item : m_Items) {
        if (item->m_Figure)
            item->m_Figure->TranslateFontIds(target, m_Fonts);
    }
}
