/*
 * Builds a borderless column holding a text-only command bar with the print, reports and export
 * commands. Each action is named "act_" plus its key and shows its text as its tooltip. Each is
 * kept by key for Action(), and its key is kept in bar order for Keys().
 */
#include "TfrSprKart.h"

#include "SprCommands.h"
#include "text/TextLoading.h"

#include "shell/TovCommandBar.h"
#include <QAction>
#include <QVBoxLayout>

TfrSprKart::TfrSprKart(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    FBar = new TovCommandBar(this);
    FBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    layout->addWidget(FBar);
    ForEachSprCommand(
        {{"print", "sprprint", true}, {"reports", "sprreports", false}, {"export", "sprexport", false}},
        [this](const TSprCommand &b) {
            if (b.separator)
                FBar->addSeparator();
            auto *a = FBar->addAction(TextByKey(QLatin1String(b.text)));
            a->setObjectName(QStringLiteral("act_") + QLatin1String(b.key));
            a->setToolTip(a->text());
            FActions.insert(QLatin1String(b.key), a);
            FKeys << QLatin1String(b.key);
        });
}
