// The editing area: QScintilla in UTF-8 mode holding a document of code page
// 932 or UTF-8 (its DocumentFormat).
//
// Text moves in and out through the raw byte calls with explicit lengths (a NUL
// byte is an ordinary byte here) and through the lossless layers of code page
// 932 and of UTF-8 documents, so every loaded byte comes back on saving. The
// runs take their lines out and put them back through
// processing/gui/EditorWindows, on the positions and UTF-8 calls below.
#pragma once

#include <Qsci/qsciscintilla.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "text/cp932.h"
#include "text/document_format.h"
#include "text/text_tally.h"

namespace hemlet {

class TextEditor : public QsciScintilla {
    Q_OBJECT
public:
    explicit TextEditor(QWidget* parent = nullptr);

    // How the text is read and saved; code page 932 with CR LF until told otherwise.
    const DocumentFormat& format() const { return format_; }
    // Takes another format for the text as it stands: the next encodeText
    // writes it, the tally counts in it, the Enter key types its break.
    void setFormat(const DocumentFormat& format);

    // Replaces the whole text with the text bytes of a document in the
    // format (after its byte-order mark); leaves nothing to undo. Without a
    // format the current one stays. The modified flag is left to the caller.
    using PartDone = std::function<void(std::string_view part)>;
    // What the caller knows of the bytes.
    struct Known {
        // A UTF-8 document's bytes are valid UTF-8 throughout (its format was
        // detected from them), which spares a pass.
        bool validUtf8 = false;
        // Their line feeds, when counted: the room the editor makes for runs
        // that add to every line follows them.
        std::size_t lineFeeds = 0;
        // Told of each part of bytes that has been read for now, in order, so
        // that a caller can let its pages go.
        PartDone done;
    };
    void setBytes(std::string_view bytes);
    void setBytes(std::string_view bytes, const DocumentFormat& format);
    void setBytes(std::string_view bytes, const DocumentFormat& format, const Known& known);
    // The whole text as the file's bytes in the format (text/document_format.h)
    // into out. Code page 932 stops at a character it cannot hold, which is
    // returned, its index being an editor position (out then holds the bytes
    // before it).
    std::optional<cp932::Unencodable> encodeText(std::string& out) const;
    // The same handed to `write` a piece at a time (each valid during the
    // call), so that no second copy of the whole text is made: write returns
    // 0 or an error number, which ends the encoding and is returned.
    struct Encoded {
        std::optional<cp932::Unencodable> unencodable;
        int error = 0;
    };
    Encoded encodeText(const std::function<int(std::string_view piece)>& write) const;
    // The bytes encodeText gives: the tally's, and the byte-order mark.
    std::int64_t encodedLength();

    // Line (from 0) and column (characters from the line's start, from 0) of an editor position.
    struct LineColumn {
        long line = 0;
        long column = 0;
    };
    LineColumn lineAndColumn(qint64 position) const;

    // ---- Positions: offsets into the editor's UTF-8 buffer ------------------
    // The buffer's length; 0 for an empty text.
    qint64 utf8Length() const;
    // The line (from 0) an editor position stands in.
    long lineOfPosition(qint64 position) const;
    // Where the line of an index starts; the text's end for an index past its lines.
    qint64 lineStartPosition(long index) const;
    // The line (from 0) the caret stands in.
    long caretLineIndex() const;
    // The front end of the selection (the caret when nothing is selected).
    qint64 selectionStart() const;
    // Both ends of the selection, to be put back as they were.
    struct SelectionEnds {
        qint64 anchor = 0;
        qint64 caret = 0;
    };
    SelectionEnds selectionEnds() const;
    void setSelectionEnds(const SelectionEnds& ends);
    // Puts the caret, selecting nothing, at the start of the line of an index,
    // or of the last line (the empty one after a final break included) for an
    // index past them.
    void putCaretOnLine(long index);

