#pragma once

#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

// The skin collection file Skins.skinres beside the program. It is UTF-8 JSON:
//
//   { "format": "orvanta-skinres", "version": 1,
//     "skins": [ { "name": "iMaginary",          display name, unique without regard to case
//                  "group": "Светлые",           a skin without a group is not offered
//                  "description": "...",         shown under the name in the picker
//                  "preview": "<base64 PNG>",    48 by 48 pixels
//                  "styleSheet": "QWidget {...}" a Qt style sheet for the whole program
//                }, ... ] }
//
// tools/skingen/make_skinres.py writes it from the skins it defines.

struct TSkin {
    QString name;
    QString group;
    QString description;
    QString styleSheet;
    QImage preview; // 48 by 48; null when the file's picture could not be read
};

class TSkinCollection
{
public:
    static constexpr int kPreviewSize = 48;
    static constexpr QLatin1StringView kFileName{"Skins.skinres"};
    static constexpr QLatin1StringView kFormat{"orvanta-skinres"};

    // Skins.skinres beside the program, else in the installed data folder.
    static QString DefaultPath();
    static QByteArray ToBytes(const QList<TSkin> &skins);

    // A missing or damaged file leaves the collection empty and returns false.
    bool LoadFromFile(const QString &path);
    bool LoadFromBytes(const QByteArray &bytes);
    void Clear() { FSkins.clear(); }

    int Count() const { return int(FSkins.size()); }
    const QList<TSkin> &Skins() const { return FSkins; }
    // Display names of the skins that belong to a group, in file order.
    QStringList Names() const;
    // Index of the skin with this display name, compared without regard to case; -1 when none.
    int IndexOf(const QString &name) const;
    const TSkin *Find(const QString &name) const;

private:
    QList<TSkin> FSkins;
};

// The look the program is in, as the local profile reports it.
enum class TLookAndFeelKind { lfFlat, lfStandard, lfUltraFlat, lfOffice11 };
struct TLookAndFeel {
    bool nativeStyle = true; // no skin applied: the platform's own look
    TLookAndFeelKind kind = TLookAndFeelKind::lfStandard;
    QString skinName;
};
TLookAndFeel &CurrentLookAndFeel();

// Records that the named skin now styles the program: the native look is off, and one style lies
// under every style sheet so that a skin looks the same on every desktop.
void SwitchNativeLookOff(const QString &skinName);
// Makes the named skin the style sheet of every window and switches the native look off.
// False (and nothing changed) when the collection has no such skin or no application runs.
bool ApplySkin(const TSkinCollection &skins, const QString &name);
