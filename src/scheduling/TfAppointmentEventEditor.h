#pragma once

// The small modal window that takes an appointment's resource, comment and telephone. Resources on
// holiday at the chosen time are drawn grey and italic and cannot be chosen.

#include <QDialog>
#include <QSet>

class QComboBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class TovDataSet;
class TovDialogs;
class TSeriesRuleEditor;

class TfAppointmentEventEditor : public QDialog
{
    Q_OBJECT

public:
    explicit TfAppointmentEventEditor(TovDialogs &dialogs, QWidget *parent = nullptr);

    // The chooser's list: the rows' ID and NAME.
    void SetResources(TovDataSet &resources);
    // The resources whose holiday covers the selection start (the rows' first column).
    void SetHolidays(TovDataSet &holidays);
    bool IsOnHoliday(qint64 resourceId) const { return FHolidays.contains(resourceId); }
    void SetCaptions(const QString &resourceCaption, const QString &commentCaption);

    // The booking's day and time: the starts to choose from (one slot each) and the current one; a
    // fixed time (a queue place, an existing booking) is shown and cannot be changed here.
    void SetTimes(const QList<QDateTime> &starts, const QDateTime &current, int minutes, bool fixed);
    QDateTime Start() const;

    qint64 ResourceId() const;
    void SetResourceId(qint64 id); // 0: no resource
    QString Comment() const;
    void SetComment(const QString &text);
    QString Phone() const;
    void SetPhone(const QString &text);
    // The appointment being edited was changed or deleted at another desk while this was open.
    void WarnChanged(bool vanished);
    QString Warning() const; // the warning shown, empty when none
    // A new booking may repeat: the repeat part shows and follows the chosen time.
    void SetRepeatAllowed(bool allowed);

    QComboBox *cbTime = nullptr;
    QComboBox *cbResource = nullptr;
    QLineEdit *edComment = nullptr;
    QLineEdit *edPhone = nullptr;
    QDialogButtonBox *Buttons = nullptr;
    TSeriesRuleEditor *gbRepeat = nullptr;

private:
    TovDialogs &FDialogs;
    void resourceChanged(int index);
    void markHolidays();

    QLabel *FResourceCaption = nullptr;
    QLabel *FCommentCaption = nullptr;
    QLabel *FWarning = nullptr;
    QSet<qint64> FHolidays;
    int FMinutes = 0;
    bool FFromPopup = false; // the change comes from closing the drop-down list
};
