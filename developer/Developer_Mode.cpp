/*
 * Builds the developer window and turns its fields and buttons into board writes. The constructor
 * builds the menu bar, lays out the generated form and connects each register button to its slot.
 * Every send returns a Sent outcome, and only report turns a Failed outcome into a message.
 * rangePreset and applySetting write preset text into the fields and then run the same sends as
 * the buttons. worstOf folds their outcomes into one, so the caller reports a failure once.
 * DevelopView fills the background and then lets the base class paint.
 */
#include "developer/Developer_Mode.h"

#include "developer/DeveloperForm.h"
#include "developer/DeveloperStyle.h"
#include "device/CommandFrames.h"
#include "device/PacketTrace.h"
#include "device/TimingPackets.h"
#include "dialogs/OperatorDialogs.h"
#include "runstate/RunningDataManager.h"

#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QWidgetAction>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

Developer_Mode::Developer_Mode(QWidget* parent) : QWidget(parent), ui(std::make_unique<DeveloperForm>()) {
    buildMenuBar();
    ui->setupUi(this);

    connect(ui->pushButton_readparam, &QPushButton::clicked, this, &Developer_Mode::on_ReadParam_Clicked);
    connect(ui->pushButton_adc, &QPushButton::clicked, this, &Developer_Mode::on_ADCConfig_Clicked);
    connect(ui->pushButton_dac, &QPushButton::clicked, this, &Developer_Mode::on_DACConfig_Clicked);
    connect(ui->pushButton_goa, &QPushButton::clicked, this, &Developer_Mode::on_GOAConfig_Clicked);
    connect(ui->pushButton_scan, &QPushButton::clicked, this, &Developer_Mode::on_SCANConfig_Clicked);
    connect(ui->pushButton_switch, &QPushButton::clicked, this, &Developer_Mode::on_ModeSwitch_Clicked);
    connect(ui->pushButton_Frame, &QPushButton::clicked, this, &Developer_Mode::on_FREQConfig_Clicked);
}

Developer_Mode::~Developer_Mode() = default;

void Developer_Mode::buildMenuBar() {
    menuBar = new QMenuBar(this);
    menuBar->setObjectName(QStringLiteral("menuBar"));
    menuBar->setStyleSheet(developerstyle::menuBar);
    // Fixed geometry rather than a layout: the bar spans 948 pixels along the top and is 28 high.
    menuBar->setGeometry(0, 0, 948, 28);
    settingMenu = menuBar->addMenu(QStringLiteral("    Setting    "));
    helpMenu = menuBar->addMenu(QStringLiteral("    Help    "));

    // Each menu item is a flat push button wrapped in a QWidgetAction that the menu owns. The
    // button's clicked signal, not the action, runs the slot. The action and button are stored
    // through the reference parameters into the member pointers.
    auto entry = [this](QMenu* menu, const QString& text, QWidgetAction*& action, QPushButton*& button,
                        void (Developer_Mode::*slot)()) {
        button = new QPushButton(text);
        button->setFlat(true);
        button->setStyleSheet(developerstyle::menuButton);
        action = new QWidgetAction(menu);
        action->setDefaultWidget(button);
        menu->addAction(action);
        connect(button, &QPushButton::clicked, this, slot);
    };
    entry(settingMenu, QStringLiteral("Client  Mode"), clientModeAction, clientModeButton,
          &Developer_Mode::on_ClientMode_Clicked);
    entry(settingMenu, QStringLiteral("About"), aboutAction, aboutButton, &Developer_Mode::on_About_Clicked);
    entry(helpMenu, QStringLiteral("Language"), languageAction, languageButton,
          &Developer_Mode::on_Language_Clicked);
    entry(helpMenu, QStringLiteral("Contact Us"), contactAction, contactButton,
          &Developer_Mode::on_Connect_Clicked);
}

int Developer_Mode::integrationTime() const {
    return ui->lineEdit_int0->text().toInt();
}

bool Developer_Mode::refusedDuringCapture() const {
    // With no capture running, nothing is shown and the write may go ahead. Otherwise the message
    // is shown here, so callers only return Refused.
    if (!RunningDataManager::instance()->sharedVariable())
        return false;
    quorin::dialogs::message(QStringLiteral("Access prohibited during operation"));
    return true;
}

QLineEdit* Developer_Mode::timingField(int number) const {
    // The object name decides the page. A number from scanFirstField up to, but not including,
    // scanFirstField + scanValueCount is looked up on tab_2. Any other number, including
    // scanFirstField + scanValueCount itself, is looked up on tab. A name with no matching line
    // edit on that page gives null.
    const bool scan =
        number >= quorin::scanFirstField && number < quorin::scanFirstField + quorin::scanValueCount;
    QWidget* page = scan ? ui->tab_2 : ui->tab;
    return page->findChild<QLineEdit*>(QStringLiteral("lineEdit_%1").arg(number));
}

