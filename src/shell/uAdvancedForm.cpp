/*
 * The base of the program's forms. Init loads the task, icon, glyphs and translated captions, and
 * a form deletes itself when closed. ShowAdvModal lays a sub-form over its caller in the same
 * area; ModalReturn hands the result back through a handler and shows the caller again. Dependent
 * forms opened as tabs close with their opener. Message hooks go to the tab host and wait in a
 * list until the host is set. Closing asks the sub-form to close first, then closes dependents and
 * detaches from the master and the tab host.
 */
#include "uAdvancedForm.h"

#include "dataaccess/TovSession.h"

#include "advTextLoading.h"
#include "GlyphLoading.h"
#include "TabHost.h"
#include "text/TextLoading.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QDomDocument>
#include <QKeyEvent>
#include <QStackedWidget>
#include <QToolButton>

// Without a session, TaskAllowed and FunctionAllowed give 0 and no print button is attached.
TAdvancedForm::TAdvancedForm(QWidget *parent) : TAdvancedForm(nullptr, parent) {}

TAdvancedForm::TAdvancedForm(TovSession &session, QWidget *parent) : TAdvancedForm(&session, parent) {}

TAdvancedForm::TAdvancedForm(TovSession *session, QWidget *parent) : QWidget(parent), FSession(session)
{
    // Forms free themselves when they close, whoever closes them.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(
        TextByKey(QStringLiteral("formtemplate"), QStringLiteral("Эта форма - шаблон. Не трогать её!")));
}

TAdvancedForm::~TAdvancedForm()
{
    // The tab goes first, so that nothing shows this form or its sub-form while they are destroyed.
    if (FTabHost) {
        FTabHost->DeletePageByForm(this);
        FTabHost->RemoveHooks(this);
    }
    // The pointer is cleared before the delete, so code reached while the sub-form is destroyed
    // sees no sub-form.
    TAdvancedForm *sub = FAdvModalForm;
    FAdvModalForm = nullptr;
    delete sub;
}

void TAdvancedForm::Init()
{
    // Init may run again, and the list of dependents starts empty each time.
    FSlaves.clear();
    try {
        InitTask();
    } catch (...) {
        // A form without a task of its own keeps 0.
    }
    // Before the captions are translated, while the key is still there to be found.
    AttachPrintButton();
    LoadFormIcon(this);
    InitGlyphs();
    InitCaptions();
}

QToolButton *TAdvancedForm::CreatePrintButton(QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QStringLiteral("btPrint"));
    button->setText(QLatin1String(PrintButtonCaption));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    return button;
}

void TAdvancedForm::AttachPrintButton()
{
    if (!FSession || !FSession->PrintButtonAttacher)
        return;
    const auto &attacher = FSession->PrintButtonAttacher;
    const auto buttons = findChildren<QAbstractButton *>();
    for (QAbstractButton *button : buttons) {
        // The comparison uses the untranslated caption, and only the first matching button is
        // attached.
        if (button->text() == QLatin1String(PrintButtonCaption)) {
            attacher(this, button);
            return;
        }
    }
}

void TAdvancedForm::InitGlyphs()
{
    LoadGlyphs();
}

void TAdvancedForm::InitCaptions()
{
    // A title of exactly "::" becomes the key "::" followed by the class name, which is then
    // looked up.
    if (windowTitle() == QLatin1String("::"))
        setWindowTitle(TextByKey(QStringLiteral("::") + FormClassName(this)));
    TranslateCaptions(this);
}

void TAdvancedForm::AfterShow()
{
    if (!FAdvModalForm)
        return;
    // Through recursion, this reaches and shows the innermost sub-form.
    FAdvModalForm->BringToFront();
    FAdvModalForm->AfterShow();
}

void TAdvancedForm::BringToFront()
{
    // Inside a stacked area, the form is shown by making it the current page; otherwise it is
    // shown and raised as a window.
    if (auto *stack = qobject_cast<QStackedWidget *>(parentWidget())) {
        stack->setCurrentWidget(this);
        return;
    }
    show();
    raise();
}

void TAdvancedForm::NotifyCaption(TAdvancedForm *sender, const QString &caption)
{
    if (OnCaptionChanged)
        OnCaptionChanged(sender, caption);
}

void TAdvancedForm::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Every title change is reported, with this form as the sender.
    if (event->type() == QEvent::WindowTitleChange)
        NotifyCaption(this, windowTitle());
}

