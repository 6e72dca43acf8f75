#pragma once

// Level-tested log statements: the items after the macro are evaluated only
// when the logger's level lets the statement through.

#include "LogHub.h"
#include "LogStatement.h"

// A one-pass loop rather than if/else, so a statement under an unbraced if
// cannot capture a following else.
#define QSLOG_STATEMENT(lvl) \
    for (bool qslogPass = QsLogging::LogHub::instance().loggingLevel() <= (lvl); qslogPass; qslogPass = false) \
        QsLogging::LogStatement(lvl).stream()

#define QLOG_TRACE() QSLOG_STATEMENT(QsLogging::TraceLevel)
#define QLOG_DEBUG() QSLOG_STATEMENT(QsLogging::DebugLevel)
#define QLOG_INFO() QSLOG_STATEMENT(QsLogging::InfoLevel)
#define QLOG_WARN() QSLOG_STATEMENT(QsLogging::WarnLevel)
#define QLOG_ERROR() QSLOG_STATEMENT(QsLogging::ErrorLevel)
#define QLOG_FATAL() QSLOG_STATEMENT(QsLogging::FatalLevel)
