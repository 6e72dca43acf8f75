/*
 * Turns screen-animator's argument list into AnimatorOptions. The mode comes from the positional
 * words, and the solid mode needs exactly one colour after it. The numeric and area options are
 * then checked in a fixed order, and the first bad one sets the message and ends the parse with
 * false. Options that are not given keep the defaults from the header.
 */
#include "AnimatorOptions.h"

#include <QCommandLineParser>
#include <QRegularExpression>

namespace {

// Accepts six hex digits, with or without a leading '#': "#FF8000" becomes 0xFF8000. Five or seven
// digits, or any non-hex character, give false and leave colour untouched.
bool parseColour(QString text, uint32_t *colour)
{
    if (text.startsWith(QLatin1Char('#')))
        text.remove(0, 1);
    bool ok = false;
    const uint value = text.toUInt(&ok, 16);
    if (!ok || text.size() != 6)
        return false;
    *colour = value;
    return true;
}

// "640x480+10+20" becomes QRect(10, 20, 640, 480). Negative numbers cannot match the pattern. A
// zero width or height, or one too large for int, which toInt turns into 0, leaves an empty rect
// and gives false.
bool parseRect(const QString &text, QRect *rect)
{
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("^(\\d+)x(\\d+)\\+(\\d+)\\+(\\d+)$")).match(text);
    if (!m.hasMatch())
        return false;
    *rect = QRect(m.captured(3).toInt(), m.captured(4).toInt(), m.captured(1).toInt(), m.captured(2).toInt());
    return !rect->isEmpty();
}

} // namespace

bool AnimatorOptions::parse(const QStringList &arguments, QString *error)
{
    QCommandLineParser parser;
    parser.addPositionalArgument(QStringLiteral("mode"), QStringLiteral("scroll, noise, quadrants or solid COLOR"));
    const QCommandLineOption fpsOption(QStringLiteral("fps"), QStringLiteral("Frames per second."), QStringLiteral("N"));
    const QCommandLineOption rectOption(QStringLiteral("rect"), QStringLiteral("Area to paint."), QStringLiteral("WxH+X+Y"));
    const QCommandLineOption monitorOption(QStringLiteral("monitor"), QStringLiteral("RandR monitor to paint."),
                                           QStringLiteral("N"));
    const QCommandLineOption secondsOption(QStringLiteral("seconds"), QStringLiteral("Run time, 0 for ever."),
                                           QStringLiteral("N"));
    parser.addOptions({fpsOption, rectOption, monitorOption, secondsOption});
    if (!parser.parse(arguments)) {
        *error = parser.errorText();
        return false;
    }

    const QStringList positional = parser.positionalArguments();
    // value(0) is an empty string when there is no positional word, so no mode matches and the
    // usage message is returned.
    const QString mode = positional.value(0);
    if (mode == QLatin1String("scroll") && positional.size() == 1) {
        this->mode = Mode::Scroll;
    } else if (mode == QLatin1String("noise") && positional.size() == 1) {
        this->mode = Mode::Noise;
    } else if (mode == QLatin1String("quadrants") && positional.size() == 1) {
        this->mode = Mode::Quadrants;
    } else if (mode == QLatin1String("solid") && positional.size() == 2 && parseColour(positional[1], &colour)) {
        this->mode = Mode::Solid;
    } else {
        *error = QStringLiteral("usage: screen-animator scroll|noise|quadrants|solid RRGGBB "
                                "[--fps N] [--rect WxH+X+Y | --monitor N] [--seconds N]");
        return false;
    }

    bool ok = true;
    // The value is stored before it is checked. A failed parse returns false with that bad value
    // already in the field, so the caller must not use the options after false. For example, "abc"
    // gives 0 with ok false.
    if (parser.isSet(fpsOption) && ((fps = parser.value(fpsOption).toInt(&ok)) < 1 || !ok)) {
        *error = QStringLiteral("--fps wants a positive number");
        return false;
    }
    if (parser.isSet(secondsOption) && ((seconds = parser.value(secondsOption).toInt(&ok)) < 0 || !ok)) {
        *error = QStringLiteral("--seconds wants a number >= 0");
        return false;
    }
    // Both --rect and --monitor may be given; main then uses the monitor's area in place of the
    // rect.
    if (parser.isSet(rectOption) && !parseRect(parser.value(rectOption), &rect)) {
        *error = QStringLiteral("--rect wants WxH+X+Y");
        return false;
    }
    if (parser.isSet(monitorOption) && ((monitor = parser.value(monitorOption).toInt(&ok)) < 0 || !ok)) {
        *error = QStringLiteral("--monitor wants a monitor index");
        return false;
    }
    return true;
}
