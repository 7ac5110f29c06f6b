#pragma once

// The card's date box (and date-and-time box): the date typed as "dd.MM.yyyy" (with
// " hh:mm:ss"), letters refused, a calendar drop-down, and the buttons clear, today and now.
// A typed text is checked as the box is left; a malformed one is kept for the user to correct.

#include <QDateTime>
#include <QWidget>

#include <functional>

class QCalendarWidget;
class QLineEdit;
class QToolButton;

class TovDateBox : public QWidget
{
    Q_OBJECT

public:
    TovDateBox(bool withTime, bool required, QWidget *parent = nullptr);

    QLineEdit *Edit() const { return FEdit; }
    QToolButton *Button(const QString &name) const; // "calendar", "clear", "today", "now"
    QString Format() const;
    QString Text() const;
    void SetText(const QString &text);
    // Invalid for an empty or malformed text.
    QDateTime Value() const;
    void SetValue(const QDateTime &value);
    bool IsValidText() const; // empty, or a date (and time) in the format
    void SetReadOnly(bool readOnly);

    // Told when the box is left with a text that is no date.
    std::function<void(const QString &text)> OnBadText;

signals:
    void changed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QToolButton *AddButton(const QString &name, const QString &textKey);
    void PickFromCalendar(const QDate &date);

    bool FWithTime;
    QLineEdit *FEdit;
    QCalendarWidget *FCalendar = nullptr;
    QList<QToolButton *> FButtons;
};
