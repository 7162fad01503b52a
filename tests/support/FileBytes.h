// Whole files as bytes, for the tests of plain C++.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace hemlet::test {

inline std::string readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void writeFile(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

}  // namespace hemlet::test
