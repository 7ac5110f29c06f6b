#pragma once

#include <QImage>
#include <QList>
#include <QString>

// Writes several sizes of one picture into a Windows icon file (32-bit DIB entries with an AND mask),
// the layout every icon reader understands.
bool WriteIco(const QString &path, const QList<QImage> &images);
