#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// From starting the kavrel process to its first painted window (offscreen platform). The program
// closes itself right after that paint when KAVREL_EXIT_AFTER_SHOW is set; the benchmark measures
// the whole run to the exit, and reports the program's own figure from entry to first paint.
void BM_ProcessStartToShownWindow(benchmark::State& state)
{
    const QString program = QCoreApplication::applicationDirPath() + "/kavrel";
    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("HOME", home.path());
    env.insert("XDG_DATA_HOME", home.path() + "/.local/share");
    env.insert("KAVREL_EXIT_AFTER_SHOW", "1");
    const QRegularExpression shown(QStringLiteral("shown after ([0-9.]+) ms"));
    double inProgram = 0;
    int runs = 0;
    for (auto _ : state) {
        QProcess kavrel;
        kavrel.setProcessEnvironment(env);
        kavrel.start(program, {});
        if (!kavrel.waitForFinished(30000) || kavrel.exitCode() != 0) {
            state.SkipWithError("kavrel did not start and close");
            break;
        }
        const QRegularExpressionMatch m = shown.match(QString::fromLocal8Bit(kavrel.readAllStandardError()));
        if (m.hasMatch()) {
            inProgram += m.captured(1).toDouble();
            ++runs;
        }
    }
    if (runs > 0)
        state.counters["entry_to_paint_ms"] = inProgram / runs;
}
BENCHMARK(BM_ProcessStartToShownWindow)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
