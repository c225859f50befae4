#include "menus/staged_copy.h"

#include "console/command.h"
#include "console/made_files.h"
#include "console/output.h"
#include "posix/paths.h"

namespace {

std::string inDirectory(std::string_view directory, std::string_view name) {
    return dirPath(directory) + "\\" + std::string(name);
}

} // namespace

void copyDszForStage(std::string_view source, std::string_view directory, std::string_view copyName,
                     const std::string& command) {
    const FileState place = fileState(directory);
    const FileState before = fileState(inDirectory(directory, copyName));
    // A file where the directory should be stays as it is; the change of directory
    // that follows reports the missing directory.
    if (place.present && !place.directory) return;
    if (before.present) {
        if (!sameFile(before, fileState(source)))
            writeOut(std::string(copyName) + " is already in " + dirPath(directory) +
                     ": that one is used and left in place\r\n");
        return;
    }
    runCommand(command);
    // Into a directory that isn't there, COPY makes a file of the directory's name.
    rememberMadeFile(place.present ? inDirectory(directory, copyName) : std::string(directory));
}

void deleteDszCopy() {
    deleteMadeFiles();
}