Developer_Mode::Sent Developer_Mode::rangePreset(int range) {
    const auto preset = quorin::rangePresetTexts(range);
    // rangePresetTexts has no preset for this range, so no field is touched and nothing is sent.
    if (!preset)
        return Sent::Refused;
    auto text = [](std::string_view s) { return QString::fromLatin1(s.data(), static_cast<int>(s.size())); };
    ui->lineEdit_int0->setText(text(preset->int0));
    ui->lineEdit_int1->setText(text(preset->int1));
    ui->lineEdit_cfgreg->setText(text(preset->cfgReg));
    ui->lineEdit_frame->setText(text(preset->frame));
    quorin::writeTrace(std::to_string(range) + "\n");

    // The four steps run in this fixed order, and each one runs even when an earlier step failed
    // or refused.
    const Sent adc = sendAdc();
    const bool derived = deriveTimingFields();
    const Sent scan = sendScan();
    const Sent goa = sendGoa();
    // The derivation's bool becomes Done or Refused so that it folds with the packet outcomes. For
    // example, {Done, Refused, Done, Done} gives Refused.
    const std::array steps{adc, derived ? Sent::Done : Sent::Refused, scan, goa};
    return worstOf(steps);
}

// Failed outranks Refused, and Refused outranks Done. {Done, Refused, Failed} gives Failed, and an
// empty span gives Done.
Developer_Mode::Sent Developer_Mode::worstOf(std::span<const Sent> steps) {
    for (Sent worst : {Sent::Failed, Sent::Refused})
        if (std::find(steps.begin(), steps.end(), worst) != steps.end())
            return worst;
    return Sent::Done;
}

Developer_Mode::Fields Developer_Mode::fields() const {
    return {ui->lineEdit_int0->text(), ui->lineEdit_int1->text(), ui->lineEdit_cfgreg->text(),
            ui->lineEdit_frame->text(),
            ui->radioGOA->isChecked() ? quorin::BoardMode::Goa : quorin::BoardMode::Scan};
}

// The parts are applied in a fixed order: ADC, then frame rate, then mode. An absent part leaves
// its fields untouched and adds no step, so an empty Setting returns Done.
Developer_Mode::Sent Developer_Mode::applySetting(const Setting& setting) {
    std::vector<Sent> steps;
    if (setting.adc) {
        ui->lineEdit_int0->setText((*setting.adc)[0]);
        ui->lineEdit_int1->setText((*setting.adc)[1]);
        ui->lineEdit_cfgreg->setText((*setting.adc)[2]);
        steps.push_back(sendAdc());
    }
    if (setting.frameRate) {
        ui->lineEdit_frame->setText(*setting.frameRate);
        // A frame rate adds three outcomes: the derivation's, then the SCAN send's, then the GOA
        // send's.
        steps.push_back(deriveTimingFields() ? Sent::Done : Sent::Refused);
        steps.push_back(sendScan());
        steps.push_back(sendGoa());
    }
    if (setting.mode) {
        (*setting.mode == quorin::BoardMode::Goa ? ui->radioGOA : ui->radioSCAN)->setChecked(true);
        steps.push_back(sendMode());
    }
    return worstOf(steps);
}

void Developer_Mode::report(Sent sent) {
    // A Refused step has already shown its own message, so only a failed driver write is reported
    // here.
    if (sent == Sent::Failed)
        quorin::dialogs::message(QStringLiteral("Cannot reach the board"));
}

void Developer_Mode::on_ModeSwitch_Clicked() {
    report(sendMode());
}

Developer_Mode::Sent Developer_Mode::sendMode() {
    if (refusedDuringCapture())
        return Sent::Refused;
    // The mode is read from the radio buttons at send time: GOA when radioGOA is checked,
    // otherwise SCAN.
    const auto mode = ui->radioGOA->isChecked() ? quorin::BoardMode::Goa : quorin::BoardMode::Scan;
    return applyToBoard(quorin::modeSelectCommand(mode));
}

void DevelopView::paintEvent(QPaintEvent* event) {
    // A plain warm background: the splash picture would only compete with the register panels.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), QColor(0xF8, 0xF4, 0xEF));
    // The painter is ended before the base class paints, because Qt lets only one painter work on
    // a device at a time.
    painter.end();
    Developer_Mode::paintEvent(event);
}
