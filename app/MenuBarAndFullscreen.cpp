// The menu bar of push-button entries, the full-screen switch with its screen-height layouts, Escape.
#include "app/Quorin_Interface.h"

#include "app/Styles.h"
#include "app/WindowPlacement.h"
#include "app/WindowState.h"
#include "measure/MeasurementsWindow.h"
#include "runstate/ProcessState.h"

#include <QCursor>
#include <QDebug>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QWidgetAction>

// Builds a menu bar with three menus of push-button entries. The bar shows Setting, Window and
// Help in the order they are added below, not the order they are created in. Each button has this
// window as its parent, and its signals are connected only after every entry exists and sits in
// its menu.
void Quorin_Interface::createMenuBar() {
    menuBar_ = new QMenuBar(this);
    menuBar_->setStyleSheet(quorin::styles::menuBar);

    // The padded titles widen each item on the bar. The object name lets a style sheet select one
    // menu by name.
    auto makeMenu = [this](const QString& title, const char* name) {
        auto* menu = new QMenu(title, this);
        menu->setObjectName(QString::fromLatin1(name));
        menu->setStyleSheet(quorin::styles::menu);
        return menu;
    };
    settingMenu = makeMenu(QStringLiteral("    Setting    "), "settingMenu");
    helpMenu = makeMenu(QStringLiteral("    Help    "), "helpMenu");
    windowMenu = makeMenu(QStringLiteral("    Window    "), "windowMenu");

    // Each entry is a push button shown by a widget action, so the menus show buttons.
    auto makeEntry = [this](const QString& text, const char* name, QWidgetAction*& action,
                            QPushButton*& button) {
        // The action and its button come back through the reference parameters, so one call fills
        // both members of a pair. Being the action's default widget, the button is what any menu
        // holding the action displays.
        action = new QWidgetAction(this);
        button = new QPushButton(text, this);
        button->setObjectName(QString::fromLatin1(name));
        button->setStyleSheet(quorin::styles::menuEntry);
        action->setDefaultWidget(button);
    };
    makeEntry(QStringLiteral("Developer Mode"), "developerModeButton", developerModeAction,
              developerModeButton);
    makeEntry(QStringLiteral("Calibration"), "calibrationButton", calibrationAction, calibrationButton);
    calibrationButton->setCheckable(true); // ticked while the picture is mapped with references
    showCalibrationState();
    makeEntry(QStringLiteral("Language"), "languageButton", languageAction, languageButton);
    makeEntry(QStringLiteral("Contact Us"), "contactUsButton", contactUsAction, contactUsButton);
    makeEntry(QStringLiteral("Screen Exchange"), "screenExchangeButton", screenExchangeAction,
              screenExchangeButton);
    makeEntry(QStringLiteral("Measurements"), "measurementsButton", measurementsAction, measurementsButton);
    makeEntry(QStringLiteral("Save frame…"), "saveFrameButton", saveFrameAction, saveFrameButton);
    makeEntry(QStringLiteral("Defect correction"), "defectCorrectionButton", defectCorrectionAction,
              defectCorrectionButton);
    // The toggle style replaces the menuEntry style that makeEntry set, because the style sheet
    // set last wins.
    defectCorrectionButton->setCheckable(true);
    defectCorrectionButton->setStyleSheet(quorin::styles::menuToggleEntry);
    makeEntry(QStringLiteral("Save preset…"), "savePresetButton", savePresetAction, savePresetButton);
    makeEntry(QStringLiteral("Load preset…"), "loadPresetButton", loadPresetAction, loadPresetButton);
    makeEntry(QStringLiteral("Reconnect automatically"), "reconnectButton", reconnectAction, reconnectButton);
    makeEntry(QStringLiteral("Picture"), "pictureButton", pictureAction, pictureButton);
    // The tick starts from the stored setting. The toggled connection is only made further down,
    // so setChecked here reaches no slot. That is why setReconnectAutomatically is called directly
    // with the same value.
    reconnectButton->setCheckable(true);
    reconnectButton->setChecked(settings.reconnectAutomatically());
    setReconnectAutomatically(reconnectButton->isChecked()); // its tick

    // Only these entries go into menus. The Developer Mode and Language actions are created but
    // added to none.
    settingMenu->addAction(calibrationAction);
    settingMenu->addAction(pictureAction);
    settingMenu->addAction(defectCorrectionAction);
    settingMenu->addAction(savePresetAction);
    settingMenu->addAction(loadPresetAction);
    settingMenu->addAction(reconnectAction);
    helpMenu->addAction(contactUsAction);
    windowMenu->addAction(screenExchangeAction);
    windowMenu->addAction(measurementsAction);
    windowMenu->addAction(saveFrameAction);
    menuBar_->addMenu(settingMenu);
    menuBar_->addMenu(windowMenu);
    menuBar_->addMenu(helpMenu);
    setMenuBar(menuBar_);

    // Reconnect listens to toggled, so a tick changed by code also reaches its slot. Every other
    // entry listens to clicked.
    connect(developerModeButton, &QPushButton::clicked, this, &Quorin_Interface::DevelopModeSlot);
    connect(contactUsButton, &QPushButton::clicked, this, &Quorin_Interface::ConnectUs);
    connect(screenExchangeButton, &QPushButton::clicked, this, &Quorin_Interface::toggleFullscreen);
    connect(calibrationButton, &QPushButton::clicked, this, &Quorin_Interface::on_Calibration_click);
    connect(defectCorrectionButton, &QPushButton::clicked, this,
            &Quorin_Interface::on_DefectCorrection_click);
    connect(measurementsButton, &QPushButton::clicked, this, &Quorin_Interface::showMeasurements);
    connect(saveFrameButton, &QPushButton::clicked, this, &Quorin_Interface::saveFrame);
    connect(savePresetButton, &QPushButton::clicked, this, &Quorin_Interface::savePreset);
    connect(loadPresetButton, &QPushButton::clicked, this, &Quorin_Interface::loadPreset);
    connect(reconnectButton, &QPushButton::toggled, this, &Quorin_Interface::setReconnectAutomatically);
    connect(pictureButton, &QPushButton::clicked, this, &Quorin_Interface::on_Picture_click);
    // The developer gate is reached by its hidden entry and Ctrl+Shift+D; "Language" has no handler.
    developerModeButton->hide();
}

