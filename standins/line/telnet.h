#pragma once
// The telnet protocol on a connection, done by libtelnet: binary transmission both ways
// and suppress-go-ahead asked for, every other option refused; 0xFF doubled going out and
// undoubled coming in, commands and negotiation taken out of the data. In binary mode CR
// NUL and CR LF are data like any other bytes, so nothing else changes. A direction the far
// end has not agreed to (yet, or at all) is carried as the network virtual terminal carries
// it: each CR we send goes as CR NUL, and a CR NUL it sends arrives as CR, so every byte
// still arrives as it was sent.
#include <cstddef>
#include <string>

struct Telnet;

// Starts the protocol; what is to be sent first (the requests) is appended to out.
Telnet* startTelnet(std::string& out);

// Takes bytes from the connection: their data is appended to data, answers to out. False
// once the far end has broken the protocol (it started compression, which was never
// agreed): nothing after that point is data.
bool telnetReceived(Telnet* telnet, const unsigned char* bytes, std::size_t length,
                    std::string& data, std::string& out);

// Data to send: appended to out as telnet bytes.
void telnetSend(Telnet* telnet, const unsigned char* bytes, std::size_t length, std::string& out);

void endTelnet(Telnet* telnet);
