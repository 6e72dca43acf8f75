#include "PointerReceiver.h"

#include "Recorder.h"

#include <QJsonObject>
#include <QNetworkDatagram>
#include <QUdpSocket>
#include <QtEndian>

PointerReceiver::PointerReceiver(Recorder &recorder, QObject *parent)
    : QObject(parent)
    , m_recorder(recorder)
    , m_socket(new QUdpSocket(this))
{
    connect(m_socket, &QUdpSocket::readyRead, this, &PointerReceiver::onReadyRead);
}

bool PointerReceiver::listen(const QHostAddress &address, quint16 port, QString *error)
{
    if (m_socket->bind(address, port))
        return true;
    *error = QStringLiteral("cannot listen for pointer datagrams on %1:%2: %3")
                 .arg(address.toString())
                 .arg(port)
                 .arg(m_socket->errorString());
    return false;
}

void PointerReceiver::onReadyRead()
{
    while (m_socket->hasPendingDatagrams()) {
        const QByteArray data = m_socket->receiveDatagram().data();
        QJsonObject fields{{QStringLiteral("size"), data.size()}, {QStringLiteral("hex"), QString::fromLatin1(data.toHex())}};
        if (data.size() == 32) {
            const uchar *p = reinterpret_cast<const uchar *>(data.constData());
            fields.insert(QStringLiteral("magic"), double(qFromLittleEndian<quint32>(p)));
            fields.insert(QStringLiteral("visible"), double(qFromLittleEndian<quint32>(p + 4)));
            fields.insert(QStringLiteral("x"), qFromLittleEndian<qint32>(p + 8));
            fields.insert(QStringLiteral("y"), qFromLittleEndian<qint32>(p + 12));
            fields.insert(QStringLiteral("tailZero"), data.mid(16) == QByteArray(16, '\0'));
        }
        m_recorder.record(QStringLiteral("pointer"), QStringLiteral("datagram"), fields);
    }
}
