#pragma once

#include "core/geometric_types.h"
#include "view/draw_context.h"

class CFigure;

/// A drawing context that renders an area of a page, or one figure, into a device other than
/// a view window (picture exports, previews, icons, the server item). Document points are
/// taken relative to the area origin, which maps to the device position of the context's
/// offsets, and the page size is the area's own rather than the drawing's.
///
/// A renderer binds the page and drawing, clears the scroll origin and offset, sets the area
/// origin and the page size (the drawing's page size times the drawing scale), the target's
/// pixels per unit and the zoom that fits the area, recalculates the scale, sets the change
/// rectangle to the target's pixel rectangle mapped back, gives the surface the target device
/// context, then draws the figure bound to this context and binds it back to its own.
class CAreaDrawContext : public CDrawContext {
public:
    CAreaDrawContext() = default;

    CDRect DeviceToDocRect(RECT rect) override;
    CDPoint& DeviceToDocPoint(CDPoint& point) override;
    RECT DocToDeviceRect(CDRect rect) override;
    POINT DocToDevicePoint(const CDPoint& point) override;
    void DocToDevicePoints(std::span<const CDPoint> points, std::span<POINT> device) override;
    CDPoint DocToDevicePointD(CDPoint point) override;
    CDPoint GetAreaOrigin() override { return m_AreaOrigin; }
    double GetPageWidth() override { return m_AreaPageWidth; }
    double GetPageHeight() override { return m_AreaPageHeight; }
    /// The centre of the area's page, in document units, from the area origin.
    CDPoint GetPageCenter() override;
    void SetPageWidth(double width) override { m_AreaPageWidth = width; }
    void SetPageHeight(double height) override { m_AreaPageHeight = height; }
    /// Moves the area origin to the top-left corner of the figure's turned box. The change
    /// rectangle, computed for the old origin, is widened by its copy shifted to the new one,
    /// so that it still covers the area to render.
    void IncludeFigure(CFigure* figure) override;

    void SetAreaOrigin(CDPoint origin) { m_AreaOrigin = origin; }

private:
    CDPoint m_AreaOrigin;
    double m_AreaPageWidth = 0.0; // set by every renderer before anything asks
    double m_AreaPageHeight = 0.0;
};
