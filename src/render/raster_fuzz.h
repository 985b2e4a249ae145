#pragma once

#include <cstdint>
#include <span>

// The bodies of the fuzz targets of the raster readers, shared by the libFuzzer programs under
// fuzz/ and by the tests that replay their seed files. Each takes any bytes as a file of its
// format, runs every reader of that format on them, and for a picture that loads checks that
// the DIB is consistent with its block and that it survives a write and a second read unchanged.
// A broken rule aborts, which the fuzzer reports as a crash; otherwise the result is 0.

int FuzzReadTga(std::span<const std::uint8_t> bytes);
int FuzzReadPng(std::span<const std::uint8_t> bytes);
int FuzzReadTiff(std::span<const std::uint8_t> bytes);
/// The .bmp reader of the image classes and the RGB-buffer reader of the exports.
int FuzzReadBmp(std::span<const std::uint8_t> bytes);
/// The GIF reader of the image classes, with the GIF writer for the round trip.
int FuzzReadGif(std::span<const std::uint8_t> bytes);
/// The JPEG reader; a picture that loads is also written as JPEG and read again.
int FuzzReadJpeg(std::span<const std::uint8_t> bytes);
/// Any bytes as a packed DIB in a global block (as the program's files store bitmaps): the
/// conversion to a device bitmap and, for a bitmap that is made, back to a packed DIB.
int FuzzConvertDib(std::span<const std::uint8_t> bytes);
