// A run's bridge to the editor: lines leave the editor as the document's
// bytes, code page 932 or UTF-8 (or, where that gives the same, as the
// editor's own UTF-8), go through the core engines as a LineSlice, and the
// changed bytes come back in place of the lines they were made from, only
// where they differ.
//
// A long text goes a window of a megabyte or so at a time: replacing lines one
// by one through the editor would take minutes, and taking the whole text at
// once would hold it twice more.
#pragma once

#include <QtGlobal>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "common/gui/TextEditor.h"
#include "processing/core/line_rules.h"
#include "processing/core/runs.h"
#include "text/cp932.h"
#include "text/text_tally.h"

namespace hemlet {

// Lines taken out of the editor, to be changed and put back.
struct TakenLines {
    qint64 from = 0;  // the lines' place in the editor's UTF-8 buffer
    qint64 to = 0;
    std::string bytes;                            // the lines' document bytes with their breaks, a lone CR made CR LF
    long firstIndex = 0;                          // index of the line bytes start with
    bool atTextEnd = true;                        // nothing follows the lines
    bool openBefore = true;                       // the text before them is empty or ends with a break
    long caretIndex = -1;                         // the caret's line
    bool mended = false;                          // a lone CR was made CR LF: bytes hold more breaks than the editor
    bool utf8 = false;                            // bytes are the editor's own UTF-8 (the codec was skipped)
    TextEncoding encoding = TextEncoding::Cp932;  // the document's
    TextTally::Piece piece;                       // what bytes count, when utf8
    // The first character code page 932 cannot hold; bytes are then incomplete.
    std::optional<cp932::Unencodable> unencodable;

    // The lines as the engines read them (a view of bytes).
    LineSlice slice() const { return {bytes, firstIndex, atTextEnd, openBefore, caretIndex}; }
};

// What a run's rules allow of the editor's UTF-8 in place of the document's
// bytes: nothing, any window, or a window without bytes that form no character.
enum class Utf8Use { Never, AnyWindow, WithoutBrokenBytes };

// For an addition in code page 932: its strings go on as their decoded form,
// the same bytes once encoded, unless they join a neighbour into one
// character: a head ending with a lead byte of its own (never), or an end
// whose first byte can trail and a line that ends with a lone lead byte. In
// UTF-8 the strings are whole characters, which join nothing (one of plane
// 16 might stand for a byte: never).
Utf8Use utf8UseOf(const AdditionSettings& settings);
// For a deletion: blanks (bytes 0x00 to 0x20, never part of a character) and
// empty lines are the same bytes in UTF-8; code page 932 counts and strings
// are not. In UTF-8 a string starts and ends where characters do, and only a
// count may cut one, leaving bytes the editor holds otherwise.
Utf8Use utf8UseOf(const DeletionSettings& settings);

// The one place that decides whether a window of the editor's UTF-8 goes
// through the rules as it stands, skipping the codec: the rules allow it, the
// window is its document's bytes (in code page 932 the text holds only what
// decoding gives, `decodedOnly`; in UTF-8 the window holds no reserved code
// point), and no lone CR ends a line of the window (the rules would see CR LF
// there). When it may, `count` receives what the window counts, which
// putting it back needs.
bool canSkipCodec(Utf8Use use, TextEncoding encoding, bool decodedOnly, std::string_view utf8, TextTally::Piece& count);

class EditorWindows {
public:
    explicit EditorWindows(TextEditor& editor) : editor_(editor) {}

    // The lines first to last (numbers from 1; a range past the text ends at
    // its end) as the document's bytes.
    TakenLines takeLines(long first, long last) const;
    // Puts changed bytes back in place of the lines they were made from: only
    // the lines that differ, inserted in pieces of whole lines of about
    // `pieceBytes` each. Not undoable; lines.bytes is released.
    static constexpr std::size_t kPutBackPiece = std::size_t(8) << 20;
    void putLinesBack(TakenLines& lines, std::string_view changed, std::size_t pieceBytes = kPutBackPiece);

    // A run that goes through a long text a megabyte or so at a time takes
    // each window's lines into the same buffers and puts them back where they
    // differ, with no room made beforehand (the editor grows by itself, and
    // rarely: a load leaves room for a few characters a line). The window ends at line `last`, or
    // sooner, after the first line that reaches `maxBytes` of UTF-8 from its
    // start; `into.to` tells where. Its lines are the editor's own UTF-8
    // (into.utf8) where canSkipCodec allows, else the document's bytes.
    void takeWindow(long first, long last, std::size_t maxBytes, Utf8Use use, TakenLines& into);
    // Changed bytes in the window's own form. Not undoable.
    void putWindowBack(const TakenLines& window, std::string_view changed);

private:
    // Finds the window's place in the editor: from, to, firstIndex, atTextEnd,
    // openBefore and caretIndex.
    void placeWindow(long first, long last, std::size_t maxBytes, TakenLines& into) const;
    // Fills the window's bytes through the codec of its encoding.
    static void encodeWindow(std::string_view utf8, TakenLines& into);
    // The editor positions of the lines that differ between taken lines and
    // their changed bytes; prefix and suffix are the bytes both share at each end.
    struct ChangedLines {
        std::size_t prefix = 0;
        std::size_t suffix = 0;
        qint64 from = 0;
        qint64 to = 0;
    };
    ChangedLines changedLines(const TakenLines& lines, std::string_view changed) const;

    TextEditor& editor_;
    // The buffer a window's lines go back in through, kept between windows.
    std::string windowUtf8_;
};

}  // namespace hemlet
