#pragma once

namespace orvex {

// Before a program that only draws into files creates its Qt application: Qt's offscreen
// platform unless QT_QPA_PLATFORM names another (no display needed, the same pictures on every
// machine), and Qt's notes about the session it runs in (no runtime folder and the like) kept
// from whoever reads the program's messages.
void PrepareOffscreenQt();

} // namespace orvex
