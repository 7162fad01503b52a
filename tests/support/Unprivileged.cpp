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
    const std::string binary = QCoreApplication::applicationFilePath().toStdString();
    const std::string log = "/tmp/hemlet-unprivileged-" + std::to_string(::getpid()) + ".log";
    const std::string command = "cd /tmp && HOME=/tmp XDG_RUNTIME_DIR= QT_QPA_PLATFORM=offscreen "
                                "setpriv --reuid=65534 --regid=65534 --clear-groups '" +
                                binary + "' --gtest_filter='" + filter + "' >" + log + " 2>&1";
    const int status = runCommand(command);
    if (status != 0)
        runCommand("cat " + log + " >&2");
    runCommand("rm -f " + log);
    return status;
}

}  // namespace hemlet::test
