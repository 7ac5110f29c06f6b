#include "TfrSprKart.h"

#include "TextLoading.h"

#include <QAction>
#include <QToolBar>
#include <QVBoxLayout>

namespace
{
struct TButton {
    const char *key;
    const char *text;
    bool separator; // a group starts here
};
constexpr TButton kButtons[] = {
    {"first", "sprfirst", false},
    {"prior", "sprprior", false},
    {"next", "sprnext", false},
    {"last", "sprlast", false},
    {"add", "spradd", true},
    {"copy", "sprcopy", false},
    {"view", "sprview", false},
    {"edit", "spredit", false},
    {"refresh", "sprrefresh", true},
    {"filter", "sprfilter", false},
    {"unfilter", "sprunfilter", false},
    {"delete", "sprdelete", true},
    {"print", "sprprint", true},
    {"reports", "sprreports", false},
    {"export", "sprexport", false},
};
} // namespace

TfrSprKart::TfrSprKart(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    FBar = new QToolBar(this);
    FBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    layout->addWidget(FBar);
    for (const TButton &b : kButtons) {
        if (b.separator)
            FBar->addSeparator();
        auto *a = FBar->addAction(TextByKey(QLatin1String(b.text)));
        a->setObjectName(QStringLiteral("act_") + QLatin1String(b.key));
        a->setToolTip(a->text());
        FActions.insert(QLatin1String(b.key), a);
        FKeys << QLatin1String(b.key);
    }
}
