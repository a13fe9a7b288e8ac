#pragma once

#include <QTest>
#include <QWidget>
#include <QWindow>

// Mouse events delivered through the widget's window, as the platform delivers them: the widget
// that gets the press keeps the pointer until the release, and moves go to the widget under the
// pointer otherwise. Positions are in the pixels of the widget given.
namespace kavrel::test {

inline QPoint InWindow(QWidget* widget, QPoint at)
{
    return widget->mapTo(widget->window(), at);
}

inline void Press(QWidget* widget, QPoint at, Qt::MouseButton button = Qt::LeftButton)
{
    QTest::mousePress(widget->window()->windowHandle(), button, {}, InWindow(widget, at));
}

inline void Release(QWidget* widget, QPoint at, Qt::MouseButton button = Qt::LeftButton)
{
    QTest::mouseRelease(widget->window()->windowHandle(), button, {}, InWindow(widget, at));
}

inline void Click(QWidget* widget, QPoint at, Qt::MouseButton button = Qt::LeftButton)
{
    QTest::mouseClick(widget->window()->windowHandle(), button, {}, InWindow(widget, at));
}

inline void MoveTo(QWidget* widget, QPoint at)
{
    QTest::mouseMove(widget->window()->windowHandle(), InWindow(widget, at));
}

} // namespace kavrel::test
