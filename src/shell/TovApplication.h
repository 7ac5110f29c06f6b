#pragma once

// The client's application object: an exception that escapes an event handler is shown to the
// user and the program goes on, instead of the toolkit ending the process.

#include <QApplication>

#include <functional>

class TovApplication : public QApplication
{
public:
    TovApplication(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;

    // Shows the text of an escaped error; a message box unless replaced (tests record it).
    static void SetUncaughtReporter(std::function<void(const QString &)> reporter);
    static void ReportUncaught(const QString &errorMessage);
};
