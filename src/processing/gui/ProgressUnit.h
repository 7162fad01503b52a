// The progress dialog every run drives.
#pragma once

#include <QDialog>

class QCheckBox;

namespace hemlet {

class TProgressForm : public QDialog {
    Q_OBJECT
public:
    explicit TProgressForm(QWidget* parent = nullptr);

    QCheckBox* cbMoreSpeed = nullptr;
    bool AbortRequested = false;
};

// The one instance, created at start-up after the main window; null before.
extern TProgressForm* ProgressForm;

}  // namespace hemlet
