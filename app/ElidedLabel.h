#pragma once

#include <QLabel>
#include <QString>

// A label for text that a peer chose, such as a receiver's name: shown as
// plain text on one line and elided to the label's width with the label's
// own font, again whenever the width or the font changes. Its size hints do
// not depend on the text, so no text can widen its layout or its window.
class ElidedLabel : public QLabel
{
    Q_OBJECT

public:
    explicit ElidedLabel(QWidget *parent = nullptr);

    // Line breaks and other control characters show as blanks.
    void setFullText(const QString &text);
    const QString &fullText() const { return m_fullText; }
    void setElideMode(Qt::TextElideMode mode);
    // Elides to at most this many pixels even when the label is wider.
    void setMaximumTextWidth(int pixels);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void elide();

    QString m_fullText;
    QString m_line;
    Qt::TextElideMode m_mode = Qt::ElideRight;
    int m_maximumTextWidth = QWIDGETSIZE_MAX;
};
