// The print button and its menu.
#include "TSystemPrintButton.h"

#include "dataaccess/HotelResources.h"
#include "dataaccess/ovMemTable.h"
#include "dataaccess/TovSession.h"
#include "reports/core/TovReport.h"
#include "reports/engine/ReportDocument.h"
#include "shell/GlyphLoading.h"
#include "shell/uAdvancedForm.h"
#include "text/TextLoading.h"
#include "TfDxPrintForm.h"
#include "TfReportPreview.h"

#include <QLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollArea>
#include <QToolButton>

void TSystemPrintButton::Install(TovSession &session, TovReport *report)
{
    TdHR *hr = session.HR();
    if (!hr) {
        // Without HR data no form of the session gets a print button.
        session.PrintButtonAttacher = nullptr;
        return;
    }
    // Guarded pointers let the attacher, kept by the session after this call returns, notice that
    // the HR data or the manager have gone; a missing manager is caught later in RunReport.
    QPointer<TdHR> data(hr);
    QPointer<TovReport> manager(report);
    session.PrintButtonAttacher = [data, manager](QObject *form, QObject *button) {
        auto *f = qobject_cast<TAdvancedForm *>(form);
        auto *b = qobject_cast<QAbstractButton *>(button);
        // The new object's parent is the form, so it lives and dies with the form.
        if (data && f && b)
            new TSystemPrintButton(f, b, *data, manager);
    };
}

TSystemPrintButton::TSystemPrintButton(TAdvancedForm *form, QAbstractButton *formButton, TdHR &hr,
                                       TovReport *report)
    : QObject(form), FForm(form), FReport(report)
{
    setObjectName(QStringLiteral("SystemPrintButton"));
    // The drop-down needs a tool button; any other kind of button is replaced by one in its place.
    button = qobject_cast<QToolButton *>(formButton);
    if (!button) {
        button = new QToolButton(formButton->parentWidget());
        button->setObjectName(formButton->objectName());
        button->setText(formButton->text());
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        // replaceWidget hands back the layout item that held the old button, which is deleted;
        // outside a layout the new button takes the old button's geometry.
        if (QLayout *layout = formButton->parentWidget() ? formButton->parentWidget()->layout() : nullptr)
            delete layout->replaceWidget(formButton, button);
        else
            button->setGeometry(formButton->geometry());
        formButton->hide();
        formButton->setText(QString()); // no second print button for a later attachment
    }
    button->setIcon(GlyphIcon(QStringLiteral("Buttons"), QStringLiteral("Printer")));
    // The main part emits clicked, which DefaultAction serves, and the arrow opens the menu.
    button->setPopupMode(QToolButton::MenuButtonPopup);
    popup = new QMenu(button);
    popup->setObjectName(QStringLiteral("popup"));
    popup->installEventFilter(this);
    button->setMenu(popup);
    connect(button, &QToolButton::clicked, this, &TSystemPrintButton::DefaultAction);

    // Report items come first, so the first menu action is a report whenever one is allowed, as
    // DefaultAction expects.
    addReportItems(hr);
    if (form->CurrentGridToPrint) {
        popup->addSeparator();
        itemPrintGrid = popup->addAction(TextByKey(QStringLiteral("::PrintDbGrid")));
        connect(itemPrintGrid, &QAction::triggered, this, &TSystemPrintButton::PrintTarget);
        itemPrintGrid->setObjectName(QStringLiteral("itemPrintGrid"));
    }
    popup->addSeparator();
    itemDesignMode = popup->addAction(TextByKey(QStringLiteral("system!reportdesignermode")));
    itemDesignMode->setObjectName(QStringLiteral("itemDesignMode"));
    itemDesignMode->setCheckable(true);
    // The same right decides whether the design switch is shown and whether a report's preview
    // gets its design command.
    FDesigner = hr.FunctionAllowed(ReportsTask, DesignerFunction, RightsModule) >= 1;
    itemDesignMode->setVisible(FDesigner);
    itemDesignMode->setEnabled(FDesigner);
    connect(itemDesignMode, &QAction::toggled, this, &TSystemPrintButton::designModeClicked);
}

