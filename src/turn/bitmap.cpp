#include "bitmap.h"

#include "common/wholefile.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <csetjmp>
#include <csignal>
#include <dirent.h>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#ifdef __SSSE3__
#include <tmmintrin.h>
#endif

namespace turn {

namespace {

// No picture this large is real; refusing it up front keeps a forged header from costing memory.
constexpr std::int64_t kMaxPixels = std::int64_t(1) << 28;
constexpr std::int64_t kMaxSide = 1 << 17;

std::uint16_t U16(const std::uint8_t* p) { return std::uint16_t(p[0] | (p[1] << 8)); }
std::uint32_t U32(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16)
        | (std::uint32_t(p[3]) << 24);
}
void Put16(std::uint8_t*& p, std::uint32_t v) { p[0] = v & 0xFF; p[1] = (v >> 8) & 0xFF; p += 2; }
void Put32(std::uint8_t*& p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = (v >> (8 * i)) & 0xFF;
    p += 4;
}

std::int64_t RowBytes(std::int64_t width, int bitsPerPixel) { return (width * bitsPerPixel + 31) / 32 * 4; }

// Destination file rows run bottom-up: file row f holds destination row Hd - 1 - f. Clockwise sends
// source (x, y) to (Hs - 1 - y, x), counter-clockwise to (y, Hd - 1 - x). So file row f is one source
// column (Hd - 1 - f clockwise, f otherwise), and its pixel i comes from source row Hs - 1 - i
// clockwise, i otherwise: RowOf(i)[ColumnOf(f)].
struct Walk {
    Walk(const PixelView& s, bool clockwise)
        : First(clockwise ? s.Top + std::ptrdiff_t(s.Height - 1) * s.Stride : s.Top)
        , Step(clockwise ? -s.Stride : s.Stride)
        , Width(s.Width)
        , Clockwise(clockwise)
    {
    }
    const std::uint8_t* RowOf(int i) const { return First + std::ptrdiff_t(i) * Step; }
    int ColumnOf(int f) const { return Clockwise ? Width - 1 - f : f; }

