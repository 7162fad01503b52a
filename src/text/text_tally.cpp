#include "text/text_tally.h"

#include <algorithm>

#include "text/cp932.h"

namespace hemlet {

namespace {

bool isBreak(int byte) { return byte == '\r' || byte == '\n'; }

std::int64_t countPairs(std::string_view utf8)
{
    std::int64_t pairs = 0;
    for (std::size_t at = utf8.find("\r\n"); at != std::string_view::npos; at = utf8.find("\r\n", at + 2))
        ++pairs;
    return pairs;
}

}  // namespace

TextTally TextTally::of(std::string_view utf8)
{
    TextTally tally;
    tally.inserted(kNoByte, utf8, kNoByte);
    return tally;
}

void TextTally::inserted(int before, std::string_view utf8, int after)
{
    change(before, utf8, after, +1);
    if (!utf8.empty() && after == kNoByte)
        openLastLine_ = !isBreak(static_cast<unsigned char>(utf8.back()));
}

void TextTally::deleted(int before, std::string_view utf8, int after)
{
    change(before, utf8, after, -1);
    if (!utf8.empty() && after == kNoByte)
        openLastLine_ = before != kNoByte && !isBreak(before);
}

void TextTally::change(int before, std::string_view utf8, int after, int sign)
{
    if (utf8.empty())
        return;
    const auto returns = static_cast<std::int64_t>(std::count(utf8.begin(), utf8.end(), '\r'));
    const auto feeds = static_cast<std::int64_t>(std::count(utf8.begin(), utf8.end(), '\n'));
    // A CR LF pair can form or break where the piece meets its neighbours.
    std::int64_t pairs = returns == 0 ? 0 : countPairs(utf8);
    if (before == '\r' && utf8.front() == '\n')
        ++pairs;
    if (utf8.back() == '\r' && after == '\n')
        ++pairs;
    if (before == '\r' && after == '\n')
        --pairs;
    const auto content = static_cast<std::int64_t>(cp932::byteLength(utf8)) - returns - feeds;

    content_ += sign * content;
    returns_ += sign * returns;
    feeds_ += sign * feeds;
    pairs_ += sign * pairs;
}

}  // namespace hemlet
