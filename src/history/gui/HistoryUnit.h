// The history picker dialog; its list control holds the history list.
#pragma once

#include <QDialog>

#include "app/Ui.h"

class QListWidget;

namespace hemlet {

class THistoryForm : public QDialog {
    Q_OBJECT
public:
    explicit THistoryForm(Ui& ui, QWidget* parent = nullptr);

    QListWidget* ListBox = nullptr;

private:
    Ui& ui_;
};

// The one instance, created at start-up after the progress dialog; null before.
extern THistoryForm* HistoryForm;

}  // namespace hemlet