    const std::uint8_t* First;
    std::ptrdiff_t Step;
    int Width;
    bool Clockwise;
};

// One band of file rows [first, first + rows), pixels [from, to) of each, a pixel at a time.
// Four source rows go together, so that each destination row gets four neighbouring pixels in one
// wider store instead of four narrow ones.
template <int Bpp>
void TurnPlain(const Walk& w, int first, int rows, int from, int to, std::uint8_t* band, std::size_t bandStride)
{
    const std::ptrdiff_t step = w.Clockwise ? -Bpp : Bpp;
    const std::ptrdiff_t column = std::ptrdiff_t(w.ColumnOf(first)) * Bpp;
    int i = from;
    for (; i + 4 <= to; i += 4) {
        const std::uint8_t* in[4] = {w.RowOf(i) + column, w.RowOf(i + 1) + column, w.RowOf(i + 2) + column,
            w.RowOf(i + 3) + column};
        std::uint8_t* out = band + std::size_t(i) * Bpp;
        std::ptrdiff_t offset = 0;
        for (int r = 0; r < rows; ++r, offset += step, out += bandStride) {
            std::uint8_t four[4 * Bpp];
            for (int k = 0; k < 4; ++k)
                std::memcpy(four + k * Bpp, in[k] + offset, Bpp);
            std::memcpy(out, four, sizeof four);
        }
    }
    for (; i < to; ++i) {
        const std::uint8_t* in = w.RowOf(i) + column;
        std::uint8_t* out = band + std::size_t(i) * Bpp;
        for (int r = 0; r < rows; ++r, in += step, out += bandStride)
            std::memcpy(out, in, Bpp);
    }
}

#ifdef __SSSE3__
// 8 x 8 blocks of 3-byte pixels: each source row's 8 pixels are widened to 4 bytes, the two 4 x 4
// halves swapped over as 32-bit words in registers, and each destination row narrowed back to
// 24 bytes and stored in one go.
void TurnBand3(const Walk& w, int first, int rows, std::uint8_t* band, std::size_t bandStride, int height)
{
    const __m128i widen = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    const __m128i narrowLow = _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    const __m128i narrowJoin = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0, 1, 2, 4);
    const __m128i narrowHigh = _mm_setr_epi8(5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1, -1, -1, -1, -1);
    const int fullRows = rows & ~7;
    const int fullPixels = height & ~7;
    // The band's bytes within each source row. Source rows lie far apart, so the hardware sees no
    // stream to fetch ahead; the rows a few blocks on are asked for by hand.
    const std::ptrdiff_t spanStart = std::ptrdiff_t(std::min(w.ColumnOf(first), w.ColumnOf(first + rows - 1))) * 3;
    const std::ptrdiff_t spanBytes = std::ptrdiff_t(rows) * 3;
    constexpr int ahead = 16;
    for (int i = 0; i < fullPixels; i += 8) {
        const std::uint8_t* in[8];
        for (int k = 0; k < 8; ++k)
            in[k] = w.RowOf(i + k);
        if (i + ahead + 8 <= height)
            for (int k = 0; k < 8; ++k) {
                const std::uint8_t* row = w.RowOf(i + ahead + k) + spanStart;
                for (std::ptrdiff_t b = 0; b < spanBytes + 63; b += 64)
                    _mm_prefetch(reinterpret_cast<const char*>(row + std::min(b, spanBytes - 1)), _MM_HINT_T0);
            }
        std::uint8_t* out = band + std::size_t(i) * 3;
        for (int r = 0; r < fullRows; r += 8, out += 8 * bandStride) {
            // The block's leftmost source column; clockwise, destination row r takes its last one.
            const std::ptrdiff_t column = std::ptrdiff_t(w.Clockwise ? w.ColumnOf(first + r + 7) : first + r) * 3;
            __m128i low[8];
            __m128i high[8];
            for (int k = 0; k < 8; ++k) {
                const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in[k] + column));
                const __m128i b = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(in[k] + column + 16));
                low[k] = _mm_shuffle_epi8(a, widen);
                high[k] = _mm_shuffle_epi8(_mm_alignr_epi8(b, a, 12), widen);
            }
            // columns[j][0] holds pixel j of source rows 0-3, columns[j][1] of rows 4-7.
            __m128i columns[8][2];
            for (int half = 0; half < 2; ++half) {
                for (int side = 0; side < 2; ++side) {
                    const __m128i* q = (side == 0 ? low : high) + 4 * half;
                    const __m128i t0 = _mm_unpacklo_epi32(q[0], q[1]);
                    const __m128i t1 = _mm_unpacklo_epi32(q[2], q[3]);
                    const __m128i t2 = _mm_unpackhi_epi32(q[0], q[1]);
                    const __m128i t3 = _mm_unpackhi_epi32(q[2], q[3]);
                    columns[4 * side + 0][half] = _mm_unpacklo_epi64(t0, t1);
                    columns[4 * side + 1][half] = _mm_unpackhi_epi64(t0, t1);
                    columns[4 * side + 2][half] = _mm_unpacklo_epi64(t2, t3);
                    columns[4 * side + 3][half] = _mm_unpackhi_epi64(t2, t3);
                }
            }
            for (int j = 0; j < 8; ++j) {
                std::uint8_t* o = out + std::size_t(w.Clockwise ? 7 - j : j) * bandStride;
                const __m128i front = _mm_or_si128(
                    _mm_shuffle_epi8(columns[j][0], narrowLow), _mm_shuffle_epi8(columns[j][1], narrowJoin));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(o), front);
                _mm_storel_epi64(reinterpret_cast<__m128i*>(o + 16), _mm_shuffle_epi8(columns[j][1], narrowHigh));
            }
        }
    }
    // What the blocks leave over: the last source rows, and the band's last few file rows.
    if (fullPixels < height && fullRows > 0)
        TurnPlain<3>(w, first, fullRows, fullPixels, height, band, bandStride);
    if (fullRows < rows)
        TurnPlain<3>(w, first + fullRows, rows - fullRows, 0, height, band + fullRows * bandStride, bandStride);
}
#endif

// Fills file rows [first, first + rows) into `band`.
template <int Bpp>
void TurnBand(const PixelView& s, bool clockwise, int first, int rows, std::uint8_t* band, std::size_t bandStride)
{
    const Walk w(s, clockwise);
#ifdef __SSSE3__
    if constexpr (Bpp == 3) {
        TurnBand3(w, first, rows, band, bandStride, s.Height);
        return;
    }
#endif
    TurnPlain<Bpp>(w, first, rows, 0, s.Height, band, bandStride);
}

