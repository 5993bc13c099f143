#pragma once

// Connects the lower areas to the windows and handlers above them: the
// notification handler behind the push receiver, the history dialog behind
// the page bridge and the notification cards. Called once when the screens
// are installed, and by tests that run the program's windows.
void installProgramHooks();

// Everything start-up needs of the screens: the main window it shows after
// the login, the registration's page dialog, and the hooks above.
void installProgramScreens();
