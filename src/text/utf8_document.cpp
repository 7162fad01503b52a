#include "text/utf8_document.h"

#include <cstdint>
#include <cstring>

#include "text/cp932.h"
#include "text/utf8.h"

namespace hemlet::utf8doc {

namespace {

using Byte = unsigned char;

// The reserved code points U+10FE80 to U+10FEFF are F4 8F BA 80 to F4 8F BB BF.
inline bool isReservedAt(const Byte* p, const Byte* end)
{
    return end - p >= 4 && p[0] == 0xF4 && p[1] == 0x8F && (p[2] == 0xBA || p[2] == 0xBB);
}

inline Byte reservedByte(const Byte* p) { return static_cast<Byte>(p[3] + (p[2] == 0xBB ? 0x40 : 0)); }

// Walks a document's bytes as the editor takes them: runs of text to copy,
// and bytes that each stand alone as a reserved code point.
template <class Copy, class Alone>
void walkBytes(std::string_view bytes, Copy copy, Alone alone)
{
    const auto* const begin = reinterpret_cast<const Byte*>(bytes.data());
    const auto* const end = begin + bytes.size();
    const Byte* run = begin;
    const Byte* p = begin;
    while (p < end) {
        // Most lines are largely ASCII: eight bytes at a time.
        while (end - p >= 8) {
            std::uint64_t w;
            std::memcpy(&w, p, 8);
            if (w & 0x8080808080808080ull)
                break;
            p += 8;
        }
        if (p == end)
            break;
        if (*p < 0x80) {
            ++p;
            continue;
        }
        char32_t c;
        const utf8::Sequence s = utf8::readSequence(p, std::size_t(end - p), c);
        if (s.form == utf8::Form::Valid && !cp932::isBrokenByteCodePoint(c)) {
            p += s.length;
            continue;
        }
        copy(run, p);
        for (std::size_t k = 0; k < s.length; ++k)
            alone(p[k]);
        p += s.length;
        run = p;
    }
    copy(run, end);
}

}  // namespace

void appendEditorText(std::string_view bytes, std::string& out)
{
    walkBytes(
        bytes, [&out](const Byte* from, const Byte* to) { out.append(reinterpret_cast<const char*>(from), to - from); },
        [&out](Byte b) {
            char unit[4];
            out.append(unit, utf8::encode(cp932::kBrokenByteBase + b, unit));
        });
}

std::size_t editorLength(std::string_view bytes)
{
    std::size_t alone = 0;
    walkBytes(
        bytes, [](const Byte*, const Byte*) {}, [&alone](Byte) { ++alone; });
    // Each byte alone takes the four bytes of its code point.
    return bytes.size() + 3 * alone;
}

std::size_t editorLengthOfValid(std::string_view bytes)
{
    const auto* p = reinterpret_cast<const Byte*>(bytes.data());
    const auto* const end = p + bytes.size();
    std::size_t reserved = 0;
    while (const void* found = std::memchr(p, 0xF4, std::size_t(end - p))) {
        const auto* f = static_cast<const Byte*>(found);
        const bool alone = isReservedAt(f, end);
        reserved += alone ? 1 : 0;
        p = f + (alone ? 4 : 1);
    }
    // Each of its four bytes takes the four bytes of its own code point.
    return bytes.size() + 12 * reserved;
}

namespace {

// Walks the editor's UTF-8 (valid throughout) for its reserved code points.
template <class Copy, class Reserved>
void walkEditorText(std::string_view utf8, Copy copy, Reserved reserved)
{
    const auto* p = reinterpret_cast<const Byte*>(utf8.data());
    const auto* const end = p + utf8.size();
    while (p < end) {
        const void* found = std::memchr(p, 0xF4, std::size_t(end - p));
        if (!found)
            break;
        const auto* f = static_cast<const Byte*>(found);
        if (!isReservedAt(f, end)) {
            copy(p, f + 1);
            p = f + 1;
            continue;
        }
        copy(p, f);
        reserved(reservedByte(f));
        p = f + 4;
    }
    copy(p, end);
}

}  // namespace

void appendBytes(std::string_view editorUtf8, std::string& out)
{
    walkEditorText(
        editorUtf8,
        [&out](const Byte* from, const Byte* to) { out.append(reinterpret_cast<const char*>(from), to - from); },
        [&out](Byte b) { out += static_cast<char>(b); });
}

std::size_t byteLength(std::string_view editorUtf8)
{
    std::size_t reserved = 0;
    walkEditorText(
        editorUtf8, [](const Byte*, const Byte*) {}, [&reserved](Byte) { ++reserved; });
    return editorUtf8.size() - 3 * reserved;
}

}  // namespace hemlet::utf8doc
