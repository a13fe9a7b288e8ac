#pragma once

#include <cstddef>
#include <cstdint>

// The general image loader lives in a module of its own ("turnloader.so" beside the tool), loaded
// only for inputs the tool cannot turn straight from the file: the common plain bitmap then starts
// without the cost of loading Qt.
extern "C" {

struct TurnLoadedImage {
    const std::uint8_t* Top;     // row 0 is the top row
    std::ptrdiff_t Stride;
    int Width;
    int Height;
    int BytesPerPixel;           // 3: B, G, R; 4: B, G, R, A
    int XPixelsPerMetre;
    int YPixelsPerMetre;
    void* Owner;                 // for TurnFreeImage
};

// Reads any image Qt can read. Returns 1 and fills `out` on success, 0 otherwise.
int TurnLoadImage(const char* path, TurnLoadedImage* out);
void TurnFreeImage(TurnLoadedImage* image);

using TurnLoadImageFunction = int (*)(const char*, TurnLoadedImage*);
using TurnFreeImageFunction = void (*)(TurnLoadedImage*);
}
