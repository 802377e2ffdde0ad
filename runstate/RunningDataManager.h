// The run state of the main window's board under the names the station has always used. The capture
// flag the developer window consults is the window's own; every other value is a view of the station's
// board session (runstate/ProcessState.h), whose capture owns it: reading one reads the capture's,
// setting one sets the capture's. Without a station board the views read as at start and setting does
// nothing.
#pragma once

#include <QObject>
#include <QString>

#include <atomic>

class RunningDataManager : public QObject {
    Q_OBJECT
public:
    static RunningDataManager* instance();

    bool fullOnDone() const;
    void setFullOnDone(bool v);
    bool fullOffDone() const;
    void setFullOffDone(bool v);

    bool sharedVariable() const { return sharedVariable_.load(std::memory_order_relaxed) != 0; }
    void setSharedVariable(int value);

    int saveProgress() const;
    void setSaveProgress(int v);

    QString saveName() const;
    void setSaveName(const QString& name);

    int mirrorOn() const;
    void setMirrorOn(int v);

    int rotationAngle() const;
    int stepRotation();

signals:
    void sharedVariableChanged(int newValue);

private:
    RunningDataManager() = default;
    Q_DISABLE_COPY(RunningDataManager)

    std::atomic<int> sharedVariable_{0};
};
