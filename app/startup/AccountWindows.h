#pragma once

// Gives the login window its registration and password-recovery windows.
void installAccountWindows();
