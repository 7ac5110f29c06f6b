/*
 * A dialog for one .ics export: the target (a resource, or the whole group as entry 0), a period,
 * and whether guest names go in. Save runs Export, which asks for a path through AskPath, builds
 * the document through TCalendarExport, saves it and reports the booking count. Only a successful
 * export closes the dialog. TargetChooser is static so other dialogs can build the same list.
 */
#include "TfCalendarExport.h"

#include "dataaccess/TovDialogs.h"
#include "text/ErrorTexts.h"
#include "text/TextLoading.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QPushButton>
#include <QRegularExpression>

TfCalendarExport::TfCalendarExport(ovnet::WireClient &client, TovDialogs &dialogs, qint64 group,
                                   const QString &groupName, const QList<TSchedulerResource> &resources,
                                   qint64 current, const QDate &from, QWidget *parent)
    : QDialog(parent), FExport(client), FDialogs(dialogs), FGroup(group), FGroupName(groupName)
{
    setObjectName(QStringLiteral("fCalendarExport"));
    setWindowTitle(TextByKey(QStringLiteral("calexportcaption")));
    cbTarget = TfCalendarExport::TargetChooser(groupName, resources, current, this);
    deFrom = new QDateEdit(from, this);
    // The period ends the day before the same day next month, so a period starting on the first
    // day of a month covers exactly that month.
    deTo = new QDateEdit(from.addMonths(1).addDays(-1), this);
    for (QDateEdit *edit : {deFrom, deTo}) {
        edit->setCalendarPopup(true);
        edit->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    }
    deFrom->setObjectName(QStringLiteral("deFrom"));
    deTo->setObjectName(QStringLiteral("deTo"));
    // The end may never precede the start; QDateEdit moves an earlier end up to the new minimum.
    connect(deFrom, &QDateEdit::dateChanged, this, [this](const QDate &d) { deTo->setMinimumDate(d); });
    deTo->setMinimumDate(from);
    cbNames = new QCheckBox(TextByKey(QStringLiteral("calexportnames")), this);
    cbNames->setObjectName(QStringLiteral("cbNames"));
    cbNames->setChecked(true);
    auto *buttons = new QDialogButtonBox(this);
    QPushButton *save =
        buttons->addButton(TextByKey(QStringLiteral("calexportsave")), QDialogButtonBox::AcceptRole);
    save->setObjectName(QStringLiteral("btSave"));
    save->setDefault(true);
    buttons->addButton(TextByKey(QStringLiteral("::cancel")), QDialogButtonBox::RejectRole);
    // A failed or abandoned export leaves the dialog open.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (Export())
            accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *form = new QFormLayout(this);
    form->addRow(TextByKey(QStringLiteral("calexportwhat")), cbTarget);
    form->addRow(TextByKey(QStringLiteral("calexportfrom")), deFrom);
    form->addRow(TextByKey(QStringLiteral("calexportto")), deTo);
    form->addRow(cbNames);
    form->addRow(buttons);
    AskPath = [this](const QString &suggested) {
        return QFileDialog::getSaveFileName(this, windowTitle(), suggested,
                                            TextByKey(QStringLiteral("calexportfilter")));
    };
}

QComboBox *TfCalendarExport::TargetChooser(const QString &groupName,
                                           const QList<TSchedulerResource> &resources, qint64 current,
                                           QWidget *parent)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(QStringLiteral("cbTarget"));
    box->addItem(groupName, qint64(0));
    for (const TSchedulerResource &r : resources)
        box->addItem(r.name, r.id);
    // findData returns -1 for an id that is not listed, and qMax turns that into entry 0. Passing
    // current 0 also selects entry 0.
    box->setCurrentIndex(qMax(0, box->findData(current)));
    return box;
}

bool TfCalendarExport::Export()
{
    const qint64 resource = cbTarget->currentData().toLongLong();
    // Id 0 is the whole group, named after the group.
    const QString name = resource ? cbTarget->currentText() : FGroupName;
    QString suggested = name + QStringLiteral(" ") + deFrom->date().toString(QStringLiteral("yyyy-MM")) +
                        QStringLiteral(".ics");
    // Characters not allowed in file names become underscores, so "Room A/B" suggests "Room A_B
    // yyyy-MM.ics" in the home folder.
    suggested.replace(QRegularExpression(QStringLiteral("[/\\\\:*?\"<>|]")), QStringLiteral("_"));
    QString path = AskPath(QDir::home().filePath(suggested));
    if (path.isEmpty())
        return false;
    // The extension is added unless it is already present, in any letter case.
    if (!path.endsWith(QLatin1String(".ics"), Qt::CaseInsensitive))
        path += QStringLiteral(".ics");
    QString error;
    int bookings = 0;
    try {
        // The group id is passed only when no single resource is chosen; bookings receives the
        // number of bookings exported.
        const QByteArray document = FExport.Document({resource, resource ? 0 : FGroup, name}, deFrom->date(),
                                                     deTo->date(), cbNames->isChecked(), &bookings, &error);
        if (!document.isEmpty() && TCalendarExport::Save(document, path, &error)) {
            FDialogs.Notice(
                TextByKey(QStringLiteral("calexportdone")).arg(bookings).arg(QDir::toNativeSeparators(path)),
                true);
            return true;
        }
    } catch (const std::exception &e) {
        // Both an exception and a failed build or save end in the same failure message below.
        error = UserErrorText(QString::fromUtf8(e.what()));
    }
    FDialogs.Message(TextByKey(QStringLiteral("calexportfailed")) + UserErrorText(error));
    return false;
}
