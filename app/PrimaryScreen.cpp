/*
 * Reads the primary screen through QGuiApplication. With no screen the geometry is empty, so the
 * size and the larger side come out as zero.
 */
#include "PrimaryScreen.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

QRect primaryScreenGeometry()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry() : QRect();
}

QSize primaryScreenSize()
{
    return primaryScreenGeometry().size();
}

int primaryScreenSide()
{
    const QSize size = primaryScreenSize();
    return std::max(size.width(), size.height());
}
