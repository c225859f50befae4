/*
 * Prepares a run of kestra on disk and in its environment, and reads back what the run left. A
 * Scratch has to exist first, since the settings and the command log go by paths inside it. The
 * writers build their bytes in memory and hand them to writeFile, which throws when the stream
 * reports an error. The options point the recorder at the log that recordedCommands later splits
 * into lines.
 */
#include "fixtures.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <stdexcept>

Scratch::Scratch() {
    std::filesystem::create_directories(TERM_SCRATCH_DIR);
    std::string pattern = std::string(TERM_SCRATCH_DIR) + "/run-XXXXXX";
    // mkdtemp fills in the six X's in place, so afterwards the pattern is the directory's real
    // name.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed for " + pattern);
    path = pattern;
}

Scratch::~Scratch() {
    // In a test that loops over cases, a failure in an earlier case also keeps the directories of
    // the later ones.
    if (!::testing::Test::HasFailure()) {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
}

void writeFile(const std::string& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

std::vector<std::string> ParamDat::fields() const {
    return {portNumber,    screenStyle, receiveDir, uploadDirFlag, uploadDir,
            dszReceiveDir, dszPathFlag, homeDir,    dszStageDir};
}

void writeParamLines(const Scratch& dir, const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines)
        text += line + "\r\n";
    writeFile(dir.file("param.dat"), text);
}

void writeParamDat(const Scratch& dir, const ParamDat& params) {
    writeParamLines(dir, params.fields());
}

std::string imageCells(std::string_view cp437Text, unsigned char attribute) {
    std::string cells;
    for (char c : cp437Text) {
        cells += c;
        cells += static_cast<char>(attribute);
    }
    return cells;
}

void writeScreenImage(const std::string& path, std::uint16_t offset, std::string_view cells,
                      std::uint16_t segment, unsigned char identification) {
    // The header has 16 bits for the length, so the cells must stay below 65536 bytes; 80 by 25
    // cells take 4000.
    auto length = static_cast<std::uint16_t>(cells.size());
    std::string file;
    file += static_cast<char>(identification);
    // Low byte first: segment 0xB800 is written as 00 B8, offset 320 as 40 01.
    for (std::uint16_t v : {segment, offset, length}) {
        file += static_cast<char>(v & 0xFF);
        file += static_cast<char>(v >> 8);
    }
    file += cells;
    writeFile(path, file);
}

void writeScreenRows(const std::string& path, std::uint16_t offset,
                     const std::vector<std::string>& rows, unsigned char attribute) {
    std::string cells;
    for (std::string row : rows) {
        // This also cuts a longer row to 80. Bytes are cells here, as CP437 has one byte per
        // character.
        row.resize(80, ' ');
        cells += imageCells(row, attribute);
    }
    writeScreenImage(path, offset, cells);
}

void setEnv(TermOptions& options, const std::string& name, std::optional<std::string> value) {
    // Term applies these in order, so a later entry for the same name replaces an earlier one, and
    // an entry without a value removes the variable.
    options.environment.emplace_back(name, std::move(value));
}

TermOptions kestraOptions(const Scratch& dir) {
    TermOptions options;
    options.argv = {kKestraPath};
    options.directory = dir.path;
    setEnv(options, "COMSPEC", kRecorderPath);
    setEnv(options, "KESTRA_RECORD", dir.file("commands.log"));
    // A stand-in that a run starts logs here, never into the user's own state directory.
    setEnv(options, "KESTRA_LOG", dir.file("transfers.log"));
    setEnv(options, "XDG_STATE_HOME", dir.file("state"));
    return options;
}

std::vector<std::string> recordedCommands(const Scratch& dir) {
    std::vector<std::string> lines;
    // A missing log reads as "" and so gives an empty list, the same as a run that started no
    // command.
    std::istringstream in(readFile(dir.file("commands.log")));
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}
