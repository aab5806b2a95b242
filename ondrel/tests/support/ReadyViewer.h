// Test support: a viewer shown on the test display and ready to draw, as a user's would be.
#pragma once

#include <QSize>

class Ondrel;

namespace ondrel::testing {

// Shows viewer at size and waits until its window is on screen and init() has run. False,
// with a warning that says which step failed, if that does not happen within a few seconds
// or the window comes up at another size.
bool showReady(Ondrel& viewer, const QSize& size = QSize(600, 400));

}  // namespace ondrel::testing
