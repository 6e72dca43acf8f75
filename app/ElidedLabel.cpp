/*
 * Keeps the full text and a one-line copy, and elides the copy into the label whenever the text,
 * mode, maximum width, size, font or style changes. The size hints ignore the text entirely.
 */
#include "ElidedLabel.h"

#include <QEvent>
#include <QFontMetrics>

namespace {

QString oneLine(QString text)
{
    // Replaces in place, so the line keeps the text's length. Tabs, newlines and other control
    // characters, and the Unicode line and paragraph separators, each become one blank.
    for (QChar &c : text) {
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            c = QLatin1Char(' ');
    }
    return text;
}

} // namespace

ElidedLabel::ElidedLabel(QWidget *parent)
    : QLabel(parent)
{
    // Plain text, so markup in a peer's text shows literally.
    setTextFormat(Qt::PlainText);
}

void ElidedLabel::setFullText(const QString &text)
{
    m_fullText = text;
    m_line = oneLine(text);
    elide();
}

void ElidedLabel::setElideMode(Qt::TextElideMode mode)
{
    m_mode = mode;
    elide();
}

void ElidedLabel::setMaximumTextWidth(int pixels)
{
    m_maximumTextWidth = pixels;
    elide();
}

QSize ElidedLabel::sizeHint() const
{
    // One line of the label's own font, whatever the text: glyphs that come
    // from a taller fallback font must not push the layout either.
    const QMargins margins = contentsMargins();
    return QSize(0, fontMetrics().height() + margins.top() + margins.bottom() + 2 * margin());
}

QSize ElidedLabel::minimumSizeHint() const
{
    return sizeHint();
}

int ElidedLabel::heightForWidth(int) const
{
    return sizeHint().height();
}

void ElidedLabel::resizeEvent(QResizeEvent *event)
{
    elide();
    QLabel::resizeEvent(event);
}

void ElidedLabel::changeEvent(QEvent *event)
{
    // The base class runs first, so the new font or style is in effect when the text is elided
    // again.
    QLabel::changeEvent(event);
    const QEvent::Type type = event->type();
    if (type == QEvent::FontChange || type == QEvent::StyleChange || type == QEvent::ContentsRectChange)
        elide();
}

void ElidedLabel::elide()
{
    // The narrower of the contents rectangle and the maximum, never below zero.
    const int width = qMax(0, qMin(contentsRect().width(), m_maximumTextWidth));
    setText(fontMetrics().elidedText(m_line, m_mode, width));
}
