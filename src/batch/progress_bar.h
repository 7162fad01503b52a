// A progress bar on standard error for long work on a terminal.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace hemlet::batch {

class ProgressBar {
public:
    // Shows nothing unless enabled (a terminal, not --quiet) and the work has
    // gone on for a moment; totalBytes 0 means the size is unknown.
    ProgressBar(bool enabled, std::uint64_t totalBytes);
    ~ProgressBar();

    void startFile(const std::string& name) { name_ = name; }
    void advance(std::uint64_t bytes);
    void clear();

private:
    bool enabled_;
    std::uint64_t total_;
    std::uint64_t done_ = 0;
    std::string name_;
    bool shown_ = false;
    std::chrono::steady_clock::time_point start_;
    std::chrono::steady_clock::time_point lastDraw_;
};

}  // namespace hemlet::batch
