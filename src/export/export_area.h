#pragma once

// The placing and sizing that every picture, metafile and EPS export shares, so that they
// cover the same document area for the same request.

#include "core/geometric_types.h"
#include "platform/win_types.h"

#include <vector>

class CAreaDrawContext;
class CDrawingViewLink;
class CFigure;
class CGroupFigure;
class CPage;
class CSchematDoc;
struct ImageExportRequest;

/// The figures a range draws besides the page as a whole: the root's children in page order,
/// without guides, and for the selection only the ones the view has selected.
std::vector<CFigure*> FiguresOfRange(CGroupFigure& root, int range, const CDrawingViewLink* view);

/// Binds the page to the active view's context and sets the area context up on the page's
/// area of the range: origin, width and height in document units (the page at the drawing's
/// scale, or the visible bounds of the figures or of the selection among the children of
/// `boundsRoot`, the page's root without one). FALSE without a page or for a range outside 0
/// to 2.
BOOL PlaceExportArea(CSchematDoc& document, CPage* page, int range, CAreaDrawContext& area,
                     CDPoint& origin, double& width, double& height,
                     CGroupFigure* boundsRoot = nullptr);

/// PlaceExportArea for the request, then its size: stretched onto m_Width x m_Height, or
/// following m_Zoom plus a pixel on each side. Sets m_AreaOrigin. FALSE for a request that
/// cannot be drawn (no page, a bad range, no pixels or more than kMaxExportPixels).
BOOL PrepareExportArea(CSchematDoc& document, ImageExportRequest& request, CAreaDrawContext& area,
                       SIZE& picture);
