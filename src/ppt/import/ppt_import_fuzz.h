#pragma once

#include <cstdint>
#include <span>

/// The whole import of a presentation held in memory as a compound file, into a new document,
/// with every picture of its store put into a picture and a metafile figure. Answers the page
/// count of the document, or -1 when the bytes are no presentation. Shared by the fuzz program
/// and the test that replays its seeds.
int FuzzImportPresentation(std::span<const std::uint8_t> bytes);