void TAdvancedForm::ShowAdvModal(TAdvancedForm *subForm, const TNotifyEvent &resultHandler)
{
    ShowBusyUntilIdle();
    CanModalBack = true;
    subForm->isModal = true;
    // Init runs before the caption is reported, so the handler gets the sub-form's translated
    // title.
    subForm->Init();
    NotifyCaption(this, subForm->windowTitle());
    FAdvModalForm = subForm;
    subForm->FModalCaller = this;
    subForm->FOnAdvModalResult = resultHandler;
    subForm->OnCaptionChanged = OnCaptionChanged;
    // The host also flows to the sub-form's own sub-forms through SetTabHost's recursion.
    subForm->SetTabHost(FTabHost);
    PlaceSubForm(subForm);
}

void TAdvancedForm::PlaceSubForm(TAdvancedForm *subForm)
{
    QWidget *area = parentWidget();
    if (auto *stack = qobject_cast<QStackedWidget *>(area)) {
        stack->addWidget(subForm);
        stack->setCurrentWidget(subForm);
        subForm->show();
        return;
    }
    // Outside a stack, the sub-form is put into the same area, covering its whole rectangle, or
    // becomes a window of its own when there is no parent.
    subForm->setParent(area, area ? Qt::Widget : Qt::Window);
    if (area)
        subForm->setGeometry(area->rect());
    subForm->show();
    subForm->raise();
}

void TAdvancedForm::ModalReturn()
{
    // The handler runs before the caller is unlinked, so it can still reach both forms.
    if (FOnAdvModalResult)
        FOnAdvModalResult(this);
    if (TAdvancedForm *caller = FModalCaller) {
        caller->FAdvModalForm = nullptr;
        caller->CanModalBack = false;
        auto *stack = qobject_cast<QStackedWidget *>(parentWidget());
        // The caller is brought forward only when this form was the visible page, so a return from
        // a page in the background does not switch pages.
        if (stack && stack->currentWidget() == this)
            caller->BringToFront();
        try {
            caller->NotifyCaption(caller, caller->windowTitle());
        } catch (...) {
            // The caption is cosmetic; the return goes on.
        }
    }
    // Because of WA_DeleteOnClose, closing also deletes this form.
    close();
}

void TAdvancedForm::SubModalClose()
{
    if (FAdvModalForm) {
        // The request is passed down the chain, so only the innermost form returns.
        FAdvModalForm->SubModalClose();
        return;
    }
    try {
        ModalReturn();
    } catch (...) {
        // Going back must not stop the caller.
    }
}

TAdvancedForm *TAdvancedForm::InnermostForm()
{
    TAdvancedForm *form = this;
    while (form->FAdvModalForm)
        form = form->FAdvModalForm;
    return form;
}

QString TAdvancedForm::CaptionChain() const
{
    QStringList captions;
    // A three-deep chain gives a text such as "Orders -> Order -> Line".
    for (const TAdvancedForm *form = this; form; form = form->FAdvModalForm)
        captions << form->windowTitle();
    return captions.join(QStringLiteral(" -> "));
}

bool TAdvancedForm::FormCloseQuery()
{
    if (!FAdvModalForm)
        return true;
    // If the sub-form refuses to close, this form's close is refused too.
    return FAdvModalForm->close();
}

void TAdvancedForm::closeEvent(QCloseEvent *event)
{
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    // Dependents, the master link and the sub-form are dealt with before the tab and the hooks are
    // removed.
    FormClose();
    DoClose();
    event->accept();
}

void TAdvancedForm::FormClose()
{
    DoNotClose = false;
    CloseSlaves();
    if (isSlave && FMasterForm) {
        try {
            FMasterForm->FSlaves.removeAll(QPointer<TAdvancedForm>(this));
        } catch (...) {
        }
    }
    if (FAdvModalForm) {
        // The sub-form is unlinked before it closes, so this form no longer reaches it afterwards.
        TAdvancedForm *sub = FAdvModalForm;
        FAdvModalForm = nullptr;
        sub->close();
        sub->deleteLater();
    }
}

void TAdvancedForm::CloseSlaves()
{
    // A copy is taken and the list cleared first, so a dependent that removes itself from FSlaves
    // as it closes does not change the list being walked.
    const auto slaves = FSlaves;
    FSlaves.clear();
    for (const QPointer<TAdvancedForm> &slave : slaves) {
        try {
            // A QPointer is null when its dependent has already been deleted.
            if (slave)
                slave->close();
        } catch (...) {
            // One dependent that cannot close does not keep the others open.
        }
    }
}