// A mapped input cut short by someone else while we read it raises SIGBUS; that ends the turn
// as a failure instead of the program.
sigjmp_buf busJump;

void OnBusError(int) { siglongjmp(busJump, 1); }

std::vector<std::uint8_t> Header(int width, int height, bool alpha, std::size_t imageBytes, int xppm, int yppm)
{
    const std::uint32_t infoSize = alpha ? 124 : 40;
    std::vector<std::uint8_t> h(14 + infoSize, 0);
    std::uint8_t* p = h.data();
    *p++ = 'B';
    *p++ = 'M';
    Put32(p, std::uint32_t(14 + infoSize + imageBytes));
    Put32(p, 0);
    Put32(p, 14 + infoSize);
    Put32(p, infoSize);
    Put32(p, std::uint32_t(width));
    Put32(p, std::uint32_t(height));
    Put16(p, 1);
    Put16(p, alpha ? 32 : 24);
    Put32(p, alpha ? 3 : 0); // bit fields carry the alpha mask; plain RGB otherwise
    Put32(p, std::uint32_t(imageBytes));
    Put32(p, std::uint32_t(xppm));
    Put32(p, std::uint32_t(yppm));
    Put32(p, 0);
    Put32(p, 0);
    if (alpha) {
        Put32(p, 0x00FF0000);
        Put32(p, 0x0000FF00);
        Put32(p, 0x000000FF);
        Put32(p, 0xFF000000);
        Put32(p, 0x73524742); // sRGB
        p += 36 + 12;         // end points and gamma: unused for sRGB
        Put32(p, 4);          // rendering intent: pictures
    }
    return h;
}

} // namespace

bool FileBytes::Open(const std::string& path)
{
    Release();
    // Without waiting: a FIFO would otherwise block the open until someone writes to it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
        // Mapped rather than read: the pages come straight from the file cache, with no copy and
        // no fresh memory to fault in.
        void* p = ::mmap(nullptr, std::size_t(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
        if (p != MAP_FAILED) {
            Data = static_cast<const std::uint8_t*>(p);
            Size = std::size_t(st.st_size);
        }
    }
    ::close(fd);
    return Data != nullptr;
}

void FileBytes::Prefetch()
{
    // Mapping all pages at once costs far less than one fault per page later on.
#ifdef MADV_POPULATE_READ
    if (Data)
        ::madvise(const_cast<std::uint8_t*>(Data), Size, MADV_POPULATE_READ);
#endif
}

void FileBytes::Release()
{
    if (Data)
        ::munmap(const_cast<std::uint8_t*>(Data), Size);
    Data = nullptr;
    Size = 0;
}

BmpProbe ProbeBitmap(const FileBytes& file, PixelView& view)
{
    const std::uint8_t* d = file.Data;
    if (file.Size < 2 || d[0] != 'B' || d[1] != 'M')
        return BmpProbe::Loader;
    if (file.Size < 14 + 12)
        return BmpProbe::Refused;
    const std::uint32_t offset = U32(d + 10);
    const std::uint32_t infoSize = U32(d + 14);
    std::int64_t width = 0;
    std::int64_t height = 0;
    int bits = 0;
    std::uint32_t compression = 0;
    if (infoSize == 12) {
        width = U16(d + 18);
        height = U16(d + 20);
        bits = U16(d + 24);
    } else {
        if (infoSize < 40 || file.Size < 14 + 40)
            return BmpProbe::Refused;
        width = std::int32_t(U32(d + 18));
        height = std::int32_t(U32(d + 22));
        bits = U16(d + 28);
        compression = U32(d + 30);
        view.XPixelsPerMetre = std::int32_t(U32(d + 38));
        view.YPixelsPerMetre = std::int32_t(U32(d + 42));
    }
    const bool topDown = height < 0;
    if (topDown)
        height = -height;
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide || width * height > kMaxPixels)
        return BmpProbe::Refused;
    // Uncompressed data must all be there; compressed data can only be checked while decoding.
    const bool compressed = compression == 1 || compression == 2 || compression == 4 || compression == 5;
    const std::int64_t stride = RowBytes(width, bits);
    if (!compressed && (bits == 0 || std::int64_t(offset) + stride * height > std::int64_t(file.Size)))
        return BmpProbe::Refused;
    // Run-length data packs at most 255 pixels into two bytes; a header promising far more than
    // that from the bytes present is not worth the memory it would take.
    if (compressed && width * height > std::int64_t(file.Size) * 1024)
        return BmpProbe::Refused;
    // In 64 bits: a header size near 4 GiB must not wrap round to a small one.
    if (bits != 24 || compression != 0 || infoSize == 12 || std::int64_t(offset) < 14 + std::int64_t(infoSize))
        return BmpProbe::Loader;
    view.Width = int(width);
    view.Height = int(height);
    view.BytesPerPixel = 3;
    if (topDown) {
        view.Top = d + offset;
        view.Stride = stride;
    } else {
        view.Top = d + offset + (height - 1) * stride;
        view.Stride = -stride;
    }
    return BmpProbe::Direct;
}

