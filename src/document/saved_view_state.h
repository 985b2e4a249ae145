#pragma once

#include <array>

/// The grid, snap and glue settings of a drawing view as the document's file keeps them, with
/// the page-setup number read with them. A document holds one after reading a file until a
/// drawing view takes the settings over.
struct CSavedViewState {
    double pageSetup = 0.0;   // the packed page-setup number as read
    double pageOffsetY = 0.0; // the view's vertical page offset; stored and read, used by none
    std::array<double, 4> gridLengths{};
    std::array<int, 4> gridOptions{1, 1, 1, 0};
    int snapOn = 1;
    std::array<int, 7> snapOptions{0, 1, 0, 1, 0, 0, 1};
    int glueOn = 1;
    std::array<int, 5> glueOptions{0, 1, 0, 0, 1};

    friend bool operator==(const CSavedViewState&, const CSavedViewState&) = default;
};
