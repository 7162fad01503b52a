// A main window built the way the program builds it, with a scripted Ui.
#pragma once

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <string>

#include "app/MainUnit.h"
#include "common/gui/TextEditor.h"
#include "support/ScriptedUi.h"

namespace hemlet::test {

class MainFormTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Builds the window (optionally with a command-line argument), hands it
    // progressDialog when set, and shows it.
    TMainForm& makeForm(const QString& argument = QString(), bool show = true);
    // The same with the argument as the system's bytes (a name need not be UTF-8).
    TMainForm& makeForm(const std::string& nativeArgument, bool show = true);
    // The editor's whole text as code page 932 bytes.
    std::string text() const;
    // Replaces the text as typing would (the modified flag becomes true).
    void type(const std::string& cp932Bytes);
    QString tempPath(const QString& name) const { return dir.filePath(name); }

    ScriptedUi ui;
    QTemporaryDir dir;
    std::unique_ptr<TMainForm> form;
    // The progress dialog a fixture makes before the window, or none.
    TProgressForm* progressDialog = nullptr;
};

}  // namespace hemlet::test
