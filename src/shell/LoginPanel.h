#pragma once

#include <QWidget>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

// The login panel that lies under all tabs of the main window. It holds the controls only; the login
// session fills in what they do.
class TfLoginPanel : public QWidget
{
    Q_OBJECT

public:
    explicit TfLoginPanel(QWidget *parent = nullptr);

    QGroupBox *grpRegInSys = nullptr;           // "::reginsys"
    QLabel *lHostsCaption = nullptr;            // "::hosts"
    QListWidget *lbHosts = nullptr;             // the server list (display names of the HOSTS lines)
    QLineEdit *edLogin = nullptr;               // login name
    QLineEdit *edPassword = nullptr;            // shows "*" for each character
    QCheckBox *cbDoNotRestoreSession = nullptr; // "::donotrestoresession"
    QPushButton *bLogin = nullptr;              // "::login"
    QLabel *lHostCaption = nullptr;             // "::host"
    QLabel *lHost = nullptr;                    // host " : " port
    QLabel *lBuildCaption = nullptr;            // "::buildinfo"
    QLabel *lBuild = nullptr;                   // the program's version
    QLabel *lLanguageCaption = nullptr;         // "::language"
    QComboBox *cbLanguage = nullptr;            // the program's language, data "ru" or "en"

    // The server list and its caption are shown only when there is at least one server.
    void SetHostsVisible(bool visible);
    void SetHostText(const QString &host, int port);
};
