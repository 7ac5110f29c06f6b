// The script function library of reports: text functions, amounts and numbers in words, files by
// mask, MD5, the program's command-line parameters. One instance per script engine registers every
// function with its signature; a call goes to its group's dispatcher by upper-case name, and a name
// without a branch yields an empty result.
#pragma once

#include <QObject>
#include <QStringList>
#include <QVariant>

namespace ovrep
{
class ReportScript;
struct ReportParamItem;
} // namespace ovrep

class TFunctions : public QObject
{
    Q_OBJECT
public:
    enum TGroup { FileGroup, StrGroup, DateGroup };
    struct TRegisteredFunction {
        TGroup group;
        QString name, signature, category, description;
    };
    static const QList<TRegisteredFunction> &Registered();

    // Owned by the script's engine; registers everything with it.
    explicit TFunctions(ovrep::ReportScript &script);
    // Puts the module on the list every new script engine receives (program start) or takes it off.
    static void Install();
    static void Uninstall();

    QString FCat1, FCat2, FCat3, FCat4, FCat5, FCat6, FCat7, FCat8, FCat9, FCat10, FCat11;

    Q_INVOKABLE QVariant call(int group, const QString &upperName, const QVariantList &params);
    QVariant CallFileMethod(const QString &methodName, const QVariantList &params);
    QVariant CallStrMethod(const QString &methodName, const QVariantList &params);
    QVariant CallDateMethod(const QString &methodName, const QVariantList &params);
    // Registered properties of a report query's parameter item. Writing sets the item's data type.
    static QVariant GetProp(const ovrep::ReportParamItem &item, const QString &name);
    static void SetProp(ovrep::ReportParamItem &item, const QString &name, const QVariant &value);

    // Amounts and numbers in words; both throw ovnet::OvError for amounts they cannot spell.
    static QString SumWord(double amount);
    static QString IntegerWord(qint64 i);
    static QString NumberToWords(qint64 n, bool masculine);
    static QString TriadToWords(int t, bool masculine, int group);

    // Files by mask; directories take "\" or "/" as separator.
    static void ListFilesByMask(const QString &directory, const QString &masks, QStringList &list);
    static QString ReadFilesByMask(const QString &directory, const QString &mask);
    static bool DeleteFileByMask(const QString &directory, const QString &mask);
    static bool MoveFilesByMask(const QString &source, const QString &target);
    static bool CopyFilesByMask(const QString &source, const QString &target);
    static bool WritelnSave(const QString &fileName, const QString &s);
    static QString ExtractFileName(const QString &fileName);
    static QString ExtractFileDir(const QString &fileName);
    static QString ChangeFileExt(const QString &fileName, const QString &extension);
    static QString MD5String(const QString &s);
    static QString MD5File(const QString &fileName); // throws ovnet::OvError when unreadable

private:
    static bool TransferFilesByMask(const QString &source, const QString &target, bool copy);
    void raise(const QString &message);

    ovrep::ReportScript &FScript;
};
