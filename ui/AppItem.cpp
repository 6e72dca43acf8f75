#include "AppItem.h"

#include "FontPixels.h"
#include "PrimaryScreen.h"
#include "WindowListScale.h"
#include "ui_AppItem.h"

#include <QLabel>
#include <QLayoutItem>
#include <QMouseEvent>
#include <QPushButton>

AppItem::AppItem(QWidget *parent, const AppWindowInfo &info)
    : QWidget(parent)
    , ui(std::make_unique<Ui::AppItem>())
    , info(info)
{
    ui->setupUi(this);
    setCursor(Qt::PointingHandCursor);
    applyScale();
}

AppItem::~AppItem() = default;

QPushButton *AppItem::selectButton() const
{
    return ui->btn_select;
}

void AppItem::showWholeTitle()
{
    auto *whole = new QLabel(info.title, this);
    whole->setObjectName(QStringLiteral("label_whole_name"));
    whole->setWordWrap(true);
    whole->setFont(ui->label_name->font());
    whole->setStyleSheet(ui->label_name->styleSheet());
    whole->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    delete ui->horizontalLayout->replaceWidget(ui->label_name, whole);
    ui->label_name->hide();
}

void AppItem::mousePressEvent(QMouseEvent *event)
{
    // Taken here so that the release comes back to this row.
    if (event->button() == Qt::LeftButton)
        event->accept();
    else
        QWidget::mousePressEvent(event);
}

void AppItem::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->pos()))
        ui->btn_select->click();
    else
        QWidget::mouseReleaseEvent(event);
}

void AppItem::applyScale()
{
    const int side = primaryScreenSide();
    const int iconSide = WindowListScale::iconSide(side);
    // Smoothly: an owner without a picture that large gets its largest one
    // enlarged, which nearest-pixel scaling would show in blocks.
    ui->label_icon->setPixmap(info.icon.size() == QSize(iconSide, iconSide)
                                  ? info.icon
                                  : info.icon.scaled(iconSide, iconSide, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    // Sized by its own style sheet: the application's sets no minimum for
    // picture buttons, which would let the layout squeeze the radio to the
    // height of its tiny font.
    const int radio = WindowListScale::radioSide(side);
    ui->btn_select->setStyleSheet(
        ui->btn_select->styleSheet()
        + QStringLiteral("\nQPushButton#btn_select{min-width:%1px;max-width:%1px;min-height:%1px;max-height:%1px;}")
              .arg(radio));
    ui->verticalLayout_2->setAlignment(ui->btn_select, Qt::AlignCenter);
    setFontPixels(ui->label_name, WindowListScale::fontPixels(side));
    // Elided to the label's share of the row: a title's own width must not
    // squeeze the spacers and shift this row's icon and radio off the others'.
    ui->label_name->setMaximumTextWidth(WindowListScale::elideWidth(side));
    ui->label_name->setFullText(info.title);
}
