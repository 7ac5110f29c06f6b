#pragma once

#include "shell/uAdvancedForm.h"

class QLabel;
class TovContextSearch;
class TovDBGrid;
class TovIncrementalSearch;
class TovInsertRecord;
class TovQuery;

// A small list of the hotel's rooms in the list grid, with the user's layout loaded on opening and
// saved on closing, until the entity list form takes its place. The room number is searched as it is
// typed (in the box or straight into the grid), the room type by a fragment (Shift+F7), and rooms are
// marked with Space, Ctrl+A and Ctrl+D and kept in .INS files (Ctrl+Alt+C, Ctrl+Alt+V).
class TfGridDemo : public TAdvancedForm
{
    Q_OBJECT
public:
    explicit TfGridDemo(TovSession &session, QWidget *parent = nullptr);
    TovDBGrid *Grid() const { return FGrid; }
    TovIncrementalSearch *IncrementalSearch() const { return FSearch; }
    TovContextSearch *ContextSearch() const { return FContextSearch; }
    TovInsertRecord *InsertRecord() const { return FInsertRecord; }
    bool LetDoIns = true; // the grid's keys reach the marks
    void FormClose() override;

private:
    void addColumn(const QString &field, const QString &captionKey, int width);
    QLayout *buildSearch();
    void buildMarks();
    void gridKeyDown(int &key, int shift);
    TovSession &FSession;
    TovQuery *FQuery;
    TovQuery *FQuerySearch;
    TovDBGrid *FGrid;
    TovIncrementalSearch *FSearch = nullptr;
    TovContextSearch *FContextSearch = nullptr;
    TovInsertRecord *FInsertRecord = nullptr;
    QLabel *FInsertPanel = nullptr;
};

void RegisterGridDemo();
