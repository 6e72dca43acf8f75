#pragma once

#include "QsLogLevel.h"

#include <QSharedPointer>
#include <QString>

namespace QsLogging {

// One place finished log lines go to. Called on the writer thread only.
class Destination
{
public:
    virtual ~Destination() = default;
    virtual void write(const QString &line, LogLevel level) = 0;
    virtual bool isValid() = 0;
};

using DestinationPtr = QSharedPointer<Destination>;

} // namespace QsLogging
