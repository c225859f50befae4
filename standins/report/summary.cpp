/*
 * Turns a finished report into lines for the terminal: one per file in the report's order, then a
 * totals line built from what the same loop counted.
 */
#include "standins/receive/received_names.h"
#include "standins/report/transfer_report.h"

#include <cstdio>

namespace {

std::string bytesText(std::int64_t bytes) {
    if (bytes < 0) return "size unknown";
    return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
}

std::string secondsText(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f s", seconds);
    return text;
}

} // namespace

std::vector<std::string> summaryLines(const TransferReport& report) {
    std::vector<std::string> lines;
    int moved = 0;
    std::int64_t total = 0;
    for (const FileReport& file : report.files) {
        std::string line = file.name + ": " + bytesText(file.bytes);
        // The place is left out when it would only repeat the name.
        if (!file.where.empty() && file.where != file.name) line += ", " + file.where;
        line += ", " + file.result;
        // A name as the peer sent it may hold control bytes: never raw to the terminal.
        lines.push_back(printableName(line));
        // Files settled from an interrupted receive are listed but not counted, so the rate covers
        // only what this run moved.
        if (file.good && !file.recovered) {
            ++moved;
            // An unknown size is -1 and would take a byte off the total.
            if (file.bytes > 0) total += file.bytes;
        }
    }
    std::string totals = std::to_string(moved) + (moved == 1 ? " file " : " files ") +
                         (report.sending ? "sent" : "received") + ", " + bytesText(total) + " in " +
                         secondsText(report.seconds);
    // This also keeps zero seconds out of the division; 19200 bytes in 2 s give 9600 bytes/s.
    if (report.seconds >= 1 && total > 0)
        totals +=
            " (" + std::to_string(static_cast<std::int64_t>(total / report.seconds)) + " bytes/s)";
    totals +=
        ": " + report.protocol + " " + (report.sending ? "send " : "receive ") + report.outcome;
    lines.push_back(printableName(totals));
    return lines;
}
