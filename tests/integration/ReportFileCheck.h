#pragma once

// Reads exported reports with programs independent of the engine: pdftotext (poppler) for PDF, Python's
// zipfile and XML parser for spreadsheets.

#include <QMap>
#include <QProcess>
#include <QStringList>

// The text of each page of a PDF file; empty when pdftotext fails.
inline QStringList PdfPages(const QString &path)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return {};
    QStringList pages = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\f'));
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

// Font name -> embedded ("yes"/"no") for every font of a PDF file, from pdffonts; empty when it fails.
inline QMap<QString, QString> PdfFonts(const QString &path)
{
    QProcess p;
    p.start(QStringLiteral("pdffonts"), {path});
    QMap<QString, QString> fonts;
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return fonts;
    // name type encoding emb sub uni object ID; the type may hold a space ("CID TrueType").
    const QStringList lines = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'));
    for (const QString &line : lines.mid(2)) {
        const QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (words.size() >= 7)
            fonts.insert(words.first(), words.at(words.size() - 5));
    }
    return fonts;
}

// What a Python reader of the file prints as "key<TAB>value" lines; empty when it fails.
inline QMap<QString, QString> TabbedOutput(const char *script, const QString &path)
{
    QProcess p;
    p.start(QStringLiteral("python3"), {QStringLiteral("-c"), QString::fromUtf8(script), path});
    QMap<QString, QString> out;
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return out;
    for (const QString &line : QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        const int tab = int(line.indexOf(QLatin1Char('\t')));
        if (tab > 0)
            out.insert(line.left(tab), line.mid(tab + 1));
    }
    return out;
}

// Cell reference ("B7") -> value text of the first sheet; numbers as written in the file.
inline QMap<QString, QString> XlsxCells(const QString &path)
{
    static const char *script = R"(
import sys, zipfile, xml.etree.ElementTree as ET
ns = {'m': 'http://schemas.openxmlformats.org/spreadsheetml/2006/main'}
z = zipfile.ZipFile(sys.argv[1])
shared = []
if 'xl/sharedStrings.xml' in z.namelist():
    for si in ET.fromstring(z.read('xl/sharedStrings.xml')).findall('m:si', ns):
        shared.append(''.join(t.text or '' for t in si.iter('{%s}t' % ns['m'])))
for c in ET.fromstring(z.read('xl/worksheets/sheet1.xml')).iter('{%s}c' % ns['m']):
    v = c.find('m:v', ns)
    if v is None:
        continue
    text = shared[int(v.text)] if c.get('t') == 's' else v.text
    sys.stdout.write(c.get('r') + '\t' + text.replace('\n', ' ') + '\n')
)";
    return TabbedOutput(script, path);
}

// Cell reference -> the number format its style gives (custom codes; built-in ones as "builtin:N").
inline QMap<QString, QString> XlsxFormats(const QString &path)
{
    static const char *script = R"(
import sys, zipfile, xml.etree.ElementTree as ET
ns = {'m': 'http://schemas.openxmlformats.org/spreadsheetml/2006/main'}
z = zipfile.ZipFile(sys.argv[1])
styles = ET.fromstring(z.read('xl/styles.xml'))
codes = {}
numFmts = styles.find('m:numFmts', ns)
if numFmts is not None:
    for f in numFmts.findall('m:numFmt', ns):
        codes[f.get('numFmtId')] = f.get('formatCode')
xfs = [xf.get('numFmtId', '0') for xf in styles.find('m:cellXfs', ns).findall('m:xf', ns)]
for c in ET.fromstring(z.read('xl/worksheets/sheet1.xml')).iter('{%s}c' % ns['m']):
    fid = xfs[int(c.get('s', '0'))]
    sys.stdout.write(c.get('r') + '\t' + codes.get(fid, 'builtin:' + fid) + '\n')
)";
    return TabbedOutput(script, path);
}
