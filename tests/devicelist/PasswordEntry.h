#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>

class BrivanoPasswordDialog;
class QDialog;

// Helpers for driving the password dialog the way a user does.
namespace passwordentry {

// The modal password dialog now showing, or null.
BrivanoPasswordDialog *activeDialog();

// One key press per character, on the dialog itself.
void type(QDialog *dialog, const QString &keys);
void backspace(QDialog *dialog, int times = 1);
void clickConnect(QDialog *dialog);
void clickClose(QDialog *dialog);

// What the six boxes show, the hint line and its style, the current page.
QStringList boxes(const QDialog *dialog);
QString hint(const QDialog *dialog);
QString hintStyle(const QDialog *dialog);
int page(const QDialog *dialog);

// Runs steps inside the next modal loop on this thread, for the life of
// the object; a modal dialog still showing after safetyMs is rejected, so a
// failing test cannot hang.
class ModalDriver
{
public:
    explicit ModalDriver(std::function<void()> steps, int safetyMs = 30000);

private:
    QObject m_context;
    QTimer m_safety;
};

} // namespace passwordentry
