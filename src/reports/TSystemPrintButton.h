// The print button of a working form: a drop-down whose menu lists the reports the user's roles
// allow for the form's task, an item that prints the form's grid or scheduler as shown, and the
// switch that opens reports in the designer instead of running them.
#pragma once

#include <QObject>
#include <QPointer>

class QAbstractButton;
class QAction;
class QMenu;
class QToolButton;
class TAdvancedForm;
class TdHR;
class TovSession;
class TovReport;

class TSystemPrintButton : public QObject
{
    Q_OBJECT
public:
    static constexpr int ReportsTask = 17, DesignerFunction = 2, RightsModule = 1;

    // After login: every form of the session initialised from now on gets its print button.
    static void Install(TovSession &session, TovReport *report);

    TSystemPrintButton(TAdvancedForm *form, QAbstractButton *formButton, TdHR &hr, TovReport *report);

    QMenu *popup;
    QToolButton *button;
    QAction *itemPrintGrid = nullptr;
    QAction *itemDesignMode;

    // The button's main part: the first allowed report, else the print target.
    void DefaultAction();
    void RunReport(qint64 id, const QString &caption, bool design);
    void PrintTarget();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void addReportItems(TdHR &hr);
    void designModeClicked();

    QPointer<TAdvancedForm> FForm;
    QPointer<TovReport> FReport;
    bool FDesigner = false;
};