// Uses the screen under the mouse pointer, not the screen holding the window. Over no screen it
// gives nullopt, and toggleFullscreen then keeps the width and height it had before.
std::optional<QRect> Quorin_Interface::screenUnderPointer() const {
    if (QScreen* screen = QGuiApplication::screenAt(QCursor::pos()))
        return screen->geometry();
    return std::nullopt;
}

// Moves each panel to the layout's rectangle and stores displaySize. redrawLastImage uses
// displaySize as the side of the square picture. The colour bar and the picture panel are placed
// from the same layout.
void Quorin_Interface::applyLayout(const PanelLayout& layout) {
    label->setGeometry(layout.label);
    widget_func1->setGeometry(layout.widget_func1);
    widget_func->setGeometry(layout.widget_func);
    widget_7->setGeometry(layout.widget_7);
    password_input->setGeometry(layout.password_input);
    savelayout->setGeometry(layout.savelayout);
    widget_2->setGeometry(layout.widget_2);
    displaySize = layout.displaySize;
    placeColourBar(layout);
}

// A running capture redraws with its next frame; a stopped one shows its last picture at the new size.
void Quorin_Interface::redrawLastImage() {
    // While capturing, the next frame redraws the picture. With no picture kept there is nothing
    // to scale.
    if (captureRunning() || lastImage.isNull())
        return;
    // The image is stretched to a square, ignoring aspect ratio and without smoothing: a 256 × 128
    // image at displaySize 600 becomes 600 × 600.
    label->setPixmap(QPixmap::fromImage(
        lastImage.scaled(displaySize, displaySize, Qt::IgnoreAspectRatio, Qt::FastTransformation)));
    showColourBar(lastImage);
}

