// hemlet-batch writes the unchanged end of each piece straight from the mapped
// input: a file cut short under that write must fail as a read of the input,
// as a cut-short read of the run's own does, not as a write of the output.
#include "batch/pump.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <utility>

#include "common/core/file_access.h"
#include "common/core/file_writer.h"

namespace {

using namespace hemlet;

std::string tempPath(const char* name)
{
    char path[] = "/tmp/hemlet-pump-XXXXXX";
    const int fd = ::mkstemp(path);
    EXPECT_GE(fd, 0);
    ::close(fd);
    return std::string(path) + name;
}

TEST(Pump, AnInputCutShortUnderTheUncopiedBytesIsAFailedRead)
{
    // Lines a deletion of "> " leaves alone: every piece goes out from the mapping.
    std::string bytes;
    while (bytes.size() < (std::size_t(8) << 20))
        bytes += "unchanged line\r\n";
    DeletionSettings settings;
    settings.head = CutRule::string("> ");
    for (const bool cut : {false, true}) {
        SCOPED_TRACE(cut ? "cut short" : "whole");
        const std::string input = tempPath(".in"), output = tempPath(".out");
        ASSERT_TRUE(files::writeWhole(input, bytes));
        const int in = ::open(input.c_str(), O_RDONLY), out = ::open(output.c_str(), O_WRONLY | O_CREAT, 0600);
        ASSERT_GE(in, 0);
        ASSERT_GE(out, 0);
        StreamRun run(settings, RangeKind::All, 1);
        batch::ProgressBar bar(false, 0);
        bool first = true;
        const auto failure = batch::pump(
            in,
            [&](std::string_view piece) {
                if (cut && std::exchange(first, false)) {
                    EXPECT_EQ(::truncate(input.c_str(), 0), 0);
                }
                return files::writeAll(out, piece);
            },
            run, bar);
        ::close(in);
        ::close(out);
        if (cut) {
            ASSERT_TRUE(failure.has_value());
            EXPECT_TRUE(failure->reading);
            EXPECT_EQ(failure->err, EIO);
        } else {
            EXPECT_FALSE(failure.has_value());
            EXPECT_EQ(files::readWhole(output), bytes);
        }
        std::remove(input.c_str());
        std::remove(output.c_str());
    }
}

}  // namespace
