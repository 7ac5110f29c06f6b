#pragma once

#include <QIcon>
#include <QList>
#include <QPixmap>
#include <QString>

class QWidget;

// Images of the data folder: data/<group>/<name>.png, data/FormIcons/<class name>.ico and the main
// menu picture data/MainMenu/Main1.ico (at rest) and Main2.ico (under the mouse).

// Path of a glyph file, whether or not it exists.
QString GlyphPath(const QString &group, const QString &name);
// Fills the bitmap when the file exists and reads; otherwise leaves it as it was.
bool LoadGlyph(const QString &group, const QString &name, QPixmap &bitmap);
// The glyph as an icon; a null icon when the file is missing.
QIcon GlyphIcon(const QString &group, const QString &name);

// The class name without namespace qualifiers ("ns::TfForm" gives "TfForm").
QString FormClassName(const QWidget *form);
// Sets the form's window icon from data/FormIcons/<class name>.ico when that file exists.
bool LoadFormIcon(QWidget *form);
// The icon of a form class; a null icon when the file is missing.
QIcon FormIconByClassName(const QString &className);

// The two main menu pictures, at rest and under the mouse; null icons for missing files.
QList<QIcon> LoadMainMenuIcons();
