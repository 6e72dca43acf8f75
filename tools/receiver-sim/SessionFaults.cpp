/*
 * Turns each --fault value into one switch on the fault set and keeps the text for the record,
 * while help lists the same names. The counted faults, close-session and no-options-reply, take an
 * optional =N. Any other name with = is refused, and an unknown name is an error.
 */
#include "SessionFaults.h"

namespace {

// Accepts only a whole non-negative int: "3" gives 3, while "-1", "x" or "" fail and leave out
// untouched.
bool takeCount(const QString &text, int *out)
{
    bool ok = false;
    const int n = text.toInt(&ok);
    if (!ok || n < 0)
        return false;
    *out = n;
    return true;
}

} // namespace

bool SessionFaults::add(const QString &text, QString *error)
{
    // Splits at the first '=', so "close-session=2=3" gives the argument "2=3", which takeCount
    // rejects.
    const int eq = text.indexOf(QLatin1Char('='));
    const QString name = eq < 0 ? text : text.left(eq);
    const QString arg = eq < 0 ? QString() : text.mid(eq + 1);
    // Only these two names may carry a count, so "silent=2" fails here before any switch is set.
    const bool counted = name == QLatin1String("close-session") || name == QLatin1String("no-options-reply");
    if (eq >= 0 && !counted) {
        *error = QStringLiteral("fault %1 takes no count").arg(name);
        return false;
    }

    // Each name only sets its switch; how the switches combine is decided where replies are built
    // and sent.
    if (name == QLatin1String("silent")) {
        silent = true;
    } else if (name == QLatin1String("late")) {
        late = true;
    } else if (name == QLatin1String("split")) {
        split = true;
    } else if (name == QLatin1String("two-word-reason")) {
        twoWordReason = true;
    } else if (name == QLatin1String("big-body")) {
        bigBody = true;
    } else if (name == QLatin1String("no-mouse-port")) {
        noMousePort = true;
    } else if (name == QLatin1String("data-port-0")) {
        dataPortZero = true;
    } else if (name == QLatin1String("refuse")) {
        refuse = true;
    } else if (name == QLatin1String("plist-bomb")) {
        plistBomb = true;
    } else if (name == QLatin1String("trickle")) {
        trickle = true;
    } else if (name == QLatin1String("cseq-ahead")) {
        cseqAhead = true;
    } else if (name == QLatin1String("cseq-zero")) {
        cseqZero = true;
    } else if (name == QLatin1String("cseq-zero-stream")) {
        cseqZeroStream = true;
    } else if (name == QLatin1String("cseq-per-connection")) {
        cseqPerConnection = true;
    } else if (name == QLatin1String("late-remainder")) {
        lateRemainder = true;
    } else if (name == QLatin1String("close-mid-reply")) {
        closeMidReply = true;
    } else if (name == QLatin1String("close-session")) {
        closeSession = true;
        // Without a count, -1 selects closing after the audio SETUP reply. "close-session=2"
        // closes after the second OPTIONS, and =0 is refused.
        closeAfterOptions = -1;
        if (eq >= 0 && (!takeCount(arg, &closeAfterOptions) || closeAfterOptions == 0)) {
            *error = QStringLiteral("close-session=N needs N >= 1");
            return false;
        }
    } else if (name == QLatin1String("no-options-reply")) {
        limitOptionsReplies = true;
        // Without a count no OPTIONS is answered. "no-options-reply=1" answers only the first
        // OPTIONS, and 0 is allowed.
        optionsReplies = 0;
        if (eq >= 0 && !takeCount(arg, &optionsReplies)) {
            *error = QStringLiteral("no-options-reply=K needs K >= 0");
            return false;
        }
    } else {
        *error = QStringLiteral("unknown fault %1").arg(text);
        // The message quotes the whole text as given, count included.
        return false;
    }
    // Recorded only after success. A repeated fault is stored twice and its switch just stays set,
    // while a repeated count overwrites the earlier one.
    m_given << text;
    return true;
}

QString SessionFaults::help()
{
    // The numbers in this text are written out by hand and match the SessionFaults constants;
    // changing one means changing the other.
    return QStringLiteral(
        "Faults (session port):\n"
        "  silent              accept and read, never reply\n"
        "  late                every reply 2500 ms late\n"
        "  split               every reply in two writes 300 ms apart\n"
        "  two-word-reason     status line \"RTSP/1.0 200 OK Fine\"\n"
        "  big-body            audio SETUP reply body over 4096 bytes\n"
        "  no-mouse-port       no \"mousePort\" in the audio SETUP reply\n"
        "  data-port-0         \"dataPort\" 0 in the audio SETUP reply\n"
        "  plist-bomb          audio SETUP reply body: 40 levels of arrays that each\n"
        "                      refer twice to the next (216 bytes, 2^41 nodes expanded)\n"
        "  trickle             every reply written one byte at a time, 20 ms apart\n"
        "  cseq-ahead          replies carry the request's CSeq + 7\n"
        "  cseq-zero           every reply carries CSeq 0\n"
        "  cseq-zero-stream    after the first reply, an endless stream of extra\n"
        "                      \"CSeq: 0\" replies between the real ones, at most\n"
        "                      1 MB/s, for as long as the connection lives\n"
        "  cseq-per-connection replies numbered by the connection's own count,\n"
        "                      from 0 on each connection, whatever the request's CSeq\n"
        "  late-remainder      the first reply of a connection (the machine SETUP's)\n"
        "                      in two halves: the first at once, the rest 2500 ms\n"
        "                      later, after the client's reply wait; the replies\n"
        "                      after it follow it whole\n"
        "  close-mid-reply     the audio SETUP reply cut in the middle, then the\n"
        "                      connection closed\n"
        "  close-session[=N]   close the session after the audio SETUP reply,\n"
        "                      or after the N-th OPTIONS request\n"
        "  no-options-reply[=K] answer only the first K OPTIONS (default 0)\n"
        "  refuse              do not listen on the session port\n");
}
