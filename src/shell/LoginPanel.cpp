/*
 * Creates the login controls, gives each an object name and lays them out in one group 360 pixels
 * wide, centred in the panel. The panel itself connects no signals. Captions are "::" keys; the
 * two input boxes get their hints through TextByKey.
 */
#include "LoginPanel.h"

#include "GlyphLoading.h"
#include "text/TextLoading.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace
{

// Returns the same widget, so creating, naming and assigning a member fit in one expression.
template <class T> T *Named(T *widget, const char *name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

} // namespace

TfLoginPanel::TfLoginPanel(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("LoginPanel"));
    grpRegInSys = Named(new QGroupBox(QStringLiteral("::reginsys"), this), "grpRegInSys");
    lHostsCaption = Named(new QLabel(QStringLiteral("::hosts"), grpRegInSys), "lHostsCaption");
    lbHosts = Named(new QListWidget(grpRegInSys), "lbHosts");
    edLogin = Named(new QLineEdit(grpRegInSys), "edLogin");
    edPassword = Named(new QLineEdit(grpRegInSys), "edPassword");
    edPassword->setEchoMode(QLineEdit::Password);
    // The two boxes carry no labels of their own; say what goes where.
    edLogin->setPlaceholderText(TextByKey(QStringLiteral("::loginname")));
    edPassword->setPlaceholderText(TextByKey(QStringLiteral("::loginpassword")));
    cbDoNotRestoreSession =
        Named(new QCheckBox(QStringLiteral("::donotrestoresession"), grpRegInSys), "cbDoNotRestoreSession");
    bLogin = Named(new QPushButton(QStringLiteral("::login"), grpRegInSys), "bLogin");
    // Uses data/Buttons/Login.png; without the file the icon is null and the button shows its text
    // alone.
    bLogin->setIcon(GlyphIcon(QStringLiteral("Buttons"), QStringLiteral("Login")));
    lHostCaption = Named(new QLabel(QStringLiteral("::host"), grpRegInSys), "lHostCaption");
    lHost = Named(new QLabel(grpRegInSys), "lHost");
    lBuildCaption = Named(new QLabel(QStringLiteral("::buildinfo"), grpRegInSys), "lBuildCaption");
    lBuild = Named(new QLabel(grpRegInSys), "lBuild");
    lLanguageCaption = Named(new QLabel(QStringLiteral("::language"), grpRegInSys), "lLanguageCaption");
    cbLanguage = Named(new QComboBox(grpRegInSys), "cbLanguage");
    // Each language by its own name, so whoever reads the other one still finds theirs.
    cbLanguage->addItem(QStringLiteral("Русский"), QStringLiteral("ru"));
    cbLanguage->addItem(QStringLiteral("English"), QStringLiteral("en"));

    auto *form = new QFormLayout(grpRegInSys);
    form->addRow(lHostsCaption, lbHosts);
    // A row holding a single widget spans both columns of the form.
    form->addRow(edLogin);
    form->addRow(edPassword);
    form->addRow(cbDoNotRestoreSession);
    form->addRow(bLogin);
    form->addRow(lHostCaption, lHost);
    form->addRow(lBuildCaption, lBuild);
    form->addRow(lLanguageCaption, cbLanguage);
    grpRegInSys->setFixedWidth(360);

    auto *outer = new QVBoxLayout(this);
    // The stretches above and below keep the group centred vertically, and AlignHCenter centres it
    // across.
    outer->addStretch();
    outer->addWidget(grpRegInSys, 0, Qt::AlignHCenter);
    outer->addStretch();
    // The server list stays hidden until a caller knows there is at least one server.
    SetHostsVisible(false);
}

void TfLoginPanel::SetHostsVisible(bool visible)
{
    lHostsCaption->setVisible(visible);
    lbHosts->setVisible(visible);
}

void TfLoginPanel::SetHostText(const QString &host, int port)
{
    // Host "localhost" and port 5432 give "localhost : 5432".
    lHost->setText(host + QStringLiteral(" : ") + QString::number(port));
}
