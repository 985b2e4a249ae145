#pragma once

#include "platform/win_types.h"

#include <string>
#include <vector>

/// What is wrong with an EPS text as a conforming reader sees it: the version line, the header
/// comments with an integer %%BoundingBox before %%EndComments, lines under 256 characters of
/// printable 7-bit text, balanced gsave and grestore outside strings and comments, a showpage
/// for every %%Page, and %%EOF at the end. Empty when nothing is wrong.
std::vector<std::string> FindEpsProblems(const std::string& text);

/// The four integers of the %%BoundingBox comment; empty when there is none.
std::vector<int> ReadBoundingBox(const std::string& text);

/// The four numbers of the %%HiResBoundingBox comment; empty when there is none.
std::vector<double> ReadHiResBoundingBox(const std::string& text);

/// What a shell command wrote to its output and error streams, and its exit status (-1 when
/// it did not end normally).
struct CCommandResult {
    int status = -1;
    std::string output;
};

CCommandResult RunCommand(const std::string& command);

/// Whether Ghostscript ("gs") can be run; the tests that need it skip without it.
bool HasGhostscript();

/// Ghostscript on an EPS file: quiet, safe, cropped to the file's bounding box.
CCommandResult RunGhostscript(const std::string& eps, const std::string& device,
                              const std::string& output, int resolution);

/// A binary PPM picture as Ghostscript's ppmraw device writes it.
struct CPixmap {
    int width = 0;
    int height = 0;
    std::string pixels;

    COLORREF At(int x, int y) const;
    /// How many pixels of the rectangle have the colour.
    int Count(int left, int top, int right, int bottom, COLORREF color) const;
};

/// The picture of a PPM file; empty when the file is not one.
CPixmap ReadPpm(const std::string& path);

std::string ReadWholeFile(const std::string& path);
