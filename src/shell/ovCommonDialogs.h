#pragma once

#include <QSize>
#include <QString>
#include <QStringList>

class QWidget;

// The window that the program's dialogs centre on: the one set here, else the main tabbed window,
// else the active window; nullptr before any exists.
void SetDialogHostWindow(QWidget *window);
QWidget *DialogHostWindow();
// Moves a top-level window so that its centre is the host window's (or the screen's) centre, kept
// inside the screen's free area.
void CenterOnHostWindow(QWidget *window);
// Sizes a top-level window to `preferred`, made smaller where the host's screen is smaller, and centres it.
void FitAndCenterOnHostWindow(QWidget *window, const QSize &preferred);

// The lines in a modal window with a read-only memo that scrolls both ways.
void ShowTextList(const QStringList &lines, const QString &caption);

// A filter written as "Text|*.txt|All|*.*" turned into the toolkit's "Text (*.txt);;All (*.*)";
// a filter without "|" is taken as it is.
QString ToolkitFileFilter(const QString &filter);
// The open dialog; starts in the folder when it exists. The chosen path, or "" when cancelled.
QString SelectFileToOpen(const QString &initialFolder, const QString &filter);

// The standard message box with a text, for technical messages.
void ShowMessage(const QString &text);

// The application title: the caption of message boxes. It is not the toolkit's display name, which
// the window system would append to every window title (the main window's starts with it already).
void SetApplicationTitle(const QString &title);
QString ApplicationTitle();

// The shared error reporter, called inside a catch block. Silent when show is false (every caller
// passes false): no visible effect and no state change. With show it composes and shows the text.
void ReportException(const QString &className, const QString &operationName, const QString &extraText = {},
                     bool show = false);
// The text ReportException shows for an error message.
QString ExceptionReportText(const QString &className, const QString &operationName, const QString &extraText,
                            const QString &errorMessage);
