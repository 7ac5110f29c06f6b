// The report-selection window.
#include "TfSelectReport.h"

#include "shell/ovCommonDialogs.h"
#include "text/TextLoading.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

TfSelectReport::TfSelectReport(const QStringList &names, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TfSelectReport"));
    setWindowTitle(TextByKey(QStringLiteral("::reporttemplates")));
    auto *layout = new QVBoxLayout(this);
    FList = new QListWidget(this);
    FList->addItems(names);
    layout->addWidget(FList);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    QPushButton *local =
        buttons->addButton(TextByKey(QStringLiteral("replocalfile")), QDialogButtonBox::ActionRole);
    layout->addWidget(buttons);
    const auto chooseListed = [this] {
        if (QListWidgetItem *item = FList->currentItem()) {
            FChosen = item->text();
            done(mrListed);
        }
    };
    connect(buttons, &QDialogButtonBox::accepted, this, chooseListed);
    connect(FList, &QListWidget::itemDoubleClicked, this, chooseListed);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(local, &QPushButton::clicked, this, [this] {
        FChosen = SelectFileToOpen(QString(), TextByKey(QStringLiteral("repfilter")));
        if (!FChosen.isEmpty())
            done(mrLocalFile);
    });
}

int TfSelectReport::Select(const QStringList &names, QString &chosen)
{
    TfSelectReport window(names, DialogHostWindow());
    const int result = window.exec();
    chosen = window.Chosen();
    return result;
}
