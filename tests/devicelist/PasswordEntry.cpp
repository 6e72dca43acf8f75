/*
 * These helpers drive the password dialog through real key and mouse events and read its widgets
 * by object name through child, which stops the whole run with qFatal instead of returning null
 * when a name is missing. ModalDriver posts its steps on a zero-delay timer, so they run when an
 * event loop next picks them up, usually the dialog's modal one. A single-shot safety timer
 * rejects whichever modal dialog is still showing when it fires.
 */
#include "PasswordEntry.h"

#include "BrivanoPasswordDialog.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QtTest>

namespace passwordentry {

namespace {

template<typename T>
T *child(const QObject *parent, const char *name)
{
    T *found = parent->findChild<T *>(QLatin1String(name));
    if (!found)
        qFatal("no child %s", name);
    return found;
}

} // namespace

BrivanoPasswordDialog *activeDialog()
{
    return qobject_cast<BrivanoPasswordDialog *>(QApplication::activeModalWidget());
}

void type(QDialog *dialog, const QString &keys)
{
    for (const QChar c : keys) {
        if (c.isDigit())
            QTest::keyClick(dialog, Qt::Key(Qt::Key_0 + c.digitValue()));
        else
            QTest::keyClick(dialog, c.toLatin1());
    }
}

void backspace(QDialog *dialog, int times)
{
    for (int i = 0; i < times; ++i)
        QTest::keyClick(dialog, Qt::Key_Backspace);
}

void clickConnect(QDialog *dialog)
{
    QTest::mouseClick(child<QPushButton>(dialog, "btn_connect"), Qt::LeftButton);
}

void clickClose(QDialog *dialog)
{
    QTest::mouseClick(child<QPushButton>(dialog, "btn_close"), Qt::LeftButton);
}

QStringList boxes(const QDialog *dialog)
{
    QStringList texts;
    // The boxes are looked up as label_1 to label_6, in that order.
    for (int i = 1; i <= 6; ++i)
        texts << child<QLabel>(dialog, qPrintable(QStringLiteral("label_%1").arg(i)))->text();
    return texts;
}

QString hint(const QDialog *dialog)
{
    return child<QLabel>(dialog, "label_ps_tip")->text();
}

QString hintStyle(const QDialog *dialog)
{
    return child<QLabel>(dialog, "label_ps_tip")->styleSheet();
}

int page(const QDialog *dialog)
{
    return child<QStackedWidget>(dialog, "stackedWidget")->currentIndex();
}

ModalDriver::ModalDriver(std::function<void()> steps, int safetyMs)
{
    // With m_context as the timer's context, the steps are dropped if the driver is destroyed
    // before they run.
    QTimer::singleShot(0, &m_context, std::move(steps));
    m_safety.setSingleShot(true);
    QObject::connect(&m_safety, &QTimer::timeout, [] {
        if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
            dialog->done(QDialog::Rejected);
    });
    m_safety.start(safetyMs);
}

} // namespace passwordentry
