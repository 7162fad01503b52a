#include "support/Unprivileged.h"

#include <QCoreApplication>
#include <QString>
#include <gtest/gtest.h>
#include <unistd.h>

#include "support/TestFiles.h"

namespace hemlet::test {

bool runningUnprivileged()
{
    return ::geteuid() != 0;
}

int rerunCurrentTestUnprivileged()
{
    if (runCommand("command -v setpriv >/dev/null 2>&1") != 0)
        return -1;
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string filter = std::string(info->test_suite_name()) + "." + info->name();
    // The build folder may sit where the unprivileged user cannot reach (a home
    // folder of mode 700): the child runs from a copy of this binary in /tmp.
    const std::string folder = "/tmp/hemlet-unprivileged-" + std::to_string(::getpid());
    const std::string binary = folder + "/tests";
    const std::string log = folder + ".log";
    const std::string copy = "rm -rf '" + folder + "' && mkdir -m 755 '" + folder + "' && cp '" +
                             QCoreApplication::applicationFilePath().toStdString() + "' '" + binary + "' && chmod 755 '" +
                             binary + "'";
    if (runCommand(copy) != 0)
        return -2;
    const std::string command = "cd /tmp && HOME=/tmp XDG_RUNTIME_DIR= QT_QPA_PLATFORM=offscreen "
                                "setpriv --reuid=65534 --regid=65534 --clear-groups '" +
                                binary + "' --gtest_filter='" + filter + "' >" + log + " 2>&1";
    const int status = runCommand(command);
    if (status != 0)
        runCommand("cat " + log + " >&2");
    runCommand("rm -rf '" + folder + "' " + log);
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
