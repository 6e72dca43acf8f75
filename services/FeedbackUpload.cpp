/*
 * Assembles the multipart form of one feedback upload. systemFields gathers the PC's description
 * through PlatformWindow and adds the user's three texts as name and value byte pairs. fileName
 * names the attached log, and logSnapshot reads the log's tail into memory once. build then puts
 * the log first as the file part and every field after it, in list order, as a plain form part.
 */
#include "FeedbackUpload.h"

#include "PlatformWindow.h"

#include <QFile>
#include <QHttpMultiPart>

namespace {
const QByteArray AppVersion = QByteArrayLiteral("1.3.0.827");
} // namespace

QList<QPair<QByteArray, QByteArray>> FeedbackUpload::systemFields(const Texts &texts)
{
    return {
        {"cpu", PlatformWindow::getCpuInfo().toUtf8()},
        {"memory", PlatformWindow::getMemoryInfo().toUtf8()},
        {"pc_info", (PlatformWindow::getVendor() + QLatin1Char(' ') + PlatformWindow::getBoardProduct()).toUtf8()},
        {"mac", PlatformWindow::getMacAddress().toUtf8()},
        {"ip", PlatformWindow::getLocalIP().toUtf8()},
        {"user", PlatformWindow::getUserName().toUtf8()},
        {"os_info", PlatformWindow::getOsName().toUtf8()},
        {"brivanoshare_version", AppVersion},
        {"brivanoshare_mac", QByteArrayLiteral("null ")},
        {"user_description", texts.problem.toUtf8()},
        {"user_enterprise", texts.enterprise.toUtf8()},
        {"user_telephone", texts.contact.toUtf8()},
    };
}

QString FeedbackUpload::fileName(const QString &mac, const QDate &date)
{
    // QString(mac) copies the const argument so remove can work on it. A MAC written with colons
    // keeps only its digits, followed by '_', eight date digits and '.txt'.
    return QString(mac).remove(QLatin1Char(':')) + QLatin1Char('_') + date.toString(QStringLiteral("yyyyMMdd"))
        + QStringLiteral(".txt");
}

QByteArray FeedbackUpload::logSnapshot(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    // The newest lines tell most about the problem being reported.
    const qint64 size = file.size();
    // A 6 MiB log (6291456 bytes) is read from offset 983040, which leaves its last 5308416 bytes.
    // A failed seek gives an empty snapshot, not the start of the file.
    if (size > MaxLogBytes && !file.seek(size - MaxLogBytes))
        return QByteArray();
    // The read stays capped at MaxLogBytes even if the logger appended after size() was taken.
    return file.read(MaxLogBytes);
}

QHttpMultiPart *FeedbackUpload::build(const QByteArray &log, const QString &fileName,
                                      const QList<QPair<QByteArray, QByteArray>> &fields)
{
    // Nothing here deletes the form; the caller owns it.
    auto *form = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    QHttpPart file;
    file.setRawHeader("Content-Disposition",
                      QStringLiteral("form-data; name=\"file\"; filename=\"%1\"").arg(fileName).toUtf8());
    file.setBody(log);
    form->append(file);
    for (const auto &field : fields) {
        QHttpPart part;
        part.setRawHeader("Content-Disposition", "form-data; name=\"" + field.first + '"');
        part.setBody(field.second);
        form->append(part);
    }
    return form;
}
