/*
 * Shows the update service's offer in a dialog and turns the user's answer into a signal or an
 * application exit. Slot_EventNewVersion parses the raw reply itself and stops for an unreadable
 * body or for a version equal to the stored skip. Otherwise it puts the decoded, cut text into a
 * plain-text view and shows the dialog, keeping versionCode so that Ignore can store it as the
 * skipped version. Every button hides the dialog before it emits, and closing the window from the
 * title bar requests an exit with code 0.
 */
#include "UpdateMessageDialog.h"

#include "ApplicationExit.h"
#include "LogPrintf.h"
#include "PeerText.h"
#include "QsLog.h"
#include "SkippedVersion.h"
#include "UpdateReply.h"
#include "ui_UpdateMessageDialog.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QTextBoundaryFinder>

QSize UpdateMessageDialog::sizeForScreenWidth(int screenWidth)
{
    // Integer division: a 1920-pixel screen gives 480 by 360, and a screen under 4 pixels wide
    // gives 0 by 0.
    const int width = screenWidth / 4;
    return QSize(width, width * 3 / 4);
}

QString UpdateMessageDialog::shownText(const QString &decoded)
{
    // Whether the bound falls between two characters depends on what comes
    // before it and on the one character at it: the finder needs no more.
    QString text = decoded.left(MaxShownChars + 1);
    // left() took at most MaxShownChars + 1 UTF-16 units, so more than MaxShownChars means the
    // text was longer. For example, 4003 units with a surrogate pair at 3999 and 4000 have no
    // boundary at 4000, so the finder steps back to 3999 and the pair is dropped whole.
    const bool cut = text.size() > MaxShownChars;
    if (cut) {
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
        finder.setPosition(MaxShownChars);
        if (!finder.isAtBoundary())
            finder.toPreviousBoundary();
        // qMax keeps a negative position from the finder away from truncate.
        text.truncate(qMax(0, finder.position()));
    }
    // "\r\n" is replaced first so a Windows line ending becomes one break, not two; any lone "\r"
    // left over then becomes a break of its own.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // The ellipsis is added after the cut and the replacements, so it never counts against
    // MaxShownChars.
    if (cut)
        text += QChar(0x2026);
    return text;
}

UpdateMessageDialog::UpdateMessageDialog(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::UpdateMessageDialog)
{
    // An explicit flag set: the dialog stays above other windows and offers only the system menu,
    // minimize and close buttons.
    setWindowFlags(Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowStaysOnTopHint
                   | Qt::WindowCloseButtonHint);
    ui->setupUi(this);
    setWindowTitle(tr("updateTip"));
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        resize(sizeForScreenWidth(screen->geometry().width()));
}

UpdateMessageDialog::~UpdateMessageDialog() = default;

void UpdateMessageDialog::on_BtnOk_clicked()
{
    hide();
    emit EventdownLoadVersion();
}

void UpdateMessageDialog::on_BtnCancel_clicked()
{
    hide();
    if (exitOnCancel)
        ApplicationExit::request(0);
    else
        emit EventCancel();
}

void UpdateMessageDialog::Slot_EventNewVersion(QByteArray data)
{
    QLOG_INFO() << "Update Result: " << PeerText(data);
    const UpdateReply reply = UpdateReply::parse(data);
    // Only an unreadable body or a non-object stops here; a Refused reply goes on to be shown.
    if (reply.status == UpdateReply::Status::Malformed || reply.status == UpdateReply::Status::NotAnObject)
        return;
    const int skipped = readSkippedVersion();
    // Kept for on_BtnIgnore_clicked, which stores it as the skipped version.
    versionCode = reply.versionCode;
    QLOG_INFO().noquote() << QString::asprintf("VersionCode: %d  skipVersionCode: %d forceUpdate:%d", versionCode,
                                               skipped, reply.forceUpdate ? 1 : 0);
    if (skipped == versionCode)
        return;
    logPrintf("utf8 : %s, updateInfo %s", qUtf8Printable(PeerText(reply.updateInfo.toUtf8()).text()),
              qUtf8Printable(PeerText(reply.updateInfo.toLocal8Bit()).text()));
    ui->updateContentLable->setPlainText(shownText(UpdateReply::decodeUpdateInfo(reply.updateInfo)));
    ui->BtnIgnore->hide();
    show();
}

void UpdateMessageDialog::on_BtnIgnore_clicked()
{
    hide();
    storeSkippedVersion(versionCode);
    emit EventIgnore();
}

void UpdateMessageDialog::closeEvent(QCloseEvent *event)
{
    // The title bar's close is never treated like Cancel: it asks for exit code 0 even when
    // exitOnCancel is false.
    ApplicationExit::request(0);
    QDialog::closeEvent(event);
}
