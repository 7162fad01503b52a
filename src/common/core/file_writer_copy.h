// Bytes copied between open files at given places (pread and pwrite, so no
// descriptor's position moves): the old bytes into a journal and back, and a
// backup.
#pragma once

#include <cstdint>
#include <sys/types.h>

namespace hemlet::files {

class Checksum;

// Copies what follows fromAt in from, up to its end, to to at toAt (to may
// be -1: the bytes are only read). What is copied goes into sum when given;
// *copied (if given) is how many bytes were. Returns 0 or the errno value.
int copyFrom(int from, off_t fromAt, int to, off_t toAt, Checksum* sum = nullptr, std::uint64_t* copied = nullptr);

}  // namespace hemlet::files
