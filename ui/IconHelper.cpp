/*
 * Loads an icon font from the resources at construction and sets single glyphs of it as the text
 * of labels or buttons. Both setIcon overloads set the point size on the shared iconFont before
 * applying it, so each call uses its own size.
 */
#include "IconHelper.h"

#include <QAbstractButton>
#include <QFontDatabase>
#include <QLabel>

IconHelper::IconHelper(QObject *parent)
    : QObject(parent)
{
    const int id = QFontDatabase::addApplicationFont(QStringLiteral(":/res/fontawesome-webfont.ttf"));
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    // If the font fails to load, iconFont stays a default QFont.
    if (!families.isEmpty())
        iconFont = QFont(families.first());
}

void IconHelper::setIcon(QLabel *label, QChar c, int size)
{
    iconFont.setPointSize(size);
    label->setFont(iconFont);
    label->setText(c);
}

void IconHelper::setIcon(QAbstractButton *button, QChar c, int size)
{
    iconFont.setPointSize(size);
    button->setFont(iconFont);
    button->setText(c);
}
