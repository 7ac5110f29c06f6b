/*
 * Walks a form's object tree and replaces every caption that is a key (begins with "::") with the
 * text the table gives for it. Visit goes depth first through children in creation order, and
 * TranslateObject picks the texts a component shows by its type. Each text is passed as a getter
 * and setter pair to Translate, which writes back only when the current text is a key.
 * TranslateCaptions turns off updates for the walk and then restores the form's earlier setting.
 */
#include "advTextLoading.h"

#include "text/TextLoading.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QDockWidget>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBox>
#include <QWidget>

namespace
{

// A child with this property true is still translated itself, because TranslateObject runs before
// the check; only its descendants are skipped.
const char *const FrameProperty = "translatesOwnCaptions";

// Applies TranslatedCaption to a text reached through a getter and a setter.
template <typename Get, typename Set> void Translate(Get get, Set set)
{
    // The setter is called only for a key, so components with plain texts see no setter call at
    // all.
    const QString caption = get();
    if (IsCaptionKey(caption))
        set(TextByKey(caption));
}

void TranslateTabs(QTabBar *bar)
{
    // The lambdas capture i by reference; this holds because Translate calls both of them at once,
    // inside the same iteration.
    for (int i = 0; i < bar->count(); ++i)
        Translate([&] { return bar->tabText(i); }, [&](const QString &t) { bar->setTabText(i, t); });
}

void TranslateTabWidget(QTabWidget *tabs)
{
    for (int i = 0; i < tabs->count(); ++i)
        Translate([&] { return tabs->tabText(i); }, [&](const QString &t) { tabs->setTabText(i, t); });
}

void TranslateToolBox(QToolBox *box)
{
    for (int i = 0; i < box->count(); ++i)
        Translate([&] { return box->itemText(i); }, [&](const QString &t) { box->setItemText(i, t); });
}

void TranslateHeader(QAbstractItemModel *model, Qt::Orientation orientation)
{
    // Horizontal headers belong to columns and vertical headers to rows, so a 3-column model gives
    // header indices 0 to 2.
    const int count = orientation == Qt::Horizontal ? model->columnCount() : model->rowCount();
    for (int i = 0; i < count; ++i)
        Translate([&] { return model->headerData(i, orientation).toString(); },
                  [&](const QString &t) { model->setHeaderData(i, orientation, t); });
}

void TranslateView(QAbstractItemView *view)
{
    // A view without a model has no headers to translate.
    if (!view->model())
        return;
    TranslateHeader(view->model(), Qt::Horizontal);
    TranslateHeader(view->model(), Qt::Vertical);
}

void TranslateCaptionProperty(QObject *object)
{
    const QVariant caption = object->property("caption");
    // An object without this property yields an invalid variant, which is not a string, so it is
    // skipped; so is a non-string caption.
    if (caption.typeId() == QMetaType::QString)
        Translate([&] { return caption.toString(); },
                  [&](const QString &t) { object->setProperty("caption", t); });
}

void TranslateWidget(QWidget *w)
{
    // The first matching type wins, so a widget gets at most one of these branches, and then its
    // actions are translated as well.
    if (auto *label = qobject_cast<QLabel *>(w))
        Translate([&] { return label->text(); }, [&](const QString &t) { label->setText(t); });
    else if (auto *button = qobject_cast<QAbstractButton *>(w))
        Translate([&] { return button->text(); }, [&](const QString &t) { button->setText(t); });
    else if (auto *group = qobject_cast<QGroupBox *>(w))
        Translate([&] { return group->title(); }, [&](const QString &t) { group->setTitle(t); });
    else if (auto *tabs = qobject_cast<QTabWidget *>(w))
        TranslateTabWidget(tabs);
    else if (auto *bar = qobject_cast<QTabBar *>(w))
        TranslateTabs(bar);
    else if (auto *box = qobject_cast<QToolBox *>(w))
        TranslateToolBox(box);
    else if (auto *dock = qobject_cast<QDockWidget *>(w))
        Translate([&] { return dock->windowTitle(); }, [&](const QString &t) { dock->setWindowTitle(t); });
    else if (auto *view = qobject_cast<QAbstractItemView *>(w))
        TranslateView(view);
    // Actions shown by menus and tool bars need not be children of the form.
    for (QAction *action : w->actions())
        Translate([&] { return action->text(); }, [&](const QString &t) { action->setText(t); });
}

// An action met twice, as a child and in a widget's actions(), is written only once, unless its
// translated text is itself a key.
void TranslateObject(QObject *object)
{
    if (auto *w = qobject_cast<QWidget *>(object))
        TranslateWidget(w);
    else if (auto *action = qobject_cast<QAction *>(object))
        Translate([&] { return action->text(); }, [&](const QString &t) { action->setText(t); });
    // This runs for every object, in addition to the type-specific texts above.
    TranslateCaptionProperty(object);
}

// Children in creation order, depth first; frames keep their own components.
void Visit(QObject *parent)
{
    for (QObject *child : parent->children()) {
        TranslateObject(child);
        // The frame child was translated on the line above; only its subtree is left for its own
        // pass.
        if (!child->property(FrameProperty).toBool())
            Visit(child);
    }
}

} // namespace

bool IsCaptionKey(const QString &caption)
{
    // "::save" is a key; ":save" and an empty caption are not.
    return caption.startsWith(QStringLiteral("::"));
}

QString TranslatedCaption(const QString &caption)
{
    // The whole caption, "::" included, is the key passed to TextByKey.
    return IsCaptionKey(caption) ? TextByKey(caption) : caption;
}

void TranslateCaptions(QWidget *form)
{
    if (!form)
        return;
    // No repaint and no relayout cascade while many captions change.
    const bool updates = form->updatesEnabled();
    // Keeping the earlier state means a form whose updates were already off stays that way
    // afterwards.
    form->setUpdatesEnabled(false);
    Visit(form);
    form->setUpdatesEnabled(updates);
}
