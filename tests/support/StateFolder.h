// The user's state folder, where journals go when a file's own folder takes
// none: while one stands, $XDG_STATE_HOME is a fresh folder of the test's.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace hemlet::test {

class StateFolder {
public:
    StateFolder()
    {
        if (const char* old = std::getenv("XDG_STATE_HOME"))
            old_ = old;
        char name[] = "/tmp/hemlet-state-XXXXXX";
        if (::mkdtemp(name))
            base_ = name;
        ::chmod(name, 0777);  // an unprivileged re-run makes its own folder in it
        ::setenv("XDG_STATE_HOME", name, 1);
    }
    ~StateFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(base_, ignored);
        if (old_)
            ::setenv("XDG_STATE_HOME", old_->c_str(), 1);
        else
            ::unsetenv("XDG_STATE_HOME");
    }
    StateFolder(const StateFolder&) = delete;
    StateFolder& operator=(const StateFolder&) = delete;

    // Where the program keeps its journals.
    std::filesystem::path folder() const { return base_ / "hemlet"; }

private:
    std::filesystem::path base_;
    std::optional<std::string> old_;
};

}  // namespace hemlet::test
