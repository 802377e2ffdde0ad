// The developer window: register-level access to the board (ADC, frame rate, DAC, GOA and SCAN
// timing, the GOA/SCAN mode and the read-back of the parameter block).
#pragma once

#include "device/CommandFrames.h"
#include "device/ftd2xx.h"

#include <QString>
#include <QWidget>

#include <array>
#include <memory>
#include <optional>
#include <span>

class QLineEdit;
class QMenu;
namespace quorin {
class BoardSession;
}
class QMenuBar;
class QPushButton;
class QWidgetAction;
struct DeveloperForm;

class Developer_Mode : public QWidget {
    Q_OBJECT
public:
    explicit Developer_Mode(QWidget* parent = nullptr);
    ~Developer_Mode() override;

    // The integration time INT0 in microseconds as typed; 0 when empty or not a whole number. What the
    // board holds is the board session's (a typed value converts nothing until the board takes it).
    int integrationTime() const;

    // What became of a board write: sent, refused before sending (the operator was told why), or
    // failed in the driver.
    enum class Sent { Done, Refused, Failed };

    // Writes the current range's preset (1 to 4) into the ADC and frame-rate fields, then sends the
    // ADC packet, derives the timing fields and sends the SCAN and GOA packets, each step as its button
    // does but without telling the operator of a failed write: the caller does, once. Failed when any
    // packet failed, else Refused when any step refused. Other numbers do nothing (Refused).
    Sent rangePreset(int range);

    // The ADC and frame-rate fields as typed, and the mode chosen: what a preset keeps of this window.
    struct Fields {
        QString int0, int1, cfgReg, frameRate;
        quorin::BoardMode mode = quorin::BoardMode::Scan;
    };
    Fields fields() const;
    // A preset's developer setting: each part given is written into its fields and sent as its button
    // does (the ADC; the frame rate's derived SCAN and GOA timing; the mode), without telling the
    // operator of a failed write. The worst outcome, as rangePreset.
    struct Setting {
        std::optional<std::array<QString, 3>> adc; // INT0, INT1, CFG_REG
        std::optional<QString> frameRate;
        std::optional<quorin::BoardMode> mode;
    };
    Sent applySetting(const Setting& setting);

    // The board this window works on: every board write and read-back of the window goes through its
    // session. The handle and status are views of it (null and FT_OK without one).
    void setBoard(quorin::BoardSession* board) { board_ = board; }
    FT_HANDLE deviceHandle() const;
    FT_STATUS lastStatus() const;

public slots:
    void on_ADCConfig_Clicked();
    void on_DACConfig_Clicked();
    void on_GOAConfig_Clicked();
    void on_SCANConfig_Clicked();
    void on_ReadParam_Clicked();
    void on_ModeSwitch_Clicked();
    void on_FREQConfig_Clicked();
    // Lists one complete 256-byte parameter block and writes its values into the fields.
    void analyParam(UCHAR* data);
    void on_ClientMode_Clicked() {}
    void on_Language_Clicked() {}
    void on_Connect_Clicked() {}
    void on_About_Clicked() {}

private:
    void buildMenuBar();
    // The board operations behind the buttons.
    Sent sendAdc();
    Sent sendDac();
    Sent sendGoa();
    Sent sendScan();
    Sent sendMode();
    bool deriveTimingFields();
    // Through the board session; a capture that owns the link refuses it with the operator told.
    Sent applyToBoard(std::span<const std::uint8_t> packet);
    // "Cannot reach the board" for a write that failed.
    static void report(Sent sent);
    static Sent worstOf(std::span<const Sent> steps);
    // Shows "Access prohibited during operation" and answers true while a capture runs.
    bool refusedDuringCapture() const;
    // Not during a capture, and not while any of `fields` is empty (then `emptyMessage` is shown).
    bool readyToSend(std::span<QLineEdit* const> fields, const QString& emptyMessage) const;
    QLineEdit* timingField(int number) const;

    QMenuBar* menuBar = nullptr;
    QMenu* settingMenu = nullptr;
    QMenu* helpMenu = nullptr;
    QWidgetAction* clientModeAction = nullptr;
    QWidgetAction* aboutAction = nullptr;
    QWidgetAction* languageAction = nullptr;
    QWidgetAction* contactAction = nullptr;
    QPushButton* clientModeButton = nullptr;
    QPushButton* aboutButton = nullptr;
    QPushButton* languageButton = nullptr;
    QPushButton* contactButton = nullptr;
    std::unique_ptr<DeveloperForm> ui;
    quorin::BoardSession* board_ = nullptr;
};

// The class the main window creates; it paints the window's background.
class DevelopView : public Developer_Mode {
    Q_OBJECT
public:
    using Developer_Mode::Developer_Mode;

protected:
    void paintEvent(QPaintEvent* event) override;
};