void TAdvancedForm::DoClose()
{
    if (FTabHost)
        FTabHost->DeletePageByForm(this);
    UnhookMessages();
}

void TAdvancedForm::OpenSlaveTab(TAdvancedForm *form, bool slave)
{
    ShowBusyUntilIdle();
    // Every opened form is recorded, slave or not, so CloseSlaves closes all of them; only slave
    // forms also remove themselves from the list when they close.
    FSlaves.append(form);
    form->Init();
    form->isUnimportant = true;
    if (slave) {
        form->isSlave = true;
        form->FMasterForm = this;
    }
    form->OnCaptionChanged = OnCaptionChanged;
    if (FTabHost)
        FTabHost->RegTab(form);
    form->show();
}

QList<TAdvancedForm *> TAdvancedForm::Slaves() const
{
    QList<TAdvancedForm *> list;
    for (const QPointer<TAdvancedForm> &slave : FSlaves) {
        if (slave)
            list << slave.data();
    }
    return list;
}

int TAdvancedForm::FindTabBySign(const QString &sign)
{
    int found = -1;
    if (FTabHost) {
        for (int tab = 0; tab < FTabHost->TabCount(); ++tab) {
            // Each tab's whole chain of sub-forms is searched, and a later match overrides an
            // earlier one. The result is the last matching tab, or -1 when there is none or no
            // host.
            for (TAdvancedForm *form = FTabHost->TabForm(tab); form; form = form->FAdvModalForm) {
                if (form->FSigns == sign)
                    found = tab;
            }
        }
    }
    // The sign is stored only after the search, so the form's old sign is what a tab holding this
    // form is compared by.
    FSigns = sign;
    return found;
}

void TAdvancedForm::ActivateTab(int tab)
{
    if (FTabHost)
        FTabHost->ActivateTabIndex(tab);
}

void TAdvancedForm::HookMessage(int message)
{
    if (FTabHost)
        FTabHost->AddHook(this, message);
    else
        FPendingHooks << message;
}

void TAdvancedForm::SetTabHost(TTabHost *host)
{
    FTabHost = host;
    if (!host)
        return;
    for (int message : std::as_const(FPendingHooks))
        host->AddHook(this, message);
    FPendingHooks.clear();
    if (FAdvModalForm)
        FAdvModalForm->SetTabHost(host);
}

void TAdvancedForm::UnhookMessages()
{
    FPendingHooks.clear();
    if (FTabHost)
        FTabHost->RemoveHooks(this);
}

int TAdvancedForm::HookedMessage() const
{
    // Without a host, the current message is 0.
    return FTabHost ? FTabHost->HookCurrentMessage() : 0;
}

void TAdvancedForm::MarkHooked()
{
    if (FTabHost)
        FTabHost->SetHooked();
}

void TAdvancedForm::HookEvent(QEvent *event)
{
    // Only key presses and releases are passed on, and HookKey ignores them in this base class.
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)
        HookKey(static_cast<QKeyEvent *>(event));
}

void TAdvancedForm::HookKey(QKeyEvent *) {}

int TAdvancedForm::TaskAllowed(int task) const
{
    return FSession ? FSession->TaskAllowed(task) : 0;
}

int TAdvancedForm::FunctionAllowed(int task, int function) const
{
    return FSession ? FSession->FunctionAllowed(task, function) : 0;
}

QDomElement TAdvancedForm::NewStateElement()
{
    // The scratch document stays with the form, so an element handed out can still create nodes;
    // elements handed out earlier are detached, not destroyed.
    if (FStateDocument.documentElement().isNull())
        FStateDocument.appendChild(FStateDocument.createElement(QStringLiteral("dummy")));
    QDomElement root = FStateDocument.documentElement();
    // Each call detaches the element handed out by the previous call.
    while (root.hasChildNodes())
        root.removeChild(root.firstChild());
    // The element's tag is the form's class name.
    QDomElement element = FStateDocument.createElement(FormClassName(this));
    root.appendChild(element);
    return element;
}

QDomElement TAdvancedForm::GetState()
{
    return NewStateElement();
}

void TAdvancedForm::SetState(const QDomElement &state)
{
    // SetState uses only the element's tag name, and it uses it as the window title.
    setWindowTitle(state.tagName());
}
