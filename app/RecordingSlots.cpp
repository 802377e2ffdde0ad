// The save-options panel, which arms a recording on the acquisition thread, and the progress display.
#include "app/Quorin_Interface.h"

#include "acquisition/FrameSnapshot.h"
#include "acquisition/Hdf5RecordingWriter.h"
#include "acquisition/Quorin_VideoThread.h"
#include "device/Bounds.h"
#include "dialogs/OperatorDialogs.h"
#include "runstate/ProcessState.h"
#include "session/BoardSession.h"
#include "session/RecordingDescription.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDebug>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTime>

#include <algorithm>
#include <array>
#include <memory>

namespace {

constexpr std::array frameCounts{1, 30, 50, 100, 500, 1000}; // the items of comboBox_3
constexpr int fullProgressWidth = 132;                       // of the fill widget_11

} // namespace

void Quorin_Interface::on_Save_click() {
    if (!deviceOpen())
        quorin::dialogs::message(QStringLiteral("No Device Connected"));
    else if (!captureRunning())
        quorin::dialogs::message(QStringLiteral("Please initiate capture"));
    else
        savelayout->show();
}

void Quorin_Interface::on_Save_layout_dismiss_click() {
    savelayout->hide();
}

// No frame is processed while the dialog is open; the capture is left as it was found.
void Quorin_Interface::on_Choice_Path_click() {
    const bool wasRunning = captureRunning();
    if (wasRunning && !videoThread->stopAndWait(quorin::bounds::acquisitionStopBound))
        qWarning() << "The acquisition thread did not stop in time";
    displayFrozen = true;

    const QString directory = quorin::dialogs::existingDirectory(QStringLiteral("Select Directory"));
    if (directory.isEmpty())
        quorin::dialogs::message(QStringLiteral("Please select a valid path"));
    else
        lineEdit_savepath->setText(directory);

    if (wasRunning) {
        displayFrozen = false;
        board->startCapture();
        showCaptureState();
    }
}

// Nothing is armed until every output can be made: an HDF5 file that cannot be created is told at
// once. An HDF5 file holds one whole recording: none joins a recording under way, and while one is
// armed, written or closed its recording cannot change.
void Quorin_Interface::on_Save_confirm_click() {
    const QString directory = lineEdit_savepath->text();
    const QString name = lineEdit_savename->text();
    const QFileInfo target(directory);
    if (directory.isEmpty() || name.isEmpty() || !target.isDir() || !target.isWritable()) {
        quorin::dialogs::message(QStringLiteral("Please select a valid path"));
        return;
    }
    if (name.contains(u'/') || name.contains(u'\\')) {
        quorin::dialogs::message(QStringLiteral("Please enter a save name without / or \\"));
        return;
    }
    const bool csv = checkBox_CSV->isChecked();
    const bool hdf5 = checkBox_HDF5->isChecked();
    if (!csv && !hdf5) {
        quorin::dialogs::message(QStringLiteral("Please choose CSV or HDF5"));
        return;
    }
    quorin::Recorder& recorder = videoThread->recorder();
    if (recorder.hdf5InProgress() || (hdf5 && recorder.dataArmed())) {
        quorin::dialogs::message(QStringLiteral("A recording is in progress"));
        return;
    }
    const int index = comboBox_3->currentIndex();
    const bool counted = index >= 0 && index < static_cast<int>(frameCounts.size());
    const int frames = counted ? frameCounts[static_cast<std::size_t>(index)] : saveNumber;
    const bool video = checkBox_Video->isChecked();
    const bool pictures = checkBox_Picture->isChecked();
    // The operator decides before any file of the recording is made; "No" keeps the panel open.
    const QStringList files =
        quorin::recordingFiles(directory.toUtf8(), name, frames, {csv, hdf5, pictures, video});
    if (std::any_of(files.begin(), files.end(), [](const QString& f) { return QFileInfo::exists(f); }) &&
        !quorin::dialogs::question(QStringLiteral("Replace the files of %1?").arg(name)))
        return;
    quorin::RecordingPlan plan;
    plan.directory = directory.toUtf8();
    plan.name = name;
    plan.frames = frames;
    plan.csv = csv;
    if (hdf5) {
        plan.hdf5 = std::make_unique<quorin::Hdf5RecordingWriter>(
            quorin::hdf5RecordingPath(plan.directory, name, frames),
            quorin::describeRecording(*board, name, static_cast<std::uint64_t>(frames), defectMaskInUse()));
        if (plan.hdf5->failed()) {
            quorin::dialogs::message(plan.hdf5->error());
            return;
        }
    }
    saveNumber = frames;
    // Data are always recorded; with neither box ticked the pictures and the video stay as they are.
    if (video || pictures)
        plan.pictures = quorin::RecordingPlan::Pictures{pictures, video, checkBox_AsShown->isChecked()};
    connect(videoThread, &Quorin_VideoThread::saveDialog, this, &Quorin_Interface::threadSaveDialog,
            Qt::UniqueConnection);
    recorder.arm(std::move(plan));

    savelayout->hide();
    widget_10->show();
}

