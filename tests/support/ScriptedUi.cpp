/*
 * Plays the user's part for the window: each call takes the front of its queue, falls back to a
 * default when that is empty, and is recorded.
 */
#include "support/ScriptedUi.h"

#include "common/gui/NativePaths.h"

namespace hemlet::test {

Answer ScriptedUi::messageBox(QWidget*, const BoxRequest& request)
{
    if (!boxHooks_.empty()) {
        // The hook leaves the queue before it runs, so it may queue one for a later box. The
        // answer is picked afterwards, so it may also queue this box's own answer.
        auto hook = std::move(boxHooks_.front());
        boxHooks_.pop_front();
        hook(request);
    }
    Answer a = request.defaultButton;
    if (!answers_.empty()) {
        a = answers_.front();
        answers_.pop_front();
    }
    boxes_.push_back({request, a});
    return a;
}

void ScriptedUi::chooseFile(std::optional<QString> path)
{
    if (path)
        files_.push_back(nativePath(*path));
    else
        files_.push_back(std::nullopt);
}

std::optional<std::string> ScriptedUi::fileDialog(QWidget*, const FileDialogRequest& request)
{
    dialogs_.push_back(request);
    if (files_.empty())
        return std::nullopt;
    // Built from the plain string: g++ 12 sees a moved-from optional as maybe uninitialised.
    const bool chosen = files_.front().has_value();
    const std::string path = chosen ? *files_.front() : std::string();
    files_.pop_front();
    return chosen ? std::optional<std::string>(path) : std::nullopt;
}

bool ScriptedUi::openWithDesktop(QWidget*, const QUrl& url)
{
    opened_.push_back(url);
    return !refuseOpening_;
}

}  // namespace hemlet::test
