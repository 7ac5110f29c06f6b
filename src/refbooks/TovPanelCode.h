#pragma once

// The code editor's look-up logic: by code when the code box is left, by identifier when a value
// is set, each at most once per change; what is shown is always what will be saved.

#include "TovCustomPanelCode.h"
#include "TovPanelCodeDbProp.h"

#include <functional>

class TovQuery;
class TovSession;

class TovPanelCode : public TovCustomPanelCode
{
    Q_OBJECT

public:
    using TNotifyEvent = std::function<void(TovPanelCode *sender)>;

    explicit TovPanelCode(TovSession &session, QWidget *parent = nullptr);
    ~TovPanelCode() override;

    bool FIsOnUpdateMode = false;
    bool WasCreate = false;
    QString FCustomSQLTextById, FCustomSQLTextByCode;

    TNotifyEvent BeforeButtonClick, BeforeUserSetCode, AfterUserSetCode, AfterDataSetOpen;

    TovPanelCodeDbProp &PanelCodeDbProp() { return FPanelCodeDbProp; }
    void SetPanelCodeDbProp(const TovPanelCodeDbProp &value) { FPanelCodeDbProp.Assign(value); }
    qint64 GetId() const { return FId; }
    QString Code() const { return FCode; }
    QString Name() const { return FName; }
    QString EditCodeText() const;
    void SetEditCodeText(const QString &text);
    QString EditNameText() const;
    void SetEditNameText(const QString &text);
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool value);

    TovQuery *Query() const { return FQuery; }
    TovQuery *QuerySelectedById() const { return FQuerySelectedById; }
    TovQuery *QuerySelectedByCode() const { return FQuerySelectedByCode; }
    // Look-ups sent to the server so far (opened by-identifier and by-code queries).
    int LookupCount() const { return FLookupCount; }

    virtual void SetIdValue(qint64 id);
    virtual void AfterSetCode();
    virtual void AfterSetCodeQuery();
    virtual void InitDataSet();
    virtual void InitQuery(const QString &orderField, const QString &searchText);
    virtual void InitQuerySelected(bool byCode);
    void ShowSelectedRecord();
    void FilterChanged();
    QStringList DiagnosticLines() const;
    static QString UndefinedText();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void ButtonClick(QObject *sender, int index) override;
    TovMainSettings *Connection() const;
    TovSession &FSession;
    TovQuery *EnsureQuery(TovQuery *&query, const QString &name);
    void OpenCounted(TovQuery *query);

    TovQuery *FQuery = nullptr;
    TovQuery *FQuerySelectedById = nullptr;
    TovQuery *FQuerySelectedByCode = nullptr;
    // The look-up whose row is the record shown: a code found by code is not read again by id.
    TovQuery *FShown = nullptr;
    qint64 FId = 0;
    QString FCode, FName;
    TovPanelCodeDbProp FPanelCodeDbProp{this};
    bool FEnabled = true;
    int FLookupCount = 0;

private:
    bool HandleKey(class QKeyEvent *event);
    bool ShowsId(qint64 id) const;
    void ShowUndefined();
};
