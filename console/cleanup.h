// What a feature leaves behind that must go on every way out of the run (the normal stop,
// the failure stop, Break, a signal that ends kestra). A feature adds its own procedure;
// the ways out run the list without knowing what is on it.
#pragma once

// Adds `cleanup` once (adding it again changes nothing). Each must be async-signal-safe,
// since a signal handler runs the list, and must do no harm when it runs twice.
void addCleanup(void (*cleanup)());

// Runs every cleanup added so far, in the order added. Async-signal-safe.
void runCleanups();
