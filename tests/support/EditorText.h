// The editor's whole text as a file would get it, for tests that compare bytes.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "common/gui/TextEditor.h"

namespace hemlet::test {

// Code page 932 bytes with CR LF breaks; a character code page 932 cannot hold fails the test.
inline std::string textOf(const TextEditor& editor)
{
    std::string out;
    EXPECT_FALSE(editor.encodeText(out).has_value());
    return out;
}

}  // namespace hemlet::test
