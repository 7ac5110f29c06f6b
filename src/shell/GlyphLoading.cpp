/*
 * Finds image files in the data folder through DataFilePath and loads them as pixmaps or icons.
 * PNG glyphs are found by GlyphPath, read by LoadGlyph and wrapped as icons by GlyphIcon. Form and
 * main menu icons go through IconFromFile, which gives a null icon for a missing or unreadable
 * file.
 */
#include "GlyphLoading.h"

#include "text/TextLoading.h"

#include <QFileInfo>
#include <QImage>
#include <QWidget>

namespace
{

QIcon IconFromFile(const QString &path)
{
    if (!QFileInfo::exists(path))
        return QIcon();
    // QIcon(path) is lazy and never null, so read it now to know whether it loaded.
    if (QImage(path).isNull())
        return QIcon();
    return QIcon(path);
}

} // namespace

QString GlyphPath(const QString &group, const QString &name)
{
    return DataFilePath(group + u'/' + name + QStringLiteral(".png"));
}

bool LoadGlyph(const QString &group, const QString &name, QPixmap &bitmap)
{
    const QString path = GlyphPath(group, name);
    if (!QFileInfo::exists(path))
        return false;
    // Reads into a local first, so a failed read leaves the caller's bitmap as it was.
    QPixmap loaded;
    if (!loaded.load(path, "PNG"))
        return false;
    bitmap = loaded;
    return true;
}

QIcon GlyphIcon(const QString &group, const QString &name)
{
    QPixmap pixmap;
    return LoadGlyph(group, name, pixmap) ? QIcon(pixmap) : QIcon();
}

QString FormClassName(const QWidget *form)
{
    const QString name = QString::fromLatin1(form->metaObject()->className());
    // For "a::b::TfX", lastIndexOf finds 4 and mid(6) gives "TfX"; a name without "::" comes back
    // whole.
    const qsizetype scope = name.lastIndexOf(QStringLiteral("::"));
    return scope < 0 ? name : name.mid(scope + 2);
}

QIcon FormIconByClassName(const QString &className)
{
    return IconFromFile(DataFilePath(QStringLiteral("FormIcons/") + className + QStringLiteral(".ico")));
}

bool LoadFormIcon(QWidget *form)
{
    // A null form gets no icon and reports false.
    if (!form)
        return false;
    const QIcon icon = FormIconByClassName(FormClassName(form));
    if (icon.isNull())
        return false;
    form->setWindowIcon(icon);
    return true;
}

QList<QIcon> LoadMainMenuIcons()
{
    return {IconFromFile(DataFilePath(QStringLiteral("MainMenu/Main1.ico"))),
            IconFromFile(DataFilePath(QStringLiteral("MainMenu/Main2.ico")))};
}
