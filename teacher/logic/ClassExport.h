#pragma once
// The teacher's copy of a class: each student's answers as Ogg Opus files in a folder of their
// own, and one HTML index page with every figure and a player per answer.
#include "ClassRecords.h"

#include <functional>

namespace teacher {

// Makes a new folder named `name` (or "name (2)", ...) below `parentFolder` and fills it.
// `progress(done, total)` is called after each answer. Returns the index page's path. On
// failure nothing of the new folder is left and an OrvikError names what failed; the answers'
// WAV files are only read.
QString ExportClass(const std::vector<StudentRow> &rows, const QString &parentFolder, const QString &name,
                    const std::function<void(int done, int total)> &progress = {});

// The name of the index page inside the export's folder.
QString IndexPageName();

} // namespace teacher
