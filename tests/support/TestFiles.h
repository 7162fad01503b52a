// Small helpers for tests that read and write real files.
#pragma once

#include <QString>
#include <string>

namespace hemlet::test {

std::string readBytes(const QString& path);
void writeBytes(const QString& path, const std::string& bytes);
// Runs a shell command line; returns its exit status.
int runCommand(const std::string& command);

}  // namespace hemlet::test
