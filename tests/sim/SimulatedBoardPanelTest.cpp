/*
 * Checks that SimulatedBoardPanel, a Qt widget, both shows and changes the state of the
 * SimulatedBoard it is given. The test finds each control by object name and drives it by
 * clicking, or by setting it and emitting its signal. Each step is then checked against the
 * board's own accessors.
 */
#include "sim/SimulatedBoardPanel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

using quorin::sim::LightSource;
using quorin::sim::SimulatedBoard;
using quorin::sim::SimulatedBoardPanel;

namespace {
// Looks up a child widget by type and object name; a missing one is reported with its name.
template <typename T> T* child(QWidget& w, const char* name) {
    T* found = w.findChild<T*>(name);
    EXPECT_NE(found, nullptr) << name;
    return found;
}
} // namespace

TEST(SimulatedBoardPanel, DrivesItsBoard) {
    auto board = std::make_shared<SimulatedBoard>("QS2024A001");
    SimulatedBoardPanel panel(board);
    EXPECT_EQ(panel.windowTitle(), "Simulated board");
    EXPECT_TRUE(child<QRadioButton>(panel, "radioScene")->isChecked()); // shows the board as it is

    // Each radio button sets the board's light source. Scene comes last, so the board ends where
    // it began.
    for (auto [name, light] : {std::pair{"radioDark", LightSource::Dark},
                               {"radioFullLight", LightSource::FullLight},
                               {"radioScene", LightSource::Scene}}) {
        child<QRadioButton>(panel, name)->click();
        EXPECT_EQ(board->lightSource(), light) << name;
    }

    auto* unplug = child<QPushButton>(panel, "pushButtonUnplug");
    auto* plugBack = child<QPushButton>(panel, "pushButtonPlugBack");
    // Plug-back is disabled while the board is plugged in, and unplug is disabled while it is out.
    EXPECT_FALSE(plugBack->isEnabled());
    unplug->click();
    EXPECT_FALSE(board->isPlugged());
    EXPECT_FALSE(unplug->isEnabled());
    plugBack->click();
    EXPECT_TRUE(board->isPlugged());

    // The board comes back with its power-on defaults, or with the GOA mode it was given.
    auto* defaults = child<QCheckBox>(panel, "checkBoxPowerOnDefaults");
    EXPECT_TRUE(defaults->isChecked()); // as the bus-powered board comes back
    for (const bool powerOnDefaults : {true, false}) {
        defaults->setChecked(powerOnDefaults);
        std::uint64_t session = 0;
        // Opens a host session directly on the board. Each pass needs a new session because the
        // previous pass ended with an unplug.
        ASSERT_TRUE(board->hostOpen(session));
        // A mode select with payload 0x01 and checksum 0x01, followed by the apply frame, all in
        // one write.
        const std::uint8_t goa[] = {0xFF, 0xAA, 0x00, 0xA4, 0x0D, 0xEB, 0x01,
                                    0x01, 0xFF, 0xAA, 0x01, 0x00, 0x0D, 0xEB};
        ASSERT_EQ(board->hostWrite(session, goa, sizeof goa), FT_OK);
        ASSERT_EQ(board->mode(), quorin::sim::goaMode);
        unplug->click();
        plugBack->click();
        // With the box checked the board comes back in SCAN mode; unchecked, it keeps the GOA mode
        // it was given.
        EXPECT_EQ(board->mode(), powerOnDefaults ? quorin::sim::scanMode : quorin::sim::goaMode);
    }

    auto* ignored = child<QComboBox>(panel, "comboBoxIgnoredPacket");
    EXPECT_EQ(ignored->currentText(), "no packet");
    ignored->setCurrentIndex(ignored->findData(0xA1));
    // setCurrentIndex does not emit activated, which Qt emits only for user choices, so the test
    // emits it by hand.
    emit ignored->activated(ignored->currentIndex());
    EXPECT_EQ(board->ignoredPacket(), 0xA1);
    board->setIgnoredPacket(0);
    // The board was changed directly rather than through the panel, and refresh copies its state
    // back into the combo box.
    panel.refresh();
    EXPECT_EQ(ignored->currentText(), "no packet");

    auto* stall = child<QPushButton>(panel, "pushButtonStall");
    stall->click();
    EXPECT_TRUE(board->isStalled());
    stall->click();
    EXPECT_FALSE(board->isStalled());

    auto* defects = child<QCheckBox>(panel, "checkBoxDefects");
    EXPECT_TRUE(defects->isChecked()) << "a board starts with the typical defects";
    // Unchecking clears the defect list, and checking again restores the typical set.
    defects->click();
    EXPECT_TRUE(board->defects().empty());
    defects->click();
    EXPECT_EQ(board->defects(), quorin::sim::PanelDefects::typical());
}
