#include "document/drawing.h"

#include "document/page.h"
#include "figures/group_figure.h"
#include "platform/framework/string_table.h"
#include "platform/text/win_format.h"

#include <cassert>
#include <utility>

namespace {

constexpr UINT kLayerNameId = 33194; // "Layer"
// The colour of inactive window borders in the classic Windows scheme, which a new layer
// takes for its own line colour.
constexpr COLORREF kInactiveBorderColor = RGB(212, 208, 200);

} // namespace

CDrawing::CDrawing()
{
    const std::string layerText = LoadString(kLayerNameId);
    for (int i = 0; i < kLayerCount; ++i) {
        CLayer& layer = m_layers[static_cast<std::size_t>(i)];
        layer.name = FormatWin("%s %d", layerText.c_str(), i + 1);
        layer.color = kInactiveBorderColor;
    }
    m_scaleFactor.SetValue(1.0);
}

CDrawing::~CDrawing()
{
    m_pages.clear(); // before the rest: the pages' figures may still read the drawing
}

CPage* CDrawing::GetPage(int index) const
{
    if (index < 0 || index >= GetPageCount())
        return nullptr;
    return m_pages[static_cast<std::size_t>(index)].get();
}

CPage& CDrawing::AddPage(std::unique_ptr<CPage> page)
{
    assert(page && "a drawing holds only live pages");
    m_pages.push_back(std::move(page));
    return *m_pages.back();
}

int CDrawing::FindPageIndexByRoot(const CFigure* root) const
{
    for (int i = 0; i < GetPageCount(); ++i) {
        if (root && m_pages[static_cast<std::size_t>(i)]->GetRoot() == root)
            return i;
    }
    return -1;
}

CPage* CDrawing::FindPageByNumber(int number) const
{
    return GetPage(FindPageIndexByNumber(number));
}

int CDrawing::FindPageIndexByNumber(int number) const
{
    for (int i = 0; i < GetPageCount(); ++i) {
        if (m_pages[static_cast<std::size_t>(i)]->GetNumber() == number)
            return i;
    }
    return -1;
}

int CDrawing::GetPageNumberAt(int index) const
{
    const CPage* page = GetPage(index);
    return page ? page->GetNumber() : -1;
}

CLayer& CDrawing::GetLayer(int index)
{
    assert(IsLayerIndex(index) && "figures without a layer name none");
    return m_layers[static_cast<std::size_t>(index)];
}

const CLayer& CDrawing::LayerAt(int index) const
{
    assert(IsLayerIndex(index) && "figures without a layer name none");
    return m_layers[static_cast<std::size_t>(index)];
}
