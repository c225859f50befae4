/*
 * Sends one cancel message over a line that is opened, made raw and closed again within the call.
 */
#include "standins/line/refusal.h"

#include "standins/line/cancel_bytes.h"
#include "standins/line/line.h"

#include <termios.h>

void cancelOnLine(int port, ToolKind kind, const std::string& reason) {
    SerialLine line;
    if (!openLine(port, line, true)) return;
    // Changes a copy, so that closeLine can put savedMode back.
    termios raw = line.savedMode;
    cfmakeraw(&raw);
    raw.c_cflag |= CLOCAL;
    tcsetattr(line.fd, TCSANOW, &raw);
    writeToLine(line, usesKermit(kind) ? kermitErrorPacket(reason) : zmodemCancel());
    closeLine(line);
}
