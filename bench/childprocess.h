#pragma once

// Measuring work in a child process: the memory a piece of work needs, and a whole run of the
// program (its time and peak memory), for the benchmarks that care about either.

#include <QCoreApplication>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace kavrel::bench {

// The peak of a child process that does the work once, less that of one that does nothing (a
// child starts with what the parent holds).
inline double PeakMiB(const std::function<void()>& work)
{
    const auto peak = [](const std::function<void()>& w) {
        const pid_t pid = fork();
        if (pid == 0) {
            w();
            _exit(0);
        }
        int status = 0;
        rusage usage{};
        if (pid < 0 || wait4(pid, &status, 0, &usage) != pid)
            return 0.0;
        return static_cast<double>(usage.ru_maxrss) / 1024;
    };
    return peak(work) - peak([] {});
}

struct ProcessRun {
    bool Ok = false;        // started and exited with 0
    double Seconds = 0;
    double PeakMiB = 0;
};

// Runs a program with its standard output thrown away.
inline ProcessRun RunProcess(const std::vector<std::string>& command)
{
    std::vector<char*> argv;
    for (const std::string& part : command)
        argv.push_back(const_cast<char*>(part.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    ProcessRun run;
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    int status = 0;
    rusage usage{};
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0 && wait4(pid, &status, 0, &usage) == pid) {
        run.Ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        run.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        run.PeakMiB = static_cast<double>(usage.ru_maxrss) / 1024;
    }
    posix_spawn_file_actions_destroy(&actions);
    return run;
}

// The program built beside the benchmark.
inline std::string Kavrel()
{
    return (QCoreApplication::applicationDirPath() + QStringLiteral("/kavrel")).toStdString();
}

} // namespace kavrel::bench
