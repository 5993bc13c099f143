#pragma once

// Gives the session chat view's title-menu actions the program's dialogs;
// the chat area cannot reach the dialog area on its own.
void installChatViewDialogs();