void TSystemPrintButton::addReportItems(TdHR &hr)
{
    TovMemTable &reports = hr.AllowedReports(FForm->IDTask);
    for (reports.First(); !reports.Eof(); reports.Next()) {
        const qint64 id = reports.FieldByName(QStringLiteral("IDREPORT")).AsInteger();
        QString caption = reports.FieldByName(QStringLiteral("NAME")).AsString();
        // Leading blanks and control characters are stripped from the name: "  Invoice" becomes
        // "Invoice".
        qsizetype blanks = 0;
        while (blanks < caption.size() && caption.at(blanks) <= u' ')
            ++blanks;
        caption.remove(0, blanks);
        QAction *item = popup->addAction(caption);
        item->setData(id);
        const QKeySequence key =
            QKeySequence::fromString(reports.FieldByName(QStringLiteral("HOTKEY")).AsString());
        // Only a key that parses is registered; adding the action to the form with a
        // widget-with-children context makes the key work while focus is anywhere in the form.
        if (!key.isEmpty() && key[0].key() != Qt::Key_unknown) {
            item->setShortcut(key);
            item->setShortcutContext(Qt::WidgetWithChildrenShortcut);
            FForm->addAction(item); // the key works in the form while the menu is closed
        }
        // The design switch is read when the item is triggered, not when the menu is built.
        connect(item, &QAction::triggered, this,
                [this, id, caption] { RunReport(id, caption, itemDesignMode->isChecked()); });
    }
    // Runs before any separator or other item is added, so an empty menu here means no report
    // rows; the disabled placeholder carries id 0.
    if (popup->actions().isEmpty()) {
        QAction *none = popup->addAction(TextByKey(QStringLiteral("nooneallowedreports")));
        none->setData(0);
        none->setEnabled(false);
    }
}

void TSystemPrintButton::DefaultAction()
{
    const QList<QAction *> items = popup->actions();
    // The placeholder's 0 and a separator's empty data both fall below 1 and lead to PrintTarget,
    // which does nothing when the form has no grid to print.
    if (!items.isEmpty() && items.first()->data().toLongLong() >= 1)
        RunReport(items.first()->data().toLongLong(), items.first()->text(), false);
    else
        PrintTarget();
}

void TSystemPrintButton::RunReport(qint64 id, const QString &caption, bool design)
{
    // The form or manager may have been destroyed since the menu was built; then nothing happens.
    if (id <= 0 || !FReport || !FForm)
        return;
    TovReport *manager = FReport.data();
    ovrep::ReportDocument *report = manager->CreateNewfrxReport();
    if (design) {
        FForm->InitReportVariables();
        // In design mode the report is handed to the manager's ShowReport after the form's report
        // variables are set, and no preview is opened.
        manager->ShowReport(id, false, true);
        return;
    }
    if (!manager->LoadReportById(id))
        return; // the manager has told why
    FForm->InitReportVariables();
    // Stops when Answered returns false, before any preview tab opens.
    if (!manager->Answered(*report))
        return;
    auto *preview = new TfReportPreview(*report);
    preview->setWindowTitle(caption);
    preview->OnClickObject = [manager](const ovrep::PreparedObject &o) { manager->frxReportClickObject(o); };
    if (FDesigner)
        preview->OnDesign = [manager](ovrep::ReportDocument &r) {
            if (manager->OpenDesigner)
                manager->OpenDesigner(r);
        };
    FForm->OpenSlaveTab(preview, true);
    preview->Init();
    // Prepare may end with the preview tab already deleted; the guard keeps the focus call from
    // touching it.
    QPointer<TfReportPreview> shown(preview);
    preview->Prepare([manager, report] { return manager->PrepareReport(*report); });
    if (shown)
        shown->FPreview->setFocus();
}

void TSystemPrintButton::PrintTarget()
{
    if (!FForm || !FForm->CurrentGridToPrint)
        return;
    auto *print = new TfDxPrintForm;
    FForm->OpenSlaveTab(print, false);
    // Empty title and filter are passed, so the printout has no title line.
    print->ConsumeGridProperties(FForm->CurrentGridToPrint, QString(), QString());
}

bool TSystemPrintButton::eventFilter(QObject *watched, QEvent *event)
{
    // The design switch flips without closing the menu.
    if (watched == popup && event->type() == QEvent::MouseButtonRelease &&
        popup->actionAt(static_cast<QMouseEvent *>(event)->position().toPoint()) == itemDesignMode &&
        itemDesignMode->isEnabled()) {
        itemDesignMode->setChecked(!itemDesignMode->isChecked());
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void TSystemPrintButton::designModeClicked()
{
    const QIcon mark = itemDesignMode->isChecked()
                           ? GlyphIcon(QStringLiteral("Glyphs"), QStringLiteral("DesignMode"))
                           : QIcon();
    // Only items with an id above zero, the reports, get or lose the design mark.
    for (QAction *item : popup->actions())
        if (item->data().toLongLong() > 0)
            item->setIcon(mark);
}
