#pragma once

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>

class QTranslator;
class QWidget;

// Process-wide state of the program's start-up and shutdown.
// Arguments for a fresh copy of the program, filled by the main window just
// before it ends the event loop (see makeRestartArgs); empty: no relaunch.
extern QStringList g_restartArgs;
// The application font family; falls back when the system lacks the first one.
extern QString g_strFontFamily;

// The main window is built by its own area; until then a placeholder stands in.
struct MainWindowHooks
{
    std::function<QWidget*()> create;
    std::function<void(QWidget*)> release;
};
void setMainWindowHooks(MainWindowHooks hooks);

// The screens above the login window (main window, pages, chat) and the hooks
// through which the areas below reach them come in by `install`, which
// returns false when they cannot be had. Start-up runs it once the login
// window has painted, or before a silent re-login; a failure is shown in a
// box and the program ends with 1.
void setScreensInstaller(std::function<bool()> install);

// The values of identity string 10000: a JSON object written with apostrophes.
// Anything that does not parse as an object gives an empty map.
QVariantMap parseIdentityRecord(const QString& text);
// Started through the launcher, main's last argument is the launcher's
// identity record (`appended`, as the launcher reports it), not an argument
// of the program: it is taken off the list and returned, so that a restart
// does not carry it into the next launcher's list. A null string when
// `appended` is null or is not the last argument.
QString takeLauncherIdentity(int& argc, char** argv, const char* appended);
// String 10001: a decimal integer, 0 for anything else.
int parseVersionCode(const QString& text);

// Runs condition after each interval until it holds (true) or the time is up
// (false). On the GUI thread events keep being processed meanwhile.
bool waitFor(const std::function<bool()>& condition, int seconds, int intervalMs);

// What a "restart|<ticket>" argument carried. The ticket is a private file in
// the per-user runtime folder, read and removed once.
struct RestartTicket
{
    bool present = false;
    QString token;
    QString account;
    QString password;
};

enum class RestartMode
{
    Token,        // silent re-login with the session's access token
    Account,      // log in again with account and password
    Logout,       // back to the login window
    TokenRejected // the service refused the token: login window, no re-login
};

// The argument list for a relaunch: the current arguments without the program
// path and without any earlier "restart…", "logout" or "skip_update", then
// "skip_update", then the ticket argument or "logout". Token mode keeps the
// token and the account of the running login, Account mode account and
// password; without them the list ends in "logout".
QStringList makeRestartArgs(const QStringList& currentArgs, RestartMode mode, const RestartTicket& secret = {});
// Reads the ticket of the first "restart" argument with exactly two parts;
// the file is removed. Only files in the runtime folder owned by this user
// and private to it are accepted.
RestartTicket readRestartTicket(const QStringList& args);
// The ticket read at start-up (empty when there was none).
const RestartTicket& startupRestartTicket();
void setStartupRestartTicket(const RestartTicket& ticket);
// The folder holding restart tickets.
QString restartTicketDir();

// Ends the process with code after ms unless it has ended by then: the last
// bound of a shutdown that waits on peers.
void armExitDeadline(int ms, int code);
// Starts the program's next copy after releasing the account's one-login
// key, which that copy's silent re-login needs.
bool startSuccessor(const QString& program, const QStringList& args);
// Size and style sheet of every message box; before the first one is shown.
void initMessageBoxStyle();
void initLogging();
// Qt's own widgets in Chinese whatever the machine's locale: month and day
// names (the default locale), file dates (the system locale, Chinese while
// the translation lives) and Qt's standard texts (its translation, which the
// caller deletes after removing the application).
QTranslator* installQtChinese();
// Waits up to ms for the tasks on the global thread pool, delivering the
// calls they queue for this thread meanwhile (a task may wait for one); true
// when the pool became idle.
bool drainTaskPool(int ms);
void shutdownApp();

// The program's entry: `identity` and `version` are the strings 10000 and
// 10001 of the module that holds main.
int appMain(int argc, char** argv, const QString& identity, const QString& version);
