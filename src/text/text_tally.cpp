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

TextTally::Piece TextTally::pieceOfCp932(std::string_view bytes)
{
    Piece piece;
    if (bytes.empty())
        return piece;
    piece.returns = static_cast<std::int64_t>(std::count(bytes.begin(), bytes.end(), '\r'));
    piece.feeds = static_cast<std::int64_t>(std::count(bytes.begin(), bytes.end(), '\n'));
    piece.pairs = piece.returns == 0 ? 0 : countPairs(bytes);
    piece.content = static_cast<std::int64_t>(bytes.size()) - piece.returns - piece.feeds;
    piece.first = static_cast<unsigned char>(bytes.front());
    piece.last = static_cast<unsigned char>(bytes.back());
    return piece;
}

TextTally::Piece TextTally::pieceOfUtf8(std::string_view utf8, std::optional<cp932::Unencodable>* unencodable)
{
    Piece piece;
    if (utf8.empty())
        return piece;
    piece.returns = static_cast<std::int64_t>(std::count(utf8.begin(), utf8.end(), '\r'));
    piece.feeds = static_cast<std::int64_t>(std::count(utf8.begin(), utf8.end(), '\n'));
    piece.pairs = piece.returns == 0 ? 0 : countPairs(utf8);
    piece.content = static_cast<std::int64_t>(cp932::byteLength(utf8, unencodable)) - piece.returns - piece.feeds;
    piece.first = static_cast<unsigned char>(utf8.front());
    piece.last = static_cast<unsigned char>(utf8.back());
    return piece;
}

TextTally TextTally::of(std::string_view utf8)
{
    TextTally tally;
    tally.inserted(kNoByte, utf8, kNoByte);
    return tally;
}

void TextTally::inserted(int before, std::string_view utf8, int after) { inserted(before, pieceOfUtf8(utf8), after); }

void TextTally::inserted(int before, const Piece& piece, int after)
{
    change(before, piece, after, +1);
    if (piece.last != kNoByte && after == kNoByte)
        openLastLine_ = !isBreak(piece.last);
}

void TextTally::deleted(int before, std::string_view utf8, int after) { deleted(before, pieceOfUtf8(utf8), after); }

void TextTally::deleted(int before, const Piece& piece, int after)
{
    change(before, piece, after, -1);
    if (piece.last != kNoByte && after == kNoByte)
        openLastLine_ = before != kNoByte && !isBreak(before);
}

void TextTally::change(int before, const Piece& piece, int after, int sign)
{
    if (piece.first == kNoByte)
        return;
    // A CR LF pair can form or break where the piece meets its neighbours.
    std::int64_t pairs = piece.pairs;
    if (before == '\r' && piece.first == '\n')
        ++pairs;
    if (piece.last == '\r' && after == '\n')
        ++pairs;
    if (before == '\r' && after == '\n')
        --pairs;

    content_ += sign * piece.content;
    returns_ += sign * piece.returns;
    feeds_ += sign * piece.feeds;
    pairs_ += sign * pairs;
}

}  // namespace hemlet