// The progress is read now: a queued notification may already see a later value.
void Quorin_Interface::threadSaveDialog() {
    const int progress = videoThread->recorder().progress();
    if (saveNumber <= 0)
        return;
    const int width = progress * fullProgressWidth / saveNumber;
    pushButton_max->setEnabled(false);
    pushButton_low->setEnabled(false);

    if (progress >= saveNumber) {
        label_save->setText(QStringLiteral("Export Data..Please wait"));
    } else if (progress == quorin::exportFinishedProgress) {
        const quorin::Recorder::ExportReport report = videoThread->recorder().lastExport();
        const QString time = QTime::currentTime().toString(QStringLiteral("h:mm:ss"));
        // A recording with an HDF5 file ends early with its capture; its files hold what it got. One
        // ended by a lost board was told of then, and the line goes on showing the board.
        const QString outcome =
            report.failed ? QStringLiteral(" save failed")
            : report.frames < report.requested
                ? QStringLiteral(" save stopped at %1 of %2 frames").arg(report.frames).arg(report.requested)
                : QStringLiteral(" save success");
        if (!report.boardLost)
            label_save->setText(time + outcome);
        resetProgressBar();
        if (report.serial != reportedExport) {
            reportedExport = report.serial;
            for (const QString& failure : report.failures)
                quorin::dialogs::message(failure);
        }
    } else {
        label_save->setText(QString::number(progress * 100 / saveNumber) + QLatin1Char('%'));
    }
    if (width >= 1 && width <= fullProgressWidth)
        widget_11->setFixedWidth(width);
}

// The recording has ended, however it ended: the bar goes as it came, and the references can be taken
// again.
void Quorin_Interface::resetProgressBar() {
    widget_11->setFixedWidth(0);
    widget_10->hide();
    pushButton_max->setEnabled(true);
    pushButton_low->setEnabled(true);
}

// Pictures and videos are not part of the status line, which reports the data files.
void Quorin_Interface::threadRecordingLost() {
    for (const QString& message : videoThread->recorder().takeLostOutputs())
        quorin::dialogs::message(message);
}

// The newest frame at the moment of the choice, whatever arrives while the dialog is open.
void Quorin_Interface::saveFrame() {
    windowMenu->close();
    const quorin::CapturedFramePtr frame = videoThread->publishedFrames().newest();
    if (!frame) {
        quorin::dialogs::message(QStringLiteral("No frame to save"));
        return;
    }
    const QString chosen = quorin::dialogs::saveFileName(QStringLiteral("Save frame"),
                                                         QStringLiteral("TIFF images (*.tif *.tiff)"));
    if (chosen.isEmpty())
        return;
    const quorin::SnapshotPaths paths = quorin::snapshotPaths(chosen);
    const QStringList errors = quorin::writeFrameSnapshot(*frame, paths.current, paths.raw);
    for (const QString& error : errors)
        quorin::dialogs::message(error);
    if (errors.isEmpty())
        label_save->setText(QStringLiteral("Frame saved"));
}
