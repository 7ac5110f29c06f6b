/*
 * Holds a parsed filter tree and evaluates it row by row. The constructor parses the text once
 * through ParseFilter, and it marks the expression bound at once when no operand names a field.
 * bind() writes column indexes into the field operands of the tree. matches() walks the tree
 * recursively for each row, reading cells through cellValue and comparing through compareValues
 * and likeMatch. It throws when fields exist but bind() has not succeeded.
 */
#include "TovFilterExpression.h"

#include "TovFilterParser.h"

using namespace ovfilter;

// ---- evaluation ---------------------------------------------------------------------------

struct TovFilterExpression::Impl {
    QString text;
    bool ci = false;
    bool bound = false;
    std::unique_ptr<Node> root; // null: matches everything

    Val valueOf(const Operand &o, const QVariantList &row) const
    {
        if (!o.isField)
            return o.lit.value();
        // A column past the end of the row reads as NULL, so a short row fails its comparisons
        // instead of indexing out of range.
        if (o.column >= row.size())
            return Val{};
        return cellValue(row.at(o.column), o.cmap);
    }

    bool likeOf(const Node &n, const QVariantList &row) const
    {
        const Val v = valueOf(n.a, row);
        switch (v.kind) {
        // NULL never matches a pattern, not even under NOT LIKE.
        case Val::Null:
            return false;
        case Val::String:
            // != n.negate turns the result around for NOT LIKE: a match with negate set gives true
            // != true, which is false.
            return likeMatch(v.str, v.cmap, ci, n.pattern) != n.negate;
        case Val::Bytes:
        // Byte arrays and values of unknown type return false whether or not the LIKE is negated.
        case Val::Other:
            return false;
        default:
            break;
        }
        // Numbers and dates: matched against their text, which costs an allocation but is rare.
        QString text;
        // An exact literal number is rebuilt as decimal text from its units and scale; any other
        // literal number is printed from its double.
        if (v.lit)
            text = v.lit->num.exact ? OvDecimal{v.lit->num.units, v.lit->num.scale}.toString()
                                    : QString::number(v.lit->num.d);
        else if (v.cell->typeId() == kDecimalTypeId)
            text = static_cast<const OvDecimal *>(v.cell->constData())->toString();
        else
            text = v.cell->toString();
        return likeMatch(text, v.cmap, ci, n.pattern) != n.negate;
    }

    bool eval(const Node &n, const QVariantList &row) const
    {
        switch (n.kind) {
        // And and Or stop at the first child that settles the result.
        case Node::And:
            for (const auto &c : n.children)
                if (!eval(*c, row))
                    return false;
            return true;
        case Node::Or:
            for (const auto &c : n.children)
                if (eval(*c, row))
                    return true;
            return false;
        case Node::Not:
            return !eval(*n.children.front(), row);
        case Node::Compare: {
            const int r = compareValues(valueOf(n.a, row), valueOf(n.b, row), ci);
            // With no order, every operator is false, Ne included, so a NULL cell <> 1 does not
            // match.
            if (r == kNoOrder)
                return false;
            switch (n.op) {
            case CmpOp::Eq:
                return r == 0;
            case CmpOp::Ne:
                return r != 0;
            case CmpOp::Lt:
                return r < 0;
            case CmpOp::Gt:
                return r > 0;
            case CmpOp::Le:
                return r <= 0;
            case CmpOp::Ge:
                return r >= 0;
            }
            return false;
        }
        case Node::Like:
            return likeOf(n, row);
        case Node::IsNull:
            // Comparing with negate turns IS NULL into IS NOT NULL: a NULL cell under IS NOT NULL
            // gives true != true, which is false.
            return (valueOf(n.a, row).kind == Val::Null) != n.negate;
        case Node::Truth:
            return truthOf(valueOf(n.a, row));
        }
        return false;
    }

    // Visits a and b of every node, including And, Or and Not nodes, whose operands stay default
    // (a NULL literal that is not a field).
    template <typename F> static void forEachOperand(Node &n, F &&f)
    {
        f(n.a);
        f(n.b);
        for (auto &c : n.children)
            forEachOperand(*c, f);
    }
};

TovFilterExpression::TovFilterExpression(const QString &text, bool caseInsensitive)
    : d(std::make_unique<Impl>())
{
    d->text = text;
    d->ci = caseInsensitive;
    // Blank or whitespace-only text leaves root null, and a null root matches every row.
    if (!text.trimmed().isEmpty())
        d->root = ParseFilter(text, caseInsensitive);
    bool anyField = false;
    if (d->root)
        Impl::forEachOperand(*d->root, [&](Operand &o) { anyField = anyField || o.isField; });
    // An expression of literals alone has nothing to resolve, so matches() works on it without
    // bind().
    d->bound = !anyField;
}

TovFilterExpression::~TovFilterExpression() = default;
TovFilterExpression::TovFilterExpression(TovFilterExpression &&) noexcept = default;
TovFilterExpression &TovFilterExpression::operator=(TovFilterExpression &&) noexcept = default;

void TovFilterExpression::bind(const std::function<int(const QString &fieldName)> &columnIndex)
{
    if (!d->root)
        return;
    // Resolve into a copy of the indexes first so a failed bind leaves the old binding intact.
    std::vector<Operand *> fields;
    Impl::forEachOperand(*d->root, [&](Operand &o) {
        if (o.isField)
            fields.push_back(&o);
    });
    std::vector<int> columns;
    columns.reserve(fields.size());
    // columnIndex is called once per field operand, so a field used twice is looked up twice.
    for (const Operand *o : fields) {
        const int column = columnIndex(o->fieldName);
        if (column < 0)
            throw TovFilterError(QStringLiteral("Unknown field \"%1\" in filter expression \"%2\"")
                                     .arg(o->fieldName, d->text));
        columns.push_back(column);
    }
    for (size_t i = 0; i < fields.size(); ++i)
        fields[i]->column = columns[i];
    // This is reached only when every field resolved; a throw above leaves both the columns and
    // bound as they were.
    d->bound = true;
}

bool TovFilterExpression::isBound() const
{
    return d->bound;
}

bool TovFilterExpression::matches(const QVariantList &row) const
{
    // An empty filter passes every row, even before bind().
    if (!d->root)
        return true;
    if (!d->bound)
        throw TovFilterError(
            QStringLiteral("Filter expression \"%1\" is used before its fields are bound").arg(d->text));
    return d->eval(*d->root, row);
}

QString TovFilterExpression::text() const
{
    return d->text;
}

bool TovFilterExpression::caseInsensitive() const
{
    return d->ci;
}
