/*
 * Draws a one-line progress bar on standard error and wipes it again. Callers name the current
 * file, then report bytes as they go. The byte count runs on across files, while drawing waits for
 * the start delay and then the redraw interval.
 */
#include "batch/progress_bar.h"

#include <unistd.h>

#include <algorithm>

#include "processing/core/run_range.h"

namespace hemlet::batch {

namespace {

constexpr auto kQuietStart = std::chrono::milliseconds(500);  // short work shows no bar at all
constexpr auto kRedraw = std::chrono::milliseconds(100);
constexpr int kWidth = 30;

void writeErr(const std::string& s) { [[maybe_unused]] const auto n = ::write(STDERR_FILENO, s.data(), s.size()); }

}  // namespace

ProgressBar::ProgressBar(bool enabled, std::uint64_t totalBytes)
    : enabled_(enabled), total_(totalBytes), start_(std::chrono::steady_clock::now())
{
}

ProgressBar::~ProgressBar() { clear(); }

void ProgressBar::advance(std::uint64_t bytes)
{
    done_ += bytes;
    if (!enabled_ || total_ == 0)
        return;
    const auto now = std::chrono::steady_clock::now();
    // The first draw skips the interval test, as lastDraw_ holds no time yet.
    if (now - start_ < kQuietStart || (shown_ && now - lastDraw_ < kRedraw))
        return;
    lastDraw_ = now;
    shown_ = true;
    const int percent = progressPercent(std::min(done_, total_), static_cast<std::int64_t>(total_));
    // 50 percent fills 50 * 30 / 100 = 15 cells; above 100 the count of dots would turn negative.
    const int filled = percent * kWidth / 100;
    std::string line = "\r[" + std::string(filled, '#') + std::string(kWidth - filled, '.') + "] " +
                       std::to_string(percent) + "％ " + name_ + "\033[K";
    writeErr(line);
}

void ProgressBar::clear()
{
    if (shown_)
        writeErr("\r\033[K");
    shown_ = false;
}

}  // namespace hemlet::batch
