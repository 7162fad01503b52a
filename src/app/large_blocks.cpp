// The program's operator new: the same as the library's, except that a large
// block is backed by huge pages where the system gives them on request
// (transparent huge pages in "madvise" mode). The editor's text, its line
// index and a load's buffers are each tens or hundreds of megabytes; touched
// for the first time in pages of 4 KiB, faulting them in took a tenth to a
// fifth of a load or a run on a large text, and a two-megabyte page takes
// one fault instead of 512. Linked into the program and the benchmarks that
// measure it; freeing stays the library's (free).
#include <cstdint>
#include <cstdlib>
#include <new>
#include <sys/mman.h>

namespace {

constexpr std::size_t kHugePage = std::size_t(2) << 20;
constexpr std::size_t kLarge = std::size_t(4) << 20;

void adviseHugePages(void* block, std::size_t size)
{
    // Only the whole huge pages inside the block: the memory around it is
    // other blocks'. A system without them refuses, which changes nothing.
    const auto begin = (std::uintptr_t(block) + kHugePage - 1) & ~(kHugePage - 1);
    const auto end = (std::uintptr_t(block) + size) & ~(kHugePage - 1);
    if (end > begin)
        ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

}  // namespace

void* operator new(std::size_t size)
{
    for (;;) {
        if (void* block = std::malloc(size == 0 ? 1 : size)) {
            if (size >= kLarge)
                adviseHugePages(block, size);
            return block;
        }
        // As the library's: the new-handler may free memory, else bad_alloc.
        std::new_handler handler = std::get_new_handler();
        if (!handler)
            throw std::bad_alloc();
        handler();
    }
}

void* operator new[](std::size_t size) { return ::operator new(size); }
