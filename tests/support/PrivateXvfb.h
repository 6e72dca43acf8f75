#pragma once

#include <QProcess>
#include <QString>

// An X server of our own (Xvfb on a free display) beside the one the test
// environment gives, for a test that needs a display of another kind. Its
// screen cannot grow beyond the size it starts with, as VNC, xrdp and
// Xephyr servers' cannot. Ended and reaped when the object goes.
class PrivateXvfb
{
public:
    PrivateXvfb() = default;
    ~PrivateXvfb();
    PrivateXvfb(const PrivateXvfb &) = delete;
    PrivateXvfb &operator=(const PrivateXvfb &) = delete;

    // screen as Xvfb's -screen takes it ("1920x1080x24"). With a cookie file
    // (made here), the server takes only clients with its cookie; without,
    // every local client. Returns once the server takes connections; false,
    // with failure() saying why, when it does not within a few seconds.
    bool start(const QString &screen, const QString &cookieFile = QString());
    // ":N"
    QString display() const { return m_display; }
    QString failure() const { return m_failure; }

private:
    bool fail(const QString &why);

    QProcess m_server;
    QString m_display;
    QString m_failure;
};
