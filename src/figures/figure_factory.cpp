/*
 * Turns a stored integer code into a newly allocated concrete figure, handed to the caller as sole
 * owner through the base class pointer.
 */
#include "figures/figure_factory.h"

#include "figure/figure_types.h"
#include "figures/connector_figure.h"
#include "figures/group_figure.h"
#include "figures/guide_figure.h"
#include "figures/metafile_figure.h"
#include "figures/ole_figure.h"
#include "figures/picture_figure.h"
#include "geometry/figure/geometry_figure.h"

std::unique_ptr<CFigure> CreateFigureOfType(std::int32_t typeCode)
{
    // The cast checks nothing: a code without a case, such as 0 or 8, falls to the default and
    // yields null, so callers must test the result.
    switch (static_cast<FigureType>(typeCode)) {
    case FigureType::Group: return std::make_unique<CGroupFigure>();
    case FigureType::Geometry:
        return std::make_unique<CGeometryFigure>(CGeometryFigure::ForReading{});
    case FigureType::Picture: return std::make_unique<CPictureFigure>();
    case FigureType::Guide: return std::make_unique<CGuideFigure>();
    case FigureType::Connector:
        // The connector's constructor takes the same tag type as the geometry figure's.
        return std::make_unique<CConnectorFigure>(CGeometryFigure::ForReading{});
    case FigureType::OleObject: return std::make_unique<COleFigure>();
    case FigureType::Metafile: return std::make_unique<CMetafileFigure>();
    default: return nullptr;
    }
}
