/*
 * Each ending clears the screen, sets the colours and calls stop() last; they are noreturn, so
 * stop() must not return.
 */
#include "core/finish.h"

#include "console/command.h"
#include "console/display.h"
#include "console/failure.h"

void beepThrice() {
    beep();
    beep();
    beep();
}

void finishRun() {
    beepThrice();
    runCommand("cls");
    setColours(7, 0);
    stop();
}

void finishRunQuiet() {
    runCommand("cls");
    setColours(7, 0);
    stop();
}

void finishStagedRun() {
    beepThrice();
    clearScreen();
    setColours(7, 0);
    stop();
}
