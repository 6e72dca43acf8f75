#pragma once

#include <QChar>
#include <QCoreApplication>
#include <QFont>
#include <QObject>

class QAbstractButton;
class QLabel;

// Shows single glyphs of an icon font on labels and buttons. The font is
// looked for at construction; without it the widgets get the default font.
// The application does not create it.
class IconHelper : public QObject
{
    Q_OBJECT

public:
    explicit IconHelper(QObject *parent = QCoreApplication::instance());

    void setIcon(QLabel *label, QChar c, int size);
    void setIcon(QAbstractButton *button, QChar c, int size);

private:
    QFont iconFont;
};
