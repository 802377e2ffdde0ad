// The main window: its form, menu bar, full-screen layouts and the slots of every operator control.
// The class is split over several files by concern (app/README.md lists them).
#pragma once

#include "acquisition/Orientation.h"
#include "app/FullScreenLayouts.h"
#include "controls/SettingsModel.h"
#include "session/Preset.h"

#include <QImage>
#include <QKeyEvent>
#include <QMainWindow>
#include <QStringList>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QCheckBox;
class QCloseEvent;
class QComboBox;
class QFormLayout;
class QFrame;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QPaintEvent;
class QPushButton;
class QRadioButton;
class QRegularExpressionValidator;
class QScrollArea;
class QTimer;
class QVBoxLayout;
class QWidgetAction;
class ColourBar;
class Quorin_VideoThread;
namespace quorin {
class BoardSession;
enum class Reference;
struct ReferenceStamp;
} // namespace quorin
namespace quorin::measure {
class MeasurementsWindow;
struct PixelHealth;
} // namespace quorin::measure

class Quorin_Interface : public QMainWindow {
    Q_OBJECT
public:
    explicit Quorin_Interface(QWidget* parent = nullptr);
    ~Quorin_Interface() override;

    // The capture of the window's board (its session's): closeStation stops it before the window goes.
    Quorin_VideoThread* acquisitionThread() const { return videoThread; }

    // The defect mask the picture is corrected with while "Defect correction" is on: 65,536 bytes in the
    // board's pixel order, each pixel's class code (PixelHealth::defectMask; 0 for a good pixel). Empty
    // while it is off. An HDF5 recording stores it beside its frames.
    std::vector<std::uint8_t> defectMaskInUse() const;

public slots:
    void on_Open_Close_click();
    void keyPressEvent(QKeyEvent* event) override;
    void on_TFTConfig_click();
    void on_Capture_click();
    void on_Calibration_click();
    void on_DefectCorrection_click();
    void on_Save_click();
    void DevelopModeSlot();
    void ConnectUs();
    void on_Password_close_click();
    void on_Password_ok_click();
    void on_Password_look_click();
    void on_Save_layout_dismiss_click();
    void on_Save_confirm_click();
    void on_Chip_switch();
    void on_Choice_Path_click();
    void onCurrentSetting();
    void on_GetMax();
    void on_GetMin();
    void showuilabel(QImage Qtemp);
    void savepic(QImage Qtemp);
    void on_Mirror_click();
    void on_Rotate_click();
    void threadSaveDialog();
    void threadSetMaxMinDialog();
    void threadReferenceProgress(bool fullOn, int frames);
    void threadRecordingLost();
    void saveFrame();
    void threadBoardLost(bool captureWanted);
    void threadBoardSilence(bool silent);
    void toggleFullscreen();
    void savePreset();
    void loadPreset();
    void watchBoard();
    void setReconnectAutomatically(bool on);
    void on_Picture_click();
    void applyPictureSettings();
    void on_FromFrame_click();

protected:
    void closeEvent(QCloseEvent* event) override;

    // Geometry of the screen under the mouse pointer, or none. Tests override it to choose a screen.
    virtual std::optional<QRect> screenUnderPointer() const;
    // The part of the window's screen other windows may take (without panels and docks). Tests
    // override it to choose a screen.
    virtual QRect availableScreenArea() const;
    // Shows a window of the station beside this one, wholly on the screen: first over the middle of
    // this one, later where the operator left it, moved back onto the screen where it is not.
    void showOnScreen(QWidget* other);

    // While true, pictures arriving from the acquisition thread are ignored.
    bool displayFrozen = true;

    // Save options: the N of the last confirmed recording, and the last data export whose failures
    // the operator has been told of.
    int saveNumber = 0;
    int reportedExport = 0;
    // The status line as it was before "No data from the board" replaced it.
    QString statusBeforeSilence;
    bool closeRequested = false;

    // While `awaitingBoard` the board opened last has been lost, and watchBoard brings it back when
    // it is listed again, resuming the capture if one was running.
    bool awaitingBoard = false;
    bool resumeAfterRestore = false;
    QTimer* boardWatch = nullptr; // watchBoard, once a second

