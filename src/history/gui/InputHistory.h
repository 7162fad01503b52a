// The input history from start-up to the program's end: the list the picker
// shows and the file it is kept in. The application owns it, reads it at
// start-up and writes it back when the picker goes.
#pragma once

#include <string>

#include "common/gui/Ui.h"
#include "history/core/history_file.h"
#include "history/gui/HistoryModel.h"

namespace hemlet {

// The user's data folder: $XDG_DATA_HOME when it is an absolute path, else
// ~/.local/share; the system's bytes.
std::string userDataFolder();

class InputHistory {
public:
    // The starting list ("|", "<br>"), and its file beside the program of `ui` or in the
    // user's data folder (see HistoryFile). Nothing is read yet.
    explicit InputHistory(const Ui& ui);
    InputHistory(const InputHistory&) = delete;
    InputHistory& operator=(const InputHistory&) = delete;

    HistoryModel& model() { return model_; }
    const HistoryFile& file() const { return file_; }

    // Replaces the list with the file's entries when there is a file. A file
    // that exists but cannot be read raises HistoryFileError.
    void LoadHistory();
    // Writes the list, merged with what other programs added to the file
    // since it was read. HistoryFileError when it cannot be written.
    void SaveHistory();

private:
    HistoryFile file_;
    HistoryModel model_;
};

}  // namespace hemlet
