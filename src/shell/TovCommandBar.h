// A bar of commands that wraps onto a second row instead of hiding what does not fit: every
// command stays in sight with its name at any width and scale. Speaks the part of the toolkit's
// tool bar that the forms use (actions, separators, widgets).
#pragma once

#include <QHash>
#include <QWidget>

class QAction;
class TovFlowLayout;

class TovCommandBar : public QWidget
{
    Q_OBJECT
public:
    explicit TovCommandBar(QWidget *parent = nullptr);

    using QWidget::addAction;
    QAction *addSeparator();
    QAction *insertSeparator(QAction *before);
    QAction *addWidget(QWidget *widget);
    QAction *insertWidget(QAction *before, QWidget *widget);
    void setToolButtonStyle(Qt::ToolButtonStyle style);
    QWidget *widgetForAction(QAction *action) const { return FWidgets.value(action); }

protected:
    void actionEvent(QActionEvent *event) override;

private:
    QWidget *createWidget(QAction *action);
    void relayout();

    TovFlowLayout *FLayout;
    QHash<QAction *, QWidget *> FWidgets;
    Qt::ToolButtonStyle FStyle = Qt::ToolButtonIconOnly;
};
