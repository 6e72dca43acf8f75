/*
 * A frameless, draggable dialog that deletes itself when closed and is sized from the primary
 * screen. metricsFor picks a width from the screen's shape and derives the height and font size
 * from it. The constructor fixes that size, gives every text widget the font and centres the box.
 * setText may then make the box taller to fit the wrapped text, and centres it again.
 */
#include "messageBox.h"

#include "PrimaryScreen.h"
#include "WindowDrag.h"
#include "ui_messageBox.h"

namespace {
constexpr int BaseWidth = 440;
constexpr int LandscapeReference = 700;
// The form's shares of the height: the text row's and the whole.
constexpr int TextShare = 33;
constexpr int AllShares = 143;
} // namespace

messageBox::Metrics messageBox::metricsFor(const QSize &screen)
{
    const int screenWidth = screen.width();
    const int screenHeight = screen.height();
    int e = BaseWidth;
    // Landscape: the width grows only once height / 1.5 reaches 700. For 1920x1080, 720 gives e =
    // int(720 * 440 / 700) = 452, height 146 and font 15. Square screens take the portrait branch.
    // For 1080x1920, e = 540, height 175 and font 18.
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
    // OK closes and so deletes the box. The box must therefore be created with new, and no pointer
    // to it used after it closes.
    setAttribute(Qt::WA_DeleteOnClose);
    WindowDrag::enable(this);
    connect(ui->btn_ok, &QPushButton::clicked, this, &messageBox::close);

    const QRect screen = primaryScreenGeometry();
    metrics = metricsFor(screen.size());
    setFixedSize(metrics.width, metrics.height);
    QFont font(QStringLiteral("微软雅黑"));
    font.setPixelSize(metrics.fontPixelSize);
    font.setWeight(QFont::Normal);
    const QList<QWidget *> texts{ui->label_title, ui->label_top, ui->label_middle, ui->label_bottom, ui->btn_ok};
    for (QWidget *widget : texts)
        widget->setFont(font);
    const int side = metrics.fontPixelSize;
    // The side margins equal the font's pixel size.
    ui->label_middle->setContentsMargins(side, 0, side, 0);
    centre();
}

void messageBox::centre()
{
    QRect frame(QPoint(), size());
    frame.moveCenter(primaryScreenGeometry().center());
    move(frame.topLeft());
}

messageBox::~messageBox() = default;

void messageBox::setText(QString text)
{
    ui->label_middle->setText(text);
    // A text longer than its row makes the box taller rather than being cut.
    layout()->activate();
    const int need = ui->label_middle->heightForWidth(ui->label_middle->width());
    // rest is the height of everything except the text row. At height 146: 146 * 33 / 143 = 33, so
    // rest = 113, and a text needing 60 pixels makes the box max(146, 173) = 173 tall.
    const int rest = metrics.height - metrics.height * TextShare / AllShares;
    ui->label_middle->setMinimumHeight(need);
    // The box never becomes smaller than metrics.height.
    setFixedSize(metrics.width, qMax(metrics.height, rest + need));
    centre();
}
