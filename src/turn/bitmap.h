#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace turn {

// A block of pixels in memory: 3 bytes (B, G, R) or 4 bytes (B, G, R, A) each.
// Row 0 is the top row; Stride may be negative for data stored bottom-up.
struct PixelView {
    const std::uint8_t* Top = nullptr;
    std::ptrdiff_t Stride = 0;
    int Width = 0;
    int Height = 0;
    int BytesPerPixel = 3;
    int XPixelsPerMetre = 0;
    int YPixelsPerMetre = 0;
};

// The whole input file, mapped read-only.
class FileBytes {
public:
    FileBytes() = default;
    FileBytes(const FileBytes&) = delete;
    FileBytes& operator=(const FileBytes&) = delete;
    ~FileBytes() { Release(); }

    // Maps a regular file whole. False for directories, unreadable or empty files.
    bool Open(const std::string& path);
    // Brings the whole file in before it is used, once it is known to be worth it.
    void Prefetch();
    void Release();

    const std::uint8_t* Data = nullptr;
    std::size_t Size = 0;
};

enum class BmpProbe {
    Direct,   // plain 24-bit bitmap: turned straight from the file bytes
    Loader,   // another bitmap variant or another format: needs the general image loader
    Refused,  // a bitmap header that cannot be right (absurd size, data cut short)
};

// Looks at the file's header. For Direct, `view` describes the pixels inside `file`.
BmpProbe ProbeBitmap(const FileBytes& file, PixelView& view);

// Writes `source` turned by a quarter turn as a bitmap file: 24-bit, or 32-bit with alpha for
// 4-byte pixels. The file appears whole under `outputPath` or not at all.
bool WriteTurned(const PixelView& source, bool clockwise, const std::string& outputPath);

} // namespace turn
