#pragma once

// The common base of the resource books: each chooses its book by table name; a double click
// opens nothing and the grid offers no menu.

#include "TfEntityListForm.h"

class TfResourceFormSpr : public TfEntityListForm
{
    Q_OBJECT

public:
    explicit TfResourceFormSpr(TovSession &session, QWidget *parent = nullptr);
    QMenu *popMenu = nullptr;
    void InitTask() override;

protected:
    // Opens the form's book; each resource book overrides it.
    virtual void AssignIdTypeSpr() {}
    // The creation steps that need the descendant's book: metadata, list, the grid's menu.
    void CreateForBook();
    void AssignByTableName(const QString &tableName);
    void GridDblClick() override;
};
