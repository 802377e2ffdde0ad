// The main window's construction: thread object, form, settings, board list, menus, connections.
#include "app/Quorin_Interface.h"

#include "acquisition/Quorin_VideoThread.h"
#include "app/ComboBoxDelegate.h"
#include "app/WindowState.h"
#include "developer/Developer_Mode.h"
#include "device/Bounds.h"
#include "measure/MeasurementsWindow.h"
#include "measure/PictureProbe.h"
#include "measure/PixelHealthView.h"
#include "resources/QuorinResources.h"
#include "runstate/ProcessState.h"
#include "session/BoardSession.h"

#include <QComboBox>
#include <QDebug>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QShortcut>
#include <QTimer>

// Order matters here. The board session exists before the thread pointer and the station board are
// taken from it. The form is built before the settings, the picture panel, the device list and the
// menus use its widgets. applyPictureSettings comes last because it needs the thread, the stored
// view and the panel's controls.
Quorin_Interface::Quorin_Interface(QWidget* parent) : QMainWindow(parent) {
    quorin::initResources();
    board = std::make_unique<quorin::BoardSession>();
    videoThread = &board->capture();
    setStationBoard(board.get());
    setupForm();
    loadSettings(); // before the validators; the loader refuses what they would refuse
    // Needs the form's savelayout and the picture view that loadSettings stored.
    setupPicturePanel();
    listDevices();
    createMenuBar();
    measurementsWindow = new quorin::measure::MeasurementsWindow(this);
    // Read on each call, so the measurements follow the orientation of whatever picture is shown
    // now.
    const auto shown = [this] { return shownOrientation(); };
    measurementsWindow->watchPicture(label)->setOrientationSource(shown);
    measurementsWindow->pixelHealth()->setOrientationSource(shown);
    measurementsWindow->setFrameSource(&videoThread->publishedFrames());
    // Switching tells the thread which frames to publish and points the measurements at the
    // matching frame stream.
    connect(measurementsWindow, &quorin::measure::MeasurementsWindow::followAveragedChanged, this,
            [this](bool averaged) {
                videoThread->setPublishAveraged(averaged);
                measurementsWindow->setFrameSource(averaged ? &videoThread->averagedFrames()
                                                            : &videoThread->publishedFrames());
            });
    // Captures the thread pointer by value, so the counters do not go through this window.
    measurementsWindow->setLoopCounters([thread = videoThread] {
        return quorin::measure::MeasurementsWindow::LoopCounters{thread->framesReceived(),
                                                                 thread->framesRestarted()};
    });
    voltageValidator = new QRegularExpressionValidator(
        QRegularExpression(QString::fromLatin1(quorin::SettingsModel::voltagePattern)), this);
    ensureCalibrationDirectory();
    // Only the visible voltage fields get the validator.
    for (QLineEdit* field : visibleVoltageFields())
        field->setValidator(voltageValidator);

    // One delegate, parented to comboBox, serves both combo boxes.
    auto* delegate = new ComboBoxDelegate(comboBox);
    comboBox->setItemDelegate(delegate);
    comboBox_3->setItemDelegate(delegate);
    password_input->hide();
    widget->hide();
    // Index 1 below selects " 30".
    comboBox_3->addItems({QStringLiteral(" 1"), QStringLiteral(" 30"), QStringLiteral(" 50"),
                          QStringLiteral(" 100"), QStringLiteral(" 500"), QStringLiteral(" 1000")});
    comboBox_3->setCurrentIndex(1);
    // Created without a parent, so it is its own top-level window.
    developerWindow = new DevelopView();
    developerWindow->setBoard(board.get());
    // Closing the main window ends the program, whatever other window is open.
    developerWindow->setAttribute(Qt::WA_QuitOnClose, false);
    savelayout->hide();
    comboBox->setEnabled(true);
    for (QWidget* hidden : hiddenVoltageRowWidgets())
        hidden->hide();
    widget_10->hide();
    label_save->setStyleSheet(QStringLiteral("QLabel { qproperty-alignment: AlignCenter; }"));
    connectControls();
    applyPictureSettings();
    // Reports when reference files are present while calibration starts off.
    if (referenceFilesPresent())
        label_save->setText(QStringLiteral("Calibration off, reference files not in use"));
}

