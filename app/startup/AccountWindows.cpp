#include "AccountWindows.h"

#include "CForgetpasswordWnd.h"
#include "CRegisteraccountWnd_wfn.h"
#include "frmlogin.h"

void installAccountWindows()
{
    frmlogin::setRegisterWindowFactory([](QWidget* parent) {
        auto* window = new CRegisteraccountWnd_wfn(parent);
        frmlogin::RegisterWindow made;
        made.dialog = window;
        made.showCompleteInfo = [window](const QString& phone, const QString& code, const QString& verId) {
            window->showCompleteInfo(phone, code, verId);
        };
        made.fillLoginInfo = [window](HVLoginInfo* info) { window->fillLoginInfo(info); };
        return made;
    });
    frmlogin::setForgetPasswordWindowFactory([](QWidget* parent) -> QDialog* { return new CForgetpasswordWnd(parent); });
}