    // Menu bar.
    QMenuBar* menuBar_ = nullptr;
    QMenu* settingMenu = nullptr;
    QMenu* windowMenu = nullptr;
    QMenu* helpMenu = nullptr;
    QWidgetAction* developerModeAction = nullptr;
    QWidgetAction* calibrationAction = nullptr;
    QWidgetAction* languageAction = nullptr;
    QWidgetAction* contactUsAction = nullptr;
    QWidgetAction* screenExchangeAction = nullptr;
    QWidgetAction* measurementsAction = nullptr;
    QWidgetAction* defectCorrectionAction = nullptr;
    QWidgetAction* saveFrameAction = nullptr;
    QWidgetAction* savePresetAction = nullptr;
    QWidgetAction* loadPresetAction = nullptr;
    QWidgetAction* reconnectAction = nullptr;
    QWidgetAction* pictureAction = nullptr;
    QPushButton* developerModeButton = nullptr;
    QPushButton* calibrationButton = nullptr;
    QPushButton* languageButton = nullptr;
    QPushButton* contactUsButton = nullptr;
    QPushButton* screenExchangeButton = nullptr;
    QPushButton* measurementsButton = nullptr;
    QPushButton* defectCorrectionButton = nullptr; // checkable: on while the picture is corrected
    QPushButton* saveFrameButton = nullptr;
    QPushButton* savePresetButton = nullptr;
    QPushButton* loadPresetButton = nullptr;
    QPushButton* reconnectButton = nullptr; // "Reconnect automatically", checkable
    QPushButton* pictureButton = nullptr;   // "Picture": shows or hides the picture panel

    // The picture panel (grey levels or currents, colour map, contrast, averaging, dark subtraction) and
    // the colour bar beside a currents picture.
    QWidget* picturePanel = nullptr;
    QPushButton* pushButton_pictureClose = nullptr;
    QRadioButton* radioGreyLevels = nullptr;
    QRadioButton* radioCurrents = nullptr;
    QComboBox* comboColourMap = nullptr;
    QRadioButton* radioContrastAuto = nullptr;
    QRadioButton* radioContrastFixed = nullptr;
    QLineEdit* lineEdit_contrastLow = nullptr;
    QLineEdit* lineEdit_contrastHigh = nullptr;
    QPushButton* pushButton_fromFrame = nullptr;
    QComboBox* comboAveraging = nullptr;
    QCheckBox* checkBox_subtractDark = nullptr;
    ColourBar* colourBar = nullptr;

    // Form: picture and overlay panels.
    QLabel* label = nullptr;
    QWidget* widget = nullptr;
    QWidget* password_input = nullptr;
    QLabel* label_4 = nullptr;
    QLineEdit* lineEdit_password = nullptr;
    QPushButton* pushButton_password_ok = nullptr;
    QPushButton* pushButton_look_password = nullptr;
    QPushButton* pushButton_password_close = nullptr;

    // Form: function panel.
    QWidget* widget_func = nullptr;
    QVBoxLayout* verticalLayout_7 = nullptr;
    QGridLayout* gridLayout = nullptr;
    QComboBox* comboBox = nullptr;
    QWidget* widget_10 = nullptr;
    QWidget* widget_11 = nullptr;
    QLabel* label_save = nullptr;
    QPushButton* pushButton_5 = nullptr;
    QPushButton* pushButton_2 = nullptr;
    QPushButton* pushButton = nullptr;
    QPushButton* pushButton_max = nullptr;
    QPushButton* pushButton_low = nullptr;

    // Form: save-options panel.
    QWidget* savelayout = nullptr;
    QPushButton* Buttonsave_dismiss = nullptr;
    QLabel* label_8 = nullptr;
    QLabel* label_9 = nullptr;
    QComboBox* comboBox_3 = nullptr;
    QLabel* label_12 = nullptr;
    QLineEdit* lineEdit_savename = nullptr;
    QLabel* label_11 = nullptr;
    QLineEdit* lineEdit_savepath = nullptr;
    QPushButton* pushButton_choice_path = nullptr;
    QCheckBox* checkBox_Data = nullptr;
    QCheckBox* checkBox_Video = nullptr;
    QCheckBox* checkBox_Picture = nullptr;
    QCheckBox* checkBox_CSV = nullptr;     // the two CSV data files; checked at start
    QCheckBox* checkBox_HDF5 = nullptr;    // the HDF5 recording file
    QCheckBox* checkBox_AsShown = nullptr; // pictures and video as the picture is shown (in colour)
    QPushButton* pushButton_save_confirm = nullptr;

