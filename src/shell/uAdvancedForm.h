#pragma once

#include <QDomDocument>
#include <QDomElement>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class QAbstractButton;
class QKeyEvent;
class QToolButton;
class TTabHost;
class TovSession;

// The base of every working form: start-up steps (task, print button, icon, glyphs, captions),
// sub-forms shown inside the form's own tab, dependent forms in tabs of their own, single-instance
// signs, keys forwarded by the main window and the control-state element.
class TAdvancedForm : public QWidget
{
    Q_OBJECT

public:
    // Called on the caller's side when a sub-form returns; the caller reads the result from it.
    using TNotifyEvent = std::function<void(TAdvancedForm *sender)>;
    // Tells the owner of the tab which caption to show now.
    using TNotifyCaptionChanged = std::function<void(TAdvancedForm *sender, const QString &caption)>;

    static constexpr const char *PrintButtonCaption = "::system!print";
    // The button that becomes the form's print button when the form is initialised.
    static QToolButton *CreatePrintButton(QWidget *parent);

    // A form outside any login (the preview of a local file, a test's bare form): no rights, no
    // print drop-down.
    explicit TAdvancedForm(QWidget *parent = nullptr);
    // A form working in the session: its rights, its print drop-down.
    explicit TAdvancedForm(TovSession &session, QWidget *parent = nullptr);
    ~TAdvancedForm() override;

    TovSession *Session() const { return FSession; }

    TNotifyCaptionChanged OnCaptionChanged;
    TNotifyEvent FOnAdvModalResult;

    int IDTask = 0;
    QPointer<QObject> CurrentGridToPrint;
    bool DoNotClose = false;
    bool isNecessary = false;
    bool isUnimportant = false;
    bool isSlave = false;
    QPointer<TAdvancedForm> FMasterForm;
    bool CanModalBack = false;
    bool isModal = false;

    void Init();

    // The window whose tab shows this form; set when the tab is registered, passed on to sub-forms.
    TTabHost *TabHost() const { return FTabHost; }
    void SetTabHost(TTabHost *host);
    virtual void AfterShow();
    bool FormCloseQuery();

    // Sub-forms: the sub-form covers this form inside the same tab until it returns.
    void ShowAdvModal(TAdvancedForm *subForm, const TNotifyEvent &resultHandler);
    void ModalReturn();
    virtual void SubModalClose();
    TAdvancedForm *AdvModalForm() const { return FAdvModalForm; }
    // The form that showed this one as a sub-form.
    TAdvancedForm *ModalCaller() const { return FModalCaller; }
    // The innermost form of the sub-form chain (this form when it shows none).
    TAdvancedForm *InnermostForm();
    // This form's caption, then its sub-form's and so on, joined by " -> ".
    QString CaptionChain() const;

    // Dependent forms, each in a tab of its own.
    void OpenSlaveTab(TAdvancedForm *form, bool slave);
    QList<TAdvancedForm *> Slaves() const;

    // Single-instance forms: the last tab whose form chain carries the sign, or -1.
    int FindTabBySign(const QString &sign);
    void ActivateTab(int tab);
    QString Signs() const { return FSigns; }

    // Forwarded events: numbers are QEvent::Type values (key-down is QEvent::KeyPress).
    void HookMessage(int message);
    void UnhookMessages();
    int HookedMessage() const;
    void MarkHooked();
    // Delivery of a forwarded event; call MarkHooked to consume it.
    virtual void HookEvent(QEvent *event);

    int TaskAllowed(int task) const;
    int FunctionAllowed(int task, int function) const;

    // Shows this form on top of the others stacked in the same client area.
    void BringToFront();

    virtual void FormClose();
    virtual void LoadGlyphs() {}
    virtual void InitTask() {}
    virtual void InitReportVariables() {}
    virtual QDomElement GetState();
    virtual void SetState(const QDomElement &state);
    virtual void ApplyState() {}

protected:
    // Forwarded key-down and key-up events land here.
    virtual void HookKey(QKeyEvent *event);
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    // A fresh element named after the form's class, inside a scratch document with root "dummy".
    QDomElement NewStateElement();

private:
    TAdvancedForm(TovSession *session, QWidget *parent);
    void AttachPrintButton();
    void InitGlyphs();
    void InitCaptions();
    void DoClose();
    void CloseSlaves();
    void PlaceSubForm(TAdvancedForm *subForm);
    void NotifyCaption(TAdvancedForm *sender, const QString &caption);

    QList<QPointer<TAdvancedForm>> FSlaves;
    QString FSigns;
    QDomDocument FStateDocument;
    QPointer<TAdvancedForm> FAdvModalForm;
    QPointer<TAdvancedForm> FModalCaller;
    TovSession *FSession;
    TTabHost *FTabHost = nullptr;
    QList<int> FPendingHooks; // asked for before the form had a tab
};
