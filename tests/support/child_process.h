#pragma once
// Parts of a test that must run as an ordinary user: root may read and write
// every file, so permissions never bite the test process itself. The part
// runs in a forked child that has taken the given ids (when the test runs as
// root); the test process keeps its own credentials.

#include <QTest>

#include <cstdio>
#include <functional>
#include <optional>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zh::test {

struct ChildIds {
    uid_t uid = 0;
    gid_t gid = 0;
};

// The ids of the user nobody; nothing where there is none.
inline std::optional<ChildIds> NobodyIds()
{
    const passwd* entry = ::getpwnam("nobody");
    if (!entry)
        return std::nullopt;
    return ChildIds{entry->pw_uid, entry->pw_gid};
}

// Runs `act` in a child with these ids, no supplementary groups and `mask` as
// its umask. `act` checks with QVERIFY and QCOMPARE as a test function does;
// their messages appear in the test's output. Returns 0 when every check
// passed, 1 when one failed, 125 when the ids could not be taken, -1 when
// the child did not end normally. The child ends with _exit: nothing of the
// test process's own (buffers, exit handlers, leak checks) runs twice.
inline int RunInChildAs(const ChildIds& ids, mode_t mask, const std::function<void()>& act)
{
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t child = ::fork();
    if (child == 0) {
        int code = 125;
        ::umask(mask);
        const bool asRoot = ::geteuid() == 0;
        if (!asRoot || (::setgroups(0, nullptr) == 0 && ::setgid(ids.gid) == 0 && ::setuid(ids.uid) == 0)) {
            act();
            code = QTest::currentTestFailed() ? 1 : 0;
        }
        std::fflush(stdout);
        std::fflush(stderr);
        ::_exit(code);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace zh::test
