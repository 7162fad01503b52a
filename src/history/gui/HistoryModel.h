// The history list itself, as the picker's list control shows it.
#pragma once

#include <QAbstractListModel>
#include <QString>
#include <string>
#include <vector>

#include "history/core/history_list.h"

namespace hemlet {

// One model over the entries, so that a history of millions of entries costs
// no widget item each. A row shows its entry as text, a long one shortened to
// its start and "…"; `text` gives the whole entry. It starts with the two
// entries a new history offers, "|" and "<br>", which a history file replaces.
class HistoryModel : public QAbstractListModel {
public:
    explicit HistoryModel(QObject* parent = nullptr);
    // Entries longer than this many bytes are shown shortened.
    static constexpr std::size_t kShownBytes = 200;
    // The bytes of the entry, whole (Qt::DisplayRole gives the shortened text).
    static constexpr int BytesRole = Qt::UserRole;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    const HistoryList& entries() const { return entries_; }
    // The whole entry as text.
    QString text(int row) const;
    // `fromFile`: the entries are the file's, as read at start.
    void setEntries(HistoryList entries, bool fromFile = false);
    void append(const std::string& entry);
    void remove(int row);
    void clear();
    // Moves the entry at `from` to `to` (its neighbour).
    void swap(int from, int to);
    // The entries read from the file that have been deleted since.
    const HistoryList& deletedFromFile() const { return deletedFromFile_; }

private:
    HistoryList entries_;
    // Beside each entry: whether it was read from the file.
    std::vector<bool> fromFile_;
    HistoryList deletedFromFile_;
};

}  // namespace hemlet
