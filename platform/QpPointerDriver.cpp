/*
 * Maps logical buttons to physical X buttons and hides the pointer through a single override
 * cursor.
 */
#include "platform/QpPointerDriver.h"

#include <QCursor>
#include <QGuiApplication>

unsigned PhysicalPointerButton(EQpPointerButton button, std::span<const unsigned char> map)
{
    const unsigned logical = button == EQpPointerButton::Left ? 1 : 3;
    // Under a swapped map {3, 2, 1}, logical 1 sits at index 2, so physical 3 is sent.
    for (std::size_t physical = 0; physical < map.size(); ++physical)
        if (map[physical] == logical)
            return static_cast<unsigned>(physical + 1);
    return logical;
}

void TQpPointerHiding::Set(bool hidden)
{
    // Only a real change pushes or pops, so at most one blank cursor of ours is ever on the stack.
    if (hidden == m_hiddenByUs || !qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return;
    m_hiddenByUs = hidden;
    if (hidden)
        QGuiApplication::setOverrideCursor(QCursor(Qt::BlankCursor));
    else
        QGuiApplication::restoreOverrideCursor();
}
