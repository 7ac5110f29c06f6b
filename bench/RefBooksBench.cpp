/*
 * Times opening the bench table as a reference book against a plain grid over the same rows in the
 * same order, and times a code look-up against the trivial statement. runRefBooksBench alternates
 * gridOpen and bookOpen in each repetition and stops at the first error that bookOpen reports. It
 * then discards 20 trivial round trips as warm-up and times lookupCount more, followed by
 * lookupCount look-ups. Opening times are medians in milliseconds; the round trip and look-up
 * figures are medians in microseconds.
 */
#include "RefBooksBench.h"

#include "BenchSql.h"
#include "BenchStats.h"
#include "dataaccess/baseMainSettings.h"
#include "dataaccess/ovQuery.h"
#include "dataaccess/TovDialogs.h"
#include "dataaccess/TovSession.h"
#include "grid/ovDbGrid.h"
#include "refbooks/TfAnyTableFiltered.h"
#include "refbooks/TovSprPanelCode.h"

#include <algorithm>
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTableView>

namespace
{
constexpr int kBookId = 900;

double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    // Same rule as elsewhere: the upper middle value after sorting, and 0 for an empty list.
    return v.value(v.size() / 2);
}

void paintLast(TovDBGrid &grid)
{
    // Scrolls to the bottom, handles pending events, then forces a synchronous repaint, so the
    // timing ends only after the last rows are painted.
    grid.View()->scrollToBottom();
    QApplication::processEvents();
    grid.View()->viewport()->repaint();
}

double gridOpen(TovMainSettings &settings)
{
    TovDBGrid grid;
    grid.InitSetting();
    for (const char *f : {"ID", "NAME", "AMOUNT", "STAMP", "RATIO"}) {
        TovColumn *c = grid.CreateColumn();
        c->SetFieldName(QString::fromLatin1(f));
        c->SetWidth(140);
    }
    // The grid is put in grid mode, sized and shown before the timer starts. Widget setup is
    // therefore excluded, and only Open plus painting the last rows is timed.
    grid.SetGridMode(true);
    grid.resize(900, 600);
    grid.show();
    TovQuery q;
    settings.BindQuery(&q);
    q.SetSQLText(QString(benchsql::kSelectRows) + QStringLiteral(" ORDER BY NAME"));
    grid.SetDataSource(&q);
    QElapsedTimer t;
    t.start();
    q.Open();
    paintLast(grid);
    return t.nsecsElapsed() / 1e6;
}

double bookOpen(ovnet::WireClient &client, QString *error)
{
    TovLogDialogs benchDialogs;
    TovMainSettings settings(benchDialogs); // a cold metadata cache, as on the first opening after login
    settings.SetClient(&client);
    TovSession session(settings, benchDialogs);
    QElapsedTimer t;
    // The timer starts before the form is built. Construction, showing, setting the book ID, the
    // refresh, painting and the form's destruction at the end of the block are all timed.
    t.start();
    {
        TfAnyTableFiltered form(session);
        form.resize(900, 600);
        form.show();
        form.SetIdTypeSpr(kBookId);
        form.RefreshData();
        paintLast(*form.grd);
        // The mismatch is written through error, and runRefBooksBench checks it after each
        // repetition.
        if (form.qSpr->RecordCount() != benchsql::kRowCount)
            *error = QStringLiteral("book shows %1 rows").arg(form.qSpr->RecordCount());
    }
    return t.nsecsElapsed() / 1e6;
}

QList<qint64> trivialRoundtrips(TovMainSettings &settings, int n)
{
    QList<qint64> out;
    TovQuery q;
    settings.BindQuery(&q);
    q.SetSQLText(QString(benchsql::kTrivial));
    QElapsedTimer t;
    for (int i = 0; i < n; ++i) {
        t.start();
        // Each sample is a close plus a fresh open of the same statement.
        q.Close();
        q.Open();
        out << t.nsecsElapsed();
    }
    return out;
}

// Two codes typed in turn, so every look-up asks the server.
QList<qint64> lookups(TovMainSettings &settings, int n)
{
    // The session reuses the dialogs the settings already hold.
    TovSession session(settings, settings.Dialogs());
    QWidget host;
    TovSprPanelCode editor(session, &host);
    // The editor uses book kBookId + 1, a different book from the one bookOpen shows.
    editor.FIdTypeSpr = kBookId + 1;
    editor.InitDataSet();
    QList<qint64> out;
    QElapsedTimer t;
    for (int i = 0; i < n; ++i) {
        // The text is set before the timer starts, so only AfterSetCode is measured.
        editor.CodeEdit()->setText(i % 2 ? QStringLiteral("B") : QStringLiteral("A"));
        t.start();
        editor.AfterSetCode();
        out << t.nsecsElapsed();
    }
    return out;
}
} // namespace

RefBooksBenchResult runRefBooksBench(ovnet::WireClient &client, int repetitions, int lookupCount)
{
    RefBooksBenchResult r;
    TovLogDialogs benchDialogs;
    TovMainSettings settings(benchDialogs);
    settings.SetClient(&client);
    QList<double> book, grid;
    try {
        for (int i = 0; i < repetitions; ++i) {
            grid << gridOpen(settings);
            book << bookOpen(client, &r.error);
            if (!r.error.isEmpty())
                return r;
        }
        // This call's samples are thrown away as warm-up.
        trivialRoundtrips(settings, 20);
        const QList<qint64> trivial = trivialRoundtrips(settings, lookupCount);
        const QList<qint64> found = lookups(settings, lookupCount);
        // Nanoseconds divided by 1e3 give microseconds.
        r.trivialUs = benchstats::medianNs(trivial) / 1e3;
        r.lookupUs = benchstats::medianNs(found) / 1e3;
    } catch (const std::exception &e) {
        r.error = QString::fromUtf8(e.what());
        return r;
    }
    // These medians are reached only when no error or exception cut the run short.
    r.bookOpenMs = median(book);
    r.gridOpenMs = median(grid);
    return r;
}
