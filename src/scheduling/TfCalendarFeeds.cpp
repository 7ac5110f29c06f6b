/*
 * Manages a desk user's calendar feed addresses on the server through the query service. The
 * constructor builds the form and list and loads the existing feeds. Create requests a new
 * address, shows it and enables copying. Revoke removes the current entry. Both reload the list
 * afterwards, so it always mirrors what the server returned last. Every server request passes
 * through call, which shows failures itself and reports success through ok.
 */
#include "TfCalendarFeeds.h"

#include "dataaccess/TovDialogs.h"
#include "net/WireClient.h"
#include "net/WireProtocol.h"
#include "text/ErrorTexts.h"
#include "text/TextLoading.h"
#include "TfCalendarExport.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

TfCalendarFeeds::TfCalendarFeeds(ovnet::WireClient &client, TovDialogs &dialogs, qint64 group,
                                 const QString &groupName, const QList<TSchedulerResource> &resources,
                                 qint64 current, QWidget *parent)
    : QDialog(parent), FClient(client), FDialogs(dialogs), FGroup(group)
{
    setObjectName(QStringLiteral("fCalendarFeeds"));
    setWindowTitle(TextByKey(QStringLiteral("calfeedcaption")));
    cbTarget = TfCalendarExport::TargetChooser(groupName, resources, current, this);
    cbNames = new QCheckBox(TextByKey(QStringLiteral("calexportnames")), this);
    cbNames->setObjectName(QStringLiteral("cbNames"));
    edLabel = new QLineEdit(this);
    edLabel->setObjectName(QStringLiteral("edLabel"));
    edLabel->setMaxLength(100);
    edLabel->setPlaceholderText(TextByKey(QStringLiteral("calfeedlabelhint")));
    btCreate = new QPushButton(TextByKey(QStringLiteral("calfeedcreate")), this);
    btCreate->setObjectName(QStringLiteral("btCreate"));
    edAddress = new QLineEdit(this);
    edAddress->setObjectName(QStringLiteral("edAddress"));
    edAddress->setReadOnly(true);
    btCopy = new QPushButton(TextByKey(QStringLiteral("calfeedcopy")), this);
    btCopy->setObjectName(QStringLiteral("btCopy"));
    // Stays disabled until Create has produced an address to copy.
    btCopy->setEnabled(false);
    auto *address = new QHBoxLayout;
    address->addWidget(edAddress, 1);
    address->addWidget(btCopy);
    auto *once = new QLabel(TextByKey(QStringLiteral("calfeedonce")), this);
    once->setWordWrap(true);
    List = new QTreeWidget(this);
    List->setObjectName(QStringLiteral("lvFeeds"));
    List->setRootIsDecorated(false);
    // One text holds the column titles separated by ';'. Reload fills four columns: target, names
    // mode, label and created.
    List->setHeaderLabels(TextByKey(QStringLiteral("calfeedheader")).split(QLatin1Char(';')));
    List->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    btRevoke = new QPushButton(TextByKey(QStringLiteral("calfeedrevoke")), this);
    btRevoke->setObjectName(QStringLiteral("btRevoke"));
    btRevoke->setEnabled(false);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->button(QDialogButtonBox::Close)->setText(TextByKey(QStringLiteral("calfeedclose")));
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *form = new QFormLayout;
    form->addRow(TextByKey(QStringLiteral("calexportwhat")), cbTarget);
    form->addRow(cbNames);
    form->addRow(TextByKey(QStringLiteral("calfeedlabel")), edLabel);
    form->addRow(btCreate);
    form->addRow(TextByKey(QStringLiteral("calfeedaddress")), address);
    form->addRow(once);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(new QLabel(TextByKey(QStringLiteral("calfeedmine")), this));
    layout->addWidget(List, 1);
    layout->addWidget(btRevoke, 0, Qt::AlignLeft);
    layout->addWidget(buttons);
    connect(btCreate, &QPushButton::clicked, this, &TfCalendarFeeds::Create);
    connect(btCopy, &QPushButton::clicked, this, [this] {
        QApplication::clipboard()->setText(edAddress->text());
        FDialogs.Notice(TextByKey(QStringLiteral("calfeedcopied")), true);
    });
    connect(btRevoke, &QPushButton::clicked, this, &TfCalendarFeeds::Revoke);
    // Revoking needs a current row, so the button follows the current item.
    connect(List, &QTreeWidget::currentItemChanged, this,
            [this] { btRevoke->setEnabled(List->currentItem()); });
    resize(620, 480);
    Reload();
}

QVariant TfCalendarFeeds::call(const QString &function, const QVariantList &args, bool *ok)
{
    *ok = false;
    try {
        const QVariant v = FClient.callFunction(ovnet::kQueryService, ovnet::kServiceVersion, function, args);
        *ok = true;
        return v;
    } catch (const std::exception &e) {
        // The failure is shown here, so callers only return; an empty QVariant comes back.
        FDialogs.Message(UserErrorText(QString::fromUtf8(e.what())));
    }
    return {};
}

bool TfCalendarFeeds::Create()
{
    const qint64 resource = cbTarget->currentData().toLongLong();
    bool ok = false;
    // Arguments are the kind ("resource" or "group"), the resource or group id, whether names are
    // included, and the label. The answer is the address text.
    const QString address = call(QStringLiteral("CalendarFeedCreate"),
                                 {resource ? QStringLiteral("resource") : QStringLiteral("group"),
                                  resource ? resource : FGroup, cbNames->isChecked(), edLabel->text()},
                                 &ok)
                                .toString();
    if (!ok)
        return false;
    edAddress->setText(address);
    // Selected and focused so the address can be copied at once; it appears only in this field.
    edAddress->selectAll();
    edAddress->setFocus();
    btCopy->setEnabled(true);
    Reload();
    return true;
}

bool TfCalendarFeeds::Revoke()
{
    QTreeWidgetItem *item = List->currentItem();
    if (!item)
        return false;
    bool ok = false;
    // The feed id is in column 0's UserRole. The list is reloaded even after a failure so it shows
    // the server's state.
    call(QStringLiteral("CalendarFeedRevoke"), {item->data(0, Qt::UserRole).toLongLong()}, &ok);
    Reload();
    return ok;
}

void TfCalendarFeeds::Reload()
{
    List->clear();
    bool ok = false;
    // A failed request yields an empty list, so the view stays empty.
    const QVariantList feeds = call(QStringLiteral("CalendarFeedList"), {}, &ok).toList();
    const QLocale locale = TextLocale();
    for (const QVariant &v : feeds) {
        const QVariantMap f = v.toMap();
        auto *item = new QTreeWidgetItem(List);
        item->setData(0, Qt::UserRole, f.value(QStringLiteral("id")));
        item->setText(0, f.value(QStringLiteral("targetName")).toString());
        item->setText(1, TextByKey(f.value(QStringLiteral("withNames")).toBool()
                                       ? QStringLiteral("calfeedwithnames")
                                       : QStringLiteral("calfeedbusyonly")));
        item->setText(2, f.value(QStringLiteral("label")).toString());
        // The server sends an ISO timestamp; it is shown in the text locale as day.month.year and
        // time.
        item->setText(3, locale.toString(QDateTime::fromString(f.value(QStringLiteral("created")).toString(),
                                                               Qt::ISODate),
                                         QStringLiteral("dd.MM.yyyy HH:mm")));
    }
    // Re-evaluated because clear() removed the row that was current.
    btRevoke->setEnabled(List->currentItem());
}
