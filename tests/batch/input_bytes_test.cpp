// hemlet-batch maps a regular input window by window: a file cut short by
// another program while it is mapped must fail the read, not end the process.
#include "batch/input_bytes.h"
#include "batch/progress_bar.h"
#include "batch/pump.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <optional>
#include <string>

namespace {

using hemlet::batch::InputBytes;

// mkstemp fills in the X's in the array itself, so it must be writable and the returned string is
// the real name. The caller removes the file.
std::string writeFile(const std::string& bytes)
{
    char path[] = "/tmp/hemlet-input-bytes-XXXXXX";
    const int fd = ::mkstemp(path);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(::write(fd, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    ::close(fd);
    return path;
}

TEST(InputBytes, AFileCutShortUnderItsMappingIsAFailedReadNotACrash)
{
    const std::string bytes(std::size_t(1) << 20, 'a');
    // The uncut pass shows that the same read succeeds, so the second pass can fail only through
    // the truncation.
    for (const bool cut : {false, true}) {
        SCOPED_TRACE(cut ? "cut short" : "whole");
        const std::string path = writeFile(bytes);
        const int fd = ::open(path.c_str(), O_RDONLY);
        ASSERT_GE(fd, 0);
        {
            InputBytes input(fd, std::string());
            ASSERT_EQ(input.fill(bytes.size()), ssize_t(bytes.size()));
            // The cut falls after fill has reported the full size and before a byte is read, so
            // the loop touches pages that have lost their file.
            if (cut) {
                ASSERT_EQ(::truncate(path.c_str(), 0), 0);
            }
            // Volatile keeps the reads from being optimised away.
            volatile std::size_t as = 0;
            errno = 0;
            const bool read = input.guarded([&] {
                for (const char c : input.pending())
                    as = as + (c == 'a');
            });
            EXPECT_EQ(read, !cut);
            if (cut) {
                EXPECT_EQ(errno, EIO);
            } else {
                EXPECT_EQ(as, bytes.size());
            }
        }
        ::close(fd);
        std::remove(path.c_str());
    }
}

// The cut lands while the run goes through a window: the line ends found in
// it a moment ago read as zeros now. The run stops with a failed read.
TEST(InputBytes, ARunOverAFileCutShortUnderItsMappingEndsInAFailedRead)
{
    std::string text;
    while (text.size() < (std::size_t(4) << 20))
        text += "a line of the input\r\n";
    const std::string path = writeFile(text);
    const int fd = ::open(path.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    hemlet::StreamRun run(hemlet::AdditionSettings{"> ", "", false, false}, hemlet::RangeKind::All, 1);
    hemlet::batch::ProgressBar bar(false, 0);
    int outputs = 0;
    const auto cutAtTheFirstOutput = [&](std::string_view) {
        if (++outputs == 1) {
            EXPECT_EQ(::truncate(path.c_str(), 0), 0);
        }
        return 0;
    };
    std::optional<hemlet::batch::PumpError> failure;
    EXPECT_NO_THROW(failure = hemlet::batch::pump(fd, cutAtTheFirstOutput, run, bar));
    ASSERT_TRUE(failure.has_value());
    EXPECT_TRUE(failure->reading);
    EXPECT_EQ(failure->err, EIO);
    ::close(fd);
    std::remove(path.c_str());
}

}  // namespace