    // Form: running indicator and picture tools.
    QWidget* widget_7 = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QLabel* label_Running = nullptr;
    QPushButton* isRunning = nullptr;
    QWidget* widget_2 = nullptr;
    QHBoxLayout* horizontalLayout_2 = nullptr;
    QPushButton* pushButton_rotate = nullptr;
    QPushButton* pushButton_mirror = nullptr;

    // Form: settings panel, current range and chip type column.
    QWidget* widget_func1 = nullptr;
    QWidget* widget_set1 = nullptr;
    QVBoxLayout* verticalLayout_5 = nullptr;
    QWidget* widget_5 = nullptr;
    QLabel* DevelopMode_2 = nullptr;
    QFrame* ADC_layout_2 = nullptr;
    QWidget* verticalLayoutWidget = nullptr;
    QRadioButton* radioButton = nullptr;
    QRadioButton* radioButton_2 = nullptr;
    QRadioButton* radioButton_3 = nullptr;
    QRadioButton* radioButton_4 = nullptr;
    QPushButton* pushButton_6 = nullptr;
    QWidget* widget_4 = nullptr;
    QLabel* DevelopMode_3 = nullptr;
    QFrame* frame = nullptr;
    QRadioButton* radioSCAN = nullptr;
    QRadioButton* radioGOA = nullptr;
    QPushButton* pushButton_switch = nullptr;

    // Form: settings panel, voltage column. Rows of formLayout_4 in form order.
    QWidget* widget_set2 = nullptr;
    QVBoxLayout* verticalLayout_4 = nullptr;
    QLabel* label_10 = nullptr;
    QFrame* DAC_layout = nullptr;
    QPushButton* pushButton_11 = nullptr;
    QScrollArea* scrollArea = nullptr;
    QWidget* formLayoutWidget_4 = nullptr;
    QFormLayout* formLayout_4 = nullptr;
    QLabel* label_39 = nullptr;
    QLineEdit* lineEdit_38 = nullptr;
    QLabel* label_40 = nullptr;
    QLineEdit* lineEdit_39 = nullptr;
    QLabel* label_45 = nullptr;
    QLineEdit* lineEdit_44 = nullptr;
    QLabel* label_46 = nullptr;
    QLineEdit* lineEdit_45 = nullptr;
    QLabel* label_47 = nullptr;
    QLineEdit* lineEdit_46 = nullptr;
    QLabel* label_48 = nullptr;
    QLineEdit* lineEdit_47 = nullptr;
    QLabel* label_36 = nullptr;
    QLineEdit* lineEdit_35 = nullptr;
    QLabel* label_37 = nullptr;
    QLineEdit* lineEdit_36 = nullptr;
    QLabel* label_38 = nullptr;
    QLineEdit* lineEdit_37 = nullptr;
    QLabel* label_41 = nullptr;
    QLineEdit* lineEdit_40 = nullptr;
    QLabel* label_42 = nullptr;
    QLineEdit* lineEdit_41 = nullptr;
    QLabel* label_43 = nullptr;
    QLineEdit* lineEdit_42 = nullptr;
    QLabel* label_44 = nullptr;
    QLineEdit* lineEdit_43 = nullptr;
    QLabel* label_49 = nullptr;
    QLineEdit* lineEdit_48 = nullptr;
    QLabel* label_50 = nullptr;
    QLineEdit* lineEdit_49 = nullptr;
    QLabel* label_51 = nullptr;
    QLineEdit* lineEdit_50 = nullptr;

    // The window's board: everything the board holds and its capture. The thread object is its
    // capture's.
    std::unique_ptr<quorin::BoardSession> board;
    Quorin_VideoThread* videoThread = nullptr;

