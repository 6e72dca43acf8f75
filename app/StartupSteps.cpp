#include "StartupSteps.h"

#include "PlatformWindow.h"
#include "QsLog.h"
#include "Settings.h"
#include "UiLanguage.h"

#include <QApplication>
#include <QDebug>
#include <QFile>
#include <QFont>
#include <QPalette>
#include <QScreen>
#include <QStringList>
#include <QTranslator>

void applyStyle(const QString &name)
{
    QFile file(QStringLiteral(":/res/res/%1.css").arg(name));
    QByteArray bytes;
    if (file.open(QIODevice::ReadOnly))
        bytes = file.readAll();
    const int zero = bytes.indexOf('\0');
    if (zero >= 0)
        bytes.truncate(zero);
    qApp->setStyleSheet(QString::fromLatin1(bytes));
    QApplication::setPalette(QPalette(QColor(QStringLiteral("#F0F0F0"))));
}

void loadTranslation()
{
    auto *translator = new QTranslator(qApp);
    QString catalogue = QStringLiteral(":/res/res/en.qm");
    if (userInterfaceLanguage() == 2052) {
        catalogue = QStringLiteral(":/res/res/zh.qm");
        qDebug() << "load zh.qm";
    } else {
        qDebug() << "load en.qm";
    }
    translator->load(catalogue);
    QCoreApplication::installTranslator(translator);
}

void applyApplicationFont()
{
    // The forms ask for the Windows names of the font (in English and in
    // Chinese) and the toast and the small dialogs for Calibri. All of them
    // map to the same installed CJK family, so that labels, menus and toasts
    // are set in one face; a name left without a mapping would fall to
    // fontconfig's default sans.
    const QStringList installed{QStringLiteral("Noto Sans CJK SC"), QStringLiteral("WenQuanYi Micro Hei"),
                                QStringLiteral("WenQuanYi Zen Hei")};
    const QString family = QStringLiteral("Microsoft YaHei");
    for (const QString &asked : {family, QString::fromUtf8("微软雅黑"), QStringLiteral("Calibri")})
        QFont::insertSubstitutions(asked, installed);
    QApplication::setFont(QFont(family, 10, QFont::Normal, false));
}

void logSystemInfo()
{
    QLOG_DEBUG() << PlatformWindow::getVersionText();
    QLOG_DEBUG() << PlatformWindow::getOsName();
    QLOG_DEBUG() << PlatformWindow::getCpuInfo();
    QLOG_DEBUG() << PlatformWindow::getMemoryInfo();
    QLOG_DEBUG() << PlatformWindow::getAdaptersText();
    QLOG_DEBUG() << PlatformWindow::getAeroState();
}

void logStartupReport()
{
    QLOG_DEBUG() << "ALL URL is:";
    QLOG_DEBUG() << getConnectUrl();
    QLOG_DEBUG() << getAuthUrl();
    QLOG_DEBUG() << getLogUrl();
    QLOG_DEBUG() << getMac2ipUrl();
    QLOG_DEBUG() << getUpdateServiceUrl();
    QLOG_DEBUG() << getPingServerUrl();

    const QScreen *screen = QGuiApplication::primaryScreen();
    const QRect virtualRect = screen ? screen->virtualGeometry() : QRect();
    const QRect primary = screen ? screen->geometry() : QRect();
    QLOG_DEBUG() << "SM_CXVIRTUALSCREEN: " << virtualRect.width();
    QLOG_DEBUG() << "SM_CYVIRTUALSCREEN: " << virtualRect.height();
    QLOG_DEBUG() << "SM_CXSCREEN: " << primary.width();
    QLOG_DEBUG() << "SM_CYSCREEN: " << primary.height();
}
