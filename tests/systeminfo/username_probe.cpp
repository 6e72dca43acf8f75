// Prints PlatformWindow::getUserName() for the environment it was started
// with, so a test can choose the entries and their order.
#include "PlatformWindow.h"

#include <cstdio>

int main()
{
    std::fputs(PlatformWindow::getUserName().toUtf8().constData(), stdout);
    return 0;
}
