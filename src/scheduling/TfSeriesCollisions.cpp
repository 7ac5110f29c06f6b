/*
 * Builds the dialog that lists each date of a series that meets another booking and turns the
 * user's answer into a yes or no for TBookingSeries. The constructor fills one row per collision
 * with the start, the holder and the held span, and AskOver wraps a fresh dialog per call as a
 * Chooser. Accepting through Skip means leave those dates out; any rejection means write nothing.
 */
#include "TfSeriesCollisions.h"

#include "text/TextLoading.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

TfSeriesCollisions::TfSeriesCollisions(const QList<TBookingSeries::Collision> &collisions, int occurrences,
                                       QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("fSeriesCollisions"));
    setWindowTitle(TextByKey(QStringLiteral("seriescollisionscaption")));
    auto *text = new QLabel(
        TextByKey(QStringLiteral("seriescollisions")).arg(collisions.size()).arg(occurrences), this);
    text->setWordWrap(true);
    List = new QTreeWidget(this);
    List->setObjectName(QStringLiteral("lvCollisions"));
    List->setRootIsDecorated(false);
    // The column titles come from one text with ";" between them, so that text must hold three
    // items for the three columns filled below.
    List->setHeaderLabels(TextByKey(QStringLiteral("seriescollisionheader")).split(QLatin1Char(';')));
    const QLocale locale = TextLocale();
    for (const TBookingSeries::Collision &c : collisions) {
        auto *item = new QTreeWidgetItem(List);
        item->setText(0, locale.toString(c.start, QStringLiteral("ddd dd.MM.yyyy HH:mm")));
        item->setText(1, c.holder);
        // The held span shows only clock times, since the date is already in the first column.
        item->setText(2, locale.toString(c.heldFrom, QStringLiteral("HH:mm")) + QStringLiteral("–") +
                             locale.toString(c.heldTo, QStringLiteral("HH:mm")));
    }
    List->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Starts with the first collision selected so keyboard navigation begins at the top of the
    // list.
    List->setCurrentItem(List->topLevelItem(0));
    auto *buttons = new QDialogButtonBox(this);
    btSkip = buttons->addButton(TextByKey(QStringLiteral("seriesskip")), QDialogButtonBox::AcceptRole);
    btSkip->setObjectName(QStringLiteral("btSkip"));
    btCancelAll =
        buttons->addButton(TextByKey(QStringLiteral("seriescancelall")), QDialogButtonBox::RejectRole);
    btCancelAll->setObjectName(QStringLiteral("btCancelAll"));
    // Skip is the default button, so Enter leaves the colliding dates out rather than cancelling
    // the whole series.
    btSkip->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(text);
    layout->addWidget(List, 1);
    layout->addWidget(buttons);
    resize(520, 360);
}

TBookingSeries::Chooser TfSeriesCollisions::AskOver(QWidget *parent)
{
    return [parent](const QList<TBookingSeries::Collision> &collisions, int occurrences) {
        TfSeriesCollisions dialog(collisions, occurrences, parent);
        // Only Skip gives true; Cancel all, Esc or closing the window all reject the dialog and
        // give false.
        return dialog.exec() == QDialog::Accepted;
    };
}
