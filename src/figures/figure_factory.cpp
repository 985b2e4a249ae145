#include "figures/figure_factory.h"

#include "figure/figure_types.h"
#include "figures/group_figure.h"
#include "figures/guide_figure.h"
#include "geometry/figure/geometry_figure.h"

std::unique_ptr<CFigure> CreateFigureOfType(std::int32_t typeCode)
{
    switch (static_cast<FigureType>(typeCode)) {
    case FigureType::Group: return std::make_unique<CGroupFigure>();
    case FigureType::Geometry: return std::make_unique<CGeometryFigure>();
    case FigureType::Guide: return std::make_unique<CGuideFigure>();
    // FIXME: the picture, connector, OLE object and metafile figures are made here
    // once their classes exist.
    default: return nullptr;
    }
}