    // ---- Reading and changing the text as UTF-8 -----------------------------
    // The editor's own UTF-8 buffer, valid until the next change.
    std::string_view utf8() const;
    // `length` bytes of the buffer from a position, valid until the next
    // change. Reading a part moves the buffer's gap only locally, where the
    // whole buffer (utf8()) moves it to the end.
    std::string_view utf8Range(qint64 position, qint64 length) const;
    // The byte at an editor position, or TextTally::kNoByte outside the text.
    int byteAt(qint64 position) const;
    // Every character is as decoding code page 932 gives it (no look-alike
    // typed in, no lone lead byte that an edit put beside a byte it pairs
    // with): true after a load, until typing or a paste makes it otherwise.
    bool holdsDecodedFormOnly() { return (settleInsertion(), !otherForms_); }
    // The first character code page 932 cannot hold between two editor
    // positions, its index an editor position (none in a UTF-8 document).
    // Loaded and program-made text holds none, so only what was typed or
    // pasted since is read.
    std::optional<cp932::Unencodable> unencodableIn(qint64 from, qint64 to);

    // Replaces editor positions [from, to) with UTF-8 text, as one edit.
    void replaceUtf8(qint64 from, qint64 to, std::string_view utf8);
    // Inserts UTF-8 text whose document bytes the caller holds: the counts
    // are taken from those, so a large insertion is not decoded once more.
    void insertUtf8(qint64 position, std::string_view utf8, std::string_view documentBytes);
    // The same with the insertion's count given.
    void insertCounted(qint64 position, std::string_view utf8, const TextTally::Piece& piece);
    // Deletes editor positions [from, to), whose count the caller holds, so
    // that a large deletion is not read once more.
    void deleteCounted(qint64 from, qint64 to, const TextTally::Piece& piece);
    // Makes room at once for a text of `length` UTF-8 bytes in all, so that
    // filling it in pieces never makes the editor grow (and copy) its buffer.
    void reserveUtf8(std::size_t length);

    // ---- The buffer's gap ---------------------------------------------------
    // The editor holds its text in one buffer with a gap, the room left, at
    // the place of the last edit; what the gap holds is never read.
    // Hands the whole pages inside the gap back to the system: room made
    // ahead costs only address space until text fills it, and the lines a run
    // has replaced do not stay resident behind it.
    void releaseGap();
    // Moves the gap back to a position a step at a time, handing back what
    // each step leaves: moved at once, all the text between would be copied
    // into the room's pages while its own were still held.
    void moveGapBackTo(qint64 position);

    // Forgets every undoable edit (loads, runs and reverts are not undoable).
    void forgetUndo();
    // A run's edits are not undoable: while one of these lives the editor
    // records nothing, and once it goes no edit from before can be undone
    // into the changed text either.
    class ProgramEdit {
    public:
        explicit ProgramEdit(TextEditor& editor);
        ~ProgramEdit();
        ProgramEdit(const ProgramEdit&) = delete;
        ProgramEdit& operator=(const ProgramEdit&) = delete;

    private:
        TextEditor& editor_;
    };

    // The document's modified flag: any change of the text sets it; only the
    // file commands clear it (QScintilla's own flag follows the undo history).
    bool documentModified() const { return modified_; }
    void setDocumentModified(bool modified) { modified_ = modified; }

    // Line view: a final line break starts no further line; an empty text has none.
    int lineCountOfText() const;

    // The text's size in document bytes and its lines, kept up to date edit by edit.
    const TextTally& tally();

    // The editing area holds at most this many document bytes, counted as
    // the tally counts them (each line break as it is saved). Within it the
    // editor's UTF-8 (at most 4 bytes for each byte) stays addressable.
    static constexpr std::int64_t kLengthLimit = 1073741824;
    std::int64_t lengthLimit() const { return lengthLimit_; }
    // A smaller limit, for tests that must not allocate a gigabyte.
    void setLengthLimit(std::int64_t limit) { lengthLimit_ = limit; }
    // The size of document bytes as the tally counts them, each break in the given kind.
    static std::int64_t lengthOf(std::string_view bytes, LineBreak breaks = LineBreak::CrLf);
    // True when the text, grown by `added` bytes (as the tally counts them), stays within the limit.
    bool fitsLimit(std::int64_t added) { return tally().bytes() + added <= lengthLimit_; }

