#include "batch/encoding_check.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include "batch/messages.h"
#include "text/encoding_guess.h"

namespace hemlet::batch {

namespace {

constexpr std::size_t kChunk = 1 << 20;
constexpr std::size_t kFirstRead = 16 << 10;

// Reads on until the guess is ruled out or the input ends. A read error ends
// the look as if the input ended there: processing reads again and reports it.
void guessRegularFile(int fd, Utf8Guess& guess)
{
    const off_t start = ::lseek(fd, 0, SEEK_CUR);
    // Most text in code page 932 rules the guess out in its first bytes: the
    // reads start small and grow while the text still looks like UTF-8.
    std::size_t size = kFirstRead;
    std::unique_ptr<char[]> buffer(new char[kChunk]);
    for (off_t at = start < 0 ? 0 : start; !guess.ruledOut(); size = std::min(size * 2, kChunk)) {
        const ssize_t n = ::pread(fd, buffer.get(), size, at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        guess.feed({buffer.get(), static_cast<std::size_t>(n)});
        at += n;
    }
}

// Reads into head until the guess is ruled out, the input ends or the look-ahead is full.
// Returns true when the input ended, so that the guess covers all of it.
bool guessPipe(int fd, Utf8Guess& guess, std::string& head)
{
    while (!guess.ruledOut() && head.size() < kPipeLookAhead) {
        const std::size_t filled = head.size();
        head.resize(filled + kChunk);
        const ssize_t n = ::read(fd, head.data() + filled, kChunk);
        head.resize(filled + static_cast<std::size_t>(n > 0 ? n : 0));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return true;
        guess.feed({head.data() + filled, static_cast<std::size_t>(n)});
    }
    return false;
}

}  // namespace

bool encodingAllows(const Job& job, int fd, const std::string& name, std::string& head)
{
    if (job.encoding)
        return true;
    Utf8Guess guess;
    struct stat st {};
    bool utf8;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        guessRegularFile(fd, guess);
        utf8 = guess.looksLikeUtf8();
    } else {
        const bool whole = guessPipe(fd, guess, head);
        utf8 = whole ? guess.looksLikeUtf8() : guess.utf8SoFar();
    }
    if (!utf8)
        return true;
    printError(name +
               ": UTF-8 のテキストに見えるので処理しません。シフトJISのファイルなら --encoding cp932、"
               "UTF-8 のまま処理するなら --encoding utf-8 を指定して下さい。");
    return false;
}

}  // namespace hemlet::batch
