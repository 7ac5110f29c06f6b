// The wrapping command bar.
#include "TovCommandBar.h"

#include "TovFlowLayout.h"

#include <QActionEvent>
#include <QFrame>
#include <QToolButton>
#include <QWidgetAction>

// The heightForWidth policy lets the parent layout ask for the bar's height at a given width, so
// the bar grows taller when the flow layout wraps onto a second row.
TovCommandBar::TovCommandBar(QWidget *parent) : QWidget(parent)
{
    FLayout = new TovFlowLayout(this);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

QAction *TovCommandBar::addSeparator()
{
    return insertSeparator(nullptr);
}

// insertAction posts ActionAdded, and actionEvent then builds the line widget. A null before
// appends.
QAction *TovCommandBar::insertSeparator(QAction *before)
{
    auto *separator = new QAction(this);
    separator->setSeparator(true);
    insertAction(before, separator);
    return separator;
}

QAction *TovCommandBar::addWidget(QWidget *widget)
{
    return insertWidget(nullptr, widget);
}

// The widget is held by a QWidgetAction, and createWidget gets it back through requestWidget.
QAction *TovCommandBar::insertWidget(QAction *before, QWidget *widget)
{
    auto *action = new QWidgetAction(this);
    action->setDefaultWidget(widget);
    insertAction(before, action);
    return action;
}

void TovCommandBar::setToolButtonStyle(Qt::ToolButtonStyle style)
{
    // The style is stored so that buttons made later use it too. Only tool buttons are changed;
    // lines and hosted widgets keep their look.
    FStyle = style;
    for (QWidget *w : std::as_const(FWidgets))
        if (auto *button = qobject_cast<QToolButton *>(w))
            button->setToolButtonStyle(style);
}

QWidget *TovCommandBar::createWidget(QAction *action)
{
    if (action->isSeparator()) {
        auto *line = new QFrame(this);
        line->setFrameShape(QFrame::VLine);
        line->setFrameShadow(QFrame::Sunken);
        line->setFixedWidth(6);
        line->setMinimumHeight(20);
        return line;
    }
    // If the widget action gives no widget, an ordinary button is made instead.
    if (auto *holder = qobject_cast<QWidgetAction *>(action))
        if (QWidget *w = holder->requestWidget(this))
            return w;
    auto *button = new QToolButton(this);
    button->setDefaultAction(action);
    button->setToolButtonStyle(FStyle);
    button->setAutoRaise(true);
    // TabFocus: a click does not take focus from the form.
    button->setFocusPolicy(Qt::TabFocus);
    return button;
}

void TovCommandBar::actionEvent(QActionEvent *event)
{
    QAction *action = event->action();
    switch (event->type()) {
    case QEvent::ActionAdded:
        // The widget must be in FWidgets before relayout, which looks widgets up there.
        FWidgets.insert(action, createWidget(action));
        relayout();
        break;
    case QEvent::ActionRemoved:
        if (QWidget *w = FWidgets.take(action)) {
            // A hosted widget is handed back to its action rather than deleted.
            if (auto *holder = qobject_cast<QWidgetAction *>(action))
                holder->releaseWidget(w);
            else
                delete w;
        }
        relayout();
        break;
    case QEvent::ActionChanged:
        if (QWidget *w = FWidgets.value(action))
            w->setVisible(action->isVisible());
        // A hidden widget's item is empty and skipped by the flow layout, so the layout must be
        // recomputed.
        FLayout->invalidate();
        break;
    default:
        break;
    }
    QWidget::actionEvent(event);
}

// The layout follows the order of the actions.
void TovCommandBar::relayout()
{
    // Only the layout items are deleted; the widgets stay in FWidgets and are added again in the
    // order of actions(), because the flow layout's addItem only appends.
    while (QLayoutItem *item = FLayout->takeAt(0))
        delete item;
    for (QAction *action : actions())
        if (QWidget *w = FWidgets.value(action)) {
            FLayout->addWidget(w);
            w->setVisible(action->isVisible());
        }
}
