// The signals after which the file writer's cleanup leaves no work file.
#pragma once

#include <csignal>

namespace hemlet::test {

struct NamedSignal {
    const char* name;
    int signal;
};

inline constexpr NamedSignal kCleanedSignals[] = {
    {"SIGINT", SIGINT},
    {"SIGTERM", SIGTERM},
    {"SIGHUP", SIGHUP},
    {"SIGPIPE", SIGPIPE},
};

}  // namespace hemlet::test
