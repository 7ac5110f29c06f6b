#pragma once

#include <QList>
#include <QString>

// The rights matrix of server/schema/rights.md: what the desk and administrator roles may do with
// each table, view, procedure and function, and who may call each server function. Grants are made
// from it and the rights test expects it, so it is the one place rights are written down.
class RightsMatrix
{
public:
    struct Object {
        QString name;
        QString kind; // table, view, procedure, function
        QString desk; // letters of S I U D X; empty for none
        QString admin;
        QString rows; // "own hotels" or empty
    };
    struct Function {
        QString name;
        bool desk = false;
        bool designer = false;
        bool admin = false;
    };

    // The markdown tables of the file: the first with a "Kind" column lists objects, the one with
    // a "designer" column server functions.
    static RightsMatrix parse(const QString &markdown);
    static const RightsMatrix &builtIn(); // the copy inside the server binary

    const Object *object(const QString &name) const;
    const Function *function(const QString &name) const;
    const QList<Object> &objects() const { return m_objects; }
    const QList<Function> &functions() const { return m_functions; }

private:
    QList<Object> m_objects;
    QList<Function> m_functions;
};
