// What assistive technology (a screen reader over AT-SPI) reads of the editor:
// its text, caret, selection and lines.
//
// Offsets are in UTF-16 code units, as Qt counts characters. They map to the
// editor's UTF-8 positions through the editor's index of each line's UTF-16
// start, kept by the editing core edit by edit: a mapping costs a look-up in
// that index and a count within one line, however long the text is.
#pragma once

#include <QAccessibleWidget>

#include <functional>

namespace hemlet {

class TextEditor;

// Who hears the editor's events: by default Qt's accessibility, which passes
// them on while assistive technology listens; tests hand in their own.
struct AccessibleListener {
    std::function<bool()> listening = [] { return QAccessible::isActive(); };
    std::function<void(QAccessibleEvent*)> hear = [](QAccessibleEvent* event) {
        QAccessible::updateAccessibility(event);
    };
};

class TextEditorAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit TextEditorAccessible(TextEditor* editor);

    // Offers this object for every TextEditor (installed once, by the editor).
    static QAccessibleInterface* factory(const QString& className, QObject* object);
    // Tells assistive technology of the editor's caret moves, selections and
    // changes, while it listens.
    static void reportChanges(TextEditor* editor, AccessibleListener listener = AccessibleListener());

    // The offset of an editor position, and the position of an offset.
    static int offsetOf(const TextEditor& editor, qint64 position);
    static qint64 positionOf(const TextEditor& editor, int offset);

    void* interface_cast(QAccessible::InterfaceType type) override;
    QAccessible::State state() const override;

    void selection(int selectionIndex, int* startOffset, int* endOffset) const override;
    int selectionCount() const override;
    void addSelection(int startOffset, int endOffset) override;
    void removeSelection(int selectionIndex) override;
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    QString text(QAccessible::Text t) const override;
    QString text(int startOffset, int endOffset) const override;
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                             int* endOffset) const override;
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                            int* endOffset) const override;
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                         int* endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint& point) const override;
    void scrollToSubstring(int startIndex, int endIndex) override;
    QString attributes(int offset, int* startOffset, int* endOffset) const override;

private:
    TextEditor& editor() const;
    // The piece of the given kind holding offset, as offsets [start, end).
    void segmentAt(int offset, QAccessible::TextBoundaryType boundaryType, int* start, int* end) const;
};

}  // namespace hemlet
