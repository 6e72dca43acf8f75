/*
 * Builds the preview's side panel from its form and turns a click on any of its five buttons into
 * one onMenuClicked signal carrying that button's hint. The mirror and whiteboard buttons are
 * wired up like the others but kept hidden.
 */
#include "desktop_preview_toolbar.h"

#include "QsLog.h"
#include "ui_desktop_preview_toolbar.h"

desktop_preview_toolbar::desktop_preview_toolbar(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::desktop_preview_toolbar)
{
    ui->setupUi(this);
    // A plain QWidget subclass paints its style-sheet background only so.
    setAttribute(Qt::WA_StyledBackground);
    for (QPushButton *button : {ui->btnClose, ui->btnHome, ui->btnBack, ui->btnMirror, ui->btnBoardPage})
        connect(button, SIGNAL(clicked()), this, SLOT(onClicked()));
    // The receiver offers no mirror or whiteboard from here.
    ui->btnMirror->hide();
    ui->btnBoardPage->hide();
}

desktop_preview_toolbar::~desktop_preview_toolbar() = default;

void desktop_preview_toolbar::onClicked()
{
    QObject *button = sender();
    QLOG_DEBUG() << "button clicked " << button;
    // The button that sent the click picks the hint, so Back gives HintBack, which is 1. A sender
    // that is none of the five emits nothing.
    if (button == ui->btnClose)
        emit onMenuClicked(HintClose);
    else if (button == ui->btnHome)
        emit onMenuClicked(HintHome);
    else if (button == ui->btnBack)
        emit onMenuClicked(HintBack);
    else if (button == ui->btnMirror)
        emit onMenuClicked(HintMirror);
    else if (button == ui->btnBoardPage)
        emit onMenuClicked(HintBoardPage);
}
