// The rotation tool against cp on the same 6000 x 4000 24-bit bitmap (72 MB), side by side,
// and the whole hand-over round trip for an A4 page scanned at 600 dpi.

#include "images/quarterturn.h"

#include <QCoreApplication>
#include <QImage>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

extern char** environ;

namespace {

struct Timing {
    double Wall = 0; // seconds
    double Cpu = 0;  // user + system seconds of the child
};

double ChildrenCpu()
{
    rusage usage {};
    getrusage(RUSAGE_CHILDREN, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Starts a program the same way for both contenders and waits for it.
Timing Run(const std::vector<std::string>& command)
{
    std::vector<char*> argv;
    for (const auto& part : command)
        argv.push_back(const_cast<char*>(part.c_str()));
    argv.push_back(nullptr);
    const double cpuBefore = ChildrenCpu();
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    int status = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0 || waitpid(pid, &status, 0) != pid
        || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s failed\n", argv[0]);
        std::exit(1);
    }
    const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - start;
    return {wall.count(), ChildrenCpu() - cpuBefore};
}

// A picture of random pixels written straight as a bitmap file, the way a scan would arrive.
void WriteRandomBitmap(const QString& path, int width, int height)
{
    QImage picture(width, height, QImage::Format_RGB888);
    auto* random = QRandomGenerator::global();
    for (int y = 0; y < height; ++y)
        random->fillRange(reinterpret_cast<quint32*>(picture.scanLine(y)), picture.bytesPerLine() / 4);
    picture.save(path, "BMP");
}

void BM_TurnAgainstCp(benchmark::State& state)
{
    QTemporaryDir dir;
    const std::string source = dir.filePath("big.bmp").toStdString();
    const std::string copy = dir.filePath("copy.bmp").toStdString();
    WriteRandomBitmap(dir.filePath("big.bmp"), 6000, 4000);
    const std::string turn = kavrel::TurnProgramPath().toStdString();
    Run({"/bin/cp", source, copy}); // warm the file cache for both
    Timing cp;
    Timing turned;
    for (auto _ : state) {
        const Timing c = Run({"/bin/cp", source, copy});
        const Timing t = Run({turn, source});
        cp.Wall += c.Wall;
        cp.Cpu += c.Cpu;
        turned.Wall += t.Wall;
        turned.Cpu += t.Cpu;
        state.SetIterationTime(t.Wall);
    }
    const double n = double(state.iterations());
    state.counters["cp_ms"] = 1000 * cp.Wall / n;
    state.counters["turn_ms"] = 1000 * turned.Wall / n;
    state.counters["ratio"] = turned.Wall / cp.Wall;
    state.counters["cpu_ratio"] = cp.Cpu > 0 ? turned.Cpu / cp.Cpu : 0;
}
BENCHMARK(BM_TurnAgainstCp)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

// Writing the hand-over file, the tool, and reading the result back: the rotation command
// without the redraw.
void BM_QuarterTurnA4At600Dpi(benchmark::State& state)
{
    QTemporaryDir dir;
    QImage page(4960, 7016, QImage::Format_RGB32);
    page.fill(0xFFF0F0E8);
    for (int y = 0; y < page.height(); y += 7)
        std::fill_n(reinterpret_cast<quint32*>(page.scanLine(y)), page.width(), 0xFF203040u);
    const QString handOver = dir.filePath(kavrel::kUnderlayHandOverName);
    for (auto _ : state) {
        const kavrel::TurnResult result = kavrel::RunQuarterTurn(page, handOver, true);
        if (!result.Ok()) {
            state.SkipWithError("the turn failed");
            break;
        }
        benchmark::DoNotOptimize(result.Image.constBits());
    }
}
BENCHMARK(BM_QuarterTurnA4At600Dpi)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv); // the tool is found beside this program
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
