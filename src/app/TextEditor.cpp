#include "app/TextEditor.h"

#include <QAccessibleWidget>
#include <QFont>
#include <QFontDatabase>
#include <QInputMethodEvent>
#include <Qsci/qscicommandset.h>

namespace hemlet {

namespace {

// Keys the main window's commands own; the editor must not take them first.
constexpr int kWindowKeys[] = {
    'N' + (QsciScintillaBase::SCMOD_CTRL << 16), 'O' + (QsciScintillaBase::SCMOD_CTRL << 16), 'S' + (QsciScintillaBase::SCMOD_CTRL << 16),
    'S' + ((QsciScintillaBase::SCMOD_CTRL | QsciScintillaBase::SCMOD_ALT) << 16), 'G' + (QsciScintillaBase::SCMOD_CTRL << 16), 'Q' + (QsciScintillaBase::SCMOD_CTRL << 16),
    'E' + (QsciScintillaBase::SCMOD_CTRL << 16), 'A' + ((QsciScintillaBase::SCMOD_CTRL | QsciScintillaBase::SCMOD_ALT) << 16), 'D' + ((QsciScintillaBase::SCMOD_CTRL | QsciScintillaBase::SCMOD_ALT) << 16),
    'B' + ((QsciScintillaBase::SCMOD_CTRL | QsciScintillaBase::SCMOD_ALT) << 16),
};

std::string utf8Of(char32_t c)
{
    std::string s;
    if (c < 0x80) {
        s += char(c);
    } else if (c < 0x800) {
        s += char(0xC0 | (c >> 6));
        s += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        s += char(0xE0 | (c >> 12));
        s += char(0x80 | ((c >> 6) & 0x3F));
        s += char(0x80 | (c & 0x3F));
    } else {
        s += char(0xF0 | (c >> 18));
        s += char(0x80 | ((c >> 12) & 0x3F));
        s += char(0x80 | ((c >> 6) & 0x3F));
        s += char(0x80 | (c & 0x3F));
    }
    return s;
}

// Saving writes CR LF between lines, whatever break the text holds. Works on
// code page 932 bytes in place: CR and LF never occur inside a double-byte
// character, and the common text that has only CR LF is not copied at all.
void normalizeLineBreaks(std::string& bytes)
{
    const std::size_t size = bytes.size();
    std::size_t lone = 0;
    for (std::size_t i = 0; i < size; ++i) {
        if (bytes[i] == '\r' && (i + 1 == size || bytes[i + 1] != '\n'))
            ++lone;
        else if (bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r'))
            ++lone;
    }
    if (lone == 0)
        return;
    bytes.resize(size + lone);
    // From the back, each lone break widening to two bytes; the byte after the
    // current one is kept aside, as its place may be written already.
    std::size_t to = size + lone;
    char next = '\0';
    for (std::size_t from = size; from-- > 0;) {
        const char c = bytes[from];
        const bool loneCr = c == '\r' && (from + 1 == size || next != '\n');
        const bool loneLf = c == '\n' && (from == 0 || bytes[from - 1] != '\r');
        if (loneCr || loneLf) {
            bytes[--to] = '\n';
            bytes[--to] = '\r';
        } else {
            bytes[--to] = c;
        }
        next = c;
    }
}

// QScintilla's own accessible for its editor turns every caret move into a walk
// over the text from its start (for a character offset), so a long text would
// crawl; the editor is offered to assistive technology as a plain widget.
// QScintilla hands a font's family to the editing core as Latin-1 text, so a
// Japanese family name arrives garbled and the core measures with one font while
// glyphs come from another: carets, clicks and tabs land in the wrong places.
// Only fixed-pitch families with Japanese glyphs whose names are plain ASCII
// are asked for, the first one this system has.
QString editorFontFamily()
{
    static const char* const kFamilies[] = {"MS Gothic", "IPAGothic", "Noto Sans Mono CJK JP", "VL Gothic",
                                            "TakaoGothic", "Sazanami Gothic"};
    for (const char* family : kFamilies) {
        if (QFontDatabase::hasFamily(QLatin1String(family)))
            return QLatin1String(family);
    }
    const QString fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
    return fixed == QLatin1String(fixed.toLatin1()) ? fixed : QStringLiteral("monospace");
}

QAccessibleInterface* plainEditorAccessible(const QString& className, QObject* object)
{
    if (className == QLatin1String(TextEditor::staticMetaObject.className()) && object && object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::EditableText);
    return nullptr;
}

}  // namespace

TextEditor::TextEditor(QWidget* parent) : QsciScintilla(parent)
{
    // Installed after QScintilla's factory, so asked first.
    static const bool plainAccessible = (QAccessible::installFactory(plainEditorAccessible), true);
    Q_UNUSED(plainAccessible);

    // A document without style bytes: plain text has no lexer, and the styles
    // would cost one byte per byte of text (the option is fixed at creation).
    // Set first: the code page and line-break mode belong to the document.
    void* const plain = reinterpret_cast<void*>(
        SendScintilla(SCI_CREATEDOCUMENT, 0UL, static_cast<long>(SC_DOCUMENTOPTION_STYLES_NONE)));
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
        const std::string cp = utf8Of(cp932::kBrokenByteBase + char32_t(b));
        char label[4];
        std::snprintf(label, sizeof label, "x%02X", b);
        SendScintilla(SCI_SETREPRESENTATION, cp.c_str(), label);
    }

