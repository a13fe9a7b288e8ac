#include "support/unprivileged.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <grp.h>
#include <linux/capability.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace kavrel::test {

namespace {

enum class Drop { ToNobody, ToNobodyKeepingReach, Capabilities };

constexpr int kChildSetupFailed = 125;

// After a change of user with PR_SET_KEEPCAPS: keeps, for this process and what it starts, the
// right to read and search every folder (or, where the system withholds that one, to pass over
// permissions altogether); the other privileges are gone with the user.
bool KeepReach()
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    if (::syscall(SYS_capget, &header, data) != 0)
        return false;
    for (const int cap : {CAP_DAC_READ_SEARCH, CAP_DAC_OVERRIDE}) {
        const __u32 bit = 1u << (cap % 32);
        if (!(data[cap / 32].permitted & bit))
            continue;
        __user_cap_data_struct kept[2]{};
        kept[cap / 32].permitted = kept[cap / 32].effective = kept[cap / 32].inheritable = bit;
        return ::syscall(SYS_capset, &header, kept) == 0
            && ::prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_RAISE, cap, 0, 0) == 0;
    }
    return false;
}

struct ChildRun {
    int Exit = -1;
    QString Output;
};

ChildRun RunChild(const QString& program, const QStringList& args, const QString& folder, Drop drop, uid_t uid,
    gid_t gid)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), folder);
    env.insert(QStringLiteral("TMPDIR"), folder);
    env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    env.remove(QStringLiteral("XDG_DATA_HOME"));
    child.setProcessEnvironment(env);
    child.setWorkingDirectory(folder);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.setChildProcessModifier([drop, uid, gid] {
        bool ok = true;
        if (drop == Drop::ToNobody) {
            ok = ::setgroups(0, nullptr) == 0 && ::setresgid(gid, gid, gid) == 0 && ::setresuid(uid, uid, uid) == 0;
        } else if (drop == Drop::ToNobodyKeepingReach) {
            ok = ::prctl(PR_SET_KEEPCAPS, 1, 0, 0, 0) == 0 && ::setgroups(0, nullptr) == 0
                && ::setresgid(gid, gid, gid) == 0 && ::setresuid(uid, uid, uid) == 0 && KeepReach();
        } else {
            // Still root, but without what lets root pass over the permission bits, for this
            // program and whatever it starts.
            ok = ::prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE, 0, 0, 0) == 0
                && ::prctl(PR_CAPBSET_DROP, CAP_DAC_READ_SEARCH, 0, 0, 0) == 0;
        }
        if (!ok)
            ::_exit(kChildSetupFailed);
    });
    child.start(program, args);
    ChildRun run;
    if (!child.waitForStarted(30000))
        return run;
    child.waitForFinished(280000);
    run.Exit = child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
    run.Output = QString::fromLocal8Bit(child.readAll());
    return run;
}

// Runs the current test again as "nobody" in a child, or, where that user cannot start the test
// program, in the fallback way.
UnprivilegedRun Rerun(Drop fallback)
{
    UnprivilegedRun result;
    if (::geteuid() != 0)
        return result;
    result.RunHere = false;
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    const passwd* nobody = ::getpwnam("nobody");
    if (!test || !nobody) {
        result.Skipped = true;
        result.Why = QStringLiteral("running as root, and there is no user \"nobody\" to run this test as");
        return result;
    }
    const QString filter = QStringLiteral("--gtest_filter=%1.%2").arg(test->test_suite_name(), test->name());
    const QString program = QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));

    // A folder of the child's own, for its home and temporary files.
    QByteArray folderName = QFile::encodeName(QDir::tempPath() + QStringLiteral("/kavrel-unprivileged-XXXXXX"));
    if (!::mkdtemp(folderName.data())) {
        result.Skipped = true;
        result.Why = QStringLiteral("no temporary folder for the unprivileged run");
        return result;
    }
    const QString folder = QFile::decodeName(folderName);

    if (::chown(folderName.constData(), nobody->pw_uid, nobody->pw_gid) != 0) {
        QDir(folder).removeRecursively();
        result.Skipped = true;
        result.Why = QStringLiteral("no folder could be handed to \"nobody\"");
        return result;
    }
    ChildRun run = RunChild(program, {filter}, folder, Drop::ToNobody, nobody->pw_uid, nobody->pw_gid);
    // 126: the system would not start the program for that user (a build nobody may reach).
    if (run.Exit == 126 || run.Exit == 127 || run.Exit == kChildSetupFailed || run.Exit == -1) {
        if (fallback == Drop::Capabilities) {
            (void)::chown(folderName.constData(), 0, 0);
            run = RunChild(program, {filter}, folder, fallback, 0, 0);
        } else {
            run = RunChild(program, {filter}, folder, fallback, nobody->pw_uid, nobody->pw_gid);
        }
    }
    // Whatever the child left, folders it shut against itself included: root removes them.
    QDir(folder).removeRecursively();

    if (run.Exit == kChildSetupFailed) {
        result.Skipped = true;
        result.Why = fallback == Drop::Capabilities
            ? QStringLiteral("running as root, and neither another user nor fewer rights could be taken")
            : QStringLiteral("running as root, and the test program could not be started as another user");
        return result;
    }
    // A skipped test passes none: gtest says "[  PASSED  ] 0 tests" and "[  SKIPPED ] 1 test".
    if (run.Exit == 0 && run.Output.contains(QStringLiteral("[  SKIPPED ] 1 test"))) {
        result.Skipped = true;
        result.Why = QStringLiteral("skipped when run without privileges: ") + run.Output.right(2000);
        return result;
    }
    const bool passed = run.Exit == 0 && run.Output.contains(QStringLiteral("[  PASSED  ] 1 test"));
    if (!passed)
        ADD_FAILURE() << "the test failed when run without privileges (exit " << run.Exit << "):\n"
                      << run.Output.toStdString();
    return result;
}

} // namespace

UnprivilegedRun RerunUnprivileged()
{
    return Rerun(Drop::Capabilities);
}

UnprivilegedRun RerunAsAnotherUser()
{
    return Rerun(Drop::ToNobodyKeepingReach);
}

} // namespace kavrel::test
