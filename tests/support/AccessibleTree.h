#pragma once

#include <QAccessible>
#include <QList>

// The nodes of a given role in the accessibility tree below (and with) a widget's node, as a
// screen reader walks it.
inline QList<QAccessibleInterface *> accessibleNodes(QObject *root, QAccessible::Role role)
{
    QList<QAccessibleInterface *> found;
    QList<QAccessibleInterface *> waiting {QAccessible::queryAccessibleInterface(root)};
    while (!waiting.isEmpty()) {
        QAccessibleInterface *node = waiting.takeFirst();
        if (!node)
            continue;
        if (node->role() == role)
            found.append(node);
        for (int child = 0; child < node->childCount(); ++child)
            waiting.append(node->child(child));
    }
    return found;
}
