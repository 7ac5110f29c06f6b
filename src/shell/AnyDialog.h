#pragma once

#include <QDialog>
#include <QList>
#include <QPixmap>
#include <QStringList>

class QHBoxLayout;

// The choice dialog: an optional image, a bold message and a row of image buttons. Only a button
// closes it; Esc and the window's close request are refused.
class TfAnyDialog : public QDialog
{
    Q_OBJECT

public:
    static constexpr int ButtonHeight = 48;
    static constexpr int MinButtonWidth = 150;
    static constexpr int ButtonTextPadding = 64;

    explicit TfAnyDialog(QWidget *parent = nullptr);

    void SetMessage(const QString &message);
    // Image number 1..7 of the dialog image list; 0 hides the image area.
    void SetImage(int imageNumber);
    // One button per item, numbered from 1; imageNumbers[i] is the image of button i + 1.
    void AddButtons(const QStringList &texts, const QList<int> &imageNumbers);
    // Fits the window to its content.
    void FitToContent();

    bool AClose = false;

public slots:
    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void ButtonClicked(int number);

    class QLabel *FImage = nullptr;
    class QLabel *FMessage = nullptr;
    QHBoxLayout *FButtons = nullptr;
};

// The seven 24-by-24 dialog images (DialogButtons: Save, Cancel, Back, Exit, Ok, Info, Save2), built
// on first use; number 1..7, a null pixmap for other numbers or missing files.
QPixmap DialogImage(int number);

// Items of a ";"-separated button list: an empty item between two ";" is a button without text,
// a ";" at the end adds nothing.
QStringList SplitChoiceButtons(const QString &buttonTexts);

// Shows the choice dialog modally; the 1-based number of the pressed button.
int AskChoice(const QString &caption, const QString &message, int imageNumber, const QList<int> &buttonImages,
              const QString &buttonTexts);
// 1 for "Да", 2 for "Нет".
int AskYesNo(const QString &caption, const QString &message);