// The developer window outlives the window; closeStation releases it.
Quorin_Interface::~Quorin_Interface() {
    // Clears the station board only while it is still this window's board, so a board registered
    // by someone else stays.
    if (stationBoard() == board.get())
        setStationBoard(nullptr);
}

quorin::Orientation Quorin_Interface::shownOrientation() const {
    // The last picture's own orientation, when it carries one; otherwise the thread's current
    // orientation.
    return quorin::orientationOf(lastImage).value_or(videoThread->orientation());
}

// Calibration files are opened by relative paths, so the directory lives in the working directory.
void Quorin_Interface::ensureCalibrationDirectory() {
    // The folder is resolved against the current working directory. mkpath also creates any
    // missing parents, and the log says whether the folder existed, was created or could not be
    // made.
    const QString name = QDir::current().absoluteFilePath(QStringLiteral("Calibration"));
    if (QDir(name).exists())
        qDebug().noquote() << "文件夹已经存在：" << name;
    else if (QDir().mkpath(name))
        qDebug().noquote() << "文件夹创建成功：" << name;
    else
        qDebug().noquote() << "文件夹创建失败：" << name;
}

void Quorin_Interface::connectControls() {
    using Q = Quorin_Interface;
    connect(pushButton_password_close, &QPushButton::clicked, this, &Q::on_Password_close_click);
    connect(pushButton_password_ok, &QPushButton::clicked, this, &Q::on_Password_ok_click);
    connect(pushButton_look_password, &QPushButton::clicked, this, &Q::on_Password_look_click);
    connect(pushButton_6, &QPushButton::clicked, this, &Q::onCurrentSetting);
    connect(pushButton, &QPushButton::clicked, this, &Q::on_Save_click);
    connect(pushButton_2, &QPushButton::clicked, this, &Q::on_Capture_click);
    connect(pushButton_5, &QPushButton::clicked, this, &Q::on_Open_Close_click);
    connect(pushButton_max, &QPushButton::clicked, this, &Q::on_GetMax);
    connect(pushButton_low, &QPushButton::clicked, this, &Q::on_GetMin);
    connect(pushButton_11, &QPushButton::clicked, this, &Q::on_TFTConfig_click);
    connect(pushButton_save_confirm, &QPushButton::clicked, this, &Q::on_Save_confirm_click);
    connect(pushButton_choice_path, &QPushButton::clicked, this, &Q::on_Choice_Path_click);
    connect(pushButton_switch, &QPushButton::clicked, this, &Q::on_Chip_switch);
    connect(Buttonsave_dismiss, &QPushButton::clicked, this, &Q::on_Save_layout_dismiss_click);
    connect(lineEdit_password, &QLineEdit::returnPressed, this, &Q::on_Password_ok_click);
    connect(videoThread, &Quorin_VideoThread::setFlag, this, &Q::threadSetMaxMinDialog);
    connect(videoThread, &Quorin_VideoThread::referenceProgress, this, &Q::threadReferenceProgress);
    connect(videoThread, &Quorin_VideoThread::recordingLost, this, &Q::threadRecordingLost);
    connect(videoThread, &Quorin_VideoThread::boardLost, this, &Q::threadBoardLost);
    connect(videoThread, &Quorin_VideoThread::boardSilence, this, &Q::threadBoardSilence);
    connect(videoThread, &QThread::finished, this, &Q::showCaptureState); // also a loop that ended late
    connect(videoThread, &Quorin_VideoThread::exportsFinished, this, &Q::closeWhenExported);
    connect(pushButton_rotate, &QPushButton::clicked, this, &Q::on_Rotate_click);
    connect(pushButton_mirror, &QPushButton::clicked, this, &Q::on_Mirror_click);
    // The developer-mode gate has no menu entry an operator sees; its password still applies.
    connect(radioGOA, &QRadioButton::toggled, this, &Q::showVoltageChannels);
    showVoltageChannels();
    auto* developerShortcut = new QShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+D")), this);
    connect(developerShortcut, &QShortcut::activated, this, &Q::DevelopModeSlot);
    // Repeats every boardWatchInterval until the window goes, calling watchBoard each time.
    boardWatch = new QTimer(this);
    boardWatch->setObjectName(QStringLiteral("boardWatch"));
    connect(boardWatch, &QTimer::timeout, this, &Q::watchBoard);
    boardWatch->start(quorin::bounds::boardWatchInterval);
}
