#pragma once

// The card's colour picker: a swatch that opens the colour dialog, and a button that clears the
// colour. The value is the stored integer of the book (blue, green, red bytes), null when cleared.

#include <QWidget>

#include <optional>

class QToolButton;

class TovColorBox : public QWidget
{
    Q_OBJECT

public:
    explicit TovColorBox(QWidget *parent = nullptr);

    std::optional<qint64> Value() const { return FValue; }
    void SetValue(std::optional<qint64> value);
    QToolButton *Swatch() const { return FSwatch; }
    QToolButton *ClearButton() const { return FClear; }
    void SetReadOnly(bool readOnly);
    void Choose(); // the colour dialog

signals:
    void changed();

private:
    void ShowSwatch();
    std::optional<qint64> FValue;
    QToolButton *FSwatch;
    QToolButton *FClear;
    bool FReadOnly = false;
};
