#pragma once
// The one QApplication of a widget test program (offscreen, as the test main sets): made
// before the first test, deleted after the last one, so that the font and display
// libraries shut down cleanly. Every Qt folder's test program has it.

#include <QApplication>

QApplication& TestApp();

// How long a widget test waits for what the event loop brings (a window shown or activated,
// a timer's events): far beyond the milliseconds it takes, as a busy machine may run the test's
// event loop seldom. Only a fault waits it out.
inline constexpr int kEventWaitMs = 120000;
