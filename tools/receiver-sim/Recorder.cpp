#include "Recorder.h"

#include <QDateTime>
#include <QJsonDocument>

Recorder::Recorder(const QString &path)
    : m_file(path)
{
    m_clock.start();
}

bool Recorder::open(QString *error)
{
    if (m_file.fileName().isEmpty())
        return true;
    if (m_file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return true;
    *error = QStringLiteral("cannot write %1: %2").arg(m_file.fileName(), m_file.errorString());
    return false;
}

void Recorder::record(const QString &channel, const QString &event, QJsonObject fields)
{
    if (!m_file.isOpen())
        return;
    fields.insert(QStringLiteral("t"), double(m_clock.elapsed()));
    fields.insert(QStringLiteral("wall"), double(QDateTime::currentMSecsSinceEpoch()));
    fields.insert(QStringLiteral("channel"), channel);
    fields.insert(QStringLiteral("event"), event);
    m_file.write(QJsonDocument(fields).toJson(QJsonDocument::Compact));
    m_file.write("\n");
    m_file.flush();
}
