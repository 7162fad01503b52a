#include "common/gui/TextEditor.h"

#include <QFont>
#include <QFontDatabase>
#include <QInputMethodEvent>
#include <Qsci/qscicommandset.h>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>

#include "common/gui/TextEditorAccessible.h"
#include "text/line_breaks.h"
#include "text/utf8.h"
#include "text/utf8_document.h"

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

// Where a piece of document bytes without a line feed may end, near `size`:
// a text without breaks would otherwise go in as one UTF-8 copy of itself. A
// code page 932 lead byte left open goes to the next piece, with the byte it
// may pair with; UTF-8 is cut where a sequence starts (one of four bytes does).
std::size_t pieceEnd(std::string_view bytes, std::size_t size, TextEncoding encoding)
{
    if (encoding == TextEncoding::Cp932)
        return size - (cp932::decodingEndsOpen(bytes.substr(0, size)) ? 1 : 0);
    std::size_t cut = size;
    while (cut + 3 > size && !utf8::isCharBoundary(bytes, cut))
        --cut;
    return cut;
}

// The UTF-8 length of code page 932 bytes, for the room a load makes: exact
// for a short text; for a longer one, taken from the largest ratio of UTF-8
// to bytes among samples spread over it, since counting the whole would cost
// as much as decoding it. Where the estimate falls short the editor grows by
// itself, copying its buffer once.
std::size_t decodedLengthEstimate(std::string_view bytes)
{
    constexpr std::size_t kSamples = 64;
    constexpr std::size_t kSample = std::size_t(16) << 10;
    if (bytes.size() <= 4 * kSamples * kSample)
        return cp932::utf8Length(bytes);
    std::size_t most = 0;  // UTF-8 bytes per kSample bytes, at most
    for (std::size_t i = 0; i < kSamples; ++i) {
        // From the start of a line, where a character starts.
        const std::size_t feed = bytes.find('\n', bytes.size() / kSamples * i);
        if (feed == std::string_view::npos || bytes.size() - feed - 1 < kSample)
            break;
        const std::string_view sample = bytes.substr(feed + 1, kSample);
        most = std::max(most, cp932::utf8Length(sample.substr(0, pieceEnd(sample, kSample, TextEncoding::Cp932))));
    }
    if (most == 0)
        return cp932::utf8Length(bytes);
    return bytes.size() / kSample * most + bytes.size() % kSample * 4;
}

// The editor's own line break for typing and pasting in a format.
QsciScintilla::EolMode eolModeOf(const DocumentFormat& format)
{
    return format.breaks == LineBreak::Lf ? QsciScintilla::EolUnix : QsciScintilla::EolWindows;
}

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
        // An edit far from the gap moved it, through pages of the room.
        if (updated & SC_UPDATE_CONTENT)
            releaseGap();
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
            [this](int position, int type, const char*, int length, int, int, int, int, int, int) {
                trackModification(position, type, length);
            });
    TextEditorAccessible::reportChanges(this);
}

void TextEditor::trackModification(int shortPosition, int type, int shortLength)
{
    settleInsertion();
    // QScintilla's signal cuts positions to int. Within the length limit they
    // stay below 2^32, so their low 32 bits are the whole.
    const qint64 position = std::uint32_t(shortPosition);
    qint64 length = std::uint32_t(shortLength);
    // Only a deletion of a whole text of exactly 4 GiB reads 0; no empty one is told.
    if (length == 0 && (type & SC_MOD_BEFOREDELETE))
        length = qint64(1) << 32;
    if (type & SC_MOD_INSERTCHECK) {
        checkInsertion(position, length);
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
        // The program deletes whole lines; what typing deletes may bring a
        // lone lead byte next to a byte it pairs with.
        if (!countedDeletion_ && format_.encoding == TextEncoding::Cp932 && !otherForms_)
            otherForms_ = joinsIntoPair(position, position + length);
        const std::string_view piece = utf8Range(position, length);
        // Kept until the edit is over, for an insertion refused after it; the
        // program's own edits are never refused.
        if (length <= kKeptDeletion && !countedPiece_ && !countedDeletion_)
            deletedBefore_ = Deletion{position, std::string(piece)};
        else
            deletedBefore_.reset();
        // All of it going leaves nothing to count: no need to read it.
        if (position == 0 && length == utf8Length())
            tally_ = TextTally(tally_.measure());
        else if (countedDeletion_)
            tally_.deleted(byteAt(position - 1), *countedDeletion_, byteAt(position + length));
        else
            tally_.deleted(byteAt(position - 1), piece, byteAt(position + length));
        emit textModified(position, piece, false);
    }
}

