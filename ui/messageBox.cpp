#include "messageBox.h"

#include "PrimaryScreen.h"
#include "ui_messageBox.h"

namespace {
constexpr int BaseWidth = 440;
constexpr int LandscapeReference = 700;
} // namespace

messageBox::Metrics messageBox::metricsFor(const QSize &screen)
{
    const int screenWidth = screen.width();
    const int screenHeight = screen.height();
    int e = BaseWidth;
    if (screenWidth > screenHeight) {
        if (screenHeight / 1.5 >= LandscapeReference)
            e = int(screenHeight / 1.5 * BaseWidth / LandscapeReference);
    } else if (screenWidth / 2 >= BaseWidth) {
        e = screenWidth / 2;
    }
    Metrics metrics;
    metrics.width = e;
    metrics.height = e * 13 / 40;
    metrics.fontPixelSize = e * 15 / BaseWidth;
    return metrics;
}

messageBox::messageBox(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::messageBox)
{
    ui->setupUi(this);
    setWindowFlags(Qt::FramelessWindowHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowMaximizeButtonHint | Qt::WindowStaysOnTopHint);
    setAttribute(Qt::WA_DeleteOnClose);
    connect(ui->btn_ok, &QPushButton::clicked, this, &messageBox::close);

    const QRect screen = primaryScreenGeometry();
    const Metrics metrics = metricsFor(screen.size());
    setFixedSize(metrics.width, metrics.height);
    QFont font(QStringLiteral("微软雅黑"));
    font.setPixelSize(metrics.fontPixelSize);
    font.setWeight(QFont::Normal);
    const QList<QWidget *> texts{ui->label_title, ui->label_top, ui->label_middle, ui->label_bottom, ui->btn_ok};
    for (QWidget *widget : texts)
        widget->setFont(font);

    QRect frame(QPoint(), size());
    frame.moveCenter(screen.center());
    move(frame.topLeft());
}

messageBox::~messageBox() = default;

void messageBox::setText(QString text)
{
    ui->label_middle->setText(text);
}

void messageBox::on_btn_close_clicked()
{
}