// The window's size is fixed, and a window manager that honours that would keep a full-screen window
// at 1228 × 664 with the panels of the larger layouts outside it. Full screen lifts the limits;
// leaving it puts them back.
void Quorin_Interface::enterFullscreen() {
    // The limits are saved before they are cleared, so leaveFullscreen can put back exactly these.
    sizeLimitsBeforeFullscreen = {minimumSize(), maximumSize()};
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    showFullScreen();
    // screenHeight was just set by toggleFullscreen. When fullScreenLayout has no layout for that
    // height, the panels keep their current places inside the full-screen window.
    if (const std::optional<PanelLayout> layout = fullScreenLayout(screenHeight))
        applyLayout(*layout);
    redrawLastImage();
}

void Quorin_Interface::leaveFullscreen() {
    // The panels and picture go back to the normal layout before the window leaves full screen.
    applyLayout(normalLayout());
    redrawLastImage();
    showNormal();
    // Only enterFullscreen sets the saved limits. Leaving without having entered through it
    // therefore leaves the limits as they are, and reset stops a second leave from applying them
    // again.
    if (sizeLimitsBeforeFullscreen) {
        setMinimumSize(sizeLimitsBeforeFullscreen->first);
        setMaximumSize(sizeLimitsBeforeFullscreen->second);
        sizeLimitsBeforeFullscreen.reset();
    }
}

void Quorin_Interface::toggleFullscreen() {
    if (const std::optional<QRect> screen = screenUnderPointer()) {
        // right − left + 1 and bottom − top + 1, in logical pixels
        screenWidth = screen->width();
        screenHeight = screen->height();
        qDebug().noquote() << "当前显示器宽度：" << screenWidth;
        qDebug().noquote() << "当前显示器高度：" << screenHeight;
    }
    // The same menu entry enters or leaves, decided by the window's current state.
    if (isFullScreen())
        leaveFullscreen();
    else
        enterFullscreen();
    // Clicking a button inside a widget action does not trigger the action, so the menu is closed
    // here itself.
    windowMenu->close();
}

void Quorin_Interface::showMeasurements() {
    showOnScreen(measurementsWindow);
    windowMenu->close();
}

QRect Quorin_Interface::availableScreenArea() const {
    // Gives an empty rectangle when the window has no screen, and showOnScreen then skips
    // placement.
    const QScreen* shown = screen();
    return shown ? shown->availableGeometry() : QRect();
}

// Brings another window forward at a size its layout accepts. It first polishes the window and
// activates its layout, so minimumSizeHint already reflects that layout before the window is
// shown. A window the user has moved keeps its geometry; any other is centred over this one.
// Either way it is grown to at least the minimum.
void Quorin_Interface::showOnScreen(QWidget* other) {
    // The size its layout will insist on once shown.
    other->ensurePolished();
    if (QLayout* layout = other->layout())
        layout->activate();
    const QSize minimum = other->minimumSize().expandedTo(other->minimumSizeHint());
    QRect wanted =
        other->testAttribute(Qt::WA_Moved) ? other->geometry() : centredOver(other->size(), geometry());
    wanted.setSize(wanted.size().expandedTo(minimum));
    // The window manager frames the other window as it frames this one.
    const QRect frame = frameGeometry(), client = geometry();
    // Each margin is the gap between frame and client area: frame top 50 and client top 80 give a
    // top margin of 30.
    const QMargins margins(client.left() - frame.left(), client.top() - frame.top(),
                           frame.right() - client.right(), frame.bottom() - client.bottom());
    if (const QRect available = availableScreenArea(); !available.isEmpty())
        other->setGeometry(placedOnScreen(wanted, margins, available, minimum));
    // show, raise and activate together bring the window forward even when it is already open.
    other->show();
    other->raise();
    other->activateWindow();
}

void Quorin_Interface::keyPressEvent(QKeyEvent* event) {
    // Every key except Escape goes to the base class. Escape outside full screen is consumed and
    // does nothing.
    if (event->key() != Qt::Key_Escape) {
        QMainWindow::keyPressEvent(event);
        return;
    }
    if (isFullScreen())
        leaveFullscreen();
}
