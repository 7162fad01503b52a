#include "support/ScriptedUi.h"

namespace hemlet::test {

Answer ScriptedUi::messageBox(QWidget*, const BoxRequest& request)
{
    if (!boxHooks_.empty()) {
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

std::optional<QString> ScriptedUi::fileDialog(QWidget*, const FileDialogRequest& request)
{
    dialogs_.push_back(request);
    if (files_.empty())
        return std::nullopt;
    auto path = std::move(files_.front());
    files_.pop_front();
    return path;
}

void ScriptedUi::openWithDesktop(QWidget*, const QUrl& url)
{
    opened_.push_back(url);
}

}  // namespace hemlet::test
