#include "ProgramHooks.h"

#include "AppStartup.h"
#include "CHistoryRecord.h"
#include "CRegisteraccountWnd_wfn.h"
#include "CTKSMainWindow.h"
#include "HVWebDialog.h"
#include "JsOperations.h"
#include "PushMessageHandler.h"
#include "PushMessageReceiver.h"

#include <QDate>

void installProgramHooks()
{
    PushMessageReceiver::instance()->setHandler(
        [](const PushMessage& push) { PushMessageHandler::instance()->handlePushMessage(push); });

    JsOperations::Desktop desktop = JsOperations::Desktop::programDefaults();
    desktop.showHistory = [](const QString& sessionId, const QDate& day, const QString& title) {
        CHistoryRecord::openHistoryDialog(sessionId, day, title);
    };
    JsOperations::setDesktop(std::move(desktop));

    PushMessageHandler* handler = PushMessageHandler::instance();
    PushMessageHandler::Dialogs dialogs = handler->dialogs();
    dialogs.history = [](const QString& roomId, const QDate& day) {
        CHistoryRecord::openHistoryDialog(roomId, day, QString());
    };
    handler->setDialogs(std::move(dialogs));
}

void installProgramScreens()
{
    CRegisteraccountWnd_wfn::setCompleteInfoDialog([] {
        HVWebDialog dialog(0);
        dialog.exec();
    });
    setMainWindowHooks({ [] { return static_cast<QWidget*>(CTKSMainWindow::instance()); },
        [](QWidget*) { CTKSMainWindow::releaseInstance(); } });
    installProgramHooks();
}
