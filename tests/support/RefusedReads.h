// What a whole read of a file refuses, and the errno value it gives: for the
// readers of plain C++ that open a file only when it is a regular one.
#pragma once

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <sys/stat.h>

namespace hemlet::test {

// read(path, &error) is true when it read the file. Makes "pipe" in dir.
template <class Read>
void expectRefusedReads(const std::filesystem::path& dir, Read&& read)
{
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0644), 0);
    const struct {
        const char* name;
        std::filesystem::path path;
        int error;
    } refused[] = {
        {"a folder", dir, EISDIR},
        {"a missing file", dir / "missing.txt", ENOENT},
        {"a pipe, without waiting for a writer", dir / "pipe", EINVAL},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.name);
        int error = 0;
        EXPECT_FALSE(read(r.path, &error));
        EXPECT_EQ(error, r.error);
    }
}

}  // namespace hemlet::test
