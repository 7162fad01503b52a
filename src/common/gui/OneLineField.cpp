#include "common/gui/OneLineField.h"

#include <QLineEdit>
#include <QValidator>

#include <algorithm>

namespace hemlet {

namespace {

bool breaksLine(QChar c) { return c == u'\r' || c == u'\n'; }

bool outOfLine(QChar c) { return breaksLine(c) || c == u'\0'; }

bool holdsOneLine(QStringView text) { return std::none_of(text.begin(), text.end(), outOfLine); }

// The field's filter: QLineEdit hands every change to its validator before it
// shows the text or emits textChanged, and takes the text the validator
// returns. The validator remembers the text it last let through, which is
// the text before the next change.
class OneLineValidator final : public QValidator {
public:
    explicit OneLineValidator(QLineEdit* field) : QValidator(field)
    {
        int cursor = int(field->text().size());
        before_ = keepOneLine(QString(), field->text(), cursor);
    }

    State validate(QString& input, int& pos) const override
    {
        input = keepOneLine(before_, input, pos);
        before_ = input;
        return Acceptable;
    }

private:
    mutable QString before_;
};

}  // namespace

QString keepOneLine(const QString& before, const QString& after, int& cursor)
{
    if (holdsOneLine(after))
        return after;
    const qsizetype size = after.size();
    const qsizetype at = std::clamp<qsizetype>(cursor, 0, size);
    // The text after the cursor was there before the edit: an edit puts the
    // cursor after what it brought. Before the new text is what the two texts
    // start with; so much of the old text cannot hold a line break, which is
    // why the first break the comparison leaves is the new text's own.
    const bool known = holdsOneLine(before);
    qsizetype tail = size - at;
    if (!known || tail > before.size() || !QStringView(before).endsWith(QStringView(after).mid(at)))
        tail = 0;
    qsizetype head = 0;
    const qsizetype headLimit = known ? std::min(before.size(), size) - tail : 0;
    while (head < headLimit && before[head] == after[head])
        ++head;

    const QStringView brought = QStringView(after).mid(head, size - tail - head);
    QString kept = after.left(head);
    for (const QChar c : brought) {
        if (breaksLine(c))
            break;
        if (c != u'\0')
            kept += c;
    }
    cursor = int(kept.size());
    kept += QStringView(after).right(tail);
    return kept;
}

void holdOneLine(QLineEdit* field) { field->setValidator(new OneLineValidator(field)); }

}  // namespace hemlet
