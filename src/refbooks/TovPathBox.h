#pragma once

// The card's path box: a file name typed or chosen with the file dialog ("...").

#include <QWidget>

class QLineEdit;
class QToolButton;

class TovPathBox : public QWidget
{
    Q_OBJECT

public:
    TovPathBox(int maxLength, QWidget *parent = nullptr);

    QLineEdit *Edit() const { return FEdit; }
    QToolButton *BrowseButton() const { return FBrowse; }
    QString Text() const;
    void SetText(const QString &text);
    void SetReadOnly(bool readOnly);
    void Browse(); // the file dialog, starting at the current name

signals:
    void changed();

private:
    QLineEdit *FEdit;
    QToolButton *FBrowse;
};
