#include "support/Unprivileged.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace hemlet::test {

namespace {

// Plain C++, so that the core tests re-run themselves the same way.
int run(const std::string& command)
{
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string thisBinary()
{
    char path[4096];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    return std::string(path, n > 0 ? std::size_t(n) : 0);
}

}  // namespace

bool runningUnprivileged() { return ::geteuid() != 0; }

int rerunCurrentTestUnprivileged()
{
    if (run("command -v setpriv >/dev/null 2>&1") != 0)
        return -1;
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string filter = std::string(info->test_suite_name()) + "." + info->name();
    // The build folder may sit where the unprivileged user cannot reach (a home
    // folder of mode 700): the child runs from a copy of this binary in /tmp.
    const std::string folder = "/tmp/hemlet-unprivileged-" + std::to_string(::getpid());
    const std::string binary = folder + "/tests";
    const std::string log = folder + ".log";
    const std::string copy = "rm -rf '" + folder + "' && mkdir -m 755 '" + folder + "' && cp '" + thisBinary() + "' '" +
                             binary + "' && chmod 755 '" + binary + "'";
    if (run(copy) != 0)
        return -2;
    const std::string command =
        "cd /tmp && HOME=/tmp XDG_RUNTIME_DIR= QT_QPA_PLATFORM=offscreen "
        "setpriv --reuid=65534 --regid=65534 --clear-groups '" +
        binary + "' --gtest_filter='" + filter + "' >" + log + " 2>&1";
    const int status = run(command);
    if (status != 0)
        run("cat " + log + " >&2");
    run("rm -rf '" + folder + "' " + log);
    return status;
}

void expectUnprivilegedRerunPasses()
{
    const int status = rerunCurrentTestUnprivileged();
    if (status == -1)
        GTEST_SKIP() << "setpriv is not installed";
    EXPECT_EQ(status, 0);
}

}  // namespace hemlet::test