void TextEditor::checkInsertion(qint64 position, qint64 length)
{
    // The program's own insertions were measured before they began.
    if (countedPiece_)
        return;
    // The text to come is not given here, only its UTF-8 length, which is never
    // less than its document bytes (the editor makes pasted and typed breaks
    // the document's): near the limit, text that would just fit may be refused.
    if (fitsLimit(length))
        return;
    // Typing or pasting over a selection deleted it first: what goes in
    // instead is what was there.
    std::string instead;
    if (deletedBefore_ && deletedBefore_->position == position)
        instead = std::move(deletedBefore_->utf8);
    deletedBefore_.reset();
    SendScintilla(SCI_CHANGEINSERTION, static_cast<unsigned long>(instead.size()), instead.c_str());
    emit lengthLimitRefused();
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

void TextEditor::setFormat(const DocumentFormat& format)
{
    format_ = format;
    setEolMode(eolModeOf(format));
    recount();
}

void TextEditor::recount()
{
    settleInsertion();
    const std::string_view text = utf8();
    TextTally tally(TextTally::measureOf(format_));
    if (format_.encoding == TextEncoding::Cp932) {
        std::optional<cp932::Unencodable> unencodable;
        tally.inserted(TextTally::kNoByte, TextTally::pieceOfUtf8(text, &unencodable), TextTally::kNoByte);
        mayHoldUnencodable_ = unencodable.has_value();
        otherForms_ = mayHoldUnencodable_ || !cp932::isDecodedForm(text);
    } else {
        tally.inserted(TextTally::kNoByte, text, TextTally::kNoByte);
    }
    tally_ = tally;
}

void TextEditor::setBytes(std::string_view bytes, const DocumentFormat& format, const Known& known)
{
    format_ = format;
    setEolMode(eolModeOf(format));
    // Counted from here on in the format: the text going first leaves nothing to count.
    tally_ = TextTally(TextTally::measureOf(format));
    fillWith(bytes, known);
}

void TextEditor::setBytes(std::string_view bytes, const DocumentFormat& format) { setBytes(bytes, format, Known()); }

void TextEditor::setBytes(std::string_view bytes) { fillWith(bytes, Known()); }

void TextEditor::fillWith(std::string_view bytes, const Known& known)
{
    SendScintilla(SCI_SETUNDOCOLLECTION, 0L);
    SendScintilla(SCI_CLEARALL);
    // The text goes in piece by piece through one small buffer, into room made
    // once: a UTF-8 copy of the whole text would be the largest buffer of a load.
    // Pieces end after a line feed, which is never part of a character's bytes,
    // so they decode as the whole text would.
    constexpr std::size_t kPiece = std::size_t(4) << 20;
    const TextEncoding encoding = format_.encoding;
    // A UTF-8 document without bytes that form no character is its own text
    // in the editor: it goes in as it is, without a copy.
    const std::size_t length = encoding == TextEncoding::Cp932 ? decodedLengthEstimate(bytes)
                               : known.validUtf8               ? utf8doc::editorLengthOfValid(bytes)
                                                               : utf8doc::editorLength(bytes);
    const bool asItIs = encoding == TextEncoding::Utf8 && length == bytes.size();
    const PartDone& done = known.done;
    // Measuring may have read all of it: before the editor's room is made.
    if (done)
        done(bytes);
    // Room beyond the text lets a run that adds to its lines grow it in
    // place: growing later copies the whole buffer into a new one, and holds
    // both for a moment. Made here, before the text, it costs only address
    // space once its pages are handed back below: 24 bytes a line (a head and
    // an end of a few characters each), within the file's own size, which it
    // takes for a moment as the editor clears it. The gap is then all of the
    // buffer: the first piece tells where that is.
    constexpr std::size_t kRoomPerLine = 24;
    const std::size_t lines = known.lineFeeds + 1;
    const std::size_t room = std::max(length / 32, std::min(lines * kRoomPerLine, bytes.size()));
    reserveUtf8(length + room);
    mayHoldUnencodable_ = false;
    otherForms_ = false;
    // Decoded pieces go through one buffer of the most they can take, which
    // is never cleared: only what decoding writes of it is ever touched.
    std::unique_ptr<char[]> decoded;
    if (encoding == TextEncoding::Cp932 && !bytes.empty())
        decoded.reset(new char[cp932::kMostUtf8PerByte * std::min(bytes.size(), kPiece)]);
    std::string piece;
    bool first = true;
    while (!bytes.empty()) {
        std::size_t cut = bytes.size();
        if (cut > kPiece) {
            const std::size_t feed = bytes.rfind('\n', kPiece - 1);
            cut = feed == std::string_view::npos ? pieceEnd(bytes, kPiece, encoding) : feed + 1;
        }
        const std::string_view from = bytes.substr(0, cut);
        std::string_view text = from;
        if (decoded) {
            text = {decoded.get(), std::size_t(cp932::decodeInto(from, decoded.get()) - decoded.get())};
        } else if (!asItIs) {
            piece.clear();
            utf8doc::appendEditorText(from, piece);
            text = piece;
        }
        // Counted from the bytes at hand rather than by decoding the piece again.
        countedPiece_ = TextTally::pieceOfBytes(from);
        SendScintilla(SCI_APPENDTEXT, static_cast<unsigned long>(text.size()), text.data());
        countedPiece_.reset();
        if (first)
            releaseGap();
        first = false;
        if (done)
            done(from);
        bytes.remove_prefix(cut);
    }
    SendScintilla(SCI_SETUNDOCOLLECTION, 1L);
    SendScintilla(SCI_EMPTYUNDOBUFFER);
    SendScintilla(SCI_SETSAVEPOINT);
    SendScintilla(SCI_GOTOPOS, 0L);
}

std::optional<cp932::Unencodable> TextEditor::encodeText(std::string& out) const
{
    out.clear();
    const Encoded encoded = encodeText([&out](std::string_view piece) {
        out.append(piece);
        return 0;
    });
    return encoded.unencodable;
}

TextEditor::Encoded TextEditor::encodeText(const std::function<int(std::string_view piece)>& write) const
{
    auto* self = const_cast<TextEditor*>(this);
    self->settleInsertion();
    // Breaks are mended only where the text holds another kind than the format's.
    DocumentEncoder encoder(format_, tally_.breaksAre(format_.breaks));
    Encoded encoded;
    if (const std::string_view mark = encoder.mark(); !mark.empty() && (encoded.error = write(mark)) != 0)
        return encoded;
    // Pieces of the editor's buffer read in place (moving its gap at most
    // once), each encoded into one reused buffer, so that a reported index is
    // an editor position and no copy of the whole text is made.
    constexpr qint64 kPiece = qint64(2) << 20;
    const qint64 length = utf8Length();
    for (qint64 at = 0; at < length;) {
        std::string_view utf8 = utf8Range(at, std::min(kPiece, length - at));
        if (at + qint64(utf8.size()) < length) {
            const std::size_t feed = utf8.rfind('\n');
            std::size_t cut = feed != std::string_view::npos ? feed + 1 : utf8.size();
            if (feed == std::string_view::npos) {
                // A line longer than a piece is cut where a character starts,
                // and not inside a CR LF.
                while (cut > 1 && (byteAt(at + qint64(cut)) & 0xC0) == 0x80)
                    --cut;
                if (cut > 1 && utf8[cut - 1] == '\r' && byteAt(at + qint64(cut)) == '\n')
                    --cut;
            }
            utf8 = utf8.substr(0, cut);
        }
        const std::string_view bytes = encoder.next(utf8, encoded.unencodable);
        // What comes before a character code page 932 cannot hold is handed on too.
        if ((encoded.error = write(bytes)) != 0)
            return encoded;
        if (encoded.unencodable) {
            encoded.unencodable->index += std::size_t(at);
            encoded.unencodable->character +=
                std::size_t(SendScintilla(SCI_COUNTCHARACTERS, 0UL, static_cast<long>(at)));
            return encoded;
        }
        at += qint64(utf8.size());
    }
    return encoded;
}

std::int64_t TextEditor::encodedLength()
{
    return tally().bytes() + (format_.byteOrderMark ? std::int64_t(kUtf8ByteOrderMark.size()) : 0);
}

TextEditor::LineColumn TextEditor::lineAndColumn(qint64 position) const
{
    const long line = SendScintilla(SCI_LINEFROMPOSITION, static_cast<unsigned long>(position));
    const long lineStart = SendScintilla(SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
    const long column =
        SendScintilla(SCI_COUNTCHARACTERS, static_cast<unsigned long>(lineStart), static_cast<long>(position));
    return {line, column};
}

qint64 TextEditor::utf8Length() const { return SendScintilla(SCI_GETLENGTH); }

long TextEditor::lineOfPosition(qint64 position) const
{
    return SendScintilla(SCI_LINEFROMPOSITION, static_cast<unsigned long>(position));
}

qint64 TextEditor::lineStartPosition(long index) const
{
    if (index >= lineCountOfText())
        return utf8Length();
    return SendScintilla(SCI_POSITIONFROMLINE, static_cast<unsigned long>(index));
}

long TextEditor::caretLineIndex() const { return lineOfPosition(SendScintilla(SCI_GETCURRENTPOS)); }

qint64 TextEditor::selectionStart() const { return SendScintilla(SCI_GETSELECTIONSTART); }

TextEditor::SelectionEnds TextEditor::selectionEnds() const
{
    return {SendScintilla(SCI_GETANCHOR), SendScintilla(SCI_GETCURRENTPOS)};
}

void TextEditor::setSelectionEnds(const SelectionEnds& ends)
{
    SendScintilla(SCI_SETSEL, static_cast<unsigned long>(ends.anchor), static_cast<long>(ends.caret));
}

void TextEditor::putCaretOnLine(long index)
{
    // Scintilla's own count holds the empty line after a final break.
    const long lastLine = SendScintilla(SCI_GETLINECOUNT) - 1;
    const long line = std::clamp(index, 0L, lastLine);
    SendScintilla(SCI_SETEMPTYSELECTION, SendScintilla(SCI_POSITIONFROMLINE, static_cast<unsigned long>(line)));
}

std::optional<cp932::Unencodable> TextEditor::unencodableIn(qint64 from, qint64 to)
{
    settleInsertion();
    if (format_.encoding == TextEncoding::Utf8 || !mayHoldUnencodable_ || to <= from)
        return std::nullopt;
    std::optional<cp932::Unencodable> first;
    cp932::byteLength(utf8Range(from, to - from), &first);
    if (first)
        first->index += std::size_t(from);
    else if (from == 0 && to == utf8Length())
        mayHoldUnencodable_ = false;
    return first;
}

std::string_view TextEditor::utf8() const
{
    auto* self = const_cast<TextEditor*>(this);
    const auto length = static_cast<std::size_t>(self->SendScintilla(SCI_GETLENGTH));
    const auto* data = reinterpret_cast<const char*>(self->SendScintilla(SCI_GETCHARACTERPOINTER));
    // The gap went to the end through the room, whose pages the text it
    // moved has left behind.
    self->releaseGap();
    return {data, length};
}

void TextEditor::replaceUtf8(qint64 from, qint64 to, std::string_view text)
{
    SendScintilla(SCI_SETTARGETRANGE, static_cast<unsigned long>(from), static_cast<long>(to));
    SendScintilla(SCI_REPLACETARGET, static_cast<unsigned long>(text.size()), text.data());
}

void TextEditor::insertUtf8(qint64 position, std::string_view utf8, std::string_view documentBytes)
{
    if (!utf8.empty())
        insertCounted(position, utf8, TextTally::pieceOfBytes(documentBytes));
}

void TextEditor::insertCounted(qint64 position, std::string_view utf8, const TextTally::Piece& piece)
{
    if (utf8.empty())
        return;
    countedPiece_ = piece;
    replaceUtf8(position, position, utf8);
    countedPiece_.reset();
}

void TextEditor::deleteCounted(qint64 from, qint64 to, const TextTally::Piece& piece)
{
    countedDeletion_ = piece;
    replaceUtf8(from, to, "");
    countedDeletion_.reset();
}

std::int64_t TextEditor::lengthOf(std::string_view bytes, LineBreak breaks)
{
    const TextTally::Piece piece = TextTally::pieceOfBytes(bytes);
    return piece.content + breakBytes(breaks) * (piece.returns + piece.feeds - piece.pairs);
}

std::int64_t TextEditor::lineOverLimit(std::string_view bytes, std::int64_t limit, TextEncoding encoding)
{
    const char* p = bytes.data();
    const char* const end = p + bytes.size();
    while (p < end) {
        const char* lineEnd = p;
        while (lineEnd < end && *lineEnd != '\r' && *lineEnd != '\n')
            ++lineEnd;
        const auto size = static_cast<std::int64_t>(lineEnd - p);
        // A byte becomes at most 4 bytes of UTF-8: only such long lines are measured.
        if (size * 4 > limit) {
            const auto utf8 = static_cast<std::int64_t>(editorLengthOf({p, std::size_t(size)}, encoding));
            if (utf8 > limit)
                return utf8;
        }
        p = lineEnd + 1;
    }
    return 0;
}

void TextEditor::forgetUndo() { SendScintilla(SCI_EMPTYUNDOBUFFER); }

TextEditor::ProgramEdit::ProgramEdit(TextEditor& editor) : editor_(editor)
{
    editor_.SendScintilla(SCI_SETUNDOCOLLECTION, 0L);
}

TextEditor::ProgramEdit::~ProgramEdit()
{
    editor_.SendScintilla(SCI_SETUNDOCOLLECTION, 1L);
    editor_.forgetUndo();
}

void TextEditor::reserveUtf8(std::size_t length)
{
    // Reading the buffer (utf8()) writes a NUL after the text and regrows the
    // buffer, by a sixth, unless more than one byte is left over: leave two.
    SendScintilla(SCI_ALLOCATE, static_cast<unsigned long>(length) + 2);
}

void TextEditor::releaseGap()
{
    const qint64 gap = SendScintilla(SCI_GETGAPPOSITION);
    // With the gap at the text's start, nothing at hand tells where the buffer begins.
    if (gap <= 0)
        return;
    // A range ending at the gap lies before it, one starting there after it:
    // neither moves it.
    const auto start = std::uintptr_t(utf8Range(gap - 1, 1).data()) + 1;
    const auto end = std::uintptr_t(utf8Range(gap, 0).data());
    // Whole huge pages only (the buffer is in them where the system gives
    // them): a part of one would split it, and the gap's first megabytes are
    // the next to be written anyway.
    constexpr std::uintptr_t kPage = std::uintptr_t(2) << 20;
    const std::uintptr_t from = (start + kPage - 1) & ~(kPage - 1);
    const std::uintptr_t to = end & ~(kPage - 1);
    if (to > from)
        ::madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED);
}

void TextEditor::moveGapBackTo(qint64 position)
{
    constexpr qint64 kStep = qint64(16) << 20;
    // Not to the text's very start, where releaseGap cannot tell where the
    // buffer begins: the byte left is moved by the edit that follows.
    position = std::max<qint64>(position, 1);
    for (qint64 gap = SendScintilla(SCI_GETGAPPOSITION); gap > position;) {
        const qint64 to = std::max(position, gap - kStep);
        // A range reaching past the gap makes the editor move the gap to its start.
        utf8Range(to, gap - to + 1);
        releaseGap();
        gap = to;
    }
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
    // Looked at before the piece is read, which reading elsewhere would move.
    const bool joins = !counted && format_.encoding == TextEncoding::Cp932 && !otherForms_ &&
                       (joinsIntoPair(position, position) || joinsIntoPair(position + length, position + length));
    const std::string_view piece = utf8Range(position, length);
    if (counted) {
        tally_.inserted(byteAt(position - 1), *counted, byteAt(position + length));
    } else if (format_.encoding == TextEncoding::Utf8) {
        // Whatever is typed, UTF-8 holds it: only code page 932 keeps the flags.
        tally_.inserted(byteAt(position - 1), TextTally::pieceOfUtf8Document(piece), byteAt(position + length));
    } else {
        std::optional<cp932::Unencodable> unencodable;
        tally_.inserted(byteAt(position - 1), TextTally::pieceOfUtf8(piece, &unencodable), byteAt(position + length));
        mayHoldUnencodable_ |= unencodable.has_value();
        otherForms_ = otherForms_ || joins || unencodable || !cp932::isDecodedForm(piece);
    }
    emit textModified(position, piece, true);
}

std::string_view TextEditor::utf8Range(qint64 position, qint64 length) const
{
    const auto* data = reinterpret_cast<const char*>(
        SendScintilla(SCI_GETRANGEPOINTER, static_cast<unsigned long>(position), static_cast<long>(length)));
    return {data, static_cast<std::size_t>(length)};
}

bool TextEditor::joinsIntoPair(qint64 end, qint64 start) const
{
    // A character takes at most 4 bytes; the first view is copied, as reading
    // the second may move the buffer's gap under it.
    const qint64 from = std::max<qint64>(0, end - 4);
    const std::string before(utf8Range(from, end - from));
    return cp932::joinsIntoPair(before, utf8Range(start, std::min<qint64>(4, utf8Length() - start)));
}

int TextEditor::byteAt(qint64 position) const
{
    if (position < 0 || position >= utf8Length())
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
