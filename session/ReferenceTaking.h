// One Full-OFF or Full-ON reference on a board's capture, for every headless front end: the capture's
// loop collects the frames and writes the calibration files into ./Calibration with the settings stamp
// beside them (references.json), as one set, as the station's calibration does.
#pragma once

#include "acquisition/ReferenceCollection.h"
#include "session/BoardSession.h"

#include <QString>
#include <QStringList>

namespace quorin {

class ReferenceTaking {
public:
    // Makes the calibration directory, then arms the collection on the board's capture, which the
    // front end runs. Nothing is armed when the directory cannot be made (error()).
    ReferenceTaking(BoardSession& board, Reference kind);

    // "Cannot write <directory>" when the calibration directory could not be made; empty otherwise.
    const QString& error() const { return error_; }
    // The collection has its frames and the loop has written its files.
    bool finished() const;
    // What could not be written of the reference's set ("Cannot write <file>: <reason>"): then none of
    // it was, and the earlier reference's files stay. Empty when the set is written.
    QStringList finish();

private:
    BoardSession& board_;
    const Reference kind_;
    QString error_;
};

} // namespace quorin