namespace {

// Header and pixel rows into the file being written; false on any write error.
bool WriteBitmap(kavrel::wholefile::Writer& file, const PixelView& s, bool clockwise)
{
    const bool alpha = s.BytesPerPixel == 4;
    if (!alpha && s.BytesPerPixel != 3)
        return false;
    const int wd = s.Height;
    const int hd = s.Width;
    const std::size_t stride = std::size_t(RowBytes(wd, alpha ? 32 : 24));
    const auto header = Header(wd, hd, alpha, stride * std::size_t(hd), s.YPixelsPerMetre, s.XPixelsPerMetre);

    // The whole file's blocks taken at once: a full disk shows before any work is done, and the
    // file system need not write the data out at the rename (ext4 does so for data whose blocks
    // are still to be allocated when it replaces a file).
    const std::size_t total = header.size() + stride * std::size_t(hd);
    if (::fallocate(file.Fd(), 0, 0, off_t(total)) != 0 && (errno == ENOSPC || errno == EDQUOT))
        return false;
    if (file.Write(header.data(), header.size()) != 0)
        return false;

    // Bands of whole destination rows, about a megabyte each: they stay in the cache between being
    // filled and being copied into the file, and each source row gives a few cache lines to a band.
    // The output never has to be held whole.
    const int bandRows = int(std::min<std::size_t>(std::size_t(hd), std::max<std::size_t>(8, (1u << 20) / stride / 8 * 8)));
    std::unique_ptr<std::uint8_t[]> band(new (std::nothrow) std::uint8_t[stride * std::size_t(bandRows)]);
    if (!band)
        return false;
    const std::size_t padding = stride - std::size_t(wd) * s.BytesPerPixel;
    for (int r = 0; r < bandRows; ++r)
        std::memset(band.get() + std::size_t(r + 1) * stride - padding, 0, padding);

    for (int first = 0; first < hd; first += bandRows) {
        const int rows = std::min(bandRows, hd - first);
        if (alpha)
            TurnBand<4>(s, clockwise, first, rows, band.get(), stride);
        else
            TurnBand<3>(s, clockwise, first, rows, band.get(), stride);
        if (file.Write(band.get(), stride * std::size_t(rows)) != 0)
            return false;
    }
    return true;
}

} // namespace

bool WriteTurned(const PixelView& s, bool clockwise, const std::string& outputPath)
{
    // Written beside the target under another name, then renamed over it, as kavrel writes its
    // files: nobody ever sees a half-written output, and a later run removes what a killed one
    // left. Not forced to disk: kavrel reads the hand-over file back at once and deletes it.
    kavrel::wholefile::Writer file;
    kavrel::wholefile::Writer::Options options;
    options.Sync = false;
    if (file.Open(outputPath, options) != 0)
        return false;

    struct sigaction guard {};
    struct sigaction previous {};
    guard.sa_handler = OnBusError;
    sigemptyset(&guard.sa_mask);
    ::sigaction(SIGBUS, &guard, &previous);
    volatile bool ok = false;
    if (sigsetjmp(busJump, 1) == 0)
        ok = WriteBitmap(file, s, clockwise);
    ::sigaction(SIGBUS, &previous, nullptr);

    if (!ok) {
        file.Cancel();
        return false;
    }
    return file.Commit() == 0;
}

} // namespace turn
