/*
 * Keeps the history as code page 932 bytes and converts to text only on request. entries_ and
 * fromFile_ run in parallel, one flag per entry, so each change updates both between Qt's begin
 * and end calls, which keep attached views in step. Deleted entries that came from the file
 * collect in deletedFromFile_ until setEntries empties it.
 */
#include "history/gui/HistoryModel.h"

#include <QByteArray>
#include <string_view>
#include <utility>

#include "text/cp932.h"

namespace hemlet {

using namespace Qt::Literals::StringLiterals;

namespace {

// The entry's start, at most `limit` bytes, cut between characters.
std::string_view startOf(std::string_view entry, std::size_t limit)
{
    std::size_t end = 0;
    while (end < entry.size()) {
        const std::size_t next = end + cp932::charLengthAt(entry, end);
        // With a limit of 200 and one single-byte character before double-byte ones, end goes 1,
        // 3, up to 199; the next step would reach 201, so 199 bytes are kept.
        if (next > limit)
            break;
        end = next;
    }
    return entry.substr(0, end);
}

QString textOf(std::string_view bytes) { return QString::fromStdU16String(cp932::toUtf16(bytes)); }

}  // namespace

HistoryModel::HistoryModel(QObject* parent) : QAbstractListModel(parent), entries_{"|", "<br>"}, fromFile_(2, false) {}

int HistoryModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(entries_.size()); }

QVariant HistoryModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const std::string& entry = entries_[std::size_t(index.row())];
    if (role == Qt::DisplayRole) {
        // Shaping a text of megabytes at each repaint would freeze the list.
        if (entry.size() <= kShownBytes)
            return textOf(entry);
        return textOf(startOf(entry, kShownBytes)) + u"…"_s;
    }
    if (role == BytesRole)
        return QByteArray(entry.data(), qsizetype(entry.size()));
    return {};
}

// A row out of range throws std::out_of_range here, where data() returns an empty value.
QString HistoryModel::text(int row) const { return textOf(entries_.at(std::size_t(row))); }

void HistoryModel::setEntries(HistoryList entries, bool fromFile)
{
    beginResetModel();
    entries_ = std::move(entries);
    // Counted from entries_, since the parameter has been moved from.
    fromFile_.assign(entries_.size(), fromFile);
    deletedFromFile_.clear();
    endResetModel();
}

void HistoryModel::append(const std::string& entry)
{
    const int row = rowCount();
    beginInsertRows(QModelIndex(), row, row);
    entries_.push_back(entry);
    fromFile_.push_back(false);
    endInsertRows();
}

void HistoryModel::remove(int row)
{
    beginRemoveRows(QModelIndex(), row, row);
    const auto at = std::size_t(row);
    // The flag is read before the erasures below shift the later rows down.
    if (fromFile_[at])
        deletedFromFile_.push_back(std::move(entries_[at]));
    entries_.erase(entries_.begin() + row);
    fromFile_.erase(fromFile_.begin() + row);
    endRemoveRows();
}

void HistoryModel::clear()
{
    beginResetModel();
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        if (fromFile_[i])
            deletedFromFile_.push_back(std::move(entries_[i]));
    }
    entries_.clear();
    fromFile_.clear();
    endResetModel();
}

void HistoryModel::swap(int from, int to)
{
    // Qt's move takes the row before which the moved one lands.
    beginMoveRows(QModelIndex(), from, from, QModelIndex(), to > from ? to + 1 : to);
    // A move from 2 to 3 is announced with destination 4, one from 3 to 2 with 2. An exchange
    // equals a move only between neighbours.
    std::swap(entries_[std::size_t(from)], entries_[std::size_t(to)]);
    // vector<bool> hands out proxies, not bool references, so the flags change places through a
    // plain bool.
    const bool flag = fromFile_[std::size_t(from)];
    fromFile_[std::size_t(from)] = fromFile_[std::size_t(to)];
    fromFile_[std::size_t(to)] = flag;
    endMoveRows();
}

}  // namespace hemlet
