// A Ui for tests: records every box and dialog and answers from queues.
#pragma once

#include <QString>
#include <QUrl>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/gui/Ui.h"

namespace hemlet::test {

struct RecordedBox {
    BoxRequest request;
    Answer answer;
};

class ScriptedUi : public Ui {
public:
    // Answers for the next boxes, in order; a box without a queued answer gets
    // its default button.
    void answer(Answer a) { answers_.push_back(a); }
    // Runs while the next box is shown (before it answers), e.g. to look at state.
    void onNextBox(std::function<void(const BoxRequest&)> f) { boxHooks_.push_back(std::move(f)); }
    // The next file dialog's result; nothing means the dialog is cancelled.
    void chooseFile(std::optional<QString> path);
    // The same, as the system's bytes: what a desktop dialog gives for a name that is not UTF-8.
    void chooseNativeFile(const std::string& path) { files_.push_back(path); }
    // Makes the desktop fail (or succeed again) to open what it is handed.
    void refuseOpening(bool refuse = true) { refuseOpening_ = refuse; }

    const std::vector<RecordedBox>& boxes() const { return boxes_; }
    const std::vector<FileDialogRequest>& fileDialogs() const { return dialogs_; }
    const std::vector<QUrl>& opened() const { return opened_; }
    void clearRecords()
    {
        boxes_.clear();
        dialogs_.clear();
        opened_.clear();
    }
    void setProgramFolder(const QString& folder) { folder_ = folder; }
    int pendingAnswers() const { return int(answers_.size()); }

    Answer messageBox(QWidget* owner, const BoxRequest& request) override;
    std::optional<std::string> fileDialog(QWidget* owner, const FileDialogRequest& request) override;
    bool openWithDesktop(QWidget* owner, const QUrl& url) override;
    QString programFolder() const override { return folder_; }

private:
    std::deque<Answer> answers_;
    std::deque<std::function<void(const BoxRequest&)>> boxHooks_;
    std::deque<std::optional<std::string>> files_;
    std::vector<RecordedBox> boxes_;
    std::vector<FileDialogRequest> dialogs_;
    std::vector<QUrl> opened_;
    QString folder_ = QStringLiteral("/nonexistent-hemlet-folder/");
    bool refuseOpening_ = false;
};

}  // namespace hemlet::test
