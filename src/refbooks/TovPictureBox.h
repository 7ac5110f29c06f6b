#pragma once

// The card's picture: shown scaled, loaded from a PNG, JPEG or BMP file, pasted, cleared or saved
// to a file. The value is the image file's own bytes, as the book's blob column keeps them; the
// format is told from the data. A file that is no picture or too large is refused, with the
// reason, and the picture shown stays.

#include <QByteArray>
#include <QWidget>

#include <functional>

class QLabel;
class QToolButton;

class TovPictureBox : public QWidget
{
    Q_OBJECT

public:
    static constexpr qint64 kMaxBytes = 5 * 1024 * 1024;

    explicit TovPictureBox(QWidget *parent = nullptr);

    QByteArray Value() const { return FBytes; }
    void SetValue(const QByteArray &bytes);
    bool IsEmpty() const { return FBytes.isEmpty(); }
    void SetReadOnly(bool readOnly);
    QToolButton *Button(const QString &name) const; // "load", "paste", "clear", "save"
    QLabel *View() const { return FView; }

    // Empty when the file became the picture, else the message why not.
    QString LoadFile(const QString &path);
    QString SaveFile(const QString &path) const;
    QString Paste();

    // Told the message of a refused load, paste or save.
    std::function<void(const QString &message)> OnRefused;

signals:
    void changed();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QToolButton *AddButton(const QString &name, const QString &textKey);
    void ShowPicture();
    void Report(const QString &message) const;
    QByteArray FBytes;
    QLabel *FView;
    QList<QToolButton *> FButtons;
    bool FReadOnly = false;
};
