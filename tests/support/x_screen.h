#pragma once

// Reading what the program showed on an X server (xvfb-run): window dumps of xwd, the PPM
// pictures the program writes, and the answers of xwininfo.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

struct CScreenImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels; // 0x00RRGGBB, rows from the top

    /// The pixel at (x, y); 0xFF000000 outside the image.
    std::uint32_t At(int x, int y) const
    {
        if (x < 0 || y < 0 || x >= width || y >= height)
            return 0xFF000000u;
        return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                      static_cast<std::size_t>(x)];
    }
};

/// A true-colour X window dump (xwd) in Z format; FALSE for anything else.
bool ReadXwd(const std::filesystem::path& path, CScreenImage& image);

/// A binary PPM (P6, maximum 255) as the program writes it.
bool ReadPpm(const std::filesystem::path& path, CScreenImage& image);

/// The lines of a text file.
std::vector<std::string> ReadLines(const std::filesystem::path& path);

/// Whether the window tree (xwininfo -root -tree) holds a window of exactly this name.
bool HasWindowNamed(const std::filesystem::path& tree, const std::string& name);

/// A number of xwininfo's answer for one window ("  Width: 1024"); -1 when missing.
int WindowInfo(const std::filesystem::path& info, const std::string& label);

/// Fails the test unless xvfb-run, xwd and xwininfo are installed (scripts/deps).
void RequireXTools();
