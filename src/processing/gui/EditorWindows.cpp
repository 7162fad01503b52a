#include "processing/gui/EditorWindows.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <optional>

#include "text/document_format.h"
#include "text/line_breaks.h"
#include "text/utf8_document.h"

namespace hemlet {

namespace {

// How many leading bytes a and b share.
std::size_t commonPrefix(std::string_view a, std::string_view b)
{
    const std::size_t n = std::min(a.size(), b.size());
    constexpr std::size_t block = 4096;
    std::size_t i = 0;
    while (i + block <= n && std::memcmp(a.data() + i, b.data() + i, block) == 0)
        i += block;
    while (i < n && a[i] == b[i])
        ++i;
    return i;
}

// How many trailing bytes a and b share, at most `limit`.
std::size_t commonSuffix(std::string_view a, std::string_view b, std::size_t limit)
{
    constexpr std::size_t block = 4096;
    std::size_t i = 0;
    while (i + block <= limit &&
           std::memcmp(a.data() + a.size() - i - block, b.data() + b.size() - i - block, block) == 0)
        i += block;
    while (i < limit && a[a.size() - i - 1] == b[b.size() - i - 1])
        ++i;
    return i;
}

bool startsLine(std::string_view text, std::size_t pos) { return pos == 0 || text[pos - 1] == '\n'; }

// What a window taken as the editor's UTF-8 counts in its document: code
// page 932 in decoded form, or UTF-8 that is its own bytes.
TextTally::Piece pieceOfWindowText(std::string_view utf8, TextEncoding encoding)
{
    return encoding == TextEncoding::Cp932 ? TextTally::pieceOfDecoded(utf8) : TextTally::pieceOfBytes(utf8);
}

// What the changed lines of a window taken as UTF-8 count: the window's
// count less what the lines before and after them count, when those are
// fewer (the three meet at line starts, where no character or CR LF is cut).
TextTally::Piece pieceOfSpan(const TakenLines& window, std::size_t prefix, std::size_t suffix, std::string_view span)
{
    const std::string_view all = window.bytes;
    if (span.empty() || prefix + suffix > all.size() / 2)
        return pieceOfWindowText(span, window.encoding);
    const TextTally::Piece before = pieceOfWindowText(all.substr(0, prefix), window.encoding);
    const TextTally::Piece after = pieceOfWindowText(all.substr(all.size() - suffix), window.encoding);
    TextTally::Piece piece = window.piece;
    piece.content -= before.content + after.content;
    piece.returns -= before.returns + after.returns;
    piece.feeds -= before.feeds + after.feeds;
    piece.pairs -= before.pairs + after.pairs;
    piece.first = static_cast<unsigned char>(span.front());
    piece.last = static_cast<unsigned char>(span.back());
    return piece;
}

}  // namespace

Utf8Use utf8UseOf(const AdditionSettings& settings)
{
    if (settings.encoding == TextEncoding::Utf8)
        return utf8doc::mayHoldReserved(settings.head) || utf8doc::mayHoldReserved(settings.end) ? Utf8Use::Never
                                                                                                 : Utf8Use::AnyWindow;
    const std::string& head = settings.head;
    const std::string& end = settings.end;
    const bool headJoins = cp932::decodingEndsOpen(head);
    const bool endJoins = !end.empty() && cp932::isTrailByte(static_cast<unsigned char>(end.front()));
    if (headJoins)
        return Utf8Use::Never;
    return endJoins ? Utf8Use::WithoutBrokenBytes : Utf8Use::AnyWindow;
}

Utf8Use utf8UseOf(const DeletionSettings& settings)
{
    const bool utf8 = settings.encoding == TextEncoding::Utf8;
    const auto sameInUtf8 = [utf8](const std::optional<CutRule>& rule) {
        return !rule || rule->mode == CutMode::Blanks || (utf8 && rule->mode == CutMode::String);
    };
    return sameInUtf8(settings.head) && sameInUtf8(settings.end) ? Utf8Use::AnyWindow : Utf8Use::Never;
}

bool canSkipCodec(Utf8Use use, TextEncoding encoding, bool decodedOnly, std::string_view utf8, TextTally::Piece& count)
{
    const bool utf8Document = encoding == TextEncoding::Utf8;
    if (use == Utf8Use::Never || (!utf8Document && !decodedOnly))
        return false;
    // A byte that forms no character, a lone lead byte among them, decodes to
    // U+10FE80 and up, whose UTF-8 begins with F4; in a UTF-8 document such a
    // code point stands for one byte of the document.
    if ((use == Utf8Use::WithoutBrokenBytes || utf8Document) && utf8doc::mayHoldReserved(utf8))
        return false;
    count = pieceOfWindowText(utf8, encoding);
    return count.returns == count.pairs;
}

TakenLines EditorWindows::takeLines(long first, long last) const
{
    TakenLines lines;
    placeWindow(first, last, std::numeric_limits<std::size_t>::max(), lines);
    encodeWindow(editor_.utf8Range(lines.from, lines.to - lines.from), lines);
    return lines;
}

void EditorWindows::placeWindow(long first, long last, std::size_t maxBytes, TakenLines& into) const
{
    const long lineCount = editor_.lineCountOfText();
    const qint64 length = editor_.utf8Length();
    into.firstIndex = std::clamp(first - 1, 0L, long(lineCount));
    into.from = editor_.lineStartPosition(into.firstIndex);
    into.to = std::max(into.from, last >= lineCount ? length : editor_.lineStartPosition(last));
    if (std::size_t(into.to - into.from) > maxBytes) {
        // The line holding the window's last byte is its last line.
        const long line = editor_.lineOfPosition(into.from + qint64(std::max<std::size_t>(maxBytes, 1)) - 1);
        into.to = std::min(into.to, editor_.lineStartPosition(line + 1));
    }
    into.atTextEnd = into.to == length;
    into.encoding = editor_.format().encoding;
    const int before = editor_.byteAt(into.from - 1);
    into.openBefore = into.from == 0 || before == '\n' || before == '\r';
    into.caretIndex = editor_.caretLineIndex();
}

void EditorWindows::encodeWindow(std::string_view utf8, TakenLines& into)
{
    into.utf8 = false;
    into.mended = false;
    into.unencodable = encodeDocumentText(utf8, into.encoding, into.bytes);
    if (into.unencodable) {
        into.unencodable->index += std::size_t(into.from);
        return;
    }
    const std::size_t size = into.bytes.size();
    breakLoneCarriageReturns(into.bytes);
    into.mended = into.bytes.size() != size;
}

void EditorWindows::takeWindow(long first, long last, std::size_t maxBytes, Utf8Use use, TakenLines& into)
{
    placeWindow(first, last, maxBytes, into);
    // The window's lines are replaced where they are: the editor's gap goes
    // there first (only the first window of a pass finds it elsewhere).
    editor_.moveGapBackTo(into.from);
    // Read through a range pointer: the whole buffer's pointer would move the
    // editor's gap to the text's end at every window.
    const std::string_view text = editor_.utf8Range(into.from, into.to - into.from);
    if (canSkipCodec(use, into.encoding, editor_.holdsDecodedFormOnly(), text, into.piece)) {
        into.bytes.assign(text);
        into.utf8 = true;
        into.mended = false;
        into.unencodable.reset();
        return;
    }
    encodeWindow(text, into);
}

EditorWindows::ChangedLines EditorWindows::changedLines(const TakenLines& lines, std::string_view changed) const
{
    const std::string_view old = lines.bytes;
    const std::string_view now = changed;
    ChangedLines span;
    span.prefix = commonPrefix(old, now);
    while (!startsLine(old, span.prefix))
        --span.prefix;
    span.suffix = commonSuffix(old, now, std::min(old.size(), now.size()) - span.prefix);
    while (span.suffix > 0 && !(startsLine(old, old.size() - span.suffix) && startsLine(now, now.size() - span.suffix)))
        --span.suffix;
    // Lines are the same on both sides of the codec, their bytes need not be:
    // a line start of the taken bytes is found in the editor by its number.
    const auto editorPosition = [&](std::size_t lineStart) -> qint64 {
        if (lineStart == 0)
            return lines.from;
        if (lineStart == old.size())
            return lines.to;
        if (lines.utf8)
            return lines.from + qint64(lineStart);
        const long index = lines.firstIndex + long(std::count(old.begin(), old.begin() + lineStart, '\n'));
        return editor_.lineStartPosition(index);
    };
    span.from = editorPosition(span.prefix);
    span.to = editorPosition(old.size() - span.suffix);
    return span;
}

// Only the lines that differ go back, in pieces of whole lines, so that
// neither a UTF-8 copy of the whole result nor the copy the editor makes of
// each insertion for its accessibility events grows as large as the text.
// The pieces go in last first, all at the same place: the editor counts the
// characters before every insertion.
void EditorWindows::putLinesBack(TakenLines& lines, std::string_view changed, std::size_t pieceBytes)
{
    const std::string_view now = changed;
    const ChangedLines span = changedLines(lines, now);
    const std::size_t grown = now.size() > lines.bytes.size() ? now.size() - lines.bytes.size() : 0;
    std::string_view rest = now.substr(span.prefix, now.size() - span.prefix - span.suffix);

    const TextEditor::ProgramEdit edit(editor_);
    // Freed, as the editor grows next (assigning an empty string would keep the buffer).
    std::string().swap(lines.bytes);
    // The old lines go first; then the editor makes room for the new ones at
    // once rather than growing step by step, copying itself every time. Their
    // size is estimated (the old lines' UTF-8 and what the run added, at the
    // usual 3 bytes of UTF-8 for 2 of code page 932) rather than counted, which
    // would read them all once more; if short, the editor grows by itself.
    editor_.replaceUtf8(span.from, span.to, "");
    editor_.releaseGap();
    editor_.reserveUtf8(std::size_t(editor_.utf8Length()) + std::size_t(span.to - span.from) + grown / 2 * 3);
    std::string utf8;
    while (!rest.empty()) {
        std::size_t cut = 0;
        if (rest.size() > pieceBytes) {
            // The piece holds at least one whole line, however small the size asked for.
            const std::size_t lineEnd = rest.rfind('\n', rest.size() - std::max(pieceBytes, std::size_t(2)));
            cut = lineEnd == std::string_view::npos ? 0 : lineEnd + 1;
        }
        utf8.clear();
        appendDocumentText(rest.substr(cut), lines.encoding, utf8);
        editor_.insertUtf8(span.from, utf8, rest.substr(cut));
        rest = rest.substr(0, cut);
    }
}

void EditorWindows::putWindowBack(const TakenLines& window, std::string_view changed)
{
    const ChangedLines span = changedLines(window, changed);
    const std::string_view old =
        std::string_view(window.bytes).substr(span.prefix, window.bytes.size() - span.prefix - span.suffix);
    const std::string_view now = changed.substr(span.prefix, changed.size() - span.prefix - span.suffix);
    const TextEditor::ProgramEdit edit(editor_);
    if (span.to > span.from) {
        // The old lines' count comes from their bytes at hand, unless a mended
        // break makes those differ from what the editor holds.
        if (window.utf8)
            editor_.deleteCounted(span.from, span.to, pieceOfSpan(window, span.prefix, span.suffix, old));
        else if (!window.mended)
            editor_.deleteCounted(span.from, span.to, TextTally::pieceOfBytes(old));
        else
            editor_.replaceUtf8(span.from, span.to, "");
        // The old lines' pages are in the gap now: they go before the new
        // lines take pages of their own.
        editor_.releaseGap();
    }
    if (window.utf8) {
        editor_.insertCounted(span.from, now, pieceOfWindowText(now, window.encoding));
    } else {
        windowUtf8_.clear();
        appendDocumentText(now, window.encoding, windowUtf8_);
        editor_.insertUtf8(span.from, windowUtf8_, now);
    }
}

}  // namespace hemlet
