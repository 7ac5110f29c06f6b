// The report data components' registrar: puts the query component on the engine's list and keeps
// the default database. The newest instance is the current one; destroying it brings back the one before.
#pragma once

#include <QObject>
#include <QPointer>

class TfrxOVDatabase;

class TfrxOVComponents : public QObject
{
    Q_OBJECT
public:
    explicit TfrxOVComponents(QObject *owner = nullptr);
    ~TfrxOVComponents() override;

    static TfrxOVComponents *Current();
    static QString GetDescription() { return QStringLiteral("OV"); }
    TfrxOVDatabase *DefaultDatabase = nullptr;

    // Program start and end: the component classes reports can name.
    static void RegisterComponents();
    static void UnregisterComponents();

private:
    TfrxOVComponents *FPrevious;
};
