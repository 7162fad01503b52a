// Every byte string of 1 to maxLength bytes over a small alphabet, for tests
// that check a rule against a plain forward walk on all of them.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

namespace hemlet::test {

// Calls each(bytes) for every string; stops after a fatal failure.
template <std::size_t N, class Each>
void forEveryByteString(const unsigned char (&alphabet)[N], std::size_t maxLength, Each&& each)
{
    for (std::size_t length = 1; length <= maxLength; ++length) {
        std::size_t combinations = 1;
        for (std::size_t i = 0; i < length; ++i)
            combinations *= N;
        for (std::size_t k = 0; k < combinations; ++k) {
            std::string bytes;
            for (std::size_t i = 0, rest = k; i < length; ++i, rest /= N)
                bytes += static_cast<char>(alphabet[rest % N]);
            each(bytes);
            if (::testing::Test::HasFatalFailure())
                return;
        }
    }
}

}  // namespace hemlet::test
