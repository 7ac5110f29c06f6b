#pragma once

// The code editor bound to a reference book by the book's identifier; its open button shows the
// book's list as a pick list inside the same tab.

#include "TfEntityListForm.h"
#include "TovPanelCode.h"

#include <QPointer>

class TAdvancedForm;
class TfAnyTableFiltered;

class TovSprPanelCode : public TovPanelCode
{
    Q_OBJECT

public:
    explicit TovSprPanelCode(TovSession &session, QWidget *parent = nullptr);
    // The record card the pick list opens (the card that holds this editor sets it).
    std::function<TAdvancedForm *(TfEntityListForm::TCardRequest &)> CardFactory;

    int FIdTypeSpr = 0;
    QString FAliasName, FieldsPrefix;
    QString FFirstFilterText, FUserFilterText;
    QString OuterFieldName;
    TNotifyEvent OnProcessPanelNewValue;

    void InitDataSet() override;
    void ButtonClick(QObject *sender, int index) override;
    // The pick list shown now, if any.
    TfAnyTableFiltered *PickList() const { return FPickList; }

private:
    TAdvancedForm *OwnerForm() const;
    void PickListReturned(TfAnyTableFiltered *list);
    QPointer<TfAnyTableFiltered> FPickList;
};
