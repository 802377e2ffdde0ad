/*
 * Builds a window for one shared SimulatedBoard whose controls write straight to the board: radio
 * buttons set the light source, buttons unplug, plug back or stall it, a combo box picks the
 * configuration packet it drops, and a check box switches the panel defects. Once the widgets
 * exist, the constructor calls refresh, which reads the board back into the controls. unplug and
 * plugBack call refresh too, so the enabled buttons follow the plugged state. While refresh sets
 * the stall and defects controls, their signals are blocked so that showing the state does not
 * write it back.
 */
#include "sim/SimulatedBoardPanel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace quorin::sim {

SimulatedBoardPanel::SimulatedBoardPanel(std::shared_ptr<SimulatedBoard> board, QWidget* parent)
    : QWidget(parent), board_(std::move(board)) {
    setWindowTitle("Simulated board");
    setObjectName("SimulatedBoardPanel");

    auto* light = new QGroupBox("Light source");
    auto* lightLayout = new QVBoxLayout(light);
    // The three buttons all land in the one group box, so as siblings they exclude each other and
    // at most one is checked.
    const auto addLight = [&](const char* text, const char* name, LightSource source) {
        auto* button = new QRadioButton(text);
        button->setObjectName(name);
        lightLayout->addWidget(button);
        connect(button, &QRadioButton::toggled, this, [this, source](bool on) {
            // toggled fires for the button going off as well as the one going on, so only the one
            // going on sets the source.
            if (on)
                board_->setLightSource(source);
        });
        return button;
    };
    dark_ = addLight("Dark", "radioDark", LightSource::Dark);
    scene_ = addLight("Scene", "radioScene", LightSource::Scene);
    fullLight_ = addLight("Full light", "radioFullLight", LightSource::FullLight);

    unplug_ = new QPushButton("Unplug");
    unplug_->setObjectName("pushButtonUnplug");
    plugBack_ = new QPushButton("Plug back");
    plugBack_->setObjectName("pushButtonPlugBack");
    stall_ = new QPushButton("Stall");
    stall_->setObjectName("pushButtonStall");
    stall_->setCheckable(true);
    connect(unplug_, &QPushButton::clicked, this, &SimulatedBoardPanel::unplug);
    connect(plugBack_, &QPushButton::clicked, this, &SimulatedBoardPanel::plugBack);
    connect(stall_, &QPushButton::toggled, this, [this](bool on) { board_->setStalled(on); });

    powerOnDefaults_ = new QCheckBox("Comes back with power-on defaults");
    powerOnDefaults_->setObjectName("checkBoxPowerOnDefaults");
    // Ticked by default, to match plugBack's default of Comeback::PowerOnDefaults.
    powerOnDefaults_->setChecked(true); // the board is powered from the bus

    ignored_ = new QComboBox;
    ignored_->setObjectName("comboBoxIgnoredPacket");
    // Each item carries its packet type as data; 0 tells the board to take every packet.
    for (const auto& [text, type] : {std::pair{"no packet", 0x00},
                                     {"ADC (A0)", 0xA0},
                                     {"voltages (A1)", 0xA1},
                                     {"GOA (A2)", 0xA2},
                                     {"SCAN (A3)", 0xA3},
                                     {"mode select (A4)", 0xA4}})
        ignored_->addItem(text, type);
    // activated fires only on a user's choice, so refresh's setCurrentIndex does not write the
    // packet back to the board.
    connect(ignored_, QOverload<int>::of(&QComboBox::activated), this,
            [this] { board_->setIgnoredPacket(static_cast<std::uint8_t>(ignored_->currentData().toInt())); });

    // Switches between the typical set of dead, hot and noisy pixels and lines and a flawless panel.
    defects_ = new QCheckBox("Panel defects");
    defects_->setObjectName("checkBoxDefects");
    connect(defects_, &QCheckBox::toggled, this,
            [this](bool on) { board_->setDefects(on ? PanelDefects::typical() : PanelDefects{}); });

    auto* faults = new QHBoxLayout;
    faults->addWidget(unplug_);
    faults->addWidget(plugBack_);
    faults->addWidget(stall_);
    auto* ignoring = new QHBoxLayout;
    ignoring->addWidget(new QLabel("Ignores"));
    ignoring->addWidget(ignored_, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QString::fromStdString("Board " + board_->serial())));
    layout->addWidget(light);
    layout->addWidget(defects_);
    layout->addLayout(faults);
    layout->addWidget(powerOnDefaults_);
    layout->addLayout(ignoring);
    // Without this the controls would start unset instead of showing the board's light source,
    // plugged state, stall and defects.
    refresh();
}

void SimulatedBoardPanel::refresh() {
    const LightSource light = board_->lightSource();
    (light == LightSource::Dark    ? dark_
     : light == LightSource::Scene ? scene_
                                   : fullLight_)
        ->setChecked(true);
    const bool plugged = board_->isPlugged();
    // Exactly one of the two buttons is enabled: Unplug while plugged, Plug back while not.
    unplug_->setEnabled(plugged);
    plugBack_->setEnabled(!plugged);
    const QSignalBlocker quiet(stall_); // showing the state must not change it
    stall_->setChecked(board_->isStalled());
    // findData gives -1 for a type the list lacks, so a board told to ignore, say, 0xA7 from
    // elsewhere shows index 0, "no packet".
    ignored_->setCurrentIndex(std::max(0, ignored_->findData(int{board_->ignoredPacket()})));
    const QSignalBlocker quietDefects(defects_);
    // Ticked when the board has any defect at all, not only when it has the typical set.
    defects_->setChecked(!board_->defects().empty());
}

void SimulatedBoardPanel::unplug() {
    board_->unplug();
    refresh();
}

void SimulatedBoardPanel::plugBack() {
    // An unticked box brings the board back holding the configuration it had.
    board_->plugBack(powerOnDefaults_->isChecked() ? Comeback::PowerOnDefaults
                                                   : Comeback::KeepsConfiguration);
    refresh();
}

} // namespace quorin::sim
