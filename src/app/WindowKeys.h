// The main window's command keys, from whichever of its controls has the focus.
#pragma once

namespace hemlet {

class TMainForm;

// Makes every key of the window's command table reach its command while any
// control of the window has the focus, and brings the caret status up to date
// before the command reads it. Lives as long as the window.
void routeCommandKeys(TMainForm& form);

}  // namespace hemlet
