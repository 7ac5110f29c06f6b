// The report-selection window.
#include "TfSelectReport.h"

#include "shell/ovCommonDialogs.h"
#include "text/TextLoading.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

// Lists one row per server file. The date column shows local time as "dd.MM.yyyy hh:mm", or
// nothing for an invalid time. The raw QDateTime is kept under UserRole in column 1.
TfSelectReport::TfSelectReport(const QList<TServerFile> &files, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TfSelectReport"));
    setWindowTitle(TextByKey(QStringLiteral("::reporttemplates")));
    resize(540, 500);
    auto *layout = new QVBoxLayout(this);
    auto *send = new QPushButton(TextByKey(QStringLiteral("::sendfiletoserver")), this);
    send->setObjectName(QStringLiteral("btSendFileToServer"));
    send->setMinimumSize(199, 27);
    auto *bar = new QHBoxLayout;
    bar->addWidget(send);
    bar->addStretch(1);
    layout->addLayout(bar);
    FGrid = new QTreeWidget(this);
    FGrid->setObjectName(QStringLiteral("grFiles"));
    FGrid->setRootIsDecorated(false);
    FGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    FGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FGrid->setHeaderLabels({TextByKey(QStringLiteral("::filename")), TextByKey(QStringLiteral("::Date"))});
    FGrid->header()->setDefaultAlignment(Qt::AlignCenter);
    FGrid->setColumnWidth(0, 405);
    for (const TServerFile &f : files) {
        auto *row = new QTreeWidgetItem(
            FGrid, {f.name, f.changed.isValid()
                                ? f.changed.toLocalTime().toString(QStringLiteral("dd.MM.yyyy hh:mm"))
                                : QString()});
        row->setData(1, Qt::UserRole, f.changed);
    }
    // Rows are sorted by name. The first row is made current so that OK works at once.
    FGrid->sortItems(0, Qt::AscendingOrder);
    if (FGrid->topLevelItemCount() > 0)
        FGrid->setCurrentItem(FGrid->topLevelItem(0));
    layout->addWidget(FGrid, 1);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &TfSelectReport::chooseListed);
    connect(FGrid, &QTreeWidget::itemDoubleClicked, this, &TfSelectReport::chooseListed);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(send, &QPushButton::clicked, this, &TfSelectReport::chooseLocal);
}

// Used by both OK and double-click. Without a current row nothing happens and the window stays
// open.
void TfSelectReport::chooseListed()
{
    if (QTreeWidgetItem *item = FGrid->currentItem()) {
        FChosen = item->text(0);
        done(mrListed);
    }
}

// Whether or not a file was chosen, the window closes with result 6; the manager sees an empty path.
void TfSelectReport::chooseLocal()
{
    FChosen = SelectFileToOpen(QString(), QString());
    done(mrLocalFile);
}

// The window's parent is DialogHostWindow(). `chosen` is filled even on cancel, with whatever the
// window holds, which is empty when nothing was chosen.
int TfSelectReport::Select(const QList<TServerFile> &files, QString &chosen)
{
    TfSelectReport window(files, DialogHostWindow());
    const int result = window.exec();
    chosen = window.Chosen();
    return result;
}
