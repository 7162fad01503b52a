// The one way the program reaches the person and the desktop: message boxes,
// file dialogs, the desktop's open operation and the program's own folder.
// Windows are handed a Ui; tests hand in a scripted one and read what was asked.
#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>
#include <string>

class QWidget;

namespace hemlet {

enum class BoxIcon { Information, Warning, Error, Question };
enum class BoxButtons { Ok, YesNo, YesNoCancel };
// Cancel also stands for a box closed with Esc or its close button.
enum class Answer { Ok, Yes, No, Cancel };

struct BoxRequest {
    QString text;
    QString title;
    BoxIcon icon = BoxIcon::Information;
    BoxButtons buttons = BoxButtons::Ok;
    Answer defaultButton = Answer::Ok;
};

struct FileDialogRequest {
    bool save = false;
    QString title;
    QStringList filters;  // "説明 (*.txt *.log)" entries, in order
    int selectedFilter = 0;
    QString directory;  // empty: the dialog's own choice
    QString fileName;   // proposed name, save dialogs only
    // The proposed folder (absolute) and name as the system stores them, when
    // directory and fileName are their readable forms: what the dialog hands
    // back inside that folder, or the name chosen unchanged, gets these bytes.
    std::string nativeDirectory;
    std::string nativeFileName;
    QString defaultSuffix;  // added to a typed name that has none
    bool confirmOverwrite = true;
};

class Ui {
public:
    virtual ~Ui() = default;
    virtual Answer messageBox(QWidget* owner, const BoxRequest& request) = 0;
    // The chosen path as the system's bytes, or nothing when the dialog was cancelled.
    virtual std::optional<std::string> fileDialog(QWidget* owner, const FileDialogRequest& request) = 0;
    // Hands a file or address to the application the desktop associates with it;
    // false when the desktop has no opener for it or could not start one.
    virtual bool openWithDesktop(QWidget* owner, const QUrl& url) = 0;
    // The folder of the program's executable, with a trailing separator.
    virtual QString programFolder() const = 0;
};

// The real thing: Qt's message boxes and dialogs, the desktop services.
class QtUi : public Ui {
public:
    Answer messageBox(QWidget* owner, const BoxRequest& request) override;
    std::optional<std::string> fileDialog(QWidget* owner, const FileDialogRequest& request) override;
    bool openWithDesktop(QWidget* owner, const QUrl& url) override;
    QString programFolder() const override;
};

// Hands url to the desktop and, when the desktop cannot open it, says so in a
// box: otherwise nothing at all would happen on the screen.
void openOnDesktop(Ui& ui, QWidget* owner, const QUrl& url);

}  // namespace hemlet
