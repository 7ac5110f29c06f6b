#pragma once

#include <QList>
#include <QPixmap>

// The image list every grid shares: 16-pixel glyphs drawn once on first use.
class TovGridImages
{
public:
    enum Index {
        DF_EMPTY = 0,
        DF_SELECTED = 1,
        DF_DISABLED = 2,
        DF_TRUE = 3,
        DF_FALSE = 4,
        DF_DOCUMENT = 5,
        DF_HAND = 6,
        DF_LOCKED = 7,
        DF_PRINTED = 8,
        Count = 9
    };
    static constexpr int Size = 16;

    static const TovGridImages &Instance();
    int count() const { return int(m_images.size()); }
    // An empty pixmap for an index out of range.
    QPixmap image(int index) const;

private:
    TovGridImages();
    QList<QPixmap> m_images;
};
