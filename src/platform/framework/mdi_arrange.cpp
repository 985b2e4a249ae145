#include "platform/framework/mdi_arrange.h"

#include <algorithm>
#include <cmath>

namespace {

// Edge i of `parts` equal parts of [from, to).
LONG Split(LONG from, LONG to, std::size_t i, std::size_t parts)
{
    const long long span = static_cast<long long>(to) - from;
    return static_cast<LONG>(from +
                             span * static_cast<long long>(i) / static_cast<long long>(parts));
}

} // namespace

std::vector<RECT> ArrangeCascade(const RECT& client, std::size_t count, int step)
{
    std::vector<RECT> places(count);
    if (count == 0)
        return places;
    const LONG width = std::max<LONG>(client.right - client.left, 0);
    const LONG height = std::max<LONG>(client.bottom - client.top, 0);
    step = std::max(step, 1);
    // Room for a few steps, but never less than two thirds of the client area.
    const auto steps = static_cast<LONG>(std::min<std::size_t>(count - 1, 8));
    const LONG sizeX = std::max(width * 2 / 3, width - step * steps);
    const LONG sizeY = std::max(height * 2 / 3, height - step * steps);
    LONG offset = 0;
    // The window at the bottom of the z-order comes first, the active one last.
    for (std::size_t i = 0; i < count; ++i) {
        if (offset > 0 && (offset + sizeX > width || offset + sizeY > height))
            offset = 0;
        places[count - 1 - i] = RECT{client.left + offset, client.top + offset,
                                     client.left + offset + sizeX, client.top + offset + sizeY};
        offset += step;
    }
    return places;
}

std::vector<RECT> ArrangeTiled(const RECT& client, std::size_t count, bool horizontal)
{
    std::vector<RECT> places;
    if (count == 0)
        return places;
    // Lanes run across the split direction: columns when side by side, rows when stacked.
    const std::size_t lanes =
        count <= 3 ? count : static_cast<std::size_t>(std::ceil(std::sqrt(double(count))));
    const std::size_t shortLane = count / lanes;
    const std::size_t longLanes = count % lanes; // the last lanes take one window more
    places.reserve(count);
    for (std::size_t lane = 0; lane < lanes; ++lane) {
        const std::size_t inLane = shortLane + (lane >= lanes - longLanes ? 1 : 0);
        for (std::size_t i = 0; i < inLane; ++i) {
            RECT place{};
            if (horizontal) {
                place.top = Split(client.top, client.bottom, lane, lanes);
                place.bottom = Split(client.top, client.bottom, lane + 1, lanes);
                place.left = Split(client.left, client.right, i, inLane);
                place.right = Split(client.left, client.right, i + 1, inLane);
            } else {
                place.left = Split(client.left, client.right, lane, lanes);
                place.right = Split(client.left, client.right, lane + 1, lanes);
                place.top = Split(client.top, client.bottom, i, inLane);
                place.bottom = Split(client.top, client.bottom, i + 1, inLane);
            }
            places.push_back(place);
        }
    }
    return places;
}
