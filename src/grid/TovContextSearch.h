#pragma once

#include <functional>
#include <QLineEdit>
#include <QPointer>

class TovDataSet;
class TovDBGrid;
class TovDialogs;
class TovQuery;

// The context (fragment) search box: a fragment typed and confirmed with Enter is reported to the
// form, looked for record by record in a data set, or sent to a search query enclosed in "%".
// Enter on an empty box repeats the last fragment. Shift+F7 (and F7) on the grid open the box.
class TovContextSearch : public QLineEdit
{
    Q_OBJECT
public:
    using TNotifyEvent = std::function<void(QObject *Sender)>;

    explicit TovContextSearch(QWidget *parent = nullptr);

    TovDBGrid *CurrentControl() const { return FCurrentControl; }
    void SetCurrentControl(TovDBGrid *grid); // adds the menu entries to the grid's menu once

    QString FieldName;
    TNotifyEvent AfterChange;
    bool HideOnExit = false;
    QPointer<TovDataSet> TableForSearch;
    QPointer<TovDataSet> Query;
    QPointer<TovQuery> QuerySearch;
    QPointer<TovDBGrid> QueryDataSource;
    TNotifyEvent OnChangeDataSetQuery;
    QString LastText;
    // Where the outcome is told; the form's session's dialogs when none is set.
    TovDialogs *Dialogs = nullptr;

    void DoSearch();
    void DoSearchTable();
    void DoSearchQuery();
    void OnMenuItemClick(QObject *Sender);

protected:
    bool event(QEvent *event) override; // Tab reaches the box's keys
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void addMenuItems();
    void toGrid();
    void leave(const QString &fragment); // what losing the focus does: the fragment is kept

    QPointer<TovDBGrid> FCurrentControl;
};
