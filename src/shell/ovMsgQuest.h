#pragma once

#include <QDialog>
#include <QList>
#include <QString>

class QLabel;
class QPushButton;

// One button of a question: its position among all items of the description (empty ones counted).
struct TQuestButton {
    int position = 0;
    QString caption;
    QString kind; // the word in parentheses; read, not acted on
    bool isDefault = false;
    bool isCancel = false;

    bool operator==(const TQuestButton &) const = default;
};

// Buttons described by a text such as "!Текущий(bkOk),Отмеченные(bkAll),?Отмена(bkCancel)":
// items separated by "," or ";", a leading "!" marks the default button, "(kind)" is not shown,
// a caption beginning with "?" is the Esc button.
QList<TQuestButton> ParseQuestButtons(const QString &description);

// The question dialog; its buttons come from a description text.
class TfrmovQuest : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmovQuest(QWidget *parent = nullptr);

    void SetMessage(const QString &message);
    void SetButtons(const QList<TQuestButton> &buttons);
    // The pressed button's position number, or -1 while none was pressed.
    int PressedPosition() const { return FPressed; }
    QList<QPushButton *> Buttons() const { return FButtons; }

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void ArrangeButtons();
    QPushButton *AddButton(const TQuestButton &item);

    QLabel *FImage = nullptr;
    QLabel *FMessage = nullptr;
    QList<QPushButton *> FButtons;
    QPushButton *FFocusButton = nullptr;
    int FPressed = -1;
};

// Asks with the described buttons; the pressed button's position number, or -1 when the dialog
// was closed otherwise.
int AskButtons(const QString &caption, const QString &message, const QString &description);
