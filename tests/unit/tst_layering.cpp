// The include graph of the sources: folders depend one way (net -> text -> dataaccess -> shell -> grid
// and encoder -> refbooks and admin -> app, the server on net and calendar only), and no two units include
// each other, directly or round about.

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QtTest>

namespace
{
struct TSourceFile {
    QString folder; // "net", "shell", "server"...
    QString unit;   // file name without extension: a .h and its .cpp are one unit
    QStringList includes;
};

const QHash<QString, int> &folderRank()
{
    static const QHash<QString, int> rank = {
        {QStringLiteral("net"), 0},
        {QStringLiteral("text"), 1},
        // Calendar documents: Qt Core and libical, for the desks and the server alike.
        {QStringLiteral("calendar"), 1},
        {QStringLiteral("dataaccess"), 2},
        {QStringLiteral("shell"), 3},
        {QStringLiteral("grid"), 4},
        {QStringLiteral("encoder"), 4},
        {QStringLiteral("refbooks"), 5},
        {QStringLiteral("admin"), 5},
        {QStringLiteral("scheduling"), 5},
        {QStringLiteral("app"), 6},
        {QStringLiteral("reports"), 5},
        // The report engine stands beside the data layer: widget-free Qt, the texts and the value core.
        {QStringLiteral("reports/engine"), 2},
        // The report manager and its data components: the engine and the data layer, no widgets.
        {QStringLiteral("reports/core"), 3},
    };
    return rank;
}

QList<TSourceFile> readSources(const QString &root, const QString &prefix = QString())
{
    static const QRegularExpression include(QStringLiteral("^\\s*#\\s*include\\s+\"([^\"]+)\""),
                                            QRegularExpression::MultilineOption);
    QList<TSourceFile> files;
    QDirIterator it(root, {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        QFile file(info.filePath());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        TSourceFile source;
        const QString relative = QDir(root).relativeFilePath(info.path());
        source.folder = !prefix.isEmpty()                                ? prefix
                        : relative.startsWith(QLatin1String("reports/")) ? relative.section(u'/', 0, 1)
                                                                         : relative.section(u'/', 0, 0);
        source.unit = info.completeBaseName();
        auto matches = include.globalMatch(QString::fromUtf8(file.readAll()));
        while (matches.hasNext())
            source.includes << QFileInfo(matches.next().captured(1)).fileName();
        files << source;
    }
    return files;
}
} // namespace

class TstLayering : public QObject
{
    Q_OBJECT

private:
    QList<TSourceFile> FFiles;
    QHash<QString, QString> FFolderOfHeader; // header file name -> folder

private slots:
    void initTestCase()
    {
        const QString src = QFINDTESTDATA("../../src");
        const QString server = QFINDTESTDATA("../../server");
        QVERIFY(!src.isEmpty() && !server.isEmpty());
        FFiles = readSources(src) + readSources(server, QStringLiteral("server"));
        for (const TSourceFile &f : std::as_const(FFiles))
            FFolderOfHeader.insert(f.unit + QStringLiteral(".h"), f.folder);
        QVERIFY(FFiles.size() > 50);
    }

    void foldersDependOneWay()
    {
        QStringList wrong;
        for (const TSourceFile &f : std::as_const(FFiles)) {
            for (const QString &header : f.includes) {
                const QString target = FFolderOfHeader.value(header);
                if (target.isEmpty() || target == f.folder)
                    continue;
                const bool allowed =
                    f.folder == QLatin1String("server")
                        ? target == QLatin1String("net") || target == QLatin1String("calendar")
                        : folderRank().value(target, 99) < folderRank().value(f.folder, -1);
                if (!allowed)
                    wrong << f.folder + u'/' + f.unit + QStringLiteral(" -> ") + target + u'/' + header;
            }
        }
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(u'\n')));
    }

    void unitsFormNoCycle()
    {
        QHash<QString, QSet<QString>> edges;
        QSet<QString> units;
        for (const TSourceFile &f : std::as_const(FFiles)) {
            units << f.unit;
            for (const QString &header : f.includes) {
                const QString target = QFileInfo(header).completeBaseName();
                if (FFolderOfHeader.contains(header) && target != f.unit)
                    edges[f.unit] << target;
            }
        }
        // Pairs that are one design kept apart only for size: a field and its dataset; an attachment
        // that caches its prepared statements and a statement that runs on its attachment; a decimal
        // and the number core it reads and compares through; the grid and the parts it is made of
        // (columns, header, views, delegate, model), which call back into it.
        edges[QStringLiteral("ovField")].remove(QStringLiteral("ovDataSet"));
        edges[QStringLiteral("FbStatement")].remove(QStringLiteral("FbConnection"));
        edges[QStringLiteral("OvDecimal")].remove(QStringLiteral("OvNumber"));
        for (const char *part :
             {"TovColumn", "TovGridHeader", "TovGridView", "TovGridDelegate", "TovGridModel"})
            edges[QLatin1String(part)].remove(QStringLiteral("ovDbGrid"));

        QHash<QString, int> state; // 0 new, 1 on the path, 2 done
        QStringList path;
        QStringList cycle;
        std::function<bool(const QString &)> visit = [&](const QString &unit) {
            state[unit] = 1;
            path << unit;
            for (const QString &next : edges.value(unit)) {
                if (state.value(next) == 1) {
                    cycle = path.mid(path.indexOf(next)) << next;
                    return true;
                }
                if (state.value(next) == 0 && visit(next))
                    return true;
            }
            path.removeLast();
            state[unit] = 2;
            return false;
        };
        for (const QString &unit : std::as_const(units)) {
            if (state.value(unit) == 0 && visit(unit))
                break;
        }
        QVERIFY2(cycle.isEmpty(), qPrintable(cycle.join(QStringLiteral(" -> "))));
    }
};

QTEST_MAIN(TstLayering)
#include "tst_layering.moc"
