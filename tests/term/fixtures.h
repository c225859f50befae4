// Scratch directories, settings files, screen images, and kestra started in a terminal.
#pragma once
#include "harness.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The built programs (set by the build).
inline const std::string kKestraPath = KESTRA_PATH;
inline const std::string kKcmdPath = KCMD_PATH;
inline const std::string kRecorderPath = RECORDER_PATH;

// A fresh directory of its own for one test, under the build tree; removed at the
// end unless the test failed, so a failure leaves its files to look at.
struct Scratch {
    Scratch();
    ~Scratch();
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    std::string file(std::string_view name) const { return path + "/" + std::string(name); }
    std::string path;
};

void writeFile(const std::string& path, std::string_view bytes);
std::string readFile(const std::string& path); // "" when missing

// The nine settings of "param.dat", in file order. Values are written as given,
// so a value that must keep blanks or commas is written with its quotes ("\"1 \"").
struct ParamDat {
    std::string portNumber = "2";
    std::string screenStyle = "0";
    std::string receiveDir = "C:\\INBOX";
    std::string uploadDirFlag = "YES";
    std::string uploadDir = "C:\\OUTBOX\\";
    std::string dszReceiveDir = "C:\\DSZIN";
    std::string dszPathFlag = "YES";
    std::string homeDir = "C:\\COMM";
    std::string dszStageDir = "C:\\STAGE";
    std::vector<std::string> fields() const;
};

// One line per field, each ended by CR LF.
void writeParamDat(const Scratch& dir, const ParamDat& params);
void writeParamLines(const Scratch& dir, const std::vector<std::string>& lines);

// Screen images: a 7-byte header (identification, segment, offset, length,
// little-endian) and then character/attribute pairs.
constexpr std::uint16_t kColourSegment = 0xB800;
std::string imageCells(std::string_view cp437Text, unsigned char attribute);
void writeScreenImage(const std::string& path, std::uint16_t offset, std::string_view cells,
                      std::uint16_t segment = kColourSegment, unsigned char identification = 0xFD);
// Each row padded with blanks to 80 cells, all in one attribute, so with an offset
// of 160*R + 2*C the rows land at rows R, R+1, ... from column C.
void writeScreenRows(const std::string& path, std::uint16_t offset,
                     const std::vector<std::string>& rows, unsigned char attribute);

// kestra in `dir` with the recorder as COMSPEC, logging to dir/commands.log; the transfer
// log of any stand-in it starts is dir/transfers.log.
TermOptions kestraOptions(const Scratch& dir);
void setEnv(TermOptions& options, const std::string& name, std::optional<std::string> value);

// The commands the recorder logged, one a line.
std::vector<std::string> recordedCommands(const Scratch& dir);
