#include "AppItem.h"

#include "FontPixels.h"
#include "PrimaryScreen.h"
#include "WindowListScale.h"
#include "ui_AppItem.h"

#include <QFontMetrics>

AppItem::AppItem(QWidget *parent, const AppWindowInfo &info)
    : QWidget(parent)
    , ui(std::make_unique<Ui::AppItem>())
    , info(info)
{
    ui->setupUi(this);
    ui->label_name->setText(info.title);
    applyScale();
}

AppItem::~AppItem() = default;

QPushButton *AppItem::selectButton() const
{
    return ui->btn_select;
}

void AppItem::applyScale()
{
    const int side = primaryScreenSide();
    const int iconSide = WindowListScale::iconSide(side);
    ui->label_icon->setPixmap(info.icon.scaled(iconSide, iconSide, Qt::KeepAspectRatio, Qt::FastTransformation));
    setFontPixels(ui->label_name, WindowListScale::fontPixels(side));
    ui->label_name->setText(
        QFontMetrics(ui->label_name->font()).elidedText(ui->label_name->text(), Qt::ElideRight, WindowListScale::elideWidth(side)));
}
