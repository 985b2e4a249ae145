#pragma once

#include <cstdint>
#include <memory>

class CFigure;

/// An empty figure of the kind a stored type code names, made with the kind's reading
/// constructor where it has one and its default constructor otherwise, as the readers of member
/// lists and library items make them before the figure reads itself. None for a code that names no kind (outside 1 to 7) or a kind not offered.
[[nodiscard]] std::unique_ptr<CFigure> CreateFigureOfType(std::int32_t typeCode);