    // The "Measurements" window, created hidden and kept for the whole run; it watches `label`.
    quorin::measure::MeasurementsWindow* measurementsWindow = nullptr;

private:
    void setupForm();
    void setupPicturePanel();
    void showPictureView(const quorin::SettingsModel::PictureView& view);
    void showColourBar(const QImage& picture);
    void placeColourBar(const PanelLayout& layout);
    void setupSettingsPanel();
    std::array<QLineEdit*, 6> visibleVoltageFields() const;
    std::array<QWidget*, 20> hiddenVoltageRowWidgets() const; // label and field of each hidden row
    void loadSettings();
    // The sixteen voltage fields in settings-key order, lineEdit_35 first.
    std::array<QLineEdit*, 16> voltageFields() const;
    // Both act only for the source "json", the settings file.
    void fillVoltageEdits(const QString& source);
    void readVoltageEdits(const QString& source);
    void saveSettings();
    void listDevices();
    void createMenuBar();
    void ensureCalibrationDirectory();
    void connectControls();
    void applyLayout(const PanelLayout& layout);
    void enterFullscreen();
    void leaveFullscreen();
    void redrawLastImage();
    void showMeasurements();
    // The panels' board operations behind their buttons, for the buttons and a preset: each tells the
    // operator why it did not reach the board and answers whether it did.
    bool boardTakesSettings() const;
    bool sendVoltages();
    bool sendRange();
    bool switchChip();
    quorin::ChipType checkedChip() const;
    std::array<QRadioButton*, 4> rangeButtons() const; // 150nA … 1nA
    void showVoltageChannels();                        // the voltage fields' tooltips
    // The range and chip selectors as the board holds them, after a change it did not take.
    void showHeldSelection();
    // The preset the panels hold: their voltages, chip and range, and what the board runs with beyond them.
    quorin::BoardPreset panelPreset() const;
    void showPreset(const quorin::BoardPreset& preset);
    // Chip, voltages, range and the developer setting through the panels' operations, in that order;
    // the first that fails ends it, the operator told why.
    bool givePreset(const quorin::BoardPreset& preset);
    // The orientation of the picture on the screen: the one it was made with, or the capture's before
    // any was shown.
    quorin::Orientation shownOrientation() const;
    // The capture start path: picture connections, start protocol, indicator.
    void startCapture();
    // The full capture stop path: stop protocol, apply command, indicator.
    void stopCapture();
    // The open board has gone: its handle is closed, its work ends, and the station waits for it.
    void loseBoard(bool resumeCapture);
    // Reopens the lost board and gives it what it had; false while it is not back.
    bool bringBoardBack();
    // The waiting for a lost board ends without it (another board was opened, or the switch is off).
    void stopAwaitingBoard();
    // Ends the recording and the reference collection the lost board was feeding; returns what the
    // operator is told of them.
    QStringList endWorkInProgress();
    // The progress bar hidden and empty, the reference buttons enabled: no recording runs.
    void resetProgressBar();
    // Indicator, button text and both capture flags from the loop's capture state.
    void showCaptureState();
    // The window was closed while data files were still being written: it closes once they are.
    void closeWhenExported();
    // A finished reference is in use; the pixel health of the latest pair follows.
    void referenceTaken(bool darkTaken);
    void evaluatePixelHealth();
    void usePixelHealth(std::shared_ptr<const quorin::measure::PixelHealth> health, const QString& origin);
    // The status line: `outcome`, and below it the settings the references in use were taken at where
    // they differ from those in force.
    void showReferenceMismatch(const QString& outcome);
    // The level maps come from references (loaded or taken), not the defaults: "Calibration" is
    // checked, and its next click resets them.
    bool referencesInUse() const;
    void showCalibrationState();
    // A reference file to switch "Calibration" on with is in the Calibration directory.
    static bool referenceFilesPresent();
    quorin::ReferenceStamp boardStampNow() const;

    QRegularExpressionValidator* voltageValidator = nullptr;

    quorin::SettingsModel settings;
    // The pixel health of the latest references, of this run or read back; null before any.
    std::shared_ptr<const quorin::measure::PixelHealth> pixelHealth;
    // Minimum and maximum size of the window while full screen has lifted them.
    std::optional<std::pair<QSize, QSize>> sizeLimitsBeforeFullscreen;
};
