/*
 * Reads and writes the JSON skin file, keeps its skins in file order and applies one as the
 * application's style sheet. LoadFromBytes checks format and version, then turns each entry into a
 * TSkin with its base64 PNG preview decoded; ToBytes does the reverse. Lookup ignores case.
 * ApplySkin finds a skin, marks the process-wide look record as non-native and sets the skin's
 * style sheet on the application.
 */
#include "SkinCollection.h"

#include "text/InstallPaths.h"

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStyleFactory>

namespace
{
constexpr int kVersion = 1;

// A preview that is not readable PNG becomes a null image. Any other size is stretched to
// kPreviewSize square without keeping proportions, so 64 by 32 becomes 48 by 48.
QImage decodePreview(const QString &base64)
{
    QImage image;
    if (!image.loadFromData(QByteArray::fromBase64(base64.toLatin1()), "PNG"))
        return {};
    const int side = TSkinCollection::kPreviewSize;
    if (image.size() != QSize(side, side))
        image = image.scaled(side, side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image;
}

// A null image leaves the buffer empty, so it is written as an empty preview string.
QString encodePreview(const QImage &image)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.isNull())
        image.save(&buffer, "PNG");
    return QString::fromLatin1(png.toBase64());
}

// Missing keys become empty strings.
TSkin skinFromJson(const QJsonObject &o)
{
    TSkin skin;
    skin.name = o.value(QLatin1StringView("name")).toString();
    skin.group = o.value(QLatin1StringView("group")).toString();
    skin.description = o.value(QLatin1StringView("description")).toString();
    skin.styleSheet = o.value(QLatin1StringView("styleSheet")).toString();
    skin.preview = decodePreview(o.value(QLatin1StringView("preview")).toString());
    return skin;
}
} // namespace

QString TSkinCollection::DefaultPath()
{
    return ProgramDataFile(kFileName);
}

bool TSkinCollection::LoadFromFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        // Clearing here too means a failed open never keeps skins from an earlier load.
        Clear();
        return false;
    }
    return LoadFromBytes(file.readAll());
}

bool TSkinCollection::LoadFromBytes(const QByteArray &bytes)
{
    // Clearing before the checks leaves the collection empty on every false return. Bytes that are
    // not a JSON object give an empty root, which fails the format check.
    Clear();
    const QJsonObject root = QJsonDocument::fromJson(bytes).object();
    if (root.value(QLatin1StringView("format")).toString() != kFormat ||
        root.value(QLatin1StringView("version")).toInt() != kVersion)
        return false;
    for (const QJsonValue &value : root.value(QLatin1StringView("skins")).toArray()) {
        TSkin skin = skinFromJson(value.toObject());
        // Unnamed entries are dropped, and so is any entry whose name matches an earlier one
        // ignoring case, so the first one wins. True is returned even when no skin survives.
        if (!skin.name.isEmpty() && IndexOf(skin.name) < 0)
            FSkins.append(skin);
    }
    return true;
}

QByteArray TSkinCollection::ToBytes(const QList<TSkin> &skins)
{
    QJsonArray list;
    for (const TSkin &skin : skins)
        list.append(QJsonObject{{QStringLiteral("name"), skin.name},
                                {QStringLiteral("group"), skin.group},
                                {QStringLiteral("description"), skin.description},
                                {QStringLiteral("preview"), encodePreview(skin.preview)},
                                {QStringLiteral("styleSheet"), skin.styleSheet}});
    // Writes the format and version that LoadFromBytes accepts.
    const QJsonObject root{{QStringLiteral("format"), QString(kFormat)},
                           {QStringLiteral("version"), kVersion},
                           {QStringLiteral("skins"), list}};
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

QStringList TSkinCollection::Names() const
{
    QStringList names;
    for (const TSkin &skin : FSkins)
        if (!skin.group.isEmpty())
            names.append(skin.name);
    return names;
}

int TSkinCollection::IndexOf(const QString &name) const
{
    for (int i = 0; i < FSkins.size(); ++i)
        if (QString::compare(FSkins.at(i).name, name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

const TSkin *TSkinCollection::Find(const QString &name) const
{
    const int i = IndexOf(name);
    // Points into FSkins; Clear or a reload invalidates it.
    return i < 0 ? nullptr : &FSkins.at(i);
}

TLookAndFeel &CurrentLookAndFeel()
{
    // One record for the whole process, created on first use.
    static TLookAndFeel look;
    return look;
}

void SwitchNativeLookOff(const QString &skinName)
{
    // Without a widget application nothing changes, not even the record.
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return;
    // Fusion is installed only when leaving the native look, so later skin switches keep the same
    // base style. If Fusion cannot be created, the record is still marked non-native.
    if (CurrentLookAndFeel().nativeStyle)
        if (QStyle *fusion = QStyleFactory::create(QStringLiteral("Fusion")))
            QApplication::setStyle(fusion);
    CurrentLookAndFeel().nativeStyle = false;
    CurrentLookAndFeel().skinName = skinName;
}

bool ApplySkin(const TSkinCollection &skins, const QString &name)
{
    const TSkin *skin = skins.Find(name);
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    if (!skin || !app)
        return false;
    // Records the skin's stored spelling, not the spelling that was asked for.
    SwitchNativeLookOff(skin->name);
    app->setStyleSheet(skin->styleSheet);
    return true;
}
