#pragma once

#include <QString>

// Tests of what a user may not do (read a folder without the right to, write into a read-only
// one) mean nothing for the superuser, whom no permission stops. Run as root (as CI runs), such a
// test runs itself again in a child process as the user "nobody", in a temporary folder that user
// owns, and takes the child's result; as any other user it simply runs.
//
//     TEST(Pictures, AFolderThatCannotBeRead) {
//         KAVREL_RUN_UNPRIVILEGED();
//         ...
//     }
namespace kavrel::test {

struct UnprivilegedRun {
    bool RunHere = true;   // not root: the test goes on in this process
    bool Skipped = false;  // no way to run it without privileges here
    QString Why;           // why it was skipped
};

// As root: runs the current test in the child and reports its failures here (RunHere false).
// Where "nobody" cannot reach the test program (a build in root's home), the child stays root
// but without the capabilities that pass over permissions, which is as good for these tests.
UnprivilegedRun RerunUnprivileged();

// For a test whose programs refuse to run as root (Mozc's server): as root, runs the current test
// in the child as "nobody". Where "nobody" cannot reach the test program, the child keeps the
// right to read and search every folder, and stays "nobody" otherwise.
UnprivilegedRun RerunAsAnotherUser();

} // namespace kavrel::test

#define KAVREL_RUN_RERUN_(rerun)                                                 \
    do {                                                                         \
        const ::kavrel::test::UnprivilegedRun run_ = (rerun);                    \
        if (run_.Skipped)                                                        \
            GTEST_SKIP() << run_.Why.toStdString();                              \
        if (!run_.RunHere)                                                       \
            return;                                                              \
    } while (false)

#define KAVREL_RUN_UNPRIVILEGED() KAVREL_RUN_RERUN_(::kavrel::test::RerunUnprivileged())
#define KAVREL_RUN_AS_ANOTHER_USER() KAVREL_RUN_RERUN_(::kavrel::test::RerunAsAnotherUser())
