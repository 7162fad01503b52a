// The about box: the product, its version, who holds its rights, and two links
// to its developers that open through the desktop.
#pragma once

#include <QDialog>
#include <QLabel>

#include "common/gui/Ui.h"

class QPushButton;

namespace hemlet {

// A label that can be clicked: the icon and the two addresses.
class ClickableLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};

class TVersionForm : public QDialog {
    Q_OBJECT
public:
    explicit TVersionForm(Ui& ui, QWidget* parent = nullptr);

    // The addresses the box shows and opens; they come from the build settings.
    static QString webAddress();
    static QString mailAddress();

    ClickableLabel* Image1 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* Label5 = nullptr;
    QLabel* Label7 = nullptr;
    ClickableLabel* Label6 = nullptr;
    QLabel* Label9 = nullptr;
    ClickableLabel* Label8 = nullptr;
    QPushButton* BtnClose = nullptr;

    void FormShow(QObject* Sender);
    void Image1Click(QObject* Sender);
    void Label6Click(QObject* Sender);
    void Label8Click(QObject* Sender);

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    Ui& ui_;
};

}  // namespace hemlet
