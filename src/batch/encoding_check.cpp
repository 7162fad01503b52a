#include "batch/encoding_check.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <type_traits>

#include "text/encoding_guess.h"

namespace hemlet::batch {

namespace {

constexpr std::size_t kChunk = 1 << 20;
constexpr std::size_t kFirstRead = 16 << 10;

// Reads on until the guess is ruled out or the input ends (or, once the first
// bytes are in, at once when nothing is guessed). A read error ends the look
// as if the input ended there: processing reads again and reports it.
void lookAtRegularFile(int fd, Utf8Guess* guess, std::string& first)
{
    const off_t start = ::lseek(fd, 0, SEEK_CUR);
    // Most text in code page 932 rules the guess out in its first bytes: the
    // reads start small and grow while the text still looks like UTF-8.
    std::size_t size = kFirstRead;
    std::unique_ptr<char[]> buffer(new char[kChunk]);
    for (off_t at = start < 0 ? 0 : start; guess ? !guess->ruledOut() : first.empty();
         size = std::min(size * 2, kChunk)) {
        const ssize_t n = ::pread(fd, buffer.get(), size, at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        if (first.size() < kUtf8ByteOrderMark.size())
            first.append(buffer.get(), std::min(std::size_t(n), kUtf8ByteOrderMark.size() - first.size()));
        if (guess)
            guess->feed({buffer.get(), static_cast<std::size_t>(n)});
        at += n;
    }
}

// Reads into head until the guess is ruled out (or, without one, a mark's
// bytes are in), the input ends or the look-ahead is full. Returns true when
// the input ended, so that the guess covers all of it.
bool lookAtPipe(int fd, Utf8Guess* guess, std::string& head)
{
    while ((guess ? !guess->ruledOut() : head.size() < kUtf8ByteOrderMark.size()) && head.size() < kPipeLookAhead) {
        const std::size_t filled = head.size();
        head.resize(filled + kChunk);
        const ssize_t n = ::read(fd, head.data() + filled, kChunk);
        head.resize(filled + static_cast<std::size_t>(n > 0 ? n : 0));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return true;
        if (guess)
            guess->feed({head.data() + filled, static_cast<std::size_t>(n)});
    }
    return false;
}

}  // namespace

DocumentFormat inputFormat(const Job& job, int fd, std::string& head)
{
    DocumentFormat format;
    if (job.encoding == TextEncoding::Cp932)
        return format;
    // Only UTF-8 has a mark to look for; without --encoding the guess reads on.
    Utf8Guess guess;
    Utf8Guess* const guessing = job.encoding ? nullptr : &guess;
    struct stat st {};
    std::string first;
    bool utf8 = job.encoding == TextEncoding::Utf8;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        lookAtRegularFile(fd, guessing, first);
        utf8 = utf8 || guess.looksLikeUtf8();
    } else {
        const bool whole = lookAtPipe(fd, guessing, head);
        first = head.substr(0, kUtf8ByteOrderMark.size());
        utf8 = utf8 || (whole ? guess.looksLikeUtf8() : guess.utf8SoFar());
    }
    if (utf8) {
        format.encoding = TextEncoding::Utf8;
        format.byteOrderMark = first == kUtf8ByteOrderMark;
    }
    return format;
}

std::optional<RunSettings> settingsFor(const Job& job, TextEncoding encoding, std::string& message)
{
    RunSettings settings = job.settings;
    // Written in another encoding, the strings are the command line's UTF-8
    // (a job with --encoding reads every input in it).
    const auto write = [&](std::string& text, const char* option) {
        if (text.empty())
            return true;
        auto bytes = textBytes(text, option, encoding, message);
        if (bytes)
            text = std::move(*bytes);
        return bytes.has_value();
    };
    const bool written = std::visit(
        [&](auto& s) {
            if (s.encoding == encoding)
                return true;
            s.encoding = encoding;
            if constexpr (std::is_same_v<std::decay_t<decltype(s)>, AdditionSettings>)
                return write(s.head, "--head") && write(s.end, "--end");
            else
                return (!s.head || write(s.head->text, "--head")) && (!s.end || write(s.end->text, "--end"));
        },
        settings);
    if (!written)
        return std::nullopt;
    return settings;
}

}  // namespace hemlet::batch
