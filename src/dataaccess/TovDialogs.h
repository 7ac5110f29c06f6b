#pragma once

#include <QString>
#include <QStringList>

// How code below the widgets tells the user something or asks: the desk hands in its dialogs, the
// batch tool writes to the log, a test records what was said and answers as it likes.
class TovDialogs
{
public:
    virtual ~TovDialogs() = default;

    // A modal box the user closes.
    virtual void Message(const QString &text) = 0;
    // The notice that fades by itself (autoHide) or waits for a click.
    virtual void Notice(const QString &text, bool autoHide) = 0;
    virtual bool AskYesNo(const QString &caption, const QString &text) = 0;
    // A window of lines the user can read and copy (statements that failed, integrity reports).
    virtual void TextList(const QString &caption, const QStringList &lines) = 0;
};

// Everything goes to the log and every question is answered "no": for runs without a person.
class TovLogDialogs : public TovDialogs
{
public:
    void Message(const QString &text) override;
    void Notice(const QString &text, bool autoHide) override;
    bool AskYesNo(const QString &caption, const QString &text) override;
    void TextList(const QString &caption, const QStringList &lines) override;
};
