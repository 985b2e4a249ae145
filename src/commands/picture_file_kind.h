#pragma once

/// The kinds of picture files that Insert Picture and File Open read, each with its reader.
struct PictureFileKind {
    static constexpr int Bmp = 1;
    static constexpr int Wmf = 2;
    static constexpr int Emf = 3;
    static constexpr int JpegGif = 4;
    static constexpr int Pict = 5;
    static constexpr int Vsd = 6; // no reader: nothing is inserted
    static constexpr int Dxf = 7;
    static constexpr int Tiff = 8;
    static constexpr int Png = 9;
    static constexpr int Tga = 10;
};
