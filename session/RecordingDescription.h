// The one description of a recording, for every front end: what a recording file and a reference's
// settings stamp say about the board, its settings and the program.
#pragma once

#include "acquisition/RecordingMetadata.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace quorin {

class BoardSession;

// The board and what it holds, the conversion its capture's frames carry, the orientation and level
// maps of its picture, the program. `title`: the recording's name (none for a reference's stamp).
// `defectMask`: the defect classes the picture is corrected with, or none.
RecordingMetadata describeRecording(const BoardSession& board, const QString& title,
                                    std::uint64_t framesRequested, std::vector<std::uint8_t> defectMask = {});

// The title of a recording file a script names: the file's name without its suffix (run for runs/run.h5).
QString recordingFileTitle(const QString& path);

} // namespace quorin
