// The vertices of a geometry figure that a selection marks, deleted as one command.

#include "geometry/figure/geometry_figure.h"

namespace {

constexpr int kMarkedVertices = 0;

} // namespace

BOOL CGeometryFigure::DeleteMarkedParts(std::span<const int> marks, int state)
{
    if (state != kMarkedVertices)
        return CFigure::DeleteMarkedParts(marks, state);
    VertexList vertices;
    for (std::size_t i = 0; i + 2 < marks.size(); i += 3)
        vertices.push_back(VertexRef{marks[i], marks[i + 1], 0});
    return DeletePoints(vertices, kMarkedVertices);
}