    // The most UTF-8 bytes one line of a loaded text may have. The editor lays
    // out a whole line at once, at about 8 bytes of memory for each byte of it:
    // by default a line may take half of the machine's memory that way.
    std::int64_t lineLimit() const { return lineLimit_; }
    // A smaller limit, for tests.
    void setLineLimit(std::int64_t limit) { lineLimit_ = limit; }
    // The UTF-8 length of the first line of the document bytes (lines end at
    // CR, LF or CR LF) that passes `limit`; 0 when none does.
    static std::int64_t lineOverLimit(std::string_view bytes, std::int64_t limit,
                                      TextEncoding encoding = TextEncoding::Cp932);

    // QScintilla's own change signals (textChanged, linesChanged) stay silent:
    // the editor takes only the notifications that come before a change (see the
    // constructor). These two signals tell every change.
signals:
    // Raised on every caret or selection move and every change of the text.
    void selectionOrTextChanged();
    // The text changed: position in the UTF-8 buffer, the text inserted or
    // deleted (bytes of UTF-8, valid only during the call), and whether it was an
    // insertion. Deletions are reported just before they happen; insertions once
    // they are in the buffer, at the latest before the next change, the next
    // selectionOrTextChanged or the next reading of the tally.
    void textModified(qint64 position, std::string_view utf8, bool inserted);
    // Typing, a paste or a drop was refused whole: the text would have passed
    // the length limit. Raised during the edit; a box belongs after it.
    void lengthLimitRefused();

protected:
    void inputMethodEvent(QInputMethodEvent* event) override;

private:
    // The whole text replaced by a document's text bytes in the format.
    void fillWith(std::string_view bytes, const Known& known);
    // What every change of the text does to the tally, the modified flag and
    // the signals: QScintilla's SCN_MODIFIED, told before the change (see the
    // constructor), with its int position and length.
    void trackModification(int shortPosition, int type, int shortLength);
    // Refuses an insertion (typing, a paste, a drop) that would pass the length limit.
    void checkInsertion(qint64 position, qint64 length);
    // Counts (and reports) the last insertion, now that its text is in the buffer.
    void settleInsertion();

    // Whether the text ending at `end` and the text from `start` on would
    // join into one character where they meet (cp932::joinsIntoPair).
    bool joinsIntoPair(qint64 end, qint64 start) const;
    // Counts the whole text again in the format, and sets the flags below for it.
    void recount();

    DocumentFormat format_;
    bool modified_ = false;
    std::int64_t lengthLimit_ = kLengthLimit;
    std::int64_t lineLimit_;
    // While an input method composes: the modified flag before it began, to put
    // back when the composition is given up (its shown text was never the person's).
    std::optional<bool> modifiedBeforeComposition_;
    TextTally tally_;
    struct Insertion {
        qint64 position;
        qint64 length;
        std::optional<TextTally::Piece> counted;  // known beforehand: not read again
    };
    std::optional<Insertion> pendingInsertion_;
    std::optional<TextTally::Piece> countedPiece_;
    // A deletion the program counted from the bytes it had at hand.
    std::optional<TextTally::Piece> countedDeletion_;
    // Typing or pasting may have brought in a character code page 932 cannot
    // hold; kept only for a code page 932 document.
    bool mayHoldUnencodable_ = false;
    // Typing or pasting brought in text that decoding code page 932 never
    // gives, or an edit joined a lone lead byte to a byte it pairs with.
    bool otherForms_ = false;
    // The last deletion of the edit under way, when small enough to keep: an
    // insertion refused in its place (typing over a selection) puts it back.
    static constexpr qint64 kKeptDeletion = qint64(16) << 20;
    struct Deletion {
        qint64 position;
        std::string utf8;
    };
    std::optional<Deletion> deletedBefore_;
};

}  // namespace hemlet
