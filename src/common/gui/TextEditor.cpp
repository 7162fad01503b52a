#include "common/gui/TextEditor.h"

#include <QFont>
#include <QFontDatabase>
#include <QInputMethodEvent>
#include <Qsci/qscicommandset.h>

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <limits>

#include "common/gui/TextEditorAccessible.h"
#include "text/line_breaks.h"

namespace hemlet {

namespace {

// Half of the machine's memory, at 8 bytes of layout for each byte of a line;
// never below 64 MB of UTF-8.
std::int64_t defaultLineLimit()
{
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    const std::int64_t memory = pages > 0 && pageSize > 0 ? std::int64_t(pages) * pageSize : std::int64_t(8) << 30;
    return std::max<std::int64_t>(memory / 2 / 8, std::int64_t(64) << 20);
}

// Keys the main window's commands own; the editor must not take them first.
// clang-format off
constexpr int kWindowKeys[] = {
    'N' + (QsciScintillaBase::SCMOD_CTRL << 16), 'O' + (QsciScintillaBase::SCMOD_CTRL << 16), 'S' + (QsciScintillaBase::SCMOD_CTRL << 16),
    'S' + ((QsciScintillaBase::SCMOD_CTRL | QsciScintillaBase::SCMOD_ALT) << 16), 'G' + (QsciScintillaBase::SCMOD_CTRL << 16), 'Q' + (QsciScintillaBase::SCMOD_CTRL << 16),
    'E' + (QsciScintillaBase::SCMOD_CTRL << 16), 'A' + ((QsciScintillaBase::SCMOD_CTRL | QsciScintillaBase::SCMOD_ALT) << 16), 'D' + ((QsciScintillaBase::SCMOD_CTRL | QsciScintillaBase::SCMOD_ALT) << 16),
    'B' + ((QsciScintillaBase::SCMOD_CTRL | QsciScintillaBase::SCMOD_ALT) << 16),
};
// clang-format on

// A code point's UTF-8, for the editor's representations.
QByteArray utf8Of(char32_t c) { return QString::fromUcs4(&c, 1).toUtf8(); }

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

// Where a piece of code page 932 bytes without a line feed may end, near its
// end: a text without breaks would otherwise go in as one UTF-8 copy of itself.
// A lead byte left open goes to the next piece, with the byte it may pair with.
std::size_t pieceEnd(std::string_view bytes) { return bytes.size() - (cp932::decodingEndsOpen(bytes) ? 1 : 0); }

bool startsLine(std::string_view text, std::size_t pos) { return pos == 0 || text[pos - 1] == '\n'; }

// QScintilla hands a font's family to the editing core as Latin-1 text, so a
// Japanese family name arrives garbled and the core measures with one font while
// glyphs come from another: carets, clicks and tabs land in the wrong places.
// Only fixed-pitch families with Japanese glyphs whose names are plain ASCII
// are asked for, the first one this system has.
QString editorFontFamily()
{
    static const char* const kFamilies[] = {"MS Gothic", "IPAGothic",   "Noto Sans Mono CJK JP",
                                            "VL Gothic", "TakaoGothic", "Sazanami Gothic"};
    for (const char* family : kFamilies) {
        if (QFontDatabase::hasFamily(QLatin1String(family)))
            return QLatin1String(family);
    }
    const QString fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
    return fixed == QLatin1String(fixed.toLatin1()) ? fixed : QStringLiteral("monospace");
}

}  // namespace

TextEditor::TextEditor(QWidget* parent) : QsciScintilla(parent), lineLimit_(defaultLineLimit())
{
    // QScintilla's own accessible turns every caret move into a walk over the
    // text from its start (for a character offset); this one maps offsets
    // through a line index. Installed after QScintilla's factory, so asked first.
    static const bool accessible = (QAccessible::installFactory(TextEditorAccessible::factory), true);
    Q_UNUSED(accessible);

    // A document without style bytes: plain text has no lexer, and the styles
    // would cost one byte per byte of text (the options are fixed at creation).
    // Its positions are 64-bit: within the length limit the UTF-8 reaches 4 GiB,
    // where 32-bit line starts would turn negative.
    // Set first: the code page and line-break mode belong to the document.
    void* const plain = reinterpret_cast<void*>(SendScintilla(
        SCI_CREATEDOCUMENT, 0UL, static_cast<long>(SC_DOCUMENTOPTION_STYLES_NONE | SC_DOCUMENTOPTION_TEXT_LARGE)));
    SendScintilla(SCI_SETDOCPOINTER, 0UL, plain);
    SendScintilla(SCI_RELEASEDOCUMENT, 0UL, plain);  // the editor holds it now

    setUtf8(true);
    setEolMode(QsciScintilla::EolWindows);
    setWrapMode(QsciScintilla::WrapNone);
    setMarginWidth(0, 0);
    setMarginWidth(1, 0);
    setMarginWidth(2, 0);
    setFolding(QsciScintilla::NoFoldStyle);
    SendScintilla(SCI_SETHSCROLLBAR, 1);
    SendScintilla(SCI_SETVSCROLLBAR, 1);
    SendScintilla(SCI_SETSCROLLWIDTHTRACKING, 1);
    setContextMenuPolicy(Qt::CustomContextMenu);

    QFont font(editorFontFamily());
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    // QScintilla sizes its styles in points: 16 pixels at the screen's resolution.
    const qreal dpi = logicalDpiY() > 0 ? logicalDpiY() : 96;
    font.setPointSizeF(16.0 * 72.0 / dpi);
    setFont(font);
    setTabWidth(8);

    for (int key : kWindowKeys)
        SendScintilla(SCI_CLEARCMDKEY, key);

    // Bytes that form no character show as a box reading their value.
    for (int b = 0x80; b <= 0xFF; ++b) {
        const QByteArray cp = utf8Of(cp932::kBrokenByteBase + char32_t(b));
        char label[4];
        std::snprintf(label, sizeof label, "x%02X", b);
        SendScintilla(SCI_SETREPRESENTATION, cp.constData(), label);
    }

    // A pair Windows writes with other bytes shows its character in a box, so
    // the person sees it is not the usual form of that character.
    for (const auto& pair : cp932::nonStandardPairs())
        SendScintilla(SCI_SETREPRESENTATION, utf8Of(pair.reserved).constData(), utf8Of(pair.character).constData());

    connect(this, &QsciScintillaBase::SCN_UPDATEUI, this, [this](int updated) {
        settleInsertion();
        deletedBefore_.reset();
        if (updated & (SC_UPDATE_SELECTION | SC_UPDATE_CONTENT))
            emit selectionOrTextChanged();
    });
    // Only the notifications that come before a change reach the window: for
    // the ones after it, QScintilla's own handler (which tells assistive
    // technology a character offset) walks the text from its start, so every
    // keystroke and every line a run replaces would cost time growing with the
    // text. Before an insertion its text is not given, so it is read once it
    // is in the buffer: at the next change or when the tally is asked for.
    // The insertion check lets typing, a paste or a drop be refused whole when
    // the text would pass the length limit.
    SendScintilla(SCI_SETMODEVENTMASK,
                  static_cast<unsigned long>(SC_MOD_INSERTCHECK | SC_MOD_BEFOREINSERT | SC_MOD_BEFOREDELETE));
    connect(this, &QsciScintillaBase::SCN_MODIFIED, this,
            [this](int shortPosition, int type, const char*, int shortLength, int, int, int, int, int, int) {
                settleInsertion();
                // QScintilla's signal cuts positions to int. Within the length
                // limit they stay below 2^32, so their low 32 bits are the whole.
                const qint64 position = std::uint32_t(shortPosition);
                qint64 length = std::uint32_t(shortLength);
                // Only a deletion of a whole text of exactly 4 GiB reads 0; no empty one is told.
                if (length == 0 && (type & SC_MOD_BEFOREDELETE))
                    length = qint64(1) << 32;
                if (type & SC_MOD_INSERTCHECK) {
                    // The program's own insertions were measured before they began.
                    if (countedPiece_)
                        return;
                    // The text to come is not given here, only its UTF-8
                    // length, which is never less than its code page 932 bytes
                    // (the editor makes pasted and typed breaks CR LF): near
                    // the limit, text that would just fit may be refused.
                    if (!fitsLimit(length)) {
                        // Typing or pasting over a selection deleted it first:
                        // what goes in instead is what was there.
                        std::string instead;
                        if (deletedBefore_ && deletedBefore_->position == position)
                            instead = std::move(deletedBefore_->utf8);
                        deletedBefore_.reset();
                        SendScintilla(SCI_CHANGEINSERTION, static_cast<unsigned long>(instead.size()), instead.c_str());
                        emit lengthLimitRefused();
                    }
                } else if (type & SC_MOD_BEFOREINSERT) {
                    deletedBefore_.reset();
                    // An insertion refused whole changes nothing.
                    if (length == 0)
                        return;
                    modified_ = true;
                    pendingInsertion_ = Insertion{position, length, countedPiece_};
                    countedPiece_.reset();
                } else if (type & SC_MOD_BEFOREDELETE) {
                    modified_ = true;
                    const std::string_view piece = range(position, length);
                    // Kept until the edit is over, for an insertion refused
                    // after it; the program's own edits are never refused.
                    if (length <= kKeptDeletion && !countedPiece_ && !countedDeletion_)
                        deletedBefore_ = Deletion{position, std::string(piece)};
                    else
                        deletedBefore_.reset();
                    // All of it going leaves nothing to count: no need to read it.
                    if (position == 0 && length == SendScintilla(SCI_GETLENGTH))
                        tally_ = TextTally();
                    else if (countedDeletion_)
                        tally_.deleted(byteAt(position - 1), *countedDeletion_, byteAt(position + length));
                    else
                        tally_.deleted(byteAt(position - 1), piece, byteAt(position + length));
                    emit textModified(position, piece, false);
                }
            });
    TextEditorAccessible::reportChanges(this);
}

void TextEditor::inputMethodEvent(QInputMethodEvent* event)
{
    // A composition begun over a selection deletes it: a real change, kept.
    if (!modifiedBeforeComposition_ && !event->preeditString().isEmpty())
        modifiedBeforeComposition_ = SendScintilla(SCI_GETSELECTIONEMPTY) ? std::optional<bool>(modified_) : true;
    QsciScintilla::inputMethodEvent(event);
    if (event->preeditString().isEmpty()) {
        if (modifiedBeforeComposition_ && event->commitString().isEmpty())
            modified_ = *modifiedBeforeComposition_;
        modifiedBeforeComposition_.reset();
    }
}

void TextEditor::setBytes(std::string_view bytes)
{
    SendScintilla(SCI_SETUNDOCOLLECTION, 0L);
    SendScintilla(SCI_CLEARALL);
    // The text goes in piece by piece through one small buffer, into room made
    // once: a UTF-8 copy of the whole text would be the largest buffer of a load.
    // Pieces end after a line feed, which is never part of a character's bytes,
    // so they decode as the whole text would.
    constexpr std::size_t kPiece = std::size_t(4) << 20;
    // A little room beyond the text lets a run that adds to its lines grow it
    // in place: growing later copies the whole buffer into a new one.
    const std::size_t length = cp932::utf8Length(bytes);
    reserveUtf8(length + length / 32);
    mayHoldUnencodable_ = false;
    otherForms_ = false;
    std::string piece;
    while (!bytes.empty()) {
        std::size_t cut = bytes.size();
        if (cut > kPiece) {
            const std::size_t feed = bytes.rfind('\n', kPiece - 1);
            cut = feed == std::string_view::npos ? pieceEnd(bytes.substr(0, kPiece)) : feed + 1;
        }
        piece.clear();
        cp932::appendUtf8(bytes.substr(0, cut), piece);
        // Counted from the bytes at hand rather than by decoding the piece again.
        countedPiece_ = TextTally::pieceOfCp932(bytes.substr(0, cut));
        SendScintilla(SCI_APPENDTEXT, static_cast<unsigned long>(piece.size()), piece.data());
        countedPiece_.reset();
        bytes.remove_prefix(cut);
    }
    SendScintilla(SCI_SETUNDOCOLLECTION, 1L);
    SendScintilla(SCI_EMPTYUNDOBUFFER);
    SendScintilla(SCI_SETSAVEPOINT);
    SendScintilla(SCI_GOTOPOS, 0L);
}

std::optional<cp932::Unencodable> TextEditor::encodeText(std::string& out) const
{
    // Encoded straight from the editor's buffer, so a reported index is an
    // editor position; the line breaks are mended in the result afterwards.
    const auto failure = cp932::fromUtf8(utf8(), out);
    useCrLfBreaks(out);
    return failure;
}

TextEditor::LineColumn TextEditor::lineAndColumn(qint64 position) const
{
    const long line = SendScintilla(SCI_LINEFROMPOSITION, static_cast<unsigned long>(position));
    const long lineStart = SendScintilla(SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
    const long column =
        SendScintilla(SCI_COUNTCHARACTERS, static_cast<unsigned long>(lineStart), static_cast<long>(position));
    return {line, column};
}

TextEditor::TakenLines TextEditor::takeLines(long first, long last) const
{
    TakenLines lines;
    takeWindow(first, last, std::numeric_limits<std::size_t>::max(), lines);
    return lines;
}

TextEditor::ChangedLines TextEditor::changedLines(const TakenLines& lines, std::string_view changed) const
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
        return SendScintilla(SCI_POSITIONFROMLINE, static_cast<unsigned long>(index));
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
void TextEditor::putLinesBack(TakenLines& lines, std::string_view changed, std::size_t pieceBytes)
{
    const std::string_view now = changed;
    const ChangedLines span = changedLines(lines, now);
    const std::size_t grown = now.size() > lines.bytes.size() ? now.size() - lines.bytes.size() : 0;
    std::string_view rest = now.substr(span.prefix, now.size() - span.prefix - span.suffix);

    SendScintilla(SCI_SETUNDOCOLLECTION, 0L);
    // Freed, as the editor grows next (assigning an empty string would keep the buffer).
    std::string().swap(lines.bytes);
    // The old lines go first; then the editor makes room for the new ones at
    // once rather than growing step by step, copying itself every time. Their
    // size is estimated (the old lines' UTF-8 and what the run added, at the
    // usual 3 bytes of UTF-8 for 2 of code page 932) rather than counted, which
    // would read them all once more; if short, the editor grows by itself.
    replaceUtf8(span.from, span.to, "");
    const long length = SendScintilla(SCI_GETLENGTH);
    reserveUtf8(std::size_t(length) + std::size_t(span.to - span.from) + grown / 2 * 3);
    std::string utf8;
    while (!rest.empty()) {
        std::size_t cut = 0;
        if (rest.size() > pieceBytes) {
            // The piece holds at least one whole line, however small the size asked for.
            const std::size_t lineEnd = rest.rfind('\n', rest.size() - std::max(pieceBytes, std::size_t(2)));
            cut = lineEnd == std::string_view::npos ? 0 : lineEnd + 1;
        }
        utf8.clear();
        cp932::appendUtf8(rest.substr(cut), utf8);
        insertUtf8(span.from, utf8, rest.substr(cut));
        rest = rest.substr(0, cut);
    }
    SendScintilla(SCI_SETUNDOCOLLECTION, 1L);
    // No older edit may be undone into the changed text either.
    forgetUndo();
}

qint64 TextEditor::lineStartPosition(long index) const
{
    if (index >= lineCountOfText())
        return SendScintilla(SCI_GETLENGTH);
    return SendScintilla(SCI_POSITIONFROMLINE, static_cast<unsigned long>(index));
}

void TextEditor::takeWindow(long first, long last, std::size_t maxBytes, TakenLines& into, bool asUtf8) const
{
    const long lineCount = lineCountOfText();
    const qint64 length = SendScintilla(SCI_GETLENGTH);
    into.firstIndex = std::clamp(first - 1, 0L, long(lineCount));
    into.from = lineStartPosition(into.firstIndex);
    into.to = std::max(into.from, last >= lineCount ? length : lineStartPosition(last));
    if (std::size_t(into.to - into.from) > maxBytes) {
        // The line holding the window's last byte is its last line.
        const long line =
            SendScintilla(SCI_LINEFROMPOSITION,
                          static_cast<unsigned long>(into.from + qint64(std::max<std::size_t>(maxBytes, 1)) - 1));
        into.to = std::min(into.to, lineStartPosition(line + 1));
    }
    into.atTextEnd = into.to == length;
    const int before = byteAt(into.from - 1);
    into.openBefore = into.from == 0 || before == '\n' || before == '\r';
    const long caretPosition = SendScintilla(SCI_GETCURRENTPOS);
    into.caretIndex = SendScintilla(SCI_LINEFROMPOSITION, static_cast<unsigned long>(caretPosition));

    // Read through a range pointer: the whole buffer's pointer would move the
    // editor's gap to the text's end at every window.
    const std::string_view text = range(into.from, into.to - into.from);
    into.mended = false;
    into.unencodable.reset();
    if (asUtf8 && !otherForms_) {
        into.bytes.assign(text);
        into.piece = TextTally::pieceOfDecoded(into.bytes);
        into.utf8 = into.piece.returns == into.piece.pairs;  // no lone CR
        if (into.utf8)
            return;
    }
    into.utf8 = false;
    into.unencodable = cp932::fromUtf8(text, into.bytes);
    if (into.unencodable) {
        into.unencodable->index += std::size_t(into.from);
        return;
    }
    const std::size_t size = into.bytes.size();
    breakLoneCarriageReturns(into.bytes);
    into.mended = into.bytes.size() != size;
}

namespace {

// What the changed lines of a window taken as UTF-8 count: the window's
// count less what the lines before and after them count, when those are
// fewer (the three meet at line starts, where no character or CR LF is cut).
TextTally::Piece pieceOfSpan(const TextEditor::TakenLines& window, std::size_t prefix, std::size_t suffix,
                             std::string_view span)
{
    const std::string_view all = window.bytes;
    if (span.empty() || prefix + suffix > all.size() / 2)
        return TextTally::pieceOfDecoded(span);
    const TextTally::Piece before = TextTally::pieceOfDecoded(all.substr(0, prefix));
    const TextTally::Piece after = TextTally::pieceOfDecoded(all.substr(all.size() - suffix));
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

void TextEditor::putWindowBack(const TakenLines& window, std::string_view changed)
{
    const ChangedLines span = changedLines(window, changed);
    const std::string_view old =
        std::string_view(window.bytes).substr(span.prefix, window.bytes.size() - span.prefix - span.suffix);
    const std::string_view now = changed.substr(span.prefix, changed.size() - span.prefix - span.suffix);
    SendScintilla(SCI_SETUNDOCOLLECTION, 0L);
    if (span.to > span.from) {
        // The old lines' count comes from their bytes at hand, unless a mended
        // break makes those differ from what the editor holds.
        if (window.utf8)
            countedDeletion_ = pieceOfSpan(window, span.prefix, span.suffix, old);
        else if (!window.mended)
            countedDeletion_ = TextTally::pieceOfCp932(old);
        replaceUtf8(span.from, span.to, "");
        countedDeletion_.reset();
    }
    if (window.utf8) {
        insertCounted(span.from, now, TextTally::pieceOfDecoded(now));
    } else {
        windowUtf8_.clear();
        cp932::appendUtf8(now, windowUtf8_);
        insertUtf8(span.from, windowUtf8_, now);
    }
    SendScintilla(SCI_SETUNDOCOLLECTION, 1L);
    forgetUndo();
}

std::optional<cp932::Unencodable> TextEditor::unencodableIn(qint64 from, qint64 to)
{
    settleInsertion();
    if (!mayHoldUnencodable_ || to <= from)
        return std::nullopt;
    std::optional<cp932::Unencodable> first;
    cp932::byteLength(range(from, to - from), &first);
    if (first)
        first->index += std::size_t(from);
    else if (from == 0 && to == SendScintilla(SCI_GETLENGTH))
        mayHoldUnencodable_ = false;
    return first;
}

std::string_view TextEditor::utf8() const
{
    auto* self = const_cast<TextEditor*>(this);
    const auto length = static_cast<std::size_t>(self->SendScintilla(SCI_GETLENGTH));
    const auto* data = reinterpret_cast<const char*>(self->SendScintilla(SCI_GETCHARACTERPOINTER));
    return {data, length};
}

void TextEditor::replaceUtf8(qint64 from, qint64 to, std::string_view text)
{
    SendScintilla(SCI_SETTARGETRANGE, static_cast<unsigned long>(from), static_cast<long>(to));
    SendScintilla(SCI_REPLACETARGET, static_cast<unsigned long>(text.size()), text.data());
}

void TextEditor::insertUtf8(qint64 position, std::string_view utf8, std::string_view cp932Bytes)
{
    if (!utf8.empty())
        insertCounted(position, utf8, TextTally::pieceOfCp932(cp932Bytes));
}

void TextEditor::insertCounted(qint64 position, std::string_view utf8, const TextTally::Piece& piece)
{
    if (utf8.empty())
        return;
    countedPiece_ = piece;
    replaceUtf8(position, position, utf8);
    countedPiece_.reset();
}

std::int64_t TextEditor::lengthOf(std::string_view cp932Bytes)
{
    const TextTally::Piece piece = TextTally::pieceOfCp932(cp932Bytes);
    return piece.content + 2 * (piece.returns + piece.feeds - piece.pairs);
}

std::int64_t TextEditor::lineOverLimit(std::string_view cp932Bytes, std::int64_t limit)
{
    const char* p = cp932Bytes.data();
    const char* const end = p + cp932Bytes.size();
    while (p < end) {
        const char* lineEnd = p;
        while (lineEnd < end && *lineEnd != '\r' && *lineEnd != '\n')
            ++lineEnd;
        const auto bytes = static_cast<std::int64_t>(lineEnd - p);
        // A byte becomes at most 4 bytes of UTF-8: only such long lines are measured.
        if (bytes * 4 > limit) {
            const auto utf8 = static_cast<std::int64_t>(cp932::utf8Length({p, std::size_t(bytes)}));
            if (utf8 > limit)
                return utf8;
        }
        p = lineEnd + 1;
    }
    return 0;
}

void TextEditor::forgetUndo() { SendScintilla(SCI_EMPTYUNDOBUFFER); }

void TextEditor::reserveUtf8(std::size_t length)
{
    // Reading the buffer (utf8()) writes a NUL after the text and regrows the
    // buffer, by a sixth, unless more than one byte is left over: leave two.
    SendScintilla(SCI_ALLOCATE, static_cast<unsigned long>(length) + 2);
}

const TextTally& TextEditor::tally()
{
    settleInsertion();
    return tally_;
}

void TextEditor::settleInsertion()
{
    if (!pendingInsertion_)
        return;
    const Insertion insertion = *pendingInsertion_;
    pendingInsertion_.reset();
    const auto [position, length, counted] = insertion;
    const std::string_view piece = range(position, length);
    if (counted) {
        tally_.inserted(byteAt(position - 1), *counted, byteAt(position + length));
    } else {
        std::optional<cp932::Unencodable> unencodable;
        tally_.inserted(byteAt(position - 1), TextTally::pieceOfUtf8(piece, &unencodable), byteAt(position + length));
        mayHoldUnencodable_ |= unencodable.has_value();
        otherForms_ = otherForms_ || unencodable || !cp932::isDecodedForm(piece);
    }
    emit textModified(position, piece, true);
}

std::string_view TextEditor::range(qint64 position, qint64 length) const
{
    // A range pointer moves the buffer's gap only locally, where the whole
    // buffer's pointer would move it to the end.
    const auto* data = reinterpret_cast<const char*>(
        SendScintilla(SCI_GETRANGEPOINTER, static_cast<unsigned long>(position), static_cast<long>(length)));
    return {data, static_cast<std::size_t>(length)};
}

int TextEditor::byteAt(qint64 position) const
{
    if (position < 0 || position >= SendScintilla(SCI_GETLENGTH))
        return TextTally::kNoByte;
    return static_cast<int>(SendScintilla(SCI_GETCHARAT, static_cast<unsigned long>(position)) & 0xFF);
}

int TextEditor::lineCountOfText() const
{
    auto* self = const_cast<TextEditor*>(this);
    const long length = self->SendScintilla(SCI_GETLENGTH);
    if (length == 0)
        return 0;
    const int lines = static_cast<int>(self->SendScintilla(SCI_GETLINECOUNT));
    // Scintilla counts the empty line after a final break; the line view does not.
    const long lastStart = self->SendScintilla(SCI_POSITIONFROMLINE, static_cast<unsigned long>(lines - 1));
    return lastStart == length ? lines - 1 : lines;
}

}  // namespace hemlet
