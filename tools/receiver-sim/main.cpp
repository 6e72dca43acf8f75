/*
 * Starts the receiver simulator as a GUI application only when VideoWindow::wanted says a window
 * is to be shown, and as a console application otherwise. It then parses the options, starts the
 * Simulator and prints "ready" once it runs, before entering the event loop.
 */
#include "QuitOnSignal.h"
#include "Simulator.h"
#include "SimulatorOptions.h"
#include "VideoWindow.h"

#include <QApplication>

#include <cstdio>
#include <memory>

int main(int argc, char *argv[])
{
    const std::unique_ptr<QCoreApplication> app(VideoWindow::wanted(argc, argv) ? new QApplication(argc, argv)
                                                                                : new QCoreApplication(argc, argv));

    SimulatorOptions options;
    QString error;
    // The first argument is the program name, so only the rest is parsed.
    if (!options.parse(app->arguments().mid(1), &error)) {
        if (!error.isEmpty())
            std::fprintf(stderr, "castwell-receiver-sim: %s\n", qPrintable(error));
        // With no message, the usage goes to stdout and the exit code is 0; after a real error it
        // goes to stderr and the code is 2.
        std::fputs(qPrintable(SimulatorOptions::usage()), error.isEmpty() ? stdout : stderr);
        return error.isEmpty() ? 0 : 2;
    }

    QuitOnSignal quitOnSignal;
    Simulator simulator(options);
    if (!simulator.start(&error)) {
        std::fprintf(stderr, "castwell-receiver-sim: %s\n", qPrintable(error));
        return 1;
    }
    std::fputs("ready\n", stdout);
    std::fflush(stdout);
    return app->exec();
}