    // A pair Windows writes with other bytes shows its character in a box, so
    // the person sees it is not the usual form of that character.
    for (const auto& pair : cp932::nonStandardPairs())
        SendScintilla(SCI_SETREPRESENTATION, utf8Of(pair.reserved).c_str(), utf8Of(pair.character).c_str());

    connect(this, &QsciScintillaBase::SCN_UPDATEUI, this, [this](int updated) {
        settleInsertion();
        if (updated & (SC_UPDATE_SELECTION | SC_UPDATE_CONTENT))
            emit selectionOrTextChanged();
    });
    // Only the notifications that come before a change reach the window: for
    // the ones after it, QScintilla's own handler (which tells assistive
    // technology a character offset) walks the text from its start, so every
    // keystroke and every line a run replaces would cost time growing with the
    // text. Before an insertion its text is not given, so it is read once it
    // is in the buffer: at the next change or when the tally is asked for.
    SendScintilla(SCI_SETMODEVENTMASK, static_cast<unsigned long>(SC_MOD_BEFOREINSERT | SC_MOD_BEFOREDELETE));
    connect(this, &QsciScintillaBase::SCN_MODIFIED, this,
            [this](int position, int type, const char*, int length, int, int, int, int, int, int) {
                settleInsertion();
                if (type & SC_MOD_BEFOREINSERT) {
                    modified_ = true;
                    pendingInsertion_ = Insertion{position, length, countedPiece_};
                    countedPiece_.reset();
                } else if (type & SC_MOD_BEFOREDELETE) {
                    modified_ = true;
                    const std::string_view piece = range(position, length);
                    // All of it going leaves nothing to count: no need to read it.
                    if (position == 0 && length == SendScintilla(SCI_GETLENGTH))
                        tally_ = TextTally();
                    else
                        tally_.deleted(byteAt(position - 1), piece, byteAt(position + length));
                    emit textModified(position, piece, false);
                }
            });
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
    reserveUtf8(cp932::utf8Length(bytes));
    std::string piece;
    while (!bytes.empty()) {
        std::size_t cut = bytes.size();
        if (cut > kPiece) {
            const std::size_t feed = bytes.rfind('\n', kPiece - 1);
            cut = feed == std::string_view::npos ? bytes.size() : feed + 1;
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

std::optional<cp932::Unencodable> TextEditor::bytes(std::string& out) const
{
    // Encoded straight from the editor's buffer, so a reported index is an
    // editor position; the line breaks are mended in the result afterwards.
    const auto failure = cp932::fromUtf8(utf8(), out);
    normalizeLineBreaks(out);
    return failure;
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
    if (utf8.empty())
        return;
    countedPiece_ = TextTally::pieceOfCp932(cp932Bytes);
    replaceUtf8(position, position, utf8);
    countedPiece_.reset();
}

void TextEditor::forgetUndo()
{
    SendScintilla(SCI_EMPTYUNDOBUFFER);
}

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
    if (counted)
        tally_.inserted(byteAt(position - 1), *counted, byteAt(position + length));
    else
        tally_.inserted(byteAt(position - 1), piece, byteAt(position + length));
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
