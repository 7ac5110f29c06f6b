#pragma once

#include <QString>

class QObject;
class QWidget;

// A caption that begins with "::" is a key into the text table.
bool IsCaptionKey(const QString &caption);
// The caption's text when it is a key, otherwise the caption unchanged.
QString TranslatedCaption(const QString &caption);

// Replaces every "::" caption of the form's components: label, button, check and radio box texts,
// group box titles, tab texts of tab widgets, tab bars and tool boxes, dock titles, action texts
// (menus, tool bars), header texts of item views, and any object's "caption" property.
// The form's own title is left to the form. A child widget whose "translatesOwnCaptions"
// property is true (a frame) keeps its components for its own pass.
void TranslateCaptions(QWidget *form);
