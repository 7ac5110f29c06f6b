#pragma once

#include <functional>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>

class QTimer;
class TovDataSet;
class TovDBGrid;
class TovQuery;

// The incremental search box above a list: letters typed into it, or into its grid, take effect
// 300 ms after the last keystroke and are reported to the form through AfterChange. It shows whether
// it is being edited or only shows the term in force, carries a reference book's thresholds (how
// many letters before the server is asked, from how many the loaded records are filtered locally)
// with a hint label, and can narrow a list itself through a search query.
class TovIncrementalSearch : public QLineEdit
{
    Q_OBJECT
public:
    using TNotifyEvent = std::function<void(QObject *Sender)>;
    using TSearchExitEvent = std::function<void(bool &RepeatSearch)>;

    explicit TovIncrementalSearch(QWidget *parent = nullptr);
    ~TovIncrementalSearch() override;

    TovDBGrid *CurrentControl() const { return FCurrentControl; }
    void SetCurrentControl(TovDBGrid *grid); // takes the grid's typed characters

    TNotifyEvent AfterChange;
    bool DoSetFocus = false;
    TSearchExitEvent OnSearchExit;
    int NStartSearch() const { return FNStartSearch; }
    void SetNStartSearch(int n);
    int NLocalSearch() const { return FNLocalSearch; }
    void SetNLocalSearch(int n);
    bool IsUpperFiltrInSearch = true;
    QString SearchResultFieldName;
    QString FieldNameSearch;

    // The narrowing search: the full list, the search query (parameter Search) and the grid that
    // shows one or the other.
    QPointer<TovDataSet> Query;
    QPointer<TovQuery> QuerySearch;
    QPointer<TovDBGrid> QueryDataSource;
    TNotifyEvent OnChangeDataSetQuery;

    QString LabelSearchCaption() const { return FLabelSearchCaption; }
    void SetLabelSearchCaption(const QString &caption); // empty: no hint
    QLabel *HintLabel() const { return FHintLabel; }

    QString LastText;
    bool InEdited() const { return FInEdited; }
    QTimer *TimerSearch() const { return FTimerSearch; }
    bool DoSearch = true;

    void OnKeyPressOfCurrentControl(QObject *Sender, QChar &Key);
    void EmptyText();
    void MakeInEdit();
    void MakeOutEdit();
    bool IsSearchStarted();
    bool IsLocalSearchStarted();
    static QString GetNoSearchText(int NLetter);
    void CheckSearchFromLike();
    virtual void DoSearchQuery();
    void AfterTableScroll(TovDataSet &DataSet);
    void TimerTick(); // the debounce: a changed term takes effect
    void DoExit();    // leaving the box; the grid takes the focus

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    TovDataSet *gridDataSet() const;
    bool gridEditing() const;
    void restartTimer();
    void setLook(QPalette::ColorRole background, const QColor &textColor, bool bold);
    void leave(bool focusGrid);
    void takeCharacter(QChar key);
    void takeBackspace();
    QString searchField() const;
    bool currentRecordMatches(const QString &field) const;
    void showDataSet(TovDataSet *dataSet);
    bool hintShowing() const { return !FLabelSearchCaption.isEmpty(); }

    QPointer<TovDBGrid> FCurrentControl;
    int FNStartSearch = 0;
    int FNLocalSearch = 0;
    QString FLabelSearchCaption;
    QPointer<QLabel> FHintLabel;
    QTimer *FTimerSearch;
    bool FTickAttached = false;
    bool FInEdited = false;
    bool FExiting = false;
};
