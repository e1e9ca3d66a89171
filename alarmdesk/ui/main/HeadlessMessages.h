#pragma once

// On a platform without a screen (offscreen, minimal) nobody can see or answer
// a message box, and a modal one would hold the program forever. There every
// message box is written to the standard error instead and answered with its
// cautious choice (OK, or No for a question). Returns whether it did so.
bool reportMessagesWithoutScreen();
