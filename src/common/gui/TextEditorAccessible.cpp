/*
 * Answers Qt's accessibility calls for a Scintilla editor by turning each request into editing
 * core messages. Offsets coming in pass through positionOf, byte positions going out pass through
 * offsetOf, and both make sure the core's line index exists before they use it. The calls for text
 * before, at and after an offset share segmentAt, which finds the piece, and then read it by its
 * offsets. Apart from these queries, reportChanges listens to the editor's signals and pushes
 * events to the listener, remembering what it last told so that unchanged carets and selections
 * stay quiet.
 */
#include "common/gui/TextEditorAccessible.h"

#include <QTextBoundaryFinder>

#include <algorithm>
#include <memory>
#include <string_view>

#include "common/gui/TextEditor.h"

namespace hemlet {

namespace {

using Sci = QsciScintillaBase;
constexpr long kUtf16 = Sci::SC_LINECHARACTERINDEX_UTF16;

// The editing core keeps the index only once asked for (it costs it work on
// every edit), so it is asked for when assistive technology first needs it.
void ensureIndex(const TextEditor& editor)
{
    // The answer is a set of flags, so only the UTF-16 bit is tested; an index already there is
    // not allocated a second time.
    if (!(editor.SendScintilla(Sci::SCI_GETLINECHARACTERINDEX) & kUtf16))
        editor.SendScintilla(Sci::SCI_ALLOCATELINECHARACTERINDEX, static_cast<unsigned long>(kUtf16));
}

// Where line starts; the end of the text for the line after the last.
qint64 lineStart(const TextEditor& editor, long line)
{
    if (line >= editor.SendScintilla(Sci::SCI_GETLINECOUNT))
        return editor.SendScintilla(Sci::SCI_GETLENGTH);
    return editor.SendScintilla(Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
}

QString textBetween(const TextEditor& editor, qint64 from, qint64 to)
{
    // An empty or reversed range ends here, so the buffer size below is never computed from a
    // negative length.
    if (to <= from)
        return QString();
    // The core writes a terminating zero after the text, hence one byte more: positions 3 to 8
    // need 6 bytes for 5 of text. The length handed to fromUtf8 leaves that zero out and keeps any
    // zero inside the text.
    QByteArray bytes(to - from + 1, '\0');
    editor.SendScintilla(Sci::SCI_GETTEXTRANGE, static_cast<long>(from), static_cast<long>(to), bytes.data());
    return QString::fromUtf8(bytes.constData(), to - from);
}

}  // namespace

// The index is not asked for here: Qt makes this interface for every widget
// whose accessible name is set, with or without assistive technology.
TextEditorAccessible::TextEditorAccessible(TextEditor* editor) : QAccessibleWidget(editor, QAccessible::EditableText) {}

QAccessibleInterface* TextEditorAccessible::factory(const QString& className, QObject* object)
{
    // Qt asks with the object's own class name and then with those of its base classes, so a class
    // derived from TextEditor is matched too. The name is what justifies the static_cast; a null
    // answer lets Qt go on looking.
    if (className == QLatin1String(TextEditor::staticMetaObject.className()) && object && object->isWidgetType())
        return new TextEditorAccessible(static_cast<TextEditor*>(object));
    return nullptr;
}

void TextEditorAccessible::reportChanges(TextEditor* editor, AccessibleListener listener)
{
    // The event is a temporary of the calling expression and is gone once hear returns, so a
    // listener must not keep the pointer.
    const auto send = [listener](QAccessibleEvent&& event) { listener.hear(&event); };
    // Nothing is counted while no one listens: the events are made only then.
    QObject::connect(editor, &TextEditor::textModified, editor,
                     [editor, listener, send](qint64 position, std::string_view utf8, bool inserted) {
                         if (!listener.listening())
                             return;
                         // Only the text ahead of position is counted, which neither an insertion
                         // nor a removal at position alters, so one conversion serves both events.
                         const int offset = offsetOf(*editor, position);
                         const QString text = QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
                         if (inserted)
                             send(QAccessibleTextInsertEvent(editor, offset, text));
                         else
                             send(QAccessibleTextRemoveEvent(editor, offset, text));
                     });
    // The caret and selection last seen while someone listened. No real offset is -1, so the first
    // caret is reported, while the equal pair of ends counts as no selection.
    struct Told {
        int caret = -1;
        int selectionStart = -1;
        int selectionEnd = -1;
    };
    // Shared because it must outlive this call and stay one and the same state in every copy of
    // the lambda.
    auto told = std::make_shared<Told>();
    QObject::connect(editor, &TextEditor::selectionOrTextChanged, editor, [editor, told, listener, send] {
        if (!listener.listening())
            return;
        const int caret = offsetOf(*editor, editor->SendScintilla(Sci::SCI_GETCURRENTPOS));
        if (caret != told->caret) {
            told->caret = caret;
            send(QAccessibleTextCursorEvent(editor, caret));
        }
        const qint64 from = editor->SendScintilla(Sci::SCI_GETSELECTIONSTART);
        const qint64 to = editor->SendScintilla(Sci::SCI_GETSELECTIONEND);
        const int start = from == to ? caret : offsetOf(*editor, from);
        const int end = from == to ? caret : offsetOf(*editor, to);
        const bool hadSelection = told->selectionStart != told->selectionEnd;
        // Bare caret moves send no selection event, but losing a selection does. After 3 to 7 was
        // told, a caret at 7 gives (7, 7) once; moving on to 8 finds the equal ends 7 and 7 and
        // sends nothing.
        if ((from != to || hadSelection) && (start != told->selectionStart || end != told->selectionEnd))
            send(QAccessibleTextSelectionEvent(editor, start, end));
        told->selectionStart = start;
        told->selectionEnd = end;
    });
}

int TextEditorAccessible::offsetOf(const TextEditor& editor, qint64 position)
{
    ensureIndex(editor);
    const long line = editor.SendScintilla(Sci::SCI_LINEFROMPOSITION, static_cast<unsigned long>(position));
    const qint64 start = editor.SendScintilla(Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
    const long lineOffset =
        editor.SendScintilla(Sci::SCI_INDEXPOSITIONFROMLINE, static_cast<unsigned long>(line), kUtf16);
    return int(lineOffset + editor.SendScintilla(Sci::SCI_COUNTCODEUNITS, static_cast<unsigned long>(start),
                                                 static_cast<long>(position)));
}

qint64 TextEditorAccessible::positionOf(const TextEditor& editor, int offset)
{
    ensureIndex(editor);
    const qint64 length = editor.SendScintilla(Sci::SCI_GETLENGTH);
    // Offsets outside the text are clamped to its ends, so the look-ups below meet only offsets
    // within it.
    if (offset <= 0)
        return 0;
    if (offset >= offsetOf(editor, length))
        return length;
    const long line = editor.SendScintilla(Sci::SCI_LINEFROMINDEXPOSITION, static_cast<unsigned long>(offset), kUtf16);
    const qint64 start = editor.SendScintilla(Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
    const long within =
        offset - editor.SendScintilla(Sci::SCI_INDEXPOSITIONFROMLINE, static_cast<unsigned long>(line), kUtf16);
    return editor.SendScintilla(Sci::SCI_POSITIONRELATIVECODEUNITS, static_cast<unsigned long>(start), within);
}

// The cast holds because the constructor takes nothing but a TextEditor.
TextEditor& TextEditorAccessible::editor() const { return *static_cast<TextEditor*>(widget()); }

void* TextEditorAccessible::interface_cast(QAccessible::InterfaceType type)
{
    // The cast matters: the text interface is a second base with its own address inside this
    // object, and the caller gets a bare void pointer that it takes for that base.
    if (type == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

QAccessible::State TextEditorAccessible::state() const
{
    QAccessible::State s = QAccessibleWidget::state();
    s.editable = true;
    s.multiLine = true;
    s.selectableText = true;
    s.focusable = true;
    return s;
}

void TextEditorAccessible::selection(int selectionIndex, int* startOffset, int* endOffset) const
{
    *startOffset = *endOffset = 0;
    // A missing selection reads as 0 to 0, set above before this return.
    if (selectionIndex != 0 || selectionCount() == 0)
        return;
    *startOffset = offsetOf(editor(), editor().SendScintilla(Sci::SCI_GETSELECTIONSTART));
    *endOffset = offsetOf(editor(), editor().SendScintilla(Sci::SCI_GETSELECTIONEND));
}

int TextEditorAccessible::selectionCount() const { return editor().SendScintilla(Sci::SCI_GETSELECTIONEMPTY) ? 0 : 1; }

// There is only selection 0, so adding one replaces whatever was selected.
void TextEditorAccessible::addSelection(int startOffset, int endOffset) { setSelection(0, startOffset, endOffset); }

// Collapses the selection onto the caret; the selected text itself stays.
void TextEditorAccessible::removeSelection(int selectionIndex)
{
    if (selectionIndex == 0)
        editor().SendScintilla(Sci::SCI_SETEMPTYSELECTION,
                               static_cast<unsigned long>(editor().SendScintilla(Sci::SCI_GETCURRENTPOS)));
}

void TextEditorAccessible::setSelection(int selectionIndex, int startOffset, int endOffset)
{
    if (selectionIndex != 0)
        return;
    // The first position becomes the anchor and the second the caret, so the caret ends at
    // endOffset. The core gives negative positions a special meaning, which positionOf never
    // returns.
    editor().SendScintilla(Sci::SCI_SETSEL, static_cast<unsigned long>(positionOf(editor(), startOffset)),
                           static_cast<long>(positionOf(editor(), endOffset)));
}

int TextEditorAccessible::cursorPosition() const
{
    return offsetOf(editor(), editor().SendScintilla(Sci::SCI_GETCURRENTPOS));
}

void TextEditorAccessible::setCursorPosition(int position)
{
    editor().SendScintilla(Sci::SCI_GOTOPOS, static_cast<unsigned long>(positionOf(editor(), position)));
}

// Both bases bring a function named text; this one leaves the widget's name, description and the
// like to QAccessibleWidget.
QString TextEditorAccessible::text(QAccessible::Text t) const { return QAccessibleWidget::text(t); }

QString TextEditorAccessible::text(int startOffset, int endOffset) const
{
    return textBetween(editor(), positionOf(editor(), startOffset), positionOf(editor(), endOffset));
}

void TextEditorAccessible::segmentAt(int offset, QAccessible::TextBoundaryType boundaryType, int* start, int* end) const
{
    const TextEditor& e = editor();
    const int count = characterCount();
    offset = std::clamp(offset, 0, count);
    if (boundaryType == QAccessible::NoBoundary) {
        *start = 0;
        *end = count;
        return;
    }
    const qint64 position = positionOf(e, offset);
    // One character may take two code units: an emoji at offset 5 gives 5 to 7. At the end of the
    // text the piece is empty.
    if (boundaryType == QAccessible::CharBoundary) {
        *start = offset;
        *end = offsetOf(e, e.SendScintilla(Sci::SCI_POSITIONAFTER, static_cast<unsigned long>(position)));
        return;
    }
    // Lines (a plain text's paragraphs) with their breaks; words and
    // sentences are looked for within the line, never across the text.
    const long line = e.SendScintilla(Sci::SCI_LINEFROMPOSITION, static_cast<unsigned long>(position));
    const qint64 from = lineStart(e, line);
    const qint64 to = lineStart(e, line + 1);
    const int lineOffset = offsetOf(e, from);
    if (boundaryType == QAccessible::LineBoundary || boundaryType == QAccessible::ParagraphBoundary) {
        *start = lineOffset;
        *end = offsetOf(e, to);
        return;
    }
    const QString lineText = textBetween(e, from, to);
    QTextBoundaryFinder finder(
        boundaryType == QAccessible::WordBoundary ? QTextBoundaryFinder::Word : QTextBoundaryFinder::Sentence,
        lineText);
    int at = offset - lineOffset;
    finder.setPosition(at);
    // Inside a piece, step back to its start: with "one two" on a line at offset 10, offset 15
    // gives at 5, moved back to 4, and the next boundary 7 makes the piece 14 to 17. At the end of
    // the text the last piece is taken; on an empty line the finder answers -1, raised to 0.
    if (at >= lineText.size() || !finder.isAtBoundary())
        at = std::max<qsizetype>(finder.toPreviousBoundary(), 0);
    finder.setPosition(at);
    const qsizetype next = finder.toNextBoundary();
    *start = lineOffset + at;
    *end = lineOffset + int(next < 0 ? lineText.size() : next);
}

// Finds the piece holding offset, then the one holding the unit just ahead of its start. For words
// in "one two", offset 5 lies in 4 to 7, so the answer is the space, 3 to 4.
QString TextEditorAccessible::textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                                               int* endOffset) const
{
    int start = 0, end = 0;
    segmentAt(offset, boundaryType, &start, &end);
    if (start <= 0) {
        *startOffset = *endOffset = 0;
        return QString();
    }
    segmentAt(start - 1, boundaryType, startOffset, endOffset);
    return text(*startOffset, *endOffset);
}

QString TextEditorAccessible::textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                                              int* endOffset) const
{
    int start = 0, end = 0;
    segmentAt(offset, boundaryType, &start, &end);
    const int count = characterCount();
    // Nothing follows the last piece: the result is empty, with both offsets at the end of the
    // text.
    if (end >= count) {
        *startOffset = *endOffset = count;
        return QString();
    }
    segmentAt(end, boundaryType, startOffset, endOffset);
    return text(*startOffset, *endOffset);
}

QString TextEditorAccessible::textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                                           int* endOffset) const
{
    segmentAt(offset, boundaryType, startOffset, endOffset);
    return text(*startOffset, *endOffset);
}

int TextEditorAccessible::characterCount() const
{
    return offsetOf(editor(), editor().SendScintilla(Sci::SCI_GETLENGTH));
}

QRect TextEditorAccessible::characterRect(int offset) const
{
    const TextEditor& e = editor();
    const qint64 position = positionOf(e, offset);
    const long x = e.SendScintilla(Sci::SCI_POINTXFROMPOSITION, 0UL, static_cast<long>(position));
    const long y = e.SendScintilla(Sci::SCI_POINTYFROMPOSITION, 0UL, static_cast<long>(position));
    const long line = e.SendScintilla(Sci::SCI_LINEFROMPOSITION, static_cast<unsigned long>(position));
    const qint64 next = e.SendScintilla(Sci::SCI_POSITIONAFTER, static_cast<unsigned long>(position));
    const long nextX = e.SendScintilla(Sci::SCI_POINTXFROMPOSITION, 0UL, static_cast<long>(next));
    // The next character's x gives the width only on the same line. At a line's end, at the end of
    // the text, or where wrapping puts the next character further left, an average width stands
    // in.
    const bool sameLine =
        next > position && e.SendScintilla(Sci::SCI_LINEFROMPOSITION, static_cast<unsigned long>(next)) == line;
    const int width = sameLine && nextX > x ? int(nextX - x) : e.fontMetrics().averageCharWidth();
    const int height = int(e.SendScintilla(Sci::SCI_TEXTHEIGHT, static_cast<unsigned long>(line)));
    QRect rect(int(x), int(y), width, height);
    rect.moveTo(e.viewport()->mapToGlobal(rect.topLeft()));
    return rect;
}

int TextEditorAccessible::offsetAtPoint(const QPoint& point) const
{
    const TextEditor& e = editor();
    const QPoint p = e.viewport()->mapFromGlobal(point);
    const long position =
        e.SendScintilla(Sci::SCI_POSITIONFROMPOINTCLOSE, static_cast<unsigned long>(p.x()), static_cast<long>(p.y()));
    // The core answers -1 when no character is near the point; that goes back as it is, since it
    // is no position to convert.
    return position < 0 ? -1 : offsetOf(e, position);
}

void TextEditorAccessible::scrollToSubstring(int startIndex, int endIndex)
{
    // The second position has priority, so when the range does not fit the view its start is the
    // part kept visible.
    editor().SendScintilla(Sci::SCI_SCROLLRANGE, static_cast<unsigned long>(positionOf(editor(), endIndex)),
                           static_cast<long>(positionOf(editor(), startIndex)));
}

QString TextEditorAccessible::attributes(int, int* startOffset, int* endOffset) const
{
    // Plain text: one run without attributes.
    *startOffset = 0;
    *endOffset = characterCount();
    return QString();
}

}  // namespace hemlet
