#pragma once

#include <QObject>
#include <QPointer>

class QAction;
class QMenu;
class TdHR;
class TfTabManager;
class TovReport;
class TovSession;

// The reports of the user in the main menu, until the forms' print button exists: each prepares its
// report and shows the preview (with PDF and XLSX export); the designer item opens the report designer
// for users with the designer right (task 17, function 2).
class TReportMenu : public QObject
{
    Q_OBJECT
public:
    static constexpr int ReportsTask = 17, DesignerFunction = 2;

    TReportMenu(TfTabManager &window, QObject *parent = nullptr);

    // After login: the data module gets the session's report manager, owned by it. nullptr at logout.
    void SetSession(TovSession *session);
    QMenu *Menu() const { return FMenu; }

    // Program start: the report data components and the script function module.
    static void RegisterReportComponents();

private:
    void Rebuild();

    QMenu *FMenu;
    QAction *FMenuAction;
    TdHR *FHR = nullptr;
    QPointer<TovReport> FReport;
};
